/*
 * Holds a channel of 16-bit samples together with the shifts needed to bring them back to floats
 * at their true level. normaliseFrom fills the samples and the map in one pass, and toFloat reads
 * both, dividing each 1024-sample stretch by its power of two. resizeMap has to run before a
 * conversion, because a shift for an entry outside the map is dropped. Samples sit in an owned
 * heap block or in memory that belongs to someone else, and data() picks between them. Gain,
 * reversal and copying change samples alone and leave the map as it was.
 */
#include "streaming/codec/Int16SampleArray.h"

#include "streaming/codec/BitCompressors.h"
#include "streaming/codec/SampleConversion.h"

#include <algorithm>
#include <cstring>

namespace zevu
{

// NormalisationMap --------------------------------------------------------------------------------

NormalisationMap::NormalisationMap (NormalisationMap&& other) noexcept
{
    *this = std::move (other);
}

NormalisationMap& NormalisationMap::operator= (NormalisationMap&& other) noexcept
{
    if (this != &other)
    {
        threshold = other.threshold;
        mode = other.mode;
        offset = other.offset;
        std::memcpy (inPlace, other.inPlace, sizeof (inPlace));
        // Block and count are swapped together, so the other map leaves with this one's old block
        // and a count that still matches it.
        allocated.swapWith (other.allocated);
        std::swap (numAllocated, other.numAllocated);
        active = other.active;
    }

    return *this;
}

void NormalisationMap::setMode (uint8_t newMode, uint8_t newThreshold) noexcept
{
    mode = newMode;
    threshold = newThreshold;
}

void NormalisationMap::setMapOffset (int startSample) noexcept
{
    // Only the place inside a 4096-sample block is kept: 5000 becomes 904. A negative start counts
    // as 0.
    offset = std::max (0, startSample) % 4096;
}

void NormalisationMap::resizeMap (int numSamples)
{
    active = numSamples > 0;

    if (numSamples > numInPlaceEntries * samplesPerEntry)
    {
        // Whole entries plus four spare: 20000 samples give 19 + 4 = 23 entries. Up to 16384
        // samples the 16 in-place entries are used instead.
        const int needed = (numSamples >> 10) + 4;

        // A block of the right size is kept with its old shifts; a new one starts zeroed. If the
        // allocation fails, the map falls back to the in-place entries.
        if (needed != numAllocated || allocated == nullptr)
        {
            allocated.calloc (static_cast<size_t> (needed));
            numAllocated = allocated != nullptr ? needed : 0;
        }
    }
    else
    {
        allocated.free();
        numAllocated = 0;
    }
}

int NormalisationMap::getNumEntries() const noexcept
{
    return allocated != nullptr ? numAllocated : numInPlaceEntries;
}

uint8_t NormalisationMap::getShift (int entryIndex) const noexcept
{
    if (!active || entryIndex < 0 || entryIndex >= getNumEntries())
        return 0;

    return getEntries()[entryIndex];
}

void NormalisationMap::setShift (int entryIndex, uint8_t shift) noexcept
{
    // Storing a shift does not activate the map. While it is inactive, getShift still answers 0
    // for this entry.
    if (entryIndex >= 0 && entryIndex < getNumEntries())
        getEntries()[entryIndex] = std::min<uint8_t> (shift, maxShift);
}

void NormalisationMap::storeBlockBytes (int position, uint32_t word) noexcept
{
    // Four shifts of at most 15 never reach the sign bit, so a word holding a real shift is
    // positive here and turns the map on. A zero word leaves the flag alone.
    if (static_cast<int32_t> (word) > 0)
        active = true;

    const int first = position / samplesPerEntry;

    // Four entries or none are written. The flag set above stays set even when the bytes do not
    // fit.
    if (first < 0 || first + 3 >= getNumEntries())
        return;

    // The word 0x00000304 stores the shifts 4, 3, 0, 0 in ascending entries. Larger bytes are cut
    // to 15.
    for (int i = 0; i < 4; ++i)
        getEntries()[first + i] = static_cast<uint8_t> (std::min<uint32_t> ((word >> (8 * i)) & 0xff, maxShift));
}

void NormalisationMap::copyMapBytes (const NormalisationMap& other, int sourcePosition, int destinationPosition,
                                     int count) noexcept
{
    const int source = sourcePosition / samplesPerEntry;
    const int destination = destinationPosition / samplesPerEntry;
    // The extra entry covers a partly used last one: 1500 samples copy two entries. Only shifts
    // are copied, so the caller has to activate this map itself.
    const int numEntries = count / samplesPerEntry + 1;

    for (int i = 0; i < numEntries; ++i)
    {
        const int s = source + i, d = destination + i;

        if (s < 0 || s >= other.getNumEntries() || d < 0 || d >= getNumEntries())
            break;

        getEntries()[d] = other.getEntries()[s];
    }
}

void NormalisationMap::normaliseFrom (const float* source, int16_t* destination, int count) noexcept
{
    // The map hands itself over to be filled. The whole-buffer shift is measured in every mode,
    // though only WholeBufferNormalisation uses it.
    normaliseToInt16 (source, destination, count, *this, mode, threshold, getWholeBufferShift (source, count));
}

void NormalisationMap::toFloat (float* destination, const int16_t* source, int bufferPosition, int count) const noexcept
{
    constexpr float scale = 1.0f / 32767.0f;

    if (!active)
    {
        for (int i = 0; i < count; ++i)
            destination[i] = static_cast<float> (source[i]) * scale;

        return;
    }

    int done = 0;

    while (done < count)
    {
        // Pieces end where a map entry ends, not every 1024 samples of the buffer. With offset
        // 1000 and bufferPosition 0, a read of 100 samples splits into 24 from entry 0 and 76 from
        // entry 1. A shift of 3 divides its piece by 8.
        const int mapPosition = bufferPosition + done + offset;
        const int pieceEnd = (mapPosition / samplesPerEntry + 1) * samplesPerEntry;
        const int n = std::min (count - done, pieceEnd - mapPosition);
        const auto shift = getShift (mapPosition / samplesPerEntry);
        const float pieceScale = shift != 0 ? scale / static_cast<float> (1 << shift) : scale;

        for (int i = 0; i < n; ++i)
            destination[done + i] = static_cast<float> (source[done + i]) * pieceScale;

        done += n;
    }
}

// Int16SampleArray --------------------------------------------------------------------------------

Int16SampleArray::Int16SampleArray (int size)
{
    if (size > 0)
    {
        owned.calloc (static_cast<size_t> (size));
        numSamples = owned != nullptr ? size : 0;
    }
}

// A null pointer forces the size to 0, so the size alone tells whether there are samples to touch.
Int16SampleArray::Int16SampleArray (int16_t* externalData, int size) noexcept
    : numSamples (externalData != nullptr ? std::max (0, size) : 0), viewFlag (true), external (externalData)
{
}

Int16SampleArray Int16SampleArray::viewOf (const Int16SampleArray& other) noexcept
{
    // The view shares the samples but starts with a fresh, inactive map. Writing through it
    // changes the other array, even though that is passed as const.
    return Int16SampleArray (other.data(), other.numSamples);
}

Int16SampleArray Int16SampleArray::viewOf (const Int16SampleArray& other, int startIndex) noexcept
{
    if (startIndex < 0 || startIndex >= other.numSamples)
    {
        Int16SampleArray empty;
        empty.viewFlag = true;
        return empty;
    }

    return Int16SampleArray (other.data() + startIndex, other.numSamples - startIndex);
}

Int16SampleArray::Int16SampleArray (Int16SampleArray&& other) noexcept
{
    *this = std::move (other);
}

Int16SampleArray& Int16SampleArray::operator= (Int16SampleArray&& other) noexcept
{
    if (this != &other)
    {
        // The samples change owner without moving in memory, so views on the other array's block
        // stay valid. Views on this array's old block do not, because that block is freed on the
        // next line.
        owned.swapWith (other.owned);
        other.owned.free();
        external = other.external;
        numSamples = other.numSamples;
        viewFlag = other.viewFlag;
        map = std::move (other.map);
        other.external = nullptr;
        other.numSamples = 0;
    }

    return *this;
}

const int16_t* Int16SampleArray::getSamplePointer (int index) const noexcept
{
    return index >= 0 && index < numSamples ? data() + index : nullptr;
}

int16_t* Int16SampleArray::getWritePointer (int index) noexcept
{
    return index >= 0 && index < numSamples ? data() + index : nullptr;
}

void Int16SampleArray::applyGainRamp (int count, float startGain, float endGain) noexcept
{
    const int n = std::min (count, numSamples);

    if (n <= 0)
        return;

    auto* d = data();
    // The slope follows the requested count, not the samples present. From 0 to 1 over 5 samples
    // the gains are 0, 0.25, 0.5, 0.75, 1; an array of 3 stops at 0.5. A count of 1 applies
    // startGain alone and avoids dividing by zero.
    const float step = count > 1 ? (endGain - startGain) / static_cast<float> (count - 1) : 0.0f;
    float gain = startGain;

    for (int i = 0; i < n; ++i)
    {
        // Limiting before the cast keeps a gain above 1 from overflowing 16 bits. The fraction is
        // dropped, not rounded.
        d[i] = static_cast<int16_t> (juce::jlimit (-32767.0f, 32767.0f, static_cast<float> (d[i]) * gain));
        gain += step;
    }
}

void Int16SampleArray::reverse (int start, int count) noexcept
{
    start = std::max (0, start);
    // A start beyond the end makes count negative, and the test below then leaves the samples
    // alone.
    count = std::min (count, numSamples - start);

    if (count > 1)
        std::reverse (data() + start, data() + start + count);
}

void Int16SampleArray::copyFrom (const Int16SampleArray& other, int sourceIndex, int destinationIndex,
                                 int count) noexcept
{
    if (sourceIndex < 0 || destinationIndex < 0)
        return;

    count = std::min ({ count, other.numSamples - sourceIndex, numSamples - destinationIndex });

    // memmove, because two views may overlap in the same memory. The shifts do not travel along;
    // copyMapBytes moves those.
    if (count > 0)
        std::memmove (data() + destinationIndex, other.data() + sourceIndex,
                      sizeof (int16_t) * static_cast<size_t> (count));
}

int Int16SampleArray::getBitsNeeded() const noexcept
{
    return zevu::getBitsNeeded (data(), numSamples);
}

int Int16SampleArray::getBitsNeededForDifference (int n) const noexcept
{
    // Half the array at most, so the second group never reads past the end. The differences go
    // through a small stack buffer, which avoids allocating, and the widest piece decides the
    // result.
    n = std::min (n, numSamples / 2);
    int bits = 0;
    const auto* d = data();
    int16_t piece[256];

    for (int start = 0; start < n; start += 256)
    {
        const int m = std::min (256, n - start);

        for (int i = 0; i < m; ++i)
            piece[i] = static_cast<int16_t> (d[start + i] - d[n + start + i]);

        bits = std::max (bits, zevu::getBitsNeeded (piece, m));
    }

    return bits;
}

} // namespace zevu
