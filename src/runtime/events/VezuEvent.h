// The engine's one event record: 16 bytes, copied by value, compared bytewise.
#pragma once

#include <cstdint>

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

/** A note, controller or engine control event.

    Layout (no gaps, little-endian): type, channel, number, value, transpose, gain,
    coarse detune, fine detune (one byte each), event id, start offset (16 bits each),
    then a 32-bit word holding the timestamp in bits 0..29, the ignored flag in bit 30
    and the artificial flag in bit 31.

    Readers and writers of the timestamp share one width (30 bits): a value is clamped to
    maxTimeStamp on the way in and read back unchanged, never reduced modulo a narrower mask.
*/
class VezuEvent
{
public:
    enum class Type : uint8_t
    {
        Empty = 0,
        NoteOn,
        NoteOff,
        Controller,
        PitchBend,
        Aftertouch,
        AllNotesOff,
        SongPosition,
        MidiStart,
        MidiStop,
        VolumeFade,
        PitchFade,
        TimerEvent,
        ProgramChange
    };

    static constexpr uint32_t artificialBit = 0x80000000u;
    static constexpr uint32_t ignoredBit = 0x40000000u;
    static constexpr uint32_t timeStampMask = 0x3FFFFFFFu;
    static constexpr int maxTimeStamp = static_cast<int> (timeStampMask);

    static constexpr int minGain = -100;
    static constexpr int maxGain = 36;

    /** Controller numbers reported for events that are not MIDI controllers. */
    static constexpr int pitchBendControllerNumber = 128;
    static constexpr int aftertouchControllerNumber = 129;

    VezuEvent() noexcept = default;
    VezuEvent (Type t, uint8_t number, uint8_t value, uint8_t channel) noexcept;
    explicit VezuEvent (const juce::MidiMessage& message) noexcept;

    static VezuEvent makeTimerEvent (uint8_t timerIndex, int offset) noexcept;
    static VezuEvent makeVolumeFade (uint16_t eventId, int fadeTimeMilliseconds, int8_t targetGain) noexcept;
    static VezuEvent makePitchFade (uint16_t eventId, int fadeTimeMilliseconds, int8_t coarse, int8_t fine) noexcept;

    /** Not realtime-safe: builds a juce::MidiMessage. */
    juce::MidiMessage toMidiMessage() const;

    void clear() noexcept { *this = VezuEvent(); }
    void swapWith (VezuEvent& other) noexcept;

    bool operator== (const VezuEvent& other) const noexcept;
    bool operator!= (const VezuEvent& other) const noexcept { return !(*this == other); }

    Type getType() const noexcept { return static_cast<Type> (type); }
    void setType (Type t) noexcept { type = static_cast<uint8_t> (t); }
    uint8_t getTypeCode() const noexcept { return type; }

    bool isEmpty() const noexcept { return type == static_cast<uint8_t> (Type::Empty); }
    bool isNoteOn() const noexcept { return getType() == Type::NoteOn; }
    bool isNoteOff() const noexcept { return getType() == Type::NoteOff; }
    bool isController() const noexcept { return getType() == Type::Controller; }
    bool isPitchBend() const noexcept { return getType() == Type::PitchBend; }
    bool isAftertouch() const noexcept { return getType() == Type::Aftertouch; }
    bool isAllNotesOff() const noexcept { return getType() == Type::AllNotesOff; }
    bool isProgramChange() const noexcept { return getType() == Type::ProgramChange; }
    bool isTimerEvent() const noexcept { return getType() == Type::TimerEvent; }
    bool isVolumeFade() const noexcept { return getType() == Type::VolumeFade; }
    bool isPitchFade() const noexcept { return getType() == Type::PitchFade; }

    int getChannel() const noexcept { return channel; }
    void setChannel (int newChannel) noexcept { channel = static_cast<uint8_t> (newChannel); }

