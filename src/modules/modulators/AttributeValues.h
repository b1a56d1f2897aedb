// How the modulators of this folder turn attribute and state values into their members.
#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace vezu::modulators
{

/** The value truncated towards 0 as an integer; NaN gives 0 and values beyond the int range
    saturate (a cast would be undefined there). */
inline int truncateToInt (float v) noexcept
{
    if (!(v == v))
        return 0;

    return (int) juce::jlimit (-2147483520.0f, 2147483520.0f, v);
}

/** The low byte of the truncated value, as a cast to an unsigned byte keeps it. */
inline juce::uint8 truncateToByte (float v) noexcept
{
    if (!std::isfinite (v))
        return 0;

    // Past the int range only the low byte matters, and it is 0 for such large floats.
    if (std::abs (v) >= 2147483520.0f)
        return 0;

    return (juce::uint8) ((unsigned int) (int) v & 0xffu);
}

} // namespace vezu::modulators
