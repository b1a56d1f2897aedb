#include "runtime/dispatch/Listener.h"
#include "runtime/dispatch/Source.h"

#include <stdexcept>

namespace vezu::dispatch
{

namespace
{
// Both kinds of registration go through here; the slot counts only for singleSlot.
void addRegistration (Listener& l, Source& s, uint8_t senderIndex, EventType kind, uint8_t slot, DispatchType t)
{
    if (auto* sender = s.getSlotSender (senderIndex))
    {
        ListenerQueue::Registration r;
        r.source = &s;
        r.kind = kind;
        r.senderIndex = senderIndex;
        r.slotIndex = slot;
        r.dispatchType = t;
        sender->getQueue (t).addListener (l, r);
    }
}
} // namespace

Listener::Listener (RootObject& r, ListenerOwner* o) : Queueable (r), owner (o) {}

Listener::~Listener()
{
    disconnectAllSignals();
}

void Listener::addToSourceQueue (Source& s, uint8_t senderIndex, DispatchType t)
{
    addRegistration (*this, s, senderIndex, EventType::senderQueue, 0, t);
}

void Listener::addToSingleSlot (Source& s, uint8_t senderIndex, uint8_t slot, DispatchType t)
{
    // Refused here rather than on the flushing thread, where testing the slot would throw.
    if (slot >= SlotChangeSender::maxSlots)
        throw std::out_of_range ("out of bounds");

    addRegistration (*this, s, senderIndex, EventType::singleSlot, slot, t);
}

void Listener::handleEvent (ListenerQueue::EventData& e, const ListenerQueue& from)
{
    for (int i = 0; i < numEntries; ++i)
    {
        const auto& entry = table[static_cast<size_t> (i)];
        const auto& r = entry.registration;

        if (entry.queue != &from || r.source != e.source)
            continue;

        // The event as this registration asked for it: its own kind, adjusted by the case.
        const auto send = [&] (auto&& adjust)
        {
            auto copy = e;
            copy.kind = r.kind;
            adjust (copy);
            slotChanged (copy);
        };

        switch (r.kind)
        {
        // The library's own description gives its helpers kinds 8 to 11 only (any change of a
        // sender is kind 8, a single-value source kind 9); the summary its users are given names
        // helpers of kind 12 and kind 9 for every change of a source. No helper registers kind
        // 12: it is delivered to a registration made directly at a queue.
        case EventType::senderQueue:
        case EventType::slotSetQueue:
            send ([&r] (auto& copy) { copy.changedSlots = r.slots; });
            break;
        case EventType::singleValue:
            send ([] (auto&) {});
            break;
        case EventType::singleSlot:
            if (!e.changedSlots.isEmpty() && e.changedSlots.isSet (r.slotIndex))
                send ([&r] (auto& copy) { copy.slotIndex = r.slotIndex; });
            break;
        case EventType::slotSet:
            // Only the slots asked for: with the whole set, an attribute listener would call its
            // function for attributes it never registered for that changed in the same flush.
            if (!e.changedSlots.isEmpty() && e.changedSlots.intersects (r.slots))
                send ([&] (auto& copy)
                      { copy.changedSlots = SlotBitMap::fromMask (e.changedSlots.toMask() & r.slots.toMask()); });
            break;
        case EventType::nothing:
        case EventType::slotChange:
        default:
            break;
        }
    }
}

} // namespace vezu::dispatch
