// The one-pole attack/release envelope that the gate, compressor and limiter share.
#pragma once

namespace vezu
{

/** Follows its input with one coefficient while the input rises and another while it falls.
    A coefficient is chosen so that a step is covered to 99 % within its time. Audio thread
    only; the stages feed it their coefficients. */
class AttackReleaseEnvelope
{
public:
    /** exp(ln 0.01 / samples) for the time in samples; 0 (follow at once) for a time of zero,
        below zero or not a number, so that no setting can make the envelope diverge. */
    static double coefficientFor (double milliseconds, double sampleRate) noexcept;

    void setCoefficients (double attackMs, double releaseMs, double sampleRate) noexcept
    {
        attackCoefficient = coefficientFor (attackMs, sampleRate);
        releaseCoefficient = coefficientFor (releaseMs, sampleRate);
    }

    double process (double input) noexcept
    {
        state = (state - input) * (input > state ? attackCoefficient : releaseCoefficient) + input;
        return state;
    }

    void reset (double value) noexcept { state = value; }
    double getState() const noexcept { return state; }

    double getAttackCoefficient() const noexcept { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }

private:
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    double state = 0.0;
};

} // namespace vezu
