/*
 * Holds samples as floats or as 16-bit integers and copies, mixes, reverses and converts them,
 * with floatingPoint deciding which storage an operation touches. For 16-bit data,
 * prepareNormalisation comes before decoding, buildNormalisationRanges follows once the shift maps
 * are filled, and convertToFloat then applies the resulting ranges to the floats. The ranges are
 * positions in this buffer, so code that moves or overwrites samples must also move, cut or
 * flatten them. Requests are clamped against size, so one that runs past the end is shortened, not
 * refused.
 */
#include "streaming/codec/ZevuSampleBuffer.h"

#include <algorithm>
#include <cmath>

namespace zevu
{

ZevuSampleBuffer::ZevuSampleBuffer (bool isFloat, int channels, int numSamples) : floatingPoint (isFloat)
{
    // setSize branches on floatingPoint, so the flag has to be set in the initialiser list before
    // this call.
    setSize (channels, numSamples);
}

// Keeps only the pointers and leaves floatBuffer empty, so a later setSize to a non-empty size
// moves the view onto storage of its own.
ZevuSampleBuffer::ZevuSampleBuffer (float** channels, int channelCount, int numSamples)
    : numChannels (juce::jlimit (0, 2, channelCount)), size (std::max (0, numSamples))
{
    for (int c = 0; c < numChannels; ++c)
        floatChannels[c] = channels[c];
}

ZevuSampleBuffer::ZevuSampleBuffer (int16_t** channels, int channelCount, int numSamples)
    : oneChannel (channelCount == 1), numChannels (juce::jlimit (0, 2, channelCount)), size (std::max (0, numSamples)),
      floatingPoint (false)
{
    if (numChannels > 0)
        channel0 = Int16SampleArray (channels[0], size);

    if (numChannels > 1)
        channel1 = Int16SampleArray (channels[1], size);
}

// The parent's ranges are not taken over. Ranges built on the view count from the view's own start
// and return to the parent through addNormalisationRanges.
ZevuSampleBuffer::ZevuSampleBuffer (ZevuSampleBuffer& other, int startIndex) : floatingPoint (false)
{
    // Leaving here keeps zero channels and zero samples, but the view still counts as a 16-bit
    // buffer.
    if (other.floatingPoint)
        return;

    oneChannel = other.oneChannel;
    numChannels = other.numChannels;
    // A view from sample 300 of a 1000-sample buffer has 700 samples; a start past the end gives
    // 0, not a negative size.
    size = std::max (0, other.size - std::max (0, startIndex));
    channel0 = Int16SampleArray::viewOf (other.channel0, startIndex);

    if (numChannels > 1)
        channel1 = Int16SampleArray::viewOf (other.channel1, startIndex);

    // A view whose data could not be had holds nothing.
    if (channel0.size() < size)
        size = channel0.size();
}

void ZevuSampleBuffer::setSize (int newNumChannels, int newNumSamples)
{
    newNumChannels = juce::jlimit (0, 2, newNumChannels);
    newNumSamples = std::max (0, newNumSamples);

    if (floatingPoint)
    {
        // The comparison is with floatBuffer and not with size, because a view on caller memory
        // has a size but no storage here. An unchanged size keeps the old samples; a changed one
        // discards them and starts zeroed.
        if (newNumChannels != floatBuffer.getNumChannels() || newNumSamples != floatBuffer.getNumSamples())
            floatBuffer.setSize (newNumChannels, newNumSamples, false, true);

        // Resizing can move the memory, so the pointers are fetched again. The unused entry
        // becomes null, which is how floatChannel reports a channel that isn't there.
        for (int c = 0; c < 2; ++c)
            floatChannels[c] = c < newNumChannels ? floatBuffer.getWritePointer (c) : nullptr;

        numChannels = newNumChannels;
        size = newNumSamples;
        return;
    }

    // Unlike the float branch, this replaces the storage even when the size stays the same, so the
    // old samples are lost on every call.
    channel0 = Int16SampleArray (newNumChannels > 0 ? newNumSamples : 0);
    channel1 = Int16SampleArray (newNumChannels > 1 ? newNumSamples : 0);
    oneChannel = newNumChannels == 1;
    numChannels = newNumChannels;

    // A failed allocation leaves the buffer empty rather than larger than its storage.
    size = newNumChannels > 0 ? std::min (newNumSamples, channel0.size()) : newNumSamples;

    if (newNumChannels > 1)
        size = std::min (size, channel1.size());

    ranges.clear();
}

void ZevuSampleBuffer::ensureSize (int numSamples)
{
    // Only grows: asking for 100 samples of a 512-sample buffer changes nothing. Growing does not
    // preserve the contents, and the whole buffer is silent afterwards.
    if (size < numSamples)
    {
        setSize (numChannels, numSamples);
        clear();
    }
}

void ZevuSampleBuffer::ensureSize (int numSamples, double ratio)
{
    // Rounds to the nearest integer, so 512 samples at 1.5 give 768, but 100 at 1.004 give 100. A
    // caller that needs the rounded-up length has to ask for more.
    ensureSize (juce::roundToInt (numSamples * ratio));
}

void ZevuSampleBuffer::clear() noexcept
{
    if (floatingPoint)
    {
        for (int c = 0; c < numChannels; ++c)
            if (auto* p = floatChannel (c))
                juce::FloatVectorOperations::clear (p, size);
    }
    else
    {
        // Fills by each array's own length, which is 0 for a channel without storage, rather than
        // by size.
        for (auto* a : { &channel0, &channel1 })
            if (auto* p = a->getWritePointer (0))
                std::fill (p, p + a->size(), int16_t (0));
    }

    // Ranges left behind would scale down whatever is written here next.
    ranges.clear();
}

// Shortens a count to what lies between start and the end: start 8 and count 5 in 10 samples give
// 2. A start outside the buffer gives 0, while a negative count passes through, so callers test
// for count <= 0.
int ZevuSampleBuffer::clampCount (int start, int count) const noexcept
{
    if (start < 0 || start >= size)
        return 0;

    return std::min (count, size - start);
}

void ZevuSampleBuffer::clearRange (int start, int count)
{
    count = clampCount (start, count);

    if (count <= 0)
        return;

    if (floatingPoint)
    {
        for (int c = 0; c < numChannels; ++c)
            if (auto* p = floatChannel (c))
                juce::FloatVectorOperations::clear (p + start, count);
    }
    else
    {
        for (auto* a : { &channel0, &channel1 })
            if (auto* p = a->getWritePointer (start))
                std::fill (p, p + std::min (count, a->size() - start), int16_t (0));
    }

    // Only the cleared stretch loses its scaling; ranges on either side still apply to their
    // samples.
    ranges.subtractRange (start, start + count);
}

const void* ZevuSampleBuffer::getReadPointer (int channel, int index) const noexcept
{
    if (index < 0 || index >= size || numChannels == 0)
        return nullptr;

    if (floatingPoint)
    {
        // Wraps the channel number so that a mono buffer serves both sides: channel 1 of one
        // channel is 1 % 1 = 0. Writing is stricter and gives null for a channel that doesn't
        // exist.
        const auto* p = floatChannel (std::abs (channel) % numChannels);
        return p != nullptr ? p + index : nullptr;
    }

    const bool second = channel == 1 && numChannels == 2 && !oneChannel;
    return (second ? channel1 : channel0).getSamplePointer (index);
}

void* ZevuSampleBuffer::getWritePointer (int channel, int index) noexcept
{
    if (index < 0 || index >= size || channel < 0 || channel >= numChannels)
        return nullptr;

    if (floatingPoint)
    {
        auto* p = floatChannel (channel);
        return p != nullptr ? p + index : nullptr;
    }

    // oneChannel is not consulted here, so with two channels a write to channel 1 reaches channel1
    // even while reads of it are directed to channel0.
    return (channel == 1 && numChannels == 2 ? channel1 : channel0).getWritePointer (index);
}

Int16SampleArray& ZevuSampleBuffer::getInt16Array (int channel) noexcept
{
    return channel == 1 && numChannels == 2 && !oneChannel ? channel1 : channel0;
}

const Int16SampleArray& ZevuSampleBuffer::getInt16Array (int channel) const noexcept
{
    return channel == 1 && numChannels == 2 && !oneChannel ? channel1 : channel0;
}

void ZevuSampleBuffer::addFrom (const ZevuSampleBuffer& other, int sourceStart, int count, float gain) noexcept
{
    if (floatingPoint != other.floatingPoint || numChannels == 0 || other.numChannels == 0)
        return;

    // The source limits the count from sourceStart on, and this buffer limits it by its full size,
    // since writing begins at sample 0.
    count = std::min (other.clampCount (sourceStart, count), size);

    if (count <= 0)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        // A source with one channel, or one marked oneChannel, feeds its channel 0 into every
        // channel here.
        const int sourceChannel = other.numChannels > 1 && !other.oneChannel ? c : 0;

        if (floatingPoint)
        {
            auto* d = floatChannel (c);
            const auto* s = other.floatChannel (sourceChannel);

            if (d != nullptr && s != nullptr)
                juce::FloatVectorOperations::addWithMultiply (d, s + sourceStart, gain, count);
        }
        else
        {
            auto* d = static_cast<int16_t*> (getWritePointer (c, 0));
            const auto* s = other.getInt16Array (sourceChannel).getSamplePointer (sourceStart);

            if (d == nullptr || s == nullptr)
                continue;

            // The sum is narrowed to its low 16 bits, so it wraps instead of stopping at the
            // limits: 30000 + 10000 is stored as -25536.
            for (int i = 0; i < count; ++i)
                d[i] = static_cast<int16_t> (static_cast<uint16_t> (d[i]) + static_cast<uint16_t> (s[i]));
        }
    }
}

