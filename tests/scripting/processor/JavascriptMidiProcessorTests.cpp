// The script MIDI processor: its callbacks by index, the event dispatch with the key state,
// deferred events, the control dispatch of its interface, and its state.

#include "support/ModuleHostFixtures.h"

#include "control/LockHelpers.h"
#include "engine/KillStateHandler.h"
#include "processors/debug/AudioDebugLog.h"
#include "processors/midi/MidiProcessorChain.h"
#include "scripting/interpreter/SpecialData.h"
#include "RootObjectNames.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "scripting/processor/JavascriptModulators.h"
#include "scripting/content/ScriptingContent.h"
#include "support/MessageLoop.h"
#include "runtime/updaters/UpdateDispatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

namespace vezu::test
{
namespace
{
using Type = VezuEvent::Type;

/** Every callback counts its runs in a global of its name. */
const char* countingScript = "var onNoteOnRuns = 0; var onNoteOffRuns = 0; var onControllerRuns = 0;\n"
                             "var onTimerRuns = 0; var lastControl = -1;\n"
                             "function onNoteOn() { onNoteOnRuns++; }\n"
                             "function onNoteOff() { onNoteOffRuns++; }\n"
                             "function onController() { onControllerRuns++; }\n"
                             "function onTimer() { onTimerRuns++; }\n"
                             "function onControl(number, value) { lastControl = value; }\n";

// The module is declared after the host, so it is destroyed before the controller it was built
// with.
struct ScriptMidi : ::testing::Test
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };

    void compile (const juce::String& joined)
    {
        // A failed split returns from this helper only, and the compile result is not checked
        // here, so tests that need a working script check it themselves. Compiling a counting
        // script again also sets its counters back to their start values.
        ASSERT_TRUE (module.splitScriptIntoCallbacks (joined));
        module.compileScript();
    }

    // The cast cuts off fractions: a lastControl of 0.25 would read as 0. Tests that need the
    // exact value evaluate it as a double.
    int read (const juce::String& name) { return (int) module.getScriptEngine()->evaluate (name); }

    // The event is a copy, so a mark the module sets on it is lost. Tests that look at the ignored
    // flag call processEvent with their own variable.
    void send (VezuEvent e) { module.processEvent (e); }
};
} // namespace

