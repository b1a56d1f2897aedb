/*
 * Builds a slot from its project description and spreads the values set on it to its targets. The
 * constructor reads the range, the text converter and the default before it makes the connections;
 * a connection that cannot be made throws a string, which ends up in the result. Later a new value
 * is limited, snapped and stored, then handed to the connections and last to the value source. A
 * meta connection repeats this path on another slot. A value can also be taken over from a
 * connection, which skips the limiting and calls no connection.
 */
#include "engine/automation/CustomAutomationData.h"
#include "runtime/threading/InstalledFunction.h"

#include "engine/CodeHandler.h"
#include "control/ModuleHost.h"
#include "processors/core/Processor.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/math/RangeSkew.h"

#include <cmath>

namespace vezu
{

using Data = UserPresetHandler::CustomAutomationData;

namespace
{

// The JUCE type has a single asynchronous kind, so high priority is lost here. Both synchronous
// kinds leave the switch for the return below it.
juce::NotificationType toNotification (dispatch::DispatchType n) noexcept
{
    switch (n)
    {
    case dispatch::dontSendNotification:
        return juce::dontSendNotification;
    case dispatch::sendNotificationAsync:
    case dispatch::sendNotificationAsyncHiPriority:
        return juce::sendNotificationAsync;
    case dispatch::sendNotification:
    case dispatch::sendNotificationSync:
        break;
    }

    return juce::sendNotificationSync;
}

} // namespace

// Writes the slot's plain, unscaled value to one module attribute. The module is held weakly: once
// it is deleted, calls do nothing and the last value reads as 0.
struct Data::ProcessorConnection final : public ConnectionBase
{
    ProcessorConnection (Processor* p, int attributeIndex) : processor (p), index (attributeIndex) {}

    bool isValid() const override { return processor.get() != nullptr && index != -1; }

    void call (float v, dispatch::DispatchType n) override
    {
        if (auto* p = processor.get(); p != nullptr && index != -1)
            p->setAttribute (index, v, toNotification (n));
    }

    juce::String getDisplayString() const override
    {
        if (auto* p = processor.get())
            return p->getId() + "::" + p->getIdentifierForParameterIndex (index).toString();

        return "Dangling connection";
    }

    float getLastValue() const override { return isValid() ? processor->getAttribute (index) : 0.0f; }

    juce::WeakReference<Processor> processor;
    const int index;
};

// Drives another slot and keeps it alive by a counted reference. The plain value is passed without
// rescaling: 0.5 from a 0 to 1 slot arrives as 0.5 in a 0 to 100 slot, which limits and snaps it
// by its own range. A connection filter given to the driving slot is not passed on.
struct Data::MetaConnection final : public ConnectionBase
{
    explicit MetaConnection (Data::Ptr t) : target (std::move (t)) {}

    bool isValid() const override { return target != nullptr; }

    void call (float v, dispatch::DispatchType n) override
    {
        if (target != nullptr)
            target->setValueAndCallConnections (v, n);
    }

    juce::String getDisplayString() const override
    {
        return "Automation: " + (target != nullptr ? target->getId() : "");
    }
    float getLastValue() const override { return target != nullptr ? target->getLastValue() : 0.0f; }

