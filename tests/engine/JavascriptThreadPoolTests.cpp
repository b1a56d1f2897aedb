/*
 * Pins down where the scripting pool runs a job, on the caller inside addJob or later on the pool
 * thread, and what becomes of jobs that fail, are discarded, are refused or meet a stop. The
 * helpers at the top put a call on a chosen kind of thread, block the pool thread so that a queue
 * can build up behind it, and report where a job ran. Job functions write to locals of the test,
 * so the tests wait for a flag, a count or the end of the pool thread before they read the
 * results.
 */
#include "EngineTestSupport.h"
#include "engine/MainController.h"

#include "support/AllocationCounter.h"

namespace vezu::test
{

using KSH = KillStateHandler;
using Pool = JavascriptThreadPool;
using Type = Pool::Task::Type;

namespace
{
/** A script processor as the pool sees it: records its error reports and aborts. */
struct FakeTarget : public ScriptJobTarget
{
    // Both getters return null: the jobs in these tests make no use of the processor they are
    // handed.
    JavascriptProcessor* getJavascriptProcessor() noexcept override { return nullptr; }
    EngineModule* getScriptModule() noexcept override { return nullptr; }

    // A report can come from the pool thread while the test thread reads, so the list is locked
    // here and getErrors returns a copy.
    void reportScriptJobError (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        errors.add (message);
    }

    // Adds up over several calls until a test sets the sum back to zero.
    void extendCompileTimeout (int ms) override { extendedMs += ms; }
    void abortRunningScript() override { aborted = true; }

    juce::StringArray getErrors()
    {
        const juce::ScopedLock sl (lock);
        return errors;
    }

