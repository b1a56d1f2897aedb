/*
 * Reads wavetable banks either out of one monolith stream or from single bank files, and ends both
 * routes in the same tree reader. For a monolith the header is parsed first, since its entries
 * hold offsets that count from a point after the header. Each read step returns early with an
 * invalid tree or no value when a check fails, so callers test the result and get no partial one.
 * No state is kept between calls; the position of the passed stream carries the progress.
 */
#include "modules/synths/WavetableBanks.h"

#include "pools/compression/ZCompressor.h"

#include <algorithm>

namespace vezu
{

namespace
{
bool readInt64 (juce::InputStream& in, juce::int64& value)
{
    char bytes[8];

    if (in.read (bytes, 8) != 8)
        return false;

    value = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes);
    return true;
}

bool readText (juce::InputStream& in, int numBytes, juce::String& text)
{
    juce::MemoryBlock bytes ((size_t) numBytes);

    if (numBytes > 0 && in.read (bytes.getData(), numBytes) != numBytes)
        return false;

    text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), numBytes);
    return true;
}
} // namespace

bool WavetableBanks::checkWavetableMonolithName (juce::InputStream& in, const juce::String& productName)
{
    // The length byte goes through an unsigned type, so a byte of 200 is refused as above 127
    // instead of turning into a negative length.
    const auto encrypted = in.readByte();
    const auto length = (int) (juce::uint8) in.readByte();

    if (in.isExhausted() || encrypted != 0 || length > 127)
        return false;

    juce::String name;
    return readText (in, length, name) && name == productName;
}

std::optional<std::vector<WavetableBanks::MonolithEntry>>
WavetableBanks::readWavetableMonolithHeader (juce::InputStream& in, const juce::String& productName)
{
    juce::int64 headerEnd = 0;

    if (!readInt64 (in, headerEnd) || !checkWavetableMonolithName (in, productName))
        return std::nullopt;

    const auto total = in.getTotalLength();

    // The header end is an absolute stream position. A stream that can't tell its length reports a
    // negative total, which skips the upper check here.
    if (headerEnd < in.getPosition() || (total >= 0 && headerEnd > total))
        return std::nullopt;

    std::vector<MonolithEntry> entries;

    while (in.getPosition() < headerEnd)
    {
        const auto length = (int) (juce::uint8) in.readByte();
        MonolithEntry e;

        // The 16 bytes are the offset and size that follow the name. With the position at 100 and
        // a name of 5 bytes, the entry needs a header end of at least 121.
        if (in.getPosition() + length + 16 > headerEnd || !readText (in, length, e.name) || !readInt64 (in, e.offset) ||
            !readInt64 (in, e.size))
            return std::nullopt;

        entries.push_back (std::move (e));
    }

    return entries;
}

juce::ValueTree WavetableBanks::readMonolithBank (juce::InputStream& in, const juce::String& productName, int bankIndex)
{
    const auto entries = readWavetableMonolithHeader (in, productName);

    if (!entries || bankIndex < 1 || bankIndex > (int) entries->size())
        return {};

    juce::int64 gap = 0;

    // These eight bytes must be consumed although their value isn't used: entry offsets count from
    // the position after them.
    if (!readInt64 (in, gap))
        return {};

    const auto base = in.getPosition();
    const auto total = in.getTotalLength();
    const auto& e = (*entries)[(size_t) bankIndex - 1];

    // Comparing the offset with what is left after the base, rather than adding the two first,
    // keeps a huge offset from overflowing.
    if (e.name.isEmpty() || total < 0 || e.offset < 0 || e.offset >= total - base)
        return {};

    const auto start = base + e.offset;

    if (!in.setPosition (start) || in.getPosition() != start)
        return {};

    // The size field only bounds the read; a missing or wrong one reads to the end.
    const auto remaining = total - start;
    // With 1000 bytes remaining, a size of 400 reads 400 bytes, while a size of 0 or 5000 reads
    // all 1000.
    const auto numBytes = juce::jmin (e.size > 0 && e.size <= remaining ? e.size : remaining, maxBankSize);

    juce::MemoryBlock bytes ((size_t) numBytes);

    if (in.read (bytes.getData(), (size_t) numBytes) != (juce::int64) numBytes)
        return {};

    return readBankTree (bytes.getData(), bytes.getSize());
}

juce::Array<juce::File> WavetableBanks::findBankFiles (const juce::File& folder)
{
    if (!folder.isDirectory())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, true, "*.hwt");

    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compare (b.getFullPathName()) < 0; });

    return files;
}

juce::ValueTree WavetableBanks::readBankFile (const juce::File& f)
{
    // The size is checked before loading, so an oversized file isn't pulled into memory.
    if (!f.existsAsFile() || f.getSize() > maxBankSize)
        return {};

    juce::MemoryBlock bytes;

    if (!f.loadFileAsData (bytes))
        return {};

    return readBankTree (bytes.getData(), bytes.getSize());
}

juce::ValueTree WavetableBanks::readBankTree (const void* data, size_t size)
{
    juce::ValueTree tree;
    zstd::readValueTreeFromMemoryBlock (juce::MemoryBlock (data, size), tree);
    return tree;
}

} // namespace vezu
