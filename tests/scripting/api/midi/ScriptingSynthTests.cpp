// The Synth object's generated events: what a script MIDI processor queues in its owner synth's
// MIDI chain (type, id, timestamp, start offset), the checks that refuse a call, held fade
// times, attached notes and the timer of the owner synth or the message thread.

#include "engine/MainController.h"
#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "support/ModuleHostFixtures.h"
#include "engine/files/FrontendHandler.h"
#include "modules/synths/WavetableSynth.h"
#include "modules/effects/GainEffect.h"
#include "processors/effects/EffectProcessorChain.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "processors/midi/MidiProcessorChain.h"
#include "scripting/api/midi/ScriptingSynth.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "runtime/updaters/UpdateDispatcher.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ScopedTemporaryHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <thread>

namespace vezu::test
{
namespace
{
using Type = VezuEvent::Type;

// Makes the calling thread count as the audio thread from construction to destruction. The tests
// create it inside the lambda or thread body that plays the audio thread, so the test's own thread
// keeps its role and its Synth calls take the queued path.
struct AsAudioThread
{
    explicit AsAudioThread (ModuleHostFixture& m) : mc (m) { mc.getKillStateHandler().registerAudioThread(); }
    ~AsAudioThread() { mc.getKillStateHandler().unregisterAudioThread(); }
    // Held by reference: the fixture must outlive the guard, since the destructor unregisters
    // through it.
    ModuleHostFixture& mc;
};

// Host with a root chain and one script processor. The processor is given the root as owner but is
// not added to the chain's list, so nothing drives it by itself: the tests call processEvent and
// addEventsQueuedElsewhere where a running chain would.
struct SynthFixture : ::testing::Test
{
    SynthFixture()
    {
        // Needed before any note is made: without an owner synth addNoteOn and playNote return -1.
        module.setOwnerSynth (&mc.root());
        // The block length of 512 matters to the delay tests, whose delays of 40 and 50 samples
        // must stay below one block.
        module.prepareToPlay (48000.0, 512);
    }

    // Builds a whole script: onInit becomes the top-level code and the two other texts become the
    // bodies of onNoteOn and onTimer, while the remaining callbacks are empty. The ASSERT macros
    // need a void function and end only this helper, so the test body goes on after a failed
    // compile.
    void compile (const juce::String& onInit, const juce::String& onNoteOn = {}, const juce::String& onTimer = {})
    {
        ASSERT_TRUE (module.splitScriptIntoCallbacks (onInit + "\nfunction onNoteOn()\n{\n" + onNoteOn +
                                                      "\n}\nfunction onNoteOff()\n{\n}\n"
                                                      "function onController()\n{\n}\nfunction onTimer()\n{\n" +
                                                      onTimer + "\n}\nfunction onControl(number, value)\n{\n}\n"));
        module.compileScript();
        ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
    }

    // Evaluates an expression on the calling thread and gives its value. It takes no script lock
    // itself, and whether a Synth call in it is queued or carried out at once depends on an
    // AsAudioThread being alive on that thread.
    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    /** Calls made off the audio thread wait in the Synth object's queue: the audio thread
        carries them out at the start of the next block, as it does here. */
    void runAudioBlockStart()
    {
        // A separate thread takes the audio role for the length of the call, so the test thread is
        // never registered and its next calls are queued again.
        runOnOtherThread (
            [this]
            {
                const AsAudioThread audio (mc);
                module.addEventsQueuedElsewhere();
            });
    }

    // Copies of what waits in the chain, after one block start has brought in the calls made off
    // the audio thread. Reading removes nothing: a second call lists the earlier events again, so
    // counts in one test add up, as with 5 and then 6 events in the note-off test.
    std::vector<VezuEvent> queued()
    {
        runAudioBlockStart();
        std::vector<VezuEvent> list;
        VezuEventList::Iterator it (mc.root().getMidiProcessorChain()->getFutureEvents());

        while (auto* e = it.getNextEventPointer())
            list.push_back (*e);

        return list;
    }

    // Direct C++ access for tests that count allocations, as eval would build strings and parse
    // code inside the counted stretch.
    ScriptingApi::Synth& synth() { return *module.getSynthObject(); }

    /** Runs statements as the script's own callbacks do: under the script lock. */
    void executeUnderScriptLock (const juce::String& code)
    {
        // The lock spans only this one execute call. Callers wait for background loads after it
        // has been released.
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        const auto r = module.getScriptEngine()->execute (code, true);
        EXPECT_TRUE (r.wasOk()) << code << ": " << r.getErrorMessage();
    }

    /** Collects the console's warning and error texts (level above 0) in `reports`. */
    void collectReports()
    {
        // The handler captures the fixture. Texts reach it when the console's messages are
        // drained, so a test calls drainMessages before it reads `reports`, or it would check a
        // list that is not yet filled.
        mc.getConsoleHandler().setMessageHandler (
            [this] (int level, EngineModule*, const juce::String& t)
            {
                if (level > 0)
                    reports.add (t);
            });
    }

