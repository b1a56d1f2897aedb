// Reading MIDI files that come from outside (pool files, embedded pool data). JUCE's reader
// takes a header's time format as it stands (a zero tick rate or an SMPTE rate without frames
// gives infinite times later), skips no surplus header bytes and reads up to 200 MB into memory.
// The file's structure is walked here first, every length checked against the bytes there, and
// only a file that holds up reaches JUCE's reader. Any thread.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu::MidiFileReading
{

/** Files larger than this are refused before they are read: MIDI files are small. */
constexpr size_t maxFileSize = size_t (16) << 20;

/** Empty when the bytes are a sound MIDI file, otherwise the reason it is refused. */
juce::String check (const void* data, size_t numBytes);

/** The file in the bytes into result (left as it was on failure), or false with the reason. */
bool read (const void* data, size_t numBytes, juce::MidiFile& result, juce::String* error = nullptr);

/** Reads the rest of the stream (up to maxFileSize) and then as above. */
bool read (juce::InputStream& input, juce::MidiFile& result, juce::String* error = nullptr);

} // namespace vezu::MidiFileReading
