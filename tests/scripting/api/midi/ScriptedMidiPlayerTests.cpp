// The script MIDI player object: one table of its methods on a player with a sequence, a player
// without one and an object without a player; a script that loads, plays and edits a file with
// one undo step; the playback, sequence and record callbacks.

#include "engine/CodeHandler.h"
#include "modules/midi/MidiPlayer.h"
#include "processors/midi/MidiProcessorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/api/midi/ScriptedMidiPlayer.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/MessageLoop.h"
#include "support/MidiFiles.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vezu::test
{
namespace
{
using ScriptingObjects::ScriptedMidiPlayer;

// Sets up two MIDI players in the root chain, one holding a single sequence and one holding none,
// next to a script processor whose script reaches them by id. The tests act through the script and
// check the result on the players directly, or the other way round.
struct ScriptedMidiPlayerTest : ::testing::Test
{
    ScriptedMidiPlayerTest()
    {
        // The folder member is only a name until here; writeFile needs the directory to exist.
        folder.createDirectory();
        player = new MidiPlayer (mc.host(), "Player");
        empty = new MidiPlayer (mc.host(), "Empty");
        // The chain gets both players, and the script can find them by id only once they are in
        // the tree. The fixture keeps plain pointers and deletes neither.
        mc.root().getMidiProcessorChain()->getHandler()->add (player, nullptr);
        mc.root().getMidiProcessorChain()->getHandler()->add (empty, nullptr);
        player->prepareToPlay (44100.0, 512);
        empty->prepareToPlay (44100.0, 512);

        // One bar of 4/4 with note 60 over the whole bar.
        auto s = player->createEmptySequence();
        s->setLengthInQuarters (4.0);
        VezuEvent on (VezuEvent::Type::NoteOn, 60, 100, 1), off (VezuEvent::Type::NoteOff, 60, 0, 1);
        // The shared event id ties the note-off to its note-on.
        on.setEventId (1);
        off.setEventId (1);
        on.setTimeStamp (0);
        // Four quarters of 960 ticks are 3840 ticks, so the note ends exactly on the bar line. The
        // table below reads this note-off back as tick 3839, which is 3839 / 960 * 22050 = 88177
        // samples at 120 BPM and 44.1 kHz.
        off.setTimeStamp (3840);
        s->loadFromEventList ({ on, off }, 120.0, 44100.0, VezuMidiSequence::Ticks);
        player->addSequence (s, true);
    }

    ~ScriptedMidiPlayerTest() override { folder.deleteRecursively(); }

    // Compiles a script that starts with one reference for each situation: pv has a sequence, pe
    // has none, and pn names a module that does not exist. The given code follows in the same
    // script, so it can use all three.
    void compile (const juce::String& onInit)
    {
        compileScript (module, "const var pv = Synth.getMidiPlayer(\"Player\");\n"
                               "const var pe = Synth.getMidiPlayer(\"Empty\");\n"
                               "const var pn = Synth.getMidiPlayer(\"Nothing\");\n" +
                                   onInit);
    }

    // An expression's value comes back through eval, while run is for statements and returns only
    // whether they succeeded. The one-line JSON text from json lets a test tell false from 0, and
    // -0.0 from 0.0.
    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }
    juce::Result run (const juce::String& code) { return module.getScriptEngine()->execute (code); }
    juce::String json (const juce::String& code) { return juce::JSON::toString (eval (code), true); }

    // Gives the C++ object behind a script variable, or null if the variable holds something else.
    // The script keeps the object alive; the pointer is borrowed.
    ScriptedMidiPlayer* object (const char* name)
    {
        return dynamic_cast<ScriptedMidiPlayer*> (eval (name).getObject());
    }

    /** A note-on at tick 0 and its note-off at tick 480, as a file. */
    juce::File writeFile (const juce::String& name)
    {
        juce::MidiMessageSequence t;
        t.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0.0);
        t.addEvent (juce::MidiMessage::noteOff (1, 64), 480.0);
        // Links the note-on to its note-off, which adding the events does not do.
        t.updateMatchedPairs();

        auto f = folder.getChildFile (name);
        writeMidiFile (f, midiFileOf (t, 960));
        return f;
    }

    // Declared before the script processor, which takes its controller while being built. Members
    // are destroyed in reverse, so the processor also goes before its host.
    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
    MidiPlayer* player = nullptr;
    MidiPlayer* empty = nullptr;
    // Picks a name not yet in use, so files left by another run cannot mix with these.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("ScriptedMidiPlayerTest", "", false);
};

