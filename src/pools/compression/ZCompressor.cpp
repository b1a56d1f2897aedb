// Compressor bodies, instantiated once per dictionary provider.

// For ZSTD_decompressBound: the library's own bound on what a frame can expand to.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include "pools/compression/ZCompressor.h"
#include "pools/compression/ByteForms.h"
#include "pools/compression/DictionaryProviders.h"

#include <type_traits>

namespace zstd
{
namespace
{

const juce::String writingFailed ("Writing to memory failed");
const juce::String creationFailed ("Creation from memory failed");
const juce::String unknownContentSize ("Can't resolve content size");

template <typename Input> bool writeInput (const Input& input, juce::MemoryOutputStream& out)
{
    return detail::writeByteForm (input, out);
}

/** A missing file to expand reads as no bytes, which then hold no frame header. */
template <typename Input> bool writeExpansionInput (const Input& input, juce::MemoryOutputStream& out)
{
    if constexpr (std::is_same_v<std::remove_cv_t<Input>, juce::File>)
        if (!input.existsAsFile())
            return true;

    return writeInput (input, out);
}

// Copies getDataSize() bytes only, as the stream's buffer may be larger than what was written to
// it.
juce::MemoryBlock toBlock (const juce::MemoryOutputStream& out)
{
    return { out.getData(), out.getDataSize() };
}

juce::String errorText (size_t code)
{
    return ZSTD_getErrorName (code);
}

} // namespace

// Makes one zstd context per direction and keeps both for later calls. When the provider has no
// bytes no dictionary is made, and the two memory block methods choose the plain zstd calls by
// testing the dictionary pointers.
template <class DictionaryProvider> ZCompressor<DictionaryProvider>::ZCompressor()
{
    const auto bytes = DictionaryProvider().createDictionaryData();

    compressionContext = ZSTD_createCCtx();
    decompressionContext = ZSTD_createDCtx();

    // The destructor does not run for a constructor that throws, so whichever context was made
    // must be freed here. The zstd free functions accept null.
    if (compressionContext == nullptr || decompressionContext == nullptr)
    {
        ZSTD_freeCCtx (compressionContext);
        ZSTD_freeDCtx (decompressionContext);
        throw std::bad_alloc();
    }

    if (!bytes.isEmpty())
    {
        using Dictionary = ZDictionary<juce::MemoryBlock>;
        // The level goes in here because ZSTD_compress_usingCDict takes none: with a dictionary,
        // the level is settled when the dictionary is built, not at each call.
        compressionDictionary = new Dictionary (bytes, Dictionary::Use::compression, compressionLevel);
        decompressionDictionary = new Dictionary (bytes, Dictionary::Use::decompression, compressionLevel);
    }
}

template <class DictionaryProvider> ZCompressor<DictionaryProvider>::~ZCompressor()
{
    ZSTD_freeCCtx (compressionContext);
    ZSTD_freeDCtx (decompressionContext);
}

// Compresses into the work buffer and returns a copy of just the frame. The buffer and contexts
// are shared by all calls on this object, so calls on one compressor must not overlap. Errors
// leave as a thrown juce::String, which compressInto turns into a failed Result.
template <class DictionaryProvider>
juce::MemoryBlock ZCompressor<DictionaryProvider>::compressMemoryBlock (const juce::MemoryBlock& input)
{
    // Sized by the library's bound, so data that does not compress still fits. With the input's
    // size as the capacity such data (256 bytes or more) could not be saved at all, or only
    // after a larger input had grown the work buffer: the outcome would hang on earlier calls.
    const auto capacity = juce::jmax (workBuffer.getSize(), ZSTD_compressBound (input.getSize()), size_t (256));
    // The buffer only grows: after a call that needed 4096 bytes, a small input still gets a
    // capacity of 4096, and an empty one on a new compressor gets at least 256.
    workBuffer.ensureSize (capacity, true);

    const auto result =
        compressionDictionary != nullptr
            ? ZSTD_compress_usingCDict (compressionContext, workBuffer.getData(), capacity, input.getData(),
                                        input.getSize(), compressionDictionary->getCompressionDictionary())
            : ZSTD_compressCCtx (compressionContext, workBuffer.getData(), capacity, input.getData(), input.getSize(),
                                 compressionLevel);

    if (ZSTD_isError (result))
        throw juce::String (errorText (result));

    return juce::MemoryBlock (workBuffer.getData(), result);
}

// Expands a frame whose header states its content size, checking that size before the work buffer
// grows to it. Empty input has no header and ends in the content size error. Like
// compressMemoryBlock it throws juce::String, here caught by expandInto.
template <class DictionaryProvider>
juce::MemoryBlock ZCompressor<DictionaryProvider>::expandMemoryBlock (const juce::MemoryBlock& input)
{
    const auto contentSize = ZSTD_getFrameContentSize (input.getData(), input.getSize());

    // Both constants are huge unsigned values that would also fail the limit test below, so they
    // are tested first to get their own message.
    if (contentSize == ZSTD_CONTENTSIZE_ERROR || contentSize == ZSTD_CONTENTSIZE_UNKNOWN)
        throw juce::String (unknownContentSize);

    // The header is untrusted: refuse a claimed size we would not allocate, and one that the
    // frame's blocks cannot hold, before the work buffer grows to it.
    if (contentSize > maxExpandedSize)
        throw juce::String ("Content size exceeds the limit of 256 MiB");

    // The bound is found by walking the frame's blocks, so a frame that is cut short already fails
    // here. zstd returns errors as negated codes in a size_t, hence the negated enum value handed
    // to errorText.
    const auto bound = ZSTD_decompressBound (input.getData(), input.getSize());
    if (bound == ZSTD_CONTENTSIZE_ERROR || contentSize > bound)
        throw juce::String (errorText (size_t (-ZSTD_error_corruption_detected)));

    const auto size = size_t (contentSize);
    // A frame of empty content has size 0; one byte is still reserved so that zstd gets a real
    // pointer, while the capacity passed on stays 0.
    workBuffer.ensureSize (juce::jmax (size, size_t (1)), false);

    // The capacity is the claimed size and not the buffer's, so data that expands to more than the
    // header says ends in a zstd error, even when an earlier call left a larger buffer.
    const auto result =
        decompressionDictionary != nullptr
            ? ZSTD_decompress_usingDDict (decompressionContext, workBuffer.getData(), size, input.getData(),
                                          input.getSize(), decompressionDictionary->getDecompressionDictionary())
            : ZSTD_decompressDCtx (decompressionContext, workBuffer.getData(), size, input.getData(), input.getSize());

    if (ZSTD_isError (result))
        throw juce::String (errorText (result));

    return juce::MemoryBlock (workBuffer.getData(), result);
}

// Takes the input through its byte form, then compresses that. The output is touched only once a
// frame exists, so an input that cannot be read or compressed leaves it as it was. Only
// juce::String is caught; other exceptions, such as a failed allocation, reach the caller.
template <class DictionaryProvider>
template <typename Input, typename Output>
juce::Result ZCompressor<DictionaryProvider>::compressInto (const Input& input, Output& output)
{
    juce::MemoryOutputStream bytes (256);

    if (!writeInput (input, bytes))
        return juce::Result::fail (writingFailed);

    juce::MemoryBlock frame;

    try
    {
        frame = compressMemoryBlock (toBlock (bytes));
    }
    catch (const juce::String& error)
    {
        return juce::Result::fail (error);
    }

    // Output is deduced from a const juce::File& argument as const juce::File, so the const
    // belongs in this comparison. A file goes through readByteForm, which also creates its folder.
    if constexpr (std::is_same_v<Output, const juce::File>)
    {
        if (!detail::readByteForm (frame, output))
            return juce::Result::fail (creationFailed);
    }
    else
    {
        output = frame;
    }

    return juce::Result::ok();
}

// The reverse of compressInto: bytes in, frame expanded, then the output built from its byte form.
// A missing input file thus reports the content size message, while one that exists but cannot be
// read reports the writing message. A frame that expands well can still fail at the last step, for
// instance when its bytes are no value tree.
template <class DictionaryProvider>
template <typename Input, typename Output>
juce::Result ZCompressor<DictionaryProvider>::expandInto (const Input& input, Output& output)
{
    juce::MemoryOutputStream bytes (256);

    if (!writeExpansionInput (input, bytes))
        return juce::Result::fail (writingFailed);

    juce::MemoryBlock expanded;

    try
    {
        expanded = expandMemoryBlock (toBlock (bytes));
    }
    catch (const juce::String& error)
    {
        return juce::Result::fail (error);
    }

    if (!detail::readByteForm (expanded, output))
        return juce::Result::fail (creationFailed);

    return juce::Result::ok();
}

// Defines one overload per use, all forwarding to the shared template. Each pair of types must
// match a declaration in the class.
#define VEZU_COMPRESS(InputType, OutputType)                                                                           \
    template <class P> juce::Result ZCompressor<P>::compress (InputType input, OutputType output)                      \
    {                                                                                                                  \
        return compressInto (input, output);                                                                           \
    }

#define VEZU_EXPAND(InputType, OutputType)                                                                             \
    template <class P> juce::Result ZCompressor<P>::expand (InputType input, OutputType output)                        \
    {                                                                                                                  \
        return expandInto (input, output);                                                                             \
    }

VEZU_COMPRESS (const juce::ValueTree&, juce::MemoryBlock&)
VEZU_COMPRESS (const juce::String&, juce::MemoryBlock&)
VEZU_COMPRESS (const juce::File&, juce::MemoryBlock&)
VEZU_COMPRESS (const juce::MemoryBlock&, juce::MemoryBlock&)
VEZU_COMPRESS (const juce::ValueTree&, const juce::File&)
VEZU_COMPRESS (const juce::String&, const juce::File&)
VEZU_COMPRESS (const juce::File&, const juce::File&)
VEZU_COMPRESS (const juce::MemoryBlock&, const juce::File&)

VEZU_EXPAND (const juce::MemoryBlock&, juce::ValueTree&)
VEZU_EXPAND (const juce::MemoryBlock&, juce::String&)
VEZU_EXPAND (const juce::MemoryBlock&, const juce::File&)
VEZU_EXPAND (const juce::MemoryBlock&, juce::MemoryBlock&)
VEZU_EXPAND (const juce::File&, juce::ValueTree&)
VEZU_EXPAND (const juce::File&, juce::String&)
VEZU_EXPAND (const juce::File&, const juce::File&)
VEZU_EXPAND (const juce::File&, juce::MemoryBlock&)

#undef VEZU_COMPRESS
#undef VEZU_EXPAND

template class ZCompressor<NoDictionaryProvider<void>>;
// The member bodies are in this source file, so a provider used elsewhere needs its line here or
// linking fails. An instantiation covers only members defined above it, so these lines must stay
// below the overloads.
template class ZCompressor<vezu::PresetDictionaryProvider>;
template class ZCompressor<vezu::JavascriptDictionaryProvider>;
template class ZCompressor<vezu::UserPresetDictionaryProvider>;
template class ZCompressor<vezu::SampleMapDictionaryProvider>;

// convertData: through the byte forms, without compressing.
namespace
{

// Writes one kind's byte form and reads it back as the other kind. The text "abc" becomes 4 bytes,
// as its closing zero is included. An empty text becomes a single zero byte, which the text reader
// refuses, so a file holding just that byte does not convert to a String.
template <typename Input, typename Output> juce::Result convertThroughBytes (const Input& input, Output& output)
{
    juce::MemoryOutputStream bytes (256);

    if (!writeInput (input, bytes))
        return juce::Result::fail (writingFailed);

    if (!detail::readByteForm (toBlock (bytes), output))
        return juce::Result::fail (creationFailed);

    return juce::Result::ok();
}

} // namespace

juce::Result convertData (const juce::ValueTree& input, juce::ValueTree& output)
{
    // A deep copy, so later changes to either tree do not show in the other. An invalid tree
    // succeeds here, whereas one taken through bytes is refused on reading.
    output = input.createCopy();
    return juce::Result::ok();
}

// Refused outright, leaving the output alone. Through the byte forms the text would stop at the
// first zero, which follows the type name, and everything else in the tree would be lost.
juce::Result convertData (const juce::ValueTree&, juce::String&)
{
    return juce::Result::fail ("Can't use String as target for Value");
}

juce::Result convertData (const juce::String& input, juce::String& output)
{
    output = input;
    return juce::Result::ok();
}

juce::Result convertData (const juce::MemoryBlock& input, juce::MemoryBlock& output)
{
    // The result can be ignored: this overload returns true in every case.
    detail::readByteForm (input, output);
    return juce::Result::ok();
}

juce::Result convertData (const juce::File& input, const juce::File& output)
{
    // The same path succeeds without touching the disk, even if no such file exists.
    if (input == output)
        return juce::Result::ok();

    return convertThroughBytes (input, output);
}

#define VEZU_CONVERT(InputType, OutputType)                                                                            \
    juce::Result convertData (InputType input, OutputType output)                                                      \
    {                                                                                                                  \
        return convertThroughBytes (input, output);                                                                    \
    }

// These pairs use the plain byte forms, so a file or block read as a tree must hold the
// uncompressed stream.
VEZU_CONVERT (const juce::ValueTree&, juce::MemoryBlock&)
VEZU_CONVERT (const juce::ValueTree&, const juce::File&)
VEZU_CONVERT (const juce::String&, juce::ValueTree&)
VEZU_CONVERT (const juce::String&, juce::MemoryBlock&)
VEZU_CONVERT (const juce::String&, const juce::File&)
VEZU_CONVERT (const juce::MemoryBlock&, juce::ValueTree&)
VEZU_CONVERT (const juce::MemoryBlock&, juce::String&)
VEZU_CONVERT (const juce::MemoryBlock&, const juce::File&)
VEZU_CONVERT (const juce::File&, juce::ValueTree&)
VEZU_CONVERT (const juce::File&, juce::String&)
VEZU_CONVERT (const juce::File&, juce::MemoryBlock&)

#undef VEZU_CONVERT

} // namespace zstd
