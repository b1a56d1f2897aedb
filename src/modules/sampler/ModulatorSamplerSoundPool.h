// The sample pool of one pool collection (the project's or an expansion's): samplers whose sounds
// refer to the same file share one streamed sample through it, it keeps the monoliths their maps
// loaded and counts the file handles the streamed samples hold open.
//
// The pool owns no sample: an entry holds a weak reference to the streamed sample, which the sounds
// using it keep alive; a 300 ms cleaner drops entries whose sample has gone.
#pragma once

#include "pools/pools/PoolBase.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"
#include "streaming/monolith/ZevuMonolithInfo.h"
#include "streaming/sampler/StreamingSamplerSound.h"

#include <atomic>

namespace vezu
{

class MainController;
class ModuleHost;

class ModulatorSamplerSoundPool : public StreamingSamplerSoundPool, public SafeChangeBroadcaster, public PoolBase
{
public:
    struct PoolEntry
    {
        PoolEntryReference r;
        juce::WeakReference<StreamingSamplerSound> sample;
    };

    /** The main controller is found through the handler when needed (the pool is built inside the
        handler's own constructor). */
    explicit ModulatorSamplerSoundPool (FileHandlerBase* handler);
    ~ModulatorSamplerSoundPool() override;

    /** Makes the pool the samples slot of every pool collection built from now on. */
    static void install();

    /** The samples slot of a handler's pool collection (the project's or an expansion's); null
        without a handler, a collection or such a slot. The user presets' summary calls the
        project's one SampleManager::getSamplerSoundPool; the sampler's layer holds the type. */
    static ModulatorSamplerSoundPool* of (const FileHandlerBase* handler);

    /** The pool of the current expansion while one is set, else the project's. */
    static ModulatorSamplerSoundPool* getCurrentSoundPool (ModuleHost& host);

    /** The bytes held by the project's pool and by the pool of every active expansion. */
    static juce::int64 getMemoryUsageOfAllPools (ModuleHost& host);

    void increaseNumOpenFileHandles() noexcept override;
    void decreaseNumOpenFileHandles() noexcept override;

    /** The sample of the first entry with the reference's hash whose sample still lives; null
        while sharing is off or without such an entry. */
    StreamingSamplerSound::Ptr getSoundFromPool (const PoolEntryReference& r) const;

    void addToPool (const PoolEntry& entry);

    /** Removes the first entry with the reference's hash. */
    void removeFromPool (const PoolEntryReference& r);

    /** Keeps the entries whose sample still lives, in order. */
    void clearUnreferencedSamples();

    /** Any thread: the cleaner prunes on its next tick. */
    void requestCleanup() noexcept { cleanupPending.store (true); }

    /** Equal references share one streamed sample only while this is on (the default). Turning it
        around reloads the sample map of every sampler that loads its samples from this pool. */
    void setShareSamples (bool shouldShare);
    bool isSharingSamples() const noexcept { return allowDuplicateSamples.load(); }

    /** The same flag under the name the project settings use. */
    void setAllowDuplicateSamples (bool shouldAllow) { setShareSamples (shouldAllow); }
    bool isAllowDuplicateSamples() const noexcept { return isSharingSamples(); }

    /** Drops unreferenced monoliths, loads a new one from the files and fills it from the map;
        throws StreamingSamplerSound::LoadingError. */
    ZevuMonolithInfo::Ptr loadMonolithicData (const juce::ValueTree& sampleMap, const juce::Array<juce::File>& files);

    /** The first loaded monolith whose id matches ("/" and "_" count as the same). */
    ZevuMonolithInfo::Ptr getMonolith (const juce::Identifier& id) const;

    /** Drops every monolith nothing but the pool holds. */
    void clearUnreferencedMonoliths();

    int getNumLoadedMonoliths() const;

    /** The controller of the owning handler; null for a handler that has none. */
    MainController* getMainController() const;

    /** The bytes the pooled samples hold in memory; 0 while a preload runs (the figures are
        changing then). */
    juce::int64 getMemoryUsage() const;

    // PoolBase
    int getNumLoadedFiles() const override;
    PoolEntryReference getReference (int index) const override;
    void clearData() override;
    // The slots go by the pool base's names, as its own description gives them (the sample
    // pool's description calls the last two getTextDataForId and getFileTypeName); the values
    // are the sample pool's.
    juce::var getAdditionalData (const PoolEntryReference&) const override { return juce::var::undefined(); }

    /** One element: the entry's reference text; empty out of range. */
    juce::StringArray getEntryDescription (int index) const override;
    void writeItemToOutput (juce::OutputStream&, const PoolEntryReference&) override {}
    juce::Identifier getTypeIdentifier() const override { return "Samples"; }

private:
    struct AsyncCleaner final : private juce::Timer
    {
        explicit AsyncCleaner (ModulatorSamplerSoundPool& p) : pool (p) { startTimer (300); }
        ~AsyncCleaner() override { stopTimer(); }
        void timerCallback() override;

        ModulatorSamplerSoundPool& pool;
    };

    void reloadSamplersOfThisPool();

    juce::CriticalSection entryLock;
    std::atomic<bool> cleanupPending{ false };
    juce::ReferenceCountedArray<ZevuMonolithInfo> loadedMonoliths;
    juce::Array<PoolEntry> entries;
    std::atomic<bool> allowDuplicateSamples{ true };
    AsyncCleaner cleaner{ *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulatorSamplerSoundPool)
    JUCE_DECLARE_NON_COPYABLE (ModulatorSamplerSoundPool)
};

} // namespace vezu
