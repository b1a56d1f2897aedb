// The Message object inside the MIDI callbacks of a script processor: each call's effect on the
// event or its result, artificial note ids shared with the Synth object, and nothing read or
// written once a callback has returned or while callbacks run deferred.

#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "runtime/events/EventIdHandler.h"
#include "scripting/api/midi/ScriptingMessage.h"
#include "scripting/api/modules/ScriptingModuleIds.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

namespace vezu::test
{
namespace
{
using Type = VezuEvent::Type;

/** Every MIDI callback evaluates the text in "code" and keeps its value in "result". */
struct MessageFixture : ::testing::Test
{
    // Builds a compiled script whose callbacks hold no test logic of their own. Each test hands
    // its code over as text, so one compilation serves all rows of a table.
    MessageFixture()
    {
        module.setOwnerSynth (&mc.root());
        module.prepareToPlay (48000.0, 512);
        // The two note callbacks and onController evaluate "code", while onTimer and onControl
        // stay empty. Pitch bend, aftertouch and program change events have no callback of their
        // own here, so their rows depend on onController.
        EXPECT_TRUE (module.splitScriptIntoCallbacks ("var code = ''; var result; var log = [];\n"
                                                      "function onNoteOn()\n{\nresult = eval(code);\n}\n"
                                                      "function onNoteOff()\n{\nresult = eval(code);\n}\n"
                                                      "function onController()\n{\nresult = eval(code);\n}\n"
                                                      "function onTimer()\n{\n}\n"
                                                      "function onControl(number, value)\n{\n}\n"));
        module.compileScript();
        EXPECT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
    }

    // Evaluates directly on the engine, with no event being processed. Tests use it to look at
    // script variables and to call Message outside a callback.
    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    /** Runs the code in the event's callback; the event as the callback left it. */
    VezuEvent run (VezuEvent e, const juce::String& code)
    {
        // The code travels as a property of the engine's root object rather than being pasted into
        // the script source, so quotes and brackets in it need no escaping and nothing is
        // recompiled.
        module.getScriptEngine()->getRootObject()->setProperty ("code", code);
        // The event is this function's own copy, so a callback's change shows in the returned
        // value while the caller's constant event can serve the next row unchanged.
        module.processEvent (e);
        return e;
    }

    // The variable keeps its value until a callback assigns it again. Read it after run() and
    // before the next run().
    juce::var result() { return eval ("result"); }

