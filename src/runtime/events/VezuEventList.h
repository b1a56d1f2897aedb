// A fixed-capacity, timestamp-ordered buffer of events for one audio block.
#pragma once

#include <array>

#include "runtime/events/VezuEvent.h"

namespace vezu
{

/** Up to 256 events in ascending timestamp order, stored inline.

    Events with equal timestamps keep the order in which they were added. A full list
    drops further events. Slots beyond the count are always zero.

    Not thread-safe: the audio thread (or a thread holding the audio lock) owns it.
*/
class VezuEventList
{
public:
    static constexpr int capacity = 256;

    VezuEventList() noexcept;

    VezuEventList (const VezuEventList&) = delete;
    VezuEventList& operator= (const VezuEventList&) = delete;

    /** Inserts after every event with the same or an earlier timestamp; drops it when full. */
    void addEvent (const VezuEvent& e) noexcept;
    void addEvents (const VezuEventList& other) noexcept;

    /** Takes over other's events and count; the slots behind them are zeroed. */
    void copyFrom (const VezuEventList& other) noexcept;

    void clear() noexcept;

    /** A copy of the slot, or an Empty event for an index outside 0 ... capacity - 1. */
    VezuEvent getEvent (int index) const noexcept;

    int getNumUsed() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    bool isFull() const noexcept { return count == capacity; }

    /** Moves the leading events whose timestamp is below limit into target. */
    void moveEventsBelow (VezuEventList& target, int limit) noexcept;

    /** Moves the trailing events whose timestamp is at or above limit into target. */
    void moveEventsAbove (VezuEventList& target, int limit) noexcept;

    /** Timestamps minus delta, kept within 0 ... the largest timestamp; the flags stay. The event
        list's own description names it so; the block render's summary, subtractFromTimestamps. */
    void subtractFromTimeStamps (int delta) noexcept;
    void multiplyTimeStamps (int factor) noexcept;

    /** Unstable: events with equal timestamps may change their relative order. */
    void sortTimeStamps() noexcept;

    const VezuEvent* begin() const noexcept { return events.data(); }
    const VezuEvent* end() const noexcept { return events.data() + count; }

    /** Walks the events in use; re-reads the count at every step, so events appended behind
        the current position during the walk are visited. */
    class Iterator
    {
    public:
        explicit Iterator (VezuEventList& l) noexcept : list (l) {}

        /** Null when no event is left. */
        VezuEvent* getNextEventPointer (bool skipIgnored = false) noexcept;

        /** Skips ignored events; false when no event is left. */
        bool getNextEvent (VezuEvent& out, int& samplePosition) noexcept;

    private:
        VezuEventList& list;
        int index = 0;
    };

private:
    std::array<VezuEvent, capacity> events;
    int count = 0;
};

} // namespace vezu
