// The pool resource file and the data provider that reads and writes it.
//
//   offset 0      8 bytes  index length H (signed 64-bit, little-endian)
//   offset 8      H bytes  one zstd frame without dictionary: the value tree stream of the index
//   offset 8 + H  rest     the entries' chunks, in index order, without gaps
//
// The index is a "PoolData" tree with one "Item" per entry: the entry's metadata, then "ID"
// (reference string), "HashCode", "ChunkStart" and "ChunkEnd" (offsets into the payload).

#pragma once

#include "pools/pools/PoolBase.h"
#include "pools/pools/SharedFileReference.h"

#include <juce_graphics/juce_graphics.h>

#include <unordered_map>
#include <unordered_set>

namespace vezu
{

/** Reads the index once, then serves each entry by one seek and one read of its chunk. All
    operations may be called from any thread: they are serialised by the provider's lock, so
    readers of one pool file never share an unguarded stream position. None is realtime-safe. */
class PoolBase::DataProvider
{
public:
    /** Encodes and decodes the chunk bytes of each pool kind. Every read takes ownership of its
        stream; a chunk that does not decode leaves the data as it was. Thread-safe. */
    class Compressor
    {
    public:
        virtual ~Compressor() = default;

        virtual void write (juce::OutputStream& output, const SharedFileReference<juce::String>& text,
                            const juce::File& source) const;
        virtual void write (juce::OutputStream& output, const SharedFileReference<juce::MidiFile>& midi,
                            const juce::File& source) const;
        virtual void write (juce::OutputStream& output, const juce::AudioBuffer<float>& audio,
                            const juce::File& source) const;
        virtual void write (juce::OutputStream& output, const juce::Image& image, const juce::File& source) const;
        virtual void write (juce::OutputStream& output, const juce::ValueTree& tree, const juce::File& source) const;

        virtual void read (std::unique_ptr<juce::InputStream> input, SharedFileReference<juce::String>& text) const;
        virtual void read (std::unique_ptr<juce::InputStream> input, SharedFileReference<juce::MidiFile>& midi) const;
        virtual void read (std::unique_ptr<juce::InputStream> input, juce::AudioBuffer<float>& audio) const;
        virtual void read (std::unique_ptr<juce::InputStream> input, juce::Image& image) const;
        virtual void read (std::unique_ptr<juce::InputStream> input, juce::ValueTree& tree) const;
    };

    explicit DataProvider (PoolBase* owningPool);
    virtual ~DataProvider();

    /** Reads a pool file and keeps the stream for the entries' chunks. A stream whose first
        eight bytes are zero holds no index and restores empty; an index that cannot be read is
        a failure and leaves the provider without entries. Reported, not taken as success: a
        damaged pool file that answered success would pass for a restored pool that then serves
        none of its resources. */
    virtual juce::Result restorePool (std::unique_ptr<juce::InputStream> poolInput);

    /** A stream over a copy of the entry's chunk, or null when the index, the entry or its
        bytes are missing. */
    virtual std::unique_ptr<juce::InputStream> createInputStream (const juce::String& referenceString);

    /** Writes every entry of the pool. Checks before each entry whether the calling thread was
        asked to stop ("Aborted"); sets the progress value (0 to 1) when one is given. A provider
        without a restored input takes the written index as its own; one that serves a restored
        pool file keeps serving it. */
    virtual juce::Result writePool (std::unique_ptr<juce::OutputStream> output, double* progress = nullptr);

    /** The entry's metadata with "ChunkStart" and "ChunkEnd", without "ID" and "HashCode"; a
        void value when the index has no such entry. */
    juce::var getAdditionalData (const PoolEntryReference& reference) const;

    /** One embedded reference per index entry, in index order. */
    juce::Array<PoolEntryReference> getListOfAllEmbeddedReferences() const;

    bool isEmbeddedReference (const PoolEntryReference& reference) const;

    /** The byte size of the restored pool file, 0 without one. */
    juce::int64 getStoredSize() const;
    PoolEntryReference getEmbeddedReference (const PoolEntryReference& reference) const;

    void setCompressor (std::unique_ptr<Compressor> newCompressor);
    const Compressor& getCompressor() const noexcept { return *compressor; }

private:
    // Lookups go through maps built once per index, so that listing or loading every entry of
    // a large pool is linear, not quadratic.
    juce::ValueTree findItem (const juce::String& referenceString) const;
    void clearLookup();
    void addToLookup (const juce::String& referenceString, juce::int64 hashCode, int position);

    juce::CriticalSection lock;
    juce::ValueTree index;
    juce::int64 payloadOffset = -1;
    PoolBase* pool;
    std::unique_ptr<juce::InputStream> input;
    std::unordered_set<juce::int64> hashCodes;
    std::unordered_map<juce::String, int> itemPositions; // the first item of each reference
    juce::int64 totalLength = 0;
    std::unique_ptr<Compressor> compressor;

    JUCE_DECLARE_NON_COPYABLE (DataProvider)
};

} // namespace vezu
