// The event-data modulator reads the slots that the global routing stores per event id.

#include "modules/modulators/VoiceStartModulators.h"
#include "radedodade/routing/GlobalRoutingManager.h"
#include "support/ControllerFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

VezuEvent noteOn (juce::uint16 eventId)
{
    VezuEvent e (VezuEvent::Type::NoteOn, 60, 100, 1);
    e.setEventId (eventId);
    return e;
}

float play (VoiceStartModulator& m, const VezuEvent& e)
{
    m.handleVezuEvent (e);
    return m.startVoice (0);
}

struct EventDataModulatorTest : public ::testing::Test
{
    BareMainController mc;
};

TEST_F (EventDataModulatorTest, EventDataComesFromTheRoutingSlots)
{
    radedodade::routing::GlobalRoutingManager::registerEventDataStorage();

    // The modulator makes the manager when there is none.
    EventDataModulator m (&mc, "e", 4, Modulation::GainMode);
    auto manager = radedodade::routing::GlobalRoutingManager::getIfExists (&mc);
    ASSERT_NE (manager, nullptr);

    m.setAttribute (EventDataModulator::DefaultValue, 0.4f, juce::dontSendNotification);
    manager->setEventData (7, 0, 0.6);
    manager->setEventData (8, 0, -0.5);
    manager->setEventData (9, 0, 3.0);

    EXPECT_FLOAT_EQ (play (m, noteOn (7)), 0.6f);
    EXPECT_FLOAT_EQ (play (m, noteOn (8)), 0.0f);
    EXPECT_FLOAT_EQ (play (m, noteOn (9)), 1.0f);

    // No event id, an empty slot, or a slot a later event took: the default.
    EXPECT_FLOAT_EQ (play (m, noteOn (0)), 0.4f);
    EXPECT_FLOAT_EQ (play (m, noteOn (10)), 0.4f);
    manager->setEventData (7 + 1024, 0, 0.9);
    EXPECT_FLOAT_EQ (play (m, noteOn (7)), 0.4f);

    // Slot 16 addresses slot 0.
    m.setAttribute (EventDataModulator::SlotIndex, 16.0f, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (play (m, noteOn (8)), 0.0f);
    m.setAttribute (EventDataModulator::SlotIndex, 2.0f, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (play (m, noteOn (8)), 0.4f);
}

} // namespace
} // namespace vezu::test
