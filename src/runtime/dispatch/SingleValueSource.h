// A source with one sender of one slot that carries a value (the custom automation slots of
// the main controller use it with float, numbered by their slot index), its listener and its
// manager.

#pragma once

#include "runtime/dispatch/Listener.h"
#include "runtime/dispatch/Source.h"

#include <atomic>
#include <functional>

namespace vezu::dispatch
{

template <typename T> class SingleValueSource : public Source
{
public:
    class Listener final : public dispatch::Listener
    {
    public:
        using Function = std::function<void (SingleValueSource*, T)>;

        /** Called with the source's slot index and value (the script components' form). */
        using IndexFunction = std::function<void (int, T)>;

        Listener (RootObject& root, ListenerOwner* owner, const Function& f = {})
            : dispatch::Listener (root, owner), fn (f)
        {
        }

        Listener (RootObject& root, ListenerOwner* owner, const IndexFunction& f)
            : dispatch::Listener (root, owner), indexFn (f)
        {
        }

        ~Listener() override { disconnectAllSignals(); }

        // Registers for the value at the queue of the type.
        void registerAt (SingleValueSource& s, DispatchType t)
        {
            ListenerQueue::Registration r;
            r.source = &s;
            r.kind = EventType::singleValue;
            r.dispatchType = t;
            s.sender.getQueue (t).addListener (*this, r);
        }

        // Called with the source's current value. An empty function throws
        // std::bad_function_call.
        void slotChanged (const ListenerQueue::EventData& e) override
        {
            call (*static_cast<SingleValueSource*> (e.source));
        }

        void call (SingleValueSource& s)
        {
            if (indexFn)
                indexFn (s.getSlotIndex(), s.getValue());
            else
                fn (&s, s.getValue());
        }

    private:
        Function fn;
        IndexFunction indexFn;
    };

    SingleValueSource (SourceManager& m, SourceOwner* owner, const HashedCharPtr& id, int index = 0)
        : Source (m, owner, id), sender (this, 0, IDs::value), slotIndex (index)
    {
        sender.setNumSlots (1);
        finishConstruction();
    }

    ~SingleValueSource() override
    {
        detachFromManager();
        sender.reset();
    }

    uint8_t getNumSlotSenders() const override { return 1; }
    SlotChangeSender* getSlotSender (uint8_t index) override { return index == 0 ? &sender : nullptr; }

    // Any thread. Stores the value, then sends unless the type is dontSendNotification; returns
    // the send's result (false when nothing was sent).
    bool setValue (T newValue, DispatchType t)
    {
        value.store (newValue, std::memory_order_release);
        return t != dontSendNotification && sender.sendChange (0, t);
    }

    T getValue() const noexcept { return value.load (std::memory_order_acquire); }

    /** Registers the listener at the queue of the type and, with sendInitialValue, calls it at
        once on the calling thread with the current value. */
    void addValueListener (Listener& l, bool sendInitialValue, DispatchType t)
    {
        l.registerAt (*this, t);

        if (sendInitialValue)
            l.call (*this);
    }

    int getSlotIndex() const noexcept { return slotIndex; }

private:
    std::atomic<T> value{};
    SlotChangeSender sender;
    const int slotIndex;
};

template <typename T> class SingleValueSourceManager : public SourceManager
{
public:
    using SourceManager::SourceManager;
};

namespace library
{
// The manager of the main controller's custom automation slots ("automation").
class CustomAutomationSourceManager : public SingleValueSourceManager<float>
{
public:
    explicit CustomAutomationSourceManager (RootObject& root)
        : SingleValueSourceManager<float> (root, HashedCharPtr ("automation"))
    {
    }
};
} // namespace library

} // namespace vezu::dispatch
