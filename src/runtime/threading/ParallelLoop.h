// A loop split over pool threads: worker w gets the chunks starting at start + w * chunkSize,
// then every numWorkers * chunkSize further; the call returns when the last worker is done.

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vezu
{

struct ParallelLoop
{
    struct Chunk
    {
        int start; // the first index of the chunk
        int end;   // one past its last index (the loop's end at most)
    };

    /** Blocks until every chunk of [start, end) ran. Not for the audio thread. */
    static void run (juce::ThreadPool& pool, int start, int end, int chunkSize, int numWorkers,
                     const std::function<void (const Chunk&)>& body);
};

} // namespace vezu
