// The per-sample cores of the attack/release and AHDSR envelopes. Their owners (the envelope
// nodes of a network, the envelope modulators) decide when a voice opens, is retriggered or is
// released, and what the value is applied to. Plain data with inline arithmetic: nothing here
// allocates or locks, and every exponential is computed in the setters, never per sample.
#pragma once

#include <algorithm>
#include <cmath>

namespace vezu
{

namespace envelope_math
{
/** v when it is a normal finite float, else 0 (zeros, subnormals, infinities and NaN). */
inline float sanitise (float v) noexcept
{
    return std::isnormal (v) ? v : 0.0f;
}

inline float clamp01 (float v) noexcept
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

/** |x| strictly below 0.001. */
inline bool isSilent (float x) noexcept
{
    return x > -0.001f && x < 0.001f;
}
} // namespace envelope_math

/** One voice of the attack/release envelope: a one-pole follower (1 % of the distance is left
    after the set time) and a linear ramp, blended by the curve. */
struct SimpleArEnvelopeState
{
    /** The one-pole coefficients for the times; left alone until the sample rate is known. */
    void recalculateCoefficients() noexcept
    {
        if (sampleRate == -1.0)
            return;

        attackCoefficient = coefficientFor (attack);
        releaseCoefficient = coefficientFor (release);
    }

    /** The steps of the linear ramp: the attack completes in its time, the release reaches 0.1
        after its time. */
    void recalculateDeltas() noexcept
    {
        const double a = (double) attack * 0.001 * sampleRate;
        const double r = (double) release * 0.001 * sampleRate;
        attackDelta = a > 0.0 ? 1.0 / a : 1.0;
        releaseDelta = r > 0.0 ? 0.9 / r : 1.0;
    }

    /** Opens or closes the gate; a change starts the ramps. */
    void setGate (bool on) noexcept
    {
        const float t = on ? 1.0f : 0.0f;

        if (t != target)
        {
            target = t;
            smoothing = true;
        }
    }

    /** Clears the running values and the flags, keeping the times. */
    void clear() noexcept
    {
        smoothedValue = 0.0;
        target = 0.0f;
        output = 0.0f;
        linearRamp = 0.0;
        active = false;
        smoothing = false;
    }

    float tick() noexcept
    {
        if (!smoothing)
            return target;

        if (target == 1.0f)
            linearRamp = linearRamp + attackDelta < 1.0 ? linearRamp + attackDelta : 1.0;
        else
            linearRamp = linearRamp - releaseDelta > 0.0 ? linearRamp - releaseDelta : 0.0;

        const double k = (double) target > smoothedValue ? attackCoefficient : releaseCoefficient;
        smoothedValue = (smoothedValue - (double) target) * k + (double) target;

        const float l = (float) linearRamp;
        float out;

        if (curve == 0.5f)
            out = l;
        else if (curve < 0.5f)
        {
            const float c = 2.0f * curve;
            out = (1.0f - c) * (float) smoothedValue + c * l;
        }
        else
        {
            const float c = 2.0f * (curve - 0.5f);
            out = c * std::pow (l, 3.1415927f) + (1.0f - c) * l;
        }

        output = out;
        smoothing = std::abs (target - out) > 0.0001f;
        active = smoothing || target == 1.0f;
        return out;
    }

    float attack = 10.0f;
    float release = 10.0f;
    double sampleRate = -1.0;
    double attackCoefficient = -1.0;
    double releaseCoefficient = -1.0;
    double smoothedValue = 0.0;
    float target = 0.0f;
    float output = 0.0f;
    double linearRamp = 0.0;
    bool active = false;
    bool smoothing = false;
    double attackDelta = 0.0;
    double releaseDelta = 0.0;
    float curve = 0.0f;

private:
    double coefficientFor (float ms) const noexcept
    {
        const double samples = (double) ms * sampleRate * 0.001;
        return samples > 0.0 ? std::exp (std::log (0.01) / samples) : 0.0;
    }
};

/** The settings of an AHDSR envelope that all its voices share, and the coefficients derived
    from them. Every setter takes a non-finite argument as 0. The envelope's own description
    names the setters setHold and setDecay; the nodes' summary calls them setHoldTime and
    setDecayTime. */
struct AhdsrEnvelopeSettings
{
    static constexpr float maxTime = 30000.0f;

