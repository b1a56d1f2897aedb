// The biquad filter types of the parametric equaliser bands.
#pragma once

#include "modules/dsp/filters/FilterBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vezu
{

/** One juce::IIRFilter per channel. Modes: 0 "LowPass" (Butterworth), 1 "High Pass"
    (Butterworth; Q unused), 2 "Low Shelf", 3 "High Shelf", 4 "Peak", 5 "Reso Low" (low-pass
    with Q). Any other mode keeps the previous coefficients.

    Threads: each filter has its own spin lock, so coefficients computed on one thread never
    tear a block processed on another; processFrame() runs without it (audio thread only). */
class StaticBiquadSubType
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

    static constexpr int maxChannels = 16;
    static constexpr int bankKind = 4;

    static const juce::Identifier& getStaticId();
    static const juce::StringArray& getModeNames();
    static FilterDisplayCoefficients makeDisplayCoefficients (int mode, double sampleRate, double frequency, double q,
                                                              double gain);

    /** The biquad of a mode; false for modes outside the list. */
    static bool makeCoefficients (int mode, double sampleRate, double frequency, double q, double gain,
                                  juce::IIRCoefficients& result);

    void setMode (int newMode);
    void reset (int newNumChannels);
    void setCoefficients (double sampleRate, double frequency, double q, double gain);
    void processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void processFrame (float* data, int numChannelsInFrame) noexcept;

    const juce::IIRCoefficients& getCoefficients() const noexcept { return coefficients; }
    int getMode() const noexcept { return mode; }

private:
    int numChannels = maxChannels;
    juce::IIRCoefficients coefficients; // all zero until the first computation
    std::array<juce::IIRFilter, maxChannels> filters;
    int mode = lowPass;
};

} // namespace vezu
