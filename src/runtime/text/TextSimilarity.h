// A text similarity measure and the searches that suggest a known name for a mistyped one.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

struct TextSimilarity
{
    /** Texts this long or longer have the largest distance. */
    static constexpr int maxLength = 128;

    /** Optimal string alignment distance (edits plus swaps of neighbours). Allocates nothing. */
    static int editDistance (const juce::String& a, const juce::String& b) noexcept;

    static bool isSimilar (const juce::String& a, const juce::String& b, double threshold);

    /** Indexes of the candidates that contain the cleaned query or come close enough to it. */
    static juce::Array<int> findSimilarIndexes (const juce::String& query, const juce::StringArray& candidates,
                                                double threshold);

    /** The best-scoring similar candidate, or an empty text. The text helpers' own description
        names it so; the code editor's summary calls it closestMatch. */
    static juce::String suggestClosest (const juce::String& query, const juce::StringArray& candidates,
                                        double threshold);
};

} // namespace vezu