TEST_F (ScriptMidi, CallbacksHaveTheirFixedIndexesAndEachEventTypeReachesItsOwn)
{
    const juce::StringArray names{ "onInit", "onNoteOn", "onNoteOff", "onController", "onTimer", "onControl" };

    ASSERT_EQ (module.getNumSnippets(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (module.getSnippet (i)->getCallbackName().toString(), names[i]);

    EXPECT_EQ (module.getSnippet (5)->getNumArgs(), 2);

    // Before the first compilation nothing runs and nothing is counted.
    send (VezuEvent (Type::NoteOn, 60, 100, 1));
    // The synth object first appears with a compilation, so null here shows that the note above
    // met no script state at all.
    EXPECT_EQ (module.getSynthObject(), nullptr);

    compile (countingScript);
    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
    // The slot index decides which timer events belong to this module; the timer case below uses
    // slot 2 for that reason.
    module.setIndex (2);

    struct Case
    {
        VezuEvent event;
        const char* counter;
    };

    // Pitch bend and program change have no callback of their own and arrive in onController,
    // whose counter therefore goes from 0 to 3 over the whole list.
    const Case cases[] = {
        { VezuEvent (Type::NoteOn, 60, 100, 1), "onNoteOnRuns" },
        { VezuEvent (Type::NoteOff, 60, 0, 1), "onNoteOffRuns" },
        { VezuEvent (Type::Controller, 1, 20, 1), "onControllerRuns" },
        { VezuEvent (Type::PitchBend, 0, 64, 1), "onControllerRuns" },
        { VezuEvent (Type::ProgramChange, 3, 0, 1), "onControllerRuns" },
        { VezuEvent::makeTimerEvent (2, 0), "onTimerRuns" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.event.getTypeName());
        const auto before = read (c.counter);
        // processEvent may mark the event it gets, so it needs a copy of the constant case.
        auto e = c.event;
        module.processEvent (e);
        EXPECT_EQ (read (c.counter), before + 1);
    }

    // A timer event of another slot runs nothing here and stays unmarked; one of ours is
    // marked so no later processor runs it.
    auto other = VezuEvent::makeTimerEvent (1, 0);
    auto own = VezuEvent::makeTimerEvent (2, 0);
    const auto timers = read ("onTimerRuns");
    // Both events are sent before the count is read, so a rise of exactly one means that only one
    // of them ran; the flags then tell which.
    module.processEvent (other);
    module.processEvent (own);
    EXPECT_EQ (read ("onTimerRuns"), timers + 1);
    EXPECT_FALSE (other.isIgnored());
    EXPECT_TRUE (own.isIgnored());

    // onControl runs through the attribute mapping once the interface has a control.
    compile (juce::String ("var k = Content.addKnob(\"Knob1\", 0, 0);\n") + countingScript);
    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
    ASSERT_EQ (module.getNumParameters(), 1);
    // The attribute index is the index of the control in the interface. Setting it stores the
    // value and calls onControl with it, without any notification being sent.
    module.setAttribute (0, 0.25f, juce::dontSendNotification);
    EXPECT_DOUBLE_EQ ((double) module.getScriptEngine()->evaluate ("lastControl"), 0.25);
    EXPECT_FLOAT_EQ (module.getAttribute (0), 0.25f);
    EXPECT_EQ (module.getIdentifierForParameterIndex (0).toString(), "Knob1");
}

// The warned location serves as a probe: it is set to the script event location before each event,
// and entering a measured scope there clears it to 0.
TEST_F (ScriptMidi, AnEventIsMeasuredAsAScriptEventCallbackUnlessItIsDeferred)
{
    compile (countingScript);
    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();

    // A new scope of the warned location lets it warn again: the sign that the event was measured.
    auto& warned = AudioDebugLog::getStatistics().warnedLocation;

    for (const bool deferred : { false, true })
    {
        SCOPED_TRACE (deferred ? "deferred" : "direct");
        module.setDeferred (deferred);
        warned = AudioDebugLog::ScriptMidiEventCallback;
        send (VezuEvent (Type::NoteOn, 60, 100, 1));
        // The deferred event only enters the queue, so no scope is opened and the location keeps
        // the value set above.
        EXPECT_EQ (warned.load(), deferred ? (int) AudioDebugLog::ScriptMidiEventCallback : 0);
    }

    module.setDeferred (false);
    // The statistics are shared by the whole process, so the probe is cleared for the tests that
    // come after.
    warned = 0;
}

TEST (ScriptMidiNames, AParameterIsNamedByItsMatrixTargetElseByTheConnectedModuleElseByItsId)
{
    // A root chain to connect to.
    RootChainHost host;
    // The module stays outside the chain, but it can still connect its controls to the root chain
    // by id because it shares the host's controller.
    JavascriptMidiProcessor module{ host.controller(), "Script" };
    // The four controls cover no target, a matrix target, a connection, and both together. The
    // first two also have a display text, which must not turn up as the parameter's name.
    ASSERT_TRUE (module.splitScriptIntoCallbacks (
        juce::String (R"(const var a = Content.addKnob("Plain", 0, 0); a.set("text", "Shown text");
                              const var b = Content.addKnob("Targeted", 0, 0); b.set("text", "Shown");
                              b.set("matrixTargetId", "FilterCutoff");
                              const var c = Content.addKnob("Connected", 0, 0);
                              c.set("processorId", "Master Chain"); c.set("parameterId", "Gain");
                              const var d = Content.addKnob("Both", 0, 0); d.set("matrixTargetId", "Drive");
                              d.set("processorId", "Master Chain"); d.set("parameterId", "Gain");)") +
        countingScript));
    module.compileScript();
    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
    ASSERT_EQ (module.getNumParameters(), 4);

    auto& chain = host.root();
    const auto gain = chain.getParameterIndexForIdentifier ("Gain");
    // Without this check an unknown parameter would give -1, and the comparison of names below
    // would prove nothing.
    ASSERT_NE (gain, -1);

    EXPECT_EQ (module.getParameterName (0), "Plain");
    EXPECT_EQ (module.getParameterName (1), "FilterCutoff");
    EXPECT_EQ (module.getParameterName (2), chain.getParameterName (gain));
    // The matrix target wins over the connection when a control has both.
    EXPECT_EQ (module.getParameterName (3), "Drive");
    // Index 4 is one past the last of the four controls and gives an empty name.
    EXPECT_EQ (module.getParameterName (4), "");
}

namespace
{
/** A module that records the parameter calls handed on to it. */
struct ForwardRecorder final : public MidiProcessor
{
    // The names give "Amount" index 0 and "Other" index 1, which is how a control connected by
    // parameter name ends up at a number.
    explicit ForwardRecorder (ModuleHost* mc) : MidiProcessor (mc, "Target")
    {
        parameterNames.add ("Amount");
        parameterNames.add ("Other");
    }

    juce::Identifier getType() const override { return "ForwardRecorder"; }
    juce::String getDescription() const override { return "records forwarded calls"; }
    float getAttribute (int) const override { return 0.0f; }
    void applyAttribute (int, float) override {}
    void processEvent (VezuEvent&) override {}
    void forwardParameterCall (int index, float value) override
    {
        // A call is kept as index and value, such as 1:0.25, so the joined list shows the number,
        // the order and the content of all calls.
        calls.add (juce::String (index) + ":" + juce::String (value));
    }

    juce::StringArray calls;
};
} // namespace

TEST (ScriptMidiNames, AParameterCallGoesToTheConnectedModuleUnlessTheMatrixTargetsTheControl)
{
    RootChainHost host;
    auto* target = new ForwardRecorder (host.host());
    auto* module = new JavascriptMidiProcessor (host.controller(), "Script");
    // Both modules must be in the chain before the script is compiled, since its controls name
    // them by the ids Target and Script. The chain also takes over their deletion.
    host.root().getMidiProcessorChain()->getHandler()->add (target, nullptr);
    host.root().getMidiProcessorChain()->getHandler()->add (module, nullptr);

    ASSERT_TRUE (module->splitScriptIntoCallbacks (juce::String (R"(const var a = Content.addKnob("Plain", 0, 0);
                              const var b = Content.addKnob("Connected", 0, 0);
                              b.set("processorId", "Target"); b.set("parameterId", "Other");
                              const var c = Content.addKnob("Targeted", 0, 0); c.set("matrixTargetId", "Drive");
                              c.set("processorId", "Target"); c.set("parameterId", "Amount");
                              const var d = Content.addKnob("Self", 0, 0);
                              d.set("processorId", "Script"); d.set("parameterId", "Self");)") +
                                                   countingScript));
    module->compileScript();
    ASSERT_TRUE (module->wasLastCompileOk()) << module->getLastResult().getErrorMessage();

    // The indexes -1 and 4 lie just outside the four controls and must be ignored. Of the others,
    // 0 has no connection, 1 leads to parameter 1 of the target, 2 belongs to the matrix and 3
    // leads back to the module itself.
    for (int i = -1; i <= 4; ++i)
        module->forwardParameterCall (i, 0.25f);

    // Only the connected control hands the call on; a control connected to its own module ends
    // after a bounded number of rounds.
    EXPECT_EQ (target->calls.joinIntoString (" "), "1:0.25");
}

TEST_F (ScriptMidi, TheScriptObjectsAreRegisteredInTheirFixedOrder)
{
    compile (countingScript);
    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();

    juce::StringArray names;

    // The list is read in the order of registration, so a class that is added, dropped or moved
    // changes the joined text below.
    for (auto* a : module.getScriptEngine()->getRootObject()->getSpecialData().apiClasses)
        names.add (a->getObjectTypeName().toString());

    EXPECT_EQ (names.joinIntoString (" "),
               "Math ModuleIds Message Engine Settings FileSystem Threads Date Server Console Colours Synth Sampler");

    // The root properties the module sets itself come in the same fixed order.
    EXPECT_EQ (nativeRootObjects (*module.getScriptEngine()), "Content Libraries Buffer");
}

TEST_F (ScriptMidi, TheSynthObjectCountsThePlayersKeysAndTheSustainPedal)
{
    // The default script is enough here: the synth object only needs a compilation, and it follows
    // the keys even though the callbacks do nothing.
    compile (module.getJoinedScript());
    auto* synth = module.getSynthObject();
    ASSERT_NE (synth, nullptr);

    // A mark is set on a copy of the event. Artificial means that a script made it, ignored that
    // it was already consumed.
    const auto marked = [] (VezuEvent e, bool artificial, bool ignored)
    {
        if (artificial)
            e.setArtificial();

        e.setIgnored (ignored);
        return e;
    };

    send (VezuEvent (Type::NoteOn, 60, 100, 1));
    send (marked (VezuEvent (Type::NoteOn, 64, 100, 1), true, false));
    send (marked (VezuEvent (Type::NoteOn, 67, 100, 1), false, true));

    // Three note-ons were sent and only the plain one, key 60, counts.
    EXPECT_EQ (synth->getNumPressedKeys(), 1);
    EXPECT_FALSE (synth->isKeyDown (64)) << "a note a script made does not count";
    EXPECT_FALSE (synth->isKeyDown (67)) << "an ignored note does not";

    // Key 64 is now pressed for real, which brings the count to 2. The two marked note-offs that
    // follow must leave it down.
    send (VezuEvent (Type::NoteOn, 64, 100, 1));
    send (marked (VezuEvent (Type::NoteOff, 64, 0, 1), false, true));
    EXPECT_TRUE (synth->isKeyDown (64)) << "an ignored note-off changes nothing";
    send (marked (VezuEvent (Type::NoteOff, 64, 0, 1), true, false));
    EXPECT_TRUE (synth->isKeyDown (64)) << "nor does an artificial one";

    // The count and the key states are kept apart. Any plain note-off lowers the count, here from
    // 2 to 1 to 0, and the third one does not take it below 0. Key 64 had no note-off of its own,
    // so it still reads as down.
    send (VezuEvent (Type::NoteOff, 60, 0, 1));
    send (VezuEvent (Type::NoteOff, 61, 0, 1));
    send (VezuEvent (Type::NoteOff, 62, 0, 1));
    EXPECT_EQ (synth->getNumPressedKeys(), 0);
    EXPECT_TRUE (synth->isKeyDown (64));

    // The count goes from 0 to 1, which also shows that the surplus note-off above left no
    // negative rest.
    send (VezuEvent (Type::NoteOn, 70, 100, 1));
    send (marked (VezuEvent (Type::AllNotesOff, 0, 0, 1), false, true));
    EXPECT_EQ (synth->getNumPressedKeys(), 1) << "an ignored all-notes-off changes nothing";

    send (marked (VezuEvent (Type::AllNotesOff, 0, 0, 1), true, false));
    EXPECT_EQ (synth->getNumPressedKeys(), 1) << "nor does an artificial one";

    send (VezuEvent (Type::AllNotesOff, 0, 0, 1));
    EXPECT_EQ (synth->getNumPressedKeys(), 0);
    // A plain all-notes-off clears the key states along with the count; key 64 was still down
    // until here.
    EXPECT_FALSE (synth->isKeyDown (64));

    // The pedal is down only above 64, so 64 itself counts as up. The values alternate between
    // down and up, so each step has to change the state.
    for (const auto& [value, down] : { std::pair{ 65, true }, { 64, false }, { 127, true }, { 0, false } })
    {
        send (VezuEvent (Type::Controller, 64, (uint8_t) value, 1));
        EXPECT_EQ (synth->isSustainPedalDown(), down) << value;
    }
}

TEST_F (ScriptMidi, AFailedCallbackStopsTheTimerButNotTheEventCallbacks)
{
    // The counter goes up before the call that fails, so a run is counted even when it ends in an
    // error. The fail switch lets the same script work first and break later.
    compile ("var onNoteOnRuns = 0; var onTimerRuns = 0; var fail = false;\n"
             "function onNoteOn() { onNoteOnRuns++; if (fail) undefinedFunction(); }\n"
             "function onNoteOff() {}\nfunction onController() {}\n"
             "function onTimer() { onTimerRuns++; }\nfunction onControl(number, value) {}\n");
    // Slot 0 makes the timer event sent further down one of this module's own, so the index cannot
    // be what keeps it from running.
    module.setIndex (0);

    module.runTimerCallback();
    EXPECT_EQ (read ("onTimerRuns"), 1);

    module.getScriptEngine()->evaluate ("fail = true");
    send (VezuEvent (Type::NoteOn, 60, 100, 1));
    EXPECT_TRUE (module.getLastResult().failed());

    // The timer callback can be reached directly and through a timer event, and the failed note
    // callback has to block both ways.
    module.runTimerCallback();
    send (VezuEvent::makeTimerEvent (0, 0));
    EXPECT_EQ (read ("onTimerRuns"), 1);

    send (VezuEvent (Type::NoteOn, 62, 100, 1));
    // The switch is still on, so this second note fails as well, but its callback did start: the
    // earlier error does not lock the event callbacks.
    EXPECT_EQ (read ("onNoteOnRuns"), 2);
}

TEST_F (ScriptMidi, DeferredEventsRunOffTheAudioPathAndOverflowIsCountedAndReported)
{
    compile ("var onNoteOnRuns = 0;\nfunction onNoteOn() { onNoteOnRuns++; }\nfunction onNoteOff() {}\n"
             "function onController() {}\nfunction onTimer() {}\nfunction onControl(number, value) {}\n");
    module.setDeferred (true);

    // The event passes on unchanged; its callback waits.
    auto e = VezuEvent (Type::NoteOn, 60, 100, 1);
    // The event is passed directly and not through send, so that its flag can be read afterwards.
    module.processEvent (e);
    EXPECT_EQ (read ("onNoteOnRuns"), 0);
    EXPECT_FALSE (e.isIgnored());

    // Artificial events are not deferred.
    auto artificial = VezuEvent (Type::NoteOn, 61, 100, 1);
    artificial.setArtificial();
    module.processEvent (artificial);

    // 1030 queued between two updates: the queue holds 1023, seven are lost and said to be.
    for (int i = 1; i < 1029; ++i)
        send (VezuEvent (Type::NoteOn, 60, 100, 1));

    EXPECT_EQ (module.getNumDroppedDeferredEvents(), 7);
    // The queue is emptied by hand here, so the test does not depend on when an update would come.
    module.flushDeferredEvents();

    // The queue holds one event less than its room, and every event that fitted in runs its
    // callback now.
    EXPECT_EQ (read ("onNoteOnRuns"), JavascriptMidiProcessor::deferredQueueRoom - 1);
    // The flush reports the losses on the console and starts counting from zero again, so one loss
    // is not reported twice.
    EXPECT_EQ (module.getNumDroppedDeferredEvents(), 0);
    EXPECT_TRUE (mc.drainConsole().joinIntoString ("\n").contains ("7 deferred MIDI events were dropped"));

    module.setDeferred (false);
    send (VezuEvent (Type::NoteOn, 60, 100, 1));
    // Without deferring, the callback runs inside processEvent, so the counter is one higher at
    // once and without a flush.
    EXPECT_EQ (read ("onNoteOnRuns"), JavascriptMidiProcessor::deferredQueueRoom);
}

TEST_F (ScriptMidi, TheDeferredTimerRunsOnTimerAsAJobUnderTheScriptLock)
{
    compile (countingScript);
    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
    module.setDeferred (true);

    // The timer callback may run on the scripting thread, so the counter is read under the script
    // lock.
    auto runs = [this]
    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        return read ("onTimerRuns");
    };

    // Without audio the job runs at once on the message thread.
    module.startDeferredTimer (0.005);
    // The counter is polled while messages are handled, because the timer's ticks need the message
    // loop.
    EXPECT_TRUE (pumpUntil ([&] { return runs() > 0; }));
    module.stopDeferredTimer();

    // With the audio running the ticks wait for the scripting thread, which cannot start them
    // while the lock is held here.
    mc.getKillStateHandler().tick();
    // The first part has already raised the counter, so the second part compares with this value
    // and not with zero.
    const auto before = runs();

    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        module.startDeferredTimer (0.005);
        // The condition is never true, so messages are pumped for the full time and the timer gets
        // many chances to tick while the lock is held.
        pumpUntil ([] { return false; }, 100);
        // The timer stops before the lock is released. Any run seen afterwards therefore comes
        // from a job that was already waiting.
        module.stopDeferredTimer();
        // The lock is already held in this scope, so the counter is read without the lambda that
        // takes it.
        EXPECT_EQ (read ("onTimerRuns"), before);
    }

    EXPECT_TRUE (pumpUntil ([&] { return runs() > before; })) << runs();
    module.setDeferred (false);
}

