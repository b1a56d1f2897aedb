// Band-limited oscillator shapes.

#include "runtime/math/PolyBlep.h"

#include <algorithm>
#include <cmath>

namespace vezu::mf
{
namespace
{
// A full cycle in radians, which turns a phase of 0 to 1 into the angle for the sine.
constexpr double twoPi = 6.283185307179586476925286766559;

// Keeps the fraction for negative input too: wrap (-0.25) is 0.75, so a phase just before an edge
// measures as nearly 1.
double wrap (double x) noexcept
{
    return x - std::floor (x);
}

// Residual of a unit step (height 2, from -1 to 1) spread over one sample either side.
double blep (double t, double dt) noexcept
{
    if (t < dt)
    {
        // Just after the edge, x runs from 0 to 1 and the correction from -1 to 0, so a rise to +1
        // begins at 0.
        const double x = t / dt;
        return x + x - x * x - 1.0;
    }

    if (t > 1.0 - dt)
    {
        // Just before the edge, x runs from -1 to 0 and the correction from 0 to +1. The two sides
        // do not overlap because getValue() limits dt to 0.5.
        const double x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }

    return 0.0;
}

// A jump of height h at phase e.
double step (double t, double e, double h, double dt) noexcept
{
    // Halved because blep() is scaled for a jump of height 2.
    return 0.5 * h * blep (wrap (t - e), dt);
}

// A change of slope of d (per cycle) at phase e.
double corner (double t, double e, double d, double dt) noexcept
{
    return d * dt * blamp (wrap (t - e), dt);
}

std::atomic<uint32_t> seedCounter{ 0x9e3779b9u };
} // namespace

// The final | 1u keeps the noise seed from being 0, a state the shifts in nextNoise() could never
// leave.
PolyBLEP::PolyBLEP (double rate, double frequency)
    : sampleRate (rate), noiseState (seedCounter.fetch_add (0x6d2b79f5u, std::memory_order_relaxed) | 1u)
{
    setFrequency (frequency);
}

bool PolyBLEP::isKnownWaveform (int w) noexcept
{
    switch (w)
    {
    case Sine:
    case Triangle:
    case Rectangle:
    case Sawtooth:
    case ModifiedSquare:
    case TriangularPulse:
    case TrapezoidFixed:
    case TrapezoidVariable:
    case WhiteNoise:
        return true;
    default:
        return false;
    }
}

void PolyBLEP::setWaveform (int w) noexcept
{
    if (isKnownWaveform (w))
        waveform.store (w, std::memory_order_relaxed);
}

// Replaces an increment set by hand as well. setSampleRate() does not recompute either increment,
// so a new rate takes effect here on the next call; a rate of 0 or below stops the phase.
void PolyBLEP::setFrequency (double hz) noexcept
{
    baseIncrement = sampleRate > 0.0 ? hz / sampleRate : 0.0;
    increment = baseIncrement;
}

void PolyBLEP::setPulseWidth (double width) noexcept
{
    // std::clamp would pass a NaN through, so a width that is not finite becomes 0.5 first.
    pulseWidth.store (std::clamp (std::isfinite (width) ? width : 0.5, 0.0, 1.0), std::memory_order_relaxed);
}

void PolyBLEP::setPhase (double newPhase) noexcept
{
    // An infinite phase would wrap to NaN and stay so through every advance().
    phase = std::isfinite (newPhase) ? wrap (newPhase) : 0.0;
}

void PolyBLEP::advance() noexcept
{
    phase = wrap (phase + increment);
}

double PolyBLEP::trapezoid (double t, double dt, double halfRamp) const noexcept
{
    // Corners where the triangle 0 -> 1 -> -1 -> 0 reaches +-(4 halfRamp), clipped at +-1.
    if (halfRamp <= dt * 0.5)
    {
        // The whole ramp (2 halfRamp) lasts at most one sample, so a square is drawn. This also
        // catches halfRamp 0 before the division below.
        const double naive = t < 0.5 ? 1.0 : -1.0;
        return naive + step (t, 0.0, 2.0, dt) + step (t, 0.5, -2.0, dt);
    }

    const double slope = 1.0 / halfRamp;
    const double tri = 1.0 - 2.0 * std::abs (2.0 * wrap (t + 0.25) - 1.0);
    // tri climbs 4 per cycle, so the ramp reaches 1 at t = halfRamp: for 0.125, tri is 0.5 and 0.5
    // * 8 * 0.25 = 1.
    const double naive = std::clamp (tri * slope * 0.25, -1.0, 1.0);

    if (halfRamp >= 0.25)
        return naive + corner (t, 0.25, -8.0, dt) + corner (t, 0.75, 8.0, dt);

    return naive + corner (t, halfRamp, -slope, dt) + corner (t, 0.5 - halfRamp, -slope, dt) +
           corner (t, 0.5 + halfRamp, slope, dt) + corner (t, 1.0 - halfRamp, slope, dt);
}

double PolyBLEP::triangularPulse (double t, double dt, double width) const noexcept
{
    // A pulse no longer than one sample is left out, which also keeps a width of 0 out of the
    // divisions.
    if (width <= dt)
        return -1.0;

    const double slope = 4.0 / width;
    const double naive = t < width ? 1.0 - 2.0 * std::abs (2.0 * t / width - 1.0) : -1.0;

    if (width >= 1.0)
        return naive + corner (t, 0.0, 2.0 * slope, dt) + corner (t, 0.5, -2.0 * slope, dt);

    return naive + corner (t, 0.0, slope, dt) + corner (t, 0.5 * width, -2.0 * slope, dt) +
           corner (t, width, slope, dt);
}

// A xorshift step for each call, independent of the phase. Dividing by half of 2^32 - 1 maps the
// largest state to +1.
float PolyBLEP::nextNoise() noexcept
{
    noiseState ^= noiseState << 13;
    noiseState ^= noiseState >> 17;
    noiseState ^= noiseState << 5;
    return (float) ((double) noiseState / 2147483647.5 - 1.0);
}

float PolyBLEP::getValue() noexcept
{
    const double t = phase;
    // A negative increment counts by its size, and the lower limit keeps a standing oscillator
    // from dividing by 0.
    const double dt = std::clamp (std::abs (increment), 1.0e-9, 0.5);

    switch (waveform.load (std::memory_order_relaxed))
    {
    case Sine:
        return (float) std::sin (twoPi * t);

    case Triangle:
    {
        const double naive = 1.0 - 2.0 * std::abs (2.0 * wrap (t + 0.25) - 1.0);
        return (float) (naive + corner (t, 0.25, -8.0, dt) + corner (t, 0.75, 8.0, dt));
    }

    case Rectangle:
    {
        const double pw = getPulseWidth();
        const double naive = t < pw ? 1.0 : -1.0;
        // At a width of 0 or 1 both edges fall on the same phase and their corrections cancel,
        // leaving a constant.
        return (float) (naive + step (t, 0.0, 2.0, dt) + step (t, pw, -2.0, dt));
    }

    case Sawtooth:
        return (float) (2.0 * t - 1.0 + step (t, 0.0, -2.0, dt));

    case ModifiedSquare:
    {
        const double h = 0.5 * getPulseWidth();
        const double naive = t < h ? 1.0 : (t < 0.5 ? 0.0 : (t < 0.5 + h ? -1.0 : 0.0));
        return (float) (naive + step (t, 0.0, 1.0, dt) + step (t, h, -1.0, dt) + step (t, 0.5, -1.0, dt) +
                        step (t, 0.5 + h, 1.0, dt));
    }

    case TriangularPulse:
        return (float) triangularPulse (t, dt, getPulseWidth());
    case TrapezoidFixed:
        return (float) trapezoid (t, dt, 0.125);
    case TrapezoidVariable:
        return (float) trapezoid (t, dt, 0.25 * (1.0 - getPulseWidth()));
    case WhiteNoise:
        return nextNoise();
    default:
        return 0.0f;
    }
}

} // namespace vezu::mf