    juce::StringArray reports; // outlives the host, whose console may still report to it
    // Declared before the processor, which is built from its controller; members are destroyed in
    // reverse order, so the processor goes first.
    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
};
} // namespace

// A refused call on the audio thread builds no text for its report, so it allocates nothing.
TEST_F (SynthFixture, RefusedCallsOnTheAudioThreadAllocateNothing)
{
    compile ("");
    // Starts at -1 so that a lambda that never ran cannot pass for zero allocations.
    int allocations = -1;

    runOnOtherThread (
        [this, &allocations]
        {
            const AsAudioThread audio (mc);
            // Created after the thread guard, so that registering the thread is not counted, and
            // read before both go out of scope.
            const ScopedAllocationCounter counter;
            // Six calls, each refused for its own reason: channel 0, a timestamp of -1, note 200,
            // controller number -1, an id without a note-on, and id 0.
            synth().addNoteOn (0, 60, 100, 0);
            synth().addNoteOn (1, 60, 100, -1);
            synth().addNoteOff (1, 200, 0);
            synth().addController (1, -1, 0, 0);
            synth().addVolumeFade (77, 10, -100); // no note-on of that id
            synth().addVolumeFade (0, 10, 0);
            allocations = counter.getCount();
        });

    EXPECT_EQ (allocations, 0);
}

// The fourth argument differs between the two calls: for addNoteOn it is a delay in samples, for
// playNoteWithStartOffset the position at which the sound starts. The delay moves the timestamp,
// the offset leaves it alone.
TEST_F (SynthFixture, NoteOnsInAMidiCallbackCountFromTheEventAndKeepTheLowBitsOfTheirStartOffset)
{
    // The ids are kept in script variables so that the test can tell the two note-ons apart later.
    compile ("var a = 0; var b = 0;", "a = Synth.addNoteOn(1, 60, 100, 300);\n"
                                      "b = Synth.playNoteWithStartOffset(1, 60, 100, 70000);");

    runOnOtherThread (
        [this]
        {
            const AsAudioThread audio (mc);
            VezuEvent e (Type::NoteOn, 64, 90, 1);
            // The base for both notes: 100 + 300 gives 400 for the first, and the second stays at
            // 100.
            e.setTimeStamp (100);
            module.processEvent (e);
        });

    const auto events = queued();
    ASSERT_EQ (events.size(), 2u);

    for (const auto& e : events)
    {
        EXPECT_TRUE (e.isNoteOn());
        EXPECT_TRUE (e.isArtificial());
    }

    // Picks the events by id and not by position: the note asked for second has the smaller
    // timestamp, 100 against 400, and may come first in the list.
    const auto& a = (int) events[0].getEventId() == (int) eval ("a") ? events[0] : events[1];
    const auto& b = &a == &events[0] ? events[1] : events[0];
    EXPECT_EQ (a.getTimeStamp(), 400u); // 300 after the event's 100: the delay is kept whole
    EXPECT_EQ (b.getTimeStamp(), 100u);
    EXPECT_EQ ((int) a.getEventId(), (int) eval ("a"));
    EXPECT_EQ ((int) b.getEventId(), (int) eval ("b"));
    EXPECT_EQ (a.getStartOffset(), 0);
    // 70000 - 65536 = 4464: only the low 16 bits of the offset fit the event.
    EXPECT_EQ (b.getStartOffset(), 4464); // 70000 in 16 bits
    // No note-off was asked for, so the note is still active after the block start that queued()
    // ran.
    EXPECT_TRUE (synth().isArtificialEventActive ((int) events[0].getEventId()));
}

TEST_F (SynthFixture, DelaysGivenInACallbackCountFromTheEventWithinTheBlock)
{
    // Both delays are shorter than the block: they must not shrink by a block.
    compile ("var on = 0;", "on = Synth.addNoteOn(1, 61, 100, 40);\nSynth.noteOffDelayedByEventId(on, 50);");

    runOnOtherThread (
        [this]
        {
            const AsAudioThread audio (mc);
            VezuEvent e (Type::NoteOn, 64, 90, 1);
            // Both delays count from this 10: the note-on lands at 10 + 40 = 50 and the note-off
            // at 10 + 50 = 60. The note-off's delay does not start at the note-on, which would
            // give 100.
            e.setTimeStamp (10);
            module.processEvent (e);
        });

    const auto events = queued();
    ASSERT_EQ (events.size(), 2u);

    struct Case
    {
        bool noteOn;
        juce::uint32 timestamp;
    };

    for (const auto& c : { Case{ true, 50u }, Case{ false, 60u } })
    {
        // Looks for the event by its kind, so the test does not depend on the order in the list.
        const auto it =
            std::find_if (events.begin(), events.end(), [&c] (const VezuEvent& e) { return e.isNoteOn() == c.noteOn; });
        ASSERT_NE (it, events.end()) << c.noteOn;
        EXPECT_EQ (it->getTimeStamp(), c.timestamp) << c.noteOn;
        // The note-off must carry the note-on's id, or the note would not be ended by it.
        EXPECT_EQ ((int) it->getEventId(), (int) eval ("on")) << c.noteOn;
    }
}

// Checks the edges of the ranges: channels run from 1 to 16, note numbers and velocities end at
// 127, and timestamps may not be negative. Calls with a result answer -1; the others are only seen
// by the empty chain.
TEST_F (SynthFixture, CallsWithArgumentsOutOfRangeQueueNothing)
{
    compile ("");

    struct Case
    {
        const char* call;
        int result;
    };

    // One argument is wrong in each row and the rest are valid, so a row fails for a single
    // reason. The last two rows show that playNote and playNoteWithStartOffset refuse velocity 0,
    // which addNoteOn accepts.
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

    eval ("Synth.addNoteOff(0, 60, 0)");
    eval ("Synth.addController(1, 1, 128, 0)");
    eval ("Synth.addController(1, 128, 16384, 0)");
    eval ("Synth.addVolumeFade(0, 100, -6)");
    eval ("Synth.addPitchFade(5, -1, 1, 0)");
    // queued() first runs a block start, so a call that had wrongly been accepted would show up
    // here even though it was made off the audio thread. The five calls break, in turn, the
    // channel, the controller value (128), the pitch bend value (16384), the event id (0) and the
    // fade time (-1).
    EXPECT_TRUE (queued().empty());

    // Velocity 0 is passed on by addNoteOn.
    EXPECT_GE ((int) eval ("Synth.addNoteOn(1, 60, 0, 0)"), 0);
    // The list was empty just before, so the one event is the note-on with velocity 0.
    EXPECT_EQ (queued().size(), 1u);
}

// Fourteen bits end at 16383. Wrapped, 20000 would turn into 20000 - 16384 = 3616 ms, a much
// shorter fade than asked for; held at the limit it stays as long as an event can tell.
TEST_F (SynthFixture, FadeTimesAboveFourteenBitsAreHeldNotWrapped)
{
    compile ("");
    eval ("Synth.addVolumeFade(5, 20000, -6)");
    eval ("Synth.addPitchFade(5, 20000, 2, 0)");
    eval ("Synth.addVolumeFade(5, 300, -6)");

    const auto events = queued();
    // No note has the id 5, yet all three fades are queued: only a fade that ends its note, one to
    // -100, has to find a note-on.
    ASSERT_EQ (events.size(), 3u);
    EXPECT_TRUE (events[0].isVolumeFade());
    EXPECT_EQ (events[0].getFadeTime(), ScriptingApi::Synth::maxFadeTimeMs);
    EXPECT_TRUE (events[1].isPitchFade());
    EXPECT_EQ (events[1].getFadeTime(), ScriptingApi::Synth::maxFadeTimeMs);
    // A time within the range passes unchanged, so the limit touches only the longer ones.
    EXPECT_EQ (events[2].getFadeTime(), 300);
    EXPECT_EQ (events[0].getGain(), -6);
}

// Follows one note by its id through both kinds of note-off, by channel and note number and by
// event id, and checks that special controller numbers turn into their own event types.
TEST_F (SynthFixture, NoteOffsFindTheirNoteAndControllersKeepTheirKinds)
{
    compile ("");
    // Delayed by 10 samples, so the note-on ends up behind the note-off and the controllers that
    // are asked for after it.
    const auto id = (int) eval ("Synth.addNoteOn(3, 62, 100, 10)");
    eval ("Synth.addNoteOff(3, 62, 0)"); // at least one sample after the current event
    eval ("Synth.addController(2, 128, 8192, 4)");
    eval ("Synth.addController(2, 129, 50, 4)");
    eval ("Synth.addController(2, 7, 99, 4)");

    // Expected by timestamp: the note-off at 1, the three controller calls at 4 and the note-on at
    // 10. Number 128 becomes a pitch bend and 129 an aftertouch; number 7 stays a plain
    // controller.
    auto events = queued();
    ASSERT_EQ (events.size(), 5u);
    EXPECT_TRUE (events[0].isNoteOff());
    // The call named only channel 3 and note 62; the id was found from the note-on made with the
    // same two numbers.
    EXPECT_EQ ((int) events[0].getEventId(), id);
    EXPECT_EQ (events[0].getTimeStamp(), 1u);
    EXPECT_TRUE (events[1].isPitchBend());
    EXPECT_TRUE (events[2].isAftertouch());
    EXPECT_TRUE (events[3].isController());
    EXPECT_EQ (events[3].getValue(), 99);
    EXPECT_TRUE (events[4].isNoteOn());

    // A note-off by id ends the note for the script at once; the audio thread takes the stored
    // note-on out of the table at the next block.
    eval ("Synth.noteOffDelayedByEventId(" + juce::String (id) + ", 20)");
    // Checked before any block start: the script sees the note as ended while its note-off still
    // waits in the queue.
    EXPECT_FALSE (synth().isArtificialEventActive (id));
    events = queued();
    EXPECT_FALSE (synth().isArtificialEventActive (id));
    // The five events from before are still in the list; the new note-off at 20 is the sixth and
    // last.
    ASSERT_EQ (events.size(), 6u);
    EXPECT_TRUE (events[5].isNoteOff());
    EXPECT_EQ ((int) events[5].getEventId(), id);
    EXPECT_EQ (events[5].getTimeStamp(), 20u);
}

// Off the audio thread (onInit, a timer, a tool's callback) a note the script just made is
// active at once, before any block stored it, and stays so until its note-off.
TEST_F (SynthFixture, ANoteMadeOffTheAudioThreadIsActiveAtOnceUntilItsNoteOff)
{
    struct Case
    {
        // The script call that creates the note and returns its id.
        const char* make;
        const char* end; // empty: the note goes on
        bool activeAfterEnd;
    };

    // A fade to -100 counts as the end of the note, a fade to -6 does not. Every case runs in the
    // same compiled script, and each works on the id it has just got.
    const Case cases[] = {
        { "Synth.addNoteOn(1, 60, 100, 0)", "", true },
        { "Synth.playNote(62, 90)", "", true },
        { "Synth.playNoteWithStartOffset(2, 64, 90, 10)", "", true },
        { "Synth.addNoteOn(1, 65, 100, 0)", "Synth.noteOffByEventId(ID)", false },
        { "Synth.playNote(66, 90)", "Synth.noteOffDelayedByEventId(ID, 100)", false },
        { "Synth.playNote(67, 90)", "Synth.addVolumeFade(ID, 10, -100)", false },
        { "Synth.playNote(68, 90)", "Synth.addVolumeFade(ID, 10, -6)", true },
    };

    compile ("");

    for (const auto& c : cases)
    {
        const auto id = (int) eval (c.make);
        ASSERT_GT (id, 0) << c.make;
        // Asked before any block start has run, so the answer cannot come from the table that the
        // audio thread fills.
        EXPECT_TRUE ((bool) eval ("Synth.isArtificialEventActive(" + juce::String (id) + ")")) << c.make;

        // "ID" in the text stands for the number just returned. The replacement is case-sensitive,
        // so the "Id" in noteOffByEventId is left alone.
        if (*c.end != 0)
            eval (juce::String (c.end).replace ("ID", juce::String (id)));

        EXPECT_EQ ((bool) eval ("Synth.isArtificialEventActive(" + juce::String (id) + ")"), c.activeAfterEnd)
            << c.make << " " << c.end;

        // The audio thread's block stores and ends them as before.
        queued();
        // The same question after the block start, when the audio thread has handled the queued
        // calls: its answer must agree with the one the script got earlier.
        EXPECT_EQ (synth().isArtificialEventActive (id), c.activeAfterEnd) << c.make << " " << c.end;
    }

    // A refused note returns -1 and has no id that could become active.
    EXPECT_EQ ((int) eval ("Synth.playNote(70, 0)"), -1);
}

// Attaching works only after setFixNoteOnAfterNoteOff(true), and one note takes at most fifteen
// others. The limit is tried twice: with all calls on the audio thread, and with one of them
// arriving through the queue.
TEST_F (SynthFixture, AttachedNotesNeedTheSwitchAndFifteenFitPerNote)
{
    compile ("");
    EXPECT_FALSE ((bool) eval ("Synth.attachNote(1, 2)"));

    eval ("Synth.setFixNoteOnAfterNoteOff(true)");
    int accepted = 0;

    // On the audio thread each call is carried out at once, so its result tells whether there was
    // room: of the 16 tries the last is refused.
    runOnOtherThread (
        [&]
        {
            const AsAudioThread audio (mc);

            for (int i = 0; i < 16; ++i)
                accepted += (bool) eval ("Synth.attachNote(1, " + juce::String (100 + i) + ")") ? 1 : 0;
        });

    EXPECT_EQ (accepted, 15);
    eval ("Synth.setFixNoteOnAfterNoteOff(true)"); // a new, empty table

    // Off the audio thread the note is attached at the next block.
    EXPECT_TRUE ((bool) eval ("Synth.attachNote(1, 2)"));
    // Brings the queued attachment into the table. Without this block start the next step would
    // find room for fifteen notes and not for fourteen.
    runAudioBlockStart();
    runOnOtherThread (
        [&]
        {
            const AsAudioThread audio (mc);

            // One note came through the queue and these are 14 more, 1 + 14 = 15, so the one after
            // the loop finds the table full.
            for (int i = 0; i < 14; ++i)
                EXPECT_TRUE ((bool) eval ("Synth.attachNote(1, " + juce::String (200 + i) + ")")) << i;

            EXPECT_FALSE ((bool) eval ("Synth.attachNote(1, 300)"));
        });
}

// The timer has two homes: one of the owner synth's slots, whose number getIndex gives, or the
// message thread once callbacks are deferred. The test moves it from one to the other and checks
// that the slot is given back.
TEST_F (SynthFixture, TheTimerRunsOnTheOwnerSynthOrOnTheMessageThreadWhenDeferred)
{
    compile ("var ticks = 0;", {}, "ticks++;");

    // A timer event of the slot reaches onTimer only while the processor holds that slot.
    const auto timerEventReachesOnTimer = [this] (int slot)
    {
        const auto before = (int) eval ("ticks");
        VezuEvent e (Type::TimerEvent, 0, 0, slot);
        module.processEvent (e);
        return (int) eval ("ticks") > before;
    };

    eval ("Synth.startTimer(0.25)");
    // The first free slot is 0, and the processor remembers it to recognise its own timer events.
    EXPECT_EQ (module.getIndex(), 0);
    EXPECT_TRUE ((bool) eval ("Synth.isTimerRunning()"));
    EXPECT_DOUBLE_EQ ((double) eval ("Synth.getTimerInterval()"), 0.25);
    EXPECT_TRUE (timerEventReachesOnTimer (0));

    // Stopped, the slot is free for another module, whose events are no longer this one's.
    eval ("Synth.stopTimer()");
    EXPECT_FALSE ((bool) eval ("Synth.isTimerRunning()"));
    // -1 means that no slot is held.
    EXPECT_EQ (module.getIndex(), -1);
    EXPECT_EQ (mc.root().getFreeTimerSlot(), 0);
    // Stands in for another module that takes the slot just freed. Its events carry the same
    // number 0, so the processor must go by the slot it holds and not by the number alone.
    mc.root().startSynthTimer (0, 1.0, 0);
    EXPECT_FALSE (timerEventReachesOnTimer (0));
    // Frees slot 0 again, as the next step expects the processor to get it back.
    mc.root().stopSynthTimer (0);

    // Deferred, the message thread's timer replaces the slot the processor held.
    eval ("Synth.startTimer(0.25)");
    // A slot must really be held here, or the check that deferring gives it up would prove
    // nothing.
    ASSERT_EQ (module.getIndex(), 0);
    eval ("Synth.deferCallbacks(true)");
    eval ("Synth.startTimer(0.5)");
    EXPECT_EQ (module.getIndex(), -1);
    // An interval of 0 shows that the synth's own timer has stopped as well; otherwise the slot
    // would go on ticking beside the message thread's timer.
    EXPECT_DOUBLE_EQ (mc.root().getTimerInterval (0), 0.0);
    EXPECT_DOUBLE_EQ ((double) eval ("Synth.getTimerInterval()"), 0.5);
    EXPECT_TRUE ((bool) eval ("Synth.isTimerRunning()"));
    eval ("Synth.stopTimer()");
    EXPECT_DOUBLE_EQ ((double) eval ("Synth.getTimerInterval()"), 0.0);

    // The interval is cut to whole milliseconds, not rounded.
    eval ("Synth.startTimer(0.0109)");
    // 0.0109 s is 10.9 ms, which is cut to 10 ms, so the script reads 0.01 back. Rounding would
    // give 0.011.
    EXPECT_DOUBLE_EQ ((double) eval ("Synth.getTimerInterval()"), 0.01);
    eval ("Synth.stopTimer()");

    // ... and runs onTimer there.
    eval ("ticks = 0");
    eval ("Synth.startTimer(0.01)");
    // The message loop has to be pumped for the timer to fire. Two ticks show that it repeats and
    // is not a single shot.
    EXPECT_TRUE (pumpUntil ([&] { return (int) eval ("ticks") >= 2; }));
    eval ("Synth.stopTimer()");
}

// The processor was compiled with an empty onTimer, and the engine gets the real one afterwards.
// The timer must run the function the engine holds now: going by the empty text of the compiled
// callback, `ticks` would stay 0.
TEST_F (SynthFixture, AnOnTimerRunStraightIntoTheEngineRunsAsTheCompiledOne)
{
    // What the script runner does: the code goes to the engine, no editor text to the module.
    compile ("var ticks = 0;");
    const auto r = module.getScriptEngine()->execute ("function onTimer() { ticks++; }");
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

    eval ("Synth.deferCallbacks(true)");
    eval ("Synth.startTimer(0.01)");
    // Waits for two runs on the message thread, which deferring has made the timer's home.
    EXPECT_TRUE (pumpUntil ([&] { return (int) eval ("ticks") >= 2; }));
    eval ("Synth.stopTimer()");
}

TEST_F (SynthFixture, KeyStateAndLegato)
{
    compile ("");
    // With no key down the answer is true, just as with two keys down further on. It is false
    // while exactly one key is held.
    EXPECT_TRUE ((bool) eval ("Synth.isLegatoInterval()")); // no key held

    VezuEvent on (Type::NoteOn, 60, 100, 1);
    module.processEvent (on);
    // The first key is itself already counted when the script asks, so one pressed key means no
    // legato.
    EXPECT_FALSE ((bool) eval ("Synth.isLegatoInterval()"));
    EXPECT_TRUE ((bool) eval ("Synth.isKeyDown(60)"));
    EXPECT_EQ ((int) eval ("Synth.getNumPressedKeys()"), 1);

    VezuEvent second (Type::NoteOn, 64, 100, 1);
    module.processEvent (second);
    EXPECT_TRUE ((bool) eval ("Synth.isLegatoInterval()"));
}

// Notes made by an earlier script are not keys the player holds: neither they nor an artificial
// all-notes-off change the key state.
TEST_F (SynthFixture, ArtificialEventsLeaveTheKeyStateAlone)
{
    compile ("");

    // Takes the event by value, flags the copy as artificial and returns it, so each loop entry
    // can be written in one expression.
    const auto artificial = [] (VezuEvent e)
    {
        e.setArtificial();
        return e;
    };

    // A real key stays down through the loop, so a wrongly counted event would show as a change
    // from 1.
    VezuEvent held (Type::NoteOn, 60, 100, 1);
    module.processEvent (held);

    // Each of the three would change the state if it were counted: the note-on would make 2 keys,
    // and the note-off for key 60 or the all-notes-off would make 0.
    for (auto e : { artificial (VezuEvent (Type::NoteOn, 64, 100, 1)), artificial (VezuEvent (Type::NoteOff, 60, 0, 1)),
                    artificial (VezuEvent (Type::AllNotesOff, 0, 0, 1)) })
    {
        module.processEvent (e);
        EXPECT_EQ ((int) eval ("Synth.getNumPressedKeys()"), 1);
        EXPECT_TRUE ((bool) eval ("Synth.isKeyDown(60)"));
        EXPECT_FALSE ((bool) eval ("Synth.isKeyDown(64)"));
    }

    // The same all-notes-off without the artificial flag does clear the keys, which shows that the
    // flag made the difference in the loop.
    VezuEvent allOff (Type::AllNotesOff, 0, 0, 1);
    module.processEvent (allOff);
    EXPECT_EQ ((int) eval ("Synth.getNumPressedKeys()"), 0);
    EXPECT_FALSE ((bool) eval ("Synth.isKeyDown(60)"));
}

// The same lookup is made twice, in onInit and in onNoteOn. Only the first finds the effect, as
// the access by name is meant for the time of compilation.
TEST_F (SynthFixture, ModuleReferencesAreFoundInOnInitOnlyAndListedInTreeOrder)
{
    for (const auto* id : { "Input", "Gain 2", "Output" })
        mc.root().getEffectChain()->getHandler()->add (new GainEffect (mc.host(), id), nullptr);

    // Installed before compiling, so texts from lookups in onInit are collected as well.
    collectReports();

    compile ("const var input = Synth.getEffect(\"Input\");\n"
             "const var missing = Synth.getEffect(\"Nothing\");\n"
             "const var ids = Synth.getIdList(\"Simple Gain\");\n"
             "var late = 0;",
             "late = Synth.getEffect(\"Input\");");

    auto* input = dynamic_cast<ScriptingObjects::ScriptingEffect*> (eval ("input").getObject());
    ASSERT_NE (input, nullptr);
    EXPECT_TRUE (input->objectExists());
    EXPECT_EQ (input->getModule()->getId(), "Input");
    // A failed lookup still gives an object of the same type, only one that refers to no module; a
    // script can call its methods without meeting an undefined value.
    EXPECT_FALSE (dynamic_cast<ScriptingObjects::ScriptingEffect*> (eval ("missing").getObject())->objectExists());
    EXPECT_EQ (juce::JSON::toString (eval ("ids"), true), "[\"Input\", \"Gain 2\", \"Output\"]");

    VezuEvent e (Type::NoteOn, 60, 100, 1);
    // Runs onNoteOn, which makes the late lookup and stores its result for the checks below.
    module.processEvent (e);
    auto* late = dynamic_cast<ScriptingObjects::ScriptingEffect*> (eval ("late").getObject());
    ASSERT_NE (late, nullptr);
    EXPECT_FALSE (late->objectExists());

    // An effect of that id is handed back as it is, whatever type is asked for.
    EXPECT_EQ (eval ("Synth.addEffect(\"NoSuchType\", \"Gain 2\", 0).getId()").toString(), "Gain 2");
    // Still the three effects added at the start: the addEffect call created nothing.
    EXPECT_EQ (mc.root().getEffectChain()->getHandler()->getNumProcessors(), 3);

    mc.getConsoleHandler().drainMessages();
    EXPECT_TRUE (reports.isEmpty()) << "refused lookups show nothing: " << reports.joinIntoString ("|");
}

// Runs script calls on the test thread while another thread renders blocks, then checks that all
// 300 calls arrived, with the ids that the script was given.
TEST_F (SynthFixture, CallsOffTheAudioThreadReachTheChainThroughTheQueueWhileItRenders)
{
    // Deferred callbacks and the message-thread timer call from threads that are not the audio
    // thread while it renders: nothing of the chain or the id table may be touched from there.
    compile ("var ids = [];\n"
             "function burst()\n{\n"
             "    for (i = 0; i < 100; i++)\n    {\n"
             "        ids.push(Synth.addNoteOn(1, 60, 100, 0));\n"
             "        Synth.noteOffByEventId(ids[i]);\n"
             "        Synth.addController(1, 1, 5, 0);\n    }\n}\n");
    eval ("Synth.deferCallbacks(true)");

    // Tells the rendering thread that the burst is over. The vector and the two counters need no
    // lock: that thread alone writes them, and the test reads them only after the join.
    std::atomic<bool> done{ false };
    std::vector<int> noteOnIds;
    int noteOffs = 0, controllers = 0;

    std::thread audio (
        [&]
        {
            const AsAudioThread a (mc);
            auto* chain = mc.root().getMidiProcessorChain();
            VezuEventList buffer;
            // Gives up after 20 seconds, so a lost event ends in a failed check and not in a test
            // that never returns.
            const auto deadline = juce::Time::getMillisecondCounter() + 20000;

            // The burst being over is not enough, as its last calls may still be queued. The loop
            // goes on until the 100 note-offs and 100 controllers have been seen; the note-ons are
            // counted after the join.
            while (!done.load() || noteOffs + controllers < 200)
            {
                if (juce::Time::getMillisecondCounter() > deadline)
                    break;

                // What the chain does for each of its processors when a block starts.
                module.addEventsQueuedElsewhere();
                // Moves the events due within this block of 512 samples into `buffer`, which is
                // cleared at the end of each round so that no event is counted twice.
                chain->processEventBuffer (buffer, 512);
                VezuEventList::Iterator it (buffer);

                while (auto* e = it.getNextEventPointer())
                {
                    if (e->isNoteOn())
                        noteOnIds.push_back (e->getEventId());
                    else if (e->isNoteOff())
                        ++noteOffs;
                    else if (e->isController())
                        ++controllers;
                }

                buffer.clear();
                std::this_thread::yield();
            }
        });

    eval ("burst()");
    done.store (true);
    // The join must come before the vector and the counters are read.
    audio.join();

    const auto ids = eval ("ids");
    ASSERT_EQ (noteOnIds.size(), 100u);
    EXPECT_EQ (noteOffs, 100);
    EXPECT_EQ (controllers, 100);

    // Events of one timestamp leave in any order; each note-on keeps the id the script got.
    std::sort (noteOnIds.begin(), noteOnIds.end());

    // The script collected its ids in the order of its calls, and they rise with each note, so the
    // sorted list of the rendered ids has to match it entry by entry.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (noteOnIds[(size_t) i], (int) ids[i]) << i;

    // A call that found the queue full would have been counted here.
    EXPECT_EQ (synth().getNumDroppedCalls(), 0);
    EXPECT_FALSE (synth().isArtificialEventActive ((int) ids[99])); // its note-off took it out
}

TEST_F (SynthFixture, CallsBeyondTheQueuesRoomAreDroppedAndCountedAndTheRestArriveOverTheNextBlocks)
{
    // i % 128 keeps each value between 0 and 127, so no call is refused for its value and the
    // queue's room is the only limit.
    compile ("function fill(n)\n{\n    for (i = 0; i < n; i++)\n        Synth.addController(1, 1, i % 128, 0);\n}\n");
    constexpr int room = ScriptingApi::Synth::queueRoom;
    constexpr int extra = 5;
    // No block runs during this loop, so nothing leaves the queue: the first `room` calls fit and
    // the last 5 are dropped.
    eval ("fill(" + juce::String (room + extra) + ")");
    EXPECT_EQ (synth().getNumDroppedCalls(), extra);

    // The chain's list has less room than the queue: the calls come out over several blocks.
    std::vector<int> values;
    auto* chain = mc.root().getMidiProcessorChain();

    // Each round plays one block start and one block on a thread in the audio role. It stops when
    // all kept calls have arrived, or after 100 blocks if some never do.
    for (int block = 0; block < 100 && (int) values.size() < room; ++block)
        runOnOtherThread (
            [&]
            {
                const AsAudioThread audio (mc);
                VezuEventList buffer;
                module.addEventsQueuedElsewhere();
                chain->processEventBuffer (buffer, 512);
                VezuEventList::Iterator it (buffer);

                while (auto* e = it.getNextEventPointer())
                    values.push_back (e->getValue());
            });

    // Events of one timestamp leave in any order: the kept calls are the first ones.
    std::vector<int> expected;

    // The same values as the script sent, for the calls that found room only; the dropped ones
    // would have come after these.
    for (int i = 0; i < room; ++i)
        expected.push_back (i % 128);

    std::sort (values.begin(), values.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (values, expected);
}

// Each row gives a call and the exact value a script gets back. None of them may put a warning or
// an error on the console, not even the refused ones.
TEST_F (SynthFixture, CallsThatReachTheOwnerGiveTheirResultsAndShowNothing)
{
    collectReports();

    compile ("");

    struct Case
    {
        const char* call;
        // "undefined" is written as a word, as the loop turns an undefined result into that text
        // before comparing.
        const char* result; // as JSON
    };

    const Case cases[] = {
        { "Synth.getNumChildSynths()", "0" },
        { "Synth.getChildSynthByIndex(0).getId()", "\"\"" },
        { "Synth.getModulatorIndex(3, \"x\")", "-1" },
        { "Synth.getModulatorIndex(1, \"x\")", "-1" },
        { "Synth.setModulatorAttribute(1, 0, 0, 1.0)", "undefined" },
        { "Synth.setClockSpeed(3)", "undefined" },
        { "Synth.setMacroControl(9, 64)", "undefined" },
        { "Synth.setUseUniformVoiceHandler(\"a\", true)", "undefined" },
        // A chain type that is neither gain nor pitch gives no object at all.
        { "Synth.addModulator(3, \"LFO\", \"x\")", "null" },
        { "Synth.addModulator(0, \"LFO\", \"x\")", "null" },
        { "Synth.removeEffect(5)", "false" },
        { "Synth.removeModulator(\"x\")", "false" },
        { "Synth.getRoutingMatrix(\"Nothing\").getNumSourceChannels()", "0" },
        { "Synth.getAllModulators(\"(\").length", "0" },
        { "Synth.playNote(60, 0)", "-1" },
        { "Synth.addNoteOn(0, 60, 100, 0)", "-1" },
        { "Synth.addVolumeFade(0, 10, 0)", "undefined" },
        { "Synth.addController(1, -1, 0, 0)", "undefined" },
    };

    for (const auto& c : cases)
    {
        reports.clear();
        const auto result = eval (c.call);
        // Drained before the check, so a text still waiting in the console is held against the
        // call that caused it and not against the next row.
        mc.getConsoleHandler().drainMessages();
        // JSON has no form for undefined, so it is named separately; this keeps it apart from
        // null, which addModulator gives for a chain type it does not know.
        EXPECT_EQ (result.isUndefined() ? juce::String ("undefined") : juce::JSON::toString (result, true),
                   juce::String (c.result))
            << c.call;

        // A refused call shows nothing.
        EXPECT_TRUE (reports.isEmpty()) << c.call << ": " << reports.joinIntoString ("|");
    }

    // A fade that ends a note finds no note-on of that id.
    reports.clear();
    // Made on the audio thread, where the call is carried out at once and looks up the id 77
    // directly.
    runOnOtherThread (
        [this]
        {
            const AsAudioThread audio (mc);
            eval ("Synth.addVolumeFade(77, 10, -100)");
        });
    mc.getConsoleHandler().drainMessages();
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("|");

    mc.getConsoleHandler().setMessageHandler ({});
}

// A development reader on the console (a command-line runner) gets each refused call's text as
// an error line; the audio thread still builds none and allocates nothing.
TEST_F (SynthFixture, TheClockSpeedIsSetOnTheOwnerSynthWhateverItsType)
{
    auto* child = new WavetableSynth (mc.host(), "Wavetable", 2);
    mc.root().getHandler()->add (child, nullptr);

    struct Step
    {
        int speed;
        int exponent; // after the call
    };

    // 3 is refused and keeps the speed before it.
    const Step steps[] = { { 1, -2 }, { 2, -1 }, { 4, 0 },
                           { 8, 1 },  { 3, 1 },  { 16, 2 },
                           { 32, 3 }, { -4, 3 }, { 0, ModulatorSynth::clockGridOff } };

    // The same steps run on the root chain and then on the wavetable synth, so the result cannot
    // depend on the owner's type.
    for (ModulatorSynth* owner : { static_cast<ModulatorSynth*> (&mc.root()), static_cast<ModulatorSynth*> (child) })
    {
        module.setOwnerSynth (owner);
        compile ("");

        for (const auto& step : steps)
        {
            eval ("Synth.setClockSpeed(" + juce::String (step.speed) + ")");
            EXPECT_EQ (owner->getClockGridExponent(), step.exponent) << owner->getId() << " " << step.speed;
        }
    }

    EXPECT_EQ (mc.root().getClockGridExponent(), ModulatorSynth::clockGridOff) << "the child's calls leave the chain";
}

// With script reports switched on, a refused call made off the audio thread gives its reason as
// one text. The same kind of call on the audio thread gives none, as building a string there would
// allocate.
TEST_F (SynthFixture, ADevelopmentReaderHearsOfRefusedCallsOffTheAudioThreadOnly)
{
    collectReports();
    mc.getConsoleHandler().setShowsScriptReports (true);
    compile ("");

    const std::pair<const char*, const char*> cases[] = {
        { "Synth.addNoteOn(0, 60, 100, 0)", "Channel must be between 1 and 16." },
        { "Synth.getModulatorIndex(0, \"Nope\")", "No valid chainType - 1= GainModulation, 2=PitchModulation" },
        { "Synth.getMidiPlayer(\"MIDI Player1\")", "MIDI Player1 was not found" },
    };

    for (const auto& [call, expected] : cases)
    {
        reports.clear();
        eval (call);
        mc.getConsoleHandler().drainMessages();
        // Comparing the joined list demands exactly one report with exactly this text; a second
        // one would add a "|" and more words.
        EXPECT_EQ (reports.joinIntoString ("|"), juce::String (expected)) << call;
    }

    reports.clear();
    int allocations = -1;
    runOnOtherThread (
        [this, &allocations]
        {
            const AsAudioThread audio (mc);
            const ScopedAllocationCounter counter;
            // The same call that gave a text in the loop above, now on the audio thread and with
            // reports still switched on.
            synth().addNoteOn (0, 60, 100, 0);
            synth().addVolumeFade (77, 10, -100);
            allocations = counter.getCount();
        });
    mc.getConsoleHandler().drainMessages();
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("|");

    mc.getConsoleHandler().setShowsScriptReports (false);
    mc.getConsoleHandler().setMessageHandler ({});
}

// A note-on asked for by a script that sits in no synth's MIDI chain says why nothing plays.
TEST_F (SynthFixture, NoteOnsOutsideAMidiChainAreRefusedWithTheirText)
{
    collectReports();
    mc.getConsoleHandler().setShowsScriptReports (true);
    compile ("");
    // Taken away only after compiling, so the script itself is intact and the missing owner is the
    // one reason for the refusal.
    module.setOwnerSynth (nullptr);

    for (const auto* call : { "Synth.addNoteOn(1, 60, 100, 0)", "Synth.playNote(60, 100)" })
    {
        reports.clear();
        EXPECT_EQ ((int) eval (call), -1) << call;
        mc.getConsoleHandler().drainMessages();
        EXPECT_EQ (reports.joinIntoString ("|"), "Only valid in MidiProcessors") << call;
    }

    // Gives the processor its owner back before the fixture is torn down.
    module.setOwnerSynth (&mc.root());
    mc.getConsoleHandler().setMessageHandler ({});
}

// Two refusals that must stay silent: a script that asks for its own processor by id, and a timer
// for which the owner synth has no slot left.
TEST_F (SynthFixture, AFifthTimerAndAReferenceToItselfAreRefusedQuietly)
{
    collectReports();

    // "Script" is the id the fixture gives to the very processor that runs this code.
    compile ("const var me = Synth.getMidiProcessor(\"Script\");");
    mc.getConsoleHandler().drainMessages();
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("|");

    // Four other modules hold the owner's timer slots.
    for (int slot = 0; slot < 4; ++slot)
        mc.root().startSynthTimer (slot, 1.0, 0);

    reports.clear();
    eval ("Synth.startTimer(0.5)");
    mc.getConsoleHandler().drainMessages();
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("|");
    EXPECT_FALSE ((bool) eval ("Synth.isTimerRunning()"));

    mc.getConsoleHandler().setMessageHandler ({});
}

// The values reach the keyboard input limited to what a MIDI message can hold: channels are held
// between 1 and 16. A velocity above 127 becomes 127, and of a negative one the low byte decides.
TEST_F (SynthFixture, TheOnScreenKeyboardGetsItsVelocityHeldAt127AndTheMacroItsValue)
{
    compile ("");
    eval ("Synth.playNoteFromUI(0, 60, 300)");
    eval ("Synth.noteOffFromUI(17, 60)");
    eval ("Synth.playNoteFromUI(1, 62, -1)");   // low byte 0xFF: top bit set
    // -200 + 256 = 56, whose top bit is clear, so it is used as it stands. The -1 before it gives
    // 255, has the top bit set and becomes 127.
    eval ("Synth.playNoteFromUI(1, 63, -200)"); // low byte 56
    eval ("Synth.setMacroControl(8, 64)");

    std::vector<juce::MidiMessage> messages;

    for (const auto m : mc.getKeyboardMidiInput())
        messages.push_back (m.getMessage());

    ASSERT_EQ (messages.size(), 4u);
    EXPECT_TRUE (messages[0].isNoteOn());
    EXPECT_EQ (messages[0].getChannel(), 1);    // channel 0 held at 1
    // Keeping only the low byte would give 300 - 256 = 44, a quieter note than asked for.
    EXPECT_EQ (messages[0].getVelocity(), 127); // not 300's low byte, 44
    EXPECT_TRUE (messages[1].isNoteOff());
    EXPECT_EQ (messages[1].getChannel(), 16);
    EXPECT_TRUE (messages[2].isNoteOn());
    EXPECT_EQ (messages[2].getVelocity(), 127);
    EXPECT_TRUE (messages[3].isNoteOn());
    EXPECT_EQ (messages[3].getVelocity(), 56);

    // Scripts count macros from 1 and the chain from 0, so macro 8 is entry 7.
    EXPECT_FLOAT_EQ (mc.root().getMacroControlData (7)->getCurrentValue(), 64.0f);
}

// The keyboard's pending events wait at most 500 ms for a block: what a stopped host never
// rendered does not play late. No count bounds them.
TEST_F (SynthFixture, PendingKeyboardEventsOlderThan500MsAreDroppedAndNoneIsCapped)
{
    auto& controller = *mc.controller();
    // 512 ms before the 32-bit counter starts again at 0, so start + 600 is the small number 88.
    // An age must therefore be taken as an unsigned difference and not by comparing the two times.
    const juce::uint32 start = 0xfffffe00; // the counter wraps in between

    struct Step
    {
        juce::uint32 at;
        int note;
        const char* pending; // the notes left, in order
    };

    // The limit lies just above 500 ms. At start + 800 note 61, sent at start + 300, is exactly
    // 500 ms old and stays; one millisecond later it is 501 ms old and goes. At start + 5000 only
    // the new note is left.
    for (const auto& step :
         { Step{ start, 60, "60" }, Step{ start + 300, 61, "60 61" }, Step{ start + 600, 62, "61 62" },
           Step{ start + 800, 63, "61 62 63" }, Step{ start + 801, 64, "62 63 64" }, Step{ start + 5000, 65, "65" } })
    {
        controller.addToKeyboardPendingEvents (juce::MidiMessage::noteOn (1, step.note, (juce::uint8) 100), step.at);

        juce::StringArray notes;

        for (const auto m : mc.getKeyboardMidiInput())
            notes.add (juce::String (m.getMessage().getNoteNumber()));

        EXPECT_EQ (notes.joinIntoString (" "), step.pending) << step.note;
    }

    for (int i = 0; i < 600; ++i)
        controller.addToKeyboardPendingEvents (juce::MidiMessage::noteOff (1, i % 128), start + 5000);

    // The 600 note-offs share one time and so none of them is too old; with note 65 from the last
    // step that makes 601.
    EXPECT_EQ (mc.getKeyboardMidiInput().getNumEvents(), 601);
}

// A macro set by a script tells the chain's listeners (slot 1 of its "other" sender); macro
// numbers outside 1 to 8 change and tell nothing.
TEST_F (SynthFixture, SettingAMacroSendsTheMacroChange)
{
    // Counts the change messages that arrive through the normal listener path, beside the pending
    // flag that is read directly from the sender.
    struct MacroListener : public Processor::OtherListener
    {
        using Processor::OtherListener::OtherListener;
        void otherChange (Processor*) override { ++count; }
        int count = 0;
    };

    compile ("");
    auto* other = mc.root().getDispatcher().getSlotSender (2);
    ASSERT_NE (other, nullptr);
    auto macroPending = [other] { return other->getPending (dispatch::sendNotificationAsync).isSet (1); };
    // Setting up the host may have left a change pending. It has to be delivered first, or the
    // checks below would take it for one caused by the refused calls.
    ASSERT_TRUE (pumpUntil ([&] { return !macroPending(); }));

    MacroListener listener (&mc.root(), 1);

    for (const auto* call : { "Synth.setMacroControl(0, 64)", "Synth.setMacroControl(9, 64)" })
    {
        eval (call);
        // The flag is set at the moment of the change and not at delivery, so it can be read right
        // after the call without pumping the message loop.
        EXPECT_FALSE (macroPending()) << call;
    }

    eval ("Synth.setMacroControl(1, 32)");
    EXPECT_TRUE (macroPending());
    EXPECT_FLOAT_EQ (mc.root().getMacroControlData (0)->getCurrentValue(), 32.0f);
    // The message is sent asynchronously, so the loop is pumped until the listener has been told
    // once.
    EXPECT_TRUE (pumpUntil ([&] { return listener.count == 1; }));
}

// addToFront makes the script the interface and (re)starts the timer that delivers the
// interface's updates.
TEST_F (SynthFixture, AddingToTheFrontRestartsTheInterfaceUpdates)
{
    // Records that an update reached its handler on the message thread.
    struct Delivered : public UpdateDispatcher::Listener
    {
        using UpdateDispatcher::Listener::Listener;
        void handleAsyncUpdate() override { delivered = true; }
        bool delivered = false;
    };

    compile ("");
    auto* dispatcher = module.getContent()->getUpdateDispatcher();
    ASSERT_NE (dispatcher, nullptr);
    // The dispatcher starts suspended, so an update triggered now stays undelivered until
    // addToFront restarts it.
    ASSERT_TRUE (dispatcher->isSuspended());

    Delivered update (dispatcher);
    // Triggered before addToFront on purpose: an update that was already waiting must be delivered
    // too, and not only those that come later.
    update.triggerAsyncUpdate();
    eval ("Synth.addToFront(true)");
    EXPECT_TRUE (module.isFrontInterface());
    EXPECT_TRUE (pumpUntil ([&] { return update.delivered; }));

    eval ("Synth.addToFront(false)");
    EXPECT_FALSE (module.isFrontInterface());
}

// The event of a message holder goes out as it is held, flagged artificial: a note-on gets a
// new id, a note-off without id the id of the last note-on of its channel and note.
TEST_F (SynthFixture, AMessageHoldersEventIsAddedAsItIsHeld)
{
    compile ("");
    // `off` is cloned before `on` is sent, so it has no event id and has to find its note by
    // channel 2 and note 61. The three return values differ by type: a note-on gives its id, a
    // note-off its timestamp and a controller 0.
    ASSERT_TRUE (module.getScriptEngine()
                     ->execute ("var on = Engine.createMessageHolder();\n"
                                "on.setType(on.NoteOn); on.setChannel(2); on.setNoteNumber(61);\n"
                                "on.setVelocity(90); on.setTimestamp(40);\n"
                                "var off = on.clone(); off.setType(off.NoteOff); off.setTimestamp(50);\n"
                                "var cc = Engine.createMessageHolder(); cc.setType(cc.Controller);\n"
                                "cc.setChannel(1); cc.setControllerNumber(7); cc.setControllerValue(99);\n"
                                "var id = Synth.addMessageFromHolder(on);\n"
                                "var offTime = Synth.addMessageFromHolder(off);\n"
                                "var ccResult = Synth.addMessageFromHolder(cc);\n")
                     .wasOk());

    const auto id = (int) eval ("id");
    EXPECT_GT (id, 0);
    EXPECT_EQ ((int) eval ("offTime"), 50);
    EXPECT_EQ ((int) eval ("ccResult"), 0);

    // Nothing to add: 0, and nothing queued.
    for (const auto* call : { "Synth.addMessageFromHolder(Engine.createMessageHolder())",
                              "Synth.addMessageFromHolder(5)", "Synth.addMessageFromHolder([1, 2])" })
        EXPECT_EQ ((int) eval (call), 0) << call;

    // By timestamp the controller at 0 comes first although it was added last, followed by the
    // note-on at 40 and the note-off at 50. The three calls with nothing to add have left no
    // event.
    const auto events = queued();
    ASSERT_EQ (events.size(), 3u);
    EXPECT_TRUE (events[0].isController());
    EXPECT_EQ (events[0].getNumber(), 7);
    EXPECT_EQ (events[0].getValue(), 99);
    EXPECT_TRUE (events[1].isNoteOn());
    EXPECT_EQ ((int) events[1].getEventId(), id);
    EXPECT_EQ (events[1].getTimeStamp(), 40u);
    EXPECT_EQ (events[1].getChannel(), 2);
    EXPECT_TRUE (events[2].isNoteOff());
    EXPECT_EQ ((int) events[2].getEventId(), id);
    EXPECT_EQ (events[2].getTimeStamp(), 50u);

    for (const auto& e : events)
        EXPECT_TRUE (e.isArtificial());

    // The holder keeps its own copy: it was sent without an id.
    EXPECT_EQ ((int) eval ("on.getEventId()"), 0);
}

} // namespace vezu::test

namespace vezu::test
{

// Before a wavetable synth exists the list is void and not an empty array, so a script can tell
// the two apart. Afterwards the files of the audio folder are listed and a controller can be had
// for that synth only.
TEST_F (SynthFixture, WavetableListsAndControllersNeedAWavetableSynthesiser)
{
    collectReports();

    compile ("");

    EXPECT_TRUE (eval ("Engine.getWavetableList()").isVoid());
    mc.getConsoleHandler().drainMessages();
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("|");

    // Created before the folder is asked for, so the files written here land in a temporary home
    // and not in the user's own.
    const ScopedTemporaryHome home;
    const auto folder = mc.getFrontendHandler()->getSubDirectory (FileHandlerBase::AudioFiles);

    // Written in the order Pad, Bell and expected back as Bell, Pad: the list is sorted by name
    // and leaves out the extension.
    for (auto* name : { "Pad.hwt", "Bell.hwt" })
    {
        juce::FileOutputStream out (folder.getChildFile (name));
        juce::ValueTree ("wavetableData").writeToStream (out);
    }

    mc.root().getHandler()->add (new WavetableSynth (mc.host(), "Wavetable", 2), nullptr);
    mc.root().getHandler()->add (new WavetableSynth (mc.host(), "Second", 2), nullptr);
    compile ("");
    reports.clear();

    EXPECT_EQ (juce::JSON::toString (eval ("Engine.getWavetableList()"), true), "[\"Bell\", \"Pad\"]");
    // An object comes back for a wrong id too, so the test has to ask objectExists and not only
    // for an object.
    const auto refers = [this] (const char* id)
    {
        const auto reference = eval ("Synth.getWavetableController(\"" + juce::String (id) + "\")");
        auto* o = dynamic_cast<ConstScriptingObject*> (reference.getObject());
        return o != nullptr && o->objectExists();
    };
    EXPECT_TRUE (refers ("Wavetable"));
    EXPECT_FALSE (refers ("Master Chain"));
    mc.getConsoleHandler().drainMessages();
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("|");

    mc.getConsoleHandler().setMessageHandler ({});
}

} // namespace vezu::test

namespace vezu::test
{

TEST_F (SynthFixture, TheWavetableControllerSetsOptionsLoadsAudioAndExportsTables)
{
    const ScopedTemporaryHome home;
    auto* synth = new WavetableSynth (mc.host(), "Wavetable", 2);
    mc.root().getHandler()->add (synth, nullptr);
    compile ("const var wc = Synth.getWavetableController(\"Wavetable\");");

    auto run = [this] (const juce::String& code)
    {
        const auto r = module.getScriptEngine()->execute (code, true);
        EXPECT_TRUE (r.wasOk()) << code << ": " << r.getErrorMessage();
    };
    // Turns an exception from the engine into a test failure that names the code, and goes on with
    // an empty value.
    auto value = [this] (const juce::String& code)
    {
        try
        {
            return eval (code);
        }
        catch (...)
        {
            ADD_FAILURE() << code << " threw";
            return juce::var();
        }
    };

    // Absent keys return to their defaults; "UseLoris" is never taken from a script.
    run ("wc.setResynthesisOptions({\"MipMapSize\": 6, \"UseLoris\": true, \"NumCycles\": 5});");
    auto o = synth->getResynthesisOptions();
    EXPECT_EQ (o.mipMapSize, 6);
    // The script asked for true; the option still reads false.
    EXPECT_FALSE (o.useLoris);
    EXPECT_EQ (o.numCycles, 8);

    run ("wc.setResynthesisOptions({});");
    // Compared with freshly constructed options, so an empty object must also undo the MipMapSize
    // of 6 set just before.
    EXPECT_EQ (juce::JSON::toString (value ("wc.getResynthesisOptions()"), true),
               juce::JSON::toString (WavetableResynthesisOptions().toJSON(), true));

    // 64 cycles of 1024 samples with a one-cycle loop: cut without analysis.
    const int before = synth->getNumBankLoads();
    run ("const var b = Buffer.create(65536);\n"
         "for (var i = 0; i < 65536; i++) b[i] = Math.sin(2.0 * Math.PI * i / 1024.0) * (0.2 + 0.5 * i / 65536);\n"
         "wc.loadData(b, 48000.0, [0, 1024]);");
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            // No audio is rendered in this test, so the wait itself has to drive the kill state
            // handler while the new bank is put in place.
            mc.getKillStateHandler().tick();
            return synth->getNumBankLoads() > before;
        }));
    ASSERT_GT (synth->getNumSounds(), 0);
    // 65536 samples / 1024 per cycle = 64 cycles, each of which becomes one table. The amplitude
    // rises from 0.2 to 0.7, so the tables are not all alike.
    EXPECT_EQ ((int) synth->getLoadedBankTree().getChild (0)["amount"], 64);

    // The first range's tables (2048 samples each) as a WAV with one loop over the first table.
    const auto dir = home.settingsFolder().getParentDirectory();
    ASSERT_TRUE (dir.createDirectory().wasOk());
    const auto wav = dir.getChildFile ("tables.wav");
    // The target exists with other content, so the export has to replace a file and not merely
    // create one.
    ASSERT_TRUE (wav.replaceWithText ("old"));
    run ("wc.saveAsAudioFile(\"" + wav.getFullPathName() + "\");");

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (wav), true));
    ASSERT_NE (reader, nullptr);
    // 64 tables of 2048 samples, 131072 in all, in one channel.
    EXPECT_EQ (reader->lengthInSamples, 64 * 2048);
    EXPECT_EQ (reader->numChannels, 1u);
    // The loop's end names its last sample: the first table covers samples 0 to 2047.
    EXPECT_EQ (reader->metadataValues["Loop0End"], "2047");
    EXPECT_EQ (reader->metadataValues["NumSampleLoops"], "1");
    // Closes the file before the rest of the test goes on in the same folder.
    reader.reset();

    // Clearing the cache deletes only the cache's own files.
    const auto cache = dir.getChildFile ("cache");
    ASSERT_TRUE (cache.createDirectory().wasOk());
    // Two files with the same extension: the one named by two numbers is taken for a cache file,
    // while the other stands for a file of the user's that must survive.
    ASSERT_TRUE (cache.getChildFile ("12_34.tmp").replaceWithText ("x"));
    ASSERT_TRUE (cache.getChildFile ("notes.tmp").replaceWithText ("x"));
    // The second argument asks for the cache to be cleared. With false the folder is only set, and
    // the cache file has to be still there.
    run ("wc.setEnableResynthesisCache(\"" + cache.getFullPathName() + "\", false);");
    EXPECT_TRUE (cache.getChildFile ("12_34.tmp").existsAsFile());
    run ("wc.setEnableResynthesisCache(\"" + cache.getFullPathName() + "\", true);");
    EXPECT_FALSE (cache.getChildFile ("12_34.tmp").exists());
    EXPECT_TRUE (cache.getChildFile ("notes.tmp").existsAsFile());
    EXPECT_EQ (synth->getCacheFolder(), cache);

    // A location number names its folder, a File object its file; a relative text no folder.
    run ("wc.setEnableResynthesisCache(FileSystem.AudioFiles, false);");
    EXPECT_EQ (synth->getCacheFolder(), mc.getFrontendHandler()->getSubDirectory (FileHandlerBase::AudioFiles));
    run ("wc.setEnableResynthesisCache(FileSystem.fromAbsolutePath(\"" + cache.getFullPathName() + "\"), false);");
    EXPECT_EQ (synth->getCacheFolder(), cache);
    run ("wc.setEnableResynthesisCache(\"cache\", false);");
    // No folder at all is set, and the one set before is dropped: a relative name is not completed
    // from the working directory.
    EXPECT_EQ (synth->getCacheFolder(), juce::File());

    // A post-processing list by name, with a range.
    run ("wc.setPostFXProcessors([{\"Type\": \"Fold\", \"min\": 0.0, \"max\": 0.5}, {\"Type\": \"Nothing\"}]);");
    // The entry with an unknown type counts as well, so the positions in the script's list and in
    // the synth's stay the same.
    EXPECT_EQ (synth->getNumPostFXProcessors(), 2);

    // A number is no error callback; nothing changes.
    run ("wc.setErrorHandler(5);");
}

} // namespace vezu::test

