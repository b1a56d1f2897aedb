/*
 * Runs PCRE2 searches over juce::String text and hands back matches, groups or ranges. Each public
 * function builds a Matcher for its one call, turns the text into 32-bit units and either searches
 * once or walks through the matches with forEachMatch. A match's offsets live in the Matcher and
 * are overwritten by the next find, so they are copied out at once. A match limit, a heap limit
 * and a step count bound the work, and a walk that fails part of the way returns no partial
 * results.
 */
#include "runtime/text/RegexHelpers.h"

// Has to stand before the include: it makes PCRE2's generic names mean the 32-bit functions, which
// toUnits and fromUnits match.
#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <string>

namespace vezu
{

namespace
{

// The script language's reading of a pattern: \uXXXX escapes, [] and [^] as classes, a back
// reference to a group that took no part matches the empty text, $ only at the very end.
// Automatic callouts count the steps of a whole search, which the per-call match limit cannot.
constexpr uint32_t compileOptions = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF |
                                    PCRE2_DOLLAR_ENDONLY | PCRE2_AUTO_CALLOUT;
constexpr uint32_t stepsBetweenStopQueries = 4096;

// Enough for any sensible search over a long text; a runaway backtracking pattern stops here.
constexpr uint32_t matchLimit = 20'000'000;
// PCRE2 takes this limit in units of 1024 bytes, so it comes to 256 MB.
constexpr uint32_t heapLimitKiB = 256 * 1024;

// One code unit a character, so offsets are character positions.
std::u32string toUnits (const juce::String& s)
{
    std::u32string units;
    units.reserve ((size_t) s.length());

    for (auto p = s.getCharPointer(); !p.isEmpty();)
        units.push_back ((char32_t) p.getAndAdvance());

    return units;
}

juce::String fromUnits (const std::u32string& units, PCRE2_SIZE start, PCRE2_SIZE end)
{
    // A group that took no part has unset offsets and gives an empty string, just like a group
    // that matched nothing. The end can also lie before the start, when a pattern uses \K inside a
    // look-ahead.
    if (start == PCRE2_UNSET || end == PCRE2_UNSET || end <= start)
        return {};

    return juce::String (
        juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (units.data() + start)),
        (size_t) (end - start));
}

class Matcher
{
public:
    // When a step fails, the pointers not yet made stay null and isValid returns false, so it must
    // be asked before find.
    explicit Matcher (const juce::String& pattern, const RegexHelpers::StopQuery& stop = {}) : shouldStop (stop)
    {
        const auto units = toUnits (pattern);
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        code = pcre2_compile (reinterpret_cast<PCRE2_SPTR> (units.data()), units.size(), compileOptions, &errorCode,
                              &errorOffset, nullptr);

        if (code == nullptr)
            return;

        data = pcre2_match_data_create_from_pattern (code, nullptr);
        context = pcre2_match_context_create (nullptr);

        if (context != nullptr)
        {
            pcre2_set_match_limit (context, matchLimit);
            pcre2_set_heap_limit (context, heapLimitKiB);
            // PCRE2 keeps this address for its callouts, so the matcher must stay where it was
            // built.
            pcre2_set_callout (context, &Matcher::countStep, this);
        }
    }

    ~Matcher()
    {
        // These functions accept null, so a half-built matcher is released the same way.
        pcre2_match_context_free (context);
        pcre2_match_data_free (data);
        pcre2_code_free (code);
    }

    bool isValid() const noexcept { return code != nullptr && data != nullptr && context != nullptr; }

    enum class Outcome
    {
        match,
        noMatch,
        failed
    };

    Outcome find (const std::u32string& text, PCRE2_SIZE start, uint32_t options)
    {
        const auto rc =
            pcre2_match (code, reinterpret_cast<PCRE2_SPTR> (text.data()), text.size(), start, options, data, context);

        if (rc == PCRE2_ERROR_NOMATCH)
            return Outcome::noMatch;

        // PCRE2 reports errors as negative codes, among them a passed limit and a search ended by
        // countStep.
        return rc < 0 ? Outcome::failed : Outcome::match;
    }

