// The typed broadcaster on a real message loop: stored values, the delivery modes, coalescing
// against queueing, owners that die, removal, sends from a rendering thread without an updater,
// and weakly bound one-shot calls.

#include "runtime/updaters/LambdaBroadcaster.h"

#include "MessageLoop.h"
#include "runtime/threading/AudioThreadMark.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace vezu::testing
{
namespace
{

// Weakly referenceable, because that is how the broadcaster and SafeAsyncCall notice that an owner
// has died before they call into it.
struct LambdaBroadcasterOwner
{
    std::vector<int> got;
    JUCE_DECLARE_WEAK_REFERENCEABLE (LambdaBroadcasterOwner)
};

// A plain function as callback; the owner arrives as an argument, so nothing is captured that
// could outlive it.
void record (LambdaBroadcasterOwner& o, int v)
{
    o.got.push_back (v);
}

using IntBroadcaster = LambdaBroadcaster<int>;

TEST (LambdaBroadcaster, StoresEveryValueAndHandsTheLastToANewListenerUnlessToldNot)
{
    IntBroadcaster b;
    LambdaBroadcasterOwner early, wants, declines;

    b.sendMessage (juce::sendNotificationSync, 3); // no listener yet: stored only
    b.addListener (&wants, record);
    // With false the stored 3 is not handed over when the listener is added.
    b.addListener (&declines, record, false);
    EXPECT_EQ (wants.got, std::vector<int> ({ 3 }));
    EXPECT_TRUE (declines.got.empty());

    b.sendMessage (juce::dontSendNotification, 4); // stored, nobody called
    EXPECT_EQ (wants.got.size(), 1u);

    // Gets 4 although that send notified nobody: storing and notifying are separate steps.
    b.addListener (&early, record);
    EXPECT_EQ (early.got, std::vector<int> ({ 4 }));

    // Calls everyone with the stored 4, including the listener that declined it when added.
    b.sendInternal(); // owners may ask for the stored value again
    EXPECT_EQ (wants.got, std::vector<int> ({ 3, 4 }));
    EXPECT_EQ (declines.got, std::vector<int> ({ 4 }));
}

TEST (LambdaBroadcaster, DeliveryModes)
{
    // atOnce is what the listener has heard right after both sends, afterLoop what it has heard
    // once the loop has run. Both lists are totals, so equal lists mean the loop added nothing.
    struct Case
    {
        const char* name;
        juce::NotificationType type;
        bool queued, lockFree;
        std::vector<int> atOnce, afterLoop;
    };

    // Without a queue two waiting sends share one delivery of the stored value, so only 2 is
    // heard; with a queue both are kept. Plain sendNotification delivers at once here, even with a
    // lock-free updater set.
    const Case cases[] = {
        { "sync", juce::sendNotificationSync, false, false, { 1, 2 }, { 1, 2 } },
        { "sync, lock-free updater", juce::sendNotification, false, true, { 1, 2 }, { 1, 2 } },
        { "async coalesces", juce::sendNotificationAsync, false, false, {}, { 2 } },
        { "async queued", juce::sendNotificationAsync, true, false, {}, { 1, 2 } },
        { "lock-free coalesces", juce::sendNotificationAsync, false, true, {}, { 2 } },
        { "lock-free queued", juce::sendNotificationAsync, true, true, {}, { 1, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PooledUIUpdater pooled;
        TickCounter ticks (pooled);
        IntBroadcaster b;
        LambdaBroadcasterOwner o;

        if (c.lockFree)
            b.setLockFreeUpdater (&pooled);

        if (c.queued)
            b.enableQueue();

        // With false the value stored before any send does not get into the record.
        b.addListener (&o, record, false);
        b.sendMessage (c.type, 1);
        b.sendMessage (c.type, 2);
        EXPECT_EQ (o.got, c.atOnce);

        // The broadcaster is served either by the updater it was given or by the shared one, so
        // the loop has to run for the ticks of the right one.
        if (c.lockFree)
            ASSERT_TRUE (ticks.waitForTicks (2));
        else
            ASSERT_TRUE (vezu::test::pumpSharedTicks());

        EXPECT_EQ (o.got, c.afterLoop);
    }
}

TEST (LambdaBroadcaster, APendingLockFreeSendDeliversOnceMoreAfterASyncSend)
{
    PooledUIUpdater pooled;
    TickCounter ticks (pooled);
    IntBroadcaster b;
    b.setLockFreeUpdater (&pooled);
    LambdaBroadcasterOwner o;
    b.addListener (&o, record, false);

    // Leaves a delivery waiting that the synchronous send does not cancel.
    b.sendMessage (juce::sendNotificationAsync, 1);
    b.sendMessage (juce::sendNotificationSync, 2);
    EXPECT_EQ (o.got, std::vector<int> ({ 2 }));

    ASSERT_TRUE (ticks.waitForTicks (2));
    // The tick delivers the value stored at that time, which is 2 by then. A listener must
    // therefore accept the same value twice, and 1 is never heard.
    EXPECT_EQ (o.got, std::vector<int> ({ 2, 2 }));
}

TEST (LambdaBroadcaster, AQueueKeeps1023WaitingValues)
{
    IntBroadcaster b;
    b.enableQueue();
    LambdaBroadcasterOwner o;
    b.addListener (&o, record, false);

    // Sends 0 to 1023, one more than fits. The newest value is the one refused, so the queue ends
    // at 1022 and keeps its oldest.
    for (int i = 0; i < 1024; ++i)
        b.sendMessage (juce::sendNotificationAsync, i);

    ASSERT_TRUE (vezu::test::pumpSharedTicks());
    ASSERT_EQ (o.got.size(), 1023u);
    EXPECT_EQ (o.got.front(), 0);
    EXPECT_EQ (o.got.back(), 1022);
}

TEST (LambdaBroadcaster, AListenerWhoseOwnerWasDeletedIsNeverCalled)
{
    IntBroadcaster b;
    LambdaBroadcasterOwner survivor;
    auto doomed = std::make_unique<LambdaBroadcasterOwner>();
    // Counted outside the owner, which no longer exists when the count is checked.
    int doomedCalls = 0;

    b.addListener (
        doomed.get(), [&] (LambdaBroadcasterOwner&, int) { ++doomedCalls; }, false);
    b.addListener (&survivor, record, false);
    // Deleted without removeListener(), so the broadcaster has only its weak reference to go by.
    doomed.reset();

    b.sendMessage (juce::sendNotificationSync, 5);
    b.sendMessage (juce::sendNotificationAsync, 6);
    ASSERT_TRUE (vezu::test::pumpSharedTicks());

    EXPECT_EQ (doomedCalls, 0);
    EXPECT_EQ (survivor.got, std::vector<int> ({ 5, 6 }));
    // The entry of the dead owner does not count as a listener any more.
    EXPECT_EQ (b.getNumListeners(), 1);
}

TEST (LambdaBroadcaster, RemovingAnOwnerRemovesAllItsEntries)
{
    IntBroadcaster b;
    LambdaBroadcasterOwner twice, other, none;
    b.addListener (&twice, record, false);
    b.addListener (&other, record, false);
    // The same owner may be entered twice, with another entry between the two, so a removal has to
    // go through the whole list.
    b.addListener (&twice, record, false);

    EXPECT_TRUE (b.removeListener (&twice));
    // An owner without entries is no failure; the result is still true.
    EXPECT_TRUE (b.removeListener (&none));
    EXPECT_EQ (b.getNumListeners(), 1);

    b.sendMessage (juce::sendNotificationSync, 1);
    EXPECT_TRUE (twice.got.empty());
    EXPECT_EQ (other.got, std::vector<int> ({ 1 }));

    b.removeAllListeners();
    b.sendMessage (juce::sendNotificationSync, 2);
    EXPECT_EQ (other.got.size(), 1u);
}

TEST (LambdaBroadcaster, EveryListenerGetsItsOwnCopiesOfTheValues)
{
    LambdaBroadcaster<juce::String, juce::var> b;
    LambdaBroadcasterOwner a, c;
    juce::StringArray seen;

    auto f = [&] (LambdaBroadcasterOwner&, juce::String s, juce::var v)
    {
        seen.add (s + v.toString());
        // Changes this callback's own string. Were it shared, the second listener would add
        // changed1 instead of x1.
        s = "changed";
    };

    b.addListener (&a, f, false);
    b.addListener (&c, f, false);
    b.sendMessage (juce::sendNotificationSync, "x", 1);
    EXPECT_EQ (seen.joinIntoString (","), "x1,x1");
}

TEST (LambdaBroadcaster, ABurstOfLockFreeSendsFromAnotherThreadIsOneDeliveryOfTheLast)
{
    PooledUIUpdater pooled;
    TickCounter ticks (pooled);
    IntBroadcaster b;
    b.setLockFreeUpdater (&pooled);
    LambdaBroadcasterOwner o;
    b.addListener (&o, record, false);

    // The message loop does not run until the sender has been joined, so all 1000 sends fall into
    // one waiting delivery.
    std::thread sender (
        [&]
        {
            for (int i = 1; i <= 1000; ++i)
                b.sendMessage (juce::sendNotificationAsync, i);
        });

    sender.join();
    ASSERT_TRUE (ticks.waitForTicks (2));
    EXPECT_EQ (o.got, std::vector<int> ({ 1000 }));
}

TEST (LambdaBroadcaster, AListenerMayChangeTheListOfTheBroadcasterCallingIt)
{
    // The three ways of delivering walk the list at different times, and each must bear a change
    // made by a listener.
    struct Case
    {
        const char* name;
        juce::NotificationType type;
        bool queued;
    };

    const Case cases[] = {
        { "sync", juce::sendNotificationSync, false },
        { "async", juce::sendNotificationAsync, false },
        { "async queued", juce::sendNotificationAsync, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        IntBroadcaster b;

        if (c.queued)
            b.enableQueue();

        LambdaBroadcasterOwner quitter, adder, late;

        // Removes itself at its first call, and adds a listener that wants the value at once.
        b.addListener (
            &quitter,
            [&b] (LambdaBroadcasterOwner& o, int v)
            {
                o.got.push_back (v);
                // Removes the entry whose callback is running at this moment, which must stay
                // usable until it returns.
                b.removeListener (&o);
            },
            false);

        b.addListener (
            &adder,
            [&] (LambdaBroadcasterOwner& o, int v)
            {
                o.got.push_back (v);

                // True at the adder's first call only, so late is entered once however many values
                // follow.
                if (o.got.size() == 1)
                    b.addListener (&late, record);
            },
            false);

        b.sendMessage (c.type, 1);
        b.sendMessage (c.type, 2);
        ASSERT_TRUE (vezu::test::pumpSharedTicks());

        // Both sends come before the loop runs, so without a queue the quitter's only call carries
        // 2; in the other modes it carries 1.
        const bool coalesced = c.type == juce::sendNotificationAsync && !c.queued;
        EXPECT_EQ (quitter.got, std::vector<int> ({ coalesced ? 2 : 1 }));
        // The quitter has gone and late has come, which leaves the adder and late.
        EXPECT_EQ (b.getNumListeners(), 2);

        b.sendMessage (juce::sendNotificationSync, 3);
        EXPECT_EQ (quitter.got.size(), 1u);
        EXPECT_EQ (adder.got.back(), 3);
        EXPECT_EQ (late.got.back(), 3);
        // In a synchronous send the listener is added while 1 is stored. In both asynchronous
        // modes 2 is already stored by then, even while the queue is still handing out 1.
        EXPECT_EQ (late.got.front(), c.type == juce::sendNotificationSync ? 1 : 2); // the value stored then
    }
}

TEST (LambdaBroadcaster, AListenerMayRemoveEveryoneDuringItsDelivery)
{
    IntBroadcaster b;
    LambdaBroadcasterOwner first, second;

    b.addListener (
        &first,
        [&b] (LambdaBroadcasterOwner& o, int v)
        {
            o.got.push_back (v);
            // Takes effect within the same delivery: the second listener was registered when the
            // send began but is not called.
            b.removeAllListeners();
        },
        false);
    b.addListener (&second, record, false);

    b.sendMessage (juce::sendNotificationSync, 1);
    EXPECT_EQ (first.got, std::vector<int> ({ 1 }));
    EXPECT_TRUE (second.got.empty());
    EXPECT_EQ (b.getNumListeners(), 0);
}

TEST (LambdaBroadcaster, ADeliveryThatMeetsAWriterOnAnotherThreadMovesToTheMessageThread)
{
    IntBroadcaster b;
    LambdaBroadcasterOwner heard, leaving;
    b.addListener (&heard, record, false);

    // The leaving entry's callback holds the writer back while it is deleted, which happens
    // under the write lock, until the other thread has tried to deliver.
    std::atomic<bool> writing{ false }, sent{ false };

    // Turns the deletion of a callback into a pause of known length inside removeListener().
    struct HoldsTheWriter
    {
        HoldsTheWriter (std::atomic<bool>& w, std::atomic<bool>& s) : writing (w), sent (s) {}

        std::atomic<bool>& writing;
        std::atomic<bool>& sent;

        ~HoldsTheWriter()
        {
            // Tells the sender that the write lock is held now.
            writing = true;

            // Ends only when the sender has finished. A sender that waited for the lock would wait
            // for this loop in turn, and the test would hang.
            while (!sent)
                std::this_thread::yield();
        }
    };

    {
        // The local pointer ends with this block, so the broadcaster's entry holds the last one
        // and the destructor runs when that entry is deleted.
        auto holder = std::make_shared<HoldsTheWriter> (writing, sent);
        b.addListener (
            &leaving, [holder] (LambdaBroadcasterOwner&, int) {}, false);
    }

    std::atomic<int> allocations{ -1 };

    std::thread sender (
        [&]
        {
            // Starts only once the writer is inside, so the send is certain to meet it.
            while (!writing)
                std::this_thread::yield();

            {
                // A rendering thread that meets the writer hands over without posting.
                const AudioThreadMark::ScopedMark audio;
                test::ScopedAllocationCounter counter;
                // Asked to be synchronous, but the list is locked, so the value is left for the
                // message thread.
                b.sendMessage (juce::sendNotificationSync, 5);
                // Frees are counted as well as allocations, since a rendering thread should do
                // neither.
                allocations = counter.getCount() + counter.getFreeCount();
            }

            sent = true;
        });

    // Blocks inside the holder's destructor until the sender is through.
    b.removeListener (&leaving);
    sender.join();
    EXPECT_TRUE (heard.got.empty()) << "the sender neither waited nor delivered";
    EXPECT_EQ (allocations.load(), 0);

    // The value handed over arrives with the shared ticks, once.
    ASSERT_TRUE (vezu::test::pumpSharedTicks());
    EXPECT_EQ (heard.got, std::vector<int> ({ 5 }));
}

TEST (LambdaBroadcaster, AFullQueueCountsTheValuesItDrops)
{
    IntBroadcaster b;
    b.enableQueue();
    LambdaBroadcasterOwner o;
    b.addListener (&o, record, false);

    // Sends 0 to 1024 into room for 1023 values, so 1023 and 1024 are dropped.
    for (int i = 0; i < 1025; ++i)
        b.sendMessage (juce::sendNotificationAsync, i);

    EXPECT_EQ (b.getNumDroppedValues(), 2);
    // A dropped value is still stored as the last one; only its place in the queue is lost.
    EXPECT_EQ (std::get<0> (b.getLastValue()), 1024);
    ASSERT_TRUE (vezu::test::pumpSharedTicks());
    EXPECT_EQ (o.got.size(), 1023u);
}

// Plain values sent from a worker and an audio-thread stand-in at once while the message thread
// delivers: every delivered pair is one that was sent whole.
TEST (LambdaBroadcaster, PlainValuesCrossThreadsWhole)
{
    PooledUIUpdater pooled;
    TickCounter ticks (pooled);
    LambdaBroadcaster<int, double> b;
    b.setLockFreeUpdater (&pooled);

    LambdaBroadcasterOwner o;
    // Atomic because synchronous sends may run the callback on either sender while the message
    // thread runs it as well.
    std::atomic<int> torn{ 0 }, calls{ 0 };
    b.addListener (
        &o,
        [&] (LambdaBroadcasterOwner&, int i, double d)
        {
            ++calls;

            // Halves are exact in a double, so the pair can be compared without a tolerance.
            if (d != i * 0.5)
                ++torn;
        },
        false);

    std::atomic<bool> stop{ false };
    // One sender uses positive numbers and the other negative ones, so a pair mixed from both,
    // such as 6 with -3.0, does not pass as whole.
    auto sender = [&] (int sign)
    {
        for (int i = 1; !stop.load(); ++i)
        {
            // Each round takes both routes, so waiting and immediate deliveries of the same
            // broadcaster overlap.
            b.sendMessage (juce::sendNotificationAsync, sign * i, sign * i * 0.5);
            b.sendMessage (juce::sendNotificationSync, sign * i, sign * i * 0.5);
        }
    };

    std::thread worker (sender, 1), audio (sender, -1);
    ticks.waitForTicks (4);
    stop = true;
    worker.join();
    audio.join();

    // Without at least one call the check for torn pairs would prove nothing.
    EXPECT_GT (calls.load(), 0);
    EXPECT_EQ (torn.load(), 0);
}

// One audio-thread stand-in sends into a queue that the message thread drains at its ticks; the
// sends allocate nothing and every value arrives once, in order.
TEST (LambdaBroadcaster, AQueuedAudioThreadSenderAllocatesNothingAndLosesNothing)
{
    PooledUIUpdater pooled;
    TickCounter ticks (pooled);
    IntBroadcaster b;
    b.setLockFreeUpdater (&pooled);
    b.enableQueue();

    LambdaBroadcasterOwner o;
    // Kept beside the owner's vector because the sending thread reads it to pace itself and must
    // not touch the vector.
    std::atomic<int> delivered{ 0 };
    b.addListener (
        &o,
        [&] (LambdaBroadcasterOwner& owner, int v)
        {
            owner.got.push_back (v);
            ++delivered;
        },
        false);

    // Almost three times what the queue holds, so its places have to be used again.
    constexpr int numValues = 3000;
    std::atomic<int> allocations{ -1 };

    std::thread audio (
        [&]
        {
            test::ScopedAllocationCounter counter;

            for (int i = 0; i < numValues; ++i)
            {
                // A value is sent when at most 500 are undelivered, so no more than 501 wait at
                // once, well below 1023.
                while (i - delivered.load() > 500) // stay well inside the queue
                    std::this_thread::yield();

                b.sendMessage (juce::sendNotificationAsync, i);
            }

            allocations = counter.getCount() + counter.getFreeCount();
        });

    // The loop has to run before the join: the sender waits for deliveries, and those are made
    // here. A count of zero or more shows that the sender has finished.
    ASSERT_TRUE (runLoopUntil ([&] { return allocations.load() >= 0 && delivered.load() == numValues; }, 20000));
    audio.join();

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (b.getNumDroppedValues(), 0);
    ASSERT_EQ (o.got.size(), (size_t) numValues);

    // Stops at the first value out of place rather than reporting each one after it.
    for (int i = 0; i < numValues; ++i)
        ASSERT_EQ (o.got[(size_t) i], i);
}

// Without an updater of its own a broadcaster is delivered by the process's shared updater: a
// rendering thread's sends allocate nothing and post nothing (while the shared ticks are held
// back, a posted message would still be delivered), and the message thread gets the last value,
// or every queued one in order.
TEST (LambdaBroadcaster, ARenderingThreadSendsWithoutAnUpdaterAndTheMessageThreadReceives)
{
    auto* shared = PooledUIUpdater::getShared();
    ASSERT_NE (shared, nullptr);

    for (const bool queued : { false, true })
    {
        SCOPED_TRACE (queued ? "queued" : "coalesced");
        IntBroadcaster b;

        if (queued)
            b.enableQueue();

        LambdaBroadcasterOwner o;
        // Counts calls that arrive on a thread other than the message thread, which would be the
        // rendering thread.
        std::atomic<int> offMessageThread{ 0 };
        b.addListener (
            &o,
            [&] (LambdaBroadcasterOwner& owner, int v)
            {
                owner.got.push_back (v);

                if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
                    ++offMessageThread;
            },
            false);

        // Fits into the queue's 1023 places without pacing, so the queued round may expect each
        // value.
        constexpr int numValues = 400;
        std::atomic<int> allocations{ -1 };

        std::thread render (
            [&]
            {
                // Marks the thread as one that renders audio for as long as the sends last.
                const AudioThreadMark::ScopedMark audio;
                test::ScopedAllocationCounter counter;

                for (int i = 1; i <= numValues; ++i)
                    b.sendMessage (juce::sendNotificationAsync, i);

                allocations = counter.getCount() + counter.getFreeCount();
            });

        // Stops the shared ticks for one scope and starts them again on each way out, including a
        // failed assertion.
        struct HeldTicks
        {
            explicit HeldTicks (PooledUIUpdater& u) : updater (u) { updater.suspendTimer (true); }
            ~HeldTicks() { updater.suspendTimer (false); }
            PooledUIUpdater& updater;
        };

        {
            // The thread may already be sending by now, but no tick can have been handled since,
            // because this thread has not run its loop.
            const HeldTicks held (*shared);
            render.join();
            EXPECT_EQ (allocations.load(), 0);
            EXPECT_TRUE (o.got.empty()) << "nothing is delivered on the rendering thread";

            // With the ticks stopped, a message posted by a send is the one thing that could still
            // deliver here.
            runMessageLoop (100);
            EXPECT_TRUE (o.got.empty()) << "a message was posted";
        }

        // Comes after the block above, so the ticks run again; otherwise there would be nothing to
        // wait for.
        ASSERT_TRUE (vezu::test::pumpSharedTicks());
        EXPECT_EQ (offMessageThread.load(), 0);

        if (queued)
        {
            ASSERT_EQ (o.got.size(), (size_t) numValues);
            EXPECT_EQ (o.got.front(), 1);
        }
        else
        {
            // The 400 sends became one delivery.
            EXPECT_EQ (o.got.size(), 1u);
        }

        // Holds in both rounds: the last queued value and the last stored value are both 400.
        EXPECT_EQ (o.got.back(), numValues);
    }
}

// A worker that replaces the listeners (a script compiled again) posts the updater's stop and
// start one after the other: the broadcaster stays in the ticks.
TEST (LambdaBroadcaster, ListenersReplacedOnAWorkerKeepTheBroadcasterTicking)
{
    IntBroadcaster b;
    LambdaBroadcasterOwner first, second;
    b.addListener (&first, record, false);

    std::thread worker (
        [&]
        {
            // Emptying the list and filling it again happen before the message thread can act on
            // either.
            b.removeAllListeners();
            b.addListener (&second, record, false);
        });

    worker.join();
    // Lets the message thread work through what the worker posted before anything is sent. A stop
    // that took effect after the start would leave the next send undelivered.
    ASSERT_TRUE (vezu::test::pumpSharedTicks());

    b.sendMessage (juce::sendNotificationAsync, 7);
    ASSERT_TRUE (vezu::test::pumpSharedTicks());
    EXPECT_TRUE (first.got.empty());
    EXPECT_EQ (second.got, std::vector<int> ({ 7 }));
}

// Copies of a list up to the stack's size cost a synchronous delivery no allocation; a longer
// list is copied to the heap and still reaches every listener.
TEST (LambdaBroadcaster, CopiedListenersAreCopiedOnTheStackUpToItsSize)
{
    struct Case
    {
        size_t numListeners;
        bool allocates;
    };

    // Tests both sides of the limit: a list that just fills the stack copies and one that is a
    // single entry longer.
    const Case cases[] = { { 1, false },
                           { IntBroadcaster::numStackCopies, false },
                           { IntBroadcaster::numStackCopies + 1, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.numListeners);
        IntBroadcaster b;
        b.setCopyListenersBeforeCall (true);
        // Sized once, so the owners do not move while the broadcaster refers to them.
        std::vector<LambdaBroadcasterOwner> owners (c.numListeners);
        int calls = 0;

        // The callback captures one reference. Common std::function implementations store that
        // inline, so copying the callback does not itself need the heap.
        for (auto& o : owners)
            b.addListener (
                &o, [&calls] (LambdaBroadcasterOwner&, int) { ++calls; }, false);

        b.sendMessage (juce::sendNotificationSync, 1); // settles what a first delivery sets up
        calls = 0;

        int allocations = 0;
        {
            test::ScopedAllocationCounter counter;
            b.sendMessage (juce::sendNotificationSync, 2);
            allocations = counter.getCount();
        }

        // Checked with the allocations, so a list cut off at the stack's size would not pass as a
        // cheap one.
        EXPECT_EQ (calls, (int) c.numListeners);
        EXPECT_EQ (allocations > 0, c.allocates);
    }
}

// A listener that waits for another thread changing the list: with copies the change is made
// during the call, and the entry it removes is not called; without, it waits for the delivery.
TEST (LambdaBroadcaster, CopiedListenersLetAnotherThreadChangeTheListDuringTheCall)
{
    // removedHeard is what the listener hears that the worker tries to remove while the delivery
    // is under way.
    struct Case
    {
        bool copy;
        bool changedDuringTheCall;
        std::vector<int> removedHeard;
    };

    const Case cases[] = { { false, false, { 1 } }, { true, true, {} } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.copy ? "copied" : "in place");
        IntBroadcaster b;
        b.setCopyListenersBeforeCall (c.copy);
        LambdaBroadcasterOwner caller, removed, added;
        std::thread worker;
        std::atomic<bool> changed{ false };
        bool changedDuringTheCall = false;

        b.addListener (
            &caller,
            [&] (LambdaBroadcasterOwner&, int)
            {
                // Started from inside the callback, so the change is certain to be tried during
                // the delivery.
                worker = std::thread (
                    [&]
                    {
                        b.removeListener (&removed);
                        b.addListener (&added, record, false);
                        changed = true;
                    });

                // Long enough for the copies; the list in place stays locked however long.
                const auto deadline = juce::Time::getMillisecondCounter() + (c.copy ? 5000u : 200u);

                while (!changed && juce::Time::getMillisecondCounter() < deadline)
                    std::this_thread::yield();

                // Taken before the callback returns. Later the worker finishes in both cases and
                // the flag would tell nothing.
                changedDuringTheCall = changed;
            },
            false);

        // Entered after the caller, so its turn comes when the worker has had the chance to remove
        // it. That it then stays silent shows that a copied entry is checked again before its
        // call.
        b.addListener (&removed, record, false);
        b.sendMessage (juce::sendNotificationSync, 1);
        // Joined after the send, because with the list in place the worker cannot finish before
        // the delivery ends.
        worker.join();

        EXPECT_EQ (changedDuringTheCall, c.changedDuringTheCall);
        EXPECT_EQ (removed.got, c.removedHeard);
        // Added during or after the delivery of 1 and not called for it in either case.
        EXPECT_TRUE (added.got.empty());
        EXPECT_EQ (b.getNumListeners(), 2);

        // Otherwise the second send would run the caller again and start another worker that
        // nobody joins.
        b.removeListener (&caller);
        b.sendMessage (juce::sendNotificationSync, 2);
        EXPECT_EQ (added.got, std::vector<int> ({ 2 }));
        EXPECT_EQ (removed.got, c.removedHeard);
    }
}

// JUCE's shutdown deletes the shared updater before the broadcasters that outlive it (objects of
// static storage, a host that keeps the library loaded): they let go of it without touching it,
// and once JUCE runs again a new listener brings a new shared updater. In a process of its own,
// since the shutdown deletes every one of JUCE's shutdown objects.
TEST (LambdaBroadcasterDeathTest, BroadcastersOutliveTheSharedUpdaterAcrossJuceShutdown)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";

    // Runs in the child process of the death test, so deleting JUCE's objects does not reach the
    // other tests.
    auto outliveTheShutdown = []
    {
        auto outliving = std::make_unique<IntBroadcaster>();
        LambdaBroadcasterOwner o;
        outliving->addListener (&o, record, false);

        juce::DeletedAtShutdown::deleteAll(); // what JUCE's shutdown does first

        // Nothing is left to deliver this send; it must neither crash nor be heard later.
        outliving->sendMessage (juce::sendNotificationAsync, 1);
        outliving->removeAllListeners();
        // Entering a listener again after the list was emptied is the step that brings the new
        // shared updater.
        outliving->addListener (&o, record, false);
        outliving->sendMessage (juce::sendNotificationAsync, 2);

        const bool delivered = runLoopUntil ([&] { return !o.got.empty(); });
        // Destroyed while the new updater lives, so the ordinary way of letting go is covered too.
        outliving.reset();
        // Leaves at once without running static destructors, and the exit code carries the result
        // to the parent: zero if 2 alone was heard.
        std::_Exit (delivered && o.got == std::vector<int> ({ 2 }) ? 0 : 1);
    };

    EXPECT_EXIT (outliveTheShutdown(), ::testing::ExitedWithCode (0), "");
}

TEST (SafeAsyncCall, RunsOnlyWhileTheOwnerLives)
{
    LambdaBroadcasterOwner kept;
    auto dropped = std::make_unique<LambdaBroadcasterOwner>();

    // Posted first but not run yet, so 0 from the immediate call further down comes ahead of it.
    SafeAsyncCall::callAsync<LambdaBroadcasterOwner> (kept, [] (LambdaBroadcasterOwner& o) { o.got.push_back (1); });
    SafeAsyncCall::callAsync<LambdaBroadcasterOwner> (*dropped,
                                                      [] (LambdaBroadcasterOwner& o) { o.got.push_back (1); });
    SafeAsyncCall::callWithDelay<LambdaBroadcasterOwner> (
        kept, [] (LambdaBroadcasterOwner& o) { o.got.push_back (2); }, 5);
    // Deleted before the loop runs, so its posted call finds the owner gone and must be left out.
    dropped.reset();

    SafeAsyncCall::callOnMessageThread<LambdaBroadcasterOwner> (kept, [] (LambdaBroadcasterOwner& o)
                                                                { o.got.push_back (0); });
    EXPECT_EQ (kept.got, std::vector<int> ({ 0 }));

    // Waits for the immediate, the posted and the delayed call, which arrive in this order.
    ASSERT_TRUE (runLoopUntil ([&] { return kept.got.size() == 3; }));
    EXPECT_EQ (kept.got, std::vector<int> ({ 0, 1, 2 }));
}

// call and callAsync always post, also from the message thread; callOnMessageThread runs there
// at once and posts from any other thread.
TEST (SafeAsyncCall, ACallIsAlwaysPostedAndOnlyCallOnMessageThreadRunsAtOnce)
{
    using Owner = LambdaBroadcasterOwner;
    using Caller = void (*) (Owner&, std::function<void (Owner&)>);

    // One signature fits all three functions, so the same steps run for each and only the expected
    // moment differs.
    const struct
    {
        const char* name;
        Caller caller;
        bool atOnceOnTheMessageThread;
    } cases[] = {
        { "call", &SafeAsyncCall::call<Owner>, false },
        { "callAsync", &SafeAsyncCall::callAsync<Owner>, false },
        { "callOnMessageThread", &SafeAsyncCall::callOnMessageThread<Owner>, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Owner owner;

        c.caller (owner, [] (Owner& o) { o.got.push_back (1); });
        EXPECT_EQ (owner.got.size(), c.atOnceOnTheMessageThread ? 1u : 0u) << "from the message thread";

        std::atomic<bool> ranOnCaller{ false };
        std::thread other (
            [&]
            {
                c.caller (owner, [] (Owner& o) { o.got.push_back (2); });
                // This thread may read the vector because the message thread is blocked in join().
                // A size above what the first call left would mean the callback ran here.
                ranOnCaller = owner.got.size() > (c.atOnceOnTheMessageThread ? 1u : 0u);
            });
        other.join();
        EXPECT_FALSE (ranOnCaller.load()) << "another thread's call is posted";

        // Two entries in order: the call from the message thread, then the one from the other
        // thread.
        ASSERT_TRUE (runLoopUntil ([&] { return owner.got.size() == 2; }));
        EXPECT_EQ (owner.got, std::vector<int> ({ 1, 2 }));
    }
}

// The timer thread counts its wait for a busy message thread against a timer added meanwhile.
TEST (SafeAsyncCall, ADelayedCallAddedWhileTheMessageThreadIsBusyWaitsItsWholeDelay)
{
    // Does nothing but keep the timer thread at work, so that it is already waiting for the
    // message thread when the delayed call is added.
    struct Ticking : juce::Timer
    {
        void timerCallback() override {}
    } ticking;
    ticking.startTimer (1);

    LambdaBroadcasterOwner owner;
    double started = 0.0, ran = 0.0;

    SafeAsyncCall::callAsync<LambdaBroadcasterOwner> (
        owner,
        [&] (LambdaBroadcasterOwner& o)
        {
            // Blocks the message thread, so the ticking timer's callback cannot be handled
            // meanwhile.
            juce::Thread::sleep (250);
            // Taken after the sleep: the delay has to count from here. If the 250 ms of waiting
            // were charged to it, the call would come after about 50 ms instead of 300.
            started = juce::Time::getMillisecondCounterHiRes();
            SafeAsyncCall::callWithDelay<LambdaBroadcasterOwner> (
                o, [&] (LambdaBroadcasterOwner&) { ran = juce::Time::getMillisecondCounterHiRes(); }, 300);
        });

    ASSERT_TRUE (runLoopUntil ([&] { return ran > 0.0; }));
    // Allows one millisecond for rounding between the timer's whole milliseconds and the finer
    // clock.
    EXPECT_GE (ran - started, 299.0);
}

} // namespace
} // namespace vezu::testing
