#include "runtime/dispatch/Signal.h"

namespace vezu::dispatch::signals
{

void Observer::disconnectAllSignals()
{
    std::vector<SignalBase*> connected;

    {
        const std::lock_guard<std::mutex> sl (observerMutex);
        connected.swap (signals);
    }

    // Outside the observer's mutex: a signal takes its own mutex here, and a signal that is
    // being destroyed takes the observer's mutex after its own, so the two never nest.
    for (auto* s : connected)
        s->forgetObserver (this);
}

size_t Observer::getNumConnectedSignals() const
{
    const std::lock_guard<std::mutex> sl (observerMutex);
    return signals.size();
}

void Observer::signalConnected (SignalBase* s)
{
    const std::lock_guard<std::mutex> sl (observerMutex);

    if (std::find (signals.begin(), signals.end(), s) == signals.end())
        signals.push_back (s);
}

void Observer::signalGone (SignalBase* s)
{
    const std::lock_guard<std::mutex> sl (observerMutex);
    signals.erase (std::remove (signals.begin(), signals.end(), s), signals.end());
}

} // namespace vezu::dispatch::signals
