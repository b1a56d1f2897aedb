/*
 * Holds the lines of a text with their layout on a character grid: the column of each character,
 * the rows of a wrapped line, the token types and the positioned glyphs. Dirty entries are laid
 * out by refresh and rebuild, and buildGlyphs makes the glyphs when findGlyphs first asks for
 * them. Token types are sized by rebuild, so the methods that write them refresh the line first.
 * Cells are points whose x is the row and whose y is the column.
 */
#include "ui/codeeditor/GlyphArrangementArray.h"

#include "ui/codeeditor/Selection.h"

namespace mcl
{

// A tab moves on to the next multiple of tabSize. With a tabSize of 4, the columns after "a", a
// tab and "b" are 1, 4 and 5. A negative count measures the whole text.
int GlyphArrangementArray::getVisualColumn (const juce::String& text, int numCharacters)
{
    int column = 0, index = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty() && (numCharacters < 0 || index < numCharacters); ++index)
        column = (p.getAndAdvance() == '\t') ? (column / tabSize + 1) * tabSize : column + 1;

    return column;
}

GlyphArrangementArray::Entry::Entry (const juce::String& lineText, int wrapWidthToUse)
    : text (lineText.trimCharactersAtEnd ("\r\n")), wrapWidth (wrapWidthToUse)
{
    // Layout, navigation and hit tests read characters and columns by index, which on the
    // String itself walks the line from its start each time: a long line cost its square.
    int column = 0;
    // Holds one entry more than there are characters: the column where each begins, and last the
    // width of the line.
    visualColumns.add (column);

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        characters.add (c);
        column = (c == '\t') ? (column / tabSize + 1) * tabSize : column + 1;
        visualColumns.add (column);
    }
}

GlyphArrangementArray::Entry::~Entry() = default;

void GlyphArrangementArray::Entry::buildGlyphs (const juce::Font& f)
{
    // rebuild clears this flag; until then a different font passed in has no effect.
    if (glyphsBuilt)
        return;

    glyphs.clear();
    paddedGlyphs.clear();
    glyphs.addCurtailedLineOfText (f, text, 0.0f, 0.0f, 1e10f, false);
    // The blank gives a wrapped line one glyph past its end, which the rule below puts behind the
    // last character.
    paddedGlyphs.addCurtailedLineOfText (f, wrapped ? text + " " : text, 0.0f, 0.0f, 1e10f, false);

    // Each glyph goes into its character's cell, so tabs and wrapped rows match the grid: laid
    // out as text, a tab is one blank wide, and the text after it would stand left of the caret
    // and the selection, which count tab stops.
    const auto numCharacters = getLength();

    for (auto* arrangement : { &glyphs, &paddedGlyphs })
    {
        for (int i = 0; i < arrangement->getNumGlyphs(); ++i)
        {
            const auto cell = getCell (i, i < numCharacters ? lastCharacter : afterLastCharacter);
            const auto& g = arrangement->getGlyph (i);
            arrangement->moveRangeOfGlyphs (i, 1, (float) cell.y * cellBounds.getWidth() - g.getLeft(),
                                            (float) cell.x * cellBounds.getHeight() - g.getBaselineY());
        }
    }

    glyphsBuilt = true;
}

// The rule matters for wrapped lines when the index is outside the text. An unwrapped line ignores
// it: a negative index or one past the end gives the end column.
juce::Point<int> GlyphArrangementArray::Entry::getCell (int index, int pastEndRule) const
{
    if (!wrapped)
        return { 0, index < 0 ? visualColumns.getLast() : visualColumns[juce::jmin (index, characters.size())] };

    if (juce::isPositiveAndBelow (index, cellPositions.size()))
        return cellPositions[index];

    if (rowLengths.isEmpty())
        return {};

    const auto lastRow = rowLengths.size() - 1;
    const auto lastLength = rowLengths.getLast();

    switch (pastEndRule)
    {
    case nextRowStart:
        return { rowLengths.size(), 0 };
    case lastCharacter:
        return { lastRow, juce::jmax (0, lastLength - 1) };
    default:
    {
        auto column = lastLength;

        // A row length counts a tab as one cell. For a tab at column 2 with a tabSize of 4 the
        // length is 3, but the position after the tab is 4.
        if (text.endsWithChar ('\t') && !cellPositions.isEmpty())
            column = (cellPositions.getLast().y / tabSize + 1) * tabSize;

        return { lastRow, column };
    }
    }
}

