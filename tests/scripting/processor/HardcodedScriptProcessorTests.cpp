// The compiled MIDI processors' frame: what the factory creates, the dispatch of events to the
// callbacks (timer slots, thrown texts) and the restore that runs onInit again and sends every
// control once.

#include "scripting/processor/HardcodedTestSupport.h"

#include "scripting/content/ScriptSlider.h"

#include <map>

namespace vezu::test
{
namespace
{
/** A knob and a button; counts the callbacks it receives. */
class CountingProcessor final : public HardcodedScriptProcessor
{
public:
    using HardcodedScriptProcessor::HardcodedScriptProcessor;

    juce::Identifier getType() const override { return "Counting"; }
    juce::String getDescription() const override { return {}; }

    void onInit() override
    {
        // Counted so that a test can tell a restore that runs onInit again from one that only sets
        // values.
        ++numInits;
        // The order of the calls gives the indexes the tests use: Knob is 0 and Button is 1.
        addComponent ("ScriptSlider", "Knob", 0, 0);
        addComponent ("ScriptButton", "Button", 0, 50);
    }

    void onNoteOn() override
    {
        // Thrown before the note is added, so 13 never appears in notes and a test can see that
        // the callback ended here.
        if (getEvent()->getNoteNumber() == 13)
            throw juce::String ("unlucky");

        notes.add (getEvent()->getNoteNumber());
    }

    void onTimer (int offset) override { timerOffsets.add (offset); }
    // Keeps every value in order of arrival, so a control that is sent twice shows as an array of
    // size 2.
    void onControl (ScriptComponent* c, const juce::var& v) override { controls[c->getName().toString()].add (v); }