    AhdsrEnvelopeSettings() noexcept
    {
        setAttackCurve (0.0f);
        setDecayCurve (0.0f);
    }

    void setAttack (float ms) noexcept { attack = limit (ms, 0.0f, maxTime); }

    /** The hold counts the limited time: prepare applies the stored (limited) time again, so
        counting the unlimited one would change the length at the next sample-rate change. */
    void setHold (float ms) noexcept
    {
        hold = limit (ms, 0.0f, maxTime);
        holdSamples = (float) sampleRate / 1000.0f * hold;
    }

    float setDecay (float ms) noexcept
    {
        decay = limit (ms, 1.0f, maxTime);
        decayCoefficient = coefficientFor (decay);
        decayBase = envelope_math::sanitise ((sustain - targetRatio) * (1.0f - decayCoefficient));
        return 1.0f - decayCoefficient;
    }

    void setSustain (float gain) noexcept
    {
        sustain = envelope_math::clamp01 (finite (gain));
        decayBase = envelope_math::sanitise ((sustain - targetRatio) * (1.0f - decayCoefficient));
    }

    void setRelease (float ms) noexcept
    {
        release = limit (ms, 1.0f, maxTime);
        releaseCoefficient = coefficientFor (release);
        releaseBase = envelope_math::sanitise ((1.0f - releaseCoefficient) * -targetRatio);
    }

    /** 0 gives the base 0.01 (a fast start), 1 gives 100 (a slow start), the middle 1.2. */
    void setAttackCurve (float c) noexcept
    {
        c = finite (c);
        attackCurve = envelope_math::clamp01 (c);

        if (c > 0.5001f)
            attackBase = envelope_math::sanitise ((c - 0.5f) * 2.0f * 100.0f);
        else if (c < 0.4999f)
            attackBase = envelope_math::sanitise (1.0f / ((1.0f - 2.0f * c) * 100.0f));
        else
            attackBase = 1.2f;
    }

    /** A larger curve makes decay and release straighter (they aim further past their targets). */
    void setDecayCurve (float c) noexcept
    {
        decayCurve = envelope_math::clamp01 (finite (c));
        setTargetRatio (decayCurve * 1.0e-4f > 1.0e-7f ? decayCurve * 1.0e-4f : 1.0e-7f);
        setDecay (decay);
        setRelease (release);
    }

    /** How far past their targets decay and release aim; recomputes both bases (the
        coefficients follow when decay and release are set again). */
    void setTargetRatio (float r) noexcept
    {
        targetRatio = r;
        decayBase = envelope_math::sanitise ((sustain - targetRatio) * (1.0f - decayCoefficient));
        releaseBase = envelope_math::sanitise ((1.0f - releaseCoefficient) * -targetRatio);
    }

    /** exp (-ln ((r + 1) / r) / samples), within 0 ... 1. */
    float coefficientFor (float ms) const noexcept
    {
        const float samples = (float) sampleRate * 0.001f * ms;
        const float c = std::exp (-std::log ((targetRatio + 1.0f) / targetRatio) / samples);
        return envelope_math::clamp01 (envelope_math::sanitise (c));
    }

    double sampleRate = 44100.0;
    float attack = 20.0f;
    float attackLevel = 1.0f;
    float attackCurve = 0.0f;
    float decayCurve = 0.0f;
    float hold = 10.0f;
    float holdSamples = 0.0f;
    float attackBase = 0.01f;
    float decay = 300.0f;
    float decayCoefficient = 0.0f;
    float decayBase = 0.0f;
    float targetRatio = 1.0e-7f;
    float sustain = 1.0f;
    float release = 20.0f;
    float releaseCoefficient = 0.0f;
    float releaseBase = 0.0f;

