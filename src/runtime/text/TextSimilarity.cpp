/*
 * Scores how alike two texts are and uses the score to filter and rank candidate names. The edit
 * distance is turned into a share of the longer text's length; findSimilarIndexes applies it to
 * cleaned texts to choose candidates, and suggestClosest scores those again on their original
 * spelling. The second scoring is therefore sensitive to case and punctuation, while the first is
 * not.
 */
#include "runtime/text/TextSimilarity.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vezu
{

namespace
{

// 1.0 means equal, and each edit costs one part of the longer length: "gain" and "gian" differ by
// one swap, so 1 - 1/4 = 0.75. An overlong text gets the largest int as its distance, which makes
// the score hugely negative.
double similarity (const juce::String& a, const juce::String& b) noexcept
{
    const int longest = std::max (a.length(), b.length());

    if (longest == 0)
        return 1.0;

    return 1.0 - (double) TextSimilarity::editDistance (a, b) / (double) longest;
}

juce::String textSimilarityCleaned (const juce::String& s)
{
    return s.toLowerCase().removeCharacters ("()`[]*_- ");
}

juce::String afterLastPoint (const juce::String& s)
{
    return s.containsChar ('.') ? s.fromLastOccurrenceOf (".", false, false) : s;
}

} // namespace

int TextSimilarity::editDistance (const juce::String& a, const juce::String& b) noexcept
{
    const int m = a.length(), n = b.length();

    // This also bounds the fixed arrays below: indexes up to n need maxLength + 1 columns.
    if (m >= maxLength || n >= maxLength)
        return std::numeric_limits<int>::max();

    std::array<juce::juce_wchar, maxLength> ca{}, cb{};
    {
        auto p = a.getCharPointer();
        for (int i = 0; i < m; ++i)
            ca[(size_t) i] = p.getAndAdvance();
        auto q = b.getCharPointer();
        for (int j = 0; j < n; ++j)
            cb[(size_t) j] = q.getAndAdvance();
    }

    // Three rolling rows: i - 2, i - 1 and i.
    std::array<std::array<int, maxLength + 1>, 3> rows;
    // Row i overwrites row i - 3, which is no longer needed, since a swap looks back two rows at
    // most.
    auto row = [&rows] (int i) -> std::array<int, maxLength + 1>& { return rows[(size_t) (i % 3)]; };

    for (int j = 0; j <= n; ++j)
        row (0)[(size_t) j] = j;

    for (int i = 1; i <= m; ++i)
    {
        auto& cur = row (i);
        const auto& prev = row (i - 1);
        cur[0] = i;

        for (int j = 1; j <= n; ++j)
        {
            const int cost = ca[(size_t) (i - 1)] == cb[(size_t) (j - 1)] ? 0 : 1;
            int d = std::min ({ prev[(size_t) (j - 1)] + cost, cur[(size_t) (j - 1)] + 1, prev[(size_t) j] + 1 });

            // A swap of neighbours continues from the cell before both characters, two rows up and
            // two columns left.
            if (i > 1 && j > 1 && ca[(size_t) (i - 1)] == cb[(size_t) (j - 2)] &&
                ca[(size_t) (i - 2)] == cb[(size_t) (j - 1)])
                d = std::min (d, row (i - 2)[(size_t) (j - 2)] + cost);

            cur[(size_t) j] = d;
        }
    }

    return row (m)[(size_t) n];
}

bool TextSimilarity::isSimilar (const juce::String& a, const juce::String& b, double threshold)
{
    // Containment counts in one direction only, and with case: a has to be part of b.
    if (a.isEmpty() || b.contains (a))
        return true;

    return similarity (a, b) > threshold;
}

juce::Array<int> TextSimilarity::findSimilarIndexes (const juce::String& query, const juce::StringArray& candidates,
                                                     double threshold)
{
    juce::Array<int> indexes;
    const auto q = textSimilarityCleaned (query);

    for (int i = 0; i < candidates.size(); ++i)
    {
        // Only the first 32 cleaned characters take part, so a query found later in a long
        // candidate is not seen. The query itself is not cut.
        const auto c = textSimilarityCleaned (candidates[i]).substring (0, 32);

        // A query made only of removed characters, such as "()", is empty by now and selects every
        // candidate.
        if (q.isEmpty() || c.contains (q) || similarity (q, c) > threshold)
            indexes.add (i);
    }

    return indexes;
}

juce::String TextSimilarity::suggestClosest (const juce::String& query, const juce::StringArray& candidates,
                                             double threshold)
{
    const auto q = afterLastPoint (query);
    juce::String best;
    double bestScore = 0.0;

    for (int index : findSimilarIndexes (query, candidates, threshold))
    {
        const auto& c = candidates[index];
        double score = similarity (q, afterLastPoint (c));

        // A dotted candidate is judged half on the whole name and half on its last part. For
        // "Synth.adNote" against "Synth.addNote" that is 0.5 * (1 - 1/13) + 0.5 * (1 - 1/7), about
        // 0.89.
        if (c.containsChar ('.'))
            score = 0.5 * similarity (query, c) + 0.5 * score;

        // The strict comparison keeps the earlier candidate on a tie and leaves the result empty
        // when no score is above zero.
        if (score > bestScore)
        {
            bestScore = score;
            best = c;
        }
    }

    return best;
}

} // namespace vezu
