// A one-pole smoother set by a time constant and a sample rate, so that a value glides in the
// same time at every rate; the shared kernel of the smoothed gains and coefficients.
#pragma once

#include <cmath>

namespace vezu
{

/** The feedback of a one-pole filter that closes 1 - 1/e of the distance to its target in
    timeConstant seconds at sampleRate steps per second; 0 (no smoothing) when either is not
    a positive finite number. Any thread. */
inline double onePoleFeedback (double sampleRate, double timeConstant) noexcept
{
    if (!(sampleRate > 0.0 && timeConstant > 0.0))
        return 0.0;

    const double steps = sampleRate * timeConstant;
    return std::isfinite (steps) ? std::exp (-1.0 / steps) : 0.0;
}

/** Audio thread; no allocation, no lock. Unprepared, it follows its target at once. */
template <typename FloatType> class OnePoleSmoother
{
public:
    /** Call again when the rate changes; the current value and the target stay. */
    void prepare (double sampleRate, double timeConstant) noexcept
    {
        feedback = static_cast<FloatType> (onePoleFeedback (sampleRate, timeConstant));
        input = static_cast<FloatType> (1) - feedback;
    }

    /** Fixed factors of each step, whatever the rate: current = feedback * current + input * target. */
    void setFactors (FloatType newFeedback, FloatType newInput) noexcept
    {
        feedback = newFeedback;
        input = newInput;
    }

    void setTarget (FloatType newTarget) noexcept { target = newTarget; }

    /** Sets the value and the target: no glide. */
    void setCurrentAndTarget (FloatType v) noexcept { current = target = v; }

    /** Ends the glide where it is heading. */
    void snapToTarget() noexcept { current = target; }

    /** One step towards the target; returns the new value. */
    FloatType next() noexcept
    {
        current = feedback * current + input * target;
        return current;
    }

    FloatType getCurrent() const noexcept { return current; }
    FloatType getTarget() const noexcept { return target; }
    FloatType getFeedback() const noexcept { return feedback; }
    bool isSmoothing() const noexcept { return !(current == target); }

private:
    FloatType feedback = 0, input = 1, current = 0, target = 0;
};

} // namespace vezu
