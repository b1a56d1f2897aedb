// The checked MIDI file reader: sound files read as JUCE reads them, damaged ones are refused
// with a reason before JUCE's reader sees them, and the target is left as it was.

#include "runtime/midi/MidiFileReading.h"

#include <gtest/gtest.h>

namespace
{

using Bytes = std::vector<juce::uint8>;

// Builds small MIDI files byte by byte and hands them to the checked reader. The helpers nest:
// appendBigEndian writes the numbers, header and track make the two chunks, and file joins one of
// each into a type 0 file. Lengths and formats can be given wrongly on purpose, so one set of
// helpers serves both sound and damaged input. Accepted files are compared with JUCE's own
// reading, refused ones by their exact reason and an unchanged target.
void appendBigEndian (Bytes& b, juce::uint32 v, int numBytes)
{
    for (int i = numBytes; --i >= 0;)
        b.push_back (juce::uint8 (v >> (8 * i)));
}

// Writes the stated length as given, but the body is 6 bytes whatever it says. A header that
// claims 8 therefore needs two bytes added by the caller.
Bytes header (juce::uint32 length, int type, int tracks, juce::uint32 timeFormat)
{
    Bytes b{ 'M', 'T', 'h', 'd' };
    appendBigEndian (b, length, 4);
    appendBigEndian (b, juce::uint32 (type), 2);
    appendBigEndian (b, juce::uint32 (tracks), 2);
    appendBigEndian (b, timeFormat, 2);
    return b;
}

// A negative claimedLength stands for the real size of the events. The parameter is 64 bits wide
// so that a claim such as 0xfffffff0 stays positive and isn't mistaken for that default.
Bytes track (const Bytes& events, juce::int64 claimedLength = -1)
{
    Bytes b{ 'M', 'T', 'r', 'k' };
    appendBigEndian (b, juce::uint32 (claimedLength >= 0 ? claimedLength : juce::int64 (events.size())), 4);
    b.insert (b.end(), events.begin(), events.end());
    return b;
}

Bytes file (juce::uint32 timeFormat, const Bytes& events, juce::int64 claimedLength = -1)
{
    auto b = header (6, 0, 1, timeFormat);
    const auto t = track (events, claimedLength);
    b.insert (b.end(), t.begin(), t.end());
    return b;
}

// Three notes a quarter apart, then the end of the track.
const Bytes threeNotes{ 0x00, 0x90, 60,   100, 0x60, 0x80, 60,   0,  0x00, 0x90, 62,   100,  0x60, 62,
                        0,    0x00, 0x90, 64,  100,  0x60, 0x80, 64, 0,    0x00, 0xff, 0x2f, 0x00 };

TEST (MidiFileReading, ASoundFileReadsAsJuceReadsIt)
{
    const auto bytes = file (96, threeNotes);
    juce::MidiFile checked;
    juce::String error;
    ASSERT_TRUE (vezu::MidiFileReading::read (bytes.data(), bytes.size(), checked, &error)) << error;

    juce::MidiFile plain;
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    ASSERT_TRUE (plain.readFrom (in));

    ASSERT_EQ (checked.getNumTracks(), 1);
    EXPECT_EQ (checked.getTimeFormat(), 96);
    EXPECT_EQ (checked.getTrack (0)->getNumEvents(), plain.getTrack (0)->getNumEvents());

    int notes = 0;
    for (auto* e : *checked.getTrack (0))
        notes += e->message.isNoteOn() ? 1 : 0;

    // The second note ends by running status with a note-on of velocity 0, which JUCE's isNoteOn
    // doesn't count by default. So four note-on messages give three notes.
    EXPECT_EQ (notes, 3);

    // An SMPTE format of 25 frames of 40 ticks is sound too.
    const auto smpte = file (juce::uint32 ((256 - 25) << 8 | 40), threeNotes);
    // The high byte is the negated frame rate, 256 - 25 = 231, and the low byte the ticks per
    // frame, giving 0xe728. Its top bit tells it from a count of ticks per quarter.
    EXPECT_TRUE (vezu::MidiFileReading::read (smpte.data(), smpte.size(), checked, &error)) << error;
}

TEST (MidiFileReading, DamagedFilesAreRefusedWithAReasonAndLeaveTheTargetAsItWas)
{
    // Here the stated 8 bytes are really present and a sound track follows, so the header's size
    // is the sole reason to refuse the file.
    auto longHeader = header (8, 0, 1, 96);
    longHeader.push_back (0);
    longHeader.push_back (0);
    const auto t = track (threeNotes);
    longHeader.insert (longHeader.end(), t.begin(), t.end());

    auto extra = file (96, threeNotes);
    extra.push_back (0);

    // Each entry is refused for one exact reason, with tracks counted from 1 in the text. The meta
    // event's length bytes 8f ff ff 7f decode, seven bits at a time, to 33554431, far more than
    // the one byte that follows. The five-byte time breaks the limit of four bytes for such
    // numbers.
    const struct
    {
        const char* what;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        { "no header", { 'R', 'I', 'F', 'X', 0, 0 }, "no MIDI file header" },
        { "header length beyond the file", header (0x7fffffff, 0, 1, 96), "bad header length" },
        { "header with surplus bytes", longHeader, "header of 8 bytes" },
        { "zero ticks per quarter", file (0, threeNotes), "no ticks per quarter note" },
        { "SMPTE rate without frames", file (0x8000 | 0x7f00 | 10, threeNotes), "bad SMPTE time format" },
        { "SMPTE without ticks per frame", file (juce::uint32 ((256 - 24) << 8), threeNotes), "bad SMPTE time format" },
        { "type 0 with two tracks", header (6, 0, 2, 96), "bad number of tracks" },
        { "huge claimed track size", file (96, threeNotes, 0xfffffff0), "track 1 longer than the file" },
        { "missing track", header (6, 1, 2, 96), "missing track 1" },
        { "meta event longer than its track", file (96, { 0x00, 0xff, 0x01, 0x8f, 0xff, 0xff, 0x7f, 'a' }),
          "event longer than its track in track 1" },
        { "five-byte event time", file (96, { 0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1 }),
          "bad event time in track 1" },
        { "running status without a status", file (96, { 0x00, 60, 100 }), "data byte without a status in track 1" },
        { "note cut short", file (96, { 0x00, 0x90, 60 }), "event cut short in track 1" },
        { "bytes after the last track", extra, "bytes after the last track" },
    };

    for (const auto& c : cases)
    {
        juce::MidiFile target;
        // 480 ticks and one empty track mark the target. A reader that cleared or partly filled it
        // before refusing would change one of them.
        target.setTicksPerQuarterNote (480);
        target.addTrack (juce::MidiMessageSequence());

        juce::String error;
        EXPECT_FALSE (vezu::MidiFileReading::read (c.bytes.data(), c.bytes.size(), target, &error)) << c.what;
        EXPECT_EQ (error, juce::String ("damaged MIDI file: ") + c.reason) << c.what;
        EXPECT_EQ (target.getNumTracks(), 1) << c.what;
        EXPECT_EQ (target.getTimeFormat(), 480) << c.what;
    }
}

TEST (MidiFileReading, AStreamLargerThanTheLimitIsRefusedBeforeItIsRead)
{
    // One byte over the limit and all zeros: without the size check it would be refused for its
    // missing header, so the reason shows which check comes first.
    juce::MemoryBlock big (vezu::MidiFileReading::maxFileSize + 1, true);
    juce::MemoryInputStream in (big, false);
    juce::MidiFile target;
    juce::String error;
    EXPECT_FALSE (vezu::MidiFileReading::read (in, target, &error));
    EXPECT_EQ (error, "damaged MIDI file: file larger than 16 MB");
}

} // namespace