namespace vezu::test
{

// Each pass first loads audio with a valid loop and then a second buffer with another loop value.
// An unusable value must give the whole new buffer as the loop, never the range left from the
// first.
TEST_F (SynthFixture, LoadedDataWithoutALoopOfItsOwnDropsThePreviousLoop)
{
    auto* synth = new WavetableSynth (mc.host(), "Wavetable", 2);
    mc.root().getHandler()->add (synth, nullptr);
    compile ("const var wc = Synth.getWavetableController(\"Wavetable\");\n"
             "const var first = Buffer.create(4096);\n"
             "const var second = Buffer.create(2048);");

    const auto run = [this] (const juce::String& code) { executeUnderScriptLock (code); };

    // Three unusable values, namely an end before its start, three numbers and no array at all,
    // and one valid pair as a check that a proper loop is still taken.
    for (const auto* loop : { "[100, 50]", "[0, 10, 20]", "0", "[300, 600]" })
    {
        SCOPED_TRACE (loop);
        run ("wc.loadData(first, 48000.0, [0, 1024]);");
        // Makes sure that there is a previous loop to drop; otherwise the check after the second
        // load would prove nothing.
        ASSERT_EQ (synth->getBuffer().getLoopRange(), juce::Range<int> (0, 1024));

        run (juce::String ("wc.loadData(second, 48000.0, ") + loop + ");");
        // The second buffer has 2048 samples, so the fallback is 0 to 2048. A kept loop would read
        // 0 to 1024.
        const auto expected =
            juce::String (loop) == "[300, 600]" ? juce::Range<int> (300, 600) : juce::Range<int> (0, 2048);
        EXPECT_EQ (synth->getBuffer().getLoopRange(), expected);
    }
}

TEST_F (SynthFixture, TheWavetableControllerReportsErrorsToItsCallbackAndSavesTheBank)
{
    const ScopedTemporaryHome home;
    auto* synth = new WavetableSynth (mc.host(), "Wavetable", 2);
    mc.root().getHandler()->add (synth, nullptr);
    // The order matters: the function is set first, then a number that must not replace it, and
    // then empty options, which must not drop it either.
    compile ("const var wc = Synth.getWavetableController(\"Wavetable\");\n"
             "var errors = [];\n"
             "wc.setErrorHandler(function(message) { errors.push(message); });\n"
             "wc.setErrorHandler(5);\n"
             "wc.setResynthesisOptions({});");

    const auto run = [this] (const juce::String& code) { executeUnderScriptLock (code); };
    // Reads script variables under the script lock, as the error function that fills `errors` is
    // run by the engine at a time the test does not choose.
    auto value = [this] (const juce::String& code)
    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        return eval (code);
    };
    // Runs the code, which takes and releases the script lock, and only then waits for the synth's
    // load count to rise. It returns false when the time runs out, which one check below expects.
    auto loadAndWait = [&] (const juce::String& code, int timeoutMs = 20000)
    {
        const int before = synth->getNumBankLoads();
        run (code);
        return pumpUntil (
            [&]
            {
                mc.getKillStateHandler().tick();
                return synth->getNumBankLoads() > before;
            },
            timeoutMs);
    };

