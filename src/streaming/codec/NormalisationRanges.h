// The sample ranges of a 16-bit buffer whose values were stored scaled up, in buffer positions.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace zevu
{

struct NormalisationRange
{
    uint8_t shift0 = 0;
    uint8_t shift1 = 0;
    int start = 0;
    int end = 0; // exclusive

    bool hasShift() const noexcept { return shift0 != 0 || shift1 != 0; }
    bool operator== (const NormalisationRange& o) const noexcept
    {
        return shift0 == o.shift0 && shift1 == o.shift1 && start == o.start && end == o.end;
    }
};

// Up to 16 entries live in place, which covers 16384-sample buffers without allocating.
class NormalisationRanges
{
public:
    static constexpr int numInPlace = 16;

    NormalisationRanges() = default;
    NormalisationRanges (NormalisationRanges&&) noexcept;
    NormalisationRanges& operator= (NormalisationRanges&&) noexcept;

    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    const NormalisationRange& operator[] (int i) const noexcept { return storage()[i]; }
    void clear() noexcept { count = 0; }

    // With merge, an entry of the same shifts that touches the new one is widened instead.
    void addRange (const NormalisationRange& range, bool merge);

    void ensureCapacity (int n);

    // An empty range clears the list.
    void subtractRange (int start, int end);

    // Replaces [destinationStart, destinationEnd) with other's ranges in the source range, moved.
    void copyRanges (const NormalisationRanges& other, int sourceStart, int sourceEnd, int destinationStart,
                     int destinationEnd);

    // The float pointers point at buffer position rangeStart; channel1 may be null.
    void applyToFloat (float* channel0, float* channel1, int rangeStart, int rangeEnd) const noexcept;

    // Drops entries that scale neither channel.
    void removeUnshifted() noexcept;

private:
    NormalisationRange* storage() noexcept { return allocated != nullptr ? allocated.get() : inPlace; }
    const NormalisationRange* storage() const noexcept { return allocated != nullptr ? allocated.get() : inPlace; }
    void append (const NormalisationRange& r);
    void removeAt (int index) noexcept;

    int count = 0;
    int capacity = numInPlace;
    NormalisationRange inPlace[numInPlace];
    juce::HeapBlock<NormalisationRange> allocated;
};

} // namespace zevu
