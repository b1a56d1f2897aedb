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
// not called again meanwhile. Plain-data values may be sent from one thread while another
// delivers; values that own heap memory are sent from one thread only (see BroadcasterValue).

#pragma once

#include "runtime/realtime/LockfreeQueue.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/BroadcasterValue.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "runtime/updaters/SafeLambda.h"

#include <juce_events/juce_events.h>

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

    LambdaBroadcaster() = default;

    ~LambdaBroadcaster()
    {
        // First: a tick calling this broadcaster on another thread ends that call.
        ticker.reset();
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

        {
            SimpleReadWriteLock::ScopedTryReadLock sl (lock);

            if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread())
            {
                asyncPending.store (true, std::memory_order_release);
                return;
            }

            const DeliveryScope scope (this);

            if (queue == nullptr)
            {
                const auto v = stored.load();
                const int num = listeners.size();

                for (int i = 0; i < num; ++i)
                    sawDeadEntry |= !callEntry (*listeners.getUnchecked (i), v);
            }
            else
            {
                Value v;

                while (queue->pop (v))
                    for (int i = 0; i < listeners.size(); ++i)
                        sawDeadEntry |= !callEntry (*listeners.getUnchecked (i), v);
            }
        }

        if (DeliveryScope::isDelivering (this))
            return; // a nested delivery: the outer one finishes the work

        if (sawDeadEntry)
            removeDanglingListeners();

        applyPendingChanges();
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
            removeDeadEntries();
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

            for (auto* e : listeners)
                if (e->matches (owner))
                    e->detach();

            defer ({ nullptr, owner, false });
            return true;
        }

        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        removeMatching (owner);
        removeDeadEntries();
        return true;
    }

    void removeAllListeners()
    {
        if (DeliveryScope::isDelivering (this))
        {
            detachPendingAdditions (nullptr, true);

            for (auto* e : listeners)
                e->detach();

            defer ({ nullptr, nullptr, true });
            return;
        }

        juce::OwnedArray<Entry> old;

        {
            SimpleReadWriteLock::ScopedWriteLock sl (lock);
            old.swapWith (listeners);
            numListeners.store (0, std::memory_order_release);

            if (ticker != nullptr)
                ticker->stop();
        }

        old.clear(); // deletes from the last to the first
    }

    /** Drops the entries whose owners died (deferred while this thread delivers). */
    void removeDanglingListeners()
    {
        if (DeliveryScope::isDelivering (this))
            return;

        SimpleReadWriteLock::ScopedWriteLock sl (lock);
        removeDeadEntries();
    }

    /** Message thread, best right after construction. Asynchronous sends are then delivered at
        this updater's ticks instead of the shared one's. Null, or a second call, does nothing. */
    void setLockFreeUpdater (PooledUIUpdater* u)
    {
        if (u == nullptr)
            return;

        std::unique_ptr<Ticker> old;

        {
            SimpleReadWriteLock::ScopedWriteLock sl (lock);

            if (ticker != nullptr && !ticker->shared)
                return;

            old = std::move (ticker);
            ticker = std::make_unique<Ticker> (*this, u, false);

            if (!listeners.isEmpty())
                ticker->start();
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
        listeners.add (e.release());
        numListeners.store (listeners.size(), std::memory_order_release);

        if (ticker == nullptr || ticker->getUpdater() == nullptr)
        {
            ticker.reset();

            if (auto* shared = PooledUIUpdater::getShared())
                ticker = std::make_unique<Ticker> (*this, shared, true);
        }

        // Also when it reads as running: a stop posted from another thread may still be on its
        // way, and the start asked for after it wins.
        if (ticker != nullptr && (listeners.size() == 1 || !ticker->isTimerRunning()))
            ticker->start();
    }

    // Under the write lock.
    void removeMatching (const void* owner)
    {
        for (int i = listeners.size(); --i >= 0;)
            if (listeners.getUnchecked (i)->matches (owner))
                listeners.remove (i);

        numListeners.store (listeners.size(), std::memory_order_release);

        if (listeners.isEmpty() && ticker != nullptr)
            ticker->stop();
    }

    // Under the write lock.
    void removeDeadEntries()
    {
        for (int i = listeners.size(); --i >= 0;)
            if (!listeners.getUnchecked (i)->isValid())
                listeners.remove (i);

        numListeners.store (listeners.size(), std::memory_order_release);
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

        juce::OwnedArray<Entry> old;

        {
            SimpleReadWriteLock::ScopedWriteLock sl (lock);

            for (auto& c : changes)
            {
                if (c.removeAll)
                {
                    old.addArray (listeners);
                    listeners.clearQuick (false);
                    numListeners.store (0, std::memory_order_release);

                    if (ticker != nullptr)
                        ticker->stop();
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

            removeDeadEntries();
        }
    }

    // The broadcaster's place in an updater's ticks, held while it has listeners.
    struct Ticker final : public PooledUIUpdater::SimpleTimer
    {
        Ticker (LambdaBroadcaster& b, PooledUIUpdater* u, bool isShared)
            : SimpleTimer (u, false), parent (b), shared (isShared)
        {
        }
        ~Ticker() override { detachFromUpdater(); }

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
    std::unique_ptr<Ticker> ticker; // under the write lock
    std::unique_ptr<LockfreeQueue<Value>> queue;
    SimpleReadWriteLock lock;
    juce::OwnedArray<Entry> listeners;
    std::atomic<int> numListeners{ 0 };
    std::atomic<int> numDropped{ 0 };

    juce::SpinLock pendingLock;
    std::vector<PendingChange> pendingChanges;
    std::atomic<bool> hasPendingChanges{ false };

    JUCE_DECLARE_NON_COPYABLE (LambdaBroadcaster)
};

} // namespace vezu
