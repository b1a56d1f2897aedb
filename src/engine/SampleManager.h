// Owner of the "Sample Loading Thread" and of the work that runs on it: the preload job drains
// the queue of deferred functions (every killVoicesAndCall aimed at the sample-loading thread
// ends up there) while the audio is held suspended by each item's ticket.
#pragma once

#include "engine/KillStateHandler.h"
#include "runtime/realtime/BoundedQueue.h"
#include "engine/streaming/SampleThreadPool.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"

namespace vezu
{

class EngineModule;
class FrontendHandler;
class MainController;

/** A module whose preload follows the disk mode and the end of the manager's own loading. */
class PreloadFollower
{
public:
    virtual ~PreloadFollower() = default;

    /** Disk mode + 1. */
    virtual void setPreloadFactor (int factor) = 0;
    virtual void runPendingPreloadRefresh() = 0;

    /** Loads the sample data again (the samples were missing and are there now). */
    virtual void reloadSampleData() = 0;
};

class SampleManager
{
public:
    static constexpr int deferredQueueCapacity = 8192;
    static constexpr int maxPollsForAudio = 60;

    class PreloadListener
    {
    public:
        /** Registers nothing: the owner adds and removes the listener itself. */
        PreloadListener() = default;

        /** Registers with the manager (none: nothing) and leaves it again on destruction, unless
            the manager has gone first. Message thread. */
        explicit PreloadListener (SampleManager* manager);

        virtual ~PreloadListener();

        /** Message thread, at most once per 30 ms. */
        virtual void preloadStateChanged (bool isPreloading) = 0;

    private:
        friend class SampleManager;
        juce::WeakReference<SampleManager> manager;
        JUCE_DECLARE_WEAK_REFERENCEABLE (PreloadListener)
        JUCE_DECLARE_NON_COPYABLE (PreloadListener)
    };

    class PreloadJob : public SampleThreadPool::Job
    {
    public:
        explicit PreloadJob (MainController* mc);

        /** Sample-loading thread. */
        JobStatus runJob() override;

    private:
        MainController* mc;
    };

    explicit SampleManager (MainController* mc);
    ~SampleManager();

    /** Any thread but the audio thread. Queues f for the sample-loading thread; the item keeps
        a ticket, so the audio fades out and stays silent until it has run. Returns false when the
        queue is full (the refusal is asserted and written to the console). */
    bool addDeferredFunction (EngineModule* module, const SafeFunctionCall::Function& f);

    /** True while a deferred function for the module is queued and has not run yet. */
    bool hasPendingFunction (const EngineModule* module) const;

    /** Lives while a module is deleted outside the sample-loading thread: it first waits for a
        deferred function running in the module, and a deferred function of the module that
        would start meanwhile is skipped as if the module were gone. The wait ends after the
        timeout (reported to the console), so a call that waits for the deleting thread cannot
        hang it for good. No lock is taken: the deleting thread may hold any. */
    class ScopedModuleDeletion
    {
    public:
        ScopedModuleDeletion (SampleManager& sm, const EngineModule* module, int timeoutMs = 2000);
        ~ScopedModuleDeletion();

    private:
        SampleManager& manager;
        bool claimed = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedModuleDeletion)
    };

    void addPreloadListener (PreloadListener* l);
    void removePreloadListener (PreloadListener* l);

    /** Sets the preload job's stop flag and stops the thread, waiting up to 5000 ms. */
    void stopLoadingThread();

    void setDiskMode (int mode);
    bool isUsingDiskMode() const noexcept { return diskMode.load(); }

    void setDeferPreloadRefresh (bool shouldDefer) noexcept { deferPreloadRefresh.store (shouldDefer); }

    /** Ends a deferred preload refresh (started by a module-tree restore or preset load). The
        samplers that marked themselves pending refresh their buffers here. Nothing happens when
        no refresh is deferred. */
    void refreshPendingPreloads();

    /** Every sampler of the module tree loads its sample data again. */
    void reloadAllSampleData();
    bool isPreloadRefreshDeferred() const noexcept { return deferPreloadRefresh.load(); }

    /** Any thread, the audio thread included (a host switches inside its process call): the
        flag is what the audio thread reads at once; the modules that follow it (convolutions)
        are told on the message thread. */
    void setNonRealtime (bool b) noexcept
    {
        nonRealtime.store (b);
        nonRealtimeUpdater.triggerAsyncUpdate();
    }

