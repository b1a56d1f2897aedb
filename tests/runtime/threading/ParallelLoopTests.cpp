// A loop split over pool threads visits every chunk once and returns after the last.

#include "runtime/threading/ParallelLoop.h"

#include <gtest/gtest.h>

TEST (ParallelLoop, EveryChunkRunsOnceAndTheCallWaitsForAll)
{
    juce::ThreadPool pool (4);

    struct Case
    {
        int start, end, chunk, workers;
    };

    // The second case has one index, a chunk larger than the range and more workers than the pool
    // has threads; the third is an empty range, which must leave its five counters at zero.
    for (const auto& c : { Case{ 0, 100, 7, 4 }, Case{ 10, 11, 4, 8 }, Case{ 5, 5, 1, 2 }, Case{ 0, 64, 1, 3 } })
    {
        std::vector<std::atomic<int>> hits ((size_t) juce::jmax (0, c.end));

        vezu::ParallelLoop::run (pool, c.start, c.end, c.chunk, c.workers,
                                 [&] (const vezu::ParallelLoop::Chunk& chunk)
                                 {
                                     for (int i = chunk.start; i < chunk.end; ++i)
                                         ++hits[(size_t) i];
                                 });

        // No join comes first: the counts are final because run() returns after the last chunk.
        for (int i = 0; i < c.end; ++i)
            EXPECT_EQ (hits[(size_t) i].load(), i >= c.start ? 1 : 0) << i;
    }
}
