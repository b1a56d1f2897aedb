/*
 * Looks up, adds and prunes pooled samples by the hash of their reference, and keeps the monoliths
 * that sample maps load. Both lists are guarded by entryLock, as lookups, loads and the cleaner's
 * timer can meet on them. A sample entry leaves through removeFromPool, clearData or
 * clearUnreferencedSamples, which the cleaner runs once requestCleanup has set its flag; a
 * monolith leaves through clearUnreferencedMonoliths, which each load runs first. Pruning and
 * loading send a change message after the lock is released. The static functions find the right
 * pool from a handler or the host.
 */
#include "modules/sampler/ModulatorSamplerSoundPool.h"

#include "control/ModuleHost.h"
#include "engine/SampleManager.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/files/FrontendHandler.h"
#include "modules/sampler/ModulatorSampler.h"
#include "pools/pools/PoolCollection.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/synth/ModulatorSynthChain.h"

namespace vezu
{

ModulatorSamplerSoundPool::ModulatorSamplerSoundPool (FileHandlerBase* handler)
    : SafeChangeBroadcaster (juce::String()), PoolBase (handler)
{
    type = FileHandlerBase::Samples;
}

ModulatorSamplerSoundPool::~ModulatorSamplerSoundPool()
{
    // Weak references to this pool turn null here, before its members are destroyed, so a holder
    // that checks its reference during teardown gets null.
    masterReference.clear();
}

void ModulatorSamplerSoundPool::install()
{
    PoolCollection::setSamplePoolFactory ([] (FileHandlerBase& h) -> std::unique_ptr<PoolBase>
                                          { return std::make_unique<ModulatorSamplerSoundPool> (&h); });
}

MainController* ModulatorSamplerSoundPool::getMainController() const
{
    // Cross-casts to the handler object's ControlledObject side. A null handler, or one without
    // that base, gives null, so callers have to check the result.
    auto* owner = dynamic_cast<ControlledObject*> (getFileHandler());
    return owner != nullptr ? owner->getMainController() : nullptr;
}

void ModulatorSamplerSoundPool::increaseNumOpenFileHandles() noexcept
{
    StreamingSamplerSoundPool::increaseNumOpenFileHandles();
    sendChangeMessage();
}

void ModulatorSamplerSoundPool::decreaseNumOpenFileHandles() noexcept
{
    StreamingSamplerSoundPool::decreaseNumOpenFileHandles();
    sendChangeMessage();
}

StreamingSamplerSound::Ptr ModulatorSamplerSoundPool::getSoundFromPool (const PoolEntryReference& r) const
{
    if (!isSharingSamples())
        return nullptr;

    const juce::ScopedLock sl (entryLock);

    // Entries of samples that have gone wait for the cleaner; they are passed over.
    for (const auto& e : entries)
        if (e.r.getHashCode() == r.getHashCode())
            if (auto* s = e.sample.get())
                return s;

    return nullptr;
}

void ModulatorSamplerSoundPool::addToPool (const PoolEntry& entry)
{
    const juce::ScopedLock sl (entryLock);
    entries.add (entry);
}

void ModulatorSamplerSoundPool::removeFromPool (const PoolEntryReference& r)
{
    const juce::ScopedLock sl (entryLock);

    // addToPool does not look for an equal entry, so two with the same hash can exist; one call
    // takes out the first and leaves the other.
    for (int i = 0; i < entries.size(); ++i)
        if (entries.getReference (i).r.getHashCode() == r.getHashCode())
        {
            entries.remove (i);
            return;
        }
}

void ModulatorSamplerSoundPool::clearUnreferencedSamples()
{
    {
        const juce::ScopedLock sl (entryLock);
        juce::Array<PoolEntry> alive;
        // Room for one and a half times the old count, 150 for 100 entries, so the adds below
        // never reallocate.
        alive.ensureStorageAllocated (entries.size() + entries.size() / 2);

        for (const auto& e : entries)
            if (e.sample.get() != nullptr)
                alive.add (e);

        entries.swapWith (alive);
    }

    // Sent after the inner block has closed, so this method does not hold entryLock while the
    // message goes out.
    sendChangeMessage();
}

ModulatorSamplerSoundPool* ModulatorSamplerSoundPool::of (const FileHandlerBase* handler)
{
    if (handler == nullptr || handler->getPoolCollection() == nullptr)
        return nullptr;

    return dynamic_cast<ModulatorSamplerSoundPool*> (
        handler->getPoolCollection()->getPoolBase (FileHandlerBase::Samples));
}

ModulatorSamplerSoundPool* ModulatorSamplerSoundPool::getCurrentSoundPool (ModuleHost& host)
{
    // A current expansion without a samples slot gives null; the project's pool does not step in
    // for it.
    if (auto* expansions = host.getExpansionHandler())
        if (auto* e = expansions->getCurrentExpansion())
            return of (e);

    return of (host.getFrontendHandler());
}

juce::int64 ModulatorSamplerSoundPool::getMemoryUsageOfAllPools (ModuleHost& host)
{
    juce::int64 bytes = 0;

    if (auto* pool = of (host.getFrontendHandler()))
        bytes += pool->getMemoryUsage();

    if (auto* expansions = host.getExpansionHandler())
        for (int i = 0; i < expansions->getNumExpansions(); ++i)
            if (auto* pool = of (expansions->getExpansion (i)))
                bytes += pool->getMemoryUsage();

    return bytes;
}

void ModulatorSamplerSoundPool::setShareSamples (bool shouldShare)
{
    // exchange gives back the old value, so only a real change reloads: with the default true,
    // passing true does nothing and passing false reloads.
    if (allowDuplicateSamples.exchange (shouldShare) != shouldShare)
        reloadSamplersOfThisPool();
}

void ModulatorSamplerSoundPool::reloadSamplersOfThisPool()
{
    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    ProcessorIterator<ModulatorSampler> it (hostOf (mc)->getMainSynthChain());

    while (auto* s = it.getNextProcessor())
        if (s->getSampleMap()->getSoundPool() == this)
            s->reloadSampleMap();
}

ZevuMonolithInfo::Ptr ModulatorSamplerSoundPool::loadMonolithicData (const juce::ValueTree& sampleMap,
                                                                     const juce::Array<juce::File>& files)
{
    // Monoliths nobody uses go first, so they need not stay in memory beside the new one.
    clearUnreferencedMonoliths();

    // Filled before it joins the list: if loadEntries throws, loadedMonoliths gets no half-filled
    // monolith and the local reference releases it.
    ZevuMonolithInfo::Ptr info = new ZevuMonolithInfo (files);
    info->loadEntries (sampleMap);

    {
        const juce::ScopedLock sl (entryLock);
        loadedMonoliths.add (info);
    }

    sendChangeMessage();
    return info;
}

ZevuMonolithInfo::Ptr ModulatorSamplerSoundPool::getMonolith (const juce::Identifier& id) const
{
    // The returned pointer takes its own reference before the lock opens, so a cleanup on another
    // thread finds a count above 1 and keeps the monolith.
    const juce::ScopedLock sl (entryLock);

    for (auto* m : loadedMonoliths)
        if (m->matchesSampleMap (id))
            return m;

    return nullptr;
}

void ModulatorSamplerSoundPool::clearUnreferencedMonoliths()
{
    {
        const juce::ScopedLock sl (entryLock);

        for (int i = 0; i < loadedMonoliths.size();)
        {
            // A count of 1 is the list's own reference. After a removal the next monolith slides
            // into index i, so i must not advance: from [free, used], index 0 is removed and then
            // looked at again.
            if (loadedMonoliths.getObjectPointerUnchecked (i)->getReferenceCount() == 1)
                loadedMonoliths.remove (i);
            else
                ++i;
        }

        loadedMonoliths.minimiseStorageOverheads();
    }

    sendChangeMessage();
}

int ModulatorSamplerSoundPool::getNumLoadedMonoliths() const
{
    const juce::ScopedLock sl (entryLock);
    return loadedMonoliths.size();
}

int ModulatorSamplerSoundPool::getNumLoadedFiles() const
{
    const juce::ScopedLock sl (entryLock);
    return entries.size();
}

juce::int64 ModulatorSamplerSoundPool::getMemoryUsage() const
{
    // A pool without a main controller skips this test and counts its samples.
    if (auto* mc = getMainController(); mc != nullptr && hostOf (mc)->getSampleManager().isPreloading())
        return 0;

    const juce::ScopedLock sl (entryLock);
    juce::int64 bytes = 0;

    // Shared samples are counted once: the pool holds one entry per streamed sample.
    for (const auto& e : entries)
        if (auto* sample = e.sample.get())
            bytes += (juce::int64) sample->getMemoryUsage();

    return bytes;
}

PoolEntryReference ModulatorSamplerSoundPool::getReference (int index) const
{
    const juce::ScopedLock sl (entryLock);
    return juce::isPositiveAndBelow (index, entries.size()) ? entries.getReference (index).r : PoolEntryReference();
}

void ModulatorSamplerSoundPool::clearData()
{
    // Drops the sample entries only. Loaded monoliths stay, and as the entries are weak, the
    // streamed samples live on with their users.
    const juce::ScopedLock sl (entryLock);
    entries.clear();
    entries.minimiseStorageOverheads();
}

juce::StringArray ModulatorSamplerSoundPool::getEntryDescription (int index) const
{
    const juce::ScopedLock sl (entryLock);

    if (!juce::isPositiveAndBelow (index, entries.size()))
        return {};

    return { entries.getReference (index).r.getReferenceString() };
}

void ModulatorSamplerSoundPool::AsyncCleaner::timerCallback()
{
    // JUCE timers call back on the message thread, so a request from another thread is carried out
    // there, and several requests between two ticks cost one pruning.
    if (pool.cleanupPending.load())
    {
        pool.clearUnreferencedSamples();
        pool.cleanupPending.store (false);
    }
}

} // namespace vezu
