/*
 * Holds the editor's view of a code document: a layout entry for each line, fold state, selections
 * and a table of row positions. Edits reach syncLines, which matches the entries to the lines;
 * like font, wrap and fold changes, this ends in updateRowPositions, which lays out the lines and
 * adds up their heights. The geometry methods answer from that table, so it must be rebuilt, and
 * cachedBounds emptied, whenever a height can change. Selections are replaced directly or through
 * undoable actions, and the listeners are then told.
 */
#include "ui/codeeditor/TextDocument.h"

namespace mcl
{

namespace
{
constexpr float margin = GlyphArrangementArray::leftMargin;

// Lets getSelection return a reference even for an index that does not exist.
const Selection& emptySelection()
{
    static const Selection s;
    return s;
}
} // namespace

TextDocument::TextDocument (juce::CodeDocument& doc, juce::UndoManager* undoManagerToUse)
    : undoManager (undoManagerToUse != nullptr ? *undoManagerToUse : doc.getUndoManager()), document (doc)
{
    // The font goes in before the lines, because the last call of the constructor measures them
    // with it.
    setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 16.0f, juce::Font::plain));

    for (int i = 0; i < document.getNumLines(); ++i)
        layout.insertLine (i, document.getLine (i));

    foldState.addFoldListener (this);
    document.addListener (this);
    // One caret at the start of the text, so a new document has a selection to move.
    selections.add ({});
    updateRowPositions();
}

TextDocument::~TextDocument()
{
    document.removeListener (this);
    // Undo actions may outlive this object in the undo manager; their weak pointer turns null here
    // and they then do nothing.
    masterReference.clear();
}

// Selection actions ---------------------------------------------------------------------------

TextDocument::SelectionAction::SelectionAction (TextDocument& doc, const juce::Array<Selection>& newSelections)
    : document (&doc), before (doc.selections), after (newSelections)
{
}

// The undo manager calls this as soon as it is given the action, and again on redo, so callers do
// not set the selections themselves.
bool TextDocument::SelectionAction::perform()
{
    return apply (after);
}

bool TextDocument::SelectionAction::undo()
{
    return apply (before);
}

bool TextDocument::SelectionAction::apply (const juce::Array<Selection>& s)
{
    if (auto* d = document.get())
    {
        d->stickyColumn = -1;
        d->selections = s;
        d->notifySelectionListeners();
    }

    // True even when the document has gone: a failed action would make the undo manager clear its
    // whole history.
    return true;
}

// Keeping in step with the code document --------------------------------------------------------

void TextDocument::codeDocumentTextInserted (const juce::String&, int insertIndex)
{
    syncLines (juce::CodeDocument::Position (document, insertIndex).getLineNumber());
}

void TextDocument::codeDocumentTextDeleted (int startIndex, int)
{
    // The text is already removed, but the start index is still valid and names the line where the
    // remaining parts were joined.
    syncLines (juce::CodeDocument::Position (document, startIndex).getLineNumber());
}

void TextDocument::syncLines (int firstLine)
{
    // Lines before the edit are untouched; the change in the line count happened right after it.
    // The document follows its code document itself and from the line counts, not from a range
    // an editor hands it: an editor skips the changes while it is inactive, and an entry list
    // that missed an insertion would never get its count right again.
    const auto delta = document.getNumLines() - layout.getNumEntries();

    if (delta < 0)
        layout.removeLines ({ firstLine + 1, firstLine + 1 - delta });

    for (int i = 0; i < delta; ++i)
        layout.insertLine (firstLine + 1, {});

    for (int i = firstLine; i <= firstLine + juce::jmax (0, delta) && i < document.getNumLines(); ++i)
        layout.setLine (i, document.getLine (i));

    // No entry may remain past the last line, since the row table is built from the entries and
    // not from the document.
    if (layout.getNumEntries() > document.getNumLines())
        layout.removeLines ({ document.getNumLines(), layout.getNumEntries() });

    cachedBounds = {};
    updateRowPositions();
}

