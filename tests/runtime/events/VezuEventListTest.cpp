/*
 * Checks a fixed-capacity event list that stays sorted by timestamp as events are added, moved
 * between lists or shifted in time. Adding inserts behind events with the same stamp, and a full
 * list drops what does not fit. Slots past the used count must hold default events after each
 * removal, because getEvent checks its index against the capacity and not against the count. The
 * iterator hands out pointers into the list, so events can be changed in place, and sortTimeStamps
 * is then needed to restore the order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/events/VezuEventList.h"

using vezu::VezuEvent;
using vezu::VezuEventList;
using Type = VezuEvent::Type;

namespace
{

// Velocity and channel are fixed, so number and timestamp are enough to tell the events in these
// tests apart.
VezuEvent note (int number, int timestamp)
{
    VezuEvent e (Type::NoteOn, (uint8_t) number, 100, 1);
    e.setTimeStamp (timestamp);
    return e;
}

struct Entry
{
    int number, timestamp;
    // The vector comparison inside EXPECT_EQ needs this operator, and the stream operator below
    // makes a failure print as "(2@5)" instead of raw bytes.
    bool operator== (const Entry& o) const { return number == o.number && timestamp == o.timestamp; }
};

std::ostream& operator<< (std::ostream& os, const Entry& e)
{
    return os << "(" << e.number << "@" << e.timestamp << ")";
}

std::vector<Entry> contents (const VezuEventList& l)
{
    std::vector<Entry> out;
    for (const auto& e : l)
        out.push_back ({ e.getNumber(), e.getTimeStamp() });
    return out;
}

// Entries go through addEvent one by one, so the list ends up sorted while equal stamps keep the
// order of the braces.
void fill (VezuEventList& l, std::initializer_list<Entry> entries)
{
    for (const auto& e : entries)
        l.addEvent (note (e.number, e.timestamp));
}

// Compares whole events, so a leftover flag or id in an unused slot counts as stale too.
bool slotsBeyondCountAreZero (const VezuEventList& l)
{
    for (int i = l.getNumUsed(); i < VezuEventList::capacity; ++i)
        if (l.getEvent (i) != VezuEvent())
            return false;
    return true;
}

} // namespace

TEST (VezuEventList, KeepsTimestampOrderAndArrivalOrderForEqualTimestamps)
{
    VezuEventList l;
    // Numbers 2 and 5 both have stamp 5, and 2 was added first, so it stays in front. The same
    // holds for 1 and 3 at stamp 10.
    fill (l, { { 1, 10 }, { 2, 5 }, { 3, 10 }, { 4, 0 }, { 5, 5 }, { 6, 100 } });
    EXPECT_EQ ((std::vector<Entry>{ { 4, 0 }, { 2, 5 }, { 5, 5 }, { 1, 10 }, { 3, 10 }, { 6, 100 } }), contents (l));
}

TEST (VezuEventList, OrdersByTheFullTimestampWidth)
{
    VezuEventList l;
    // If the comparison used only the low 28 bits, the first stamp would read as 5 and sort before
    // 10.
    fill (l, { { 1, (1 << 28) + 5 }, { 2, 10 } });
    EXPECT_EQ ((std::vector<Entry>{ { 2, 10 }, { 1, (1 << 28) + 5 } }), contents (l));
}

TEST (VezuEventList, AFullListDropsFurtherEvents)
{
    VezuEventList l;
    // The stamps fall from 1000 downwards, so each new event belongs at the very front and the
    // existing ones have to make room.
    for (int i = 0; i < VezuEventList::capacity; ++i)
        l.addEvent (note (i % 128, 1000 - i));

    const auto before = contents (l);
    // One event would belong at the front and the other at the end. Neither may push out an event
    // that is already stored.
    l.addEvent (note (1, 0));
    l.addEvent (note (2, 5000));

    EXPECT_TRUE (l.isFull());
    EXPECT_EQ (before, contents (l));

    VezuEventList target;
    target.addEvent (note (99, 0));
    // The limit lies above the largest stamp, so the whole source moves. The target already holds
    // one event and has one place too few, so it drops one and ends exactly full.
    l.moveEventsBelow (target, 2000);
    EXPECT_TRUE (l.isEmpty()) << "moved events leave the source even when the target drops them";
    EXPECT_EQ (VezuEventList::capacity, target.getNumUsed());
    EXPECT_TRUE (slotsBeyondCountAreZero (l));
}

TEST (VezuEventList, MovesEventsBelowALimit)
{
    // The limit itself is excluded: 20 leaves the event at 20 behind, and 0 moves nothing. The
    // target's own event at 15 shows that moved events are merged by time and not just appended.
    const struct
    {
        int limit;
        std::vector<Entry> remaining, moved;
    } cases[] = {
        { 0, { { 1, 0 }, { 2, 10 }, { 3, 20 } }, { { 9, 15 } } },
        { 1, { { 2, 10 }, { 3, 20 } }, { { 1, 0 }, { 9, 15 } } },
        { 20, { { 3, 20 } }, { { 1, 0 }, { 2, 10 }, { 9, 15 } } },
        { 1000, {}, { { 1, 0 }, { 2, 10 }, { 9, 15 }, { 3, 20 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.limit);
        VezuEventList l, target;
        fill (l, { { 1, 0 }, { 2, 10 }, { 3, 20 } });
        fill (target, { { 9, 15 } });

        l.moveEventsBelow (target, c.limit);
        EXPECT_EQ (c.remaining, contents (l));
        EXPECT_EQ (c.moved, contents (target));
        EXPECT_TRUE (slotsBeyondCountAreZero (l));
    }
}

TEST (VezuEventList, MovesEventsAtOrAboveALimit)
{
    // Here the limit is included: 20 moves the event at 20, while 21 moves nothing. Together with
    // moveEventsBelow, each event falls on exactly one side of a limit.
    const struct
    {
        int limit;
        std::vector<Entry> remaining, moved;
    } cases[] = {
        { 21, { { 1, 0 }, { 2, 10 }, { 3, 20 } }, { { 9, 15 } } },
        { 20, { { 1, 0 }, { 2, 10 } }, { { 9, 15 }, { 3, 20 } } },
        { 5, { { 1, 0 } }, { { 2, 10 }, { 9, 15 }, { 3, 20 } } },
        { 0, {}, { { 1, 0 }, { 2, 10 }, { 9, 15 }, { 3, 20 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.limit);
        VezuEventList l, target;
        fill (l, { { 1, 0 }, { 2, 10 }, { 3, 20 } });
        fill (target, { { 9, 15 } });

        l.moveEventsAbove (target, c.limit);
        EXPECT_EQ (c.remaining, contents (l));
        EXPECT_EQ (c.moved, contents (target));
        EXPECT_TRUE (slotsBeyondCountAreZero (l));
    }
}

TEST (VezuEventList, TimestampArithmeticClampsAndKeepsFlags)
{
    VezuEventList l;
    // The flags share a word with the timestamp, so arithmetic that wrote the whole word would
    // lose them.
    auto flagged = note (1, 3);
    flagged.setArtificial();
    flagged.setIgnored (true);
    l.addEvent (flagged);
    fill (l, { { 2, 100 }, { 3, VezuEvent::maxTimeStamp / 2 + 1 } });

    // 3 - 10 is held at 0, while 100 becomes 90 and the large stamp max / 2 + 1 becomes max / 2 -
    // 9.
    l.subtractFromTimeStamps (10);
    EXPECT_EQ ((std::vector<Entry>{ { 1, 0 }, { 2, 90 }, { 3, VezuEvent::maxTimeStamp / 2 - 9 } }), contents (l));
    EXPECT_TRUE (l.getEvent (0).isArtificial());
    EXPECT_TRUE (l.getEvent (0).isIgnored());

    // 90 becomes 360, but the large stamp would reach almost twice the maximum and is held there.
    l.multiplyTimeStamps (4);
    EXPECT_EQ ((std::vector<Entry>{ { 1, 0 }, { 2, 360 }, { 3, VezuEvent::maxTimeStamp } }), contents (l));

    // A negative factor gives negative products, which are raised to 0, so the original stamps
    // cannot be recovered.
    l.multiplyTimeStamps (-1);
    EXPECT_EQ ((std::vector<Entry>{ { 1, 0 }, { 2, 0 }, { 3, 0 } }), contents (l));
    EXPECT_TRUE (l.getEvent (0).isArtificial());

    // Subtracting a negative amount moves events later: 0 becomes exactly the maximum.
    l.subtractFromTimeStamps (-VezuEvent::maxTimeStamp);
    EXPECT_EQ (VezuEvent::maxTimeStamp, l.getEvent (2).getTimeStamp());
}

TEST (VezuEventList, SortRestoresTimestampOrder)
{
    // addEvent keeps the order, so scramble the timestamps in place through the iterator.
    const struct
    {
        std::vector<int> stamps;
        std::vector<Entry> sorted;
    } cases[] = {
        { { 7 }, { { 0, 7 } } },
        { { 50, 40 }, { { 1, 40 }, { 0, 50 } } },
        { { 100, 90, 80, 70, 60 }, { { 4, 60 }, { 3, 70 }, { 2, 80 }, { 1, 90 }, { 0, 100 } } },
        { { 30, 10, 20 }, { { 1, 10 }, { 2, 20 }, { 0, 30 } } },
    };

    for (const auto& c : cases)
    {
        VezuEventList l;
        // Equal stamps keep arrival order, so note i sits at index i. The stamps written below
        // therefore go to the notes in the order of the case, and the number in the result shows
        // where each event came from.
        for (size_t i = 0; i < c.stamps.size(); ++i)
            l.addEvent (note ((int) i, 0));

        VezuEventList::Iterator it (l);
        for (int s : c.stamps)
            it.getNextEventPointer()->setTimeStamp (s);

        l.sortTimeStamps();
        EXPECT_EQ (c.sorted, contents (l));
    }
}

TEST (VezuEventList, CopyFromLeavesNoStaleEventsBehind)
{
    VezuEventList longer, shorter;
    fill (longer, { { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, 3 } });
    fill (shorter, { { 7, 5 } });

    // Four events are replaced by one, so the three slots behind it have to be reset as well as
    // the count.
    longer.copyFrom (shorter);
    EXPECT_EQ ((std::vector<Entry>{ { 7, 5 } }), contents (longer));
    EXPECT_TRUE (slotsBeyondCountAreZero (longer));

    longer.addEvents (shorter);
    EXPECT_EQ ((std::vector<Entry>{ { 7, 5 }, { 7, 5 } }), contents (longer));

    longer.clear();
    EXPECT_TRUE (longer.isEmpty());
    EXPECT_TRUE (slotsBeyondCountAreZero (longer));
}

TEST (VezuEventList, GetEventChecksTheIndexAgainstTheCapacity)
{
    VezuEventList l;
    fill (l, { { 1, 0 } });

    // Indices outside the table, negative ones included, give a default event instead of reading
    // foreign memory.
    for (int i : { -1, 256, 100000, std::numeric_limits<int>::min() })
        EXPECT_EQ (VezuEvent(), l.getEvent (i)) << i;

    EXPECT_EQ (1, l.getEvent (0).getNumber());
    // Index 255 is within the table but past the single stored event, so it reads an empty slot.
    EXPECT_EQ (VezuEvent(), l.getEvent (255));
}

TEST (VezuEventList, IteratorSkipsIgnoredEventsAndSeesAppendedOnes)
{
    VezuEventList l;
    fill (l, { { 1, 0 }, { 2, 5 }, { 3, 10 } });

    // With false as the argument the iterator also returns ignored events.
    VezuEventList::Iterator all (l);
    int visited = 0;
    while (auto* e = all.getNextEventPointer (false))
    {
        // The list grows from three to four events during the walk, and the new one must still be
        // visited. An iterator that remembered the count from its start would stop at 3.
        if (visited++ == 0)
            l.addEvent (note (4, 20)); // appended behind the current position
        // Writes through the pointer into the list, leaving only number 2 active for the second
        // iterator.
        e->setIgnored (e->getNumber() != 2);
    }
    EXPECT_EQ (4, visited);
    EXPECT_EQ (nullptr, all.getNextEventPointer (false));

    VezuEventList::Iterator skipping (l);
    VezuEvent out;
    // Starting at -1 makes sure that the 5 expected below was really written by the call.
    int pos = -1;
    ASSERT_TRUE (skipping.getNextEvent (out, pos));
    EXPECT_EQ (2, out.getNumber());
    EXPECT_EQ (5, pos);
    EXPECT_FALSE (skipping.getNextEvent (out, pos));

    VezuEventList onlyIgnored;
    auto ignored = note (1, 0);
    ignored.setIgnored (true);
    onlyIgnored.addEvent (ignored);
    // With nothing but ignored events, the skipping has to stop at the end of the list and return
    // null.
    onlyIgnored.addEvent (ignored);
    EXPECT_EQ (nullptr, VezuEventList::Iterator (onlyIgnored).getNextEventPointer (true));
}
