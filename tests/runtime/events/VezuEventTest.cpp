/*
 * Checks the 16-byte event record: its memory layout, its conversion from and to MIDI messages,
 * and the limits its setters keep. The timestamp shares its 32-bit word with the artificial and
 * ignored flags, so the tests that write timestamps also check that the flags survive. System
 * messages turn into the all-zero event, and events without a MIDI counterpart turn into an empty
 * SysEx. Equality and swapping work on the whole record, which the comparisons against a default
 * event rely on. Some number and value pairs together form a 14-bit quantity, as with the pitch
 * wheel.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "runtime/events/VezuEvent.h"

using vezu::VezuEvent;
using Type = VezuEvent::Type;

namespace
{

// The two pointers select the vector's range constructor, which widens each byte to int. Failures
// then print numbers and not characters.
std::vector<int> bytesOf (const juce::MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

// Reading an object through unsigned char is allowed by the language, so this sees the raw record,
// flag bits included, without going through the getters.
bool allBytesZero (const VezuEvent& e)
{
    const auto* p = reinterpret_cast<const unsigned char*> (&e);
    return std::all_of (p, p + sizeof (VezuEvent), [] (unsigned char b) { return b == 0; });
}

} // namespace

TEST (VezuEvent, HasTheSixteenByteLayoutWithFlagsInTheTimestampWord)
{
    VezuEvent e (Type::NoteOn, 60, 100, 2);
    e.setTransposeAmount (-3);
    e.setGain (-6);
    e.setCoarseDetune (1);
    e.setFineDetune (-20);
    e.setEventId (0x1234);
    e.setStartOffset (0xABCD);
    e.setTimeStamp (0x00010203);
    e.setArtificial();
    e.setIgnored (true);

    unsigned char raw[16];
    std::memcpy (raw, &e, 16);

    // The order is type, channel, number, value, transpose, gain, coarse and fine detune, then id,
    // start offset and timestamp. The wider fields are stored low byte first, so 0x1234 appears as
    // 0x34, 0x12; the test relies on a little-endian machine. The last byte 0xC0 is the two flags
    // in the top bits above the timestamp.
    const unsigned char expected[16] = {
        1,    2,    60,   100, (unsigned char) -3, (unsigned char) -6, 1, (unsigned char) -20, 0x34, 0x12, 0xCD, 0xAB,
        0x03, 0x02, 0x01, 0xC0
    };
    EXPECT_EQ (0, std::memcmp (raw, expected, 16));
    EXPECT_TRUE (allBytesZero (VezuEvent()));
}

// Channel is the expected number from 1 to 16, while the status byte counts from 0: 0x92 is
// channel 3.
struct FromMidiCase
{
    const char* name;
    std::vector<juce::uint8> bytes;
    Type type;
    int channel, number, value;
};

TEST (VezuEvent, ConvertsFromMidiMessages)
{
    // A note-on with velocity 0 has to become a note-off, as MIDI defines it, or the note would
    // never be released. For the pitch wheel the low seven bits go to number and the high seven to
    // value, so 0x01, 0x40 gives 1 and 64.
    const std::vector<FromMidiCase> cases = {
        { "note on", { 0x90, 60, 100 }, Type::NoteOn, 1, 60, 100 },
        { "note on with velocity 0 is a note off", { 0x92, 60, 0 }, Type::NoteOff, 3, 60, 0 },
        { "note off keeps its release velocity", { 0x80, 61, 64 }, Type::NoteOff, 1, 61, 64 },
        { "controller", { 0xB0, 7, 99 }, Type::Controller, 1, 7, 99 },
        { "all notes off", { 0xB5, 123, 0 }, Type::AllNotesOff, 6, 123, 0 },
        { "all sound off", { 0xB0, 120, 0 }, Type::AllNotesOff, 1, 120, 0 },
        { "pitch wheel", { 0xEF, 0x01, 0x40 }, Type::PitchBend, 16, 1, 64 },
        { "channel pressure fills both fields", { 0xD3, 0x40 }, Type::Aftertouch, 4, 64, 64 },
        { "key pressure", { 0xA1, 60, 30 }, Type::Aftertouch, 2, 60, 30 },
        { "program change", { 0xC0, 5 }, Type::ProgramChange, 1, 5, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The stamp 17.9 must come out as 17: the fraction is cut off, not rounded.
        const VezuEvent e (juce::MidiMessage (c.bytes.data(), (int) c.bytes.size(), 17.9));
        EXPECT_EQ (c.type, e.getType());
        EXPECT_EQ (c.channel, e.getChannel());
        EXPECT_EQ (c.number, e.getNumber());
        EXPECT_EQ (c.value, e.getValue());
        EXPECT_EQ (17, e.getTimeStamp());
        EXPECT_FALSE (e.isArtificial());
        EXPECT_FALSE (e.isIgnored());
        EXPECT_EQ (0, e.getEventId());
    }
}

TEST (VezuEvent, SystemMessagesConvertToTheAllZeroEvent)
{
    const std::vector<std::vector<juce::uint8>> messages = {
        { 0xF0, 0x01, 0x02, 0xF7 },             // SysEx
        { 0xF8 },                               // clock
        { 0xFA },                               // start
        { 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20 }, // tempo meta event
    };

    // The messages carry the stamp 100, which must not be kept, since the result would then differ
    // from the empty event.
    for (const auto& bytes : messages)
        EXPECT_TRUE (allBytesZero (VezuEvent (juce::MidiMessage (bytes.data(), (int) bytes.size(), 100.0))));
}

TEST (VezuEvent, MidiTimeStampsAreTruncatedAndClamped)
{
    // Converting a double that does not fit an int, or NaN, is undefined in C++. The value
    // therefore has to be limited before the cast, and NaN is mapped to 0.
    const struct
    {
        double in;
        int out;
    } cases[] = { { -5.0, 0 },
                  { 0.99, 0 },
                  { 511.7, 511 },
                  { 1.0e12, VezuEvent::maxTimeStamp },
                  { 1.0e300, VezuEvent::maxTimeStamp },
                  { std::numeric_limits<double>::quiet_NaN(), 0 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.out,
                   VezuEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1).withTimeStamp (c.in)).getTimeStamp())
            << c.in;
        // The static helper must agree with the constructor, so both are checked with the same
        // inputs.
        EXPECT_EQ (c.out, VezuEvent::clampedTimeStamp (c.in)) << c.in;
    }
}

struct ToMidiCase
{
    const char* name;
    VezuEvent event;
    std::vector<int> bytes;
};

// Takes a copy and returns it, so a transposed event can be written directly in the table of
// cases.
VezuEvent withTranspose (VezuEvent e, int t)
{
    e.setTransposeAmount (t);
    return e;
}

TEST (VezuEvent, ConvertsToMidiMessages)
{
    // The transpose amount is added to the note: 60 + 12 is 72, or 0x48. Channels are limited to 1
    // to 16, so 0 gives status 0x90 and 40 gives 0xBF. A note-off always goes out with velocity 0,
    // here dropping the stored 64. Timer, fade, empty and undefined events have no channel message
    // and yield just F0 F7.
    const std::vector<ToMidiCase> cases = {
        { "transposed note on, channel 0 becomes 1",
          withTranspose ({ Type::NoteOn, 60, 100, 0 }, 12),
          { 0x90, 0x48, 0x64 } },
        { "velocity above 127 is limited", { Type::NoteOn, 60, 200, 3 }, { 0x92, 60, 127 } },
        { "note off", withTranspose ({ Type::NoteOff, 60, 64, 16 }, -1), { 0x8F, 59, 0 } },
        { "controller", { Type::Controller, 74, 20, 2 }, { 0xB1, 74, 20 } },
        { "pitch bend", { Type::PitchBend, 0, 64, 1 }, { 0xE0, 0x00, 0x40 } },
        { "aftertouch as key pressure", { Type::Aftertouch, 64, 64, 4 }, { 0xA3, 64, 64 } },
        { "all notes off", { Type::AllNotesOff, 0, 0, 5 }, { 0xB4, 123, 0 } },
        { "program change", { Type::ProgramChange, 9, 0, 1 }, { 0xC0, 9 } },
        { "channel above 16 is limited", { Type::Controller, 1, 2, 40 }, { 0xBF, 1, 2 } },
        { "timer event", VezuEvent::makeTimerEvent (3, 10), { 0xF0, 0xF7 } },
        { "volume fade", VezuEvent::makeVolumeFade (5, 300, -12), { 0xF0, 0xF7 } },
        { "empty", VezuEvent(), { 0xF0, 0xF7 } },
        { "undefined code", { static_cast<Type> (99), 1, 2, 1 }, { 0xF0, 0xF7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto m = c.event.toMidiMessage();
        EXPECT_EQ (c.bytes, bytesOf (m));
        // The timestamp is not carried over, so a caller that needs it has to set it on the
        // message.
        EXPECT_EQ (0.0, m.getTimeStamp());
    }
}

TEST (VezuEvent, ChannelMessagesSurviveARoundTrip)
{
    // The note-off uses velocity 0 because a release velocity is lost on the way back. Pressure is
    // tested per key, since channel pressure would return as key pressure. The wheel value 12345
    // travels as number 57 and value 96, as 96 * 128 + 57 is 12345.
    const std::vector<juce::MidiMessage> messages = {
        juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90),
        juce::MidiMessage::noteOff (3, 64, (juce::uint8) 0),
        juce::MidiMessage::controllerEvent (9, 1, 127),
        juce::MidiMessage::pitchWheel (16, 12345),
        juce::MidiMessage::aftertouchChange (2, 50, 70),
        juce::MidiMessage::programChange (7, 100),
        juce::MidiMessage::allNotesOff (10),
    };

    for (const auto& m : messages)
        EXPECT_EQ (bytesOf (m), bytesOf (VezuEvent (m).toMidiMessage())) << m.getDescription();
}

TEST (VezuEvent, TimestampWritersClampAndKeepTheFlags)
{
    VezuEvent e (Type::NoteOn, 60, 1, 1);
    e.setArtificial();
    e.setIgnored (true);

    // Both the set value and the sum are limited: 100 - 500 gives 0, and the maximum plus 1 stays
    // at the maximum instead of spilling into the flags. In the last case the smallest int is
    // first raised to 0, and adding it again still ends at 0.
    const struct
    {
        int set, add, expected;
    } cases[] = {
        { -5, 0, 0 },
        { 100, -50, 50 },
        { 100, -500, 0 },
        { VezuEvent::maxTimeStamp, 1, VezuEvent::maxTimeStamp },
        { VezuEvent::maxTimeStamp - 10, 0, VezuEvent::maxTimeStamp - 10 },
        { std::numeric_limits<int>::max(), 0, VezuEvent::maxTimeStamp },
        { std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), 0 },
    };

    for (const auto& c : cases)
    {
        e.setTimeStamp (c.set);
        e.addToTimeStamp (c.add);
        EXPECT_EQ (c.expected, e.getTimeStamp()) << c.set << " + " << c.add;
        EXPECT_TRUE (e.isArtificial());
        EXPECT_TRUE (e.isIgnored());
    }

    // Clearing one flag must leave its neighbour in the same word alone.
    e.setIgnored (false);
    EXPECT_FALSE (e.isIgnored());
    EXPECT_TRUE (e.isArtificial());
}

TEST (VezuEvent, LargeTimestampsReadBackAsWritten)
{
    // Above 2^28 a narrower read mask would wrap the value around.
    for (int t : { (1 << 28) - 1, 1 << 28, (1 << 28) + 12345, (1 << 29) + 7, VezuEvent::maxTimeStamp })
    {
        VezuEvent e;
        e.setTimeStamp (t);
        EXPECT_EQ (t, e.getTimeStamp());
        // Adding 0 reads the stamp and writes it back, so a mask that is too narrow in either step
        // would show up here.
        e.addToTimeStamp (0);
        EXPECT_EQ (t, e.getTimeStamp());
        EXPECT_EQ (t, VezuEvent::makeTimerEvent (0, t).getTimeStamp());
    }
}

TEST (VezuEvent, EqualityComparesEveryByte)
{
    const VezuEvent a (Type::NoteOn, 60, 100, 1);

    auto b = a;
    EXPECT_EQ (a, b);
    // Flags and start offset do not change what the note sounds like by number or velocity, but
    // they still make two events unequal.
    b.setIgnored (true);
    EXPECT_NE (a, b);

    b = a;
    b.setStartOffset (1);
    EXPECT_NE (a, b);

    b = a;
    b.setArtificial();
    EXPECT_NE (a, b);

    auto c = VezuEvent::makeTimerEvent (1, 5);
    auto d = a;
    // After the swap c holds the note and d the timer event, so both sides of the exchange are
    // checked.
    c.swapWith (d);
    EXPECT_EQ (a, c);
    EXPECT_TRUE (d.isTimerEvent());
}

TEST (VezuEvent, SwappingExchangesTheWholeRecords)
{
    // The two events differ in type, id, stamp, start offset and flag, so a swap that forgot part
    // of the record would be noticed.
    auto a = VezuEvent::makeVolumeFade (7, 300, -12);
    a.setStartOffset (9);
    a.setArtificial();
    auto b = VezuEvent (VezuEvent::Type::NoteOn, 60, 100, 2);
    b.setTimeStamp (1234);
    const auto originalA = a, originalB = b;

    swapVezuEvents (a, b);
    EXPECT_EQ (a, originalB);
    EXPECT_EQ (b, originalA);

    using std::swap;
    // With std::swap in scope, the unqualified call prefers an overload declared next to the event
    // type if there is one. Having been swapped twice, both events are back at their start.
    swap (a, b); // what a sort calls
    EXPECT_EQ (a, originalA);
    EXPECT_EQ (b, originalB);
}

TEST (VezuEvent, SettersLimitTheirFields)
{
    VezuEvent e;
    // Gain is held between -100 and 36, the number between 0 and 127. An input of 200 therefore
    // gives gain 36 and number 127, and -120 gives -100 and 0.
    const struct
    {
        int in, gain, number;
    } cases[] = { { 50, 36, 50 }, { -120, -100, 0 }, { 0, 0, 0 }, { 200, 36, 127 }, { 36, 36, 36 } };

    for (const auto& c : cases)
    {
        e.setGain (c.in);
        e.setNumber (c.in);
        EXPECT_EQ (c.gain, e.getGain()) << c.in;
        EXPECT_EQ (c.number, e.getNumber()) << c.in;
    }
}

TEST (VezuEvent, FourteenBitValuesSplitIntoNumberAndValue)
{
    VezuEvent e (Type::PitchBend, 0, 64, 1);
    // Value holds the upper seven bits and number the lower seven: 64 * 128 + 0 is 8192, the
    // wheel's centre.
    EXPECT_EQ (8192, e.getPitchWheelValue());
    // Pitch bend and aftertouch report 128 and 129, just above the real controllers 0 to 127, so
    // one number can name all three sources. A controller event reports its own number.
    EXPECT_EQ (128, e.getControllerNumber());

    e.setPitchWheelValue (16383);
    EXPECT_EQ (127, e.getNumber());
    EXPECT_EQ (127, e.getValue());

    e.setType (Type::Aftertouch);
    EXPECT_EQ (129, e.getControllerNumber());
    e.setType (Type::Controller);
    EXPECT_EQ (127, e.getControllerNumber());

    // The gain of -120 goes through the same limit as setGain and ends at -100. The factory also
    // sets channel 1 and the artificial flag.
    const auto fade = VezuEvent::makeVolumeFade (77, 1000, -120);
    EXPECT_EQ (1000, fade.getFadeTime());
    EXPECT_EQ (-100, fade.getGain());
    EXPECT_EQ (77, fade.getEventId());
    EXPECT_EQ (1, fade.getChannel());
    EXPECT_TRUE (fade.isArtificial());

    // The fade time of 12000 must survive next to the detune values, and gain stays 0 because a
    // pitch fade does not use it.
    const auto pitchFade = VezuEvent::makePitchFade (8, 12000, -7, 33);
    EXPECT_EQ (12000, pitchFade.getFadeTime());
    EXPECT_EQ (-7, pitchFade.getCoarseDetune());
    EXPECT_EQ (33, pitchFade.getFineDetune());
    EXPECT_EQ (0, pitchFade.getGain());

    // The timer index is read back as the channel, and the negative stamp is raised to 0.
    const auto timer = VezuEvent::makeTimerEvent (3, -4);
    EXPECT_EQ (3, timer.getChannel());
    EXPECT_EQ (0, timer.getTimeStamp());
    EXPECT_TRUE (timer.isArtificial());
}

// The pitch is 440 * 2^((n - 69) / 12), where n is the number plus transpose and coarse detune,
// and 100 units of fine detune make one semitone. Number 57 with transpose 12 reaches 69 and so
// gives 440 again.
TEST (VezuEvent, FrequencyFollowsNoteTransposeAndDetune)
{
    const struct
    {
        int number, transpose, coarse, fine;
        double expected;
    } cases[] = {
        { 69, 0, 0, 0, 440.0 },
        { 69, 0, 12, 0, 880.0 },
        { 69, 0, 0, -100, 440.0 * std::pow (2.0, -1.0 / 12.0) },
        { 57, 12, 0, 0, 440.0 },
        { 200, 0, 0, 0, 440.0 * std::pow (2.0, (200 - 69) / 12.0) }, // number is read unsigned
    };

    for (const auto& c : cases)
    {
        // The constructor keeps the number 200 as given, although setNumber would limit it to 127.
        // Read as a signed byte it would be -56 and give a far too low pitch.
        VezuEvent e (Type::NoteOn, (uint8_t) c.number, 1, 1);
        e.setTransposeAmount (c.transpose);
        e.setCoarseDetune (c.coarse);
        e.setFineDetune (c.fine);
        EXPECT_DOUBLE_EQ (c.expected, e.getFrequency()) << c.number;
    }

    // Without detune the factor must be exactly 1, so an untouched note is not shifted by
    // rounding.
    EXPECT_EQ (1.0, VezuEvent().getDetuneFactor());
    EXPECT_EQ (440.0, VezuEvent (Type::NoteOn, 69, 1, 1).getFrequency());
}

TEST (VezuEvent, TypeNamesCoverEveryCode)
{
    // The position in the array is the numeric type code, so the order matters: NoteOn has code 1.
    // A new code needs an entry here, and the loop bound and the first undefined code below move
    // with it.
    const char* expected[] = { "Empty",      "NoteOn",      "NoteOff",      "Controller",   "PitchBend",
                               "Aftertouch", "AllNotesOff", "SongPosition", "MidiStart",    "MidiStop",
                               "VolumeFade", "PitchFade",   "TimerEvent",   "ProgramChange" };

    for (int i = 0; i < 14; ++i)
        EXPECT_STREQ (expected[i], VezuEvent::getTypeName ((uint8_t) i));

    EXPECT_STREQ ("Undefined", VezuEvent::getTypeName ((uint8_t) 14));
    // The largest byte value must not be used to index past the end of the names.
    EXPECT_STREQ ("Undefined", VezuEvent::getTypeName ((uint8_t) 255));
    EXPECT_STREQ ("NoteOff", VezuEvent (Type::NoteOff, 1, 1, 1).getTypeName());
}
