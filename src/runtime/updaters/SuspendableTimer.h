// A message-thread timer whose ticks can be paused and resumed without forgetting its
// interval: whole groups of timers (an instance's UI timers while no editor is open) are
// switched off and on together this way.

#pragma once

#include <juce_events/juce_events.h>

namespace vezu
{

class SuspendableTimer
{
public:
    // Implemented by objects that own suspendable timers and pause them together.
    struct Manager
    {
        virtual ~Manager() = default;
        virtual void suspendStateChanged (bool shouldBeSuspended) = 0;
    };

    SuspendableTimer();
    virtual ~SuspendableTimer();

    // All of these run on the message thread.
    void startTimer (int intervalMs);
    void stopTimer();

    // Suspending keeps the last interval; resuming restarts with it unless the timer was stopped.
    void suspendTimer (bool shouldBeSuspended);

    bool isSuspended() const noexcept { return suspended; }
    bool isTimerRunning() const noexcept { return internal.isTimerRunning(); }

    // The interval last asked for, or -1 when stopped.
    int getTimerInterval() const noexcept { return lastInterval; }

    virtual void timerCallback() = 0;

private:
    struct Internal final : juce::Timer
    {
        explicit Internal (SuspendableTimer& t) : owner (t) {}
        void timerCallback() override { owner.timerCallback(); }
        SuspendableTimer& owner;
    };

    Internal internal;
    bool suspended = false;
    int lastInterval = -1;

    JUCE_DECLARE_NON_COPYABLE (SuspendableTimer)
};

} // namespace vezu
