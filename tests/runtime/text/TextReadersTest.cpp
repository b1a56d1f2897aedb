#include "runtime/text/TextReaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (TextReaders, ReadsAsJuceReadsAndLongExponentsAsOutOfRange)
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

    // Bytes after a long exponent that are no UTF-8, as a tree read from outside may hold: JUCE
    // decodes E0 before a byte that continues nothing as a zero, so a copy of the text from there
    // is sized to end at it but copies on to the terminator.
    const char bytes[] = "1E222222222222\xe0"
                         "2 and a tail longer than a text's storage is rounded to";
    EXPECT_EQ (vezu::readDoubleValue (juce::String::fromUTF8 (bytes, (int) sizeof (bytes) - 1)), inf);
    EXPECT_EQ (vezu::readDoubleOf (juce::var (juce::String::fromUTF8 (bytes, (int) sizeof (bytes) - 1))), inf);
    EXPECT_EQ (vezu::readDoubleOf (juce::var (-2.5)), -2.5);
    EXPECT_EQ (vezu::readDoubleOf (juce::var (7)), 7.0);
    EXPECT_EQ (vezu::readDoubleOf (juce::var()), 0.0);
}

TEST (TextReaders, Base64BlocksWhoseCountTheCharactersCannotFillAreRefused)
{
    juce::MemoryBlock original ("gain drive tone", 15);
    const auto encoded = original.toBase64Encoding();

    juce::MemoryBlock read;
    ASSERT_TRUE (vezu::readBase64Block (encoded, read));
    EXPECT_EQ (read, original);

    juce::MemoryBlock empty;
    EXPECT_TRUE (vezu::readBase64Block ("0.", empty));
    EXPECT_EQ (empty.getSize(), 0u);

    // A negative count sized JUCE's block to nearly 2^64 bytes, a large one to what it said.
    for (const char* bad : { "-1.AAAA", "99999.AAAA", "1234567890.AAAA", "-9223372036854775808.AAAA", "+4.AAAAAA",
                             ".AAAA", "no dot", "" })
    {
        SCOPED_TRACE (bad);
        juce::MemoryBlock kept ("kept", 4);
        EXPECT_FALSE (vezu::readBase64Block (bad, kept));
        EXPECT_EQ (kept, juce::MemoryBlock ("kept", 4));
    }

    // A cap refuses a count above it before anything is decoded; one at the cap reads.
    juce::MemoryBlock capped ("kept", 4);
    EXPECT_FALSE (vezu::readBase64Block (encoded, capped, original.getSize() - 1));
    EXPECT_EQ (capped, juce::MemoryBlock ("kept", 4));
    EXPECT_TRUE (vezu::readBase64Block (encoded, capped, original.getSize()));
    EXPECT_EQ (capped, original);
}
