/*
 * Keeps a sampler's sounds in step with a value tree that describes them. Loading replaces the
 * tree, finds the monolith if the map uses one and creates a sound per child; later changes to the
 * children add, remove or update sounds. Creating and deleting sounds goes through
 * runOnSampleThread, which runs the work at once where that is allowed and otherwise hands it to
 * the loading thread with the voices killed. Listeners hear of changes through the Notifier, which
 * gathers them under a lock and tells them in a dispatched pass. Streaming properties are gathered
 * separately and applied together under the sample lock.
 */
#include "modules/sampler/SampleMap.h"

#include "engine/KillStateHandler.h"
#include "engine/LockFreeDispatcher.h"
#include "control/ModuleHost.h"
#include "engine/OverlayMessageBroadcaster.h"
#include "engine/SampleManager.h"
#include "engine/SampleManager.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "modules/sampler/ModulatorSampler.h"
#include "pools/pools/PoolCollection.h"
#include "streaming/monolith/MonolithFileReference.h"

namespace vezu
{

namespace
{

juce::StringArray micPositionsOf (const juce::ValueTree& tree)
{
    auto names = juce::StringArray::fromTokens (tree["MicPositions"].toString(), ";", "");
    // A trailing or doubled separator leaves empty tokens that would count as mic positions:
    // "A;B;" must give two names, not three.
    names.removeEmptyStrings();
    return names;
}

juce::String textOf (const StreamingSamplerSound::LoadingError& e)
{
    return e.fileName.isEmpty() ? e.errorDescription : e.fileName + ": " + e.errorDescription;
}

} // namespace

//==============================================================================
SampleMap::SampleMap (ModulatorSampler& owner) : sampler (owner)
{
    data.addListener (this);
    changeWatcher = std::make_unique<ChangeWatcher> (data);
}

SampleMap::~SampleMap()
{
    // Looks up the pool first, because the lookup goes through currentPool.
    if (auto* pool = getSoundPool())
        pool->clearUnreferencedMonoliths();

    if (auto* p = currentPool.get())
        p->removeListener (this);

    data.removeListener (this);
    // Cleared before the members are destroyed, so a queued job that still holds a weak reference
    // finds null and does nothing.
    masterReference.clear();
}

juce::String SampleMap::getSamplerId() const
{
    return sampler.getId();
}

int SampleMap::getNumSounds() const
{
    return sampler.getNumSounds();
}

ModulatorSamplerSound* SampleMap::getSound (int index) const
{
    return sampler.getSamplerSound (index);
}

juce::String SampleMap::getMonolithName() const
{
    // An explicit reference wins over the map's own ID, so maps with different IDs can name the
    // same monolith.
    return data.hasProperty (MonolithIds::MonolithReference) ? data[MonolithIds::MonolithReference].toString()
                                                             : data[MonolithIds::ID].toString();
}

FileHandlerBase* SampleMap::getFileHandler() const
{
    auto* mc = sampler.getMainController();

    if (mc == nullptr)
        return nullptr;

    // With expansions enabled the pool the map came from decides where its files lie. In the other
    // cases, such as a map loaded from a plain tree, the project's handler serves.
    if (auto* expansions = hostOf (mc)->getExpansionHandler(); expansions != nullptr && expansions->isEnabled())
        if (auto* pool = currentPool.get())
            if (auto* handler = pool->getFileHandler())
                return handler;

    return ExpansionHandler::getProjectFileHandler (mc);
}

ModulatorSamplerSoundPool* SampleMap::getSoundPool() const
{
    return ModulatorSamplerSoundPool::of (getFileHandler());
}

void SampleMap::addListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    // Entries of deleted listeners are swept out here and in removeListener, so the list does not
    // grow with dead references. A null or already registered listener is not added.
    listeners.removeIf ([] (const juce::WeakReference<Listener>& w) { return w.get() == nullptr; });

    if (l != nullptr && !listeners.contains (l))
        listeners.add (l);
}

void SampleMap::removeListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeIf ([l] (const juce::WeakReference<Listener>& w) { return w.get() == nullptr || w.get() == l; });
}

juce::Array<juce::WeakReference<SampleMap::Listener>> SampleMap::getListenerReferences() const
{
    // A copy, told outside the lock: a listener may run a script, and a script holding the
    // script lock may add a listener. One a call deletes is skipped.
    const juce::ScopedLock sl (listenerLock);
    return listeners;
}

