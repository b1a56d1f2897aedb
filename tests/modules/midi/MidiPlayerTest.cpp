// The MIDI player in a synth's MIDI processor chain: a MIDI file from the pool played over
// blocks (sample positions, the note-off queued for a later block, the loop), the transport
// states, overdub recording, undoable edits, saving a track as a MIDI file, the stored state and
// damaged MIDI files.

#include "modules/midi/MidiPlayer.h"
#include "modules/midi/MidiModules.h"

#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "modules/synths/SineSynth.h"
#include "modules/synths/SynthModuleTypes.h"
#include "pools/compression/ZCompressor.h"
#include "processors/midi/MidiProcessorChain.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/clock/MasterClock.h"
#include "runtime/threading/AudioThreadMark.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/MidiFiles.h"
#include "support/MidiLearnTrees.h"

#include "../synths/SynthRendering.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace vezu::test
{
namespace
{

using PS = MidiPlayer::PlayState;

constexpr int midiPlayerBlockSize = 512;

// One event as it left the chain. For a controller the number is the controller number, since
// runBlocks fills it through getNoteNumber. Channel and velocity are not part of the comparison.
struct Played
{
    int sample;
    VezuEvent::Type type;
    int number;

    bool operator== (const Played& o) const { return sample == o.sample && type == o.type && number == o.number; }
};

// Lets GoogleTest print readable values when two lists of played events differ.
std::ostream& operator<< (std::ostream& os, const Played& p)
{
    return os << "{" << p.sample << ", " << (int) p.type << ", " << p.number << "}";
}

// Puts one player into the root chain's MIDI processors and drives that chain block by block at
// 44.1 kHz. At 120 bpm a quarter is 22050 samples or 960 ticks, so a tick is 22.96875 samples; the
// sample positions expected in these tests follow from that.
struct MidiPlayerTest : public ::testing::Test
{
    MidiPlayerTest()
    {
        folder.createDirectory();
        player = new MidiPlayer (mc.host(), "Player");
        // The handler takes the player into the chain and the fixture never deletes it, so the
        // pointer may be used only as long as the host lives.
        chain().getHandler()->add (player, nullptr);
        player->prepareToPlay (44100.0, midiPlayerBlockSize);
    }

    ~MidiPlayerTest() override { folder.deleteRecursively(); }

    MidiProcessorChain& chain() { return *mc.root().getMidiProcessorChain(); }

    /** A note-on at tick 10, 960 ticks long, and a controller at tick 480, at 960 ticks per
        quarter; written as a file. */
    juce::File writeFile (const juce::String& name)
    {
        juce::MidiMessageSequence t;
        t.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10.0);
        t.addEvent (juce::MidiMessage::noteOff (1, 60), 970.0);
        t.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 480.0);
        // The controller at tick 480 was added after the note-off at tick 970, so the sequence has
        // to be sorted by time. Only then are note-ons linked to their note-offs, as the pairing
        // searches forward from each note-on.
        t.sort();
        t.updateMatchedPairs();

        auto f = folder.getChildFile (name);
        writeMidiFile (f, midiFileOf (t, 960));
        return f;
    }

    /** Runs the chain's blocks on a rendering thread of their own, as a host does, and returns
        what reached the buffers, in samples from the start. No block calls the allocator. */
    std::vector<Played> runBlocks (int numBlocks)
    {
        std::vector<Played> played;
        // Plain integers are enough here: the rendering thread writes them and this thread reads
        // them only after the join.
        int allocations = 0, frees = 0;

        std::thread audio (
            [&]
            {
                // Marks the thread as a rendering thread for as long as it runs, so code that asks
                // AudioThreadMark gets the same answer as under a real host.
                const AudioThreadMark::ScopedMark rendering;

                for (int b = 0; b < numBlocks; ++b)
                {
                    VezuEventList buffer;

                    {
                        // The counter covers the chain's work alone. Its scope ends before the
                        // events are collected, because push_back may allocate and would be
                        // counted against the chain.
                        ScopedAllocationCounter counter;
                        chain().processEventBuffer (buffer, midiPlayerBlockSize);
                        allocations += counter.getCount();
                        frees += counter.getFreeCount();
                    }

                    VezuEventList::Iterator it (buffer);
                    // Timestamps are relative to their block; adding elapsed turns them into
                    // positions from the start.
                    while (auto* e = it.getNextEventPointer())
                        played.push_back ({ elapsed + e->getTimeStamp(), e->getType(), e->getNoteNumber() });

                    // The position carries over into the next runBlocks call, so a test that
                    // compares sample positions after an earlier run has to set elapsed back to 0
                    // itself.
                    elapsed += midiPlayerBlockSize;
                }
            });

        audio.join();
        EXPECT_EQ (allocations, 0) << "allocator calls on the rendering thread";
        EXPECT_EQ (frees, 0) << "frees on the rendering thread";
        return played;
    }

    // The host comes first, so it is built before anything that uses it and destroyed last. The
    // folder gets a name that does not exist yet, so parallel or aborted runs do not share files.
    RootChainHost mc{ 16 };
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("MidiPlayerTest", "", false);
    MidiPlayer* player = nullptr;
    int elapsed = 0;
};

TEST_F (MidiPlayerTest, PlaysAPoolFileIntoTheBufferAndLoops)
{
    ASSERT_TRUE (player->loadMidiFile (writeFile ("song.mid").getFullPathName()));
    ASSERT_EQ (player->getNumSequences(), 1);

    // The file ends at tick 970: two quarters, 1920 ticks.
    EXPECT_EQ (player->getCurrentSequence()->getLengthInTicks(), 1920.0);

    ASSERT_TRUE (player->play (0));
    // 90 blocks are 46080 samples: enough to pass the loop point at 44100 and catch the second
    // note-on, but short of the second controller at 44100 + 11025 = 55125. Positions are cut to
    // whole samples, so 229.6875 becomes 229, and 44100 + 229.6875 becomes 44329, which is 44032 +
    // 297.
    const auto played = runBlocks (90);

    // Note-on at tick 10: 22050 * 10 / 960 samples; its note-off 970 ticks after the block
    // start, 22279 samples, queued in the chain for block 43; the controller at tick 480; the
    // loop wraps at 44100 samples.
    const std::vector<Played> expected = {
        { 229, VezuEvent::Type::NoteOn, 60 },
        { 11025, VezuEvent::Type::Controller, 7 },
        { 22279, VezuEvent::Type::NoteOff, 60 },
        { 44032 + 297, VezuEvent::Type::NoteOn, 60 },
    };

    EXPECT_EQ (played, expected);

    // Without the loop the player stops at the end.
    player->setAttribute (MidiPlayer::LoopEnabled, 0.0f, juce::dontSendNotification);
    // Goes on from sample 46080 in the second pass, which ends at 88200. Another 90 blocks reach
    // 92160, so the end lies inside this run.
    runBlocks (90);
    EXPECT_EQ (player->getPlayState(), PS::Stop);
}