    juce::CriticalSection lock;
    juce::StringArray errors;
    std::atomic<int> extendedMs{ 0 };
    std::atomic<bool> aborted{ false };
};

/** Where a job ran: at once on the caller (before addJob returned), or later on the pool. */
enum class Ran
{
    Nowhere,
    AtOnce,
    Queued
};

const char* toString (Ran r)
{
    return r == Ran::AtOnce ? "at once" : (r == Ran::Queued ? "queued" : "nowhere");
}

/** Registers the calling thread as a host audio thread for its lifetime. */
struct AsAudioThread
{
    // Neither call names a thread, they act on the caller, so the object must be created and
    // destroyed on the thread it registers.
    explicit AsAudioThread (MainController& m) : mc (m) { mc.getKillStateHandler().registerAudioThread(); }
    ~AsAudioThread() { mc.getKillStateHandler().unregisterAudioThread(); }
    MainController& mc;
};

/** Runs a function on a thread that counts as the given kind (not the scripting thread). */
void runAs (HeadlessMainController& mc, KSH::TargetThread kind, const std::function<void()>& f)
{
    // The test body itself is the message thread, so that kind runs in place. The default branch
    // uses a thread that is registered as nothing, which is how UnknownThread is produced.
    switch (kind)
    {
    case KSH::MessageThread:
        f();
        break;
    case KSH::SampleLoadingThread:
        runOnSampleLoadingThread (mc, f);
        break;
    case KSH::AudioThread:
        runOnOtherThread (
            [&]
            {
                // Declared before the call, so the thread stays registered while f runs and is
                // unregistered before it ends.
                AsAudioThread audio (mc);
                f();
            });
        break;
    default:
        runOnOtherThread (f);
        break;
    }
}

/** Queues a job from a thread of no known kind, so that it runs on the pool thread. */
void addFromOtherThread (Pool& pool, Type type, ScriptJobTarget* target, const Pool::Function& f)
{
    runOnOtherThread ([&] { pool.addJob (type, target, f); });
}

/** Occupies the pool thread with a job of the type until release is signalled, so that what
    is added next waits behind it; false when the job never started. */
bool holdThePoolThread (Pool& pool, Type type, ScriptJobTarget* target, juce::WaitableEvent& release)
{
    // Shared with the job, because the job may still set it after this function has given up
    // waiting and returned. The release event is only referenced, so it must outlive the pool
    // thread.
    auto held = std::make_shared<std::atomic<bool>> (false);
    addFromOtherThread (pool, type, target,
                        [held, &release] (JavascriptProcessor*)
                        {
                            *held = true;
                            // The limit of 20 seconds ends the job even if the test fails before
                            // it signals.
                            release.wait (20000);
                            return juce::Result::ok();
                        });
    // Waits until the job is running and not merely queued; otherwise a job added next might be
    // picked up before it.
    return runMessageLoopUntil ([held] { return held->load(); });
}

/** Adds a job of the type and tells where it ran: on the calling thread (at once), or later on
    the pool thread (queued). */
Ran probe (Pool& pool, FakeTarget& target, Type type, const std::function<void (const std::function<void()>&)>& caller)
{
    // Atomics, because the caller, the job and the waiting test thread can be three different
    // threads.
    std::atomic<int> where{ (int) Ran::Nowhere };
    std::atomic<juce::Thread::ThreadID> callerThread{ nullptr };
    std::atomic<bool> returned{ false }, callerDone{ false };

    caller (
        [&]
        {
            // Stored before addJob, since the job may run inside that very call.
            callerThread = juce::Thread::getCurrentThreadId();
            pool.addJob (type, &target,
                         [&] (JavascriptProcessor*)
                         {
                             // The same thread alone does not prove a nested run: if the caller is
                             // itself a job on the pool thread, a queued job runs later on that
                             // same thread. By then returned is set, so only a run inside addJob
                             // counts as at once.
                             const bool sameThread = juce::Thread::getCurrentThreadId() == callerThread.load();
                             where = (int) (sameThread && !returned.load() ? Ran::AtOnce : Ran::Queued);
                             return juce::Result::ok();
                         });
            // Set only after addJob is back. callerDone follows as the caller's last access to
            // these locals, so probe may leave once it sees it.
            returned = true;
            callerDone = true;
        });

    // The caller may run on the pool thread: nothing here may go before it is done.
    runMessageLoopUntil ([&] { return where.load() != (int) Ran::Nowhere && callerDone.load(); });
    // Still Nowhere if the wait above timed out without the job having run.
    return (Ran) where.load();
}
} // namespace

TEST (JavascriptThreadPool, EachCallingThreadAndJobTypeFollowsItsRule)
{
    struct Case
    {
        const char* name;
        KSH::TargetThread caller;
        bool audioRunning;
        Ran compilation, high, low;
    };

    // For the message thread the answer turns on the audio: with the audio stopped all three types
    // run inside addJob, with it running all three are queued. The sample-loading thread has only
    // its low-priority jobs put off.
    const Case cases[] = {
        { "message thread, audio stopped", KSH::MessageThread, false, Ran::AtOnce, Ran::AtOnce, Ran::AtOnce },
        { "message thread, audio running", KSH::MessageThread, true, Ran::Queued, Ran::Queued, Ran::Queued },
        { "sample-loading thread", KSH::SampleLoadingThread, true, Ran::AtOnce, Ran::AtOnce, Ran::Queued },
        { "audio thread", KSH::AudioThread, true, Ran::Queued, Ran::Queued, Ran::Queued },
        { "any other thread", KSH::UnknownThread, false, Ran::Queued, Ran::Queued, Ran::Queued },
    };

    for (auto& c : cases)
    {
        // Each row gets a controller of its own, so that no job, thread or suspension carries
        // over. The audio thread refers to the controller and is declared after it, so it is
        // destroyed first.
        FakeTarget target;
        HeadlessMainController mc;
        auto& pool = mc.getJavascriptThreadPool();
        std::unique_ptr<SimulatedAudioThread> audio;

        if (c.audioRunning)
        {
            audio = std::make_unique<SimulatedAudioThread> (mc);
            audio->render (1);
            audio->startFreeRunning();
        }

        auto caller = [&] (const std::function<void()>& f)
        {
            // A compilation suspends the audio for a while: wait until it runs again.
            if (audio != nullptr)
            {
                // A failed ASSERT leaves only this lambda: f is then not called, and probe reports
                // Nowhere.
                ASSERT_TRUE (runMessageLoopUntil ([&] { return mc.getKillStateHandler().getState() == KSH::Running; }));
            }

            runAs (mc, c.caller, f);
        };

        EXPECT_STREQ (toString (probe (pool, target, Type::Compilation, caller)), toString (c.compilation)) << c.name;
        EXPECT_STREQ (toString (probe (pool, target, Type::HighPriorityCallback, caller)), toString (c.high)) << c.name;
        EXPECT_STREQ (toString (probe (pool, target, Type::LowPriorityCallback, caller)), toString (c.low)) << c.name;

        if (audio != nullptr)
            audio->stopFreeRunning();
    }
}

TEST (JavascriptThreadPool, OnTheScriptingThreadAJobOfTheRunningKindNestsAndLowPriorityWaits)
{
    struct Case
    {
        Type outer;
        Ran compilation, high, low;
    };

    // Only inside a low-priority job does another low-priority job run at once; inside the other
    // two kinds it is queued. A compilation nests in all three.
    const Case cases[] = { { Type::Compilation, Ran::AtOnce, Ran::AtOnce, Ran::Queued },
                           { Type::HighPriorityCallback, Ran::AtOnce, Ran::AtOnce, Ran::Queued },
                           { Type::LowPriorityCallback, Ran::AtOnce, Ran::AtOnce, Ran::AtOnce } };

    FakeTarget target;
    HeadlessMainController mc;
    auto& pool = mc.getJavascriptThreadPool();

    for (auto& c : cases)
    {
        for (auto [inner, expected] :
             { std::pair (Type::Compilation, c.compilation), std::pair (Type::HighPriorityCallback, c.high),
               std::pair (Type::LowPriorityCallback, c.low) })
        {
            // The outer job is added from an unregistered thread, so it is queued and runs on the
            // pool thread; the inner job is then added from within it.
            auto caller = [&, outerType = c.outer] (const std::function<void()>& f)
            {
                runOnOtherThread (
                    [&]
                    {
                        // The job takes its own copy of f, because it can run after addJob and
                        // this caller have returned, when the original is gone.
                        pool.addJob (outerType, &target,
                                     [&mc, f] (JavascriptProcessor*)
                                     {
                                         // Guards the premise: from any other thread the inner
                                         // result would say nothing about nesting.
                                         EXPECT_EQ (mc.getKillStateHandler().getCurrentThread(), KSH::ScriptingThread);
                                         f();
                                         return juce::Result::ok();
                                     });
                    });
            };

            EXPECT_STREQ (toString (probe (pool, target, inner, caller)), toString (expected))
                << "outer " << (int) c.outer << ", inner " << (int) inner;
        }
    }
}

// A module edit waits for the silence and gives the script the time it waited, measured: not
// the 1000 ms the wait's time-out holds when no wait took place.
TEST (JavascriptThreadPool, WaitingForTheVoicesExtendsTheDeadlineByTheTimeItTook)
{
    FakeTarget target;
    HeadlessMainController mc;
    auto& pool = mc.getJavascriptThreadPool();

    pool.waitForVoicesAndExtendTimeout (&target); // no audio yet: the engine is not active
    EXPECT_EQ (target.extendedMs.load(), 0);

    SimulatedAudioThread audio (mc);
    audio.render (1);

    pool.waitForVoicesAndExtendTimeout (&target); // the message thread does not wait
    EXPECT_LT (target.extendedMs.load(), 100);

    // Clears what the calls above may have added, so that the checks below see this one wait
    // alone.
    target.extendedMs = 0;
    auto& ksh = mc.getKillStateHandler();
    const auto ticket = ksh.beginSuspension();
    // The ticket asks for silence, but the voices fade out only while blocks keep coming, so the
    // audio has to run for the wait to end.
    audio.startFreeRunning();
    juce::uint32 elapsed = 0;

    runOnSampleLoadingThread (mc,
                              [&]
                              {
                                  const auto start = juce::Time::getMillisecondCounter();
                                  pool.waitForVoicesAndExtendTimeout (&target);
                                  elapsed = juce::Time::getMillisecondCounter() - start;
                              });

    audio.stopFreeRunning();
    EXPECT_FALSE (ksh.voicesAreRunning());
    // The time the pool measures lies inside the span timed here; the extra millisecond allows for
    // the rounding of the counter.
    EXPECT_LE (target.extendedMs.load(), (int) elapsed + 1);
    EXPECT_LT (target.extendedMs.load(), 1000);
    ksh.endSuspension (ticket);
    pool.waitForVoicesAndExtendTimeout (nullptr); // no caller: only the wait
}

TEST (JavascriptThreadPool, CompilationWhileAudioRunsFadesTheAudioOutAndBackIn)
{
    FakeTarget target;
    HeadlessMainController mc;
    SimulatedAudioThread audio (mc);
    audio.render (1);
    audio.startFreeRunning();

    // -1 stands for "not run yet", which the wait below relies on.
    std::atomic<int> stateWhenRun{ -1 }, threadWhenRun{ -1 };
    std::atomic<bool> compileLockHeld{ false }, scriptLockHeld{ false };

    // Added on the message thread with the audio running, so the job is queued and the pool thread
    // takes it.
    mc.getJavascriptThreadPool().addJob (
        Type::Compilation, &target,
        [&] (JavascriptProcessor*)
        {
            // Everything is sampled inside the job, since the locks and the suspension last only
            // as long as the compilation.
            auto& ksh = mc.getKillStateHandler();
            stateWhenRun = ksh.getState();
            threadWhenRun = ksh.getCurrentThread();
            compileLockHeld = mc.getJavascriptThreadPool().getCompileLock().writeAccessIsLockedByCurrentThread();
            scriptLockHeld = ksh.isLockHeldByCurrentThread (LockHelpers::Type::ScriptLock);
            return juce::Result::ok();
        });

    ASSERT_TRUE (runMessageLoopUntil ([&] { return stateWhenRun.load() != -1; }));
    EXPECT_EQ (stateWhenRun.load(), KSH::Suspended);
    EXPECT_EQ (threadWhenRun.load(), KSH::ScriptingThread);
    EXPECT_TRUE (compileLockHeld.load());
    EXPECT_TRUE (scriptLockHeld.load());
    // Returning to Running shows that the suspension taken for the compilation was given back.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return mc.getKillStateHandler().getState() == KSH::Running; }));
    audio.stopFreeRunning();
}

TEST (JavascriptThreadPool, FailuresNameTheirCauseAndOnlyTheFunctionsReachTheProcessor)
{
    FakeTarget alive;
    HeadlessMainController mc;
    auto& pool = mc.getJavascriptThreadPool();
    auto target = std::make_unique<FakeTarget>();

    // runNow executes the task on the calling thread and returns its result, so each failure can
    // be checked directly, without a queue or a wait.
    Pool::Task failing (Type::HighPriorityCallback, target.get(),
                        [] (JavascriptProcessor*) { return juce::Result::fail ("script error"); });
    EXPECT_EQ (pool.runNow (failing).getErrorMessage(), "script error");

    // A task without a function gets an error text of its own instead of being called.
    Pool::Task empty (Type::HighPriorityCallback, target.get(), {});
    EXPECT_EQ (pool.runNow (empty).getErrorMessage(), "invalid function");

    // A String thrown by the job must not leave runNow; its text becomes the error message.
    Pool::Task throwing (Type::HighPriorityCallback, target.get(),
                         [] (JavascriptProcessor*) -> juce::Result { throw juce::String ("thrown text"); });
    EXPECT_EQ (pool.runNow (throwing).getErrorMessage(), "thrown text");

    // The three failures were also reported to the target, in the order they happened.
    EXPECT_EQ (target->getErrors(), juce::StringArray ({ "script error", "invalid function", "thrown text" }));

    bool ran = false;
    // Built while the target is alive and run after it is gone. The task must notice this by
    // itself, since the pointer it was created with is no longer valid.
    Pool::Task orphan (Type::HighPriorityCallback, target.get(),
                       [&] (JavascriptProcessor*)
                       {
                           ran = true;
                           return juce::Result::ok();
                       });
    target = nullptr;
    EXPECT_EQ (pool.runNow (orphan).getErrorMessage(), "Processor deleted");
    EXPECT_FALSE (ran);

    // A stopped pool refuses a task even for a living target. That is no fault of the script, so
    // the target's error list stays empty.
    pool.stopAndDiscardJobs();
    Pool::Task late (Type::HighPriorityCallback, &alive,
                     [&] (JavascriptProcessor*)
                     {
                         ran = true;
                         return juce::Result::ok();
                     });
    EXPECT_EQ (pool.runNow (late).getErrorMessage(), "Aborted");
    EXPECT_FALSE (ran);
    EXPECT_TRUE (alive.getErrors().isEmpty());
}

TEST (JavascriptThreadPool, OneFailingCallbackIsReportedToItsProcessorAndTheOthersStillRun)
{
    FakeTarget a, b;
    juce::WaitableEvent release; // outlives the pool, whose thread may still be leaving wait()
    HeadlessMainController mc;
    auto& pool = mc.getJavascriptThreadPool();
    std::atomic<int> runs{ 0 };

    // Hold the pool thread inside a job so that everything below is queued behind it.
    ASSERT_TRUE (holdThePoolThread (pool, Type::LowPriorityCallback, &a, release));

    runOnOtherThread (
        [&]
        {
            // Runs ahead of both jobs for b, so its failure has the chance to stop them.
            pool.addJob (Type::HighPriorityCallback, &a,
                         [] (JavascriptProcessor*) { return juce::Result::fail ("a failed"); });

            for (auto type : { Type::HighPriorityCallback, Type::LowPriorityCallback })
                pool.addJob (type, &b,
                             [&] (JavascriptProcessor*)
                             {
                                 ++runs;
                                 return juce::Result::ok();
                             });
        });

    release.signal();
    // The single pool thread handles a's job before b's, so a's report is in place once both of
    // b's runs are counted.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return runs.load() == 2; }));
    EXPECT_EQ (a.getErrors(), juce::StringArray ({ "a failed" }));
    EXPECT_TRUE (b.getErrors().isEmpty());
}

TEST (JavascriptThreadPool, CallbacksQueuedBeforeACompilationAreDiscardedAndCompilationsRunInOrder)
{
    FakeTarget target;
    juce::WaitableEvent release; // outlives the pool, whose thread may still be leaving wait()
    HeadlessMainController mc;
    auto& pool = mc.getJavascriptThreadPool();
    juce::StringArray order;
    std::atomic<bool> done{ false };

    ASSERT_TRUE (holdThePoolThread (pool, Type::Compilation, &target, release));

    runOnOtherThread (
        [&]
        {
            // Makes a job that notes its name. The name and the last flag are captured by value
            // because they end with the call to record, while order and done belong to the test.
            auto record = [&] (const char* name, bool last = false)
            {
                return [&order, &done, name, last] (JavascriptProcessor*)
                {
                    order.add (name);
                    // True only for the job marked as last, and set after its name is in the list,
                    // so the test does not read the list too early.
                    done = last;
                    return juce::Result::ok();
                };
            };

            // The two callbacks are queued first and still must not run: the compilations behind
            // them discard them.
            pool.addJob (Type::HighPriorityCallback, &target, record ("high"));
            pool.addJob (Type::LowPriorityCallback, &target, record ("low"));
            pool.addJob (Type::Compilation, &target, record ("first compile"));
            pool.addJob (Type::Compilation, &target, record ("second compile", true));
        });

    release.signal();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return done.load(); }));
    // If the callbacks had only been put off, they would run after the compilations; the pause
    // gives them time to show up in the list.
    juce::Thread::sleep (50);
    EXPECT_EQ (order, juce::StringArray ({ "first compile", "second compile" }));
}

