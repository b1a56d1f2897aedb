/*
 * Checks the counter against known numbers of heap calls: the C functions directly, JUCE
 * containers, operator new, a second thread and code that stays on the stack. Most checks run a
 * small lambda through one helper, which wraps it in a fresh counter and returns both totals.
 * Expectations are exact where the calls are fixed, and bounds where a library decides how often
 * it allocates.
 */
#include "AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

using vezu::test::ScopedAllocationCounter;

// Called through volatile pointers, so that the compiler cannot pair and drop the calls.
void* (*volatile cMalloc) (std::size_t) = std::malloc;
void* (*volatile cCalloc) (std::size_t, std::size_t) = std::calloc;
void* (*volatile cRealloc) (void*, std::size_t) = std::realloc;
void* (*volatile cAlignedAlloc) (std::size_t, std::size_t) = std::aligned_alloc;
int (*volatile cPosixMemalign) (void**, std::size_t, std::size_t) = posix_memalign;
void (*volatile cFree) (void*) = std::free;

struct Counts
{
    int allocations, frees;
};

// Both totals are read while the counter is still alive, so they cover just what fn did on this
// thread. Results have to leave fn through captured references, as p does below.
template <typename Fn> Counts countsOf (Fn&& fn)
{
    ScopedAllocationCounter counter;
    fn();
    return { counter.getCount(), counter.getFreeCount() };
}

} // namespace

TEST (AllocationCounter, SeesEveryEntryOfTheCAllocator)
{
    void* p = nullptr;
    EXPECT_EQ (countsOf ([&] { p = cMalloc (100); }).allocations, 1);
    // Growing from 100 to 5000 bytes may move the block, yet it still counts as a single
    // allocation.
    EXPECT_EQ (countsOf ([&] { p = cRealloc (p, 5000); }).allocations, 1);
    EXPECT_EQ (countsOf ([&] { cFree (p); }).frees, 1);

    EXPECT_EQ (countsOf ([&] { p = cCalloc (10, 10); }).allocations, 1);
    EXPECT_EQ (countsOf ([&] { cFree (p); }).frees, 1);

    EXPECT_EQ (countsOf ([&] { p = cAlignedAlloc (64, 256); }).allocations, 1);
    EXPECT_EQ (countsOf ([&] { cFree (p); }).frees, 1);

    EXPECT_EQ (countsOf ([&] { ASSERT_EQ (cPosixMemalign (&p, 64, 256), 0); }).allocations, 1);
    EXPECT_EQ (countsOf ([&] { cFree (p); }).frees, 1);

    // Freeing nothing is not a free.
    EXPECT_EQ (countsOf ([&] { cFree (nullptr); }).frees, 0);
}

TEST (AllocationCounter, SeesJuceContainersThatUseMallocDirectly)
{
    {
        juce::HeapBlock<float> block;
        const auto grow = countsOf (
            [&]
            {
                block.malloc (1024);
                block.realloc (8192);
            });
        // One for the first malloc and one for the realloc.
        EXPECT_EQ (grow.allocations, 2);
        EXPECT_EQ (countsOf ([&] { block.free(); }).frees, 1);
        EXPECT_EQ (countsOf ([&] { block.calloc (16); }).allocations, 1);
    }

    {
        juce::AudioBuffer<float> buffer;
        EXPECT_GE (countsOf ([&] { buffer.setSize (2, 4096); }).allocations, 1);
        EXPECT_GE (countsOf ([&] { buffer = juce::AudioBuffer<float>(); }).frees, 1);
    }

    juce::Array<int> array;
    // Only a lower bound, because the container's growth policy decides how many reallocations
    // 1000 additions take.
    EXPECT_GE (countsOf (
                   [&]
                   {
                       for (int i = 0; i < 1000; ++i)
                           array.add (i);
                   })
                   .allocations,
               1);

    juce::MidiBuffer midi;
    EXPECT_GE (countsOf (
                   [&]
                   {
                       for (int i = 0; i < 1000; ++i)
                           midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), i);
                   })
                   .allocations,
               1);

    juce::MemoryBlock bytes;
    EXPECT_GE (countsOf ([&] { bytes.setSize (10000); }).allocations, 1);
}

TEST (AllocationCounter, CountsOperatorNewOnce)
{
    std::unique_ptr<std::vector<int>> v;
    const auto made = countsOf ([&] { v = std::make_unique<std::vector<int>> (100); });
    // One allocation for the vector object and one for its 100 ints. If operator new counted in
    // addition to the malloc beneath it, this would be 4.
    EXPECT_EQ (made.allocations, 2);
    EXPECT_EQ (countsOf ([&] { v.reset(); }).frees, 2);
}

TEST (AllocationCounter, CountsOnlyItsOwnThreadWhileArmed)
{
    // Before a counter exists nothing is counted.
    void* early = cMalloc (64);
    ScopedAllocationCounter counter;
    EXPECT_EQ (counter.getCount(), 0);
    cFree (early);
    // The block was allocated before the counter existed, but its free happens within the
    // counter's life and so counts. Frees can therefore exceed allocations.
    EXPECT_EQ (counter.getFreeCount(), 1);

    const auto before = counter.getCount();
    std::thread (
        []
        {
            for (int i = 0; i < 200; ++i)
                cFree (cMalloc (32));
        })
        .join();
    // Starting the thread allocates a little here, but nothing from inside the other thread.
    EXPECT_LT (counter.getCount() - before, 10);

    {
        ScopedAllocationCounter inner;
        cFree (cMalloc (8));
        // The inner counter starts from the current tally, so it sees its own allocation and none
        // of the earlier ones.
        EXPECT_EQ (inner.getCount(), 1);
    }
    // The outer counter sees what was allocated during the inner one's life as well, and keeps its
    // total after the inner one ends.
    EXPECT_GE (counter.getCount() - before, 1);
}

TEST (AllocationCounter, StackWorkCountsNothing)
{
    ScopedAllocationCounter counter;
    float buffer[64] = {};
    for (auto& x : buffer)
        x += 1.0f;
    float* channels[1] = { buffer };
    // The buffer refers to the caller's channel memory instead of allocating samples of its own,
    // and applyGain works on them in place.
    juce::AudioBuffer<float> view (channels, 1, 64);
    view.applyGain (0.5f);
    EXPECT_EQ (counter.getCount(), 0);
    EXPECT_EQ (counter.getFreeCount(), 0);
}