juce::Array<SampleMap::Listener*> SampleMap::getListeners() const
{
    // These raw pointers are live just at the time of the copy. Code that calls listeners one
    // after another should use getListenerReferences and check each reference right before its
    // call.
    const juce::ScopedLock sl (listenerLock);
    juce::Array<Listener*> live;

    for (const auto& w : listeners)
        if (auto* l = w.get())
            live.add (l);

    return live;
}

//==============================================================================
void SampleMap::runOnSampleThread (std::function<void (SampleMap&)> f)
{
    // The work may be finished on return or still be waiting, so a caller must not count on its
    // result. Without a host there is no thread to hand it to and it runs here.
    auto* host = sampler.getModuleHost();

    if (host == nullptr)
    {
        f (*this);
        return;
    }

    auto& killState = host->getKillStateHandler();

    // A sampler outside the audio path renders nothing: its sounds change without stopping the
    // audio of the others.
    if (killState.getCurrentThread() == KillStateTypes::SampleLoadingThread &&
        (killState.isLockHeldByCurrentThread (LockHelpers::Type::SampleLock) || !sampler.isAudioActive()))
    {
        f (*this);
        return;
    }

    // The job may run after the map is gone, so it holds a weak reference and checks it first.
    juce::WeakReference<SampleMap> safe (this);
    killState.killVoicesAndCall (
        &sampler,
        [safe, f] (Processor*)
        {
            if (auto* m = safe.get())
                f (*m);

            return SafeFunctionCall::OK;
        },
        KillStateTypes::SampleLoadingThread);
}

void SampleMap::loadFromPool (const PoolEntryReference& reference)
{
    // The functions called below open the same scope again, so it has to stay nestable.
    ModulatorSampler::ScopedSoundWrite sw (sampler);

    clear (juce::dontSendNotification);

    auto* mc = sampler.getMainController();
    SampleMapPool* pool = nullptr;

    if (auto* project = ExpansionHandler::getProjectFileHandler (mc);
        project != nullptr && project->getPoolCollection() != nullptr)
        pool = project->getPoolCollection()->getSampleMapPool();

    // A reference that belongs to an expansion is looked up in that expansion's pool instead of
    // the project's.
    if (mc != nullptr && hostOf (mc)->getExpansionHandler() != nullptr)
        if (auto* e =
                hostOf (mc)->getExpansionHandler()->getExpansionForWildcardReference (reference.getReferenceString()))
            if (e->getPoolCollection() != nullptr)
                pool = e->getPoolCollection()->getSampleMapPool();

    // Must be set before the tree is parsed: getFileHandler reads it to find the folder that holds
    // the monolith.
    currentPool = pool;

    if (pool != nullptr)
    {
        pooledHandle = pool->loadEntryFromReference (reference, LoadStrong);
        // From here on the pool reports reloaded entries to entryReloaded.
        pool->addListener (this);
    }

    // Without an entry the map stays empty as clear left it, and the listeners are still told of a
    // changed map.
    if (pooledHandle)
    {
        const auto* tree = pooledHandle.getData();
        // The copy keeps edits of this map out of the pooled tree. An entry without data gives an
        // empty map.
        parseValueTree (tree != nullptr ? tree->createCopy() : juce::ValueTree ("samplemap"));
        // The watcher is tied to the tree it was made with, so it is made again whenever the data
        // is replaced.
        changeWatcher = std::make_unique<ChangeWatcher> (data);
    }

    {
        const juce::ScopedLock sl (notifier.pendingLock);
        notifier.setMapChanged();
    }

    notifier.triggerDispatch();
}

void SampleMap::loadFromTree (const juce::ValueTree& tree)
{
    ModulatorSampler::ScopedSoundWrite sw (sampler);

    clear (juce::dontSendNotification);

    if (auto* p = currentPool.get())
        p->removeListener (this);

    currentPool = nullptr;
    pooledHandle = {};
    // The tree is not copied here. A ValueTree shares its content, so later edits through the
    // caller's tree reach this map and the other way round.
    parseValueTree (tree);
    changeWatcher = std::make_unique<ChangeWatcher> (data);

    {
        const juce::ScopedLock sl (notifier.pendingLock);
        notifier.setMapChanged();
    }

    notifier.triggerDispatch();
}

