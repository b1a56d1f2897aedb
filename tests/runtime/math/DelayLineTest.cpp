/*
 * Tests a delay line that crossfades from the old read position to the new one when its delay
 * changes, alone and with feedback. Impulses and ramps go through it sample by sample and in
 * blocks, and the two routes have to agree. A requested delay is taken up when the line next
 * processes or is reset, and one made during a fade waits for its end, so the order of requests
 * and samples matters throughout. A table of scenarios repeats the timing rules at several line
 * sizes.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/math/DelayLine.h"

namespace vezu
{
namespace
{

// Neighbouring values differ by 1, so a read that is off by one sample shows up in the result.
std::vector<float> crossfadeDelayLineRamp (int length, float offset = 1.0f)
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

// The size is rounded up to a power of two, 1000 to 1024, and is at least 2.
TEST (DelayLine, CapacityIsAPowerOfTwoAndTheLongestDelayOneLess)
{
    EXPECT_EQ (DelayLine (16384).getCapacity(), 16384);
    EXPECT_EQ (DelayLine (16384).getMaxDelaySamples(), 16383);
    EXPECT_EQ (DelayLine (1000).getCapacity(), 1024);
    EXPECT_EQ (DelayLine (0).getCapacity(), 2);
}

TEST (DelayLine, AnImpulseComesOutAfterTheClampedDelay)
{
    struct Case
    {
        int requested;
        int expected;
    };

    for (const Case c :
         { Case{ 0, 0 }, Case{ 1, 1 }, Case{ 480, 480 }, Case{ 16383, 16383 }, Case{ 20000, 16383 }, Case{ -7, 0 } })
    {
        DelayLine line (16384);
        // Without a fade the impulse comes out once, at the new delay only.
        line.setFadeLength (0);
        line.setDelayTimeSamples (c.requested);

        // The block is longer than the line, so it also runs past the line's wrap.
        std::vector<float> block (20000, 0.0f);
        block[0] = 1.0f;
        line.processBlock (block.data(), static_cast<int> (block.size()));

        EXPECT_EQ (line.getDelaySamples(), c.expected) << c.requested;
        EXPECT_EQ (firstNonZero (block), c.expected) << c.requested;
        EXPECT_EQ (block[static_cast<size_t> (c.expected)], 1.0f) << c.requested;
    }
}

TEST (DelayLine, SecondsAreConvertedAtTheSampleRate)
{
    struct Case
    {
        double rate;
        double seconds;
        int samples;
    };

    // The product is cut down, not rounded: 44100 * 0.007 = 308.7 gives 308. Times beyond the
    // line, infinity included, give the longest delay; negative times and NaN give 0.
    for (const Case c : { Case{ 48000.0, 0.001, 48 }, Case{ 44100.0, 0.01, 441 }, Case{ 44100.0, 0.007, 308 },
                          Case{ 44100.0, 1.0, 16383 }, Case{ 48000.0, -1.0, 0 }, Case{ 48000.0, INFINITY, 16383 },
                          Case{ 48000.0, std::nan (""), 0 } })
    {
        DelayLine line (16384);
        line.prepareToPlay (c.rate);
        line.setDelayTimeSeconds (c.seconds);

        // The request is taken up during processing, so one sample has to run before the delay is
        // read.
        float x = 0.0f;
        line.processBlock (&x, 1);
        EXPECT_EQ (line.getDelaySamples(), c.samples) << c.rate << " " << c.seconds;
    }
}

TEST (DelayLine, ADelayChangeFadesLinearlyFromTheOldToTheNewReadPosition)
{
    constexpr int fade = 8;
    constexpr int newDelay = 4;

    DelayLine line (64);
    line.setFadeLength (fade);

    auto input = crossfadeDelayLineRamp (32);
    auto output = input;

    line.setDelayTimeSamples (newDelay);
    line.processBlock (output.data(), static_cast<int> (output.size()));

    for (int i = 0; i < 32; ++i)
    {
        const float oldValue = input[static_cast<size_t> (i)]; // delay 0 before
        const float newValue = i >= newDelay ? input[static_cast<size_t> (i - newDelay)] : 0.0f;
        // k is 0 on the first faded sample and 7 / 8 on the last; from i = 8 only the new position
        // counts. At i = 2 the new position is still silent, which leaves 0.75 * 3 = 2.25.
        const float k = i < fade ? static_cast<float> (i) / fade : 1.0f;
        EXPECT_FLOAT_EQ (output[static_cast<size_t> (i)], (1.0f - k) * oldValue + k * newValue) << i;
    }

    EXPECT_FALSE (line.isFading());
}

TEST (DelayLine, ARequestForTheDelayItRunsAtStartsAFadeLikeAnyOther)
{
    // Idle at 6, a request for 6 fades from that position to itself: the signal is unchanged,
    // and a change asked for during that fade waits for its end.
    DelayLine line (64);
    line.setFadeLength (4);
    line.setDelayTimeSamples (6);
    // The reset puts the delay of 6 in force without a fade, so the loop starts idle.
    line.reset();
    ASSERT_FALSE (line.isFading());

    auto input = crossfadeDelayLineRamp (32);
    std::vector<float> output;

    for (int i = 0; i < 32; ++i)
    {
        if (i == 10)
            line.setDelayTimeSamples (6);

        // The fade to itself covers samples 10 to 13. This request comes on its second sample, so
        // it has to wait until sample 14.
        if (i == 11)
        {
            EXPECT_TRUE (line.isFading());
            line.setDelayTimeSamples (2);
        }

        output.push_back (line.processSample (input[static_cast<size_t> (i)]));

        if (i == 12)
        {
            EXPECT_EQ (line.getDelaySamples(), 6) << "the change waits for the fade to itself";
        }
    }

    // Samples 6 to 9 are the idle line, and before 6 only silence can be read. The loop after this
    // one checks the fade itself, where both positions hold the same value and the weights add up
    // to 1.
    for (int i = 6; i < 10; ++i)
        EXPECT_FLOAT_EQ (output[static_cast<size_t> (i)], input[static_cast<size_t> (i - 6)]) << i;

    for (int i = 10; i < 14; ++i)
        EXPECT_FLOAT_EQ (output[static_cast<size_t> (i)], input[static_cast<size_t> (i - 6)]) << i;

    // The waiting change was applied after sample 13, and its own fade of 4 ended well before
    // sample 32.
    EXPECT_EQ (line.getDelaySamples(), 2);
}

TEST (DelayLine, AChangeDuringAFadeWaitsForItAndOnlyTheLatestIsKept)
{
    DelayLine line (64);
    line.setFadeLength (8);

    line.setDelayTimeSamples (10);
    for (int i = 0; i < 3; ++i)
        line.processSample (0.0f);

    line.setDelayTimeSamples (20);
    line.processSample (0.0f);
    line.setDelayTimeSamples (0); // a delay of 0 can be queued too
    line.processSample (0.0f);

    // After five of eight samples the line still reports the first fade's target; the request for
    // 20 has been replaced by the one for 0.
    EXPECT_EQ (line.getDelaySamples(), 10);

    for (int i = 5; i < 8; ++i)
        line.processSample (0.0f);

    // The first fade ended on its eighth sample and the queued delay started the next one.
    EXPECT_EQ (line.getDelaySamples(), 0);
    EXPECT_TRUE (line.isFading());
}

TEST (DelayLine, SampleAndBlockProcessingAgree)
{
    DelayLine byBlock (256);
    DelayLine bySample (256);
    for (auto* line : { &byBlock, &bySample })
    {
        line->setFadeLength (16);
        // A delay of 37 is longer than the fade of 16, so the new position reads only silence
        // while the fade runs.
        line->setDelayTimeSamples (37);
    }

    auto input = crossfadeDelayLineRamp (200, -50.0f);
    auto blockOut = input;
    byBlock.processBlock (blockOut.data(), static_cast<int> (blockOut.size()));

    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_EQ (bySample.processSample (input[i]), blockOut[i]) << i;
}

// The steady state copies runs: delays shorter and longer than a block, none, the longest, and
// blocks that wrap the line's end many times over.
TEST (DelayLine, BlocksOfAnyLengthGiveTheSamplesOfASampleAtATimeAtEveryDelay)
{
    // 255 is the longest delay of a 256-sample line, and blocks of 300 are longer than the line
    // itself.
    for (int delay : { 0, 1, 5, 37, 64, 65, 200, 255 })
        for (int block : { 1, 7, 64, 100, 300 })
        {
            DelayLine byBlock (256), bySample (256);
            for (auto* line : { &byBlock, &bySample })
            {
                line->setFadeLength (0);
                line->setDelayTimeSamples (delay);
            }

            // 1500 samples go round the 256-sample line almost six times.
            auto signal = crossfadeDelayLineRamp (1500, -700.0f);
            auto expected = signal;
            for (auto& x : expected)
                x = bySample.processSample (x);

            // The last block is cut to what is left: blocks of 7 end with one of 2 samples.
            for (size_t done = 0; done < signal.size(); done += (size_t) block)
                byBlock.processBlock (signal.data() + done, (int) std::min ((size_t) block, signal.size() - done));

            EXPECT_EQ (signal, expected) << "delay " << delay << ", blocks of " << block;
        }
}

/** One scenario for every line size: requests that reach the line at given samples, an impulse
    at sample 0, and the samples the impulse must come out at (every other output is 0). */
