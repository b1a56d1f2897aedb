// The filter nodes of the "filters" family: one multi-channel filter per voice behind six
// parameters, and the filter data object through which displays draw the node's response.
#pragma once

#include "dsp/filters/MultiChannelFilter.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/FilterBase.h"

#include <atomic>

namespace radedodade::filters
{

/** A filter node over FilterType (a vezu::MultiChannelFilter) for NV voices (1 or 256).

    Parameters: 0 "Frequency" (Hz), 1 "Q", 2 "Gain" (dB), 3 "Smoothing" (s), 4 "Mode", 5 "Enabled".
    Every setter works on the addressed voices (the one being rendered, or all of them outside
    voice rendering and on the handler's all-voice thread); all but "Smoothing" then leave a
    display notice on the node's filter data object. The display always shows voice 0.

    Threads: setters run on any thread while audio runs (the filters take their values as
    atomics at the next block or frame); prepare, reset, process and the frames on the audio
    thread; setExternalData on the thread that connects the data. Nothing allocates after
    construction. */
template <class FilterType, int NV>
class FilterNodeBase : public data::filter_base,
                       public polyphonic_base,
                       public vezu::ComplexDataUIUpdaterBase::EventListener
{
public:
    using SubType = typename FilterType::FilterSubType;

    enum Parameters
    {
        Frequency = 0,
        Q,
        Gain,
        Smoothing,
        Mode,
        Enabled,
        numParameters
    };

    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic() { return NV > 1; }
    static juce::Identifier getNodeTypeId() { return SubType::getStaticId(); }
    static const char* getDescription() { return "A filter node"; }

    FilterNodeBase();
    ~FilterNodeBase() override;

    void prepare (PrepareSpecs specs);
    void reset();
    void process (ProcessDataDyn& data);
    void processFrame (MonoFrame& frame);
    void processFrame (StereoFrame& frame);

    /** Any thread. */
    void setFrequency (double hz);
    void setQ (double q);
    void setGain (double decibels);
    void setSmoothing (double seconds);
    void setMode (double mode);
    void setEnabled (double value);

    void createParameters (ParameterDataList& list);

    /** Leaves the old object's filter list and updater, joins the new one's and hands it the
        sample rate once prepared. Objects of other kinds are kept but not joined. */
    void setExternalData (const diza::ExternalData& d, int index) override;

    /** Voice 0's targets while enabled; an all-zero record while disabled. */
    vezu::FilterDataObject::CoefficientRecord getDisplayCoefficients() const override;

    void onComplexDataEvent (vezu::ComplexDataUIUpdaterBase::EventType, juce::var) override {}

    bool isEnabled() const noexcept { return enabled.load (std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    /** The filter of a voice (tests and displays). */
    FilterType& getFilter (int voiceIndex) noexcept { return voiceFilters[voiceIndex]; }

    /** The filter the audio thread uses now (the rendered voice, voice 0 outside voices). */
    FilterType& getCurrentFilter() noexcept { return voiceFilters.getCurrent(); }

private:
    template <typename F> void forEachAddressed (F&& f) { voiceFilters.forEachAddressed (f); }

    PerVoiceData<FilterType, NV> voiceFilters;
    std::atomic<double> sampleRate{ -1.0 };
    std::atomic<bool> enabled{ true };
    juce::WeakReference<vezu::ComplexDataUIBase> listenedTo;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FilterNodeBase)
};

} // namespace radedodade::filters