void TextDocument::foldStateChanged (FoldableLineRange::WeakPtr)
{
    // Folding changes no entry, only which of them add height, so rebuilding the table is enough.
    cachedBounds = {};
    updateRowPositions();
}

// Text -------------------------------------------------------------------------------------------

juce::juce_wchar TextDocument::getCharacter (Point p) const
{
    if (p.x < 0 || p.y < 0)
        return 0;

    const auto* e = getEntry (p.x);

    // Past the end of a line or of the document there is a line break, so a scan meets one after
    // each line's last character. Negative positions gave 0 above.
    if (e == nullptr || p.x >= getNumLines() || p.y >= e->getLength())
        return '\n';

    return e->getCharacter (p.y);
}

int TextDocument::getColumnCount (int line) const
{
    const auto* e = getEntry (line);
    return e != nullptr ? e->getLength() : 0;
}

// Also leaves the caller's selection oriented, unlike the const overload it calls.
juce::String TextDocument::getSelectedText (Selection& s) const
{
    s = s.oriented();
    return getSelectedText (static_cast<const Selection&> (s));
}

juce::String TextDocument::getSelectedText (const Selection& s) const
{
    const auto o = s.oriented();

    if (o.isSingleLine())
        return getLine (o.head.x).substring (o.head.y, o.tail.y);

    auto text = getLine (o.head.x).substring (o.head.y) + "\n";

    for (int i = o.head.x + 1; i < o.tail.x; ++i)
        text << getLine (i) << "\n";

    return text + getLine (o.tail.x).substring (0, o.tail.y);
}

int TextDocument::getVisualColumn (Point p) const
{
    auto* e = getEntry (p.x);

    if (e == nullptr || !e->wrapped)
        return GlyphArrangementArray::getVisualColumn (getLine (p.x), p.y);

    // In a wrapped line the column is counted from the left of the row the character stands on,
    // not from the start of the line.
    const auto x = getCharacterBounds (p, afterLastCharacter).getX();
    return juce::roundToInt ((x - margin) / getCharacterWidth());
}

// Picks the first column whose visual column is at or past the wanted one, so a target inside a
// tab lands after the tab. A line that never reaches it leaves p unchanged. visualColumns needs
// one value more than the line has characters, because i runs up to n.
void TextDocument::setColumnFromVisual (Point& p, int visualColumn) const
{
    const auto* e = getEntry (p.x);
    const auto n = e != nullptr ? e->getLength() : 0;

    for (int i = 0; i <= n; ++i)
    {
        if ((e != nullptr ? e->visualColumns[i] : 0) >= visualColumn)
        {
            p.y = i;
            return;
        }
    }
}

juce::CodeDocument::Position TextDocument::createPosition (Point p) const
{
    return { document, p.x, p.y };
}

// Font and layout ---------------------------------------------------------------------------------

void TextDocument::setFont (const juce::Font& f)
{
    setFont (f, { 0.0f, 0.0f, f.getStringWidthFloat ("M"), f.getHeight() });
}

// The layout measures with its own copy of the font, so both copies change together before the
// lines are laid out again.
void TextDocument::setFont (const juce::Font& f, juce::Rectangle<float> cell)
{
    font = f;
    layout.font = f;
    layout.cellBounds = cell;
    refreshLines();
}

void TextDocument::setLineSpacing (float spacing)
{
    lineSpacing = spacing;
    refreshLines();
}

// Derived from the laid-out height: 60 with a font height of 20 is three rows. A line without an
// entry counts as one.
int TextDocument::getRowCount (int line) const
{
    if (auto* e = getEntry (line))
        return juce::roundToInt (e->height / font.getHeight());

    return 1;
}

void TextDocument::setWrapWidth (int pixels)
{
    if (pixels != layout.wrapWidth)
    {
        layout.wrapWidth = pixels;

        // Each entry holds its own wrap width; all must have the new one before they are laid out
        // again.
        for (auto* e : layout.entries)
            e->wrapWidth = pixels;

        refreshLines();
    }
}

