// The shaper family: each function and curve against values worked out by hand, the table
// shapers' indexing, and the block form against the single-value form.

#include "dsp/shapers/WaveShapers.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace vezu::test
{
namespace
{

using namespace shaping;

struct Case
{
    float x, y;
};

// Checks each case twice: the single value against the expected one within the tolerance, then a
// block of one sample, which has to equal the single value exactly. The right channel gets -x, so
// a case also sends the opposite sign through the block code.
void expectCases (ShaperBase& s, const std::vector<Case>& cases, const char* name, float tolerance = 2.0e-6f)
{
    for (const auto& c : cases)
    {
        EXPECT_NEAR (s.getSingleValue (c.x), c.y, tolerance) << name << " at " << c.x;

        float l = c.x, r = -c.x;
        s.processBlock (&l, &r, 1);
        EXPECT_EQ (l, s.getSingleValue (c.x)) << name << " at " << c.x;
        EXPECT_EQ (r, s.getSingleValue (-c.x)) << name << " at " << -c.x;
    }
}

/** A table whose sampled values the test writes itself: T[i] = (i % 10) / 10 + i / 1000. */
Table::Ptr makeTable()
{
    Table::Ptr t = new SampleLookupTable();
    auto* v = t->getLookupWritePointer();
    // Neighbours differ by 0.101, or by -0.899 where i reaches a multiple of ten: T[9] is 0.909
    // and T[10] is 0.01. An index that is off by one therefore lands far outside the tolerances.
    for (int i = 0; i < SampleLookupTable::lookupSize; ++i)
        v[i].store ((float) (i % 10) / 10.0f + (float) i / 1000.0f);
    return t;
}

// Repeats the float expression of makeTable(), so the two have to be changed together.
float T (int i)
{
    return (float) (i % 10) / 10.0f + (float) i / 1000.0f;
}

TEST (WaveShapers, TheFunctionsGiveTheirHandWorkedValues)
{
    // The Chebyshev shapers are T3 (x / 4), T5 and T7: cos (n theta) at x = cos theta.
    const float c = std::cos (0.3f);

    FuncShaper<ShapeFunctions::Linear> linear;
    expectCases (linear, { { 0.0f, 0.0f }, { -3.5f, -3.5f }, { 0.25f, 0.25f } }, "Linear");

    FuncShaper<ShapeFunctions::Atan> atan;
    expectCases (atan, { { 0.0f, 0.0f }, { 1.0f, 0.78539816f }, { -1.0f, -0.78539816f } }, "Atan");

    FuncShaper<ShapeFunctions::Tanh> tanh;
    expectCases (tanh, { { 1.0f, 0.76159416f }, { -2.0f, -0.96402758f }, { 40.0f, 1.0f } }, "Tanh");

    FuncShaper<ShapeFunctions::Sin> sine;
    expectCases (sine, { { 1.57079633f, 1.0f }, { 3.14159265f, 0.0f }, { -0.5f, -0.47942554f } }, "Sin");

    FuncShaper<ShapeFunctions::Asinh> asinh;
    expectCases (asinh, { { 1.0f, 0.88137359f }, { -10.0f, -2.99822295f } }, "Asinh");

    // The sign is kept and the size is held at 1, so 2 gives 1 and not 4. The square root below
    // keeps the sign too but has no limit.
    FuncShaper<ShapeFunctions::Square> square;
    expectCases (square, { { 0.5f, 0.25f }, { -0.5f, -0.25f }, { 2.0f, 1.0f }, { -3.0f, -1.0f } }, "Square");

    FuncShaper<ShapeFunctions::SquareRoot> root;
    expectCases (root, { { 0.25f, 0.5f }, { -0.25f, -0.5f }, { 0.0f, 0.0f }, { 4.0f, 2.0f } }, "SquareRoot");

    FuncShaper<ShapeFunctions::TanCos> tanCos;
    expectCases (tanCos, { { 0.0f, 0.0f }, { 1.0f, 1.10714872f * 0.87758256f } }, "TanCos");

    // T3 (x / 4) at 2 is T3 (0.5) = 4 x 0.125 - 3 x 0.5 = -1. The looser tolerance allows for the
    // rounding left when large terms of opposite sign cancel.
    FuncShaper<ShapeFunctions::Chebichev1> cheb1;
    expectCases (cheb1, { { 4.0f, 1.0f }, { 2.0f, -1.0f }, { 4.0f * c, std::cos (0.9f) } }, "Chebichev1", 1.0e-5f);

    FuncShaper<ShapeFunctions::Chebichev2> cheb2;
    expectCases (cheb2, { { 1.0f, 1.0f }, { 0.5f, 0.5f }, { c, std::cos (1.5f) } }, "Chebichev2", 1.0e-5f);

    FuncShaper<ShapeFunctions::Chebichev3> cheb3;
    expectCases (cheb3, { { 1.0f, 1.0f }, { 0.5f, 0.5f }, { c, std::cos (2.1f) } }, "Chebichev3", 1.0e-5f);
}

TEST (WaveShapers, TheSaturatorKeepsItsAmountWhereTheDenominatorStaysPositive)
{
    InternalSaturator s;
    expectCases (s, { { 0.5f, 0.5f }, { -0.8f, -0.8f } }, "amount 0");

    // a = 0.5: k = 2.
    s.setSaturationAmount (0.5f);
    // k = 2a / (1 - a), and the cases fit the curve (1 + k) x / (1 + k |x|): at 0.5 that is 3 x
    // 0.5 / (1 + 2 x 0.5) = 0.75, while 1 stays 1.
    EXPECT_FLOAT_EQ (s.getSaturationFactor(), 2.0f);
    expectCases (s, { { 1.0f, 1.0f }, { 0.5f, 0.75f }, { -0.5f, -0.75f }, { 0.0f, 0.0f } }, "amount 0.5");

    // a = 0.99: k = 198, the mode-6 factor at 60 dB.
    s.setSaturationAmount (0.99f);
    EXPECT_NEAR (s.getSaturationFactor(), 198.0f, 0.01f);

    // Above 0.999 and below 0 the amount is held; NaN counts as 0.
    const std::vector<std::pair<float, float>> limits = { { 1.0f, 0.999f },
                                                          { 5.0f, 0.999f },
                                                          { -0.5f, 0.0f },
                                                          { -2.0f, 0.0f },
                                                          { std::numeric_limits<float>::quiet_NaN(), 0.0f } };

    // At a = 1 the factor would divide by zero, and with a negative k the curve's denominator can
    // reach zero: a = -0.5 would give k = -2 / 3 and a pole at |x| = 1.5. The limits avoid both,
    // and k ends at about 1998.
    for (const auto& [requested, held] : limits)
    {
        s.setSaturationAmount (requested);
        EXPECT_FLOAT_EQ (s.getSaturationAmount(), held) << requested;
        EXPECT_FLOAT_EQ (s.getSaturationFactor(), 2.0f * held / (1.0f - held)) << requested;
        EXPECT_TRUE (std::isfinite (s.getSingleValue (-1.0e6f))) << requested;
    }
}

TEST (WaveShapers, TheTableShaperReadsZeroToOneInFiveHundredElevenSteps)
{
    // p = min (|x|, 1) x 511; x = 0 is 0 whatever T[0] holds.
    TableShaper shaper (makeTable().get());
    // Beyond 1 the position stays at 511, and a negative input gives the negated value for |x|.
    // Position 100.5 blends T[100] = 0.1 and T[101] = 0.201 to 0.1505.
    expectCases (shaper,
                 { { 0.0f, 0.0f },
                   { 1.0f, T (511) },
                   { 7.0f, T (511) },
                   { -1.0f, -T (511) },
                   { 256.0f / 511.0f, T (256) },
                   { -100.0f / 511.0f, -T (100) },
                   { 100.5f / 511.0f, 0.5f * (T (100) + T (101)) },
                   { std::numeric_limits<float>::quiet_NaN(), 0.0f } },
                 "TableShaper", 1.0e-5f);
}

TEST (WaveShapers, ThePolytableShaperReachesItsEndAtFiveHundredElevenOverFiveHundredTwelve)
{
    auto table = makeTable();
    PolytableShaper s (table.get());
    // Here the position is |x| x 512, so 0.5 falls exactly on entry 256, where the scale of 511
    // would give 255.5. Position 10.25 gives 0.75 x 0.01 + 0.25 x 0.111 = 0.03525.
    expectCases (s,
                 { { 0.0f, 0.0f },
                   { 0.5f, T (256) },
                   { -0.5f, -T (256) },
                   { 511.0f / 512.0f, T (511) },
                   { 1.0f, T (511) },
                   { -3.0f, -T (511) },
                   { 10.25f / 512.0f, 0.75f * T (10) + 0.25f * T (11) } },
                 "PolytableShaper", 1.0e-5f);
}

TEST (WaveShapers, TheAsymmetricalShaperSpansMinusOneToOne)
{
    auto table = makeTable();
    PolytableAsymetricalShaper s (table.get());
    // The position is (x + 1) x 256 and the result 2T - 1, so negative inputs have entries of
    // their own rather than a mirrored copy. 0 reads T[256] = 0.856 and gives 0.712, not 0.
    expectCases (s,
                 { { -1.0f, 2.0f * T (0) - 1.0f },
                   { -5.0f, 2.0f * T (0) - 1.0f },
                   { 0.0f, 2.0f * T (256) - 1.0f },
                   { 0.99609375f, 2.0f * T (511) - 1.0f },
                   { 1.0f, 2.0f * T (511) - 1.0f },
                   { 4.0f, 2.0f * T (511) - 1.0f },
                   { -0.5f + 0.5f / 256.0f, 2.0f * (0.5f * T (128) + 0.5f * T (129)) - 1.0f } },
                 "PolytableAsymetricalShaper", 1.0e-5f);

    // The rising line passes inputs within the table almost unchanged.
    Table::Ptr line = new SampleLookupTable();
    PolytableAsymetricalShaper straight (line.get());
    // Ends before 0.99609375, where the position reaches 511 and the output stops rising.
    for (float x = -1.0f; x < 0.99f; x += 0.01f)
        EXPECT_NEAR (straight.getSingleValue (x), x, 0.005f) << x;
}

TEST (WaveShapers, BlocksShapeBothChannelsOrTheLeftAloneLikeSingleValues)
{
    auto table = makeTable();
    InternalSaturator saturator;
    saturator.setSaturationAmount (0.7f);

    std::vector<std::unique_ptr<ShaperBase>> shapers;
    shapers.push_back (std::make_unique<FuncShaper<ShapeFunctions::Tanh>>());
    shapers.push_back (std::make_unique<FuncShaper<ShapeFunctions::Chebichev3>>());
    shapers.push_back (std::make_unique<TableShaper> (table.get()));
    shapers.push_back (std::make_unique<PolytableShaper> (table.get()));
    shapers.push_back (std::make_unique<PolytableAsymetricalShaper> (table.get()));

    auto check = [] (ShaperBase& s, int index)
    {
        std::vector<float> l (37), r (37);
        for (int i = 0; i < 37; ++i)
        {
            // Left runs from -1.5 to 1.5 and meets 0 at i = 18; right falls from 1.5 to -0.9. Both
            // go past the end of the tables, and as 37 is odd, code that takes several samples at
            // a time has a remainder to handle.
            l[(size_t) i] = (float) i / 12.0f - 1.5f;
            r[(size_t) i] = 1.5f - (float) i / 15.0f;
        }

        auto expectedL = l, expectedR = r;
        for (auto& x : expectedL)
            x = s.getSingleValue (x);
        for (auto& x : expectedR)
            x = s.getSingleValue (x);

        // processBlock() writes over its input, so the copy for the left-only run, with a null
        // right pointer, has to be taken first.
        auto monoL = l;
        s.processBlock (l.data(), r.data(), 37);
        s.processBlock (monoL.data(), nullptr, 37);

        for (int i = 0; i < 37; ++i)
        {
            ASSERT_EQ (l[(size_t) i], expectedL[(size_t) i]) << index << " " << i;
            ASSERT_EQ (r[(size_t) i], expectedR[(size_t) i]) << index << " " << i;
            ASSERT_EQ (monoL[(size_t) i], expectedL[(size_t) i]) << index << " " << i;
        }
    };

    check (saturator, -1);
    for (size_t i = 0; i < shapers.size(); ++i)
        check (*shapers[i], (int) i);
}

} // namespace
} // namespace vezu::test
