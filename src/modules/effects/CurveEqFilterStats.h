// The equaliser's filter statistics: band count, coefficients, type names, attribute layout,
// the band lock and the spectrum buffer, plus the band events the equaliser sends.
#pragma once

#include "dsp/filters/FilterBlock.h"
#include "processors/effects/ProcessorFilterStatistics.h"

#include <juce_events/juce_events.h>

namespace vezu
{

class CurveEq;
class Processor;

/** Reference counted and only weakly linked to its equaliser, so an editor may keep it after
    the module has gone; every query then answers as for an empty equaliser.

    Events ("BandAdded", "BandRemoved", "FFTEnabled") are queued from any non-audio thread and
    delivered to listeners on the message thread. */
class CurveEqFilterStats : public ProcessorFilterStatistics, private juce::AsyncUpdater
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<CurveEqFilterStats>;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void bandEvent (const juce::String& eventName, const juce::var& value) = 0;
    };

    explicit CurveEqFilterStats (CurveEq& owner);
    ~CurveEqFilterStats() override;

    int getNumFilterBands() const override;
    void removeFilterBand (int index) override;
    void addFilterBand (int index, double frequency, double linearGain) override;
    FilterDisplayCoefficients getCoefficients (int index) const override;
    SimpleReadWriteLock* getLock() const override;
    juce::String getTypeName (int index) const override;
    SimpleRingBuffer* getFFTBuffer() const override;

    /** Five attributes per band: Gain, Freq, Q, Enabled, Type; -1 for a band that is not there. */
    int getParameterIndex (int band, int parameterType) const override;
    juce::StringArray getTypeList() const override { return getFilterModes(); }
    static int getAttributeIndex (int band, int parameter) noexcept { return band * 5 + parameter; }
    static juce::StringArray getFilterModes();

    /** Message thread. */
    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** Any non-audio thread: queues the event for the message thread. */
    void sendEvent (const juce::String& eventName, const juce::var& value);

    /** Message thread: delivers what is queued now (also through the event broadcaster) (tests and synchronous
     * callers). */
    void flushEvents() { handleUpdateNowIfNeeded(); }

private:
    void handleAsyncUpdate() override;

    juce::ListenerList<Listener> listeners;

    juce::CriticalSection queueLock;
    juce::Array<std::pair<juce::String, juce::var>> queue;
};

} // namespace vezu
