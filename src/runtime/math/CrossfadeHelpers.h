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

/** The slot curves of LinearCrossfadeCurve and SineCrossfadeCurve for any slot index. The
    sampler's summary calls the family crossfadeCurveValue; the fader nodes and the sampler,
    which share it, keep one name per curve. */
double getLinearSlotGain (int slot, int n, double x) noexcept;
double getSineSlotGain (int slot, int n, double x) noexcept;

} // namespace vezu::CrossfadeHelpers

namespace vezu
{

/** The gain of slot Slot (0 ... 7) of an n-way crossfade at position x: a triangle of height 1
    centred at Slot / (n - 1) that is 0 one slot spacing to either side (1 - x for one slot).
    Positions are not clamped, results are. Pure, audio-safe. */
template <int Slot> struct LinearCrossfadeCurve
{
    static_assert (Slot >= 0 && Slot < 8, "eight slots");
    static double getGain (int n, double x) noexcept { return CrossfadeHelpers::getLinearSlotGain (Slot, n, x); }
};

/** sin (w * pi / 2) of the linear slot gain w (sin ((1 - x) * pi / 2) for one slot). */
template <int Slot> struct SineCrossfadeCurve
{
    static_assert (Slot >= 0 && Slot < 8, "eight slots");
    static double getGain (int n, double x) noexcept { return CrossfadeHelpers::getSineSlotGain (Slot, n, x); }
};

} // namespace vezu
