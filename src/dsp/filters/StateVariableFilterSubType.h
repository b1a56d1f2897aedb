// The state-variable filter type: low, high, band-pass, notch and all-pass.
#pragma once

#include "dsp/filters/FilterBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vezu
{

/** Modes 0 "LP", 1 "HP", 2 "BP", 3 "Notch" share one recurrence whose damping follows Q
    (k = 1 - 0.99 * Q / 10); mode 4 "Allpass" is the trapezoidal form, whose output keeps the
    input's level at every frequency. Any other mode passes audio unchanged. The all-pass
    coefficients start at 0, which passes the input until they are first computed. No lock:
    the owner serialises access. */
class StateVariableFilterSubType
{
public:
    enum Mode
    {
        lowPass = 0,
        highPass,
        bandPass,
        notch,
        allPass,
        numModes
    };

    static constexpr int maxChannels = 16;
    static constexpr int bankKind = 2;

    static const juce::Identifier& getStaticId();
    static const juce::StringArray& getModeNames();
    static FilterDisplayCoefficients makeDisplayCoefficients (int mode, double sampleRate, double frequency, double q,
                                                              double gain);

    void setMode (int newMode) noexcept { mode = newMode; }
    void reset (int numChannelsToClear) noexcept;
    void setCoefficients (double sampleRate, double frequency, double q, double gain) noexcept;
    void processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void processFrame (float* data, int numChannelsInFrame) noexcept;

    float getDamping() const noexcept { return damping; }

private:
    float processSample (size_t ch, float x) noexcept;

    int mode = lowPass;
    std::array<float, maxChannels> lastInput{}, bandState{}, lowState{};

    float damping = 1.0f, bandInput = 0.0f, bandDecay = 0.0f, lowInput = 0.0f, lowFromBand = 0.0f;
    float apSum = 0.0f, apNorm = 0.0f, apG = 0.0f, apR = 0.0f;
};

} // namespace vezu
