// Chunk encodings of the pool kinds: FLAC audio, PNG (or the smaller source file) images,
// dictionary-compressed value trees, format-1 MIDI files and zero-terminated UTF-8 texts.

#include "pools/pools/PoolDataProvider.h"
#include "pools/pools/FlacChunkDecoder.h"
#include "pools/compression/DictionaryProviders.h"
#include "pools/compression/ZCompressor.h"
#include "runtime/gui/ImageDecoding.h"
#include "runtime/midi/MidiFileReading.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vezu
{
namespace
{

// FLAC stores silence in a few bytes per block, so a small chunk can claim a huge length:
// cap what a chunk may decode to, relative to its size.
constexpr juce::int64 maxSamplesPerChunkByte = 8192;
constexpr juce::int64 maxDecodedSamples = juce::int64 (1) << 28;

juce::MemoryBlock readAll (juce::InputStream& input)
{
    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock (bytes);
    return bytes;
}

} // namespace

using Compressor = PoolBase::DataProvider::Compressor;

void Compressor::write (juce::OutputStream& output, const SharedFileReference<juce::String>& text,
                        const juce::File&) const
{
    const auto& s = text.getData();
    output.write (s.toRawUTF8(), s.getNumBytesAsUTF8() + 1);
}

void Compressor::write (juce::OutputStream& output, const SharedFileReference<juce::MidiFile>& midi,
                        const juce::File&) const
{
    midi.getData().writeTo (output, 1);
}

void Compressor::write (juce::OutputStream& output, const juce::AudioBuffer<float>& audio, const juce::File&) const
{
    // The stream's rate field is always 44100; the entry's real rate is its "SampleRate" metadata.
    juce::MemoryBlock encoded;
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (
            new juce::MemoryOutputStream (encoded, false), 44100.0, (unsigned int) audio.getNumChannels(), 24, {}, 9));

        if (writer == nullptr)
            return;

        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    output.write (encoded.getData(), encoded.getSize());
}

void Compressor::write (juce::OutputStream& output, const juce::Image& image, const juce::File& source) const
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);

    // The source's own bytes when they are smaller and decode: read once, checked from memory.
    juce::MemoryBlock sourceBytes;
    const auto smallerSource = source.existsAsFile() && source.getSize() < juce::int64 (png.getDataSize()) &&
                               source.loadFileAsData (sourceBytes);

    if (smallerSource && ImageDecoding::decode (sourceBytes.getData(), sourceBytes.getSize()).isValid())
    {
        output.write (sourceBytes.getData(), sourceBytes.getSize());
        return;
    }

    output.write (png.getData(), png.getDataSize());
}

void Compressor::write (juce::OutputStream& output, const juce::ValueTree& tree, const juce::File&) const
{
    zstd::ZCompressor<SampleMapDictionaryProvider> sampleMapCompressor;
    juce::MemoryBlock frame;

    if (sampleMapCompressor.compressValueTree (tree, frame).wasOk())
        output.write (frame.getData(), frame.getSize());
}

void Compressor::read (std::unique_ptr<juce::InputStream> input, SharedFileReference<juce::String>& text) const
{
    if (input == nullptr)
        return;

    const auto bytes = readAll (*input);
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto* terminator =
        static_cast<const char*> (bytes.isEmpty() ? nullptr : std::memchr (data, 0, bytes.getSize()));
    const auto length = terminator != nullptr ? size_t (terminator - data) : bytes.getSize();

    text.getData() = length > 0 ? juce::String::fromUTF8 (data, int (length)) : juce::String();
}

void Compressor::read (std::unique_ptr<juce::InputStream> input, SharedFileReference<juce::MidiFile>& midi) const
{
    if (input == nullptr)
        return;

    juce::MidiFile decoded;
    if (MidiFileReading::read (*input, decoded))
        midi.getData() = std::move (decoded);
}

void Compressor::read (std::unique_ptr<juce::InputStream> input, juce::AudioBuffer<float>& audio) const
{
    if (input == nullptr)
        return;

    const auto chunk = readAll (*input);
    const auto limit = juce::jmin (maxDecodedSamples, juce::int64 (chunk.getSize()) * maxSamplesPerChunkByte);
    decodeFlacChunk (chunk.getData(), chunk.getSize(), audio, limit);
}

void Compressor::read (std::unique_ptr<juce::InputStream> input, juce::Image& image) const
{
    if (input == nullptr)
        return;

    if (auto decoded = ImageDecoding::decode (*input); decoded.isValid())
        image = decoded;
}

void Compressor::read (std::unique_ptr<juce::InputStream> input, juce::ValueTree& tree) const
{
    if (input == nullptr)
        return;

    const auto frame = readAll (*input);

    // One compressor for the life of the program: its dictionary is digested once.
    static juce::CriticalSection compressorLock;
    static zstd::ZCompressor<SampleMapDictionaryProvider> sampleMapCompressor;

    const juce::ScopedLock sl (compressorLock);
    juce::ValueTree expanded;
    if (sampleMapCompressor.expand (frame, expanded).wasOk())
        tree = expanded;
}

} // namespace vezu
