// One styled paragraph laid out for a width: wrapped glyphs kept apart by kind (ordinary text,
// inline code, links) so each draws in its own colour, the boxes behind code and links, and the
// area of every link for hit tests. Baselines start at y = 0; owners move the layout.
// The work is linear in the glyphs, and a layout places at most maxGlyphs of them.
// The text elements' description calls this class MarkdownLayout; the layout's own description
// names it MarkdownTextLayout and holds, as it defines the class.

#pragma once

#include "ui/markdown/MarkdownParser.h"

namespace vezu
{

class MarkdownTextLayout
{
public:
    struct HyperlinkArea
    {
        juce::Rectangle<float> area;
        juce::Range<int> range;
    };

    /** Far more than any paragraph holds; the rest of a longer text is not laid out. */
    static constexpr int maxGlyphs = 100000;

    /** Words are measured for wrapping over this many characters at most. */
    static constexpr int maxMeasuredWordLength = 256;

    MarkdownTextLayout() : MarkdownTextLayout ({}, 0.0f, {}, false) {}

    MarkdownTextLayout (const juce::AttributedString& text, float maxWidth,
                        MarkdownParser::StringWidthFunction widthFunction, bool singleArrangement);

    float getHeight() const;

    void addXOffset (float x);
    void addYOffset (float y);

    void draw (juce::Graphics& g, juce::Point<float> topLeft = {}) const;

    void updateHyperlinkAreas (juce::Array<MarkdownParser::HyperLink>& links, float yOffset) const;

    MarkdownStyleData styleData;

    const juce::GlyphArrangement& getNormalText() const noexcept { return normalText; }
    const juce::GlyphArrangement& getCodeText() const noexcept { return codeText; }
    const juce::Array<juce::GlyphArrangement>& getLinkTexts() const noexcept { return linkTexts; }
    const juce::RectangleList<float>& getCodeBackgrounds() const noexcept { return codeBackgrounds; }
    const juce::RectangleList<float>& getLinkBackgrounds() const noexcept { return linkBackgrounds; }
    const juce::Array<HyperlinkArea>& getHyperlinkAreas() const noexcept { return hyperlinkAreas; }

private:
    static constexpr int maxMergedBoxes = 64;

    class BoxCollector
    {
    public:
        explicit BoxCollector (juce::RectangleList<float>& list) : target (list) {}

        void add (juce::Rectangle<float> box);
        void finish();

    private:
        void flush();

        juce::RectangleList<float>& target;
        juce::Rectangle<float> pending;
    };

    static void fillBoxes (juce::Graphics& g, const juce::RectangleList<float>& boxes);

    void layOut (const juce::AttributedString& text, float maxWidth, bool singleArrangement);

    MarkdownParser::StringWidthFunction stringWidthFunction;
    juce::GlyphArrangement normalText, codeText;
    juce::Array<juce::GlyphArrangement> linkTexts;
    juce::RectangleList<float> codeBackgrounds, linkBackgrounds;
    juce::Array<HyperlinkArea> hyperlinkAreas;
};

} // namespace vezu
