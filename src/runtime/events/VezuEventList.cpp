/*
 * Keeps events sorted by timestamp in one inline array and lets callers add, move, rescale and
 * walk them. The functions that move events into another list hand them over through its sorted
 * insert, so the target stays ordered too. Their scans stop at the first event on the wrong side
 * of the limit, which is only right while the order holds. Functions that shrink the list blank
 * the slots they free. The iterator works on the same array and count through a reference, so it
 * must not outlive its list.
 */
#include "runtime/events/VezuEventList.h"

#include <algorithm>

namespace vezu
{

VezuEventList::VezuEventList() noexcept
{
    events.fill (VezuEvent());
}

void VezuEventList::addEvent (const VezuEvent& e) noexcept
{
    if (count == capacity)
        return;

    const int ts = e.getTimeStamp();
    int insertAt = count;

    // The strict comparison puts the new event behind its equals: adding 20 to 10, 20, 20, 30
    // gives insertAt 3, and only the 30 moves up.
    for (int i = 0; i < count; ++i)
    {
        if (events[(size_t) i].getTimeStamp() > ts)
        {
            insertAt = i;
            break;
        }
    }

    // Runs from the back, since going forwards would overwrite events not yet copied.
    for (int i = count; i > insertAt; --i)
        events[(size_t) i] = events[(size_t) (i - 1)];

    events[(size_t) insertAt] = e;
    ++count;
}

void VezuEventList::addEvents (const VezuEventList& other) noexcept
{
    for (int i = 0; i < other.count; ++i)
        addEvent (other.events[(size_t) i]);
}

void VezuEventList::copyFrom (const VezuEventList& other) noexcept
{
    const int newCount = std::min (other.count, capacity);
    std::copy (other.events.begin(), other.events.begin() + newCount, events.begin());

    // Stale slots behind the copied range would be returned by getEvent().
    std::fill (events.begin() + newCount, events.begin() + std::max (newCount, count), VezuEvent());
    count = newCount;
}

void VezuEventList::clear() noexcept
{
    if (count == 0)
        return;

    std::fill (events.begin(), events.begin() + count, VezuEvent());
    count = 0;
}

VezuEvent VezuEventList::getEvent (int index) const noexcept
{
    if (index < 0 || index >= capacity)
        return {};

    return events[(size_t) index];
}

void VezuEventList::moveEventsBelow (VezuEventList& target, int limit) noexcept
{
    if (count == 0)
        return;

    int numMoved = 0;

    while (numMoved < count && events[(size_t) numMoved].getTimeStamp() < limit)
    {
        target.addEvent (events[(size_t) numMoved]);
        ++numMoved;
    }

    if (numMoved == 0)
        return;

    // With timestamps 5, 40, 64 and limit 64, two events leave, 64 moves to slot 0, slots 1 and 2
    // are blanked and count becomes 1.
    std::copy (events.begin() + numMoved, events.begin() + count, events.begin());
    std::fill (events.begin() + (count - numMoved), events.begin() + count, VezuEvent());
    count -= numMoved;
}

void VezuEventList::moveEventsAbove (VezuEventList& target, int limit) noexcept
{
    if (count == 0 || events[(size_t) (count - 1)].getTimeStamp() < limit)
        return;

    int first = count - 1;

    // Searching from the back looks only at the events that leave and the one before them.
    while (first > 0 && events[(size_t) (first - 1)].getTimeStamp() >= limit)
        --first;

    for (int i = first; i < count; ++i)
        target.addEvent (events[(size_t) i]);

    std::fill (events.begin() + first, events.begin() + count, VezuEvent());
    count = first;
}

void VezuEventList::subtractFromTimeStamps (int delta) noexcept
{
    for (int i = 0; i < count; ++i)
        events[(size_t) i].addToTimeStamp (-delta);
}

void VezuEventList::multiplyTimeStamps (int factor) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        auto& e = events[(size_t) i];
        // The product is formed in 64 bits so that the clamp sees its true value, not an
        // overflowed int.
        const auto product = static_cast<int64_t> (e.getTimeStamp()) * factor;
        e.setTimeStamp (static_cast<int> (juce::jlimit<int64_t> (0, VezuEvent::maxTimeStamp, product)));
    }
}

void VezuEventList::sortTimeStamps() noexcept
{
    if (count < 2)
        return;

    std::sort (events.begin(), events.begin() + count,
               [] (const VezuEvent& a, const VezuEvent& b) { return a.getTimeStamp() < b.getTimeStamp(); });
}

VezuEvent* VezuEventList::Iterator::getNextEventPointer (bool skipIgnored) noexcept
{
    while (index < list.count)
    {
        // The index moves on before the ignored test, so a skipped event is not met again.
        auto* e = &list.events[(size_t) index++];

        if (!(skipIgnored && e->isIgnored()))
            return e;
    }

    return nullptr;
}

bool VezuEventList::Iterator::getNextEvent (VezuEvent& out, int& samplePosition) noexcept
{
    if (auto* e = getNextEventPointer (true))
    {
        out = *e;
        samplePosition = e->getTimeStamp();
        return true;
    }

    return false;
}

} // namespace vezu
