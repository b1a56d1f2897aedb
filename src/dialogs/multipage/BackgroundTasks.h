// The actions of a multipage dialog page whose work runs as a job on the state's "Tasks" thread:
// a row of label, progress bar, retry and stop buttons, and the job that runs the work,
// reports its error (with the retry button) or marks the element finished.
//
// Threads: the elements live on the message thread; the work functions run on the job thread.
// Whatever the job reads or writes of the dialog (its elements, the global state, the undo
// manager behind it) it touches with the message thread held (callWithMessageThreadHeld); the
// work itself reads the job's own snapshot of the description.
#pragma once

#include "dialogs/multipage/Actions.h"
#include "dialogs/multipage/State.h"

namespace vezu::multipage::factory
{

class BackgroundTask : public Action, private juce::Timer
{
public:
    struct WaitJob : public State::Job
    {
        using Ptr = juce::ReferenceCountedObjectPtr<WaitJob>;
        using WorkFunction = std::function<juce::Result (WaitJob&)>;

        WaitJob (State& s, const juce::var& infoObject) : State::Job (s, infoObject) {}

        juce::Result run() override;

        /** Marks the job failed, logs the text, shows it on every dialog; a failure with the text. */
        juce::Result reportError (const juce::String& text);

        /** The element of this job in the state's first dialog, or null. Only with the message
            thread held. */
        BackgroundTask* getTask() const;

        /** The property of the snapshot the work reads. */
        juce::var getProperty (const juce::Identifier& id) const { return properties[id]; }

        /** The property's text with every "$name" replaced from the global state. The task's own
            description names it so; the dialogs' summary calls it getPropertyWithVariables. */
        juce::String getPropertyString (const juce::Identifier& id) const;

        /** Stores the value in the global state under the description's "ID" (nothing for an
            empty one). The task's own description names it so; the dialogs' summary calls it
            writeResultToState. */
        void writeResult (const juce::var& value);

        /** The URL "Source" names, or an empty one when it is no web address. */
        juce::URL getURL() const;

        bool shouldExit() const { return state.threadShouldExit(); }

        /** Waits on the job thread's event, which an exit request wakes. */
        void waitMs (int ms) const { state.wait (ms); }

        /** Runs f at once on the message thread, else under the message manager lock; false when
            the job thread was asked to exit before the lock was gained. */
        static bool callWithMessageThreadHeld (const std::function<void()>& f);

        std::atomic<bool> failed{ false };
        WorkFunction workFunction;

        /** The copy of the description the work reads (taken with the message thread held). */
        juce::var properties;
    };

    BackgroundTask (Dialog& dialog, int width, const juce::var& description);
    ~BackgroundTask() override;

    /** The creator of each task type; an empty function for other names. */
    static PageInfo::CreateFunction getBuiltInCreator (const juce::Identifier& type);

    void postInit() override;
    bool isPendingOnSubmit() const override;
    void setActive (bool shouldBeActive) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void retry();
    void stop();

    /** Shows the retry or the stop button (or neither) and lays out again. */
    void showButtons (bool retryShown, bool stopShown);

    WaitJob::Ptr getJob() const { return job; }
    bool isFinished() const noexcept { return finished.load(); }
    bool isActive() const noexcept { return active; }

    juce::ProgressBar& getProgressBar() noexcept { return *progressBar; }
    VezuShapeButton& getRetryButton() noexcept { return retryButton; }
    VezuShapeButton& getStopButton() noexcept { return stopButton; }

    /** The text the progress bar shows in place of its percentage. */
    const juce::String& getProgressText() const noexcept { return progressText; }

private:
    friend struct WaitJob;

    void timerCallback() override;
    void setProgressText (const juce::String& text);
    int indexOfItem (juce::Component& c) const;

    WaitJob::Ptr job;
    bool active = true;
    juce::String labelText;
    juce::Component* label = nullptr;

    // The bar polls a plain double on the message thread; the timer copies the job's value in.
    double shownProgress = 0.0;
    std::unique_ptr<juce::ProgressBar> progressBar;
    juce::String progressText;
    VezuShapeButton retryButton;
    VezuShapeButton stopButton;
    std::atomic<bool> finished{ false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (BackgroundTask)
};

class DummyWait : public BackgroundTask
{
public:
    DummyWait (Dialog& dialog, int width, const juce::var& description);
    juce::String getDescription() const override { return "Dummy Wait"; }
};

class LambdaTask : public BackgroundTask
{
public:
    LambdaTask (Dialog& dialog, int width, const juce::var& description);
    juce::String getDescription() const override { return "Lambda Task"; }
};

/** Runs its child actions in order on the job thread. */
class CoallascatedTask : public BackgroundTask
{
public:
    CoallascatedTask (Dialog& dialog, int width, const juce::var& description);
    ~CoallascatedTask() override;
    juce::String getDescription() const override { return "CoallascatedTask"; }

    const std::vector<std::unique_ptr<Action>>& getChildActions() const { return childActions; }

private:
    std::vector<std::unique_ptr<Action>> childActions;
};

class DownloadTask : public BackgroundTask
{
public:
    DownloadTask (Dialog& dialog, int width, const juce::var& description);
    juce::String getDescription() const override { return "Download Task"; }

    /** 512kB, 3MB. */
    static juce::String formatSize (juce::int64 bytes);
};

class HttpRequest : public BackgroundTask
{
public:
    HttpRequest (Dialog& dialog, int width, const juce::var& description);
    juce::String getDescription() const override { return "HttpRequest"; }

    /** Larger answers are refused: a service's answer to a request is a small document. */
    static constexpr juce::int64 maxAnswerBytes = (juce::int64) 16 << 20;
};

/** Extracts a zip file or an archive asset; every entry must stay inside the target folder. */
class UnzipTask : public BackgroundTask
{
public:
    UnzipTask (Dialog& dialog, int width, const juce::var& description);
    juce::String getDescription() const override { return "Unzip Action"; }

    /** Replaces the ".flac" file by a ".wav" one; false (the file kept) when it can't. */
    static bool convertFlacToWav (const juce::File& flacFile);
};

class ZevuDecoder : public BackgroundTask
{
public:
    ZevuDecoder (Dialog& dialog, int width, const juce::var& description);
    juce::String getDescription() const override { return "ZEVU Decoder"; }
};

class CopyAsset : public BackgroundTask
{
public:
    CopyAsset (Dialog& dialog, int width, const juce::var& description);
    juce::String getDescription() const override { return "CopyAsset"; }
};

class CopySiblingFile : public BackgroundTask
{
public:
    CopySiblingFile (Dialog& dialog, int width, const juce::var& description);
    juce::String getDescription() const override { return "CopySiblingFile"; }
};

/** Runs "Code" as a program and its arguments (no shell); fails with the output on an exit code
    other than 0. */
class CommandLineTask : public BackgroundTask
{
public:
    CommandLineTask (Dialog& dialog, int width, const juce::var& description);
    juce::String getDescription() const override { return "CommandLineTask"; }
};

} // namespace vezu::multipage::factory
