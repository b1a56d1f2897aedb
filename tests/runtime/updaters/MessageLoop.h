// Helpers for tests that need the real message loop: run it until the pooled updater has
// ticked a given number of times, or until a condition holds.

#pragma once

#include "runtime/updaters/PooledUIUpdater.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace vezu::testing
{

inline void runMessageLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Runs the loop in short steps until the condition holds; false after the timeout.
inline bool runLoopUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        runMessageLoop (2);
    }

    return true;
}

// Counts the ticks of an updater. A tick runs as one message, so once the count has moved the
// whole tick (timers and queue) has run.
class TickCounter final : public PooledUIUpdater::SimpleTimer
{
public:
    explicit TickCounter (PooledUIUpdater& u) : SimpleTimer (&u) {}

    void timerCallback() override { ++ticks; }

    // Runs the message loop until n more ticks have completed.
    bool waitForTicks (int n = 1)
    {
        const int target = ticks.load() + n;
        return runLoopUntil ([&] { return ticks.load() >= target; });
    }

    std::atomic<int> ticks{ 0 };
};

} // namespace vezu::testing
