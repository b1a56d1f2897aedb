// The state-variable filter type: low, high, band-pass, notch and all-pass.
#include "dsp/filters/StateVariableFilterSubType.h"

#include <algorithm>
#include <cmath>

namespace vezu
{

const juce::Identifier& StateVariableFilterSubType::getStaticId()
{
    static const juce::Identifier id ("svf");
    return id;
}

const juce::StringArray& StateVariableFilterSubType::getModeNames()
{
    static const juce::StringArray names{ "LP", "HP", "BP", "Notch", "Allpass" };
    return names;
}

FilterDisplayCoefficients StateVariableFilterSubType::makeDisplayCoefficients (int mode, double sampleRate,
                                                                               double frequency, double q, double gain)
{
    // The notch is drawn as a band-pass.
    static constexpr FilterDisplayKind kinds[numModes] = { FilterDisplayKind::lowPass, FilterDisplayKind::highPass,
                                                           FilterDisplayKind::bandPass, FilterDisplayKind::bandPass,
                                                           FilterDisplayKind::allPass };

    const auto kind = mode >= 0 && mode < numModes ? kinds[mode] : FilterDisplayKind::butterworthLowPass;
    return vezu::makeDisplayCoefficients (kind, sampleRate, frequency, q, gain);
}

void StateVariableFilterSubType::reset (int numChannelsToClear) noexcept
{
    const auto n = static_cast<size_t> (std::clamp (numChannelsToClear, 0, maxChannels));
    std::fill (lastInput.begin(), lastInput.begin() + n, 0.0f);
    std::fill (bandState.begin(), bandState.begin() + n, 0.0f);
    std::fill (lowState.begin(), lowState.begin() + n, 0.0f);
}

void StateVariableFilterSubType::setCoefficients (double sampleRate, double frequency, double q, double) noexcept
{
    if (mode == allPass)
    {
        const float g =
            std::tan (3.1415927410125732f * static_cast<float> (frequency) / static_cast<float> (sampleRate));
        const float r = 1.0f / (2.0f * static_cast<float> (q));
        apR = r;
        apSum = 2.0f * r + g;
        apG = g;
        apNorm = 1.0f / (1.0f + 2.0f * r * g + g * g);
        return;
    }

    const auto g = static_cast<float> (std::tan (frequency * juce::MathConstants<double>::pi / sampleRate));
    const float m = std::clamp (static_cast<float> (q * 0.1), 0.0f, 9.999f);
    const float k = 1.0f - 0.99f * m;
    const float r = g / ((k + g) * g + 1.0f);
    damping = k;
    bandInput = r;
    bandDecay = 2.0f * (k + g) * r;
    lowInput = r * g;
    lowFromBand = 2.0f * r;
}

float StateVariableFilterSubType::processSample (size_t ch, float x) noexcept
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

void StateVariableFilterSubType::processSamples (juce::AudioBuffer<float>& buffer, int startSample,
                                                 int numSamples) noexcept
{
    const int n = std::min (buffer.getNumChannels(), maxChannels);
    for (int c = 0; c < n; ++c)
    {
        float* d = buffer.getWritePointer (c, startSample);
        for (int i = 0; i < numSamples; ++i)
            d[i] = processSample (static_cast<size_t> (c), d[i]);
    }
}

void StateVariableFilterSubType::processFrame (float* data, int numChannelsInFrame) noexcept
{
    const int n = std::min (numChannelsInFrame, maxChannels);
    for (int c = 0; c < n; ++c)
        data[c] = processSample (static_cast<size_t> (c), data[c]);
}

} // namespace vezu