TEST_F (ScriptMidi, ARestoredScriptWithoutACallbackHeaderKeepsTheCallbacksAndOpensNoWindow)
{
    compile (countingScript);
    const auto before = module.getJoinedScript();

    auto state = module.exportAsValueTree();
    // This text lacks most of the callbacks, onControl among them, so it cannot be split. The
    // script from before has to stay in place as a whole; its onNoteOn must not be replaced
    // either.
    state.setProperty ("Script", "var x = 1;\nfunction onNoteOn() {}\n", nullptr);
    module.restoreFromValueTree (state);
    // The loop runs for a moment so that a window opened by a posted message would be there before
    // it is looked for.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (module.getJoinedScript(), before);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    EXPECT_TRUE (mc.drainConsole().joinIntoString ("\n").contains ("function onControl( is not defined"));

    // The same for an external script that cannot be found (its text is empty).
    state.setProperty ("Script", "{EXTERNAL_SCRIPT}missing.js", nullptr);
    // The messages of the first attempt are cleared, or the last check could pass on them without
    // the second attempt reporting anything.
    mc.consoleLines().clear();
    module.restoreFromValueTree (state);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (module.getJoinedScript(), before);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    EXPECT_TRUE (mc.drainConsole().joinIntoString ("\n").contains ("is not defined"));
}

