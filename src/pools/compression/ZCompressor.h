// The compression layer over zstd: every compressed blob of the engine is one zstd frame at
// level 19, plain or made with one of the built-in dictionaries (DictionaryProviders.h).
//
// Value trees, texts, files and memory blocks enter and leave compression in one byte form each:
// the value tree binary stream, UTF-8 text with a terminating zero byte, a file's whole content,
// and a block's bytes. Every failure comes back as a juce::Result with the library's text.

#pragma once

#include "pools/compression/ZDictionary.h"

#include <juce_data_structures/juce_data_structures.h>

namespace zstd
{

/** The largest unpacked size that expand accepts: a frame header claiming more is refused
    instead of allocating it. */
constexpr size_t maxExpandedSize = size_t (256) << 20;

/** Root of all compressors. */
class ZCompressorBase
{
public:
    virtual ~ZCompressorBase() = default;
};

/** A compressor over one dictionary provider. It has mutable state (work buffer, contexts) and
    serves one operation at a time: any thread may use it, but only one thread at once. */
template <class DictionaryProvider> class ZCompressor final : public ZCompressorBase
{
public:
    ZCompressor();
    ~ZCompressor() override;

    juce::Result compress (const juce::ValueTree& input, juce::MemoryBlock& output);
    juce::Result compress (const juce::String& input, juce::MemoryBlock& output);
    juce::Result compress (const juce::File& input, juce::MemoryBlock& output);
    juce::Result compress (const juce::MemoryBlock& input, juce::MemoryBlock& output);
    juce::Result compress (const juce::ValueTree& input, const juce::File& output);
    juce::Result compress (const juce::String& input, const juce::File& output);
    juce::Result compress (const juce::File& input, const juce::File& output);
    juce::Result compress (const juce::MemoryBlock& input, const juce::File& output);

    juce::Result expand (const juce::MemoryBlock& input, juce::ValueTree& output);
    juce::Result expand (const juce::MemoryBlock& input, juce::String& output);
    juce::Result expand (const juce::MemoryBlock& input, const juce::File& output);
    juce::Result expand (const juce::MemoryBlock& input, juce::MemoryBlock& output);
    juce::Result expand (const juce::File& input, juce::ValueTree& output);
    juce::Result expand (const juce::File& input, juce::String& output);
    juce::Result expand (const juce::File& input, const juce::File& output);
    juce::Result expand (const juce::File& input, juce::MemoryBlock& output);

    juce::Result compressValueTree (const juce::ValueTree& input, juce::MemoryBlock& output)
    {
        return compress (input, output);
    }
    juce::Result compressString (const juce::String& input, juce::MemoryBlock& output)
    {
        return compress (input, output);
    }
    juce::Result expandToString (const juce::MemoryBlock& input, juce::String& output)
    {
        return expand (input, output);
    }
    juce::Result expandValueTreeFromFile (const juce::File& input, juce::ValueTree& output)
    {
        return expand (input, output);
    }

    // The named forms of the family; each is one of the overloads above.
    juce::Result expandValueTree (const juce::MemoryBlock& input, juce::ValueTree& output)
    {
        return expand (input, output);
    }
    juce::Result compressFile (const juce::File& input, juce::MemoryBlock& output) { return compress (input, output); }
    juce::Result expandToFile (const juce::MemoryBlock& input, const juce::File& output)
    {
        return expand (input, output);
    }
    juce::Result compressValueTreeToFile (const juce::ValueTree& input, const juce::File& output)
    {
        return compress (input, output);
    }
    juce::Result compressStringToFile (const juce::String& input, const juce::File& output)
    {
        return compress (input, output);
    }
    juce::Result expandStringFromFile (const juce::File& input, juce::String& output) { return expand (input, output); }
    juce::Result compressFileToFile (const juce::File& input, const juce::File& output)
    {
        return compress (input, output);
    }
    juce::Result expandFileToFile (const juce::File& input, const juce::File& output) { return expand (input, output); }
    juce::Result compressMemoryBlockToBlock (const juce::MemoryBlock& input, juce::MemoryBlock& output)
    {
        return compress (input, output);
    }

    // The compression's own description names the in-place pair compressInPlace and
    // expandInPlace; the shared engine templates' list spells them compressInplace and
    // expandInplace. The compressor's own names hold.

    /** Replaces the block by its compressed form; on failure the block stays as it was. */
    juce::Result compressInPlace (juce::MemoryBlock& block)
    {
        return replaceOnSuccess (block, [&] (auto& in, auto& out) { return compress (in, out); });
    }

    /** Replaces the block by its expanded form; on failure the block stays as it was. */
    juce::Result expandInPlace (juce::MemoryBlock& block)
    {
        return replaceOnSuccess (block, [&] (auto& in, auto& out) { return expand (in, out); });
    }

    /** Compressed tree bytes carried in a text (its UTF-8 bytes and a closing zero). */
    juce::Result expandStringToValueTree (const juce::String& input, juce::ValueTree& output)
    {
        juce::MemoryOutputStream bytes (256);

        if (!bytes.write (input.toRawUTF8(), input.getNumBytesAsUTF8() + 1))
            return juce::Result::fail ("Writing to memory failed");

        return expand (bytes.getMemoryBlock(), output);
    }

    /** One frame of the bytes, as a new block; throws the failure text (a juce::String). */
    juce::MemoryBlock compressMemoryBlock (const juce::MemoryBlock& input);

    /** The unpacked bytes of one frame, as a new block; throws the failure text (a juce::String). */
    juce::MemoryBlock expandMemoryBlock (const juce::MemoryBlock& input);

    int getCompressionLevel() const noexcept { return compressionLevel; }
    bool hasDictionary() const noexcept { return compressionDictionary != nullptr; }

private:
    template <typename Transform> static juce::Result replaceOnSuccess (juce::MemoryBlock& block, Transform&& transform)
    {
        juce::MemoryBlock result;
        const auto r = transform (static_cast<const juce::MemoryBlock&> (block), result);

        if (r.wasOk())
            block.swapWith (result);

        return r;
    }

    template <typename Input, typename Output> juce::Result compressInto (const Input& input, Output& output);

    template <typename Input, typename Output> juce::Result expandInto (const Input& input, Output& output);

    int compressionLevel = 19;
    juce::MemoryBlock workBuffer;
    ZSTD_CCtx* compressionContext = nullptr;
    ZSTD_DCtx* decompressionContext = nullptr;
    ZDictionary<juce::MemoryBlock>::Ptr compressionDictionary;
    ZDictionary<juce::MemoryBlock>::Ptr decompressionDictionary;

    JUCE_DECLARE_NON_COPYABLE (ZCompressor)
};

/** Reads a value tree stream from the block into the tree; true when a valid tree resulted.
    The stream is checked before the tree is built, so counts and sizes taken from damaged
    bytes never drive an allocation or a loop beyond the block. */
bool readValueTreeFromMemoryBlock (const juce::MemoryBlock& block, juce::ValueTree& tree);

/** Writes the tree in JUCE's value tree stream form, with the engine's own value types (sample
    buffers) in a form the reader above restores; JUCE's own reader reads them as void. */
void writeValueTreeToStream (const juce::ValueTree& tree, juce::OutputStream& out);

/** Converts between two data kinds through their byte forms, without compressing. */
juce::Result convertData (const juce::ValueTree& input, juce::ValueTree& output);
juce::Result convertData (const juce::ValueTree& input, juce::String& output);
juce::Result convertData (const juce::ValueTree& input, juce::MemoryBlock& output);
juce::Result convertData (const juce::ValueTree& input, const juce::File& output);
juce::Result convertData (const juce::String& input, juce::ValueTree& output);
juce::Result convertData (const juce::String& input, juce::String& output);
juce::Result convertData (const juce::String& input, juce::MemoryBlock& output);
juce::Result convertData (const juce::String& input, const juce::File& output);
juce::Result convertData (const juce::MemoryBlock& input, juce::ValueTree& output);
juce::Result convertData (const juce::MemoryBlock& input, juce::String& output);
juce::Result convertData (const juce::MemoryBlock& input, juce::MemoryBlock& output);
juce::Result convertData (const juce::MemoryBlock& input, const juce::File& output);
juce::Result convertData (const juce::File& input, juce::ValueTree& output);
juce::Result convertData (const juce::File& input, juce::String& output);
juce::Result convertData (const juce::File& input, juce::MemoryBlock& output);
juce::Result convertData (const juce::File& input, const juce::File& output);

} // namespace zstd
