// The style record's JSON-like form, both ways.

#include "ui/markdown/MarkdownStyleData.h"

#include <gtest/gtest.h>

using namespace vezu;

namespace
{
// Keeps the requested name as the typeface name, so a test can see which font was asked for. Its
// height of 10 differs from the built-in 13 and 14, which tells loaded fonts from built-in ones.
juce::Font loader (const juce::String& name)
{
    return juce::Font (name, 10.0f, juce::Font::plain);
}
} // namespace

TEST (MarkdownStyleData, WritesColoursAsNumbersOrHexText)
{
    MarkdownStyleData s;
    auto numbers = s.toDynamicObject (false);
    // 8947967 is 0x8888ff, a colour with zero alpha, which is why its hex text further down has
    // only six digits.
    EXPECT_EQ ((juce::int64) numbers["linkBgColour"], 8947967);
    // Compared as 64-bit values, since opaque white (0xffffffff) does not fit a signed 32-bit
    // integer.
    EXPECT_EQ ((juce::int64) numbers["textColour"], (juce::int64) 4294967295);

    auto hex = s.toDynamicObject (true);
    EXPECT_EQ (hex["bgColour"].toString(), "ff333333");
    EXPECT_EQ (hex["linkBgColour"].toString(), "8888ff");

    auto keys = juce::StringArray();
    for (auto& p : numbers.getDynamicObject()->getProperties())
        keys.add (p.name.toString());

    // Pins the order of the keys as well as their names.
    EXPECT_EQ (keys.joinIntoString (","), "Font,BoldFont,FontSize,bgColour,codeBgColour,linkBgColour,textColour,"
                                          "codeColour,linkColour,tableHeaderBgColour,tableLineColour,tableBgColour,"
                                          "headlineColour,UseSpecialBoldFont");
}

TEST (MarkdownStyleData, ReadsBackWhatItWrites)
{
    MarkdownStyleData original;
    original.textColour = juce::Colour (0xff123456);
    original.tableBgColour = juce::Colour (0x33808080);
    original.fontSize = 21.0f;

    for (bool asHex : { false, true })
    {
        MarkdownStyleData read;
        // Starts from a colour the original does not have, so a reader that skipped the key would
        // be noticed.
        read.textColour = juce::Colours::red;
        read.fromDynamicObject (original.toDynamicObject (asHex), loader);

        EXPECT_EQ (read.textColour, original.textColour) << asHex;
        EXPECT_EQ (read.tableBgColour, original.tableBgColour) << asHex;
        // In hex form this is "8888ff", and the missing alpha digits must come back as zero, not
        // as opaque.
        EXPECT_EQ (read.linkBgColour, original.linkBgColour) << asHex;
        EXPECT_FLOAT_EQ (read.fontSize, 21.0f);
    }

    auto* obj = new juce::DynamicObject();
    // The var holds the reference that keeps the object alive; the raw pointer is only used to
    // fill it.
    juce::var v (obj);
    obj->setProperty ("FontSize", "20");
    // Gives the text "4281545523". Colours written as hex are text too, so decimal digits in a
    // string must still be read as a decimal number.
    obj->setProperty ("textColour", juce::String ((juce::int64) 0xff333333));
    obj->setProperty ("BoldFont", "Other");

    MarkdownStyleData decimal;
    // The object has no key for this flag, so the value set here must survive the read.
    decimal.useSpecialBoldFont = false;
    decimal.fromDynamicObject (v, loader);
    EXPECT_FLOAT_EQ (decimal.fontSize, 20.0f);
    EXPECT_EQ (decimal.textColour, juce::Colour (0xff333333));
    EXPECT_FALSE (decimal.useSpecialBoldFont);
    EXPECT_EQ (decimal.boldFont.getTypefaceName(), "Other");
}

TEST (MarkdownStyleData, NonObjectGivesBuiltInFontsAndKeepsTheRest)
{
    MarkdownStyleData s;
    s.fontSize = 30.0f;
    s.textColour = juce::Colours::red;
    s.fromDynamicObject (juce::var (5), loader);

    EXPECT_TRUE (s.useSpecialBoldFont);
    // Neither the loader's height of 10 nor the font size of 30 set above reaches the built-in
    // fonts.
    EXPECT_FLOAT_EQ (s.font.getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (s.boldFont.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (s.fontSize, 30.0f);
    EXPECT_EQ (s.textColour, juce::Colours::red);
}

TEST (MarkdownStyleData, CodeRunsAreKnownByTheCodeFaceAndByConsolas)
{
    // Text set in "Consolas" by other parts of the program is code too, though Linux draws it in
    // the installed stand-in.
    const std::pair<juce::Font, bool> cases[] = {
        { MarkdownFonts::getCode (14.0f), true },
        { juce::Font ("Consolas", 14.0f, juce::Font::plain), true },
        { juce::Font ("Consolas", "Regular", 12.0f), true },
        { MarkdownFonts::getRegular (14.0f), false },
        { MarkdownFonts::getBold (14.0f), false },
    };

    // The code fonts differ in height and in how they are built, while the regular and bold ones
    // share the height of 14 with two of them, so size cannot decide the answer.
    for (const auto& [font, isCode] : cases)
        EXPECT_EQ (MarkdownFonts::isCodeFont (font), isCode) << font.getTypefaceName();
}
