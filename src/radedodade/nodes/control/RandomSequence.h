// A sequence of random numbers in 0 ... 1: 48-bit linear congruential steps, seeded from the
// clock, a high-resolution counter and a process-wide counter, so that two nodes built at once
// still differ. A node owns one, or draws from the one the process shares. Any thread may draw:
// each draw advances the seed atomically (JUCE's shared generator does not, and the audio thread
// draws beside the message thread).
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

    /** The sequence of the whole process, which every timer draws from. */
    static random_sequence& getShared() noexcept;

private:
    std::atomic<juce::uint64> seed;
};

} // namespace radedodade::control
