/*
 * Turns floats into 16-bit integers, optionally scaling quiet material up by a power of two so
 * that more of its detail survives. getWholeBufferShift finds one shift from the peak of a buffer,
 * while normaliseToInt16 works through 1024-sample pieces and settles the shift of each. Every
 * piece is first converted plainly and then, if a shift applies, converted again from the floats.
 * The shifts go into the map, which the way back to float depends on.
 */
#include "streaming/codec/SampleConversion.h"

#include "streaming/codec/BitCompressors.h"
#include "streaming/codec/Int16SampleArray.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace zevu
{

int getWholeBufferShift (float peak) noexcept
{
    // Silence is treated as -100 dB and so ends up with the largest shift, 8. A peak above 1 gives
    // a negative step count, which is raised to 0.
    const double level = peak > 0.0f ? std::max (-100.0, 20.0 * std::log10 (static_cast<double> (peak))) : -100.0;
    int shift = std::min (static_cast<int> (std::floor (-level / 6.0)), 8);
    shift = std::max (0, shift);

    // 6 dB is a little less than a factor of two: a peak just above a power of two would wrap.
    while (shift > 0 && std::ldexp (static_cast<double> (peak), shift) * 32767.0 > 32767.0)
        --shift;

    return shift;
}

int getWholeBufferShift (const float* samples, int count) noexcept
{
    float peak = 0.0f;

    // An infinite sample would otherwise become the peak and spoil the level for the whole buffer.
    for (int i = 0; i < count; ++i)
        if (std::isfinite (samples[i]))
            peak = std::max (peak, std::abs (samples[i]));

    return getWholeBufferShift (peak);
}

namespace
{
// x 32767, limited to +-32767 and rounded to the nearest integer, as the toolkit's 16-bit
// converter does; a NaN becomes 0.
void convertPlain (const float* source, int16_t* destination, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const double x = static_cast<double> (source[i]);
        // The NaN test has to come first, because a NaN passes through jlimit unchanged.
        destination[i] = std::isnan (x)
                             ? int16_t (0)
                             : static_cast<int16_t> (juce::roundToInt (juce::jlimit (-32767.0, 32767.0, 32767.0 * x)));
    }
}

// Truncation toward zero of 2^shift x sample x 32767, for pieces whose peak leaves that room.
void convertScaled (const float* source, int16_t* destination, int count, int shift) noexcept
{
    const double scale = std::ldexp (32767.0, shift);

    for (int i = 0; i < count; ++i)
    {
        // With shift 3, a sample of 0.1 becomes 26213, against 3277 from the plain conversion.
        const double x = std::isfinite (source[i]) ? static_cast<double> (source[i]) : 0.0;
        destination[i] = static_cast<int16_t> (std::clamp (std::trunc (x * scale), -32767.0, 32767.0));
    }
}
} // namespace

void normaliseToInt16 (const float* source, int16_t* destination, int count, NormalisationMap& map, int mode,
                       int threshold, int wholeBufferShift) noexcept
{
    constexpr int piece = NormalisationMap::samplesPerEntry;

    // Mode 0 does not switch an active map off, but it does overwrite the entries with 0.
    if (mode != NoNormalisation)
        map.setActive (true);

    for (int start = 0, entry = 0; start < count; start += piece, ++entry)
    {
        const int n = std::min (piece, count - start);
        const auto* s = source + start;
        auto* d = destination + start;
        int shift = 0;

        convertPlain (s, d, n);

        if (mode == PerQuarterBlockNormalisation)
        {
            // The bits are counted on the plainly converted integers, so convertPlain must run
            // first. With threshold 4, a piece needing 10 bits gets shift 6, while one needing 13
            // has only 3 bits spare and stays unscaled.
            const int k = getBitsNeeded (d, n);

            if (k == 0)
            {
                std::fill (d, d + n, int16_t (0));
            }
            else
            {
                const int headroom = std::min (16 - k, 8);
                shift = headroom >= threshold ? headroom : 0;
            }
        }
        else if (mode == WholeBufferNormalisation)
        {
            shift = wholeBufferShift >= threshold ? wholeBufferShift : 0;
        }

        if (shift > 0)
            convertScaled (s, d, n, shift);

        // setShift ignores entries the map has no room for. A scaled piece would then have no
        // shift to undo it, so the map must be sized for count beforehand.
        map.setShift (entry, static_cast<uint8_t> (shift));
    }
}

} // namespace zevu
