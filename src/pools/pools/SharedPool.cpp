// The shared pools and their handles, instantiated for the five pooled element types.

#include "pools/pools/SharedPool.h"

#include "pools/pools/AudioFormatRegistry.h"
#include "pools/files/FileHandlerBase.h"
#include "pools/pools/PoolDataProvider.h"
#include "pools/pools/PoolItemMetadata.h"

namespace vezu
{

// Handles ---------------------------------------------------------------------------------------

template <typename DataType>
PoolEntryHandle<DataType>::PoolEntryHandle (Pool* p, Entry* entry, bool isStrong) : strong (isStrong), pool (p)
{
    // Only one of the two pointers is set. The strong one counts as a holder and keeps the entry
    // alive; the weak one turns null when the last strong holder lets go.
    if (isStrong)
        strongPtr = entry;
    else
        weakPtr = entry;
}

// The old entry is released first, while this handle still has the pool and the pointer that the
// release needs. Without the self-assignment check, that release could delete the very entry that
// is about to be copied.
template <typename DataType>
PoolEntryHandle<DataType>& PoolEntryHandle<DataType>::operator= (const PoolEntryHandle& other)
{
    if (this == &other)
        return *this;

    if (strong)
        releaseIfUnused();

    pool = other.pool;
    weakPtr = other.weakPtr;
    strongPtr = other.strongPtr;
    strong = other.strong;
    return *this;
}

// The release must run before the pointers are cleared, as it finds the entry through them.
// Clearing strongPtr afterwards matters for an entry that the pool's weak list does not hold: the
// pool leaves such a handle untouched, and the count is given back here.
template <typename DataType> PoolEntryHandle<DataType>::~PoolEntryHandle()
{
    weakPtr = nullptr;

    if (strong)
        releaseIfUnused();

    strongPtr = nullptr;
    pool = nullptr;
}

// Null for a default handle and for a weak one whose entry is gone. The raw pointer does not keep
// the entry alive, so use it only while some strong holder exists.
template <typename DataType> PoolEntry<DataType>* PoolEntryHandle<DataType>::get() const
{
    return strong ? strongPtr.get() : weakPtr.get();
}

template <typename DataType> DataType* PoolEntryHandle<DataType>::getData() const
{
    if (auto* e = get())
        return &e->data;

    return nullptr;
}

template <typename DataType> PoolEntryReference PoolEntryHandle<DataType>::getReference() const
{
    if (auto* e = get())
        return e->ref;

    return {};
}

template <typename DataType> juce::var PoolEntryHandle<DataType>::getAdditionalData() const
{
    if (auto* e = get())
        return e->additionalData;

    return {};
}

template <typename DataType> juce::StringArray PoolEntryHandle<DataType>::getDescription() const
{
    auto* e = get();

    if (e == nullptr)
        return {};

    juce::StringArray s;
    s.add (e->ref.getReferenceString());
    s.add (juce::String (float (getPoolItemSize (e->data)) / 1024.0f, 1) + " kB");
    // The number of strong holders, including the handle in the pool's own strong list if there is
    // one.
    s.add (juce::String (e->getReferenceCount()));
    return s;
}

// Passes the release on to the pool, which owns the lists. Without a live pool, an entry or a
// valid reference nothing happens here, and the destructor or assignment that called drops the
// pointer itself.
template <typename DataType> void PoolEntryHandle<DataType>::releaseIfUnused()
{
    auto* p = pool.get();

    if (p == nullptr || get() == nullptr || !getReference().isValid())
        return;

    p->releaseIfUnused (*this);
}

// Entry cache -----------------------------------------------------------------------------------

template <typename DataType>
typename PoolEntry<DataType>::Ptr SharedPoolBase<DataType>::SharedEntryCache::find (juce::int64 hashCode) const
{
    const juce::ScopedLock sl (lock);

    for (auto* e : entries)
        if (e->ref.getHashCode() == hashCode)
            return e;

    return nullptr;
}

// Compares whole references, where find() compares hash codes. The first entry for a reference
// wins; a later one is not stored and lives only as long as its loader's handles.
template <typename DataType> void SharedPoolBase<DataType>::SharedEntryCache::addIfMissing (Entry* entry)
{
    const juce::ScopedLock sl (lock);

    for (auto* e : entries)
        if (e->ref == entry->ref)
            return;

    entries.add (entry);
}

template <typename DataType> int SharedPoolBase<DataType>::SharedEntryCache::size() const
{
    const juce::ScopedLock sl (lock);
    return entries.size();
}

// Pool ------------------------------------------------------------------------------------------

template <typename DataType> SharedPoolBase<DataType>::SharedPoolBase (FileHandlerBase* handler) : PoolBase (handler)
{
    // The weak-reference master is made here, not lazily on some loading thread.
    juce::WeakReference<SharedPoolBase> self (this);
    ignoreUnused (self);

    // The pool's own kind, not "none": the references its embedded data lists carry it, so a
    // dragged MIDI file or a reference made again from its text and kind still names its pool.
    type = getPoolSubDirectoryKind<DataType>();

    // Only audio is decoded through the format manager, so it stays empty in the other pools.
    if constexpr (std::is_same_v<DataType, juce::AudioBuffer<float>>)
        AudioFormatRegistry::registerFormats (formats);
}

// The lists are emptied first, while the handles in them can still call back into a complete pool.
// Clearing the master then makes the pool pointer of each handle held elsewhere null, so that its
// later release does not reach into a destroyed pool.
template <typename DataType> SharedPoolBase<DataType>::~SharedPoolBase()
{
    clearData();
    masterReference.clear();
    formats.clearFormats();
}

// Counts the slots of the weak list; entries held only by the shared cache are not among them.
template <typename DataType> int SharedPoolBase<DataType>::getNumLoadedFiles() const
{
    const juce::ScopedLock sl (getPoolLock());
    return weakList.size();
}

template <typename DataType> PoolEntryReference SharedPoolBase<DataType>::getReference (int index) const
{
    const juce::ScopedLock sl (getPoolLock());

    // Checked under the lock, because the list may have shrunk since the caller asked for its
    // size.
    if (juce::isPositiveAndBelow (index, weakList.size()))
        return weakList.getReference (index).getReference();

    return {};
}

template <typename DataType> void SharedPoolBase<DataType>::clearData()
{
    {
        const juce::ScopedLock sl (getPoolLock());
        ScopedPoolNotificationDelay quiet (*this, EntryRemoved);

        // Moved out first: the handles' releases look at the weak list while they go.
        auto oldStrong = std::move (strongList);
        strongList.clear();
        // Each strong handle destroyed here calls releaseIfUnused(), which takes the same
        // re-entrant lock again and removes the weak slot if nobody else holds the entry. The
        // slots left for the next line belong to entries with outside holders; those entries live
        // on, but the pool no longer lists them.
        oldStrong.clear();
        weakList.clear();
    }
}

template <typename DataType>
juce::var SharedPoolBase<DataType>::getAdditionalData (const PoolEntryReference& reference) const
{
    const juce::ScopedLock sl (getPoolLock());
    const auto index = indexOfReference (reference);

    if (index >= 0)
        return weakList.getReference (index).getAdditionalData();

    return {};
}

template <typename DataType> juce::StringArray SharedPoolBase<DataType>::getEntryDescription (int index) const
{
    const juce::ScopedLock sl (getPoolLock());

    if (juce::isPositiveAndBelow (index, weakList.size()))
        return weakList.getReference (index).getDescription();

    return {};
}

// Writes the loaded data only: a reference that is not in the weak list writes nothing and
// triggers no load.
template <typename DataType>
void SharedPoolBase<DataType>::writeItemToOutput (juce::OutputStream& output, const PoolEntryReference& reference)
{
    const juce::ScopedLock sl (getPoolLock());
    const auto h = getWeakHandle (reference);

    if (auto* e = h.get())
    {
        // An embedded entry has no file of its own. The empty file makes the image writer use its
        // PNG, since it takes source bytes only from a file that exists.
        const auto source = e->ref.isEmbeddedReference() ? juce::File() : e->ref.getFile();
        getDataProvider()->getCompressor().write (output, e->data, source);
    }
}

template <typename DataType> juce::Identifier SharedPoolBase<DataType>::getTypeIdentifier() const
{
    return FileHandlerBase::getSubDirectoryName (getPoolSubDirectoryKind<DataType>());
}

// A linear search that passes over slots whose entry is gone. The index is good only while the
// caller holds the pool lock, since a release on another thread can remove slots.
template <typename DataType> int SharedPoolBase<DataType>::indexOfReference (const PoolEntryReference& reference) const
{
    const juce::ScopedLock sl (getPoolLock());

    for (int i = 0; i < weakList.size(); ++i)
        if (auto* e = weakList.getReference (i).get(); e != nullptr && e->ref == reference)
            return i;

    return -1;
}

template <typename DataType>
PoolEntryHandle<DataType> SharedPoolBase<DataType>::getWeakHandle (const PoolEntryReference& reference) const
{
    const juce::ScopedLock sl (getPoolLock());
    const auto index = indexOfReference (reference);

    if (index < 0)
        return {};

    // The weak handle does not add a holder, so a lookup does not prolong the entry's life. The
    // const_cast is needed because a handle stores a pool it can call to release.
    return Handle (const_cast<SharedPoolBase*> (this), weakList.getReference (index).get(), false);
}

// Picks the loadPoolItem overload of the element type. The overloads take different arguments, so
// the choice must be made with if constexpr: the branches that do not fit are then never compiled.
template <typename DataType>
void SharedPoolBase<DataType>::readFromStream (std::unique_ptr<juce::InputStream> input, Entry& entry)
{
    if constexpr (std::is_same_v<DataType, juce::AudioBuffer<float>> || std::is_same_v<DataType, juce::Image> ||
                  std::is_same_v<DataType, SharedFileReference<juce::MidiFile>>)
    {
        juce::Result result = juce::Result::ok();

        if constexpr (std::is_same_v<DataType, juce::AudioBuffer<float>>)
            result =
                loadPoolItem (std::move (input), entry.data, entry.additionalData, formats, entry.ref.getHashCode());
        else if constexpr (std::is_same_v<DataType, juce::Image>)
            result = loadPoolItem (std::move (input), entry.data, entry.additionalData, entry.ref.getHashCode());
        else
            result = loadPoolItem (std::move (input), entry.data, entry.additionalData);

        // The entry is kept and handed out as it is; without this line a file that does not
        // decode would look loaded, empty, with no trace of why.
        if (result.failed())
            log (entry.ref.getReferenceString() + ": " + result.getErrorMessage());
    }
    else
        loadPoolItem (std::move (input), entry.data, entry.additionalData);
}

template <typename DataType> void SharedPoolBase<DataType>::log (const juce::String& message)
{
    if (auto* h = getFileHandler())
    {
        h->writeToDebugLog (message);
        return;
    }

    DBG (message);
    // DBG expands to nothing in release builds, which would leave the parameter unused.
    juce::ignoreUnused (message);
}

// Finds or loads the entry and hands out a strong handle, or an empty one when nothing was found.
// The order is: swap in the embedded reference, ask the shared cache, search the weak list, then
// create a new entry. For the weak modes on files, the returned handle may be the only thing that
// keeps the entry alive.
template <typename DataType>
PoolEntryHandle<DataType> SharedPoolBase<DataType>::loadEntryFromReference (const PoolEntryReference& requested,
                                                                            PoolLoadMode mode)
{
    // A reload is told at once on this thread, after the pool lock is given back.
    typename Entry::Ptr reloaded;
    PoolEntryReference reloadedReference;

    {
        // Held from the search through decoding to the listing, so two threads asking for the same
        // item cannot both miss it and load it twice.
        const juce::ScopedLock sl (getPoolLock());
        auto* provider = getDataProvider();

        auto reference = requested;

        // An item in the restored pool file takes precedence over the same item on disk.
        // Everything below works with the replaced reference, not the requested one.
        if (provider != nullptr && provider->isEmbeddedReference (reference))
            reference = provider->getEmbeddedReference (reference);

        if (isUsingSharedCache())
            if (auto cached = cache->find (reference.getHashCode()))
                return makeStrongHandle (cached.get());

        const bool searches = mode == LoadWeak || mode == LoadStrong || mode == ReloadWeak || mode == ReloadStrong ||
                              mode == FindOnly || mode == LoadWeakVariant || mode == LoadStrongVariant;

        if (searches)
        {
            const auto index = indexOfReference (reference);

            if (index >= 0)
            {
                typename Entry::Ptr found = weakList.getReference (index).get();

                // A reload decodes into the entry that is already listed, so existing handles see
                // the new data without being exchanged.
                if (mode == ReloadWeak || mode == ReloadStrong)
                {
                    auto input = found->ref.isEmbeddedReference() && provider != nullptr
                                     ? provider->createInputStream (found->ref.getReferenceString())
                                     : reference.createInputStream();

                    // The source is opened before the entry is touched, so when it is missing the
                    // loaded data stays and the caller gets an empty handle.
                    if (input == nullptr)
                    {
                        log (reference.getReferenceString() + " wasn't found.");
                        return {};
                    }

                    readFromStream (std::move (input), *found);
                    reloaded = found;
                    reloadedReference = reference;
                }
                else
                {
                    // Nothing is decoded: the caller becomes one more holder of the listed entry.
                    notifyPoolChange (EntryChanged, juce::sendNotificationAsync, reference);
                    return makeStrongHandle (found.get());
                }
            }
            else if (mode == FindOnly)
            {
                return {};
            }
        }

        // Also reached by a reload that found no listed entry; it then loads the item like a first
        // request.
        if (reloaded == nullptr)
        {
            typename Entry::Ptr entry = new Entry (reference);
            // Creates the entry's weak-reference master while the lock is held and no other thread
            // can know the entry.
            juce::WeakReference<Entry> makeMaster (entry.get());
            ignoreUnused (makeMaster);

            if (reference.isEmbeddedReference())
            {
                auto input =
                    provider != nullptr ? provider->createInputStream (reference.getReferenceString()) : nullptr;

                // Without a chunk the new entry was not listed anywhere, so it is deleted on
                // return.
                if (input == nullptr)
                    return {};

                // The provider cannot be null here, because the stream came from it. The chunk has
                // the compressor's encoding and the metadata comes from the index, so neither goes
                // through readFromStream() as a file does.
                provider->getCompressor().read (std::move (input), entry->data);
                entry->additionalData = provider->getAdditionalData (reference);

                if (mode != Uncached)
                {
                    if (isUsingSharedCache())
                    {
                        cache->addIfMissing (entry.get());
                    }
                    else
                    {
                        // An embedded entry gets a strong slot in the weak modes too, so it stays
                        // loaded until the pool's lists are cleared.
                        weakList.add (Handle (this, entry.get(), false));
                        strongList.add (makeStrongHandle (entry.get()));
                    }
                }
            }
            else
            {
                auto input = reference.createInputStream();

                if (input == nullptr)
                {
                    // The reference's own reason is preferred; the general message is used when it
                    // gives none.
                    const auto& refusal = reference.getErrorMessage();
                    log (refusal.isNotEmpty() ? refusal : reference.getReferenceString() + " wasn't found.");
                    return {};
                }

                readFromStream (std::move (input), *entry);

                // With the shared cache on, a file goes to the cache instead of the pool's lists,
                // except for LoadStrong, which still lists it here.
                if (isUsingSharedCache() && mode != LoadStrong)
                {
                    cache->addIfMissing (entry.get());
                }
                else
                {
                    weakList.add (Handle (this, entry.get(), false));

                    // The weak slot alone does not hold the entry: after LoadWeak it goes with the
                    // last outside handle, while after LoadStrong the strong list keeps it until
                    // it is cleared.
                    if (mode == LoadStrong || mode == ReloadStrong || mode == NewEntryStrong ||
                        mode == LoadStrongVariant)
                        strongList.add (makeStrongHandle (entry.get()));
                }
            }

            // Sent asynchronously because the pool lock is still held: no listener runs inside it.
            notifyPoolChange (EntryAdded, juce::sendNotificationAsync, reference);
            return makeStrongHandle (entry.get());
        }
    }

    // The counted pointer keeps the entry alive between the unlock and this call. As the lock is
    // free, a listener on this thread can wait for another one that needs the pool.
    notifyPoolChange (EntryReloaded, juce::sendNotificationSync, reloadedReference);
    return makeStrongHandle (reloaded.get());
}

template <typename DataType> void SharedPoolBase<DataType>::releaseIfUnused (Handle& handle)
{
    const juce::ScopedLock sl (getPoolLock());
    // Copied before the handle lets go, since the notifications below need it when the entry may
    // be gone.
    const auto reference = handle.getReference();

    for (int i = 0; i < weakList.size(); ++i)
    {
        auto* e = weakList.getReference (i).get();

        if (e == nullptr || e->ref != reference)
            continue;

        // This may delete the entry, so e must not be used from here on. The weak slot is read
        // again to learn the outcome: with two holders one remains and EntryChanged is sent; with
        // one the slot is null and is removed.
        handle.strongPtr = nullptr;
        handle.strong = false;

        if (weakList.getReference (i).get() != nullptr)
        {
            notifyPoolChange (EntryChanged, juce::sendNotificationAsync, reference);
        }
        else
        {
            weakList.remove (i);
            notifyPoolChange (EntryRemoved, juce::sendNotificationAsync, reference);
        }

        // Returning at once also keeps the loop from going on over a list that has just lost a
        // slot. If no slot matches, as for an entry only in the shared cache, the handle is left
        // unchanged.
        return;
    }
}

template <typename DataType> void SharedPoolBase<DataType>::loadAllFromSubDirectory()
{
    const juce::ScopedLock sl (getPoolLock());

    {
        // The same order as in clearData(): the strong handles go while the weak list is intact,
        // then the remaining slots.
        auto oldStrong = std::move (strongList);
        strongList.clear();
        oldStrong.clear();
        weakList.clear();
    }

    ScopedPoolNotificationDelay delay (*this, EntryAdded);

    if (auto* handler = getFileHandler())
    {
        const auto files = handler->getFileList (getPoolSubDirectoryKind<DataType>());
        const auto usedCache = isUsingSharedCache();
        // With the cache on, a hit would return before the entry reaches the pool's lists. The
        // previous setting is put back after the loop.
        setUseSharedCache (false);

        for (const auto& f : files)
        {
            PoolEntryReference r (handler->getReferenceResolver(), f.getFullPathName(),
                                  getPoolSubDirectoryKind<DataType>());
            // The returned handle is dropped at once; the strong list keeps the entry. A file that
            // cannot be opened is logged and the loop goes on.
            loadEntryFromReference (r, LoadStrong);
        }

        setUseSharedCache (usedCache);
    }
}

template <typename DataType> void SharedPoolBase<DataType>::loadAllFromDataProvider()
{
    const juce::ScopedLock sl (getPoolLock());
    ScopedPoolNotificationDelay delay (*this, EntryAdded);

    if (auto* provider = getDataProvider())
    {
        // As for the folder: the entries go to the pool's lists, where its browser sees them,
        // not only to the process-wide cache.
        const auto usedCache = isUsingSharedCache();
        setUseSharedCache (false);

        // The lists are not emptied first, so an entry that is already listed is found and not
        // decoded again.
        for (const auto& r : provider->getListOfAllEmbeddedReferences())
            loadEntryFromReference (r, LoadStrong);

        setUseSharedCache (usedCache);
    }
}

// Loaded entries come first in list order, followed by embedded ones not yet among them: loaded A,
// B and embedded B, C give A, B, C.
template <typename DataType> juce::Array<PoolEntryReference> SharedPoolBase<DataType>::getAllReferences() const
{
    const juce::ScopedLock sl (getPoolLock());
    juce::Array<PoolEntryReference> result;

    for (int i = 0; i < weakList.size(); ++i)
        result.add (getReference (i));

    if (auto* provider = getDataProvider())
        for (const auto& r : provider->getListOfAllEmbeddedReferences())
            if (!result.contains (r))
                result.add (r);

    return result;
}

template <typename DataType> juce::StringArray SharedPoolBase<DataType>::getReferenceStrings() const
{
    const juce::ScopedLock sl (getPoolLock());
    juce::StringArray s;

    // One text per slot, so position i matches getReference (i) as long as the list does not
    // change.
    for (const auto& h : weakList)
        s.add (h.getReference().getReferenceString());

    return s;
}

template <typename DataType> juce::String SharedPoolBase<DataType>::getSizeSummary() const
{
    const juce::ScopedLock sl (getPoolLock());
    juce::int64 bytes = 0;

    // A slot whose entry is gone adds no size but is still counted in the first number. One stereo
    // sound of 1048576 samples takes 8388608 bytes and gives "Size: 1 (8.00 MB)".
    for (const auto& h : weakList)
        if (auto* e = h.get())
            bytes += getPoolItemSize (e->data);

    return "Size: " + juce::String (weakList.size()) + " (" + juce::String (double (bytes) / 1024.0 / 1024.0, 2) +
           " MB)";
}

template <> juce::Image SharedPoolBase<juce::Image>::createMissingImage (int width, int height)
{
    // Sides of zero or less are raised to 1, because an image needs a positive size.
    juce::Image img (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (img);
    g.fillAll (juce::Colour (0xff808080));
    g.setColour (juce::Colours::black);
    g.drawRect (img.getBounds());
    g.setFont (juce::Font (14.0f));
    g.drawText ("Missing", img.getBounds().reduced (1), juce::Justification::centred, true);
    return img;
}

// The member templates are defined in this source file, so other sources can link only the types
// listed here. A further element type needs both lines, and its own overloads and specialisations
// of the item functions.
template class PoolEntryHandle<juce::AudioBuffer<float>>;
template class PoolEntryHandle<juce::Image>;
template class PoolEntryHandle<juce::ValueTree>;
template class PoolEntryHandle<SharedFileReference<juce::MidiFile>>;
template class PoolEntryHandle<SharedFileReference<juce::String>>;
template class SharedPoolBase<juce::AudioBuffer<float>>;
template class SharedPoolBase<juce::Image>;
template class SharedPoolBase<juce::ValueTree>;
template class SharedPoolBase<SharedFileReference<juce::MidiFile>>;
template class SharedPoolBase<SharedFileReference<juce::String>>;

} // namespace vezu
