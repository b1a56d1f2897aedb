/*
 * Drives the sample manager's deferred calls from the test thread, with a simulated audio thread
 * beside it. A call queued with addDeferredFunction runs on the loading thread once the audio is
 * suspended, or at once if no audio has run yet; afterwards the kill state handler brings the
 * audio back. Several tests hold the loading thread inside a first call with an event, so that the
 * next steps meet a known queue. Most waits pump the message loop until a condition holds instead
 * of blocking it.
 */
#include "EngineTestSupport.h"
#include "engine/MainController.h"

#include <thread>

namespace vezu::test
{

using KSH = KillStateHandler;

TEST (SampleManager, QueuedFunctionsRunInOrderWithOneFadeOut)
{
    HeadlessMainController mc;
    auto& sm = mc.getSampleManager();
    SimulatedAudioThread audio (mc);
    // One block makes the audio count as running. Without it the functions would run at once, with
    // no fade-out to observe.
    audio.render (1);

    std::mutex m;
    std::vector<int> order;
    std::vector<int> states;
    juce::WaitableEvent release;

    // Builds a function that notes its index and the kill state at the moment it runs. The index
    // is copied into the inner lambda, because the parameter is gone by the time the loading
    // thread makes the call; the rest stays by reference.
    auto record = [&] (int index)
    {
        return [&, index] (Processor*)
        {
            if (index == 1)
                release.wait (2000); // hold the first until the second is queued

            const std::lock_guard<std::mutex> lg (m);
            order.push_back (index);
            states.push_back (mc.getKillStateHandler().getState());
            return SafeFunctionCall::OK;
        };
    };

    // Free running supplies the blocks that the fade-out needs; without them the calls would be
    // postponed, as PreloadJobNeverRunsItsFunctionWhileVoicesStillRender shows.
    audio.startFreeRunning();
    EXPECT_TRUE (sm.addDeferredFunction (&mc.chain, record (1)));
    EXPECT_TRUE (sm.addDeferredFunction (&mc.chain, record (2)));
    // Call 1 cannot finish before release is signalled, short of its 2 second limit, so at least
    // the second call is still pending here.
    EXPECT_TRUE (sm.hasPendingFunction (&mc.chain));
    release.signal();

    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        {
            const std::lock_guard<std::mutex> lg (m);
            return order.size() == 2;
        }));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return mc.getKillStateHandler().getState() == KSH::Running; }));
    audio.stopFreeRunning();

    EXPECT_EQ (order, (std::vector<int>{ 1, 2 }));
    EXPECT_EQ (states, (std::vector<int>{ KSH::Suspended, KSH::Suspended }));
    EXPECT_FALSE (sm.hasPendingFunction (&mc.chain));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !sm.isPreloading(); }));
}

TEST (SampleManager, FunctionForADeletedModuleIsSkippedAndItsTicketEnds)
{
    HeadlessMainController mc;
    auto& sm = mc.getSampleManager();
    SimulatedAudioThread audio (mc);
    audio.render (1);

    auto module = std::make_unique<StandInModule>();
    std::atomic<bool> ran{ false };

    // Hold the loading thread so that the module dies while its call is queued.
    juce::WaitableEvent gate;
    sm.addDeferredFunction (&mc.chain,
                            [&] (Processor*)
                            {
                                gate.wait (2000);
                                return SafeFunctionCall::OK;
                            });
    sm.addDeferredFunction (module.get(),
                            [&] (Processor*)
                            {
                                ran = true;
                                return SafeFunctionCall::OK;
                            });
    // The module goes while the first call still holds up the queue. The manager was given a bare
    // pointer to it, so the second function has to be dropped, not run.
    module = nullptr;

    audio.startFreeRunning();
    gate.signal();

    // Skipping a call must also end its share of the preload; otherwise isPreloading would stay
    // true and this wait would run out.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !sm.isPreloading() && mc.getKillStateHandler().isClear(); }));
    audio.stopFreeRunning();
    EXPECT_FALSE (ran.load());
}

