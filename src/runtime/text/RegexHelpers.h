// Regular-expression searches over text (ECMAScript grammar). A pattern that does not compile
// gives the empty result, never an error.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

struct RegexHelpers
{
    static bool search (const juce::String& pattern, const juce::String& text);

    /** The whole first match, then each of its groups (a group that took no part is empty). */
    static juce::StringArray getMatches (const juce::String& pattern, const juce::String& text);

    /** Group groupIndex of every match, left to right (0 is the whole match). */
    static juce::StringArray getGroupOfAllMatches (const juce::String& pattern, const juce::String& text,
                                                   int groupIndex);

    /** Character ranges of successive non-empty matches. */
    static juce::Array<juce::Range<int>> getMatchRanges (const juce::String& pattern, const juce::String& text);
};

} // namespace vezu
