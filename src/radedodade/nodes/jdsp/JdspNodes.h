// The "jdsp" node family: JUCE's delay lines (linear, Thiran, third-order Lagrange), panner,
// chorus, compressor and Linkwitz-Riley filter as network nodes.
//
// Settings from other threads are left as requests that the audio thread hands to the JUCE
// processor at its next block or frame, so a processor is only ever touched by one thread while
// audio runs. Blocks with more channels than prepared process the prepared ones.

#pragma once

#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/ParameterData.h"
#include "radedodade/core/PerVoiceData.h"
#include "radedodade/core/ProcessingTypes.h"
#include "radedodade/data/DataWrapper.h"
#include "radedodade/data/DisplayBufferBase.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/data/FilterBase.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/PooledUIUpdater.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

namespace radedodade::jdsp
{

namespace detail
{
inline juce::dsp::ProcessSpec toProcessSpec (const PrepareSpecs& s)
{
    return { s.sampleRate, (juce::uint32) juce::jmax (0, s.blockSize), (juce::uint32) juce::jmax (0, s.numChannels) };
}

/** Whether the specs carry a rate, a block and a channel, so that a framework processor can be
    prepared with them. */
inline bool canPrepare (const PrepareSpecs& s)
{
    return s.sampleRate > 0.0 && s.numChannels > 0 && s.blockSize > 0;
}
} // namespace detail

namespace base
{
/** The framework processor a node wraps, one per voice (1 or 256), each default-constructed.
    Outside a voice an operation reaches every voice's processor, inside one that voice's only. */
template <typename DspProcessor, int NV> class jwrapper
{
public:
    static constexpr int NumVoices = NV;

    /** Keeps the voice source and prepares every voice's processor with the specs' rate, block
        size and channels; the channels it then runs, 0 (nothing prepared) for specs without
        a rate, a block or a channel. */
    int prepare (PrepareSpecs specs)
    {
        processors.prepare (specs.voiceIndex);

        if (!detail::canPrepare (specs))
            return 0;

        const auto spec = detail::toProcessSpec (specs);

        for (auto& p : processors)
            p.prepare (spec);

        return specs.numChannels;
    }

protected:
    /** The processor of the voice being rendered (the only one with one voice). */
    DspProcessor& getProcessor() noexcept { return processors.getCurrent(); }

    PerVoiceData<DspProcessor, NV> processors;
};
} // namespace base

/** juce::dsp::DelayLine with one interpolation kind, one line per voice. "Limit" is the longest
    delay and "DelayTime" the delay, both in ms; values set before the first prepare wait for it.

    A "Limit" change on a prepared node never resizes where it is set (that may be the audio
    thread, through a connection): the new lines are built on the message thread (the network's
    UI timer, or the next prepare) and swapped in, and the old maximum holds until then. */
template <class DelayType, int NV> class jdelay_base : public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static constexpr int initialMaximum = 1024;

    static juce::Identifier getNodeTypeId();
    static const char* getDescription();

    struct Voice
    {
        std::atomic<float> requestedDelay{ 0.0f };
        float appliedDelay = -1.0f;
    };

    using Lines = PerVoiceData<DelayType, NV>;

    jdelay_base();
    ~jdelay_base() override;

    void initialise (NodeBase* node);
    void prepare (PrepareSpecs specs);
    void reset() noexcept;
    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept { processSamples (f.data(), 1); }
    void processFrame (StereoFrame& f) noexcept { processSamples (f.data(), 2); }

    void setLimit (double milliseconds);
    void setDelayTime (double milliseconds);

    /** Message thread (the UI timer) or prepare: builds lines for a requested "Limit" and swaps
        them in. True when it did. */
    bool applyPendingLimit();

    void createParameters (ParameterDataList& list);

    /** The line of a voice as the audio thread uses it. */
    DelayType& getLine (int voice) noexcept { return (*lines)[voice]; }

    /** The delay the line of a voice was last given by the audio thread (-1 before any block). */
    float getAppliedDelay (int voice) noexcept { return voices[voice].appliedDelay; }

private:
    struct Timer;

    static float toSamples (double milliseconds, double sampleRate) noexcept;
    void processSamples (float* frame, int numChannels) noexcept;
    void takeDelay (DelayType& line, Voice& v) noexcept;

    double sampleRate = 0.0;
    double pendingLimit = -1.0, pendingDelayTime = -1.0;
    juce::dsp::ProcessSpec lastSpec{ 0.0, 0, 0 };

    std::unique_ptr<Lines> lines;
    PerVoiceData<Voice, NV> voices;
    std::atomic<int> requestedMaximum{ -1 };
    vezu::SimpleReadWriteLock swapLock;
    std::unique_ptr<Timer> timer;
};

template <int NV>
using jdelay = jdelay_base<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>, NV>;
template <int NV>
using jdelay_thiran = jdelay_base<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran>, NV>;
template <int NV>
using jdelay_cubic = jdelay_base<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>, NV>;

//==============================================================================
/** juce::dsp::Panner per voice; only two-channel blocks and frames are panned. */
template <int NV> class jpanner : public polyphonic_base
{
public:
    static constexpr int NumVoices = NV;
    static juce::Identifier getNodeTypeId();

    struct Voice
    {
        juce::dsp::Panner<float> panner;
        std::atomic<float> pan{ 0.0f };
        std::atomic<int> rule{ 1 };
        float appliedPan = 0.0f;
        int appliedRule = -1;
    };

    jpanner();

    void prepare (PrepareSpecs specs);
    void reset() noexcept;
    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame&) noexcept {}
    void processFrame (StereoFrame& f) noexcept;

    /** Limited to -1 ... 1. */
    void setPan (double v);

    /** The integer part, 0 ... 6 (juce::dsp::PannerRule). */
    void setRule (double v);

    void createParameters (ParameterDataList& list);