TEST_F (ScriptedMidiPlayerTest, MethodsOnAPlayerWithASequenceWithoutOneAndWithoutAPlayer)
{
    compile ("");

    // One call with the JSON text it must give on each of the three objects. An empty text means
    // the call is not made on that object, for example where a property would be read from a time
    // signature that is not there.
    struct Case
    {
        const char* code;            // X stands for the object
        const char* valid;           // a player with a current sequence
        const char* noSequence;      // a player without sequences
        const char* noPlayer;        // no module of that id
        const char* validError = ""; // what the valid object reported
    };

    // The rows run in order on the same objects and build on each other: play, record and stop set
    // the state that the getPlayState rows read, and the signature with NumBars is checked again
    // after the loop. In the rectangle rows each of 128 notes is 100 / 128 = 0.78125 high, so note
    // 60 lies (127 - 60) * 0.78125 = 52.34375 from the top. Moving the area to 10, 10 leaves the
    // rectangles unchanged.
    const Case cases[] = {
        { "X.getNumSequences()", "1", "0", "0" },
        { "X.getNumTracks()", "1", "0", "0" },
        { "X.isEmpty()", "false", "true", "true" },
        { "X.isSequenceEmpty(1)", "false", "true", "true" },
        { "X.isSequenceEmpty(5)", "true", "true", "true" },
        { "X.getTicksPerQuarter()", "960", "960", "960" },
        { "X.getPlayState()", "0", "0", "0" },
        { "X.getPlaybackPosition()", "-0.0", "0.0", "0.0" }, // the stopped position -1 wraps to -0
        { "X.getLastPlayedNotePosition()", "-1", "-1", "-1" },
        { "X.getEventList().length", "2", "0", "0" },
        { "X.getEventListFromSequence(99).length", "0", "0", "0" },
        { "X.getEventListFromSequence(0).length", "0", "0", "0", "Nope. One based!!!" },
        { "X.getEventList()[1].getTimestamp()", "88177", "", "" }, // tick 3839, the last of the bar
        { "X.getNoteRectangleList([0, 0, 200, 100])", "[[0.0, 52.34375, 200.0, 0.78125]]", "[]", "[]" },
        { "X.getNoteRectangleList([10, 10, 200, 100])", "[[0.0, 52.34375, 200.0, 0.78125]]", "[]", "[]" },
        { "X.convertEventListToNoteRectangles(5, [0, 0, 1, 1])", "null", "null", "null" },
        { "X.getTimeSignature().Nominator", "4.0", "", "" },
        { "X.play(0)", "true", "false", "false" },
        { "X.getPlayState()", "1", "0", "0" },
        { "X.record(0)", "false", "false", "false" }, // false also when recording starts
        { "X.getPlayState()", "2", "0", "0" },
        { "X.stop(0)", "true", "false", "false" },
        { "X.setTimeSignature({\"Nominator\": 3, \"Denominator\": 4})", "false", "false", "false" },
        { "X.setTimeSignature({\"Nominator\": 3, \"Denominator\": 4, \"NumBars\": 2})", "true", "false", "false" },
        { "X.getTimeSignature().Tempo", "120.0", "", "" },
        { "X.saveAsMidiFile(\"\", 0)", "false", "false", "false", "Can't parse file name" },
        { "X.flushMessageList(5)", "undefined", "undefined", "undefined", "Input is not an array" },
        { "X.flushMessageList([1])", "undefined", "undefined", "undefined", "Illegal item in message list: 1" },
        { "X.flushMessageListToSequence([], 7)", "undefined", "undefined", "undefined",
          "Can't find sequence with one based index 7" },
        { "X.undo()", "undefined", "undefined", "undefined", "Undo is deactivated" },
        { "X.create(0, 4, 1)", "undefined", "undefined", "undefined",
          "Can't create a sequence with nominator 0 and denominator 4" },
        { "X.getNumSequences()", "1", "0", "0" },
        { "X.connectToMetronome(\"Nope\")", "undefined", "undefined", "undefined",
          "Can't find metronome FX with ID Nope" },
        { "X.setSyncToMasterClock(true)", "undefined", "undefined", "undefined",
          "You have to enable the master clock before using this method" },
        { "X.setFile(\"\", false, false)", "true", "true", "false" },
        { "X.getMidiFileList().length", "0", "0", "0" },
    };

    for (const auto& c : cases)
    {
        const char* names[] = { "pv", "pe", "pn" };
        const char* expected[] = { c.valid, c.noSequence, c.noPlayer };

        for (int i = 0; i < 3; ++i)
        {
            if (juce::String (expected[i]).isEmpty())
                continue;

            // Each capital X in the code is replaced, so a row must not use that letter for
            // anything else.
            const auto code = juce::String (c.code).replace ("X", names[i]);
            EXPECT_EQ (json (code), expected[i]) << code;
        }

        // Only the errors of pv are compared. Clearing the message afterwards makes a row without
        // an expected error fail if its own call reports one, and keeps an old message from
        // satisfying a later row.
        EXPECT_EQ (object ("pv")->getLastErrorMessage(), juce::String (c.validError)) << c.code;
        object ("pv")->clearLastErrorMessage();
    }

    // The signature set above: two bars of 3/4 are six quarters.
    EXPECT_EQ (player->getCurrentSequence()->getLengthInQuarters(), 6.0);
    EXPECT_EQ (empty->getNumSequences(), 0) << "a zero nominator added nothing";

    // The MIDI processor reference of a player gives the object; the object gives it back.
    EXPECT_NE (dynamic_cast<ScriptedMidiPlayer*> (eval ("pv.asMidiProcessor().asMidiPlayer()").getObject()), nullptr);
    // Without a player there is no processor to refer to, so the answer is undefined rather than
    // an object.
    EXPECT_TRUE (eval ("pn.asMidiProcessor()").isVoid());
    // The debugger shows the playback position with two decimals, and nothing for a player without
    // a sequence.
    EXPECT_EQ (object ("pv")->getDebugValue(), "-0.00");
    EXPECT_EQ (object ("pe")->getDebugValue(), "");
}

