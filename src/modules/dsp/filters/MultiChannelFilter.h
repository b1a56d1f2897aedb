// A filter of one sub-type for up to 16 channels, with smoothed control values.
#pragma once

#include "modules/dsp/filters/FilterBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

/** Turns one filter algorithm (SubType) into a complete filter: sample rate, channel count,
    linear glides of frequency, Q and gain (one step per block or per 64 frames), the decision
    when to recompute coefficients, and the display record.

    The sub-type provides setMode(int), reset(int numChannels), setCoefficients(sampleRate,
    frequency, q, gain), processSamples(buffer, start, num), processFrame(data, numChannels),
    and static getModeNames(), getDisplayKind(mode) and fillDisplayCoefficients(...).

    Threads: setters may come from any thread between blocks (plain fields, picked up at the
    next coefficient update). process(), processFrame(), reset(), setNumChannels(),
    setSampleRate() and setSmoothingTime() must not overlap; that is the owner's job. Nothing
    allocates after construction. */
template <class SubType> class MultiChannelFilter
{
public:
    static constexpr double minFrequency = 20.0;
    static constexpr double maxFrequency = 20000.0;
    static constexpr double minQ = 0.3;
    static constexpr double maxQ = 9.999;
    static constexpr double minGain = -18.0;
    static constexpr double maxGain = 18.0;
    static constexpr int maxChannels = 16;

    MultiChannelFilter();

    /** Stores the rate, snaps the glides, clears the channel state, marks coefficients dirty. */
    void setSampleRate (double newSampleRate);

    /** Seconds of a glide; re-initialises like setSampleRate() when a rate is known. */
    void setSmoothingTime (double seconds);

    void setNumChannels (int newNumChannels);

    void setFrequency (double hz);
    void setQ (double newQ);
    void setGain (double linearGain);

    /** An index equal to the last one does nothing. */
    void setMode (int newMode);

    /** Glides stop at their targets; channel state cleared. */
    void reset();

    /** One glide step and, when a value changed or the filter is dirty, new coefficients. */
    void updateCoefficients();
    void updateCoefficients (const FilterBlock& block);

    /** Filters the block's range in place; one glide step per call. */
    void process (FilterBlock& block);

    /** One sample per channel; coefficients are updated every 64 frames. */
    void processFrame (float* data, int numChannelsInFrame);

    /** The targets drawn as the sub-type's display curve (message thread). */
    FilterDisplayCoefficients getDisplayCoefficients() const;

    double getSampleRate() const noexcept { return sampleRate; }
    double getSmoothingTime() const noexcept { return smoothingTime; }
    int getNumChannels() const noexcept { return numChannels; }
    int getMode() const noexcept { return mode; }
    int getRampLength() const noexcept { return rampLength; }

    double getTargetFrequency() const noexcept { return targetFrequency; }
    double getTargetQ() const noexcept { return targetQ; }
    double getTargetGain() const noexcept { return targetGain; }

    /** The values of the last coefficient computation. */
    double getFrequency() const noexcept { return frequency; }
    double getQ() const noexcept { return q; }
    double getGain() const noexcept { return gain; }

    SubType& getSubType() noexcept { return filter; }
    const SubType& getSubType() const noexcept { return filter; }

private:
    using Smoother = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

    void reinitialise();
    void setTarget (Smoother& smoother, double value);
    void applyValues (double f, double g, double newQ);

    SubType filter;
    bool dirty = false;
    bool processingStarted = false;
    double smoothingTime = 0.03;
    double sampleRate = 44100.0;
    int rampLength = 0;

    Smoother frequencySmoother{ 1000.0 };
    Smoother qSmoother{ 1.0 };
    Smoother gainSmoother{ 1.0 };

    double frequency = 1000.0, gain = 1.0, q = 1.0;
    double targetFrequency = 1000.0, targetQ = 1.0, targetGain = 1.0;

    int frameCounter = 0;
    int mode = -1;
    int numChannels = 2;
};

} // namespace vezu
