// A dialog that runs a task on a worker thread: "OK" starts it, "Cancel" stops it and closes the
// dialog, status messages from the task appear in its "Status" field and the completion handler
// runs on the message thread. Derived classes add their controls, then the basic ones.
//
// Threads: message thread, except run() (worker), showStatusMessage(), threadShouldExit() and
// the progress value (any thread; the bar shows a copy the message thread takes on a timer).
#pragma once

#include "ui/modal/QuasiModalComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace vezu
{

class DialogWindowWithBackgroundThread : public juce::AlertWindow,
                                         public juce::Button::Listener,
                                         public QuasiModalComponent,
                                         public juce::AsyncUpdater,
                                         private juce::Timer
{
public:
    class LoadingThread;
    class AdditionalRow;

    explicit DialogWindowWithBackgroundThread (const juce::String& title);

    /** A running worker is asked to stop and waited for, however long it takes. */
    ~DialogWindowWithBackgroundThread() override;

    /** The task: on the worker thread, or on the message thread when runsSynchronous. */
    virtual void run() = 0;

    /** Message thread, after the task. */
    virtual void threadFinished() = 0;

    /** A button other than "OK" and "Cancel" was pressed. */
    virtual void resultButtonClicked (const juce::String& /*name*/) {}

    /** Asked at "OK": the task starts only on true. */
    virtual bool checkConditionsBeforeStartingThread() { return true; }

    /** The "Status" field, the progress bar, "OK" (when asked for) and "Cancel". Call it after
        adding the own controls. */
    void addBasicComponents (bool addOkButton = true);

    /** Any thread. Shows the message in the "Status" field; gives up when the worker is asked
        to exit before the message manager is free. */
    void showStatusMessage (const juce::String& message);

    /** Stops an old worker, then starts a new one. */
    void runThread();

    /** Asks the worker to exit and waits for it (the timeout only decides when the wait is
        reported on the console), then deletes it. */
    void stopThread();

    /** Asks the worker to exit and returns at once; its end then only deletes it. */
    void signalThreadShouldExit();

    /** The task, the completion handler and closing, on the calling thread. */
    void runSynchronous();

    /** For the task to poll: true once the worker was asked to exit. */
    bool threadShouldExit() const;

    /** Any thread. */
    void setProgress (double newProgress) noexcept { progress.store (newProgress); }
    std::atomic<double>& getProgressCounter() noexcept { return progress; }
    /** Any thread: how long a stop waits for the task; -1 waits as long as it takes. */
    void setTimeoutMs (int ms) noexcept;
    int getTimeoutMs() const noexcept;
    juce::Thread* getCurrentThread() const noexcept;

    /** The child button with this component name, or null. */
    juce::Button* getButton (const juce::String& name) const;

    void buttonClicked (juce::Button* b) override;

    /** Every status message also goes here; by default nowhere further. */
    std::function<void (const juce::String&)> logFunction;

    /** Run on the message thread after the completion handler. */
    std::function<void()> finishCallback;

    bool destroyWhenFinished = true;
    bool runsSynchronous = false;

protected:
    /** Message thread, on the bars' timer: copies what the worker wrote into what they show. */
    virtual void updateShownProgress() { shownProgress = progress.load(); }

private:
    void handleAsyncUpdate() override;
    void timerCallback() override { updateShownProgress(); }
    void waitForWorker();

    std::atomic<double> progress{ 0.0 };
    double shownProgress = 0.0; // read by the progress bar on the message thread
    std::unique_ptr<juce::LookAndFeel> laf;
    bool recursion = false;
    bool cancelled = false;
    std::atomic<int> timeoutMs{ 6000 }; // the task sets it while the message thread may stop it
    std::unique_ptr<LoadingThread> thread;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DialogWindowWithBackgroundThread)
    JUCE_DECLARE_NON_COPYABLE (DialogWindowWithBackgroundThread)
};

class DialogWindowWithBackgroundThread::LoadingThread : public juce::Thread
{
public:
    explicit LoadingThread (DialogWindowWithBackgroundThread& d) : juce::Thread (d.getName()), dialog (d) {}

    void run() override;

private:
    DialogWindowWithBackgroundThread& dialog;
};

/** A row of controls side by side, each in a column with an optional name above it. Presses of
    its buttons go to the dialog's button handler. */
class DialogWindowWithBackgroundThread::AdditionalRow : public juce::Component, public juce::Button::Listener
{
public:
    class Column;

    explicit AdditionalRow (DialogWindowWithBackgroundThread* parent);
    ~AdditionalRow() override;

    /** Takes the component (a button reports to the row); a width of 0 or less shares the
        free space with the other flexible columns. */
    void addComponent (juce::Component* c, int width = 0, const juce::String& name = {});

    Column* getColumn (int index) const noexcept { return columns[index]; }

    void buttonClicked (juce::Button* b) override;
    void resized() override;

private:
    juce::OwnedArray<Column> columns;
    DialogWindowWithBackgroundThread* parent;
};

class DialogWindowWithBackgroundThread::AdditionalRow::Column : public juce::Component, public juce::Button::Listener
{
public:
    Column (juce::Component* content, const juce::String& name, int width);
    ~Column() override;

    void buttonClicked (juce::Button*) override {}
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Component* getContent() const noexcept { return content.get(); }
    juce::Button* getHelpButton() const noexcept { return helpButton.get(); }
    int getFixedWidth() const noexcept { return width; }

private:
    friend class AdditionalRow;
    std::unique_ptr<juce::Component> content;
    std::unique_ptr<juce::Button> helpButton;
    juce::String name;
    int width;
};

} // namespace vezu
