#include "runtime/text/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (NumberText, ReadsAsJuceReadsAndLongExponentsAsOutOfRange)
{
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* text;
        double expected;
    };

    const Case cases[] = {
        // What getDoubleValue reads, unchanged: a leading number, the rest ignored.
        { "12", 12.0 },
        { "  -3.5px", -3.5 },
        { "1.5e3%", 1500.0 },
        { "2E-2", 0.02 },
        { "7e", 7.0 },
        { "abc", 0.0 },
        { "", 0.0 },
        { "1e00000000000000000003", 1000.0 },
        // Exponents whose digits overflow an int.
        { "20e99999999999999999999", inf },
        { "-4e+12345678901", -inf },
        { "3e-99999999999999vh", 0.0 },
        // JUCE reads a zero with a huge exponent ("0e99999") as infinite too.
        { "0e99999999999", inf },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto actual = vezu::readDoubleValue (c.text);

        if (std::isinf (c.expected))
            EXPECT_EQ (actual, c.expected);
        else
            EXPECT_DOUBLE_EQ (actual, c.expected);
    }
}