    /** The modules' attack of 0 starts the hold in its first sample; the graph's ahdsr runs it
        as an attack that completes in one sample instead (a sustain above the level skips the
        hold, and the hold counts from the next sample): the envelope node's own description
        holds for the node, the core's for the modules. */
    bool zeroAttackEntersHold = true;

private:
    static float finite (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

    static float limit (float v, float lo, float hi) noexcept
    {
        v = finite (v);
        return v < lo ? lo : (v > hi ? hi : v);
    }
};

/** One voice of an AHDSR envelope: its stage, its value and its own coefficients, computed from
    its stage times and levels and the owner's shared settings. The modulation factors (1 is
    neutral) scale attack time, attack level, decay time, sustain level and release time. */
struct AhdsrEnvelopeVoice
{
    enum State
    {
        ATTACK = 0,
        HOLD,
        DECAY,
        SUSTAIN,
        RETRIGGER,
        RELEASE,
        IDLE
    };

    /** Below this distance from 1, an attack curve's base is taken as a straight line: the
        power form divides by (base - 1). */
    static constexpr float straightAttackTolerance = 1.0e-2f;

    enum ModIndex
    {
        AttackTimeMod = 0,
        AttackLevelMod,
        DecayTimeMod,
        SustainLevelMod,
        ReleaseTimeMod,
        numModValues
    };

    /** The voice's sustain level. */
    float getSustainLevel() const noexcept { return modValues[SustainLevelMod] * owner->sustain; }

    void setAttackRate (float ms) noexcept
    {
        const float m = envelope_math::sanitise (modValues[AttackTimeMod]);

        if (m < 0.0f || envelope_math::clamp01 (m) == 0.0f)
        {
            attackCoefficient = 0.0f;
            attackBase = 1.0f;
            return;
        }

        attackTime = m == 1.0f ? ms : m * ms;
        recalculateAttack();
    }

    /** Starting from 0, value = coefficient * value + base reaches the attack level after the
        attack time. */
    void recalculateAttack() noexcept
    {
        if (attackTime < 1.0f)
        {
            attackCoefficient = 0.0f;
            attackBase = 1.0f;
            return;
        }

        const float b = owner->attackBase;
        const float n = (float) owner->sampleRate * attackTime / 1000.0f;
        const float c = std::pow (b, 1.0f / n);

        if (std::abs (b - 1.0f) < straightAttackTolerance || c == 1.0f || !std::isnormal (b - 1.0f))
        {
            // a straight ramp: the power form has no finite base here
            attackCoefficient = 1.0f;
            attackBase = envelope_math::sanitise (attackLevel / n);
            return;
        }

        attackCoefficient = envelope_math::sanitise (c);
        attackBase = envelope_math::sanitise (attackLevel * (attackCoefficient - 1.0f) / (b - 1.0f));
    }

    void setDecayRate (float ms) noexcept
    {
        const float c = envelope_math::clamp01 (envelope_math::sanitise (modValues[DecayTimeMod]));
        const float s = envelope_math::clamp01 (envelope_math::sanitise (modValues[SustainLevelMod]));
        const float g = envelope_math::clamp01 (envelope_math::sanitise (s * owner->sustain));

        if (c == 0.0f)
        {
            decayTime = ms;
            decayCoefficient = 0.0f;
            decayBase = g;
        }
        else if (c == 1.0f && s == 1.0f)
        {
            decayTime = ms;
            decayCoefficient = owner->decayCoefficient;
            decayBase = owner->decayBase;
        }
        else
        {
            decayTime = c == 1.0f ? owner->decay : c * ms;
            recalculateDecay();
        }
    }

    void recalculateDecay() noexcept
    {
        decayCoefficient = owner->coefficientFor (decayTime);
        decayBase = envelope_math::sanitise ((getSustainLevel() - owner->targetRatio) * (1.0f - decayCoefficient));
    }

    void setReleaseRate (float ms) noexcept
    {
        float m = envelope_math::sanitise (modValues[ReleaseTimeMod]);
        m = m < 0.0f ? 0.0f : (m > 1.0f ? 1.0f : m);

        if (m == 1.0f)
        {
            releaseTime = ms;
            releaseCoefficient = owner->releaseCoefficient;
            releaseBase = owner->releaseBase;
        }
        else
        {
            releaseTime = m * ms;
            recalculateRelease();
        }
    }