    Data::Ptr target;
};

// Looks at direct targets only; a host-automated slot two meta connections away does not count.
bool Data::drivesHostAutomatedSlot() const
{
    for (auto* c : connections)
        if (auto* meta = dynamic_cast<const MetaConnection*> (c);
            meta != nullptr && meta->target != nullptr && meta->target->allowsHostAutomation())
            return true;

    return false;
}

void Data::setCableConnectionFactory (CableConnectionFactory f)
{
    InstalledFunction<Data, CableConnectionFactory>::install (std::move (f));
}

float Data::sanitise (float v) noexcept
{
    return std::isnormal (v) ? v : 0.0f;
}

Data::CustomAutomationData (const List& slotsSoFar, MainController* mc, int slotIndex, const juce::var& description)
    : ControlledObject (mc), index (slotIndex)
{
    // The value source below is keyed by this text, so the ID has to be set first.
    id = description["ID"].toString();
    valueSource = std::make_unique<dispatch::SingleValueSource<float>> (
        hostOf (mc)->getUserPresetHandler().getCustomAutomationSourceManager(), this, dispatch::HashedCharPtr (id),
        index);

    // A missing key and a JSON null both read as void and take the fallback, while an explicit 0
    // is kept.
    const auto number = [&description] (const char* key, double fallback)
    {
        const auto v = description[key];
        return v.isVoid() || v.isUndefined() ? fallback : (double) v;
    };

    const auto flag = [&description] (const char* key)
    {
        const auto v = description[key];
        return v.isVoid() || v.isUndefined() ? true : (bool) v;
    };

    allowMidi = flag ("allowMidiAutomation");
    allowHost = flag ("allowHostAutomation");

    // Set field by field: the constructor's checks refuse the empty and reversed ranges a
    // description may give.
    range.start = (float) number ("min", 0.0);
    range.end = (float) number ("max", 1.0);

    if (description.hasProperty ("middlePosition"))
    {
        const auto m = (double) description["middlePosition"];
        const auto lo = (double) range.start, hi = (double) range.end;

        if (RangeSkew::hasSkewForMiddle (lo, hi, m))
        {
            range.skew = (float) RangeSkew::fromMiddle (lo, hi, m);
        }
        else
        {
            // The formula gives no finite skew here: keep 1 and say why.
            hostOf (mc)->writeToConsole (id + ": middlePosition " + juce::String (m) +
                                             " is not inside the range, skew stays 1",
                                         CodeHandler::Error);
        }

        range.symmetricSkew = false;
    }

    // An interval of 0 means no grid, and a negative step is treated the same way.
    range.interval = (float) juce::jmax (0.0, number ("stepSize", 0.0));
    group = description["pluginParameterGroup"].toString();

    // The first match wins in the order mode, options, suffix, so a suffix beside a mode is
    // ignored. With none of them the converter keeps its default state.
    if (description.hasProperty ("mode"))
    {
        converter = ValueToTextConverter::createForMode (description["mode"].toString());
    }
    else if (description["options"].isArray())
    {
        converter.active = true;

        for (const auto& item : *description["options"].getArray())
            converter.itemList.add (item.toString());
    }
    else if (description.hasProperty ("suffix"))
    {
        converter.active = true;
        converter.stepSize = (double) range.interval;
        converter.suffix = description["suffix"].toString();
    }

    // Limited but not snapped: with min 20 and max 100, a default of 5 becomes 20. The inner
    // maximum keeps the limits in order for a reversed range, which collapses to its start.
    defaultValue = description.hasProperty ("defaultValue")
                       ? juce::jlimit (range.start, juce::jmax (range.start, range.end),
                                       sanitise ((float) (double) description["defaultValue"]))
                       : range.start;

    // Only a missing or non-array entry fails as "No connections"; an empty array leaves the
    // result ok. If an element throws, the connections made before it stay in the list and still
    // receive values, but none is linked back.
    if (const auto* elements = description["connections"].getArray())
    {
        try
        {
            for (const auto& element : *elements)
                connections.add (createConnection (slotsSoFar, element));

            // A slot whose description failed takes no values from its cables.
            for (auto* c : connections)
                c->linkBack (*this);
        }
        catch (const juce::String& message)
        {
            result = juce::Result::fail (message);
        }
    }
    else
    {
        result = juce::Result::fail ("No connections");
    }

    // The slot starts from what its first target holds, not from the default value. The value is
    // sanitised but not limited or snapped, so it may lie outside the range until the next set.
    if (!connections.isEmpty())
        lastValue.store (sanitise (connections.getFirst()->getLastValue()));

    callbackArguments[0] = index;
    callbackArguments[1] = (double) lastValue.load();

    // Checked last, so a missing ID replaces any connection fault in the result.
    if (id.isEmpty())
        result = juce::Result::fail ("No ID");

    valueSource->setValue (lastValue.load(), dispatch::dontSendNotification);
}

Data::~CustomAutomationData()
{
    // Weak references go null before anything is torn down, and the connections go while the value
    // source still exists.
    masterReference.clear();
    connections.clear();
    valueSource = nullptr;
}

// Tries the target kinds in a fixed order: module attribute, other slot, cable. A processorId
// without a parameterId falls through to the next kind. The thrown strings are caught by the
// constructor.
Data::ConnectionBase::Ptr Data::createConnection (const List& slotsSoFar, const juce::var& element)
{
    const auto processorId = element["processorId"].toString();
    const auto parameterId = element["parameterId"].toString();

    if (processorId.isNotEmpty() && parameterId.isNotEmpty())
    {
        auto* root = getModuleHost()->getMainSynthChain();
        auto* p = root != nullptr ? ProcessorHelpers::findProcessorById (root, processorId) : nullptr;
        const auto attribute = p != nullptr ? p->getParameterIndexForIdentifier (parameterId) : -1;

        if (p == nullptr || attribute == -1)
            throw juce::String ("Can't find processor / parameter with ID " + processorId + "." + parameterId);

        // A cable factory called for a later element gets the slot with this value in it. Once the
        // connections are made, the constructor takes the first one's value instead.
        lastValue.store (p->getAttribute (attribute));
        return new ProcessorConnection (p, attribute);
    }

    if (const auto automationId = element["automationId"].toString(); automationId.isNotEmpty())
    {
        // Only the slots passed in can be found, so a slot that names itself or a later one ends
        // in the throw below.
        for (auto* s : slotsSoFar)
            if (s->getId() == automationId)
                return new MetaConnection (s);

        throw juce::String ("Can't find automation ID for meta automation: " + automationId);
    }

    if (const auto cableId = element["cableId"].toString(); cableId.isNotEmpty())
        if (const auto makeCable = InstalledFunction<Data, CableConnectionFactory>::get())
            if (auto c = makeCable (*this, cableId))
                return c;

    throw juce::String ("unknown target type: " + juce::JSON::toString (element, true, 15));
}

// An int and a double are held inside juce::var itself, so these assignments do not allocate.
void Data::storeValue (float v) noexcept
{
    lastValue.store (v);
    callbackArguments[0] = index;
    callbackArguments[1] = (double) v;
}

bool Data::setValueAndCallConnections (float v, dispatch::DispatchType n, const ConnectionFilter* filter)
{
    // Sanitising comes before limiting, so NaN in a 20 to 100 range becomes 0 and then 20.
    const auto upper = juce::jmax (range.start, range.end);
    v = juce::jlimit (range.start, upper, sanitise (v));

    // A custom snapping decides; otherwise the interval grid, halves going up (0.125 on a 0.25
    // grid is 0.25), limited again.
    v = range.snapToLegalValue (v);

    // Stored before the fan-out, so a target that reads the slot back during its call sees the new
    // value.
    storeValue (v);

    // The filter only holds back single connections; the value is stored and published either way.
    if (n != dispatch::dontSendNotification)
        for (auto* c : connections)
            if (filter == nullptr || !(*filter) || (*filter) (*c))
                c->call (v, n);

    return valueSource->setValue (v, n);
}

// The stored value and the default are not snapped again; the function first applies to the next
// value set.
void Data::setCustomSnapping (juce::NormalisableRange<float>::ValueRemapFunction f)
{
    // Built on a plain range and filled field by field, as the description's range: the
    // constructor's checks refuse the empty and reversed ranges a description may give.
    juce::NormalisableRange<float> snapped (0.0f, 1.0f, {}, {}, std::move (f));
    snapped.start = range.start;
    snapped.end = range.end;
    snapped.interval = range.interval;
    snapped.skew = range.skew;
    snapped.symmetricSkew = range.symmetricSkew;
    range = snapped;
}

void Data::updateFromConnectionValue (int preferredIndex)
{
    if (connections.isEmpty())
        return;

    // With three connections, -1 picks the first and 7 the last.
    const auto i = juce::jlimit (0, connections.size() - 1, preferredIndex);
    const auto v = sanitise (connections[i]->getLastValue());
    storeValue (v);
    valueSource->setValue (v, dispatch::sendNotificationSync);
}

float Data::convertFrom0to1 (float x) const noexcept
{
    x = juce::jlimit (0.0f, 1.0f, sanitise (x));

    if (x == 0.0f)
        return range.start;

    // With range 0 to 100 and skew 0.5, x = 0.5 gives 100 * 0.5^2 = 25. The result is not snapped
    // here.
    return range.start + (range.end - range.start) * std::pow (x, 1.0f / range.skew);
}

} // namespace vezu
