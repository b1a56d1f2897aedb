// The scripting thread, "Javascript Thread": runs queued compilation jobs once the audio is
// suspended. Its lock is the "ScriptLock". Only what the main controller needs is here; the
// script processors add their callback queues on top.
#pragma once

#include "engine/KillStateHandler.h"

#include <deque>

namespace vezu
{

class JavascriptThreadPool : public juce::Thread, public ControlledObject
{
public:
    enum class Task
    {
        Compilation = 0,
        HiPriorityCallbackExecution,
        LowPriorityCallbackExecution
    };

    explicit JavascriptThreadPool (MainController* mc);
    ~JavascriptThreadPool() override;

    /** Any thread. On the scripting thread the job runs at once; elsewhere it is queued with a
        ticket and runs on the scripting thread after the fade-out. */
    void addJob (Task t, EngineModule* module, const SafeFunctionCall::Function& f);

    /** Takes the "ScriptLock", stops the thread (up to 1000 ms) and drops every queued job. */
    void cancelAllJobs();

    /** The "ScriptLock". */
    juce::CriticalSection& getLock() noexcept { return scriptLock; }

    /** Cleared by a script compilation and by the shutdown completion. */
    void setCompiling (bool b) noexcept { compiling.store (b); }
    bool isCompiling() const noexcept { return compiling.load(); }

    /** Whether the thread is busy with work that blocks module changes. */
    bool isBusy() const noexcept { return busy.load(); }

    int getNumPendingJobs() const;

    void run() override;

private:
    struct PendingJob
    {
        SafeFunctionCall call;
        MainController::KillStateHandler::ScopedPendingCall ticket;
    };

    bool runJob (PendingJob& job);

    juce::CriticalSection scriptLock;
    mutable juce::CriticalSection queueLock;
    std::deque<PendingJob> compilationQueue;
    juce::WaitableEvent wakeUp;
    std::atomic<bool> compiling{ false };
    std::atomic<bool> busy{ false };
    std::atomic<bool> timeoutReported{ false };
};

} // namespace vezu