    int numInits = 0;
    juce::Array<int> notes, timerOffsets;
    // Looking up a control that was never sent creates an empty array, so a test's size check
    // fails cleanly instead of reading an element that is not there.
    std::map<juce::String, juce::Array<juce::var>> controls;
};

struct FrameFixture : HardcodedFixture
{
    std::unique_ptr<CountingProcessor> make()
    {
        // The factory does not know this class, so the fixture does by hand what it needs:
        // initialise() runs onInit for the first time, then the root chain becomes the owner.
        auto p = std::make_unique<CountingProcessor> (mc.controller(), "Counting", &mc.root());
        p->initialise();
        p->setOwnerSynth (&mc.root());
        return p;
    }
};
} // namespace

TEST_F (HardcodedFixture, TheFactoryCreatesTheEightTypesAtIndexesFourToElevenAndNothingElsewhere)
{
    struct Row
    {
        int index;
        const char* type;
        const char* name;
        const char* description;
    };

    const Row rows[] = {
        { 4, "LegatoWithRetrigger", "Legato with Retrigger",
          "Enables monophonic mode and retriggers the pressed key if there was a key release. " },
        { 5, "CCSwapper", "CC Swapper", "Swaps two control change numbers." },
        { 6, "ReleaseTrigger", "Release Trigger",
          "Allows release trigger functionality with a time variant decrease of the velocity. " },
        { 7, "CC2Note", "MIDI CC to Note Generator", "deprecated" },
        { 8, "ChannelFilter", "MIDI Channel Filter", "Filters messages that do not fit the given channel." },
        { 9, "ChannelSetter", "MIDI Channel Setter", "Changes the MIDI channel of every incoming message." },
        { 10, "MidiMuter", "MidiMuter", "Mutes the incoming note-on messages, but leaves everything else through." },
        { 11, "Arpeggiator", "Arpeggiator", "A arpeggiator module" },
    };

    for (const auto& r : rows)
    {
        // A null result would stop the test here, before the type and the texts are read.
        auto p = create (r.index);
        ASSERT_NE (p, nullptr) << r.index;
        EXPECT_EQ (p->getType().toString(), r.type);
        EXPECT_EQ (p->getName(), r.name);
        EXPECT_EQ (p->getDescription(), r.description);
        // The factory has to hand on the chain it was made for, as a processor queues its events
        // and takes its timer slots there.
        EXPECT_EQ (p->getOwnerSynth(), &mc.root());
    }

    MidiProcessorFactoryType factory (&mc.root());

    // One index just below the list, one just past its end at 11, and one far outside.
    for (const auto index : { -1, 12, 100 })
        EXPECT_EQ (factory.createProcessor (index, "P"), nullptr) << index;

    for (const auto index : { 0, 1, 2, 3 })
    {
        std::unique_ptr<Processor> other (factory.createProcessor (index, "P"));
        // The lower indexes may create something, which the unique_ptr then deletes, or nothing. A
        // cast of null gives null, so both satisfy the check.
        EXPECT_EQ (dynamic_cast<HardcodedScriptProcessor*> (other.get()), nullptr) << index;
    }
}

TEST_F (HardcodedFixture, EveryTypeRestoresItsExportedStateWithoutDuplicatingComponents)
{
    for (int index = 4; index <= 11; ++index)
    {
        // Source and copy get the same id.
        auto p = create (index, "Source");
        auto* content = p->getContent();

        // A value of its own for every numeric control: the middle of its range.
        for (int i = 0; i < content->getNumComponents(); ++i)
        {
            auto* c = content->getComponentByIndex (i);

            if (auto range = c->getValueLimits())
                p->setControlValue (i, (float) std::round (range->getStart() + range->getLength() * 0.5));
            else if (c->getObjectName() == juce::Identifier ("ScriptButton"))
                p->setControlValue (i, 1.0f);
        }

        const auto state = p->exportAsValueTree();
        auto q = create (index, "Source");
        // Counted before the restore, which runs onInit a second time; components added on top of
        // the old ones would double this number.
        const auto numComponents = q->getContent()->getNumComponents();
        q->restoreFromValueTree (state);

        EXPECT_EQ (q->getContent()->getNumComponents(), numComponents) << index;
        // Only the Content child, which holds the controls' values, is compared, and a mismatch
        // prints both whole states.
        EXPECT_TRUE (
            q->exportAsValueTree().getChildWithName ("Content").isEquivalentTo (state.getChildWithName ("Content")))
            << index << "\n"
            << state.toXmlString() << q->exportAsValueTree().toXmlString();
    }
}

TEST_F (FrameFixture, ARestoreRunsOnInitAgainAndSendsEachControlOnce)
{
    auto p = make();
    p->setControlValue (0, 0.25f);
    p->setControlValue (1, 1.0f);
    const auto state = p->exportAsValueTree();

    auto q = make();
    q->restoreFromValueTree (state);

    // Once in make() and once in the restore.
    EXPECT_EQ (q->numInits, 2);
    EXPECT_EQ (q->getContent()->getNumComponents(), 2);
    // Checked before element 0 is read below. The size of 1 also shows that building the
    // components sent nothing by itself, as q turned no control before the restore.
    ASSERT_EQ (q->controls["Knob"].size(), 1);
    ASSERT_EQ (q->controls["Button"].size(), 1);
    EXPECT_DOUBLE_EQ ((double) q->controls["Knob"][0], 0.25);
    EXPECT_TRUE ((bool) q->controls["Button"][0]);
    EXPECT_EQ (q->getParameterIndexForIdentifier ("Button"), 1);
    EXPECT_EQ (q->getParameterIndexForIdentifier ("Missing"), -1);
}

TEST_F (FrameFixture, TimerEventsReachOnlyTheirSlotAndAThrownTextEndsOnlyItsCallback)
{
    auto p = make();
    // The slot has to be known before the events arrive, because it decides which timer event is
    // the processor's own.
    p->setIndex (2);

    auto own = VezuEvent::makeTimerEvent (2, 40);
    auto other = VezuEvent::makeTimerEvent (1, 50);
    // Note 60 comes after the throwing 13 on purpose: it is recorded only if the exception stays
    // inside the frame and the next event is handled as usual.
    const auto out = run (*p, { other, own, noteOn (13), noteOn (60) });

    // A timer event for slot 1 stays alive for whoever owns that slot, while the processor's own
    // event is consumed.
    EXPECT_FALSE (out[0].isIgnored());
    EXPECT_TRUE (out[1].isIgnored());
    // The callback gets the event's time stamp, 40, as its offset; a 50 here would mean that slot
    // 1 had reached it too.
    EXPECT_EQ (p->timerOffsets, juce::Array<int> ({ 40 }));
    EXPECT_EQ (p->notes, juce::Array<int> ({ 60 }));
}

} // namespace vezu::test