void ZevuSampleBuffer::copyFrom (const ZevuSampleBuffer& other, int destinationStart, int sourceStart, int count)
{
    if (floatingPoint != other.floatingPoint || numChannels == 0 || other.numChannels == 0)
        return;

    // Both ends limit the copy: 30 samples sent to position 90 of a 100-sample buffer become 10,
    // however much the source holds.
    count = std::min (other.clampCount (sourceStart, count), clampCount (destinationStart, count));

    if (count <= 0)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        const int sourceChannel = c == 1 && other.numChannels > 1 && !other.oneChannel ? 1 : 0;

        if (floatingPoint)
        {
            auto* d = floatChannel (c);
            const auto* s = other.floatChannel (sourceChannel);

            if (d != nullptr && s != nullptr)
                juce::FloatVectorOperations::copy (d + destinationStart, s + sourceStart, count);
        }
        else
            (c == 1 ? channel1 : channel0)
                .copyFrom (other.getInt16Array (sourceChannel), sourceStart, destinationStart, count);
    }

    // The 16-bit values are copied unscaled, so their ranges must travel with them, shifted from
    // source to destination positions. Without them the copied passage would convert too loud.
    if (!floatingPoint)
        ranges.copyRanges (other.ranges, sourceStart, sourceStart + count, destinationStart, destinationStart + count);
}

