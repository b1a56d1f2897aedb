/*
 * Pins down fuzzy text matching from the bottom up: the edit distance, the yes-or-no similarity
 * test, then the two searches through a candidate list. The distance is a count of edits, while
 * the other functions take a threshold for a score that grows with likeness. One search returns
 * the indexes of the candidates that pass, the other a single text, or an empty one when none is
 * close enough.
 */
#include <gtest/gtest.h>

#include "runtime/text/TextSimilarity.h"

using vezu::TextSimilarity;

TEST (TextSimilarity, EditDistanceCountsEditsAndSwaps)
{
    // "ca" to "abc" costs 3: delete c, then add b and c. Swapping to "ac" and putting b between
    // would cost 2, but a swapped pair may not be edited again. "abcdef" to "badcfe" is three
    // separate swaps.
    const struct
    {
        const char* a;
        const char* b;
        int distance;
    } cases[] = {
        { "ca", "ac", 1 },         { "flaw", "lawn", 2 },      { "", "abc", 3 },   { "abc", "", 3 },
        { "same", "same", 0 },     { "kitten", "sitting", 3 }, { "ca", "abc", 3 }, // no edits inside a swap
        { "abcdef", "badcfe", 3 },
    };

    for (const auto& c : cases)
    {
        // The distance must not depend on the order of its arguments, so each pair is measured
        // both ways.
        EXPECT_EQ (c.distance, TextSimilarity::editDistance (c.a, c.b)) << c.a << " / " << c.b;
        EXPECT_EQ (c.distance, TextSimilarity::editDistance (c.b, c.a)) << c.b << " / " << c.a;
    }

    // A text of 128 characters is not measured and yields the largest int; 127 against 126 still
    // gives the true distance of 1.
    const auto longText = juce::String::repeatedString ("x", 128);
    EXPECT_EQ (std::numeric_limits<int>::max(), TextSimilarity::editDistance (longText, "x"));
    EXPECT_EQ (1, TextSimilarity::editDistance (longText.dropLastCharacters (1), longText.dropLastCharacters (2)));
    // Counted in bytes this would be 2 edits, as the first letter takes two bytes. The literal is
    // split so that "b" is not read as another hex digit of the escape.
    EXPECT_EQ (1, TextSimilarity::editDistance (juce::String::fromUTF8 ("\xc3\xa4"
                                                                        "b"),
                                                "ab"))
        << "characters, not bytes";
}

TEST (TextSimilarity, IsSimilarByContainmentOrScore)
{
    // Containment respects case: "Note" is found in "addNoteOn", "note" is not and has to pass by
    // score.
    const struct
    {
        const char* a;
        const char* b;
        double threshold;
        bool similar;
    } cases[] = {
        { "", "anything", 0.99, true }, { "note", "addNoteOn", 0.99, false }, { "Note", "addNoteOn", 0.99, true },
        { "flaw", "lawn", 0.4, true },  { "flaw", "lawn", 0.5, false }, // 1 - 2/4 = 0.5 is not above 0.5
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.similar, TextSimilarity::isSimilar (c.a, c.b, c.threshold)) << c.a << " / " << c.b;
}

TEST (TextSimilarity, FindsSimilarCandidatesInOrder)
{
    const juce::StringArray candidates{ "Synth.addNoteOn", "Synth.addNoteOff", "Engine.getUptime", "set_Value()",
                                        "get-Value" };

    // Indexes come back in list order, and an empty query matches every candidate.
    const struct
    {
        const char* query;
        double threshold;
        juce::Array<int> indexes;
    } cases[] = {
        { "Synth.addNoteOf", 0.5, { 0, 1 } }, { "setvalue", 0.9, { 3 } }, // cleaning drops case, _, ( and )
        { "VALUE", 0.99, { 3, 4 } },          { "", 0.99, { 0, 1, 2, 3, 4 } }, { "zzzz", 0.5, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.indexes, TextSimilarity::findSimilarIndexes (c.query, candidates, c.threshold)) << c.query;
}

TEST (TextSimilarity, SuggestsTheClosestCandidate)
{
    const juce::StringArray api{ "Synth.addNoteOn", "Synth.addNoteOff", "Engine.getUptime" };

    // Both note names are one edit from this query, and the expected one stands second, so taking
    // the first with the fewest edits would fail here.
    EXPECT_EQ (juce::String ("Synth.addNoteOff"), TextSimilarity::suggestClosest ("Synth.addNoteOf", api, 0.5));
    EXPECT_EQ (juce::String ("Synth.addNoteOn"), TextSimilarity::suggestClosest ("Synth.addNoteOm", api, 0.5));
    EXPECT_EQ (juce::String(), TextSimilarity::suggestClosest ("Qwertz.zzz", api, 0.5));
    EXPECT_EQ (juce::String(), TextSimilarity::suggestClosest ("x", {}, 0.5));
    // "reverb" is one swap away, "reverse" three edits.
    EXPECT_EQ (juce::String ("reverb"),
               TextSimilarity::suggestClosest ("revreb", { "delay", "reverb", "reverse" }, 0.3))
        << "a swap of neighbours is one edit";
}
