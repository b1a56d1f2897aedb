// The Synth object's generated events: what a script MIDI processor queues in its owner synth's
// MIDI chain (type, id, timestamp, start offset), the checks that refuse a call, held fade
// times, attached notes and the timer of the owner synth or the message thread.

#include "engine/CodeHandler.h"
#include "engine/EngineTestSupport.h"
#include "modules/effects/GainEffect.h"
#include "processors/effects/EffectProcessorChain.h"
#include "scripting/api/ScriptingModuleReferences.h"
#include "processors/midi/MidiProcessorChain.h"
#include "scripting/api/ScriptingSynth.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ControllerFixtures.h"

namespace vezu::test
{
namespace
{
using Type = VezuEvent::Type;

// Runs small scripts in a MIDI processor owned by the root synth and checks what their Synth calls
// leave behind: events waiting in the synth's MIDI chain, return values and console messages.
// SynthFixture connects the owner and prepares the module, compile wraps a test's text in the
// callbacks, eval makes single calls, and queued copies the pending events without removing them.
// AsAudioThread registers an audio thread for the length of a scope, for the test that processes
// an event on another thread.
struct AsAudioThread
{
    // Needs a named object: an unnamed temporary would be destroyed, and the thread unregistered,
    // at the end of its statement.
    explicit AsAudioThread (MainController& m) : mc (m) { mc.getKillStateHandler().registerAudioThread(); }
    ~AsAudioThread() { mc.getKillStateHandler().unregisterAudioThread(); }
    MainController& mc;
};

struct SynthFixture : ::testing::Test
{
    SynthFixture()
    {
        // The generated events go into this synth's chain, which is where queued looks for them,
        // so the owner is set before any script runs.
        module.setOwnerSynth (&mc.root());
        module.prepareToPlay (48000.0, 512);
    }

    // The texts are pasted in as whole callback bodies. Variables that a test reads back through
    // eval have to be declared in onInit, since that makes them global.
    void compile (const juce::String& onInit, const juce::String& onNoteOn = {}, const juce::String& onTimer = {})
    {
        ASSERT_TRUE (module.splitScriptIntoCallbacks (onInit + "\nfunction onNoteOn()\n{\n" + onNoteOn +
                                                      "\n}\nfunction onNoteOff()\n{\n}\n"
                                                      "function onController()\n{\n}\nfunction onTimer()\n{\n" +
                                                      onTimer + "\n}\nfunction onControl(number, value)\n{\n}\n"));
        module.compileScript();
        ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
    }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    // Returns copies, so a list stays as it was when later calls queue more; ask again to see the
    // new events.
    std::vector<VezuEvent> queued()
    {
        std::vector<VezuEvent> list;
        VezuEventList::Iterator it (mc.root().getMidiProcessorChain()->getFutureEvents());

        while (auto* e = it.getNextEventPointer())
            list.push_back (*e);

        return list;
    }

    ScriptingApi::Synth& synth() { return *module.getSynthObject(); }