// Marking lines is not enough by itself: the rebuild at the end is what lays them out and moves
// the lines below.
void TextDocument::refreshLines (juce::Range<int> lines)
{
    layout.markDirty (lines);
    cachedBounds = {};
    updateRowPositions();
}

void TextDocument::updateRowPositions()
{
    rowPositions.clearQuick();
    float y = 0.0f;
    const auto gap = 2.0f * getHalfGap();

    for (int i = 0; i < layout.getNumEntries(); ++i)
    {
        rowPositions.add (y);
        // Must come before the height is read, as a stale entry still has its old one.
        layout.refresh (i);

        if (!foldState.isHidden (i))
            y += gap + layout.entries[i]->height;
    }

    rowPositions.add (y);
}

void TextDocument::clearTokenTypes (juce::Range<int> lines)
{
    for (int i = lines.getStart(); i < juce::jmin (lines.getEnd(), layout.getNumEntries()); ++i)
        layout.clearTokenTypes (i);
}

// A range over several lines is handed to each line it covers, in array order. Lines no range
// covers keep their types, so old ones have to go through clearTokenTypes.
void TextDocument::setTokenRanges (juce::Range<int> lines, const juce::Array<Selection>& ranges)
{
    for (int i = lines.getStart(); i < lines.getEnd(); ++i)
        for (const auto& r : ranges)
            if (r.coversLine (i))
                layout.setTokenRange (i, r);
}

// Geometry ------------------------------------------------------------------------------------------

float TextDocument::getLineY (int line, int edge) const
{
    // The upper limit is the entry count itself, which is valid: the table's extra value is the
    // top of the place below the last line.
    line = juce::jlimit (0, layout.getNumEntries(), line);
    const auto top = rowPositions[line];
    const auto gap = getHalfGap();

    switch (edge)
    {
    case LineEdge::top:
        return top;
    case LineEdge::textTop:
        return top + gap;
    case LineEdge::baseline:
        return top + gap + font.getAscent();
    case LineEdge::textBottom:
        // Below the last line there is no entry to ask, so one cell's height is used.
        return top + gap + (line < layout.getNumEntries() ? getEntry (line)->height : layout.cellBounds.getHeight());
    default:
        return 0.0f;
    }
}

juce::Range<int> TextDocument::getLineRangeInArea (juce::Rectangle<float> area) const
{
    if (rowPositions.isEmpty())
        return { 0, 1 };

    const auto areaTop = (float) juce::jmax (0, (int) area.getY());
    // The table's size stands for "none found yet".
    int first = rowPositions.size(), last = 0;

    for (int i = 0; i < rowPositions.size(); ++i)
    {
        if (first == rowPositions.size() && rowPositions[i] >= areaTop)
            first = i;

        if (rowPositions[i] < area.getBottom())
            last = i;
    }

    const auto start = juce::jmax (0, first - 1);
    const auto end = juce::jmin (getNumLines(), juce::jmax (first, last) + 1);
    return { juce::jmin (start, end), end };
}

