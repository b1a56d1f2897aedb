// The block text builder against juce::AttributedString: the same appends give the same text
// and attributes, and a block with more style changes than the limit keeps its text.

#include "ui/markdown/AttributedTextBuilder.h"

#include <gtest/gtest.h>

using namespace vezu;

namespace
{
// One append, replayed on both a juce::AttributedString and the builder. The expected result
// always comes from JUCE itself, so the cases list only input.
struct Step
{
    // styled passes font and colour along, plain passes the text alone, and boldAll sets the font
    // of everything appended so far and ignores the step's other fields.
    enum Kind
    {
        styled,
        plain,
        boldAll
    } kind;
    // UTF-8 bytes, decoded before use.
    const char* text;
    int font; // 0 regular, 1 italic, 2 underlined
    juce::uint32 colour;
};

// Builds a new font on each call, so runs of equal style can only merge if fonts are compared by
// value and not by identity.
juce::Font fontFor (int index)
{
    auto f = juce::Font ("Lato", 13.0f, juce::Font::plain);

    if (index == 1)
        return f.italicised();

    if (index == 2)
        f.setUnderline (true);

    return f;
}

// Has to return void because ASSERT_EQ leaves the function on failure. That skips the loop, which
// would otherwise index past the shorter attribute list, while the caller carries on with its next
// case.
void expectSame (const juce::AttributedString& expected, const juce::AttributedString& actual, const char* name)
{
    EXPECT_EQ (actual.getText(), expected.getText()) << name;
    ASSERT_EQ (actual.getNumAttributes(), expected.getNumAttributes()) << name;

    for (int i = 0; i < expected.getNumAttributes(); ++i)
    {
        const auto& e = expected.getAttribute (i);
        const auto& a = actual.getAttribute (i);
        // Ranges count characters, not bytes. In the multi-byte case five bytes make two
        // characters and the next four make one, so the runs are 0 to 2 and 2 to 3.
        EXPECT_EQ (a.range, e.range) << name << " run " << i;
        EXPECT_TRUE (a.font == e.font) << name << " run " << i;
        EXPECT_EQ (a.colour, e.colour) << name << " run " << i;
    }

    EXPECT_EQ (actual.getJustification(), expected.getJustification()) << name;
    EXPECT_EQ (actual.getWordWrap(), expected.getWordWrap()) << name;
    EXPECT_EQ (actual.getLineSpacing(), expected.getLineSpacing()) << name;
}
} // namespace

