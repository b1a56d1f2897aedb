#include "engine/streaming/SampleThreadPool.h"

namespace vezu
{

SampleThreadPool::Job::Job (const juce::String& n) : name (n) {}

SampleThreadPool::Job::~Job() = default;

SampleThreadPool::SampleThreadPool (const juce::String& threadName) : juce::Thread (threadName) {}

SampleThreadPool::~SampleThreadPool()
{
    clearPendingJobs();
    stop (2000);
}

void SampleThreadPool::stop (int timeoutMs)
{
    signalThreadShouldExit();
    wakeUp.signal();
    stopThread (timeoutMs);
}

void SampleThreadPool::addJob (Job* job)
{
    jassert (job != nullptr);

    {
        const juce::ScopedLock sl (queueLock);

        if (pendingJobs.contains (job))
            return;

        job->shouldStop.store (false);
        job->queued.store (true);
        pendingJobs.add (job);
    }

    wakeUp.signal();
}

void SampleThreadPool::clearPendingJobs()
{
    const juce::ScopedLock sl (queueLock);

    for (auto* j : pendingJobs)
    {
        j->queued.store (false);
        j->signalJobShouldExit();
    }

    pendingJobs.clear();
}

void SampleThreadPool::removeJob (Job* job)
{
    const juce::ScopedLock sl (queueLock);

    if (pendingJobs.removeAllInstancesOf (job) > 0)
        job->queued.store (false);
}

int SampleThreadPool::getNumPendingJobs() const
{
    const juce::ScopedLock sl (queueLock);
    return pendingJobs.size();
}

void SampleThreadPool::run()
{
    while (!threadShouldExit())
    {
        Job* job = nullptr;

        {
            const juce::ScopedLock sl (queueLock);

            if (!pendingJobs.isEmpty())
            {
                job = pendingJobs.removeAndReturn (0);
                job->running.store (true);
                job->queued.store (false);
            }
        }

        if (job == nullptr)
        {
            wakeUp.wait (500);
            continue;
        }

        auto status = job->runJob();

        if (status == Job::jobNeedsRunningAgain && !job->shouldExit() && !threadShouldExit())
        {
            const juce::ScopedLock sl (queueLock);
            job->queued.store (true);
            pendingJobs.add (job);
        }

        job->running.store (false);
    }
}

} // namespace vezu
