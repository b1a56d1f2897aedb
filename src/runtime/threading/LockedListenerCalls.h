// Calling a list of weakly held listeners that other threads change: each listener is fetched
// under the list's lock and called without it, so that a call may add or remove listeners (the
// size is read again for each one) and no listener code runs under the lock.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

/** Calls f with each listener of the list still alive, in order. */
template <typename ListenerType, typename Function>
void callEachLockedListener (const juce::CriticalSection& lock,
                             const juce::Array<juce::WeakReference<ListenerType>>& listeners, Function&& f)
{
    for (int i = 0;; ++i)
    {
        ListenerType* l = nullptr;

        {
            const juce::ScopedLock sl (lock);

            if (i >= listeners.size())
                break;

            l = listeners.getReference (i).get();
        }

        if (l != nullptr)
            f (*l);
    }
}

} // namespace vezu
