// The MIDI sequence: the next event of a tick range with its loop wrap, lengths, loading MIDI
// files, event lists both ways, the stored tree (empty tracks kept), damaged stored data and the
// written file's track ends.

#include "processors/midi/VezuMidiSequence.h"

#include "pools/compression/ZCompressor.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

using Seq = VezuMidiSequence;

/** A sequence with one track of controllers at the given ticks, of a fixed length. */
Seq::Ptr makeControllerTrack (std::initializer_list<double> ticks, double quarters)
{
    Seq::Ptr s (new Seq());
    s->createEmptyTrack();

    auto track = std::make_unique<juce::MidiMessageSequence>();
    for (auto t : ticks)
        track->addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), t);

    s->replaceCurrentTrack (std::move (track));
    // Fixes the length apart from the events: 4 quarters are 3840 ticks at 960 a quarter, even
    // when the last event sits at 3820.
    s->setLengthInQuarters (quarters);
    return s;
}

juce::MemoryBlock fileBytes (const juce::MidiFile& file)
{
    // Type 1 keeps the tracks separate, to be played together.
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}

TEST (VezuMidiSequenceTest, NextEventOfATickRange)
{
    struct Case
    {
        const char* what;
        std::initializer_list<double> events;
        double loopStart;
        double startTicks;
        double from, to;
        std::vector<double> expected;
    };

    const Case cases[] = {
        { "plain range", { 40, 70, 3820 }, 0.0, 0.0, 0, 100, { 40, 70 } },
        { "range without events", { 40, 70, 3820 }, 0.0, 100.0, 100, 200, {} },
        { "half-open end", { 40, 70, 3820 }, 0.0, 0.0, 0, 40, {} },
        // The range passes the loop end at 3840: the wrapped part is [0, 60).
        { "wraps to the loop start", { 40, 70, 3820 }, 0.0, 3800.0, 3800, 3900, { 3820, 40 } },
        // Loop 0.5 .. 1: the wrapped part is [1920, 1980).
        { "wraps to a later loop start", { 40, 1940, 3820 }, 0.5, 3800.0, 3800, 3900, { 3820, 1940 } },
    };

    for (const auto& c : cases)
    {
        auto s = makeControllerTrack (c.events, 4.0);
        s->getTimeSignatureObject().loopStart = c.loopStart;
        // The position is a fraction of the length, as is loopStart: tick 3800 of 3840 is about
        // 0.99, and a loop start of 0.5 is tick 1920.
        s->setPlaybackPosition (c.startTicks / 3840.0);

        // As the player asks: until none, or an event handed out already.
        std::vector<double> got;
        // The same range is asked for again and again, and the sequence moves on by itself between
        // the calls. Events are told apart by address and not by tick, so two events on one tick
        // would both count.
        std::vector<const void*> seen;
        while (auto* e = s->getNextEvent ({ c.from, c.to }))
        {
            // Ends the loop when the sequence comes round to an event it has already given;
            // otherwise a looping sequence could keep it running.
            if (std::find (seen.begin(), seen.end(), e) != seen.end())
                break;

            seen.push_back (e);
            got.push_back (e->message.getTimeStamp());
        }

        // Order matters too. In the wrapped cases 3820 comes before the event behind the wrap; 70
        // is left out because the wrapped part ends at 60, and with the later loop start 40 is
        // left out because it lies before 1920.
        EXPECT_EQ (got, c.expected) << c.what;
    }
}

TEST (VezuMidiSequenceTest, LengthsLookAtTheFirstOrTheLongestTrack)
{
    // Without a track the lengths are zero and there are no rectangles to draw.
    Seq::Ptr s (new Seq());
    EXPECT_EQ (s->getLengthInTicks(), 0.0);
    EXPECT_EQ (s->getLengthInQuarters(), 0.0);
    EXPECT_TRUE (s->getRectangleList ({ 0, 0, 100, 100 }).isEmpty());

    // A new track becomes the current one, so the two passes fill two tracks, one ending at 960
    // and the other at 1920.
    for (double end : { 960.0, 1920.0 })
    {
        s->createEmptyTrack();
        auto t = std::make_unique<juce::MidiMessageSequence>();
        t->addEvent (juce::MidiMessage::controllerEvent (1, 7, 1), end);
        s->replaceCurrentTrack (std::move (t));
    }

    // No length has been set, so the events decide. Quarters follow the first track, 960 / 960 =
    // 1, while ticks follow the longest one.
    EXPECT_EQ (s->getLengthInQuarters(), 1.0);
    EXPECT_EQ (s->getLengthInTicks(), 1920.0);
}

