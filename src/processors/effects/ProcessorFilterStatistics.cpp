/*
 * Answers a filter display's questions about a module's bands from a description object. The
 * module side stores the description and applies it to each statistics object it makes and, when
 * the description is replaced, to the object made last. Applying it turns parameter and action
 * names into type numbers under the write lock; the queries then combine these with the module's
 * attributes, filter data and display buffers. A missing module, slot, band or buffer gives an
 * empty result, -1 or null, so a display can outlive what it shows.
 */
#include "processors/effects/ProcessorFilterStatistics.h"

#include "processors/core/Processor.h"
#include "runtime/containers/ExternalDataHolder.h"

namespace vezu
{

namespace
{
// In the order of ParameterType, because the position found here is returned as the type. A new
// type needs its name at the same place, or the lookup reads past the end.
const char* const parameterNames[] = { "Gain", "Freq", "Q", "Enabled", "Type" };

// The spectrum analyser's kind among display buffers.
constexpr int spectrumAnalyserClassIndex = 3001;
} // namespace

ProcessorFilterStatistics::ProcessorFilterStatistics (Processor* m) : module (m) {}

ProcessorFilterStatistics::~ProcessorFilterStatistics() = default;

// RightClick has no case and gives numParameterTypes, which stands for none.
int ProcessorFilterStatistics::getParameterForDragAction (int action) const
{
    switch (action)
    {
    case DragX:
        return Freq;
    case DragY:
        return Gain;
    case ShiftDrag:
        return Q;
    case DoubleClick:
        return Enabled;
    default:
        return numParameterTypes;
    }
}

// The match is exact, including case: "Freq" gives 1, "freq" gives 5 (numParameterTypes).
int ProcessorFilterStatistics::getParameterTypeFromName (const juce::String& name)
{
    for (int i = 0; i < numParameterTypes; ++i)
        if (name == parameterNames[i])
            return i;

    return numParameterTypes;
}

// Custom statistics --------------------------------------------------------------------------

ProcessorWithCustomFilterStatistics::CustomFilterStats::CustomFilterStats (Processor* m) : ProcessorFilterStatistics (m)
{
}

void ProcessorWithCustomFilterStatistics::CustomFilterStats::applyDescription (const juce::var& d)
{
    auto* obj = d.getDynamicObject();

    if (obj == nullptr)
        return;

    // Held until the end, so a reader that holds getLock() sees either the old description or the
    // new one, not a mixture.
    SimpleReadWriteLock::ScopedWriteLock sl (lock);
    // Replaces the whole set: a key the new description lacks falls back to the getter's default,
    // not to its earlier value.
    properties = obj->getProperties();

    typeList.clear();

    if (auto* types = d["TypeList"].getArray())
        for (const auto& t : *types)
            typeList.add (t.toString());

    parameterOrder.clearQuick();

    // An unknown name still takes its place, as numParameterTypes, so the names after it keep
    // their offsets. "Gain", "Foo", "Q" is stored as 0, 5, 2, and a band then spans three
    // attributes.
    if (auto* order = d["ParameterOrder"].getArray())
        for (const auto& p : *order)
            parameterOrder.add (getParameterTypeFromName (p.toString()));

    const auto actions = d["DragActions"];

    if (actions.getDynamicObject() != nullptr)
    {
        dragActions.clearQuick();

        const std::pair<int, const char*> defaults[] = {
            { DragX, "Freq" }, { DragY, "Gain" }, { ShiftDrag, "Q" }, { DoubleClick, "Enabled" }, { RightClick, "" }
        };
        // Runs parallel to the defaults above; both need the same order.
        const char* keys[] = { "DragX", "DragY", "ShiftDrag", "DoubleClick", "RightClick" };

        for (int i = 0; i < numDragActions; ++i)
        {
            // Each missing gesture gets its own default: with only DragX set to "Q", DragX changes
            // Q and DragY still changes Gain.
            const auto v = actions.getProperty (keys[i], defaults[i].second);
            dragActions.add ({ defaults[i].first, getParameterTypeFromName (v.toString()) });
        }
    }
}

int ProcessorWithCustomFilterStatistics::CustomFilterStats::getIntProperty (const char* id, int defaultValue) const
{
    if (const auto* v = properties.getVarPointer (id))
        return (int) *v;

    return defaultValue;
}

int ProcessorWithCustomFilterStatistics::CustomFilterStats::getNumFilterBands() const
{
    return getIntProperty ("NumFilterBands", 0);
}

ProcessorFilterStatistics::Coefficients
ProcessorWithCustomFilterStatistics::CustomFilterStats::getCoefficients (int band) const
{
    const int slot = getIntProperty ("FilterDataSlot", 0);

    // The cast also yields null when the module has gone, which leads to the empty coefficients
    // below.
    if (auto* holder = dynamic_cast<diza::ExternalDataHolder*> (getProcessor()))
        if (juce::isPositiveAndBelow (slot,
                                      holder->getNumDataObjects (diza::ExternalData::DataType::FilterCoefficients)))
            if (auto* fd = holder->getFilterData (slot);
                fd != nullptr && juce::isPositiveAndBelow (band, fd->getNumFilters()))
                return fd->getCoefficients (band);

    return {};
}

SimpleRingBuffer* ProcessorWithCustomFilterStatistics::CustomFilterStats::getFFTBuffer() const
{
    // The default of -1 fails the range check, so a description without this key has no spectrum.
    const int index = getIntProperty ("FFTDisplayBufferIndex", -1);

    if (auto* holder = dynamic_cast<diza::ExternalDataHolder*> (getProcessor()))
        if (juce::isPositiveAndBelow (index, holder->getNumDataObjects (diza::ExternalData::DataType::DisplayBuffer)))
            if (auto* b = holder->getDisplayBuffer (index))
                if (auto p = b->getPropertyObject(); p != nullptr && p->getClassIndex() == spectrumAnalyserClassIndex)
                    return b;

    return nullptr;
}

int ProcessorWithCustomFilterStatistics::CustomFilterStats::getParameterIndex (int band, int parameterType) const
{
    const int p = parameterOrder.indexOf (parameterType);

    // The upper limit is needed although indexOf found a match: unknown names are stored as
    // numParameterTypes, and asking for "none" would otherwise hit one of them.
    if (p < 0 || band < 0 || parameterType >= numParameterTypes)
        return -1;

    // Bands lie one after another, each as long as the parameter order. With offset 0, five
    // parameters and Q in third place, band 2 has Q at 0 + 2 * 5 + 2 = 12.
    const int index = getIntProperty ("FirstBandOffset", 0) + band * parameterOrder.size() + p;

    // A description is outside input: an index past the module's attributes would address
    // another module's attribute or none at all, so it is none.
    if (auto* m = getProcessor())
        if (!juce::isPositiveAndBelow (index, m->getNumParameters()))
            return -1;

    return index < 0 ? -1 : index;
}

// Only the described actions count; the base class's mapping is not consulted.
int ProcessorWithCustomFilterStatistics::CustomFilterStats::getParameterForDragAction (int action) const
{
    for (const auto& a : dragActions)
        if (a.first == action)
            return a.second;

    return numParameterTypes;
}

// The module side ------------------------------------------------------------------------------

ProcessorWithCustomFilterStatistics::ProcessorWithCustomFilterStatistics()
    : description (EqDisplayHelpers::createDefaultFilterBandProperties())
{
}

ProcessorWithCustomFilterStatistics::~ProcessorWithCustomFilterStatistics()
{
    description = juce::var();
    // Drops only this side's reference; a display that holds its own keeps the object alive.
    statistics = nullptr;
}

ProcessorFilterStatistics::Ptr ProcessorWithCustomFilterStatistics::createFilterStatistics()
{
    auto* custom = new CustomFilterStats (getProcessorForFilterStatistics());
    custom->applyDescription (description);
    // Takes the place of the previous object, which later calls of setFilterDescription no longer
    // reach.
    statistics = custom;
    return statistics;
}

void ProcessorWithCustomFilterStatistics::setFilterDescription (const juce::var& newDescription)
{
    description = newDescription;

    if (auto* custom = dynamic_cast<CustomFilterStats*> (statistics.get()))
        custom->applyDescription (description);
}

juce::var EqDisplayHelpers::createDefaultFilterBandProperties()
{
    // A new object on each call, since copies of a var share the object they point to and an edit
    // for one module would show in another.
    auto* d = new juce::DynamicObject();
    d->setProperty ("NumFilterBands", 1);
    d->setProperty ("FilterDataSlot", 0);
    d->setProperty ("FirstBandOffset", 0);
    d->setProperty ("TypeList",
                    juce::Array<juce::var> ({ "Low Pass", "High Pass", "Low Shelf", "High Shelf", "Peak" }));
    d->setProperty ("ParameterOrder", juce::Array<juce::var> ({ "Gain", "Freq", "Q", "Enabled", "Type" }));
    d->setProperty ("FFTDisplayBufferIndex", -1);

    auto* actions = new juce::DynamicObject();
    actions->setProperty ("DragX", "Freq");
    actions->setProperty ("DragY", "Gain");
    actions->setProperty ("ShiftDrag", "Q");
    actions->setProperty ("DoubleClick", "Enabled");
    actions->setProperty ("RightClick", "");
    d->setProperty ("DragActions", juce::var (actions));

    return juce::var (d);
}

} // namespace vezu
