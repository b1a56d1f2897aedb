// The block coder of the lossless sample format: 4096-sample blocks of cycles, each stored with
// the smallest packer that holds it, as plain samples, differences to a reference cycle, or a
// downsampled cycle plus its interpolation error. The byte layout is the file format.
#pragma once

#include "streaming/codec/BitCompressors.h"
#include "streaming/codec/ZevuSampleBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace zevu
{

constexpr int samplesPerBlock = 4096;

// A nonzero word whose high half is the product of the two bytes of its low half.
uint32_t createCheckWord (juce::Random& random) noexcept;
bool isValidCheckWord (uint32_t word) noexcept;

// Copied as a whole: the layout is that of the file writer's options record.
struct EncoderOptions
{
    uint8_t compress = 1;
    uint8_t unused1 = 0;
    int16_t fixedCycleLength = -1; // 0 or less lets the encoder search a length
    uint8_t unused4 = 1;
    uint8_t unused5 = 0;
    uint8_t normalisationMode = 0;
    uint8_t normalisationThreshold = 4; // the smallest shift that is applied
    int32_t wholeBlockBitLimit = 6;     // blocks needing at most this many bits are not cut
    uint8_t useDownsampledCycles = 0;
    uint8_t reserve[3]{};

    // What the file writer sets.
    static EncoderOptions getWriterOptions() noexcept;
};

static_assert (sizeof (EncoderOptions) == 16, "the options record is 16 bytes");

// The downsampled form: anchors every fourth sample plus the last, interpolated back with the
// format's exact rounding.
namespace Downsampling
{
// L / 4 + 1 anchors of a cycle of length L (a multiple of 4, at least 4).
void makeAnchors (const int16_t* cycle, int length, int16_t* anchors) noexcept;
void upsampleAnchors (const int16_t* anchors, int length, int16_t* destination) noexcept;

// The L - L/4 - 1 errors (interpolation minus sample) at the non-anchor positions, in order.
void makeErrorSignal (const int16_t* cycle, int length, int16_t* errors) noexcept;
void subtractErrors (int16_t* interpolated, int length, const int16_t* errors) noexcept;

inline int getNumErrors (int length) noexcept
{
    return length - length / 4 - 1;
}
} // namespace Downsampling

// Lives in a file writer; one thread at a time.
class BlockEncoder
{
public:
    BlockEncoder();

    void setOptions (const EncoderOptions& newOptions) noexcept { options = newOptions; }
    const EncoderOptions& getOptions() const noexcept { return options; }

    // Encodes 1 or 2 channels as whole blocks (the last filled with silence), appending the data
    // byte count before every block (or block pair) to the offsets.
    bool compressBuffer (const juce::AudioBuffer<float>& buffer, juce::OutputStream& output,
                         juce::Array<uint32_t>& blockOffsets);

    bool encodeFullBlock (const float* samples, juce::OutputStream& output);
    bool encodeLastBlock (const float* samples, int numSamples, juce::OutputStream& output);

    // The cycle bytes of 4096 16-bit samples; empty when writing a cycle failed.
    juce::MemoryBlock compressBlock (const int16_t* samples);

    bool writeRawCycle (const int16_t* samples, int numSamples, juce::OutputStream& output);
    bool writeDeltaCycle (const int16_t* samples, int numSamples, juce::OutputStream& output);
    bool writeDownsampledCycle (const int16_t* samples, int length, juce::OutputStream& output);

    int estimateDownsampledSize (const int16_t* samples, int length) const noexcept;

    void reset() noexcept;
    int getNumBlocks() const noexcept { return numBlocks; }
    uint32_t getNumBytesWritten() const noexcept { return numBytesWritten; }

private:
    int findCycleLength (const int16_t* block, int position) const noexcept;
    bool writeCycleBytes (const juce::MemoryBlock& cycles, juce::OutputStream& output);
    bool writeBlockStart (juce::OutputStream& output);

    CompressorList compressors;
    EncoderOptions options;
    juce::Random random;

    const int16_t* reference = nullptr;
    int referenceLength = 0;
    Int16SampleArray work;
    juce::HeapBlock<int16_t> scratch, scratch2;
    juce::HeapBlock<uint8_t> packed;
    juce::MemoryOutputStream blockBytes;

    uint32_t numBytesWritten = 0;
    int numBlocks = 0;
    int wholeBufferShift = 0;
};

// Lives in a file reader; one thread at a time.
class BlockDecoder
{
public:
    BlockDecoder();

    void setVersion (int newVersion) noexcept { version = newVersion; }
    int getVersion() const noexcept { return version; }
    void reset() noexcept;

    // The first sample of the block the input stream stands at; the reader sets it when it seeks.
    juce::int64 getDecoderPosition() const noexcept { return decoderPosition; }
    void setDecoderPosition (juce::int64 blockStartSample) noexcept { decoderPosition = blockStartSample; }

    // Decodes the blocks from the stream's current one onward into the destination, from file
    // sample start on; a negative count means the destination's size. Damaged data stops the
    // decode and leaves the rest of the destination silent; returns false then.
    bool decode (ZevuSampleBuffer& destination, bool stereo, juce::InputStream& input, juce::int64 start, int count);

private:
    enum class BlockResult
    {
        Room,
        NoRoom,
        Damaged
    };

    BlockResult decodeBlock (ZevuSampleBuffer& destination, bool stereo, juce::InputStream& input, int channel);
    bool decodeCycle (ZevuSampleBuffer& destination, juce::InputStream& input, int channel, int header, int count);
    bool decodeDownsampledCycle (ZevuSampleBuffer& destination, juce::InputStream& input, int channel, int header,
                                 int count);
    bool readPayload (juce::InputStream& input, const BitCompressors::Base& packer, int16_t* target, int numValues);
    void copyCycle (const int16_t* source, bool hasData, ZevuSampleBuffer& destination, int channel, int numSamples);
    void silenceRest (ZevuSampleBuffer& destination, bool stereo) noexcept;

    CompressorList compressors;
    juce::HeapBlock<int16_t> referenceA, workB;
    int referenceLength = 0;
    int blockSampleCount = 0;
    int writePosition[2]{};
    int skip[2]{};
    juce::HeapBlock<uint8_t> readBuffer;
    juce::int64 decoderPosition = 0;
    int decodedThisCall = 0;
    int version = 3;
};

} // namespace zevu
