// One finger (or one MIDI note) on the on-screen MPE keyboard.
#pragma once

#include <cstdint>

namespace vezu
{

struct MpeTouch
{
    /** A mouse touch: source index, channel and note; the rest as a new touch starts. */
    static MpeTouch fromMouse (int sourceIndex, int channel, int note) noexcept
    {
        MpeTouch t;
        t.isMouse = true;
        t.sourceIndex = sourceIndex;
        t.channel = channel;
        t.note = note;
        t.noteOnVelocity = 127;
        t.noteOffVelocity = 127;
        return t;
    }

    /** A touch made by an incoming note-on. */
    static MpeTouch fromMidi (int channel, int note, int velocity) noexcept
    {
        MpeTouch t;
        t.channel = channel;
        t.note = note;
        t.noteOnVelocity = velocity;
        return t;
    }

    /** The same key: note and channel match, and the mouse sources match or one of the touches
        came from MIDI (-1). */
    bool operator== (const MpeTouch& other) const noexcept
    {
        return note == other.note && channel == other.channel &&
               (sourceIndex == other.sourceIndex || sourceIndex == -1 || other.sourceIndex == -1);
    }

    bool operator!= (const MpeTouch& other) const noexcept { return !(*this == other); }

    bool isMouse = false;     // false for a touch made from MIDI
    int32_t sourceIndex = -1; // -1 for a touch made from MIDI
    int32_t channel = 0;      // 1 to 16, 0 for system messages
    int32_t note = 0;
    int32_t slide = 64; // controller 74
    int32_t pitchBend = 8192;
    int32_t noteOnVelocity = 0;
    int32_t noteOffVelocity = 0;
    int32_t pressure = 0;
    int32_t startX = 0, startY = 0;
    int32_t x = 0, y = 0;
};

} // namespace vezu
