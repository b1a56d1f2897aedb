// An unbounded queue that any number of threads push into and one thread drains.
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
};

/** The on-screen keyboard's queue: messages arrive from whatever thread delivers them and the
    message thread drains them. Built once, in MultithreadedLockfreeQueue.cpp. */
using MidiMessageQueue = MultithreadedLockfreeQueue<juce::MidiMessage>;
extern template class MultithreadedLockfreeQueue<juce::MidiMessage>;

} // namespace vezu
