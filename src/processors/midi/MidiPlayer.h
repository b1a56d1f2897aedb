// What other modules follow of the MIDI player: its play state, its current sequence (length
// and time signature) and its playback position. The player module derives from this.
#pragma once

#include "processors/midi/MidiProcessor.h"
#include "processors/midi/VezuMidiSequence.h"

namespace vezu
{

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