    bool wasStopped() const noexcept { return stopped; }

    // Counts the whole match as group 0 and includes groups that took no part: (a)(b)? has three.
    size_t getNumGroups() const { return (size_t) pcre2_get_ovector_count (data); }
    PCRE2_SIZE getStart (size_t group) const { return pcre2_get_ovector_pointer (data)[2 * group]; }
    PCRE2_SIZE getEnd (size_t group) const { return pcre2_get_ovector_pointer (data)[2 * group + 1]; }

private:
    // PCRE2 calls this at each automatic callout; zero lets the match go on and the error code
    // ends it. The steps left are not refilled between calls of find, so one budget covers a whole
    // walk through the text.
    static int countStep (pcre2_callout_block*, void* matcher)
    {
        auto& m = *static_cast<Matcher*> (matcher);

        // Tested before the decrement below, which would wrap round from zero.
        if (m.stepsLeft == 0)
            return PCRE2_ERROR_CALLOUT;

        // The query is asked only when the count reaches a multiple of 4096: going from 8193 to
        // 8192 asks, going on to 8191 does not.
        if (--m.stepsLeft % stepsBetweenStopQueries == 0 && m.shouldStop && m.shouldStop())
        {
            m.stopped = true;
            return PCRE2_ERROR_CALLOUT;
        }

        return 0;
    }

    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    RegexHelpers::StopQuery shouldStop;
    uint32_t stepsLeft = RegexHelpers::maxStepsPerSearch;
    bool stopped = false;

    JUCE_DECLARE_NON_COPYABLE (Matcher)
};

void setFailure (RegexHelpers::Failure* target, RegexHelpers::Failure f)
{
    if (target != nullptr)
        *target = f;
}

/** Clears the failure, or reports the pattern as bad: true when the matcher can search. */
bool canSearch (const Matcher& m, RegexHelpers::Failure* failure)
{
    setFailure (failure, m.isValid() ? RegexHelpers::Failure::none : RegexHelpers::Failure::badPattern);
    return m.isValid();
}

RegexHelpers::Failure failureOf (const Matcher& m)
{
    return m.wasStopped() ? RegexHelpers::Failure::stopped : RegexHelpers::Failure::limitExceeded;
}

/** Calls onMatch for successive matches (the empty ones included) until it returns false or the
    text ends. An empty match is retried at its position for a non-empty one, then the search
    steps one character on. False when the search failed. */
template <class Callback> bool forEachMatch (Matcher& m, const std::u32string& text, Callback&& onMatch)
{
    // With a* over "baa", an empty match at 0 is retried there, fails, and the search moves to 1,
    // where it finds "aa" up to 3. An empty match at 3 follows, its retry fails, and position 4
    // ends the loop. The callback has seen "", "aa" and "".
    PCRE2_SIZE position = 0;
    uint32_t options = 0, checked = 0;

    while (position <= text.size())
    {
        const auto outcome = m.find (text, position, options | checked);

        if (outcome == Matcher::Outcome::failed)
            return false;

        if (outcome == Matcher::Outcome::noMatch)
        {
            // Without the retry options the rest of the text has been searched, so there is
            // nothing more to find. With them only this one position was ruled out.
            if (options == 0)
                return true;

            options = 0;
            ++position;
            checked = PCRE2_NO_UTF_CHECK;
            continue;
        }

        if (!onMatch())
            return true;

        const auto end = m.getEnd (0);
        options = (end == m.getStart (0)) ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
        position = end;
        checked = PCRE2_NO_UTF_CHECK; // the whole text was checked once; per call it would be quadratic
    }

    return true;
}

} // namespace