void SampleMap::setNewValueTree (const juce::ValueTree& tree)
{
    // The listener leaves the old tree before the sounds go and joins the new one afterwards.
    // Children already in the new tree cause no callback; parseValueTree creates their sounds.
    data.removeListener (this);
    sampler.clearSounds();

    {
        const juce::ScopedLock sl (notifier.pendingLock);
        notifier.amountChanged = true;
    }

    notifier.triggerDispatch();

    data = tree;
    data.addListener (this);

    // Older or hand-made trees may lack the property, and the synchronous listener below relies on
    // a value being there. Our own tree listener ignores this change, because the root is not a
    // child of the data.
    if (!data.hasProperty ("CrossfadeGamma"))
        data.setProperty ("CrossfadeGamma", 1.0, nullptr);

    juce::WeakReference<SampleMap> safe (this);
    crossfadeListener.setCallback (data, { juce::Identifier ("CrossfadeGamma") }, valuetree::DeliveryMode::Synchronous,
                                   [safe] (const juce::Identifier& id, const juce::var& v)
                                   {
                                       if (auto* m = safe.get())
                                           m->crossfadeGammaChanged (id, v);
                                   });
}

// The order matters: the monolith and the channel layout must be in place before the first sound
// is created, and the group table and buffers are refreshed once the sounds exist.
void SampleMap::parseValueTree (const juce::ValueTree& tree)
{
    ModulatorSampler::ScopedSoundWrite sw (sampler);

    setNewValueTree (tree);
    // JUCE does not allow an Identifier made from an empty string, so a map without an ID gets the
    // null one.
    sampleMapId = data[MonolithIds::ID].toString().isNotEmpty() ? juce::Identifier (data[MonolithIds::ID].toString())
                                                                : juce::Identifier();

    if (getSaveMode() == 2)
        loadMonolithData();

    sampler.setRRGroupAmount (static_cast<int> (data.getProperty ("RRGroupAmount", 1)));

    if (!sampler.isUsingStaticMatrix())
    {
        const auto names = micPositionsOf (data);

        // Named mic positions decide the channels. Without names the first sample's child count
        // does: three children give three channels, while no children or an empty map give one.
        if (!names.isEmpty())
            sampler.setMicPositions (names);
        else
            sampler.setNumChannels (juce::jmax (1, data.getChild (0).getNumChildren()));
    }

    // addSound reports a changed amount for each sound. While this flag is set the reports
    // collapse into one, sent by finishDelayedAmountChange at the end.
    delayNotifications = true;
    const int numChildren = data.getNumChildren();
    auto* host = sampler.getModuleHost();

    for (int i = 0; i < numChildren; ++i)
    {
        // Reports the share of children already handled: the last of four starts at 0.75.
        if (host != nullptr)
            host->getSampleManager().setPreloadProgress (static_cast<double> (i) / juce::jmax (1, numChildren));

        // The first failure known here ends the build, so a missing folder does not bring one
        // message per sample.
        if (!createSoundForChild (data.getChild (i)))
            break;
    }

    sampler.refreshRRGroupAmountFromSounds();

    // With round robin on the groups rotate; the table is for scripts that choose them.
    if (!sampler.isRoundRobinEnabled())
        sampler.rebuildRRGroupTable();

    sampler.refreshStreamingBuffers (false);
    sampler.refreshReleaseStartFlag();
    finishDelayedAmountChange();
}

bool SampleMap::createSoundForChild (juce::ValueTree child)
{
    // The creation may run later, outside the build, where nobody catches a failure: the job
    // reports it itself and the loading thread goes on; the child stays without a sound.
    auto failed = std::make_shared<bool> (false);

    runOnSampleThread (
        [child, failed] (SampleMap& m)
        {
            try
            {
                m.addSound (child);
            }
            catch (const StreamingSamplerSound::LoadingError& e)
            {
                *failed = true;
                m.reportSoundFailure (textOf (e));
            }
            catch (const juce::String& e)
            {
                *failed = true;
                m.reportSoundFailure (e);
            }
        });

    // True means that no failure is known yet. A job that was put off reports its failure later,
    // when this value has long been returned; the shared flag stays alive for it.
    return !*failed;
}

void SampleMap::reportSoundFailure (const juce::String& message)
{
    if (auto* mc = sampler.getModuleHost())
    {
        mc->getOverlayMessageBroadcaster().postOverlayMessage (OverlayMessageBroadcaster::SamplesNotFound);
        mc->writeToConsole (message, 1, &sampler);
    }
}

