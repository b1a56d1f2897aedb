// Values that displays draw from a signal. A signal can hold anything (an unstable filter's
// 1e30, infinity, NaN), and JUCE's path filling crashes on a coordinate far outside what it
// fills (a point at y = 1e30 ends in SIGSEGV): every coordinate a display builds from signal
// values goes through here on its way into a path.
#pragma once

#include <cmath>

namespace vezu
{

struct DisplayValues
{
    /** For paths that are scaled to fit their own bounds afterwards: far beyond any value
        shown at scale, small enough that spans and sums of such values stay finite. */
    static constexpr float maxMagnitude = 1.0e6f;

    /** The value within lo ... hi (lo <= hi): infinity goes to the end it points to, NaN to
        the middle. */
    static float clamp (float v, float lo, float hi) noexcept
    {
        if (std::isnan (v))
            return lo + (hi - lo) * 0.5f;

        return v < lo ? lo : (v > hi ? hi : v);
    }

    /** Within plus or minus maxMagnitude; NaN gives 0. */
    static float clampMagnitude (float v) noexcept { return clamp (v, -maxMagnitude, maxMagnitude); }
};

} // namespace vezu
