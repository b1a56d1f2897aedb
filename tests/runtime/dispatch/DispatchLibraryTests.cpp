// Delivery rules of the dispatch library on a real message loop: coalescing, synchronous
// against asynchronous delivery, filters, suspension, state paths, shutdown and the limits.

#include "DispatchTestFixture.h"

#include <thread>

namespace vezu::dispatch::testing
{
namespace
{

using Fixture = DispatchFixture;

// Several sends before a tick merge into one event, because a send only sets its slot's bit in the
// pending set.
TEST_F (Fixture, RepeatedAsyncChangesArriveAsOneEventOnTheNextTick)
{
    Recorder r (root);
    // The attribute count is set first, since sends to slots at or above it are refused, and this
    // test uses slots 2 and 5.
    module.setNumAttributes (8);
    r.registerSlots (module, library::Processor::Attributes, sendNotificationAsync);

    auto* sender = module.getSlotSender (library::Processor::Attributes);

    // Each repeat is accepted although the bit is already set, and it adds no further event.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (sender->sendChange (2, sendNotificationAsync));

    sender->sendChange (5, sendNotificationAsync);
    EXPECT_TRUE (r.events.empty());

    ASSERT_TRUE (tick());
    ASSERT_EQ (r.events.size(), 1u);
    // Slot 2 was sent three times and slot 5 once, yet the mask holds just the two bits, 4 + 32 =
    // 36.
    EXPECT_EQ (r.lastMask(), (1u << 2) | (1u << 5));
    EXPECT_EQ (r.events[0].kind, EventType::slotSet);
    EXPECT_EQ (r.events[0].source, &module);
    EXPECT_EQ (r.events[0].senderIndex, library::Processor::Attributes);

    // A second tick without new sends shows that delivery emptied the pending set.
    ASSERT_TRUE (tick());
    EXPECT_EQ (r.events.size(), 1u) << "delivered changes are cleared";
}

TEST_F (Fixture, SyncListenersHearAtOnceAndAsyncOnesOnTheNextTickHighPriorityFirst)
{
    // One shared log for all three recorders, as their separate event lists could not show the
    // order between them.
    std::vector<juce::String> log;
    Recorder async (root, &log, "async"), hi (root, &log, "hi"), sync (root, &log, "sync");
    // The normal listener is registered before the high-priority one, so the order checked below
    // comes from priority and not from registration.
    async.registerSlots (module, library::Processor::OtherChange, sendNotificationAsync);
    hi.registerSlots (module, library::Processor::OtherChange, sendNotificationAsyncHiPriority);
    sync.registerSlots (module, library::Processor::OtherChange, sendNotificationSync);

    // A synchronous send serves the synchronous queue at once and also marks the two asynchronous
    // ones, which deliver on the tick.
    module.getSlotSender (library::Processor::OtherChange)->sendChange (1, sendNotificationSync);
    EXPECT_EQ (log, std::vector<juce::String> ({ "sync" }));

    ASSERT_TRUE (tick());
    EXPECT_EQ (log, std::vector<juce::String> ({ "sync", "hi", "async" }));
    EXPECT_EQ (async.lastMask(), 1u << 1);
    EXPECT_EQ (hi.lastMask(), 1u << 1);
}

TEST_F (Fixture, SlotsAtOrAboveTheSlotCountAreRefused)
{
    Recorder r (root);
    auto* sender = module.getSlotSender (library::Processor::NameAndColour); // two slots
    r.registerSlots (module, library::Processor::NameAndColour, sendNotificationSync);

    struct Case
    {
        uint8_t slot;
        bool accepted;
    };

    // With two slots, 0 and 1 are valid and 2 is the first refused. Slot 31 would still fit a
    // 32-bit mask, so the limit is the sender's slot count and not the mask width.
    for (auto c : { Case{ 0, true }, Case{ 1, true }, Case{ 2, false }, Case{ 31, false } })
        EXPECT_EQ (sender->sendChange (c.slot, sendNotificationSync), c.accepted) << int (c.slot);

    EXPECT_EQ (r.events.size(), 2u);
    // Synchronous sends mark the asynchronous set even when nobody listens there, and a refused
    // slot leaves no mark in it.
    EXPECT_TRUE (sender->getPending (sendNotificationAsync).isSet (1));
    EXPECT_FALSE (sender->getPending (sendNotificationAsync).isSet (2));
}

TEST_F (Fixture, AnEmptyPendingSetProducesNoEvent)
{
    Recorder r (root);
    r.registerSlots (module, library::Processor::OtherChange, sendNotificationAsync);

    // flush answers false when nothing is pending, so listeners are spared empty events.
    EXPECT_FALSE (module.getSlotSender (library::Processor::OtherChange)->flush (sendNotificationAsync));
    ASSERT_TRUE (tick());
    EXPECT_TRUE (r.events.empty());
}

TEST_F (Fixture, ARegistrationWithSendNotificationSitsInTheAsyncQueue)
{
    Recorder r (root);
    // sendNotification names no queue of its own: the registration is stored with the asynchronous
    // ones, as the count of 1 below shows.
    r.addToSourceQueue (module, library::Processor::OtherChange, sendNotification);
    r.addToSourceQueue (module, library::Processor::OtherChange, sendNotificationSync);
    r.addToSourceQueue (module, library::Processor::Bypassed, sendNotificationAsyncHiPriority);

    auto* other = module.getSlotSender (library::Processor::OtherChange);
    EXPECT_EQ (other->getQueue (sendNotificationAsync).getNumListeners(), 1u);

    other->sendChange (3, sendNotificationSync);
    ASSERT_EQ (r.events.size(), 1u) << "only the synchronous registration hears it at once";
    EXPECT_EQ (r.events[0].kind, EventType::senderQueue);
    // A whole-queue registration reports the slot set it was registered with, here empty, and not
    // slot 3, which was sent.
    EXPECT_TRUE (r.events[0].changedSlots.isEmpty());

    ASSERT_TRUE (tick());
    EXPECT_EQ (r.events.size(), 2u);

    // Used for removal, sendNotification covers every delivery type, so the synchronous and
    // high-priority registrations go as well.
    module.removeListener (r, sendNotification);
    EXPECT_EQ (r.getNumRegistrations(), 0);

    // Walks each queue of each sender, because a connection left behind would keep a pointer to
    // the listener.
    for (uint8_t s = 0; s < module.getNumSlotSenders(); ++s)
        for (int q = 0; q < numQueues; ++q)
            EXPECT_EQ (module.getSlotSender (s)->getQueueAt (q).getNumListeners(), 0u);

    other->sendChange (3, sendNotificationSync);
    ASSERT_TRUE (tick());
    EXPECT_EQ (r.events.size(), 2u);
}

TEST_F (Fixture, FiltersPassOnlyTheirSlots)
{
    // One row for each way a registration kind filters. Single slots and slot sets need an overlap
    // with the sent slots, but a single slot passes on the event's whole set while a slot set
    // passes only the overlap. The two queue kinds ignore what was sent and report their own set;
    // a single value reports the event's.
    struct Case
    {
        const char* name;
        EventType kind;
        uint8_t slot;
        uint32_t registeredMask;
        uint32_t sentMask;
        bool delivered;
        uint32_t deliveredMask;
    };

    const Case cases[] = {
        { "single slot inside the set", EventType::singleSlot, 5, 0, (1u << 5) | (1u << 7), true,
          (1u << 5) | (1u << 7) },
        { "single slot outside the set", EventType::singleSlot, 5, 0, 1u << 7, false, 0 },
        { "slot set without overlap", EventType::slotSet, 0, 0b110, 1u << 7, false, 0 },
        { "slot set with overlap: only its own slots", EventType::slotSet, 0, 0b110, (1u << 2) | (1u << 7), true,
          1u << 2 },
        { "sender queue: the registration's empty set", EventType::senderQueue, 0, 0, 1u << 9, true, 0 },
        { "sender queue: the registration's set", EventType::senderQueue, 0, 1u << 4, 1u << 9, true, 1u << 4 },
        { "slot-set queue: the registration's empty set", EventType::slotSetQueue, 0, 0, 1u << 9, true, 0 },
        { "slot-set queue: the registration's set", EventType::slotSetQueue, 0, (1u << 4) | (1u << 30), 1u << 9, true,
          (1u << 4) | (1u << 30) },
        { "single value: the event's set", EventType::singleValue, 0, 0, 1u << 3, true, 1u << 3 },
        { "no kind", EventType::nothing, 0, 0xffffffffu, 1u << 3, false, 0 },
    };

    // Sixteen slots cover the highest one sent here, slot 9; bit 30 appears only in a registered
    // set and is never sent.
    module.setNumAttributes (16);
    auto* sender = module.getSlotSender (library::Processor::Attributes);

    for (const auto& c : cases)
    {
        Recorder r (root);
        // Built by hand and added straight to the queue, so that each kind can be tried with
        // exactly the slots of its row.
        ListenerQueue::Registration reg;
        reg.source = &module;
        reg.kind = c.kind;
        reg.senderIndex = library::Processor::Attributes;
        reg.slotIndex = c.slot;
        reg.dispatchType = sendNotificationSync;
        reg.slots = SlotBitMap::fromMask (c.registeredMask);
        sender->getQueue (sendNotificationSync).addListener (r, reg);

        // Mark all slots first so that one flush carries the whole set.
        for (uint8_t s = 0; s < 32; ++s)
            if ((c.sentMask >> s) & 1u)
                sender->sendChange (s, sendNotificationAsync);

        // The asynchronous sends above marked the synchronous set too, without delivering it, so
        // this flush carries all marks in a single event.
        sender->flush (sendNotificationSync);

        ASSERT_EQ (r.events.size(), c.delivered ? 1u : 0u) << c.name;

        if (c.delivered)
        {
            EXPECT_EQ (r.events[0].kind, c.kind) << c.name;
            EXPECT_EQ (r.events[0].changedSlots, SlotBitMap::fromMask (c.deliveredMask)) << c.name;

            // slotIndex is checked only for single-slot events.
            if (c.kind == EventType::singleSlot)
            {
                EXPECT_EQ (r.events[0].slotIndex, c.slot) << c.name;
            }
        }

        // The recorder dies at the end of this pass, and the next case must find the queue without
        // it.
        module.removeListener (r, sendNotification);
        ASSERT_TRUE (tick()); // drains the asynchronous marks of this case
    }
}

TEST_F (Fixture, AnEventWithNoChangedSlotsReachesOnlyTheKindsThatIgnoreTheEventsSlots)
{
    module.setNumAttributes (16);
    auto& queue = module.getSlotSender (library::Processor::Attributes)->getQueue (sendNotificationSync);

    const EventType kinds[] = { EventType::senderQueue, EventType::singleValue, EventType::singleSlot,
                                EventType::slotSet, EventType::slotSetQueue };

    Recorder r (root);

    // All five kinds sit in one queue with the same set, slot 3, so only the kind decides who
    // hears the event.
    for (auto kind : kinds)
    {
        ListenerQueue::Registration reg;
        reg.source = &module;
        reg.kind = kind;
        reg.senderIndex = library::Processor::Attributes;
        reg.dispatchType = sendNotificationSync;
        reg.slots = SlotBitMap::fromMask (1u << 3);
        queue.addListener (r, reg);
    }

    // changedSlots is left empty on purpose. The event goes directly into the queue, because a
    // sender with nothing pending emits no event at all.
    ListenerQueue::EventData e;
    e.source = &module;
    e.kind = EventType::slotChange;
    e.senderIndex = library::Processor::Attributes;
    queue.emit (e);

    // Events come in registration order. The single slot and the slot set are missing, as an empty
    // set overlaps nothing.
    ASSERT_EQ (r.events.size(), 3u);
    EXPECT_EQ (r.events[0].kind, EventType::senderQueue);
    EXPECT_EQ (r.events[1].kind, EventType::singleValue);
    EXPECT_TRUE (r.events[1].changedSlots.isEmpty());
    EXPECT_EQ (r.events[2].kind, EventType::slotSetQueue);
    EXPECT_EQ (r.events[2].changedSlots, SlotBitMap::fromMask (1u << 3));

    module.removeListener (r, sendNotification);
}

TEST_F (Fixture, SettingTheStateForAllSourcesHoldsChangesUntilTheyRunAgain)
{
    Recorder sync (root);
    sync.registerSlots (module, library::Processor::OtherChange, sendNotificationSync);
    auto* sender = module.getSlotSender (library::Processor::OtherChange);

    // While suspended, even a synchronous send is only recorded as pending.
    root.setStateForAllSources ("defer key", Suspended);
    sender->sendChange (1, sendNotificationSync);
    EXPECT_TRUE (sync.events.empty());

    // Going back to Running flushes the synchronous queues inside this call, so no tick is needed
    // before the check.
    root.setStateForAllSources ("defer key", Running);
    ASSERT_EQ (sync.events.size(), 1u);
    EXPECT_EQ (sync.lastMask(), 0b10u);
}

TEST_F (Fixture, AGlobalSuspenderHoldsChangesUntilItEndsAndOnlyTheOutermostActs)
{
    Recorder sync (root), async (root);
    sync.registerSlots (module, library::Processor::OtherChange, sendNotificationSync);
    async.registerSlots (module, library::Processor::OtherChange, sendNotificationAsync);
    auto* sender = module.getSlotSender (library::Processor::OtherChange);

    {
        // The scope matters: the destructor at the closing brace is what resumes the root.
        ScopedGlobalSuspender outer (root, "compile script");
        EXPECT_EQ (root.getState(), Suspended);

        sender->sendChange (1, sendNotificationSync);

        {
            ScopedGlobalSuspender inner (root, "processor added / removed");
            sender->sendChange (2, sendNotificationSync);
        }

        EXPECT_EQ (root.getState(), Suspended) << "the inner suspender does not resume";
        sender->sendChange (3, sendNotificationSync);

        // The tick still runs while suspended, but it neither delivers the held changes nor drops
        // them.
        ASSERT_TRUE (tick());
        EXPECT_TRUE (sync.events.empty());
        EXPECT_TRUE (async.events.empty());
    }

    EXPECT_EQ (root.getState(), Running);
    ASSERT_EQ (sync.events.size(), 1u) << "synchronous listeners get the held changes at once";
    // Slots 1, 2 and 3, sent at three nesting levels, arrive merged in one event: 2 + 4 + 8 = 14.
    EXPECT_EQ (sync.lastMask(), 0b1110u);
    // Resuming does not deliver to asynchronous listeners directly; they still wait for the next
    // tick.
    EXPECT_TRUE (async.events.empty());

    ASSERT_TRUE (tick());
    ASSERT_EQ (async.events.size(), 1u);
    EXPECT_EQ (async.lastMask(), 0b1110u);
}

TEST_F (Fixture, StatePathsReachOnlyTheQueuesTheyName)
{
    // A second processor in the same handler, needed to tell a path that names one source from a
    // path that matches them all.
    library::Processor second (handler, &owner, HashedCharPtr ("Second"));

    struct Case
    {
        // Four parts separated by points, each a name or a star. The path with only two parts
        // suspends none of these queues, and automation names a different group of sources.
        const char* path;
        bool suspendsBypassOfGain1;
        bool suspendsAttributesOfGain1;
        bool suspendsBypassOfSecond;
    };

    const Case cases[] = {
        { "*.*.*.*", true, true, true },
        { "modules.*.bypassed.*", true, false, true },
        { "modules.*.bypassed.0", false, false, false },
        { "modules.Gain1.*.*", true, true, false },
        { "automation.*.*.*", false, false, false },
        { "modules.*", false, false, false },
    };

    // True only if every queue of the sender is suspended. That is why modules.*.bypassed.0
    // expects false: it leaves at least one Bypassed queue running.
    auto isSuspended = [] (library::Processor& p, uint8_t sender)
    {
        bool all = true;

        for (int q = 0; q < numQueues; ++q)
            all = all && p.getSlotSender (sender)->getQueueAt (q).getState() == Suspended;

        return all;
    };

    for (const auto& c : cases)
    {
        DispatchPath path (c.path);
        root.setState (path, Suspended);

        EXPECT_EQ (isSuspended (module, library::Processor::Bypassed), c.suspendsBypassOfGain1) << c.path;
        EXPECT_EQ (isSuspended (module, library::Processor::Attributes), c.suspendsAttributesOfGain1) << c.path;
        EXPECT_EQ (isSuspended (second, library::Processor::Bypassed), c.suspendsBypassOfSecond) << c.path;

        // A default path reaches everything, which undoes this case before the next one starts.
        root.setState (DispatchPath(), Running);
    }
}

TEST_F (Fixture, AfterShutdownOnlySynchronousSendsAreDelivered)
{
    Recorder sync (root), async (root);
    sync.registerSlots (module, library::Processor::OtherChange, sendNotificationSync);
    async.registerSlots (module, library::Processor::OtherChange, sendNotificationAsync);

    // Shutdown stops the delivery on ticks, while synchronous sends still run in the caller.
    root.setState (DispatchPath(), Shutdown);
    EXPECT_EQ (root.getState(), Shutdown);

    auto* sender = module.getSlotSender (library::Processor::OtherChange);
    sender->sendChange (1, sendNotificationSync);
    EXPECT_EQ (sync.events.size(), 1u);

    sender->sendChange (2, sendNotificationAsync);
    ASSERT_TRUE (tick());
    EXPECT_TRUE (async.events.empty());
    // Slot 1 is in the asynchronous set because the synchronous send marked it as well, and slot 2
    // comes from the asynchronous send: 0b010 | 0b100.
    EXPECT_EQ (sender->getPending (sendNotificationAsync).toMask(), 0b110u) << "pending sets are kept";
}

TEST_F (Fixture, ARegistrationPastTheTableIsRefusedLoudly)
{
    Recorder r (root);
    auto* sender = module.getSlotSender (library::Processor::OtherChange);

    // Fills the table exactly, with the slot masks cycling through slots 0 to 4.
    for (int i = 0; i < Listener::maxRegistrations; ++i)
        r.registerSlots (module, library::Processor::OtherChange, sendNotificationSync, 1u << (i % 5));

    EXPECT_EQ (r.getNumRegistrations(), Listener::maxRegistrations);
    // The refused call throws and leaves the table as it was, which the count on the next line
    // confirms.
    EXPECT_THROW (r.registerSlots (module, library::Processor::OtherChange, sendNotificationSync), std::length_error);
    EXPECT_EQ (r.getNumRegistrations(), Listener::maxRegistrations);
    // The queue connects a listener once, however many registrations that listener holds; the
    // registrations are matched afterwards.
    EXPECT_EQ (sender->getQueue (sendNotificationSync).getNumListeners(), 1u) << "one connection per queue";

    // The table still works: each stored registration for slot 4 is served once.
    sender->sendChange (4, sendNotificationSync);
    // Slot 4 belongs to i = 4, 9, 14 and so on, which is maxRegistrations / 5 entries, and the
    // integer division is right for any table size.
    EXPECT_EQ (r.events.size(), size_t (Listener::maxRegistrations / 5));
}

// Covers both orders of loss with changes still pending: a listener that dies before its source,
// and a source that dies before its listener.
TEST_F (Fixture, DeadListenersAndDeletedSourcesGetNothing)
{
    int calls = 0;
    auto bypass = std::make_unique<library::ProcessorHandler::BypassListener> (
        root, nullptr, [&] (library::Processor*, bool) { ++calls; });
    Recorder survivor (root);

    // Held by a unique_ptr so that the test can delete it while its change still waits for the
    // tick.
    auto doomed = std::make_unique<library::Processor> (handler, &owner, HashedCharPtr ("Doomed"));
    survivor.registerSlots (*doomed, library::Processor::Bypassed, sendNotificationAsync);
    doomed->addBypassListener (*bypass, sendNotificationAsync);
    // The listener is also attached to module, which outlives it, so module's queue has to forget
    // a dead listener.
    module.addBypassListener (*bypass, sendNotificationAsync);

    // Both changes must be pending before the two deletions; otherwise the tick would have nothing
    // that could reach a stale pointer.
    doomed->setBypassed (true, sendNotificationAsync);
    module.setBypassed (true, sendNotificationAsync);
    bypass.reset();
    doomed.reset();

    // Deleting a processor removes it from its handler, which leaves only module.
    EXPECT_EQ (handler.getNumSources(), 1);
    ASSERT_TRUE (tick());
    EXPECT_EQ (calls, 0);
    EXPECT_TRUE (survivor.events.empty());
}

TEST_F (Fixture, ChangesSentFromSeveralThreadsAreAllDeliveredOnTheMessageThread)
{
    constexpr int numThreads = 5; // four workers and an audio-thread stand-in
    constexpr int perThread = 12;
    // Sixty attributes are more than one 32-bit slot mask can hold, so the indices go beyond a
    // single set.
    module.setNumAttributes (numThreads * perThread);

    // A plain vector is enough: the callback writes it on the message thread, and it is read there
    // after the workers have joined.
    std::vector<int> seen (numThreads * perThread, 0);
    // Atomic because a synchronous callback runs on the sending thread, here a worker.
    std::atomic<int> syncCalls{ 0 };
    const auto messageThread = std::this_thread::get_id();
    bool deliveredOffMessageThread = false;

    library::ProcessorHandler::AttributeListener attributes (root, nullptr,
                                                             [&] (library::Processor*, uint16_t index)
                                                             {
                                                                 // The flag only ever turns on, so one delivery on a
                                                                 // wrong thread is remembered to the end.
                                                                 deliveredOffMessageThread |=
                                                                     std::this_thread::get_id() != messageThread;
                                                                 ++seen[index];
                                                             });

    library::ProcessorHandler::OtherChangeListener others (root, nullptr, [&] (library::Processor*) { ++syncCalls; });
    others.registerAt (module, 0, sendNotificationSync);

    std::vector<uint16_t> all;

    for (int i = 0; i < numThreads * perThread; ++i)
        all.push_back (static_cast<uint16_t> (i));

    module.addAttributeListener (attributes, all.data(), static_cast<int> (all.size()), sendNotificationAsync);

    // Holds all threads back until the last one exists, so that their sends really overlap.
    std::atomic<bool> go{ false };
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back (
            [&, t]
            {
                while (!go.load())
                    std::this_thread::yield();

                // Thread t owns twelve indices from t * 12, so thread 4 sends 48 to 59. The 200
                // rounds set the same bits again and again while ticks are clearing them, which is
                // where a change could get lost.
                for (int round = 0; round < 200; ++round)
                    for (int i = 0; i < perThread; ++i)
                        module.sendAttributeChange (static_cast<uint16_t> (t * perThread + i), sendNotificationAsync);

                // One thread alone sends synchronously, and each such send is delivered
                // separately, so the count of exactly 50 can be checked.
                if (t == 0)
                    for (int i = 0; i < 50; ++i)
                        module.getSlotSender (library::Processor::OtherChange)->sendChange (1, sendNotificationSync);
            });
    }

    go = true;

    // Ticks keep running while the threads send.
    vezu::testing::runLoopUntil ([&] { return ticks.ticks.load() >= 3; });

    for (auto& t : threads)
        t.join();

    // Ticks may have ended before the last sends, so one more after the joins delivers what is
    // still marked.
    ASSERT_TRUE (tick());
    EXPECT_FALSE (deliveredOffMessageThread);
    EXPECT_EQ (syncCalls.load(), 50);

    // Merging makes the exact number of deliveries depend on timing, so each attribute must have
    // arrived at least once and no more is asked.
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_GE (seen[i], 1) << "attribute " << i;

    auto* block0 = module.getSlotSender (library::Processor::Attributes);
    EXPECT_TRUE (block0->getPending (sendNotificationAsync).isEmpty()) << "nothing is left behind";
}

} // namespace
} // namespace vezu::dispatch::testing