void SampleMap::loadMonolithData()
{
    auto* handler = getFileHandler();
    auto* pool = getSoundPool();

    // Leaves currentMonolith untouched. After clear it is null, and addSound then refuses to
    // create a sound.
    if (pool == nullptr || handler == nullptr)
        return;

    // A monolith that is already loaded is shared instead of being opened again. The underscore
    // stands in for an empty name, which an Identifier cannot hold.
    if (auto existing = pool->getMonolith (juce::Identifier (getMonolithName().isNotEmpty() ? getMonolithName() : "_")))
    {
        currentMonolith = existing;
        return;
    }

    try
    {
        MonolithFileReference ref (data);
        const auto folder = handler->getSubDirectory (FileHandlerBase::Samples);

        if (!folder.isDirectory())
            throw juce::String ("The sample directory does not exist");

        // Adds the project's or expansion's sample folder to those the reference searches, unless
        // it is listed already.
        if (!ref.sampleFolders.contains (folder))
            ref.sampleFolders.add (folder);

        const auto files = ref.getAllFiles();

        if (files.isEmpty())
            return;

        const auto names = micPositionsOf (data);

        // The names are used just when there is one per channel: three channels with two names
        // fall back to a single channel. Without a static matrix parseValueTree sets the layout
        // again afterwards.
        if (ref.numChannels < 2)
            sampler.setNumChannels (1);
        else if (names.size() == ref.numChannels)
            sampler.setMicPositions (names);
        else
            sampler.setNumChannels (1);

        currentMonolith = pool->loadMonolithicData (data, files);
    }
    catch (const juce::String& e)
    {
        monolithFailed (e);
    }
    catch (const juce::Result& r)
    {
        monolithFailed (r.getErrorMessage());
    }
    catch (const StreamingSamplerSound::LoadingError& e)
    {
        monolithFailed (textOf (e));
    }
}

// All three kinds of exception end here as text. The parse itself goes on, but with no monolith
// set the first sound it tries to create throws.
void SampleMap::monolithFailed (const juce::String& message)
{
    if (auto* mc = sampler.getModuleHost())
        mc->getOverlayMessageBroadcaster().postOverlayMessage (OverlayMessageBroadcaster::CustomErrorMessage, message);

    sampler.clearSounds();
    currentMonolith = nullptr;
}

void SampleMap::addSound (juce::ValueTree child)
{
    // Thrown to createSoundForChild, which turns it into a message for the user.
    if (getSaveMode() == 2 && currentMonolith == nullptr)
        throw juce::String ("Can't find monolith");

    ModulatorSamplerSound::Ptr sound = new ModulatorSamplerSound (*this, child, currentMonolith);
    sampler.addSamplerSound (sound.get());

    // In purge mode 2 the sound gets its files checked but no preload.
    if (static_cast<int> (sampler.getAttribute (ModulatorSampler::Purged)) != 2)
    {
        int preload = sampler.getPreloadSize();

        // A ratio above 8 means more than three octaves up, where the stream is read over eight
        // times as fast; such a sound gets -1 instead of the sampler's preload size.
        if (sound->getMaxPitchRatio() > 8.0)
            preload = -1;

        sound->checkFileReference();

        for (int i = 0; i < sound->getNumMultiMicSamples(); ++i)
            sound->getReferenceToSound (i)->setPreloadSize (preload, true);
    }
    else
        sound->checkFileReference();

    sound->setReversed (sampler.isReversed());
    sendSampleAmountChanged();
}

void SampleMap::clear (juce::NotificationType n)
{
    ModulatorSampler::ScopedSoundWrite sw (sampler);
    // Holds back amount reports until the map is consistently empty.
    delayNotifications = true;

    pooledHandle.releaseIfUnused();
    setNewValueTree (juce::ValueTree ("samplemap"));
    // Any mode but 2 will do for an empty map, so that a sound added to it later does not ask for
    // a monolith.
    data.setProperty (MonolithIds::SaveMode, 0, nullptr);
    sampleMapId = {};
    changeWatcher = std::make_unique<ChangeWatcher> (data);
    pooledHandle = {};

    // Leaves the pool before the pointer is dropped; afterwards it could no longer be reached, and
    // its reload messages would still arrive.
    if (auto* p = currentPool.get())
        p->removeListener (this);

    currentPool = nullptr;
    currentMonolith = nullptr;

    sampler.sendOtherChangeMessage (Processor::CustomChange);

    if (auto* pool = getSoundPool())
        pool->sendAsyncChangeMessage();

    // The asynchronous form goes through the dispatcher. The others tell the listeners right here,
    // on the calling thread, before clear returns.
    if (n == juce::sendNotificationAsync)
        notifier.sendMapChanged (juce::sendNotificationAsync);
    else if (n != juce::dontSendNotification)
        notifier.sendMapChanged (juce::sendNotificationSync);

    finishDelayedAmountChange();
}

