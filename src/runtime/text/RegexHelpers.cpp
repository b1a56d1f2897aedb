#include "runtime/text/RegexHelpers.h"

// With sanitizers on, GCC reports the standard library's own regex state machine as maybe
// uninitialised once it is inlined here; the warning is about library code, not ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <optional>
#include <regex>

namespace vezu
{

namespace
{

// Wide strings hold one character per element here, so positions are character positions.
std::wstring wide (const juce::String& s)
{
    return s.toWideCharPointer();
}

juce::String fromWide (const std::wstring& s)
{
    return juce::String (s.c_str());
}

std::optional<std::wregex> compile (const juce::String& pattern)
{
    try
    {
        return std::wregex (wide (pattern), std::regex_constants::ECMAScript);
    }
    catch (const std::regex_error&)
    {
        return std::nullopt;
    }
}

} // namespace

bool RegexHelpers::search (const juce::String& pattern, const juce::String& text)
{
    auto re = compile (pattern);

    if (!re)
        return false;

    try
    {
        const auto t = wide (text);
        return std::regex_search (t, *re);
    }
    catch (const std::regex_error&)
    {
        return false;
    }
}

juce::StringArray RegexHelpers::getMatches (const juce::String& pattern, const juce::String& text)
{
    juce::StringArray result;
    auto re = compile (pattern);

    if (!re)
        return result;

    try
    {
        const auto t = wide (text);
        std::wsmatch m;

        if (std::regex_search (t, m, *re))
            for (size_t i = 0; i < m.size(); ++i)
                result.add (m[i].matched ? fromWide (m[i].str()) : juce::String());
    }
    catch (const std::regex_error&)
    {
        result.clear();
    }

    return result;
}

juce::StringArray RegexHelpers::getGroupOfAllMatches (const juce::String& pattern, const juce::String& text,
                                                      int groupIndex)
{
    juce::StringArray result;
    auto re = compile (pattern);

    if (!re || groupIndex < 0)
        return result;

    try
    {
        const auto t = wide (text);

        for (std::wsregex_iterator it (t.begin(), t.end(), *re), end; it != end; ++it)
            if ((size_t) groupIndex < it->size())
                result.add (fromWide ((*it)[(size_t) groupIndex].str()));
    }
    catch (const std::regex_error&)
    {
        result.clear();
    }

    return result;
}

juce::Array<juce::Range<int>> RegexHelpers::getMatchRanges (const juce::String& pattern, const juce::String& text)
{
    juce::Array<juce::Range<int>> ranges;
    auto re = compile (pattern);

    if (!re)
        return ranges;

    try
    {
        const auto t = wide (text);
        auto start = t.cbegin();
        std::wsmatch m;

        // The match's own position, not a search for its text: with look-arounds the first
        // occurrence of the text can lie elsewhere.
        while (std::regex_search (start, t.cend(), m, *re) && m.length (0) > 0)
        {
            const int begin = (int) (m[0].first - t.cbegin());
            const int end = begin + (int) m.length (0);
            ranges.add ({ begin, end });
            start = m[0].second;
        }
    }
    catch (const std::regex_error&)
    {
        ranges.clear();
    }

    return ranges;
}

} // namespace vezu