juce::RectangleList<float> TextDocument::getColumnBounds (int line, juce::Range<int> columns, int pastEndRule) const
{
    juce::RectangleList<float> result;
    const auto y = getLineY (line, LineEdge::top);
    const auto rowHeight = getRowHeight();

    // A place with no line still gets one cell, so a caret there can be drawn.
    if (line >= getNumLines() || getEntry (line) == nullptr)
    {
        result.add ({ margin, y, getCharacterWidth(), rowHeight });
        return result;
    }

    const auto& e = *getEntry (line);
    auto cell = e.cellBounds;

    // An entry without a usable cell size falls back to the font's own measures; a zero width
    // would collapse the rectangles.
    if (cell.getWidth() <= 0.0f || cell.getHeight() <= 0.0f)
        cell = { 0.0f, 0.0f, font.getStringWidthFloat (" "), font.getHeight() };

    const auto cw = cell.getWidth(), ch = cell.getHeight();

    if (!e.wrapped)
    {
        // Columns past the end count one cell each, so a selected line break shows as a cell.
        const auto n = e.getLength();
        const auto m = e.getCell (columns.getStart(), 0).y + juce::jmax (0, columns.getStart() - n);
        const auto t = e.getCell (columns.getEnd(), 0).y + juce::jmax (0, columns.getEnd() - n);
        // In a line of five plain characters, columns 3 to 7 give m = 3 and t = 5 + 2, four cells
        // wide. An empty range still gets one cell.
        const auto w = t > m ? (float) (t - m) * cw : cw;
        result.add ({ (float) m * cw + margin, y, w, rowHeight });
        return result;
    }

    // A whole wrapped line needs no walk over its characters: each row is one rectangle as long as
    // the row.
    if (pastEndRule == afterLastCharacter && columns.getStart() <= 0 && columns.getEnd() == e.getLength())
    {
        auto rowY = y;

        for (auto length : e.rowLengths)
        {
            result.add ({ margin, rowY, (float) length * cw, rowHeight });
            rowY += rowHeight;
        }

        return result;
    }

    const auto lastRow = e.getNumRows() - 1;

    for (int i = columns.getStart(); i < columns.getEnd(); ++i)
    {
        const auto c = e.getCell (i, pastEndRule);
        auto width = cw;

        // A tab reaches to the next tab stop. If tabSize were 4, a tab in cell 5 would be (5 / 4 +
        // 1) * 4 - 5 = 3 cells wide.
        if (e.getCharacter (i) == '\t')
            width = (float) ((c.y / GlyphArrangementArray::tabSize + 1) * GlyphArrangementArray::tabSize - c.y) * cw;

        auto height = ch;

        // Only the last row takes in the extra line spacing, so the area joins that of the next
        // line. The limit keeps a spacing below 1 from making it negative.
        if (c.x >= lastRow)
            height = juce::jmax (0.0f, ch + (rowHeight - font.getHeight()));

        const juce::Rectangle<float> r ((float) c.y * cw + margin + cell.getX(), (float) c.x * ch + y + cell.getY(),
                                        width, height);

        if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
            result.add (r);
    }

    // Merges the cells that touch, so a run of characters becomes a few rectangles instead of one
    // for each.
    result.consolidate();
    return result;
}

juce::Rectangle<float> TextDocument::getCharacterBounds (Point p, int pastEndRule) const
{
    const auto line = juce::jlimit (0, juce::jmax (0, layout.getNumEntries() - 1), p.x);
    // A column equal to the length is allowed: it is the place after the last character, where a
    // caret can stand.
    const auto column = juce::jlimit (0, getColumnCount (line), p.y);
    const auto bounds = getColumnBounds (line, { column, column + 1 }, pastEndRule);

    return bounds.isEmpty() ? juce::Rectangle<float>() : bounds.getRectangle (0);
}

juce::Point<float> TextDocument::getCharacterOrigin (Point p) const
{
    return { getCharacterBounds (p, afterLastCharacter).getX(), getLineY (p.x, LineEdge::baseline) };
}

TextDocument::Point TextDocument::getPointAt (juce::Point<float> position) const
{
    const auto cw = getCharacterWidth();
    // A position left of a cell's centre belongs to that cell, right of it to the next one.
    const auto x = juce::jmax (margin, position.x);
    const auto y = position.y;
    const auto numLines = juce::jmin (getNumLines(), layout.getNumEntries());

    if (numLines == 0 || y < 0.0f)
        return {};

    // Below the text is the end of the last line; above it, the branch before gave the start of
    // the document.
    if (y >= rowPositions.getLast())
        return { numLines - 1, getColumnCount (numLines - 1) };

    for (int line = 0; line < numLines; ++line)
    {
        // The first visible line whose lower edge lies below y is the one hit. A hidden line
        // shares its top with the next and is passed over.
        if (foldState.isHidden (line) || y >= rowPositions[line + 1])
            continue;

        const auto& e = *getEntry (line);
        // With the line's top at 100, half a gap of 2 and a font height of 20, y = 145 gives 43 /
        // 20, row 2. The limits send the gap above the text to the first row and the space below
        // it to the last.
        const auto row = juce::jlimit (0, e.getNumRows() - 1,
                                       (int) std::floor ((y - rowPositions[line] - getHalfGap()) / font.getHeight()));
        const auto n = e.getLength();
        int lastInRow = -1;

        for (int i = 0; i < n; ++i)
        {
            const auto c = e.getCell (i, afterLastCharacter);

            if (c.x != row)
                continue;

            lastInRow = i;
            const auto left = (float) c.y * cw + margin;
            auto right = left + cw;

            // A tab's centre is that of its whole expanded width, so clicks on its left half go
            // before it.
            if (e.getCharacter (i) == '\t')
                right =
                    (float) ((c.y / GlyphArrangementArray::tabSize + 1) * GlyphArrangementArray::tabSize) * cw + margin;

            if (x < (left + right) * 0.5f)
                return { line, i };
        }

        // Right of a row: the end of the line on its last row, else before the row's last
        // character. Taking the line's end for every row would put a click right of the first
        // row of a wrapped line at the end of its last row.
        if (row == e.getNumRows() - 1 || lastInRow < 0)
            return { line, n };

        return { line, lastInRow };
    }

    return {};
}

