#include "scripting/api/engine/ScriptBackgroundTask.h"

#include "control/ModuleHost.h"
#include "engine/SampleManager.h"
#include "runtime/threading/InstalledFunction.h"
#include "runtime/threading/PipedProcess.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingObjects
{

namespace
{
using Task = ScriptBackgroundTask;
using V = const juce::var&;

Task& self (ApiClass* o)
{
    return *static_cast<Task*> (o);
}

MainController* mainControllerOf (JavascriptProcessor* p)
{
    return p != nullptr ? p->getScriptMainController() : nullptr;
}

constexpr auto taskPriority = juce::Thread::Priority::high;

/** The tasks whose run has started and not ended, of every processor. */
struct RunningBackgroundTasks
{
    juce::CriticalSection lock;
    juce::Array<const Task*> tasks;
};

RunningBackgroundTasks& runningBackgroundTasks()
{
    static RunningBackgroundTasks running;
    return running;
}

// The process loop's pause after each pass, and the further pause after each line it delivers.
constexpr int processPassPauseMs = 1;
constexpr int processLinePauseMs = 10;
} // namespace

ScriptBackgroundTask::ScriptBackgroundTask (JavascriptProcessor* p, const juce::String& name)
    : ConstScriptingObject (p, 0), juce::Thread (name), currentTask (p, nullptr, juce::var(), 1),
      finishCallback (p, nullptr, juce::var(), 2), processor (p), engine (p != nullptr ? p->getScriptEngine() : nullptr)
{
    addFunction1 ("sendAbortSignal",
                  [] (ApiClass* o, V block)
                  {
                      self (o).sendAbortSignal ((bool) block);
                      return juce::var::undefined();
                  });
    addFunction0 ("shouldAbort", [] (ApiClass* o) { return juce::var (self (o).shouldAbort()); });
    addFunction2 ("setProperty",
                  [] (ApiClass* o, V key, V value)
                  {
                      self (o).setTaskProperty (juce::Identifier (key.toString()), value);
                      return juce::var::undefined();
                  });
    addFunction1 ("getProperty",
                  [] (ApiClass* o, V key) { return self (o).getTaskProperty (juce::Identifier (key.toString())); });
    addFunction3 ("runProcess",
                  [] (ApiClass* o, V command, V args, V logFunction)
                  {
                      self (o).runProcess (command, args, logFunction);
                      return juce::var::undefined();
                  });
    addFunction1 ("setFinishCallback",
                  [] (ApiClass* o, V f)
                  {
                      self (o).setFinishCallback (f);
                      return juce::var::undefined();
                  });
    addFunction1 ("callOnBackgroundThread",
                  [] (ApiClass* o, V f)
                  {
                      self (o).callOnBackgroundThread (f);
                      return juce::var::undefined();
                  });
    addFunction1 ("killVoicesAndCall", [] (ApiClass* o, V f) { return juce::var (self (o).killVoicesAndCall (f)); });
    addFunction0 ("getProgress", [] (ApiClass* o) { return juce::var (self (o).getProgress()); });
    addFunction1 ("setProgress",
                  [] (ApiClass* o, V p)
                  {
                      self (o).setProgress ((double) p);
                      return juce::var::undefined();
                  });
    addFunction1 ("setTimeOut",
                  [] (ApiClass* o, V ms)
                  {
                      self (o).setTimeOut ((int) ms);
                      return juce::var::undefined();
                  });
    addFunction1 ("setStatusMessage",
                  [] (ApiClass* o, V m)
                  {
                      self (o).setStatusMessage (m.toString());
                      return juce::var::undefined();
                  });
    addFunction0 ("getStatusMessage", [] (ApiClass* o) { return juce::var (self (o).getStatusMessage()); });
    addFunction1 ("setForwardStatusToLoadingThread",
                  [] (ApiClass* o, V b)
                  {
                      self (o).setForwardStatusToLoadingThread ((bool) b);
                      return juce::var::undefined();
                  });

    // A recompilation or an abort ends the engine the functions live in: the run ends first.
    if (p != nullptr)
        p->getAbortBroadcaster().addListener (
            this, [] (ScriptBackgroundTask& t, bool) { t.stopRun (true); }, false);
}

ScriptBackgroundTask::~ScriptBackgroundTask()
{
    if (auto* p = processor.get())
        p->getAbortBroadcaster().removeListener (this);

    // A run holds a reference, so no run is active here; the thread may still be leaving.
    stopRun();

    const std::lock_guard<std::mutex> sl (functionMutex);
    processJob = nullptr;
    currentTask.clear();
    finishCallback.clear();
    masterReference.clear();
}

//==============================================================================
void ScriptBackgroundTask::sendAbortSignal (bool blockUntilStopped)
{
    if (!isThreadRunning())
        return;

    if (!blockUntilStopped || getCurrentThreadId() == getThreadId())
    {
        signalThreadShouldExit();
        notify();
        return;
    }

    stopRun();
}

bool ScriptBackgroundTask::shouldAbort()
{
    // Once asked to exit the deadline stays: a function that ignores the answer ends by the
    // engine's time limit instead of holding a stop off for ever.
    if (threadShouldExit())
        return true;

    if (engine.get() == nullptr)
    {
        signalThreadShouldExit();
        return true;
    }

    extendEngineDeadline();
    return threadShouldExit();
}

void ScriptBackgroundTask::extendEngineDeadline()
{
    if (auto* e = engine.get())
        e->extendTimeout (timeOut.load() + 10);
}

void ScriptBackgroundTask::stopRun (bool engineEnds)
{
    if (!isThreadRunning())
        return;

    signalThreadShouldExit();
    notify();

    if (getCurrentThreadId() == getThreadId())
        return;

    // An engine that goes away after this call ends its code on the task's thread at its next
    // check; otherwise that code gets time to finish.
    if (!engineEnds)
        extendEngineDeadline();
    else if (auto* e = engine.get())
        e->extendTimeout (-24 * 3600 * 1000);

    // No forced end after the time-out: killing a thread inside the interpreter leaves its
    // locks held and its objects half-written, which hangs or crashes the host later. The
    // engine's own deadline ends code that ignores shouldAbort().
    waitForThreadToExit (-1);
}

void ScriptBackgroundTask::startRun()
{
    if (isThreadRunning())
        return;

    // Released at the end of run(); taken here, where the caller still holds the task.
    incReferenceCount();
    setRunListed (true);

    if (!startThread (taskPriority))
    {
        setRunListed (false);
        decReferenceCountWithoutDeleting();
    }
}

void ScriptBackgroundTask::setRunListed (bool shouldBeListed)
{
    auto& running = runningBackgroundTasks();
    const juce::ScopedLock sl (running.lock);

    if (shouldBeListed)
        running.tasks.addIfNotAlreadyThere (this);
    else
        running.tasks.removeFirstMatchingValue (this);
}

juce::StringArray ScriptBackgroundTask::getRunningTaskNames (const JavascriptProcessor* p)
{
    auto& running = runningBackgroundTasks();
    const juce::ScopedLock sl (running.lock);
    juce::StringArray names;

    for (auto* t : running.tasks)
        if (t->processor.get() == p)
            names.add (t->getThreadName());

    return names;
}

//==============================================================================
void ScriptBackgroundTask::setTaskProperty (const juce::Identifier& key, const juce::var& value)
{
    SimpleReadWriteLock::ScopedWriteLock sl (lock);
    properties.set (key, value);
}

juce::var ScriptBackgroundTask::getTaskProperty (const juce::Identifier& key) const
{
    if (lock.writeAccessIsLockedByCurrentThread())
        return properties[key];

    SimpleReadWriteLock::ScopedReadLock sl (lock);
    return properties[key];
}

void ScriptBackgroundTask::setProgress (double p)
{
    progress.store (juce::jlimit (0.0, 1.0, p));

    if (forwardToLoadingThread.load())
        if (auto* mc = mainControllerOf (getScriptProcessor()))
            hostOf (mc)->getSampleManager().setPreloadProgress (p);
}

void ScriptBackgroundTask::setStatusMessage (const juce::String& m)
{
    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        statusMessage = m;
    }

    if (forwardToLoadingThread.load())
        if (auto* mc = mainControllerOf (getScriptProcessor()))
            hostOf (mc)->getSampleManager().setPreloadMessage (m);
}

