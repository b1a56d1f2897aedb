// The styled text of one markdown block while it is parsed. juce::AttributedString merges its
// whole attribute list and copies its text on every append, so a block built a character at a
// time costs the square of its length; this builder keeps the characters and the style runs in
// growing arrays and makes the attributed string once, with the same text and attributes.

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vezu
{

class AttributedTextBuilder
{
public:
    /** More style changes than this in one block keep the last style for the rest of the
        block: no real document comes near it, and every run costs a font in the layout. */
    static constexpr int maxRuns = 16384;

    void clear();

    /** Adds text in a style; a run of the same font and colour as the last one grows it, as
        juce::AttributedString merges them. Empty text still adds an empty run of its style. */
    void append (juce::juce_wchar c, const juce::Font& font, juce::Colour colour);
    void append (const juce::String& text, const juce::Font& font, juce::Colour colour);

    /** Adds text in the last run's style (JUCE's default font in black for an empty block). */
    void append (const juce::String& text);

    /** Gives every character this font, as AttributedString::setFont over the whole text. */
    void setFont (const juce::Font& font);

    int length() const noexcept { return (int) text.size(); }
    int getNumRuns() const noexcept { return (int) runs.size(); }
    juce::String getText() const;

    /** The block as the elements keep it: top left, wrapped by word, 8 points between lines. */
    juce::AttributedString toAttributedString() const;

private:
    struct Run
    {
        int start, length;
        juce::Font font;
        juce::Colour colour;
    };

    void addRun (int numCharacters, const juce::Font& font, juce::Colour colour);
    juce::String getText (const Run& run) const;
    juce::AttributedString build (size_t first, size_t last) const;

    std::vector<juce::juce_wchar> text;
    std::vector<Run> runs;
};

} // namespace vezu