juce::RectangleList<float> TextDocument::getSelectionArea (const Selection& s, juce::Rectangle<float> clip) const
{
    juce::RectangleList<float> area;
    const auto o = s.oriented();

    if (o.isSingleLine())
    {
        area.add (getColumnBounds (o.head.x, { o.head.y, juce::jmax (o.head.y, o.tail.y) }, afterLastCharacter));
        return area;
    }

    for (int line = o.head.x; line <= o.tail.x; ++line)
    {
        // An empty clip means no clipping. Lines outside the clip are skipped before their bounds
        // are worked out, which keeps a long selection cheap.
        if (!clip.isEmpty())
        {
            const auto top = getLineY (line, LineEdge::top);
            const auto* e = getEntry (line);
            const juce::Range<float> extent (top, top + getHalfGap() + (e != nullptr ? e->height : 0.0f));

            if (!extent.intersects ({ clip.getY(), clip.getBottom() }))
                continue;
        }

        // A selection that ends at column 0 covers nothing of that last line.
        if (line == o.tail.x && o.tail.y == 0)
            continue;

        const auto from = line == o.head.x ? o.head.y : 0;
        // One column past the end stands for the selected line break, so empty lines inside a
        // selection show as well.
        const auto to = line == o.tail.x ? o.tail.y : getColumnCount (line) + 1;
        area.add (getColumnBounds (line, { from, juce::jmax (from, to) }, afterLastCharacter));
    }

    return area;
}

juce::Array<juce::Line<float>> TextDocument::getSelectionUnderlines (const Selection& s, int kind) const
{
    juce::Array<juce::Line<float>> lines;
    const auto o = s.oriented();
    const auto fh = font.getHeight();
    // With a font height of 20 and a line spacing of 1.5, kinds 1 and 2 lie at (30 + 20) / 2 + 2 =
    // 27 below the line's top and kind 3 at 30; other kinds get no offset.
    const auto offset =
        (kind == 1 || kind == 2) ? (fh * lineSpacing + fh) * 0.5f + 2.0f : (kind == 3 ? fh * lineSpacing : 0.0f);

    for (int line = o.head.x; line <= o.tail.x; ++line)
    {
        const auto* e = getEntry (line);

        if (e == nullptr || foldState.isHidden (line))
            continue;

        const auto from = line == o.head.x ? o.head.y : 0;
        const auto to = line == o.tail.x ? o.tail.y : e->text.length();

        for (auto l : e->getUnderlines ({ from, juce::jmax (from, to) }, !s.isSingular()))
        {
            const auto dy = getLineY (line, LineEdge::top) + offset;
            // The entry's underlines are relative to its own origin, so the margin and the line's
            // position are added here.
            lines.add ({ l.getStartX() + margin, l.getStartY() + dy, l.getEndX() + margin, l.getEndY() + dy });
        }
    }

    return lines;
}

