// The scripting thread of one main controller, "Javascript Thread".
//
// Design: script work comes in four kinds (compilations, high- and low-priority callbacks,
// deferred panel repaints). addJob decides from the calling thread and the job's kind whether
// the job runs at once on the caller or waits in one of four lock-free queues; the pool thread
// drains them in that order, one nested pass after the other. Every job runs under the
// "ScriptLock"; a compilation also holds the compile lock for writing and runs only once the
// audio is suspended (its queue element carries a suspension ticket from the moment it is
// queued). The stop aborts the running script and waits for the thread: it never kills it.
#pragma once

#include "control/ControlledObject.h"
#include "engine/KillStateHandler.h"
#include "engine/scripting/ScriptJobQueue.h"
#include "engine/scripting/ScriptJobTarget.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <array>
#include <atomic>

namespace vezu
{

class GlobalServer;

/** Told when a thread starts or stops sleeping at a breakpoint (message thread). */
class JavascriptSleepListener
{
public:
    virtual ~JavascriptSleepListener() = default;
    virtual void sleepStateChanged (const juce::Identifier& id, int lineNumber, bool isSleeping) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (JavascriptSleepListener)
};

/** Something a script asked to repaint from a thread that may not paint (a panel). */
class DeferredRepaintTarget
{
public:
    DeferredRepaintTarget();
    virtual ~DeferredRepaintTarget();

    /** The scripting thread: issue the repaint (normally as a low-priority job). */
    virtual void repaintDeferred() = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (DeferredRepaintTarget)
};

namespace dummy
{
/** The profiling recorder base of the scripting thread; it records nothing. */
struct DummyProfileRecordingSession
{
};
} // namespace dummy

class JavascriptThreadPool : public juce::Thread, public ControlledObject, public dummy::DummyProfileRecordingSession
{
public:
    /** The work of a job: runs with the processor and the "ScriptLock" held. */
    using Function = std::function<juce::Result (JavascriptProcessor*)>;

    class Task
    {
    public:
        enum Type
        {
            Compilation = 0,
            Reserved = 1,
            HighPriorityCallback = 2,
            LowPriorityCallback = 3,
            DeferredPaint = 4,
            Empty = 5
        };

        Task() = default;
        Task (Type t, ScriptJobTarget* target, Function f);

        /** A module task handed over by the kill-state handler (the module's processor). */
        Task (Type t, EngineModule* module, const SafeFunctionCall::Function& f);

        Type getType() const noexcept { return type; }
        bool isValid() const noexcept { return (bool) function; }

        /** Null once the processor (or module) has been deleted. */
        ScriptJobTarget* getTarget() const noexcept;
        JavascriptProcessor* getProcessor() const noexcept;
        bool isTargetGone() const noexcept;

        /** The module to name in console messages (may be null). */
        EngineModule* getConsoleSource() const noexcept;

    private:
        friend class JavascriptThreadPool;

        Type type = Empty;
        juce::WeakReference<ScriptJobTarget> target;
        juce::WeakReference<Dispatchable> module;
        ScriptJobTarget* moduleTarget = nullptr; // the module's script part, if it has one
        bool hadTarget = false;
        bool hadModule = false;
        Function function;
    };

    /** A queued job with the suspension ticket that holds the audio while it waits. The pool's
        own description gives compilations a ScopedTicket and callbacks a FreeTicket that holds
        nothing; the kill-state handler, which owns the tickets, names the holder
        ScopedPendingCall, and that holds: one holder, left empty for the callback queues. */
    struct Suspended
    {
        Task task;
        KillStateHandler::ScopedPendingCall ticket;
    };

    static constexpr int compilationRoom = 128;
    static constexpr int highPriorityRoom = 2048;
    static constexpr int lowPriorityRoom = 8192;
    static constexpr int deferredPaintRoom = 1024;
    static constexpr int audioWaitTimeoutMs = 1000;
    static constexpr int idleWaitMs = 500;
    static constexpr int sleeperPollMs = 200;

