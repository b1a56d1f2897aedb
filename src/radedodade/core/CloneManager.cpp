/*
 * Tells registered listeners the number of running clones without making the thread that changes
 * it wait. setNumClones stores the number first and then tries the read lock; if the list is being
 * changed elsewhere it leaves a pending flag, which the add or remove picks up after giving back
 * its lock. Listeners are held weakly, so those that are gone are skipped.
 */
#include "radedodade/core/CloneManager.h"

namespace radedodade::wrap
{

clone_manager::Listener::~Listener()
{
    masterReference.clear();
}

clone_manager::~clone_manager()
{
    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);
        listeners.clear();
    }

    masterReference.clear();
}

void clone_manager::addNumClonesListener (Listener* l)
{
    if (l == nullptr)
        return;

    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);
        listeners.removeIf ([] (const juce::WeakReference<Listener>& w) { return w.get() == nullptr; });

        if (!listeners.contains (l))
            listeners.add (l);
    }

    // The new listener is already in the list, so the pending round reaches it too.
    if (tellPending.load (std::memory_order_acquire))
        tellListeners();
    else
        l->numClonesChanged (getNumClones());
}

void clone_manager::removeNumClonesListener (Listener* l)
{
    {
        vezu::SimpleReadWriteLock::ScopedWriteLock sl (lock);
        listeners.removeIf ([l] (const juce::WeakReference<Listener>& w)
                            { return w.get() == l || w.get() == nullptr; });
    }

    if (tellPending.load (std::memory_order_acquire))
        tellListeners();
}

void clone_manager::setNumClones (int newNumClones)
{
    // The exchange stores the number in either case. An unchanged number ends here only when no
    // earlier change is still waiting to be told.
    if (numClones.exchange (newNumClones, std::memory_order_acq_rel) == newNumClones &&
        !tellPending.load (std::memory_order_acquire))
        return;

    tellListeners();
}

void clone_manager::tellListeners()
{
    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread())
    {
        // The writer's end (or the next count) tells them.
        tellPending.store (true, std::memory_order_release);
        return;
    }

    tellPending.store (false, std::memory_order_release);
    const auto n = getNumClones();

    for (auto& w : listeners)
        if (auto* l = w.get())
            l->numClonesChanged (n);
}

} // namespace radedodade::wrap