struct DelayCase
{
    // Markers that runCase() and the table test turn into numbers once the size is known, so one
    // table fits all sizes. As -1 is taken, the table cannot ask for a negative delay.
    static constexpr int beyondLongest = std::numeric_limits<int>::max(); // asks for size + 100
    static constexpr int longest = -1;                                    // the size - 1

    // Requests must be listed in rising order of atSample and lie within the signal: runCase()
    // walks them once and processes up to the next one.
    struct Request
    {
        int atSample;
        int delay;
    };

    // The impulse is 1, so value is the weight of the read position that reaches it at that
    // sample.
    struct Output
    {
        int atSample;
        float value;
    };

    const char* name;
    int fadeLength;
    std::vector<Request> requests;
    std::vector<Output> outputs;
    // The delay reported after the whole signal; it may be the marker for the longest one.
    int finalDelay;
};

// Cuts the signal at the requests and processes it in place: requests at 0, 1 and 2 give the runs
// [0, 1), [1, 2) and [2, length). It returns the output and hands back the delay the line ends at
// through finalDelay.
std::vector<float> runCase (const DelayCase& c, int size, int length, bool byBlock, int& finalDelay)
{
    auto resolve = [size] (int v)
    {
        if (v == DelayCase::beyondLongest)
            return size + 100;
        return v == DelayCase::longest ? size - 1 : v;
    };

    DelayLine line (size);
    line.setFadeLength (c.fadeLength);

    std::vector<float> signal (static_cast<size_t> (length), 0.0f);
    signal[0] = 1.0f;

    int position = 0;
    size_t nextRequest = 0;

    while (position < length)
    {
        // Requests at the same sample reach the line one by one (each taken by an empty block).
        while (nextRequest < c.requests.size() && c.requests[nextRequest].atSample == position)
        {
            line.setDelayTimeSamples (resolve (c.requests[nextRequest++].delay));
            line.processBlock (nullptr, 0);
        }

        // Stops short of the next request, so that it takes effect exactly at its sample.
        const int end = nextRequest < c.requests.size() ? c.requests[nextRequest].atSample : length;

        if (byBlock)
            line.processBlock (signal.data() + position, end - position);
        else
            for (int i = position; i < end; ++i)
                signal[static_cast<size_t> (i)] = line.processSample (signal[static_cast<size_t> (i)]);

        position = end;
    }

    finalDelay = line.getDelaySamples();
    return signal;
}

