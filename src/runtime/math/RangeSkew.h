// The skew of a value range given by the value at the middle of its travel ("middlePosition"),
// and back: the one conversion that sliders, script parameters, automation slots, cables and
// network parameters share, so that a middle position reads the same everywhere.
#pragma once

#include <cmath>

namespace vezu::RangeSkew
{

/** The skew that maps middle to the middle of the travel from start to end:
    log 0.5 / log ((middle - start) / (end - start)). Not a number, infinite or not above 0 for
    a middle at or outside the ends; for callers that hand the result on as it is. Any thread. */
inline double fromMiddle (double start, double end, double middle) noexcept
{
    return std::log (0.5) / std::log ((middle - start) / (end - start));
}

/** True when middle lies strictly between start and end (start below end) and gives a finite
    skew above 0. */
inline bool hasSkewForMiddle (double start, double end, double middle) noexcept
{
    if (!(start < middle && middle < end))
        return false;

    const auto s = fromMiddle (start, end, middle);
    return std::isfinite (s) && s > 0.0;
}

/** fromMiddle() where hasSkewForMiddle(), otherwise the fallback (a linear range: 1). */
inline double fromMiddleOr (double start, double end, double middle, double fallback = 1.0) noexcept
{
    return hasSkewForMiddle (start, end, middle) ? fromMiddle (start, end, middle) : fallback;
}

/** The value at the middle of the travel of a range with the skew: start + (end - start) *
    0.5 ^ (1 / skew); the linear middle for a skew of 1. */
inline double middleFor (double start, double end, double skew) noexcept
{
    const double position = skew == 1.0 ? 0.5 : std::exp (std::log (0.5) / skew);
    return start + (end - start) * position;
}

} // namespace vezu::RangeSkew
