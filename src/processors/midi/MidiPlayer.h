// What other modules follow of the MIDI player: its play state, its current sequence (length
// and time signature) and its playback position. The player module derives from this.
#pragma once

#include "processors/midi/MidiProcessor.h"

namespace vezu
{

/** A sequence as its followers see it. Immutable once made, so a counted pointer to it may be
    read on any thread. */
class VezuMidiSequence : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VezuMidiSequence>;

    struct TimeSignature
    {
        int numerator = 4, denominator = 4;
    };

    explicit VezuMidiSequence (double lengthInQuarters, int numerator = 4, int denominator = 4) noexcept
        : length (lengthInQuarters), timeSignature{ numerator, denominator }
    {
    }

    double getLengthInQuarters() const noexcept { return length; }
    TimeSignature getTimeSignature() const noexcept { return timeSignature; }

private:
    const double length;
    const TimeSignature timeSignature;
};

class MidiPlayer : public MidiProcessor
{
public:
    enum class PlayState
    {
        Stop = 0,
        Play,
        Record
    };

    using MidiProcessor::MidiProcessor;

    /** Any thread. */
    virtual PlayState getPlayState() const noexcept = 0;

    /** Any thread: the sequence playing now, or none. */
    virtual VezuMidiSequence::Ptr getCurrentSequence() const = 0;

    /** Any thread: the position within the sequence, 0 ... 1 (0 when it is not a number). */
    virtual double getPlaybackPosition() const noexcept = 0;
};

} // namespace vezu