juce::String ScriptBackgroundTask::getStatusMessage() const
{
    if (lock.writeAccessIsLockedByCurrentThread())
        return statusMessage;

    SimpleReadWriteLock::ScopedReadLock sl (lock);
    return statusMessage;
}

//==============================================================================
void ScriptBackgroundTask::setFinishCallback (const juce::var& f)
{
    WeakCallbackHolder holder (getScriptProcessor(), this, f, 2);

    if (!holder.isValid())
        return;

    holder.incRefCount();
    holder.setThisObject (this);
    holder.addAsSource (this, "onTaskFinished");

    const std::lock_guard<std::mutex> sl (functionMutex);
    finishCallback = std::move (holder);
}

void ScriptBackgroundTask::callFinishCallback (bool isFinished, bool wasCancelled)
{
    // Called on a copy, outside the mutex: the call may run the function at once under the
    // script lock, which a script holds while it sets the callback.
    auto f = [this]
    {
        const std::lock_guard<std::mutex> sl (functionMutex);
        return WeakCallbackHolder (finishCallback);
    }();

    if (!f.isValid())
        return;

    juce::var args[2] = { isFinished, wasCancelled };
    f.callWithArgs (args, 2);
}

void ScriptBackgroundTask::callOnBackgroundThread (const juce::var& f)
{
    WeakCallbackHolder holder (getScriptProcessor(), this, f, 1);

    // A new run cannot start from the running one's own thread.
    if (!holder.isValid() || (isThreadRunning() && getCurrentThreadId() == getThreadId()))
        return;

    holder.incRefCount();
    holder.setThisObject (this);
    holder.addAsSource (this, "backgroundFunction");

    callFinishCallback (false, false);
    stopRun();

    {
        const std::lock_guard<std::mutex> sl (functionMutex);
        processJob = nullptr;
        currentTask = std::move (holder);
    }

    startRun();
}