void SampleMap::finishDelayedAmountChange()
{
    // Reset before sending, or the call below would just mark the change as pending again. The
    // exchange reads and clears the mark in one step, so it is sent once.
    delayNotifications = false;

    if (pendingAmountChange.exchange (false))
        sendSampleAmountChanged();
}

void SampleMap::sendSampleAmountChanged()
{
    if (delayNotifications)
    {
        pendingAmountChange = true;
        return;
    }

    auto* host = sampler.getModuleHost();

    if (host == nullptr)
        return;

    // The listeners are told from the dispatcher and not from here, since this is also called in
    // the middle of a load.
    juce::WeakReference<SampleMap> safe (this);
    host->getLockFreeDispatcher().dispatchJob (&sampler,
                                               [safe] (Dispatchable*)
                                               {
                                                   if (auto* m = safe.get())
                                                   {
                                                       if (auto* pool = m->getSoundPool())
                                                           pool->sendAsyncChangeMessage();

                                                       m->sampler.sendOtherChangeMessage (Processor::CustomChange);
                                                       m->notifier.markAmountChanged();
                                                   }

                                                   return Dispatchable::Status::OK;
                                               });
}

void SampleMap::crossfadeGammaChanged (const juce::Identifier& id, const juce::var& value)
{
    if (id != juce::Identifier ("CrossfadeGamma"))
        return;

    // A sound list written on another thread reaches no sound; the new sounds read the tree.
    const auto gamma = static_cast<float> (value);
    auto it = sampler.getSoundsForIteration();

    for (auto* s : it)
        for (int i = 0; i < s->getNumMultiMicSamples(); ++i)
            s->getReferenceToSound (i)->setCrossfadeGamma (gamma);
}

void SampleMap::setReleaseStartOptions (StreamingHelpers::ReleaseStartOptions::Ptr newOptions)
{
    // Stored first, so that the map holds the options even when the iteration below reaches no
    // sound.
    releaseStartOptions = newOptions;
    auto it = sampler.getSoundsForIteration();

    // Samples that hold these options already keep their release-start data.
    for (auto* s : it)
        for (int i = 0; i < s->getNumMultiMicSamples(); ++i)
            if (auto* streamed = s->getReferenceToSound (i);
                streamed != nullptr && streamed->getReleaseStartOptions() != releaseStartOptions)
                streamed->setReleaseStartOptions (releaseStartOptions);
}

void SampleMap::entryReloaded (const PoolEntryReference& r)
{
    // The pool reports every reloaded entry; the hash tells whether it is the one this map was
    // loaded from. This has to be checked before clear, which drops the handle.
    if (r.getHashCode() != pooledHandle.getReference().getHashCode())
        return;

    // The reference is captured by value because the job may run after this call has returned.
    runOnSampleThread (
        [r] (SampleMap& m)
        {
            m.clear (juce::dontSendNotification);
            m.sampler.loadSampleMap (r);
        });
}

void SampleMap::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    // Lets through the direct children, which are the samples. Changes on the root, such as the
    // crossfade gamma, and on the mic entries inside a sample stop here.
    if (tree.getParent() != data)
        return;

    // The child's index serves as the sound's index, so the sampler has to keep its sounds in the
    // order of the tree's children.
    notifier.addPropertyChange (data.indexOf (tree), id, tree.getProperty (id));
}

void SampleMap::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Mic entries added inside a sample make no sound of their own.
    if (parent.getType() == juce::Identifier ("sample") || parent != data)
        return;

    createSoundForChild (child);
}

