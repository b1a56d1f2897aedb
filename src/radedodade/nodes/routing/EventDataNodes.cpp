/*
 * Passes values between nodes through a table keyed by event id and slot, and publishes a
 * network's modulation value. The writer and the reader fetch the table's manager in prepare and
 * take a voice's event id from its note-on; from then on setValue writes under that id and
 * handleModulation looks it up. The two meet only if they use the same slot index. public_mod
 * works apart from them: it puts its value into a slot object shared through its root network.
 */
#include "radedodade/nodes/routing/EventDataNodes.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NetworkErrorHandler.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/events/VezuEvent.h"

#include <cmath>

namespace radedodade::routing
{

GlobalRoutingManager::Ptr ProcessingCheck::getManager (NodeBase* node)
{
    if (node == nullptr)
        Error::throwError (Error::NoGlobalRoutingManager);

    // The MIDI context is checked before the manager is looked up, so a node outside one reports
    // that error and creates no manager.
    NetworkErrorHandler::checkMidiContext (node);

    GlobalRoutingManager::Ptr m;

    // The manager is made on first use: whether a writer prepared would otherwise depend on
    // whether some other node of the instance happened to make it first.
    if (auto* network = node->getRootNetwork())
        m = GlobalRoutingManager::getOrCreate (network->getMainController());

    if (m == nullptr)
        Error::throwError (Error::NoGlobalRoutingManager);

    return m;
}

uint8_t toSlotIndex (double value) noexcept
{
    const double t = std::trunc (value);

    if (!std::isfinite (t))
        return 0;

    // The low byte, as the slot is held (-1 gives 255, 300 gives 44), then at most 15: the
    // storage has 16 columns, and a 16th slot would write into slot 0's values.
    const auto byte = (uint8_t) ((int64_t) juce::jlimit (-1.0e15, 1.0e15, t) & 0xff);
    // The clamp above keeps the cast within int64_t. Wrapping comes first and the limit second:
    // 258 becomes 2, while 300 becomes 44 and then 15.
    return juce::jmin (byte, (uint8_t) (GlobalRoutingManager::numEventSlots - 1));
}

//==============================================================================
template <int NV, typename C> juce::Identifier event_data_writer<NV, C>::getNodeTypeId()
{
    static const juce::Identifier id ("event_data_writer");
    return id;
}

template <int NV, typename C> void event_data_writer<NV, C>::prepare (PrepareSpecs specs)
{
    voices.prepare (specs.voiceIndex);
    // Dropped before the lookup: if getManager throws, the node is left without a manager, and the
    // event and value handlers then return early.
    storage = nullptr;
    storage = C::getManager (node);
}

template <int NV, typename C> void event_data_writer<NV, C>::write (Voice& v, double value) noexcept
{
    if (auto* s = storage.get())
        s->writeEventData (v.eventId.load (std::memory_order_relaxed), slot.load (std::memory_order_relaxed), value);
}

template <int NV, typename C> void event_data_writer<NV, C>::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    if (!e.isNoteOn() || storage == nullptr)
        return;

    auto& v = voices.getCurrent();
    // The id goes in before the write, since write takes the id from the voice. The value set
    // before this note is thereby stored again under the new id.
    v.eventId.store (e.getEventId(), std::memory_order_relaxed);
    write (v, v.value.load (std::memory_order_relaxed));
}

template <int NV, typename C> void event_data_writer<NV, C>::setValue (double value) noexcept
{
    if (storage == nullptr)
        return;

    voices.forEachAddressed (
        [this, value] (Voice& v)
        {
            // Kept for the next note-on as well as written at once under the voice's current id.
            v.value.store (value, std::memory_order_relaxed);
            write (v, value);
        });
}

template <int NV, typename C> void event_data_writer<NV, C>::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&event_data_writer::setSlotIndex> (*this, 0, "SlotIndex",
                                                                     ParameterRange (0.0, 15.0, 1.0), 0.0));
    list.add (createParameterData<&event_data_writer::setValue> (*this, 1, "Value", ParameterRange (0.0, 1.0), 0.0));
}

