#include "runtime/dispatch/Listener.h"
#include "runtime/dispatch/Source.h"

#include <stdexcept>

namespace vezu::dispatch
{

Listener::Listener (RootObject& r, ListenerOwner* o) : Queueable (r), owner (o) {}

Listener::~Listener()
{
    disconnectAllSignals();
}

void Listener::addToSourceQueue (Source& s, uint8_t senderIndex, DispatchType t)
{
    if (auto* sender = s.getSlotSender (senderIndex))
    {
        ListenerQueue::Registration r;
        r.source = &s;
        r.kind = EventType::SenderQueue;
        r.senderIndex = senderIndex;
        r.dispatchType = t;
        sender->getQueue (t).addListener (*this, r);
    }
}

void Listener::addToSingleSlot (Source& s, uint8_t senderIndex, uint8_t slot, DispatchType t)
{
    // Refused here rather than on the flushing thread, where testing the slot would throw.
    if (slot >= SlotChangeSender::maxSlots)
        throw std::out_of_range ("out of bounds");

    if (auto* sender = s.getSlotSender (senderIndex))
    {
        ListenerQueue::Registration r;
        r.source = &s;
        r.kind = EventType::SingleSlot;
        r.senderIndex = senderIndex;
        r.slotIndex = slot;
        r.dispatchType = t;
        sender->getQueue (t).addListener (*this, r);
    }
}

void Listener::handleEvent (ListenerQueue::EventData& e, const ListenerQueue& from)
{
    for (int i = 0; i < numEntries; ++i)
    {
        const auto& entry = table[static_cast<size_t> (i)];
        const auto& r = entry.registration;

        if (entry.queue != &from || r.source != e.source)
            continue;

        switch (r.kind)
        {
        case EventType::SenderQueue:
        {
            auto copy = e;
            copy.kind = EventType::SenderQueue;
            copy.changedSlots.clear();
            slotChanged (copy);
            break;
        }
        case EventType::SingleValue:
        {
            auto copy = e;
            copy.kind = EventType::SingleValue;
            slotChanged (copy);
            break;
        }
        case EventType::SingleSlot:
        {
            if (!e.changedSlots.isEmpty() && e.changedSlots.isSet (r.slotIndex))
            {
                auto copy = e;
                copy.kind = EventType::SingleSlot;
                copy.slotIndex = r.slotIndex;
                slotChanged (copy);
            }
            break;
        }
        case EventType::SlotSet:
        {
            if (!e.changedSlots.isEmpty() && e.changedSlots.intersects (r.slots))
            {
                // Only the slots asked for: the others of the same event belong to
                // other listeners.
                auto copy = e;
                copy.kind = EventType::SlotSet;
                copy.changedSlots = SlotBitMap::fromMask (e.changedSlots.toMask() & r.slots.toMask());
                slotChanged (copy);
            }
            break;
        }
        case EventType::Nothing:
        case EventType::SlotChange:
        default:
            break;
        }
    }
}

} // namespace vezu::dispatch
