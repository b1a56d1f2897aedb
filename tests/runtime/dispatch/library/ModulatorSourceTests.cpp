// The dispatch source of a modulator: a module's senders and attribute blocks, its own two
// senders at the top of the index range, and its teardown.

#include "../DispatchTestFixture.h"

#include "runtime/dispatch/library/Modulator.h"

namespace vezu::dispatch::testing
{
namespace
{

using ModulatorSource = DispatchFixture;
using library::Modulator;
using library::Processor;

TEST_F (ModulatorSource, OwnSendersSitAboveEveryAttributeBlock)
{
    // Attribute blocks start at sender 3 and hold 32 slots each. 40 attributes fill sender 3 and
    // put 8 slots in sender 4. 8000 make 250 blocks, senders 3 to 252, the last one full. 9000
    // would need 282 blocks, so the count is cut at sender 252.
    const struct
    {
        int numAttributes;
        uint8_t lastAttributeSender;
        int slotsOfLastAttributeSender;
    } cases[] = {
        { 10, Processor::Attributes, 10 },
        { 40, 4, 8 },
        { 8000, 252, 32 },
        { 9000, 252, 32 }, // held below the modulator's own senders
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.numAttributes);
        ModuleOwner o;
        Modulator m (handler, &o, HashedCharPtr ("LFO1"));
        m.setNumAttributes (c.numAttributes);

        // The count is the highest index plus one, not the number of senders that exist. The
        // modulator's own two take 253 and 254, so it is 255 even with ten attributes.
        EXPECT_EQ (m.getNumSlotSenders(), 255);
        ASSERT_NE (m.getSlotSender (c.lastAttributeSender), nullptr);
        EXPECT_EQ (m.getSlotSender (c.lastAttributeSender)->getNumSlots(), c.slotsOfLastAttributeSender);
        EXPECT_EQ (m.getSlotSender (c.lastAttributeSender)->getId().toString(), "attribute");

        // Indexes between the last block and the modulator's own senders read as null. At 252
        // there is no such gap, because the next index is already one of the own senders.
        if (c.lastAttributeSender < 252)
        {
            EXPECT_EQ (m.getSlotSender (static_cast<uint8_t> (c.lastAttributeSender + 1)), nullptr);
        }

        const struct
        {
            uint8_t index;
            const char* id;
            int numSlots;
        } own[] = { { Modulator::Intensity, "intensity", 1 }, { Modulator::OtherModulatorChange, "othermod", 5 } };

        // The own senders must keep their index, id and slot count however many attributes were
        // set before.
        for (const auto& s : own)
        {
            auto* sender = m.getSlotSender (s.index);
            ASSERT_NE (sender, nullptr);
            EXPECT_EQ (sender->getIndex(), s.index);
            EXPECT_EQ (sender->getId().toString(), s.id);
            EXPECT_EQ (sender->getNumSlots(), s.numSlots);
            EXPECT_EQ (sender->getSource(), &m);
        }

        EXPECT_EQ (m.getSlotSender (Processor::Bypassed)->getId().toString(), "bypassed");
    }
}

TEST_F (ModulatorSource, ItsOwnSendersAndItsAttributesReachTheirListeners)
{
    ModuleOwner o;
    Modulator m (handler, &o, HashedCharPtr ("LFO1"));
    // Attribute 39 needs a second block: 39 = 32 + 7, so it is slot 7 of sender 4.
    m.setNumAttributes (40);

    Recorder own (root);
    own.addToSourceQueue (m, Modulator::Intensity, sendNotificationAsync);

    std::vector<int> attributes;
    library::ProcessorHandler::AttributeListener a (root, nullptr,
                                                    [&] (Processor* p, uint16_t i)
                                                    {
                                                        EXPECT_EQ (p, &m);
                                                        attributes.push_back (i);
                                                    });
    // The call takes a pointer and a count, so a single variable serves as an array of one.
    const uint16_t index = 39;
    m.addAttributeListener (a, &index, 1, sendNotificationAsync);

    EXPECT_TRUE (m.getSlotSender (Modulator::Intensity)->sendChange (0, sendNotificationAsync));
    m.sendAttributeChange (39, sendNotificationAsync);
    // One tick has to deliver both changes, although they were sent through different senders.
    ASSERT_TRUE (tick());

    // With 40 attributes the senders end at index 4 and resume at 253. A walk that stopped at the
    // first null sender would never reach the intensity change.
    ASSERT_EQ (own.events.size(), 1u) << "the manager's tick walks up to the modulator's own senders";
    EXPECT_EQ (own.events[0].senderIndex, Modulator::Intensity);
    EXPECT_EQ (attributes, std::vector<int> ({ 39 }));

    // Both listeners are taken off while the modulator is still alive.
    m.removeListener (own, sendNotification);
    m.removeListener (a, sendNotification);
}

TEST_F (ModulatorSource, GoingLeavesTheManagerAndDisconnectsItsOwnListeners)
{
    // The recorder is declared outside the block so that it outlives the modulator and can show
    // whether anything still arrives.
    Recorder r (root);
    // The fixture's own module is already listed with this handler, so the counts are compared
    // relative to this number.
    const int sourcesBefore = handler.getNumSources();

    {
        ModuleOwner o;
        Modulator m (handler, &o, HashedCharPtr ("LFO1"));
        EXPECT_EQ (handler.getNumSources(), sourcesBefore + 1);
        r.addToSourceQueue (m, Modulator::OtherModulatorChange, sendNotificationAsync);
        // No tick runs before the block ends, so this change is still queued when the modulator is
        // destroyed.
        m.getSlotSender (Modulator::OtherModulatorChange)->sendChange (2, sendNotificationAsync);
    }

    EXPECT_EQ (handler.getNumSources(), sourcesBefore);
    // The tick comes after the destruction on purpose: the flush must cope with a source that left
    // with a change pending.
    ASSERT_TRUE (tick());
    EXPECT_TRUE (r.events.empty()) << "a change pending when it went is delivered to no one";
}

} // namespace
} // namespace vezu::dispatch::testing
