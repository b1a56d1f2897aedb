#include "processors/effects/ProcessorFilterStatistics.h"

namespace vezu
{

int ProcessorWithCustomFilterStatistics::CustomFilterStats::getNumFilterBands() const
{
    if (owner == nullptr)
        return 0;

    if (auto* bands = owner->getFilterDescription()["Bands"].getArray())
        return bands->size();

    return 0;
}

ProcessorWithCustomFilterStatistics::ProcessorWithCustomFilterStatistics() : description (createDefaultDescription()) {}

ProcessorWithCustomFilterStatistics::~ProcessorWithCustomFilterStatistics()
{
    if (auto* custom = dynamic_cast<CustomFilterStats*> (statistics.get()))
        custom->detach();
}

ProcessorFilterStatistics::Ptr ProcessorWithCustomFilterStatistics::createFilterStatistics()
{
    if (statistics == nullptr)
        statistics = new CustomFilterStats (*this);

    return statistics;
}

juce::var ProcessorWithCustomFilterStatistics::createDefaultDescription()
{
    auto* d = new juce::DynamicObject();
    d->setProperty ("Bands", juce::Array<juce::var>());

    auto* actions = new juce::DynamicObject();
    actions->setProperty ("DragX", "Freq");
    actions->setProperty ("DragY", "Gain");
    actions->setProperty ("ShiftDrag", "Q");
    actions->setProperty ("DoubleClick", "Enabled");
    d->setProperty ("DragActions", juce::var (actions));

    return juce::var (d);
}

} // namespace vezu