// A player rewrites the whole buffer before the chain's other processors see an event, so it
// moves in front of the ordinary processors that stood before it (not of other players).
TEST_F (MidiPlayerTest, APlayerMovesInFrontOfTheOrdinaryProcessorsBeforeIt)
{
    EXPECT_TRUE (player->isProcessingWholeBuffer());

    // X is added behind A but lands in front of it, and it stays behind Player because players
    // keep their order among themselves. C is an ordinary processor and simply goes to the end.
    auto* handler = chain().getHandler();
    handler->add (new ChokeGroupProcessor (mc.host(), "A"), nullptr);
    handler->add (new MidiPlayer (mc.host(), "X"), nullptr);
    handler->add (new ChokeGroupProcessor (mc.host(), "C"), nullptr);

    juce::StringArray order;
    for (int i = 0; i < handler->getNumProcessors(); ++i)
        order.add (handler->getProcessor (i)->getId());

    EXPECT_EQ (order, juce::StringArray ({ "Player", "X", "A", "C" }));
}

TEST_F (MidiPlayerTest, SpeedAndTheGlobalPlaybackRatioScaleTheTicksOfABlock)
{
    ASSERT_TRUE (player->loadMidiFile (writeFile ("song.mid").getFullPathName()));
    player->setAttribute (MidiPlayer::PlaybackSpeed, 2.0f, juce::dontSendNotification);
    player->play (0);

    // 2 x 512 x 960 / 22050 ticks at 120 bpm and 44.1 kHz.
    runBlocks (1);
    // One quarter is 22050 samples, so a block at speed 1 covers 512 * 960 / 22050 = 22.29 ticks
    // and at speed 2 twice that, 44.58.
    EXPECT_NEAR (player->getTicksSincePlaybackStart(), 2.0 * 512.0 * 960.0 / 22050.0, 1.0e-9);

    // Half the global ratio: the block covers what speed 1 does.
    mc.host()->setGlobalPlaybackRatio (0.5);
    runBlocks (1);
    // Speed 2 times ratio 0.5 gives 1, so the second block adds one share of 22.29 ticks to the
    // two already counted, 66.87 in all. The count goes on from where it was; a new ratio does not
    // rescale ticks already played.
    EXPECT_NEAR (player->getTicksSincePlaybackStart(), 3.0 * 512.0 * 960.0 / 22050.0, 1.0e-9);
    mc.host()->setGlobalPlaybackRatio (1.0);
}

TEST_F (MidiPlayerTest, ANoteOffKeepsTheTimeBaseOfItsNoteOn)
{
    ASSERT_TRUE (player->loadMidiFile (writeFile ("song.mid").getFullPathName()));

    // The note from tick 10 to tick 970: at speed 2 both come at half the samples; a play
    // command inside the block moves both by its timestamp. (Speed 2 comes last: its loop starts
    // a second note whose note-off would still be queued for the next row.)
    const struct
    {
        float speed;
        int start, noteOn, noteOff;
    } rows[] = {
        { 1.0f, 0, 229, 22279 },
        { 1.0f, 300, 300 + 229, 300 + 22279 },
        { 2.0f, 0, 114, 11139 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.speed) + " from " + juce::String (row.start));
        // Stops and renders one block between rows, so what the stop has queued leaves the chain
        // before the next row is recorded. The position is then set back to 0, because the row
        // values count from the play command.
        player->stop (0);
        runBlocks (1);
        elapsed = 0;
        player->setAttribute (MidiPlayer::PlaybackSpeed, row.speed, juce::dontSendNotification);
        ASSERT_TRUE (player->play (row.start));

        std::vector<Played> notes;

        // Keeps only the notes, since the controller at tick 480 falls between the two. At speed 2
        // the loop is 22050 samples long, so the 25600 samples rendered here also contain a third
        // note event; that is why at least two are required and only the first two compared.
        for (const auto& p : runBlocks (50))
            if (p.type == VezuEvent::Type::NoteOn || p.type == VezuEvent::Type::NoteOff)
                notes.push_back (p);

        ASSERT_GE (notes.size(), 2u);
        EXPECT_EQ (notes[0], (Played{ row.noteOn, VezuEvent::Type::NoteOn, 60 }));
        // The note-off is placed with the speed and start of its note-on: tick 970 is 22279.69
        // samples at speed 1, 300 more when play comes at sample 300, and 11139.84 at speed 2,
        // each cut to a whole sample.
        EXPECT_EQ (notes[1], (Played{ row.noteOff, VezuEvent::Type::NoteOff, 60 }));
    }
}

/** Hears the loop attributes of a module at once. */
struct LoopRangeHearer final : public Processor::AttributeListener
{
    // Registers for the two loop attributes with synchronous delivery, so attributeChanged runs
    // inside the call that changes them and the test needs no message loop. The order of the
    // entries in the list is the order of the notifications.
    explicit LoopRangeHearer (Processor& p)
        : Processor::AttributeListener (p.getDispatcher().getManager().getRootObject())
    {
        registerAt (&p, { (juce::uint16) MidiPlayer::LoopStart, (juce::uint16) MidiPlayer::LoopEnd },
                    dispatch::DispatchType::sendNotificationSync);
    }

    void attributeChanged (Processor*, int index) override { heard.add (index); }

    juce::Array<int> heard;
};

TEST_F (MidiPlayerTest, ChoosingASequenceWithAnotherLoopTellsTheLoopsListenersAtOnce)
{
    ASSERT_TRUE (player->loadMidiFile (writeFile ("a.mid").getFullPathName()));
    ASSERT_TRUE (player->loadMidiFile (writeFile ("b.mid").getFullPathName()));
    ASSERT_EQ (player->getNumSequences(), 2);
    // Sequence numbers count from 1 in this attribute. The first sequence gets a loop from 0.25 to
    // 0.5, the second keeps the loop it was loaded with, so switching between them changes both
    // loop attributes.
    player->setAttribute (MidiPlayer::CurrentSequence, 1.0f, juce::dontSendNotification);
    player->getCurrentSequence()->setLoopStart (0.25);
    player->getCurrentSequence()->setLoopEnd (0.5);
    player->setAttribute (MidiPlayer::CurrentSequence, 2.0f, juce::dontSendNotification);

    // The hearer is created after the switch to the second sequence, so it hears only the switch
    // back.
    LoopRangeHearer hearer (*player);
    // The selection itself is changed without a notification, yet the loop listeners must still be
    // told, since the loop they show has changed with it. The end is reported before the start.
    player->setAttribute (MidiPlayer::CurrentSequence, 1.0f, juce::dontSendNotification);
    EXPECT_EQ (hearer.heard, juce::Array<int> ({ (int) MidiPlayer::LoopEnd, (int) MidiPlayer::LoopStart }));
}

TEST_F (MidiPlayerTest, TheTickQueriesFollowSpeedAndLoop)
{
    ASSERT_TRUE (player->loadMidiFile (writeFile ("song.mid").getFullPathName()));
    EXPECT_EQ (player->getLoopedPositionFromTicks(), 0.0) << "stopped";

    player->setAttribute (MidiPlayer::PlaybackSpeed, 2.0f, juce::dontSendNotification);
    mc.host()->setGlobalPlaybackRatio (0.5);
    player->play (0);
    runBlocks (1);
    // Speed 2 and ratio 0.5 cancel out, leaving 960 / 22050 ticks per sample. Once the ratio is
    // back at 1 the value doubles at once, with no block rendered in between.
    EXPECT_NEAR (player->getTicksPerSampleAtSpeed(), 960.0 / 22050.0, 1.0e-12);
    mc.host()->setGlobalPlaybackRatio (1.0);
    EXPECT_NEAR (player->getTicksPerSampleAtSpeed(), 2.0 * 960.0 / 22050.0, 1.0e-12);

    // The 1920 ticks loop: 2400 ticks lie a quarter into the second pass.
    player->setPositionInTicks (2400.0);
    EXPECT_DOUBLE_EQ (player->getLoopedPositionFromTicks(), 0.25);
    EXPECT_DOUBLE_EQ (player->getNormalisedPosition(), 0.25);

    player->stop (0);
    EXPECT_EQ (player->getLoopedPositionFromTicks(), 0.0);
}

