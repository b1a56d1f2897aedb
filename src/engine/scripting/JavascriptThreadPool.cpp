#include "engine/scripting/JavascriptThreadPool.h"
#include "engine/CodeHandler.h"

namespace vezu
{

using KSH = MainController::KillStateHandler;

JavascriptThreadPool::JavascriptThreadPool (MainController* mc)
    : juce::Thread ("Javascript Thread"), ControlledObject (mc)
{
}

JavascriptThreadPool::~JavascriptThreadPool()
{
    // The main controller has stopped the thread already (cancelAllJobs); it may be half torn
    // down here, so no lock guard is taken.
    signalThreadShouldExit();
    wakeUp.signal();
    stopThread (1000);
    compilationQueue.clear();
}

void JavascriptThreadPool::addJob (Task t, EngineModule* module, const SafeFunctionCall::Function& f)
{
    juce::ignoreUnused (t);
    auto* mc = getMainController();

    PendingJob job{ SafeFunctionCall (module, f), KSH::ScopedPendingCall() };

    if (mc->getKillStateHandler().getCurrentThread() == KSH::ScriptingThread)
    {
        runJob (job);
        return;
    }

    job.ticket = KSH::ScopedPendingCall (mc);

    {
        const juce::ScopedLock sl (queueLock);
        compilationQueue.push_back (std::move (job));
    }

    wakeUp.signal();
}

void JavascriptThreadPool::cancelAllJobs()
{
    {
        LockHelper sl (getMainController(), LockHelpers::Type::ScriptLock);
        signalThreadShouldExit();
        wakeUp.signal();
    }

    stopThread (1000);

    std::deque<PendingJob> dropped;

    {
        const juce::ScopedLock sl (queueLock);
        dropped.swap (compilationQueue);
    }
}

int JavascriptThreadPool::getNumPendingJobs() const
{
    const juce::ScopedLock sl (queueLock);
    return (int) compilationQueue.size();
}

bool JavascriptThreadPool::runJob (PendingJob& job)
{
    auto& ksh = getMainController()->getKillStateHandler();

    if (ksh.voicesAreRunning() && !ksh.waitForVoicesKilled())
        return false;

    busy.store (true);

    {
        LockHelper sl (getMainController(), LockHelpers::Type::ScriptLock);

        if (job.call.call() == SafeFunctionCall::cancelled)
            getMainController()->writeToConsole ("A script job failed", MainController::CodeHandler::Error,
                                                 job.call.getModule());
    }

    busy.store (false);
    return true;
}

void JavascriptThreadPool::run()
{
    while (!threadShouldExit())
    {
        PendingJob job;
        bool hasJob = false;

        {
            const juce::ScopedLock sl (queueLock);

            if (!compilationQueue.empty())
            {
                job = std::move (compilationQueue.front());
                compilationQueue.pop_front();
                hasJob = true;
            }
        }

        if (!hasJob)
        {
            wakeUp.wait (500);
            continue;
        }

        if (!runJob (job))
        {
            // The audio did not stop: keep the job (and its ticket) at the front and try again.
            if (!timeoutReported.exchange (true))
                getMainController()->writeToConsole ("Script job postponed: the audio did not stop rendering",
                                                     MainController::CodeHandler::Error);

            const juce::ScopedLock sl (queueLock);
            compilationQueue.push_front (std::move (job));
            continue;
        }

        timeoutReported.store (false);
    }
}

} // namespace vezu
