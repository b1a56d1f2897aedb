// The engine's typed notifier: an owner sends values of the types Args, and any number of
// listeners bound weakly to their own owners receive them.
//
// Design: the broadcaster keeps the last value it was sent. A message is delivered at once on
// the sending thread, on the message thread through an AsyncUpdater, or at the next tick of
// the pooled UI updater (the sender then only flips an atomic flag, so the audio thread may
// send). Asynchronous deliveries coalesce to the value stored last, unless a queue is enabled:
// then every value sent while listeners exist is delivered once, in order. Deliveries hold the
// list's read lock and never wait for it: if a writer on another thread holds it, the delivery
// moves to the message thread. A listener must not add or remove listeners of the broadcaster
// that is calling it.

#pragma once

#include "runtime/containers/LockfreeQueue.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "runtime/updaters/SafeLambda.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <tuple>

namespace vezu
{

template <typename... Args> class LambdaBroadcaster final
{
public:
    using Value = std::tuple<Args...>;

    LambdaBroadcaster() : updater (*this) {}

    ~LambdaBroadcaster()
    {
        updater.cancelPendingUpdate();
        lockFreeUpdater.reset();
        removeAllListeners();
        queue.reset();
    }

    /** Any thread, one at a time (see the design note). The value is stored for every n, also
        without listeners; dontSendNotification stores it only. With a lock-free updater an
        asynchronous send is one atomic store. */
    void sendMessage (juce::NotificationType n, Args... args)
    {
        lastValue = Value (std::move (args)...);

        if (listeners.isEmpty() || n == juce::dontSendNotification)
            return;

        if (queue != nullptr)
            queue->push (lastValue); // a full queue drops it; the stored value still holds it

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
        removeDanglingListeners();

        SimpleReadWriteLock::ScopedTryReadLock sl (lock);

        if (!sl.holdsLock() && !lock.writeAccessIsLockedByCurrentThread())
        {
            updater.triggerAsyncUpdate();
            return;
        }

        if (queue == nullptr)
        {
            const int num = listeners.size();

            for (int i = 0; i < num; ++i)
                callEntry (*listeners.getUnchecked (i), lastValue);

            return;
        }

        Value v;

        while (queue->pop (v))
            for (int i = 0; i < listeners.size(); ++i)
                callEntry (*listeners.getUnchecked (i), v);
    }

    /** Adds f, called as f (*owner, args...) while the owner lives. Unless told otherwise the new
        listener receives the stored value at once, on the calling thread. */
    template <class T, typename F> void addListener (T* owner, F&& f, bool sendWithInitialValue = true)
    {
        removeDanglingListeners();

        auto* entry = new SafeLambda<T, void, Args...> (owner, std::function<void (T&, Args...)> (std::forward<F> (f)));

        {
            SimpleReadWriteLock::ScopedWriteLock sl (lock);
            listeners.add (entry);

            if (lockFreeUpdater != nullptr && !lockFreeUpdater->isTimerRunning())
                lockFreeUpdater->start();
        }

        if (sendWithInitialValue)
            callEntry (*entry, lastValue);
    }

    /** Removes every listener of this owner (pass the pointer it was added with). Always true. */
    bool removeListener (const void* owner)
    {
        SimpleReadWriteLock::ScopedWriteLock sl (lock);

        for (int i = listeners.size(); --i >= 0;)
            if (listeners.getUnchecked (i)->matches (owner))
                listeners.remove (i);

        if (listeners.isEmpty() && lockFreeUpdater != nullptr)
            lockFreeUpdater->stop();

        removeDanglingListeners();
        return true;
    }

    void removeAllListeners()
    {
        juce::OwnedArray<SafeLambdaBase<void, Args...>> old;

        {
            SimpleReadWriteLock::ScopedWriteLock sl (lock);
            old.swapWith (listeners);

            if (lockFreeUpdater != nullptr)
                lockFreeUpdater->stop();
        }

        old.clear(); // deletes from the last to the first
    }

    /** Drops the entries whose owners died; each removal takes the write lock on its own. */
    void removeDanglingListeners()
    {
        for (int i = 0; i < listeners.size();)
        {
            if (listeners.getUnchecked (i)->isValid())
            {
                ++i;
                continue;
            }

            SimpleReadWriteLock::ScopedWriteLock sl (lock);
            listeners.remove (i);
        }
    }

    /** Message thread, right after construction. Asynchronous sends are then delivered at the
        updater's ticks. Null, or a second call, does nothing. */
    void setLockFreeUpdater (PooledUIUpdater* u)
    {
        if (u == nullptr || lockFreeUpdater != nullptr)
            return;

        auto l = std::make_unique<LockFreeUpdater> (*this, u);

        if (!listeners.isEmpty())
            l->start();

        lockFreeUpdater = std::move (l);
    }

    /** Keeps every value sent from now on until a delivery; a queue made before is discarded
        with what it held. Throws std::bad_alloc when the queue cannot be allocated. */
    void enableQueue() { queue = std::make_unique<LockfreeQueue<Value>> (queueCapacity); }

    int getNumListeners() const noexcept { return listeners.size(); }

    static constexpr int queueCapacity = 512;

private:
    static void callEntry (SafeLambdaBase<void, Args...>& e, const Value& v)
    {
        if (e.isValid())
            std::apply ([&e] (const auto&... a) { e.call (a...); }, v);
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

        void timerCallback() override
        {
            if (pending.exchange (false, std::memory_order_acq_rel))
                parent.sendInternal();
        }

        LambdaBroadcaster& parent;
        std::atomic<bool> pending{ false };
    };

    Value lastValue{};
    Updater updater;
    std::unique_ptr<LockFreeUpdater> lockFreeUpdater;
    std::unique_ptr<LockfreeQueue<Value>> queue;
    SimpleReadWriteLock lock;
    juce::OwnedArray<SafeLambdaBase<void, Args...>> listeners;

    JUCE_DECLARE_NON_COPYABLE (LambdaBroadcaster)
};

} // namespace vezu