TEST_F (MidiPlayerTest, TransportStates)
{
    ASSERT_TRUE (player->loadMidiFile (writeFile ("song.mid").getFullPathName()));

    // One transport step: the state to begin in, whether the player follows the master clock, the
    // command, and the state it must lead to. All rows run on the same player, so each one sets
    // its sync mode and its starting state anew.
    struct Case
    {
        const char* what;
        PS from;
        bool synced;
        std::function<bool (MidiPlayer&)> command;
        PS expected;
        bool ticksKept; // the tick count goes on (else it starts at 0)
    };

    // Uses the direct start and stop calls and not play, record and stop, because under sync play
    // changes nothing and record only arms. The row where the clock stops a playing player depends
    // on that.
    auto enter = [] (MidiPlayer& p, PS s)
    {
        if (s == PS::Play)
            p.startPlayback (0);
        else if (s == PS::Record)
            p.startRecording (0);
        else
            p.stopPlayback (0);
    };

    const Case cases[] = {
        { "stop, play", PS::Stop, false, [] (MidiPlayer& p) { return p.play (0); }, PS::Play, false },
        { "play, play restarts", PS::Play, false, [] (MidiPlayer& p) { return p.play (0); }, PS::Play, false },
        { "record, play goes on", PS::Record, false, [] (MidiPlayer& p) { return p.play (0); }, PS::Play, true },
        { "play, record goes on", PS::Play, false, [] (MidiPlayer& p) { return p.record (0); }, PS::Record, true },
        { "play, stop", PS::Play, false, [] (MidiPlayer& p) { return p.stop (0); }, PS::Stop, false },
        { "synced: play does nothing", PS::Stop, true, [] (MidiPlayer& p) { return p.play (0); }, PS::Stop, false },
        { "synced: grid starts playback", PS::Stop, true,
          [] (MidiPlayer& p)
          {
              p.gridReached (0, 100, true);
              return true;
          },
          PS::Play, false },
        { "synced: record only arms", PS::Stop, true, [] (MidiPlayer& p) { return p.record (0); }, PS::Stop, false },
        { "synced: armed, first grid records", PS::Stop, true,
          [] (MidiPlayer& p)
          {
              p.record (0);
              p.gridReached (0, 100, true);
              return true;
          },
          PS::Record, false },
        // The arming outlives a host's stop: the next start records again.
        { "synced: still armed after the clock stopped", PS::Stop, true,
          [] (MidiPlayer& p)
          {
              p.record (0);
              p.gridReached (0, 100, true);
              p.transportChanged (false, 0.0);
              p.gridReached (0, 100, true);
              return true;
          },
          PS::Record, false },
        { "synced: an all-notes-off disarms", PS::Stop, true,
          [] (MidiPlayer& p)
          {
              VezuEvent off (VezuEvent::Type::AllNotesOff, 0, 0, 1);
              p.record (0);
              p.processEvent (off);
              p.gridReached (0, 100, true);
              return true;
          },
          PS::Play, false },
        { "synced: stop disarms", PS::Stop, true,
          [] (MidiPlayer& p)
          {
              p.record (0);
              p.stop (0);
              p.gridReached (0, 100, true);
              return true;
          },
          PS::Play, false },
        { "synced: clock stops", PS::Play, true,
          [] (MidiPlayer& p)
          {
              p.transportChanged (false, 0.0);
              return true;
          },
          PS::Stop, false },
    };

    for (const auto& c : cases)
    {
        player->setSyncToMasterClock (c.synced);
        // Four blocks are 2048 samples, about 89 ticks at speed 1, so a player that was started
        // has a count clearly above 0 before the command runs. That makes a restart at 0 and a
        // count that goes on easy to tell apart.
        enter (*player, c.from);
        runBlocks (4);
        const auto ticksBefore = player->getTicksSincePlaybackStart();

        c.command (*player);
        EXPECT_EQ (player->getPlayState(), c.expected) << c.what;

        if (c.expected != PS::Stop)
        {
            // No block runs between the two readings, so an unchanged count means the command kept
            // the position. The second condition stops 0 == 0 from passing as kept when the player
            // came from a stop.
            EXPECT_EQ (player->getTicksSincePlaybackStart() == ticksBefore && ticksBefore > 0.0, c.ticksKept) << c.what;
        }
    }

    player->setSyncToMasterClock (false);
}

TEST_F (MidiPlayerTest, AGridTickPlacesTheTicksOnTheClockGridsNoteValue)
{
    ASSERT_TRUE (player->loadMidiFile (writeFile ("song.mid").getFullPathName()));
    // Under sync the grid calls drive the player, so the test needs no play command.
    player->setSyncToMasterClock (true);

    // 1/16 at 120 bpm and 44100 Hz is 5512.5 samples: the note value, not the whole samples,
    // gives the grid's length in quarters.
    auto& clock = mc.host()->getMasterClock();
    clock.prepareToPlay (44100.0, midiPlayerBlockSize);
    clock.setBpm (120.0);

    struct Case
    {
        int gridIndex; // the clock's tempo-sync index
        double speed;
        double expectedTicks;
    };

    // Each expectation is the note value in quarters times 100 grid steps times 960 ticks. 1/16
    // gives 24000; whole samples, 5512 in place of 5512.5, would give about 23997.8, far outside
    // the tolerance of 0.01. A 1/16T is a sixth of a quarter, doubled by the speed: 32000 ticks.
    const Case cases[] = {
        { 11, 1.0, 0.25 * 100 * 960 },      // 1/16
        { 10, 1.0, 0.375 * 100 * 960 },     // 1/16D: 8268.75 samples
        { 12, 2.0, 2.0 / 6.0 * 100 * 960 }, // 1/16T at double speed
        { 19, 1.0, 1.0 * 100 * 960 },       // past the table: a quarter
    };

    for (const auto& c : cases)
    {
        clock.setClockGrid (true, c.gridIndex);
        player->setAttribute (MidiPlayer::PlaybackSpeed, (float) c.speed, juce::dontSendNotification);
        // The first argument is the number of grid steps passed, 100 here, which magnifies any
        // error in the length of one step. The tick count is not wrapped at the loop's end.
        player->gridReached (100, 0, true);
        EXPECT_NEAR (player->getTicksSincePlaybackStart(), c.expectedTicks, 0.01) << "grid " << c.gridIndex;
    }

    // Switches the clock's grid and the player's sync off again once the last grid has been tried.
    clock.setClockGrid (false, 0);
    player->setSyncToMasterClock (false);
}