TEST (DelayLine, EverySizeFollowsTheTableOfDelayChanges)
{
    using C = DelayCase;

    // With a fade of 4 from 0 to 2, the impulse is heard in full at sample 0 and with weight 2 / 4
    // at sample 2. A waiting change starts fading at sample 4, so a new delay of 5 meets the
    // impulse at weight 1 / 4 and one of 7 at 3 / 4. In the last case both requests come before
    // sample 0, so the fade runs from 2 to 5: 0.5 is left of the old position at sample 2, and the
    // new one has full weight at 5.
    const std::vector<DelayCase> cases = {
        { "a delay of 0 passes the input", 0, { { 0, 0 } }, { { 0, 1.0f } }, 0 },
        { "without a fade the delay jumps", 0, { { 0, 5 } }, { { 5, 1.0f } }, 5 },
        { "the longest delay is one short of the size",
          0,
          { { 0, C::longest } },
          { { C::longest, 1.0f } },
          C::longest },
        { "longer requests are clamped", 0, { { 0, C::beyondLongest } }, { { C::longest, 1.0f } }, C::longest },
        { "a fade starts entirely at the old position", 4, { { 0, 8 } }, { { 0, 1.0f }, { 8, 1.0f } }, 8 },
        { "a fade weighs the new position by counter / length", 4, { { 0, 2 } }, { { 0, 1.0f }, { 2, 0.5f } }, 2 },
        // The change at sample 1 waits for the fade to end at sample 4, then fades 2 -> 5.
        { "a change during a fade waits for its end",
          4,
          { { 0, 2 }, { 1, 5 } },
          { { 0, 1.0f }, { 2, 0.5f }, { 5, 0.25f } },
          5 },
        { "of two waiting changes the later one is applied",
          4,
          { { 0, 2 }, { 1, 5 }, { 2, 7 } },
          { { 0, 1.0f }, { 2, 0.5f }, { 7, 0.75f } },
          7 },
        { "a waiting delay of 0 is applied", 4, { { 0, 2 }, { 1, 0 } }, { { 0, 1.0f }, { 2, 0.5f } }, 0 },
        // No sample of the first fade was produced: the second starts from the first's target.
        { "a change before a fade's first sample restarts it",
          4,
          { { 0, 2 }, { 0, 5 } },
          { { 2, 0.5f }, { 5, 1.0f } },
          5 },
    };

    for (const int size : { 1024, 16384, 65536 })
    {
        // Sixteen samples more than the line holds, so the longest delay comes out and the line
        // wraps.
        const int length = size + 16;

        for (const auto& c : cases)
        {
            // Every sample is silent unless the case lists it, so a stray echo fails as well.
            std::vector<float> expected (static_cast<size_t> (length), 0.0f);
            for (const auto& o : c.outputs)
                expected[static_cast<size_t> (o.atSample == C::longest ? size - 1 : o.atSample)] = o.value;

            const int expectedDelay = c.finalDelay == C::longest ? size - 1 : c.finalDelay;

            for (const bool byBlock : { false, true })
            {
                int finalDelay = -1;
                const auto out = runCase (c, size, length, byBlock, finalDelay);

                EXPECT_EQ (finalDelay, expectedDelay) << c.name << ", size " << size;
                // Only the first three wrong samples of a run are reported, since a shifted output
                // in a long signal could print thousands.
                int mismatches = 0;
                for (size_t i = 0; i < out.size() && mismatches < 3; ++i)
                    if (out[i] != expected[i])
                    {
                        ++mismatches;
                        ADD_FAILURE() << c.name << ", size " << size << (byBlock ? " by block" : " by sample")
                                      << ": sample " << i << " is " << out[i] << ", expected " << expected[i];
                    }
            }
        }
    }
}

