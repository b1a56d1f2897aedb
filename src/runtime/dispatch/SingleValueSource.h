// A source with one sender of one slot that carries a value (the custom automation slots of
// the main controller use it with float), its listener and its manager.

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

        Listener (RootObject& root, ListenerOwner* owner, const Function& f = {})
            : dispatch::Listener (root, owner), fn (f)
        {
        }

        ~Listener() override { disconnectAllSignals(); }

        // Registers for the value at the queue of the type.
        void registerAt (SingleValueSource& s, DispatchType t)
        {
            ListenerQueue::Registration r;
            r.source = &s;
            r.kind = EventType::SingleValue;
            r.dispatchType = t;
            s.sender.getQueue (t).addListener (*this, r);
        }

        // Called with the source's current value.
        void slotChanged (const ListenerQueue::EventData& e) override
        {
            auto* s = static_cast<SingleValueSource*> (e.source);
            fn (s, s->getValue());
        }

    private:
        Function fn;
    };

    SingleValueSource (SourceManager& m, SourceOwner* owner, const HashedCharPtr& id)
        : Source (m, owner, id), sender (this, 0, IDs::value)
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

    // Any thread. Stores the value, then sends unless the type is dontSendNotification.
    void setValue (T newValue, DispatchType t)
    {
        value.store (newValue, std::memory_order_release);

        if (t != dontSendNotification)
            sender.sendChange (0, t);
    }

    T getValue() const noexcept { return value.load (std::memory_order_acquire); }

private:
    std::atomic<T> value{};
    SlotChangeSender sender;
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
