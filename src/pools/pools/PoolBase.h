// The base of every shared pool: what entries it holds, how it writes one entry's bytes, the
// data provider that serves its entries from an embedded pool file (PoolDataProvider.h), and
// the change notification that tells listeners about added, removed, changed and reloaded
// entries.
//
// Added, removed and changed entries reach listeners asynchronously on the message thread
// (triggers before a delivery collapse into one, which reports the last event); a reload is
// told at once on the reloading thread.

#pragma once

#include "pools/references/PoolEntryReference.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace vezu
{

enum PoolEventType : int
{
    EntryAdded = 0,
    EntryRemoved,
    EntryChanged,
    EntryReloaded
};

class PoolBase
{
public:
    class DataProvider;

    /** Told about entries of a pool. The four callbacks are empty by default. Added, removed
        and changed arrive on the message thread; reloaded on the thread that reloads. */
    class Listener
    {
    public:
        virtual ~Listener();

        virtual void entryAdded() {}
        // The pools' own description names it so; the panels' summary calls it entriesCleared.
        virtual void entryRemoved() {}
        virtual void entryChanged (const PoolEntryReference&) {}
        virtual void entryReloaded (const PoolEntryReference&) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    /** Delivers the pool's last event to its listeners. */
    class Notifier : public juce::AsyncUpdater
    {
    public:
        explicit Notifier (PoolBase& p) : pool (p) {}
        ~Notifier() override { cancelPendingUpdate(); }

        void handleAsyncUpdate() override;

    private:
        PoolBase& pool;
    };

    /** A pool without a file handler (the packer's pools). */
    PoolBase();

    /** A pool of a file handler; the handler outlives the pool. */
    explicit PoolBase (FileHandlerBase* owningHandler);
    virtual ~PoolBase();

    /** Called when the owning instance shuts down; does nothing by default. */
    virtual void shutdown() {}

    virtual int getNumLoadedFiles() const = 0;

    /** The reference of the entry at the index; an invalid reference out of range. */
    virtual PoolEntryReference getReference (int index) const = 0;

    virtual void clearData() = 0;

    /** The metadata of the entry (a dynamic object), or a void value. */
    virtual juce::var getAdditionalData (const PoolEntryReference& reference) const = 0;

    /** Reference string, size in kB and use count of the entry at the index; empty out of range. */
    virtual juce::StringArray getEntryDescription (int /*index*/) const { return {}; }

    /** Writes the entry's bytes through the data provider's compressor. */
    virtual void writeItemToOutput (juce::OutputStream& output, const PoolEntryReference& reference) = 0;

    /** The pool's folder name as an identifier, e.g. "AudioFiles/". */
    virtual juce::Identifier getTypeIdentifier() const = 0;

    DataProvider* getDataProvider() const noexcept { return dataProvider.get(); }

    /** Replaces and deletes the previous provider. */
    void setDataProvider (std::unique_ptr<DataProvider> newProvider);

    /** The kind stamped on the references the data provider lists; 13 (none) unless a pool sets it. */
    int getSubDirectoryType() const noexcept { return type; }

    FileHandlerBase* getFileHandler() const noexcept { return fileHandler; }

    /** Makes the pool use the process-wide entry cache of its element type. */
    void setUseSharedCache (bool shouldUse) noexcept { useSharedCache.store (shouldUse); }
    bool isUsingSharedCache() const noexcept { return useSharedCache.load(); }

    /** Any thread. Adding a listener twice keeps one item. */
    void addListener (Listener* l);

    /** Any thread. Removes every item of the listener; waits for a running delivery. */
    void removeListener (Listener* l);

    /** Any thread. An asynchronous kind triggers one coalesced delivery on the message thread
        (dropped while notifications are delayed); any other kind delivers at once on the
        calling thread. Never call it with a lock held that a listener might take. The pool's own
        description names it notifyPoolChange; the sampler's summary calls it sendPoolChange. */
    void notifyPoolChange (PoolEventType eventType, juce::NotificationType kind,
                           const PoolEntryReference& reference = {});

    /** The lock that serialises the use of the pool's entries and lists. Re-entrant. */
    juce::CriticalSection& getPoolLock() const noexcept { return poolLock; }

protected:
    int type = FileHandlerBase::numSubDirectories;

private:
    friend class ScopedPoolNotificationDelay;

    void deliver();

    FileHandlerBase* const fileHandler = nullptr;
    std::atomic<bool> useSharedCache{ false };
    std::atomic<bool> skipNotifications{ false };

    juce::SpinLock eventLock;
    PoolEventType lastType = EntryAdded;
    PoolEntryReference lastReference;

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;

    mutable juce::CriticalSection poolLock;
    std::unique_ptr<DataProvider> dataProvider;
    Notifier notifier{ *this };

    JUCE_DECLARE_NON_COPYABLE (PoolBase)
};

/** While it lives, asynchronous notifications of the pool are dropped (synchronous ones still
    go through); when it ends, one asynchronous notification of its event type follows. */
class ScopedPoolNotificationDelay
{
public:
    ScopedPoolNotificationDelay (PoolBase& p, PoolEventType t);
    ~ScopedPoolNotificationDelay();

private:
    PoolBase& pool;
    const PoolEventType eventType;
    const bool wasSkipping;

    JUCE_DECLARE_NON_COPYABLE (ScopedPoolNotificationDelay)
};

} // namespace vezu
