// A queue that any number of threads push into and one thread drains: unbounded through push,
// or bounded through tryPush on storage reserved up front.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>

#include <concurrentqueue/concurrentqueue.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

namespace MultithreadedQueueHelpers
{
enum class ReturnStatus
{
    Continue = 0,    ///< go on
    StopCalling = 1, ///< call nothing more, but still empty the queue
    StopDraining = 2 ///< stop at once; what is left stays queued
};
} // namespace MultithreadedQueueHelpers

/** Pushes take no lock; they allocate only when the storage reserved at construction is used
    up (and a thread's first push creates its producer). Elements of one thread come out in the
    order that thread pushed them; there is no order between threads. */
template <class T> class MultithreadedLockfreeQueue
{
public:
    using ReturnStatus = MultithreadedQueueHelpers::ReturnStatus;
    using Function = std::function<ReturnStatus (T&)>;

    explicit MultithreadedLockfreeQueue (int capacity) : queue ((size_t) std::max (1, capacity)) {}

    /** Reserves the storage for capacity elements pushed by up to maxProducerThreads threads,
        so that tryPush never allocates element storage. */
    MultithreadedLockfreeQueue (int capacity, int maxProducerThreads)
        : queue ((size_t) std::max (1, capacity), 0, (size_t) std::max (1, maxProducerThreads)),
          bound (std::max (1, capacity))
    {
    }

    /** Any thread. Never allocates element storage: false when the queue holds its capacity
        (the bounded form) or the reserved storage is used up. A thread's first push still
        registers it as a producer once. */
    bool tryPush (T&& element)
    {
        if (bound > 0 && numBounded.fetch_add (1, std::memory_order_acq_rel) >= bound)
        {
            numBounded.fetch_sub (1, std::memory_order_acq_rel);
            return false;
        }

        used.store (true, std::memory_order_release);

        if (queue.try_enqueue (std::move (element)))
            return true;

        if (bound > 0)
            numBounded.fetch_sub (1, std::memory_order_acq_rel);

        return false;
    }

    /** Any thread. False only when the storage for the element could not be allocated. */
    bool push (T&& element)
    {
        used.store (true, std::memory_order_release);
        return queue.enqueue (std::move (element));
    }

    bool push (const T& element)
    {
        used.store (true, std::memory_order_release);
        return queue.enqueue (element);
    }

    /** One draining thread at a time. An empty function just empties the queue. */
    void callForEachElement (const Function& f)
    {
        if (!used.load (std::memory_order_acquire))
            return;

        bool calling = (bool) f;
        T element;

        while (queue.try_dequeue (element))
        {
            if (bound > 0)
                numBounded.fetch_sub (1, std::memory_order_acq_rel);

            if (calling)
            {
                const auto status = f (element);

                if (status == ReturnStatus::StopDraining)
                    return;

                if (status == ReturnStatus::StopCalling)
                    calling = false;
            }

            element = T();
        }
    }

    size_t getApproximateSize() const noexcept { return queue.size_approx(); }
    bool wasEverUsed() const noexcept { return used.load (std::memory_order_acquire); }

private:
    moodycamel::ConcurrentQueue<T> queue;
    std::atomic<bool> used{ false };
    const int bound = 0; // 0: unbounded
    std::atomic<int> numBounded{ 0 };
};

/** The on-screen keyboard's queue: messages arrive from whatever thread delivers them and the
    message thread drains them. Built once, in MultithreadedLockfreeQueue.cpp. */
using MidiMessageQueue = MultithreadedLockfreeQueue<juce::MidiMessage>;
extern template class MultithreadedLockfreeQueue<juce::MidiMessage>;

} // namespace vezu