TEST_F (ScriptedMidiPlayerTest, AScriptLoadsPlaysAndEditsAFileWithOneUndoStep)
{
    const auto path = writeFile ("song.mid").getFullPathName();
    // Both switches come before the edit. The undo manager has to be on when the list is flushed,
    // as undo otherwise only reports that it is deactivated. Tick timestamps have to be chosen
    // before the list is read, so that reading and flushing use the same unit.
    compile ("pe.setUseGlobalUndoManager(true);\n"
             "pe.setUseTimestampInTicks(true);\n"
             "var loaded = pe.setFile(\"" +
             path +
             "\", true, true);\n"
             "var played = pe.play(0);\n"
             "var list = pe.getEventList();\n"
             "for (m in list) m.setNoteNumber(m.getNoteNumber() + 12);\n"
             "pe.flushMessageList(list);\n");

    EXPECT_TRUE ((bool) eval ("loaded"));
    EXPECT_TRUE ((bool) eval ("played"));
    EXPECT_EQ (empty->getPlayState(), MidiPlayer::PlayState::Play);

    // Reads the notes from the player's own sequence, as "note@tick", so the edit is checked
    // without going through the script object that made it. Note-offs are listed too, because the
    // script transposes both events of the pair.
    auto notes = [this]
    {
        juce::StringArray result;

        for (const auto& e : empty->getCurrentSequence()->getEventList (44100.0, 120.0, VezuMidiSequence::Ticks))
            result.add (juce::String (e.getNoteNumber()) + "@" + juce::String (e.getTimeStamp()));

        return result.joinIntoString (" ");
    };

    // 64 + 12 = 76, with the times of the file unchanged.
    EXPECT_EQ (notes(), "76@0 76@480");
    EXPECT_EQ (json ("pe.getEventList()[1].getTimestamp()"), "480") << "ticks as asked";

    eval ("pe.undo()");
    EXPECT_EQ (notes(), "64@0 64@480") << "the whole flush is one step";
    eval ("pe.redo()");
    EXPECT_EQ (notes(), "76@0 76@480");
}

