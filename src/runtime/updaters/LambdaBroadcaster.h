// The engine's typed notifier: an owner sends values of the types Args, and any number of
// listeners bound weakly to their own owners receive them.
//
// Design: the broadcaster keeps the last value it was sent. A message is delivered at once on
// the sending thread, or at the next tick of a pooled UI updater: the one it was given, or else
// the process's shared one. Never a posted message: posting allocates and locks, and the audio
// thread sends to broadcasters without an updater of their own (block length, modulation
// intensity). An asynchronous send only stores the value and flips an atomic flag, so the audio
// thread may send; the broadcaster takes part in the ticks while it has listeners. Asynchronous
// deliveries coalesce to the value stored last, unless a queue is enabled: then every value sent
// while listeners exist is delivered once, in order. Deliveries hold the list's read lock and never
// wait for it: if a writer on another thread holds it, the delivery moves to the next tick on the message thread.
//
// A listener may add or remove listeners of the broadcaster that is calling it (itself
// included): the change waits until the delivery on that thread ends, and a removed entry is
// not called again meanwhile. With setCopyListenersBeforeCall, a delivery copies the list under
// the read lock and calls the copies after leaving it, so that other threads may change the list
// meanwhile: the copies keep their entries alive, and an entry removed in between is not called. Plain-data values may
// be sent from one thread while another delivers; values that own heap memory are sent from one thread only (see
// BroadcasterValue).

#pragma once

#include "runtime/realtime/LockfreeQueue.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/BroadcasterValue.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "runtime/updaters/SafeLambda.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <tuple>
#include <vector>

namespace vezu
{

template <typename... Args> class LambdaBroadcaster final
{
public:
    using Value = std::tuple<Args...>;
    using Entry = SafeLambdaBase<void, Args...>;
    using EntryList = std::vector<std::shared_ptr<Entry>>;

    /** A delivery with copied listeners copies up to this many on the stack. */
    static constexpr size_t numStackCopies = 16;

    LambdaBroadcaster() = default;

    ~LambdaBroadcaster()
    {
        // First: a tick calling this broadcaster on another thread ends that call.
        lockFreeUpdater.reset();
        removeAllListeners();
        queue.reset();
    }

    /** Any thread, one at a time for values that own heap memory (see the design note). The
        value is stored for every n, also without listeners; dontSendNotification stores it
        only. An asynchronous send takes no lock, posts nothing and allocates nothing (nor does
        the push into a queue). */
    void sendMessage (juce::NotificationType n, Args... args)
    {
        const Value v (std::move (args)...);
        stored.store (v);

        if (numListeners.load (std::memory_order_acquire) == 0 || n == juce::dontSendNotification)
            return;

        if (queue != nullptr && !queue->push (v))
        {
            numDropped.fetch_add (1, std::memory_order_relaxed); // only counted, for tests and debugging
            jassertfalse; // the queue is full: deliveries do not keep up with the sender
        }

        if (n == juce::sendNotificationAsync)
        {
            asyncPending.store (true, std::memory_order_release);
            return;
        }

        sendInternal();
    }

    /** Delivers now on the calling thread (the queued values, or else the stored value). */
    void sendInternal()
    {
        bool sawDeadEntry = false;
        std::array<std::shared_ptr<Entry>, numStackCopies> stackCopies;
        size_t numStackCopied = 0;
        EntryList heapCopies;

        {
            SimpleReadWriteLock::ScopedTryReadLock sl (lock);

            if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread())
            {
                asyncPending.store (true, std::memory_order_release);
                return;
            }

            if (!copyListenersBeforeCall.load (std::memory_order_acquire))
                sawDeadEntry = deliverTo (listeners.data(), listeners.data() + listeners.size());
            else if (listeners.size() <= numStackCopies)
                numStackCopied = (size_t) (std::copy (listeners.begin(), listeners.end(), stackCopies.begin()) -
                                           stackCopies.begin());
            else
                heapCopies = listeners;
        }

        if (numStackCopied > 0)
            sawDeadEntry = deliverTo (stackCopies.data(), stackCopies.data() + numStackCopied);
        else if (!heapCopies.empty())
            sawDeadEntry = deliverTo (heapCopies.data(), heapCopies.data() + heapCopies.size());

        if (DeliveryScope::isDelivering (this))
            return; // a nested delivery: the outer one finishes the work

        if (sawDeadEntry)
            removeDanglingListeners();

        applyPendingChanges();
    }

    /** Off by default. On, a delivery calls copies of the listener list outside the list's
        lock, so that a listener may wait for another thread that adds or removes listeners. Up
        to numStackCopies listeners are copied on the stack; a delivery to more allocates. */
    void setCopyListenersBeforeCall (bool shouldCopy) noexcept
    {
        copyListenersBeforeCall.store (shouldCopy, std::memory_order_release);
    }

