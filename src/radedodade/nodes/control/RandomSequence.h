// A sequence of random numbers in 0 ... 1 owned by one node: 48-bit linear congruential steps,
// seeded from the clock, a high-resolution counter and a process-wide counter, so that two nodes
// built at once still differ. Any thread may draw: each draw advances the seed atomically.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace radedodade::control
{

class random_sequence
{
public:
    random_sequence() noexcept;

    /** The next number, 0 up to but excluding 1. */
    double next() noexcept;

private:
    std::atomic<juce::uint64> seed;
};

} // namespace radedodade::control
