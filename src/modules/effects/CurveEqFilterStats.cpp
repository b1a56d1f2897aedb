#include "modules/effects/CurveEqFilterStats.h"

#include "modules/effects/CurveEq.h"

namespace vezu
{

CurveEqFilterStats::CurveEqFilterStats (CurveEq& owner) : eq (&owner) {}

CurveEqFilterStats::~CurveEqFilterStats()
{
    cancelPendingUpdate();
}

namespace
{
CurveEq* asEq (const juce::WeakReference<Processor>& p)
{
    return static_cast<CurveEq*> (p.get());
}
} // namespace

int CurveEqFilterStats::getNumFilterBands() const
{
    auto* e = asEq (eq);
    return e != nullptr ? e->getNumFilterBands() : 0;
}

void CurveEqFilterStats::removeFilterBand (int index)
{
    if (auto* e = asEq (eq))
        e->removeFilterBand (index);
}

void CurveEqFilterStats::addFilterBand (int index, double frequency, double linearGain)
{
    if (auto* e = asEq (eq))
        e->addFilterBand (frequency, linearGain, index);
}

FilterDisplayCoefficients CurveEqFilterStats::getCoefficients (int index) const
{
    auto* e = asEq (eq);
    return e != nullptr ? e->getDisplayCoefficients (index) : FilterDisplayCoefficients();
}

SimpleReadWriteLock* CurveEqFilterStats::getBandLock() const
{
    auto* e = asEq (eq);
    return e != nullptr ? &e->getBandLock() : nullptr;
}

juce::String CurveEqFilterStats::getTypeName (int index) const
{
    auto* e = asEq (eq);
    return e != nullptr ? e->getTypeName (index) : juce::String();
}

CurveEqSpectrumBuffer* CurveEqFilterStats::getFFTBuffer() const
{
    auto* e = asEq (eq);
    return e != nullptr ? &e->getSpectrumBuffer() : nullptr;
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

    triggerAsyncUpdate();
}

void CurveEqFilterStats::handleAsyncUpdate()
{
    juce::Array<std::pair<juce::String, juce::var>> events;

    {
        const juce::ScopedLock sl (queueLock);
        events.swapWith (queue);
    }

    for (const auto& e : events)
        listeners.call ([&e] (Listener& l) { l.bandEvent (e.first, e.second); });
}

} // namespace vezu