    /** Adds f, called as f (*owner, args...) while the owner lives. Unless told otherwise the new
        listener receives the stored value at once, on the calling thread. Called from inside a
        delivery of this broadcaster, the entry joins when that delivery ends. */
    template <class T, typename F> void addListener (T* owner, F&& f, bool sendWithInitialValue = true)
    {
        auto entry = std::make_unique<SafeLambda<T, void, Args...>> (
            owner, std::function<void (T&, Args...)> (std::forward<F> (f)));
        auto* e = entry.get();

        if (DeliveryScope::isDelivering (this))
        {
            defer ({ std::move (entry), nullptr, false });
        }
        else
        {
            SimpleReadWriteLock::ScopedWriteLock sl (lock);
            purgeDeadObjects();
            append (std::move (entry));
        }

        if (sendWithInitialValue)
            callEntry (*e, stored.load());
    }

    /** Removes every listener of this owner (pass the pointer it was added with). Always true.
        Called from inside a delivery of this broadcaster, the entries are not called again and
        go when that delivery ends. */
    bool removeListener (const void* owner)
    {
        if (DeliveryScope::isDelivering (this))
        {
            detachPendingAdditions (owner);

            for (auto& e : listeners)
                if (e->matches (owner))
                    e->detach();

            defer ({ nullptr, owner, false });
            return true;
        }

        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        removeMatching (owner);
        purgeDeadObjects();
        return true;
    }

    void removeAllListeners()
    {
        if (DeliveryScope::isDelivering (this))
        {
            detachPendingAdditions (nullptr, true);

            for (auto& e : listeners)
                e->detach();

            defer ({ nullptr, nullptr, true });
            return;
        }

        EntryList old;

        {
            SimpleReadWriteLock::ScopedWriteLock sl (lock);
            old.swap (listeners);
            numListeners.store (0, std::memory_order_release);

            for (auto& e : old)
                e->detach(); // for the copies of a delivery on another thread

            if (lockFreeUpdater != nullptr)
                lockFreeUpdater->stop();
        }

        while (!old.empty())
            old.pop_back(); // deletes from the last to the first
    }

    /** Drops the entries whose owners died (deferred while this thread delivers). */
    void removeDanglingListeners()
    {
        if (DeliveryScope::isDelivering (this))
            return;

        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        purgeDeadObjects();
    }

    /** Message thread, best right after construction. Asynchronous sends are then delivered at
        this updater's ticks instead of the shared one's. Null, or a second call, does nothing. */
    void setLockFreeUpdater (PooledUIUpdater* u)
    {
        if (u == nullptr)
            return;

        std::unique_ptr<LockFreeUpdater> old;

        {
            SimpleReadWriteLock::ScopedWriteLock sl (lock);

            if (lockFreeUpdater != nullptr && !lockFreeUpdater->shared)
                return;

            old = std::move (lockFreeUpdater);
            lockFreeUpdater = std::make_unique<LockFreeUpdater> (*this, u, false);

            if (!listeners.empty())
                lockFreeUpdater->start();
        }
    }

    /** Keeps every value sent from now on until a delivery; a queue made before is discarded
        with what it held. Message thread, before values are sent. Throws std::bad_alloc when
        the queue cannot be allocated. */
    void enableQueue (int capacity = queueCapacity) { queue = std::make_unique<LockfreeQueue<Value>> (capacity); }

    int getNumListeners() const noexcept { return numListeners.load (std::memory_order_acquire); }

    /** Values a full queue could not take since construction. */
    int getNumDroppedValues() const noexcept { return numDropped.load (std::memory_order_relaxed); }

    /** The value stored last. */
    Value getLastValue() const { return stored.load(); }

    static constexpr int queueCapacity = 512;

private:
    // The broadcasters this thread is delivering for, innermost first.
    struct DeliveryScope
    {
        explicit DeliveryScope (const LambdaBroadcaster* b) noexcept : broadcaster (b), previous (top) { top = this; }
        ~DeliveryScope() { top = previous; }

        static bool isDelivering (const LambdaBroadcaster* b) noexcept
        {
            for (auto* s = top; s != nullptr; s = s->previous)
                if (s->broadcaster == b)
                    return true;

            return false;
        }

        const LambdaBroadcaster* broadcaster;
        DeliveryScope* previous;
        static inline thread_local DeliveryScope* top = nullptr;

        JUCE_DECLARE_NON_COPYABLE (DeliveryScope)
    };

    // A list change asked for by a listener during its delivery.
    struct PendingChange
    {
        std::unique_ptr<Entry> added;
        const void* removedOwner = nullptr;
        bool removeAll = false;
    };

    // Calls the entries with the queued values, or else the stored value; true when an entry's
    // owner was gone.
    bool deliverTo (const std::shared_ptr<Entry>* begin, const std::shared_ptr<Entry>* end)
    {
        const DeliveryScope scope (this);
        bool sawDeadEntry = false;

        if (queue == nullptr)
        {
            const auto v = stored.load();

            for (auto* e = begin; e != end; ++e)
                sawDeadEntry |= !callEntry (**e, v);
        }
        else
        {
            Value v;

            while (queue->pop (v))
                for (auto* e = begin; e != end; ++e)
                    sawDeadEntry |= !callEntry (**e, v);
        }

        return sawDeadEntry;
    }

