// The shared pools: one pool per kind of resource and file handler. A pool loads a resource
// once, hands out handles to it, shares one copy between all users, reloads it in place and
// releases it when the last user lets go. Resources that the embedded pool data holds are
// served from it, never from disk.
//
// Every operation of a pool may be called from any thread but the audio thread: the entries,
// the lists and the loads are serialised by the pool's lock, and the process-wide image cache
// has its own. Notifications are sent with no pool lock held.

#pragma once

#include "pools/pools/PoolBase.h"
#include "pools/pools/SharedFileReference.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

namespace vezu
{

template <typename DataType> class SharedPoolBase;

/** How `loadEntryFromReference` searches and keeps entries. */
enum PoolLoadMode
{
    LoadWeak = 0,
    LoadStrong,
    ReloadWeak,
    ReloadStrong,
    NewEntryWeak,
    NewEntryStrong,
    FindOnly,
    Uncached,
    LoadWeakVariant,
    LoadStrongVariant
};

/** One loaded resource. */
template <typename DataType> struct PoolEntry : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<PoolEntry>;

    explicit PoolEntry (const PoolEntryReference& r) : ref (r) {}

    PoolEntryReference ref;
    DataType data;
    juce::var additionalData;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PoolEntry)
};

/** What a pool hands out for one entry: strong (keeps the entry alive) or weak. A strong handle
    that goes away tells its pool, which drops a weakly kept entry nobody uses any more. Copy,
    assign and destroy handles of one pool on threads that do not race each other on one handle.
    The pools' own description names it so; the panels' summary calls the image one PooledImageHandle. */
template <typename DataType> class PoolEntryHandle
{
public:
    using Entry = PoolEntry<DataType>;
    using Pool = SharedPoolBase<DataType>;

    PoolEntryHandle() = default;
    PoolEntryHandle (Pool* pool, Entry* entry, bool isStrong);
    PoolEntryHandle (const PoolEntryHandle& other) = default;
    PoolEntryHandle& operator= (const PoolEntryHandle& other);
    ~PoolEntryHandle();

    Entry* get() const;
    explicit operator bool() const { return get() != nullptr; }
    bool isStrong() const noexcept { return strong; }

    /** The entry's data; only valid while get() is not null. */
    DataType* getData() const;

    PoolEntryReference getReference() const;
    juce::var getAdditionalData() const;

    /** The reference string, the size in kB and the entry's use count; empty without an entry. */
    juce::StringArray getDescription() const;

    /** Gives the entry back to the pool if the pool still exists and the reference is valid. */
    void releaseIfUnused();

private:
    friend class SharedPoolBase<DataType>;

    bool strong = true;
    juce::WeakReference<Pool> pool;
    typename Entry::Ptr strongPtr;
    juce::WeakReference<Entry> weakPtr;
};

template <typename DataType> class SharedPoolBase : public PoolBase
{
public:
    using Entry = PoolEntry<DataType>;
    using Handle = PoolEntryHandle<DataType>;

    explicit SharedPoolBase (FileHandlerBase* handler);
    ~SharedPoolBase() override;

    /** Images only: a placeholder of the size for a picture that is not there: opaque grey with
        a one-pixel black outline and "Missing" centred at height 14. */
    static juce::Image createMissingImage (int width, int height);

    int getNumLoadedFiles() const override;
    PoolEntryReference getReference (int index) const override;
    void clearData() override;
    juce::var getAdditionalData (const PoolEntryReference& reference) const override;
    juce::StringArray getEntryDescription (int index) const override;
    void writeItemToOutput (juce::OutputStream& output, const PoolEntryReference& reference) override;
    juce::Identifier getTypeIdentifier() const override;

    /** Any thread but the audio thread. Every handle returned is strong; a failed load returns
        an empty handle (a missing file is written to the handler's debug log). */
    Handle loadEntryFromReference (const PoolEntryReference& reference, PoolLoadMode mode);

    int indexOfReference (const PoolEntryReference& reference) const;
    Handle getWeakHandle (const PoolEntryReference& reference) const;

    /** Called by a strong handle that lets go of its entry. */
    void releaseIfUnused (Handle& handle);

    /** Reloads every file of the pool's folder (strongly kept), one notification at the end.
        The pools' own description names it and getAllReferences so; the summaries call it
        reloadProjectFolder and loadAllFilesFromFolder, and the other getListOfAllReferences. */
    void loadAllFromSubDirectory();

    /** Loads every entry of the embedded pool data, one notification at the end. */
    void loadAllFromDataProvider();

    /** The references of the pool's items, then the embedded ones not among them. */
    juce::Array<PoolEntryReference> getAllReferences() const;

    /** The reference texts of the items in pool order. The pools' own description names it so;
        the interface summary calls it getReferenceList. */
    juce::StringArray getReferenceStrings() const;

    /** "Size: " count " (" megabytes with two decimals " MB)". */
    juce::String getSizeSummary() const;

    juce::AudioFormatManager& getAudioFormatManager() noexcept { return formats; }

    /** The process-wide entry cache of the element type (used by the image pool). Thread-safe. */
    struct SharedEntryCache
    {
        typename Entry::Ptr find (juce::int64 hashCode) const;
        void addIfMissing (Entry* entry);
        int size() const;

        juce::CriticalSection lock;
        juce::ReferenceCountedArray<Entry> entries;
    };

    SharedEntryCache& getSharedCache() noexcept { return *cache; }

private:
    Handle makeStrongHandle (Entry* e) { return Handle (this, e, true); }
    void readFromStream (std::unique_ptr<juce::InputStream> input, Entry& entry);
    void log (const juce::String& message);

    juce::SharedResourcePointer<SharedEntryCache> cache;
    juce::Array<Handle> weakList;
    juce::Array<Handle> strongList;
    juce::AudioFormatManager formats;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SharedPoolBase)
    JUCE_DECLARE_NON_COPYABLE (SharedPoolBase)
};

using AudioSampleBufferPool = SharedPoolBase<juce::AudioBuffer<float>>;
using ImagePool = SharedPoolBase<juce::Image>;
template <> juce::Image SharedPoolBase<juce::Image>::createMissingImage (int width, int height);
using SampleMapPool = SharedPoolBase<juce::ValueTree>;
using MidiFilePool = SharedPoolBase<SharedFileReference<juce::MidiFile>>;
using AdditionalDataReferencePool = SharedPoolBase<SharedFileReference<juce::String>>;

extern template class PoolEntryHandle<juce::AudioBuffer<float>>;
extern template class PoolEntryHandle<juce::Image>;
extern template class PoolEntryHandle<juce::ValueTree>;
extern template class PoolEntryHandle<SharedFileReference<juce::MidiFile>>;
extern template class PoolEntryHandle<SharedFileReference<juce::String>>;
extern template class SharedPoolBase<juce::AudioBuffer<float>>;
extern template class SharedPoolBase<juce::Image>;
extern template class SharedPoolBase<juce::ValueTree>;
extern template class SharedPoolBase<SharedFileReference<juce::MidiFile>>;
extern template class SharedPoolBase<SharedFileReference<juce::String>>;

} // namespace vezu
