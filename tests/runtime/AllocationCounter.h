// Counts heap allocations made by the calling thread, to show that audio-thread paths allocate
// nothing. The counting operator new lives in AllocationCounter.cpp; this test binary has one.
#pragma once

namespace vezu::test
{

int getNumAllocationsOnThisThread() noexcept;

/** The number of allocations this thread made while the scope lived. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept : start (getNumAllocationsOnThisThread()) {}
    int getCount() const noexcept { return getNumAllocationsOnThisThread() - start; }

private:
    const int start;
};

} // namespace vezu::test
