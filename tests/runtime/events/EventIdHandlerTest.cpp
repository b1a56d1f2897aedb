/*
 * Checks how artificial notes get their ids, how note-offs find them again, and how choke messages
 * spread. Assigning writes the next id into the event and stores the note until it is popped by
 * that id. A note-off without an id is matched through the last note stored for its channel and
 * number. Stored notes live in a table indexed by the masked id, so ids one table length apart
 * compete for a slot. Choke messages go to registered listeners that share the sender's group,
 * leaving out the sender itself and group 0.
 */
#include <gtest/gtest.h>

#include <memory>

#include "runtime/events/EventIdHandler.h"

using vezu::EventIdHandler;
using vezu::VezuEvent;
using Type = VezuEvent::Type;

namespace
{

// Channel comes first here, while the event constructor takes it last, after number and velocity.
// The artificial flag marks the note as one the handler tracks.
VezuEvent artificialNote (int channel, int number)
{
    VezuEvent e (Type::NoteOn, (uint8_t) number, 100, (uint8_t) channel);
    e.setArtificial();
    return e;
}

// Pass id 0 for a note-off that does not know its note-on. The handler then has to look the id up
// by channel and number.
VezuEvent artificialNoteOff (int channel, int number, uint16_t id)
{
    VezuEvent e (Type::NoteOff, (uint8_t) number, 0, (uint8_t) channel);
    e.setArtificial();
    e.setEventId (id);
    return e;
}

struct CountingChokeListener : EventIdHandler::ChokeListener
{
    explicit CountingChokeListener (int group) { setChokeGroup (group); }
    void chokeMessageSent() override { ++count; }
    int count = 0;
};

} // namespace

TEST (EventIdHandler, HandsOutConsecutiveIdsAndForgetsPoppedNotes)
{
    EventIdHandler h;
    VezuEvent a = artificialNote (1, 60), b = artificialNote (1, 61), c = artificialNote (2, 60);
    h.assignArtificialId (a);
    h.assignArtificialId (b);
    h.assignArtificialId (c);

    EXPECT_EQ (1, a.getEventId());
    EXPECT_EQ (2, b.getEventId());
    EXPECT_EQ (3, c.getEventId());

    const auto popped = h.popArtificialEvent (2);
    // The pop hands back the stored copy, which equals b with its assigned id because the
    // comparison covers the whole event.
    EXPECT_EQ (b, popped);
    EXPECT_FALSE (h.isArtificialEventActive (2));
    EXPECT_TRUE (h.isArtificialEventActive (1));
    EXPECT_TRUE (h.isArtificialEventActive (3));
    // A default event stands for "not found", so callers can tell a miss without a separate result
    // flag.
    EXPECT_EQ (VezuEvent(), h.popArtificialEvent (2)) << "a second pop finds nothing";
    EXPECT_FALSE (h.isArtificialEventActive (0));
}