void SampleMap::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != data)
        return;

    runOnSampleThread (
        [child] (SampleMap& m)
        {
            // Searches by the tree node and not by the index passed in, which may no longer fit
            // when the job runs. The loop ends after the deletion, because the list has shifted.
            for (int i = 0; i < m.sampler.getNumSounds(); ++i)
                if (auto* s = m.sampler.getSamplerSound (i); s != nullptr && s->getData() == child)
                {
                    m.sampler.deleteSound (i);
                    break;
                }

            // During a load or clear the change is just noted and goes out with the collected one.
            if (m.delayNotifications)
            {
                m.pendingAmountChange = true;
                return;
            }

            if (auto* mc = m.sampler.getMainController())
            {
                juce::WeakReference<SampleMap> safe (&m);
                hostOf (mc)->getLockFreeDispatcher().dispatchJob (&m.sampler,
                                                                  [safe] (Dispatchable*)
                                                                  {
                                                                      if (auto* map = safe.get())
                                                                          map->notifier.markAmountChanged();

                                                                      return Dispatchable::Status::OK;
                                                                  });
            }
        });
}

//==============================================================================
SampleMap::Notifier::Notifier (SampleMap& p) : parent (p) {}

SampleMap::Notifier::~Notifier()
{
    {
        const juce::ScopedLock sl (changeSetLock);
        changeSets.clear();
    }

    {
        const juce::ScopedLock sl (pendingLock);
        pendingSamples.clear();
    }
}

// The caller holds the pending lock. A changed map includes a changed amount, so a waiting amount
// change is dropped.
void SampleMap::Notifier::setMapChanged()
{
    mapChanged = true;
    amountChanged = false;
}

// Takes one of two routes. A streaming property is recorded and applied later in applyChangeSets;
// the others take effect at once and only the listeners wait for the dispatch.
void SampleMap::Notifier::addPropertyChange (int index, const juce::Identifier& id, const juce::var& newValue)
{
    // The counted pointer keeps the sound alive while it is recorded, even if the sampler drops it
    // meanwhile.
    ModulatorSamplerSound::Ptr sound = parent.getSound (index);

    if (sound == nullptr)
        return;

    if (ModulatorSamplerSound::isStreamingProperty (id))
    {
        {
            const juce::ScopedLock sl (changeSetLock);
            // There is one set per property, with sounds and values at matching positions. A sound
            // that is already in the set has its value replaced: 100, 200 and 300 in quick
            // succession leave 300 to apply.
            auto it =
                std::find_if (changeSets.begin(), changeSets.end(), [&id] (const ChangeSet& c) { return c.id == id; });

            if (it == changeSets.end())
            {
                ChangeSet c;
                c.id = id;
                c.sounds.add (sound);
                c.values.add (newValue);
                changeSets.push_back (std::move (c));
            }
            else if (const int pos = it->sounds.indexOf (sound); pos >= 0)
                it->values.set (pos, newValue);
            else
            {
                it->sounds.add (sound);
                it->values.add (newValue);
            }
        }

        collector.triggerAsyncUpdate();
        return;
    }

    sound->applyPropertyChange (id, newValue);

    {
        const juce::ScopedLock sl (pendingLock);
        PendingSample* record = nullptr;

        // One record per sample collects its properties, and a later value of the same property
        // overwrites the earlier one, so listeners hear the latest.
        for (auto* p : pendingSamples)
            if (p->index == index)
                record = p;

        if (record == nullptr)
        {
            record = pendingSamples.add (new PendingSample());
            record->index = index;
        }

        record->values.set (id, newValue);
    }

    // Outside the pending lock: a dispatch may run at once and take the listener lock.
    triggerDispatch();
}

void SampleMap::Notifier::sendMapChanged (juce::NotificationType n)
{
    {
        const juce::ScopedLock sl (pendingLock);
        setMapChanged();
    }

    if (n == juce::sendNotificationAsync)
        triggerDispatch();
    else
        handleUpdate();
}

void SampleMap::Notifier::markAmountChanged()
{
    {
        const juce::ScopedLock sl (pendingLock);
        amountChanged = true;
    }

    triggerDispatch();
}

void SampleMap::Notifier::triggerDispatch()
{
    // One job serves many changes: while it is queued, further calls return here and the job picks
    // up what they recorded.
    if (dispatchPending.exchange (true))
        return;

    auto* mc = parent.sampler.getMainController();

    if (mc == nullptr)
    {
        // Without a controller nothing was queued. The flag must fall again, or later calls would
        // wait for a job that does not exist.
        dispatchPending.store (false);
        return;
    }

    hostOf (mc)->getLockFreeDispatcher().dispatchJob (this,
                                                      [] (Dispatchable* d)
                                                      {
                                                          auto* n = static_cast<Notifier*> (d);
                                                          // Cleared before the pass: a change
                                                          // queued while it runs dispatches
                                                          // again instead of waiting for the
                                                          // next change to come.
                                                          n->dispatchPending.store (false);
                                                          n->handleUpdate();
                                                          return Dispatchable::Status::OK;
                                                      });
}