TEST_F (ScriptedMidiPlayerTest, PlaybackSequenceAndRecordCallbacks)
{
    // Installs three callbacks on pv before anything plays. Passing 5 as the record callback is
    // refused and leaves onRecord in place, which the recording part further down relies on. The
    // same call on pn must do no harm without a player.
    compile ("var heard = [];\n"
             "var sequences = 0;\n"
             "inline function onRecord(m) { if (m.isController()) m.ignoreEvent(true); else m.setNoteNumber(72); }\n"
             "pv.setPlaybackCallback(function(t, s) { heard.push(s); }, SyncNotification);\n"
             "pv.setSequenceCallback(function(p) { sequences++; });\n"
             "pv.setRecordEventCallback(onRecord);\n"
             "pv.setRecordEventCallback(5);\n"
             "pn.setRecordEventCallback(onRecord);\n");

    // The refusal is still the last error of pv, because the later call went to pn, a separate
    // object.
    EXPECT_EQ (object ("pv")->getLastErrorMessage(), "You need to pass in an inline function");

    // Synchronous: the state reached the script before play returned.
    eval ("pv.play(0)");
    // Exactly one entry: state 1, playing.
    EXPECT_EQ (json ("heard"), "[1]");

    // The sequence callback runs once after it is set, and again after a change.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("sequences") >= 1; }));
    // Removes the fixture's sequence as well, so recording below needs a new one.
    eval ("pv.clearAllSequences()");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("sequences") >= 2; }));

    // Recording through the callback: the note is changed, the controller kept out.
    auto s = player->createEmptySequence();
    s->setLengthInQuarters (4.0);
    player->addSequence (s, true);
    // The player itself answers true when recording starts, unlike the script's record, which
    // gives false in the table above.
    EXPECT_TRUE (player->record (0));

    VezuEvent on (VezuEvent::Type::NoteOn, 60, 100, 1), off (VezuEvent::Type::NoteOff, 60, 0, 1),
        cc (VezuEvent::Type::Controller, 1, 64, 1);
    on.setEventId (9);
    off.setEventId (9);
    player->processEvent (on);
    // Sent while the note is held. The callback ignores this event, which is why only two events
    // are expected in the sequence.
    player->processEvent (cc);
    // Gives the note a length; both events would otherwise lie at time 0.
    off.setTimeStamp (100);
    player->processEvent (off);
    // Brings the recorded events into the sequence, so it has to run before the event list is
    // read.
    player->flushOverdub (-1.0);

    const auto recorded = s->getEventList (44100.0, 120.0, VezuMidiSequence::Ticks);
    // Fatal on a mismatch, since the next checks index into the list.
    ASSERT_EQ (recorded.size(), 2);
    EXPECT_EQ (recorded[0].getNoteNumber(), 72);
    EXPECT_TRUE (recorded[0].isNoteOn());

    // An asynchronous callback sees the latest change once.
    eval ("heard = [];");
    // Replaces the synchronous callback set at the start; false asks for delivery from the message
    // loop.
    eval ("pv.setPlaybackCallback(function(t, s) { heard.push(s); }, false);");
    // Both calls run in one script execution, with no turn of the message loop between them. The
    // callback therefore finds only the final state, 0, and never the 1 in between.
    run ("pv.play(0); pv.stop(0);");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("heard.length") >= 1; }));
    // The condition is never met, so the loop runs for the whole time given. A second, late call
    // would show up in heard.
    runMessageLoopUntil ([] { return false; }, 100);
    EXPECT_EQ (json ("heard"), "[0]");

    // State changes on another thread while the timer reads them.
    std::atomic<bool> done{ false };
    std::thread audio (
        [&]
        {
            for (int i = 0; i < 500; ++i)
            {
                // Each pass ends with stop, so the state after the last one is known to be 0,
                // however many of the changes in between the callback sees.
                player->play (i);
                player->stop (i);
            }

            done = true;
        });

    // Not asserted on purpose of order: a fatal failure here would leave the test before join, and
    // destroying a thread that is still joinable ends the process.
    runMessageLoopUntil ([&] { return done.load(); });
    audio.join();
    // Only the last entry is compared, as the number of states caught on the way depends on
    // timing.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return json ("heard[heard.length - 1]") == "0"; }));

    eval ("heard = [0];");
    // A value that is no function removes the callback. The following play must then add nothing
    // to heard, even after the loop has had time to deliver a late call.
    eval ("pv.setPlaybackCallback(0, false);");
    eval ("pv.play(0)");
    runMessageLoopUntil ([] { return false; }, 100);
    EXPECT_EQ (json ("heard"), "[0]");

    eval ("pv.connectToPanel(5)");
    EXPECT_EQ (object ("pv")->getLastErrorMessage(), "Invalid panel");
    // The timer follows this switch even though the call before it connected no panel.
    eval ("pv.setRepaintOnPositionChange(true)");
    EXPECT_TRUE (object ("pv")->isTimerRunning());
    eval ("pv.setRepaintOnPositionChange(false)");
    EXPECT_FALSE (object ("pv")->isTimerRunning());
}

