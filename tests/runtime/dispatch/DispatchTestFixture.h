// A dispatch tree on a real pooled updater, with a recording listener.

#pragma once

#include "runtime/dispatch/library/Processor.h"
#include "../updaters/MessageLoop.h"

#include <gtest/gtest.h>

#include <vector>

namespace vezu::dispatch::testing
{

// Records every event it receives, with a shared sequence number to check order.
struct Recorder : Listener, ListenerOwner
{
    explicit Recorder (RootObject& r, std::vector<juce::String>* log = nullptr, juce::String name = {})
        : Listener (r, this), sequenceLog (log), logName (std::move (name))
    {
    }

    ~Recorder() override { disconnectAllSignals(); }

    void slotChanged (const ListenerQueue::EventData& e) override
    {
        events.push_back (e);

        if (sequenceLog != nullptr)
            sequenceLog->push_back (logName);
    }

    // Registers for a set of slots of one sender (a mask of slot bits).
    void registerSlots (Source& s, uint8_t senderIndex, DispatchType t, uint32_t mask = 0xffffffffu)
    {
        ListenerQueue::Registration r;
        r.source = &s;
        r.kind = EventType::slotSet;
        r.senderIndex = senderIndex;
        r.dispatchType = t;
        r.slots = SlotBitMap::fromMask (mask);
        s.getSlotSender (senderIndex)->getQueue (t).addListener (*this, r);
    }

    uint32_t lastMask() const { return events.empty() ? 0 : events.back().changedSlots.toMask(); }

    std::vector<ListenerQueue::EventData> events;
    std::vector<juce::String>* sequenceLog;
    juce::String logName;
};

struct ModuleOwner : SourceOwner
{
};

class DispatchFixture : public ::testing::Test
{
protected:
    PooledUIUpdater updater;
    vezu::testing::TickCounter ticks{ updater };
    RootObject root{ &updater };
    library::ProcessorHandler handler{ root };
    ModuleOwner owner;
    library::Processor module{ handler, &owner, HashedCharPtr ("Gain1") };

    bool tick (int n = 1) { return ticks.waitForTicks (n); }
};

} // namespace vezu::dispatch::testing
