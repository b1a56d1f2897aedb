// The voice-start modulators: attribute writes read back, note-ons to voice values, the stored
// state and the catalogue's creators; the event-data modulator reads the slots that the global
// routing stores per event id.

#include "modules/modulators/ModulatorModuleTypes.h"
#include "modules/modulators/VoiceStartModulators.h"
#include "processors/factory/FactoryTypes.h"
#include "radedodade/routing/GlobalRoutingManager.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace vezu::test
{
namespace
{

// Builds a note-on on channel 1. The id defaults to 0, which the event-data modulator treats as
// "no event id", so the tests that don't deal with event data can leave it out.
VezuEvent voiceStartModulatorsNoteOn (int note, int velocity, juce::uint16 eventId = 0)
{
    VezuEvent e (VezuEvent::Type::NoteOn, (uint8_t) note, (uint8_t) velocity, 1);
    e.setEventId (eventId);
    return e;
}

/** The value a voice started by the note-on takes. */
float play (VoiceStartModulator& m, const VezuEvent& e)
{
    // The note-on has to come first: startVoice receives no event, so the value it returns for
    // voice 0 rests on what the modulator took from the event just handled.
    m.handleVezuEvent (e);
    return m.startVoice (0);
}

// Gives the table two points, at x 0 and x 1. The tests here read such a table at one of its ends
// or give both ends the same height, so the 0.5 curve value between the points never decides a
// result.
void voiceStartModulatorsSetPoints (SampleLookupTable& t, float y0, float y1)
{
    juce::Array<Table::CurvePoint> points;
    points.add ({ 0.0f, y0, 0.5f });
    points.add ({ 1.0f, y1, 0.5f });
    t.setPoints (points);
}

// Googletest makes a new fixture, and so a new host, for each test. The modulators are locals of
// the test bodies and are therefore destroyed before the host they were built with.
struct VoiceStartModulatorsTest : public ::testing::Test
{
    BareModuleHost mc;
};

TEST_F (VoiceStartModulatorsTest, AttributeWritesReadBack)
{
    VelocityModulator velocity (mc.host(), "v", 4, Modulation::GainMode);
    RandomModulator random (mc.host(), "r", 4, Modulation::GainMode);
    EventDataModulator eventData (mc.host(), "e", 4, Modulation::GainMode);
    ConstantModulator constant (mc.host(), "c", 4, Modulation::GainMode);
    KeyModulator key (mc.host(), "k", 4, Modulation::GainMode);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // The rows run in order on the same five modules, but each row writes the index it then reads,
    // so values left by earlier rows don't matter. For the slots, 5.7 loses its fraction and gives
    // 5, -1 wraps to 255 and 300 wraps to 44; both are above 16 and read 16, while 256 wraps to 0.
    const struct
    {
        Processor* module;
        int index;
        // The comparison with expected is exact. NaN is only ever written and never expected,
        // because NaN compares unequal to itself and such a row could not pass.
        float written, expected;
    } cases[] = {
        // Only exactly 1 switches these two on; decibel mode from 0.5.
        { &velocity, VelocityModulator::Inverted, 0.9f, 0.0f },
        { &velocity, VelocityModulator::Inverted, 1.0f, 1.0f },
        { &velocity, VelocityModulator::UseTable, 2.0f, 0.0f },
        { &velocity, VelocityModulator::UseTable, 1.0f, 1.0f },
        { &velocity, VelocityModulator::DecibelMode, 0.49f, 0.0f },
        { &velocity, VelocityModulator::DecibelMode, 0.5f, 1.0f },
        { &velocity, 7, 1.0f, 0.0f },
        // Anything but 0 switches the random table on, NaN too; unknown indexes read -1.
        { &random, RandomModulator::UseTable, 0.1f, 1.0f },
        { &random, RandomModulator::UseTable, 0.0f, 0.0f },
        { &random, RandomModulator::UseTable, nan, 1.0f },
        { &random, 3, 1.0f, -1.0f },
        // Slots wrap as a byte and stop at 16; unsafe numbers count as 0.
        { &eventData, EventDataModulator::SlotIndex, 5.7f, 5.0f },
        { &eventData, EventDataModulator::SlotIndex, -1.0f, 16.0f },
        { &eventData, EventDataModulator::SlotIndex, -3.0f, 16.0f },
        { &eventData, EventDataModulator::SlotIndex, 256.0f, 0.0f },
        { &eventData, EventDataModulator::SlotIndex, 300.0f, 16.0f },
        { &eventData, EventDataModulator::SlotIndex, 1.0e20f, 0.0f },
        { &eventData, EventDataModulator::SlotIndex, nan, 0.0f },
        { &eventData, EventDataModulator::SlotIndex, inf, 0.0f },
        { &eventData, EventDataModulator::DefaultValue, 2.5f, 1.0f },
        { &eventData, EventDataModulator::DefaultValue, -0.5f, 0.0f },
        { &eventData, EventDataModulator::DefaultValue, 1.0e-40f, 0.0f },
        { &eventData, EventDataModulator::DefaultValue, nan, 0.0f },
        { &eventData, 2, 1.0f, 0.0f },
        { &constant, 0, 1.0f, 0.0f },
        { &key, 0, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        c.module->setAttribute (c.index, c.written, juce::dontSendNotification);
        EXPECT_EQ (c.module->getAttribute (c.index), c.expected)
            << c.module->getType().toString() << " " << c.index << " = " << c.written;
    }

    // Parameter names in index order; the array registers none.
    EXPECT_EQ (velocity.getIdentifierForParameterIndex (2).toString(), "DecibelMode");
    EXPECT_EQ (eventData.getIdentifierForParameterIndex (1).toString(), "DefaultValue");
    // The array modulator takes a note number as its attribute index, as the slider test further
    // down shows, yet it counts no named parameters, so the count must not be used as a bound for
    // its indexes.
    EXPECT_EQ (ArrayModulator (mc.host(), "a", 4, Modulation::GainMode).getNumParameters(), 0);
}

TEST_F (VoiceStartModulatorsTest, NoteOnsGiveVoiceValues)
{
    // Left at its default settings, the modulator is expected to give velocity / 127, so 64 gives
    // about 0.504. The decibel, table and inverted variants are measured against this.
    VelocityModulator plain (mc.host(), "plain", 4, Modulation::GainMode);
    VelocityModulator decibels (mc.host(), "db", 4, Modulation::GainMode);
    decibels.setAttribute (VelocityModulator::DecibelMode, 1.0f, juce::dontSendNotification);
    VelocityModulator invertedDecibels (mc.host(), "idb", 4, Modulation::GainMode);
    invertedDecibels.setAttribute (VelocityModulator::DecibelMode, 1.0f, juce::dontSendNotification);
    invertedDecibels.setAttribute (VelocityModulator::Inverted, 1.0f, juce::dontSendNotification);

    // The table shapes the velocity only while it is used.
    VelocityModulator tabled (mc.host(), "tabled", 4, Modulation::GainMode);
    // The falling table turns the plain result round: velocity 127 reads the right end and gives
    // 0, velocity 0 reads the left end and gives 1. Dereferencing the cast relies on table 0 being
    // a SampleLookupTable.
    voiceStartModulatorsSetPoints (*dynamic_cast<SampleLookupTable*> (tabled.getTable (0)), 1.0f, 0.0f);
    VelocityModulator tableOff (mc.host(), "off", 4, Modulation::GainMode);
    // This modulator gets the same falling table but UseTable is never set on it, so velocity 127
    // must still give 1 and not the table's 0.
    voiceStartModulatorsSetPoints (*dynamic_cast<SampleLookupTable*> (tableOff.getTable (0)), 1.0f, 0.0f);
    tabled.setAttribute (VelocityModulator::UseTable, 1.0f, juce::dontSendNotification);

    KeyModulator key (mc.host(), "key", 4, Modulation::GainMode);
    // No switch is set for the key modulator; its table counts from the start. Note 0 reads 0.25
    // and note 127 reads 0.75, and the row with velocity 0 shows that the velocity plays no part.
    voiceStartModulatorsSetPoints (*dynamic_cast<SampleLookupTable*> (key.getTable (0)), 0.25f, 0.75f);

    // The four constants differ in their mode alone and get no other setting. The gain one is
    // expected to give 0, the pitch, pan and offset ones 1.
    ConstantModulator gain (mc.host(), "cg", 4, Modulation::GainMode);
    ConstantModulator pitch (mc.host(), "cp", 4, Modulation::PitchMode);
    ConstantModulator pan (mc.host(), "cpan", 4, Modulation::PanMode);
    ConstantModulator offset (mc.host(), "co", 4, Modulation::OffsetMode);

    ArrayModulator array (mc.host(), "array", 4, Modulation::GainMode);

    // Decibel mode spreads the velocity over 100 dB: 64 / 127 * 100 - 100 is about -49.6 dB, a
    // factor of about 0.0033. By the same formula velocity 0 would give -100 dB, or 0.00001, but
    // its row expects 0 within 0.000001, so the bottom of the range has to be true silence.
    const float db64 = std::pow (10.0f, (64.0f / 127.0f * 100.0f - 100.0f) * 0.05f);

    const struct
    {
        VoiceStartModulator* module;
        int note, velocity;
        float expected;
    } cases[] = {
        { &plain, 60, 64, 64.0f / 127.0f },
        { &plain, 60, 0, 0.0f },
        { &plain, 60, 127, 1.0f },
        { &decibels, 60, 127, 1.0f },
        { &decibels, 60, 0, 0.0f },
        { &decibels, 60, 64, db64 },
        { &invertedDecibels, 60, 127, 0.0f },
        { &tabled, 60, 127, 0.0f },
        { &tabled, 60, 0, 1.0f },
        { &tableOff, 60, 127, 1.0f },
        { &key, 0, 100, 0.25f },
        { &key, 127, 100, 0.75f },
        { &key, 127, 0, 0.75f },
        { &gain, 60, 100, 0.0f },
        { &pitch, 60, 100, 1.0f },
        { &pan, 60, 100, 1.0f },
        { &offset, 60, 100, 1.0f },
        { &array, 0, 100, 1.0f },
        { &array, 60, 100, 1.0f },
        { &array, 127, 100, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (play (*c.module, voiceStartModulatorsNoteOn (c.note, c.velocity)), c.expected, 1.0e-6f)
            << c.module->getId() << " note " << c.note << " velocity " << c.velocity;

    // Note 60 follows its slider; the other notes stay at 1.
    array.setAttribute (60, 0.25f, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (array.getAttribute (60), 0.25f);
    EXPECT_FLOAT_EQ (play (array, voiceStartModulatorsNoteOn (60, 100)), 0.25f);
    EXPECT_FLOAT_EQ (play (array, voiceStartModulatorsNoteOn (61, 100)), 1.0f);

    // The slider that the last note read is the one its editors highlight.
    ASSERT_NE (array.getSliderPack (0), nullptr);
    // The index depends on the order of the notes above: 60 was played first and 61 last. Playing
    // another note before this line would change the expected number.
    EXPECT_EQ (array.getSliderPack (0)->getHighlightedIndex(), 61);
}

TEST_F (VoiceStartModulatorsTest, RandomValuesFollowTheSeedAndTheTable)
{
    // Seeded alike (as two instances made in the same millisecond are), two instances draw the
    // seed's sequence; another seed draws another.
    RandomModulator a (mc.host(), "a", 4, Modulation::GainMode), b (mc.host(), "b", 4, Modulation::GainMode),
        other (mc.host(), "other", 4, Modulation::GainMode);
    // The seeds are set after construction, so they replace whatever the constructors chose and
    // the draws no longer depend on when the test runs.
    a.setSeed (1234);
    b.setSeed (1234);
    other.setSeed (4321);
    // Serves as the expected sequence. The modulator has to draw exactly one nextFloat per
    // note-on; with a second draw per note the two would be out of step from the second pass on.
    juce::Random reference (1234);
    int differing = 0;

    for (int i = 0; i < 16; ++i)
    {
        const float x = play (a, voiceStartModulatorsNoteOn (60, 100));
        // The comparison has no tolerance, since the drawn number must reach the voice unchanged
        // while the table is off.
        EXPECT_EQ (x, reference.nextFloat()) << i;
        EXPECT_EQ (x, play (b, voiceStartModulatorsNoteOn (60, 100))) << i;
        EXPECT_GE (x, 0.0f);
        EXPECT_LT (x, 1.0f);
        // Adds 1 when the differently seeded modulator gives another value. The check after the
        // loop asks for at least one difference, not 16, because single draws of two sequences may
        // coincide.
        differing += play (other, voiceStartModulatorsNoteOn (60, 100)) != x ? 1 : 0;
    }

    EXPECT_GT (differing, 0);

    // A flat table gives its height whatever is drawn.
    voiceStartModulatorsSetPoints (*dynamic_cast<SampleLookupTable*> (a.getTable (0)), 0.3f, 0.3f);
    // The points are set before the table is switched on, and both ends are 0.3, so the expected
    // value doesn't depend on how many numbers were drawn in the loop.
    a.setAttribute (RandomModulator::UseTable, 1.0f, juce::dontSendNotification);
    EXPECT_NEAR (play (a, voiceStartModulatorsNoteOn (60, 100)), 0.3f, 1.0e-6f);
}

TEST_F (VoiceStartModulatorsTest, StoredStateRoundTrips)
{
    VelocityModulator velocity (mc.host(), "v", 4, Modulation::GainMode);
    velocity.setAttribute (VelocityModulator::Inverted, 1.0f, juce::dontSendNotification);
    auto* velocityTable = dynamic_cast<SampleLookupTable*> (velocity.getTable (0));
    voiceStartModulatorsSetPoints (*velocityTable, 0.2f, 0.8f);

    // The table goes into the state only while it is used.
    auto state = velocity.exportAsValueTree();
    // The points were changed above, but UseTable is still 0 here, so even an edited table must
    // stay out of the exported state.
    EXPECT_FALSE (state.hasProperty ("VelocityTableData"));
    EXPECT_EQ ((double) state["Inverted"], 1.0);

    velocity.setAttribute (VelocityModulator::UseTable, 1.0f, juce::dontSendNotification);
    state = velocity.exportAsValueTree();
    ASSERT_TRUE (state.hasProperty ("VelocityTableData"));

    VelocityModulator restored (mc.host(), "v", 4, Modulation::GainMode);
    restored.restoreFromValueTree (state);
    EXPECT_EQ (restored.getAttribute (VelocityModulator::UseTable), 1.0f);
    EXPECT_EQ (restored.getAttribute (VelocityModulator::Inverted), 1.0f);
    EXPECT_EQ (restored.getAttribute (VelocityModulator::DecibelMode), 0.0f);
    // Needs all the restored parts at once: velocity 127 is 1, the stored Inverted makes it 0, and
    // the table's left end gives 0.2. If Inverted were lost on the way, the right end would give
    // 0.8.
    EXPECT_NEAR (play (restored, voiceStartModulatorsNoteOn (60, 127)), 0.2f, 1.0e-6f);

    // A stored table with the table off leaves the table alone.
    state.setProperty ("UseTable", 0.0, nullptr);
    // The tree still carries the table data from the export above while its UseTable is now 0,
    // which is the combination this new modulator has to ignore.
    VelocityModulator untouched (mc.host(), "u", 4, Modulation::GainMode);
    // Comparing the encoded table before and after the restore works without knowing what a new
    // modulator's table looks like.
    const auto before = untouched.getTable (0)->toBase64String();
    untouched.restoreFromValueTree (state);
    EXPECT_EQ (untouched.getTable (0)->toBase64String(), before);

    ArrayModulator array (mc.host(), "a", 4, Modulation::GainMode);
    // Slider 3 belongs to note 3, so one note-on after the restore is enough to show that the
    // slider values travel with the state.
    array.setAttribute (3, 0.5f, juce::dontSendNotification);
    ArrayModulator restoredArray (mc.host(), "a", 4, Modulation::GainMode);
    restoredArray.restoreFromValueTree (array.exportAsValueTree());
    EXPECT_FLOAT_EQ (play (restoredArray, voiceStartModulatorsNoteOn (3, 1)), 0.5f);

    RandomModulator random (mc.host(), "r", 4, Modulation::GainMode);
    random.setAttribute (RandomModulator::UseTable, 1.0f, juce::dontSendNotification);
    RandomModulator restoredRandom (mc.host(), "r", 4, Modulation::GainMode);
    restoredRandom.restoreFromValueTree (random.exportAsValueTree());
    EXPECT_EQ (restoredRandom.getAttribute (RandomModulator::UseTable), 1.0f);

    KeyModulator key (mc.host(), "k", 4, Modulation::GainMode);
    // The key table is stored without any switch being set. It is flat, so the expected value for
    // note 10 is 0.6 wherever that note falls on the curve.
    voiceStartModulatorsSetPoints (*dynamic_cast<SampleLookupTable*> (key.getTable (0)), 0.6f, 0.6f);
    KeyModulator restoredKey (mc.host(), "k", 4, Modulation::GainMode);
    restoredKey.restoreFromValueTree (key.exportAsValueTree());
    EXPECT_NEAR (play (restoredKey, voiceStartModulatorsNoteOn (10, 1)), 0.6f, 1.0e-6f);

    EventDataModulator eventData (mc.host(), "e", 4, Modulation::GainMode);
    eventData.setAttribute (EventDataModulator::SlotIndex, 3.0f, juce::dontSendNotification);
    eventData.setAttribute (EventDataModulator::DefaultValue, 0.75f, juce::dontSendNotification);
    EventDataModulator restoredEventData (mc.host(), "e", 4, Modulation::GainMode);
    restoredEventData.restoreFromValueTree (eventData.exportAsValueTree());
    // Both numbers, 3 and the 0.75 below, have exact float forms, so the round trip can be checked
    // for equality.
    EXPECT_EQ (restoredEventData.getAttribute (EventDataModulator::SlotIndex), 3.0f);
    EXPECT_EQ (restoredEventData.getAttribute (EventDataModulator::DefaultValue), 0.75f);
}

TEST_F (VoiceStartModulatorsTest, TableInputTextsNameWhatTheyRead)
{
    VelocityModulator velocity (mc.host(), "v", 4, Modulation::GainMode);
    KeyModulator key (mc.host(), "k", 4, Modulation::GainMode);
    RandomModulator random (mc.host(), "r", 4, Modulation::GainMode);

    EXPECT_EQ (velocity.getTable (0)->getXValueText (1.0f), ModulationHelpers::getMidiValueText (1.0f));
    // The table's x axis runs from 0 to 1, so a note has to be passed as note / 127; 60 / 127
    // stands for key 60.
    EXPECT_EQ (key.getTable (0)->getXValueText (60.0f / 127.0f), ModulationHelpers::getNoteNameText (60.0f / 127.0f));
    EXPECT_EQ (random.getTable (0)->getXValueText (0.5f), "50%");
}

TEST_F (VoiceStartModulatorsTest, TheFactoriesCreateEveryType)
{
    // The creators must be registered before ProcessorCreators::create is asked for any of the
    // types below.
    registerModulatorModuleTypes();

    VoiceStartModulatorFactoryType voiceStart (4, Modulation::GainMode, nullptr);
    TimeVariantModulatorFactoryType timeVariant (Modulation::GainMode, nullptr);

    const struct
    {
        FactoryType* factory;
        const char* type;
    } cases[] = {
        { &voiceStart, "Constant" },       { &voiceStart, "Velocity" },
        { &voiceStart, "KeyNumber" },      { &voiceStart, "Random" },
        { &voiceStart, "ArrayModulator" }, { &voiceStart, "EventDataModulator" },
        { &timeVariant, "LFO" },           { &timeVariant, "MidiController" },
        { &timeVariant, "PitchWheel" },    { &timeVariant, "MacroModulator" },
    };

    for (const auto& c : cases)
    {
        // An index of -1 means that the factory doesn't list the type. The list and the creator
        // are checked separately, since one could know a name that the other doesn't.
        const auto index = c.factory->getProcessorTypeIndex (c.type);
        ASSERT_NE (index, -1) << c.type;

        // Asks for pitch mode although both factories were built with gain mode, so the mode
        // checked at the end can only come from the values passed here. The unique_ptr takes
        // ownership of the new processor.
        std::unique_ptr<Processor> p (ProcessorCreators::create (c.type, { mc.host(), "m", 4, Modulation::PitchMode }));
        ASSERT_NE (p, nullptr) << c.type;
        EXPECT_EQ (p->getType().toString(), c.type);
        EXPECT_EQ (Modulator::asModulation (p.get())->getMode(), Modulation::PitchMode) << c.type;
    }
}

struct EventDataModulatorTest : public ::testing::Test
{
    BareModuleHost mc;
};

TEST_F (EventDataModulatorTest, EventDataComesFromTheRoutingSlots)
{
    // Registered before the modulator is built, because the modulator's constructor is what brings
    // the routing manager and its event slots into use.
    radedodade::routing::GlobalRoutingManager::registerEventDataStorage();

    // The modulator makes the manager when there is none.
    EventDataModulator m (mc.host(), "e", 4, Modulation::GainMode);
    // Looks the manager up after the modulator was built; the assertion then stops the test before
    // a null manager is used.
    auto manager = radedodade::routing::GlobalRoutingManager::getIfExists (mc.controller());
    ASSERT_NE (manager, nullptr);

    m.setAttribute (EventDataModulator::DefaultValue, 0.4f, juce::dontSendNotification);
    // The three values lie inside, below and above the range 0 to 1. Voices must get them limited:
    // 0.6 stays, -0.5 becomes 0 and 3.0 becomes 1.
    manager->setEventData (7, 0, 0.6);
    manager->setEventData (8, 0, -0.5);
    manager->setEventData (9, 0, 3.0);

    EXPECT_FLOAT_EQ (play (m, voiceStartModulatorsNoteOn (60, 100, 7)), 0.6f);
    EXPECT_FLOAT_EQ (play (m, voiceStartModulatorsNoteOn (60, 100, 8)), 0.0f);
    EXPECT_FLOAT_EQ (play (m, voiceStartModulatorsNoteOn (60, 100, 9)), 1.0f);

    // No event id, an empty slot, or a slot a later event took: the default.
    EXPECT_FLOAT_EQ (play (m, voiceStartModulatorsNoteOn (60, 100, 0)), 0.4f);
    EXPECT_FLOAT_EQ (play (m, voiceStartModulatorsNoteOn (60, 100, 10)), 0.4f);
    // Ids that are 1024 apart share a slot, so event 1031 replaces event 7. Reading event 7 must
    // then give the default 0.4, neither its own lost 0.6 nor the 0.9 that belongs to 1031.
    manager->setEventData (7 + 1024, 0, 0.9);
    EXPECT_FLOAT_EQ (play (m, voiceStartModulatorsNoteOn (60, 100, 7)), 0.4f);

    // Slot 16 addresses slot 0.
    m.setAttribute (EventDataModulator::SlotIndex, 16.0f, juce::dontSendNotification);
    // Event 8 stored -0.5 in slot 0, which is limited to 0. Getting 0 and not the default 0.4
    // proves that slot 0 was read.
    EXPECT_FLOAT_EQ (play (m, voiceStartModulatorsNoteOn (60, 100, 8)), 0.0f);
    m.setAttribute (EventDataModulator::SlotIndex, 2.0f, juce::dontSendNotification);
    // Nothing was ever stored in slot 2, so the same event that had data in slot 0 falls back to
    // the default.
    EXPECT_FLOAT_EQ (play (m, voiceStartModulatorsNoteOn (60, 100, 8)), 0.4f);
}

} // namespace
} // namespace vezu::test
