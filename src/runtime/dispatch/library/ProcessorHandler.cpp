/*
 * Turns queue events back into calls of a stored function with the module and, depending on the
 * listener, an attribute index or the bypass state. The event names only sender and slots, so each
 * listener derives the rest from them or reads it from the module.
 */
#include "runtime/dispatch/library/ProcessorHandler.h"
#include "runtime/dispatch/library/Processor.h"

namespace vezu::dispatch::library
{

ProcessorHandler::ProcessorHandler (RootObject& r) : SourceManager (r, IDs::modules) {}

//==============================================================================
ProcessorHandler::AttributeListener::AttributeListener (RootObject& r, ListenerOwner* o, const Function& f)
    : Listener (r, o), fn (f)
{
}

ProcessorHandler::AttributeListener::~AttributeListener()
{
    // Disconnects while fn still exists, since slotChanged calls it.
    disconnectAllSignals();
}

void ProcessorHandler::AttributeListener::slotChanged (const ListenerQueue::EventData& e)
{
    auto* p = static_cast<Processor*> (e.source);
    // Reverses the split made when sending: sender 5, slot 6 gives (5 - 3) * 32 + 6 = 70. Senders
    // below Attributes would give a negative offset.
    const int offset = (static_cast<int> (e.senderIndex) - Processor::Attributes) * SlotChangeSender::maxSlots;

    if (e.kind == EventType::singleSlot)
    {
        fn (p, static_cast<uint16_t> (offset + e.slotIndex));
        return;
    }

    if (e.changedSlots.isEmpty())
        return;

    for (int slot = 0; slot < SlotChangeSender::maxSlots; ++slot)
        if (e.changedSlots.isSet (slot))
            fn (p, static_cast<uint16_t> (offset + slot));
}

//==============================================================================
ProcessorHandler::BypassListener::BypassListener (RootObject& r, ListenerOwner* o, const Function& f)
    : Listener (r, o), fn (f)
{
}

ProcessorHandler::BypassListener::~BypassListener()
{
    disconnectAllSignals();
}

void ProcessorHandler::BypassListener::slotChanged (const ListenerQueue::EventData& e)
{
    auto* p = static_cast<Processor*> (e.source);
    // Reads the state at delivery, so two quick toggles before a tick can lead to one call with
    // the latest value.
    fn (p, p->isBypassed());
}

//==============================================================================
ProcessorHandler::OtherChangeListener::OtherChangeListener (RootObject& r, ListenerOwner* o, const Function& f)
    : Listener (r, o), fn (f)
{
}

ProcessorHandler::OtherChangeListener::~OtherChangeListener()
{
    disconnectAllSignals();
}

void ProcessorHandler::OtherChangeListener::registerAt (Processor& p, uint8_t slot, DispatchType t)
{
    // Slot 0 registers for the whole sender and turns off the slot filter in slotChanged, so fn
    // then runs for a change in any slot.
    waitedSlot = slot;

    if (slot == 0)
        addToSourceQueue (p, Processor::OtherChange, t);
    else
        addToSingleSlot (p, Processor::OtherChange, slot, t);
}

void ProcessorHandler::OtherChangeListener::slotChanged (const ListenerQueue::EventData& e)
{
    if (e.senderIndex != Processor::OtherChange)
        return;

    if (waitedSlot != 0 && e.slotIndex != waitedSlot)
        return;

    fn (static_cast<Processor*> (e.source));
}

} // namespace vezu::dispatch::library