    RootChainController mc;
    JavascriptMidiProcessor module{ &mc, "Script" };
};
} // namespace

TEST_F (SynthFixture, NoteOnsInAMidiCallbackCountFromTheEventAndKeepTheLowBitsOfTheirStartOffset)
{
    // The second call has no delay argument and takes the event's own time, so both notes end up
    // at 100.
    compile ("var a = 0; var b = 0;", "a = Synth.addNoteOn(1, 60, 100, 300);\n"
                                      "b = Synth.playNoteWithStartOffset(1, 60, 100, 70000);");

    runOnOtherThread (
        [this]
        {
            const AsAudioThread audio (mc);
            VezuEvent e (Type::NoteOn, 64, 90, 1);
            e.setTimeStamp (100);
            module.processEvent (e);
        });

    const auto events = queued();
    ASSERT_EQ (events.size(), 2u);

    for (const auto& e : events)
    {
        EXPECT_TRUE (e.isNoteOn());
        EXPECT_TRUE (e.isArtificial());
        EXPECT_EQ (e.getTimeStamp(), 100u); // 300 - one block (not below 0) + the event's 100
    }

    // Both notes have the same timestamp, so the test does not rely on their order but finds the
    // first by the id its call returned; the other one is then b.
    const auto& a = (int) events[0].getEventId() == (int) eval ("a") ? events[0] : events[1];
    const auto& b = &a == &events[0] ? events[1] : events[0];
    EXPECT_EQ ((int) a.getEventId(), (int) eval ("a"));
    EXPECT_EQ ((int) b.getEventId(), (int) eval ("b"));
    EXPECT_EQ (a.getStartOffset(), 0);
    // 70000 - 65536 = 4464.
    EXPECT_EQ (b.getStartOffset(), 4464); // 70000 in 16 bits
    EXPECT_TRUE (synth().isArtificialEventActive ((int) events[0].getEventId()));
}

TEST_F (SynthFixture, CallsWithArgumentsOutOfRangeQueueNothing)
{
    compile ("");

    struct Case
    {
        const char* call;
        int result;
    };

    // One argument is out of range in each row: channel, note, velocity or delay. The last two
    // rows show that playNote and playNoteWithStartOffset refuse velocity 0, which addNoteOn
    // accepts further down.
    const Case cases[] = {
        { "Synth.addNoteOn(0, 60, 100, 0)", -1 },
        { "Synth.addNoteOn(17, 60, 100, 0)", -1 },
        { "Synth.addNoteOn(1, 128, 100, 0)", -1 },
        { "Synth.addNoteOn(1, 60, 128, 0)", -1 },
        { "Synth.addNoteOn(1, 60, 100, -1)", -1 },
        { "Synth.playNote(60, 0)", -1 },
        { "Synth.playNoteWithStartOffset(1, 60, 0, 5)", -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ ((int) eval (c.call), c.result) << c.call;

    // The results of these calls are not compared; the queue shows that they were refused. The
    // controller values are each one past their limit: 128 for an ordinary controller, 16384 for
    // number 128, which is the pitch bend.
    eval ("Synth.addNoteOff(0, 60, 0)");
    eval ("Synth.addController(1, 1, 128, 0)");
    eval ("Synth.addController(1, 128, 16384, 0)");
    eval ("Synth.addVolumeFade(0, 100, -6)");
    eval ("Synth.addPitchFade(5, -1, 1, 0)");
    // Also covers the table above: a call that returned -1 but still queued its note would be
    // caught here.
    EXPECT_TRUE (queued().empty());

    // Velocity 0 is passed on by addNoteOn.
    EXPECT_GE ((int) eval ("Synth.addNoteOn(1, 60, 0, 0)"), 0);
    EXPECT_EQ (queued().size(), 1u);
}

TEST_F (SynthFixture, FadeTimesAboveFourteenBitsAreHeldNotWrapped)
{
    compile ("");
    // Fourteen bits hold at most 16383, so 20000 would wrap to 20000 - 16384 = 3616, a much
    // shorter fade than asked for. It is held at the maximum instead, while 300 passes unchanged.
    eval ("Synth.addVolumeFade(5, 20000, -6)");
    eval ("Synth.addPitchFade(5, 20000, 2, 0)");
    eval ("Synth.addVolumeFade(5, 300, -6)");

    const auto events = queued();
    ASSERT_EQ (events.size(), 3u);
    EXPECT_TRUE (events[0].isVolumeFade());
    EXPECT_EQ (events[0].getFadeTime(), ScriptingApi::Synth::maxFadeTimeMs);
    EXPECT_TRUE (events[1].isPitchFade());
    EXPECT_EQ (events[1].getFadeTime(), ScriptingApi::Synth::maxFadeTimeMs);
    EXPECT_EQ (events[2].getFadeTime(), 300);
    EXPECT_EQ (events[0].getGain(), -6);
}

TEST_F (SynthFixture, NoteOffsFindTheirNoteAndControllersKeepTheirKinds)
{
    compile ("");
    // The note-on gets a delay of 10 so that it sorts behind everything queued after it.
    const auto id = (int) eval ("Synth.addNoteOn(3, 62, 100, 10)");
    eval ("Synth.addNoteOff(3, 62, 0)"); // at least one sample after the current event
    eval ("Synth.addController(2, 128, 8192, 4)");
    eval ("Synth.addController(2, 129, 50, 4)");
    eval ("Synth.addController(2, 7, 99, 4)");

    // The list is ordered by time, not by call: the note-off at 1, the three controllers at 4 in
    // the order they were made, the note-on at 10.
    auto events = queued();
    ASSERT_EQ (events.size(), 5u);
    EXPECT_TRUE (events[0].isNoteOff());
    // The script gave only channel and note number; the id shows that the note-off was matched to
    // the note-on queued before it.
    EXPECT_EQ ((int) events[0].getEventId(), id);
    EXPECT_EQ (events[0].getTimeStamp(), 1u);
    EXPECT_TRUE (events[1].isPitchBend());
    // Controller numbers 128 and 129 are not MIDI controllers but stand for pitch bend and
    // aftertouch; 7 stays an ordinary one.
    EXPECT_TRUE (events[2].isAftertouch());
    EXPECT_TRUE (events[3].isController());
    EXPECT_EQ (events[3].getValue(), 99);
    EXPECT_TRUE (events[4].isNoteOn());

    // A note-off by id takes the stored note-on out of the table.
    eval ("Synth.noteOffDelayedByEventId(" + juce::String (id) + ", 20)");
    EXPECT_FALSE (synth().isArtificialEventActive (id));
    events = queued();
    EXPECT_EQ (events.size(), 6u);
}

TEST_F (SynthFixture, AttachedNotesNeedTheSwitchAndFifteenFitPerNote)
{
    compile ("");
    EXPECT_FALSE ((bool) eval ("Synth.attachNote(1, 2)"));

    eval ("Synth.setFixNoteOnAfterNoteOff(true)");
    int accepted = 0;

    // Sixteen different ids are offered to note 1, one more than fit, so the last must be refused.
    for (int i = 0; i < 16; ++i)
        accepted += (bool) eval ("Synth.attachNote(1, " + juce::String (100 + i) + ")") ? 1 : 0;

    EXPECT_EQ (accepted, 15);
    eval ("Synth.setFixNoteOnAfterNoteOff(true)"); // a new, empty table
    EXPECT_TRUE ((bool) eval ("Synth.attachNote(1, 2)"));
}

TEST_F (SynthFixture, TheTimerRunsOnTheOwnerSynthOrOnTheMessageThreadWhenDeferred)
{
    compile ("var ticks = 0;", {}, "ticks++;");

    eval ("Synth.startTimer(0.25)");
    EXPECT_TRUE ((bool) eval ("Synth.isTimerRunning()"));
    EXPECT_DOUBLE_EQ ((double) eval ("Synth.getTimerInterval()"), 0.25);
    eval ("Synth.stopTimer()");
    EXPECT_FALSE ((bool) eval ("Synth.isTimerRunning()"));

    eval ("Synth.deferCallbacks(true)");
    // A different interval from the one above, so a value left over from the first timer could not
    // pass for this one.
    eval ("Synth.startTimer(0.5)");
    EXPECT_DOUBLE_EQ ((double) eval ("Synth.getTimerInterval()"), 0.5);
    EXPECT_TRUE ((bool) eval ("Synth.isTimerRunning()"));
    eval ("Synth.stopTimer()");
    EXPECT_DOUBLE_EQ ((double) eval ("Synth.getTimerInterval()"), 0.0);
}

TEST_F (SynthFixture, KeyStateAndLegato)
{
    compile ("");
    // The answer is true with no key held, false with one and true again with two, so it cannot be
    // read as "two keys are down".
    EXPECT_TRUE ((bool) eval ("Synth.isLegatoInterval()")); // no key held

    VezuEvent on (Type::NoteOn, 60, 100, 1);
    module.processEvent (on);
    EXPECT_FALSE ((bool) eval ("Synth.isLegatoInterval()"));
    EXPECT_TRUE ((bool) eval ("Synth.isKeyDown(60)"));
    EXPECT_EQ ((int) eval ("Synth.getNumPressedKeys()"), 1);

    VezuEvent second (Type::NoteOn, 64, 100, 1);
    module.processEvent (second);
    EXPECT_TRUE ((bool) eval ("Synth.isLegatoInterval()"));
}

TEST_F (SynthFixture, ModuleReferencesAreFoundInOnInitOnlyAndListedInTreeOrder)
{
    // Added before compile, because onInit looks them up. The order of the names is the order
    // expected from getIdList below.
    for (const auto* id : { "Input", "Gain 2", "Output" })
        mc.root().getEffectChain()->getHandler()->add (new GainEffect (&mc, id), nullptr);

    juce::StringArray reports;
    // Installed before compile so that the report about the missing effect is caught. The lambda
    // holds reports by reference, so messages must be delivered while this test is still running.
    mc.getConsoleHandler().setMessageHandler (
        [&] (int level, EngineModule*, const juce::String& t)
        {
            if (level > 0)
                reports.add (t);
        });

    compile ("const var input = Synth.getEffect(\"Input\");\n"
             "const var missing = Synth.getEffect(\"Nothing\");\n"
             "const var ids = Synth.getIdList(\"Simple Gain\");\n"
             "var late = 0;",
             "late = Synth.getEffect(\"Input\");");

    auto* input = dynamic_cast<ScriptingObjects::ScriptingEffect*> (eval ("input").getObject());
    ASSERT_NE (input, nullptr);
    EXPECT_TRUE (input->objectExists());
    EXPECT_EQ (input->getModule()->getId(), "Input");
    EXPECT_FALSE (dynamic_cast<ScriptingObjects::ScriptingEffect*> (eval ("missing").getObject())->objectExists());
    EXPECT_EQ (juce::JSON::toString (eval ("ids"), true), "[\"Input\", \"Gain 2\", \"Output\"]");

    // Runs onNoteOn, where the same lookup that succeeded in onInit is tried again.
    VezuEvent e (Type::NoteOn, 60, 100, 1);
    module.processEvent (e);
    auto* late = dynamic_cast<ScriptingObjects::ScriptingEffect*> (eval ("late").getObject());
    ASSERT_NE (late, nullptr);
    // The effect named here does exist, so only the place of the call can have made the reference
    // empty.
    EXPECT_FALSE (late->objectExists());

    // Console messages are handed to the handler here, so reports may not be checked before this
    // call.
    mc.getConsoleHandler().drainMessages();
    EXPECT_TRUE (reports.contains ("Call of getEffect() outside of onInit callback")) << reports.joinIntoString ("|");
    EXPECT_TRUE (reports.contains ("Nothing was not found. "));
}

} // namespace vezu::test
