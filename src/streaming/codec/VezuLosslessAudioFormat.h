// The lossless sample format as a toolkit audio format: ".zevu" files and the ".ch1"...".ch5"
// monolith files, their stream, memory-mapped and range readers, and the writer.
#pragma once

#include "streaming/codec/BlockCoder.h"
#include "streaming/codec/ZevuHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace zevu
{

// What the file readers share: the header, the decoder and where they read from. One thread at
// a time.
class ZevuReaderCommon
{
public:
    explicit ZevuReaderCommon (juce::InputStream* source = nullptr) : input (source) {}

    void setInput (juce::InputStream* source) noexcept { input = source; }
    bool readHeader (juce::InputStream& from);

    const ZevuHeader& getHeader() const noexcept { return header; }
    bool isRaw() const noexcept { return raw; }
    juce::int64 getLengthInSamples (juce::int64 streamLength) const noexcept;

    bool isFloatOutput() const noexcept { return floatOutput; }
    void setFloatOutputFlag (bool shouldBeFloat) noexcept { floatOutput = shouldBeFloat; }
    // The file byte the input stream's position 0 stands for (a mapping may start mid-file).
    void setStreamOrigin (juce::int64 fileByte) noexcept;

    // Compressed files into float (or, without float output, 16-bit) channel memory.
    bool readCompressed (void* const* destinations, int numDestinations, juce::int64 start, int count);

    // Raw files: the frames from the stream, or from memory holding the file from byte 0.
    // fileMemory holds the file's bytes from memoryStart on, memorySize of them.
    bool readRaw (void* const* destinations, int numDestinations, juce::int64 start, int count,
                  const uint8_t* fileMemory = nullptr, juce::int64 memoryStart = 0, juce::int64 memorySize = 0);

    // Into a 16-bit buffer with at least the file's channels.
    bool readIntoBuffer (ZevuSampleBuffer& destination, int numChannels, int destinationOffset, juce::int64 start,
                         int count);
    bool readRawIntoBuffer (ZevuSampleBuffer& destination, int destinationOffset, int numDestinationChannels,
                            juce::int64 start, int count, const uint8_t* fileMemory = nullptr,
                            juce::int64 memoryStart = 0, juce::int64 memorySize = 0);

private:
    void seekTo (juce::int64 start);

    // Reads the frames [start, start + count) of a raw file, zero-filled where the file ends.
    template <typename Fn>
    void forEachRawPiece (juce::int64 start, int count, const uint8_t* memory, juce::int64 memoryStart,
                          juce::int64 memorySize, Fn&& fn);

    juce::InputStream* input = nullptr;
    BlockDecoder decoder;
    ZevuHeader header;
    bool floatOutput = true;
    juce::int64 streamOrigin = 0;
    bool raw = false;
};

class VezuLosslessAudioFormatReader final : public juce::AudioFormatReader
{
public:
    explicit VezuLosslessAudioFormatReader (juce::InputStream* source);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    // Code 7 is float output; returns whether the reader now delivers floats.
    bool setFloatOutput (int sampleFormatCode);
    void setTargetAudioDataTypeToFloat();

    ZevuReaderCommon& getCore() noexcept { return core; }

private:
    ZevuReaderCommon core;
};

class ZevuMemoryMappedAudioFormatReader final : public juce::MemoryMappedAudioFormatReader
{
public:
    ZevuMemoryMappedAudioFormatReader (const juce::File& file, const juce::AudioFormatReader& details);

    bool mapSectionOfFile (juce::Range<juce::int64> samplesToMap) override;
    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;
    void getSample (juce::int64, float* result) const noexcept override;

    bool setFloatOutput (int sampleFormatCode);
    void setTargetAudioDataTypeTo16Bit();

    ZevuReaderCommon& getCore() noexcept { return core; }
    bool isMapped() const noexcept { return map != nullptr; }

    // Reading into a sample buffer: compressed files decode, raw ones copy from the mapping.
    bool readIntoBuffer (ZevuSampleBuffer& destination, int numChannels, int destinationOffset, juce::int64 start,
                         int count);

private:
    friend class VezuLosslessAudioFormat;

    void setRawLayout() noexcept;

    ZevuReaderCommon core;
    std::unique_ptr<juce::MemoryInputStream> mappedStream;
    juce::int64 fileSize = 0;
};

// A range of another reader's samples (a sample inside a monolith file); lives no longer than it.
class ZevuSubSectionReader final : public juce::AudioFormatReader
{
public:
    ZevuSubSectionReader (ZevuMemoryMappedAudioFormatReader& source, juce::int64 startSample, juce::int64 length);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;
    void readMaxLevels (juce::int64 startSample, juce::int64 numSamples, juce::Range<float>* results,
                        int numChannelsToRead) override;

    bool readIntoBuffer (ZevuSampleBuffer& destination, int destinationOffset, juce::int64 start, int count);

private:
    ZevuMemoryMappedAudioFormatReader& source;
    juce::int64 startInSource, sectionLength;
};

class VezuLosslessAudioFormatWriter final : public juce::AudioFormatWriter
{
public:
    // Material beyond this many blocks is refused: the block table of a file is bounded.
    static constexpr int maxBlocks = 1048576;

    VezuLosslessAudioFormatWriter (juce::OutputStream* output, double sampleRate, int numChannels);
    ~VezuLosslessAudioFormatWriter() override;

    bool write (const int** samplesToWrite, int numSamples) override;
    bool flush() override;

    void setOptions (const EncoderOptions& newOptions) noexcept;
    void preallocate (juce::int64 numSamples, int numChannelsToWrite);
    void useTemporaryFile();

private:
    juce::int64 numDataBytes = 0;
    std::unique_ptr<juce::TemporaryFile> temporaryFile;
    std::unique_ptr<juce::OutputStream> temporaryStream;
    juce::MemoryBlock temporaryData;
    bool idle = true;
    bool temporaryIsFile = false;
    juce::Array<uint32_t> blockOffsets;
    BlockEncoder encoder;
    EncoderOptions writerOptions;
    bool optionFlag = false;
    int formatExtraBits = 1;
    int optionValue = 0;
};

class VezuLosslessAudioFormat final : public juce::AudioFormat
{
public:
    VezuLosslessAudioFormat();

    bool canHandleFile (const juce::File& file) override;
    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }
    juce::StringArray getQualityOptions() override { return { "EncodeMode" }; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* source, bool deleteStreamIfOpeningFails) override;
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (juce::FileInputStream* source) override;
    juce::MemoryMappedAudioFormatReader* createMemoryMappedReader (const juce::File& file) override;

    // Null for sample rates the format cannot store.
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* output, double sampleRate, unsigned int numChannels,
                                              int bitsPerSample, const juce::StringPairArray& metadata,
                                              int qualityIndex) override;
    using juce::AudioFormat::createWriterFor;
};

} // namespace zevu