//==============================================================================
template <int NV, typename C> juce::Identifier event_data_reader<NV, C>::getNodeTypeId()
{
    static const juce::Identifier id ("event_data_reader");
    return id;
}

template <int NV, typename C> event_data_reader<NV, C>::event_data_reader() : polyphonic_base (getNodeTypeId())
{
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::IsProcessingVezuEvent);
}

template <int NV, typename C> void event_data_reader<NV, C>::prepare (PrepareSpecs specs)
{
    eventIds.prepare (specs.voiceIndex);
    storage = nullptr;
    storage = C::getManager (node);
}

template <int NV, typename C> void event_data_reader<NV, C>::handleVezuEvent (vezu::VezuEvent& e) noexcept
{
    if (!e.isNoteOn())
        return;

    const auto id = e.getEventId();
    // Remembered in both modes, so that turning "Static" off during a note finds the right entry.
    eventIds.getCurrent().store (id, std::memory_order_relaxed);

    double v = 0.0;

    // "Static" reads the table just here, so the value must have been written before this note-on
    // reaches the reader; a later write for the same note is not picked up. Id 0 counts as no
    // note.
    if (isStatic.load (std::memory_order_relaxed) && storage != nullptr && id != 0 &&
        storage->getEventData (id, slot.load (std::memory_order_relaxed), v))
    {
        pendingValue.store ((float) v, std::memory_order_relaxed);
        // The release pairs with the acquire in handleModulation: whoever sees the flag also sees
        // the value stored before it.
        hasPendingValue.store (true, std::memory_order_release);
    }
}

template <int NV, typename C> bool event_data_reader<NV, C>::handleModulation (double& value) noexcept
{
    if (isStatic.load (std::memory_order_relaxed))
    {
        // Taking the flag down while reading it hands a pending value out once; later calls return
        // false until a note-on finds another one.
        if (!hasPendingValue.exchange (false, std::memory_order_acquire))
            return false;

        value = pendingValue.load (std::memory_order_relaxed);
        return true;
    }

    const auto id = eventIds.getCurrent().load (std::memory_order_relaxed);
    return storage != nullptr && id != 0 && storage->getEventData (id, slot.load (std::memory_order_relaxed), value);
}

template <int NV, typename C> void event_data_reader<NV, C>::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&event_data_reader::setSlotIndex> (*this, 0, "SlotIndex",
                                                                     ParameterRange (0.0, 15.0, 1.0), 0.0));

    auto s =
        createParameterData<&event_data_reader::setStatic> (*this, 1, "Static", ParameterRange (0.0, 1.0, 1.0), 0.0);
    s.valueNames = { "Off", "On" };
    list.add (std::move (s));
}

template class event_data_writer<1, ProcessingCheck>;
template class event_data_writer<256, ProcessingCheck>;
template class event_data_reader<1, ProcessingCheck>;
template class event_data_reader<256, ProcessingCheck>;

//==============================================================================
juce::Identifier public_mod::getNodeTypeId()
{
    static const juce::Identifier id ("public_mod");
    return id;
}

public_mod::public_mod()
{
    NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::IsPublicMod);
}

void public_mod::prepare (PrepareSpecs)
{
    if (slot != nullptr || node == nullptr)
        return;

    if (auto* network = node->getRootNetwork())
    {
        slot = network->getSharedObject<PublicModSlot>();
        // Carries over a value set before the link. The changed flag is raised even if that value
        // equals the slot's initial 0, so the first value is announced too.
        slot->value.store (lastValue.load());
        slot->changed.store (true);
    }
}

void public_mod::setValue (double v) noexcept
{
    lastValue = v;

    // exchange returns the old value, so setting 0.5 twice in a row raises the changed flag once.
    if (auto* s = slot.get())
        if (s->value.exchange (v) != v)
            s->changed.store (true);
}

void public_mod::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&public_mod::setValue> (*this, 0, "Value", ParameterRange (0.0, 1.0), 0.0));
}

} // namespace radedodade::routing
