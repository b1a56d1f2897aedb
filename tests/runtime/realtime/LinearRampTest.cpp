// The linear ramp of the real-time kit: its length is a time at a rate, so a ramp lasts as long
// at every sample rate.
#include "runtime/realtime/LinearRamp.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace vezu
{
namespace
{

TEST (LinearRamp, ARampLastsItsTimeAtEverySampleRate)
{
    // A rate divided by 512 is that of a ramp advanced once per block of 512 samples. The length
    // drops the fraction in these cases: 44100 / 512 * 0.05 = 4.3 gives 4 steps, 96000 / 512 *
    // 0.05 = 9.4 gives 9.
    const struct
    {
        double rate, seconds;
        int steps;
    } cases[] = { { 44100.0, 0.05, 2205 },
                  { 96000.0, 0.05, 4800 },
                  { 44100.0 / 512.0, 0.05, 4 },
                  { 96000.0 / 512.0, 0.05, 9 },
                  { 48000.0, 0.02, 960 } };

    for (const auto& c : cases)
    {
        LinearRamp<float> r;
        r.setValueWithoutRamp (0.0f);
        r.setTargetAndRampLength (1.0f, c.rate, c.seconds);
        EXPECT_EQ (r.getRampLength(), c.steps) << c.rate;

        int steps = 0;
        // Ends only if isRamping turns false on the step that reaches the target, so the count
        // must equal the announced length.
        while (r.isRamping())
        {
            r.advance();
            ++steps;
        }

        EXPECT_EQ (steps, c.steps) << c.rate;
        EXPECT_EQ (r.getValue(), 1.0f) << "the last step lands on the target";
    }
}

TEST (LinearRamp, APreparedLengthIsItsTimeInMillisecondsAtEveryRate)
{
    // The cases halfway between two steps go to the even one: 2.5 steps become 2 and 3.5 become 4.
    // A negative time gives no ramp, and a length too large for an int stops at its maximum.
    const struct
    {
        double rate, milliseconds;
        int steps;
    } cases[] = {
        { 44100.0, 20.0, 882 }, { 96000.0, 20.0, 1920 }, { 1000.0, 2.5, 2 },
        { 1000.0, 3.5, 4 },     { 44100.0, -5.0, 0 },    { 44100.0, 1.0e300, std::numeric_limits<int>::max() }
    };

    for (const auto& c : cases)
    {
        LinearRamp<float> r;
        r.prepare (c.rate, c.milliseconds);
        EXPECT_EQ (r.getRampLength(), c.steps) << c.rate << " Hz, " << c.milliseconds << " ms";
    }

    LinearRamp<float> unprepared;
    // A length that differs from 0 is set first, so that an ignored prepare can be told from one
    // that clears it.
    unprepared.setRampLength (10);
    unprepared.prepare (0.0, 20.0);
    EXPECT_EQ (unprepared.getRampLength(), 10) << "a rate not above 0 changes nothing";
}

TEST (LinearRamp, ASetTargetRampStartsWhereTheValueIsAndLandsOnTheTarget)
{
    LinearRamp<float> r;
    r.setRampLength (3);
    r.setValueWithoutRamp (0.0f);
    r.setTarget (0.3f);

    EXPECT_EQ (r.valueThenAdvance(), 0.0f) << "a frame reads the value before the step";
    r.advance();
    // This is the third of three steps, as valueThenAdvance took the first. The comparison is
    // exact, so a rounding error of a single bit would fail.
    EXPECT_EQ (r.advance(), 0.3f) << "the last step is the target, not a sum of float steps";
    EXPECT_FALSE (r.isRamping());

    // Reversed half-way, the ramp back takes the full length from the value reached.
    r.setRampLength (4);
    r.setValueWithoutRamp (0.0f);
    r.setTarget (1.0f);
    r.advance();
    r.advance();
    r.setTarget (0.0f);
    // Two of four steps of 0.25 reached 0.5. The way back from there to 0 is again spread over 4
    // steps, hence -0.5 / 4 = -0.125.
    EXPECT_EQ (r.getStepsLeft(), 4);
    EXPECT_FLOAT_EQ (r.getStep(), -0.125f);

    LinearRamp<double> noLength;
    noLength.setTarget (2.0);
    EXPECT_EQ (noLength.getValue(), 2.0) << "without a length the value jumps";
    EXPECT_FALSE (noLength.isRamping());
}

// Ten steps of 0.1f add up to just above 1: only the ramp that lands on its target ends on 1.
TEST (LinearRamp, ARampEndsOnItsTargetOrOnTheSumOfItsSteps)
{
    float sum = 0.0f;
    for (int i = 0; i < 10; ++i)
        sum += 0.1f;
    ASSERT_NE (sum, 1.0f);

    // Takes the ramp by value as a generic argument, so both template variants go through the same
    // calls.
    const auto run = [] (auto ramp)
    {
        ramp.setRampLength (10);
        ramp.setValueWithoutRamp (0.0f);
        ramp.setTarget (1.0f);

        for (int i = 0; i < 10; ++i)
            ramp.advance();

        EXPECT_FALSE (ramp.isRamping());
        EXPECT_EQ (ramp.getTarget(), 1.0f);
        // The two arguments may be evaluated in either order. That makes no difference once the
        // ramp has ended, because a further advance leaves the value as it is.
        return std::make_pair (ramp.getValue(), ramp.advance());
    };

    EXPECT_EQ (run (LinearRamp<float>()), std::make_pair (1.0f, 1.0f));
    // With false as second argument the ramp keeps the accumulated value, the same float sum as
    // the loop above, while getTarget still answers 1.
    EXPECT_EQ (run (LinearRamp<float, false>()), std::make_pair (sum, sum)) << "and stays there";
}

} // namespace
} // namespace vezu