TEST (JavascriptThreadPool, EachJobTypeCountsTheJobsOfItsPassAndStartsAgainAtZero)
{
    FakeTarget target;
    juce::WaitableEvent release;
    HeadlessMainController mc;
    auto& pool = mc.getJavascriptThreadPool();
    std::vector<std::pair<Type, int>> seen;
    std::atomic<bool> done{ false };

    auto record = [&] (Type type, bool last = false)
    {
        return [&pool, &seen, &done, type, last] (JavascriptProcessor*)
        {
            // Read from inside the job, the counter already includes that job, so the first one of
            // a pass sees 1.
            seen.push_back ({ type, pool.getJobCounter (type) });
            done = last;
            return juce::Result::ok();
        };
    };

    // Blocks the pool thread by hand instead of through holdThePoolThread, because this job must
    // also record its own count once it is released.
    addFromOtherThread (pool, Type::HighPriorityCallback, &target,
                        [&] (JavascriptProcessor* p)
                        {
                            release.wait (20000);
                            return record (Type::HighPriorityCallback) (p);
                        });
    // A count of 1 shows that the job is running, so the high-priority job added next falls into
    // the same pass.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return pool.getJobCounter (Type::HighPriorityCallback) == 1; }));

    runOnOtherThread (
        [&]
        {
            pool.addJob (Type::HighPriorityCallback, &target, record (Type::HighPriorityCallback));
            pool.addJob (Type::LowPriorityCallback, &target, record (Type::LowPriorityCallback));
            pool.addJob (Type::LowPriorityCallback, &target, record (Type::LowPriorityCallback, true));
        });

    release.signal();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return done.load(); }));
    // done is set inside the last job, while its pass is still open, so the return to zero has to
    // be waited for separately.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return pool.getJobCounter (Type::LowPriorityCallback) == 0; }));

    // The high-priority jobs come first with 1 and 2; the low-priority ones have a counter of
    // their own and begin at 1 again.
    const std::vector<std::pair<Type, int>> expected = { { Type::HighPriorityCallback, 1 },
                                                         { Type::HighPriorityCallback, 2 },
                                                         { Type::LowPriorityCallback, 1 },
                                                         { Type::LowPriorityCallback, 2 } };
    EXPECT_EQ (seen, expected);
    EXPECT_EQ (pool.getJobCounter (Type::HighPriorityCallback), 0);

    const std::pair<Type, const char*> labels[] = { { Type::Compilation, "Compilation Count" },
                                                    { Type::HighPriorityCallback, "Hi Priority Callback Counter" },
                                                    { Type::LowPriorityCallback, "Low Priority Callback Counter" },
                                                    { Type::DeferredPaint, "Deferred Paint Routine Counter" },
                                                    { Type::Reserved, "" } };

    for (const auto& [type, label] : labels)
        EXPECT_EQ (Pool::getCounterLabel (type), label) << (int) type;

    // The queue and the counter of one type have different labels, so neither can be derived from
    // the other.
    EXPECT_EQ (Pool::getQueueLabel (Type::HighPriorityCallback), "High Priority Callbacks");
    EXPECT_EQ (Pool::getQueueLabel (Type::DeferredPaint), "Deferred Paint Routines");
}