void ZevuSampleBuffer::addNormalisationRanges (const ZevuSampleBuffer& view, int offset)
{
    // Old ranges under the view go first, so a stretch that is decoded again is not scaled twice.
    if (offset == 0 && view.size == size)
        ranges.clear();
    else if (view.size > 0)
        ranges.subtractRange (offset, offset + view.size);

    for (int i = 0; i < view.ranges.size(); ++i)
    {
        // The view counts from its own start: its range [10, 20) at offset 4096 becomes [4106,
        // 4116) here.
        auto r = view.ranges[i];
        r.start += offset;
        r.end += offset;
        ranges.addRange (r, true);
    }
}

void ZevuSampleBuffer::prepareNormalisation (int startSample)
{
    // Float buffers keep maps too: a decode into floats scales by them as it copies.
    for (int c = 0; c < numChannels; ++c)
    {
        auto& map = (c == 0 ? channel0 : channel1).getMap();
        map.setMapOffset (startSample);
        // The map also has to cover the samples between its first entry's start and this buffer's
        // start, so the offset is added to the size. It is read back from the map, which must
        // therefore be given its offset first.
        map.resizeMap (map.getOffset() + size);
    }

    if (floatingPoint)
        return;

    // A buffer that starts and ends inside map entries touches at most two entries more than it
    // holds whole, and each can yield one range. With 20 whole entries the request is 23, which
    // covers the worst case.
    const int blocks = size / NormalisationMap::samplesPerEntry;
    ranges.ensureCapacity (blocks < 14 ? NormalisationRanges::numInPlace : blocks + 3);
}