TEST_F (ScriptMidi, ControlValuesSurviveRecompilationAndTheStateRoundTrip)
{
    const juce::String script = juce::String ("var k = Content.addKnob(\"Knob1\", 0, 0);\n"
                                              "var b = Content.addButton(\"Button1\", 0, 50);\n") +
                                countingScript;
    compile (script);
    module.setAttribute (0, 0.7f, juce::dontSendNotification);

    // The script adds the knob anew with each compilation, so the module has to carry the value
    // over from the old control to the new one.
    module.compileScript();
    EXPECT_FLOAT_EQ (module.getAttribute (0), 0.7f);

    const auto state = module.exportAsValueTree();
    const auto controls = state.getChildWithName ("Content");
    // The controls are stored as children in the order in which the script adds them, each with
    // its type, id and value.
    ASSERT_EQ (controls.getNumChildren(), 2);
    EXPECT_EQ (controls.getChild (0)["type"].toString(), "ScriptSlider");
    EXPECT_EQ (controls.getChild (0)["id"].toString(), "Knob1");
    EXPECT_FLOAT_EQ ((float) controls.getChild (0)["value"], 0.7f);

    // A fresh module restored from the state (as a module outside a tree, compiled by hand)
    // brings the value back, and exports the same again.
    JavascriptMidiProcessor copy (mc.controller(), "Script");
    copy.restoreFromValueTree (state);
    // Restoring creates no controls on a module outside a tree; they appear with this compilation,
    // and the value held from the state is applied to them then.
    copy.compileScript();
    EXPECT_FLOAT_EQ (copy.getAttribute (0), 0.7f);
    EXPECT_EQ (copy.exportAsValueTree().toXmlString(), state.toXmlString());
}

