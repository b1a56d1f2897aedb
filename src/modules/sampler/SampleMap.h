// A sampler's sample map: a "samplemap" tree with one child per sample, kept in step with the
// sampler's sounds. Building the map makes a sound per child; afterwards a child added to or removed
// from the root adds or removes a sound, and a changed property of a child reaches its sound and
// the listeners through the notifier, which batches what happens on any thread and tells the
// listeners on the message thread.
#pragma once

#include "control/Dispatchable.h"
#include "modules/sampler/ModulatorSamplerSoundPool.h"
#include "pools/pools/SharedPool.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "streaming/monolith/MonolithIds.h"

#include <atomic>

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

class ModulatorSampler;
class ModulatorSamplerSound;

class SampleMap : public PoolBase::Listener, public juce::ValueTree::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() { masterReference.clear(); }

        /** A new map was loaded; the text of its pool reference (empty for none). */
        virtual void sampleMapWasChanged (const juce::String& referenceText) = 0;
        virtual void samplePropertyWasChanged (const juce::var& /*sound*/, const juce::Identifier& /*id*/,
                                               const juce::var& /*newValue*/)
        {
        }
        virtual void sampleAmountChanged() {}
        virtual void sampleMapCleared() {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    /** Collects map, amount and property changes from any thread and delivers them in batches. */
    class Notifier : public Dispatchable
    {
    public:
        explicit Notifier (SampleMap& parent);
        ~Notifier() override;

        /** A property of the root's child at the index changed (on the thread that changed it). */
        void addPropertyChange (int index, const juce::Identifier& id, const juce::var& newValue);

        void sendMapChanged (juce::NotificationType n);
        void markAmountChanged();
        void triggerDispatch();

        /** One delivery pass: the map change, else the amount change, else the queued properties. */
        void handleUpdate();

        /** Applies the queued streaming changes (normally the collector's timer does). */
        void applyChangeSets();

        SuspendableTimer& getCollectorTimer() noexcept { return collector.getTimer(); }
        bool hasPendingChangeSets() const;

    private:
        friend class SampleMap;

        struct Collector final : LockfreeAsyncUpdater
        {
            explicit Collector (Notifier& n) : notifier (n) {}
            ~Collector() override { cancelPendingUpdate(); }
            void handleAsyncUpdate() override { notifier.applyChangeSets(); }
            Notifier& notifier;
        };

        struct PendingSample
        {
            int index = -1;
            juce::NamedValueSet values;
        };

        struct ChangeSet
        {
            juce::ReferenceCountedArray<ModulatorSamplerSound> sounds;
            juce::Array<juce::var> values;
            juce::Identifier id;
        };

        void setMapChanged();

        Collector collector{ *this };
        juce::CriticalSection pendingLock;
        juce::OwnedArray<PendingSample> pendingSamples;
        juce::CriticalSection changeSetLock;
        std::vector<ChangeSet> changeSets;
        std::atomic<bool> dispatchPending{ false };
        bool mapChanged = false, amountChanged = false;
        SampleMap& parent;

        JUCE_DECLARE_NON_COPYABLE (Notifier)
    };

    explicit SampleMap (ModulatorSampler& owner);
    ~SampleMap() override;

    /** Holds the map's amount-change notification for its lifetime and restores the flag as it
        was; the change deferred meanwhile is sent when the flag comes back clear. */
    class ScopedNotificationDelay
    {
    public:
        explicit ScopedNotificationDelay (SampleMap& m) : map (m), previous (m.delayNotifications.exchange (true)) {}

        ~ScopedNotificationDelay()
        {
            if (previous)
                map.delayNotifications = true;
            else
                map.finishDelayedAmountChange();
        }

    private:
        SampleMap& map;
        const bool previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedNotificationDelay)
    };

    /** Loads the referenced map from the sample-map pool (the project's or the expansion's the
        reference names). The caller holds the voices (normally the sample-loading thread). */
    void loadFromPool (const PoolEntryReference& reference);

    /** Installs a map that is not in a pool; builds from the tree itself. */
    void loadFromTree (const juce::ValueTree& tree);

    void clear (juce::NotificationType n);

    /** Any thread; a listener is listed once. */
    void addListener (Listener* l);
    void removeListener (Listener* l);

    /** The live listeners, in the order they came. */
    juce::Array<Listener*> getListeners() const;
    juce::Array<juce::WeakReference<Listener>> getListenerReferences() const;

    /** The record every streamed sample of the map shares (none: the defaults); a new one
        reaches every sample that does not hold it yet. */
    void setReleaseStartOptions (StreamingHelpers::ReleaseStartOptions::Ptr newOptions);
    StreamingHelpers::ReleaseStartOptions::Ptr getReleaseStartOptions() const noexcept { return releaseStartOptions; }

    double getCrossfadeGamma() const { return static_cast<double> (data.getProperty ("CrossfadeGamma", 1.0)); }
    ModulatorSamplerSound* getSound (int index) const;
    juce::String getMonolithName() const;
    FileHandlerBase* getFileHandler() const;
    ModulatorSamplerSoundPool* getSoundPool() const;

    ModulatorSampler* getSampler() const noexcept { return &sampler; }
    const juce::ValueTree& getValueTree() const noexcept { return data; }
    int getSaveMode() const { return static_cast<int> (data.getProperty (MonolithIds::SaveMode, 0)); }
    const juce::Identifier& getId() const noexcept { return sampleMapId; }
    ZevuMonolithInfo::Ptr getCurrentMonolith() const noexcept { return currentMonolith; }
    PoolEntryReference getReference() const { return pooledHandle.getReference(); }
    bool hasUnsavedChanges() const noexcept { return changeWatcher != nullptr && changeWatcher->changed.load(); }
    Notifier& getNotifier() noexcept { return notifier; }

    // What the script broadcaster's sample-map source reads.
    juce::String getSamplerId() const;
    int getNumSounds() const;
    juce::String getReferenceText() const { return getReference().getReferenceString(); }

    /** While set, amount changes wait for the end of the build or clear. */
    void sendSampleAmountChanged();

    // PoolBase::Listener
    void entryReloaded (const PoolEntryReference& r) override;

    // juce::ValueTree::Listener
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

