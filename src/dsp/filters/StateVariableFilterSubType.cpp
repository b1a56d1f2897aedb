// The state-variable filter type: low, high, band-pass, notch and all-pass.
#include "dsp/filters/StateVariableFilterSubType.h"

#include <algorithm>
#include <cmath>

namespace vezu
{

void StateVariableFilterSubType::reset (int numChannelsToClear) noexcept
{
    const auto n = static_cast<size_t> (std::clamp (numChannelsToClear, 0, maxChannels));
    std::fill (lastInput.begin(), lastInput.begin() + n, 0.0f);
    std::fill (bandState.begin(), bandState.begin() + n, 0.0f);
    std::fill (lowState.begin(), lowState.begin() + n, 0.0f);
}

// Computes only the coefficient set the current mode uses, so setMode() has to come first; the
// other set keeps its older values. The gain is ignored.
void StateVariableFilterSubType::setCoefficients (double sampleRate, double frequency, double q, double) noexcept
{
    if (mode == allPass)
    {
        const float g =
            std::tan (3.1415927410125732f * static_cast<float> (frequency) / static_cast<float> (sampleRate));
        // Half the damping: Q 0.5 gives r = 1, and with g = 1 apNorm is 1 / (1 + 2 + 1) = 0.25.
        const float r = 1.0f / (2.0f * static_cast<float> (q));
        apR = r;
        apSum = 2.0f * r + g;
        apG = g;
        apNorm = 1.0f / (1.0f + 2.0f * r * g + g * g);
        return;
    }

    const auto g = static_cast<float> (std::tan (frequency * juce::MathConstants<double>::pi / sampleRate));
    const float m = std::clamp (static_cast<float> (q * 0.1), 0.0f, 9.999f);
    // Q 5 gives m = 0.5 and k = 0.505; a Q of zero or less gives k = 1.
    const float k = 1.0f - 0.99f * m;
    // With g = 1 and k = 1, r is 1/3, bandDecay 4/3 and lowFromBand 2/3.
    const float r = g / ((k + g) * g + 1.0f);
    damping = k;
    bandInput = r;
    bandDecay = 2.0f * (k + g) * r;
    lowInput = r * g;
    lowFromBand = 2.0f * r;
}

} // namespace vezu