TEST (JavascriptThreadPool, AudioThreadPushesUseFixedRoomAndAreRefusedAndCountedWhenFull)
{
    FakeTarget target;
    juce::WaitableEvent release; // outlives the pool, whose thread may still be leaving wait()
    HeadlessMainController mc;
    auto& pool = mc.getJavascriptThreadPool();

    // Keep the pool busy so that nothing is drained while the room fills.
    ASSERT_TRUE (holdThePoolThread (pool, Type::HighPriorityCallback, &target, release));

    // Built before the counting starts. The lambda captures nothing, so the common standard
    // libraries copy the function into each task without using the heap.
    const Pool::Function job = [] (JavascriptProcessor*) { return juce::Result::ok(); };
    // -1 cannot be mistaken for a clean count if the thread never gets to store its result.
    int allocations = -1;
    int pushes = 0;

    runOnOtherThread (
        [&]
        {
            AsAudioThread audio (mc);
            // Starts after the registration, so that only the pushes are counted.
            ScopedAllocationCounter counter;

            // Ten more than the room holds. With the pool thread blocked no slot becomes free, so
            // exactly the last ten are refused, and refusing must not allocate either.
            for (int i = 0; i < Pool::lowPriorityRoom + 10; ++i, ++pushes)
                pool.enqueue (Pool::Task (Type::LowPriorityCallback, &target, job));

            allocations = counter.getCount();
        });

    EXPECT_EQ (pushes, Pool::lowPriorityRoom + 10);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (pool.getNumRefusedAudioThreadPushes (Type::LowPriorityCallback), 10);
    // Frees the pool thread, so that the controller's shutdown does not have to sit out the 20
    // seconds.
    release.signal();
}

