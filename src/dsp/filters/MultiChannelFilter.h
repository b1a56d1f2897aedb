// A filter of one sub-type for up to 16 channels, with smoothed control values.
#pragma once

#include "dsp/filters/FilterBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace vezu
{

/** Turns one filter algorithm (SubType) into a complete filter: sample rate, channel count,
    linear glides of frequency, Q and gain (one step per block or per 64 frames), the decision
    when to recompute coefficients, and the display record.

    The sub-type provides setMode(int), reset(int numChannels), setCoefficients(sampleRate,
    frequency, q, gain), processSamples(buffer, start, num), processFrame(data, numChannels),
    and static getModeNames() and makeDisplayCoefficients(mode, sampleRate, f, q, gain).

    Threads: the setters (frequency, Q, gain, mode, smoothing time, channel count) may be called
    from any thread while audio runs. They only store atomics and raise a pending flag; the
    audio thread adopts the values at its next block or frame, and that is also where a new
    smoothing time or channel count clears the filter state. process(), processFrame(), reset()
    and setSampleRate() belong to the audio thread (or to prepare, which the owner keeps apart
    from processing). getDisplayCoefficients() reads atomics only. Nothing allocates after
    construction. */
template <class SubType> class MultiChannelFilter
{
public:
    using FilterSubType = SubType;

    static constexpr double minFrequency = 20.0;
    static constexpr double maxFrequency = 20000.0;
    static constexpr double minQ = 0.3;
    static constexpr double maxQ = 9.999;
    static constexpr double minGain = -18.0;
    static constexpr double maxGain = 18.0;
    static constexpr int maxChannels = 16;
    static constexpr int framesPerUpdate = 64;

    MultiChannelFilter();

    /** Audio thread or prepare: stores the rate, snaps the glides, clears the channel state and
        marks the coefficients dirty, at once. */
    void setSampleRate (double newSampleRate);

    /** Any thread: seconds of a glide. When a rate is known, the next block or frame
        re-initialises the filter like setSampleRate() does. */
    void setSmoothingTime (double seconds);

    /** Any thread: limited to 0..16; the next block or frame snaps the glides and clears the
        state of that many channels. */
    void setNumChannels (int newNumChannels);

    /** Any thread; limited to the filter's ranges. */
    void setFrequency (double hz);
    void setQ (double newQ);
    void setGain (double linearGain);

    /** Any thread. An index equal to the last one does nothing; a new one reaches the
        sub-type at the next block or frame and marks the coefficients dirty. */
    void setMode (int newMode);

    /** Audio thread: glides stop at their targets; channel state cleared. */
    void reset();

    /** Audio thread: one glide step and, when a value changed or the filter is dirty, new
        coefficients. */
    void updateCoefficients();
    void updateCoefficients (const FilterBlock& block);

    /** Audio thread: filters the block's range in place; one glide step per call. Channels past
        the 16 the filter keeps pass unchanged. */
    void process (FilterBlock& block);

    /** Audio thread: process() up to the filtering, which the caller then runs on getSubType()
        over the block's range (to filter with several bands in one pass). */
    void beginBlock (FilterBlock& block);

    /** Audio thread: one sample per channel; coefficients are updated every 64 frames. */
    void processFrame (float* data, int numChannelsInFrame);

    /** Any thread: the targets drawn as the sub-type's display curve. */
    FilterDisplayCoefficients getDisplayCoefficients() const;

    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    double getSmoothingTime() const noexcept { return smoothingTime.load (std::memory_order_relaxed); }
    int getNumChannels() const noexcept { return numChannels.load (std::memory_order_relaxed); }
    int getMode() const noexcept { return mode.load (std::memory_order_relaxed); }

    /** The glide length in coefficient updates, as the audio thread last computed it. */
    int getRampLength() const noexcept { return rampLength; }

    double getTargetFrequency() const noexcept { return targetFrequency.load (std::memory_order_relaxed); }
    double getTargetQ() const noexcept { return targetQ.load (std::memory_order_relaxed); }
    double getTargetGain() const noexcept { return targetGain.load (std::memory_order_relaxed); }

    /** Audio thread: the values of the last coefficient computation. */
    double getFrequency() const noexcept { return frequency; }
    double getQ() const noexcept { return q; }
    double getGain() const noexcept { return gain; }

    SubType& getSubType() noexcept { return filter; }
    const SubType& getSubType() const noexcept { return filter; }

private:
    using Smoother = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

    enum PendingFlags : uint32_t
    {
        targetsChanged = 1,
        modeChanged = 2,
        channelsChanged = 4,
        smoothingChanged = 8
    };

    void raise (uint32_t flag) noexcept { pending.fetch_or (flag, std::memory_order_release); }
    void applyPendingChanges();
    void reinitialise();
    void clearState();
    void snapSmoothers();
    void syncTarget (Smoother& smoother, double value);
    void applyValues (double f, double g, double newQ);

    SubType filter;

    // Audio side.
    bool dirty = false;
    bool processingStarted = false;
    int rampLength = 0;
    Smoother frequencySmoother{ 1000.0 };
    Smoother qSmoother{ 1.0 };
    Smoother gainSmoother{ 1.0 };
    double frequency = 1000.0, gain = 1.0, q = 1.0;
    int frameCounter = 0;

    // Written by the setters on any thread.
    std::atomic<double> smoothingTime{ 0.03 };
    std::atomic<double> sampleRate{ 44100.0 };
    std::atomic<double> targetFrequency{ 1000.0 }, targetQ{ 1.0 }, targetGain{ 1.0 };
    std::atomic<int> mode{ -1 };
    std::atomic<int> numChannels{ 2 };
    std::atomic<uint32_t> pending{ 0 };

    JUCE_DECLARE_NON_COPYABLE (MultiChannelFilter)
};

} // namespace vezu
