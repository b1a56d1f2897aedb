// The state-variable filter type: low, high, band-pass, notch and all-pass.
#pragma once

#include "dsp/filters/FilterSubType.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vezu
{

/** Modes 0 "LP", 1 "HP", 2 "BP", 3 "Notch" share one recurrence whose damping follows Q
    (k = 1 - 0.99 * Q / 10); mode 4 "Allpass" is the trapezoidal form, whose output keeps the
    input's level at every frequency. Any other mode passes audio unchanged. The all-pass
    coefficients start at 0, which passes the input until they are first computed. No lock:
    the owner serialises access. */
class StateVariableFilterSubType : public FilterSubType<StateVariableFilterSubType>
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

    static constexpr int bankKind = 2;

    static constexpr const char* staticId = "svf";
    static constexpr const char* modeNames[] = { "LP", "HP", "BP", "Notch", "Allpass" };
    // The notch is drawn as a band-pass.
    static constexpr FilterDisplayKind displayKinds[] = { FilterDisplayKind::lowPass, FilterDisplayKind::highPass,
                                                          FilterDisplayKind::bandPass, FilterDisplayKind::bandPass,
                                                          FilterDisplayKind::allPass };

    void setMode (int newMode) noexcept { mode = newMode; }
    void reset (int numChannelsToClear) noexcept;
    void setCoefficients (double sampleRate, double frequency, double q, double gain) noexcept;

    float getDamping() const noexcept { return damping; }

private:
    friend class FilterSubType<StateVariableFilterSubType>; // its loops run processSample()

    float processSample (size_t ch, float x) noexcept;

    int mode = lowPass;
    std::array<float, maxChannels> lastInput{}, bandState{}, lowState{};

    float damping = 1.0f, bandInput = 0.0f, bandDecay = 0.0f, lowInput = 0.0f, lowFromBand = 0.0f;
    float apSum = 0.0f, apNorm = 0.0f, apG = 0.0f, apR = 0.0f;
};

// Inline, so that the loops the callers instantiate take it in.
inline float StateVariableFilterSubType::processSample (size_t ch, float x) noexcept
{
    if (mode >= lowPass && mode <= notch)
    {
        const float v = x + lastInput[ch] - 2.0f * lowState[ch];
        const float oldBand = bandState[ch];
        const float b = oldBand + v * bandInput - oldBand * bandDecay;
        const float l = lowState[ch] + v * lowInput + oldBand * lowFromBand;
        lastInput[ch] = x;
        bandState[ch] = b;
        lowState[ch] = l;

        switch (mode)
        {
        case lowPass:
            return l;
        case highPass:
            return x - damping * b - l;
        case bandPass:
            return b;
        default:
            return x - damping * b;
        }
    }

    if (mode == allPass)
    {
        const float v = (x - bandState[ch] * apSum - lowState[ch]) * apNorm * apG;
        const float b = v + bandState[ch];
        bandState[ch] = b + v;
        lowState[ch] += 2.0f * apG * b;
        return x - 4.0f * apR * b;
    }

    return x;
}

} // namespace vezu
