// The four-stage ladder low-pass filter type.
#include "dsp/filters/LadderSubType.h"

#include <algorithm>

namespace vezu
{

void LadderSubType::reset (int numChannelsToClear) noexcept
{
    // Clamped before the cast, as a negative count would become a huge size_t.
    const auto n = static_cast<size_t> (std::clamp (numChannelsToClear, 0, maxChannels));
    for (size_t c = 0; c < n; ++c)
        stages[c] = {};
}

void LadderSubType::setCoefficients (double sampleRate, double frequency, double q, double) noexcept
{
    const auto f = static_cast<float> (std::clamp (frequency, 20.0, 20000.0));
    // At 44100 Hz the 0.8 limit is reached near 5615 Hz; higher frequencies change nothing there.
    cutoff = std::clamp (f * 6.2831855f / static_cast<float> (sampleRate), 0.0f, 0.8f);

    const float r = static_cast<float> (q) * 0.5f;
    // Q 1 gives 0.5, and any Q below 0.6 gives 0.3.
    resonance = r < 0.3f ? 0.3f : std::min (r, 4.0f);
}

} // namespace vezu
