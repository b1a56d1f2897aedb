// Signal generators of the "core" script DSP library: six fixed harmonics, white noise and a
// sine with glide, each with ramped gains.
#pragma once

#include "modules/library/ScriptingDspModule.h"
#include "runtime/realtime/LinearRamp.h"
#include "runtime/realtime/OnePoleSmoother.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu::ScriptingDsp
{

/** Writes the sum of six harmonics (gains 0 to 5, each gliding as 0.999 * gain + 0.001 * target
    per sample) of a fixed phase increment of 0.03 radians into channel 0 and copies
    it into channel 1. */
class AdditiveSynthesiser final : public DspBaseObject
{
public:
    static constexpr int numHarmonics = 6;
    static constexpr double phaseIncrement = 0.03;

    AdditiveSynthesiser();

    void prepareToPlay (double sampleRate, int) override;
    void processBlock (float** data, int numChannels, int numSamples) override;

    int getNumParameters() const override { return numHarmonics; }
    float getParameter (int index) const override;
    void setParameter (int index, float newValue) override;

private:
    double phase = 0.0;
    OnePoleSmoother<float> gains[numHarmonics];
};

/** White noise in [-gain, gain): overwrites a mono channel, is added to both of a stereo pair.
    The gain ramps in over its first 881 samples and over 0.2 s after each change once prepared. */
class NoiseGenerator final : public NamedParameterModule
{
public:
    NoiseGenerator();

    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (float** data, int numChannels, int numSamples) override;

    float getParameter (int) const override { return gain.getTarget(); }
    void setParameter (int index, float newValue) override;

private:
    float nextRandom() noexcept;

    juce::Random random;
    LinearRamp<float> gain;
    int rampSteps;
};

/** Adds a sine to channel 0 (and channel 1 of a stereo pair, which then becomes a copy of
    channel 0). The amplitude ramps over 20 ms, frequency changes glide over "GlideTime". */
class SineGenerator final : public NamedParameterModule
{
public:
    enum Parameters
    {
        ResetPhase = 0,
        Frequency,
        Phase,
        Amplitude,
        GlideTime,
        numParameters
    };

    SineGenerator();

    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (float** data, int numChannels, int numSamples) override;

    float getParameter (int) const override { return -1.0f; }
    void setParameter (int index, float newValue) override;

private:
    double getIncrementTarget() const noexcept;
    void updateIncrement (bool jump) noexcept;

    LinearRamp<float> amplitude;
    LinearRamp<double> increment;
    int amplitudeSteps = 0;
    int glideSamples = 0;
    float frequency = 220.0f;
    float glideTime = 0.0f;
    double phaseOffset = 0.0;
    double phase = 0.0;
    double sampleRate = 44100.0;
    bool prepared = false;
};

} // namespace vezu::ScriptingDsp