TEST (AttributedTextBuilder, GivesWhatAttributedStringAppendsGive)
{
    const juce::uint32 white = 0xffffffff, green = 0xff90ffb1;

    const struct
    {
        const char* name;
        // Neighbouring runs of equal style merge: "ab" and "c" in one style give a single
        // attribute from 0 to 3. The empty steps matter because an empty run with its own style
        // still counts as an attribute in JUCE, and the builder has to reproduce that.
        std::vector<Step> steps;
    } cases[] = {
        { "nothing", {} },
        { "one run", { { Step::styled, "ab", 0, white }, { Step::styled, "c", 0, white } } },
        { "alternating styles",
          { { Step::styled, "a", 0, white }, { Step::styled, "b", 1, white }, { Step::styled, "c", 0, white } } },
        { "colour change", { { Step::styled, "a", 0, white }, { Step::styled, "b", 0, green } } },
        { "empty link between",
          { { Step::styled, "a", 0, white }, { Step::styled, "", 2, green }, { Step::styled, "b", 0, white } } },
        { "empty run merged", { { Step::styled, "a", 0, white }, { Step::styled, "", 0, white } } },
        { "empty first run", { { Step::styled, "", 2, green }, { Step::styled, "x", 2, green } } },
        { "plain text takes the last style",
          { { Step::styled, "a", 1, green }, { Step::plain, "[b]", 0, 0 }, { Step::styled, "c", 0, white } } },
        { "plain text first", { { Step::plain, "[x", 0, 0 }, { Step::styled, "y", 0, white } } },
        { "multi-byte text",
          { { Step::styled, "\xc3\xa4\xe2\x82\xac", 0, white }, { Step::styled, "\xf0\x9f\x8e\xb8", 1, white } } },
        { "bold over all, empty ends kept",
          { { Step::styled, "", 2, green },
            { Step::styled, "a", 0, white },
            { Step::styled, "", 2, green },
            { Step::styled, "b", 1, white },
            { Step::styled, "", 2, green },
            { Step::boldAll, "", 0, 0 } } },
        { "bold over an empty text", { { Step::styled, "", 2, green }, { Step::boldAll, "", 0, 0 } } },
    };

    const auto bold = juce::Font ("Lato", 13.0f, juce::Font::bold);

    for (const auto& c : cases)
    {
        juce::AttributedString expected;
        AttributedTextBuilder builder;

        for (const auto& step : c.steps)
        {
            // fromUTF8 is needed for the multi-byte case, as the plain String constructor expects
            // ASCII.
            const auto text = juce::String::fromUTF8 (step.text);

            if (step.kind == Step::styled)
            {
                expected.append (text, fontFor (step.font), juce::Colour (step.colour));

                // One-character texts go through the builder's character overload and all others,
                // empty ones included, through the string overload, so the same cases exercise
                // both. The length is taken after decoding, so a single four-byte character counts
                // as one.
                if (text.length() == 1)
                    builder.append (text[0], fontFor (step.font), juce::Colour (step.colour));
                else
                    builder.append (text, fontFor (step.font), juce::Colour (step.colour));
            }
            else if (step.kind == Step::plain)
            {
                // Without a style JUCE repeats that of the last attribute, or uses its default
                // font and black if there is none yet.
                expected.append (text);
                builder.append (text);
            }
            else
            {
                // JUCE needs the range spelled out, here the whole text so far; the builder's
                // setFont takes none and covers everything.
                expected.setFont (juce::Range<int> (0, expected.getText().length()), bold);
                builder.setFont (bold);
            }
        }

        // Set only on the expected side: the builder is never told these values, so
        // toAttributedString has to supply the same justification, wrapping and line spacing
        // itself.
        expected.setJustification (juce::Justification::topLeft);
        expected.setWordWrap (juce::AttributedString::byWord);
        expected.setLineSpacing (8.0f);

        EXPECT_EQ (builder.length(), expected.getText().length()) << c.name;
        EXPECT_EQ (builder.getText(), expected.getText()) << c.name;
        expectSame (expected, builder.toAttributedString(), c.name);
    }
}

TEST (AttributedTextBuilder, ManyRunsJoinIntoTheSameAttributesAsAppends)
{
    // Enough runs for the halves to be joined several levels deep.
    juce::AttributedString expected;
    AttributedTextBuilder builder;

    for (int i = 0; i < 1000; ++i)
    {
        // The font changes at every step, so no two neighbours can merge and the 1000 appends stay
        // 1000 separate runs.
        const auto font = fontFor (i % 3);
        const auto colour = juce::Colour ((juce::uint32) (0xff000000 | (juce::uint32) (i % 7)));
        const auto text = juce::String::charToString ((juce::juce_wchar) ('a' + i % 26));
        expected.append (text, font, colour);
        builder.append (text, font, colour);
    }

    expected.setJustification (juce::Justification::topLeft);
    expected.setWordWrap (juce::AttributedString::byWord);
    expected.setLineSpacing (8.0f);
    expectSame (expected, builder.toAttributedString(), "1000 runs");
}

TEST (AttributedTextBuilder, StyleChangesBeyondTheLimitKeepTheLastStyle)
{
    AttributedTextBuilder builder;
    // With the font alternating on each character, every character asks for a run of its own,
    // three times as many as the limit allows.
    const auto numCharacters = 3 * AttributedTextBuilder::maxRuns;

    for (int i = 0; i < numCharacters; ++i)
        builder.append ('x', fontFor (i % 2), juce::Colours::white);

    EXPECT_EQ (builder.getNumRuns(), AttributedTextBuilder::maxRuns);
    EXPECT_EQ (builder.length(), numCharacters);

    const auto s = builder.toAttributedString();
    EXPECT_EQ (s.getText().length(), numCharacters);
    // An assert, because the next line indexes the last attribute.
    ASSERT_EQ (s.getNumAttributes(), AttributedTextBuilder::maxRuns);
    // The last run has to reach the end of the text, so the characters appended after the limit
    // was hit are covered by its style and not left without an attribute.
    EXPECT_EQ (s.getAttribute (s.getNumAttributes() - 1).range.getEnd(), numCharacters);
}