// A pass tells a changed map if there is one, else a changed amount, else the recorded property
// changes. The flags are read under the pending lock and the listeners called after its release.
void SampleMap::Notifier::handleUpdate()
{
    bool map = false, amount = false;

    {
        // The pending lock is never taken inside the listener lock: flags are cleared first.
        const juce::ScopedLock sl (pendingLock);
        map = mapChanged;
        amount = amountChanged;

        if (map)
            mapChanged = amountChanged = false;
    }

    if (map)
    {
        const auto text = parent.getReferenceText();

        for (auto& w : parent.getListenerReferences())
            if (auto* l = w.get())
                l->sampleMapWasChanged (text);

        return;
    }

    if (amount)
    {
        {
            // Cleared before the calls, so that a change marked by a listener during them stays
            // for a pass of its own.
            const juce::ScopedLock pl (pendingLock);
            amountChanged = false;
        }

        for (auto& w : parent.getListenerReferences())
            if (auto* l = w.get())
                l->sampleAmountChanged();

        return;
    }

    // Takes one record at a time, so the lock is free while listeners run. Records they add
    // meanwhile are handled by the same loop.
    for (;;)
    {
        std::unique_ptr<PendingSample> record;

        {
            const juce::ScopedLock sl (pendingLock);

            if (pendingSamples.isEmpty())
                break;

            record.reset (pendingSamples.removeAndReturn (0));
        }

        // The sound is looked up by index at this moment; if there is none any more, its record is
        // dropped.
        if (auto* sound = parent.getSound (record->index))
        {
            // The var holds a reference, so the sound outlives the callbacks even if one of them
            // removes it.
            const juce::var soundVar (sound);

            for (auto& w : parent.getListenerReferences())
                for (int i = 0; i < record->values.size(); ++i)
                    if (auto* l = w.get())
                        l->samplePropertyWasChanged (soundVar, record->values.getName (i),
                                                     *record->values.getVarPointerAt (i));
        }
    }
}

bool SampleMap::Notifier::hasPendingChangeSets() const
{
    const juce::ScopedLock sl (changeSetLock);
    return !changeSets.empty();
}

// Applies the gathered streaming properties in one go, so that many edits need one stop of the
// voices, and then tells the listeners on the message thread.
void SampleMap::Notifier::applyChangeSets()
{
    parent.runOnSampleThread (
        [] (SampleMap& m)
        {
            auto& n = m.notifier;
            auto* mc = m.sampler.getMainController();
            // Held for the rest of the job, so the samples are not used elsewhere under this lock
            // while their streaming settings change.
            LockHelper sl (mc, LockHelpers::Type::SampleLock);
            std::vector<ChangeSet> local;

            {
                const juce::ScopedLock cl (n.changeSetLock);
                // The swap empties the shared list in one step. Changes recorded from now on start
                // new sets, and the set lock is not held during the slow part.
                local.swap (n.changeSets);
            }

            for (auto& c : local)
                for (int i = 0; i < c.sounds.size(); ++i)
                    if (auto* s = c.sounds[i].get(); s != nullptr && !s->isDeleted())
                        s->applyStreamingProperty (c.id, static_cast<int> (c.values[i]));

            juce::WeakReference<SampleMap> safe (&m);
            // The copy keeps the sounds referenced until the message has run, and sharing it
            // spares copying the sets along with the callback.
            auto copy = std::make_shared<std::vector<ChangeSet>> (local);

            juce::MessageManager::callAsync (
                [safe, copy]
                {
                    auto* map = safe.get();

                    if (map == nullptr)
                        return;

                    for (const auto& c : *copy)
                        for (int i = 0; i < c.sounds.size(); ++i)
                            for (auto& w : map->getListenerReferences())
                                if (auto* l = w.get())
                                    l->samplePropertyWasChanged (juce::var (c.sounds[i].get()), c.id,
                                                                 i < c.values.size() ? c.values[i] : juce::var());
                });
        });
}

} // namespace vezu