// A module deleted outside the loading thread (with no audio running, nothing else keeps the
// deletion out): its running deferred call ends first, and a queued one no longer starts.
TEST (SampleManager, ADeletionWaitsForTheModulesRunningCallAndSkipsItsQueuedOnes)
{
    HeadlessMainController mc;
    auto& sm = mc.getSampleManager();
    using Deletion = SampleManager::ScopedModuleDeletion;

    auto module = std::make_unique<StandInModule>();
    juce::WaitableEvent entered, release;
    std::atomic<bool> finished{ false };

    // The pointer is copied into m because the deleter thread later sets module to null; reading
    // module inside the call would race with that.
    sm.addDeferredFunction (module.get(),
                            [&, m = module.get()] (Processor*)
                            {
                                entered.signal();
                                release.wait (5000);
                                m->onAir = false; // still inside the module
                                finished = true;
                                return SafeFunctionCall::OK;
                            });

    // The deletion may start only once the call is inside the module, or the test would exercise a
    // queued call instead of a running one.
    ASSERT_TRUE (entered.wait (5000));

    std::atomic<bool> waited{ false };
    bool finishedBeforeDeletion = false;

    std::thread deleter (
        [&]
        {
            // The constructor blocks until the module's running call has returned, so finished is
            // read, and the module destroyed, with no call inside it. The guard is released at the
            // end of the lambda, after the module is gone, and so covers the deletion itself.
            const Deletion deletion (sm, module.get());
            waited = true;
            finishedBeforeDeletion = finished.load();
            module = nullptr;
        });

    // The 20 ms only give the deleter time to start; the order itself is proved by
    // finishedBeforeDeletion below.
    juce::Thread::sleep (20);
    EXPECT_FALSE (waited.load());
    release.signal();
    deleter.join();
    EXPECT_TRUE (finishedBeforeDeletion);

    // A call queued behind another one, reached while its module is being deleted.
    auto second = std::make_unique<StandInModule>();
    juce::WaitableEvent gate;
    std::atomic<bool> ran{ false };
    sm.addDeferredFunction (&mc.chain,
                            [&] (Processor*)
                            {
                                gate.wait (5000);
                                return SafeFunctionCall::OK;
                            });
    sm.addDeferredFunction (second.get(),
                            [&] (Processor*)
                            {
                                ran = true;
                                return SafeFunctionCall::OK;
                            });

    {
        // The first call still holds the loading thread, so second has no running call and the
        // guard does not block. That allows the gate to be opened inside the guard's scope, on the
        // same thread.
        const Deletion deletion (sm, second.get());
        gate.signal();
        // The queue has to let go of second while the guard is still held; only then is the module
        // deleted.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return !sm.hasPendingFunction (second.get()); }));
        second = nullptr;
    }

    EXPECT_FALSE (ran.load());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !sm.isPreloading(); }));
}

// A call that throws is cancelled; the calls queued behind it still run and the audio comes back.
TEST (SampleManager, CallsBehindAThrowingOneStillRunAndTheAudioComesBack)
{
    HeadlessMainController mc;
    auto& sm = mc.getSampleManager();
    SimulatedAudioThread audio (mc);
    audio.render (1);

    juce::WaitableEvent gate;
    std::atomic<bool> ran{ false };

    sm.addDeferredFunction (&mc.chain,
                            [&] (Processor*) -> SafeFunctionCall::Status
                            {
                                gate.wait (20000);
                                throw std::runtime_error ("broken");
                            });
    sm.addDeferredFunction (&mc.chain,
                            [&] (Processor*)
                            {
                                ran = true;
                                return SafeFunctionCall::OK;
                            });

    audio.startFreeRunning();
    gate.signal();

    // The second call, the end of the preload and the kill state are checked together: a missing
    // resume of the audio would show only in isClear.
    EXPECT_TRUE (runMessageLoopUntil (
        [&] { return ran.load() && !sm.isPreloading() && mc.getKillStateHandler().isClear(); }, 20000));
    audio.stopFreeRunning();
    EXPECT_TRUE (ran.load());
}

TEST (SampleManager, PreloadJobNeverRunsItsFunctionWhileVoicesStillRender)
{
    HeadlessMainController mc;
    auto& sm = mc.getSampleManager();
    SimulatedAudioThread audio (mc);
    audio.render (1); // the host then stops calling: the audio never fades out

    std::atomic<bool> ran{ false };
    std::atomic<int> stateWhenRun{ -1 };
    sm.addDeferredFunction (&mc.chain,
                            [&] (Processor*)
                            {
                                // The state is stored before ran, so a test thread that sees ran
                                // set also reads the state of that run.
                                stateWhenRun = mc.getKillStateHandler().getState();
                                ran = true;
                                return SafeFunctionCall::OK;
                            });

    // With no blocks coming, the fade-out cannot finish. The manager stops waiting and keeps the
    // call as postponed; it still counts as pending, so it is not lost.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return sm.hasPostponedFunction(); }));
    EXPECT_FALSE (ran.load());
    EXPECT_TRUE (sm.hasPendingFunction (&mc.chain));
    EXPECT_TRUE (mc.drainConsole().contains ("1:Deferred call postponed: the audio did not stop rendering"));

    // The host calls again: the call runs once the audio is suspended.
    audio.startFreeRunning();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ran.load(); }));
    audio.stopFreeRunning();
    EXPECT_EQ (stateWhenRun.load(), KSH::Suspended);
}

