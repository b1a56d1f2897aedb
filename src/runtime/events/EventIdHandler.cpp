/*
 * Hands out 16-bit ids for artificial notes and keeps each note-on in the slot given by the low 14
 * bits of its id, until popArtificialEvent takes it out. Beside the table, liveIds records which
 * id occupies each slot, so other threads can ask without touching the events. An id is either
 * assigned and stored in one step, or reserved first and stored later through
 * storeArtificialEvent. The choke listeners are a separate list of weak references that shares
 * nothing with the ids.
 */
#include "runtime/events/EventIdHandler.h"

namespace vezu
{

EventIdHandler::EventIdHandler()
    : artificialEvents (new VezuEvent[tableSize]()), liveIds (new std::atomic<uint16_t>[tableSize])
{
    for (int i = 0; i < tableSize; ++i)
        liveIds[(size_t) i].store (0, std::memory_order_relaxed);
}

EventIdHandler::~EventIdHandler() = default;

uint16_t EventIdHandler::takeNextId() noexcept
{
    // 0 means "no id": it is never handed out.
    auto advance = [this]
    {
        auto id = nextId.load (std::memory_order_relaxed);

        // A failed exchange reloads id with the current counter, so the loop retries from there
        // and two threads cannot take the same counter step. After 65535 the counter goes to 1.
        while (!nextId.compare_exchange_weak (id, (uint16_t) (id == 0xFFFF ? 1 : id + 1), std::memory_order_relaxed))
        {
        }

        return id;
    };

    for (int attempt = 0; attempt < tableSize; ++attempt)
    {
        const auto id = advance();

        // Id 16385 maps to slot 1, so it is passed over while id 1 is still live there.
        if (liveIds[(size_t) slotOf (id)].load (std::memory_order_relaxed) == 0)
            return id;
    }

    // Every slot holds a live note: the next one has to go.
    jassertfalse;
    numOverwrittenNotes.fetch_add (1);
    // This id is not checked against liveIds; storing under it replaces what its slot held, and a
    // later pop with the old id then returns an empty event.
    return advance();
}

void EventIdHandler::assignArtificialId (VezuEvent& noteOn) noexcept
{
    const auto id = takeNextId();
    // The id must be set before the copy below, because popArtificialEvent compares the id inside
    // the stored event.
    noteOn.setEventId (id);
    artificialEvents[(size_t) slotOf (id)] = noteOn;
    liveIds[(size_t) slotOf (id)].store (id, std::memory_order_release);
    lastArtificialNoteOn[(size_t) noteIndexOf (noteOn)] = id;
}

uint16_t EventIdHandler::reserveArtificialId() noexcept
{
    const auto id = takeNextId();
    liveIds[(size_t) slotOf (id)].store (id, std::memory_order_release);
    return id;
}

void EventIdHandler::releaseArtificialId (uint16_t id) noexcept
{
    auto expected = id;
    // Frees the slot only if it still holds this id, so a late release cannot free a newer note
    // that shares the slot.
    liveIds[(size_t) slotOf (id)].compare_exchange_strong (expected, 0, std::memory_order_acq_rel);
}

void EventIdHandler::storeArtificialEvent (const VezuEvent& noteOn) noexcept
{
    // The event must carry a nonzero id: 0 in liveIds means the slot is free.
    const auto id = noteOn.getEventId();
    artificialEvents[(size_t) slotOf (id)] = noteOn;
    liveIds[(size_t) slotOf (id)].store (id, std::memory_order_release);
    lastArtificialNoteOn[(size_t) noteIndexOf (noteOn)] = id;
}

VezuEvent EventIdHandler::popArtificialEvent (uint16_t id) noexcept
{
    auto& slot = artificialEvents[(size_t) slotOf (id)];

    // Only the event that holds this very id: a slot is shared by every id with the same low 14
    // bits, and an old id would end or fade the newer note that now sits there.
    if (slot.isEmpty() || slot.getEventId() != id)
        return {};

    auto e = slot;
    slot.clear();
    liveIds[(size_t) slotOf (id)].store (0, std::memory_order_release);
    return e;
}

bool EventIdHandler::isArtificialEventActive (uint16_t id) const noexcept
{
    // A free slot reads 0, so without the first test id 0 would count as active whenever slot 0 is
    // free.
    return id != 0 && liveIds[(size_t) slotOf (id)].load (std::memory_order_acquire) == id;
}

uint16_t EventIdHandler::getEventIdForNoteOff (const VezuEvent& noteOff) const noexcept
{
    if (noteOff.getEventId() != 0)
        return noteOff.getEventId();

    // Channel 1, note 60 reads index 188. Popping or releasing a note does not reset the entry,
    // and it is 0 until a first artificial note-on is stored there.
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
    // Runs backwards because remove shifts the later entries down.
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

        // A listener that has been deleted reads as null through its weak reference and is
        // skipped.
        if (l != nullptr && l != source && l->getChokeGroup() == group)
            l->chokeMessageSent();
    }
}

} // namespace vezu
