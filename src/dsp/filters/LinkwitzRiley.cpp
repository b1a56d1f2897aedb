// The fourth-order Linkwitz-Riley crossover filter type: its low, high and all-pass outputs.
#include "dsp/filters/LinkwitzRiley.h"

#include <algorithm>
#include <cmath>

namespace vezu
{

// Bilinear transform of a squared second-order Butterworth. Both outputs share the denominator d,
// which makes their sum an all-pass.
LinkwitzRiley::Coefficients LinkwitzRiley::makeCoefficients (double sampleRate, double frequency) noexcept
{
    // Past half the rate tan () turns negative and the poles leave the unit circle.
    const double f = std::min (frequency, 0.46 * sampleRate);
    const double pi = juce::MathConstants<double>::pi;
    const double wc = 2.0 * pi * f;
    // Prewarped, so the crossover lands on f itself despite the frequency warping of the
    // transform.
    const double k = wc / std::tan (pi * f / sampleRate);
    const double wc2 = wc * wc, wc4 = wc2 * wc2;
    const double k2 = k * k, k4 = k2 * k2;
    const double s1 = std::sqrt (2.0) * wc2 * wc * k;
    const double s2 = std::sqrt (2.0) * wc * k2 * k;
    const double d = 4.0 * wc2 * k2 + 2.0 * s1 + k4 + 2.0 * s2 + wc4;

    Coefficients c;
    c.b1 = 4.0 * (wc4 + s1 - k4 - s2) / d;
    c.b2 = (6.0 * wc4 - 8.0 * wc2 * k2 + 6.0 * k4) / d;
    c.b3 = 4.0 * (wc4 - s1 + s2 - k4) / d;
    c.b4 = (k4 - 2.0 * s1 + wc4 - 2.0 * s2 + 4.0 * wc2 * k2) / d;
    c.lowPass = { wc4 / d, 4.0 * wc4 / d, 6.0 * wc4 / d, 4.0 * wc4 / d, wc4 / d };
    // The alternating signs cancel at DC (1 - 4 + 6 - 4 + 1 = 0), where the low-pass terms add up
    // to 16 * wc4 / d.
    c.highPass = { k4 / d, -4.0 * k4 / d, 6.0 * k4 / d, -4.0 * k4 / d, k4 / d };
    return c;
}

void LinkwitzRiley::reset (int numChannelsToClear) noexcept
{
    const auto n = static_cast<size_t> (std::clamp (numChannelsToClear, 0, maxChannels));
    for (size_t c = 0; c < n; ++c)
    {
        // Both histories go together; clearing one alone would leave the two outputs out of step.
        highPassHistory[c] = {};
        lowPassHistory[c] = {};
    }
}

void LinkwitzRiley::setCoefficients (double sampleRate, double frequency, double, double) noexcept
{
    // A rate of zero or below keeps the previous coefficients. The histories are left alone, so a
    // retune carries on from the running signal.
    if (sampleRate > 0.0)
        coefficients = makeCoefficients (sampleRate, frequency);
}

} // namespace vezu
