// The shared interpolations: ends, a straight line and the blend's weights.
#include "runtime/math/Interpolation.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

TEST (Interpolation, CatmullRomRunsFromTheSecondPointToTheThird)
{
    const struct
    {
        float x0, x1, x2, x3, t, expected;
    } cases[] = {
        { 0.0f, 1.0f, 2.0f, 3.0f, 0.0f, 1.0f },   // t = 0: x1
        { 0.0f, 1.0f, 2.0f, 3.0f, 1.0f, 2.0f },   // t = 1: x2
        { 0.0f, 1.0f, 2.0f, 3.0f, 0.5f, 1.5f },   // a straight line stays straight
        { 0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f },   // a symmetric step passes its middle
        { 1.0f, 0.0f, 0.0f, 1.0f, 0.5f, -0.125f } // the curve follows the outer points
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (interpolateCatmullRom (c.x0, c.x1, c.x2, c.x3, c.t), c.expected) << c.t;
}

TEST (Interpolation, LinearBlendWeighsTheSecondValueByT)
{
    EXPECT_FLOAT_EQ (linearBlend (2.0f, 6.0f, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ (linearBlend (2.0f, 6.0f, 1.0f), 6.0f);
    EXPECT_FLOAT_EQ (linearBlend (2.0f, 6.0f, 0.25f), 3.0f);
    EXPECT_FLOAT_EQ (linearBlend (2.0f, 6.0f, 1.5f), 8.0f) << "no limit on t";
}

} // namespace
} // namespace vezu
