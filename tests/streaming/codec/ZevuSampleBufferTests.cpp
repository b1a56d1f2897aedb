/*
 * Checks the bookkeeping of normalisation ranges and the sample buffer that carries them, in its
 * 16-bit and float forms. A range holds one shift per channel and a half-open span of samples; the
 * stored integers stay scaled up until they are converted or the shifts are baked in. The tests
 * follow ranges through subtraction, merging, copying, conversion and reversal, then call the same
 * operations on empty storage and out-of-range positions, which must yield null pointers or do
 * nothing.
 */
#include "streaming/codec/ZevuSampleBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace zevu;

namespace
{
// Copies the list into a vector so that one comparison covers both the number and the order of the
// entries.
std::vector<NormalisationRange> entries (const NormalisationRanges& r)
{
    std::vector<NormalisationRange> v;

    for (int i = 0; i < r.size(); ++i)
        v.push_back (r[i]);

    return v;
}

// Valid only for buffers created in the 16-bit form, as the cast doesn't check.
int16_t* int16At (ZevuSampleBuffer& b, int channel)
{
    return static_cast<int16_t*> (b.getWritePointer (channel));
}

// A one-channel 16-bit buffer of constant value whose samples [1024, 3072) are scaled by 4.
ZevuSampleBuffer normalisedBuffer (int16_t value)
{
    // The order matters: the map is prepared, then filled, and only then are the ranges built from
    // it. The stored bytes 0, 2, 2, 0 give one shift per 1024 samples, and a shift of 2 means a
    // factor of 4. The samples themselves keep the given value, so 1000 reads as 250 inside the
    // range.
    ZevuSampleBuffer b (false, 1, 4096);
    std::fill (int16At (b, 0), int16At (b, 0) + 4096, value);
    b.prepareNormalisation (0);
    b.getNormalisationMap (0).storeBlockBytes (0, 0x00020200u);
    b.buildNormalisationRanges (0, 4096);
    return b;
}
} // namespace

TEST (NormalisationRanges, SubtractingTrimsSplitsAndRemoves)
{
    struct Case
    {
        const char* name;
        int start, end;
        std::vector<NormalisationRange> expected;
    };

    // Each case starts from one range over [0, 1000) with shifts 3 and 1. The first is special: an
    // empty span empties the whole list instead of leaving it alone. Ends are exclusive, so a span
    // starting at 1000 only touches the range and removes nothing.
    const std::vector<Case> cases{
        { "an empty range clears the list", 0, 0, {} },
        { "a range inside splits it", 100, 200, { { 3, 1, 0, 100 }, { 3, 1, 200, 1000 } } },
        { "a range over its start trims it", -50, 100, { { 3, 1, 100, 1000 } } },
        { "a range over its end trims it", 900, 2000, { { 3, 1, 0, 900 } } },
        { "a range over all of it removes it", 0, 1000, {} },
        { "a range beside it leaves it", 1000, 1200, { { 3, 1, 0, 1000 } } },
    };

    for (const auto& c : cases)
    {
        NormalisationRanges r;
        r.addRange ({ 3, 1, 0, 1000 }, false);
        r.subtractRange (c.start, c.end);
        EXPECT_EQ (entries (r), c.expected) << c.name;
    }
}

