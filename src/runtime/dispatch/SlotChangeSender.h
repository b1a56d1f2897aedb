// One group of up to 32 numbered slots of a source, with a pending set and a listener queue
// for each way of delivery (synchronous, high-priority asynchronous, asynchronous).

#pragma once

#include "runtime/dispatch/HashedCharPtr.h"
#include "runtime/dispatch/ListenerQueue.h"

#include <atomic>

namespace vezu::dispatch
{

class SlotChangeSender
{
public:
    static constexpr int maxSlots = 32;

    SlotChangeSender (Source* owner, uint8_t index, const HashedCharPtr& id) noexcept;

    // Clears the pending sets and disconnects every queue.
    ~SlotChangeSender();

    // Any thread, the audio thread included (no lock, no allocation for asynchronous types).
    // Marks the slot for all three ways; synchronous types then flush the synchronous set on
    // the calling thread. False when the slot is not below the slot count.
    bool sendChange (uint8_t slot, DispatchType type);

    // Delivers the pending set of the type (asynchronous types first flush the faster ways);
    // true when an event was built for listeners.
    bool flush (DispatchType type);

    // Clears the pending sets and disconnects the queues.
    void reset();

    // Raises the slot count (never lowers it, at most 32). Before changes are sent.
    void setNumSlots (int n) noexcept;
    int getNumSlots() const noexcept { return numSlots; }

    uint8_t getIndex() const noexcept { return index; }
    const HashedCharPtr& getId() const noexcept { return id; }
    Source* getSource() const noexcept { return source; }

    ListenerQueue& getQueue (DispatchType t) noexcept { return queues[getQueueIndex (t)]; }
    ListenerQueue& getQueueAt (int queueIndex) noexcept { return queues[queueIndex]; }

    SlotBitMap getPending (DispatchType t) const noexcept;

private:
    bool flushOne (QueueIndex q);

    Source* source;
    uint8_t index;
    HashedCharPtr id;

    // Marked by the sending threads and cleared by the flushing thread: atomic words, so a
    // slot marked during a flush is kept for the next one.
    std::atomic<uint32_t> pending[numQueues];
    ListenerQueue queues[numQueues];
    int numSlots = 0;

    JUCE_DECLARE_NON_COPYABLE (SlotChangeSender)
};

} // namespace vezu::dispatch
