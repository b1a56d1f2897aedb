// A value that moves to its target in equal steps, its length set by a time at a rate: the
// ramps of modulators, voices, script modules and network nodes.
#pragma once

#include <cmath>
#include <limits>

namespace vezu
{

/** Two ways to start a ramp share the value and the steps:
    - setTargetAndRampLength() gives every ramp its own time (floor (rate * seconds) steps);
    - prepare() or setRampLength() fix one length, and setTarget() starts a ramp of that length
      from wherever the value is, so a fade reversed half-way takes the full length back.
    Either way the last step lands on the target, unless LandsOnTarget is false: then every
    step adds its increment, and the value a ramp ends on is their sum (the network nodes'
    ramps, which keep the sound of the networks made for them).

    Audio thread (one thread at a time); no allocation. */
template <typename FloatType, bool LandsOnTarget = true> class LinearRamp
{
public:
    /** The ramp takes floor (rate * time) steps; fewer than one jumps, and so does a length that
        is not a number. An unchanged target with an unchanged length changes nothing. */
    void setTargetAndRampLength (FloatType newTarget, double rate, double time) noexcept
    {
        const int n = stepsFor (rate, time);
        const bool targetChanged = !(newTarget == target); // NaN on either side counts as changed

        if (!targetChanged && n == rampLength)
            return;

        target = newTarget;
        setRampLength (n);
        stepsLeft = n;

        if (n < 1)
            jump();
        else
            step = (target - value) / static_cast<FloatType> (n);
    }

    /** The length of the ramps setTarget() starts: the time in milliseconds at the rate,
        rounded to the nearest step. Nothing while the rate is not above 0. A running ramp keeps
        its step and the steps it has left. */
    void prepare (double sampleRate, double milliseconds) noexcept
    {
        if (sampleRate > 0.0)
            setRampLength (stepsForMilliseconds (sampleRate, milliseconds));
    }

    /** Steps per ramp of setTarget() (0 or fewer jump); a running ramp keeps its step and the
        steps it has left. */
    void setRampLength (int numSteps) noexcept
    {
        rampLength = numSteps > 0 ? numSteps : 0;
        stepFactor = rampLength > 0 ? static_cast<FloatType> (1) / static_cast<FloatType> (rampLength) : 0;
    }

    /** A ramp of the set length from the current value; with no length the value jumps. */
    void setTarget (FloatType newTarget) noexcept
    {
        target = newTarget;

        if (rampLength > 0)
        {
            step = (newTarget - value) * stepFactor;
            stepsLeft = rampLength;
        }
        else
        {
            jump();
        }
    }

    /** Sets both the value and the target, ending a ramp. */
    void setValueWithoutRamp (FloatType v) noexcept
    {
        value = target = v;
        jump();
    }

    /** Ends a ramp at its target. */
    void jump() noexcept
    {
        value = target;
        step = 0;
        stepsLeft = 0;
    }

    /** The value after one more step. */
    FloatType advance() noexcept
    {
        if (stepsLeft > 0)
        {
            if (--stepsLeft == 0 && LandsOnTarget)
                value = target;
            else
                value += step;
        }

        return value;
    }

    /** The value before the step, then one step: for callers that use a frame's value first. */
    FloatType valueThenAdvance() noexcept
    {
        const FloatType v = value;
        advance();
        return v;
    }

    FloatType getValue() const noexcept { return value; }
    FloatType getTarget() const noexcept { return target; }
    FloatType getStep() const noexcept { return step; }
    bool isRamping() const noexcept { return stepsLeft > 0; }
    int getStepsLeft() const noexcept { return stepsLeft; }
    int getRampLength() const noexcept { return rampLength; }

    /** floor (rate * time), 0 for a length that is not a number, at most the largest int. */
    static int stepsFor (double rate, double time) noexcept { return clampSteps (std::floor (rate * time)); }

    /** milliseconds / (1000 / rate) rounded to the nearest step (halves to even), 0 for a length
        that is not a number, at most the largest int. */
    static int stepsForMilliseconds (double rate, double milliseconds) noexcept
    {
        return clampSteps (std::nearbyint (milliseconds / (1000.0 / rate)));
    }

private:
    static int clampSteps (double steps) noexcept
    {
        if (!(steps >= 1.0))
            return 0;
        return steps < static_cast<double> (std::numeric_limits<int>::max()) ? static_cast<int> (steps)
                                                                             : std::numeric_limits<int>::max();
    }

    FloatType value = 0, target = 0, step = 0, stepFactor = 0;
    int stepsLeft = 0, rampLength = 0;
};

} // namespace vezu
