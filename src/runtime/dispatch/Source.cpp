/*
 * Delivers pending slot changes to listeners on timer ticks and passes state changes down to
 * listener queues. A manager keeps plain pointers to its sources and walks them under a read lock;
 * joining and leaving take the write lock, so no other thread can take a source out in mid-walk. A
 * state change goes from the manager to its matching sources, then to the queues of their matching
 * senders. A source joins the list in its base constructor, but flush and setState leave its
 * senders alone until finishConstruction has been called.
 */
#include "runtime/dispatch/Source.h"
#include "runtime/dispatch/Listener.h"

namespace vezu::dispatch
{

SourceManager::SourceManager (RootObject& r, const HashedCharPtr& managerId)
    : Suspendable (r), PooledUIUpdater::SimpleTimer (r.getUpdater(), true), id (managerId)
{
    root.addChild (this);
}

SourceManager::~SourceManager()
{
    // First, before any member goes: no tick may flush a manager that is being torn down.
    detachFromUpdater();
    root.removeChild (this);

    const juce::ScopedWriteLock sl (sourceLock);
    sources.clear();
}

void SourceManager::addSource (Source* s)
{
    const juce::ScopedWriteLock sl (sourceLock);
    // A source listed twice would be visited twice in each flush.
    sources.addIfNotAlreadyThere (s);
}

void SourceManager::removeSource (Source* s)
{
    const juce::ScopedWriteLock sl (sourceLock);
    sources.removeAllInstancesOf (s);
}

int SourceManager::getNumSources() const
{
    const juce::ScopedReadLock sl (sourceLock);
    return sources.size();
}

void SourceManager::setState (const DispatchPath& p, State newState)
{
    if (!matchesPath (p))
        return;

    const juce::ScopedReadLock sl (sourceLock);

    for (auto* s : sources)
        s->setState (p, newState);
}

void SourceManager::flush (DispatchType t)
{
    if (getManagerState() != Running)
        return;

    const juce::ScopedReadLock sl (sourceLock);

    // Size and state are read again before each source, so the walk stops early once the manager
    // is no longer running; sources not reached keep their marks.
    for (int i = 0; i < sources.size() && getManagerState() == Running; ++i)
        sources.getUnchecked (i)->flush (t);
}

// The library's own description flushes on the pooled timer, high-priority changes first; the
// callbacks' summary names a flushing thread that waits up to 500 ms between passes.
void SourceManager::timerCallback()
{
    // Two full passes, so that a high-priority change in the last source goes ahead of an
    // asynchronous one in the first.
    flush (sendNotificationAsyncHiPriority);
    flush (sendNotificationAsync);
}

//==============================================================================
Source::Source (SourceManager& m, SourceOwner* o, const HashedCharPtr& sourceId)
    : Suspendable (m.getRootObject()), manager (m), owner (o)
{
    // The id is set before registration, because the manager can match paths against it as soon as
    // the source is listed.
    setDispatchId (sourceId);
    manager.addSource (this);
}

Source::~Source()
{
    detachFromManager();
}

void Source::detachFromManager()
{
    // Several destructor levels call this; the flag lets only the first one take the write lock.
    if (!detached)
    {
        manager.removeSource (this);
        detached = true;
    }
}

void Source::setDispatchId (const HashedCharPtr& newId)
{
    idText = newId.toString();

    if (newId.isEmpty())
        id = {};
    else if (newId.isWildcard())
        id = HashedCharPtr::wildcard();
    else
        id = HashedCharPtr (idText);
}

bool Source::matchesPath (const DispatchPath& p) const
{
    return manager.matchesPath (p) && id.matches (p[DispatchPath::SourceId]);
}

void Source::setState (const DispatchPath& p, State newState)
{
    if (!matchesPath (p))
        return;

    state.exchange (newState, std::memory_order_acq_rel);

    // The new state is kept even during construction, but the sender calls below are virtual and
    // would reach derived members not built yet.
    if (!isConstructed())
        return;

    const auto& senderToken = p[DispatchPath::SenderId];
    const auto& slotToken = p[DispatchPath::Slot];

    // Queues are visited synchronous, asynchronous, high-priority.
    static constexpr QueueIndex order[] = { SyncQueue, AsyncQueue, HiPriorityQueue };

    for (uint8_t i = 0; i < getNumSlotSenders(); ++i)
    {
        auto* sender = getSlotSender (i);

        // A modulator has such gaps between its last attribute block and sender 253.
        if (sender == nullptr)
            continue;

        for (auto qi : order)
        {
            const auto& senderId = sender->getId();

            // An empty id on either side matches nothing, not even a wildcard. Otherwise a
            // wildcard on either side matches, and two plain ids are compared by hash.
            if (senderToken.isEmpty() || senderId.isEmpty())
                continue;

            if (!senderToken.isWildcard() && !senderId.isWildcard() && senderToken.getHash() != senderId.getHash())
                continue;

            // A state always applies to whole senders.
            if (!slotToken.isWildcard())
                continue;

            auto& q = sender->getQueueAt (qi);

            if (q.getState() != newState)
                q.setState (newState);

            // Changes made while suspended reach synchronous listeners at once on resume.
            if (newState == Running && qi == SyncQueue)
                sender->flush (sendNotificationSync);
        }
    }
}

void Source::flush (DispatchType t)
{
    // Returning here leaves the pending sets untouched, so the changes go out in a later flush.
    if (getSourceState() != Running || !isConstructed())
        return;

    for (uint8_t i = 0; i < getNumSlotSenders(); ++i)
        if (auto* s = getSlotSender (i))
            s->flush (t);
}

void Source::forEachListenerQueue (DispatchType t,
                                   const std::function<void (uint8_t, DispatchType, ListenerQueue&)>& fn)
{
    for (uint8_t i = 0; i < getNumSlotSenders(); ++i)
    {
        auto* s = getSlotSender (i);

        if (s == nullptr)
            continue;

        if (t == sendNotification)
        {
            fn (i, sendNotificationSync, s->getQueue (sendNotificationSync));
            fn (i, sendNotificationAsync, s->getQueue (sendNotificationAsync));
            fn (i, sendNotificationAsyncHiPriority, s->getQueue (sendNotificationAsyncHiPriority));
        }
        else
        {
            fn (i, t, s->getQueue (t));
        }
    }
}

void Source::removeListener (Listener& l, DispatchType t)
{
    if (l.getNumRegistrations() == 0)
        return;

    forEachListenerQueue (t, [&l] (uint8_t, DispatchType, ListenerQueue& q) { q.removeListener (l); });
}

} // namespace vezu::dispatch