void ZevuSampleBuffer::buildNormalisationRanges (int start, int end)
{
    if (floatingPoint)
        return;

    // Makes reverse flatten the scaling first; it is set even when no range comes out.
    normalised = true;

    const auto& map0 = channel0.getMap();
    const auto& map1 = oneChannel || numChannels < 2 ? map0 : channel1.getMap();
    const int n = std::min (end - start, size);
    const int offset = map0.getOffset();

    auto flush = [&] (int runStart, int runEnd, uint8_t s0, uint8_t s1)
    {
        NormalisationRange r{ s0, oneChannel ? uint8_t (0) : s1, std::max (runStart, start), std::min (runEnd, end) };

        if (r.start < r.end && r.hasShift())
            ranges.addRange (r, true);
    };

    int position = 0, runStart = 0;
    uint8_t run0 = 0, run1 = 0;

    while (position < n)
    {
        const int mapPosition = position + offset;
        const int entry = mapPosition / NormalisationMap::samplesPerEntry;
        // Advances to the next map entry boundary or to the end. If the buffer starts 100 samples
        // into an entry, the first step is 100 samples shorter than an entry and later steps are
        // aligned.
        const int step = std::min (n - position, (entry + 1) * NormalisationMap::samplesPerEntry - mapPosition);
        const auto s0 = map0.getShift (entry);
        const auto s1 = map1.getShift (entry);

        // Neighbouring entries with equal shifts grow one run, so ranges stay few. The position
        // test makes the first entry open a run even when its shifts equal the initial zeros.
        const bool same = position > 0 && s0 == run0 && (oneChannel || s1 == run1);

        if (!same)
        {
            if (position > 0)
                flush (runStart, position, run0, run1);

            runStart = position;
            run0 = s0;
            run1 = s1;
        }

        position += step;
    }

    // The loop writes a run out only when the next one begins, so the last is still pending here.
    if (n > 0)
        flush (runStart, n, run0, run1);

    ranges.removeUnshifted();
}

void ZevuSampleBuffer::clearNormalisationRanges (int start, int end)
{
    if (start == 0 && end == size)
        ranges.clear();
    else if (start < end)
        ranges.subtractRange (start, end);
}

// destinations[0] must point to at least the clamped count of floats; a null second destination is
// skipped. Samples the storage can't supply come out as silence.
void ZevuSampleBuffer::convertToFloat (float* const* destinations, int numDestinationChannels, int start,
                                       int count) const noexcept
{
    count = clampCount (start, count);

    if (floatingPoint || count <= 0 || numDestinationChannels <= 0 || destinations == nullptr)
        return;

    constexpr float scale = 1.0f / 32767.0f;

    auto convert = [&] (const Int16SampleArray& a, float* d)
    {
        const auto* s = a.getSamplePointer (start);

        if (s == nullptr)
        {
            juce::FloatVectorOperations::clear (d, count);
            return;
        }

        const int n = std::min (count, a.size() - start);

        for (int i = 0; i < n; ++i)
            d[i] = static_cast<float> (s[i]) * scale;

        if (n < count)
            juce::FloatVectorOperations::clear (d + n, count - n);
    };

    auto* d0 = destinations[0];
    auto* d1 = numDestinationChannels > 1 ? destinations[1] : nullptr;

    convert (channel0, d0);

    if (oneChannel)
    {
        // Scaling comes before the copy, so both outputs match and the ranges are applied once.
        ranges.applyToFloat (d0, nullptr, start, start + count);

        if (d1 != nullptr)
            juce::FloatVectorOperations::copy (d1, d0, count);

        return;
    }

    if (d1 != nullptr)
        convert (numChannels > 1 ? channel1 : channel0, d1);

    ranges.applyToFloat (d0, d1, start, start + count);
}

