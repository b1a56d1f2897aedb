#include "ui/markdown/MarkdownTextLayout.h"

namespace vezu
{

namespace
{
bool isWhiteSpace (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace (c);
}

bool isWhiteSpaceGlyph (juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

juce::Rectangle<float> glyphBox (float x, float baseline, float width, const juce::Font& f)
{
    return { x - 2.0f, baseline - f.getAscent(), juce::jmax (0.0f, width + 4.0f), juce::jmax (0.0f, f.getHeight()) };
}

// The vertical extent of the glyph boxes (top to top + font height), always including the
// first baseline (y = 0).
void addExtent (juce::Range<float>& extent, const juce::GlyphArrangement& glyphs)
{
    auto& arrangement = const_cast<juce::GlyphArrangement&> (glyphs);

    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
    {
        const auto box = arrangement.getGlyph (i).getBounds();

        if (box.getWidth() == 0.0f || box.getHeight() == 0.0f)
            continue;

        extent = extent.getUnionWith (juce::Range<float> (box.getY(), box.getBottom()));
    }
}
} // namespace

MarkdownTextLayout::MarkdownTextLayout (const juce::AttributedString& text, float maxWidth,
                                        MarkdownParser::StringWidthFunction widthFunction, bool singleArrangement)
    : stringWidthFunction (std::move (widthFunction))
{
    if (!stringWidthFunction)
        stringWidthFunction = [] (const juce::Font& f, const juce::String& s) { return f.getStringWidthFloat (s); };

    if (maxWidth == 0.0f)
        return;

    float x = 0.0f, y = 0.0f;
    bool breakAllowed = false;
    const auto& allText = text.getText();

    for (int a = 0; a < text.getNumAttributes(); ++a)
    {
        const auto& attribute = text.getAttribute (a);
        const auto& font = attribute.font;
        x += 2.0f;

        const auto runText = allText.substring (attribute.range.getStart(), attribute.range.getEnd());

        if (runText.isEmpty())
            continue;

        juce::Array<int> glyphNumbers;
        juce::Array<float> offsets;
        font.getGlyphPositions (runText, glyphNumbers, offsets);

        const bool isLink = font.isUnderlined();
        const bool isCode = MarkdownFonts::isCodeFont (font);
        juce::GlyphArrangement run;
        juce::RectangleList<float> linkBoxes;

        const auto numGlyphs = juce::jmin (glyphNumbers.size(), offsets.size() - 1, runText.length());

        for (int i = 0; i < numGlyphs; ++i)
        {
            const auto c = runText[i];
            const auto glyphWidth = offsets[i + 1] - offsets[i];

            if (isWhiteSpace (c))
                breakAllowed = true;

            int wordEnd = i;
            while (wordEnd < runText.length() && !isWhiteSpace (runText[wordEnd]))
                ++wordEnd;

            const auto word = runText.substring (i, wordEnd);
            const auto wordRight = x + stringWidthFunction (font, word);

            if (breakAllowed && (wordRight > maxWidth + 1.0f || c == '\n'))
            {
                x = 2.0f;
                y += 1.5f * font.getHeight();
                breakAllowed = false;

                if (c == '\n')
                    continue;
            }

            run.addGlyph (juce::PositionedGlyph (font, c, glyphNumbers[i], x, y, glyphWidth, isWhiteSpaceGlyph (c)));

            if (isCode)
                codeBackgrounds.add (glyphBox (x, y, glyphWidth, font));

            if (isLink)
                linkBoxes.add (glyphBox (x, y, glyphWidth, font));

            x += glyphWidth;
        }

        if (singleArrangement || (!isLink && !isCode))
            normalText.addGlyphArrangement (run);
        else if (!isLink)
            codeText.addGlyphArrangement (run);

        if (isLink)
        {
            linkBoxes.consolidate();
            const auto bounds = linkBoxes.getBounds();
            linkBackgrounds.add (bounds);
            hyperlinkAreas.add ({ bounds, attribute.range });
            linkTexts.add (singleArrangement ? juce::GlyphArrangement() : run);
        }
    }

    codeBackgrounds.consolidate();
    linkBackgrounds.consolidate();
}

float MarkdownTextLayout::getHeight() const
{
    juce::Range<float> extent;
    addExtent (extent, normalText);
    addExtent (extent, codeText);

    for (const auto& l : linkTexts)
        addExtent (extent, l);

    return extent.getLength();
}

void MarkdownTextLayout::addXOffset (float dx)
{
    normalText.moveRangeOfGlyphs (0, -1, dx, 0.0f);
    codeText.moveRangeOfGlyphs (0, -1, dx, 0.0f);

    for (auto& l : linkTexts)
        l.moveRangeOfGlyphs (0, -1, dx, 0.0f);

    codeBackgrounds.offsetAll (dx, 0.0f);
    linkBackgrounds.offsetAll (dx, 0.0f);

    for (auto& h : hyperlinkAreas)
        h.area = h.area.translated (dx, 0.0f);
}

void MarkdownTextLayout::addYOffset (float dy)
{
    normalText.moveRangeOfGlyphs (0, -1, 0.0f, dy);
    codeText.moveRangeOfGlyphs (0, -1, 0.0f, dy);

    for (auto& l : linkTexts)
        l.moveRangeOfGlyphs (0, -1, 0.0f, dy);

    codeBackgrounds.offsetAll (0.0f, dy);
    linkBackgrounds.offsetAll (0.0f, dy);

    for (auto& h : hyperlinkAreas)
        h.area = h.area.translated (0.0f, dy);
}

void MarkdownTextLayout::draw (juce::Graphics& g, juce::Point<float> topLeft) const
{
    juce::Graphics::ScopedSaveState save (g);
    g.addTransform (juce::AffineTransform::translation (topLeft));

    g.setColour (styleData.codeBgColour);
    g.fillRectList (codeBackgrounds);
    g.setColour (styleData.linkBgColour);
    g.fillRectList (linkBackgrounds);

    g.setColour (styleData.textColour);
    normalText.draw (g);
    g.setColour (styleData.codeColour);
    codeText.draw (g);
    g.setColour (styleData.linkColour);

    for (const auto& l : linkTexts)
        l.draw (g);
}

void MarkdownTextLayout::updateHyperlinkAreas (juce::Array<MarkdownParser::HyperLink>& links, float yOffset) const
{
    for (const auto& h : hyperlinkAreas)
    {
        for (auto& l : links)
        {
            if (l.textRange == h.range)
            {
                l.area = h.area.translated (0.0f, yOffset);
                break;
            }
        }
    }
}

} // namespace vezu
