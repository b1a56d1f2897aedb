// Filter and delay modules of the "core" script DSP library: a biquad of five modes and a
// cross-fading delay line per channel.
#pragma once

#include "modules/library/ScriptingDspModule.h"
#include "runtime/math/DelayLine.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu::ScriptingDsp
{

/** Low-pass and high-pass (second order, Q fixed at 1/sqrt 2), low shelf, high shelf and peak,
    one filter per channel with shared coefficients. Every parameter change recomputes them; until
    the first one the filters pass the audio unchanged. */
class Biquad final : public NamedParameterModule
{
public:
    enum Parameters
    {
        Frequency = 0,
        Q,
        Gain,
        Mode,
        numParameters
    };

    enum Modes
    {
        LowPass = 0,
        HighPass,
        LowShelf,
        HighShelf,
        Peak,
        numModes
    };

    Biquad();

    /** Stores the rate and clears the filters; the coefficients follow at the next change. */
    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (float** data, int numChannels, int numSamples) override;

    float getParameter (int index) const override;
    void setParameter (int index, float newValue) override;

private:
    void updateCoefficients();

    double sampleRate = 44100.0;
    float frequency = 20000.0f;
    float q = 1.0f;
    float gain = 0.0f;
    int mode = LowPass;
    juce::IIRCoefficients coefficients;
    juce::IIRFilter filters[2];
};

/** Delays channel 0 and, in a stereo block, channel 1 by whole samples (0 to 65535, every
    parameter index sets it) and writes the delayed signal back. A change cross-fades to the new
    delay over 1024 samples. */
class Delay final : public DspBaseObject
{
public:
    static constexpr int capacity = 65536;

    Delay();

    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (float** data, int numChannels, int numSamples) override;

    int getNumParameters() const override { return 1; }
    float getParameter (int) const override { return delayTime; }
    void setParameter (int index, float newValue) override;

private:
    float delayTime = 0.0f;
    DelayLine lines[2];
};

} // namespace vezu::ScriptingDsp
