// The MIDI processor chain: processing order, future events, cancelled note-ons, attached notes.

#include "../synth/AudioRoadTestModules.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace vezu::test
{
namespace
{

// Drives the MIDI processor chain of a root synth chain block by block and checks what comes out.
// Events enter through the buffer given to processEventBuffer, through addFutureEvent, from an
// injecting processor, or one at a time through processEvent. Results are read from the same
// buffer, from the chain's future events and from what a recording processor has seen. Chain and
// buffer live for a whole test, so a second block starts with whatever the first one left, and
// tests clear the buffer in between.
struct MidiChainTest : public ::testing::Test
{
    MidiChainTest() { root.prepareToPlay (44100.0, 512); }

    MidiProcessorChain& chain() { return *root.getMidiProcessorChain(); }

    template <typename T, typename... Args> T* add (Args&&... args)
    {
        return addBefore<T> (nullptr, std::forward<Args> (args)...);
    }

    template <typename T, typename... Args> T* addBefore (Processor* sibling, Args&&... args)
    {
        // The handler receives the raw pointer and nothing here deletes it; the returned pointer
        // is for inspection by the test. A null sibling asks for no special place, so an ordinary
        // processor lands at the end.
        auto* p = new T (mc.host(), std::forward<Args> (args)...);
        p->setOwnerSynth (&root);
        chain().getHandler()->add (p, sibling);
        return p;
    }

    RootChainHost mc;
    // A reference into mc, so mc has to be declared first: members are initialised in declaration
    // order.
    ModulatorSynthChain& root{ mc.root() };
    VezuEventList buffer;
};

TEST_F (MidiChainTest, EventsLeavingTheBlockWaitAsFutureEvents)
{
    auto* player = add<InjectingMidiProcessor> ("Player");
    auto* recorder = add<RecordingMidiProcessor> ("Recorder");

    player->inject (makeNote (true, 60, 512, 1));     // at the block end: stays, one earlier
    player->inject (makeNote (true, 62, 512 + 5, 2)); // waits for the next block

    chain().processEventBuffer (buffer, 512);

    ASSERT_EQ (buffer.getNumUsed(), 1);
    EXPECT_EQ (buffer.getEvent (0).getNoteNumber(), 60);
    EXPECT_EQ (buffer.getEvent (0).getTimeStamp(), 511);
    ASSERT_EQ (chain().getFutureEvents().getNumUsed(), 1);

    // Without this the note at 511 would go through the processors a second time and raise the
    // recorder's count.
    buffer.clear();
    chain().processEventBuffer (buffer, 512);

    ASSERT_EQ (buffer.getNumUsed(), 1);
    EXPECT_EQ (buffer.getEvent (0).getNoteNumber(), 62);
    // The waiting note is also moved one earlier: 517 becomes 516, and 516 - 512 = 4 in the next
    // block.
    EXPECT_EQ (buffer.getEvent (0).getTimeStamp(), 4);

    // Due future events reach the synth without passing the processors again.
    EXPECT_EQ (recorder->numSeen, 2);
    EXPECT_EQ (player->numPreprocessCalls, 2);
}

TEST_F (MidiChainTest, WithNothingToDoOnlyTheWholeBufferProcessorsRun)
{
    auto* player = add<InjectingMidiProcessor> ("Player");
    auto* recorder = add<RecordingMidiProcessor> ("Recorder");

    // Buffer and future events are both empty, yet the injecting processor must still be called,
    // since it can add events to an empty block. The recorder, which works event by event, has
    // nothing to see.
    chain().processEventBuffer (buffer, 512);
    EXPECT_EQ (player->numPreprocessCalls, 1);
    EXPECT_EQ (recorder->numSeen, 0);
}

TEST_F (MidiChainTest, ANoteOffCancelsItsWaitingNoteOnOnlyWhenFixing)
{
    for (bool fixing : { false, true })
    {
        // Both passes share one chain, and the pass without fixing leaves two events waiting.
        root.getMidiProcessorChain()->getFutureEvents().clear();
        chain().setFixNoteOnAfterNoteOff (fixing);

        // 800 lies beyond the 512 samples of the block, so the note-on is still waiting when the
        // note-off with the same event id 7 arrives at 10.
        chain().addFutureEvent (makeNote (true, 60, 800, 7));
        buffer.clear();
        buffer.addEvent (makeNote (false, 60, 10, 7));
        chain().processEventBuffer (buffer, 512);

        EXPECT_EQ (buffer.getEvent (0).isIgnored(), fixing);
        // The cancelled note-on is marked and stays in the list, so it is still found at index 0.
        EXPECT_EQ (chain().getFutureEvents().getEvent (0).isIgnored(), fixing);

        // Through addFutureEvent the cancelling note-off is not even stored.
        chain().getFutureEvents().clear();
        chain().addFutureEvent (makeNote (true, 61, 800, 8));
        chain().addFutureEvent (makeNote (false, 61, 100, 8));
        EXPECT_EQ (chain().getFutureEvents().getNumUsed(), fixing ? 1 : 2);
    }
}

TEST_F (MidiChainTest, AttachedNotesAreReleasedOnceByTheirMainNote)
{
    auto* recorder = add<RecordingMidiProcessor> ("Recorder");

    EXPECT_FALSE (chain().attachNote (1, 2)); // the switch is off: no table
    chain().setFixNoteOnAfterNoteOff (true);

    ASSERT_TRUE (chain().attachNote (1, 2));
    ASSERT_TRUE (chain().attachNote (1, 3));
    // Both attached notes hang on main event 1 and share its single entry.
    EXPECT_EQ (chain().getNumAttachedEntries(), 1);

    buffer.addEvent (makeNote (false, 60, 20, 1));
    chain().processEventBuffer (buffer, 512);

    // One note-off went in and three are seen: the main one, then one for each attached note in
    // the order of attaching, at the main note's time.
    ASSERT_EQ (recorder->numSeen, 3);
    EXPECT_EQ (recorder->seen[1].getEventId(), 2);
    EXPECT_EQ (recorder->seen[2].getEventId(), 3);
    EXPECT_TRUE (recorder->seen[2].isArtificial());
    EXPECT_EQ (recorder->seen[2].getTimeStamp(), 20);
    EXPECT_EQ (chain().getNumAttachedEntries(), 0);

    buffer.clear();
    buffer.addEvent (makeNote (false, 60, 20, 1));
    chain().processEventBuffer (buffer, 512);
    // The entry went away with the first release, so the same note-off now brings just itself: 3 +
    // 1.
    EXPECT_EQ (recorder->numSeen, 4);

    chain().setFixNoteOnAfterNoteOff (false);
    EXPECT_FALSE (chain().attachNote (1, 2));
}

TEST_F (MidiChainTest, BypassingMarksOnlyTheTimerEventsOfTheBypassedProcessor)
{
    auto* a = add<RecordingMidiProcessor> ("A");
    auto* b = add<RecordingMidiProcessor> ("B");
    a->setIndex (3);
    a->setBypassed (true);

    auto own = VezuEvent::makeTimerEvent (3, 0);
    auto other = VezuEvent::makeTimerEvent (1, 0);
    chain().processEvent (own);
    chain().processEvent (other);

    EXPECT_TRUE (own.isIgnored());
    EXPECT_FALSE (other.isIgnored());
    // Two timers went in, but the one marked as ignored by the bypassed processor does not count
    // here.
    EXPECT_EQ (b->numSeen, 1);

    // With the whole chain bypassed a timer is ignored whatever its index, while a note passes
    // unmarked. Neither reaches b, whose count stays at 1.
    chain().setBypassed (true);
    auto note = makeNote (true, 60, 0, 1);
    auto timer = VezuEvent::makeTimerEvent (1, 0);
    chain().processEvent (note);
    chain().processEvent (timer);
    EXPECT_FALSE (note.isIgnored());
    EXPECT_TRUE (timer.isIgnored());
    EXPECT_EQ (b->numSeen, 1);
}

TEST_F (MidiChainTest, WholeBufferProcessorsMoveInFrontOfOrdinaryOnes)
{
    // A, B, C with B processing whole buffers: an ordinary processor inserted in front of B
    // stays there.
    auto* b = add<InjectingMidiProcessor> ("B");
    auto* a = addBefore<RecordingMidiProcessor> (b, "A");
    auto* c = add<RecordingMidiProcessor> ("C");
    ASSERT_EQ (chain().getHandler()->getProcessor (0), a);

    // The order before this is a, b, c. Adding a second whole-buffer processor puts it first and
    // also pulls b ahead of a, while a and c keep their order.
    auto* x = add<InjectingMidiProcessor> ("X");

    const Processor* expected[] = { x, b, a, c };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (chain().getHandler()->getProcessor (i), expected[i]) << i;

    EXPECT_EQ (chain().getHandler()->getProcessor (4), nullptr);
    EXPECT_EQ (chain().getHandler()->getProcessor (-1), nullptr);
}

TEST_F (MidiChainTest, TheAttachedNoteTableCanBeSwitchedWhileBlocksRun)
{
    // The audio thread processes blocks under the audio lock, as the main controller does,
    // while another thread switches the table on and off. Under the address sanitizer a table
    // freed during a block shows up as a use after free.
    chain().setAudioActiveRecursive (true);
    // Switched on before the thread starts, so its first blocks can already find a table.
    chain().setFixNoteOnAfterNoteOff (true);

    std::atomic<bool> running{ true };

    std::thread audio (
        [&]
        {
            VezuEventList events;

            while (running.load())
            {
                const juce::ScopedLock sl (mc.host()->getAudioLockWithTrace());
                // The result is not checked: it depends on where the switch stands at this moment.
                // The note-off below releases the entry again, so entries do not pile up.
                chain().attachNote (1, 2);
                events.clear();
                events.addEvent (makeNote (false, 60, 0, 1));
                chain().processEventBuffer (events, 512);
            }
        });

    // Even steps switch on and odd ones off, so the last step, 1999, leaves the table off.
    for (int i = 0; i < 2000; ++i)
        chain().setFixNoteOnAfterNoteOff ((i % 2) == 0);

    // The flag has to drop before the join, or the loop would never end.
    running.store (false);
    audio.join();
    chain().setAudioActiveRecursive (false);

    SUCCEED();
}

} // namespace
} // namespace vezu::test
