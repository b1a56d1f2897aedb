// A WAV file's chunks, walked before JUCE's reader sees them. That reader trusts a chunk's
// length: a "LIST" chunk that claims to go past the file's end, or an entry whose length wraps
// around, keeps it looping for ever at the end of the stream, so a damaged or hostile file
// would hang whatever opens it. Files that are not RIFF or RF64 WAVE pass.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace vezu
{

struct WavFormatFields
{
    int channels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
};

/** Fails, naming the file as NAME ("NAME has a \"LIST\" chunk of N bytes, beyond its end: ..."),
    when a chunk runs past the end, a "LIST" chunk is damaged, a format chunk is short, or audio
    data comes before the format. checkFormat, when given, also judges each format chunk's
    fields. Reads from the stream's start and leaves its position anywhere. */
juce::Result checkWavChunks (juce::InputStream& in, const juce::String& name,
                             const std::function<juce::Result (const WavFormatFields&)>& checkFormat = nullptr);

/** JUCE's WAV format, refusing (no reader) only a file that would hang its reader: a "LIST"
    chunk past the end or a damaged one. Other damage is left to the reader and its callers. */
class CheckedWavAudioFormat final : public juce::WavAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;
};

/** What AudioFormatManager::registerBasicFormats registers, with the checked WAV format. */
void registerBasicAudioFormats (juce::AudioFormatManager& manager);

} // namespace vezu
