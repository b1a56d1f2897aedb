/*
 * Deals the chunks of an index range out to pool jobs in a fixed rotation, so no chunk counter has
 * to be shared. The jobs use the body and one completion record by reference from the caller's
 * stack, which holds because the caller stays blocked until the last job signals.
 */
#include "runtime/threading/ParallelLoop.h"

#include <condition_variable>
#include <mutex>

namespace vezu
{

namespace
{
struct Completion
{
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    std::atomic<int> running{ 0 };
};
} // namespace

void ParallelLoop::run (juce::ThreadPool& pool, int start, int end, int chunkSize, int numWorkers,
                        const std::function<void (const Chunk&)>& body)
{
    if (end <= start || !body)
        return;

    chunkSize = juce::jmax (1, chunkSize);
    // No more workers than chunks: 10 indices in chunks of 4 make 3 chunks, so a request for 8
    // workers becomes 3.
    numWorkers = juce::jlimit (1, juce::jmax (1, (end - start + chunkSize - 1) / chunkSize), numWorkers);

    Completion completion;
    completion.running = numWorkers;

    for (int w = 0; w < numWorkers; ++w)
    {
        pool.addJob (
            [w, start, end, chunkSize, numWorkers, &body, &completion]
            {
                for (int i = w * chunkSize + start; i < end; i += numWorkers * chunkSize)
                    body ({ i, juce::jmin (end, i + chunkSize) });

                if (--completion.running == 0)
                {
                    // The caller waits for done, not for running to reach 0: otherwise it could
                    // return and destroy the record before this job has locked the mutex.
                    const std::lock_guard<std::mutex> lock (completion.mutex);
                    completion.done = true;
                    completion.condition.notify_all();
                }
            });
    }

    std::unique_lock<std::mutex> lock (completion.mutex);
    completion.condition.wait (lock, [&completion] { return completion.done; });
}

} // namespace vezu
