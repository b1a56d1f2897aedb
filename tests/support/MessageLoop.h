// Runs the message loop until a condition holds, for tests whose result arrives through it.
#pragma once

#include <juce_events/juce_events.h>

#include <functional>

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

} // namespace vezu::test
