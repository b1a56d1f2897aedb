// The biquad filter types of the parametric equaliser bands.
#pragma once

#include "dsp/filters/FilterSubType.h"
#include "dsp/filters/StaticBiquadKernels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vezu
{

/** One biquad per channel, in transposed direct form II with a double state: in float, the
    rounding noise of a low band reaches 1e-4 of full scale, and two instances whose histories
    differ never come back to the same output. No multiply-add is fused, so every processor gives
    the same bits (StaticBiquadKernels.h). Modes: 0 "LowPass" (Butterworth), 1 "High Pass"
    (Butterworth; Q unused), 2 "Low Shelf", 3 "High Shelf", 4 "Peak", 5 "Reso Low" (low-pass
    with Q). Any other mode keeps the previous coefficients; before the first computation the
    channels pass unchanged.

    Threads: the owner's audio thread (or its prepare) only, as MultiChannelFilter keeps it. */
class StaticBiquadSubType : public FilterSubType<StaticBiquadSubType>
{
public:
    enum Mode
    {
        lowPass = 0,
        highPass,
        lowShelf,
        highShelf,
        peak,
        resoLow,
        numModes
    };

    static constexpr int bankKind = 4;

    static constexpr const char* staticId = "biquad";
    static constexpr const char* modeNames[] = {
        "LowPass", "High Pass", "Low Shelf", "High Shelf", "Peak", "Reso Low"
    };
    static FilterDisplayCoefficients makeDisplayCoefficients (int mode, double sampleRate, double frequency, double q,
                                                              double gain);

    /** The biquad of a mode; false for modes outside the list. */
    static bool makeCoefficients (int mode, double sampleRate, double frequency, double q, double gain,
                                  juce::IIRCoefficients& result);

    void setMode (int newMode);
    void reset (int newNumChannels);
    void setCoefficients (double sampleRate, double frequency, double q, double gain);
    void processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** first.processSamples() and then second.processSamples() on the same samples, with the
        same bits, in one pass over the channel pairs where both filter. */
    static void processCascade (StaticBiquadSubType& first, StaticBiquadSubType& second,
                                juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void processFrame (float* data, int numChannelsInFrame) noexcept;

    const juce::IIRCoefficients& getCoefficients() const noexcept { return coefficients; }
    int getMode() const noexcept { return mode; }

private:
    using State = biquad::State;

    bool skipsWhileSilent (int numChannelsToCheck) const noexcept;

    int numChannels = maxChannels;
    juce::IIRCoefficients coefficients; // all zero until the first computation
    biquad::Coefficients k;
    bool active = false, passesUnchanged = false;
    std::array<State, maxChannels> states;
    int mode = lowPass;
};

} // namespace vezu