TEST (VezuMidiSequenceTest, LoadsAMidiFileInTicksOf960)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);

    juce::MidiMessageSequence meta, notes;
    // The tempo event counts microseconds per quarter: 1000000 is one second, which makes 60 bpm.
    meta.addEvent (juce::MidiMessage::tempoMetaEvent (500000 * 2), 0.0); // 60 bpm
    meta.addEvent (juce::MidiMessage::timeSignatureMetaEvent (3, 4), 0.0);
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 480.0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 960.0);
    notes.updateMatchedPairs();
    file.addTrack (meta);
    file.addTrack (notes);

    juce::MidiFile read;
    const auto bytes = fileBytes (file);
    // Going through written bytes covers the reader as well as loadFrom.
    ASSERT_TRUE (Seq::readMidiBytes (bytes.getData(), bytes.getSize(), read, nullptr));

    Seq::Ptr s (new Seq());
    s->loadFrom (read);

    // The meta-only track is dropped, times doubled, tempo and signature taken.
    ASSERT_EQ (s->getNumTracks(), 1);
    const auto t = s->getTrackCopy (0);
    EXPECT_EQ (t.getEventPointer (0)->message.getTimeStamp(), 960.0);
    EXPECT_EQ (t.getEventPointer (1)->message.getTimeStamp(), 1920.0);
    EXPECT_DOUBLE_EQ (s->getTimeSignature().bpm, 60.0);
    EXPECT_EQ (s->getTimeSignature().nominator, 3.0);

    // Notes in samples at 60 bpm: a quarter is 44100 samples.
    const auto list = s->getEventList (44100.0, 60.0, Seq::Samples);
    ASSERT_EQ (list.size(), 2);
    EXPECT_TRUE (list[0].isNoteOn());
    EXPECT_EQ (list[0].getTimeStamp(), 44100);
    // The shared id is what ties a note-off to its note-on in an event list.
    EXPECT_EQ (list[1].getEventId(), list[0].getEventId());
}

TEST (VezuMidiSequenceTest, EventListsBothWays)
{
    Seq::Ptr s (new Seq());
    s->createEmptyTrack();
    s->setLengthInQuarters (4.0);

    VezuEvent on (VezuEvent::Type::NoteOn, 60, 100, 1), off (VezuEvent::Type::NoteOff, 60, 0, 1);
    on.setEventId (7);
    off.setEventId (7);
    // Only the note-on is transposed, as happens with played events. The two still have to be
    // matched, and both come back as 60 + 12 = 72.
    on.setTransposeAmount (12);
    on.setTimeStamp (22050); // tempo 0 counts as 120: tick 960
    off.setTimeStamp (44100);

    VezuEvent same (VezuEvent::Type::NoteOn, 64, 100, 0), sameOff (VezuEvent::Type::NoteOff, 64, 0, 0);
    same.setEventId (8);
    sameOff.setEventId (8);
    same.setTimeStamp (100);
    // On and off share a sample, so they also share a tick and the note has no length.
    sameOff.setTimeStamp (100);

    // The tempo comes before the sample rate here, the other way round from getEventList. At 120
    // bpm a quarter is 22050 samples, so 44100 becomes tick 1920.
    s->loadFromEventList ({ on, off, same, sameOff }, 0.0, 44100.0, Seq::Samples);

    const auto t = s->getTrackCopy();
    // Loading keeps all four events. The note without length is left out later, when the list is
    // built.
    ASSERT_EQ (t.getNumEvents(), 4);

    // The transposed note stays a pair; the note whose ends share a tick is not listed.
    const auto list = s->getEventList (44100.0, 120.0, Seq::Ticks);
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (list[0].getTimeStamp(), 960);
    EXPECT_EQ (list[1].getTimeStamp(), 1920);
    EXPECT_EQ (list[0].getNoteNumber(), 72);
    EXPECT_EQ (list[1].getNoteNumber(), 72);
    EXPECT_EQ (list[0].getChannel(), 1);
}