    // Silence has no pitch: the error reaches the function set first (the number changed nothing).
    ASSERT_TRUE (loadAndWait ("const var silence = Buffer.create(30000); wc.loadData(silence, 48000.0, 0);"));
    // A failed analysis still counts as a finished load, only with an empty bank.
    EXPECT_EQ (synth->getNumSounds(), 0);
    // The message may arrive later than the load is counted, so it gets a wait of its own.
    ASSERT_TRUE (pumpUntil ([&] { return (int) value ("errors.length") > 0; }));
    EXPECT_EQ (value ("errors.join('|')").toString(), "Cannot detect root pitch of this sample");

    // A bank as a value tree; a path text is no file object and writes nothing.
    ASSERT_TRUE (loadAndWait ("const var b = Buffer.create(16384);\n"
                              "for (var i = 0; i < 16384; i++) b[i] = Math.sin(2.0 * Math.PI * i / 512.0);\n"
                              "wc.loadData(b, 48000.0, [0, 512]);"));
    ASSERT_GT (synth->getNumSounds(), 0);

    // The slot's audio is the source: resynthesise loads it again; with bank 0 it does nothing.
    ASSERT_TRUE (loadAndWait ("wc.resynthesise();"));
    EXPECT_GT (synth->getNumSounds(), 0);
    const int beforeEmpty = synth->getNumBankLoads();
    // Bank 0 is the empty one. Choosing it is itself a load, so the test waits for it before it
    // looks at the result.
    synth->setAttribute (WavetableSynth::LoadedBankIndex, 0.0f, juce::dontSendNotification);
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            mc.getKillStateHandler().tick();
            return synth->getNumBankLoads() > beforeEmpty;
        }));
    EXPECT_EQ (synth->getNumSounds(), 0);
    // Nothing is expected to happen, so the full time is always spent; 300 ms keeps that short.
    EXPECT_FALSE (loadAndWait ("wc.resynthesise();", 300));
    EXPECT_EQ (synth->getCurrentBankIndex(), 0);
    // Loads the sine again, as bank 0 has left nothing that could be saved.
    ASSERT_TRUE (loadAndWait ("wc.loadData(b, 48000.0, [0, 512]);"));

    const auto dir = home.settingsFolder().getParentDirectory().getChildFile ("export");
    const auto hwt = dir.getChildFile ("bank.hwt");
    // Given as text, so nothing is written; the folder does not exist yet either.
    run ("wc.saveAsHwt(\"" + hwt.getFullPathName() + "\");");
    EXPECT_FALSE (hwt.exists());

    ASSERT_TRUE (dir.createDirectory().wasOk());
    ASSERT_TRUE (hwt.replaceWithText ("old"));
    run ("wc.saveAsHwt(FileSystem.fromAbsolutePath(\"" + hwt.getFullPathName() + "\"));");

    juce::FileInputStream in (hwt);
    ASSERT_TRUE (in.openedOk());
    const auto saved = juce::ValueTree::readFromStream (in);
    // The file read back has to equal the loaded bank, with one child for each sound.
    EXPECT_TRUE (saved.isEquivalentTo (synth->getLoadedBankTree()));
    EXPECT_EQ (saved.getNumChildren(), synth->getNumSounds());
    // Only bank.hwt may be in the folder: no temporary file from the writing is left beside it.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);
}