juce::Array<juce::Line<float>> GlyphArrangementArray::Entry::getUnderlines (juce::Range<int> columns,
                                                                            bool markEmptyLine) const
{
    juce::Array<juce::Line<float>> lines;
    const auto cw = cellBounds.getWidth(), ch = cellBounds.getHeight();

    if (text.isEmpty() && markEmptyLine)
    {
        lines.add ({ 0.0f, 0.0f, (cellBounds.getX() + cw) * 0.5f, 0.0f });
        return lines;
    }

    if (!wrapped)
    {
        const auto x0 = (float) getCell (columns.getStart(), lastCharacter).y * cw;
        const auto x1 = (float) getCell (columns.getEnd(), lastCharacter).y * cw;
        lines.add ({ x0, 0.0f, x1, 0.0f });
        return lines;
    }

    std::map<int, juce::Range<float>> spans;

    // Characters 8 to 11 of one long word cut at 10 columns give two spans: columns 8 to 10 on row
    // 0 and 0 to 2 on row 1.
    for (int i = columns.getStart(); i < columns.getEnd(); ++i)
    {
        const auto cell = getCell (i, lastCharacter);
        const auto x = (float) cell.y * cw + cellBounds.getX();
        const juce::Range<float> span (x, x + cw);
        auto it = spans.find (cell.x);

        if (it == spans.end())
            spans[cell.x] = span;
        else
            it->second = it->second.getUnionWith (span);
    }

    for (const auto& [row, span] : spans)
    {
        const auto y = (float) row * ch + cellBounds.getY();
        lines.add ({ span.getStart(), y, span.getEnd(), y });
    }

    return lines;
}

bool GlyphArrangementArray::Entry::isBookmarkLine() const
{
    const auto t = text.trimStart();
    return t.length() > 3 && t.startsWith ("//!");
}

void GlyphArrangementArray::rebuild (Entry& e) const
{
    e.tokenTypes.resize (e.getLength());
    e.glyphs.clear();
    e.paddedGlyphs.clear();
    e.rowLengths.clearQuick();
    e.cellPositions.clearQuick();
    e.glyphsBuilt = false;
    e.cellBounds = cellBounds;

    const auto visualLength = e.visualColumns.getLast();
    // The limit is at least one column, so that each row can take a character. A wrap width of 600
    // with cells 8 wide gives 75.
    const auto columnLimit =
        juce::jmax (1, juce::roundToInt ((float) wrapWidth / juce::jmax (1.0f, cellBounds.getWidth())));

    if (wrapWidth == -1 || columnLimit >= visualLength)
    {
        e.wrapped = false;
        // An empty line also gets a row, of length 0, so it keeps the height of one line.
        e.rowLengths.add (visualLength);
    }
    else
    {
        // The rows come from the grid, not from justified text: that would give a tab one
        // blank's width, so a line's text would move left after its tabs as soon as it wraps.
        e.wrapped = true;
        const auto n = e.getLength();
        e.cellPositions.ensureStorageAllocated (n);
        int row = 0, column = 0;

        for (int i = 0; i < n;)
        {
            const auto c = e.getCharacter (i);

            if (juce::CharacterFunctions::isWhitespace (c))
            {
                if (column >= columnLimit)
                    row++, column = 0;

                e.cellPositions.add ({ row, column });
                column = c == '\t' ? (column / tabSize + 1) * tabSize : column + 1;
                ++i;
                continue;
            }

            // A word moves to the next row whole when it fits there; a longer one is cut.
            auto wordEnd = i;

            while (wordEnd < n && !juce::CharacterFunctions::isWhitespace (e.getCharacter (wordEnd)))
                ++wordEnd;

            // With a limit of 10 and the column at 7, a word of 5 moves down. So does one of 13,
            // which is then cut after 10 characters and leaves 3 for the row after. The test for
            // column 0 avoids an empty row before a word that already starts one.
            if (column > 0 && column + (wordEnd - i) > columnLimit)
                row++, column = 0;

            for (; i < wordEnd; ++i)
            {
                if (column >= columnLimit)
                    row++, column = 0;

                e.cellPositions.add ({ row, column++ });
            }
        }

        for (const auto& p : e.cellPositions)
        {
            // Rows rise by at most one from cell to cell, so adding one entry is enough.
            if (p.x >= e.rowLengths.size())
                e.rowLengths.add (0);

            e.rowLengths.set (p.x, juce::jmax (e.rowLengths[p.x], p.y + 1));
        }

        if (e.rowLengths.isEmpty())
            e.rowLengths.add (0);
    }

    // Without keepLayouts the entry stays dirty and is laid out again at each refresh.
    e.layoutDirty = !keepLayouts;
    e.height = (float) e.rowLengths.size() * font.getHeight();
}

