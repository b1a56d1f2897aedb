/*
 * Reads, builds and writes the header at the front of a sample file and answers questions about it
 * from the packed bytes. Versions below 2 consist of the version byte alone; later ones add a
 * check word, option and format bytes, a block count and a table with one 32-bit offset per block.
 * The getters decode the format byte on demand, and the offset lookups turn a sample position into
 * a place in the stream through that table.
 */
#include "streaming/codec/ZevuHeader.h"

#include "streaming/codec/BlockCoder.h"

namespace zevu
{

namespace
{
// The index in this table is what the file stores, in two bits, so reordering entries changes the
// rate of existing files.
constexpr double sampleRates[]{ 44100.0, 48000.0, 88200.0, 96000.0 };
}

int ZevuHeader::getSampleRateCode (double sampleRate) noexcept
{
    for (int i = 0; i < 4; ++i)
        if (sampleRate == sampleRates[i])
            return i;

    return -1;
}

bool ZevuHeader::read (juce::InputStream& input)
{
    *this = {};

    uint8_t v = 0;

    if (input.read (&v, 1) != 1)
        return false;

    version = v;

    // These files have no check word or table, so audio data starts at byte 1.
    if (version < 2)
    {
        oldFormat = true;
        valid = true;
        headerLength = 1;
        return true;
    }

    uint8_t fixed[10];

    if (input.read (fixed, 10) != 10)
        return false;

    const auto checkWord = juce::ByteOrder::littleEndianInt (fixed);

    if (!isValidCheckWord (checkWord))
        return false;

    const auto count = juce::ByteOrder::littleEndianInt (fixed + 6);
    const int channels = (fixed[5] >> 2) & 15;

    if (channels < 1 || channels > 2)
        return false;

    // The count comes from the file: it sizes nothing before the file is known to hold the table.
    const auto totalLength = input.getTotalLength();

    if (totalLength >= 0 && static_cast<juce::int64> (count) > (totalLength - fixedHeaderSize) / 4)
        return false;

    // Growing the table by at most 65536 entries (256 KiB) at a time keeps memory in step with the
    // data actually read when the stream can't tell its length.
    std::vector<uint32_t> offsets;
    constexpr uint32_t piece = 65536;

    for (uint32_t done = 0; done < count;)
    {
        const auto n = std::min (piece, count - done);
        offsets.resize (done + n);

        if (input.read (offsets.data() + done, static_cast<int> (n * 4)) != static_cast<int> (n * 4))
            return false;

        done += n;
    }

    for (auto& o : offsets)
        o = juce::ByteOrder::swapIfBigEndian (o);

    option = fixed[4];
    format = fixed[5];
    numBlocks = count;
    blockOffsets = std::move (offsets);
    // This is a stream position, so it equals the header's length only if reading began at
    // position 0.
    headerLength = static_cast<uint32_t> (input.getPosition());
    valid = true;
    return true;
}

// numBlocks must equal the size of blockOffsets, since read() relies on the count to find the
// table's end.
bool ZevuHeader::write (juce::OutputStream& output) const
{
    juce::Random random;

    if (!output.writeByte (static_cast<char> (version)) ||
        !output.writeInt (static_cast<int> (createCheckWord (random))) ||
        !output.writeByte (static_cast<char> (option)) || !output.writeByte (static_cast<char> (format)) ||
        !output.writeInt (static_cast<int> (numBlocks)))
        return false;

    for (auto o : blockOffsets)
        if (!output.writeInt (static_cast<int> (o)))
            return false;

    return true;
}

ZevuHeader ZevuHeader::forWriting (bool optionFlag, int optionValue, double sampleRate, int numChannels,
                                   int bitsPerSample, int extraBits, uint32_t count)
{
    ZevuHeader h;
    h.version = currentVersion;
    h.option = static_cast<uint8_t> ((optionFlag ? 0x80 : 0) | (optionValue & 15));
    // For example, 48000 Hz, stereo, 16 bits and extra bit 1 give 64 + 8 + 0 + 1 = 73.
    h.format = static_cast<uint8_t> ((std::max (0, getSampleRateCode (sampleRate)) << 6) | ((numChannels & 15) << 2) |
                                     (bitsPerSample == 24 ? 2 : 0) | (extraBits & 1));
    h.numBlocks = count;
    // Zero entries give the table its full size before the real offsets are known.
    h.blockOffsets.assign (count, 0);
    h.valid = true;
    h.headerLength = static_cast<uint32_t> (fixedHeaderSize + 4 * count);
    return h;
}

double ZevuHeader::getSampleRate() const noexcept
{
    return oldFormat ? 44100.0 : sampleRates[(format >> 6) & 3];
}

int ZevuHeader::getBitsPerSample() const noexcept
{
    return !oldFormat && (format & 2) != 0 ? 24 : 16;
}

int ZevuHeader::getNumChannels() const noexcept
{
    if (oldFormat)
        return version == rawStereoVersion ? 2 : 1;

    return (format >> 2) & 15;
}

juce::int64 ZevuHeader::getBlockOffset (juce::int64 samplePosition, bool addHeaderLength) const noexcept
{
    // A block spans 4096 samples, so sample 10000 lies in block 2.
    const auto block = samplePosition >> 12;

    if (block < 0 || block >= static_cast<juce::int64> (blockOffsets.size()))
        return 0;

    return blockOffsets[static_cast<size_t> (block)] + (addHeaderLength ? headerLength : 0);
}

juce::int64 ZevuHeader::getEndOffset (juce::int64 samplePosition) const noexcept
{
    const auto next = (samplePosition >> 12) + 1;

    // The last block has no following entry, so 0 here means the end is not known from the table.
    if (next < 0 || next >= static_cast<juce::int64> (blockOffsets.size()))
        return 0;

    return blockOffsets[static_cast<size_t> (next)] + static_cast<juce::int64> (headerLength);
}

} // namespace zevu