// A file loaded by its absolute path is stored as a reference relative to the project's sample
// folder, so the stored text does not depend on where that folder lies.
TEST_F (SynthFixture, AWavetableControllerLoadsAProjectFileByItsPoolReference)
{
    const ScopedTemporaryHome home;
    auto* synth = new WavetableSynth (mc.host(), "Wavetable", 2);
    mc.root().getHandler()->add (synth, nullptr);
    compile ("const var wc = Synth.getWavetableController(\"Wavetable\");");

    // A file of the project's sample folder is stored by the folder's wildcard.
    ASSERT_TRUE (mc.getFrontendHandler()->setSampleLocation (home.home.getChildFile ("Samples")).wasOk());
    const auto samples = mc.getFrontendHandler()->getSubDirectory (FileHandlerBase::Samples);
    // Checked before anything is written, so that the test cannot put its file outside the
    // temporary home.
    ASSERT_TRUE (samples.isAChildOf (home.home));
    const auto wav = samples.getChildFile ("cycles.wav");
    {
        juce::AudioBuffer<float> cycles (1, 8192);

        // One cycle in 256 samples makes 32 whole cycles in the buffer of 8192.
        for (int i = 0; i < cycles.getNumSamples(); ++i)
            cycles.setSample (0, i, 0.5f * (float) std::sin (6.283185307179586 * i / 256.0));

        ASSERT_TRUE (wav.getParentDirectory().createDirectory().wasOk());
        juce::WavAudioFormat format;
        // The writer takes over the stream. Both end with this block, which completes the file's
        // header and closes it before the script loads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (wav), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (cycles, 0, cycles.getNumSamples()));
    }

    const int before = synth->getNumBankLoads();
    {
        // The lock ends with this block, before the wait below: holding it while the message loop
        // is pumped could keep the loading from going on.
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        const auto r = module.getScriptEngine()->execute (
            "wc.loadData(FileSystem.fromAbsolutePath(\"" + wav.getFullPathName() + "\"), 0, 0);", true);
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    }

    // The wildcard takes the place of the sample folder's path, and only the file name follows it.
    EXPECT_EQ (synth->getBuffer().toBase64String(), "{SAMPLE_FOLDER}cycles.wav");
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            mc.getKillStateHandler().tick();
            return synth->getNumBankLoads() > before;
        }));
    EXPECT_GT (synth->getNumSounds(), 0);
}