TEST (EventIdHandler, PairsArtificialNoteOffsWithTheirNoteOns)
{
    EventIdHandler h;
    VezuEvent first = artificialNote (1, 60), second = artificialNote (1, 60), other = artificialNote (3, 60);
    h.assignArtificialId (first);
    h.assignArtificialId (second);
    h.assignArtificialId (other);

    // The ids assigned above are 1, 2 and 3. The first case carries 7, which was never handed out,
    // and still gets 7 back: an id on the note-off is taken as it is, without a look into the
    // table.
    const struct
    {
        const char* name;
        VezuEvent noteOff;
        uint16_t expected;
    } cases[] = {
        { "own id wins", artificialNoteOff (1, 60, 7), 7 },
        { "no id: last note-on on channel and note", artificialNoteOff (1, 60, 0), second.getEventId() },
        { "other channel", artificialNoteOff (3, 60, 0), other.getEventId() },
        { "nothing stored there", artificialNoteOff (1, 61, 0), 0 },
        { "channel 17 shares the row of channel 1", artificialNoteOff (17, 60, 0), second.getEventId() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.expected, h.getEventIdForNoteOff (c.noteOff)) << c.name;

    VezuEvent stored = artificialNote (5, 10);
    stored.setEventId (900);
    // The event keeps its preset id 900 and also becomes the latest note for channel 5, number 10,
    // so a note-off without an id finds it.
    h.storeArtificialEvent (stored);
    EXPECT_TRUE (h.isArtificialEventActive (900));
    EXPECT_EQ (900, h.getEventIdForNoteOff (artificialNoteOff (5, 10, 0)));

    VezuEvent next = artificialNote (1, 1);
    h.assignArtificialId (next);
    EXPECT_EQ (4, next.getEventId()) << "storing leaves the counter alone";
}

TEST (EventIdHandler, IdsThatShareASlotDoNotCollide)
{
    auto h = std::make_unique<EventIdHandler>();

    VezuEvent held = artificialNote (1, 60);
    h->assignArtificialId (held);
    ASSERT_EQ (1, held.getEventId());

    // Play and release notes until the counter has gone once around the table.
    uint16_t lastId = 0;
    // The held note has id 1, so 1 + tableSize would land in its slot. The loop asks for tableSize
    // further ids, and the handler must step over that one instead of overwriting the held note.
    for (int i = 0; i < EventIdHandler::tableSize; ++i)
    {
        VezuEvent e = artificialNote (2, i % 128);
        h->assignArtificialId (e);
        lastId = e.getEventId();
        EXPECT_NE (held.getEventId() & EventIdHandler::slotMask, lastId & EventIdHandler::slotMask) << lastId;
        // Popping at once frees the slot again, so the held note is the only one that can be in
        // the way.
        EXPECT_EQ (e, h->popArtificialEvent (lastId));
    }

    EXPECT_TRUE (h->isArtificialEventActive (1)) << "the held note is still there";
    EXPECT_FALSE (h->isArtificialEventActive (1 + EventIdHandler::tableSize));
    // The pop has to compare the full id. Looking only at the slot would return and remove the
    // held note for an id that was never given out.
    EXPECT_EQ (VezuEvent(), h->popArtificialEvent (1 + EventIdHandler::tableSize)) << "a neighbour id must not take it";
    EXPECT_EQ (held, h->popArtificialEvent (1));
    EXPECT_EQ (0, h->getNumOverwrittenNotes());
}

TEST (EventIdHandler, NeverHandsOutIdZero)
{
    auto h = std::make_unique<EventIdHandler>();

    // Ids have 16 bits, so 70000 rounds take the counter past 65535 once. Zero must be skipped
    // there, since it means "no id" in the note-off lookup.
    for (int i = 0; i < 70000; ++i)
    {
        VezuEvent e = artificialNote (1, 60);
        h->assignArtificialId (e);
        ASSERT_NE (0, e.getEventId()) << i;
        h->popArtificialEvent (e.getEventId());
    }
}

TEST (EventIdHandler, ChokeMessagesReachOtherMembersOfTheGroup)
{
    EventIdHandler h;
    CountingChokeListener a (1), b (1), c (2), none (0);

    for (auto* l : { &a, &b, &b, &c, &none })
        h.addChokeListener (l);

    const VezuEvent noteOn (Type::NoteOn, 60, 100, 1);

    h.sendChokeMessage (&a, noteOn);
    EXPECT_EQ (0, a.count);
    EXPECT_EQ (1, b.count) << "listed once although added twice";
    EXPECT_EQ (0, c.count);

    h.sendChokeMessage (&c, noteOn);
    // Group 0 means no group, and c is alone in group 2, so neither send reaches a listener.
    h.sendChokeMessage (&none, noteOn);
    EXPECT_EQ (0, a.count + c.count + none.count);
    EXPECT_EQ (1, b.count);

    h.removeChokeListener (&b);
    h.removeChokeListener (&b); // not listed any more: nothing happens
    h.sendChokeMessage (&a, noteOn);
    EXPECT_EQ (1, b.count);

    {
        CountingChokeListener d (1);
        h.addChokeListener (&d);
    } // dies without removing itself: its entry reads as gone

    // The sender a never hears its own message, so its count stays 0. The point is that the send
    // passes over the entry of the destroyed d.
    h.sendChokeMessage (&a, noteOn);
    EXPECT_EQ (0, a.count);
}