TEST (NormalisationRanges, TouchingRangesOfTheSameShiftsMergeAndCopiesMove)
{
    NormalisationRanges r;
    r.addRange ({ 2, 0, 0, 1024 }, true);
    r.addRange ({ 2, 0, 1024, 2048 }, true);
    r.addRange ({ 3, 0, 2048, 3072 }, true);
    // The first two entries touch and have equal shifts, so they become one; the third touches as
    // well but has another shift and stays separate.
    EXPECT_EQ (entries (r), (std::vector<NormalisationRange>{ { 2, 0, 0, 2048 }, { 3, 0, 2048, 3072 } }));

    // Past the in-place capacity the list keeps every entry.
    for (int i = 0; i < 40; ++i)
        r.addRange ({ static_cast<uint8_t> (1 + i % 2), 0, 10000 + 10 * i, 10005 + 10 * i }, true);

    // The 40 added entries alternate between shifts 1 and 2 and leave gaps of five samples, so
    // none can merge: 2 + 40 = 42.
    EXPECT_EQ (r.size(), 42);

    NormalisationRanges copy;
    copy.addRange ({ 5, 5, 0, 10 }, false);
    // Source samples [1000, 2500) land on [5, 1505), so positions move down by 995. The range
    // ending at 2048 becomes [5, 1053), the next is cut off at 1505, and the entry already there
    // is trimmed from [0, 10) to [0, 5).
    copy.copyRanges (r, 1000, 2500, 5, 1505);
    EXPECT_EQ (entries (copy),
               (std::vector<NormalisationRange>{ { 5, 5, 0, 5 }, { 2, 0, 5, 1053 }, { 3, 0, 1053, 1505 } }));
}

TEST (ZevuSampleBuffer, OneChannelBuffersServeBothChannels)
{
    auto b = normalisedBuffer (1000);
    ASSERT_TRUE (b.isOneChannel());
    EXPECT_EQ (b.getReadPointer (1, 10), b.getReadPointer (0, 10));
    EXPECT_EQ (&b.getInt16Array (1), &b.getInt16Array (0));
    EXPECT_EQ (entries (b.getNormalisationRanges()), (std::vector<NormalisationRange>{ { 2, 0, 1024, 3072 } }));

    std::vector<float> left (100), right (100);
    float* channels[]{ left.data(), right.data() };
    // Conversion starts at sample 1000, so output 24 is sample 1024, the first one in the range,
    // and comes out as 1000 / 4.
    b.convertToFloat (channels, 2, 1000, 100);
    EXPECT_FLOAT_EQ (left[0], 1000.0f / 32767.0f);
    EXPECT_FLOAT_EQ (left[24], 250.0f / 32767.0f);
    EXPECT_EQ (right, left);
}

TEST (ZevuSampleBuffer, ReversingANormalisedBufferBakesItsShiftsFirst)
{
    auto b = normalisedBuffer (1001);
    // Ranges refer to positions before the reversal, so the shifts are applied to the samples
    // first and the list is emptied. Sample i moves to 4095 - i; the checks sit on both edges of
    // the old range and just beyond its end.
    b.reverse (0, 4096);

    EXPECT_FALSE (b.hasNormalisationRanges());
    const auto* s = static_cast<const int16_t*> (b.getReadPointer (0));
    EXPECT_EQ (s[0], 1001);
    EXPECT_EQ (s[4095 - 1024], 250) << "1001 / 4, truncated";
    EXPECT_EQ (s[4095 - 3071], 250);
    EXPECT_EQ (s[4095 - 3072], 1001);
}

TEST (ZevuSampleBuffer, ACurvedGainRampTouchesOnlyItsChannel)
{
    for (bool isFloat : { true, false })
    {
        ZevuSampleBuffer b (isFloat, 2, 100);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 100; ++i)
            {
                if (isFloat)
                    static_cast<float*> (b.getWritePointer (c))[i] = 0.5f;
                else
                    int16At (b, c)[i] = 16000;
            }

        b.applyGainRamp (0, 100, 1.0f, 0.0f, 2.0f);

        auto sample = [&] (int c, int i)
        {
            // Dividing by 32000 turns the integer 16000 into 0.5, so both forms share the same
            // expected values.
            return isFloat ? static_cast<const float*> (b.getReadPointer (c))[i]
                           : static_cast<float> (static_cast<const int16_t*> (b.getReadPointer (c))[i]) / 32000.0f;
        };

        EXPECT_NEAR (sample (0, 0), 0.5f, 1.0e-4f);
        EXPECT_NEAR (sample (0, 50), 0.5f * 0.25f, 1.0e-3f) << "(1 - 0.5)^2";
        EXPECT_NEAR (sample (1, 50), 0.5f, 1.0e-4f);
    }
}

