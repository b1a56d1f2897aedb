// The linear gain curves that crossfade and fader nodes share. Each curve takes a position x
// (0 ... 1 is the fader's travel); which fader uses which curve is up to the fader.
#pragma once

namespace vezu::CrossfadeHelpers
{

/** Fade-in curves: 2 reaches full gain at x = 0.5 (clamp (2x)), 3 at x = 1/3 (clamp (3x)), 4 is
    a triangle of half-width 0.25 centred at x = -0.66 (clamp (1 - 4 |x + 0.66|)); any other
    curve is silent. Every result lies in 0 ... 1. Audio-safe. */
double getFadeGain (int curve, double x) noexcept;

/** Fade-out curves: 2 is clamp (2 - 2x), 3 is clamp (3 - 3x); any other curve is silent. */
double getFadeOutGain (int curve, double x) noexcept;

} // namespace vezu::CrossfadeHelpers
