/*
 * Jobs take one of two routes: dispatchJob runs them at once on the message thread while isIdle()
 * allows it, or pushes them into the queue, which timerCallback empties through drainQueue. Both
 * routes end in Job::run, whose status decides what follows. Stopping is final, and the destructor
 * stops the ticks before it drops what is still queued.
 */
#include "engine/LockFreeDispatcher.h"
#include "engine/MainController.h"
#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"

namespace vezu
{

using Dispatcher = LockFreeDispatcher;

Dispatcher::PresetLoadListener::~PresetLoadListener()
{
    masterReference.clear();
}

Dispatcher::Job::Job (Dispatchable* d, Dispatchable::Function f) : target (d), function (std::move (f)) {}

Dispatchable::Status Dispatcher::Job::run()
{
    if (status == Dispatchable::Status::notExecuted)
        return status;

    if (auto* d = target.get())
    {
        try
        {
            // An empty function counts as done, and so does a target that died while the job
            // waited.
            status = function ? function (d) : Dispatchable::Status::OK;
        }
        catch (const AbortSignal&)
        {
            status = Dispatchable::Status::cancelled;
        }

        return status;
    }

    status = Dispatchable::Status::OK;
    return status;
}

Dispatcher::LockFreeDispatcher (MainController* m) : mc (m) {}

void Dispatcher::start()
{
    if (!stopped.load())
        startTimer (30);
}

Dispatcher::~LockFreeDispatcher()
{
    stop();
    clearQueue();
}

void Dispatcher::stop()
{
    // The order matters: a tick counts itself in before it reads this flag, so either it sees the
    // stop and drains nothing, or the loop below sees its count and waits.
    stopped.store (true);
    stopTimer();

    // A tick on the message thread cannot end while that thread waits here for it.
    if (MainController::isMessageThread())
        return;

    while (ticksRunning.load() > 0)
        juce::Thread::yield();
}

void Dispatcher::timerCallback()
{
    ticksRunning.fetch_add (1);

    if (!stopped.load())
        drainQueue();

    ticksRunning.fetch_sub (1);
}

bool Dispatcher::isIdle() const noexcept
{
    auto& ksh = mc->getKillStateHandler();

    if (!ksh.isEngineActive())
        return true;

    const auto s = (int) ksh.getState();
    return !(s == 1 || s > 4);
}

bool Dispatcher::dispatchJob (Dispatchable* d, const Dispatchable::Function& f)
{
    if (isIdle() && MainController::isMessageThread())
    {
        // Saved rather than reset to false, so a job that dispatches another still reads as
        // dispatching afterwards.
        const auto wasDispatching = dispatching;
        dispatching = true;

        Job job (d, f);
        const auto status = job.run();

        dispatching = wasDispatching;

        if (status == Dispatchable::Status::OK)
            return true;
    }

    // Also reached when the immediate run did not end with OK: a new job is queued, so the
    // function runs again from its start.
    if (!queue.tryPush (Job (d, f)))
    {
        // A full queue must not swallow jobs unnoticed.
        jassertfalse;
        mc->writeToConsole ("The dispatcher queue is full: a job was refused", CodeHandler::Error);
        return false;
    }

    queueUsed.store (true);
    return false;
}

void Dispatcher::drainQueue()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (!isIdle())
        return;

    const auto wasDispatching = dispatching;
    dispatching = true;

    Job job;

    while (queue.tryPop (job))
    {
        // The cancelled job is already out of the queue; those behind it wait for a later drain.
        if (job.run() == Dispatchable::Status::cancelled)
            break;
    }

    job = Job();
    deferredRelease = juce::var();
    dispatching = wasDispatching;
}

void Dispatcher::clearQueue()
{
    Job job;

    while (queue.tryPop (job))
        job.status = Dispatchable::Status::notExecuted;

    job = Job();
    deferredRelease = juce::var();
}

void Dispatcher::addPresetLoadListener (PresetLoadListener* l)
{
    // Plug-in wrappers build editors on the host's thread under the message manager's lock.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (l == nullptr)
        return;

    presetLoadListeners.addIfNotAlreadyThere (l);
    l->newPresetLoaded();
}

void Dispatcher::removePresetLoadListener (PresetLoadListener* l)
{
    presetLoadListeners.removeAllInstancesOf (l);
}

void Dispatcher::sendPresetLoadMessage()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (int i = 0; i < presetLoadListeners.size();)
    {
        if (auto* l = presetLoadListeners[i].get())
        {
            l->newPresetLoaded();
            ++i;
        }
        else
        {
            // The index stays put because the next entry moves into this slot: with a dead entry
            // at 1 of 3, the former entry 2 is visited at 1.
            presetLoadListeners.remove (i);
        }
    }
}

} // namespace vezu