TEST_F (MidiPlayerTest, OverdubbedNotesAppearAfterTheNextTimerTick)
{
    // The second argument selects the new sequence, and recording needs a current sequence.
    // Without sync, record then starts at once and does not just arm.
    player->addSequence (player->createEmptySequence(), true);
    player->getCurrentSequence()->setLengthInQuarters (4.0);
    player->record (0);

    VezuEvent on (VezuEvent::Type::NoteOn, 64, 100, 1), off (VezuEvent::Type::NoteOff, 64, 0, 1);
    on.setEventId (40);
    off.setEventId (40);
    // Both timestamps are positions inside the block in which the event arrives, not positions in
    // the recording. The player adds the blocks already played.
    on.setTimeStamp (0);
    off.setTimeStamp (256);

    // A key pressed in the first block and released in the third; the same note-on twice is
    // stored once.
    player->processEvent (on);
    // The same event with the same id arrives again. Stored twice, it would give the list below
    // three entries.
    player->processEvent (on);
    runBlocks (2);
    player->processEvent (off);
    runBlocks (1);

    // The notes get into the sequence from a timer on the message thread, not in the block itself,
    // so the message loop has to run before the list can be read.
    ASSERT_TRUE (pumpUntil ([this] { return player->getCurrentSequence()->getNumEvents() > 0; }));

    const auto list = player->getCurrentSequence()->getEventList (44100.0, 120.0, VezuMidiSequence::Ticks);
    ASSERT_EQ (list.size(), 2);
    EXPECT_TRUE (list[0].isNoteOn());
    EXPECT_EQ (list[0].getTimeStamp(), 0);
    // Released 2 blocks and 256 samples in: (1024 + 256) * 960 / 22050 ticks.
    EXPECT_EQ (list[1].getTimeStamp(), (int) ((1024 + 256) * 960.0 / 22050.0));
}

TEST_F (MidiPlayerTest, EditsAreUndoable)
{
    juce::UndoManager um;
    player->setExternalUndoManager (&um);
    player->addSequence (player->createEmptySequence(), true);
    player->getCurrentSequence()->setLengthInQuarters (4.0);

    VezuEvent on (VezuEvent::Type::NoteOn, 60, 100, 1), off (VezuEvent::Type::NoteOff, 60, 0, 1);
    on.setEventId (1);
    off.setEventId (1);
    on.setTimeStamp (0);
    off.setTimeStamp (960);

    // Starts a transaction after the sequence has been set up, so that one undo takes back the
    // note edit alone and leaves the added sequence in place.
    um.beginNewTransaction();
    // The edit is given as a complete event list with times in ticks, so 0 and 960 span exactly
    // one quarter whatever the sample rate and tempo.
    player->applyEventEdit ({ on, off }, VezuMidiSequence::Ticks);
    EXPECT_EQ (player->getCurrentSequence()->getNumEvents(), 2);

    EXPECT_TRUE (um.undo());
    EXPECT_EQ (player->getCurrentSequence()->getNumEvents(), 0);

    EXPECT_TRUE (um.redo());
    EXPECT_EQ (player->getCurrentSequence()->getNumEvents(), 2);
}

TEST_F (MidiPlayerTest, SavesATrackAsAMidiFileAndReadsItBack)
{
    ASSERT_TRUE (player->loadMidiFile (writeFile ("song.mid").getFullPathName()));
    // The folder in this path does not exist yet, so saving has to create it as well.
    const auto target = folder.getChildFile ("saved/new.mid");

    juce::StringArray lines;
    auto& console = mc.host()->getConsoleHandler();
    // The handler refers to a local list. It is therefore removed again below, after the queued
    // messages have been drained into the list and before the list goes away.
    console.setMessageHandler ([&lines] (int, EngineModule*, const juce::String& text) { lines.add (text); });

    // A new file with the track as its third: two fillers holding the tempo first.
    ASSERT_TRUE (player->saveTrackToMidiFile (target.getFullPathName(), 2));
    console.drainMessages();
    console.setMessageHandler ({});
    EXPECT_EQ (lines.joinIntoString ("|"), "Written MIDI content to " + target.getFullPathName());

    juce::MidiFile back;
    {
        // The stream lives in a scope of its own, so the file is closed again before a later save
        // writes over it.
        juce::FileInputStream in (target);
        ASSERT_TRUE (back.readFrom (in));
    }

    ASSERT_EQ (back.getNumTracks(), 3);
    EXPECT_EQ (back.getTimeFormat(), 960);

    for (int t = 0; t < 2; ++t)
    {
        const auto& tempo = back.getTrack (t)->getEventPointer (0)->message;
        ASSERT_TRUE (tempo.isTempoMetaEvent());
        const auto* data = tempo.getMetaEventData();
        EXPECT_EQ ((int) data[0], 0x07);
        EXPECT_EQ ((int) data[1], 0xa1);
        EXPECT_EQ ((int) data[2], 0x20);
    }

    // Read back through the player: the same notes.
    const auto original = player->getCurrentSequence()->getEventList (44100.0, 120.0, VezuMidiSequence::Ticks);
    ASSERT_TRUE (player->loadMidiFile (target.getFullPathName()));
    auto s = player->getCurrentSequence();
    // The saved track stands behind the two fillers, which hold no notes, so the last track has to
    // be chosen before reading events.
    s->setCurrentTrackIndex (s->getNumTracks() - 1);
    const auto reread = s->getEventList (44100.0, 120.0, VezuMidiSequence::Ticks);

    // The counts are asserted first because the loop reads both lists with the same index.
    ASSERT_EQ (reread.size(), original.size());
    for (int i = 0; i < original.size(); ++i)
    {
        EXPECT_EQ (reread[i].getTimeStamp(), original[i].getTimeStamp()) << i;
        EXPECT_EQ (reread[i].getNoteNumber(), original[i].getNoteNumber()) << i;
    }

    // Into the existing file as its second track: three tracks still, the first kept.
    ASSERT_TRUE (player->saveTrackToMidiFile (target.getFullPathName(), 1));
    {
        juce::FileInputStream in (target);
        ASSERT_TRUE (back.readFrom (in));
    }
    EXPECT_EQ (back.getNumTracks(), 3);
    EXPECT_TRUE (back.getTrack (0)->getEventPointer (0)->message.isTempoMetaEvent());
}

