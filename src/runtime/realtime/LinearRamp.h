// A value that moves to its target in equal steps: the ramps of modulators and voices.
#pragma once

#include <cmath>

namespace vezu
{

/** Audio thread; no allocation. */
template <typename FloatType> class LinearRamp
{
public:
    /** The ramp takes floor (rate * time) steps; fewer than one jumps. An unchanged target with
        an unchanged length changes nothing. */
    void setTargetAndRampLength (FloatType newTarget, double rate, double time) noexcept
    {
        const int n = static_cast<int> (std::floor (rate * time));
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