TEST (JavascriptThreadPool, StopAbortsTheRunningScriptWaitsAndDiscardsTheQueue)
{
    FakeTarget target;
    HeadlessMainController mc;
    auto& pool = mc.getJavascriptThreadPool();
    std::atomic<bool> started{ false }, queuedRan{ false }, runningFinished{ false };

    // A script that runs until it is aborted, well past the 1000 ms a kill would allow.
    addFromOtherThread (pool, Type::HighPriorityCallback, &target,
                        [&] (JavascriptProcessor*)
                        {
                            started = true;
                            const auto end = juce::Time::getMillisecondCounter() + 1500;

                            // Goes on until both have happened, the abort and the end of the 1500
                            // ms. Stopping therefore cannot succeed by setting the abort flag
                            // alone; it has to wait for the script to leave.
                            while (!target.aborted.load() || juce::Time::getMillisecondCounter() < end)
                                juce::Thread::sleep (5);

                            runningFinished = true;
                            return juce::Result::fail ("aborted");
                        });

    ASSERT_TRUE (runMessageLoopUntil ([&] { return started.load(); }));

    runOnOtherThread (
        [&]
        {
            // Waits behind the running script, so it is still in the queue when the stop comes.
            pool.addJob (Type::LowPriorityCallback, &target,
                         [&] (JavascriptProcessor*)
                         {
                             queuedRan = true;
                             return juce::Result::ok();
                         });
        });

    // Called while the script is still running. runningFinished below shows that the call came
    // back only after the script had ended.
    pool.stopAndDiscardJobs();

    EXPECT_TRUE (target.aborted.load());
    EXPECT_TRUE (runningFinished.load());
    EXPECT_FALSE (pool.isThreadRunning());
    EXPECT_EQ (pool.getNumPendingJobs(), 0);
    EXPECT_FALSE (queuedRan.load());

    pool.stopAndDiscardJobs(); // a second call finds nothing to do
}

