#include "runtime/realtime/Smoother.h"

#include "runtime/realtime/OnePoleSmoother.h"

#include <algorithm>
#include <cmath>

#include <juce_core/juce_core.h>

namespace vezu
{

void Smoother::setSampleRate (double newSampleRate) noexcept
{
    sampleRate.store (newSampleRate, std::memory_order_relaxed);
    updateCoefficient();
}

void Smoother::setSmoothingTime (double milliseconds) noexcept
{
    smoothingTime.store (milliseconds, std::memory_order_relaxed);
    updateCoefficient();
}

void Smoother::updateCoefficient() noexcept
{
    const double time = smoothingTime.load (std::memory_order_relaxed);
    // Only a positive finite time smooths: a NaN time gives a NaN coefficient (every output NaN
    // from then on) and a negative one a feedback above 1 (an output that grows without bound).
    const bool usable = std::isfinite (time) && time > 0.0;
    active.store (usable, std::memory_order_relaxed);

    const double rate = sampleRate.load (std::memory_order_relaxed);
    // The time is the period of the filter's corner frequency: its time constant is time / 2 pi.
    if (usable && rate > 0.0)
        feedback.store (onePoleFeedback (rate, time / (1000.0 * juce::MathConstants<double>::twoPi)),
                        std::memory_order_relaxed);
}

void Smoother::takePendingReset() noexcept
{
    if (resetPending.load (std::memory_order_relaxed) && resetPending.exchange (false, std::memory_order_acquire))
        lastValue = pendingResetValue.load (std::memory_order_relaxed);
}

float Smoother::smooth (float value) noexcept
{
    takePendingReset();

    if (!active.load (std::memory_order_relaxed))
        return value;

    const double e = feedback.load (std::memory_order_relaxed);
    lastValue = e == noCoefficient ? 0.0 : (1.0 - e) * static_cast<double> (value) + e * lastValue;
    return static_cast<float> (lastValue);
}

void Smoother::smoothBuffer (float* values, int numValues) noexcept
{
    takePendingReset();

    if (values == nullptr || !active.load (std::memory_order_relaxed))
        return;

    const double e = feedback.load (std::memory_order_relaxed);

    if (e == noCoefficient)
    {
        if (numValues > 0)
        {
            std::fill (values, values + numValues, 0.0f);
            lastValue = 0.0;
        }

        return;
    }

    double y = lastValue;

    for (int i = 0; i < numValues; ++i)
    {
        y = (1.0 - e) * static_cast<double> (values[i]) + e * y;
        values[i] = static_cast<float> (y);
    }

    lastValue = y;
}

} // namespace vezu