juce::Array<TextDocument::LineArea> TextDocument::getLineAreas (juce::Rectangle<float> area) const
{
    juce::Array<LineArea> result;
    const auto lines = getLineRangeInArea (area);

    for (int line = lines.getStart(); line < lines.getEnd(); ++line)
    {
        LineArea a;
        a.line = line;

        for (const auto& s : selections)
            a.selected = a.selected || s.coversLine (line);

        const auto n = getColumnCount (line);

        // An empty line has no characters to measure and gets a strip one pixel wide, so its area
        // is not empty.
        if (n > 0)
            a.area = getColumnBounds (line, { 0, n }, afterLastCharacter);
        else if (getRowHeight() > 0.0f)
            a.area.add ({ 0.0f, getLineY (line, LineEdge::top), 1.0f, getRowHeight() });

        result.add (a);
    }

    return result;
}

juce::GlyphArrangement TextDocument::getGlyphsInArea (juce::Rectangle<float> area, int tokenType)
{
    juce::GlyphArrangement glyphs;
    const auto lines = getLineRangeInArea (area);
    // Wrapped text is not cut horizontally, and an empty range is passed instead.
    const auto xRange = layout.isWrapping() ? juce::Range<float>() : juce::Range<float> (area.getX(), area.getRight());

    for (int line = lines.getStart(); line < lines.getEnd(); ++line)
    {
        // A token type of -1 takes all glyphs; for another type, lines without it are skipped
        // before their glyphs are fetched.
        if (foldState.isHidden (line) || (tokenType != -1 && !layout.lineHasTokenType (line, tokenType)))
            continue;

        glyphs.addGlyphArrangement (getLineGlyphs (line, xRange, tokenType, false));
    }

    return glyphs;
}

juce::GlyphArrangement TextDocument::getLineGlyphs (int line, juce::Range<float> xRange, int tokenType, bool padded)
{
    return layout.findGlyphs (line, getLineY (line, LineEdge::baseline), tokenType, xRange, padded);
}

juce::Rectangle<float> TextDocument::getContentBounds()
{
    // Empty bounds mean "not worked out": the methods that change the layout reset them, and the
    // next call measures again.
    if (!cachedBounds.isEmpty())
        return cachedBounds;

    int longestRow = 0;

    for (auto* e : layout.entries)
        for (auto length : e->rowLengths)
            longestRow = juce::jmax (longestRow, length);

    const auto n = layout.getNumEntries();
    const auto height = n == 0 ? layout.cellBounds.getHeight()
                               : getLineY (n - 1, LineEdge::top) + getHalfGap() + getEntry (n - 1)->height;

    // The width comes from the longest row, not the longest line, so wrapped text does not widen
    // the content.
    cachedBounds = { 0.0f, 0.0f, (float) longestRow * getCharacterWidth() + margin, height };
    return cachedBounds;
}

void TextDocument::paintWhitespaceMarkers (juce::Graphics& g, int line) const
{
    if (foldState.isHidden (line))
        return;

    const auto& text = getLine (line);

    // Indexing a string walks it from the start, so the loop's cost grows with the square of the
    // length; longer lines get no markers.
    if (text.length() > 400)
        return;

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));

    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];

        if (!juce::CharacterFunctions::isWhitespace (c))
            continue;

        for (const auto& s : selections)
        {
            if (s.isSingular() || !s.contains ({ line, i }))
                continue;

            const auto cell = getColumnBounds (line, { i, i + 1 }, afterLastCharacter).getBounds();

            // A space is a dot of 2 by 2, other whitespace a thin bar 2 pixels shorter than its
            // cell, so a tab's bar shows how far it reaches.
            if (c == ' ')
                g.fillRect (juce::Rectangle<float> (2.0f, 2.0f).withCentre (cell.getCentre()));
            else
                g.fillRect (juce::Rectangle<float> (cell.getWidth() - 2.0f, 1.0f).withCentre (cell.getCentre()));

            // One marker for each character: the colour is translucent, and overlapping selections
            // would otherwise paint it twice.
            break;
        }
    }
}

// Selections --------------------------------------------------------------------------------------

