/*
 * Feeds impulses and ramps through a delay line that crossfades between two read positions when
 * its delay changes. Impulses show where a sample comes out, and ramps show how the old and new
 * positions are weighted during a fade. A request made during a fade is held until that fade ends,
 * so several tests count samples exactly.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/math/CrossfadeDelayLine.h"

namespace vezu
{
namespace
{

// With the default offset the values start at 1, so an input sample cannot be mistaken for the
// silence the line starts with.
std::vector<float> ramp (int length, float offset = 1.0f)
{
    std::vector<float> v (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        v[static_cast<size_t> (i)] = offset + static_cast<float> (i);
    return v;
}

/** Index of the first non-zero sample, -1 when none. */
int firstNonZero (const std::vector<float>& v)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return static_cast<int> (i);
    return -1;
}

// 1000 is rounded up to 1024, and 0 still gives two slots. One slot holds the current sample,
// which a delay of 0 reads, so the longest delay is the capacity minus 1.
TEST (CrossfadeDelayLine, CapacityIsAPowerOfTwoAndTheLongestDelayOneLess)
{
    EXPECT_EQ (CrossfadeDelayLine (16384).getCapacity(), 16384);
    EXPECT_EQ (CrossfadeDelayLine (16384).getMaxDelaySamples(), 16383);
    EXPECT_EQ (CrossfadeDelayLine (1000).getCapacity(), 1024);
    EXPECT_EQ (CrossfadeDelayLine (0).getCapacity(), 2);
}

TEST (CrossfadeDelayLine, AnImpulseComesOutAfterTheClampedDelay)
{
    struct Case
    {
        int requested;
        int expected;
    };

    for (const Case c :
         { Case{ 0, 0 }, Case{ 1, 1 }, Case{ 480, 480 }, Case{ 16383, 16383 }, Case{ 20000, 16383 }, Case{ -7, 0 } })
    {
        CrossfadeDelayLine line (16384);
        // With a fade, part of the impulse would also come out at the old delay of 0.
        line.setFadeLength (0);
        line.setDelayTimeSamples (c.requested);

        // Longer than the capacity, so the longest delay of 16383 still comes out inside the
        // block.
        std::vector<float> block (20000, 0.0f);
        block[0] = 1.0f;
        line.processBlock (block.data(), static_cast<int> (block.size()));

        EXPECT_EQ (line.getDelaySamples(), c.expected) << c.requested;
        EXPECT_EQ (firstNonZero (block), c.expected) << c.requested;
        EXPECT_EQ (block[static_cast<size_t> (c.expected)], 1.0f) << c.requested;
    }
}

TEST (CrossfadeDelayLine, SecondsAreConvertedAtTheSampleRate)
{
    struct Case
    {
        double rate;
        double seconds;
        int samples;
    };

    // 48000 * 0.001 = 48 samples. 44100 samples and infinity are clamped to the longest delay; a
    // negative time and NaN give 0.
    for (const Case c :
         { Case{ 48000.0, 0.001, 48 }, Case{ 44100.0, 0.01, 441 }, Case{ 44100.0, 1.0, 16383 },
           Case{ 48000.0, -1.0, 0 }, Case{ 48000.0, INFINITY, 16383 }, Case{ 48000.0, std::nan (""), 0 } })
    {
        CrossfadeDelayLine line (16384);
        line.setSampleRate (c.rate);
        line.setDelayTimeSeconds (c.seconds);

        float x = 0.0f;
        line.processBlock (&x, 1);
        EXPECT_EQ (line.getDelaySamples(), c.samples) << c.rate << " " << c.seconds;
    }
}

TEST (CrossfadeDelayLine, ADelayChangeFadesLinearlyFromTheOldToTheNewReadPosition)
{
    constexpr int fade = 8;
    constexpr int newDelay = 4;

    CrossfadeDelayLine line (64);
    line.setFadeLength (fade);

    auto input = ramp (32);
    // Processing is in place, so the untouched input is kept for working out the expected values.
    auto output = input;

    line.setDelayTimeSamples (newDelay);
    line.processBlock (output.data(), static_cast<int> (output.size()));

    for (int i = 0; i < 32; ++i)
    {
        const float oldValue = input[static_cast<size_t> (i)]; // delay 0 before
        // Before sample 4 the new position reads silence. At i = 4, k = 4 / 8 and the result is
        // 0.5 * 5 + 0.5 * 1 = 3; at i = 0, k is 0 and only the old position is heard.
        const float newValue = i >= newDelay ? input[static_cast<size_t> (i - newDelay)] : 0.0f;
        const float k = i < fade ? static_cast<float> (i) / fade : 1.0f;
        EXPECT_FLOAT_EQ (output[static_cast<size_t> (i)], (1.0f - k) * oldValue + k * newValue) << i;
    }

    EXPECT_FALSE (line.isFading());
}

TEST (CrossfadeDelayLine, AChangeDuringAFadeWaitsForItAndOnlyTheLatestIsKept)
{
    CrossfadeDelayLine line (64);
    line.setFadeLength (8);

    line.setDelayTimeSamples (10);
    for (int i = 0; i < 3; ++i)
        line.processSample (0.0f);

    line.setDelayTimeSamples (20);
    line.processSample (0.0f);
    line.setDelayTimeSamples (0); // a delay of 0 can be queued too
    line.processSample (0.0f);

    // Five of the eight fade samples have run. The reported delay is the target of the running
    // fade, not the waiting request.
    EXPECT_EQ (line.getDelaySamples(), 10);

    for (int i = 5; i < 8; ++i)
        line.processSample (0.0f);

    // The first fade ended on its eighth sample and the queued delay started the next one.
    EXPECT_EQ (line.getDelaySamples(), 0);
    EXPECT_TRUE (line.isFading());
}

// 200 samples cover both the fade of 16 and the steady state after it, and the two ways must give
// identical floats, not just close ones.
TEST (CrossfadeDelayLine, SampleAndBlockProcessingAgree)
{
    CrossfadeDelayLine byBlock (256);
    CrossfadeDelayLine bySample (256);
    for (auto* line : { &byBlock, &bySample })
    {
        line->setFadeLength (16);
        line->setDelayTimeSamples (37);
    }

    auto input = ramp (200, -50.0f);
    auto blockOut = input;
    byBlock.processBlock (blockOut.data(), static_cast<int> (blockOut.size()));

    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_EQ (bySample.processSample (input[i]), blockOut[i]) << i;
}

} // namespace
} // namespace vezu