    bool isNonRealtime() const noexcept { return nonRealtime.load(); }

    /** Tells the modules the requested state now, on the calling thread (the offline renderer's,
        which must not wait for the message thread). */
    void handleNonRealtimeState() { nonRealtimeUpdater.handleAsyncUpdate(); }

    /** The state the modules were last told. */
    bool isNonRealtimeApplied() const noexcept { return nonRealtimeUpdater.applied.load(); }

    bool isPreloading() const noexcept { return preloading.load(); }

    /** Marks a preload as asked for (the listeners hear of it); nothing when one is already. */
    void setPreloadPending();

    /** Ends the preload state: progress 0, not preloading, the listeners told. */
    void clearPreloadPending();

    /** Marks a preload as asked for and, unless the preload job is queued or running, drops the
        jobs still waiting for the sample-loading thread and queues the preload job. */
    void triggerPreloading();

    /** 0 to 1 while a preload runs. */
    double getPreloadProgress() const noexcept { return preloadProgress.load(); }
    void setPreloadProgress (double p) noexcept { preloadProgress.store (p); }

    /** The progress value itself, for work that reports into it as it goes (archive extraction). */
    std::atomic<double>& getPreloadProgressValue() noexcept { return preloadProgress; }

    /** The project's file handler with its pools. */
    FrontendHandler* getProjectHandler() noexcept;

    /** True while a deferred function waits because the audio did not stop in time. */
    bool hasPostponedFunction() const noexcept { return postponedFlag.load(); }

    juce::String getPreloadMessage() const;
    void setPreloadMessage (const juce::String& m);

    PreloadJob& getPreloadJob() noexcept { return preloadJob; }
    SampleThreadPool& getGlobalSampleThreadPool() noexcept { return *threadPool; }

    /** The "SampleLock". */
    juce::CriticalSection& getSampleLock() noexcept { return sampleLock; }

private:
    /** Drops the jobs waiting for the sample-loading thread, before the preload job is queued. */
    void clearQueueForPreloadJob();

    struct DeferredItem
    {
        SafeFunctionCall call;
        KillStateHandler::ScopedPendingCall ticket;
        // The pending entry is found by address: the weak reference may be cleared by another
        // thread while the entry is removed.
        const EngineModule* key = nullptr;
    };

    struct PreloadListenerUpdater final : LockfreeAsyncUpdater
    {
        explicit PreloadListenerUpdater (SampleManager& s) : manager (s) {}
        ~PreloadListenerUpdater() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;

        SampleManager& manager;
    };

    struct NonRealtimeUpdater final : LockfreeAsyncUpdater
    {
        explicit NonRealtimeUpdater (SampleManager& s) : manager (s) {}
        ~NonRealtimeUpdater() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;

        SampleManager& manager;
        std::atomic<bool> applied{ false };
    };

    void setPreloading (bool b);
    void removePendingEntry (const EngineModule* key);

    std::atomic<bool> nonRealtime{ false };
    NonRealtimeUpdater nonRealtimeUpdater{ *this };
    mutable juce::CriticalSection messageLock;
    juce::String preloadMessage;
    PreloadListenerUpdater preloadListenerUpdater{ *this };
    MainController* mc;
    std::unique_ptr<SampleThreadPool> threadPool;
    std::atomic<bool> diskMode{ false };
    std::atomic<bool> deferPreloadRefresh{ false };
    PreloadJob preloadJob;
    std::atomic<bool> preloading{ false };
    std::atomic<double> preloadProgress{ 0.0 };

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<PreloadListener>> preloadListeners;

    BoundedQueue<DeferredItem> deferredFunctions{ deferredQueueCapacity };
    std::atomic<bool> timeoutReported{ false };

    // Sample-loading thread only: an item whose wait for the audio timed out, tried first next.
    DeferredItem postponedItem;
    bool hasPostponedItem = false;
    std::atomic<bool> postponedFlag{ false };

    mutable juce::CriticalSection pendingLock;
    juce::Array<const EngineModule*> pendingProcessors;

    // The module whose deferred function the loading thread runs, and the one being deleted:
    // each side writes its own and then reads the other's, so one of them always sees both.
    std::atomic<const EngineModule*> runningModule{ nullptr };
    std::atomic<const EngineModule*> deletingModule{ nullptr };

    juce::CriticalSection sampleLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SampleManager)
    JUCE_DECLARE_NON_COPYABLE (SampleManager)
};

} // namespace vezu
