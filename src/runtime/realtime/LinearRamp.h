// A value that moves to its target in equal steps: the ramps of modulators and voices.
#pragma once

#include <cmath>
#include <limits>

namespace vezu
{

/** Audio thread; no allocation. */
template <typename FloatType> class LinearRamp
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
        rampLength = n;
        stepsLeft = n;

        if (n < 1)
            jump();
        else
            step = (target - value) / static_cast<FloatType> (n);
    }

    /** Sets both the value and the target, ending a ramp. */
    void setValueWithoutRamp (FloatType v) noexcept
    {
        value = target = v;
        stepsLeft = 0;
    }

    /** The value after one more step. */
    FloatType advance() noexcept
    {
        if (stepsLeft > 0 && --stepsLeft == 0)
            value = target;
        else if (stepsLeft > 0)
            value += step;

        return value;
    }

    FloatType getValue() const noexcept { return value; }
    FloatType getTarget() const noexcept { return target; }
    bool isRamping() const noexcept { return stepsLeft > 0; }
    int getRampLength() const noexcept { return rampLength; }

    /** floor (rate * time), 0 for a length that is not a number, at most the largest int. */
    static int stepsFor (double rate, double time) noexcept
    {
        const double steps = std::floor (rate * time);
        if (!(steps >= 1.0))
            return 0;
        return steps < static_cast<double> (std::numeric_limits<int>::max()) ? static_cast<int> (steps)
                                                                             : std::numeric_limits<int>::max();
    }

private:
    void jump() noexcept
    {
        value = target;
        stepsLeft = 0;
    }

    FloatType value = 0, target = 0, step = 0;
    int stepsLeft = 0, rampLength = 0;
};

} // namespace vezu
