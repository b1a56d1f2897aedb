// Regular-expression searches over text, in the script language's grammar (ECMAScript: look-arounds,
// back references, lazy repeats, \d \w \s, $ only at the end). Positions count characters.
//
// The matcher keeps its backtracking state on the heap, not on the stack, and gives up past fixed
// work and memory limits that hold for a whole search (every match of it together): a long text
// or a pattern that backtracks without end fails the search instead of overflowing the stack or
// hanging the thread. A caller may also pass a question the search asks now and then (a script's
// time limit) and stops at once when it says yes. A pattern that does not compile gives the
// empty result.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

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
        stopped,       ///< shouldStop said yes
    };

    /** Asked every few thousand steps of a search; true ends it. */
    using StopQuery = std::function<bool()>;

    /** The steps (pattern items tried) one search may take, over all its matches. */
    static constexpr uint32_t maxStepsPerSearch = 50'000'000;

    static bool search (const juce::String& pattern, const juce::String& text, Failure* failure = nullptr,
                        const StopQuery& shouldStop = {});

    /** The whole first match, then each of its groups (a group that took no part is empty). */
    static juce::StringArray getMatches (const juce::String& pattern, const juce::String& text,
                                         Failure* failure = nullptr, const StopQuery& shouldStop = {});

    /** Every match, left to right, each followed by its groups, up to maxMatches matches. An empty
        match steps one character on, so a pattern that matches nothing everywhere ends. */
    static juce::StringArray getAllMatchesWithGroups (const juce::String& pattern, const juce::String& text,
                                                      int maxMatches, Failure* failure = nullptr,
                                                      const StopQuery& shouldStop = {});

    /** Group groupIndex of every match, left to right (0 is the whole match). */
    static juce::StringArray getGroupOfAllMatches (const juce::String& pattern, const juce::String& text,
                                                   int groupIndex);

    /** Character ranges of successive non-empty matches. */
    static juce::Array<juce::Range<int>> getMatchRanges (const juce::String& pattern, const juce::String& text);
};

} // namespace vezu