TEST_F (ScriptMidi, TheDispatchFollowsMacrosConnectionsAndRadioGroupsBeforeTheCallback)
{
    // A and B share radio group 1, while C is alone in group 2. All three are on before A is
    // clicked, so the click has to switch off B and leave C as it is.
    compile (juce::String ("var a = Content.addButton(\"A\", 0, 0); var b = Content.addButton(\"B\", 0, 0);\n"
                           "var c = Content.addButton(\"C\", 0, 0);\n"
                           "a.set(\"radioGroup\", 1); b.set(\"radioGroup\", 1); c.set(\"radioGroup\", 2);\n") +
             countingScript);
    auto* content = module.getContent();
    ASSERT_EQ (content->getNumComponents(), 3);

    for (int i = 0; i < 3; ++i)
        content->getComponentByIndex (i)->setValue (1);

    module.setAttribute (0, 1.0f, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (module.getAttribute (1), 0.0f);
    EXPECT_FLOAT_EQ (module.getAttribute (2), 1.0f);
    EXPECT_DOUBLE_EQ ((double) module.getScriptEngine()->evaluate ("lastControl"), 1.0);

    // Bypass connections: -3 bypasses above 0.5, -4 enables above 0.5; the callback stays out.
    JavascriptMidiProcessor target (mc.controller(), "Target");
    auto* knob = content->getComponentByIndex (2);
    knob->connectedProcessor = &target;
    // No test value below is -1, so the marker still being there at the end proves that onControl
    // never ran for a connected control.
    module.getScriptEngine()->evaluate ("lastControl = -1");

    struct Case
    {
        int index;
        float value;
        bool bypassed;
    };

    // Each pair uses 0.7 and 0.2, one on either side of 0.5, and the expected bypass state changes
    // from case to case within a pair, so a call without effect would show.
    for (const auto& c :
         { Case{ -3, 0.7f, true }, Case{ -3, 0.2f, false }, Case{ -4, 0.7f, false }, Case{ -4, 0.2f, true } })
    {
        knob->connectedParameterIndex = c.index;
        module.controlCallback (knob, c.value);
        EXPECT_EQ (target.isBypassed(), c.bypassed) << c.index << " " << c.value;
    }

    EXPECT_DOUBLE_EQ ((double) module.getScriptEngine()->evaluate ("lastControl"), -1.0);

    // A parameter index sets the attribute, and the module's synchronous followers hear it at
    // once.
    struct Follower final : Processor::AttributeListener
    {
        using Processor::AttributeListener::AttributeListener;
        // The follower notes each index it hears, so a wrong parameter and a double notification
        // would both show.
        void attributeChanged (Processor*, int index) override { heard.add (index); }
        juce::Array<int> heard;
    } follower (hostOf (mc.controller())->getRootDispatcher());

    // The target gets four attributes, which makes index 3, the last one, valid for the listener
    // and the connection.
    target.updateNumAttributes (4);
    knob->connectedProcessor = &target;
    knob->connectedParameterIndex = 3;
    // With synchronous dispatch the call arrives inside controlCallback, so no message loop has to
    // run before the check.
    follower.registerAt (&target, { 3 }, dispatch::DispatchType::sendNotificationSync);
    module.controlCallback (knob, 1.0f);
    // This constructor makes an array with the single element 3, not one with three elements.
    EXPECT_EQ (follower.heard, juce::Array<int> (3));
}

TEST_F (ScriptMidi, AConnectedParameterIndexSetsIntensityOrBypassAndAConnectedPanelRepaints)
{
    compile (juce::String ("var paints = 0; var p = Content.addPanel(\"P\", 0, 0);\n"
                           "p.setPaintRoutine(function(g) { paints++; });\n") +
             countingScript);
    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
    auto* panel = module.getContent()->getComponentByIndex (0);
    ASSERT_NE (panel, nullptr);

    // A shown interface: the panel's repaints run its routine.
    struct Shown : ScriptingApi::Content::RebuildListener
    {
        // The listener has nothing to do. Being registered is what makes the content count as
        // shown.
        void contentWasRebuilt() override {}
    } shown;
    module.getContent()->addRebuildListener (&shown);

    JavascriptVoiceStartModulator modulator (mc.controller(), "Mod", 8, Modulation::GainMode);
    // This module has no modulation intensity, so index -2 has nothing to set on it.
    JavascriptMidiProcessor plain (mc.controller(), "Plain");
    panel->connectedProcessor = &modulator;
    module.getScriptEngine()->evaluate ("lastControl = -1");

    struct Case
    {
        Processor* target;
        int index;
        float value;
        // This is always the intensity of the modulator, also in the case that targets the plain
        // module.
        float intensity;
        bool bypassed;
    };

    // The cases build on each other. The intensity set to 0.25 stays through the bypass cases, a
    // value that is not a number then sets it to 0, and the last case must leave it there. Index
    // -4 with 0.7 undoes the bypass of the case before.
    const Case cases[] = { { &modulator, -2, 0.25f, 0.25f, false },
                           { &modulator, -3, 0.7f, 0.25f, true },
                           { &modulator, -4, 0.7f, 0.25f, false },
                           { &modulator, -2, std::numeric_limits<float>::quiet_NaN(), 0.0f, false },
                           { &plain, -2, 0.5f, 0.0f, false } };

    for (const auto& c : cases)
    {
        panel->connectedProcessor = c.target;
        panel->connectedParameterIndex = c.index;
        const auto paintsBefore = read ("paints");
        module.controlCallback (panel, c.value);
        // The repaint is posted and not done within the callback, so the messages have to be
        // handled before the paints are counted.
        test::pumpPosted();
        EXPECT_FLOAT_EQ (modulator.getIntensity(), c.intensity) << c.index << " " << c.value;
        EXPECT_EQ (c.target->isBypassed(), c.bypassed) << c.index << " " << c.value;
        // Each case paints exactly once, even the last one, which changes nothing on its target.
        EXPECT_EQ (read ("paints"), paintsBefore + 1) << "the panel draws its new state";
    }

    EXPECT_DOUBLE_EQ ((double) module.getScriptEngine()->evaluate ("lastControl"), -1.0);
    // The listener is a local object and the content outlives it, so it must be taken out before
    // the test ends.
    module.getContent()->removeRebuildListener (&shown);
}

TEST_F (ScriptMidi, AConnectedControlReadsTheIntensityTheBypassOrTheAttributeOfItsModule)
{
    compile ("var k = Content.addKnob(\"Knob\", 0, 0);\n" + juce::String (countingScript));
    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
    auto* knob = module.getContent()->getComponentByIndex (0);
    ASSERT_NE (knob, nullptr);

    JavascriptVoiceStartModulator modulator (mc.controller(), "Mod", 8, Modulation::GainMode);
    JavascriptMidiProcessor plain (mc.controller(), "Plain");
    modulator.setIntensity (0.375f);

    struct Case
    {
        Processor* target;
        int index;
        bool bypassed;
        double value;
    };

    // Index -3 reads the bypass state as it is and -4 reads it inverted: a bypassed modulator
    // gives 1.0 for the first and 0.0 for the second.
    const Case cases[] = { { &modulator, -2, false, 0.375 }, // the modulation intensity
                           { &plain, -2, false, 0.0 },       // no modulation: 0
                           { &modulator, -3, true, 1.0 },
                           { &modulator, -4, true, 0.0 },
                           { &modulator, -4, false, 1.0 } };

    for (const auto& c : cases)
    {
        c.target->setBypassed (c.bypassed, juce::dontSendNotification);
        knob->connectedProcessor = c.target;
        knob->connectedParameterIndex = c.index;
        // No case expects 0.5, so a connection that is not read leaves a value that fails the
        // check.
        knob->setValue (0.5);
        knob->updateValueFromProcessorConnection();
        EXPECT_DOUBLE_EQ ((double) knob->getValue(), c.value) << c.target->getId() << " " << c.index;
    }
}

TEST_F (ScriptMidi, APanelShownAgainRunsItsRoutineWithThePanelsBelowIt)
{
    compile (juce::String ("var paints = 0; var childPaints = 0;\n"
                           "var p = Content.addPanel(\"P\", 0, 0); var c = Content.addPanel(\"C\", 0, 0);\n"
                           "c.set(\"parentComponent\", \"P\");\n"
                           "p.setPaintRoutine(function(g) { paints++; });\n"
                           "c.setPaintRoutine(function(g) { childPaints++; });\n") +
             countingScript);
    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();

    struct Shown : ScriptingApi::Content::RebuildListener
    {
        void contentWasRebuilt() override {}
    } shown;
    module.getContent()->addRebuildListener (&shown);
    // Paints caused by the compilation or by showing the interface are done here, so they do not
    // count in the first step.
    test::pumpPosted();

    // The two numbers are the paints added by one step, not totals, so a step can be moved or
    // added without changing the others.
    struct Step
    {
        const char* code;
        int paints, childPaints;
    };

    // A hidden panel skips its routine; shown again it runs it, and so does every panel below it.
    for (const auto& step : { Step{ "p.showControl(false);", 0, 0 }, Step{ "p.showControl(false);", 0, 0 },
                              Step{ "p.showControl(true);", 1, 1 }, Step{ "p.showControl(true);", 0, 0 },
                              Step{ "c.showControl(false);", 0, 0 }, Step{ "c.showControl(true);", 0, 1 },
                              Step{ "p.set(\"visible\", false);", 0, 0 }, Step{ "p.set(\"visible\", true);", 1, 1 } })
    {
        // Both counters are read before the code runs, as only their rise within this step is
        // compared.
        const auto paints = read ("paints"), childPaints = read ("childPaints");
        module.getScriptEngine()->execute (step.code);
        test::pumpPosted();
        EXPECT_EQ (read ("paints") - paints, step.paints) << step.code;
        EXPECT_EQ (read ("childPaints") - childPaints, step.childPaints) << step.code;
    }

    module.getContent()->removeRebuildListener (&shown);
}

TEST_F (ScriptMidi, ControlCallbacksQueuedWhileTheAudioRunsEndOnTheLatestValue)
{
    compile ("var k = Content.addKnob(\"Knob\", 0, 0);\n" + juce::String (countingScript));
    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
    auto* knob = module.getContent()->getComponentByIndex (0);
    ASSERT_NE (knob, nullptr);

    // With the audio running, callbacks from the message thread wait for the scripting thread.
    mc.getKillStateHandler().tick();

    {
        // The scripting thread cannot start a job meanwhile, so all three wait in its queue.
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);

        // None of the three can run while the lock is held. The script therefore sees them only
        // afterwards, and the last one sent has to win.
        for (const auto v : { 0.1, 0.2, 0.3 })
            module.controlCallback (knob, v);
    }

    // The scripting thread may be writing this variable, so it is read under the lock, and as a
    // double because read would cut 0.3 to 0.
    auto lastControl = [this]
    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        return (double) module.getScriptEngine()->evaluate ("lastControl");
    };

    // The test waits for the final value and does not ask whether 0.1 and 0.2 were delivered too.
    // The exact comparison works because the same number is passed through without any arithmetic.
    EXPECT_TRUE (pumpUntil ([&] { return lastControl() == 0.3; })) << lastControl();
}

