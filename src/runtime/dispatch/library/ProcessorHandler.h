// The source manager of all modules ("modules") and the three listener kinds that turn
// module events into calls of a stored function.
//
// The module tree owns the sources and listeners; this layer knows modules only as the
// SourceOwner pointer and the id each source is built with.

#pragma once

#include "runtime/dispatch/Listener.h"
#include "runtime/dispatch/Source.h"

#include <functional>

namespace vezu::dispatch::library
{

class Processor;

class ProcessorHandler : public SourceManager, public ListenerOwner
{
public:
    explicit ProcessorHandler (RootObject& root);

    // Calls the function with the module's source and the attribute index, once per changed
    // attribute it registered for.
    class AttributeListener final : public Listener
    {
    public:
        using Function = std::function<void (Processor*, uint16_t)>;

        AttributeListener (RootObject& root, ListenerOwner* owner, const Function& f = {});
        ~AttributeListener() override;

        void slotChanged (const ListenerQueue::EventData& e) override;
        void setFunction (const Function& f) { fn = f; }

    private:
        Function fn;
    };

    // Calls the function with the module's source and its current bypass state.
    class BypassListener final : public Listener
    {
    public:
        using Function = std::function<void (Processor*, bool)>;

        BypassListener (RootObject& root, ListenerOwner* owner, const Function& f = {});
        ~BypassListener() override;

        void slotChanged (const ListenerQueue::EventData& e) override;
        void setFunction (const Function& f) { fn = f; }

    private:
        Function fn;
    };

    // Calls the function with the module's source when an "other" slot changes. The dispatch
    // library's own description gives the function the source alone; the listener classes'
    // summary adds the slot filter and a message value, which no event of the queue carries.
    class OtherChangeListener final : public Listener
    {
    public:
        using Function = std::function<void (Processor*)>;

        OtherChangeListener (RootObject& root, ListenerOwner* owner, const Function& f = {});
        ~OtherChangeListener() override;

        void slotChanged (const ListenerQueue::EventData& e) override;
        void setFunction (const Function& f) { fn = f; }

        // Registers at the module's "other" sender: slot 0 waits for any change of it, any
        // other slot for that slot only.
        void registerAt (Processor& p, uint8_t slot, DispatchType t);

        int getWaitedSlot() const noexcept { return waitedSlot; }

    private:
        Function fn;
        int waitedSlot = 0;
    };
};

} // namespace vezu::dispatch::library