    // False when the entry's owner is gone (it was not called).
    static bool callEntry (Entry& e, const Value& v)
    {
        if (!e.isValid())
            return false;

        if (!e.isDetached())
            std::apply ([&e] (const auto&... a) { e.call (a...); }, v);

        return true;
    }

    // Under the write lock. The first listener joins the ticks; without an updater of its own
    // the broadcaster takes the shared one (again after JUCE restarted and the old one went).
    void append (std::unique_ptr<Entry> e)
    {
        listeners.push_back (std::move (e));
        numListeners.store (static_cast<int> (listeners.size()), std::memory_order_release);

        if (lockFreeUpdater == nullptr || lockFreeUpdater->getUpdater() == nullptr)
        {
            lockFreeUpdater.reset();

            if (auto* shared = PooledUIUpdater::getShared())
                lockFreeUpdater = std::make_unique<LockFreeUpdater> (*this, shared, true);
        }

        // Also when it reads as running: a stop posted from another thread may still be on its
        // way, and the start asked for after it wins.
        if (lockFreeUpdater != nullptr && (listeners.size() == 1 || !lockFreeUpdater->isTimerRunning()))
            lockFreeUpdater->start();
    }

    // Under the write lock. A removed entry that a delivery's copy still holds is not called.
    void removeMatching (const void* owner)
    {
        removeEntriesWhere ([owner] (Entry& e) { return e.matches (owner); });

        if (listeners.empty() && lockFreeUpdater != nullptr)
            lockFreeUpdater->stop();
    }

    // Under the write lock.
    void purgeDeadObjects()
    {
        removeEntriesWhere ([] (Entry& e) { return !e.isValid(); });
    }

    // Under the write lock; the entries go from the last to the first.
    template <typename Predicate> void removeEntriesWhere (Predicate shouldRemove)
    {
        for (auto i = listeners.size(); i-- > 0;)
        {
            if (shouldRemove (*listeners[i]))
            {
                listeners[i]->detach();
                listeners.erase (listeners.begin() + static_cast<std::ptrdiff_t> (i));
            }
        }

        numListeners.store (static_cast<int> (listeners.size()), std::memory_order_release);
    }

    void defer (PendingChange c)
    {
        const juce::SpinLock::ScopedLockType sl (pendingLock);
        pendingChanges.push_back (std::move (c));
        hasPendingChanges.store (true, std::memory_order_release);
    }

    void detachPendingAdditions (const void* owner, bool all = false)
    {
        const juce::SpinLock::ScopedLockType sl (pendingLock);

        for (auto& c : pendingChanges)
            if (c.added != nullptr && (all || c.added->matches (owner)))
                c.added->detach();
    }

    // Outside any delivery of this broadcaster on this thread: the changes wait for the
    // deliveries on other threads like any writer.
    void applyPendingChanges()
    {
        if (!hasPendingChanges.load (std::memory_order_acquire))
            return;

        std::vector<PendingChange> changes;

        {
            const juce::SpinLock::ScopedLockType sl (pendingLock);
            changes.swap (pendingChanges);
            hasPendingChanges.store (false, std::memory_order_release);
        }

        EntryList old;

        {
            SimpleReadWriteLock::ScopedWriteLock sl (lock);

            for (auto& c : changes)
            {
                if (c.removeAll)
                {
                    for (auto& e : listeners)
                        old.push_back (std::move (e));

                    listeners.clear();
                    numListeners.store (0, std::memory_order_release);

                    if (lockFreeUpdater != nullptr)
                        lockFreeUpdater->stop();
                }
                else if (c.added != nullptr)
                {
                    if (!c.added->isDetached())
                        append (std::move (c.added));
                }
                else
                {
                    removeMatching (c.removedOwner);
                }
            }

            purgeDeadObjects();
        }
    }

    // The broadcaster's place in an updater's ticks, held while it has listeners.
    struct LockFreeUpdater final : public PooledUIUpdater::SimpleTimer
    {
        LockFreeUpdater (LambdaBroadcaster& b, PooledUIUpdater* u, bool isShared)
            : SimpleTimer (u, false), parent (b), shared (isShared)
        {
        }
        ~LockFreeUpdater() override { detachFromUpdater(); }

        void timerCallback() override
        {
            if (parent.asyncPending.exchange (false, std::memory_order_acq_rel))
                parent.sendInternal();
        }

        LambdaBroadcaster& parent;
        const bool shared;
    };

    BroadcasterValue<allTriviallyCopyable<Args...>, Args...> stored;
    std::atomic<bool> asyncPending{ false };
    std::unique_ptr<LockFreeUpdater> lockFreeUpdater; // under the write lock
    std::unique_ptr<LockfreeQueue<Value>> queue;
    SimpleReadWriteLock lock;
    EntryList listeners;
    std::atomic<bool> copyListenersBeforeCall{ false };
    std::atomic<int> numListeners{ 0 };
    std::atomic<int> numDropped{ 0 };

    juce::SpinLock pendingLock;
    std::vector<PendingChange> pendingChanges;
    std::atomic<bool> hasPendingChanges{ false };

    JUCE_DECLARE_NON_COPYABLE (LambdaBroadcaster)
};

} // namespace vezu
