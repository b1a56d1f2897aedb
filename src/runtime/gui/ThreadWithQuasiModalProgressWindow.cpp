/*
 * Runs long tasks one at a time, each on a thread of its own, while the message thread looks after
 * the queue. Adding a job to an empty queue triggers an async update, which shows the job's window
 * and starts its thread; a 100 ms timer then copies the message and notices when the thread has
 * ended. That end goes through threadComplete() to jobFinished(), which deletes the job and
 * triggers the update for the next one. Layer and listeners are held by weak reference, so they
 * may go away before the holder.
 */
#include "runtime/gui/ThreadWithQuasiModalProgressWindow.h"

namespace vezu
{

using Job = ThreadWithQuasiModalProgressWindow;

namespace
{
void stopJob (Job& job)
{
    Job::stopWithoutKilling (
        job, job.getTimeoutMs(),
        [&job] { juce::Logger::writeToLog ("Waiting for the job \"" + job.getThreadName() + "\" to stop"); });
}

// A job's own destructor stops its thread only after the derived part, which its run() uses,
// is gone: the owner stops the threads first.
void stopAndDelete (juce::OwnedArray<Job>& jobs)
{
    // Every thread is signalled before the first wait, so that they wind down together: three that
    // need 2 s each take about 2 s, not 6.
    for (auto* job : jobs)
    {
        job->signalThreadShouldExit();
        job->notify();
    }

    for (auto* job : jobs)
        stopJob (*job);

    jobs.clear();
}
} // namespace

Job::ThreadWithQuasiModalProgressWindow (const juce::String& title, int timeout)
    : juce::Thread (title), timeoutMs (timeout)
{
    alertWindow = std::make_unique<juce::AlertWindow> (title, juce::String(), juce::MessageBoxIconType::NoIcon);
    alertWindow->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
}

Job::~ThreadWithQuasiModalProgressWindow()
{
    stopTimer();
    stopJob (*this);
    alertWindow = nullptr;
}

void Job::stopWithoutKilling (juce::Thread& t, int timeout, const std::function<void()>& onLongWait)
{
    t.signalThreadShouldExit();
    t.notify();

    // With a timeout of 6000, a thread that ends after 9 s causes one report at 6 s and the call
    // returns at 9 s; the caller is blocked throughout.
    if (t.waitForThreadToExit (timeout))
        return;

    if (onLongWait)
        onLongWait();

    t.waitForThreadToExit (-1);
}

bool Job::runThread()
{
    startThread (juce::Thread::Priority::normal);
    startTimer (100);
    copyMessageToWindow();
    return !cancelledByUser;
}

void Job::setMessage (const juce::String& newMessage)
{
    const juce::ScopedLock sl (messageLock);
    message = newMessage;
}

juce::String Job::getMessage() const
{
    const juce::ScopedLock sl (messageLock);
    return message;
}

void Job::copyMessageToWindow()
{
    const auto text = getMessage();

    // Compared first, so that an unchanged message does not make the window lay itself out again
    // on every tick.
    if (alertWindow != nullptr && windowMessage != text)
    {
        windowMessage = text;
        alertWindow->setMessage (text);
    }
}

void Job::timerCallback()
{
    if (isThreadRunning())
    {
        copyMessageToWindow();
        return;
    }

    stopTimer();
    stopWithoutKilling (*this, timeoutMs, {});
    cancelledByUser = false;
    // Has to stay last: the holder deletes this job inside the call, so no member may be touched
    // afterwards.
    threadComplete();
}

void Job::threadComplete()
{
    if (holder != nullptr)
        holder->jobFinished (this);
}

Job::OverlayTarget::~OverlayTarget()
{
    // From here on the holder's weak reference reads null, and a layer that is gone is skipped.
    masterReference.clear();
}

// The holder --------------------------------------------------------------------------------

using Holder = Job::Holder;

Holder::Listener::~Listener()
{
    masterReference.clear();
}

Holder::Holder() = default;

Holder::~Holder()
{
    windowDelayer.stopTimer();
    cancelPendingUpdate();
    stopAndDelete (jobs);
}

void Holder::addJob (std::unique_ptr<ThreadWithQuasiModalProgressWindow> job)
{
    if (job == nullptr)
        return;

    job->holder = this;
    jobs.add (job.release());

    // Only a job that finds the queue empty needs the trigger; those behind it are started by
    // jobFinished().
    if (jobs.size() == 1)
        triggerAsyncUpdate();
}

void Holder::setOverlay (OverlayTarget* newOverlay)
{
    overlay = newOverlay;

    // An editor opened while a job runs shows its window once the editor is laid out.
    if (newOverlay != nullptr && !jobs.isEmpty())
        showCurrentJobWindowAfter (100);
}

Job::OverlayTarget* Holder::getOverlay() const
{
    return overlay.get();
}

void Holder::addJobListener (Listener* l)
{
    if (l != nullptr && !listeners.contains (l))
        listeners.add (l);
}

void Holder::removeJobListener (Listener* l)
{
    listeners.removeAllInstancesOf (l);
}

void Holder::handleAsyncUpdate()
{
    auto* job = jobs.getFirst();

    if (job == nullptr)
        return;

    showCurrentJobWindow();

    if (job->isThreadRunning())
        job->setPriority (juce::Thread::Priority::normal);
    else
        job->runThread();
}

void Holder::showCurrentJobWindow()
{
    auto* o = getOverlay();
    auto* job = jobs.getFirst();

    if (o == nullptr || job == nullptr)
        return;

    // A window shown again (a delayed show after the start) is not counted twice.
    if (o->getDialog() != job->getAlertWindow())
    {
        // With three jobs queued at once the calls pass 3, 2 and 1. The layer only ever raises its
        // total, so that stays 3 and the progress goes 0, 1/3, 2/3.
        o->setTotalJobs (jobs.size());
        o->advanceJobCounter();
    }

    if (auto* window = job->getAlertWindow())
    {
        for (auto* c : window->getChildren())
        {
            if (auto* b = dynamic_cast<juce::TextButton*> (c))
            {
                // JUCE ignores a listener that is already registered, so showing the window again
                // does not make one click count twice.
                b->addListener (this);
                break;
            }
        }
    }

    o->setAlertWindow (job->getAlertWindow());
}

void Holder::showCurrentJobWindowAfter (int delayMs)
{
    windowDelayer.startTimer (juce::jmax (1, delayMs));
}

void Holder::WindowDelayer::timerCallback()
{
    stopTimer();
    holder.showCurrentJobWindow();
}

void Holder::jobFinished (ThreadWithQuasiModalProgressWindow* job)
{
    if (job == nullptr || job != jobs.getFirst())
        return;

    // Taken out and deleted before anyone is told, so listeners already see the next job as the
    // current one.
    std::unique_ptr<ThreadWithQuasiModalProgressWindow> done (jobs.removeAndReturn (0));
    stopJob (*done);
    done = nullptr;

    if (!jobs.isEmpty())
    {
        for (auto& l : listeners)
            if (auto* live = l.get())
                live->jobCompleted();

        triggerAsyncUpdate();
        return;
    }

    notifyQueueEmpty();

    if (auto* o = getOverlay())
        o->resetProgress();
}

void Holder::notifyQueueEmpty()
{
    for (auto& l : listeners)
        if (auto* live = l.get())
            live->allJobsCompleted();

    if (auto* o = getOverlay())
        o->setAlertWindow (nullptr);
}

void Holder::cancelAllJobs()
{
    windowDelayer.stopTimer();
    cancelPendingUpdate();
    // The layer lets go of the window here, before the jobs that own the windows are deleted
    // below.
    notifyQueueEmpty();

    if (auto* o = getOverlay())
        o->resetProgress();

    // Taken out of the queue first: a job's end must not find itself among the queued ones.
    juce::OwnedArray<ThreadWithQuasiModalProgressWindow> cancelled;
    cancelled.swapWith (jobs);
    stopAndDelete (cancelled);
}

void Holder::buttonClicked (juce::Button*)
{
    // The clicked button belongs to a job that is deleted in this call, so it must not be used
    // afterwards.
    cancelAllJobs();
}

} // namespace vezu
