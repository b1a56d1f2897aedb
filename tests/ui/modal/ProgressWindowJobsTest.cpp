// The main controller's job queue: one job thread at a time, its window in the overlay with a
// progress bar that counts the queued jobs, and the window's button cancelling them all.

#include "support/MessageLoop.h"
#include "ui/modal/ThreadWithQuasiModalProgressWindow.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

using Job = ThreadWithQuasiModalProgressWindow;

// Runs jobs that wait inside run() until the test releases them or they are asked to exit, and
// that note in a JobRecord what happened to them. The records live outside the jobs, so they can
// still be read after the holder has deleted a job. The Queue fixture joins a holder, an overlay
// and a counting listener and queues three jobs. The holder moves on through the message loop, so
// the tests pump it until a record or a count shows the expected step, and then look at the
// window, the counters and the listener.
struct JobRecord
{
    std::atomic<bool> started{ false }, finished{ false }, sawExit{ false };
    std::atomic<bool> runningWhenDeleted{ false }; // run() would go on using a destroyed job
    // Resets itself after one successful wait and keeps a signal given early, so a test may
    // release a job that has not reached its wait yet.
    juce::WaitableEvent release;
};

struct GatedJob : public Job
{
    // Keeps a reference to the record, which therefore has to outlive the job.
    GatedJob (const juce::String& name, JobRecord& r) : Job (name, 2000), record (r) {}
    // Runs before the base class destructor, so it sees whether the thread was still going when
    // the deletion began.
    ~GatedJob() override { record.runningWhenDeleted = isThreadRunning(); }

    void run() override
    {
        record.started = true;
        setMessage ("Working on " + getThreadName());

        // The wait gives false after 5 ms without a signal and the exit flag is looked at again,
        // so a cancel is noticed about as quickly as a release.
        while (!threadShouldExit() && !record.release.wait (5))
        {
        }

        // Stays false after a release and becomes true after a cancel. It is stored before
        // finished, so whoever sees finished set can rely on it.
        record.sawExit = threadShouldExit();
        record.finished = true;
    }

    JobRecord& record;
};

// A job with another one after it counts as completed, while the end of the queue counts as
// allCompleted: three jobs run to their end give 2 and 1.
struct ProgressWindowJobsCountingListener : public Job::Holder::Listener
{
    void jobCompleted() override { ++completed; }
    void allJobsCompleted() override { ++allCompleted; }
    int completed = 0, allCompleted = 0;
};

struct Queue : public ::testing::Test
{
    Queue()
    {
        overlay.setSize (600, 400);
        holder.setOverlay (&overlay);
        holder.addJobListener (&listener);

        for (int i = 0; i < 3; ++i)
            holder.addJob (std::make_unique<GatedJob> ("Job " + juce::String (i + 1), records[i]));
    }

    ~Queue() override { holder.removeJobListener (&listener); }

    bool runs (int index)
    {
        return test::pumpUntil ([&] { return records[index].started.load(); });
    }

    // Members go in reverse order: the holder with its jobs before the overlay and the records
    // that they use.
    JobRecord records[3];
    Job::Overlay overlay;
    Job::Holder holder;
    ProgressWindowJobsCountingListener listener;
};

TEST_F (Queue, RunsTheJobsInTurnCountsThemAndCancelsTheRestFromTheWindow)
{
    // The message loop has not run since the jobs were queued, so no window is up yet.
    EXPECT_FALSE (overlay.isVisible());
    ASSERT_TRUE (runs (0));
    EXPECT_FALSE (records[1].started);

    auto* first = holder.getCurrentJob();
    ASSERT_NE (first, nullptr);
    auto* window = first->getAlertWindow();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getDialog(), window);
    EXPECT_EQ (overlay.getTotalJobs(), 3);
    EXPECT_EQ (overlay.getNumStartedJobs(), 1);
    // The running job is not counted as done: (1 - 1) / 3 = 0 here and (2 - 1) / 3 once the second
    // one runs.
    EXPECT_DOUBLE_EQ (overlay.getProgress(), 0.0);

    // Centred, the progress bar 20 below it at its width.
    EXPECT_EQ (window->getBounds().getCentre(), overlay.getLocalBounds().getCentre());
    EXPECT_EQ (overlay.getProgressBar()->getBounds(),
               juce::Rectangle<int> (window->getX(), window->getBottom() + 20, window->getWidth(), 24));
    EXPECT_TRUE (test::pumpUntil ([&] { return first->getWindowMessage() == "Working on Job 1"; }));

    // The window grows with its message: it stays centred and the bar stays under it.
    test::pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (window->getBounds().getCentre(), overlay.getLocalBounds().getCentre());
    EXPECT_EQ (overlay.getProgressBar()->getBounds(),
               juce::Rectangle<int> (window->getX(), window->getBottom() + 20, window->getWidth(), 24));

    records[0].release.signal();
    ASSERT_TRUE (runs (1));
    EXPECT_TRUE (records[0].finished);
    EXPECT_FALSE (records[0].sawExit);
    // The running job is part of the count: the second runs and the third waits.
    EXPECT_EQ (holder.getNumJobs(), 2);
    EXPECT_EQ (listener.completed, 1);
    EXPECT_EQ (listener.allCompleted, 0);
    EXPECT_EQ (overlay.getNumStartedJobs(), 2);
    EXPECT_DOUBLE_EQ (overlay.getProgress(), 1.0 / 3.0);

    // The running job's "Cancel" ends it (it is asked to exit) and drops the third unrun.
    auto* second = holder.getCurrentJob()->getAlertWindow();
    ASSERT_EQ (overlay.getDialog(), second);
    juce::TextButton* cancel = nullptr;

    for (auto* c : second->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && cancel == nullptr)
            cancel = b;

    ASSERT_NE (cancel, nullptr);
    // The click is posted, not carried out here, so its effect shows only after pumping.
    cancel->triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return holder.getNumJobs() == 0; }));

    EXPECT_TRUE (records[1].finished);
    EXPECT_TRUE (records[1].sawExit);
    EXPECT_FALSE (records[1].runningWhenDeleted);
    EXPECT_FALSE (records[2].started);
    // Cancelled jobs add nothing to completed, which stays at 1 from the first job, but the
    // emptied queue is still reported.
    EXPECT_EQ (listener.completed, 1);
    EXPECT_EQ (listener.allCompleted, 1);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getDialog(), nullptr);
    EXPECT_EQ (overlay.getNumStartedJobs(), 0);
    EXPECT_EQ (overlay.getTotalJobs(), 0);
    EXPECT_DOUBLE_EQ (overlay.getProgress(), 0.0);

    // Nothing is left to start.
    holder.handleAsyncUpdate();
    EXPECT_EQ (holder.getCurrentJob(), nullptr);
    EXPECT_FALSE (records[2].started);
}

