/*
 * Computes gains for fades and n-way crossfades from a position, without any state. The sine slot
 * curve is the linear one bent by a quarter sine wave.
 */
#include "runtime/math/CrossfadeHelpers.h"

#include <algorithm>
#include <cmath>

namespace vezu::CrossfadeHelpers
{

namespace
{
double clamp01 (double v) noexcept
{
    return std::clamp (v, 0.0, 1.0);
}
} // namespace

double getFadeGain (int curve, double x) noexcept
{
    switch (curve)
    {
    case 2:
        return clamp01 (2.0 * x);
    case 3:
        return clamp01 (3.0 * x);
    case 4:
        return clamp01 (1.0 - 4.0 * std::abs (x + 0.66));
    default:
        return 0.0;
    }
}

double getFadeOutGain (int curve, double x) noexcept
{
    switch (curve)
    {
    case 2:
        // Full gain up to x = 0.5, then falling to 0 at x = 1; x = 0.75 gives 0.5.
        return clamp01 (2.0 - 2.0 * x);
    case 3:
        return clamp01 (3.0 - 3.0 * x);
    default:
        return 0.0;
    }
}

double getLinearSlotGain (int slot, int n, double x) noexcept
{
    if (n == 1)
        return 1.0 - x;

    // This reduces to v = slot - x (n - 1), the distance from the slot's centre in slot spacings.
    // Slot 2 of 5 at x = 0.4 gives v = 0.4 and gain 0.6, while slot 1 gets 0.4.
    const double c = 1.0 - (double) slot;
    const double v = 1.0 - (c / (double) (n - 1) + x) * (double) (n - 1);
    return clamp01 (1.0 - std::abs (v));
}

double getSineSlotGain (int slot, int n, double x) noexcept
{
    constexpr double halfPi = 1.5707963267948966;

    if (n == 1)
        return std::sin ((1.0 - x) * halfPi);

    return std::sin (getLinearSlotGain (slot, n, x) * halfPi);
}

} // namespace vezu::CrossfadeHelpers