TEST_F (ScriptMidi, OnlyTheInterfaceScriptIsTheFrontInterfaceAndOnlyWhileItsInitSaysSo)
{
    compile ("Content.makeFrontInterface(1000, 600);\n" + juce::String (countingScript));
    EXPECT_TRUE (module.isFrontInterface());
    EXPECT_EQ (module.getContent()->getContentWidth(), 1000);

    // The same module is compiled again without the call, so the flag must be taken back and not
    // stay from the earlier script.
    compile (countingScript);
    EXPECT_FALSE (module.isFrontInterface());

    // The global API objects are there for the script.
    compile ("var db = Engine.getDecibelsForGainFactor(1.0); var keys = Synth.getNumPressedKeys();\n" +
             juce::String (countingScript));
    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
    // A gain factor of 1.0 is 0 dB, so the whole-number read is exact enough here.
    EXPECT_EQ (read ("db"), 0);
    EXPECT_EQ (read ("keys"), 0);
}

// Being made the front interface starts the content's update dispatcher, whoever makes it so;
// taking the flag away starts nothing.
TEST_F (ScriptMidi, BecomingTheFrontInterfaceStartsTheContentsUpdates)
{
    compile (countingScript);
    auto* dispatcher = module.getContent()->getUpdateDispatcher();
    ASSERT_NE (dispatcher, nullptr);
    // An ordinary script leaves the dispatcher suspended. Without this check the last expectation
    // could hold from the start.
    ASSERT_TRUE (dispatcher->isSuspended());

    // The flag is already off, so this also covers a call that changes nothing.
    module.setFrontInterface (false);
    EXPECT_TRUE (dispatcher->isSuspended());

    module.setFrontInterface (true);
    EXPECT_TRUE (module.isFrontInterface());
    EXPECT_FALSE (dispatcher->isSuspended());
}