juce::StringArray ScriptBackgroundTask::buildArgumentList (const juce::var& command, const juce::var& args)
{
    juce::StringArray list;
    list.add (command.toString());

    if (auto* a = args.getArray())
    {
        for (const auto& v : *a)
            list.add (v.toString());
    }
    else if (args.isString())
    {
        juce::StringArray split;
        split.addTokens (args.toString(), " ", "\"'");

        // The quote characters only group: they are no part of the argument.
        for (auto& s : split)
            s = s.trim().unquoted();

        list.addArray (split);
    }

    juce::StringArray cleaned;

    for (const auto& s : list)
        if (s.trim().isNotEmpty())
            cleaned.add (s.trim());

    return cleaned;
}

void ScriptBackgroundTask::runProcess (const juce::var& command, const juce::var& args, const juce::var& logFunction)
{
    WeakCallbackHolder holder (getScriptProcessor(), this, logFunction, 3);

    if (!holder.isValid() || (isThreadRunning() && getCurrentThreadId() == getThreadId()))
        return;

    holder.incRefCount();
    holder.setThisObject (this);

    callFinishCallback (false, false);
    stopRun();

    auto job = std::make_unique<ProcessJob>();
    job->arguments = buildArgumentList (command, args);
    job->logFunction = std::move (holder);

    {
        const std::lock_guard<std::mutex> sl (functionMutex);
        currentTask.clear();
        processJob = std::move (job);
    }

    startRun();
}

bool ScriptBackgroundTask::killVoicesAndCall (const juce::var& f)
{
    WeakCallbackHolder holder (getScriptProcessor(), this, f, 0);
    auto* p = getScriptProcessor();
    auto* mc = mainControllerOf (p);

    if (!holder.isValid() || mc == nullptr)
        return false;

    holder.incRefCount();
    holder.setThisObject (this);
    holder.addAsSource (this, "backgroundFunction");
    stopRun();

    {
        const std::lock_guard<std::mutex> sl (functionMutex);
        currentTask = std::move (holder);
    }

    const juce::WeakReference<ScriptBackgroundTask> weakThis (this);

    auto call = [weakThis] (Processor*)
    {
        if (auto* t = weakThis.get())
        {
            WeakCallbackHolder function (nullptr, nullptr, juce::var(), 0);

            {
                const std::lock_guard<std::mutex> sl (t->functionMutex);
                function = t->currentTask;
                t->currentTask.clear();
            }

            function.callSyncWithArgs (nullptr, 0);
        }

        return SafeFunctionCall::OK;
    };

    return hostOf (mc)->killVoicesAndCall (p->getScriptModule(), call, KillStateTypes::SampleLoadingThread);
}

