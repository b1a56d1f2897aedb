// Band-limited oscillator of the common synthesiser shapes: naive shapes with polynomial
// corrections at their steps (PolyBLEP) and corners (PolyBLAMP).
#pragma once

#include <atomic>
#include <cstdint>

namespace vezu::mf
{

/** One oscillator. The owner advances the phase itself (advance() is the plain step), so hard
    sync and per-sample increments stay in its hands. The waveform and the pulse width may be
    written from any thread: each is one atomic value read once per sample. Everything else
    belongs to the thread that renders. */
class PolyBLEP
{
public:
    /** Waveform numbers; shapes start at phase 0 on their rising zero crossing or edge. */
    enum Waveform
    {
        Sine = 0,
        Triangle = 2,
        Rectangle = 4, // +1 for the first pulse-width share of the cycle, then -1
        Sawtooth = 5,
        ModifiedSquare = 8,   // +1, 0, -1, 0; the pulse width is the share of the nonzero parts
        TriangularPulse = 11, // a -1 ... 1 ... -1 triangle over the pulse width, -1 elsewhere
        TrapezoidFixed = 12,
        TrapezoidVariable = 13, // pulse width 0 is a triangle, 1 a square
        WhiteNoise = 14
    };

    PolyBLEP (double sampleRate, double frequency);

    PolyBLEP (const PolyBLEP&) = delete;
    PolyBLEP& operator= (const PolyBLEP&) = delete;

    static bool isKnownWaveform (int waveform) noexcept;

    /** Unknown numbers leave the waveform as it is. Any thread. */
    void setWaveform (int waveform) noexcept;
    int getWaveform() const noexcept { return waveform.load (std::memory_order_relaxed); }

    void setSampleRate (double newRate) noexcept { sampleRate = newRate; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** Sets base and current increment from a frequency in Hz. */
    void setFrequency (double hz) noexcept;

    /** Increments are cycles per output sample. */
    void setBaseIncrement (double inc) noexcept { baseIncrement = inc; }
    double getBaseIncrement() const noexcept { return baseIncrement; }
    void setIncrement (double inc) noexcept { increment = inc; }
    double getIncrement() const noexcept { return increment; }

    /** Limited to 0 ... 1. Any thread. */
    void setPulseWidth (double width) noexcept;
    double getPulseWidth() const noexcept { return pulseWidth.load (std::memory_order_relaxed); }

    /** Wrapped into 0 <= phase < 1. */
    void setPhase (double newPhase) noexcept;
    double getPhase() const noexcept { return phase; }

    /** The band-limited value at the current phase for the current increment. */
    float getValue() noexcept;

    /** phase = frac (phase + increment). */
    void advance() noexcept;

private:
    double trapezoid (double t, double dt, double halfRamp) const noexcept;
    double triangularPulse (double t, double dt, double width) const noexcept;
    float nextNoise() noexcept;

    double sampleRate;
    double baseIncrement = 0.0, increment = 0.0, phase = 0.0;
    std::atomic<int> waveform{ Sawtooth };
    std::atomic<double> pulseWidth{ 0.5 };
    uint32_t noiseState;
};

/** Residual of a unit change of slope (per sample) at phase t, with dt the increment in cycles:
    the correction at a corner of a naive shape. Audio thread. */
inline double blamp (double t, double dt) noexcept
{
    if (t < dt)
    {
        const double x = t / dt - 1.0;
        return -x * x * x / 3.0;
    }

    if (t > 1.0 - dt)
    {
        const double x = (t - 1.0) / dt + 1.0;
        return x * x * x / 3.0;
    }

    return 0.0;
}

} // namespace vezu::mf
