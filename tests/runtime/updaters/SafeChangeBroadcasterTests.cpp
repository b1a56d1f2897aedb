// The safe change broadcaster, with sends from worker threads.

#include "MessageLoop.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::testing
{
namespace
{

// Checks the two ways a SafeChangeBroadcaster reaches its listeners: change messages, which are
// direct on the message thread and deferred from other threads, and pooled posts delivered by an
// updater's tick. Tests for deferred delivery send first, then check or destroy something while
// the loop stands still, and only then run it. The listener helper counts calls on the test's own
// thread and can run a lambda from inside the callback.
struct Counting final : SafeChangeListener
{
    void changeListenerCallback (SafeChangeBroadcaster* b) override
    {
        ++calls;
        last = b;
        // Stays false once a single call has arrived on another thread.
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();

        if (onCall)
            onCall();
    }

    int calls = 0;
    bool onMessageThread = true;
    SafeChangeBroadcaster* last = nullptr;
    std::function<void()> onCall;
};

TEST (SafeChangeBroadcasterTest, OnTheMessageThreadListenersAreCalledAtOnce)
{
    SafeChangeBroadcaster b ("settings");
    EXPECT_EQ (b.getName(), "settings");
    b.sendChangeMessage(); // no listeners: returns at once

    Counting l;
    b.addChangeListener (&l);
    b.sendChangeMessage();
    EXPECT_EQ (l.calls, 1);
    EXPECT_EQ (l.last, &b);
}

TEST (SafeChangeBroadcasterTest, ManySendsFromABackgroundThreadGiveOneCallPerListener)
{
    SafeChangeBroadcaster b;
    Counting l1, l2;
    b.addChangeListener (&l1);
    b.addChangeListener (&l2);

    std::thread worker (
        [&]
        {
            for (int i = 0; i < 10; ++i)
                b.sendChangeMessage();
        });
    worker.join();

    // All ten sends are done, but nothing can arrive until the loop runs.
    EXPECT_EQ (l1.calls, 0);
    ASSERT_TRUE (runLoopUntil ([&] { return l1.calls > 0; }));
    // Leaves time for surplus messages; without merging, the count would climb towards 10.
    runMessageLoop (50);
    EXPECT_EQ (l1.calls, 1);
    EXPECT_EQ (l2.calls, 1);
    EXPECT_TRUE (l1.onMessageThread);

    b.sendAsyncChangeMessage();
    EXPECT_EQ (l1.calls, 1) << "always through the message";
    ASSERT_TRUE (runLoopUntil ([&] { return l1.calls == 2; }));
}

TEST (SafeChangeBroadcasterTest, AListenerDestroyedBeforeTheDeliveryIsSkippedAndDropped)
{
    SafeChangeBroadcaster b;
    Counting survivor;
    auto doomed = std::make_unique<Counting>();
    b.addChangeListener (doomed.get());
    b.addChangeListener (&survivor);

    // Sent asynchronously even though this is the message thread, so that the listener can be
    // deleted between the send and the delivery.
    b.sendAsyncChangeMessage();
    doomed.reset();

    ASSERT_TRUE (runLoopUntil ([&] { return survivor.calls == 1; }));
    // Nobody removed the dead listener explicitly; the count fell from 2 to 1 by itself.
    EXPECT_EQ (b.getNumChangeListeners(), 1);
}

TEST (SafeChangeBroadcasterTest, AListenerRemovingItselfDoesNotHideTheNextOne)
{
    SafeChangeBroadcaster b;
    Counting self, next;
    // Changes the list while it is being walked; next must still get its call in the same send.
    self.onCall = [&] { b.removeChangeListener (&self); };
    b.addChangeListener (&self);
    b.addChangeListener (&next);

    b.sendChangeMessage();
    EXPECT_EQ (self.calls, 1);
    EXPECT_EQ (next.calls, 1);

    b.sendChangeMessage();
    EXPECT_EQ (self.calls, 1);
    EXPECT_EQ (next.calls, 2);
}

TEST (SafeChangeBroadcasterTest, ListenersAreListedOnceInBothListsAndPooledUpdatesReachThem)
{
    PooledUIUpdater updater;
    TickCounter ticks (updater);
    SafeChangeBroadcaster b;
    b.attachToUpdater (&updater);
    Counting l;

    b.addChangeListener (&l);
    b.addChangeListener (&l);
    EXPECT_EQ (b.getNumChangeListeners(), 1);
    // One addChangeListener call enters the listener in both lists, and the repeated call adds to
    // neither.
    EXPECT_EQ (b.getNumPooledListeners(), 1);

    // Takes the pooled route only, so the listener hears of it once, through the tick and not
    // through a change message.
    std::thread audio ([&] { b.postUpdate(); });
    audio.join();
    ASSERT_TRUE (ticks.waitForTicks());
    EXPECT_EQ (l.calls, 1);
    EXPECT_EQ (l.last, &b);

    b.removeChangeListener (&l);
    EXPECT_EQ (b.getNumChangeListeners(), 0);
    EXPECT_EQ (b.getNumPooledListeners(), 0);

    b.addChangeListener (&l);
    b.removeAllChangeListeners();
    EXPECT_EQ (b.getNumChangeListeners(), 0);
    EXPECT_EQ (b.getNumPooledListeners(), 1) << "the pooled list is left alone";
}

TEST (SafeChangeBroadcasterTest, NothingArrivesAfterTheBroadcasterIsDeleted)
{
    PooledUIUpdater updater;
    TickCounter ticks (updater);
    Counting l;

    {
        SafeChangeBroadcaster b;
        b.attachToUpdater (&updater);
        b.addChangeListener (&l);

        std::thread worker (
            [&]
            {
                b.sendChangeMessage();
                b.postUpdate();
            });
        // Both kinds of delivery are outstanding when b is destroyed at the closing brace; the
        // join ensures that the worker no longer uses it.
        worker.join();
    }

    // Running the loop for two ticks gives both the message and the queued post a chance to arrive
    // wrongly.
    ASSERT_TRUE (ticks.waitForTicks (2));
    EXPECT_EQ (l.calls, 0);
}

} // namespace
} // namespace vezu::testing