//==============================================================================
void ScriptBackgroundTask::run()
{
    {
        std::unique_ptr<ProcessJob> job;
        WeakCallbackHolder function (nullptr, nullptr, juce::var(), 1);

        {
            const std::lock_guard<std::mutex> sl (functionMutex);
            job = std::move (processJob);
            function = currentTask;
        }

        if (job != nullptr || function.isValid())
        {
            auto* mc = mainControllerOf (getScriptProcessor());
            const auto forward = forwardToLoadingThread.load() && mc != nullptr;

            if (forward)
                hostOf (mc)->getSampleManager().setPreloadPending();

            if (job != nullptr)
            {
                runProcessJob (*job);
            }
            else
            {
                const juce::var argument (this);
                function.callSyncWithArgs (&argument, 1);
            }

            {
                const std::lock_guard<std::mutex> sl (functionMutex);
                currentTask.clear();
            }

            if (forward)
                hostOf (mc)->getSampleManager().clearPreloadPending();
        }

        callFinishCallback (true, threadShouldExit());
    }

    setRunListed (false);

    // The last reference may be this one: the task is then deleted on the message thread, whose
    // destructor waits for this thread to be gone.
    if (decReferenceCountWithoutDeleting())
        if (!juce::MessageManager::callAsync ([this] { delete this; }))
            jassertfalse; // no message thread any more: the task stays
}

void ScriptBackgroundTask::runProcessJob (ProcessJob& job)
{
    if (job.arguments.isEmpty())
        return;

    const juce::var task (this);
    auto log = [&] (bool finished, const juce::var& value)
    {
        juce::var args[3] = { task, finished, value };
        job.logFunction.callSyncWithArgs (args, 3);
    };

    PipedProcess process;

    if (!process.start (job.arguments))
    {
        log (true, exitCodeNotStarted);
        return;
    }

    juce::MemoryBlock line;
    bool aborted = false;

    const auto lineText = [&line]
    { return juce::String::fromUTF8 (static_cast<const char*> (line.getData()), (int) line.getSize()); };

    // A byte per pass and a pause after each line: a process that writes fast is read at a
    // bounded rate, and the loop never spins.
    while (process.isRunning())
    {
        if (shouldAbort())
        {
            process.kill();
            aborted = true;
            break;
        }

        if (process.readAvailable (line, 1) > 0)
        {
            const auto last = static_cast<const char*> (line.getData())[line.getSize() - 1];

            if (last == '\n' || last == '\r')
            {
                // A line that is only blanks is dropped; a delivered one keeps its line end.
                if (const auto text = lineText(); text.trim().isNotEmpty())
                    log (false, text);

                line.reset();
                wait (processLinePauseMs);
            }
        }

        wait (processPassPauseMs);
    }

    // What the process wrote last, in one call (it may hold several lines). A process group that
    // keeps writing after its leader ended is not read for ever.
    for (int i = 0; i < 64; ++i)
        if (process.readAvailable (line) <= 0)
            break;

    if (line.getSize() > 0)
        log (false, lineText());

    log (true, aborted ? exitCodeAborted : process.getExitCode());
}

void ScriptBackgroundTask::setViewerFactory (ViewerFactory f)
{
    InstalledFunction<ScriptBackgroundTask, ViewerFactory>::install (std::move (f));
}

juce::Component* ScriptBackgroundTask::createDebugPopupComponent (juce::Component*)
{
    const auto f = InstalledFunction<ScriptBackgroundTask, ViewerFactory>::get();
    return f != nullptr ? f (this) : nullptr;
}

} // namespace vezu::ScriptingObjects