    int getNumber() const noexcept { return number; }
    int getNoteNumber() const noexcept { return number; }
    /** Stores at most 127. */
    void setNumber (int newNumber) noexcept;
    void setNoteNumber (int newNumber) noexcept { setNumber (newNumber); }

    int getValue() const noexcept { return value; }
    int getVelocity() const noexcept { return value; }
    void setValue (int newValue) noexcept { value = static_cast<uint8_t> (newValue); }
    void setVelocity (int newValue) noexcept { setValue (newValue); }

    int getTransposeAmount() const noexcept { return transpose; }
    void setTransposeAmount (int semitones) noexcept { transpose = static_cast<int8_t> (semitones); }

    int getGain() const noexcept { return gain; }
    /** Clamps to minGain ... maxGain decibels. */
    void setGain (int decibels) noexcept;

    int getCoarseDetune() const noexcept { return coarseDetune; }
    void setCoarseDetune (int semitones) noexcept { coarseDetune = static_cast<int8_t> (semitones); }
    int getFineDetune() const noexcept { return fineDetune; }
    void setFineDetune (int cents) noexcept { fineDetune = static_cast<int8_t> (cents); }

    uint16_t getEventId() const noexcept { return eventId; }
    void setEventId (uint16_t newId) noexcept { eventId = newId; }

    uint16_t getStartOffset() const noexcept { return startOffset; }
    void setStartOffset (uint16_t newOffset) noexcept { startOffset = newOffset; }

    int getTimeStamp() const noexcept { return static_cast<int> (timeStampWord & timeStampMask); }
    /** Clamps to 0 ... maxTimeStamp; both flags keep their state. */
    void setTimeStamp (int newTimeStamp) noexcept;
    void addToTimeStamp (int delta) noexcept;

    /** A sample position as a timestamp: truncated, clamped to 0 ... maxTimeStamp, NaN gives 0.
        Clamps in double first, as converting an out-of-range double to int is undefined. */
    static int clampedTimeStamp (double samples) noexcept;

    bool isArtificial() const noexcept { return (timeStampWord & artificialBit) != 0; }
    void setArtificial() noexcept { timeStampWord |= artificialBit; }
    bool isIgnored() const noexcept { return (timeStampWord & ignoredBit) != 0; }
    void setIgnored (bool shouldBeIgnored) noexcept;

    /** 128 for pitch bend, 129 for aftertouch, otherwise the number field. */
    int getControllerNumber() const noexcept;

    int getPitchWheelValue() const noexcept { return value * 128 + number; }
    void setPitchWheelValue (int position) noexcept;
    int getFadeTime() const noexcept { return getPitchWheelValue(); }
    void setFadeTime (int milliseconds) noexcept { setPitchWheelValue (milliseconds); }

    double getDetuneFactor() const noexcept;
    double getFrequency() const noexcept;

    const char* getTypeName() const noexcept { return getTypeName (type); }
    static const char* getTypeName (Type t) noexcept { return getTypeName (static_cast<uint8_t> (t)); }
    static const char* getTypeName (uint8_t typeCode) noexcept;

private:
    static uint32_t clampTimeStamp (int64_t t) noexcept;

    uint8_t type = 0;
    uint8_t channel = 0;
    uint8_t number = 0;
    uint8_t value = 0;
    int8_t transpose = 0;
    int8_t gain = 0;
    int8_t coarseDetune = 0;
    int8_t fineDetune = 0;
    uint16_t eventId = 0;
    uint16_t startOffset = 0;
    uint32_t timeStampWord = 0;
};

static_assert (sizeof (VezuEvent) == 16, "events are moved and compared as raw 16-byte records");
static_assert (std::is_trivially_copyable<VezuEvent>::value, "events are copied as raw memory");

/** Exchanges the two events as whole 16-byte values. Realtime-safe. */
void swapVezuEvents (VezuEvent& a, VezuEvent& b) noexcept;

/** What sorting finds for events: swapVezuEvents. */
inline void swap (VezuEvent& a, VezuEvent& b) noexcept
{
    swapVezuEvents (a, b);
}

} // namespace vezu