private:
    struct ChangeWatcher final : juce::ValueTree::Listener
    {
        explicit ChangeWatcher (juce::ValueTree t) : tree (t) { tree.addListener (this); }
        ~ChangeWatcher() override { tree.removeListener (this); }
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { changed = true; }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { changed = true; }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { changed = true; }

        juce::ValueTree tree;
        std::atomic<bool> changed{ false }; // trees may be edited off the message thread
    };

    /** Runs f for the sampler on the sample-loading thread with the voices stopped (at once when
        the caller already is that thread and holds the SampleLock). */
    void runOnSampleThread (std::function<void (SampleMap&)> f);

    void parseValueTree (const juce::ValueTree& tree);
    void setNewValueTree (const juce::ValueTree& tree);
    void loadMonolithData();
    void addSound (juce::ValueTree child);
    /** False when the creation ran at once and failed (the build then stops creating sounds). */
    bool createSoundForChild (juce::ValueTree child);
    void reportSoundFailure (const juce::String& message);
    void monolithFailed (const juce::String& message);
    void crossfadeGammaChanged (const juce::Identifier& id, const juce::var& value);
    void finishDelayedAmountChange();

    // Set by the loading thread and by script calls on their own thread.
    std::atomic<bool> delayNotifications{ false }, pendingAmountChange{ false };
    valuetree::PropertyListener crossfadeListener;
    std::unique_ptr<ChangeWatcher> changeWatcher;
    Notifier notifier{ *this };
    SampleMapPool::Handle pooledHandle;
    StreamingHelpers::ReleaseStartOptions::Ptr releaseStartOptions{ new StreamingHelpers::ReleaseStartOptions() };
    juce::ValueTree data{ "samplemap" };
    ModulatorSampler& sampler;
    juce::WeakReference<SampleMapPool> currentPool;
    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;
    ZevuMonolithInfo::Ptr currentMonolith;
    juce::Identifier sampleMapId;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SampleMap)
    JUCE_DECLARE_NON_COPYABLE (SampleMap)
};

} // namespace vezu