TEST (JavascriptThreadPool, StopWhileTheCallerHoldsTheScriptLockDoesNotDeadlock)
{
    FakeTarget target;
    HeadlessMainController mc;
    auto& pool = mc.getJavascriptThreadPool();
    std::atomic<bool> ran{ false };

    // Taken by the test thread before the job is added. It is declared after the controller, so it
    // is released before the controller shuts down.
    LockHelper sl (&mc, LockHelpers::Type::ScriptLock);
    ASSERT_TRUE (sl.holdsLock());

    // The pool thread picks this up and waits for the lock that the caller holds.
    runOnOtherThread (
        [&]
        {
            pool.addJob (Type::HighPriorityCallback, &target,
                         [&] (JavascriptProcessor*)
                         {
                             ran = true;
                             return juce::Result::ok();
                         });
        });
    // Time for the pool thread to take the job and reach the lock. If it is slower than that, the
    // job is simply discarded from the queue and the checks below hold just the same.
    juce::Thread::sleep (50);

    // This thread keeps the lock while it waits for the pool thread to end, so the stop must get
    // that thread out of its wait for the lock without the lock ever becoming free.
    pool.stopAndDiscardJobs();
    EXPECT_FALSE (pool.isThreadRunning());
    EXPECT_FALSE (ran.load());
}