TEST (SampleManager, PreloadListenersHearTheStateOnceAndOnlyWhileRegistered)
{
    struct Listener : public SampleManager::PreloadListener
    {
        void preloadStateChanged (bool b) override { states.push_back (b); }
        std::vector<bool> states;
    };

    HeadlessMainController mc;
    auto& sm = mc.getSampleManager();
    Listener l;
    auto dead = std::make_unique<Listener>();

    sm.addPreloadListener (&l);
    sm.addPreloadListener (&l);
    // This listener is destroyed without a remove call, so the notifications below have to pass
    // over its entry instead of calling into freed memory.
    sm.addPreloadListener (dead.get());
    dead = nullptr;

    // Not yet running audio: the function runs at once on the loading thread.
    std::atomic<bool> ran{ false };
    sm.addDeferredFunction (&mc.chain,
                            [&] (Processor*)
                            {
                                ran = true;
                                return SafeFunctionCall::OK;
                            });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ran.load() && !sm.isPreloading(); }));
    // Lets notifications that are still in the message queue arrive, so that the last entry is the
    // final state.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    ASSERT_FALSE (l.states.empty());
    EXPECT_FALSE (l.states.back());

    sm.removePreloadListener (&l);
    // How many notifications a preload sends is not pinned down, so the test looks only for growth
    // after the removal.
    const auto before = l.states.size();
    sm.addDeferredFunction (&mc.chain, [] (Processor*) { return SafeFunctionCall::OK; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (l.states.size(), before);
}

TEST (SampleManager, APreloadListenerMadeWithItsManagerRegistersItselfAndMayOutliveIt)
{
    struct Listener : public SampleManager::PreloadListener
    {
        using PreloadListener::PreloadListener;
        void preloadStateChanged (bool b) override { states.push_back (b); }
        std::vector<bool> states;
    };

    // Held by pointer so that the controller, and the manager inside it, can be destroyed before
    // the registered listener.
    auto mc = std::make_unique<HeadlessMainController>();
    auto& sm = mc->getSampleManager();
    auto registered = std::make_unique<Listener> (&sm);
    Listener unregistered (nullptr);
    auto leaving = std::make_unique<Listener> (&sm);
    // Destroyed while the manager is alive and before the call below is queued, so the
    // notifications must not reach it.
    leaving = nullptr;

    std::atomic<bool> ran{ false };
    sm.addDeferredFunction (&mc->chain,
                            [&] (Processor*)
                            {
                                ran = true;
                                return SafeFunctionCall::OK;
                            });

    EXPECT_TRUE (
        runMessageLoopUntil ([&] { return ran.load() && !registered->states.empty() && !registered->states.back(); }));
    EXPECT_TRUE (unregistered.states.empty());

    // The manager goes first: the listener's destructor must not reach it.
    mc = nullptr;
    registered = nullptr;
}

TEST (MainControllerChangedFlag, AControlledObjectSetsItsControllersFlag)
{
    HeadlessMainController mc;
    // Cleared first, so that a set flag can only come from the calls below.
    mc.setChanged (false);

    MainController::setChanged (nullptr);
    EXPECT_FALSE (mc.hasChanged()) << "no object, nothing happens";

    // The cast gives the null its type and so picks the constructor. The object then has no
    // controller whose flag could be set.
    ControlledObject orphan (static_cast<ModuleHost*> (nullptr));
    MainController::setChanged (&orphan);
    EXPECT_FALSE (mc.hasChanged());

    ControlledObject object (&mc);
    MainController::setChanged (&object);
    EXPECT_TRUE (mc.hasChanged());
}

TEST (SampleManager, DiskModeChangesOnlyWhenItDiffers)
{
    HeadlessMainController mc;
    auto& sm = mc.getSampleManager();

    sm.setDiskMode (1);
    EXPECT_TRUE (sm.isUsingDiskMode());
    EXPECT_TRUE (mc.hasChanged());

    // With the flag cleared, asking for mode 1 again shows that an unchanged value marks nothing
    // as changed.
    mc.setChanged (false);
    sm.setDiskMode (1);
    EXPECT_FALSE (mc.hasChanged());

    sm.setDiskMode (0);
    EXPECT_FALSE (sm.isUsingDiskMode());
}

// A trigger drops the jobs still waiting and queues the preload job; while the preload job runs
// it leaves the waiting jobs alone.
TEST (SampleManager, TriggeringThePreloadDropsTheWaitingJobsUnlessThePreloadRuns)
{
    constexpr int ceilingMs = 20000;

    struct Job : public SampleThreadPool::Job
    {
        Job() : SampleThreadPool::Job ("waiting") {}

        JobStatus runJob() override
        {
            // Stored before the signal, so whoever wakes on started finds ran already set.
            ran.store (true);
            started.signal();
            return jobHasFinished;
        }

        juce::WaitableEvent started;
        std::atomic<bool> ran{ false };
    };

    HeadlessMainController mc;
    auto& sm = mc.getSampleManager();
    auto& pool = sm.getGlobalSampleThreadPool();

    // A job that is neither queued nor running is no longer in use by the pool. The local job has
    // to reach that state before it leaves its scope.
    auto waitUntilIdle = [&] (const SampleThreadPool::Job& j)
    { return runMessageLoopUntil ([&] { return !j.isQueued() && !j.isRunning(); }, ceilingMs); };

    {
        juce::WaitableEvent inside, release;
        ASSERT_TRUE (sm.addDeferredFunction (&mc.chain,
                                             [&] (Processor*)
                                             {
                                                 inside.signal();
                                                 release.wait (ceilingMs);
                                                 return SafeFunctionCall::OK;
                                             }));
        // Waits until the preload job is inside its function. A trigger sent earlier could meet a
        // job that is only queued and take the path of the second block.
        ASSERT_TRUE (inside.wait (ceilingMs));

        Job waiting;
        pool.addJob (&waiting);
        sm.triggerPreloading();
        release.signal();

        EXPECT_TRUE (waiting.started.wait (ceilingMs)) << "left queued behind the running preload";
        EXPECT_TRUE (waitUntilIdle (waiting));
        EXPECT_TRUE (waitUntilIdle (sm.getPreloadJob()));
    }

    {
        // With the thread stopped the job stays waiting until the trigger.
        pool.stop (ceilingMs);
        Job waiting;
        pool.addJob (&waiting);
        sm.triggerPreloading();
        EXPECT_TRUE (sm.isPreloading());
        EXPECT_TRUE (sm.getPreloadJob().isQueued());
        pool.startThread();

        EXPECT_TRUE (waitUntilIdle (sm.getPreloadJob()));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return !sm.isPreloading(); }, ceilingMs));
        EXPECT_FALSE (waiting.ran.load()) << "dropped by the trigger";
        // A dropped job is also told to stop, not only taken out of the queue.
        EXPECT_TRUE (waiting.shouldExit());
        EXPECT_FALSE (waiting.isQueued());
    }
}

