// The panel colour set: the texts and numbers a description may hold, and the form it writes.

#include "ui/floatingtiles/FloatingTileContent.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
using Holder = FloatingTileContent::ColourHolder;

// Builds a parsed JSON value, so a test hands the holder what it would get from a loaded
// description instead of a hand-made object.
juce::var object (const juce::String& json)
{
    return juce::JSON::parse (json);
}
} // namespace

TEST (ColourHolder, ReadsEveryDescribedFormOfAColour)
{
    struct Case
    {
        const char* what;
        juce::var value;
        std::optional<juce::uint32> colour;
    };

    // Text made of digits alone counts as decimal, so "3355443" is 0x00333333, while a letter or
    // the 0x prefix makes it hexadecimal. Whole numbers of either width keep their low 32 bits, so
    // -1 becomes 0xffffffff. A double, a bool, an object and void give no colour at all, which
    // differs from giving transparent black.
    const Case cases[] = {
        { "decimal text", "3355443", 0x00333333 },
        { "decimal text above 31 bits wraps to 32 bits", "4292467161", 0xffd9d9d9 },
        { "decimal text of opaque black", "4278190080", 0xff000000 },
        { "decimal text with a minus", "-1", 0xffffffff },
        { "hexadecimal text with letters", "ff1a1a1a", 0xff1a1a1a },
        { "hexadecimal text with a prefix", "0x33000000", 0x33000000 },
        { "upper-case hexadecimal with a prefix", "0xFF102030", 0xff102030 },
        { "a 64-bit number", juce::var ((juce::int64) 4281545523), 0xff333333 },
        { "a number that fits 32 bits", juce::var (3355443), 0x00333333 },
        { "a negative 32-bit number (alpha 0x80 and above)", juce::var ((int) 0xff202020), 0xff202020 },
        { "a double", juce::var (1.5), std::nullopt },
        { "a bool", juce::var (true), std::nullopt },
        { "an object", object ("{}"), std::nullopt },
        { "void", juce::var(), std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto read = Holder::colourFromVar (c.value);
        // A fatal check, because the colour is dereferenced below whenever one is expected.
        ASSERT_EQ (read.has_value(), c.colour.has_value()) << c.what;

        if (c.colour)
        {
            EXPECT_EQ (read->getARGB(), *c.colour) << c.what;
        }
    }
}

TEST (ColourHolder, EveryWrittenColourReadsBackAsItself)
{
    // The values sit on the edges of the text form: 0x09 and 0x0a lie on either side of the first
    // letter, 0x10 and 0x12345678 have digits only, and 0x7fffffff and 0x80000000 lie on either
    // side of the signed limit.
    const juce::uint32 colours[] = { 0x33000000, 0x00000000, 0x00000009, 0x0000000a, 0x00000010, 0x12345678,
                                     0xff000000, 0x99ffffff, 0xffffffff, 0x80000000, 0x7fffffff };

    for (auto argb : colours)
    {
        const auto text = Holder::colourToText (juce::Colour (argb));
        const auto read = Holder::colourFromVar (text);
        ASSERT_TRUE (read.has_value()) << text;
        EXPECT_EQ (read->getARGB(), argb) << text;
    }

    // Digits with a letter keep the plain lower-case form (what older readers expect), digits
    // without one get the prefix.
    EXPECT_EQ (Holder::colourToText (juce::Colour (0xff000000)), "ff000000");
    EXPECT_EQ (Holder::colourToText (juce::Colour (0x99ffffff)), "99ffffff");
    // Zero needs no prefix, since "0" means the same in decimal and in hexadecimal.
    EXPECT_EQ (Holder::colourToText (juce::Colour (0x00000000)), "0");
    // Without the prefix this would read back as the decimal number 33000000, which is another
    // colour.
    EXPECT_EQ (Holder::colourToText (juce::Colour (0x33000000)), "0x33000000");
}

TEST (ColourHolder, WritesOnlyColoursThatDifferFromTheirDefaultsAndReadsThemBackThroughJson)
{
    Holder h;
    EXPECT_EQ (juce::JSON::toString (h.toDynamicObject(), true), "{}");

    h.setColour (Holder::itemColour1, juce::Colour (0x33000000));
    h.setColour (5, juce::Colours::red); // no such colour
    h.setColour (-1, juce::Colours::red);

    const auto json = juce::JSON::toString (h.toDynamicObject(), true);
    // The ids 5 and -1 left no trace, and the one changed colour is stored under its name.
    EXPECT_EQ (json, R"({"itemColour1": "0x33000000"})");

    Holder back;
    back.fromDynamicObject (juce::JSON::parse (json));
    EXPECT_EQ (back.getColour (Holder::itemColour1).getARGB(), 0x33000000u);
    EXPECT_EQ (back.getColour (Holder::bgColour).getARGB(), 0u);

    // An empty object restores every colour to its default.
    back.setDefaultColour (Holder::textColour, juce::Colours::white);
    // Two colours are at stake here: itemColour1 still holds 0x33000000 from the first read, and
    // the default of textColour has just become white.
    back.fromDynamicObject (object ("{}"));

    for (int i = 0; i < Holder::numColourIds; ++i)
        EXPECT_EQ (back.getColour (i), back.getDefaultColour (i)) << i;
}

TEST (ColourHolder, NumbersFromJsonSetTheirColourWhateverTheirWidth)
{
    Holder h;
    // 3355443 fits an int, 4281545523 is above 2147483647 and is parsed as a 64-bit number, and
    // the third value is text. All of them must end as plain 32-bit ARGB, and itemColour1, which
    // is not named, stays at 0.
    h.fromDynamicObject (object (R"({"bgColour": 3355443, "textColour": 4281545523, "itemColour2": "4278190080"})"));

    EXPECT_EQ (h.getColour (Holder::bgColour).getARGB(), 0x00333333u);
    EXPECT_EQ (h.getColour (Holder::textColour).getARGB(), 0xff333333u);
    EXPECT_EQ (h.getColour (Holder::itemColour2).getARGB(), 0xff000000u);
    EXPECT_EQ (h.getColour (Holder::itemColour1).getARGB(), 0u);
}

} // namespace vezu
