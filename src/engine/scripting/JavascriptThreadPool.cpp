/*
 * Decides where and when script work runs: addJob executes a job at once on the caller's thread or
 * queues it, depending on that thread, the job's type and whether audio runs. The pool's thread
 * works in passes: compilations, high-priority callbacks, low-priority callbacks, then repaints.
 * Both ways meet in execute, which holds the "ScriptLock", checks that the target still exists and
 * records it in runningTarget so that a stop can abort it. Queued compilations also wait for the
 * audio to stop rendering. A breakpoint blocks its thread inside BreakpointSleeper, which still
 * works on queued compilations but refuses callbacks.
 */
#include "engine/scripting/JavascriptThreadPool.h"
#include "control/ModuleHost.h"
#include "engine/CodeHandler.h"
#include "engine/scripting/GlobalServer.h"

namespace vezu
{

using KSH = KillStateHandler;
using Pool = JavascriptThreadPool;

// Deferred repaint targets --------------------------------------------------------------------

DeferredRepaintTarget::DeferredRepaintTarget()
{
    // Made now, so that a repaint requested on the audio thread does not allocate the master.
    juce::WeakReference<DeferredRepaintTarget> warmUp (this);
    juce::ignoreUnused (warmUp);
}

// The paint queue holds weak references, so a target may go while it is still queued: its entry
// then resolves to null and runDeferredPaints skips it.
DeferredRepaintTarget::~DeferredRepaintTarget()
{
    masterReference.clear();
}

// Task ----------------------------------------------------------------------------------------

Pool::Task::Task (Type t, ScriptJobTarget* jobTarget, Function f)
    : type (t), target (jobTarget), hadTarget (jobTarget != nullptr), function (std::move (f))
{
}

// Wraps a module function as a script job. The lambda captures the raw module pointer, so it may
// be called only after isTargetGone() has said no under the "ScriptLock", as execute does.
// moduleTarget stays null for a module that is no ScriptJobTarget; an empty f leaves function
// empty.
Pool::Task::Task (Type t, EngineModule* m, const SafeFunctionCall::Function& f)
    : type (t), module (m), moduleTarget (dynamic_cast<ScriptJobTarget*> (m)), hadModule (m != nullptr)
{
    if (f)
    {
        function = [m, f] (JavascriptProcessor*)
        {
            const auto status = f (m->getProcessor());

            // OK is the one status that counts as success; any other becomes a failed result,
            // which execute reports to the target if there is one.
            if (status == SafeFunctionCall::OK)
                return juce::Result::ok();

            return juce::Result::fail ("The module task was not carried out");
        };
    }
}

// hadTarget and hadModule remember what the task was made with, so a null weak reference means
// "deleted since", not "never given". A target that still exists but is detached, or a module
// waiting for deletion, counts as gone too.
bool Pool::Task::isTargetGone() const noexcept
{
    if (hadTarget)
    {
        auto* t = target.get();
        return t == nullptr || t->isDetachedFromScriptJobs();
    }

    if (hadModule)
    {
        auto* m = static_cast<EngineModule*> (module.get());
        return m == nullptr || m->isWaitingForDeletion() ||
               (moduleTarget != nullptr && moduleTarget->isDetachedFromScriptJobs());
    }

    // Made with neither (or with a null pointer): treated as gone, so execute refuses the task
    // instead of calling its function.
    return true;
}

// Null has two meanings here: the target is gone, or the job belongs to a module that is no script
// target. In the second case the job still runs, so callers must check for null without taking it
// as a failure.
ScriptJobTarget* Pool::Task::getTarget() const noexcept
{
    if (isTargetGone())
        return nullptr;

    return hadTarget ? target.get() : moduleTarget;
}

JavascriptProcessor* Pool::Task::getProcessor() const noexcept
{
    auto* t = getTarget();
    return t != nullptr ? t->getJavascriptProcessor() : nullptr;
}

EngineModule* Pool::Task::getConsoleSource() const noexcept
{
    if (isTargetGone())
        return nullptr;

    if (hadModule)
        return static_cast<EngineModule*> (module.get());

    // Not null at this point: isTargetGone() was false and there was no module, so the task had a
    // target and it still exists.
    return target.get()->getScriptModule();
}

// Construction ----------------------------------------------------------------------------------

Pool::JavascriptThreadPool (MainController* mc)
    : juce::Thread ("Javascript Thread"), ControlledObject (mc),
      globalServer (std::make_unique<GlobalServer> (hostOf (mc)))
{
}

Pool::~JavascriptThreadPool()
{
    globalServer = nullptr;

    // The main controller has stopped the thread already (stopAndDiscardJobs) and may be half torn
    // down here, so no lock guard is taken.
    stopped.store (true);
    signalThreadShouldExit();
    notify();

    // One abort is not enough: the thread may be between two jobs when it comes, or return from a
    // nested job to an outer one. The abort is therefore repeated about every 50 ms for whatever
    // is running then.
    while (isThreadRunning())
    {
        {
            const juce::ScopedLock sl (runningTargetLock);

            if (auto* t = runningTarget.get())
                t->abortRunningScript();
        }

        waitForThreadToExit (50);
    }

    postponedCompilation = Suspended();
    compilationQueue.clear();
    highPriorityQueue.clear();
    lowPriorityQueue.clear();
    deferredPaintQueue.clear();
    // Sleep notifications still waiting in the message queue hold a weak reference to the pool;
    // from here on they find null and do nothing.
    masterReference.clear();
}

// Adding jobs -------------------------------------------------------------------------------------

void Pool::addJob (Task::Type type, ScriptJobTarget* target, const Function& f)
{
    // While a breakpoint sleeps, callbacks are dropped, not queued. Compilations pass, because the
    // sleeper works on that queue and a recompilation must be able to get through.
    if (type != Task::Compilation && refuseCallbacks.load())
        return;

    Task task (type, target, f);
    auto* host = getModuleHost();
    auto& ksh = getKillState();

    switch (ksh.getCurrentThread())
    {
    // With audio running the message thread hands the job over; without it the job runs right
    // here, and the caller finds it done when addJob returns.
    case KSH::MessageThread:
        if (ksh.isAudioRunning())
            enqueue (std::move (task));
        else
            runNow (task);
        break;

    // Compilations and high-priority callbacks run before addJob returns, low-priority ones are
    // left to the pool's thread.
    case KSH::SampleLoadingThread:
        if (type == Task::LowPriorityCallback)
        {
            enqueue (std::move (task));
        }
        else
        {
            const auto r = runNow (task);

            if (r.failed())
                host->writeToConsole (r.getErrorMessage(), CodeHandler::Error, task.getConsoleSource());
        }
        break;

    // A job added by a running job. The same type runs nested at once, as do compilations and
    // high-priority callbacks; a low-priority callback added from another type waits for its
    // queue. Example: a compilation that adds a low-priority callback queues it, while a
    // low-priority callback that adds a high-priority one runs it before it continues itself.
    case KSH::ScriptingThread:
        if (type == getCurrentJobType())
            runNow (task);
        else if (type == Task::LowPriorityCallback)
            enqueue (std::move (task));
        else
            runNow (task);
        break;

    case KSH::AudioThread:
    case KSH::UnknownThread:
    case KSH::Free:
        enqueue (std::move (task));
        break;
    }
}

void Pool::addJob (Task::Type type, EngineModule* module, const SafeFunctionCall::Function& f)
{
    // Module jobs are queued from whichever thread adds them, and refuseCallbacks is not asked.
    enqueue (Task (type, module, f));
}

// False means that the job will not run: the pool is stopped, the type has no job queue (Reserved,
// DeferredPaint, Empty), or the queue refused the push.
bool Pool::enqueue (Task&& task)
{
    if (stopped.load())
        return false;

    auto* mc = getMainController();
    const bool fromAudioThread = getKillState().getCurrentThread() == KSH::AudioThread;

    Suspended element;
    element.task = std::move (task);
    bool pushed = false;

    switch (element.task.getType())
    {
    case Task::Compilation:
        // The ticket makes the audio fade out and stay suspended until the element goes. The
        // audio thread cannot take one; the pass takes it for such a job.
        if (!fromAudioThread)
            element.ticket = KSH::ScopedPendingCall (mc);

        pushed = compilationQueue.push (std::move (element), fromAudioThread);
        break;
    case Task::HighPriorityCallback:
        pushed = highPriorityQueue.push (std::move (element), fromAudioThread);
        break;
    case Task::LowPriorityCallback:
        pushed = lowPriorityQueue.push (std::move (element), fromAudioThread);
        break;
    case Task::Reserved:
    case Task::DeferredPaint:
    case Task::Empty:
        return false;
    }

    notify();
    return pushed;
}

// Does not wake the thread: the repaint waits for the end of the next low-priority pass, which a
// queued job or the end of the idle wait brings about.
bool Pool::addDeferredPaint (DeferredRepaintTarget* target)
{
    if (target == nullptr || stopped.load())
        return false;

    const bool fromAudioThread = getKillState().getCurrentThread() == KSH::AudioThread;

    return deferredPaintQueue.push (juce::WeakReference<DeferredRepaintTarget> (target), fromAudioThread);
}

// Jobs run this way do not show in the job counters; the passes do the counting.
juce::Result Pool::runNow (Task& task)
{
    return execute (task);
}

// Executing ---------------------------------------------------------------------------------------

bool Pool::enterScriptLockUnlessStopping()
{
    // The stop may hold the "ScriptLock" while it waits for this thread: poll, so that the
    // thread can leave instead of waiting for a lock that is never released.
    while (!scriptLock.tryEnter())
    {
        if (isStopping())
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

// The one place where a task's function is called, on the pool's thread or on the caller's. Calls
// can nest when a job adds another, so whatever is set for the running job is put back afterwards.
// Failures come back as a result and, where a target still exists, are reported to it as well.
juce::Result Pool::execute (Task& task)
{
    if (isStopping())
        return juce::Result::fail ("Aborted");

    const bool onPoolThread = juce::Thread::getCurrentThread() == this;

    // From here the pool's thread owes the lock one exit, paid at the end of the method; a return
    // added in between would leave the lock held.
    if (onPoolThread && !enterScriptLockUnlessStopping())
        return juce::Result::fail ("Aborted");

    auto result = juce::Result::ok();

    {
        // The target's weak references are read only under this lock: its teardown clears them
        // while it holds the lock.
        LockHelper sl (getMainController(), LockHelpers::Type::ScriptLock);

        // Must come before anything else touches the task: the function may hold a raw pointer to
        // the module that this check covers.
        if (task.isTargetGone())
        {
            result = juce::Result::fail ("Processor deleted");
        }
        else if (!task.isValid())
        {
            if (auto* t = task.getTarget())
                t->reportScriptJobError ("invalid function");

            result = juce::Result::fail ("invalid function");
        }
        else
        {
            auto* target = task.getTarget();
            // Example of a nested run: a low-priority callback adds a high-priority one; the type
            // goes from low to high and back to low, so that addJob decides by the right type
            // again once the inner job is done.
            const auto previousType = currentJobType.exchange (task.getType());
            juce::WeakReference<ScriptJobTarget> previousTarget;

            {
                // A lock of its own, held just for the swap: a stop reads runningTarget to abort
                // the script while the "ScriptLock" is still held by the job.
                const juce::ScopedLock rl (runningTargetLock);
                previousTarget = runningTarget;
                runningTarget = target;
            }

            // A thrown message becomes a failed result, so the target and type set above are
            // restored and the caller gets the text.
            try
            {
                result = task.function (task.getProcessor());
            }
            catch (const juce::String& message)
            {
                result = juce::Result::fail (message);
            }
            catch (const std::exception& e)
            {
                result = juce::Result::fail (e.what());
            }

            // Asked again because the job itself may have deleted or detached its target, and
            // target is a raw pointer taken before the run.
            if (result.failed() && target != nullptr && !task.isTargetGone())
                target->reportScriptJobError (result.getErrorMessage());

            {
                const juce::ScopedLock rl (runningTargetLock);
                runningTarget = previousTarget;
            }

            currentJobType.store (previousType);
        }
    }

    if (onPoolThread)
        scriptLock.exit();

    return result;
}

// Passes ------------------------------------------------------------------------------------------

void Pool::start (KillStateHandler& handler)
{
    // Stored before the thread starts, so its first pass finds this handler; the release pairs
    // with the acquire in getKillState, which falls back to the host's handler until then.
    killState.store (&handler, std::memory_order_release);
    startThread (juce::Thread::Priority::high);
}

// For a script that edits modules while it compiles: the time spent waiting for the voices is
// added to its limit. A wait of 40 ms extends the limit by 40 ms. The unsigned subtraction stays
// right when the millisecond counter wraps.
void Pool::waitForVoicesAndExtendTimeout (ScriptJobTarget* caller)
{
    auto& ksh = getModuleHost()->getKillStateHandler();

    if (!ksh.isEngineActive())
        return;

    const auto start = juce::Time::getMillisecondCounter();
    ksh.waitForVoicesKilled();

    // The time measured: the number the wait leaves in its time-out argument is 1000 when it did
    // not wait (another thread) or ran out, and three times the time slept otherwise, so it would
    // hand the script time it never lost and let a runaway loop of module edits outlive its limit.
    if (caller != nullptr)
        caller->extendCompileTimeout ((int) (juce::Time::getMillisecondCounter() - start));
}

KillStateHandler& Pool::getKillState() noexcept
{
    auto* k = killState.load (std::memory_order_acquire);
    return k != nullptr ? *k : getModuleHost()->getKillStateHandler();
}

// Empties the compilation queue, including jobs added meanwhile, and returns the result of the
// last compilation run. That is ok when there was none, also when the first one had to be
// postponed.
juce::Result Pool::runCompilations()
{
    sleepingAllowed.store (true);

    auto* mc = getMainController();
    auto& ksh = getKillState();
    auto result = juce::Result::ok();
    Suspended element;

    for (;;)
    {
        // The postponed job was taken from the queue before those still in it, so it goes first to
        // keep their order.
        if (hasPostponedCompilation)
        {
            element = std::move (postponedCompilation);
            hasPostponedCompilation = false;
        }
        else if (!compilationQueue.pop (element))
        {
            break;
        }

        // Callbacks queued before a compilation are meant for the old engine.
        lowPriorityQueue.clear();
        highPriorityQueue.clear();

        // A thread sleeping at a breakpoint on the audio thread holds the audio itself.
        if (ksh.isAudioRunning() && ksh.getCurrentThread() != KSH::AudioThread)
        {
            if (element.ticket.getTicket() == 0)
                element.ticket = KSH::ScopedPendingCall (mc);

            int waited = audioWaitTimeoutMs;

            if (!ksh.waitForVoicesKilled (&waited))
            {
                // Never compile while the audio renders: keep the job (and its ticket) for the
                // next pass.
                if (!postponeReported.exchange (true))
                    hostOf (mc)->writeToConsole ("Script compilation postponed: the audio did not stop rendering",
                                                 CodeHandler::Error, element.task.getConsoleSource());

                // The pass ends here instead of looping: the next turn would take this same job
                // again at once and wait for the same audio.
                postponedCompilation = std::move (element);
                hasPostponedCompilation = true;
                endPass (Task::Compilation);
                return result;
            }

            const bool onPoolThread = juce::Thread::getCurrentThread() == this;

            // The lock is needed to read the target's weak reference. If the pool is stopping, the
            // extension is skipped and execute answers "Aborted".
            if (!onPoolThread || enterScriptLockUnlessStopping())
            {
                {
                    LockHelper sl (mc, LockHelpers::Type::ScriptLock);

                    if (auto* t = element.task.getTarget())
                        t->extendCompileTimeout (waited);
                }

                if (onPoolThread)
                    scriptLock.exit();
            }
        }

        // The audio did stop this time, so a later postponement is written to the console again;
        // until then repeated ones stay silent.
        postponeReported.store (false);

        {
            // The order is compileLock first, then the "ScriptLock" inside execute. The block
            // above gives the "ScriptLock" back before this point, so the pass does not take the
            // two the other way round.
            SimpleReadWriteLock::ScopedWriteLock wl (compileLock);
            countJob (Task::Compilation);
            result = element.task.isValid() ? execute (element.task) : juce::Result::fail ("Invalid function call");
        }
    }

    // Ends the suspension of the last compilation.
    element = Suspended();
    endPass (Task::Compilation);
    return result;
}

juce::Result Pool::runCallbackQueue (ScriptJobQueue<Suspended>& queue, Task::Type type)
{
    // A failing job is reported to its own processor (execute does that); it neither stops the
    // others' jobs nor discards them: ending the pass there and clearing the low-priority and
    // paint queues would silently drop other scripts' control callbacks and repaints.
    auto result = juce::Result::ok();
    Suspended element;

    // When the pool stops, the remaining jobs stay in the queue; stopAndDiscardJobs clears them
    // once the thread has ended.
    while (!isStopping() && queue.pop (element))
    {
        countJob (type);
        const auto r = element.task.isValid() ? execute (element.task) : juce::Result::fail ("Invalid function call");

        // Keeps the first failure; later ones still reach their own targets through execute.
        if (r.failed() && result.wasOk())
            result = r;
    }

    element = Suspended();
    endPass (type);
    return result;
}

// The first entry is popped before any lock is taken, so a pass without repaints does not compete
// for the "ScriptLock". That is also why the loop below tests at its end: it starts with an entry
// in hand.
void Pool::runDeferredPaints (bool clearOnly)
{
    juce::WeakReference<DeferredRepaintTarget> ref;

    if (!deferredPaintQueue.pop (ref))
        return;

    // A repaint reads what scripts set (the paint routine, the panel's image) and the target's
    // weak reference, which its teardown clears: both only under the "ScriptLock".
    if (clearOnly || !enterScriptLockUnlessStopping())
    {
        ref = nullptr;
        deferredPaintQueue.clear();
        return;
    }

    {
        LockHelper sl (getMainController(), LockHelpers::Type::ScriptLock);

        do
        {
            // A stop during the loop still empties the queue, but paints nothing more.
            if (auto* t = ref.get(); t != nullptr && !isStopping())
            {
                countJob (Task::DeferredPaint);
                t->repaintDeferred();
            }

            ref = nullptr;
        } while (deferredPaintQueue.pop (ref));
    }

    endPass (Task::DeferredPaint);
    scriptLock.exit();
}

void Pool::countJob (Task::Type type) noexcept
{
    auto& c = jobCounters[(size_t) type];
    // The counter wraps: 65535 + 1 is cast to 0. Compare two readings for a change; do not take
    // one as a total.
    c.store ((juce::uint16) (c.load() + 1));
}

// Types outside the range from 0 up to, but not including, Empty give 0 without touching the
// array.
int Pool::getJobCounter (Task::Type type) const noexcept
{
    return juce::isPositiveAndBelow ((int) type, (int) Task::Empty) ? (int) jobCounters[(size_t) type].load() : 0;
}

// Reserved has no label because its work is the compilation queue's; it and Empty give an empty
// string.
juce::String Pool::getQueueLabel (Task::Type type)
{
    switch (type)
    {
    case Task::Compilation:
        return "Compilation";
    case Task::HighPriorityCallback:
        return "High Priority Callbacks";
    case Task::LowPriorityCallback:
        return "Low Priority Callbacks";
    case Task::DeferredPaint:
        return "Deferred Paint Routines";
    case Task::Reserved:
    case Task::Empty:
        break;
    }

    return {};
}

juce::String Pool::getCounterLabel (Task::Type type)
{
    switch (type)
    {
    case Task::Compilation:
        return "Compilation Count";
    case Task::HighPriorityCallback:
        return "Hi Priority Callback Counter";
    case Task::LowPriorityCallback:
        return "Low Priority Callback Counter";
    case Task::DeferredPaint:
        return "Deferred Paint Routine Counter";
    case Task::Reserved:
    case Task::Empty:
        break;
    }

    return {};
}

// Each level first works off the levels above it by calling itself: LowPriorityCallback leads to
// HighPriorityCallback, Reserved and Compilation, so the queues run in the opposite order. A
// failure higher up is what gets returned, but does not keep the lower queues from running.
// Reserved means compilations alone, as the breakpoint sleeper needs. DeferredPaint does nothing
// by itself, since repaints belong to the low-priority pass.
juce::Result Pool::processQueues (Task::Type type)
{
    switch (type)
    {
    case Task::Compilation:
        return runCompilations();

    case Task::Reserved:
        return processQueues (Task::Compilation);

    case Task::HighPriorityCallback:
    {
        auto result = processQueues (Task::Reserved);
        const auto r = runCallbackQueue (highPriorityQueue, Task::HighPriorityCallback);
        return result.failed() ? result : r;
    }

    case Task::LowPriorityCallback:
    {
        auto result = processQueues (Task::HighPriorityCallback);
        const auto r = runCallbackQueue (lowPriorityQueue, Task::LowPriorityCallback);
        runDeferredPaints (false);
        return result.failed() ? result : r;
    }

    case Task::DeferredPaint:
    case Task::Empty:
        break;
    }

    return juce::Result::ok();
}

void Pool::run()
{
    while (!threadShouldExit())
    {
        processQueues (Task::LowPriorityCallback);
        // A notify() that comes during the pass is not lost: the event stays signalled and this
        // wait returns at once. The time-out is what picks up repaints, which do not notify.
        wait (idleWaitMs);
    }
}

// Stop ----------------------------------------------------------------------------------------------

void Pool::stopAndDiscardJobs()
{
    // Its answers would only be refused from here on.
    if (globalServer != nullptr)
        globalServer->stop();

    // Set before the wait, so that enqueue refuses new jobs while the thread finishes and the
    // queues cleared below stay empty.
    stopped.store (true);
    signalThreadShouldExit();
    notify();

    // Abort what runs and wait; killing a thread that holds locks would leave them held for good.
    const auto start = juce::Time::getMillisecondCounter();
    bool reported = false;

    // Repeats the abort for each job found running, as a nested job that ends puts its outer
    // target back. There is no upper limit: after audioWaitTimeoutMs one message goes to the
    // console and the wait goes on.
    while (isThreadRunning())
    {
        {
            const juce::ScopedLock sl (runningTargetLock);

            if (auto* t = runningTarget.get())
                t->abortRunningScript();
        }

        if (waitForThreadToExit (50))
            break;

        if (!reported && juce::Time::getMillisecondCounter() - start > (juce::uint32) audioWaitTimeoutMs)
        {
            reported = true;
            getModuleHost()->writeToConsole ("The scripting thread is still finishing a job", CodeHandler::Error);
        }
    }

    // The "ScriptLock" only now: the job the thread runs may be waiting for it, and holding it
    // during the wait would keep that job, and the thread, from ever finishing.
    LockHelper sl (getMainController(), LockHelpers::Type::ScriptLock);

    // Dropping the postponed job also drops its ticket, which would otherwise keep the audio
    // suspended.
    postponedCompilation = Suspended();
    hasPostponedCompilation = false;
    compilationQueue.clear();
    lowPriorityQueue.clear();
    highPriorityQueue.clear();
    deferredPaintQueue.clear();
}

// Queries -------------------------------------------------------------------------------------------

int Pool::getNumPendingJobs() const
{
    // A momentary figure: the sizes are approximate, a job being executed has left its queue
    // already, and repaints are not included. Two compilations, one low-priority callback and a
    // postponed compilation give 4.
    return (int) (compilationQueue.getApproximateSize() + highPriorityQueue.getApproximateSize() +
                  lowPriorityQueue.getApproximateSize()) +
           (hasPostponedCompilation ? 1 : 0);
}

int Pool::getNumRefusedAudioThreadPushes (Task::Type type) const noexcept
{
    switch (type)
    {
    case Task::Compilation:
        return compilationQueue.getNumRefusedPushes();
    case Task::HighPriorityCallback:
        return highPriorityQueue.getNumRefusedPushes();
    case Task::LowPriorityCallback:
        return lowPriorityQueue.getNumRefusedPushes();
    case Task::DeferredPaint:
        return deferredPaintQueue.getNumRefusedPushes();
    case Task::Reserved:
    case Task::Empty:
        break;
    }

    return 0;
}

// Sleep listeners -------------------------------------------------------------------------------------

void Pool::addSleepListener (JavascriptSleepListener* l)
{
    const juce::ScopedLock sl (sleepListenerLock);
    sleepListeners.addIfNotAlreadyThere (l);
}

void Pool::removeSleepListener (JavascriptSleepListener* l)
{
    const juce::ScopedLock sl (sleepListenerLock);

    // Runs backwards, so that removing an entry does not shift those still to be looked at.
    for (int i = sleepListeners.size(); --i >= 0;)
        if (sleepListeners.getReference (i).get() == l)
            sleepListeners.remove (i);
}

// Breakpoint sleeper ---------------------------------------------------------------------------------

Pool::BreakpointSleeper::BreakpointSleeper (JavascriptThreadPool& p, const juce::Identifier& breakpointId, int line)
    : id (breakpointId), lineNumber (line), pool (p), previousRefuseState (p.refuseCallbacks.load())
{
    // The constructor is the sleep: it returns when the script may go on. With sleeping not
    // allowed it returns at once, and no listener is told of a sleep.
    if (!pool.sleepingAllowed.load())
        return;

    notifySleepListeners (true);

    pool.refuseCallbacks.store (true);
    // Clears a wake-up left from an earlier breakpoint, which would end this sleep before it
    // began.
    pool.wakeUp.store (false);

    auto& ksh = pool.getKillState();
    auto* thread = juce::Thread::getCurrentThread();
    const bool onAudioThread = thread == nullptr && ksh.getCurrentThread() == KSH::AudioThread;

    // Says when the sleep must end without a wake-up. A juce::Thread leaves when it is asked to
    // exit, the audio thread when the kill state has moved past Suspended. Any other thread, such
    // as the message thread, leaves at the first check and is not blocked.
    auto shouldStop = [&]
    {
        if (thread != nullptr)
            return thread->threadShouldExit();

        if (onAudioThread)
            return (int) ksh.getState() > (int) KSH::Suspended;

        return true;
    };

    while (pool.sleepingAllowed.load() && !pool.wakeUp.load())
    {
        if (shouldStop())
            break;

        // Compilations alone, so that a recompilation can run while the script is held at the
        // breakpoint.
        pool.processQueues (Task::Reserved);
        juce::Thread::sleep (sleeperPollMs);
    }

    notifySleepListeners (false);
}

Pool::BreakpointSleeper::~BreakpointSleeper()
{
    // Puts back the saved state instead of false, for sleeps that nest: an inner breakpoint, hit
    // by a compilation run in the loop above, saved true and restores true, so the outer one goes
    // on refusing callbacks until it ends itself.
    pool.refuseCallbacks.store (previousRefuseState);
    // Callbacks still queued from before or during the sleep are dropped; compilations stay.
    pool.lowPriorityQueue.clear();
    pool.highPriorityQueue.clear();
    // After a sleep the listeners hear false a second time here, so they must cope with a repeated
    // call.
    notifySleepListeners (false);
}

void Pool::BreakpointSleeper::notifySleepListeners (bool isSleeping)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    // The message may arrive after the sleeper, and even the pool, is gone: the lambda therefore
    // takes copies of the id and line and a weak reference to the pool, never this.
    juce::WeakReference<JavascriptThreadPool> ref (&pool);
    const auto breakpointId = id;
    const auto line = lineNumber;

    juce::MessageManager::callAsync (
        [ref, breakpointId, line, isSleeping]
        {
            auto* p = ref.get();

            if (p == nullptr)
                return;

            // The list is copied under the lock and called without it, so a listener may add or
            // remove listeners from its callback without changing the array being walked. One
            // deleted meanwhile reads as null and is skipped.
            juce::Array<juce::WeakReference<JavascriptSleepListener>> listeners;

            {
                const juce::ScopedLock sl (p->sleepListenerLock);
                listeners = p->sleepListeners;
            }

            for (auto& l : listeners)
                if (auto* listener = l.get())
                    listener->sleepStateChanged (breakpointId, line, isSleeping);
        });
}

} // namespace vezu
