// The dispatch source of a module: sender layout, attribute addressing, bypass, renaming and
// the three listener kinds.

#include "../DispatchTestFixture.h"

namespace vezu::dispatch::testing
{
namespace
{

using ProcessorSource = DispatchFixture;
using library::Processor;
using Handler = library::ProcessorHandler;

// Senders 0 to 2 are fixed and attribute blocks follow from sender 3, one for each started 32. 65
// attributes need three blocks, senders 3 to 5, which makes six senders with a single slot in the
// last.
TEST_F (ProcessorSource, AttributeSendersCoverEveryStartedBlockOf32)
{
    struct Case
    {
        int numAttributes;
        int numSenders;
        int slotsOfBlock0;
        int slotsOfLastSender;
    };

    // With no attributes the first block still exists and has zero slots, so the count never falls
    // below four. Exactly 32 or 64 attributes open no further block.
    const Case cases[] = {
        { 0, 4, 0, 0 }, { 31, 4, 31, 31 }, { 32, 4, 32, 32 }, { 40, 5, 32, 8 }, { 64, 5, 32, 32 }, { 65, 6, 32, 1 },
    };

    for (const auto& c : cases)
    {
        ModuleOwner o;
        Processor p (handler, &o, HashedCharPtr ("P"));
        p.setNumAttributes (c.numAttributes);

        EXPECT_EQ (p.getNumSlotSenders(), c.numSenders) << c.numAttributes;
        EXPECT_EQ (p.getSlotSender (Processor::Attributes)->getNumSlots(), c.slotsOfBlock0) << c.numAttributes;
        EXPECT_EQ (p.getSlotSender (static_cast<uint8_t> (c.numSenders - 1))->getNumSlots(), c.slotsOfLastSender)
            << c.numAttributes;
        // The index just past the last sender gives null and does not throw.
        EXPECT_EQ (p.getSlotSender (static_cast<uint8_t> (c.numSenders)), nullptr);
    }

    EXPECT_EQ (module.getSlotSender (Processor::NameAndColour)->getNumSlots(), 2);
    EXPECT_EQ (module.getSlotSender (Processor::Bypassed)->getNumSlots(), 1);
    EXPECT_EQ (module.getSlotSender (Processor::OtherChange)->getNumSlots(), 5);
    EXPECT_EQ (module.getSlotSender (Processor::OtherChange)->getId().toString(), "other");

    // Going from 40 to 10 keeps sender 4, so code that counts senders must not expect them to
    // shrink with the attributes.
    module.setNumAttributes (40);
    module.setNumAttributes (10);
    EXPECT_EQ (module.getNumSlotSenders(), 5) << "a smaller count removes nothing";
}

// An attribute index splits into sender 3 + index / 32 and slot index % 32. Index 39 is therefore
// slot 7 of sender 4.
TEST_F (ProcessorSource, AttributeIndexesMapToSenderAndSlot)
{
    module.setNumAttributes (40);
    std::vector<int> heard;
    Handler::AttributeListener l (root, nullptr,
                                  [&] (Processor* p, uint16_t i)
                                  {
                                      EXPECT_EQ (p, &module);
                                      heard.push_back (i);
                                  });

    // With 40 attributes the valid indexes end at 39. The 40 in this list is passed over without
    // an error, and the indexes around it are still registered.
    const uint16_t indexes[] = { 39, 40, 0 };
    module.addAttributeListener (l, indexes, 3, sendNotificationSync);

    module.sendAttributeChange (39, sendNotificationSync);
    // A synchronous send also marks the slot for the asynchronous queue, so listeners there hear
    // of the change at a later tick.
    EXPECT_TRUE (module.getSlotSender (4)->getPending (sendNotificationAsync).isSet (7));
    module.sendAttributeChange (40, sendNotificationSync);  // no such attribute
    // Index 300 would fall to sender 3 + 9 = 12, which does not exist; the call has to do nothing.
    module.sendAttributeChange (300, sendNotificationSync); // no such block
    module.sendAttributeChange (0, dontSendNotification);   // nothing is sent

    EXPECT_EQ (heard, std::vector<int> ({ 39 }));
}

TEST_F (ProcessorSource, SeveralIndexesRegisterOncePerSenderAndHearOnlyTheirOwn)
{
    // 41 attributes make index 40 valid, as slot 8 of sender 4. It shares its slot number with
    // attribute 8 in sender 3, which the listener must not confuse with it.
    module.setNumAttributes (41);
    std::vector<int> heard;
    Handler::AttributeListener l (root, nullptr, [&] (Processor*, uint16_t i) { heard.push_back (i); });

    // Indexes may come unsorted and repeated. 5, 3 and 5 collapse into one slot set for the first
    // block, and 40 stays alone in the second.
    const uint16_t indexes[] = { 5, 3, 40, 5 };
    module.addAttributeListener (l, indexes, 4, sendNotificationAsync);
    EXPECT_EQ (l.getNumRegistrations(), 2) << "a slot set at sender 3 and a single slot at sender 4";

    for (uint16_t i : { 3, 4, 5, 8, 40 })
        module.sendAttributeChange (i, sendNotificationAsync);

    ASSERT_TRUE (tick());
    // Calls come in ascending index order, not in the order of registration.
    EXPECT_EQ (heard, std::vector<int> ({ 3, 5, 40 })) << "attribute 4 shares the event but was not asked for; "
                                                          "slot 8 of block 0 is not slot 8 of block 1";

    module.removeAttributeListener (l);
    EXPECT_EQ (l.getNumRegistrations(), 0);
    // Sending once more after the removal shows that nothing is delivered any longer; the count of
    // three is left from before.
    module.sendAttributeChange (3, sendNotificationAsync);
    ASSERT_TRUE (tick());
    EXPECT_EQ (heard.size(), 3u);
}

TEST_F (ProcessorSource, BypassIsSentOnlyWhenItChanges)
{
    std::vector<bool> sync, async;
    Handler::BypassListener s (root, nullptr, [&] (Processor*, bool b) { sync.push_back (b); });
    Handler::BypassListener a (root, nullptr, [&] (Processor*, bool b) { async.push_back (b); });
    module.addBypassListener (s, sendNotificationSync);
    module.addBypassListener (a, sendNotificationAsync);

    module.setBypassed (true, sendNotificationSync);
    // The state is already true, so this second call sends nothing and the listener has one entry.
    module.setBypassed (true, sendNotificationSync);
    EXPECT_EQ (sync, std::vector<bool> ({ true }));
    EXPECT_TRUE (module.isBypassed());

    // The new state is stored at once, but no synchronous listener is called. The asynchronous one
    // still has an event waiting from the first change and will read false when it runs.
    module.setBypassed (false, dontSendNotification);
    EXPECT_EQ (sync.size(), 1u) << "not at once";

    ASSERT_TRUE (tick());
    EXPECT_EQ (async, std::vector<bool> ({ false })) << "both changes coalesce; the listener reads the current state";
}

TEST_F (ProcessorSource, RenamingTellsSynchronousListenersBeforeItReturns)
{
    Recorder r (root);
    r.addToSourceQueue (module, Processor::NameAndColour, sendNotificationSync);

    // The name comes from a temporary string and must still be readable after this statement, when
    // that string has gone.
    module.setId (HashedCharPtr (juce::String ("Renamed")));
    EXPECT_EQ (r.events.size(), 1u);
    EXPECT_EQ (module.getDispatchId().toString(), "Renamed");
    // The second path token is compared with the current id, so after renaming the old name no
    // longer finds the module.
    EXPECT_TRUE (module.matchesPath (DispatchPath ("modules.Renamed.*.*")));
    EXPECT_FALSE (module.matchesPath (DispatchPath ("modules.Gain1.*.*")));

    module.sendColourChange();
    EXPECT_EQ (r.events.size(), 1u) << "the colour is asynchronous";
    // Slot 1 of this sender stands for the colour. The change waits in the asynchronous queue, so
    // the synchronous recorder keeps its single event.
    EXPECT_TRUE (module.getSlotSender (Processor::NameAndColour)->getPending (sendNotificationAsync).isSet (1));
}

TEST_F (ProcessorSource, OtherChangeListenersWaitForTheirSlot)
{
    struct Case
    {
        uint8_t waited;
        uint8_t sent;
        bool heard;
    };

    // A listener hears only the slot it waits for, so one waiting for 2 ignores 3. Slot 0 is the
    // exception: a listener waiting there is also called for slot 4.
    for (auto c : { Case{ 2, 3, false }, Case{ 2, 2, true }, Case{ 0, 4, true } })
    {
        int calls = 0;
        Handler::OtherChangeListener l (root, nullptr,
                                        [&] (Processor* p)
                                        {
                                            EXPECT_EQ (p, &module);
                                            ++calls;
                                        });
        l.registerAt (module, c.waited, sendNotificationAsync);

        module.getSlotSender (Processor::OtherChange)->sendChange (c.sent, sendNotificationAsync);
        // The tick must pass in the silent case too, otherwise zero calls would prove nothing.
        ASSERT_TRUE (tick());
        EXPECT_EQ (calls, c.heard ? 1 : 0) << int (c.waited) << " / " << int (c.sent);

        // The listener is local to this pass and is taken off the module before it goes.
        module.removeListener (l, sendNotification);
    }

    Handler::OtherChangeListener outOfRange (root, nullptr, [] (Processor*) {});
    // 40 is beyond the range of a slot set, so the registration throws, and it must leave no
    // half-made registration behind.
    EXPECT_THROW (outOfRange.registerAt (module, 40, sendNotificationAsync), std::out_of_range);
    EXPECT_EQ (outOfRange.getNumRegistrations(), 0);
}

TEST_F (ProcessorSource, AMissingFunctionThrowsWhenACallIsDue)
{
    // Neither the constructor nor the registration objects to the missing callback. The error
    // appears when a change calls it, and with a synchronous listener it reaches the caller of
    // setBypassed.
    Handler::BypassListener l (root, nullptr);
    module.addBypassListener (l, sendNotificationSync);
    EXPECT_THROW (module.setBypassed (true, sendNotificationSync), std::bad_function_call);
}

} // namespace
} // namespace vezu::dispatch::testing
