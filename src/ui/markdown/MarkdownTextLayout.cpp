#include "ui/markdown/MarkdownTextLayout.h"

#include <map>
#include <vector>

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

// A box that continues the last one on its line joins it: the boxes of neighbouring glyphs
// overlap, and juce::RectangleList merges a new box against every box it holds.
void MarkdownTextLayout::BoxCollector::add (juce::Rectangle<float> box)
{
    if (box.isEmpty())
        return;

    if (!pending.isEmpty() && pending.getY() == box.getY() && pending.getHeight() == box.getHeight() &&
        box.getX() <= pending.getRight() && box.getRight() >= pending.getX())
    {
        pending = pending.getUnion (box);
        return;
    }

    flush();
    pending = box;
}

void MarkdownTextLayout::BoxCollector::flush()
{
    if (pending.isEmpty())
        return;

    // A short list keeps RectangleList's merged, non-overlapping form (what the fill was drawn
    // from for every real document); past that, merging costs the square of the boxes.
    if (target.getNumRectangles() < maxMergedBoxes)
        target.add (pending);
    else
        target.addWithoutMerging (pending);

    pending = {};
}

void MarkdownTextLayout::BoxCollector::finish()
{
    flush();

    if (target.getNumRectangles() <= maxMergedBoxes)
        target.consolidate();
}

MarkdownTextLayout::MarkdownTextLayout (const juce::AttributedString& text, float maxWidth,
                                        MarkdownParser::StringWidthFunction widthFunction, bool singleArrangement)
    : stringWidthFunction (std::move (widthFunction))
{
    if (!stringWidthFunction)
        stringWidthFunction = [] (const juce::Font& f, const juce::String& s) { return f.getStringWidthFloat (s); };

    if (maxWidth != 0.0f)
        layOut (text, maxWidth, singleArrangement);

    // A default-made arrangement reserves room for 128 glyphs (6 KB); every paragraph, list
    // item and table cell holds two, so a document of many small elements took gigabytes. A
    // copy holds only what is in it.
    normalText = juce::GlyphArrangement (normalText);
    codeText = juce::GlyphArrangement (codeText);
}

