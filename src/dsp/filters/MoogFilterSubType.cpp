// The four-pole Moog-style low-pass filter type.
#include "dsp/filters/MoogFilterSubType.h"

#include <algorithm>

namespace vezu
{

void MoogFilterSubType::reset (int numChannelsToClear) noexcept
{
    const auto n = static_cast<size_t> (std::clamp (numChannelsToClear, 0, maxChannels));
    for (auto* s : { &in1, &in2, &in3, &in4, &out1, &out2, &out3, &out4 })
        std::fill (s->begin(), s->begin() + static_cast<std::ptrdiff_t> (n), 0.0);
}

void MoogFilterSubType::setCoefficients (double sampleRate, double frequency, double q, double) noexcept
{
    if (sampleRate <= 0.0)
        return;

    // Above 0.46 of the rate (only reachable below 44.1 kHz) 1 - f passes -1 with resonance and
    // the stages grow without bound.
    const double highest = std::min (20000.0, 0.46 * sampleRate);
    normalisedCutoff = std::clamp (frequency, 20.0, std::max (20.0, highest)) / (0.5 * sampleRate);
    resonance = std::min (0.5 * q, 4.0);
    f = 1.16 * normalisedCutoff;
    f4 = (f * f) * (f * f);
    oneMinusF = 1.0 - f;
    feedback = resonance * (1.0 - 0.15 * f * f);
}

} // namespace vezu