TEST_F (MidiPlayerTest, StoredStateAndDamagedMidiFiles)
{
    ASSERT_TRUE (player->loadMidiFile (writeFile ("song.mid").getFullPathName()));
    // The second argument is false, so the empty sequence is added without being selected and the
    // stored selection stays on the first one.
    player->addSequence (player->createEmptySequence(), false);

    const auto v = player->exportAsValueTree();
    const auto files = v.getChildWithName ("MidiFiles");
    ASSERT_EQ (files.getNumChildren(), 2);
    // A sequence that was created and not loaded is stored with an empty file name. Its place in
    // the list still counts, which the restored number of 2 confirms.
    EXPECT_EQ (files.getChild (1)["FileName"].toString(), "");

    MidiPlayer restored (mc.host(), "Restored");
    restored.restoreFromValueTree (v);
    EXPECT_EQ (restored.getNumSequences(), 2);
    EXPECT_EQ (restored.getAttribute (MidiPlayer::CurrentSequence), 1.0f);
    // The note-on, its note-off and the controller. The events are there right after restoring.
    EXPECT_EQ (restored.getCurrentSequence()->getNumEvents(), 3);

    // Damaged files add no sequence and crash nothing.
    const std::pair<const char*, juce::MemoryBlock> damaged[] = {
        { "not MIDI", juce::MemoryBlock ("hello", 5) },
        { "cut header", juce::MemoryBlock ("MThd\0\0\0\6\0\1", 10) },
        { "track longer than the file",
          juce::MemoryBlock ("MThd\0\0\0\6\0\1\0\1\1\xe0MTrk\x7f\xff\xff\xff\0\x90", 24) },
    };

    juce::StringArray lines;
    auto& console = mc.host()->getConsoleHandler();
    // Set before the damaged files are tried, so the empty result at the end also means that none
    // of them wrote a line to the console.
    console.setMessageHandler ([&lines] (int, EngineModule*, const juce::String& text) { lines.add (text); });

    for (const auto& [what, bytes] : damaged)
    {
        auto f = folder.getChildFile (juce::String (what).replaceCharacter (' ', '_') + ".mid");
        f.replaceWithData (bytes.getData(), bytes.getSize());

        const auto before = player->getNumSequences();
        EXPECT_FALSE (player->loadMidiFile (f.getFullPathName())) << what;
        // The count is compared for every file, so a load that fails after it has already added a
        // sequence is caught too.
        EXPECT_EQ (player->getNumSequences(), before) << what;
    }

    // A reference without a file loads nothing and says nothing.
    EXPECT_FALSE (player->loadMidiFile (folder.getChildFile ("missing.mid").getFullPathName()));
    console.drainMessages();
    console.setMessageHandler ({});
    EXPECT_EQ (lines.joinIntoString ("|"), "");
}

TEST_F (MidiPlayerTest, RecordingNeedsASequenceThatStopCanEndItIn)
{
    // Without a sequence stop would refuse, so recording does not start either.
    ASSERT_EQ (player->getCurrentSequence(), nullptr);
    // A refused start must return false and leave the state at Stop, so that a player is never
    // left recording with no way to end it.
    EXPECT_FALSE (player->startRecording (0));
    EXPECT_EQ (player->getPlayState(), PS::Stop);

    ASSERT_TRUE (player->loadMidiFile (writeFile ("song.mid").getFullPathName()));
    // The same call succeeds once a sequence is there, and the stop that follows ends the
    // recording.
    EXPECT_TRUE (player->startRecording (0));
    EXPECT_EQ (player->getPlayState(), PS::Record);
    EXPECT_TRUE (player->stopPlayback (0));
    EXPECT_EQ (player->getPlayState(), PS::Stop);
}

TEST_F (MidiPlayerTest, ADamagedStoredSequenceKeepsItsPlaceSoTheStoredSelectionHolds)
{
    ASSERT_TRUE (player->loadMidiFile (writeFile ("first.mid").getFullPathName()));
    player->addSequence (player->createEmptySequence(), false);
    ASSERT_TRUE (player->loadMidiFile (writeFile ("last.mid").getFullPathName()));
    player->setAttribute (MidiPlayer::CurrentSequence, 3.0f, juce::dontSendNotification);

    auto v = player->exportAsValueTree();
    auto files = v.getChildWithName ("MidiFiles");
    ASSERT_EQ (files.getNumChildren(), 3);
    // Gives the middle entry an id, a file reference and a time signature of its own. These must
    // survive when its data cannot be read. The tree is edited in place, so v holds the changes
    // and files can serve as the reference below.
    files.getChild (1).setProperty ("ID", "middle", nullptr);
    files.getChild (1).setProperty ("FileName", "{PROJECT_FOLDER}middle.mid", nullptr);
    files.getChild (1).getChildWithName ("TimeSignature").setProperty ("Nominator", 3.0, nullptr);

    juce::MemoryBlock notMidi;
    // Garbage that is properly compressed: it passes the text decoding and the decompression and
    // fails only when read as MIDI. Together the cases fail at a different stage each, down to an
    // entry that has no data at all.
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().compress (juce::MemoryBlock ("garbage bytes", 13), notMidi);

    const std::pair<const char*, juce::String> cases[] = {
        { "not a stored block", "12.garbage" },
        { "not zstd", juce::MemoryBlock ("garbage bytes", 13).toBase64Encoding() },
        { "not MIDI", notMidi.toBase64Encoding() },
        { "no Data", {} },
    };

    for (const auto& [what, data] : cases)
    {
        // A deep copy for each case, so the damage of one case does not reach the next or the
        // reference entries. The empty string stands for the case in which the property is taken
        // out altogether.
        auto broken = v.createCopy();
        auto child = broken.getChildWithName ("MidiFiles").getChild (1);

        if (data.isEmpty())
            child.removeProperty ("Data", nullptr);
        else
            child.setProperty ("Data", data, nullptr);

        MidiPlayer restored (mc.host(), "Restored");
        restored.restoreFromValueTree (broken);

        // The damaged one is there, without tracks; the stored selection is still the last.
        ASSERT_EQ (restored.getNumSequences(), 3) << what;
        EXPECT_EQ (restored.getCurrentSequence()->getId().toString(), "last") << what;
        EXPECT_EQ (restored.getCurrentSequence()->getNumEvents(), 3) << what;
        // This index counts from 1 like the attribute, so 2 is the damaged middle entry.
        EXPECT_EQ (restored.getSequenceWithIndex (2)->getNumTracks(), 0) << what;
        EXPECT_EQ (restored.getSequenceWithIndex (2)->getTimeSignature().nominator, 3.0) << what;

        // The next export holds every entry again, each with its own reference.
        const auto back = restored.exportAsValueTree().getChildWithName ("MidiFiles");
        ASSERT_EQ (back.getNumChildren(), 3) << what;

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (back.getChild (i)["ID"].toString(), files.getChild (i)["ID"].toString()) << what << i;
            EXPECT_EQ (back.getChild (i)["FileName"].toString(), files.getChild (i)["FileName"].toString())
                << what << i;
        }

        EXPECT_EQ ((double) back.getChild (1).getChildWithName ("TimeSignature")["Nominator"], 3.0) << what;
        EXPECT_EQ ((int) restored.exportAsValueTree()["CurrentSequence"], 3) << what;
    }
}