TEST (VezuMidiSequenceTest, StoredTreeKeepsEmptyTracksAndTheSignature)
{
    auto s = makeControllerTrack ({ 10, 20 }, 8.0);
    s->createEmptyTrack(); // stays empty
    s->setId ("Song");
    s->getTimeSignatureObject().nominator = 3.0;
    s->getTimeSignatureObject().loopEnd = 0.5;

    const auto v = s->exportAsValueTree();
    // The type name is part of the stored format, so renaming it would change what is written.
    EXPECT_EQ (v.getType().toString(), "MidiFile");

    Seq::Ptr back (new Seq());
    back->restoreFromValueTree (v);

    // An empty text means the restore succeeded; the tests on damaged data expect a message here.
    EXPECT_TRUE (back->getLastRestoreError().isEmpty()) << back->getLastRestoreError();
    EXPECT_EQ (back->getNumTracks(), 2);
    EXPECT_EQ (back->getTrackCopy (0).getNumEvents(), 2);
    // The empty track has to survive, or the indices of tracks behind it would shift after a
    // restore.
    EXPECT_EQ (back->getTrackCopy (1).getNumEvents(), 0);
    EXPECT_EQ (back->getId().toString(), "Song");
    EXPECT_EQ (back->getTimeSignature().nominator, 3.0);
    EXPECT_EQ (back->getTimeSignature().loopEnd, 0.5);
    // The nominator was changed after the length was set, so the expected length is taken from the
    // source's signature and not written as 8.
    EXPECT_DOUBLE_EQ (back->getLengthInQuarters(), s->getTimeSignature().getNumQuarters());
}

TEST (VezuMidiSequenceTest, EventsPastWhatAStoredFileCanHoldAreDroppedSoTheSequenceReadsBack)
{
    // 480 ticks a quarter become 960: a delta just inside 28 bits doubles past them.
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);
    // A delta in a MIDI file has at most 28 bits, so it must stay below 268435456. This one is
    // about 167.8 million and fits, but at 960 ticks a quarter it becomes about 335.5 million and
    // does not.
    track.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), (double) 0x0a000000);
    file.addTrack (track);

    Seq::Ptr s (new Seq());
    s->loadFrom (file);
    ASSERT_EQ (s->getNumTracks(), 1);
    // The drop happens on loading: the two note events are left and the controller is gone before
    // anything is exported.
    EXPECT_EQ (s->getTrackCopy (0).getNumEvents(), 2);

    Seq::Ptr back (new Seq());
    back->restoreFromValueTree (s->exportAsValueTree());
    // A delta that did not fit would show up here as a restore error or a missing track.
    EXPECT_TRUE (back->getLastRestoreError().isEmpty()) << back->getLastRestoreError();
    EXPECT_EQ (back->getNumTracks(), 1);
}