// A run that was queued again while it ran leaves a stale entry behind once it has drained. The
// queue clear of the next deferred call drops that entry and tells the job to stop: the stop
// must not outlive the clear, or the run ends after its first call and the rest keep the audio
// suspended.
TEST (SampleManager, CallsQueuedAfterAClearOfAStaleEntryAllRunAndTheAudioComesBack)
{
    constexpr int ceilingMs = 20000;

    HeadlessMainController mc;
    auto& sm = mc.getSampleManager();
    auto& pool = sm.getGlobalSampleThreadPool();
    auto& job = sm.getPreloadJob();
    SimulatedAudioThread audio (mc);
    audio.render (1);

    // The state a finished run leaves when an add queued the job again during it.
    pool.stop (ceilingMs);
    ASSERT_TRUE (pool.addJob (&job));
    // The pool is stopped, so nothing takes the entry just added. The reset changes the job alone
    // and leaves the entry behind in the queue.
    job.resetJob();

    std::atomic<int> ran{ 0 };

    // One call would not be enough, since the first runs even with a leftover stop; ran would then
    // end at 1 instead of 3.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (sm.addDeferredFunction (&mc.chain,
                                             [&] (Processor*)
                                             {
                                                 ++ran;
                                                 return SafeFunctionCall::OK;
                                             }));

    EXPECT_FALSE (job.shouldExit());
    // The audio starts before the pool, so that the fade-out has blocks to work with when the
    // first call comes up.
    audio.startFreeRunning();
    pool.startThread();

    EXPECT_TRUE (runMessageLoopUntil (
        [&] { return ran.load() == 3 && !sm.isPreloading() && mc.getKillStateHandler().isClear(); }, ceilingMs));
    audio.stopFreeRunning();
    EXPECT_EQ (ran.load(), 3);
    EXPECT_FALSE (sm.hasPendingFunction (&mc.chain));
}

} // namespace vezu::test
