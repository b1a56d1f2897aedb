/*
 * Presents one slot to the host as a plugin parameter, converting between the host's 0 to 1 and
 * the slot's plain range. Host values go through the slot's normal setter with sending to the host
 * switched off, while other slot changes reach the parameter through a synchronous listener on the
 * value source. After disconnect the slot is gone and the getters answer with neutral values.
 */
#include "engine/automation/CustomAutomationParameter.h"
#include "runtime/text/TextReaders.h"

#include "control/ModuleHost.h"

#include <cmath>

namespace vezu
{

// The ID is read from s in the base initialisers, before s is moved from. The index and group are
// read through the slot member, which therefore has to be declared before them.
CustomAutomationParameter::CustomAutomationParameter (MainController* mc, Slot::Ptr s, int parameterIndex)
    : juce::AudioProcessorParameterWithID (s->getId(), s->getId()), VezuPluginParameterBase (mc, parameterIndex),
      slot (std::move (s)), slotIndex (slot->getIndex()), group (slot->getGroup())
{
    slot->getValueSource().addValueListener (getValueListener(), false, dispatch::sendNotificationSync);
    takeCurrentValueSilently();
}

CustomAutomationParameter::~CustomAutomationParameter()
{
    disconnect();
}

// May run before the destructor runs it again. The signals are cut before the reference is
// dropped, since that may be the last one to the slot.
void CustomAutomationParameter::disconnect()
{
    VezuPluginParameterBase::disconnect();
    getValueListener().disconnectAllSignals();
    slot = nullptr;
}

void CustomAutomationParameter::takeCurrentValueSilently()
{
    if (slot == nullptr)
        return;

    setSendToHost (false);
    sendValueToHost (-1, slot->getLastValue());
    setSendToHost (true);
}

float CustomAutomationParameter::normalise (float v) const noexcept
{
    if (slot == nullptr)
        return 0.0f;

    const auto& r = slot->getRange();

    // An empty or reversed range has no normalised form.
    if (!(r.end > r.start) || !std::isfinite (v))
        return 0.0f;

    // The slot can hold a value outside its range, taken from a connection: 150 in a 0 to 100
    // range reads as 1.
    return juce::jlimit (0.0f, 1.0f, r.convertTo0to1 (juce::jlimit (r.start, r.end, v)));
}

float CustomAutomationParameter::toPlain (float x) const noexcept
{
    if (slot == nullptr)
        return 0.0f;

    const auto& r = slot->getRange();

    if (!(r.end > r.start))
        return r.start;

    return r.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, std::isfinite (x) ? x : 0.0f));
}

float CustomAutomationParameter::getValue() const
{
    return slot != nullptr ? normalise (slot->getLastValue()) : 0.0f;
}

void CustomAutomationParameter::setValue (float x)
{
    // A call that arrives while this parameter is itself notifying the host is dropped, so the
    // slot is not set a second time.
    if (isNotifyingHost() || isDisconnected() || slot == nullptr)
        return;

    // The value came from the host: the slot's change is not sent back to it.
    const ModuleHost::ScopedHostParameterFeedbackOff feedbackOff (getModuleHost());
    setSendToHost (false);
    // Must be synchronous: an asynchronous notification could arrive after sending is switched on
    // again. The slot snaps, so 0.3 on a 0 to 1 range with step 0.25 is stored as 0.25.
    slot->setValueAndCallConnections (toPlain (x), dispatch::sendNotificationSync);
    setSendToHost (true);
}

float CustomAutomationParameter::getDefaultValue() const
{
    return slot != nullptr ? normalise (slot->getDefaultValue()) : 0.0f;
}

juce::String CustomAutomationParameter::getText (float x, int maximumLength) const
{
    const auto v = (double) toPlain (x);
    const auto converter = getValueToTextConverter();
    const auto text = converter.active ? converter.getTextForValue (v) : juce::String (v, 2);
    // A length of 0 or less means no cut.
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

float CustomAutomationParameter::getValueForText (const juce::String& text) const
{
    const auto converter = getValueToTextConverter();
    // The text holds a plain value: "25" in an unskewed 0 to 100 range gives 0.25.
    return normalise ((float) (converter.active ? converter.getValueForText (text) : readDoubleValue (text)));
}

juce::NormalisableRange<double> CustomAutomationParameter::getParameterRange() const
{
    juce::NormalisableRange<double> r;

    if (slot != nullptr)
    {
        const auto& s = slot->getRange();
        r.start = s.start;
        // An empty or reversed range is widened to 1, so 5 to 5 is reported as 5 to 6. A custom
        // snapping function is not carried over.
        r.end = s.end > s.start ? s.end : s.start + 1.0f;
        r.interval = s.interval;
        r.skew = s.skew;
        r.symmetricSkew = s.symmetricSkew;
    }
    else
    {
        r.end = 1.0;
    }

    return r;
}

ValueToTextConverter CustomAutomationParameter::getValueToTextConverter() const
{
    return slot != nullptr ? slot->getConverter() : ValueToTextConverter();
}

float CustomAutomationParameter::getCurrentValue() const
{
    return getValue();
}

} // namespace vezu
