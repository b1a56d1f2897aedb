// The lock-free async updater: triggers from an audio-thread stand-in coalesce into one
// message-thread callback, cancelled and destroyed triggers give none, and a pending update can
// be run at once.

#include "runtime/realtime/LockfreeAsyncUpdater.h"
#include "runtime/updaters/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::testing
{
namespace
{

struct CountingAsyncUpdater final : LockfreeAsyncUpdater
{
    void handleAsyncUpdate() override
    {
        ++calls;
        // Once false it stays false, so a single callback on a wrong thread is still visible after
        // later correct ones.
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    std::atomic<int> calls{ 0 };
    std::atomic<bool> onMessageThread{ true };
};

TEST (LockfreeAsyncUpdaterTest, ManyTriggersFromTheAudioThreadGiveOneCallbackOnTheMessageThread)
{
    CountingAsyncUpdater u;
    u.getTimer().suspendTimer (true); // hold the tick so that all triggers land before it

    std::thread audio (
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                u.triggerAsyncUpdate();
        });
    // All 1000 triggers are done before the pending state is read and the timer is let go.
    audio.join();

    EXPECT_TRUE (u.isUpdatePending());
    u.getTimer().suspendTimer (false);
    ASSERT_TRUE (runLoopUntil ([&] { return u.calls.load() == 1; }));
    // The loop runs on after the first callback, so that a second one would have its chance to be
    // counted.
    runMessageLoop (100);
    EXPECT_EQ (u.calls.load(), 1);
    EXPECT_TRUE (u.onMessageThread.load());
}

TEST (LockfreeAsyncUpdaterTest, CancelledOrDestroyedTriggersGiveNoCallback)
{
    CountingAsyncUpdater u;
    u.triggerAsyncUpdate();
    u.cancelPendingUpdate();

    // Destroyed while its trigger is still pending and before the loop has run, so the ticks below
    // must not reach it.
    auto doomed = std::make_unique<CountingAsyncUpdater>();
    doomed->triggerAsyncUpdate();
    doomed.reset();

    runMessageLoop (100);
    EXPECT_EQ (u.calls.load(), 0);
}

TEST (LockfreeAsyncUpdaterTest, ATriggerDuringTheCallbackGivesOneMoreLater)
{
    struct Retriggering final : LockfreeAsyncUpdater
    {
        void handleAsyncUpdate() override
        {
            // Only the first callback triggers again, otherwise the calls would never end. The new
            // trigger must outlive the callback that made it: a pending mark cleared after the
            // handler would wipe it and leave calls at 1.
            if (++calls == 1)
                triggerAsyncUpdate();
        }

        int calls = 0;
    } u;

    u.triggerAsyncUpdate();
    ASSERT_TRUE (runLoopUntil ([&] { return u.calls == 2; }));
    runMessageLoop (100);
    EXPECT_EQ (u.calls, 2);
}

TEST (LockfreeAsyncUpdaterTest, HandleUpdateNowIfNeededRunsOnlyAPendingUpdateAndConsumesIt)
{
    CountingAsyncUpdater u;
    // With the tick held, a callback can only come from handleUpdateNowIfNeeded, which runs it
    // before returning.
    u.getTimer().suspendTimer (true);

    u.handleUpdateNowIfNeeded();
    EXPECT_EQ (u.calls.load(), 0) << "nothing pending";

    std::thread audio ([&] { u.triggerAsyncUpdate(); });
    audio.join();
    u.handleUpdateNowIfNeeded();
    EXPECT_EQ (u.calls.load(), 1);
    EXPECT_FALSE (u.isUpdatePending());

    // The direct call has used up the trigger, so the resumed timer must not deliver it a second
    // time.
    u.getTimer().suspendTimer (false);
    runMessageLoop (100);
    EXPECT_EQ (u.calls.load(), 1) << "the tick finds nothing left";
}

} // namespace
} // namespace vezu::testing
