// The base of everything that listens to dispatch sources. A listener registers at listener
// queues with a filter (a registration); when a queue emits, the listener checks the event
// against each of its registrations for the event's source and calls slotChanged for every
// one that matches, on the thread that flushed.

#pragma once

#include "runtime/dispatch/ListenerQueue.h"
#include "runtime/dispatch/RootObject.h"

#include <array>

namespace vezu::dispatch
{

class Listener : public Queueable, public signals::Observer
{
public:
    // The registration table has a fixed size; one entry per registration.
    static constexpr int maxRegistrations = 63;

    Listener (RootObject& root, ListenerOwner* owner);

    // Disconnects every connection. Destroy a listener on the thread that flushes its queues
    // (the message thread for asynchronous ones): a delivery already under way on another
    // thread is not waited for. Derived listeners call disconnectAllSignals() in their own
    // destructors so that no delivery reaches a half-destroyed object.
    ~Listener() override;

    HashedCharPtr getDispatchId() const override { return HashedCharPtr ("listener"); }

    // The reaction, called on the thread that flushes the queue.
    virtual void slotChanged (const ListenerQueue::EventData& e) = 0;

    // Any change on one sender's queue of the type (kind senderQueue).
    void addToSourceQueue (Source& s, uint8_t senderIndex, DispatchType t);

    // One slot of one sender (kind singleSlot); a slot above 31 throws std::out_of_range.
    void addToSingleSlot (Source& s, uint8_t senderIndex, uint8_t slot, DispatchType t);

    int getNumRegistrations() const noexcept { return numEntries; }
    ListenerOwner* getOwner() const noexcept { return owner; }

    // Called by a queue's signal: checks the entries registered at that queue.
    void handleEvent (ListenerQueue::EventData& e, const ListenerQueue& from);

private:
    friend class ListenerQueue;

    struct Entry
    {
        ListenerQueue* queue = nullptr;
        ListenerQueue::Registration registration;
    };

    std::array<Entry, maxRegistrations> table;
    int numEntries = 0;
    ListenerOwner* owner;

    JUCE_DECLARE_NON_COPYABLE (Listener)
};

} // namespace vezu::dispatch
