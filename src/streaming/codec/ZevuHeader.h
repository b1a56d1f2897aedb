// The header of a lossless sample file: version, check word, format byte and the block table.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace zevu
{

struct ZevuHeader
{
    // Raw 16-bit files (versions 0 and 1) carry only their version byte.
    static constexpr int rawStereoVersion = 0;
    static constexpr int rawMonoVersion = 1;
    static constexpr int currentVersion = 3;
    static constexpr int fixedHeaderSize = 11;

    uint8_t version = 0;
    uint8_t option = 0;
    uint8_t format = 0;
    uint32_t numBlocks = 0;
    std::vector<uint32_t> blockOffsets;
    bool valid = false;
    bool oldFormat = false;
    uint32_t headerLength = 0;

    // Reads from the stream's position. A block count the stream cannot hold, a bad check word or
    // a channel count other than 1 or 2 leaves the header invalid, before anything is allocated.
    bool read (juce::InputStream& input);
    bool write (juce::OutputStream& output) const;

    static ZevuHeader forWriting (bool optionFlag, int optionValue, double sampleRate, int numChannels,
                                  int bitsPerSample, int extraBits, uint32_t numBlocks);

    // -1 for rates the format cannot store.
    static int getSampleRateCode (double sampleRate) noexcept;

    double getSampleRate() const noexcept;
    int getBitsPerSample() const noexcept;
    int getNumChannels() const noexcept;
    juce::int64 getLengthInSamples() const noexcept { return static_cast<juce::int64> (numBlocks) * 4096; }

    // The byte position of the block holding a sample (0 past the table).
    juce::int64 getBlockOffset (juce::int64 samplePosition, bool addHeaderLength) const noexcept;

    // The position after the block holding a sample; 0 for the last block.
    juce::int64 getEndOffset (juce::int64 samplePosition) const noexcept;
};

} // namespace zevu
