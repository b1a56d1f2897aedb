// The update dispatcher, asynchronous value-tree property listeners and the delayed function
// caller on a real message loop.

#include "MessageLoop.h"
#include "runtime/updaters/UpdateDispatcher.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::testing
{
namespace
{

// Exercises the dispatcher through a listener that counts its calls and can run an extra action
// inside each one. The tests trigger listeners from the test thread or from workers, then mostly
// let tick pump the loop until a probe queued behind them has been called, and check the counts.
// Listeners are locals of the test bodies, so they die before the fixture's dispatcher does. The
// later tests reuse the fixture for a property listener and then check a caller that deletes
// itself.
struct UpdateDispatcherCounting final : UpdateDispatcher::Listener
{
    using Listener::Listener;

    void handleAsyncUpdate() override
    {
        // Counted before the action runs, so onCall reads 1 during the first delivery; the test
        // that triggers again from its callback depends on this order.
        ++calls;

        if (onCall)
            onCall();
    }

    std::atomic<int> calls{ 0 };
    std::function<void()> onCall;
};

class Dispatcher : public ::testing::Test
{
protected:
    // googletest builds a new fixture for each test, so a suspended dispatcher or a filled queue
    // never carries over into the next one.
    UpdateDispatcher dispatcher{ nullptr };

    // Runs the loop until one more tick has delivered: a probe triggered now is in the same
    // batch as everything queued before it.
    bool tick()
    {
        // A new probe for each tick starts at zero calls. It is delivered only while the
        // dispatcher runs, so tick cannot be used between suspend (true) and suspend (false).
        UpdateDispatcherCounting probe (&dispatcher);
        probe.triggerAsyncUpdate();
        return runLoopUntil ([&] { return probe.calls.load() > 0; });
    }
};

TEST_F (Dispatcher, RepeatedTriggersBeforeATickGiveOneCall)
{
    UpdateDispatcherCounting l (&dispatcher);

    std::thread audio (
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                l.triggerAsyncUpdate();
        });
    // Joining before the loop runs puts all 1000 triggers ahead of one tick: the first makes the
    // listener pending and the other 999 find it so, which leaves one call.
    audio.join();

    EXPECT_TRUE (l.isUpdatePending());
    ASSERT_TRUE (tick());
    EXPECT_EQ (l.calls.load(), 1);
    EXPECT_FALSE (l.isUpdatePending());
}

TEST_F (Dispatcher, CancellingSuppressesTheNextTickOnly)
{
    UpdateDispatcherCounting l (&dispatcher);
    l.triggerAsyncUpdate();
    // Cancelling leaves the request in the queue and only stops its call, so the listener counts
    // as pending until the tick has consumed it.
    l.cancelPendingUpdate();
    l.triggerAsyncUpdate(); // still pending: ignored

    ASSERT_TRUE (tick());
    EXPECT_EQ (l.calls.load(), 0);

    // The tick has used up the cancelled request, so this trigger queues a new one and is
    // delivered.
    l.triggerAsyncUpdate();
    ASSERT_TRUE (tick());
    EXPECT_EQ (l.calls.load(), 1);
}

TEST_F (Dispatcher, ADeletedListenerIsSkipped)
{
    auto doomed = std::make_unique<UpdateDispatcherCounting> (&dispatcher);
    doomed->onCall = [] { FAIL() << "called after deletion"; };
    doomed->triggerAsyncUpdate();
    // Destroyed while its request is still queued: the tick has to pass over that entry and still
    // reach the probe behind it.
    doomed.reset();

    EXPECT_TRUE (tick());
}

TEST_F (Dispatcher, ATriggerDuringTheCallbackIsDeliveredAtTheNextTick)
{
    UpdateDispatcherCounting l (&dispatcher);
    l.onCall = [&]
    {
        // Only the first call triggers again; without the condition each delivery would queue
        // another one.
        if (l.calls == 1)
            l.triggerAsyncUpdate();
    };

    l.triggerAsyncUpdate();
    ASSERT_TRUE (tick());
    EXPECT_EQ (l.calls.load(), 1);

    ASSERT_TRUE (tick());
    EXPECT_EQ (l.calls.load(), 2);
}

TEST_F (Dispatcher, WhileSuspendedRequestsWaitInTheQueue)
{
    UpdateDispatcherCounting l (&dispatcher);
    dispatcher.suspend (true);
    l.triggerAsyncUpdate();
    // A fixed wait, because a probe would be held back together with the listener.
    runMessageLoop (100);
    EXPECT_EQ (l.calls.load(), 0);

    dispatcher.suspend (false);
    ASSERT_TRUE (runLoopUntil ([&] { return l.calls.load() == 1; }));
}

TEST_F (Dispatcher, ListenersTriggeredFromManyThreadsAreEachCalled)
{
    // Held by pointer because the atomic counter makes a listener impossible to move when the
    // vector grows.
    std::vector<std::unique_ptr<UpdateDispatcherCounting>> listeners;

    for (int i = 0; i < 100; ++i)
        listeners.push_back (std::make_unique<UpdateDispatcherCounting> (&dispatcher));

    std::vector<std::thread> threads;

    for (int t = 0; t < 5; ++t)
        threads.emplace_back (
            [&]
            {
                for (int round = 0; round < 50; ++round)
                    for (auto& l : listeners)
                        l->triggerAsyncUpdate();
            });

    for (auto& t : threads)
        t.join();

    ASSERT_TRUE (tick());

    for (auto& l : listeners)
    {
        // Only the lower bound matters here: no listener may get lost among the 25,000 racing
        // triggers (5 threads, 50 rounds, 100 listeners).
        EXPECT_GE (l->calls.load(), 1);
        EXPECT_FALSE (l->isUpdatePending());
    }
}

TEST_F (Dispatcher, RequestsThatFindNoRoomDoNotStayPending)
{
    UpdateDispatcherCounting orphan (nullptr);
    orphan.triggerAsyncUpdate();
    EXPECT_FALSE (orphan.isUpdatePending()) << "no dispatcher";

    // Nothing leaves the queue while suspended, so the loop below is certain to fill it.
    dispatcher.suspend (true);
    std::vector<std::unique_ptr<UpdateDispatcherCounting>> listeners;
    std::vector<UpdateDispatcherCounting*> refused;

    // Half again the capacity, so that the refused ones fit into the emptied queue.
    for (size_t i = 0; i < UpdateDispatcher::queueCapacity * 3 / 2; ++i)
    {
        listeners.push_back (std::make_unique<UpdateDispatcherCounting> (&dispatcher));
        listeners.back()->triggerAsyncUpdate();

        // A refused trigger must take back its pending state, or later triggers would be ignored
        // for good. That state is also how the loop tells refused listeners from accepted ones.
        if (!listeners.back()->isUpdatePending())
            refused.push_back (listeners.back().get());
    }

    ASSERT_FALSE (refused.empty()) << "the queue never filled up";
    // With a capacity of 1000, for example, 1500 listeners trigger and at most 500 may be refused.
    EXPECT_LE (refused.size(), listeners.size() - UpdateDispatcher::queueCapacity);

    dispatcher.suspend (false);
    auto noneWaits = [&]
    {
        for (auto& l : listeners)
            if (l->isUpdatePending())
                return false;

        return true;
    };

    ASSERT_TRUE (runLoopUntil (noneWaits));
    EXPECT_EQ (listeners.front()->calls.load(), 1);

    for (auto* l : refused)
        l->triggerAsyncUpdate();

    ASSERT_TRUE (runLoopUntil ([&] { return refused.back()->calls.load() == 1; }));
}

struct PropertyRecorder final : AsyncValueTreePropertyListener
{
    using AsyncValueTreePropertyListener::AsyncValueTreePropertyListener;

    void asyncValueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& id) override
    {
        changes.push_back (t.getType().toString() + "." + id.toString());
    }

    std::vector<juce::String> changes;
};

