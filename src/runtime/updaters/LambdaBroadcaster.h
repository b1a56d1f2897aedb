// The engine's typed notifier: an owner sends values of the types Args, and any number of
// listeners bound weakly to their own owners receive them.
//
// Design: the broadcaster keeps the last value it was sent. A message is delivered at once on
// the sending thread, on the message thread through an AsyncUpdater, or at the next tick of
// the pooled UI updater (the sender then only flips an atomic flag, so the audio thread may
// send). Asynchronous deliveries coalesce to the value stored last, unless a queue is enabled:
// then every value sent while listeners exist is delivered once, in order. Deliveries hold the
// list's read lock and never wait for it: if a writer on another thread holds it, the delivery
// moves to the message thread.
//
// A listener may add or remove listeners of the broadcaster that is calling it (itself
// included): the change waits until the delivery on that thread ends, and a removed entry is
// not called again meanwhile. Plain-data values may be sent from one thread while another
// delivers; values that own heap memory are sent from one thread only (see BroadcasterValue).

#pragma once

#include "runtime/containers/LockfreeQueue.h"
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

    LambdaBroadcaster() : updater (*this) {}

    ~LambdaBroadcaster()
    {
        updater.cancelPendingUpdate();
        lockFreeUpdater.reset();
        removeAllListeners();
        queue.reset();
    }

    /** Any thread, one at a time for values that own heap memory (see the design note). The
        value is stored for every n, also without listeners; dontSendNotification stores it
        only. With a lock-free updater an asynchronous send takes no lock and allocates
        nothing (nor does the push into a queue). */
    void sendMessage (juce::NotificationType n, Args... args)
    {
        const Value v (std::move (args)...);
        stored.store (v);

        if (numListeners.load (std::memory_order_acquire) == 0 || n == juce::dontSendNotification)
            return;

        if (queue != nullptr && !queue->push (v))
        {
            numDropped.fetch_add (1, std::memory_order_relaxed);
            jassertfalse; // the queue is full: deliveries do not keep up with the sender
        }

        if (n == juce::sendNotificationAsync)
        {
            if (lockFreeUpdater != nullptr)
                lockFreeUpdater->pending.store (true, std::memory_order_release);
            else
                updater.triggerAsyncUpdate();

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
                updater.triggerAsyncUpdate();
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

            if (lockFreeUpdater != nullptr)
                lockFreeUpdater->stop();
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

    /** Message thread, right after construction. Asynchronous sends are then delivered at the
        updater's ticks. Null, or a second call, does nothing. */
    void setLockFreeUpdater (PooledUIUpdater* u)
    {
        if (u == nullptr || lockFreeUpdater != nullptr)
            return;

        auto l = std::make_unique<LockFreeUpdater> (*this, u);

        if (numListeners.load() > 0)
            l->start();

        lockFreeUpdater = std::move (l);
    }

    /** Keeps every value sent from now on until a delivery; a queue made before is discarded
        with what it held. Message thread, before values are sent. Throws std::bad_alloc when
        the queue cannot be allocated. */
    void enableQueue() { queue = std::make_unique<LockfreeQueue<Value>> (queueCapacity); }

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

    // Under the write lock.
    void append (std::unique_ptr<Entry> e)
    {
        listeners.add (e.release());
        numListeners.store (listeners.size(), std::memory_order_release);

        if (lockFreeUpdater != nullptr && !lockFreeUpdater->isTimerRunning())
            lockFreeUpdater->start();
    }

    // Under the write lock.
    void removeMatching (const void* owner)
    {
        for (int i = listeners.size(); --i >= 0;)
            if (listeners.getUnchecked (i)->matches (owner))
                listeners.remove (i);

        numListeners.store (listeners.size(), std::memory_order_release);

        if (listeners.isEmpty() && lockFreeUpdater != nullptr)
            lockFreeUpdater->stop();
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

            removeDeadEntries();
        }
    }

    struct Updater final : public juce::AsyncUpdater
    {
        explicit Updater (LambdaBroadcaster& b) : parent (b) {}
        ~Updater() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { parent.sendInternal(); }

        LambdaBroadcaster& parent;
    };

    struct LockFreeUpdater final : public PooledUIUpdater::SimpleTimer
    {
        LockFreeUpdater (LambdaBroadcaster& b, PooledUIUpdater* u) : SimpleTimer (u, true), parent (b) {}
        ~LockFreeUpdater() override { detachFromUpdater(); }

        void timerCallback() override
        {
            if (pending.exchange (false, std::memory_order_acq_rel))
                parent.sendInternal();
        }

        LambdaBroadcaster& parent;
        std::atomic<bool> pending{ false };
    };

    BroadcasterValue<allTriviallyCopyable<Args...>, Args...> stored;
    Updater updater;
    std::unique_ptr<LockFreeUpdater> lockFreeUpdater;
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