// The script keeps its controller after the synth is removed. Each call must then run without a
// script error, return undefined and touch no file.
TEST_F (SynthFixture, AWavetableControllerWhoseSynthWentDoesNothingAndSaysWhy)
{
    const ScopedTemporaryHome home;
    auto* synth = new WavetableSynth (mc.host(), "Wavetable", 2);
    mc.root().getHandler()->add (synth, nullptr);
    compile ("const var wc = Synth.getWavetableController(\"Wavetable\");\n"
             "wc.setErrorHandler(function(message) {});");

    // Installed after compiling, so `reports` holds only the texts of the calls made on the gone
    // synth.
    collectReports();
    mc.getConsoleHandler().setShowsScriptReports (true);

    // The `synth` pointer must not be used from here on.
    mc.root().getHandler()->remove (synth);

    const auto dir = home.settingsFolder().getParentDirectory().getChildFile ("gone");
    ASSERT_TRUE (dir.createDirectory().wasOk());
    const auto path = dir.getFullPathName();
    // Named like a cache file: the call that asks for the cache to be cleared would delete it if
    // it still did its work.
    ASSERT_TRUE (dir.getChildFile ("1_2.tmp").replaceWithText ("x"));

    // "$" stands for the path of the test folder, which is known only at run time.
    const char* calls[] = {
        "wc.setResynthesisOptions({\"MipMapSize\": 6})",
        "wc.resynthesise()",
        "wc.saveAsHwt(FileSystem.fromAbsolutePath(\"$/bank.hwt\"))",
        "wc.saveAsAudioFile(\"$/tables.wav\")",
        "wc.setEnableResynthesisCache(\"$\", true)",
        "wc.setErrorHandler(function(m) {})",
        "wc.loadData(Buffer.create(1024), 48000.0, [0, 1024])",
        "wc.setPostFXProcessors([{\"Type\": \"Fold\"}])",
    };

    for (auto* c : calls)
    {
        const auto code = juce::String (c).replace ("$", path);
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        juce::var result;
        // The result is stored in a script variable because execute reports only success or
        // failure; eval reads it back afterwards.
        const auto r = module.getScriptEngine()->execute ("var r = " + code + ";", true);
        EXPECT_TRUE (r.wasOk()) << code << ": " << r.getErrorMessage();
        EXPECT_TRUE (eval ("r").isUndefined()) << code;
    }

    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        // The getter answers with void here, while the calls above give undefined.
        EXPECT_TRUE (eval ("wc.getResynthesisOptions()").isVoid());
        EXPECT_FALSE (dynamic_cast<ConstScriptingObject*> (eval ("wc").getObject())->objectExists());
    }

    // Every call but saveAsAudioFile and setErrorHandler tells the error report why it did
    // nothing.
    mc.getConsoleHandler().drainMessages();
    juce::StringArray expected;

    // Six of the eight calls in the list report, and getResynthesisOptions after the loop adds the
    // seventh.
    for (int i = 0; i < 7; ++i)
        expected.add ("No wavetable synth");

    EXPECT_EQ (reports, expected) << reports.joinIntoString ("|");
    // One file, the one put there at the start: neither bank.hwt nor tables.wav was written.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_TRUE (dir.getChildFile ("1_2.tmp").existsAsFile());

    mc.getConsoleHandler().setShowsScriptReports (false);
    mc.getConsoleHandler().setMessageHandler ({});
}

} // namespace vezu::test

