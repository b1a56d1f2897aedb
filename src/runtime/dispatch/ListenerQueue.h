// One listener queue of a slot sender: a signal that listeners connect to, and a state that
// says whether flushed changes are kept (suspended, shutdown) or cleared (running).

#pragma once

#include "runtime/dispatch/DispatchTypes.h"
#include "runtime/dispatch/Signal.h"
#include "runtime/dispatch/VoiceBitMap.h"

#include <atomic>

namespace vezu::dispatch
{

class Source;
class Listener;

class ListenerQueue
{
public:
    // What a listener receives.
    struct EventData
    {
        Source* source = nullptr;
        EventType kind = EventType::nothing;
        uint8_t senderIndex = 0;
        uint8_t slotIndex = 0;
        SlotBitMap changedSlots;
    };

    // A listener's filter for one queue. The listener table's description calls it ListenerFilter;
    // the dispatch library's own, which owns it, calls it a registration.
    struct Registration
    {
        Listener* listener = nullptr;
        Source* source = nullptr;
        EventType kind = EventType::nothing;
        uint8_t senderIndex = 0;
        uint8_t slotIndex = 0; // singleSlot only
        DispatchType dispatchType = sendNotification;
        SlotBitMap slots; // slotSet; passed on by senderQueue and slotSetQueue
    };

    ListenerQueue() = default;
    ~ListenerQueue() { signal.disconnectAll(); }

    // Stores the registration in the listener's table and connects the listener (once per
    // queue). The dispatch library's own name holds over registerAtQueue, under which the
    // listener table's description puts it on the listener. Runs while
    // the listener is set up, before changes are sent. Throws std::length_error when the
    // listener's table is full; nothing is stored then.
    void addListener (Listener& l, const Registration& r);

    // Drops the listener's table entries for this queue and disconnects it.
    void removeListener (Listener& l);

    void disconnectAll() { signal.disconnectAll(); }

    bool hasListeners() const { return signal.getNumSlots() > 0; }
    size_t getNumListeners() const { return signal.getNumSlots(); }

    State getState() const noexcept { return static_cast<State> (state.load (std::memory_order_acquire)); }

    // Suspended blocks the signal; any other state unblocks it.
    void setState (State s) noexcept
    {
        state.store (s, std::memory_order_release);
        signal.setBlocked (s == Suspended);
    }

    bool isBlocked() const noexcept { return signal.isBlocked(); }

    // Calls every connected listener on this thread.
    void emit (EventData& e) const { signal.emit (e); }

private:
    std::atomic<int> state{ Running };
    signals::Signal<EventData> signal;

    JUCE_DECLARE_NON_COPYABLE (ListenerQueue)
};

} // namespace vezu::dispatch