bool RegexHelpers::search (const juce::String& pattern, const juce::String& text, Failure* failure,
                           const StopQuery& shouldStop)
{
    Matcher m (pattern, shouldStop);

    if (!canSearch (m, failure))
        return false;

    // The converted text is gone after this statement, so only the outcome may be used, not the
    // offsets.
    const auto outcome = m.find (toUnits (text), 0, 0);

    if (outcome == Matcher::Outcome::failed)
        setFailure (failure, failureOf (m));

    return outcome == Matcher::Outcome::match;
}

juce::StringArray RegexHelpers::getMatches (const juce::String& pattern, const juce::String& text, Failure* failure,
                                            const StopQuery& shouldStop)
{
    juce::StringArray result;
    Matcher m (pattern, shouldStop);

    if (!canSearch (m, failure))
        return result;

    const auto units = toUnits (text);
    const auto outcome = m.find (units, 0, 0);

    if (outcome == Matcher::Outcome::failed)
        setFailure (failure, failureOf (m));

    if (outcome == Matcher::Outcome::match)
        for (size_t i = 0; i < m.getNumGroups(); ++i)
            result.add (fromUnits (units, m.getStart (i), m.getEnd (i)));

    return result;
}

juce::StringArray RegexHelpers::getAllMatchesWithGroups (const juce::String& pattern, const juce::String& text,
                                                         int maxMatches, Failure* failure, const StopQuery& shouldStop)
{
    juce::StringArray result;
    Matcher m (pattern, shouldStop);

    if (!canSearch (m, failure))
        return result;

    const auto units = toUnits (text);
    int count = 0;

    const auto ok = forEachMatch (m, units,
                                  [&]
                                  {
                                      // Matches beyond the limit end the walk as a success, so
                                      // those gathered so far are kept. With a limit of zero the
                                      // list stays empty.
                                      if (count++ >= maxMatches)
                                          return false;

                                      // The list is flat: a pattern with two groups adds three
                                      // entries per match, empty strings included, so callers can
                                      // step through it by a fixed width.
                                      for (size_t i = 0; i < m.getNumGroups(); ++i)
                                          result.add (fromUnits (units, m.getStart (i), m.getEnd (i)));

                                      return true;
                                  });

    if (!ok)
    {
        setFailure (failure, failureOf (m));
        result.clear();
    }

    return result;
}

juce::StringArray RegexHelpers::getGroupOfAllMatches (const juce::String& pattern, const juce::String& text,
                                                      int groupIndex)
{
    juce::StringArray result;
    Matcher m (pattern);

    // There is no failure to report to, so a bad pattern, a negative index and a failed search all
    // give an empty list.
    if (!m.isValid() || groupIndex < 0)
        return result;

    const auto units = toUnits (text);

    const auto ok = forEachMatch (
        m, units,
        [&]
        {
            // An index beyond the pattern's groups adds nothing, though the walk still runs to its
            // end.
            if ((size_t) groupIndex < m.getNumGroups())
                result.add (fromUnits (units, m.getStart ((size_t) groupIndex), m.getEnd ((size_t) groupIndex)));
            return true;
        });

    if (!ok)
        result.clear();

    return result;
}

juce::Array<juce::Range<int>> RegexHelpers::getMatchRanges (const juce::String& pattern, const juce::String& text)
{
    juce::Array<juce::Range<int>> ranges;
    Matcher m (pattern);

    if (!m.isValid())
        return ranges;

    const auto units = toUnits (text);

    // The match's own position, not a search for its text: with look-arounds the first
    // occurrence of the text can lie elsewhere.
    const auto ok = forEachMatch (m, units,
                                  [&]
                                  {
                                      // The first empty match ends the walk, and the ranges found
                                      // before it are kept.
                                      if (m.getEnd (0) == m.getStart (0))
                                          return false;

                                      // Positions count characters, with the end exclusive: "aa"
                                      // in "baa" is 1 to 3.
                                      ranges.add ({ (int) m.getStart (0), (int) m.getEnd (0) });
                                      return true;
                                  });

    if (!ok)
        ranges.clear();

    return ranges;
}

} // namespace vezu