TEST (DelayLine, AFadeOfFourFromTenToTwentyWeighsTheOldPositionDownInQuarters)
{
    DelayLine line (16384);
    line.setFadeLength (0);
    line.setDelayTimeSamples (10);

    auto input = crossfadeDelayLineRamp (64);
    std::vector<float> output;

    // After 30 samples the positions 10 and 20 back both hold input, so neither side of the fade
    // reads silence.
    for (int i = 0; i < 30; ++i)
        output.push_back (line.processSample (input[static_cast<size_t> (i)]));

    // The delay of 10 is already in force, so the new fade length affects only the change to 20.
    line.setFadeLength (4);
    line.setDelayTimeSamples (20);

    for (int i = 30; i < 64; ++i)
        output.push_back (line.processSample (input[static_cast<size_t> (i)]));

    const float oldWeights[] = { 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f };

    // At k = 1 the output is 0.75 * 22 + 0.25 * 12 = 19.5. The old position has no weight left
    // from k = 4 on.
    for (int k = 0; k < 6; ++k)
    {
        const auto n = static_cast<size_t> (30 + k);
        const float w = oldWeights[k];
        EXPECT_FLOAT_EQ (output[n], w * input[n - 10] + (1.0f - w) * input[n - 20]) << k;
    }
}

TEST (DelayLine, AResetRunsAtTheLatestDelayAtOnceOverSilence)
{
    DelayLine line (1024);
    line.setFadeLength (16);

    // Fills part of the line with non-zero samples. Any that survived the reset would be heard
    // before sample 100 of the next block.
    auto noise = crossfadeDelayLineRamp (300);
    line.processBlock (noise.data(), 300);

    line.setDelayTimeSamples (100); // still in the mailbox
    // Takes up the request without the fade of 16, and the line counts as idle straight away.
    line.reset();

    EXPECT_EQ (line.getDelaySamples(), 100);
    EXPECT_FALSE (line.isFading());

    std::vector<float> block (200, 0.0f);
    block[0] = 1.0f;
    line.processBlock (block.data(), 200);

    EXPECT_EQ (firstNonZero (block), 100);
    EXPECT_EQ (block[100], 1.0f);
}

