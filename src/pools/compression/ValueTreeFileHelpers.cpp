/*
 * Value trees go out as stream bytes deflated in zlib format, either to a file or as base-64 text,
 * through one shared deflate step. The ways back all narrow to readCompressed on raw memory, which
 * inflates under a size limit and then hands the bytes to the checked tree reader. Failures while
 * reading come back as an invalid tree without a message, while writing a file reports a
 * juce::Result.
 */
#include "pools/compression/ValueTreeFileHelpers.h"

#include "pools/compression/ZCompressor.h"
#include "runtime/text/TextReaders.h"

namespace vezu
{

namespace
{
juce::MemoryBlock deflate (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream mos;

    {
        juce::GZIPCompressorOutputStream zipper (mos, 9, 15); // zlib header, 32 KB window
        zstd::writeValueTreeToStream (tree, zipper);
        // Flushing this stream also finishes the zlib data, so nothing may be written to it
        // afterwards, and the bytes in mos are complete only from here on.
        zipper.flush();
    }

    return mos.getMemoryBlock();
}

// False when nothing could be expanded or the data expands beyond the limit.
bool inflate (const void* data, size_t size, juce::MemoryBlock& result)
{
    juce::MemoryInputStream mis (data, size, false);
    juce::GZIPDecompressorInputStream unzipper (&mis, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryOutputStream out (result, false);
    char chunk[8192];

    for (;;)
    {
        const int n = unzipper.read (chunk, sizeof (chunk));

        if (n <= 0)
            break;

        // Tested before the write, so the result never grows past the limit; exactly 268435456
        // bytes still pass.
        if (out.getDataSize() + static_cast<size_t> (n) > ValueTreeFileHelpers::maxExpandedSize)
            return false;

        out.write (chunk, static_cast<size_t> (n));
    }

    // A damaged or cut stream ends early; the checked tree reader then refuses the partial tree.
    out.flush();
    // The flush has trimmed the block to the bytes written; before it, the size can include spare
    // room.
    return result.getSize() > 0;
}
} // namespace

juce::Result ValueTreeFileHelpers::writeCompressed (const juce::ValueTree& tree, const juce::File& file)
{
    file.deleteFile();

    if (auto r = file.getParentDirectory().createDirectory(); r.failed())
        return r;

    const auto bytes = deflate (tree);
    return file.replaceWithData (bytes.getData(), bytes.getSize())
               ? juce::Result::ok()
               : juce::Result::fail ("Can't write " + file.getFullPathName());
}

juce::ValueTree ValueTreeFileHelpers::readCompressed (const void* data, size_t size)
{
    juce::MemoryBlock expanded;
    juce::ValueTree tree;

    if (data == nullptr || size == 0 || !inflate (data, size, expanded) ||
        !zstd::readValueTreeFromMemoryBlock (expanded, tree))
        return {};

    return tree;
}

juce::ValueTree ValueTreeFileHelpers::readCompressed (const juce::File& file)
{
    juce::MemoryBlock mb;

    // The size is checked before loading, so a huge file is refused without being read into
    // memory.
    if (!file.existsAsFile() || file.getSize() > static_cast<juce::int64> (maxExpandedSize) ||
        !file.loadFileAsData (mb))
        return {};

    return readCompressed (mb.getData(), mb.getSize());
}

juce::String ValueTreeFileHelpers::toCompressedBase64 (const juce::ValueTree& tree)
{
    return deflate (tree).toBase64Encoding();
}

juce::ValueTree ValueTreeFileHelpers::fromBase64Text (const juce::String& text)
{
    juce::MemoryBlock mb;

    if (text.isEmpty() || !readBase64Block (text, mb))
        return {};

    return readCompressed (mb.getData(), mb.getSize());
}

} // namespace vezu