TEST (JavascriptThreadPool, BreakpointSleeperRefusesCallbacksServesCompilationsAndEndsOnACompileRequest)
{
    FakeTarget target;
    HeadlessMainController mc;
    auto& pool = mc.getJavascriptThreadPool();

    struct Listener : public JavascriptSleepListener
    {
        // Keeps only the flag; the id and the number are not checked.
        void sleepStateChanged (const juce::Identifier&, int, bool isSleeping) override { states.add (isSleeping); }
        juce::Array<bool> states;
    } listener;

    pool.addSleepListener (&listener);

    {
        // On the message thread nothing sleeps.
        Pool::BreakpointSleeper sleeper (pool, "bp", 3);
    }

    // The notices are collected while the message loop runs, so all three are awaited before the
    // list is compared.
    runMessageLoopUntil ([&] { return listener.states.size() >= 3; });
    // One true for the start and two false for the end, although nothing was blocked.
    EXPECT_EQ (listener.states, juce::Array<bool> ({ true, false, false }));

    std::atomic<bool> sleeping{ false }, sleepEnded{ false }, callbackRan{ false }, compileRan{ false };

    // The sleeper's constructor does not return until the sleep is over, so it needs a thread that
    // the test can leave blocked while it goes on.
    struct SleeperThread : public juce::Thread
    {
        SleeperThread (Pool& p, std::atomic<bool>& s, std::atomic<bool>& e)
            : juce::Thread ("sleeper"), pool (p), sleeping (s), ended (e)
        {
        }

        void run() override
        {
            // Has to come before the constructor below; ended is reached only once the sleep is
            // over.
            sleeping = true;
            Pool::BreakpointSleeper sleeper (pool, "bp", 7);
            ended = true;
        }

        Pool& pool;
        std::atomic<bool>&sleeping, &ended;
    } thread (pool, sleeping, sleepEnded);

    thread.startThread();
    // sleeping is set just before the sleep begins, so the test also waits for the pool to refuse
    // callbacks. Without that, the callback below could be added too early and run.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return sleeping.load() && pool.isRefusingCallbacks(); }));

    runOnOtherThread (
        [&]
        {
            // Added before the compilation, so if it were accepted it would be in the pool first.
            pool.addJob (Type::HighPriorityCallback, &target,
                         [&] (JavascriptProcessor*)
                         {
                             callbackRan = true;
                             return juce::Result::ok();
                         });

            // Must run although the sleeper's thread is still blocked.
            pool.addJob (Type::Compilation, &target,
                         [&] (JavascriptProcessor*)
                         {
                             compileRan = true;
                             return juce::Result::ok();
                         });
        });

    EXPECT_TRUE (runMessageLoopUntil ([&] { return compileRan.load(); }));
    // Serving the compilation does not wake the sleeper; disableSleeping does.
    EXPECT_FALSE (sleepEnded.load());

    pool.disableSleeping();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return sleepEnded.load(); }));
    thread.stopThread (1000);

    // By now the sleep has ended as well, and the callback still has not run: it was refused, not
    // put off.
    EXPECT_FALSE (callbackRan.load());
    EXPECT_FALSE (pool.isRefusingCallbacks());
    // The listener is a local declared after the controller and is destroyed before it, so it has
    // to be taken off the pool here.
    pool.removeSleepListener (&listener);
}

} // namespace vezu::test
