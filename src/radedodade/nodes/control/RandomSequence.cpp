/*
 * Steps a 48-bit seed in a compare-and-swap loop and turns its upper 32 bits into a double, so
 * concurrent draws each take their own step of one sequence.
 */
#include "radedodade/nodes/control/RandomSequence.h"

namespace radedodade::control
{

namespace
{
constexpr juce::uint64 seedMask = (1ull << 48) - 1;
}

random_sequence::random_sequence() noexcept
{
    static std::atomic<juce::uint64> counter{ 0 };
    const auto mixed = (juce::uint64) juce::Time::currentTimeMillis() ^
                       (juce::uint64) juce::Time::getHighResolutionTicks() ^ (++counter * 0x9E3779B97F4A7C15ull);
    seed.store ((mixed ^ 0x5DEECE66Dull) & seedMask);
}

random_sequence& random_sequence::getShared() noexcept
{
    static random_sequence shared;
    return shared;
}

double random_sequence::next() noexcept
{
    auto current = seed.load (std::memory_order_relaxed);
    juce::uint64 n;

    do
        n = (current * 25214903917ull + 11ull) & seedMask;
    while (!seed.compare_exchange_weak (current, n, std::memory_order_relaxed));

    // The low 16 bits are dropped; the largest result is 4294967295 / 4294967296, so 1 is not
    // reached.
    return (double) (juce::uint32) (n >> 16) * (1.0 / 4294967296.0);
}

} // namespace radedodade::control
