// Runs the message loop until a condition holds, for tests whose result arrives through it; and
// runs a function on a thread of its own.
#pragma once

#include "runtime/updaters/PooledUIUpdater.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <thread>

namespace vezu::test
{

/** False when the condition still fails after the ceiling. */
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

/** Runs the loop until a message posted now has run: posted messages run in the order they were
    posted, so by then every call, command message and async update posted before it has run too
    (timer callbacks are not among them). */
inline bool pumpPosted (int timeoutMs = 20000)
{
    auto ran = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([ran] { *ran = true; });
    return pumpUntil ([ran] { return *ran; }, timeoutMs);
}

/** Runs the loop until the process's shared pooled updater has completed n more ticks: by then
    broadcasters without an updater of their own have delivered what was sent before the call. */
inline bool pumpSharedTicks (int n = 2, int timeoutMs = 20000)
{
    struct TickCount final : vezu::PooledUIUpdater::SimpleTimer
    {
        using SimpleTimer::SimpleTimer;
        void timerCallback() override { ++ticks; }
        int ticks = 0;
    };

    auto* shared = vezu::PooledUIUpdater::getShared();

    if (shared == nullptr)
        return false;

    TickCount count (shared);
    return pumpUntil ([&] { return count.ticks >= n; }, timeoutMs);
}

/** Spins the message loop until the condition holds or the time is up: pumpUntil under its older
    name, with the same long ceiling. */
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    return pumpUntil (condition, timeoutMs);
}

/** Runs a function on a thread of its own and waits for it (the thread counts as "unknown"). */
inline void runOnOtherThread (const std::function<void()>& f)
{
    std::thread t (f);
    t.join();
}

} // namespace vezu::test