private:
    void process (float* left, float* right, int numSamples) noexcept;

    PerVoiceData<Voice, NV> voices;
    bool prepared = false;
};

//==============================================================================
/** juce::dsp::Chorus; blocks whose channel count differs from the prepared one pass unchanged. */
class jchorus : public base::jwrapper<juce::dsp::Chorus<float>, 1>
{
public:
    enum Parameters
    {
        CentreDelay = 0,
        Depth,
        Feedback,
        Rate,
        Mix,
        numParameters
    };

    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();

    jchorus();

    void prepare (PrepareSpecs specs);
    void reset() noexcept;
    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept { processSamples (f.data(), 1); }
    void processFrame (StereoFrame& f) noexcept { processSamples (f.data(), 2); }

    /** Limited to 99.9, then to 1 ... 100. */
    void setCentreDelay (double ms);
    void setDepth (double v);
    void setFeedback (double v);

    /** Below 100 Hz. */
    void setRate (double hz);
    void setMix (double v);

    void createParameters (ParameterDataList& list);

    /** What the audio thread handed to the chorus last (tests). */
    float getApplied (int parameter) const noexcept { return applied[parameter]; }

private:
    void store (int index, double v) noexcept;
    void takeSettings() noexcept;
    void processSamples (float* frame, int numChannels) noexcept;

    std::atomic<float> requested[numParameters];
    float applied[numParameters] = {};
    std::atomic<uint32_t> version{ 1 };
    uint32_t seenVersion = 0;
    int numChannels = 0;
};

//==============================================================================
/** The compressor of juce::dsp::Compressor (a peak ballistics envelope per channel, gain =
    (env / threshold)^(1 / ratio - 1) above the threshold), run by the node's own loop so that the
    gain of the last sample is known: its reduction (1 - gain) is the modulation output, sent
    after every call, and the display value. */
class jcompressor : public data::display_buffer_base<1>
{
public:
    enum Parameters
    {
        Threshold = 0,
        Ratio,
        Attack,
        Release,
        numParameters
    };

    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static constexpr bool isNormalisedModulation() { return true; }

    jcompressor();

    void prepare (PrepareSpecs specs) override;
    void reset() noexcept;
    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept { processSamples (f.data(), 1); }
    void processFrame (StereoFrame& f) noexcept { processSamples (f.data(), 2); }

    /** Always a value: the reduction, also written to the display for a block's length. */
    bool handleModulation (double& value) noexcept;

    void setThreshold (double decibels);

    /** At least 1. */
    void setRatio (double ratio);
    void setAttack (double ms);
    void setRelease (double ms);

    void createParameters (ParameterDataList& list);

    float getLastGain() const noexcept { return lastGain; }

private:
    void store (int index, double v) noexcept;
    void takeSettings() noexcept;
    void processSamples (float* frame, int numChannels) noexcept;

    float processSample (int channel, float x) noexcept
    {
        const float env = envelope.processSample (channel, x);
        const float gain = env < threshold ? 1.0f : std::pow (env * thresholdInverse, ratioInverse - 1.0f);
        lastGain = gain;
        return gain * x;
    }

    juce::dsp::BallisticsFilter<float> envelope;
    float threshold = 1.0f, thresholdInverse = 1.0f, ratioInverse = 1.0f;
    float lastGain = 1.0f;
    int numChannels = 0;

    std::atomic<float> requested[numParameters];
    std::atomic<uint32_t> version{ 1 };
    uint32_t seenVersion = 0;
};

//==============================================================================
/** juce::dsp::LinkwitzRileyFilter, publishing its response (one second-order section at its
    cutoff with Q 1) to the filter data object of its slot. */
class jlinkwitzriley : public data::filter_base, public base::jwrapper<juce::dsp::LinkwitzRileyFilter<float>, 1>
{
public:
    enum Parameters
    {
        Frequency = 0,
        Type,
        numParameters
    };

    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();

    jlinkwitzriley();

    void prepare (PrepareSpecs specs);
    void reset() noexcept;
    void process (ProcessDataDyn& d) noexcept;
    void processFrame (MonoFrame& f) noexcept { processSamples (f.data(), 1); }
    void processFrame (StereoFrame& f) noexcept { processSamples (f.data(), 2); }

    /** Only finite values strictly between 20 and 20000 Hz (and below half the rate) apply. */
    void setFrequency (double hz);

    /** 0 low-pass, 1 high-pass, 2 all-pass. */
    void setType (double v);

    void setExternalData (const diza::ExternalData& d, int index) override;
    vezu::FilterDataObject::CoefficientRecord getDisplayCoefficients() const override;

    void createParameters (ParameterDataList& list);

    float getCutoff() const noexcept { return cutoff.load(); }

private:
    void takeSettings() noexcept;
    void processSamples (float* frame, int numChannels) noexcept;

    std::atomic<double> sampleRate{ 0.0 };
    std::atomic<float> cutoff{ 2000.0f };
    std::atomic<int> type{ 0 };
    float appliedCutoff = -1.0f;
    int appliedType = -1;
    int numChannels = 0;
};

//==============================================================================
// As the network creates them.

using jcompressor_node = wrap::data<jcompressor, data::dynamic::displaybuffer>;
using jlinkwitzriley_node = wrap::data<jlinkwitzriley, data::pimpl::filter>;

} // namespace radedodade::jdsp