// They reach a development reader; the plug-in (no reader) writes none of them.
TEST_F (ScriptedMidiPlayerTest, ReportsOfAnObjectWithoutAPlayerReachADevelopmentReaderOnly)
{
    // Collects each console message as "level:text". The handler refers to this local array, so it
    // has to be taken off again before the test returns.
    juce::StringArray lines;
    mc.getConsoleHandler().setMessageHandler ([&lines] (int level, EngineModule*, const juce::String& text)
                                              { lines.add (juce::String (level) + ":" + text); });

    // A module of the tree that is no MIDI player.
    const auto other = mc.root().getId();
    // The root synth has a valid id but is no MIDI player, so px exists as an object without one,
    // just as pn does for an unknown id.
    compile ("const var px = Synth.getMidiPlayer(\"" + other +
             "\");\n"
             "inline function onRecord(m) {}\n");
    // Hands over the queued messages now; without it an empty array would prove nothing.
    mc.getConsoleHandler().drainMessages();
    EXPECT_TRUE (lines.isEmpty()) << "the Synth's refusal shows nothing: " << lines.joinIntoString ("|");

    // A null message marks a call that is valid and must stay silent even with a reader.
    struct Case
    {
        const char* code;
        const char* message;
    };

    const Case cases[] = {
        { "px.connectToPanel(5)", "Invalid panel" },
        { "px.setRecordEventCallback(5)", "You need to pass in an inline function" },
        { "px.connectToMetronome(\"Player\")", "Can't find metronome FX with ID Player" },
        { "px.connectToMetronome(\"Input\")", "Can't find metronome FX with ID Input" },
        { "pn.connectToPanel(5)", "Invalid panel" },
        { "pn.getEventListFromSequence(0)", "Nope. One based!!!" },
        { "px.setRecordEventCallback(onRecord)", nullptr },
    };

    // Each call is made twice, first with script reports hidden and then with them shown. The
    // array is cleared before each pass, so each check sees the messages of its own call only.
    for (const auto& c : cases)
    {
        mc.getConsoleHandler().setShowsScriptReports (false);
        lines.clear();
        eval (c.code);
        mc.getConsoleHandler().drainMessages();
        EXPECT_TRUE (lines.isEmpty()) << "without a reader: " << c.code << ": " << lines.joinIntoString ("|");

        mc.getConsoleHandler().setShowsScriptReports (true);
        lines.clear();
        eval (c.code);
        mc.getConsoleHandler().drainMessages();

        if (c.message == nullptr)
        {
            EXPECT_TRUE (lines.isEmpty()) << c.code << ": " << lines.joinIntoString ("|");
        }
        else
        {
            // The leading 1 is the message level. Lines are joined with "|", so a report that
            // arrived twice would also fail the comparison.
            EXPECT_EQ (lines.joinIntoString ("|"), juce::String ("1:") + c.message) << c.code;
        }
    }

    mc.getConsoleHandler().setShowsScriptReports (false);
    // The handler must not outlive the array it writes to.
    mc.getConsoleHandler().setMessageHandler ({});
}

} // namespace
} // namespace vezu::test
