// One-pole smoother for control values that change in steps (balance, shaper gains).
#pragma once

#include <atomic>

namespace vezu
{

/** A one-pole low-pass run once per call of smooth(), at whatever rate the caller runs it
    (per sample, or per block with the block rate as the sample rate).

    setSampleRate() and setSmoothingTime() may be called from any thread, smooth() from one
    thread at a time (the audio thread). The coefficient travels as one atomic word, so the
    audio thread never waits and never sees half of an update. The two setters are not meant
    to race each other: the last one to finish decides the coefficient.
*/
class Smoother
{
public:
    /** Any thread. The rate at which smooth() is called. */
    void setSampleRate (double newSampleRate) noexcept;

    /** Any thread: the new rate, with the stored smoothing time applied to it. */
    void prepareToPlay (double newSampleRate) noexcept { setSampleRate (newSampleRate); }

    /** Any thread. Milliseconds; the filter's time constant is this time over 2 pi. 0 switches
        smoothing off; so does a negative or non-finite time, which would make it diverge. */
    void setSmoothingTime (double milliseconds) noexcept;

    double getSmoothingTime() const noexcept { return smoothingTime.load (std::memory_order_relaxed); }
    bool isActive() const noexcept { return active.load (std::memory_order_relaxed); }

    /** Audio thread. Returns the next smoothed value; passes the value through while off. On
        but never given a rate, it has no coefficient yet and returns 0 (and holds 0). */
    float smooth (float value) noexcept;

    /** Audio thread. Smooths the values in place, one step per value; leaves them alone while
        off, and writes zeros while on without a rate, as smooth() does. */
    void smoothBuffer (float* values, int numValues) noexcept;

    /** Audio thread (or while not processing). The next smooth() starts from this value; an
        earlier request of requestResetToValue() is dropped. */
    void resetToValue (float value) noexcept
    {
        resetPending.store (false, std::memory_order_relaxed);
        lastValue = value;
    }

    /** Any thread: the next smooth() or smoothBuffer() on the audio thread starts from this
        value, as if resetToValue() had been called there. */
    void requestResetToValue (float value) noexcept
    {
        pendingResetValue.store (value, std::memory_order_relaxed);
        resetPending.store (true, std::memory_order_release);
    }

    /** The value the filter holds (the last output while active). Audio thread. */
    float getCurrentValue() const noexcept { return static_cast<float> (lastValue); }

private:
    void updateCoefficient() noexcept;
    void takePendingReset() noexcept;

    std::atomic<double> sampleRate{ 0.0 };
    std::atomic<double> smoothingTime{ 0.0 };
    // Coefficient and state in double, where the description gives float: in float the step
    // toward a target falls below half a unit of the last place long before the target, and the
    // value stalls short of it for good (a gain smoothed to 1 at 40 ms and 44.1 kHz stays at
    // 0.99999, so a unity path is never unity again).
    static constexpr double noCoefficient = -1.0;
    std::atomic<double> feedback{ noCoefficient }; // e; the input weight is 1 - e
    std::atomic<bool> active{ false };
    std::atomic<bool> resetPending{ false };
    std::atomic<float> pendingResetValue{ 0.0f };
    double lastValue = 0.0;
};

} // namespace vezu