TEST_F (Queue, TheLastJobsEndHidesTheWindowAndResetsTheCounters)
{
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (runs (i)) << i;
        records[i].release.signal();
    }

    ASSERT_TRUE (test::pumpUntil ([&] { return holder.getNumJobs() == 0; }));
    EXPECT_EQ (listener.completed, 2);
    EXPECT_EQ (listener.allCompleted, 1);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getNumStartedJobs(), 0);
    EXPECT_EQ (overlay.getTotalJobs(), 0);
    EXPECT_DOUBLE_EQ (overlay.getProgress(), 0.0);

    for (auto& r : records)
        EXPECT_FALSE (r.sawExit);
}

TEST_F (Queue, AnOverlayRegisteredWhileAJobRunsShowsItsWindowShortlyAfterAndCountsItOnce)
{
    ASSERT_TRUE (runs (0));
    auto* window = holder.getCurrentJob()->getAlertWindow();

    // The editor closed and opened again: its new overlay gets the running job's window.
    Job::Overlay reopened;
    reopened.setSize (600, 400);
    holder.setOverlay (&reopened);
    EXPECT_TRUE (holder.isWindowDelayPending());
    EXPECT_FALSE (reopened.isVisible());

    ASSERT_TRUE (test::pumpUntil ([&] { return reopened.getDialog() == window; }));
    EXPECT_FALSE (holder.isWindowDelayPending());
    EXPECT_TRUE (reopened.isVisible());
    EXPECT_EQ (window->getParentComponent(), &reopened);
    EXPECT_EQ (reopened.getTotalJobs(), 3);
    // The new overlay never saw the job start, yet it shows the same counts as the old one: 3 in
    // total, 1 started.
    EXPECT_EQ (reopened.getNumStartedJobs(), 1);

    // Shown again, the same window is not counted again.
    holder.showCurrentJobWindowAfter (1);
    ASSERT_TRUE (test::pumpUntil ([&] { return !holder.isWindowDelayPending(); }));
    EXPECT_EQ (reopened.getNumStartedJobs(), 1);

    // Cancelling drops a pending show.
    holder.showCurrentJobWindowAfter (1000);
    // Works without the message loop: the checks below follow directly and already find the thread
    // ended and the overlay hidden.
    holder.cancelAllJobs();
    EXPECT_FALSE (holder.isWindowDelayPending());
    EXPECT_FALSE (reopened.isVisible());
    EXPECT_TRUE (records[0].sawExit);
    EXPECT_FALSE (records[0].runningWhenDeleted);
    // The local overlay is destroyed before the fixture's holder, so the holder is pointed back at
    // the one that outlives it.
    holder.setOverlay (&overlay);
}

TEST (ProgressWindowJobs, AHolderWithoutAnOverlayStillRunsItsJobsAndAQueueDiesWithItsHolder)
{
    JobRecord done, waiting;

    {
        Job::Holder holder;
        holder.addJob (std::make_unique<GatedJob> ("Alone", done));
        // A null job is ignored and the count stays at 1.
        holder.addJob (nullptr);
        EXPECT_EQ (holder.getNumJobs(), 1);

        done.release.signal();
        ASSERT_TRUE (test::pumpUntil ([&] { return holder.getNumJobs() == 0; }));
        EXPECT_TRUE (done.finished);

        holder.addJob (std::make_unique<GatedJob> ("Left running", waiting));
        // The job has to be inside run() before the holder goes, or there would be no running
        // thread to stop.
        ASSERT_TRUE (test::pumpUntil ([&] { return waiting.started.load(); }));
    }

    // The holder's end asked the running job to stop and waited for it.
    EXPECT_TRUE (waiting.finished);
    EXPECT_TRUE (waiting.sawExit);
    EXPECT_FALSE (waiting.runningWhenDeleted);
}

} // namespace
} // namespace vezu
