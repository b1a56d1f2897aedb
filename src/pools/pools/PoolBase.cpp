// The pool base: data provider ownership and change notification.

#include "pools/pools/PoolBase.h"
#include "pools/pools/PoolDataProvider.h"

namespace vezu
{

// Turns the pool's weak references to this listener into null, so deliver() skips a listener that
// was deleted without being removed.
PoolBase::Listener::~Listener()
{
    masterReference.clear();
}

void PoolBase::Notifier::handleAsyncUpdate()
{
    pool.deliver();
}

PoolBase::PoolBase() : dataProvider (std::make_unique<DataProvider> (this)) {}

PoolBase::PoolBase (FileHandlerBase* owningHandler)
    : fileHandler (owningHandler), dataProvider (std::make_unique<DataProvider> (this))
{
}

PoolBase::~PoolBase()
{
    // The provider goes first: it refers back to this pool.
    dataProvider.reset();
    // A pending update would otherwise call deliver() on a pool that is being destroyed.
    notifier.cancelPendingUpdate();
}

void PoolBase::setDataProvider (std::unique_ptr<DataProvider> newProvider)
{
    dataProvider = std::move (newProvider);
}

void PoolBase::addListener (Listener* l)
{
    if (l == nullptr)
        return;

    const juce::ScopedLock sl (listenerLock);

    for (const auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add (l);
}

void PoolBase::removeListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);

    // Runs backwards so that removing an item doesn't shift those still to be visited.
    for (int i = listeners.size(); --i >= 0;)
        if (listeners.getReference (i).get() == l)
            listeners.remove (i);
}

void PoolBase::notifyPoolChange (PoolEventType eventType, juce::NotificationType kind,
                                 const PoolEntryReference& reference)
{
    const bool async = kind == juce::sendNotificationAsync;

    // Returns before the event is stored, so a dropped notification doesn't replace the last
    // recorded one.
    if (async && skipNotifications.load())
        return;

    {
        // Type and reference change together under this lock, which is released before any
        // listener runs. An added event followed by a changed one before delivery ends in a single
        // entryChanged().
        const juce::SpinLock::ScopedLockType sl (eventLock);
        lastType = eventType;
        lastReference = reference;
    }

    if (async)
        notifier.triggerAsyncUpdate();
    else
        deliver();
}

void PoolBase::deliver()
{
    PoolEventType t;
    PoolEntryReference r;

    {
        const juce::SpinLock::ScopedLockType sl (eventLock);
        t = lastType;
        r = lastReference;
    }

    // Held through the callbacks, which makes removeListener() on another thread wait. The lock is
    // re-entrant, so a callback may add or remove listeners itself; one it removes but keeps alive
    // is still called in this walk, because the snapshot holds it.
    const juce::ScopedLock sl (listenerLock);

    // The walk covers the list as it stood when the delivery began.
    const auto snapshot = listeners;

    for (const auto& item : snapshot)
    {
        auto* l = item.get();

        if (l == nullptr)
            continue;

        switch (t)
        {
        case EntryAdded:
            l->entryAdded();
            break;
        case EntryRemoved:
            l->entryRemoved();
            break;
        case EntryChanged:
            l->entryChanged (r);
            break;
        case EntryReloaded:
            l->entryReloaded (r);
            break;
        default:
            break;
        }
    }
}

// exchange() returns the earlier state: the outer delay gets false, a nested one true. The nested
// one then ends silently, and its event type is not reported.
ScopedPoolNotificationDelay::ScopedPoolNotificationDelay (PoolBase& p, PoolEventType t)
    : pool (p), eventType (t), wasSkipping (p.skipNotifications.exchange (true))
{
}

ScopedPoolNotificationDelay::~ScopedPoolNotificationDelay()
{
    // A nested delay leaves the notification to the outermost one.
    if (wasSkipping)
        return;

    // Cleared first, since notifyPoolChange() would drop the asynchronous notification while the
    // flag is set.
    pool.skipNotifications.store (false);
    pool.notifyPoolChange (eventType, juce::sendNotificationAsync);
}

} // namespace vezu
