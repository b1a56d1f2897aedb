// One queue of the scripting thread pool: any thread pushes, the pool thread pops.
//
// Pushes from the audio thread go into room fixed at construction (a BoundedQueue) and are
// refused and counted when it is full, so the audio thread never allocates here. Every other
// thread pushes into a lock-free queue that reserves the same room and grows past it, so such
// a push never fails. The used flag lets an empty pass skip a queue that never had a job.
#pragma once

#include "runtime/realtime/BoundedQueue.h"

#include <concurrentqueue/concurrentqueue.h>

#include <atomic>

namespace vezu
{

template <typename T> class ScriptJobQueue
{
public:
    explicit ScriptJobQueue (size_t room) : audioRoom (room), anyThread (room) {}

    /** Any thread. Only an audio-thread push can fail (fixed room full; counted). */
    bool push (T&& element, bool fromAudioThread)
    {
        used.store (true, std::memory_order_release);

        if (fromAudioThread)
        {
            if (audioRoom.tryPush (std::move (element)))
                return true;

            numRefused.fetch_add (1, std::memory_order_relaxed);
            return false;
        }

        anyThread.enqueue (std::move (element));
        return true;
    }

    /** The consumer. Overwrites (and so destroys) what out held; false when nothing is queued. */
    bool pop (T& out)
    {
        if (!used.load (std::memory_order_acquire))
            return false;

        return anyThread.try_dequeue (out) || audioRoom.tryPop (out);
    }

    /** Destroys every queued element without looking at it. */
    void clear()
    {
        T element{};

        while (pop (element))
            element = T{};
    }

    bool wasEverUsed() const noexcept { return used.load (std::memory_order_acquire); }
    int getNumRefusedPushes() const noexcept { return numRefused.load (std::memory_order_relaxed); }
    size_t getAudioThreadRoom() const noexcept { return audioRoom.capacity(); }
    size_t getApproximateSize() const noexcept { return audioRoom.approximateSize() + anyThread.size_approx(); }

private:
    BoundedQueue<T> audioRoom;
    moodycamel::ConcurrentQueue<T> anyThread;
    std::atomic<bool> used{ false };
    std::atomic<int> numRefused{ 0 };
};

} // namespace vezu
