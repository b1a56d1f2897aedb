/*
 * Drives the dispatcher owned by a headless controller and checks when a job runs, waits, is
 * repeated or is dropped. The test thread acts as the message thread, so a job sent from it runs
 * inside dispatchJob() unless the audio is suspended. Where a test needs a job to stay in the
 * queue, it sends it through runOnOtherThread and then either calls drainQueue() itself or pumps
 * the message loop until the dispatcher's own tick gets there. The last tests cover preset load
 * listeners and the one-way start and stop of the ticking.
 */
#include "EngineTestSupport.h"
#include "engine/MainController.h"
#include "support/JuceAssertions.h"

namespace vezu::test
{

using Status = Dispatchable::Status;

namespace
{
// Jobs need a target with an address and a lifetime, nothing more, so this adds no behaviour to
// Dispatchable.
struct Target : public Dispatchable
{
};
} // namespace

TEST (LockFreeDispatcher, MessageThreadJobsRunAtOnceOthersOnTheNextTick)
{
    HeadlessMainController mc;
    auto& dispatcher = mc.getLockFreeDispatcher();
    Target target;

    // Set from isCurrentlyDispatching() inside the job, so a single true proves two things: the
    // job ran before dispatchJob() returned, and the dispatcher reported itself busy meanwhile.
    bool ranAtOnce = false;
    EXPECT_TRUE (dispatcher.dispatchJob (&target,
                                         [&] (Dispatchable*)
                                         {
                                             ranAtOnce = dispatcher.isCurrentlyDispatching();
                                             return Status::OK;
                                         }));
    EXPECT_TRUE (ranAtOnce);
    // The busy state has to end with the job, or later callers would believe they are still inside
    // a dispatch.
    EXPECT_FALSE (dispatcher.isCurrentlyDispatching());

    std::atomic<bool> ranOnMessageThread{ false };
    // Starts as true so that the false expected below can only come from dispatchJob(), which
    // returns false when the job was left in the queue.
    bool queuedResult = true;
    runOnOtherThread (
        [&]
        {
            queuedResult = dispatcher.dispatchJob (&target,
                                                   [&] (Dispatchable* d)
                                                   {
                                                       // Becomes true only if the job runs on the message
                                                       // thread and is handed the same target it was sent
                                                       // with. A wrong pointer would leave it false and the
                                                       // wait below would fail.
                                                       ranOnMessageThread =
                                                           MainController::isMessageThread() && d == &target;
                                                       return Status::OK;
                                                   });
        });

    EXPECT_FALSE (queuedResult);
    // Nothing here calls drainQueue(), so the job can only be reached by the dispatcher's own tick
    // while the loop is pumped.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ranOnMessageThread.load(); }));
}

// A host may destroy the instance on its own thread while the message thread ticks: stop()
// returns only after the running tick, and no tick runs a job after it.
TEST (LockFreeDispatcher, StopOnAnotherThreadWaitsForTheRunningTick)
{
    HeadlessMainController mc;
    auto& dispatcher = mc.getLockFreeDispatcher();
    Target target;

    // The third flag is a copy of jobDone taken right after stop() returns, so the final check
    // does not depend on how the threads are scheduled afterwards.
    std::atomic<bool> jobDone{ false }, stopReturned{ false }, jobDoneWhenStopReturned{ false };
    std::thread stopper;

    // Sent from another thread so that the job runs within a later tick, which is the situation
    // stop() has to wait for, and not inside dispatchJob().
    runOnOtherThread (
        [&]
        {
            dispatcher.dispatchJob (&target,
                                    [&] (Dispatchable*)
                                    {
                                        // Starting the thread from within the job makes sure a
                                        // tick is in progress when stop() is called.
                                        stopper = std::thread (
                                            [&]
                                            {
                                                dispatcher.stop();
                                                jobDoneWhenStopReturned = jobDone.load();
                                                stopReturned = true;
                                            });
                                        // Keeps the tick busy long enough for the other thread to
                                        // enter stop(). If stop() returned without waiting, it
                                        // would find jobDone still false.
                                        juce::Thread::sleep (100);
                                        jobDone = true;
                                        return Status::OK;
                                    });
        });

    // The thread object is filled by the job, so the loop has to run first; join() on an empty
    // std::thread throws.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return stopReturned.load(); }));
    stopper.join();
    EXPECT_TRUE (jobDoneWhenStopReturned.load());

    std::atomic<bool> ranAfterStop{ false };
    runOnOtherThread (
        [&]
        {
            dispatcher.dispatchJob (&target,
                                    [&] (Dispatchable*)
                                    {
                                        ranAfterStop = true;
                                        return Status::OK;
                                    });
        });
    // Gives a leftover tick 100 ms in which to pick up the job, so a false flag afterwards means
    // that no tick ran it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_FALSE (ranAfterStop.load());
}

TEST (LockFreeDispatcher, UnfinishedJobRunsOnceMore)
{
    HeadlessMainController mc;
    auto& dispatcher = mc.getLockFreeDispatcher();
    Target target;

    int runs = 0;
    // Runs at once on this thread, but the first run asks for more time, so the job goes to the
    // queue and the result is false although it has already been called.
    EXPECT_FALSE (dispatcher.dispatchJob (&target, [&] (Dispatchable*)
                                          { return ++runs == 1 ? Status::needsMoreTime : Status::OK; }));
    EXPECT_EQ (runs, 1);
    dispatcher.drainQueue();
    EXPECT_EQ (runs, 2);
    // The count goes 1 at the dispatch, 2 in the first drain, and stays 2 here: a job that
    // returned OK has left the queue.
    dispatcher.drainQueue();
    EXPECT_EQ (runs, 2);
}

TEST (LockFreeDispatcher, JobsForDeletedTargetsAreDropped)
{
    HeadlessMainController mc;
    auto& dispatcher = mc.getLockFreeDispatcher();
    auto target = std::make_unique<Target>();

    bool ran = false;
    // On the message thread the job would run before the target could be deleted, so it is queued
    // from elsewhere.
    runOnOtherThread (
        [&]
        {
            dispatcher.dispatchJob (target.get(),
                                    [&] (Dispatchable*)
                                    {
                                        ran = true;
                                        return Status::OK;
                                    });
        });
    // The target goes between queueing and draining. The drain must notice this without calling
    // the job, which would be handed a dangling pointer.
    target = nullptr;

    dispatcher.drainQueue();
    EXPECT_FALSE (ran);
    // A dropped job also gives up its place; otherwise jobs of dead targets would fill the queue
    // over time.
    EXPECT_EQ (dispatcher.getNumQueuedJobs(), 0u);
}

TEST (LockFreeDispatcher, JobsWaitWhileTheAudioIsSuspended)
{
    HeadlessMainController mc;
    auto& dispatcher = mc.getLockFreeDispatcher();
    SimulatedAudioThread audio (mc);
    audio.render (1);

    const auto ticket = mc.getKillStateHandler().beginSuspension();
    // The request alone is not enough to rely on: blocks are rendered after it, and the assertion
    // below makes sure the dispatcher sees the suspension before the test goes on.
    audio.render (2);
    ASSERT_FALSE (dispatcher.isIdle());

    Target target;
    bool ran = false;
    // The same call on the same thread runs at once in the first test; the suspension alone turns
    // it into a queued job and a false result.
    EXPECT_FALSE (dispatcher.dispatchJob (&target,
                                          [&] (Dispatchable*)
                                          {
                                              ran = true;
                                              return Status::OK;
                                          }));
    // Draining during the suspension must neither run nor discard the job, since the drain at the
    // end still has to find it.
    dispatcher.drainQueue();
    EXPECT_FALSE (ran);

    // The ticket returned by beginSuspension() is handed back here, and one more block is rendered
    // before the dispatcher is expected to be idle again.
    mc.getKillStateHandler().endSuspension (ticket);
    audio.render (1);
    EXPECT_TRUE (dispatcher.isIdle());
    dispatcher.drainQueue();
    EXPECT_TRUE (ran);
}

TEST (LockFreeDispatcher, AbortStopsTheDrainAndLaterJobsStayQueued)
{
    HeadlessMainController mc;
    auto& dispatcher = mc.getLockFreeDispatcher();
    Target target;
    // Needs no lock: the other thread only queues the jobs, and they append to the vector from
    // drainQueue() on this thread.
    std::vector<int> order;

    runOnOtherThread (
        [&]
        {
            dispatcher.dispatchJob (&target,
                                    [&] (Dispatchable*)
                                    {
                                        order.push_back (1);
                                        return Status::OK;
                                    });
            // The return type is spelled out because the body only throws; it would otherwise be
            // deduced as void and not fit a job that returns a Status.
            dispatcher.dispatchJob (&target,
                                    [&] (Dispatchable*) -> Status
                                    {
                                        order.push_back (2);
                                        throw LockFreeDispatcher::AbortSignal();
                                    });
            dispatcher.dispatchJob (&target,
                                    [&] (Dispatchable*)
                                    {
                                        order.push_back (3);
                                        return Status::OK;
                                    });
        });

    // The exception ends this drain but does not leave drainQueue(), and the third job keeps its
    // place.
    dispatcher.drainQueue();
    EXPECT_EQ (order, (std::vector<int>{ 1, 2 }));

    dispatcher.drainQueue();
    // The aborted job counts as finished. Were it kept, the result would be 1, 2, 2 and not 1, 2,
    // 3.
    EXPECT_EQ (order, (std::vector<int>{ 1, 2, 3 }));
}

TEST (LockFreeDispatcher, FullQueueRefusesJobsLoudly)
{
    HeadlessMainController mc;
    auto& dispatcher = mc.getLockFreeDispatcher();
    Target target;
    int runs = 0;
    int accepted = 0;

    runOnOtherThread (
        [&]
        {
            // Ten more jobs than fit, so the last ten calls meet a full queue.
            for (int i = 0; i < LockFreeDispatcher::queueCapacity + 10; ++i)
            {
                dispatcher.dispatchJob (&target,
                                        [&] (Dispatchable*)
                                        {
                                            ++runs;
                                            return Status::OK;
                                        });
                // Overwritten after each call: it climbs by one per accepted job and then stands
                // still at the capacity.
                accepted = (int) dispatcher.getNumQueuedJobs();
            }
        });

    EXPECT_EQ (accepted, LockFreeDispatcher::queueCapacity);
    EXPECT_TRUE (mc.drainConsole().contains ("1:The dispatcher queue is full: a job was refused"));

    dispatcher.drainQueue();
    // Refused jobs are gone for good; none of the ten turns up when the queue is emptied.
    EXPECT_EQ (runs, LockFreeDispatcher::queueCapacity);
}

TEST (LockFreeDispatcher, PresetLoadListenersAreCalledOnRegistrationAndOnlyOnce)
{
    struct Listener : public LockFreeDispatcher::PresetLoadListener
    {
        void newPresetLoaded() override { ++calls; }
        int calls = 0;
    };

    HeadlessMainController mc;
    auto& dispatcher = mc.getLockFreeDispatcher();
    Listener l;

    dispatcher.addPresetLoadListener (&l);
    // Registering calls the listener each time, which gives 2, but the list holds it once: the
    // next message adds one call and not two, and a single removal is enough to silence it.
    dispatcher.addPresetLoadListener (&l);
    EXPECT_EQ (l.calls, 2);

    dispatcher.sendPresetLoadMessage();
    EXPECT_EQ (l.calls, 3);

    dispatcher.removePresetLoadListener (&l);
    dispatcher.sendPresetLoadMessage();
    EXPECT_EQ (l.calls, 3);
}

// The plug-in wrapper builds an editor, whose panels listen for preset loads, on the host's
// thread while it holds the message manager's lock.
TEST (LockFreeDispatcher, PresetLoadListenersMayRegisterUnderTheMessageManagerLock)
{
    struct Listener : public LockFreeDispatcher::PresetLoadListener
    {
        void newPresetLoaded() override { ++calls; }
        // Atomic because the registering thread makes the first call while the message thread
        // makes the later one.
        std::atomic<int> calls{ 0 };
    };

    HeadlessMainController mc;
    auto& dispatcher = mc.getLockFreeDispatcher();
    Listener l;

    const auto assertions = countJuceAssertions (
        [&]
        {
            std::atomic<bool> done{ false };
            std::thread host (
                [&]
                {
                    // On a thread other than the message thread this waits until the message loop
                    // lets it in, so the loop below has to run meanwhile.
                    const juce::MessageManagerLock lock;
                    dispatcher.addPresetLoadListener (&l);
                    done = true;
                });

            // Pumps in short steps instead of joining directly: a blocked message thread could not
            // grant the lock, and both threads would wait for each other.
            const auto end = juce::Time::getMillisecondCounter() + 20000;
            while (!done && juce::Time::getMillisecondCounter() < end)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

            host.join();
        });

    EXPECT_EQ (assertions, 0);
    // The one call comes from the registration itself; the message below brings the second.
    EXPECT_EQ (l.calls.load(), 1);

    dispatcher.sendPresetLoadMessage();
    EXPECT_EQ (l.calls.load(), 2);
    dispatcher.removePresetLoadListener (&l);
}

// A host may build the controller on its own thread while the message thread runs timers: a
// tick that came before the kill-state handler existed crashed at start-up.
TEST (LockFreeDispatcher, TicksOnlyOnceTheControllerIsComplete)
{
    HeadlessMainController mc;
    EXPECT_TRUE (mc.getLockFreeDispatcher().isTicking());

    // A dispatcher built on its own stays still until start(), whereas the controller's has been
    // started by the time its constructor returns.
    LockFreeDispatcher built (&mc);
    EXPECT_FALSE (built.isTicking());
    built.start();
    EXPECT_TRUE (built.isTicking());
    built.stop();
    EXPECT_FALSE (built.isTicking());

    // A stopped dispatcher stays stopped: the controller is being torn down.
    built.start();
    EXPECT_FALSE (built.isTicking());
}

} // namespace vezu::test