void MarkdownTextLayout::layOut (const juce::AttributedString& text, float maxWidth, bool singleArrangement)
{

    float x = 0.0f, y = 0.0f;
    bool breakAllowed = false;
    const auto& allText = text.getText();

    // The text is walked once beside its runs; a run's characters are copied into code points
    // so that indexing and word ends cost nothing.
    auto textPosition = allText.getCharPointer();
    int textIndex = 0;
    int numPlaced = 0;
    std::vector<juce::juce_wchar> chars;
    BoxCollector codeBoxes (codeBackgrounds), linkBoxes (linkBackgrounds);

    for (int a = 0; a < text.getNumAttributes() && numPlaced < maxGlyphs; ++a)
    {
        const auto& attribute = text.getAttribute (a);
        const auto& font = attribute.font;
        x += 2.0f;

        while (textIndex < attribute.range.getStart() && !textPosition.isEmpty())
        {
            ++textPosition;
            ++textIndex;
        }

        // Beyond the glyph limit the rest of the text is not laid out.
        const auto wanted = juce::jmin (attribute.range.getLength(), maxGlyphs - numPlaced);
        chars.clear();

        while ((int) chars.size() < wanted && !textPosition.isEmpty())
        {
            chars.push_back (textPosition.getAndAdvance());
            ++textIndex;
        }

        const auto runLength = (int) chars.size();

        if (runLength == 0)
            continue;

        const juce::String runText (juce::CharPointer_UTF32 (chars.data()), chars.size());

        juce::Array<int> glyphNumbers;
        juce::Array<float> offsets;
        font.getGlyphPositions (runText, glyphNumbers, offsets);

        const bool isLink = font.isUnderlined();
        const bool isCode = MarkdownFonts::isCodeFont (font);
        juce::GlyphArrangement run;
        juce::Rectangle<float> linkBounds;

        const auto numGlyphs = juce::jmin (glyphNumbers.size(), offsets.size() - 1, runLength);

        for (int i = 0; i < numGlyphs; ++i)
        {
            const auto c = chars[(size_t) i];
            const auto glyphWidth = offsets[i + 1] - offsets[i];

            if (isWhiteSpace (c))
                breakAllowed = true;

            if (breakAllowed)
            {
                // What is left of the word from this glyph on; a word longer than any real one
                // is measured over its first characters only.
                const auto limit = juce::jmin (runLength, i + maxMeasuredWordLength);
                int wordEnd = i;

                while (wordEnd < limit && !isWhiteSpace (chars[(size_t) wordEnd]))
                    ++wordEnd;

                const juce::String word (juce::CharPointer_UTF32 (chars.data() + i), (size_t) (wordEnd - i));
                const auto wordRight = x + stringWidthFunction (font, word);

                // A blank never opens a line of its own: it hangs past the end of a full line
                // (a table cell's closing blank would otherwise make the row two lines high).
                if ((wordRight > maxWidth + 1.0f && wordEnd > i) || c == '\n')
                {
                    x = 2.0f;
                    y += 1.5f * font.getHeight();
                    breakAllowed = false;

                    if (c == '\n')
                        continue;
                }
            }

            // A word wider than the whole line is broken where it reaches the edge: drawn on, it
            // would cover what lies beside it (the next cell of a table).
            if (!isWhiteSpace (c) && x > 2.0f && x + glyphWidth > maxWidth + 1.0f)
            {
                x = 2.0f;
                y += 1.5f * font.getHeight();
                breakAllowed = false;
            }

            run.addGlyph (juce::PositionedGlyph (font, c, glyphNumbers[i], x, y, glyphWidth, isWhiteSpaceGlyph (c)));
            ++numPlaced;

            if (isCode)
                codeBoxes.add (glyphBox (x, y, glyphWidth, font));

            if (isLink)
                if (const auto box = glyphBox (x, y, glyphWidth, font); !box.isEmpty())
                    linkBounds = linkBounds.isEmpty() ? box : linkBounds.getUnion (box);

            x += glyphWidth;
        }

        if (singleArrangement || (!isLink && !isCode))
            normalText.addGlyphArrangement (run);
        else if (!isLink)
            codeText.addGlyphArrangement (run);

        if (isLink)
        {
            linkBoxes.add (linkBounds);
            hyperlinkAreas.add ({ linkBounds, attribute.range });
            linkTexts.add (singleArrangement ? juce::GlyphArrangement() : run);
        }
    }

    codeBoxes.finish();
    linkBoxes.finish();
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
    // A paragraph outside the clip draws nothing; far down a long document its offset would not
    // even fit the integer transform of JUCE's software renderer.
    // (The glyphs lie within a height of the origin, above or below.)
    const auto clip = g.getClipBounds().toFloat();
    const auto height = getHeight();
    if (topLeft.y - height > clip.getBottom() || topLeft.y + height < clip.getY())
        return;

    juce::Graphics::ScopedSaveState save (g);
    g.addTransform (juce::AffineTransform::translation (topLeft));

    g.setColour (styleData.codeBgColour);
    fillBoxes (g, codeBackgrounds);
    g.setColour (styleData.linkBgColour);
    fillBoxes (g, linkBackgrounds);

    g.setColour (styleData.textColour);
    normalText.draw (g);
    g.setColour (styleData.codeColour);
    codeText.draw (g);
    g.setColour (styleData.linkColour);

    for (const auto& l : linkTexts)
        l.draw (g);
}

// The renderer fills a box list through one edge table as tall as the list's bounds and as
// wide as all its boxes: only the boxes within the clip are filled, a bounded number at a time.
void MarkdownTextLayout::fillBoxes (juce::Graphics& g, const juce::RectangleList<float>& boxes)
{
    if (boxes.isEmpty())
        return;

    const auto clip = g.getClipBounds().toFloat().expanded (2.0f);
    juce::RectangleList<float> visible;

    for (const auto& box : boxes)
    {
        if (const auto part = box.getIntersection (clip); !part.isEmpty())
            visible.addWithoutMerging (part);

        if (visible.getNumRectangles() == maxMergedBoxes)
        {
            g.fillRectList (visible);
            visible.clear();
        }
    }

    if (!visible.isEmpty())
        g.fillRectList (visible);
}

void MarkdownTextLayout::updateHyperlinkAreas (juce::Array<MarkdownParser::HyperLink>& links, float yOffset) const
{
    // Each area goes to the first link of its range.
    std::map<std::pair<int, int>, int> firstLinkOfRange;

    for (int i = 0; i < links.size(); ++i)
    {
        const auto r = links.getReference (i).textRange;
        firstLinkOfRange.emplace (std::make_pair (r.getStart(), r.getEnd()), i);
    }

    for (const auto& h : hyperlinkAreas)
        if (const auto it = firstLinkOfRange.find ({ h.range.getStart(), h.range.getEnd() });
            it != firstLinkOfRange.end())
            links.getReference (it->second).area = h.area.translated (0.0f, yOffset);
}

} // namespace vezu
