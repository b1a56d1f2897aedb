// Numbers turned into text the way the framework's var does it, on the interpreter's own path.

#include "scripting/interpreter/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vezu
{

TEST (NumberText, GivesTheFrameworksTextForEveryKindOfValue)
{
    const double doubles[] = { 0.37,
                               -0.37,
                               0.1 + 0.2,
                               2.9999999999999996,
                               1.0 / 3.0,
                               123456.789,
                               999999.99999999,
                               -999999.5,
                               1.0e6,
                               1.00000001e-5,
                               1.0e-5,
                               9.99e-6,
                               0.1,
                               0.01,
                               0.001,
                               1.0e-4,
                               0.0999999999999,
                               9.999999999999999,
                               10.0,
                               100.25,
                               1000.5,
                               10000.125,
                               100000.0625,
                               42.0,
                               -7.0,
                               0.0,
                               -0.0,
                               1.0e300,
                               -2.5e-300,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity() };

    // Exact ties at the last decimal (printf rounds them to even), roundings that carry into the
    // whole part, and the extremes.
    const double roundings[] = { 100000.00048828125,
                                 100000.00146484375,
                                 -100000.00146484375,
                                 0.5,
                                 -0.25,
                                 1.5,
                                 0.99999999999999989,
                                 9.9999999999999982,
                                 99999.999999999985,
                                 999999.99999999988,
                                 -999999.0,
                                 999999.0,
                                 1.0000000000000002,
                                 0.0000152587890625,
                                 1.0e-5 + 1.0e-20,
                                 std::numeric_limits<double>::denorm_min(),
                                 std::numeric_limits<double>::max() };

    for (auto x : doubles)
        EXPECT_EQ (textOf (x), juce::var (x).toString()) << x;

    for (auto x : roundings)
        EXPECT_EQ (textOf (x), juce::var (x).toString()) << x;

    // The framework's own text of NaN is undefined behaviour (a cast to int), so it has one here.
    EXPECT_EQ (textOf (std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ (textOf (-std::numeric_limits<double>::quiet_NaN()), "nan");

    const juce::var others[] = { juce::var(),
                                 juce::var::undefined(),
                                 true,
                                 12,
                                 (juce::int64) 1 << 40,
                                 "text",
                                 juce::var (juce::Array<juce::var>{ 1.5, 2 }) };

    for (const auto& v : others)
        EXPECT_EQ (textOf (v), v.toString());

    // Many magnitudes and digit patterns, positive and negative, on both sides of each boundary.
    juce::Random random (124);
    int differences = 0;

    for (int i = 0; i < 200000; ++i)
    {
        const auto exponent = random.nextInt ({ -7, 8 });
        auto x = random.nextDouble() * std::pow (10.0, exponent);

        if (i % 7 == 0)
            x = std::round (x * 100.0) / 100.0;

        if (random.nextBool())
            x = -x;

        if (textOf (x) != juce::var (x).toString() && ++differences <= 5)
            ADD_FAILURE() << juce::String (x, 20) << ": " << textOf (x) << " instead of " << juce::var (x).toString();
    }

    // The doubles on both sides of every power of ten and of two in the written range, where the
    // decimals and the binary exponent change, and hundredths and thousandths as a control
    // gives them.
    std::vector<double> edges;

    for (int e = -5; e <= 6; ++e)
        edges.push_back (std::pow (10.0, e));

    for (int e = -17; e <= 20; ++e)
        edges.push_back (std::ldexp (1.0, e));

    for (auto edge : edges)
    {
        for (auto x : { std::nextafter (edge, 0.0), edge, std::nextafter (edge, 2.0e6) })
        {
            for (auto signedX : { x, -x })
                if (textOf (signedX) != juce::var (signedX).toString() && ++differences <= 15)
                    ADD_FAILURE() << juce::String (signedX, 20) << ": " << textOf (signedX) << " instead of "
                                  << juce::var (signedX).toString();
        }
    }

    for (int k = -1000; k <= 1000; ++k)
    {
        for (auto x : { k / 100.0, k / 1000.0, k * 0.001 })
            if (textOf (x) != juce::var (x).toString() && ++differences <= 20)
                ADD_FAILURE() << juce::String (x, 20) << ": " << textOf (x) << " instead of "
                              << juce::var (x).toString();
    }

    // Binary fractions k / 2^n, whose exact value often ends in a 5 just past the last decimal.
    for (int i = 0; i < 100000; ++i)
    {
        const auto x =
            (double) random.nextInt ({ -1000000000, 1000000000 }) / std::ldexp (1.0, random.nextInt ({ 1, 48 }));

        if (textOf (x) != juce::var (x).toString() && ++differences <= 10)
            ADD_FAILURE() << juce::String (x, 20) << ": " << textOf (x) << " instead of " << juce::var (x).toString();
    }

    EXPECT_EQ (differences, 0);
}

TEST (NumberText, JoinedTextIsBothTextsOneAfterTheOther)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();
    const juce::var values[] = { 0.37,
                                 -0.37,
                                 -999999.5,
                                 42.0,
                                 -7.0,
                                 0.0,
                                 -0.0,
                                 1.0e21,
                                 -1.5e300,
                                 1.0e-5,
                                 2.5e-300,
                                 nan,
                                 infinity,
                                 -infinity,
                                 12,
                                 (juce::int64) 1 << 40,
                                 true,
                                 juce::var(),
                                 juce::var::undefined(),
                                 "",
                                 " dB",
                                 juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"),
                                 juce::var (juce::Array<juce::var>{ 1.5, 2 }) };

    // The framework's own text (NaN, whose text there is undefined, has its own).
    const auto expectedText = [] (const juce::var& v)
    { return v.isDouble() && std::isnan ((double) v) ? juce::String ("nan") : v.toString(); };

    for (const auto& a : values)
        for (const auto& b : values)
        {
            const auto joined = joinedText (a, b);
            ASSERT_TRUE (joined.isString());
            EXPECT_EQ (joined.toString(), expectedText (a) + expectedText (b))
                << expectedText (a) << " | " << expectedText (b);
        }

    // The join holds its own copy: the text it was made from stays as it was.
    const juce::var text ("level ");
    const auto joined = joinedText (text, 3.5);
    EXPECT_EQ (joined.toString(), "level 3.5");
    EXPECT_EQ (text.toString(), "level ");
}

} // namespace vezu