namespace vezu::test
{

// The synth outlives the script object that its error handler belongs to. A failing load after
// that must find the reference empty and keep the error in the synth, without calling into the
// released object.
TEST_F (SynthFixture, ASynthFindsTheErrorHandlerOfAGoneControllerGone)
{
    auto* synth = new WavetableSynth (mc.host(), "Wavetable", 2);
    mc.root().getHandler()->add (synth, nullptr);
    compile ("const var wc = Synth.getWavetableController(\"Wavetable\");\n"
             "wc.setErrorHandler(function(message) {});\n"
             "wc.setResynthesisOptions({});");
    // Shows that the handler had reached the synth's options, so the null after the new
    // compilation means that it was released and not that it was never set.
    ASSERT_NE (synth->getResynthesisOptions().errorHandler.get(), nullptr);

    // A new compilation releases the controller; the options keep only a weak reference.
    compile ("");
    EXPECT_EQ (synth->getResynthesisOptions().errorHandler.get(), nullptr);

    juce::AudioBuffer<float> silence (1, 30000);
    silence.clear();
    const int before = synth->getNumBankLoads();
    // Loaded straight into the synth's buffer, as the new script no longer has a controller to
    // load through.
    synth->getBuffer().loadBuffer (silence, 48000.0, {});
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            mc.getKillStateHandler().tick();
            return synth->getNumBankLoads() > before;
        }));
    // With no handler to tell, the text can still be read from the synth itself.
    EXPECT_EQ (synth->getLastResynthesisError(), "Cannot detect root pitch of this sample");
}

} // namespace vezu::test