    void recalculateRelease() noexcept
    {
        releaseCoefficient = owner->coefficientFor (releaseTime);
        releaseBase = envelope_math::sanitise ((1.0f - releaseCoefficient) * -owner->targetRatio);
    }

    float tick() noexcept
    {
        active = state != IDLE;
        const float t = getSustainLevel();

        switch (state)
        {
        case RETRIGGER:
            state = ATTACK;
            active = true;
            [[fallthrough]];
        case ATTACK:
            if (owner->attack == 0.0f && owner->zeroAttackEntersHold)
            {
                // no attack at all: the level at once, and this sample counts for the hold,
                // which then decays to the sustain whatever side of it the level is on
                value = attackLevel;
                holdCounter = 0;
                state = HOLD;
                tickHold (t);
                break;
            }

            value = attackCoefficient * value + attackBase;

            // An attack under 1 ms completes in this sample, also for levels above 1, which
            // the step to 1 would never reach.
            if (attackCoefficient == 0.0f)
                value = std::max ({ value, attackLevel, t });

            if (attackLevel > t)
            {
                if (value >= attackLevel)
                {
                    value = attackLevel;
                    holdCounter = 0;
                    state = HOLD;
                }
            }
            else if (value >= t)
            {
                value = t;
                state = SUSTAIN;
            }
            break;
        case HOLD:
            tickHold (t);
            break;
        case DECAY:
            tickDecay (t);
            break;
        case SUSTAIN:
            value = t;
            break;
        case RELEASE:
            value = releaseCoefficient * value + releaseBase;

            if (envelope_math::isSilent (value))
            {
                value = 0.0f;
                state = IDLE;
            }
            break;
        default:
            break;
        }

        value = envelope_math::sanitise (value);
        return value;
    }

    /** n ticks into out. The stage runs on a copy, so it stays in registers; only what the
        ticks change is written back (the rates may be set meanwhile from another thread). */
    void render (float* out, int n) noexcept
    {
        AhdsrEnvelopeVoice v = *this;

        for (int i = 0; i < n; ++i)
            out[i] = v.tick();

        holdCounter = v.holdCounter;
        value = v.value;
        decayEndValue = v.decayEndValue;
        active = v.active;
        state = v.state;
    }

    /** The stage as a number plus the fraction of it already spent (ms since it began), -1 when
        idle. The envelope's own description names it getDisplayPosition; the nodes' summary
        calls it getUIPosition. */
    float getDisplayPosition (float ms) const noexcept
    {
        auto fraction = [ms] (float length) { return length > 0.0f ? ms / length : 0.0f; };

        switch (state)
        {
        case ATTACK:
        case RETRIGGER:
            return (float) state + fraction (attackTime);
        case HOLD:
            return 1.0f + fraction (owner->hold);
        case DECAY:
            return 2.0f + fraction (decayTime);
        case SUSTAIN:
            return 3.0f;
        case RELEASE:
            return 5.0f + fraction (releaseTime);
        default:
            return -1.0f;
        }
    }

    const AhdsrEnvelopeSettings* owner = nullptr;
    int holdCounter = 0;
    float value = 0.0f;
    float modValues[numModValues] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float attackTime = 0.0f;
    float attackLevel = 1.0f;
    float attackCoefficient = 0.0f;
    float attackBase = 1.0f;
    float decayTime = 0.0f;
    float decayCoefficient = 0.0f;
    float decayBase = 1.0f;
    float releaseTime = 0.0f;
    float releaseCoefficient = 0.0f;
    float releaseBase = 1.0f;
    float decayEndValue = 1.0f;
    bool active = false;
    int state = IDLE;

private:
    void tickHold (float t) noexcept
    {
        ++holdCounter;

        if ((float) holdCounter < owner->holdSamples)
        {
            value = attackLevel;
            return;
        }

        state = DECAY;
        tickDecay (t);
    }

    void tickDecay (float t) noexcept
    {
        value = decayCoefficient * value + decayBase;

        if (envelope_math::isSilent (value - t))
        {
            decayEndValue = value;

            // a voice without sustain ends here; its last step is not left on the signal
            if (t == 0.0f)
            {
                value = 0.0f;
                state = IDLE;
            }
            else
                state = SUSTAIN;
        }
    }
};

} // namespace vezu