void ZevuSampleBuffer::flattenNormalisation (bool intoOwnFloatStorage)
{
    if (floatingPoint || size == 0)
        return;

    if (intoOwnFloatStorage)
    {
        // Must run before the division below: convertToFloat applies the ranges itself, and on
        // already divided samples the scaling would count twice.
        floatBuffer.setSize (numChannels, size);
        convertToFloat (floatBuffer.getArrayOfWritePointers(), numChannels, 0, size);
    }

    // Done on the 16-bit values: the scaled-down value truncated toward zero, exactly what
    // 32767 x the float would give without the float's rounding error.
    for (int i = 0; i < ranges.size(); ++i)
    {
        const auto& r = ranges[i];
        const int a = std::max (0, r.start), b = std::min (size, r.end);

        for (int c = 0; c < (oneChannel ? 1 : numChannels); ++c)
        {
            const int shift = c == 0 ? r.shift0 : r.shift1;
            auto* p = (c == 0 ? channel0 : channel1).getWritePointer (a);

            if (shift == 0 || p == nullptr)
                continue;

            // Division truncates toward zero where a right shift would round down: with shift 2,
            // -5 / 4 gives -1, but -5 >> 2 gives -2.
            const int divisor = 1 << shift;

            for (int k = 0; k < b - a; ++k)
                p[k] = static_cast<int16_t> (p[k] / divisor);
        }
    }

    ranges.clear();
}

void ZevuSampleBuffer::reverse (int start, int count)
{
    // Ranges are tied to positions and are not mirrored with the samples, so they are baked in
    // first. This affects the whole buffer, even when only part of it is reversed.
    if (normalised)
        flattenNormalisation (false);

    count = clampCount (start, count);

    if (count <= 1)
        return;

    if (floatingPoint)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            if (auto* p = floatChannel (c))
                std::reverse (p + start, p + start + count);
        }

        return;
    }

    channel0.reverse (start, count);
    channel1.reverse (start, count);
}

void ZevuSampleBuffer::applyGainRamp (int channel, int count, float startGain, float endGain, float exponent) noexcept
{
    count = std::min (count, size);

    if (count <= 0 || channel < 0 || channel >= numChannels)
        return;

    if (exponent == 1.0f)
    {
        if (floatingPoint)
        {
            if (auto* p = floatChannel (channel))
            {
                // Dividing by count leaves the last sample one step short of endGain: 0 to 1 over
                // 4 samples gives 0, 0.25, 0.5 and 0.75. A following ramp can then begin at
                // endGain without repeating a value.
                const float step = (endGain - startGain) / static_cast<float> (count);
                float gain = startGain;

                for (int i = 0; i < count; ++i, gain += step)
                    p[i] *= gain;
            }
        }
        else
            (channel == 1 ? channel1 : channel0).applyGainRamp (count, startGain, endGain);

        return;
    }

    auto gainAt = [&] (int i)
    {
        const float g = startGain + (static_cast<float> (i) / static_cast<float> (count)) * (endGain - startGain);
        // A negative base with a fractional exponent would give NaN, hence the floor at 0. With
        // exponent 2, a ramp from 0 to 1 over 4 samples gives 0, 0.0625, 0.25 and 0.5625.
        return std::pow (std::max (0.0f, g), exponent);
    };

    if (floatingPoint)
    {
        if (auto* p = floatChannel (channel))
            for (int i = 0; i < count; ++i)
                p[i] *= gainAt (i);
    }
    else if (auto* p = (channel == 1 ? channel1 : channel0).getWritePointer (0))
    {
        const int n = std::min (count, (channel == 1 ? channel1 : channel0).size());

        // Limited before the cast, because converting a float outside the int16_t range is
        // undefined.
        for (int i = 0; i < n; ++i)
            p[i] = static_cast<int16_t> (juce::jlimit (-32767.0f, 32767.0f, static_cast<float> (p[i]) * gainAt (i)));
    }
}

} // namespace zevu