TEST_F (MidiPlayerTest, AnUpdateRefusedByABusyListenerLockComesOnTheNextTick)
{
    // Remembers the last sequence it was told about. The clear message needs no reaction here.
    struct Listener final : public MidiPlayer::SequenceListener
    {
        void onSequenceLoaded (VezuMidiSequence::Ptr s) override { last = s.get(); }
        void onSequencesCleared() override {}
        std::atomic<VezuMidiSequence*> last{ nullptr };
    } listener;

    player->addSequenceListener (&listener);
    player->addSequence (player->createEmptySequence(), true);
    // The first update arrives through the message loop. Waiting for it makes sure that it cannot
    // be mistaken for one of the updates tested below.
    ASSERT_TRUE (pumpUntil ([&] { return listener.last.load() == player->getCurrentSequence().get(); }));

    auto second = player->createEmptySequence();
    std::atomic<bool> held{ false }, sent{ false };

    // Holds the listener lock from a second thread until the checks are done. The two flags order
    // the steps: held says the lock is taken, sent says it may go.
    std::thread writer (
        [&]
        {
            SimpleReadWriteLock::ScopedWriteLock sl (player->getSequenceListenerLock());
            held = true;

            while (!sent)
                std::this_thread::yield();
        });

    while (!held)
        std::this_thread::yield();

    player->addSequence (second, true);
    // This call must give up and return false, not wait. The writer lets go only after sent is set
    // further down, so a waiting call would never return.
    EXPECT_FALSE (player->sendSequenceUpdate (1));
    EXPECT_NE (listener.last.load(), second.get());

    // An asynchronous update is only recorded: it answers true at once.
    EXPECT_TRUE (player->sendSequenceUpdate (3));
    sent = true;
    writer.join();

    // Nothing asks for the update again after the lock is free; the refused or recorded one has to
    // be delivered by a later tick of its own accord.
    EXPECT_TRUE (pumpUntil ([&] { return listener.last.load() == second.get(); }));

    // With the lock free a direct update is delivered and says so.
    listener.last = nullptr;
    EXPECT_TRUE (player->sendSequenceUpdate (2));
    EXPECT_EQ (listener.last.load(), second.get());
    // The listener is a local object, so it has to be taken out before this body ends.
    player->removeSequenceListener (&listener);
}

TEST_F (MidiPlayerTest, AHeldSustainPedalIsReleasedOnStop)
{
    auto s = player->createEmptySequence();
    s->setLengthInQuarters (4.0);
    // Adds two more tracks, so that a third one exists for CurrentTrack to select. The event list
    // goes into that last track, as the playback below finds the pedal there.
    s->createEmptyTrack();
    s->createEmptyTrack();

    // The pedal is stored with channel 1, yet its release is expected on channel 3. The release
    // must follow the track the pedal was played from, not the channel of the stored event.
    VezuEvent pedal (VezuEvent::Type::Controller, 64, 127, 1);
    pedal.setTimeStamp (0);
    s->loadFromEventList ({ pedal }, 120.0, 44100.0, VezuMidiSequence::Ticks);

    player->addSequence (s, true);
    player->setAttribute (MidiPlayer::CurrentTrack, 3.0f, juce::dontSendNotification);
    player->play (0);

    const auto played = runBlocks (1);
    ASSERT_EQ (played.size(), 1u);
    EXPECT_EQ (played[0].type, VezuEvent::Type::Controller);

    // Played from track index 2, so on channel 3: the release goes out there.
    player->stop (0);
    // Stop comes between two blocks, so there is no buffer to write into. The release waits in the
    // chain's queue of future events and is read from there.
    VezuEventList::Iterator it (chain().getFutureEvents());
    auto* release = it.getNextEventPointer();
    ASSERT_NE (release, nullptr);
    EXPECT_EQ (release->getControllerNumber(), 64);
    EXPECT_EQ (release->getValue(), 0);
    EXPECT_EQ (release->getChannel(), 3);
}

TEST_F (MidiPlayerTest, RecordProcessorsChangeWhileTheAudioThreadRecords)
{
    // Marks each controller as ignored before it is recorded, which the end of the test uses to
    // see whether the processor was asked.
    struct Marker final : public MidiPlayer::EventRecordProcessor
    {
        void onRecordedEvent (VezuEvent& e) override
        {
            if (e.isController())
                e.setIgnored (true);
        }
    };

    player->addSequence (player->createEmptySequence(), true);
    player->getCurrentSequence()->setLengthInQuarters (4.0);
    player->record (0);

    std::atomic<bool> done{ false };
    // Feeds and renders 2000 short blocks while the test thread keeps adding and removing the
    // marker. The thread ends by itself and then raises the flag that ends the other loop, so the
    // two overlap for the whole run.
    std::thread audio (
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                VezuEvent cc (VezuEvent::Type::Controller, 1, 64, 1);
                player->processEvent (cc);
                VezuEventList buffer;
                player->preprocessBuffer (buffer, 64);
            }

            done = true;
        });

    Marker marker;
    while (!done)
    {
        player->addEventRecordProcessor (&marker);
        player->removeEventRecordProcessor (&marker);
    }

    audio.join();

    // With the marker in place controllers stay out of the sequence.
    player->addEventRecordProcessor (&marker);
    // Writes out what the 2000 blocks recorded, so the count taken next contains all of it.
    // Otherwise older controllers could come in with the second flush and spoil the comparison.
    player->flushOverdub (-1.0);
    const auto count = player->getCurrentSequence()->getNumEvents();
    VezuEvent cc (VezuEvent::Type::Controller, 1, 64, 1);
    player->processEvent (cc);
    player->flushOverdub (-1.0);
    EXPECT_EQ (player->getCurrentSequence()->getNumEvents(), count);
}

TEST_F (MidiPlayerTest, ASynthPlaysALoadedFileIntoItsVoices)
{
    registerAudioRoadModuleTypes();
    // A second, bare host for the synth. The fixture supplies only the MIDI file.
    BareModuleHost bare;
    SineSynth synth (bare.host(), "Sine", 4);
    synth.setGain (1.0f);
    addOpenGainEnvelope (synth);

    auto* synthPlayer = new MidiPlayer (bare.host(), "SynthPlayer");
    synth.getMidiProcessorChain()->getHandler()->add (synthPlayer, nullptr);
    synth.prepareToPlay (44100.0, midiPlayerBlockSize);
    bare.getKillStateHandler().tick();

    ASSERT_TRUE (synthPlayer->loadMidiFile (writeFile ("voices.mid").getFullPathName()));
    ASSERT_TRUE (synthPlayer->play (0));

    // The note sounds from tick 10 (block 0) and ends at tick 970 (22279 samples, block 43).
    std::vector<int> voices;
    float peak = 0.0f;

    // 60 blocks are 30720 samples, past the note-off at 22279 but short of the loop at 44100. No
    // second note can start, so a voice still active at the end would be the first one.
    for (int b = 0; b < 60; ++b)
    {
        // The input list is empty in every block, so the voice can only have been started and
        // ended by the player in the synth's own chain.
        VezuEventList none;
        juce::AudioSampleBuffer out (2, midiPlayerBlockSize);
        out.clear();
        synth.renderNextBlock (out, none);
        voices.push_back (synth.getNumActiveVoices());
        peak = juce::jmax (peak, out.getMagnitude (0, 0, midiPlayerBlockSize));
    }

    EXPECT_EQ (voices[0], 1);
    EXPECT_EQ (voices[40], 1);
    EXPECT_GT (peak, 0.1f);
    // The note-off falls into block 43, which leaves 16 blocks or 8192 samples for the voice to
    // fade out before this check.
    EXPECT_EQ (voices[59], 0) << "the note-off queued for a later block ended the voice";
}

