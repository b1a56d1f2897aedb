// Gain and smoothing modules of the "core" script DSP library: a smoothed gain, a one-pole
// smoother per channel and a test module that damages audio on purpose.
#pragma once

#include "modules/library/ScriptingDspModule.h"
#include "runtime/realtime/OnePoleSmoother.h"
#include "runtime/realtime/Smoother.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vezu::ScriptingDsp
{

/** Multiplies one or two channels by a gain that moves to its target per sample: in fast mode
    as 0.99 * gain + 0.00999999 * target at every rate (about 460 samples to 99 %), else
    through a smoother of the "SmoothingTime". */
class SmoothedGainer final : public NamedParameterModule
{
public:
    enum Parameters
    {
        Gain = 0,
        SmoothingTime,
        FastMode,
        TargetValue,
        numParameters
    };

    SmoothedGainer();

    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (float** data, int numChannels, int numSamples) override;

    /** 0 gain, 1 smoothing time, 2 the smoother's current value, any other -1. */
    float getParameter (int index) const override;
    void setParameter (int index, float newValue) override;

private:
    float gain = 1.0f;
    float smoothingTime = 200.0f;
    bool fastMode = true;
    OnePoleSmoother<float> fastGain; // starts from 0
    Smoother smoother;
};

/** One smoother per channel, both with the one smoothing time that every parameter index sets. */
class SignalSmoother final : public DspBaseObject
{
public:
    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (float** data, int numChannels, int numSamples) override;

    int getNumParameters() const override { return 1; }
    float getParameter (int) const override { return smoothingTime; }
    void setParameter (int index, float newValue) override;

private:
    float smoothingTime = 0.0f;
    Smoother smoothers[2];
};

/** While on, now and then overwrites a block or its first sample with huge values, infinity or
    NaN; its "SlowParameter" keeps the calling thread busy. For testing what guards the audio. */
class GlitchCreator final : public NamedParameterModule
{
public:
    enum Parameters
    {
        EnableGlitches = 0,
        SlowParameter,
        numParameters
    };

    static constexpr int tableSize = 8192;
    static constexpr int slowPasses = 100;

    GlitchCreator();

    void prepareToPlay (double, int) override {}
    void processBlock (float** data, int numChannels, int numSamples) override;

    float getParameter (int) const override { return -1.0f; }
    void setParameter (int index, float newValue) override;

    /** Audio thread, allocating nothing: with a generator seeded afresh, four draws u1 ... u4
        decide, in this order, whether every sample becomes a random finite value of any size
        (u1 > 0.992), only the first one (u2), the first one positive infinity (u3) or NaN (u4);
        otherwise the buffer stays as it is. The glitch creator's own description names it so;
        the script processors' summary calls it GlitchHelpers::addGlitchToBlock. */
    static void createGlitch (float* buffer, int numSamples) noexcept;

private:
    bool enabled = true;
    juce::Random random;
    std::vector<float> table;
};

} // namespace vezu::ScriptingDsp