TEST_F (ScriptMidi, TheEnginesUptimeMovesOnToTheEventInsideAMidiCallback)
{
    // The sample rate has to be known before the event arrives, as it turns the event's timestamp
    // into seconds.
    module.prepareToPlay (48000.0, 512);
    compile ("var inside = -1; var outside = Engine.getUptime();\n"
             "function onNoteOn() { inside = Engine.getUptime(); }\n"
             "function onNoteOff() {}\nfunction onController() {}\nfunction onTimer() {}\n"
             "function onControl(number, value) {}\n");
    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();

    auto e = VezuEvent (Type::NoteOn, 60, 100, 1);
    // At 48000 Hz, 480 samples are 0.01 seconds, the difference expected between the time inside
    // the callback and the time outside.
    e.setTimeStamp (480);
    send (e);

    const auto outside = (double) module.getScriptEngine()->evaluate ("outside");
    EXPECT_NEAR ((double) module.getScriptEngine()->evaluate ("inside") - outside, 0.01, 1e-9);
    // The offset belongs to the callback alone. No block was rendered meanwhile, so the uptime
    // afterwards is the one read when the script was initialised.
    EXPECT_NEAR ((double) module.getScriptEngine()->evaluate ("Engine.getUptime()"), outside, 1e-9);
}

} // namespace vezu::test
