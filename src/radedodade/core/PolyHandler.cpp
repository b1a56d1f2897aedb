#include "radedodade/core/PolyHandler.h"

namespace diza::Types
{

// The audio thread never waits for the list: a forward is skipped while it changes. The values
// are stored first, so a listener being registered gets them from its registration.

template <typename F> bool DllBoundaryTempoSyncer::forEachListener (F&& f)
{
    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (listenerLock);

    if (!sl.holdsLock() && !listenerLock.writeAccessIsLockedByCurrentThread())
        return false;

    for (auto& r : listeners)
        if (auto* l = r.get())
            f (*l);

    return true;
}

// A value equal to the one the listeners last heard is not sent again; one they missed while
// the list changed is.
void DllBoundaryTempoSyncer::tempoChanged (double newTempo)
{
    bpm.store (newTempo, std::memory_order_relaxed);
    forwardMissedJump();

    if (newTempo == forwardedTempo)
        return;

    if (forEachListener ([&] (vezu::TempoListener& l) { l.tempoChanged (newTempo); }))
        forwardedTempo = newTempo;
}

void DllBoundaryTempoSyncer::transportChanged (bool isPlaying, double ppqPosition)
{
    playing.store (isPlaying, std::memory_order_relaxed);
    ppq.store (ppqPosition, std::memory_order_relaxed);
    forwardMissedJump();

    if (forwardedTransport && isPlaying == forwardedPlaying && ppqPosition == forwardedPpq)
        return;

    if (forEachListener ([&] (vezu::TempoListener& l) { l.transportChanged (isPlaying, ppqPosition); }))
    {
        forwardedTransport = true;
        forwardedPlaying = isPlaying;
        forwardedPpq = ppqPosition;
    }
}

void DllBoundaryTempoSyncer::transportJumped (double ppqPosition)
{
    ppq.store (ppqPosition, std::memory_order_relaxed);

    // Nothing else repeats a jump: one missed while the list changed goes out with the next
    // forward that gets through.
    missedJump = !forEachListener ([&] (vezu::TempoListener& l) { l.transportJumped (ppqPosition); });
    missedJumpPpq = ppqPosition;
}

void DllBoundaryTempoSyncer::forwardMissedJump()
{
    if (missedJump && forEachListener ([this] (vezu::TempoListener& l) { l.transportJumped (missedJumpPpq); }))
        missedJump = false;
}

void DllBoundaryTempoSyncer::addTempoListener (vezu::TempoListener* listener)
{
    if (listener == nullptr)
        return;

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (listenerLock);

        bool listed = false;
        for (auto& r : listeners)
            listed = listed || r.get() == listener;

        // A full list keeps what it has: the new listener is not registered.
        if (!listed)
            listeners.insert (juce::WeakReference<vezu::TempoListener> (listener));
    }

    // Also a listener registered before (the stretch player registers at every prepare) learns
    // the tempo and the transport state now.
    listener->tempoChanged (getTempo());
    listener->transportChanged (isPlaying(), getPpqPosition());
}

void DllBoundaryTempoSyncer::removeTempoListener (vezu::TempoListener* listener)
{
    vezu::SimpleReadWriteLock::ScopedWriteLock sl (listenerLock);

    // The last entry fills the gap; the moved one is checked too.
    for (int i = 0; i < listeners.size();)
    {
        if (listener != nullptr && listeners[i].get() == listener)
            listeners.removeElement (i);
        else
            ++i;
    }
}

} // namespace diza::Types
