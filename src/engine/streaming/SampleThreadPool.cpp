#include "engine/streaming/SampleThreadPool.h"
#include "runtime/threading/SemaphoreWait.h"

namespace vezu
{

SampleThreadPool::Job::Job (const juce::String& n) : name (n)
{
    // The anchor is made here, so that addJob on the audio thread never allocates.
    masterReference.getSharedPointer (this);
}

SampleThreadPool::Job::~Job()
{
    if (!detached.load())
        masterReference.clear();
}

void SampleThreadPool::Job::resetJob() noexcept
{
    queued.store (false);
    running.store (false);
    shouldStop.store (false);
    pool.store (nullptr);
}

SampleThreadPool::SampleThreadPool (const juce::String& threadName) : juce::Thread (threadName)
{
    sem_init (&wakeUpSignal, 0, 0);
}

SampleThreadPool::~SampleThreadPool()
{
    stop (1000);

    if (auto* j = currentJob.load())
        j->signalJobShouldExit();

    queue.clear();
    sem_destroy (&wakeUpSignal);
}

void SampleThreadPool::stop (int timeoutMs)
{
    signalThreadShouldExit();
    wakeUp();
    stopThread (timeoutMs);
}

bool SampleThreadPool::addJob (Job* job) noexcept
{
    jassert (job != nullptr);

    job->queued.store (true);

    if (!push (Entry (job)))
    {
        job->queued.store (false);
        return false;
    }

    wakeUp();
    return true;
}

bool SampleThreadPool::push (Entry&& e) noexcept
{
    if (queue.tryPush (std::move (e)))
        return true;

    // Refused loudly but without a console line: the adding thread may be the audio thread.
    refusedJobs.fetch_add (1);
    jassertfalse;
    return false;
}

void SampleThreadPool::wakeUp() noexcept
{
    if (!wakeUpPending.exchange (true))
        sem_post (&wakeUpSignal);
}

void SampleThreadPool::sleepUntilWoken (int milliseconds) noexcept
{
    waitOnSemaphore (wakeUpSignal, milliseconds);
}

void SampleThreadPool::detachJob (Job* job)
{
    if (job == nullptr)
        return;

    // Runs happen under the job lock: once it is ours no run is under way, and with the anchor
    // cleared the queued entries find nothing.
    const juce::ScopedLock sl (jobLock);
    job->masterReference.clear();
    job->detached.store (true);
    job->queued.store (false);
}

void SampleThreadPool::clearPendingJobs()
{
    const juce::ScopedLock sl (jobLock);

    Entry e;

    while (queue.tryPop (e))
    {
        if (auto* j = e.get())
        {
            j->queued.store (false);
            j->signalJobShouldExit();
        }

        e = Entry();
    }
}

void SampleThreadPool::run()
{
    while (!threadShouldExit())
    {
        perPassHook();

        // Cleared before the queue is read, so an add after this point wakes the next wait.
        wakeUpPending.store (false);

        Entry e;
        bool took = false;

        {
            // Taken under the job lock: an entry taken outside it could run after a clear that
            // came between the take and the lock.
            const juce::ScopedLock sl (jobLock);
            took = queue.tryPop (e);

            if (took)
                runEntry (e);
        }

        if (!took)
            sleepUntilWoken (500);
    }
}

void SampleThreadPool::runEntry (Entry& e)
{
    auto* job = e.get();

    if (job == nullptr)
        return;

    currentJob.store (job);
    job->pool.store (this);
    job->running.store (true);

    perJobHook (job, true);
    const auto status = job->runJob();
    perJobHook (job, false);

    if (status == Job::jobHasFinished)
    {
        // Cleared before the running flag: a caller that sees the job neither queued nor running
        // knows that a new item needs a new add.
        job->queued.store (false);
        job->running.store (false);
    }
    else if (status == Job::jobNeedsRunningAgain)
    {
        job->running.store (false);

        // Behind every job added meanwhile, so a job that keeps running again starves none.
        if (!push (std::move (e)))
            job->queued.store (false);
    }
    else
    {
        job->running.store (false);
    }

    currentJob.store (nullptr);
}

} // namespace vezu