TEST (ZevuSampleBuffer, CopiesCarryTheirRangesAndMixedFormsDoNothing)
{
    auto source = normalisedBuffer (800);
    ZevuSampleBuffer destination (false, 1, 2000);
    // Samples [2000, 3500) go to position 100. The source range ends at 3072, so 1072 of them are
    // scaled and the copied range is [100, 1172). The raw 800 is copied without being divided.
    destination.copyFrom (source, 100, 2000, 1500);

    EXPECT_EQ (static_cast<const int16_t*> (destination.getReadPointer (0))[100], 800);
    EXPECT_EQ (entries (destination.getNormalisationRanges()),
               (std::vector<NormalisationRange>{ { 2, 0, 100, 1172 } }));

    ZevuSampleBuffer floats (true, 2, 2000);
    // Copying or adding 16-bit samples into a float buffer is ignored, so it stays silent. The
    // sums below rely on that: 0.25 * 2 gives 0.5 with nothing underneath.
    floats.copyFrom (source, 0, 0, 2000);
    floats.addFrom (source, 0, 2000);
    EXPECT_EQ (floats.getFloatBuffer().getMagnitude (0, 2000), 0.0f);

    // A mono float source adds into both channels.
    ZevuSampleBuffer monoFloats (true, 1, 10);
    static_cast<float*> (monoFloats.getWritePointer (0))[3] = 0.25f;
    floats.addFrom (monoFloats, 0, 10, 2.0f);
    EXPECT_FLOAT_EQ (floats.getFloatBuffer().getSample (0, 3), 0.5f);
    EXPECT_FLOAT_EQ (floats.getFloatBuffer().getSample (1, 3), 0.5f);
}

TEST (ZevuSampleBuffer, EmptyStorageKeepsEveryAccessInside)
{
    // A negative size gives an empty array, and the calls after it ask for 100 samples that don't
    // exist.
    Int16SampleArray failed (-5);
    EXPECT_EQ (failed.size(), 0);
    EXPECT_EQ (failed.getWritePointer (0), nullptr);
    failed.applyGainRamp (100, 0.0f, 1.0f);
    failed.reverse (0, 100);

    Int16SampleArray some (10);
    failed.copyFrom (some, 0, 0, 10);
    some.copyFrom (failed, 0, 0, 10);
    // The second argument is an offset into the array: 10 leaves nothing of ten samples, 4 leaves
    // six.
    EXPECT_EQ (Int16SampleArray::viewOf (some, 10).size(), 0);
    EXPECT_EQ (Int16SampleArray::viewOf (some, 4).size(), 6);
    EXPECT_EQ (some.getSamplePointer (10), nullptr);

    ZevuSampleBuffer empty (false, 2, 0), full (false, 2, 100);
    EXPECT_EQ (empty.getReadPointer (0), nullptr);
    // Channel 2 of two and sample 100 of 100 are each one past the end and give null, not an end
    // pointer.
    EXPECT_EQ (full.getWritePointer (2), nullptr);
    EXPECT_EQ (full.getWritePointer (0, 100), nullptr);
    empty.copyFrom (full, 0, 0, 100);
    full.copyFrom (empty, 0, 0, 100);
    full.addFrom (empty, 0, 100);
    empty.clearRange (0, 100);
    // The span would run to 190 and has to be cut at 100.
    full.clearRange (90, 100);
    empty.applyGainRamp (0, 100, 0.0f, 1.0f, 3.0f);

    // Filled with ones, so that any write by the conversion would show.
    std::vector<float> out (100, 1.0f);
    float* channels[]{ out.data() };
    empty.convertToFloat (channels, 1, 0, 100);
    EXPECT_EQ (out[0], 1.0f) << "nothing to convert";

    ZevuSampleBuffer view (full, 200);
    EXPECT_EQ (view.getNumSamples(), 0);
    EXPECT_EQ (view.getReadPointer (0), nullptr);
}
