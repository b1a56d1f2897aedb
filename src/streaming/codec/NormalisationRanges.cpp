/*
 * Keeps the list of scaled sample ranges of a 16-bit buffer and undoes the scaling once the
 * samples are floats. Adding, cutting and copying edit the list, and applyToFloat multiplies each
 * listed stretch by its inverse power of two. Nothing stops entries from overlapping, and samples
 * under two entries would be scaled down twice, so a stretch must be cut out before new ranges are
 * laid over it, as copyRanges does. Entries are in no particular order.
 */
#include "streaming/codec/NormalisationRanges.h"

#include <algorithm>
#include <cmath>

namespace zevu
{

NormalisationRanges::NormalisationRanges (NormalisationRanges&& other) noexcept
{
    *this = std::move (other);
}

NormalisationRanges& NormalisationRanges::operator= (NormalisationRanges&& other) noexcept
{
    if (this != &other)
    {
        std::copy (other.inPlace, other.inPlace + numInPlace, inPlace);
        // The block and its capacity have to change hands together: storage() goes by the block,
        // append() by the capacity.
        allocated.swapWith (other.allocated);
        std::swap (capacity, other.capacity);
        count = other.count;
        other.count = 0;
    }

    return *this;
}

void NormalisationRanges::ensureCapacity (int n)
{
    if (n <= capacity)
        return;

    if (n <= numInPlace)
    {
        capacity = numInPlace;
        return;
    }

    juce::HeapBlock<NormalisationRange> bigger (static_cast<size_t> (n));

    // On a failed allocation the old storage and capacity stay in force and no entry is lost.
    if (bigger == nullptr)
        return;

    // The copy must come before the swap, since storage() points at the new block afterwards. The
    // old block is freed on return.
    std::copy (storage(), storage() + count, bigger.get());
    allocated.swapWith (bigger);
    capacity = n;
}

void NormalisationRanges::append (const NormalisationRange& r)
{
    // Growing allocates: the readers size the list before decoding, so this is rare.
    if (count >= capacity)
        ensureCapacity (std::max (numInPlace, capacity * 2));

    // If growing failed, the new entry is dropped. r must not refer into this list, because
    // growing frees the block it would point at.
    if (count < capacity)
        storage()[count++] = r;
}

void NormalisationRanges::removeAt (int index) noexcept
{
    auto* s = storage();
    // Later entries move down one place, so callers that remove while looping walk from the end.
    std::move (s + index + 1, s + count, s + index);
    --count;
}

void NormalisationRanges::addRange (const NormalisationRange& range, bool merge)
{
    if (range.start >= range.end)
        return;

    if (merge)
    {
        auto* s = storage();

        for (int i = 0; i < count; ++i)
        {
            auto& e = s[i];

            if (e.shift0 != range.shift0 || e.shift1 != range.shift1)
                continue;

            // Shift 2 on 0..1024 plus the same shift on 1024..2048 becomes one entry 0..2048. Only
            // one neighbour is widened: an entry that then touches another equal one stays
            // separate.
            if (e.end == range.start)
            {
                e.end = range.end;
                return;
            }

            if (range.end == e.start)
            {
                e.start = range.start;
                return;
            }
        }
    }

    append (range);
}

void NormalisationRanges::subtractRange (int start, int end)
{
    if (start >= end)
    {
        clear();
        return;
    }

    for (int i = count; --i >= 0;)
    {
        // A copy, because append may move the storage while the entry is still needed.
        auto e = storage()[i];

        if (e.end <= start || e.start >= end)
            continue;

        if (e.start >= start && e.end <= end)
        {
            removeAt (i);
        }
        else if (e.start < start && e.end > end)
        {
            // Cutting 1024..2048 out of 0..4096 leaves 0..1024 here and appends 2048..4096. The
            // appended part lies behind the loop's position and is not visited again.
            storage()[i].end = start;
            NormalisationRange after = e;
            after.start = end;
            append (after);
        }
        else if (e.start < start)
        {
            storage()[i].end = start;
        }
        else
        {
            storage()[i].start = end;
        }
    }
}

void NormalisationRanges::copyRanges (const NormalisationRanges& other, int sourceStart, int sourceEnd,
                                      int destinationStart, int destinationEnd)
{
    // The test matters: subtractRange takes an empty range as an order to clear the whole list.
    if (destinationStart < destinationEnd)
        subtractRange (destinationStart, destinationEnd);

    const int shift = destinationStart - sourceStart;

    for (int i = 0; i < other.size(); ++i)
    {
        auto r = other[i];

        if (!r.hasShift())
            continue;

        // With source 1000..2000 moved to 5000, an entry 500..1500 arrives as 5000..5500. Only the
        // source range limits the result, so both ranges should have the same length. other has to
        // be a different list, as this one changes during the loop.
        r.start = std::max (r.start, sourceStart) + shift;
        r.end = std::min (r.end, sourceEnd) + shift;

        if (r.start < r.end)
            addRange (r, true);
    }
}

void NormalisationRanges::applyToFloat (float* channel0, float* channel1, int rangeStart, int rangeEnd) const noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto& r = storage()[i];
        const int a = std::max (r.start, rangeStart), b = std::min (r.end, rangeEnd);

        if (a >= b || !r.hasShift())
            continue;

        // The pointer stands for position rangeStart, hence the subtraction. A shift of 3
        // multiplies by 0.125.
        if (r.shift0 != 0 && channel0 != nullptr)
            juce::FloatVectorOperations::multiply (channel0 + (a - rangeStart), std::ldexp (1.0f, -r.shift0), b - a);

        if (r.shift1 != 0 && channel1 != nullptr)
            juce::FloatVectorOperations::multiply (channel1 + (a - rangeStart), std::ldexp (1.0f, -r.shift1), b - a);
    }
}

void NormalisationRanges::removeUnshifted() noexcept
{
    for (int i = count; --i >= 0;)
        if (!storage()[i].hasShift())
            removeAt (i);
}

} // namespace zevu
