// The "BackgroundTask" object of Engine.createBackgroundTask: a thread of its own that runs a
// script function (which polls shouldAbort and reports progress and a status text) or an external
// process whose output lines go to a script function, plus a call on the sample-loading thread
// with the voices killed.
//
// Design: a stop asks the thread to exit, moves the engine's deadline on and waits for the run to
// end; it never terminates the thread, which may be inside the interpreter. A run holds a counted
// reference to its task, so a task no script holds any more lives until its run has ended (it is
// then deleted on the message thread, never on its own thread).
#pragma once

#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace vezu::ScriptingObjects
{

class ScriptBackgroundTask final : public ConstScriptingObject, public juce::Thread
{
public:
    /** The exit codes the log function gets for a command that cannot start, and for an abort:
        negative, because 0 would tell the script the command ran and succeeded. */
    static constexpr int exitCodeNotStarted = -1;
    static constexpr int exitCodeAborted = -2;

    ScriptBackgroundTask (JavascriptProcessor* p, const juce::String& name);
    ~ScriptBackgroundTask() override;

    VEZU_SCRIPT_OBJECT_TYPE (ScriptBackgroundTask)
    bool objectExists() const override { return true; }

    // Script methods (the scripting thread, or wherever the script runs) --------------------------

    /** Asks the thread to exit; blocking (from another thread) also waits for the run to end. */
    void sendAbortSignal (bool blockUntilStopped);

    /** Whether the thread was asked to exit; moves the engine's deadline on while not. */
    bool shouldAbort();

    void setTaskProperty (const juce::Identifier& key, const juce::var& value);
    juce::var getTaskProperty (const juce::Identifier& key) const;

    /** Starts the command on the task's thread; each output line goes to logFunction (task,
        false, line), the end to (task, true, exit code), -1 when the command cannot start and -2
        after an abort. */
    void runProcess (const juce::var& command, const juce::var& args, const juce::var& logFunction);

    void setFinishCallback (const juce::var& f);
    void callOnBackgroundThread (const juce::var& f);

    /** True when f ran at once, false when it was handed to the sample-loading thread (or is no
        function). */
    bool killVoicesAndCall (const juce::var& f);

    double getProgress() const noexcept { return progress.load(); }
    void setProgress (double p);
    void setTimeOut (int ms) noexcept { timeOut.store (ms); }
    int getTimeOut() const noexcept { return timeOut.load(); }
    void setStatusMessage (const juce::String& m);
    juce::String getStatusMessage() const;
    void setForwardStatusToLoadingThread (bool shouldForward) noexcept { forwardToLoadingThread.store (shouldForward); }

    /** The argument list of runProcess: the command, then each array element, or the text split
        at blanks (with " and ' quoting); empty entries dropped, every entry trimmed. */
    static juce::StringArray buildArgumentList (const juce::var& command, const juce::var& args);

    /** The names of the processor's tasks whose run has started and not ended. Any thread. */
    static juce::StringArray getRunningTaskNames (const JavascriptProcessor* p);

    /** The task viewer, made by the factory the interface installs (none without it). */
    juce::Component* createDebugPopupComponent (juce::Component* parent) override;

    class TaskViewer;
    using ViewerFactory = std::function<juce::Component*(ScriptBackgroundTask*)>;
    static void setViewerFactory (ViewerFactory f);

private:
    struct ProcessJob
    {
        juce::StringArray arguments;
        WeakCallbackHolder logFunction{ nullptr, nullptr, juce::var(), 3 };
    };

    void run() override;
    void runProcessJob (ProcessJob& job);

    /** Asks the thread to exit, moves the deadline on (or, when the engine ends, cuts it short)
        and waits for the end (not from the task's own thread). */
    void stopRun (bool engineEnds = false);

    /** Starts the thread, holding a reference to the task until the run ends. */
    void startRun();

    /** Counts the run among the running ones (or no longer, at its end). */
    void setRunListed (bool shouldBeListed);

    void callFinishCallback (bool isFinished, bool wasCancelled);
    void extendEngineDeadline();

    std::atomic<bool> forwardToLoadingThread{ false };
    std::atomic<double> progress{ 0.0 };
    juce::String statusMessage;
    std::atomic<int> timeOut{ 500 };
    mutable SimpleReadWriteLock lock;
    juce::NamedValueSet properties;

    // The functions are set by script calls while no run is active and read by the run.
    std::mutex functionMutex;
    WeakCallbackHolder currentTask;
    WeakCallbackHolder finishCallback;
    std::unique_ptr<ProcessJob> processJob;

    juce::WeakReference<JavascriptProcessor> processor;
    juce::WeakReference<VezuJavascriptEngine> engine; // the one the functions live in

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptBackgroundTask)
};

} // namespace vezu::ScriptingObjects
