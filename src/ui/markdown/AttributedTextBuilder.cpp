/*
 * Collects characters in one array and styles in another, where each run covers a stretch of the
 * characters and starts where the previous run ends. Every append stores its characters first and
 * then lets addRun extend the last run or open a new one. toAttributedString finally turns the
 * runs into one JUCE string.
 */
#include "ui/markdown/AttributedTextBuilder.h"

namespace vezu
{

void AttributedTextBuilder::clear()
{
    text.clear();
    runs.clear();
}

void AttributedTextBuilder::addRun (int numCharacters, const juce::Font& font, juce::Colour colour)
{
    if (!runs.empty())
    {
        auto& last = runs.back();

        // At maxRuns the last run grows whatever the style, so the runs still cover all of the
        // text.
        if ((last.colour == colour && last.font == font) || (int) runs.size() >= maxRuns)
        {
            last.length += numCharacters;
            return;
        }
    }

    // The characters are already in text, so the start is counted back: 12 characters after adding
    // 5 give a start of 7.
    runs.push_back ({ (int) text.size() - numCharacters, numCharacters, font, colour });
}

void AttributedTextBuilder::append (juce::juce_wchar c, const juce::Font& font, juce::Colour colour)
{
    text.push_back (c);
    addRun (1, font, colour);
}

void AttributedTextBuilder::append (const juce::String& s, const juce::Font& font, juce::Colour colour)
{
    const auto before = text.size();

    for (auto p = s.getCharPointer(); !p.isEmpty();)
        text.push_back (p.getAndAdvance());

    // Counts the characters stored, not the string's bytes: an accented letter may take two bytes
    // in UTF-8 but counts once.
    addRun ((int) (text.size() - before), font, colour);
}

void AttributedTextBuilder::append (const juce::String& s)
{
    if (runs.empty())
        append (s, juce::Font(), juce::Colour (0xff000000));
    else
        append (s, runs.back().font, runs.back().colour);
}

void AttributedTextBuilder::setFont (const juce::Font& font)
{
    // Empty runs at either end lie outside the range and keep their font.
    const auto end = (int) text.size();

    for (auto& r : runs)
        if (r.start < end && r.start + r.length > 0)
            r.font = font;

    std::vector<Run> merged;
    merged.reserve (runs.size());

    // Runs that differed only in their font are now equal. Neighbours touch, so adding the lengths
    // keeps the positions right.
    for (auto& r : runs)
    {
        if (!merged.empty() && merged.back().colour == r.colour && merged.back().font == r.font)
            merged.back().length += r.length;
        else
            merged.push_back (std::move (r));
    }

    runs = std::move (merged);
}

juce::String AttributedTextBuilder::getText (const Run& run) const
{
    return run.length > 0 ? juce::String (juce::CharPointer_UTF32 (text.data() + run.start), (size_t) run.length)
                          : juce::String();
}

juce::String AttributedTextBuilder::getText() const
{
    return text.empty() ? juce::String() : juce::String (juce::CharPointer_UTF32 (text.data()), text.size());
}

// Halves joined: every join merges and copies all it holds, so joining run after run would
// cost the square of the number of runs.
juce::AttributedString AttributedTextBuilder::build (size_t first, size_t last) const
{
    juce::AttributedString s;

    // Up to 8 runs are appended directly; 20 runs split into 10 and 10, then into fives.
    if (last - first <= 8)
    {
        for (auto i = first; i < last; ++i)
            s.append (getText (runs[i]), runs[i].font, runs[i].colour);

        return s;
    }

    const auto middle = first + (last - first) / 2;
    s = build (first, middle);
    s.append (build (middle, last));
    return s;
}

juce::AttributedString AttributedTextBuilder::toAttributedString() const
{
    auto s = runs.empty() ? juce::AttributedString() : build (0, runs.size());
    s.setJustification (juce::Justification::topLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (8.0f);
    return s;
}

} // namespace vezu
