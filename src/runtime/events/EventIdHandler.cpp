#include "runtime/events/EventIdHandler.h"

namespace vezu
{

EventIdHandler::EventIdHandler() : artificialEvents (new VezuEvent[tableSize]()) {}

EventIdHandler::~EventIdHandler() = default;

uint16_t EventIdHandler::takeNextId() noexcept
{
    // 0 means "no id": it is never handed out.
    auto advance = [this]
    {
        const auto id = nextId++;
        if (nextId == 0)
            nextId = 1;
        return id;
    };

    for (int attempt = 0; attempt < tableSize; ++attempt)
    {
        const auto id = advance();

        if (artificialEvents[(size_t) slotOf (id)].isEmpty())
            return id;
    }

    // Every slot holds a live note: the next one has to go.
    jassertfalse;
    ++numOverwrittenNotes;
    return advance();
}

void EventIdHandler::assignArtificialId (VezuEvent& noteOn) noexcept
{
    const auto id = takeNextId();
    noteOn.setEventId (id);
    artificialEvents[(size_t) slotOf (id)] = noteOn;
    lastArtificialNoteOn[(size_t) noteIndexOf (noteOn)] = id;
}

void EventIdHandler::storeArtificialEvent (const VezuEvent& noteOn) noexcept
{
    const auto id = noteOn.getEventId();
    artificialEvents[(size_t) slotOf (id)] = noteOn;
    lastArtificialNoteOn[(size_t) noteIndexOf (noteOn)] = id;
}

VezuEvent EventIdHandler::popArtificialEvent (uint16_t id) noexcept
{
    auto& slot = artificialEvents[(size_t) slotOf (id)];

    if (slot.isEmpty() || slot.getEventId() != id)
        return {};

    auto e = slot;
    slot.clear();
    return e;
}

bool EventIdHandler::isArtificialEventActive (uint16_t id) const noexcept
{
    const auto& slot = artificialEvents[(size_t) slotOf (id)];
    return !slot.isEmpty() && slot.getEventId() == id;
}

uint16_t EventIdHandler::getEventIdForNoteOff (const VezuEvent& noteOff) const noexcept
{
    if (noteOff.getEventId() != 0)
        return noteOff.getEventId();

    return lastArtificialNoteOn[(size_t) noteIndexOf (noteOff)];
}

void EventIdHandler::addChokeListener (ChokeListener* l)
{
    for (const auto& existing : chokeListeners)
        if (existing.get() == l)
            return;

    chokeListeners.add (l);
}

void EventIdHandler::removeChokeListener (ChokeListener* l)
{
    for (int i = chokeListeners.size(); --i >= 0;)
        if (chokeListeners.getReference (i).get() == l)
            chokeListeners.remove (i);
}

void EventIdHandler::sendChokeMessage (ChokeListener* source, const VezuEvent&)
{
    if (source == nullptr || source->getChokeGroup() == 0)
        return;

    const int group = source->getChokeGroup();

    for (const auto& entry : chokeListeners)
    {
        auto* l = entry.get();

        if (l != nullptr && l != source && l->getChokeGroup() == group)
            l->chokeMessageSent();
    }
}

} // namespace vezu
