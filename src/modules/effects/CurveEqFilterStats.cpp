/*
 * Answers an editor's queries by fetching the equaliser from the base class on each call and
 * forwarding to it, with an empty result once it is gone. Events go the other way: they are queued
 * under a lock, and one asynchronous update hands them to the listeners and the broadcaster.
 */
#include "modules/effects/CurveEqFilterStats.h"

#include "modules/effects/CurveEq.h"

namespace vezu
{

CurveEqFilterStats::CurveEqFilterStats (CurveEq& owner) : ProcessorFilterStatistics (&owner) {}

CurveEqFilterStats::~CurveEqFilterStats()
{
    // A callback still pending would run on a destroyed object; events left in the queue are
    // dropped.
    cancelPendingUpdate();
}

namespace
{
CurveEq* asEq (Processor* p)
{
    // The unchecked cast holds because the constructor accepts only a CurveEq; null stays null.
    return static_cast<CurveEq*> (p);
}
} // namespace

int CurveEqFilterStats::getNumFilterBands() const
{
    auto* e = asEq (getProcessor());
    return e != nullptr ? e->getNumFilterBands() : 0;
}

void CurveEqFilterStats::removeFilterBand (int index)
{
    if (auto* e = asEq (getProcessor()))
        e->removeFilterBand (index);
}

void CurveEqFilterStats::addFilterBand (int index, double frequency, double linearGain)
{
    if (auto* e = asEq (getProcessor()))
        e->addFilterBand (frequency, linearGain, index);
}

FilterDisplayCoefficients CurveEqFilterStats::getCoefficients (int index) const
{
    auto* e = asEq (getProcessor());
    return e != nullptr ? e->getBandCoefficients (index) : FilterDisplayCoefficients();
}

SimpleReadWriteLock* CurveEqFilterStats::getLock() const
{
    auto* e = asEq (getProcessor());
    return e != nullptr ? &e->getBandLock() : nullptr;
}

juce::String CurveEqFilterStats::getTypeName (int index) const
{
    auto* e = asEq (getProcessor());
    return e != nullptr ? e->getTypeName (index) : juce::String();
}

SimpleRingBuffer* CurveEqFilterStats::getFFTBuffer() const
{
    auto* e = asEq (getProcessor());
    return e != nullptr ? &e->getSpectrumBuffer() : nullptr;
}

int CurveEqFilterStats::getParameterIndex (int band, int parameterType) const
{
    // With three bands, band 1 and parameter 2 give 7, while band 3 gives -1.
    if (!juce::isPositiveAndBelow (band, getNumFilterBands()) || !juce::isPositiveAndBelow (parameterType, 5))
        return -1;

    return getAttributeIndex (band, parameterType);
}

juce::StringArray CurveEqFilterStats::getFilterModes()
{
    return { "Low Pass", "High Pass", "Low Shelf", "High Shelf", "Peak" };
}

void CurveEqFilterStats::sendEvent (const juce::String& eventName, const juce::var& value)
{
    {
        const juce::ScopedLock sl (queueLock);
        queue.add ({ eventName, value });
    }

    // Several triggers before delivery merge into one callback, so the handler must drain the
    // whole queue.
    triggerAsyncUpdate();
}

void CurveEqFilterStats::handleAsyncUpdate()
{
    juce::Array<std::pair<juce::String, juce::var>> events;

    {
        const juce::ScopedLock sl (queueLock);
        // Swapping empties the queue under a short lock, so a listener may send events without
        // changing the array being looped over; those wait for the next update.
        events.swapWith (queue);
    }

    for (const auto& e : events)
    {
        listeners.call ([&e] (Listener& l) { l.bandEvent (e.first, e.second); });
        eventBroadcaster.sendMessage (juce::sendNotificationSync, e.first, e.second);
    }
}

} // namespace vezu
