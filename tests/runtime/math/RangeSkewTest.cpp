// The skew from a middle position and back: a range built from it puts the middle at half
// travel, and a middle at or outside the ends gives no skew.
#include "runtime/math/RangeSkew.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vezu
{
namespace
{

TEST (RangeSkew, ARangeSkewedFromItsMiddlePutsTheMiddleAtHalfTravel)
{
    const struct
    {
        double start, end, interval, middle;
    } cases[] = { { 20.0, 20000.0, 1.0, 1500.0 }, { -100.0, 0.0, 0.1, -18.0 }, { 0.0, 20000.0, 1.0, 1000.0 },
                  { 0.0, 1.0, 0.0, 0.25 },        { 0.0, 1.0, 0.01, 0.9 },     { -1.0, 1.0, 0.0, 0.0 },
                  { 1.0, 1.0e7, 0.0, 2.0 },       { 0.0, 10.0, 0.5, 9.999 } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (RangeSkew::hasSkewForMiddle (c.start, c.end, c.middle)) << c.middle;

        juce::NormalisableRange<double> r (c.start, c.end, c.interval);
        r.skew = RangeSkew::fromMiddle (c.start, c.end, c.middle);
        const auto tolerance = 1.0e-9 * (c.end - c.start);

        // With no interval the middle comes back exactly; an interval snaps it to its step.
        const auto back = r.convertFrom0to1 (0.5);
        EXPECT_NEAR (back, r.snapToLegalValue (c.middle), c.interval > 0.0 ? c.interval : tolerance) << c.middle;
        EXPECT_NEAR (r.convertTo0to1 (c.middle), 0.5, 1.0e-9) << c.middle;
        EXPECT_NEAR (RangeSkew::middleFor (c.start, c.end, r.skew), c.middle, tolerance) << c.middle;

        // The linear middle has skew 1.
        const auto centre = (c.start + c.end) / 2.0;
        EXPECT_NEAR (RangeSkew::fromMiddle (c.start, c.end, centre), 1.0, 1.0e-12);
        EXPECT_EQ (RangeSkew::middleFor (c.start, c.end, 1.0), centre);
    }
}

TEST (RangeSkew, AMiddleAtOrOutsideTheEndsGivesNoSkew)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double start, end, middle;
    } cases[] = { { 0.0, 1.0, 0.0 }, { 0.0, 1.0, 1.0 }, { 0.0, 1.0, -0.5 }, { 0.0, 1.0, 2.0 }, { 1.0, 0.0, 0.5 },
                  { 5.0, 5.0, 5.0 }, { 0.0, 1.0, nan }, { nan, 1.0, 0.5 },  { 0.0, 1.0, -1.0 } };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (RangeSkew::hasSkewForMiddle (c.start, c.end, c.middle)) << c.start << " " << c.middle;
        EXPECT_EQ (RangeSkew::fromMiddleOr (c.start, c.end, c.middle), 1.0);
        EXPECT_EQ (RangeSkew::fromMiddleOr (c.start, c.end, c.middle, 3.0), 3.0);
    }

    // The plain formula hands on what it gives, as script maths expects.
    EXPECT_TRUE (std::isnan (RangeSkew::fromMiddle (0.0, 1.0, -0.5)));
    EXPECT_DOUBLE_EQ (RangeSkew::fromMiddle (0.0, 1.0, 2.0), -1.0);
    EXPECT_EQ (RangeSkew::fromMiddle (0.0, 1.0, 0.0), 0.0);
}

} // namespace
} // namespace vezu