TEST_F (MidiPlayerTest, ControllersOfTheSequenceGoToMidiLearnWhenRouted)
{
    // Controller 7 of the file drives the player's own speed (range 0..1).
    mc.host()->getMidiAutomationHandler()->restoreFromValueTree (
        midiLearnTree ({ midiLearnEntry ("Player", "PlaybackSpeed") }));

    ASSERT_TRUE (player->loadMidiFile (writeFile ("song.mid").getFullPathName()));

    for (const bool route : { false, true })
    {
        player->setRouteControllersToMidiLearn (route);
        // Set again in each round, so the value read at the end shows what the controller did in
        // this round and nothing else.
        player->setAttribute (MidiPlayer::PlaybackSpeed, 1.0f, juce::dontSendNotification);
        player->play (0);
        elapsed = 0;

        // Up to the controller at tick 480 (11025 samples), which then sets the speed.
        const auto played = runBlocks (22);
        const auto controllers = std::count_if (played.begin(), played.end(),
                                                [] (const Played& p) { return p.type == VezuEvent::Type::Controller; });

        // A routed controller is taken out of the buffer and sets the speed to 90 / 127, about
        // 0.71. An unrouted one is played into the buffer and leaves the speed at 1.
        EXPECT_EQ (controllers, route ? 0 : 1) << route;
        EXPECT_NEAR (player->getAttribute (MidiPlayer::PlaybackSpeed), route ? 90.0f / 127.0f : 1.0f, 1.0e-3f) << route;
        player->stop (0);
    }
}

TEST_F (MidiPlayerTest, RevertingReadsTheFileAgainAlsoAfterASaveOverIt)
{
    const auto song = writeFile ("song.mid").getFullPathName();
    ASSERT_TRUE (player->loadMidiFile (song));
    EXPECT_FALSE (player->getOwnUndoManager() == nullptr);
    // The player's own manager exists but is not the one edits use, so until an external one is
    // set nothing can be undone. Setting an external one also makes the own one unavailable.
    EXPECT_EQ (player->getUndoManager(), nullptr) << "edits are not undoable until a manager is set";

    juce::UndoManager um;
    player->setExternalUndoManager (&um);
    EXPECT_EQ (player->getOwnUndoManager(), nullptr);

    um.beginNewTransaction();
    player->clearCurrentSequence();
    EXPECT_EQ (player->getCurrentSequence()->getNumEvents(), 0);

    // Clearing and reverting go into separate transactions. The undo below then takes back only
    // the revert and returns to the cleared sequence, which shows that reverting is an edit like
    // the others.
    um.beginNewTransaction();
    ASSERT_TRUE (player->revertCurrentSequenceToFile());
    EXPECT_EQ (player->getCurrentSequence()->getNumEvents(), 3);

    EXPECT_TRUE (um.undo());
    EXPECT_EQ (player->getCurrentSequence()->getNumEvents(), 0);

    // A saved track replaces the file; the pool reads it again, so reverting gives the new notes.
    VezuEvent on (VezuEvent::Type::NoteOn, 72, 100, 1), off (VezuEvent::Type::NoteOff, 72, 0, 1);
    on.setEventId (1);
    off.setEventId (1);
    on.setTimeStamp (0);
    off.setTimeStamp (480);
    player->applyEventEdit ({ on, off }, VezuMidiSequence::Ticks);
    ASSERT_TRUE (player->saveTrackToMidiFile (song, 0));

    // Clears the sequence first, so the two events found afterwards must have come from the file
    // and not from the edit still in memory.
    player->clearCurrentSequence();
    ASSERT_TRUE (player->revertCurrentSequenceToFile());
    const auto reverted = player->getCurrentSequence()->getEventList (44100.0, 120.0, VezuMidiSequence::Ticks);
    ASSERT_EQ (reverted.size(), 2);
    EXPECT_EQ (reverted[0].getNoteNumber(), 72);
    EXPECT_EQ (reverted[1].getTimeStamp(), 480u);

    // A sequence that came from no file has nothing to revert to.
    player->addSequence (player->createEmptySequence(), true);
    EXPECT_FALSE (player->revertCurrentSequenceToFile());

    // Forgetting the external manager leaves edits undoable by nothing.
    player->clearExternalUndoManager();
    EXPECT_EQ (player->getUndoManager(), nullptr);
}

// Each sequence keeps the link to its file when the order of the list changes. A link kept by
// position would give the file to the wrong sequence after the reversal.
TEST_F (MidiPlayerTest, ReplacingTheSequenceListKeepsEachSequencesFile)
{
    ASSERT_TRUE (player->loadMidiFile (writeFile ("a.mid").getFullPathName()));
    player->addSequence (player->createEmptySequence(), true);
    player->setAttribute (MidiPlayer::CurrentTrack, 1.0f, juce::dontSendNotification);

    auto fromFile = player->getSequenceWithIndex (1);
    auto empty = player->getSequenceWithIndex (2);
    auto created = player->createEmptySequence();

    // Reversed, with a new one at the end; the file's sequence is selected (zero-based 1).
    juce::ReferenceCountedArray<VezuMidiSequence> list;
    list.add (empty);
    list.add (fromFile);
    list.add (created);
    // Swaps the contents: the player takes the three sequences and the argument comes back with
    // the old two, so the caller decides when and on which thread those are let go. The selection
    // counts from 0 here, hence 1 is read as 2 from the attribute.
    player->replaceSequenceList (list, 1);

    EXPECT_EQ (list.size(), 2) << "the old list leaves with the argument";
    EXPECT_EQ (player->getNumSequences(), 3);
    EXPECT_EQ (player->getCurrentSequence(), fromFile);
    EXPECT_EQ (player->getAttribute (MidiPlayer::CurrentSequence), 2.0f);

    // Emptying and reverting the moved sequence brings back its three events, so it still knows
    // its file at its new place.
    player->clearCurrentSequence();
    EXPECT_TRUE (player->revertCurrentSequenceToFile());
    EXPECT_EQ (fromFile->getNumEvents(), 3);

    // The first place now holds the sequence that came from no file. Reverting must fail there,
    // although this place belonged to the loaded one before.
    player->setAttribute (MidiPlayer::CurrentSequence, 1.0f, juce::dontSendNotification);
    EXPECT_FALSE (player->revertCurrentSequenceToFile());

    const auto files = player->exportAsValueTree().getChildWithName ("MidiFiles");
    EXPECT_EQ (files.getChild (0)["FileName"].toString(), "");
    EXPECT_TRUE (files.getChild (1)["FileName"].toString().endsWith ("a.mid"));
    EXPECT_EQ (files.getChild (2)["FileName"].toString(), "");
}

TEST_F (MidiPlayerTest, ASequenceReplacedWhileItsEndIsPlayedIsNotFreedOnTheRenderingThread)
{
    // Told on the rendering thread when the end stops playback, in the middle of the block that
    // plays the sequence: the list is replaced right then, so only that block still holds it.
    struct Replacer final : public MidiPlayer::PlaybackListener
    {
        void onPlayStateChange (int, PS newState) override
        {
            // Other threads may report state changes as well, and the test thread must not wait
            // here, since it is the one that sets replaced.
            if (newState != PS::Stop || !AudioThreadMark::isCurrentThreadAudio())
                return;

            // Keeps the rendering thread inside the block until the test thread has swapped the
            // list. From then on the block itself is the last to hold the old sequence.
            inStop = true;

            while (!replaced)
                std::this_thread::yield();
        }

        std::atomic<bool> inStop{ false }, replaced{ false };
    } replacer;

    ASSERT_TRUE (player->loadMidiFile (writeFile ("song.mid").getFullPathName()));
    player->setAttribute (MidiPlayer::LoopEnabled, 0.0f, juce::dontSendNotification);
    player->addPlaybackListener (&replacer);
    ASSERT_TRUE (player->play (0));

    std::vector<Played> played;
    // 90 blocks reach past the end at 44100 samples, so playback stops inside this run. runBlocks
    // also expects no frees, which is the check that fails if the old sequence is deleted when the
    // block lets go of it.
    std::thread audio ([&] { played = runBlocks (90); });

    while (!replacer.inStop)
        std::this_thread::yield();

    juce::ReferenceCountedArray<VezuMidiSequence> list;
    list.add (player->createEmptySequence());
    player->replaceSequenceList (list, 0);
    // After the swap this list holds the old sequence. Clearing it before the rendering thread
    // goes on drops the last reference outside the block.
    list.clear();
    replacer.replaced = true;
    audio.join();

    EXPECT_EQ (played.size(), 3u) << "the note, its controller and its note-off";
    EXPECT_EQ (player->getPlayState(), PS::Stop);
    player->removePlaybackListener (&replacer);
}

