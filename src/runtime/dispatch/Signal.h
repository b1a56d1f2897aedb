// A small signal-and-slot kit for the dispatch library: a signal over one argument type with
// its own mutex, and an observer base that disconnects all its connections when destroyed.
//
// Emitting copies the current slot list (a shared, immutable snapshot) under the signal's
// mutex and calls the slots outside it, in connection order, skipping slots that were
// disconnected meanwhile and everything while the signal is blocked. Connecting and
// disconnecting replace the snapshot, so they never disturb an emission in progress.
// Emission allocates nothing; connecting allocates. A synchronous send therefore holds the
// mutex for the moment it takes the snapshot: audio code sends asynchronously.
//
// A signal and an observer connected to it must not be destroyed at the same time on two
// threads; everything else may run concurrently.

#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vezu::dispatch::signals
{

class Observer;

class SignalBase
{
public:
    virtual ~SignalBase() = default;

    // Removes every slot of the observer; the observer is not called back.
    virtual void forgetObserver (Observer* o) = 0;
};

class Observer
{
public:
    Observer() = default;
    virtual ~Observer() { disconnectAllSignals(); }

    // Disconnects this observer from every signal it is connected to.
    void disconnectAllSignals();

    size_t getNumConnectedSignals() const;

private:
    template <typename> friend class Signal;

    void signalConnected (SignalBase* s);
    void signalGone (SignalBase* s);

    mutable std::mutex observerMutex;
    std::vector<SignalBase*> signals;

    Observer (const Observer&) = delete;
    Observer& operator= (const Observer&) = delete;
};

template <typename Arg> class Signal final : public SignalBase
{
public:
    Signal() : slots (std::make_shared<const SlotList>()) {}
    ~Signal() override { disconnectAll(); }

    // Connects a member function of an observer; one call connects one slot.
    template <typename ObserverType> void connect (ObserverType* observer, void (ObserverType::*fn) (Arg&))
    {
        connect (static_cast<Observer*> (observer), [observer, fn] (Arg& a) { (observer->*fn) (a); });
    }

    // Connects a function that belongs to the observer (it calls into it).
    void connect (Observer* observer, std::function<void (Arg&)> fn)
    {
        auto slot = std::make_shared<Slot>();
        slot->observer = observer;
        slot->call = std::move (fn);

        {
            const std::lock_guard<std::mutex> sl (signalMutex);
            auto newList = std::make_shared<SlotList> (*slots);
            newList->push_back (std::move (slot));
            slots = std::move (newList);
        }

        observer->signalConnected (this);
    }

    // Removes every slot of the observer and tells it.
    void disconnect (Observer* o)
    {
        forgetObserver (o);
        o->signalGone (this);
    }

    void forgetObserver (Observer* o) override
    {
        const std::lock_guard<std::mutex> sl (signalMutex);
        auto newList = std::make_shared<SlotList>();

        for (auto& s : *slots)
        {
            if (s->observer == o)
                s->connected.store (false, std::memory_order_release);
            else
                newList->push_back (s);
        }

        slots = std::move (newList);
    }

    void disconnectAll()
    {
        std::shared_ptr<const SlotList> old;

        {
            const std::lock_guard<std::mutex> sl (signalMutex);
            old = std::move (slots);
            slots = std::make_shared<const SlotList>();
        }

        std::vector<Observer*> told;

        for (auto& s : *old)
        {
            s->connected.store (false, std::memory_order_release);

            if (std::find (told.begin(), told.end(), s->observer) == told.end())
            {
                told.push_back (s->observer);
                s->observer->signalGone (this);
            }
        }
    }

    void emit (Arg& a) const
    {
        std::shared_ptr<const SlotList> snapshot;

        {
            const std::lock_guard<std::mutex> sl (signalMutex);
            snapshot = slots;
        }

        for (auto& s : *snapshot)
        {
            if (blocked.load (std::memory_order_acquire))
                return;

            if (s->connected.load (std::memory_order_acquire))
                s->call (a);
        }
    }

    size_t getNumSlots() const
    {
        const std::lock_guard<std::mutex> sl (signalMutex);
        return slots->size();
    }

    bool isConnected (const Observer* o) const
    {
        const std::lock_guard<std::mutex> sl (signalMutex);

        for (auto& s : *slots)
            if (s->observer == o)
                return true;

        return false;
    }

    void setBlocked (bool shouldBeBlocked) noexcept { blocked.store (shouldBeBlocked, std::memory_order_release); }
    bool isBlocked() const noexcept { return blocked.load (std::memory_order_acquire); }

private:
    struct Slot
    {
        Observer* observer = nullptr;
        std::function<void (Arg&)> call;
        std::atomic<bool> connected{ true };
    };

    using SlotList = std::vector<std::shared_ptr<Slot>>;

    mutable std::mutex signalMutex;
    std::shared_ptr<const SlotList> slots;
    std::atomic<bool> blocked{ false };
};

} // namespace vezu::dispatch::signals
