// Counts heap allocations and frees made by the calling thread while a counter is alive, so that
// tests can prove that an audio path neither allocates nor frees:
//
//     vezu::test::ScopedAllocationCounter allocations;
//     processor.processBlock (buffer, midi);
//     EXPECT_EQ (allocations.getCount(), 0);
//     EXPECT_EQ (allocations.getFreeCount(), 0);
//
// The test binaries define the C allocator themselves (malloc, calloc, realloc, reallocarray,
// aligned_alloc, posix_memalign, memalign, valloc, pvalloc, free) and forward to the C library,
// so calls from JUCE's HeapBlock (behind AudioBuffer, Array, MidiBuffer, MemoryBlock), from
// shared libraries and from operator new are all seen. Sanitizer builds keep the sanitizer's
// allocator and count through its allocation hooks instead. Other threads are not counted.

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

    // Allocations (a realloc counts as one) since construction on this thread; nested counters
    // each see their own.
    int getCount() const noexcept;

    // Frees of non-null pointers (and reallocs to size 0) since construction on this thread.
    int getFreeCount() const noexcept;

private:
    int startCount, startFrees;
};

} // namespace vezu::test
