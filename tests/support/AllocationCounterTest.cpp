#include "AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <thread>
#include <vector>

TEST (AllocationCounter, SeesAllocationsOfItsOwnThreadOnly)
{
    vezu::test::ScopedAllocationCounter counter;
    EXPECT_EQ (counter.getCount(), 0);

    auto v = std::make_unique<std::vector<int>> (100);
    juce::String text ("a string long enough to need the heap for sure");
    EXPECT_GE (counter.getCount(), 2);

    const auto before = counter.getCount();
    std::thread ([] { std::vector<int> other (1000); }).join();
    // The thread object itself may allocate here, but nothing from inside the other thread.
    EXPECT_LE (counter.getCount() - before, 2);
}

TEST (AllocationCounter, StackWorkCountsNothing)
{
    vezu::test::ScopedAllocationCounter counter;
    float buffer[64] = {};
    for (auto& x : buffer)
        x += 1.0f;
    EXPECT_EQ (counter.getCount(), 0);
}