    /** Builds the pool; does not start the thread (the main controller does). */
    explicit JavascriptThreadPool (MainController* mc);
    ~JavascriptThreadPool() override;

    /** Starts the thread. Its passes read the kill-state handler given here: the controller that
        starts it may still be building its derived parts, whose virtual calls it must not make. */
    void start (KillStateHandler& handler);

    /** For a caller that has opened a suspension request: while the kill-state handler is active,
        waits for the voices to be killed (at most 1000 ms, and only on the scripting or
        sample-loading thread; others return at once), then moves the caller's execution
        deadline later by the time the wait took, so that it does not count against the script. */
    void waitForVoicesAndExtendTimeout (ScriptJobTarget* caller);

    /** Any thread. Runs the job at once or queues it, by the calling thread and the job's kind:

        | calling thread  | rule                                                              |
        | message         | audio running: queue; else run now (result dropped)               |
        | sample loading  | low priority: queue; else run now (a failure goes to the console) |
        | audio           | queue (fixed room: never allocates; refused when full)            |
        | scripting       | same kind as the running job: run now (nested); low: queue; else run now |
        | any other       | queue                                                             |

        Jobs other than compilations are dropped while callbacks are refused (breakpoint). The
        outcome reaches the processor through its error report. */
    void addJob (Task::Type type, ScriptJobTarget* target, const Function& f);

    /** The kill-state handler's road for module tasks: always a compilation-kind job. */
    void addJob (Task::Type type, EngineModule* module, const SafeFunctionCall::Function& f);

    /** Pushes the job onto the queue of its type and wakes the thread; other types are dropped.
        False when the job was dropped or refused. Any thread. */
    bool enqueue (Task&& task);

    /** Runs the job on the calling thread. */
    juce::Result runNow (Task& task);

    /** One pass over the queues up to the given type (0 to 3). The pool thread, or a thread
        sleeping at a breakpoint (type 1). */
    juce::Result processQueues (Task::Type type);

    /** Pushes a repaint request (a weak reference) without waking the thread. Any thread; from
        the audio thread into fixed room. */
    bool addDeferredPaint (DeferredRepaintTarget* target);

    /** The stop: asks the thread to exit, aborts the script it runs, waits for the thread
        without killing it (also when the caller holds the "ScriptLock"), then discards every
        queued job under the "ScriptLock". Jobs executed afterwards fail with "Aborted". Safe to
        call more than once. Message thread (instance teardown). The pool's own description calls
        it stopAndCancelAll, the description of the stop itself stopAndDiscardJobs; the second
        holds, as it gives the steps and their order that this stop follows. */
    void stopAndDiscardJobs();

    bool isRefusingCallbacks() const noexcept { return refuseCallbacks.load(); }

    /** Drops every callback job from now on (compilations still run): for a headless run that
        ends, so that no timer starts another callback. Any thread. */
    void refuseCallbacksFromNowOn() noexcept { refuseCallbacks.store (true); }

    /** Ends every breakpoint sleep (a compile request and the shutdown call this). */
    void disableSleeping() noexcept { sleepingAllowed.store (false); }
    bool isSleepingAllowed() const noexcept { return sleepingAllowed.load(); }
    void wakeUpSleeper() noexcept { wakeUp.store (true); }

    void addSleepListener (JavascriptSleepListener* l);
    void removeSleepListener (JavascriptSleepListener* l);

    /** The HTTP request queue the scripts' Server objects share; it lives as long as the pool. */
    GlobalServer& getGlobalServer() noexcept { return *globalServer; }

    /** The "ScriptLock". */
    juce::CriticalSection& getScriptLock() noexcept { return scriptLock; }
    juce::CriticalSection& getLock() noexcept { return scriptLock; }

    /** Held for writing while a compilation runs. */
    SimpleReadWriteLock& getCompileLock() noexcept { return compileLock; }

    /** The type of the job executing now (Empty outside any job). */
    Task::Type getCurrentJobType() const noexcept { return (Task::Type) currentJobType.load(); }

