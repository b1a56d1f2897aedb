/*
 * Checks fade-in and fade-out gains at chosen points of numbered curves, including points outside
 * 0 to 1.
 */
#include <gtest/gtest.h>

#include "runtime/math/CrossfadeHelpers.h"

#include <cmath>

namespace vezu
{
namespace
{

TEST (CrossfadeHelpers, TheCurvesRiseAndFallLinearlyAndStayWithinZeroAndOne)
{
    struct Case
    {
        int curve;
        double x;
        double fadeIn;
        double fadeOut;
    };

    // Curve 2 is fully in at 0.5 and starts falling there; curve 3 gains 0.5 in the first sixth
    // and loses it again by 5 / 6. Curve 4 has its listed fade-in points at negative x, and curves
    // 0, 1 and 7 give 0 both ways.
    const Case cases[] = {
        { 2, 0.0, 0.0, 1.0 },       { 2, 0.25, 0.5, 1.0 },   { 2, 0.5, 1.0, 1.0 },       { 2, 0.75, 1.0, 0.5 },
        { 2, 1.0, 1.0, 0.0 },       { 2, -0.5, 0.0, 1.0 },   { 2, 1.5, 1.0, 0.0 },       { 3, 0.0, 0.0, 1.0 },
        { 3, 1.0 / 6.0, 0.5, 1.0 }, { 3, 0.5, 1.0, 1.0 },    { 3, 5.0 / 6.0, 1.0, 0.5 }, { 3, 1.0, 1.0, 0.0 },
        { 4, -0.66, 1.0, 0.0 },     { 4, -0.785, 0.5, 0.0 }, { 4, -0.41, 0.0, 0.0 },     { 4, 0.5, 0.0, 0.0 },
        { 1, 0.5, 0.0, 0.0 },       { 0, 0.5, 0.0, 0.0 },    { 7, 0.5, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (CrossfadeHelpers::getFadeGain (c.curve, c.x), c.fadeIn, 1.0e-12) << c.curve << " at " << c.x;
        EXPECT_NEAR (CrossfadeHelpers::getFadeOutGain (c.curve, c.x), c.fadeOut, 1.0e-12) << c.curve << " at " << c.x;
    }
}

} // namespace
} // namespace vezu
