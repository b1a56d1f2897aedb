#include "engine/SampleManager.h"
#include "engine/CodeHandler.h"
#include "engine/MainController.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/synth/ModulatorSynthChain.h"

namespace vezu
{

using SM = SampleManager;
using KSH = KillStateHandler;

SM::PreloadListener::PreloadListener (SampleManager* m) : manager (m)
{
    if (m != nullptr)
        m->addPreloadListener (this);
}

SM::PreloadListener::~PreloadListener()
{
    if (auto* m = manager.get())
        m->removePreloadListener (this);

    masterReference.clear();
}

void SM::PreloadListenerUpdater::handleAsyncUpdate()
{
    juce::Array<juce::WeakReference<PreloadListener>> copy;

    {
        const juce::ScopedLock sl (manager.listenerLock);
        copy = manager.preloadListeners;
    }

    const bool state = manager.isPreloading();

    for (auto& l : copy)
        if (auto* listener = l.get())
            listener->preloadStateChanged (state);
}

SM::PreloadJob::PreloadJob (MainController* m) : SampleThreadPool::Job ("Internal Preloading"), mc (m) {}

SampleThreadPool::Job::JobStatus SM::PreloadJob::runJob()
{
    auto& sm = mc->getSampleManager();
    auto& ksh = mc->getKillStateHandler();

    DeferredItem item;

    auto takeNext = [&]
    {
        if (sm.hasPostponedItem)
        {
            item = std::move (sm.postponedItem);
            sm.hasPostponedItem = false;
            return true;
        }

        return sm.deferredFunctions.tryPop (item);
    };

    while (takeNext())
    {
        sm.setPreloadMessage ("Kill voices...");

        const auto kind = ksh.getCurrentThread();
        bool audioStopped = true;

        if ((kind == KSH::SampleLoadingThread || kind == KSH::ScriptingThread) && ksh.getState() != KSH::Suspended)
        {
            for (int polls = 0; ksh.voicesAreRunning() && polls < maxPollsForAudio && !shouldExit(); ++polls)
                juce::Thread::sleep (KSH::pollIntervalMs);

            audioStopped = !ksh.voicesAreRunning();
        }

        sm.setPreloadMessage ({});

        if (!audioStopped)
        {
            // Never run while voices still render. The item keeps its place and its ticket and
            // is tried first on the next run; a stop request (shutdown) drops it instead.
            if (!sm.timeoutReported.exchange (true))
                mc->writeToConsole ("Deferred call postponed: the audio did not stop rendering", CodeHandler::Error);

            if (shouldExit())
            {
                sm.removePendingEntry (item.key);
                sm.postponedFlag.store (false);
                sm.setPreloading (false);
                return jobHasFinished;
            }

            sm.postponedItem = std::move (item);
            sm.hasPostponedItem = true;
            sm.postponedFlag.store (true);
            return jobNeedsRunningAgain;
        }

        sm.timeoutReported.store (false);
        sm.postponedFlag.store (false);

        sm.runningModule.store (item.key);

        const auto status = (item.key != nullptr && sm.deletingModule.load() == item.key)
                                ? SafeFunctionCall::processorWasDeleted
                                : item.call.call();

        sm.removePendingEntry (item.key);
        sm.runningModule.store (nullptr);

        // Ending the ticket of the previous item as the next one is taken.
        item = DeferredItem();

        if (shouldExit())
            break;

        // A cancelled call (one that threw) ends this run; the calls queued behind it run on the
        // next, so their tickets do not hold the audio until some later add.
        if (status == SafeFunctionCall::cancelled)
        {
            if (sm.deferredFunctions.approximateSize() > 0)
                return jobNeedsRunningAgain;

            break;
        }
    }

    sm.setPreloading (false);
    return jobHasFinished;
}

SM::SampleManager (MainController* m)
    : mc (m), threadPool (std::make_unique<SampleThreadPool> ("Sample Loading Thread")), preloadJob (m)
{
    threadPool->startThread (juce::Thread::Priority::high);
}

void SM::NonRealtimeUpdater::handleAsyncUpdate()
{
    const auto requested = manager.nonRealtime.load();

    if (applied.exchange (requested) != requested)
        manager.mc->sendNonRealtimeState (requested);
}

SM::~SampleManager()
{
    nonRealtimeUpdater.cancelPendingUpdate();
    preloadListenerUpdater.cancelPendingUpdate();

    {
        const juce::ScopedLock sl (listenerLock);
        preloadListeners.clear();
    }

    preloadJob.signalJobShouldExit();
    // Woken as well as told to exit: an idle thread would otherwise sleep out its wait.
    threadPool->stop (2000);

    // Dropped items end their tickets here, so the audio is not left suspended.
    deferredFunctions.clear();
    threadPool = nullptr;

    masterReference.clear();

    const juce::ScopedLock sl (pendingLock);
    pendingProcessors.clear();
}

FrontendHandler* SM::getProjectHandler() noexcept
{
    return mc->getFrontendHandler();
}

void SM::stopLoadingThread()
{
    preloadJob.signalJobShouldExit();
    threadPool->stop (5000);
}

bool SM::addDeferredFunction (EngineModule* module, const SafeFunctionCall::Function& f)
{
    DeferredItem item{ SafeFunctionCall (module, f), KSH::ScopedPendingCall (mc), module };

    {
        const juce::ScopedLock sl (pendingLock);
        pendingProcessors.add (module);
    }

    if (!deferredFunctions.tryPush (std::move (item)))
    {
        removePendingEntry (module);
        jassertfalse;
        mc->writeToConsole ("The deferred function queue is full: a call was refused", CodeHandler::Error);
        return false;
    }

    if (!preloading.load())
        setPreloading (true);

    // Read in this order: a finished run clears queued before running, so "running, or not
    // queued" is the only state in which the job may not look at the new item.
    const auto running = preloadJob.isRunning();
    const auto queued = preloadJob.isQueued();

    if (!running && !queued)
        clearQueueForPreloadJob();

    // A running job may already have finished its drain; queueing it again makes it look once more.
    if ((running || !queued) && !threadPool->addJob (&preloadJob))
        mc->writeToConsole ("The sample-loading queue is full: the preload job was not queued", CodeHandler::Error);

    return true;
}

bool SM::hasPendingFunction (const EngineModule* module) const
{
    const juce::ScopedLock sl (pendingLock);
    return pendingProcessors.contains (module);
}

void SM::removePendingEntry (const EngineModule* key)
{
    const juce::ScopedLock sl (pendingLock);
    pendingProcessors.removeFirstMatchingValue (key);
}

SM::ScopedModuleDeletion::ScopedModuleDeletion (SampleManager& sm, const EngineModule* module, int timeoutMs)
    : manager (sm)
{
    // On the loading thread no other deferred function runs (and one of this module's may be
    // the one deleting it).
    if (module == nullptr || sm.mc->getKillStateHandler().getCurrentThread() == KSH::SampleLoadingThread)
        return;

    // One deletion at a time claims the slot; a nested one only waits.
    const EngineModule* expected = nullptr;
    claimed = sm.deletingModule.compare_exchange_strong (expected, module);

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    while (sm.runningModule.load() == module)
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            sm.mc->writeToConsole ("A module was deleted while a deferred call still ran in it", CodeHandler::Error);
            return;
        }

