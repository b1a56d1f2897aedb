/*
 * Delivers change notifications along two separate paths that both end in changeListenerCallback.
 * Sends made on the message thread walk the listeners array under its lock; the others trigger
 * asyncBroadcaster, whose handler re-enters sendChangeMessage on the message thread. Pooled posts
 * use the base class's own listener list and come back through handlePooledMessage.
 */
#include "runtime/updaters/SafeChangeBroadcaster.h"

namespace vezu
{

void SafeChangeListener::handlePooledMessage (PooledUIUpdater::Broadcaster* b)
{
    changeListenerCallback (dynamic_cast<SafeChangeBroadcaster*> (b));
}

SafeChangeBroadcaster::SafeChangeBroadcaster (const juce::String& n) : name (n), asyncBroadcaster (*this) {}

SafeChangeBroadcaster::~SafeChangeBroadcaster()
{
    // Nothing may reach this object through the pooled queue or the message once it dies.
    clearPooledReference();
    asyncBroadcaster.cancelPendingUpdate();
    masterReference.clear();

    const juce::ScopedLock sl (listeners.getLock());
    listeners.clear();
}

void SafeChangeBroadcaster::addChangeListener (SafeChangeListener* l)
{
    const juce::ScopedLock sl (listeners.getLock());

    bool found = false;

    for (auto& existing : listeners)
        found = found || existing == l;

    if (!found)
        listeners.add (l);

    // Runs even when l was already in the direct list, because the two lists can differ:
    // removeAllChangeListeners empties just the direct one. The base class does its own duplicate
    // check.
    addPooledChangeListener (l);
}

void SafeChangeBroadcaster::removeChangeListener (SafeChangeListener* l)
{
    const juce::ScopedLock sl (listeners.getLock());

    for (int i = listeners.size(); --i >= 0;)
        if (listeners.getReference (i) == l)
            listeners.remove (i);

    removePooledChangeListener (l);
}

void SafeChangeBroadcaster::removeAllChangeListeners()
{
    asyncBroadcaster.cancelPendingUpdate();

    const juce::ScopedLock sl (listeners.getLock());
    // clearQuick keeps the array's storage; the next call gives it back.
    listeners.clearQuick();
    listeners.minimiseStorageOverheads();
}

int SafeChangeBroadcaster::getNumChangeListeners() const
{
    const juce::ScopedLock sl (listeners.getLock());
    return listeners.size();
}

void SafeChangeBroadcaster::sendAsyncChangeMessage()
{
    asyncBroadcaster.triggerAsyncUpdate();
}

void SafeChangeBroadcaster::sendChangeMessage()
{
    if (!juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        asyncBroadcaster.triggerAsyncUpdate();
        return;
    }

    // Held across the callbacks; re-entrant, so a listener may add or remove listeners.
    const juce::ScopedLock sl (listeners.getLock());

    for (int i = 0; i < listeners.size();)
    {
        auto ref = listeners.getReference (i);

        if (auto* l = ref.get())
        {
            // The callback may delete l. Its entry then reads null and no longer equals l, so i
            // stays and the next pass removes the dead entry.
            l->changeListenerCallback (this);

            // A listener that removed itself moved the next one to this index.
            if (i < listeners.size() && listeners.getReference (i) == l)
                ++i;
        }
        else
        {
            listeners.remove (i);
        }
    }
}

} // namespace vezu
