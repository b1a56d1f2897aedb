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

TEST (RegexHelpers, AllMatchesWithTheirGroupsStepOnAfterEmptyMatchesAndStopAtTheLimit)
{
    const struct
    {
        const char* pattern;
        const char* text;
        int maxMatches;
        juce::StringArray expected;
    } cases[] = {
        { "([a-z])([0-9])", "a1b2", 100, { "a1", "a", "1", "b2", "b", "2" } },
        { "([a-z])([0-9])", "a1b2", 1, { "a1", "a", "1" } },
        { "x", "abc", 100, {} },
        { "a*", "baa", 100, { "", "aa", "" } },
        { "(x)?", "ab", 100, { "", "", "", "", "", "" } }, // one empty match per position, then the end
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.expected, RegexHelpers::getAllMatchesWithGroups (c.pattern, c.text, c.maxMatches)) << c.pattern;

    // 200,000 positions, each an empty match: the list stops at the limit.
    const auto many = RegexHelpers::getAllMatchesWithGroups ("", juce::String::repeatedString ("-", 200000), 99999);
    EXPECT_EQ (many.size(), 99999);
}

TEST (RegexHelpers, ReadsPatternsAsTheScriptLanguageDoes)
{
    const struct
    {
        const char* pattern;
        const char* text;
        bool found;
    } cases[] = {
        { "\\u0041", "xAx", true }, // a character by its code
        { "[^]", "\n", true },      // any character, line breaks too
        { "[]", "abc", false },     // a class of nothing
        { "a$", "a\n", false },     // the end is the end, not a last line break
        { "(a)|b\\1", "b", true },  // a group that took no part matches the empty text
        { "(?<=a)b", "ab", true },  { "a(?!b)", "ab", false }, { "\\d", "\xd9\xa3", false }, // digits are ASCII digits
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.found, RegexHelpers::search (c.pattern, juce::String::fromUTF8 (c.text))) << c.pattern;
}

TEST (RegexHelpers, LongTextsAndRunawayPatternsEndWithoutOverflowingTheStack)
{
    // The standard library's matcher recursed once per character: this text took the process down.
    const auto longText = juce::String::repeatedString ("a", 100000) + "b";
    RegexHelpers::Failure failure{};

    EXPECT_TRUE (RegexHelpers::search ("(a|x)*b", longText, &failure));
    EXPECT_EQ (failure, RegexHelpers::Failure::none);
    EXPECT_EQ (RegexHelpers::getMatches ("^((a|x)*)b$", longText, &failure)[1].length(), 100000);

    // Nested repeats that can never match backtrack past any time: the search gives up.
    EXPECT_FALSE (RegexHelpers::search ("^(a+)+$", juce::String::repeatedString ("a", 40) + "b", &failure));
    EXPECT_EQ (failure, RegexHelpers::Failure::limitExceeded);

    EXPECT_FALSE (RegexHelpers::search ("a(b", "a(b", &failure));
    EXPECT_EQ (failure, RegexHelpers::Failure::badPattern);
}

TEST (RegexHelpers, TheWorkLimitHoldsForAWholeSearchAndAStopQueryEndsItAtOnce)
{
    // Each start position scans to the end for a digit: little work per position, quadratic
    // over the text. Per match the limit never tripped; over the search it does.
    const auto text = juce::String::repeatedString ("a", 10000);
    const auto pattern = "(\\w)*?\\d";
    RegexHelpers::Failure failure{};

    EXPECT_FALSE (RegexHelpers::search (pattern, text, &failure));
    EXPECT_EQ (failure, RegexHelpers::Failure::limitExceeded);
    EXPECT_TRUE (RegexHelpers::getAllMatchesWithGroups (pattern, text, 100, &failure).isEmpty());
    EXPECT_EQ (failure, RegexHelpers::Failure::limitExceeded);

    // Asked now and then; the first yes ends the search.
    int asked = 0;
    const auto stopOnThird = [&asked] { return ++asked == 3; };
    EXPECT_TRUE (RegexHelpers::getAllMatchesWithGroups (pattern, text, 100, &failure, stopOnThird).isEmpty());
    EXPECT_EQ (failure, RegexHelpers::Failure::stopped);
    EXPECT_EQ (asked, 3);

    // A query that never says yes changes no result.
    const auto never = [] { return false; };
    EXPECT_EQ (RegexHelpers::getAllMatchesWithGroups ("([a-z])([0-9])", "a1b2", 10, &failure, never),
               juce::StringArray ({ "a1", "a", "1", "b2", "b", "2" }));
    EXPECT_EQ (failure, RegexHelpers::Failure::none);
}