TEST_F (MidiPlayerTest, TheListIsReplacedAndClearedWhileTheRenderingThreadPlaysIt)
{
    // Counts where the sequences end. The sequences share the counts: the last one goes with
    // the player, after this body has returned.
    struct Counts
    {
        std::atomic<int> created{ 0 }, deleted{ 0 }, deletedOnAudio{ 0 };
    };

    // A sequence that reports its own deletion and whether it happened on a marked rendering
    // thread. It shares ownership of the counts, as one of these sequences is deleted only with
    // the player.
    struct Tracked final : public VezuMidiSequence
    {
        explicit Tracked (std::shared_ptr<Counts> c) : counts (std::move (c)) {}

        ~Tracked() override
        {
            ++counts->deleted;

            if (AudioThreadMark::isCurrentThreadAudio())
                ++counts->deletedOnAudio;
        }

        std::shared_ptr<Counts> counts;
    };

    const auto counts = std::make_shared<Counts>();
    auto& created = counts->created;
    auto& deleted = counts->deleted;
    auto& deletedOnAudio = counts->deletedOnAudio;
    ASSERT_TRUE (player->loadMidiFile (writeFile ("song.mid").getFullPathName()));
    // The stored form of a loaded file, from which each copy is restored. All copies then have
    // events to play, and none needs the file again.
    const auto stored = player->getCurrentSequence()->exportAsValueTree();
    auto copy = [&]
    {
        VezuMidiSequence::Ptr s (new Tracked (counts));
        s->restoreFromValueTree (stored);
        ++created;
        return s;
    };

    juce::ReferenceCountedArray<VezuMidiSequence> first;
    first.add (copy());
    player->replaceSequenceList (first, 0);
    // Releases the loaded sequence that the swap has put into this list.
    first.clear();
    ASSERT_TRUE (player->play (0));

    std::atomic<bool> done{ false };
    std::atomic<int> blocks{ 0 }, events{ 0 }, allocations{ 0 }, frees{ 0 };

    // Works like runBlocks but runs until told to stop and counts blocks as it goes. The counts
    // are atomic because the test thread reads them meanwhile.
    std::thread audio (
        [&]
        {
            const AudioThreadMark::ScopedMark rendering;

            while (!done)
            {
                VezuEventList buffer;

                {
                    ScopedAllocationCounter counter;
                    chain().processEventBuffer (buffer, midiPlayerBlockSize);
                    allocations += counter.getCount();
                    frees += counter.getFreeCount();
                }

                events += buffer.getNumUsed();
                ++blocks;
            }
        });

    // Each list holds sequences only it refers to: the swap drops their last reference while
    // the rendering thread may be in the middle of playing one.
    for (int i = 0; i < 300; ++i)
    {
        // Every third round clears the list and adds a single copy, so the renderer also meets a
        // moment without any sequence. The other rounds swap in two copies, and the old list is
        // dropped at the end of the else block.
        if (i % 3 == 2)
        {
            player->clearSequences();
            player->addSequence (copy(), true);
        }
        else
        {
            juce::ReferenceCountedArray<VezuMidiSequence> list;
            list.add (copy());
            list.add (copy());
            player->replaceSequenceList (list, i % 2);
        }

        // Waits for two more finished blocks. The first may have begun before the swap, but the
        // second began after it, so every new list is really in use before it is replaced.
        const auto target = blocks.load() + 2;

        while (blocks.load() < target)
            std::this_thread::yield();
    }

    done = true;
    audio.join();

    EXPECT_GT (events.load(), 0) << "the sequences were played";
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (frees.load(), 0);
    EXPECT_EQ (player->getPlayState(), PS::Play);
    // One copy is left at the end, as the last round, 299, is a clearing one that adds a single
    // sequence. With 1 + 200 * 2 + 100 = 501 copies made, 500 have to be gone. Releasing may need
    // the message loop, so the test keeps it running while it waits.
    EXPECT_TRUE (pumpUntil ([&] { return deleted.load() == created.load() - 1; }))
        << "every replaced sequence is released, " << deleted.load() << " of " << created.load() - 1;
    EXPECT_EQ (deletedOnAudio.load(), 0);
}

TEST_F (MidiPlayerTest, EditsWhileTheAudioThreadPlays)
{
    auto s = player->createEmptySequence();
    s->setLengthInQuarters (1.0);
    player->addSequence (s, true);

    // Makes 48 short notes, 20 ticks apart and 10 ticks long. The last one ends at tick 950,
    // inside the one quarter of 960 ticks. The shift moves every key within 40..79, so each edit
    // really changes the list.
    auto denseList = [] (int shift)
    {
        juce::Array<VezuEvent> list;

        for (int i = 0; i < 48; ++i)
        {
            VezuEvent on (VezuEvent::Type::NoteOn, 40 + (i + shift) % 40, 100, 1),
                off (VezuEvent::Type::NoteOff, 40 + (i + shift) % 40, 0, 1);
            // Note-on and note-off of a pair share an id, which keeps them together although keys
            // repeat after 40 notes.
            on.setEventId ((juce::uint16) i);
            off.setEventId ((juce::uint16) i);
            on.setTimeStamp ((juce::uint32) (i * 20));
            off.setTimeStamp ((juce::uint32) (i * 20 + 10));
            list.add (on);
            list.add (off);
        }

        return list;
    };

    player->applyEventEdit (denseList (0), VezuMidiSequence::Ticks);
    player->play (0);

    std::atomic<bool> done{ false };
    std::atomic<int> notes{ 0 };
    std::thread audio (
        [&]
        {
            // 3000 blocks of 64 samples are 192000 samples, more than eight passes through a loop
            // of 22050, so the edits meet the reader at many different positions.
            for (int i = 0; i < 3000; ++i)
            {
                VezuEventList buffer;
                player->preprocessBuffer (buffer, 64);
                notes += buffer.getNumUsed();
                // The player is called directly and not through the chain's own block processing,
                // so nothing takes out the note-offs it queues. Without this they would pile up
                // over the run.
                chain().getFutureEvents().clear();
            }

            done = true;
        });

    // Every edit frees the tracks the audio thread may have been reading.
    for (int shift = 1; !done; ++shift)
        player->applyEventEdit (denseList (shift), VezuMidiSequence::Ticks);

    audio.join();
    // Makes sure that the rendering thread did play events during the edits; with an empty or
    // stopped sequence the run would prove nothing.
    EXPECT_GT (notes.load(), 0);
}

} // namespace
} // namespace vezu::test
