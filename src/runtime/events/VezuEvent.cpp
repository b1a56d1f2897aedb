/*
 * Converts between MIDI messages and the 16-byte event, and does the arithmetic behind its packed
 * fields. The number and value bytes serve several types: note and velocity, controller and value,
 * or the low and high 7 bits of a pitch wheel position or fade time. Timestamp and flags share one
 * word, so the setters here mask one part while changing the other. Pitch is worked out on demand
 * from number, transpose and the two detune fields.
 */
#include "runtime/events/VezuEvent.h"

#include <cmath>
#include <cstring>

namespace vezu
{

VezuEvent::VezuEvent (Type t, uint8_t number_, uint8_t value_, uint8_t channel_) noexcept
    : type (static_cast<uint8_t> (t)), channel (channel_), number (number_), value (value_)
{
}

VezuEvent::VezuEvent (const juce::MidiMessage& message) noexcept
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    // The early returns leave the default member values in place, so the result is an Empty event.
    if (data == nullptr || size < 1)
        return;

    const uint8_t status = data[0];
    const uint8_t d1 = size > 1 ? data[1] : 0;
    const uint8_t d2 = size > 2 ? data[2] : 0;
    const uint8_t nibble = status & 0xF0;

    Type t;

    // A note-on with velocity 0 is a note-off in MIDI, so it falls through to the next branch.
    if (nibble == 0x90 && d2 > 0)
        t = Type::NoteOn;
    else if (nibble == 0x80 || nibble == 0x90)
        t = Type::NoteOff;
    else if (nibble == 0xE0)
        t = Type::PitchBend;
    else if (nibble == 0xB0 && (d1 == 123 || d1 == 120))
        t = Type::AllNotesOff;
    else if (nibble == 0xB0)
        t = Type::Controller;
    else if (nibble == 0xD0 || nibble == 0xA0)
        t = Type::Aftertouch;
    else if (nibble == 0xC0)
        t = Type::ProgramChange;
    else
        return; // system messages, SysEx and meta events have no event form

    type = static_cast<uint8_t> (t);
    // Status bytes count channels from 0, events from 1: status 0x93 gives channel 4.
    channel = static_cast<uint8_t> ((status & 0x0F) + 1);
    number = d1;
    // Channel pressure has a single data byte, so it goes into both number and value; poly
    // aftertouch keeps the note in number and the pressure in value.
    value = nibble == 0xD0 ? d1 : d2;

    // Assigns the whole word, which is fine here since a new event has neither flag set.
    timeStampWord = static_cast<uint32_t> (clampedTimeStamp (message.getTimeStamp()));
}

VezuEvent VezuEvent::makeTimerEvent (uint8_t timerIndex, int offset) noexcept
{
    // The timer index travels in the channel field.
    VezuEvent e (Type::TimerEvent, 0, 0, timerIndex);
    e.setTimeStamp (offset);
    e.setArtificial();
    return e;
}

VezuEvent VezuEvent::makeVolumeFade (uint16_t eventId, int fadeTimeMilliseconds, int8_t targetGain) noexcept
{
    VezuEvent e (Type::VolumeFade, 0, 0, 1);
    e.setEventId (eventId);
    // The fade time is split over number and value: 1000 ms is stored as number 104 and value 7,
    // as 7 * 128 + 104 = 1000. Times from 0 to 16383 read back unchanged.
    e.setFadeTime (fadeTimeMilliseconds);
    e.setGain (targetGain);
    e.setArtificial();
    return e;
}

VezuEvent VezuEvent::makePitchFade (uint16_t eventId, int fadeTimeMilliseconds, int8_t coarse, int8_t fine) noexcept
{
    VezuEvent e (Type::PitchFade, 0, 0, 1);
    e.setEventId (eventId);
    e.setFadeTime (fadeTimeMilliseconds);
    e.setCoarseDetune (coarse);
    e.setFineDetune (fine);
    e.setArtificial();
    return e;
}

// The message carries neither timestamp, event id, gain nor detune; transpose is applied to notes
// only.
juce::MidiMessage VezuEvent::toMidiMessage() const
{
    // An event with channel 0, as a default one has, is sent on channel 1.
    const int midiChannel = juce::jlimit (1, 16, static_cast<int> (channel));
    const auto noteNumber = static_cast<juce::uint8> ((number + transpose) & 0x7F);

    switch (getType())
    {
    case Type::NoteOn:
        return juce::MidiMessage::noteOn (midiChannel, noteNumber,
                                          static_cast<juce::uint8> (juce::jmin (127, static_cast<int> (value))));
    case Type::NoteOff:
        return juce::MidiMessage::noteOff (midiChannel, noteNumber, static_cast<juce::uint8> (0));
    case Type::Controller:
        return juce::MidiMessage::controllerEvent (midiChannel, number & 0x7F, value & 0x7F);
    case Type::PitchBend:
        return juce::MidiMessage (0xE0 | (midiChannel - 1), number & 0x7F, value & 0x7F);
    case Type::Aftertouch:
        return juce::MidiMessage (0xA0 | (midiChannel - 1), number & 0x7F, value & 0x7F);
    case Type::AllNotesOff:
        return juce::MidiMessage::allNotesOff (midiChannel);
    case Type::ProgramChange:
        return juce::MidiMessage::programChange (midiChannel, number & 0x7F);
    default:
        break;
    }

    // Types without a case above, such as timers and fades, become a SysEx message with no
    // content, so the caller still gets a well-formed message.
    const juce::uint8 emptySysEx[] = { 0xF0, 0xF7 };
    return juce::MidiMessage (emptySysEx, 2);
}