    /** Whether a compilation job executes now (module changes are allowed then). */
    bool isCompiling() const noexcept { return getCurrentJobType() == Task::Compilation; }

    /** Whether a job executes now. */
    bool isBusy() const noexcept { return getCurrentJobType() != Task::Empty; }

    int getNumPendingJobs() const;

    /** Audio-thread pushes refused because their fixed room was full, per queue type 0..4. */
    int getNumRefusedAudioThreadPushes (Task::Type type) const noexcept;

    // Profiling ---------------------------------------------------------------------------------

    /** "Compilation", "High Priority Callbacks", "Low Priority Callbacks", "Deferred Paint
        Routines" for the queues of types 0, 2, 3 and 4; empty for the others. */
    static juce::String getQueueLabel (Task::Type type);

    /** The label of a job type's counter ("Compilation Count", ...); empty for types 1 and 5. */
    static juce::String getCounterLabel (Task::Type type);

    /** The jobs of the type the running pass executed so far (the one running counted); 0 once
        the pass of that type ended. Any thread. */
    int getJobCounter (Task::Type type) const noexcept;

    /** A thread stopped at a breakpoint: serves compilations every 200 ms while it sleeps. */
    class BreakpointSleeper
    {
    public:
        BreakpointSleeper (JavascriptThreadPool& pool, const juce::Identifier& id, int lineNumber);
        ~BreakpointSleeper();

        void notifySleepListeners (bool isSleeping);

    private:
        const juce::Identifier id;
        const int lineNumber;
        JavascriptThreadPool& pool;
        const bool previousRefuseState;

        JUCE_DECLARE_NON_COPYABLE (BreakpointSleeper)
    };

    void run() override;

private:
    juce::Result execute (Task& task);
    KillStateHandler& getKillState() noexcept;
    juce::Result runCompilations();
    juce::Result runCallbackQueue (ScriptJobQueue<Suspended>& queue, Task::Type type);
    void runDeferredPaints (bool clearOnly);
    bool isStopping() const noexcept { return stopped.load() || threadShouldExit(); }
    bool enterScriptLockUnlessStopping();

    std::atomic<KillStateHandler*> killState{ nullptr }; // set before the thread starts

    // First to go: its thread hands answers to this pool.
    std::unique_ptr<GlobalServer> globalServer;

    juce::CriticalSection scriptLock;
    SimpleReadWriteLock compileLock;

    ScriptJobQueue<Suspended> compilationQueue{ compilationRoom };
    ScriptJobQueue<Suspended> highPriorityQueue{ highPriorityRoom };
    ScriptJobQueue<Suspended> lowPriorityQueue{ lowPriorityRoom };
    ScriptJobQueue<juce::WeakReference<DeferredRepaintTarget>> deferredPaintQueue{ deferredPaintRoom };

    // A compilation whose wait for the audio timed out waits here for the next pass, with its
    // ticket, ahead of the queue: it never runs while the audio renders.
    Suspended postponedCompilation;
    bool hasPostponedCompilation = false;
    std::atomic<bool> postponeReported{ false };

    std::atomic<bool> refuseCallbacks{ false };
    std::atomic<bool> wakeUp{ false };
    std::atomic<bool> sleepingAllowed{ true };
    std::atomic<bool> stopped{ false };
    std::atomic<int> currentJobType{ Task::Empty };

    // Per job type, 16 bits as the profiler takes them; the pool thread writes them.
    std::array<std::atomic<juce::uint16>, Task::Empty> jobCounters{};
    void countJob (Task::Type type) noexcept;
    void endPass (Task::Type type) noexcept { jobCounters[(size_t) type].store (0); }

    // The processor whose job runs now, for the stop's abort.
    juce::CriticalSection runningTargetLock;
    juce::WeakReference<ScriptJobTarget> runningTarget;

    juce::CriticalSection sleepListenerLock;
    juce::Array<juce::WeakReference<JavascriptSleepListener>> sleepListeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (JavascriptThreadPool)
    JUCE_DECLARE_NON_COPYABLE (JavascriptThreadPool)
};

} // namespace vezu
