/*
 * Computes the gain of a single output from the fader position, keeping no state, so the caller
 * loops over the slots. Several modes only reshape the linear gain from lin.
 */
#include "radedodade/nodes/control/FaderCurves.h"

#include "runtime/math/CrossfadeHelpers.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace radedodade::faders
{

double getFadeValue (int mode, int slot, int n, double x) noexcept
{
    if (slot < 0 || slot >= maxFadeOutputs || n <= 0)
        return 0.0;

    constexpr double pi = 3.141592653589793;
    // One output fades out over the travel, unclamped.
    const auto lin = [&] { return n == 1 ? 1.0 - x : vezu::CrossfadeHelpers::getLinearSlotGain (slot, n, x); };

    // The case numbers are positions in faders::dynamic::getModes(), so both must keep the same
    // order; an unknown name has index -1 and gives 0.
    switch (mode)
    {
    case 0: // Switch
    {
        const double p = std::trunc ((double) n * x);
        // The range test precedes the cast because converting an out-of-range double or NaN to int
        // is undefined. With n = 4, x = 0.6 gives slot 2, and x = 1 gives 4, which min() pulls
        // back to slot 3.
        const int index = (p >= (double) INT_MIN && p <= (double) INT_MAX) ? (int) p : INT_MIN;
        return std::min (index, n - 1) == slot ? 1.0 : 0.0;
    }
    case 1:
        return lin();
    case 2: // Overlap
        if (n == 2 || n == 3)
        {
            if (slot == 0)
                return vezu::CrossfadeHelpers::getFadeOutGain (n, x);

            return slot == 1 ? vezu::CrossfadeHelpers::getFadeGain (n, x) : 0.0;
        }

        // The overlap is defined for two and three outputs only.
        return 0.0;
    case 3:
    {
        const double t = lin();
        return t * t;
    }
    case 4:
        return std::sqrt (lin());
    case 5:
        return (std::sin (pi * lin() - pi / 2.0) + 1.0) / 2.0;
    case 6:
        return vezu::CrossfadeHelpers::getSineSlotGain (slot, n, x);
    case 7:
        return x * (double) (slot + 1);
    case 8:
        return x >= (double) slot / (double) n ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

} // namespace radedodade::faders
