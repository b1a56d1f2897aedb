#include "runtime/dispatch/SlotChangeSender.h"

namespace vezu::dispatch
{

SlotChangeSender::SlotChangeSender (Source* owner, uint8_t i, const HashedCharPtr& senderId) noexcept
    : source (owner), index (i), id (senderId)
{
    for (auto& p : pending)
        p.store (0, std::memory_order_relaxed);
}

SlotChangeSender::~SlotChangeSender()
{
    reset();
}

void SlotChangeSender::reset()
{
    for (auto& p : pending)
        p.store (0, std::memory_order_release);

    for (auto& q : queues)
        q.disconnectAll();
}

void SlotChangeSender::setNumSlots (int n) noexcept
{
    numSlots = juce::jlimit (numSlots, maxSlots, n);
}

SlotBitMap SlotChangeSender::getPending (DispatchType t) const noexcept
{
    return SlotBitMap::fromMask (pending[getQueueIndex (t)].load (std::memory_order_acquire));
}

bool SlotChangeSender::sendChange (uint8_t slot, DispatchType type)
{
    if (slot >= numSlots)
        return false;

    const auto bit = 1u << slot;

    for (auto& p : pending)
        p.fetch_or (bit, std::memory_order_acq_rel);

    if (type == sendNotification || type == sendNotificationSync)
        flush (sendNotificationSync);

    return true;
}

bool SlotChangeSender::flush (DispatchType type)
{
    bool delivered = false;

    if (type == sendNotificationAsync)
    {
        delivered |= flushOne (SyncQueue);
        delivered |= flushOne (HiPriorityQueue);
    }
    else if (type == sendNotificationAsyncHiPriority)
    {
        delivered |= flushOne (SyncQueue);
    }

    delivered |= flushOne (getQueueIndex (type));
    return delivered;
}

bool SlotChangeSender::flushOne (QueueIndex qi)
{
    auto& p = pending[qi];
    auto& q = queues[qi];

    // A running queue claims the marks before delivering them: a sending thread flushing the
    // synchronous set and the message thread flushing it ahead of the asynchronous one must not
    // both deliver the same change.
    const bool running = q.getState() == Running;
    const auto snapshot = running ? p.exchange (0, std::memory_order_acq_rel) : p.load (std::memory_order_acquire);

    if (snapshot == 0)
        return false;

    bool delivered = false;

    if (q.hasListeners())
    {
        ListenerQueue::EventData e;
        e.source = source;
        e.kind = EventType::slotChange;
        e.senderIndex = index;
        e.slotIndex = 0;
        e.changedSlots = SlotBitMap::fromMask (snapshot);

        if (!q.isBlocked())
            q.emit (e);

        delivered = true;
    }

    // A queue that is not running keeps its marks for the flush after it runs again; a slot
    // marked meanwhile waits for the next flush either way.
    return delivered;
}

} // namespace vezu::dispatch
