// The pooled UI updater on a real message loop: coalescing, deliveries to dead parties,
// simple timers started from other threads, suspension, a full queue and concurrent posts.

#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace vezu::testing
{
namespace
{

// Drives a PooledUIUpdater through the real message loop and checks who gets called, how often and
// on which thread. The fixture owns one updater with a TickCounter on it; a test attaches
// broadcasters or timers, posts, and then runs the loop, usually through waitForTicks. Deliveries
// happen inside that wait on the test's own thread, which is why most counters are plain ints. The
// listener and timer helpers take a lambda, so a test can post, stop, start or delete in the
// middle of a tick. The last test exercises SuspendableTimer alone, without an updater.
struct CountingListener final : PooledUIUpdater::Listener
{
    void handlePooledMessage (PooledUIUpdater::Broadcaster* b) override
    {
        ++calls;
        // Kept for comparison only and never dereferenced, since the broadcaster may be gone by
        // the time a test looks at it.
        last = b;

        // Runs last, because the lambda may delete the broadcaster; nothing here touches b
        // afterwards. An empty function is skipped, as calling one would throw.
        if (onCall)
            onCall (b);
    }

    int calls = 0;
    PooledUIUpdater::Broadcaster* last = nullptr;
    std::function<void (PooledUIUpdater::Broadcaster*)> onCall;
};

struct FunctionTimer final : PooledUIUpdater::SimpleTimer
{
    // The base class is constructed before fn, so a timer that starts at once can be listed while
    // fn is still empty. Build such timers on the message thread, where no tick can run until the
    // constructor has returned.
    FunctionTimer (PooledUIUpdater& u, std::function<void()> f, bool shouldStart = true)
        : SimpleTimer (&u, shouldStart), fn (std::move (f))
    {
    }

    void timerCallback() override { fn(); }
    std::function<void()> fn;
};

class PooledUpdater : public ::testing::Test
{
protected:
    PooledUIUpdater updater;
    // Declared after updater because it registers with it, and therefore destroyed before it.
    TickCounter ticks{ updater };

    // The caller owns the result, so a test can pick the moment the broadcaster dies with reset()
    // or the end of a scope.
    std::unique_ptr<PooledUIUpdater::Broadcaster> makeBroadcaster()
    {
        auto b = std::make_unique<PooledUIUpdater::Broadcaster>();
        b->attachToUpdater (&updater);
        return b;
    }
};

TEST_F (PooledUpdater, PostsBetweenTicksReachEachListenerOnce)
{
    auto b = makeBroadcaster();
    CountingListener l1, l2;
    b->addPooledChangeListener (&l1);
    b->addPooledChangeListener (&l2);
    // Adding l1 again must change nothing: the count stays at 2, and l1 gets one call for the
    // delivery, not two.
    b->addPooledChangeListener (&l1);
    EXPECT_EQ (b->getNumPooledListeners(), 2);

    EXPECT_TRUE (b->postUpdate());

    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (b->postUpdate()) << "already on its way";

    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (l1.calls, 1);
    EXPECT_EQ (l2.calls, 1);
    EXPECT_EQ (l1.last, b.get());
    EXPECT_FALSE (b->isPending());

    b->removePooledChangeListener (&l1);
    // The delivery ended the pending state, so this post counts as a new one. Only l2 is still
    // registered and goes from 1 to 2.
    b->postUpdate();
    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (l1.calls, 1);
    EXPECT_EQ (l2.calls, 2);
}

// The inner post is accepted only if the broadcaster stops being pending before its listeners run.
// Were that mark cleared afterwards, the post would be turned down as already on its way and the
// second call would never come.
TEST_F (PooledUpdater, APostFromAListenerIsDeliveredOnceMoreInTheSameTick)
{
    auto b = makeBroadcaster();
    CountingListener l;
    std::vector<int> tickOfCall;
    l.onCall = [&] (PooledUIUpdater::Broadcaster* from)
    {
        // The counter moves once per tick, so two equal entries prove one tick; a delivery put off
        // to the next tick would read one higher.
        tickOfCall.push_back (ticks.ticks.load());

        if (tickOfCall.size() == 1)
            from->postUpdate();
    };
    b->addPooledChangeListener (&l);

    b->postUpdate();
    ASSERT_TRUE (ticks.waitForTicks());
    ASSERT_EQ (tickOfCall.size(), 2u);
    EXPECT_EQ (tickOfCall[0], tickOfCall[1]);

    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (l.calls, 2) << "no endless loop once the listener stops posting";
}

TEST_F (PooledUpdater, DeadBroadcastersAndListenersAreSkipped)
{
    CountingListener survivor;

    {
        auto b = makeBroadcaster();
        b->addPooledChangeListener (&survivor);
        // The broadcaster dies at the closing brace with its post still undelivered. If that entry
        // were delivered as well, survivor would end at 2.
        b->postUpdate();
    }

    auto b2 = makeBroadcaster();
    auto doomed = std::make_unique<CountingListener>();
    b2->addPooledChangeListener (doomed.get());
    b2->addPooledChangeListener (&survivor);
    b2->postUpdate();
    // Deleted after the post and without being removed from b2, so the delivery itself has to
    // notice that the listener is gone.
    doomed.reset();

    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (survivor.calls, 1) << "only the living broadcaster delivers";
}

TEST_F (PooledUpdater, WeakReferencesReadNullOnceTheirObjectIsGoneWhileTheQueueStillHoldsIt)
{
    CountingListener survivor;
    auto b = makeBroadcaster();
    auto doomedListener = std::make_unique<CountingListener>();
    b->addPooledChangeListener (doomedListener.get());
    b->addPooledChangeListener (&survivor);

    const juce::WeakReference<PooledUIUpdater::Listener> listenerRef (doomedListener.get());
    doomedListener.reset();
    EXPECT_EQ (listenerRef.get(), nullptr);

    const juce::WeakReference<PooledUIUpdater::Broadcaster> broadcasterRef (b.get());
    ASSERT_TRUE (b->postUpdate());
    b.reset();
    EXPECT_EQ (broadcasterRef.get(), nullptr) << "the queued entry reads as gone";

    auto other = makeBroadcaster();
    other->addPooledChangeListener (&survivor);
    other->postUpdate();
    ASSERT_TRUE (ticks.waitForTicks());
    // survivor was registered with b too, so a delivery for the dead broadcaster would raise this
    // to 2.
    EXPECT_EQ (survivor.calls, 1);
    EXPECT_EQ (survivor.last, other.get());
}

TEST_F (PooledUpdater, ADestroyedTimerLetsGoOfItsUpdater)
{
    int calls = 0;
    auto timer = std::make_unique<FunctionTimer> (updater, [&calls] { ++calls; });
    ASSERT_EQ (timer->getUpdater(), &updater);
    // The timer was running from construction, but the loop has not run since, so its lambda has
    // not been called. Detaching both stops it and clears its updater while the object is still
    // alive.
    timer->detachFromUpdater();
    EXPECT_EQ (timer->getUpdater(), nullptr);
    EXPECT_FALSE (timer->isTimerRunning());
    timer.reset();

    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (calls, 0);
}

TEST_F (PooledUpdater, AListenerMayDeleteTheBroadcasterItIsCalledFor)
{
    auto b = makeBroadcaster();
    CountingListener first, second;
    // This destroys the broadcaster, and its listener list with it, while the delivery is under
    // way. The delivery has to find that out before it moves on to second.
    first.onCall = [&] (PooledUIUpdater::Broadcaster*) { b.reset(); };
    b->addPooledChangeListener (&first);
    b->addPooledChangeListener (&second);

    b->postUpdate();
    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 0);
}

TEST_F (PooledUpdater, PostingWithoutAnUpdaterLeavesNothingPending)
{
    PooledUIUpdater::Broadcaster b;
    CountingListener l;
    b.addPooledChangeListener (&l);

    EXPECT_FALSE (b.postUpdate());
    // A pending mark left behind here would make the accepted post at the end of the test fail.
    EXPECT_FALSE (b.isPending());

    {
        auto gone = std::make_unique<PooledUIUpdater>();
        // The updater is destroyed at the closing brace while b is still attached, with no detach
        // call in between.
        b.attachToUpdater (gone.get());
    }

    EXPECT_FALSE (b.postUpdate()) << "a destroyed updater reads as none";

    b.attachToUpdater (&updater);
    EXPECT_TRUE (b.postUpdate());
    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (l.calls, 1);
}

TEST_F (PooledUpdater, SimpleTimersAreListedOnceAndNeverCalledAfterDeletion)
{
    int calls = 0;
    auto t = std::make_unique<FunctionTimer> (
        updater, [&] { ++calls; }, false);
    // The fixture's TickCounter is an active timer as well, so the checks compare against this
    // baseline and not against zero.
    const int before = updater.getNumActiveTimers();

    t->stop(); // not listed: nothing
    EXPECT_EQ (updater.getNumActiveTimers(), before);

    t->start();
    // A second listing would show up twice: as before + 2 in the count, and as two calls in one
    // tick.
    t->start();
    EXPECT_EQ (updater.getNumActiveTimers(), before + 1);
    EXPECT_TRUE (t->isTimerRunning());

    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (calls, 1);

    t.reset();
    EXPECT_EQ (updater.getNumActiveTimers(), before);
    ASSERT_TRUE (ticks.waitForTicks (2));
    EXPECT_EQ (calls, 1);
}

TEST_F (PooledUpdater, ATimerThatStopsItselfDoesNotMakeTheNextOneMissATick)
{
    std::vector<int> order;
    // Declared before either timer is made, so that the first lambda can reach its own timer
    // through a. It runs only in a later tick, when the assignment is complete.
    std::unique_ptr<FunctionTimer> a, b;
    a = std::make_unique<FunctionTimer> (updater,
                                         [&]
                                         {
                                             order.push_back (1);
                                             // Removing a while the list is being walked can shift
                                             // b into its place. A walk that then stepped forward
                                             // regardless would miss b and leave order as { 1 }.
                                             a->stop();
                                         });
    b = std::make_unique<FunctionTimer> (updater, [&] { order.push_back (2); });

    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (order, std::vector<int> ({ 1, 2 }));
}

TEST_F (PooledUpdater, ATimerStartedDuringATickRunsInThatTick)
{
    int lateCalls = 0;
    FunctionTimer late (
        updater, [&] { ++lateCalls; }, false);
    // Calls start() in each tick, which is harmless because a running timer is not listed again.
    FunctionTimer starter (updater, [&] { late.start(); });

    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (lateCalls, 1) << "listed behind the current index, so reached in the same pass";
}

TEST_F (PooledUpdater, StartingFromAnotherThreadTakesEffectOnTheMessageThread)
{
    int calls = 0;
    FunctionTimer t (
        updater, [&] { ++calls; }, false);

    std::thread audio ([&] { t.start(); });
    // After the join start() has returned, yet the loop has not run, so the check below sees the
    // state before the posted call.
    audio.join();
    EXPECT_FALSE (t.isTimerRunning()) << "nothing changes before the message thread runs the call";

    ASSERT_TRUE (runLoopUntil ([&] { return t.isTimerRunning(); }));
    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_GE (calls, 1);

    // A stop and a start posted one after the other: the later wins, both ways round.
    std::thread restarter (
        [&]
        {
            // The timer still reads as running during both calls. A start() that did nothing on
            // that ground would let the earlier stop() win.
            t.stop();
            t.start();
        });
    restarter.join();
    ASSERT_TRUE (ticks.waitForTicks (2));
    EXPECT_TRUE (t.isTimerRunning());
    const int callsBefore = calls;
    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_GT (calls, callsBefore);

    std::thread stopper (
        [&]
        {
            t.start();
            t.stop();
        });
    stopper.join();
    ASSERT_TRUE (ticks.waitForTicks (2));
    EXPECT_FALSE (t.isTimerRunning());

    // A timer deleted before the posted call runs is left alone.
    const int active = updater.getNumActiveTimers();
    auto doomed = std::make_unique<FunctionTimer> (
        updater, [] { FAIL() << "called after deletion"; }, false);
    std::thread worker ([&] { doomed->start(); });
    worker.join();
    // The worker is joined first, so start() has already been called and only its effect on the
    // message thread is outstanding. Listing the dead timer would raise the count above active.
    doomed.reset();

    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (updater.getNumActiveTimers(), active);
}

TEST_F (PooledUpdater, WhileSuspendedNothingRunsAndResumingDeliversEverything)
{
    auto b = makeBroadcaster();
    CountingListener l;
    b->addPooledChangeListener (&l);
    int timerCalls = 0;
    FunctionTimer t (updater, [&] { ++timerCalls; });

    updater.suspendTimer (true);
    EXPECT_TRUE (updater.isSuspended());
    EXPECT_EQ (updater.getTimerInterval(), PooledUIUpdater::tickIntervalMs);

    const int ticksBefore = ticks.ticks.load();
    b->postUpdate();
    // A fixed time is used because waitForTicks could only time out here: the counter stands still
    // during suspension.
    runMessageLoop (100);
    EXPECT_EQ (ticks.ticks.load(), ticksBefore);
    EXPECT_EQ (timerCalls, 0);
    EXPECT_EQ (l.calls, 0);

    updater.suspendTimer (false);
    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (l.calls, 1);
    // One call, not several: the ticks missed during suspension are not made up for.
    EXPECT_EQ (timerCalls, 1);
}

TEST_F (PooledUpdater, AFullQueueRefusesPostsWithoutLeavingThemPending)
{
    // Keeps ticks from draining the queue while it is being filled.
    updater.suspendTimer (true);

    std::vector<std::unique_ptr<PooledUIUpdater::Broadcaster>> broadcasters;
    std::vector<PooledUIUpdater::Broadcaster*> refused;
    CountingListener l;
    int accepted = 0;

    // Half again the capacity, so that the refused ones fit into the emptied queue.
    const auto count = static_cast<int> (PooledUIUpdater::queueCapacity * 3 / 2);

    for (int i = 0; i < count; ++i)
    {
        // Each post needs a broadcaster of its own, since a repeated post from a pending one
        // returns false whether or not the queue is full.
        broadcasters.push_back (makeBroadcaster());
        auto* b = broadcasters.back().get();
        b->addPooledChangeListener (&l);

        if (b->postUpdate())
        {
            ++accepted;
            EXPECT_TRUE (b->isPending());
        }
        else
        {
            EXPECT_FALSE (b->isPending()) << "a refused post must not block later ones";
            refused.push_back (b);
        }
    }

    // Only a lower bound, as the queue may take more than its stated capacity; the checks below
    // use the number actually accepted.
    EXPECT_GE (accepted, static_cast<int> (PooledUIUpdater::queueCapacity));
    ASSERT_FALSE (refused.empty()) << "the queue never filled up";

    updater.suspendTimer (false);
    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (l.calls, accepted);

    for (auto* b : refused)
        b->postUpdate();

    ASSERT_TRUE (ticks.waitForTicks());
    // A refused broadcaster that still counted as pending would be turned down again and missing
    // from this sum.
    EXPECT_EQ (l.calls, accepted + static_cast<int> (refused.size()));
}

TEST_F (PooledUpdater, PostsFromManyThreadsAreAllDeliveredOnTheMessageThread)
{
    constexpr int numBroadcasters = 64;
    std::vector<std::unique_ptr<PooledUIUpdater::Broadcaster>> broadcasters;
    // Needs no lock: it is written in onCall and read at the end, both on the message thread.
    std::vector<int> delivered (numBroadcasters, 0);
    CountingListener l;
    const auto messageThread = std::this_thread::get_id();
    bool offThread = false;

    l.onCall = [&] (PooledUIUpdater::Broadcaster* b)
    {
        offThread |= std::this_thread::get_id() != messageThread;

        for (int i = 0; i < numBroadcasters; ++i)
            if (broadcasters[static_cast<size_t> (i)].get() == b)
                ++delivered[static_cast<size_t> (i)];
    };

    // Finished before any thread starts, so the workers share a vector and listener lists that no
    // longer change.
    for (int i = 0; i < numBroadcasters; ++i)
    {
        broadcasters.push_back (makeBroadcaster());
        broadcasters.back()->addPooledChangeListener (&l);
    }

    // Must equal the number of threads started below, or the wait for zero would never end
    // properly.
    std::atomic<int> running{ 6 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 6; ++t) // five workers and an audio-thread stand-in
    {
        threads.emplace_back (
            [&, t]
            {
                // Seeded with the thread's index, so each thread makes the same picks in every
                // run.
                std::mt19937 rng (static_cast<unsigned> (t));

                for (int i = 0; i < 20000; ++i)
                    broadcasters[rng() % numBroadcasters]->postUpdate();

                // Random picks alone do not guarantee that each broadcaster is posted; this pass
                // does.
                for (auto& b : broadcasters)
                    b->postUpdate();

                // Comes after the last post, so zero means that all posts have been made and the
                // next full tick covers what is left.
                --running;
            });
    }

    // Ticks keep draining while the threads post.
    const bool finished = runLoopUntil ([&] { return running.load() == 0; }, 60000);

    // Joined before the assertion, because a failed ASSERT returns at once and destroying a
    // joinable std::thread terminates the program.
    for (auto& t : threads)
        t.join();

    ASSERT_TRUE (finished);
    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_FALSE (offThread);

    for (int i = 0; i < numBroadcasters; ++i)
    {
        // At least one, since posts made while a broadcaster is pending merge and the exact number
        // depends on timing.
        EXPECT_GE (delivered[static_cast<size_t> (i)], 1) << i;
        EXPECT_FALSE (broadcasters[static_cast<size_t> (i)]->isPending()) << i;
    }
}

TEST (SuspendableTimerTest, SuspensionKeepsTheIntervalAndAStoppedTimerStaysStopped)
{
    struct Counting final : SuspendableTimer
    {
        void timerCallback() override { ++calls; }
        int calls = 0;
    };

    Counting neverStarted;
    neverStarted.suspendTimer (true);
    // Resuming must not start a timer that had no interval to go back to.
    neverStarted.suspendTimer (false);
    EXPECT_FALSE (neverStarted.isTimerRunning());
    EXPECT_EQ (neverStarted.getTimerInterval(), -1);

    Counting t;
    t.startTimer (5);
    t.suspendTimer (true);
    EXPECT_FALSE (t.isTimerRunning());
    EXPECT_EQ (t.getTimerInterval(), 5);
    // Long enough for several 5 ms callbacks, had the suspension not held.
    runMessageLoop (40);
    EXPECT_EQ (t.calls, 0);

    t.suspendTimer (false);
    EXPECT_TRUE (t.isTimerRunning());
    EXPECT_TRUE (runLoopUntil ([&] { return t.calls > 0; }));

    t.suspendTimer (true);
    // Has to discard the remembered interval of 5 too, or the resume below would bring the timer
    // back.
    t.stopTimer();
    t.suspendTimer (false);
    EXPECT_FALSE (t.isTimerRunning()) << "stopped while suspended";
}

} // namespace
} // namespace vezu::testing