TEST (VezuMidiSequenceTest, DamagedStoredDataLeavesTheTracksAndTakesTheSignature)
{
    auto pack = [] (const juce::MemoryBlock& bytes)
    {
        // Wraps the bytes as stored data is wrapped, compressed and then in base 64, so the damage
        // inside gets as far as the MIDI reader and is not caught by an earlier stage.
        juce::MemoryBlock packed;
        zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().compress (bytes, packed);
        return packed.toBase64Encoding();
    };

    auto bytesOf = [] (std::initializer_list<int> values)
    {
        juce::MemoryBlock b;
        for (auto v : values)
            b.append (&v, 1);
        return b;
    };

    // A header, then a track that claims far more bytes than there are.
    const auto liar = bytesOf ({ 'M',  'T', 'h', 'd', 0,   0,    0,    6,    0,    1,    0,    1,  0x01,
                                 0xe0, 'M', 'T', 'r', 'k', 0x7f, 0xff, 0xff, 0xff, 0x00, 0x90, 60, 100 });
    // An SMPTE rate of zero ticks per frame.
    const auto smpte = bytesOf ({ 'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 1,    0,    1,    0xe7,
                                  0x00, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xff, 0x2f, 0x00 });
    // An event cut off at the end of its track.
    const auto cut = bytesOf (
        { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xe0, 'M', 'T', 'r', 'k', 0, 0, 0, 2, 0x00, 0x90 });

    // The cases go from the outside in: the text coding, the compression, the MIDI header, then
    // the track length, the time format and a single event. The last one has no property at all.
    const std::pair<const char*, juce::String> cases[] = {
        { "not a stored block", "not base 64 at all" },
        { "not zstd", juce::MemoryBlock ("garbage bytes", 13).toBase64Encoding() },
        { "not MIDI", pack (juce::MemoryBlock ("garbage bytes", 13)) },
        { "track longer than the file", pack (liar) },
        { "zero SMPTE ticks", pack (smpte) },
        { "event cut short", pack (cut) },
        { "no Data", {} },
    };

    for (const auto& [what, data] : cases)
    {
        // A fresh tree for each case, so a changed or removed property does not carry over to the
        // next one.
        auto s = makeControllerTrack ({ 10 }, 4.0);
        auto v = s->exportAsValueTree();

        if (data.isEmpty())
            v.removeProperty ("Data", nullptr);
        else
            v.setProperty ("Data", data, nullptr);

        // Differs from the 4 of the exported signature, so reading 7 back shows that it came from
        // this tree.
        v.getChildWithName ("TimeSignature").setProperty ("Nominator", 7.0, nullptr);

        Seq::Ptr fresh (new Seq());
        fresh->restoreFromValueTree (v);

        // The restore fails as a whole: no half-read track is left behind, even where the header
        // itself was readable.
        EXPECT_EQ (fresh->getNumTracks(), 0) << what;
        EXPECT_FALSE (fresh->getLastRestoreError().isEmpty()) << what;
        // The signature is taken all the same.
        EXPECT_EQ (fresh->getTimeSignature().nominator, 7.0) << what;
        EXPECT_EQ (fresh->getId(), s->getId()) << what;

        // A sequence that has tracks keeps them.
        auto kept = makeControllerTrack ({ 10, 20 }, 4.0);
        // This sequence has two events and the stored one had one, so the count below tells kept
        // tracks from replaced ones.
        kept->restoreFromValueTree (v);
        EXPECT_EQ (kept->getNumTracks(), 1) << what;
        EXPECT_EQ (kept->getNumEvents(), s->getNumEvents() + 1) << what;
    }
}

TEST (VezuMidiSequenceTest, WrittenFilesEndEachTrackAfterItsLastEvent)
{
    const struct
    {
        double bars, lastEventTick, expectedEnd;
    } cases[] = {
        { 1.0, 3000.0, 3840.0 }, // the signature's length
        { 0.0, 3000.0, 3000.0 }, // no length: the last event
    };

    for (const auto& c : cases)
    {
        Seq::Ptr s (new Seq());
        // One bar of 4/4 is 4 quarters, or 3840 ticks. Zero bars give no length, and the end then
        // falls on the last event at 3000.
        s->setLengthFromTimeSignature (Seq::TimeSignature (c.bars, 4.0, 4.0));

        auto track = std::make_unique<juce::MidiMessageSequence>();
        track->addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
        track->addEvent (juce::MidiMessage::noteOff (1, 60), c.lastEventTick);
        s->replaceCurrentTrack (std::move (track));

        juce::MemoryOutputStream out;
        ASSERT_TRUE (s->writeTo (out));

        // The stream reads the data in place without copying it, so out has to outlive in.
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        juce::MidiFile file;
        ASSERT_TRUE (file.readFrom (in));
        ASSERT_EQ (file.getNumTracks(), 1);

        const auto* read = file.getTrack (0);
        // Two note events went in; the third is the end-of-track event.
        ASSERT_EQ (read->getNumEvents(), 3) << c.bars;
        EXPECT_TRUE (read->getEventPointer (1)->message.isNoteOff());
        EXPECT_EQ (read->getEventPointer (1)->message.getTimeStamp(), c.lastEventTick)
            << "the note-off stays where it was";
        EXPECT_TRUE (read->getEventPointer (2)->message.isEndOfTrackMetaEvent());
        // The end mark carries the length alone. Moving the note-off to 3840 instead would change
        // how long the note sounds.
        EXPECT_EQ (read->getEventPointer (2)->message.getTimeStamp(), c.expectedEnd);
    }
}

} // namespace
} // namespace vezu::test
