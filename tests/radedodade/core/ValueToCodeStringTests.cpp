// The code-style number text of sliders, value displays and the script object writer.

#include "radedodade/core/ValueToCodeString.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

TEST (ValueToCodeString, NumbersReadAsSourceCodeWritesThem)
{
    using ID = diza::Types::ID;

    struct Row
    {
        juce::var value;
        ID tag;
        const char* text;
    };

    const Row rows[] = {
        { 100.0004, ID::Double, "100." },
        { -12.0004, ID::Double, "-12." },
        { 9.0004, ID::Double, "9.0004" }, // below 10 the fraction counts
        { -12.5, ID::Double, "-12.5" },
        { 10.0004, ID::Double, "10." },
        { 10.002, ID::Double, "10.002" },
        { 3.0, ID::Double, "3." },
        { 0.5, ID::Double, "0.5" },
        { 0.0, ID::Double, "0." },
        { 0.25, ID::Float, "0.25f" },
        { 2.0, ID::Float, "2.f" },
        { 100.0004, ID::Float, "100.f" },
        { 3, ID::Integer, "3" },
        { 3.7, ID::Integer, "3" },
        { -3.7, ID::Void, "-3" },
        { juce::var ((juce::int64) 5000000000), ID::Integer, "705032704" }, // its low 32 bits
        // Whole values past the 32-bit range keep their 64-bit integer.
        { 5000000000.0, ID::Double, "5000000000." },
        { -5000000000.0004, ID::Double, "-5000000000." },
        { 1.0e20, ID::Double, "1e+20" },
        { 1.0e-5, ID::Double, "1e-05" },
        { std::numeric_limits<double>::infinity(), ID::Double, "inf" },
        { std::numeric_limits<double>::quiet_NaN(), ID::Integer, "0" },
        { 1.0e300, ID::Integer, "0" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (valueToCodeString (row.value, row.tag), row.text)
            << row.value.toString() << " tag " << (int) row.tag;
}

} // namespace
} // namespace radedodade
