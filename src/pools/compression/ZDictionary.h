// Dictionary types of the compression layer: the provider interface that hands out the
// built-in dictionary bytes, and the reference-counted digested dictionary that compressors
// share.

#pragma once

#include <juce_core/juce_core.h>

#include <zstd.h>

namespace zstd
{

/** Hands out a copy of a built-in dictionary. */
template <typename Unused = void> class DictionaryProviderBase
{
public:
    virtual ~DictionaryProviderBase() = default;

    /** A copy of the dictionary bytes; an empty block means "no dictionary". The pools own the
        dictionaries, and their description names this createDictionaryData; the compressed
        streams' description calls it getDictionaryData. */
    virtual juce::MemoryBlock createDictionaryData() const = 0;
};

/** The provider of compressors that work without a dictionary. */
template <typename Unused = void> class NoDictionaryProvider final : public DictionaryProviderBase<Unused>
{
public:
    juce::MemoryBlock createDictionaryData() const override { return {}; }
};

/** One copy of dictionary bytes with either its digested compression or decompression form.
    Read-only after construction, so compressors on different threads may share one. */
template <typename DataType> class ZDictionary;

template <> class ZDictionary<juce::MemoryBlock> final : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ZDictionary>;

    enum class Use
    {
        compression,
        decompression
    };

    ZDictionary (juce::MemoryBlock bytes, Use use, int compressionLevel) : data (std::move (bytes))
    {
        if (use == Use::compression)
            compressionDictionary = ZSTD_createCDict (data.getData(), data.getSize(), compressionLevel);
        else
            decompressionDictionary = ZSTD_createDDict (data.getData(), data.getSize());

        if (compressionDictionary == nullptr && decompressionDictionary == nullptr)
            throw std::bad_alloc();
    }

    ~ZDictionary() override
    {
        ZSTD_freeCDict (compressionDictionary);
        ZSTD_freeDDict (decompressionDictionary);
    }

    const ZSTD_CDict* getCompressionDictionary() const noexcept { return compressionDictionary; }
    const ZSTD_DDict* getDecompressionDictionary() const noexcept { return decompressionDictionary; }
    const juce::MemoryBlock& getBytes() const noexcept { return data; }

private:
    juce::MemoryBlock data;
    ZSTD_CDict* compressionDictionary = nullptr;
    ZSTD_DDict* decompressionDictionary = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ZDictionary)
};

} // namespace zstd
