// The two interpolations other areas share: the style-sheet transitions blend with
// linearBlend (passed as a function pointer), the wavetable voices read their tables with
// interpolateCatmullRom. Both single precision, in the order written, so every caller gets the
// same rounding.
#pragma once

namespace vezu
{

/** (1 - t) * a + b * t. Any thread. */
inline float linearBlend (float a, float b, float t) noexcept
{
    return (1.0f - t) * a + b * t;
}

/** The Catmull-Rom value between x1 (t = 0) and x2 (t = 1), with x0 before and x3 after. Any
    thread. */
inline float interpolateCatmullRom (float x0, float x1, float x2, float x3, float t) noexcept
{
    return x1 + t * (0.5f * (x2 - x0) +
                     t * ((x0 + 2.0f * x2) - 0.5f * (5.0f * x1 + x3) + t * 0.5f * (3.0f * (x1 - x2) - x0 + x3)));
}

} // namespace vezu