    RootChainHost mc;
    // Declared after the host because its constructor takes the host's controller. Members are
    // destroyed in reverse order, so the script processor goes before the host it refers to.
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
};
} // namespace

TEST_F (MessageFixture, CallsChangeTheEventOrGiveItsFieldsAsTheyAreStored)
{
    const VezuEvent noteOn (Type::NoteOn, 60, 100, 1);
    const VezuEvent bend (Type::PitchBend, 0x00, 0x40, 1);
    const VezuEvent aftertouch (Type::Aftertouch, 70, 33, 1);
    const VezuEvent program (Type::ProgramChange, 12, 0, 1);

    struct Case
    {
        VezuEvent event;
        const char* code;
        std::function<int (const VezuEvent&)> field; // what the callback left in the event
        int expected;
    };

    const auto number = [] (const VezuEvent& e) { return e.getNumber(); };
    const auto value = [] (const VezuEvent& e) { return e.getValue(); };
    const auto gain = [] (const VezuEvent& e) { return e.getGain(); };

    // The expected numbers show how a value is narrowed before it is limited. 300 wraps to 300 -
    // 256 = 44, 200 fits a byte and is capped at 127, and -1 wraps to 255 and is then capped at
    // 127. A start offset of 70000 wraps at 16 bits to 70000 - 65536 = 4464, and a detune of 255
    // becomes -1 as a signed byte. Gain is limited without wrapping, to -100 at the bottom and 36
    // at the top.
    const Case cases[] = {
        { noteOn, "Message.setNoteNumber(300)", number, 44 },
        { noteOn, "Message.setNoteNumber(200)", number, 127 },
        { noteOn, "Message.setNoteNumber(-1)", number, 127 },
        { noteOn, "Message.setVelocity(300)", value, 44 },
        { noteOn, "Message.setGain(50)", gain, 36 },
        { noteOn, "Message.setGain(-120)", gain, -100 },
        { noteOn, "Message.setStartOffset(70000)", [] (const VezuEvent& e) { return (int) e.getStartOffset(); }, 4464 },
        { noteOn, "Message.setTransposeAmount(-3)", [] (const VezuEvent& e) { return e.getTransposeAmount(); }, -3 },
        { noteOn, "Message.setCoarseDetune(255)", [] (const VezuEvent& e) { return e.getCoarseDetune(); }, -1 },
        { noteOn, "Message.setChannel(5)", [] (const VezuEvent& e) { return e.getChannel(); }, 5 },
        { noteOn, "Message.delayEvent(-1000000)", [] (const VezuEvent& e) { return e.getTimeStamp(); }, 0 },
        { noteOn, "Message.delayEvent(100)", [] (const VezuEvent& e) { return e.getTimeStamp(); }, 100 },
        { noteOn, "Message.setPolyAfterTouchNoteNumberAndPressureValue(1, 2)", number, 60 }, // not aftertouch
        { aftertouch, "Message.setPolyAfterTouchNoteNumberAndPressureValue(1, 2)", value, 2 },
    };

    // The field is taken from the event that run() returns, not from the script's result, so a
    // setter that changed nothing in the event would fail here.
    for (const auto& c : cases)
        EXPECT_EQ (c.field (run (c.event, c.code)), c.expected) << c.code;

    const struct
    {
        // These rows check what the call returns to the script. The bend event carries its low
        // part 0x00 and its high part 0x40, which read together give 64 * 128 + 0 = 8192. Bend and
        // aftertouch answer as controllers 128 and 129, just above the 0 to 127 of real controller
        // numbers.
        VezuEvent event;
        const char* code;
        const char* json;
    } reads[] = {
        { bend, "Message.getControllerValue()", "8192" },
        { bend, "Message.getControllerNumber()", "128" },
        { aftertouch, "Message.getControllerNumber()", "129" },
        { aftertouch, "Message.getPolyAfterTouchNoteNumber()", "70" },
        { noteOn, "Message.getControllerNumber()", "60" },
        { noteOn, "Message.getControllerValue()", "undefined" },
        { noteOn, "Message.getProgramChangeNumber()", "-1" },
        { program, "Message.getProgramChangeNumber()", "12" },
        { program, "Message.isProgramChange()", "true" },
        { noteOn, "Message.getVelocity() + Message.getChannel()", "101" },
        { noteOn, "Message.isArtificial()", "false" },
    };

    for (const auto& r : reads)
    {
        // The returned event is dropped because reading must show in "result" alone.
        run (r.event, r.code);
        const auto v = result();
        // Undefined and void are both mapped to the word "undefined" before the JSON conversion,
        // so a call without an answer can stand in the same table as numbers and booleans.
        EXPECT_EQ (v.isUndefined() || v.isVoid() ? juce::String ("undefined") : juce::JSON::toString (v, true), r.json)
            << r.code;
    }
}

TEST_F (MessageFixture, ArtificialNoteIdsAreSharedAndAnIgnoredNoteOffGivesItsNoteOnBack)
{
    // Two calls in one callback show that the first makes the event artificial and the second
    // gives the same id again instead of a new one.
    run (VezuEvent (Type::NoteOn, 60, 100, 1), "[Message.makeArtificial(), Message.makeArtificial()]");
    const auto same = result();
    EXPECT_NE ((int) same[0], 0);
    EXPECT_EQ ((int) same[0], (int) same[1]);

    // Unlike makeArtificial, this call gives a new id each time. Note 61 keeps it apart from note
    // 60, whose artificial note-on the note-offs below look up.
    run (VezuEvent (Type::NoteOn, 61, 100, 1), "[Message.makeArtificialOrLocal(), Message.makeArtificialOrLocal()]");
    EXPECT_NE ((int) result()[0], (int) result()[1]);

    // The note-off finds the artificial note-on of its note; ignored, it gives the note-on back.
    const auto noteOnId = (int) same[0];
    // The order inside the array matters: makeArtificial first takes the note-on of note 60 out
    // and gives its id, then ignoreEvent(true) puts it back. Without the second call the id would
    // no longer be active, as the next note-off shows.
    auto off = run (VezuEvent (Type::NoteOff, 60, 0, 1), "[Message.makeArtificial(), Message.ignoreEvent(true)]");
    EXPECT_EQ ((int) result()[0], noteOnId);
    EXPECT_TRUE (off.isIgnored());
    EXPECT_TRUE (mc.host()->getEventIdHandler().isArtificialEventActive ((juce::uint16) noteOnId));

    // Taken out for good by a note-off that is not ignored; a note without one gives 0 and is ignored.
    off = run (VezuEvent (Type::NoteOff, 60, 0, 1), "Message.makeArtificial()");
    // The same id comes back a second time, which is possible because the ignored note-off before
    // it returned the note-on.
    EXPECT_EQ ((int) result(), noteOnId);
    EXPECT_FALSE (off.isIgnored());
    EXPECT_FALSE (mc.host()->getEventIdHandler().isArtificialEventActive ((juce::uint16) noteOnId));

    // Note 62 never had an artificial note-on, so there is no id to pair with. The event is marked
    // ignored by makeArtificial itself, without a call to ignoreEvent.
    off = run (VezuEvent (Type::NoteOff, 62, 0, 1), "Message.makeArtificial()");
    EXPECT_EQ ((int) result(), 0);
    EXPECT_TRUE (off.isIgnored());

    // The ignored state is a flag that can be taken back within the same callback; the last call
    // decides.
    off = run (VezuEvent (Type::NoteOff, 62, 0, 1), "[Message.ignoreEvent(true), Message.ignoreEvent(false)]");
    EXPECT_FALSE (off.isIgnored());
}

TEST_F (MessageFixture, NothingIsReadOrWrittenOutsideACallbackOrWrittenWhileDeferred)
{
    // A complete callback runs first, so the calls below come after an event has been in place and
    // not merely before the first one. It also leaves the number 0 in "result", which the deferred
    // part relies on.
    run (VezuEvent (Type::NoteOn, 60, 100, 3), "0");

    // The event's place is gone once its callback has returned.
    EXPECT_EQ ((int) eval ("Message.getNoteNumber()"), 0);
    // Each getter has its own neutral answer without an event: 0 for a note number, false for a
    // question, undefined for a controller value and -1 for a program, since 0 is a valid program
    // number.
    EXPECT_FALSE ((bool) eval ("Message.isArtificial()"));
    EXPECT_TRUE (eval ("Message.getControllerValue()").isUndefined());
    EXPECT_EQ ((int) eval ("Message.getProgramChangeNumber()"), -1);
    EXPECT_EQ ((int) eval ("Message.makeArtificial()"), 0);
    // With no event in place there is nothing to compare afterwards. The line makes sure that both
    // calls can be evaluated in that state.
    eval ("Message.setNoteNumber(10); Message.ignoreEvent(true);");

    // Deferred callbacks read a copy and write nothing.
    module.setDeferred (true);
    // The code is set by hand instead of through run(), because a deferred callback has not
    // finished when processEvent returns. The event is also kept in a local variable so it can be
    // examined later.
    module.getScriptEngine()->getRootObject()->setProperty (
        "code", "[Message.getNoteNumber(), Message.makeArtificial(), Message.setNoteNumber(1)]");
    VezuEvent e (Type::NoteOn, 64, 90, 1);
    module.processEvent (e);
    // "result" still holds the number 0 from the first callback, so its turning into an array
    // marks the moment the deferred callback has run. Code giving a plain number would not allow
    // this wait.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return result().isArray(); }));
    // The note number comes from the copy, makeArtificial answers 0 as it does without an event,
    // and the setter returns nothing.
    EXPECT_EQ (juce::JSON::toString (result(), true), "[64, 0, undefined]");
    EXPECT_EQ (e.getNumber(), 64);
    module.setDeferred (false);
}

TEST_F (MessageFixture, ModuleIdsListTheTypesTheOwnersChainsAllowOnceInCodePointOrder)
{
    const auto ids = ScriptingApi::ModuleIds::getTypeList (&mc.root());
    ASSERT_FALSE (ids.isEmpty());

    // Comparing neighbours with a strict "less than" proves order and uniqueness in one pass,
    // since two equal names would compare as 0.
    for (int i = 1; i < ids.size(); ++i)
        EXPECT_LT (std::strcmp (ids[i - 1].getCharPointer().getAddress(), ids[i].getCharPointer().getAddress()), 0)
            << ids[i - 1].toString() << " / " << ids[i].toString(); // sorted, and each once

    EXPECT_TRUE (ids.contains ("SimpleGain"));
    // Without an owner there are no chains to ask, and the list is empty instead of the call
    // failing.
    EXPECT_TRUE (ScriptingApi::ModuleIds::getTypeList (nullptr).isEmpty());

    const ScriptingApi::ModuleIds object (&mc.root());
    // The script object offers the same list as constants, in the same order, with each constant's
    // value being its own name as text. The size must match before index 0 is read.
    ASSERT_EQ (object.getNumConstants(), ids.size());
    EXPECT_EQ (object.getConstantName (0), ids[0]);
    EXPECT_EQ (object.getConstantValue (0).toString(), ids[0].toString());

    // The root synth chain of a project: its MIDI, gain, effect and pitch chains together.
    juce::StringArray names;

    for (const auto& id : ids)
        names.add (id.toString());

    // Code point order puts capitals before small letters and a space before both. So "CC2Note"
    // precedes "ChannelFilter", "LFO" precedes "LegatoWithRetrigger", and "Hardcoded Timevariant
    // Modulator" precedes "HardcodedPolyphonicFX". A new module type has to be inserted by that
    // rule, and the count below raised.
    const juce::StringArray expected = { "AHDSR",
                                         "Analyser",
                                         "Arpeggiator",
                                         "ArrayModulator",
                                         "CC2Note",
                                         "CCSwapper",
                                         "ChannelFilter",
                                         "ChannelSetter",
                                         "ChokeGroupProcessor",
                                         "Chorus",
                                         "Constant",
                                         "Convolution",
                                         "CurveEq",
                                         "Delay",
                                         "Dynamics",
                                         "EmptyFX",
                                         "EventDataEnvelope",
                                         "EventDataModulator",
                                         "FlexAHDSR",
                                         "GlobalEnvelopeModulator",
                                         "GlobalStaticTimeVariantModulator",
                                         "GlobalTimeVariantModulator",
                                         "GlobalVoiceStartModulator",
                                         "Hardcoded Envelope Modulator",
                                         "Hardcoded Master FX",
                                         "Hardcoded Timevariant Modulator",
                                         "HardcodedPolyphonicFX",
                                         "HarmonicFilterMono",
                                         "KeyNumber",
                                         "LFO",
                                         "LegatoWithRetrigger",
                                         "MPEModulator",
                                         "MacroModulator",
                                         "MatrixModulator",
                                         "MidiController",
                                         "MidiMetronome",
                                         "MidiMuter",
                                         "MidiPlayer",
                                         "NoiseGrainPlayer",
                                         "PhaseFX",
                                         "PitchWheel",
                                         "PolyScriptFX",
                                         "PolyphonicFilter",
                                         "RadedodadeVoiceKiller",
                                         "Random",
                                         "ReleaseTrigger",
                                         "RouteFX",
                                         "Saturator",
                                         "ScriptEnvelopeModulator",
                                         "ScriptFX",
                                         "ScriptProcessor",
                                         "ScriptTimeVariantModulator",
                                         "ScriptVoiceStartModulator",
                                         "SendFX",
                                         "ShapeFX",
                                         "SimpleEnvelope",
                                         "SimpleGain",
                                         "SimpleReverb",
                                         "SlotFX",
                                         "TableEnvelope",
                                         "Transposer",
                                         "Velocity" };

    EXPECT_EQ (names.size(), 62);
    // Joining both lists gives one comparison whose failure text shows the complete lists side by
    // side.
    EXPECT_EQ (names.joinIntoString (" | "), expected.joinIntoString (" | "));
}

} // namespace vezu::test
