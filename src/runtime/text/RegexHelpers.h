// Regular-expression searches over text, in the script language's grammar (ECMAScript: look-arounds,
// back references, lazy repeats, \d \w \s, $ only at the end). Positions count characters.
//
// The matcher keeps its backtracking state on the heap, not on the stack, and gives up past fixed
// work and memory limits: a long text or a pattern that backtracks without end fails the search
// instead of overflowing the stack or hanging the thread. A pattern that does not compile gives
// the empty result.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

struct RegexHelpers
{
    /** Why a search gave nothing when it did not simply find no match. */
    enum class Failure
    {
        none,
        badPattern,    ///< the pattern does not compile
        limitExceeded, ///< the search passed the work or memory limit
    };

    static bool search (const juce::String& pattern, const juce::String& text, Failure* failure = nullptr);

    /** The whole first match, then each of its groups (a group that took no part is empty). */
    static juce::StringArray getMatches (const juce::String& pattern, const juce::String& text,
                                         Failure* failure = nullptr);

    /** Every match, left to right, each followed by its groups, up to maxMatches matches. An empty
        match steps one character on, so a pattern that matches nothing everywhere ends. */
    static juce::StringArray getAllMatchesWithGroups (const juce::String& pattern, const juce::String& text,
                                                      int maxMatches, Failure* failure = nullptr);

    /** Group groupIndex of every match, left to right (0 is the whole match). */
    static juce::StringArray getGroupOfAllMatches (const juce::String& pattern, const juce::String& text,
                                                   int groupIndex);

    /** Character ranges of successive non-empty matches. */
    static juce::Array<juce::Range<int>> getMatchRanges (const juce::String& pattern, const juce::String& text);
};

} // namespace vezu
