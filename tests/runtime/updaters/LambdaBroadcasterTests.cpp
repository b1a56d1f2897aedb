// The typed broadcaster on a real message loop: stored values, the delivery modes, coalescing
// against queueing, owners that die, removal, and weakly bound one-shot calls.

#include "runtime/updaters/LambdaBroadcaster.h"

#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vezu::testing
{
namespace
{

struct Owner
{
    std::vector<int> got;
    JUCE_DECLARE_WEAK_REFERENCEABLE (Owner)
};

void record (Owner& o, int v)
{
    o.got.push_back (v);
}

using IntBroadcaster = LambdaBroadcaster<int>;

TEST (LambdaBroadcaster, StoresEveryValueAndHandsTheLastToANewListenerUnlessToldNot)
{
    IntBroadcaster b;
    Owner early, wants, declines;

    b.sendMessage (juce::sendNotificationSync, 3); // no listener yet: stored only
    b.addListener (&wants, record);
    b.addListener (&declines, record, false);
    EXPECT_EQ (wants.got, std::vector<int> ({ 3 }));
    EXPECT_TRUE (declines.got.empty());

    b.sendMessage (juce::dontSendNotification, 4); // stored, nobody called
    EXPECT_EQ (wants.got.size(), 1u);

    b.addListener (&early, record);
    EXPECT_EQ (early.got, std::vector<int> ({ 4 }));

    b.sendInternal(); // owners may ask for the stored value again
    EXPECT_EQ (wants.got, std::vector<int> ({ 3, 4 }));
    EXPECT_EQ (declines.got, std::vector<int> ({ 4 }));
}

TEST (LambdaBroadcaster, DeliveryModes)
{
    struct Case
    {
        const char* name;
        juce::NotificationType type;
        bool queued, lockFree;
        std::vector<int> atOnce, afterLoop;
    };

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
        Owner o;

        if (c.lockFree)
            b.setLockFreeUpdater (&pooled);

        if (c.queued)
            b.enableQueue();

        b.addListener (&o, record, false);
        b.sendMessage (c.type, 1);
        b.sendMessage (c.type, 2);
        EXPECT_EQ (o.got, c.atOnce);

        if (c.lockFree)
            ASSERT_TRUE (ticks.waitForTicks (2));
        else
            runMessageLoop (20);

        EXPECT_EQ (o.got, c.afterLoop);
    }
}

TEST (LambdaBroadcaster, APendingLockFreeSendDeliversOnceMoreAfterASyncSend)
{
    PooledUIUpdater pooled;
    TickCounter ticks (pooled);
    IntBroadcaster b;
    b.setLockFreeUpdater (&pooled);
    Owner o;
    b.addListener (&o, record, false);

    b.sendMessage (juce::sendNotificationAsync, 1);
    b.sendMessage (juce::sendNotificationSync, 2);
    EXPECT_EQ (o.got, std::vector<int> ({ 2 }));

    ASSERT_TRUE (ticks.waitForTicks (2));
    EXPECT_EQ (o.got, std::vector<int> ({ 2, 2 }));
}

TEST (LambdaBroadcaster, AQueueKeeps1023WaitingValues)
{
    IntBroadcaster b;
    b.enableQueue();
    Owner o;
    b.addListener (&o, record, false);

    for (int i = 0; i < 1024; ++i)
        b.sendMessage (juce::sendNotificationAsync, i);

    runMessageLoop (20);
    ASSERT_EQ (o.got.size(), 1023u);
    EXPECT_EQ (o.got.front(), 0);
    EXPECT_EQ (o.got.back(), 1022);
}

TEST (LambdaBroadcaster, AListenerWhoseOwnerWasDeletedIsNeverCalled)
{
    IntBroadcaster b;
    Owner survivor;
    auto doomed = std::make_unique<Owner>();
    int doomedCalls = 0;

    b.addListener (
        doomed.get(), [&] (Owner&, int) { ++doomedCalls; }, false);
    b.addListener (&survivor, record, false);
    doomed.reset();

    b.sendMessage (juce::sendNotificationSync, 5);
    b.sendMessage (juce::sendNotificationAsync, 6);
    runMessageLoop (20);

    EXPECT_EQ (doomedCalls, 0);
    EXPECT_EQ (survivor.got, std::vector<int> ({ 5, 6 }));
    EXPECT_EQ (b.getNumListeners(), 1);
}

TEST (LambdaBroadcaster, RemovingAnOwnerRemovesAllItsEntries)
{
    IntBroadcaster b;
    Owner twice, other, none;
    b.addListener (&twice, record, false);
    b.addListener (&other, record, false);
    b.addListener (&twice, record, false);

    EXPECT_TRUE (b.removeListener (&twice));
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
    Owner a, c;
    juce::StringArray seen;

    auto f = [&] (Owner&, juce::String s, juce::var v)
    {
        seen.add (s + v.toString());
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
    Owner o;
    b.addListener (&o, record, false);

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

TEST (SafeAsyncCall, RunsOnlyWhileTheOwnerLives)
{
    Owner kept;
    auto dropped = std::make_unique<Owner>();

    SafeAsyncCall::call<Owner> (kept, [] (Owner& o) { o.got.push_back (1); });
    SafeAsyncCall::call<Owner> (*dropped, [] (Owner& o) { o.got.push_back (1); });
    SafeAsyncCall::callWithDelay<Owner> (
        kept, [] (Owner& o) { o.got.push_back (2); }, 5);
    dropped.reset();

    SafeAsyncCall::callOnMessageThread<Owner> (kept, [] (Owner& o) { o.got.push_back (0); });
    EXPECT_EQ (kept.got, std::vector<int> ({ 0 }));

    ASSERT_TRUE (runLoopUntil ([&] { return kept.got.size() == 3; }));
    EXPECT_EQ (kept.got, std::vector<int> ({ 0, 1, 2 }));
}

} // namespace
} // namespace vezu::testing