void GlyphArrangementArray::refresh (int line)
{
    if (auto* e = entries[line].get())
        if (e->layoutDirty)
            rebuild (*e);
}

void GlyphArrangementArray::markDirty (juce::Range<int> lines)
{
    const auto all = lines.isEmpty();

    for (int i = 0; i < entries.size(); ++i)
    {
        if (all || (i >= lines.getStart() && i <= lines.getEnd()))
        {
            entries[i]->layoutDirty = true;
            entries[i]->tokensDirty = true;
        }
    }

    for (int i = 0; i < entries.size(); ++i)
        refresh (i);
}

void GlyphArrangementArray::insertLine (int index, const juce::String& lineText)
{
    index = juce::jlimit (0, entries.size(), index);
    entries.insert (index, new Entry (lineText, wrapWidth));
    refresh (index);
}

void GlyphArrangementArray::setLine (int index, const juce::String& lineText)
{
    if (index < 0)
        return;

    // A new Entry drops the old layout and token types. An index past the end appends a single
    // line and does not fill the gap, so the refresh below limits the index.
    if (index < entries.size())
        entries.set (index, new Entry (lineText, wrapWidth));
    else
        entries.add (new Entry (lineText, wrapWidth));

    refresh (juce::jmin (index, entries.size() - 1));
}

void GlyphArrangementArray::removeLines (juce::Range<int> lines)
{
    entries.removeRange (lines.getStart(), lines.getLength());
}

const juce::String& GlyphArrangementArray::getText (int line) const
{
    static const juce::String empty;

    if (auto* e = entries[line].get())
        return e->text;

    return empty;
}

bool GlyphArrangementArray::lineHasTokenType (int line, int tokenType) const
{
    if (auto* e = entries[line].get())
        return e->tokenTypes.contains (tokenType);

    return false;
}

int GlyphArrangementArray::getTokenType (int line, int column, int fallback) const
{
    // A column past the end of an existing line gives 0; the fallback stands for a missing line.
    if (auto* e = entries[line].get())
        return e->tokenTypes[column];

    return fallback;
}

void GlyphArrangementArray::clearTokenTypes (int line)
{
    refresh (line);

    if (auto* e = entries[line].get())
        e->tokenTypes.fill (0);
}

void GlyphArrangementArray::setTokenRange (int line, const Selection& s)
{
    refresh (line);
    auto* e = entries[line].get();

    if (e == nullptr)
        return;

    if (s.coversLine (line))
    {
        const auto o = s.oriented();
        const auto n = e->tokenTypes.size();
        const auto from = line == o.head.x ? o.head.y : 0;
        const auto to = line == o.tail.x ? o.tail.y : n;

        for (int i = juce::jmax (0, from); i < juce::jmin (n, to); ++i)
            e->tokenTypes.set (i, s.token);
    }

    e->tokensDirty = false;
}

juce::GlyphArrangement GlyphArrangementArray::findGlyphs (int line, float baseline, int tokenType,
                                                          juce::Range<float> xRange, bool padded)
{
    juce::GlyphArrangement result;

    if (!juce::isPositiveAndBelow (line, entries.size()))
    {
        if (padded)
            result.addCurtailedLineOfText (font, " ", leftMargin, baseline, 1e10f, false);

        return result;
    }

    refresh (line);
    auto& e = *entries[line];
    e.buildGlyphs (font);
    auto& source = padded ? e.paddedGlyphs : e.glyphs;
    const auto bold = font.boldened();

    for (int i = 0; i < source.getNumGlyphs(); ++i)
    {
        // Taken as a copy, since the moves below must not shift the cached glyphs.
        auto g = source.getGlyph (i);

        if (tokenType != -1)
        {
            if (e.tokenTypes[i] != tokenType)
                continue;

            if (isBoldToken (tokenType))
            {
                juce::GlyphArrangement boldGlyph;
                // The bold glyph takes over the left edge and baseline of the plain one, so its
                // different width does not move its neighbours.
                boldGlyph.addLineOfText (bold, juce::String::charToString (g.getCharacter()), g.getLeft(),
                                         g.getBaselineY());

                if (boldGlyph.getNumGlyphs() > 0)
                    g = boldGlyph.getGlyph (0);
            }
        }

        g.moveBy (leftMargin, baseline);

        if (!xRange.isEmpty())
        {
            const auto w = g.getRight() - g.getLeft();

            // Allows one glyph width beyond each side of the range, so glyphs cut by an edge stay
            // in.
            if (g.getRight() < xRange.getStart() - w || g.getRight() >= xRange.getEnd() + w)
                continue;
        }

        result.addGlyph (g);
    }

    return result;
}

} // namespace mcl