TEST (DelayLine, FeedbackRecirculatesWhatTheLineReadsAndAZeroDelayFeedsNothing)
{
    // Each pass through the line takes the delay and the feedback factor once more.
    DelayLine line (1024);
    line.setFadeLength (0);
    // The impulse read at sample 10 goes back in at half strength and returns at 20 as 0.5, then
    // at 30 as 0.25. Sample 31 checks that nothing is smeared beside the echoes.
    line.setDelayTimeSamples (10);
    line.reset();

    std::vector<float> output;
    for (int i = 0; i < 40; ++i)
        output.push_back (line.processSampleWithFeedback (i == 0 ? 1.0f : 0.0f, 0.5f));

    EXPECT_EQ (firstNonZero (output), 10);
    EXPECT_EQ (output[10], 1.0f);
    EXPECT_EQ (output[20], 0.5f);
    EXPECT_EQ (output[30], 0.25f);
    EXPECT_EQ (output[31], 0.0f);

    // Without feedback it is the plain line, through a fade too.
    DelayLine faded (1024), plain (1024);
    // The reset starts both lines at a delay of 10, so the first fade either of them runs is the
    // one to 20.
    for (auto* l : { &faded, &plain })
    {
        l->setFadeLength (4);
        l->setDelayTimeSamples (10);
        l->reset();
    }

    auto input = crossfadeDelayLineRamp (64);
    for (int i = 0; i < 30; ++i)
    {
        faded.processSampleWithFeedback (input[static_cast<size_t> (i)], 0.0f);
        plain.processSample (input[static_cast<size_t> (i)]);
    }

    faded.setDelayTimeSamples (20);
    plain.setDelayTimeSamples (20);

    // These four samples are the whole fade; outputs must be equal on each of them, not just once
    // the new delay is reached.
    for (int i = 30; i < 34; ++i)
    {
        const float x = input[static_cast<size_t> (i)];
        const float y = faded.processSampleWithFeedback (x, 0.0f);
        EXPECT_EQ (y, plain.processSample (x)) << i;
    }

    // At a delay of 0 nothing is fed back: the input passes.
    DelayLine none (16);
    // No delay was requested, so the line stays at 0 after the reset.
    none.reset();
    // Forty samples go round the 16-sample line more than twice; at a factor of 0.9, anything fed
    // back would soon move the output off 0.25.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ (none.processSampleWithFeedback (0.25f, 0.9f), 0.25f) << i;
}

} // namespace
} // namespace vezu