        juce::Thread::sleep (1);
    }
}

SM::ScopedModuleDeletion::~ScopedModuleDeletion()
{
    if (claimed)
        manager.deletingModule.store (nullptr);
}

void SM::addPreloadListener (PreloadListener* l)
{
    const juce::ScopedLock sl (listenerLock);
    preloadListeners.addIfNotAlreadyThere (l);
}

void SM::removePreloadListener (PreloadListener* l)
{
    const juce::ScopedLock sl (listenerLock);
    preloadListeners.removeAllInstancesOf (l);
}

void SM::setPreloading (bool b)
{
    preloading.store (b);
    preloadListenerUpdater.triggerAsyncUpdate();
}

void SM::setPreloadPending()
{
    if (!preloading.load())
        setPreloading (true);
}

void SM::clearPreloadPending()
{
    preloadProgress.store (0.0);
    setPreloading (false);
}

void SM::clearQueueForPreloadJob()
{
    threadPool->clearPendingJobs();

    // The clear asks every entry it drops to stop, a stale one of the preload job's own included
    // (left by an add that queued it again during its last run). The stop would hold for good and
    // end every later run after its first call, keeping the other calls and their suspension
    // tickets queued.
    preloadJob.resetJob();
}

void SM::triggerPreloading()
{
    setPreloadPending();

    if (preloadJob.isQueued() || preloadJob.isRunning())
        return;

    clearQueueForPreloadJob();

    if (!threadPool->addJob (&preloadJob))
        mc->writeToConsole ("The sample-loading queue is full: the preload job was not queued", CodeHandler::Error);
}

juce::String SM::getPreloadMessage() const
{
    const juce::ScopedLock sl (messageLock);
    return preloadMessage;
}

void SM::setPreloadMessage (const juce::String& m)
{
    const juce::ScopedLock sl (messageLock);
    preloadMessage = m;
}

namespace
{
template <typename F> void forEachPreloadFollower (MainController* mc, F&& f)
{
    if (mc == nullptr || mc->getMainSynthChain() == nullptr)
        return;

    juce::Array<juce::WeakReference<Processor>> modules;

    {
        ProcessorIterator<Processor> it (mc->getMainSynthChain());

        while (auto* p = it.getNextProcessor())
            if (dynamic_cast<PreloadFollower*> (p) != nullptr)
                modules.add (p);
    }

    for (const auto& w : modules)
        if (auto* follower = dynamic_cast<PreloadFollower*> (w.get()))
            f (*follower);
}
} // namespace

void SM::refreshPendingPreloads()
{
    if (!deferPreloadRefresh.exchange (false))
        return;

    forEachPreloadFollower (mc, [] (PreloadFollower& f) { f.runPendingPreloadRefresh(); });
}

void SM::reloadAllSampleData()
{
    forEachPreloadFollower (mc, [] (PreloadFollower& f) { f.reloadSampleData(); });
}

void SM::setDiskMode (int mode)
{
    const bool useDiskMode = mode == 1;

    if (diskMode.load() == useDiskMode)
        return;

    mc->setChanged();
    diskMode.store (useDiskMode);
    forEachPreloadFollower (mc, [useDiskMode] (PreloadFollower& f) { f.setPreloadFactor (useDiskMode ? 2 : 1); });
}

} // namespace vezu
