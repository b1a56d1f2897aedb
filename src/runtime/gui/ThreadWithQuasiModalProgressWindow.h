// A long task that must not block the interface: a thread with an alert window of its own that
// the editor shows in a layer above the interface. The main controller is the holder: it queues
// the jobs, runs the first one and moves on to the next when it ends. The layer itself (the
// Overlay) is a component of the interface; the holder only knows what the OverlayTarget offers,
// so that the queue sits below the interface.
//
// Threads: the job body runs on its own thread; everything else on the message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class ThreadWithQuasiModalProgressWindow : public juce::Thread, public juce::Timer
{
public:
    class Holder;
    class Overlay;
    class OverlayTarget;

    /** The window gets the title, an empty message and a "Cancel" button. */
    explicit ThreadWithQuasiModalProgressWindow (const juce::String& title, int timeoutMs = 6000);

    /** Stops the thread (asking, never killing it) and deletes the window. By then a derived
        job's own part is gone, so its owner stops the thread first (the holder does). */
    ~ThreadWithQuasiModalProgressWindow() override;

    /** Message thread. Starts the thread and the timer that copies the message into the window;
        false when the user cancelled the job before. */
    bool runThread();

    /** Any thread; the window shows it at the next tick. */
    void setMessage (const juce::String& newMessage);
    juce::String getMessage() const;

    /** Message thread. The message the window shows. */
    const juce::String& getWindowMessage() const noexcept { return windowMessage; }

    juce::AlertWindow* getAlertWindow() const noexcept { return alertWindow.get(); }
    Holder* getHolder() const noexcept { return holder; }
    int getTimeoutMs() const noexcept { return timeoutMs; }

    /** Message thread, after the thread has ended: hands the end to the holder. */
    virtual void threadComplete();

    /** Asks the thread to exit and waits for it without limit; after timeoutMs the wait is
        reported through onLongWait (once). A thread is never killed: it may hold a lock or a file. */
    static void stopWithoutKilling (juce::Thread& t, int timeoutMs, const std::function<void()>& onLongWait);

private:
    friend class Holder;
    void timerCallback() override;
    void copyMessageToWindow();

    std::unique_ptr<juce::AlertWindow> alertWindow;
    juce::String message, windowMessage;
    juce::CriticalSection messageLock;
    const int timeoutMs;
    bool cancelledByUser = false;
    Holder* holder = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ThreadWithQuasiModalProgressWindow)
};

/** What the holder needs of the layer that shows the running job's window. */
class ThreadWithQuasiModalProgressWindow::OverlayTarget
{
public:
    virtual ~OverlayTarget();

    /** Shows the window (not owned) in the layer; null hides the layer. The progress window's
        own description names it setAlertWindow; the widgets' summary calls it setDialog. */
    virtual void setAlertWindow (juce::Component* dialog) = 0;
    virtual juce::Component* getDialog() const = 0;

    /** The total is raised to at least numJobs; progress = (started - 1) / total. */
    virtual void setTotalJobs (int numJobs) = 0;

    /** progress = started / total (0 without a total), then started + 1. */
    virtual void advanceJobCounter() = 0;

    /** Both counters and the progress back to 0. */
    virtual void resetProgress() = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (OverlayTarget)
};

class ThreadWithQuasiModalProgressWindow::Holder : public juce::Button::Listener, public juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener();

        /** A job ended and another one follows. */
        virtual void jobCompleted() = 0;

        /** The queue ran empty or was cancelled. */
        virtual void allJobsCompleted() = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    Holder();
    ~Holder() override;

    /** Message thread. Queues the job (owned); the first one of an empty queue starts at the
        next update. */
    void addJob (std::unique_ptr<ThreadWithQuasiModalProgressWindow> job);

    /** Message thread. The layer the running job's window is shown in (not owned); a job
        already running appears in it shortly after. */
    void setOverlay (OverlayTarget* newOverlay);
    OverlayTarget* getOverlay() const;

    void addJobListener (Listener* l);
    void removeJobListener (Listener* l);

    int getNumJobs() const noexcept { return jobs.size(); }
    ThreadWithQuasiModalProgressWindow* getCurrentJob() const noexcept { return jobs.getFirst(); }

    /** Message thread. Removes and deletes the first job, then starts the next one or reports
        the empty queue. */
    void jobFinished (ThreadWithQuasiModalProgressWindow* job);

    /** Message thread. Reports the empty queue, resets the layer and deletes every job. */
    void cancelAllJobs();

    /** Message thread. Shows the first job's window in the layer and counts it. */
    void showCurrentJobWindow();

    /** Message thread. Shows the first job's window once, after the delay (a later call
        restarts the delay). */
    void showCurrentJobWindowAfter (int delayMs);
    bool isWindowDelayPending() const noexcept { return windowDelayer.isTimerRunning(); }

    /** The running job window's button cancels everything. */
    void buttonClicked (juce::Button*) override;

    void handleAsyncUpdate() override;

private:
    class WindowDelayer : public juce::Timer
    {
    public:
        explicit WindowDelayer (Holder& h) : holder (h) {}
        void timerCallback() override;

    private:
        Holder& holder;
    };

    void notifyQueueEmpty();

    juce::OwnedArray<ThreadWithQuasiModalProgressWindow> jobs;
    WindowDelayer windowDelayer{ *this };
    juce::WeakReference<OverlayTarget> overlay;
    juce::Array<juce::WeakReference<Listener>> listeners;

    JUCE_DECLARE_NON_COPYABLE (Holder)
};

} // namespace vezu