void swapVezuEvents (VezuEvent& a, VezuEvent& b) noexcept
{
    const auto copy = a;
    a = b;
    b = copy;
}

void VezuEvent::swapWith (VezuEvent& other) noexcept
{
    swapVezuEvents (*this, other);
}

bool VezuEvent::operator== (const VezuEvent& other) const noexcept
{
    // Every byte counts, so two notes that differ only in timestamp, event id or a flag are
    // unequal. This relies on the record having no padding.
    return std::memcmp (this, &other, sizeof (VezuEvent)) == 0;
}

void VezuEvent::setNumber (int newNumber) noexcept
{
    number = static_cast<uint8_t> (juce::jlimit (0, 127, newNumber));
}

void VezuEvent::setGain (int decibels) noexcept
{
    gain = static_cast<int8_t> (juce::jlimit (minGain, maxGain, decibels));
}

uint32_t VezuEvent::clampTimeStamp (int64_t t) noexcept
{
    return static_cast<uint32_t> (juce::jlimit<int64_t> (0, maxTimeStamp, t));
}

int VezuEvent::clampedTimeStamp (double samples) noexcept
{
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up
    // here.
    if (!(samples > 0.0))
        return 0;

    return samples >= static_cast<double> (maxTimeStamp) ? maxTimeStamp : static_cast<int> (samples);
}

void VezuEvent::setTimeStamp (int newTimeStamp) noexcept
{
    // The clamped value fits in 30 bits and so cannot spill into the two flag bits that the mask
    // keeps.
    timeStampWord = (timeStampWord & ~timeStampMask) | clampTimeStamp (newTimeStamp);
}

void VezuEvent::addToTimeStamp (int delta) noexcept
{
    // The sum is formed in 64 bits because a large delta could overflow an int. A timestamp of 100
    // with a delta of -300 becomes 0.
    timeStampWord = (timeStampWord & ~timeStampMask) | clampTimeStamp (static_cast<int64_t> (getTimeStamp()) + delta);
}

void VezuEvent::setIgnored (bool shouldBeIgnored) noexcept
{
    if (shouldBeIgnored)
        timeStampWord |= ignoredBit;
    else
        timeStampWord &= ~ignoredBit;
}

int VezuEvent::getControllerNumber() const noexcept
{
    // The type decides before the number field does, since for pitch bend that field holds the low
    // 7 bits of the position.
    if (isPitchBend())
        return pitchBendControllerNumber;

    if (isAftertouch())
        return aftertouchControllerNumber;

    return number;
}

void VezuEvent::setPitchWheelValue (int position) noexcept
{
    // The centre position 8192 is stored as number 0 and value 64.
    number = static_cast<uint8_t> (position & 0x7F);
    value = static_cast<uint8_t> ((position >> 7) & 0x7F);
}

double VezuEvent::getDetuneFactor() const noexcept
{
    if (coarseDetune == 0 && fineDetune == 0)
        return 1.0;

    // Coarse detune counts semitones and fine detune cents: 12 and 0 give a factor of 2, 0 and 50
    // about 1.029.
    return std::pow (2.0, (coarseDetune + fineDetune / 100.0) / 12.0);
}

double VezuEvent::getFrequency() const noexcept
{
    // Note 57 with a transpose of 12 gives 0 semitones from A and so 440 Hz; a coarse detune of 12
    // on top doubles it to 880 Hz.
    const int semitonesFromA = static_cast<int> (number) + transpose - 69;
    return 440.0 * std::pow (2.0, semitonesFromA / 12.0) * getDetuneFactor();
}

const char* VezuEvent::getTypeName (uint8_t typeCode) noexcept
{
    // The order must match the Type enum, as the type code is the index. Codes from 14 up return
    // "Undefined".
    static constexpr const char* names[] = { "Empty",      "NoteOn",      "NoteOff",      "Controller",   "PitchBend",
                                             "Aftertouch", "AllNotesOff", "SongPosition", "MidiStart",    "MidiStop",
                                             "VolumeFade", "PitchFade",   "TimerEvent",   "ProgramChange" };

    return typeCode < std::size (names) ? names[typeCode] : "Undefined";
}

} // namespace vezu
