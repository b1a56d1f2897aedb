// MIDI files for tests: one track at a resolution, written to a file.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu::test
{

/** A file of the one track, at that many ticks a quarter note. */
inline juce::MidiFile midiFileOf (const juce::MidiMessageSequence& track, int ticksPerQuarterNote)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (track);
    return file;
}

/** Writes m to f as a type 1 file (its folder is made, an old file replaced). */
inline void writeMidiFile (const juce::File& f, const juce::MidiFile& m)
{
    f.getParentDirectory().createDirectory();
    f.deleteFile();
    juce::FileOutputStream out (f);
    m.writeTo (out, 1);
}

} // namespace vezu::test
