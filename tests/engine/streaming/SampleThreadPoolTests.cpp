#include "engine/streaming/SampleThreadPool.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu
{
namespace
{

constexpr int waitCeilingMs = 20000;

// Appends its name to a shared log on each run and asks to run again as often as it was told.
struct LoggingJob : public SampleThreadPool::Job
{
    LoggingJob (const juce::String& n, juce::StringArray& l, juce::CriticalSection& lk, int again = 0)
        : Job (n), log (l), lock (lk), runsAgain (again)
    {
    }

    JobStatus runJob() override
    {
        {
            const juce::ScopedLock sl (lock);
            log.add (getName());
        }

        ran.signal();
        return runsAgain-- > 0 ? jobNeedsRunningAgain : jobHasFinished;
    }

    juce::StringArray& log;
    juce::CriticalSection& lock;
    int runsAgain;
    juce::WaitableEvent ran{ true };
};

// Runs until released.
struct BlockingJob : public SampleThreadPool::Job
{
    BlockingJob() : Job ("blocker") {}

    JobStatus runJob() override
    {
        started.signal();
        release.wait (waitCeilingMs);
        returned.store (true);
        return jobHasFinished;
    }

    juce::WaitableEvent started, release;
    std::atomic<bool> returned{ false };
};

juce::String readLog (juce::StringArray& log, juce::CriticalSection& lock)
{
    const juce::ScopedLock sl (lock);
    return log.joinIntoString (",");
}

TEST (SampleThreadPool, RunsJobsInOrderAndAJobRunningAgainGoesBehindTheOthers)
{
    juce::StringArray log;
    juce::CriticalSection lock;
    LoggingJob a ("A", log, lock, 2), b ("B", log, lock);
    LoggingJob twice ("T", log, lock), last ("Z", log, lock);
    auto deleted = std::make_unique<LoggingJob> ("D", log, lock);

    SampleThreadPool pool;
    EXPECT_EQ (pool.getThreadName(), "Sample Loading Thread");

    // Queued before the thread starts, so the order is only the queue's.
    EXPECT_TRUE (pool.addJob (&a));
    EXPECT_TRUE (pool.addJob (&b));
    EXPECT_TRUE (a.isQueued());

    pool.startThread();
    ASSERT_TRUE (b.ran.wait (waitCeilingMs));

    for (int i = 0; i < 100 && a.isQueued(); ++i)
        juce::Thread::sleep (waitCeilingMs / 100);

    EXPECT_EQ (readLog (log, lock), "A,B,A,A");
    EXPECT_FALSE (a.isQueued());
    EXPECT_FALSE (a.isRunning());
    EXPECT_EQ (a.getPool(), &pool);

    // Added twice, it runs twice; a job deleted while queued is skipped and the next one runs.
    pool.stop (waitCeilingMs);
    log.clear();
    pool.addJob (&twice);
    pool.addJob (&twice);
    pool.addJob (deleted.get());
    deleted = nullptr;
    pool.addJob (&last);
    EXPECT_EQ (pool.getNumPendingJobs(), 4);

    pool.startThread();
    ASSERT_TRUE (last.ran.wait (waitCeilingMs));
    EXPECT_EQ (readLog (log, lock), "T,T,Z");
}

TEST (SampleThreadPool, ClearingWaitsForTheRunningJobAndStopsOnlyThePendingOnes)
{
    juce::StringArray log;
    juce::CriticalSection lock;
    LoggingJob pending ("P", log, lock), after ("N", log, lock);

    {
        // Pending jobs leave the queue stopped; a cleared job stays stopped until it resets itself.
        SampleThreadPool pool;
        pool.addJob (&pending);
        pool.clearPendingJobs();
        EXPECT_FALSE (pending.isQueued());
        EXPECT_TRUE (pending.shouldExit());
        EXPECT_EQ (pool.getNumPendingJobs(), 0);

        pending.resetJob();
        EXPECT_FALSE (pending.shouldExit());

        pool.startThread();
        pool.addJob (&after);
        ASSERT_TRUE (after.ran.wait (waitCeilingMs));
        EXPECT_EQ (readLog (log, lock), "N");
    }

    // A clear while a job runs returns only after its run, and leaves that job unstopped.
    BlockingJob blocker;
    SampleThreadPool pool;
    pool.startThread();
    pool.addJob (&blocker);
    ASSERT_TRUE (blocker.started.wait (waitCeilingMs));

    juce::WaitableEvent clearing;
    std::atomic<bool> returnedBeforeBlocker{ false };

    std::thread clearer (
        [&]
        {
            clearing.signal();
            pool.clearPendingJobs();
            returnedBeforeBlocker.store (!blocker.returned.load());
        });

    ASSERT_TRUE (clearing.wait (waitCeilingMs));
    blocker.release.signal();
    clearer.join();

    EXPECT_FALSE (returnedBeforeBlocker.load());
    EXPECT_FALSE (blocker.shouldExit());
}

// A pool that writes its hooks into the jobs' log: "pass" for each pass, "+X" and "-X" around X.
struct HookLoggingPool : public SampleThreadPool
{
    HookLoggingPool (juce::StringArray& l, juce::CriticalSection& lk) : log (l), lock (lk) {}
    ~HookLoggingPool() override { stop (waitCeilingMs); }

    void perPassHook() override
    {
        const juce::ScopedLock sl (lock);
        log.add ("pass");
    }

    void perJobHook (Job* job, bool aboutToRun) override
    {
        {
            const juce::ScopedLock sl (lock);
            log.add ((aboutToRun ? "+" : "-") + job->getName() + (job->isRunning() ? "" : " (not running)"));
        }

        // The second return of the last job: its run again is over too.
        if (!aboutToRun && job == last && ++lastReturns == 2)
            lastReturned.signal();
    }

    juce::StringArray& log;
    juce::CriticalSection& lock;
    Job* last = nullptr;
    int lastReturns = 0;
    juce::WaitableEvent lastReturned;
};

TEST (SampleThreadPool, ASubclassHooksEveryPassAndEachRunOfAJob)
{
    juce::StringArray log;
    juce::CriticalSection lock;
    LoggingJob a ("A", log, lock, 1), b ("B", log, lock);

    HookLoggingPool pool (log, lock);
    pool.last = &a;
    pool.addJob (&a);
    pool.addJob (&b);
    pool.startThread();
    ASSERT_TRUE (pool.lastReturned.wait (waitCeilingMs));
    pool.stop (waitCeilingMs);

    const auto expected = juce::String ("pass,+A,A,-A,pass,+B,B,-B,pass,+A,A,-A");
    EXPECT_TRUE (readLog (log, lock).startsWith (expected)) << readLog (log, lock);
}

TEST (SampleThreadPool, AddingAllocatesNothingAndAFullQueueRefusesTheJob)
{
    juce::StringArray log;
    juce::CriticalSection lock;
    LoggingJob job ("J", log, lock), refused ("R", log, lock);

    SampleThreadPool pool; // never started: the queue only fills
    int accepted = 0;

    {
        test::ScopedAllocationCounter allocations;

        for (int i = 0; i < SampleThreadPool::queueCapacity; ++i)
            accepted += pool.addJob (&job) ? 1 : 0;

        EXPECT_EQ (allocations.getCount(), 0);
        EXPECT_EQ (allocations.getFreeCount(), 0);
    }

    // Outside the count: in debug builds the refusal's assertion writes its message.
    EXPECT_FALSE (pool.addJob (&refused));

    EXPECT_EQ (accepted, SampleThreadPool::queueCapacity);
    EXPECT_EQ (pool.getNumRefusedJobs(), 1);
    EXPECT_FALSE (refused.isQueued());
    EXPECT_TRUE (job.isQueued());
}

} // namespace
} // namespace vezu
