// The event data envelope: stored values per note and slot, the default, the glide to a new
// value, the attribute rules and the monophonic mode following the note started last.

#include "modules/modulators/EventDataEnvelope.h"
#include "radedodade/routing/GlobalRoutingManager.h"
#include "support/EnvelopeDriving.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace vezu::test
{
namespace
{

struct EventDataEnvelopeTest : public ::testing::Test, public EnvelopeDriving<EventDataEnvelopeTest>
{
    EventDataEnvelopeTest() { env.prepareToPlay (44100.0, 512); }

    /** The voice plays a note with this event id (no synth here hands it over). */
    void giveVoiceEvent (int voice, uint16_t eventId)
    {
        VezuEvent e (VezuEvent::Type::NoteOn, 60, 100, 1);
        e.setEventId (eventId);
        env.getStateForVoice (voice)->event = e;
    }

    void store (int eventId, int slot, double value) { routing->setEventData (eventId, slot, value); }

    BareModuleHost mc;
    EventDataEnvelope env{ mc.host(), "events", 4, Modulation::GainMode };
    radedodade::routing::GlobalRoutingManager::Ptr routing{ radedodade::routing::GlobalRoutingManager::getOrCreate (
        mc.controller()) };
};

TEST_F (EventDataEnvelopeTest, AttributesFollowTheirRules)
{
    struct Case
    {
        int index;
        float written, read;
    };

    const Case cases[] = {
        { EventDataEnvelope::SlotIndex, 20.0f, 16.0f },         { EventDataEnvelope::SlotIndex, 3.7f, 3.0f },
        { EventDataEnvelope::SlotIndex, std::nanf (""), 0.0f }, { EventDataEnvelope::DefaultValue, 1.5f, 1.0f },
        { EventDataEnvelope::DefaultValue, -0.5f, 0.0f },       { EventDataEnvelope::SmoothingTime, 35.0f, 35.0f },
    };

    for (const auto& c : cases)
    {
        set (c.index, c.written);
        EXPECT_EQ (env.getAttribute (c.index), c.read) << c.index << " " << c.written;
    }

    EXPECT_EQ (env.getDefaultValue (EventDataEnvelope::SmoothingTime), 20.0f);
    EXPECT_EQ (env.getAttribute (EventDataEnvelope::numTotalParameters), 0.0f);
    EXPECT_TRUE (env.isPlaying (3));

    const auto tree = env.exportAsValueTree();
    EventDataEnvelope copy (mc.host(), "copy", 4, Modulation::GainMode);
    copy.restoreFromValueTree (tree);

    for (int i = EventDataEnvelope::SlotIndex; i < EventDataEnvelope::numTotalParameters; ++i)
        EXPECT_EQ (copy.getAttribute (i), env.getAttribute (i)) << i;
}

TEST_F (EventDataEnvelopeTest, StoredValuesOrTheDefault)
{
    set (EventDataEnvelope::DefaultValue, 0.25f);
    set (EventDataEnvelope::SlotIndex, 2.0f);

    // Nothing stored: the default for the whole note.
    giveVoiceEvent (0, 7);
    EXPECT_EQ (env.startVoice (0), 0.25f);
    EXPECT_EQ (block (0, 3), (std::vector<float>{ 0.25f, 0.25f, 0.25f }));

    // Another slot, and an entry another note (7 + 1024) has taken, both read the default.
    store (7, 3, 0.9);
    EXPECT_EQ (block (0, 1)[0], 0.25f);
    store (7 + 1024, 2, 0.9);
    EXPECT_EQ (block (0, 1)[0], 0.25f);

    // Without smoothing a value is taken at the next block.
    store (7, 2, 0.6);
    EXPECT_FLOAT_EQ (block (0, 2)[0], 0.6f);

    // Slot 16 reads slot 0; an event id of 0 never reads stored data.
    set (EventDataEnvelope::SlotIndex, 16.0f);
    store (7, 0, 0.125);
    EXPECT_FLOAT_EQ (block (0, 1)[0], 0.125f);
    giveVoiceEvent (1, 0);
    EXPECT_EQ (env.startVoice (1), 0.25f);
}

TEST_F (EventDataEnvelopeTest, TheEnvelopeHoldsNoReferenceToTheRoutingManager)
{
    const int before = routing->getReferenceCount();

    {
        EventDataEnvelope other{ mc.host(), "more", 4, Modulation::GainMode };
        EXPECT_EQ (routing->getReferenceCount(), before);
    }

    EXPECT_EQ (routing->getReferenceCount(), before);
}

TEST_F (EventDataEnvelopeTest, ANewValueIsReachedLinearlyOverTheSmoothingTime)
{
    set (EventDataEnvelope::SmoothingTime, 20.0f);
    giveVoiceEvent (2, 99);
    store (99, 0, 0.0);
    env.startVoice (2);
    block (2, 2000);

    store (99, 0, 1.0);
    const auto out = block (2, 1000);

    // 20 ms at 44.1 kHz: 882 samples of a straight line, then the value.
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_NEAR (out[441], 0.5f, 1.0e-3f);
    EXPECT_LT (out[881], 1.0f);
    EXPECT_EQ (out[882], 1.0f);
    EXPECT_EQ (out[999], 1.0f);
}

TEST_F (EventDataEnvelopeTest, MonophonicModeFollowsTheNoteStartedLast)
{
    set (EnvelopeModulator::Monophonic, 1.0f);
    set (EventDataEnvelope::DefaultValue, 0.1f);

    giveVoiceEvent (1, 300);
    store (300, 0, 0.75);
    env.startVoice (1);
    EXPECT_FLOAT_EQ (block (-1, 4)[3], 0.75f);

    giveVoiceEvent (3, 301);
    store (301, 0, 0.5);
    env.startVoice (3);
    EXPECT_FLOAT_EQ (block (-1, 4)[3], 0.5f);
}

} // namespace
} // namespace vezu::test