TEST_F (Dispatcher, PropertyChangesArriveOncePerTreeAndPropertyInFirstChangeOrder)
{
    juce::ValueTree root ("Content"), child ("Component");
    root.addChild (child, -1, nullptr);
    PropertyRecorder r (root, &dispatcher);

    for (int i = 0; i < 5; ++i)
        child.setProperty ("x", i, nullptr);

    root.setProperty ("width", 10, nullptr);
    child.setProperty ("visible", true, nullptr);
    // Component.x is already pending, so this set adds no entry and x keeps its first place; the
    // five sets above likewise made one entry, which gives three in all.
    child.setProperty ("x", 7, nullptr);
    EXPECT_EQ (r.getNumPendingChanges(), 3);

    ASSERT_TRUE (tick());
    EXPECT_EQ (r.changes, std::vector<juce::String> ({ "Component.x", "Content.width", "Component.visible" }));
    EXPECT_EQ (r.getNumPendingChanges(), 0);
}

TEST (DelayedFunctionCallerTest, CallsOnceAfterTheDelayAndCleansUp)
{
    int calls = 0;
    // Nothing here deletes the caller, as it removes itself after its call. The function refers to
    // a local, so the test has to wait for it before returning.
    new DelayedFunctionCaller ([&] { ++calls; }, 20);
    new DelayedFunctionCaller ({}, 5); // no function: just goes away

    EXPECT_EQ (calls, 0);
    ASSERT_TRUE (runLoopUntil ([&] { return calls == 1; }));
    // Waits three more delays, in which a repeating timer would have raised the count again.
    runMessageLoop (60);
    EXPECT_EQ (calls, 1);
}

} // namespace
} // namespace vezu::testing
