// Counts heap allocations made by the calling thread while a counter is alive, so that tests
// can prove that an audio path does not allocate:
//
//     vezu::test::ScopedAllocationCounter allocations;
//     processor.processBlock(buffer, midi);
//     EXPECT_EQ(allocations.getCount(), 0u);
//
// Works through a replacement of the global operator new in the test binaries; allocations on
// other threads are not counted.

#pragma once

#include <cstddef>

namespace vezu::test
{

class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    // Allocations since construction on this thread (nested counters each see their own).
    int getCount() const noexcept;

private:
    int startCount;
};

} // namespace vezu::test
