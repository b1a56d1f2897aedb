#include <gtest/gtest.h>

#include "runtime/text/RegexHelpers.h"

using vezu::RegexHelpers;

TEST (RegexHelpers, BrokenPatternsGiveEmptyResults)
{
    for (const char* pattern : { "(", "[a-", "a{2,1}", "*" })
    {
        EXPECT_FALSE (RegexHelpers::search (pattern, "a(b"));
        EXPECT_TRUE (RegexHelpers::getMatches (pattern, "a(b").isEmpty());
        EXPECT_TRUE (RegexHelpers::getGroupOfAllMatches (pattern, "a(b", 0).isEmpty());
        EXPECT_TRUE (RegexHelpers::getMatchRanges (pattern, "a(b").isEmpty());
    }
}

TEST (RegexHelpers, SearchAndFirstMatchWithGroups)
{
    EXPECT_TRUE (RegexHelpers::search ("b+", "abbbc"));
    EXPECT_FALSE (RegexHelpers::search ("^b", "abbbc"));

    const struct
    {
        const char* pattern;
        const char* text;
        juce::StringArray expected;
    } cases[] = {
        { R"((\w+)=(\w+))", "a=1 b=2", { "a=1", "a", "1" } },
        { R"((x)?(y))", "y", { "y", "", "y" } },
        { "z", "abc", {} },
        { R"(\d+)", "\xc3\xa4\xc3\xb6 42", { "42" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.expected, RegexHelpers::getMatches (c.pattern, juce::String::fromUTF8 (c.text))) << c.pattern;
}

TEST (RegexHelpers, CollectsAGroupOfEveryMatch)
{
    const struct
    {
        const char* pattern;
        const char* text;
        int group;
        juce::StringArray expected;
    } cases[] = {
        { R"((\d)x)", "1x 2x 3y", 1, { "1", "2" } },
        { R"((\d)x)", "1x 2x 3y", 0, { "1x", "2x" } },
        { R"((\d)x)", "1x 2x", 2, {} },       // no such group
        { "a*", "baa", 0, { "", "aa", "" } }, // empty matches step on
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.expected, RegexHelpers::getGroupOfAllMatches (c.pattern, c.text, c.group))
            << c.pattern << " " << c.group;
}

TEST (RegexHelpers, FindsRangesOfSuccessiveMatches)
{
    using R = juce::Range<int>;

    const struct
    {
        const char* pattern;
        const char* text;
        juce::Array<R> expected;
    } cases[] = {
        { "ab", "xxabyyab", { R (2, 4), R (6, 8) } },
        { "ab", "abab", { R (0, 2), R (2, 4) } },
        { "b(?=c)", "abbc", { R (2, 3) } }, // the text "b" occurs earlier than the match
        { "x*", "abc", {} },                // an empty first match stops the walk
        { "\\d",
          "\xc3\xa4"
          "1\xc3\xa4"
          "2",
          { R (1, 2), R (3, 4) } }, // positions count characters
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.expected, RegexHelpers::getMatchRanges (c.pattern, juce::String::fromUTF8 (c.text))) << c.pattern;
}