const Selection& TextDocument::getSelection (int index) const
{
    return juce::isPositiveAndBelow (index, selections.size()) ? selections.getReference (index) : emptySelection();
}

void TextDocument::setSelections (const juce::Array<Selection>& newSelections, bool undoable)
{
    stickyColumn = -1;

    if (undoable)
    {
        // The undo manager takes ownership and performs the action at once; that sets the
        // selections and tells the listeners, so nothing is left to do here.
        undoManager.perform (new SelectionAction (*this, newSelections));
        return;
    }

    selections = newSelections;
    notifySelectionListeners();
}

void TextDocument::setSelection (int index, const Selection& s, bool undoable)
{
    if (undoable)
    {
        // The change is made in a copy because the action stores the document's current selections
        // as the state to go back to. An index past the end appends.
        auto copy = selections;
        copy.set (index, s);
        undoManager.perform (new SelectionAction (*this, copy));
        return;
    }

    selections.set (index, s);
    notifySelectionListeners();
}

void TextDocument::addSelection (const Selection& s)
{
    auto copy = selections;
    copy.add (s);
    stickyColumn = -1;
    // Goes through the undo manager, so undoing takes away the added caret and keeps the others.
    undoManager.perform (new SelectionAction (*this, copy));
}

void TextDocument::placeCaretAtCharacter (bool useSecond, Point first, Point second)
{
    // With several carets, or none, the call does nothing, so a multiple selection is not lost.
    // The move itself is not undoable.
    if (selections.size() != 1)
        return;

    selections.set (0, Selection (useSecond ? second : first));
    stickyColumn = -1;
    notifySelectionListeners();
}

void TextDocument::notifySelectionListeners()
{
    // Runs over a copy of the list, so a listener may remove itself or others while it is called;
    // deleted ones are null and skipped.
    for (auto& l : juce::Array<juce::WeakReference<Selection::Listener>> (selectionListeners))
        if (l != nullptr)
            l->selectionChanged();
}

void TextDocument::removeSelectionListener (Selection::Listener* l)
{
    // Counts down, so a removal does not shift the entries still to be checked.
    for (int i = selectionListeners.size(); --i >= 0;)
        if (selectionListeners.getReference (i).get() == l)
            selectionListeners.remove (i);
}

void TextDocument::setVisibleLines (juce::Range<int> lines)
{
    // Without this, a listener that sets the same range again in its callback would recurse
    // without end.
    if (lines == visibleLines)
        return;

    visibleLines = lines;

    for (auto& l : juce::Array<juce::WeakReference<Selection::Listener>> (selectionListeners))
        if (l != nullptr)
            l->visibleLinesChanged (lines);
}

bool TextDocument::scrollToLine (int n, bool centreOnly)
{
    if (n < 0)
        return false;

    const auto length = visibleLines.getLength();

    if (centreOnly)
    {
        setVisibleLines ({ n - length / 2, n - length / 2 + length });
        return true;
    }

    Point caret (n, 0);
    moveHorizontally (caret, false);
    navigate (caret, NavigationTarget::lineStart, NavigationDirection::previousColumn);
    // A few rows below the centre, but never so far that a large zoom puts the line at the
    // view's bottom edge, under the horizontal scroll bar.
    const auto below = juce::jmin (4, juce::jmax (0, length / 2 - 2));
    setVisibleLines ({ n - length / 2 - below, n - length / 2 - below + length });
    setSelections ({ Selection (caret) }, true);
    stickyColumn = -1;
    return true;
}

// Bookmarks ------------------------------------------------------------------------------------------

juce::Array<TextDocument::Bookmark> TextDocument::getBookmarks() const
{
    juce::Array<Bookmark> marks;

    for (int i = 0; i < layout.getNumEntries(); ++i)
    {
        const auto& e = *getEntry (i);

        // The title is what follows the first "//!" with outer spaces removed: "//! Setup" becomes
        // "Setup". Marks come out in line order.
        if (e.isBookmarkLine())
            marks.add ({ e.text.fromFirstOccurrenceOf ("//!", false, false).trim(), i });
    }

    return marks;
}

} // namespace mcl
