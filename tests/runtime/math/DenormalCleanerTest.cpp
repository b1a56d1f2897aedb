/*
 * Runs small value helpers over tables of inputs and expected results, so a new edge case is one
 * more row. The denormal cleaner gets the same rows through its float, double and array forms,
 * which must agree on what turns into zero. The rest pins the silence threshold, the scoped
 * control-word change, the limiting of display values and the collapsing of a nearly constant
 * block to one number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "runtime/math/DenormalCleaner.h"
#include "runtime/math/ModulationHelpers.h"

using namespace vezu;

namespace
{
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
// 1000 steps of 2^-149 is about 1.4e-42, well under the smallest normal float, about 1.18e-38.
constexpr float subnormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
} // namespace

TEST (DenormalCleaner, ReplacesEverythingButNormalFiniteValuesWithZero)
{
    const struct
    {
        float in, out;
    } cases[] = {
        { infinity, 0.0f },       { -infinity, 0.0f },
        { qnan, 0.0f },           { subnormal, 0.0f },
        { -subnormal, 0.0f },     { -0.0f, 0.0f },
        { 24.0f, 24.0f },         { 0.0052f, 0.0052f },
        { -1.0e-37f, -1.0e-37f }, { std::numeric_limits<float>::max(), std::numeric_limits<float>::max() },
    };

    for (const auto& c : cases)
    {
        // The cleaner works on its argument and also returns the result, so a copy is passed and
        // both are compared.
        float x = c.in;
        EXPECT_EQ (c.out, DenormalCleaner::cleanFloat (x)) << c.in;
        EXPECT_EQ (c.out, x);
        // -0.0f == 0.0f holds, so the equality checks above would accept a negative zero; only the
        // sign bit tells them apart.
        EXPECT_FALSE (std::signbit (x) && x == 0.0f) << "zero is positive";

        // Float subnormals are normal doubles: use the double ones.
        double d = std::fpclassify (c.in) == FP_SUBNORMAL
                       ? std::copysign (std::numeric_limits<double>::denorm_min() * 1000.0, (double) c.in)
                       : (double) c.in;
        EXPECT_EQ ((double) c.out, DenormalCleaner::cleanDouble (d)) << c.in;
    }

    // Every length, including 0 and the tails after whole vectors, each case in every lane.
    const auto numCases = sizeof (cases) / sizeof (cases[0]);
    // Adding n to the index rotates the ten rows: element 0 holds row 3 at n = 13 and row 4 at n =
    // 14.
    for (int n = 0; n <= 19; ++n)
    {
        std::vector<float> data;
        for (int i = 0; i < n; ++i)
            data.push_back (cases[static_cast<size_t> (i + n) % numCases].in);

        // At n = 0 the vector is empty and data() may be null.
        DenormalCleaner::cleanArray (data.data(), n);

        for (int i = 0; i < n; ++i)
        {
            const float x = data[static_cast<size_t> (i)];
            EXPECT_EQ (cases[static_cast<size_t> (i + n) % numCases].out, x) << n << " " << i;
            EXPECT_FALSE (std::signbit (x) && x == 0.0f) << n << " " << i << ": zero is positive";
        }
    }
}

TEST (SilenceDetection, BoundsAreStrict)
{
    const struct
    {
        float x;
        bool silent;
    } cases[] = { { 0.0009f, true },  { -0.0009f, true }, { 0.0f, true }, { 0.001f, false },
                  { -0.001f, false }, { 1.0f, false },    { qnan, false } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.silent, SilenceDetection::isSilent (c.x)) << c.x;
        // NaN fails every ordered comparison, so this form has to be the negation of the other,
        // not a comparison of its own.
        EXPECT_EQ (!c.silent, SilenceDetection::isNotSilent (c.x)) << c.x;
    }
}

#if defined(__SSE__)
TEST (ScopedDenormalFlush, SetsTheFlushBitsAndRestoresTheControlWord)
{
    const auto before = ScopedDenormalFlush::getControlWord();
    {
        // The inner block ends this object's life before the control word is read again below.
        ScopedDenormalFlush flush;
        EXPECT_EQ (ScopedDenormalFlush::flushBits,
                   ScopedDenormalFlush::getControlWord() & ScopedDenormalFlush::flushBits);

        // Volatile keeps the multiplication at run time; folded by the compiler, it would ignore
        // the flush bits and give the subnormal 2^-127.
        volatile float tiny = std::numeric_limits<float>::min();
        volatile float result = tiny * 0.5f;
        EXPECT_EQ (0.0f, result) << "subnormal results are flushed";
    }
    EXPECT_EQ (before, ScopedDenormalFlush::getControlWord());
}
#endif

TEST (ModulationDisplayValue, SanitiseKeepsEveryNumberInRange)
{
    const struct
    {
        ModulationDisplayValue in;
        double valueNormalized, addValue, modulationMin, modulationMax;
    } cases[] = {
        { { 1.5, 0.8, 0.5, -0.2, 0.5, false, 0 }, 1.0, 0.2, 0.0, 0.5 },
        { { -0.5, 0.3, -0.6, 0.7, 0.4, false, 0 }, 0.0, -0.3, 0.7, 0.7 },
        { { 0.5, 0.5, 0.1, 0.2, 3.0, false, 0 }, 0.5, 0.1, 0.2, 1.0 },
    };

    for (const auto& c : cases)
    {
        auto p = c.in;
        p.sanitize();
        EXPECT_DOUBLE_EQ (c.valueNormalized, p.normalisedValue);
        // The offset is limited by the scale beside it: with 0.8, an offset of 0.5 drops to 0.2 so
        // the sum stays at 1; with 0.3, -0.6 rises to -0.3 so it stays at 0. The tolerance absorbs
        // rounding.
        EXPECT_NEAR (c.addValue, p.addValue, 1e-12);
        EXPECT_DOUBLE_EQ (c.modulationMin, p.modulationMin);
        // Crossed bounds meet at the minimum: 0.7 and 0.4 become 0.7 and 0.7.
        EXPECT_DOUBLE_EQ (c.modulationMax, p.modulationMax);
        EXPECT_DOUBLE_EQ (c.in.scaleValue, p.scaleValue);
    }
}

TEST (ModulationHelpers, SnapsOnlyNearlyConstantBlocksThatHoldTheConstant)
{
    const float flat[] = { 0.5f, 0.5002f, 0.5004f, 0.5001f };
    const float ramp[] = { 0.0f, 0.1f, 0.2f, 0.3f };

    const struct
    {
        const char* name;
        const float* values;
        int start, count;
        float constant;
        bool perSample;
        // After a snap this is the first value of the range, not its smallest: from index 1 the
        // result is 0.5002, though 0.5001 follows. Otherwise the constant is left as it was.
        float constantAfter;
    } cases[] = {
        { "flat block, constant inside", flat, 0, 4, 0.5003f, false, 0.5f },
        { "constant equals the max", flat, 0, 4, 0.5004f, false, 0.5f },
        { "constant outside the block", flat, 0, 4, 0.7f, true, 0.7f },
        { "ramp", ramp, 0, 4, 0.1f, true, 0.1f },
        { "one value of the ramp", ramp, 2, 1, 0.2f, false, 0.2f },
        { "sub-range starts later", flat, 1, 3, 0.5003f, false, 0.5002f },
    };

    for (const auto& c : cases)
    {
        float constant = c.constant;
        EXPECT_EQ (c.perSample, ModulationHelpers::snapToConstantBlock (c.values, c.start, c.count, constant))
            << c.name;
        EXPECT_EQ (c.constantAfter, constant) << c.name;
    }
}
