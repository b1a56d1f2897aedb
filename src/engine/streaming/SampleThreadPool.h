// The "Sample Loading Thread": one worker thread that runs queued jobs in order. Any thread adds
// jobs, the audio thread included: adding takes no lock and, once a job exists, allocates nothing.
#pragma once

#include "runtime/realtime/BoundedQueue.h"

#include <juce_core/juce_core.h>
#include <semaphore.h>

namespace vezu
{

class SampleThreadPool : public juce::Thread
{
public:
    static constexpr int queueCapacity = 8192;

    class Job
    {
    public:
        enum JobStatus
        {
            jobHasFinished = 0,
            jobNeedsRunningAgain
        };

        explicit Job (const juce::String& name);
        virtual ~Job();

        /** Sample-loading thread. */
        virtual JobStatus runJob() = 0;

        juce::String getName() const { return name; }

        void signalJobShouldExit() noexcept { shouldStop.store (true); }
        bool shouldExit() const noexcept { return shouldStop.load(); }

        /** Set from addJob until a run returns finished (a job asking to run again stays queued). */
        bool isQueued() const noexcept { return queued.load(); }
        bool isRunning() const noexcept { return running.load(); }

        /** The pool that ran the job last, null before. */
        SampleThreadPool* getPool() const noexcept { return pool.load(); }

        /** For a job that runs again after a cancel: addJob leaves the stop request as it is. */
        void resetJob() noexcept;

    private:
        friend class SampleThreadPool;

        const juce::String name;
        std::atomic<bool> queued{ false };
        std::atomic<bool> running{ false };
        std::atomic<bool> shouldStop{ false };
        std::atomic<SampleThreadPool*> pool{ nullptr };
        // Set once detachJob has cleared the anchor under the pool's lock: clearing it again
        // outside the lock would write what a running pool may read.
        std::atomic<bool> detached{ false };

        // Not the framework's macro: its anchor clears itself once more when it goes, writing
        // what a running pool may read under its lock after detachJob cleared it there.
        juce::WeakReference<Job>::Master masterReference;
        friend class juce::WeakReference<Job>;

        JUCE_DECLARE_NON_COPYABLE (Job)
    };

    /** Does not start the thread. */
    explicit SampleThreadPool (const juce::String& threadName = "Sample Loading Thread");
    ~SampleThreadPool() override;

    /** Any thread, the audio thread included. Marks the job queued, appends it and wakes the
        thread. A job added twice runs twice: callers that must not double-queue test isQueued.
        False when the queue already holds queueCapacity entries: the job is not queued. The
        queue does not grow: the streaming voices add their jobs from the audio thread, where a
        growing queue would allocate. */
    bool addJob (Job* job) noexcept;

    /** Waits for a running job to return, then drops every pending job, marking it not queued
        and telling it to stop. The streaming's own description names it so; the user presets'
        summary calls it clearPendingTasks. */
    void clearPendingJobs();

    /** A snapshot, entries of deleted jobs included. */
    int getNumPendingJobs() const noexcept { return (int) queue.approximateSize(); }

    /** Adds refused because the queue was full, since construction. */
    int getNumRefusedJobs() const noexcept { return refusedJobs.load(); }

    Job* getCurrentlyRunningJob() const noexcept { return currentJob.load(); }

    /** Not the audio thread; for a job about to be destroyed. Waits for a run of it to return;
        afterwards the pool never runs it again, queued or not. */
    void detachJob (Job* job);

    /** Any thread: wakes the thread from its idle wait, as a late job's owner does. */
    void notify() noexcept { wakeUp(); }

    /** Message thread. Asks the thread to exit, wakes it from its idle wait and waits up to
        timeoutMs for it to end. */
    void stop (int timeoutMs);

    void run() override;

protected:
    /** Pool thread, at the start of every pass of its loop (before it looks at the queue). */
    virtual void perPassHook() {}

    /** Pool thread, under the job lock: with true just before the job runs, with false just
        after it returned. */
    virtual void perJobHook (Job* /*job*/, bool /*aboutToRun*/) {}

private:
    using Entry = juce::WeakReference<Job>;

    bool push (Entry&& e) noexcept;
    void runEntry (Entry& e);
    void wakeUp() noexcept;
    void sleepUntilWoken (int milliseconds) noexcept;

    juce::CriticalSection jobLock;
    BoundedQueue<Entry> queue{ (size_t) queueCapacity };
    std::atomic<Job*> currentJob{ nullptr };
    std::atomic<int> refusedJobs{ 0 };

    // The framework's thread event signals through a mutex; a semaphore post does not.
    sem_t wakeUpSignal;
    std::atomic<bool> wakeUpPending{ false };

    JUCE_DECLARE_NON_COPYABLE (SampleThreadPool)
};

} // namespace vezu
