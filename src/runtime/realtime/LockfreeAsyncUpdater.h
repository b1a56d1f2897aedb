// An asynchronous updater that the audio thread may trigger: triggering is one atomic store
// (no message, no allocation, no lock); a 30 ms message-thread timer picks it up and calls
// handleAsyncUpdate once however often it was triggered.

#pragma once

#include "runtime/updaters/SuspendableTimer.h"

#include <atomic>

namespace vezu
{

class LockfreeAsyncUpdater
{
public:
    static constexpr int intervalMs = 30;

    LockfreeAsyncUpdater();

    // Destroy on the message thread, so that no tick runs while the owner is half gone.
    virtual ~LockfreeAsyncUpdater();

    // Any thread, the audio thread included.
    void triggerAsyncUpdate() noexcept { timer.dirty.exchange (true, std::memory_order_acq_rel); }
    void cancelPendingUpdate() noexcept { timer.dirty.exchange (false, std::memory_order_acq_rel); }
    bool isUpdatePending() const noexcept { return timer.dirty.load (std::memory_order_acquire); }

    // Message thread.
    virtual void handleAsyncUpdate() = 0;

    // Message thread: runs a pending update at once, so that the tick finds nothing left.
    void handleUpdateNowIfNeeded() { timer.runIfDirty(); }

    // A timer manager may suspend it; triggers then accumulate into one later callback.
    SuspendableTimer& getTimer() noexcept { return timer; }

private:
    struct TimerPimpl final : SuspendableTimer
    {
        explicit TimerPimpl (LockfreeAsyncUpdater& o) : owner (o) {}

        ~TimerPimpl() override
        {
            dirty.store (false, std::memory_order_release);
            stopTimer();
        }

        void timerCallback() override { runIfDirty(); }

        void runIfDirty()
        {
            bool expected = true;

            if (dirty.compare_exchange_strong (expected, false, std::memory_order_acq_rel))
                owner.handleAsyncUpdate();
        }

        LockfreeAsyncUpdater& owner;
        std::atomic<bool> dirty{ false };
    };

    TimerPimpl timer;

    JUCE_DECLARE_NON_COPYABLE (LockfreeAsyncUpdater)
};

} // namespace vezu
