// Waits on the calling thread, without running the message loop, for what another thread
// brings about.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vezu::test
{

/** False when the condition still fails after the ceiling, which is pumpUntil's 20 s: a busy
    machine can hold the other thread back for seconds. */
inline bool sleepUntil (const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

} // namespace vezu::test
