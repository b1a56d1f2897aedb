// How the code editor draws: the highlight, the text coloured per token type, bracket boxes, word
// highlights, line flashes and the gutter shadow, then marked and sticky lines over the children.
#include "ui/codeeditor/TextEditor.h"

#include "runtime/text/CodeDocumentListeners.h"
#include "ui/codeeditor/FullEditor.h"
#include "ui/look/PixelAlignedDrawer.h"

namespace mcl
{

namespace
{

// The shadow beside the gutter in paint fades from this same RGB value, so the two must be changed
// together.
const juce::Colour editorBackground (0xff282829);

// Drawn by paint and again by paintOverChildren, each of which returns straight after it.
void paintInactiveNotice (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.fillAll (editorBackground);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    g.setFont (juce::Font (14.0f));
    g.drawText ("Editor is inactive. Click to activate", area, juce::Justification::centred);
}
} // namespace

void TextEditor::paintParameters (juce::Graphics& g)
{
    // The outlines are rebuilt before use. They are drawn without the editor transform, so they
    // must already be in component coordinates.
    refreshParameterOutlines();

    for (auto* p : parameterSelections)
    {
        g.setColour (juce::Colour (0x1100bcff));
        g.fillPath (p->outline);

        if (p == currentParameter.get())
        {
            g.setColour (juce::Colour (0x6600bcff));
            g.strokePath (p->outline, juce::PathStrokeType (1.0f));
        }
    }
}

void TextEditor::paint (juce::Graphics& g)
{
    if (isInactive())
    {
        paintInactiveNotice (g, getLocalBounds());
        return;
    }

    g.fillAll (editorBackground);

    {
        // The transform covers only the highlight and the text. What follows the restored state is
        // drawn in component coordinates and transforms its own rectangles, which keeps outlines
        // one pixel wide at any zoom.
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (transform);
        // A current placeholder shows its own outline in place of the selection's.
        if (highlight.isVisible())
            highlight.paintHighlight (g);

        paintText (g);
    }

    paintParameters (g);

    const auto s = getMeanScale (transform);
    const auto first = document.getSelection (0);

    // Bracket boxes appear only while the first selection is a plain caret; a range hides them
    // even if the stored brackets are still set.
    if (bracketHighlightActive && first.isSingular())
    {
        auto box = [this] (juce::Point<int> p)
        {
            auto b = glyphBox (p);
            return juce::Rectangle<float> (b.getX() - 1.0f, b.getY() - 1.0f, b.getWidth() + 2.0f, b.getHeight() + 2.0f)
                .transformedBy (transform);
        };

        // updateBracketMatching stores positions one column after each bracket, so one is
        // subtracted to reach the bracket's own glyph.
        const auto closing = juce::Point<int> (closingBracket.head.x, closingBracket.head.y - 1);

        // A default Selection stands for "no partner found". The closing bracket is then boxed
        // alone in red.
        if (matchingBracket != Selection())
        {
            g.setColour (findColour (juce::CodeEditorComponent::defaultTextColourId, true));
            g.drawRoundedRectangle (box ({ matchingBracket.head.x, matchingBracket.head.y - 1 }), 2.0f, 1.0f);
            g.drawRoundedRectangle (box (closing), 2.0f, 1.0f);
        }
        else
        {
            g.setColour (juce::Colours::red.withAlpha ((juce::uint8) 0x80));
            g.drawRoundedRectangle (box (closing), 2.0f, 1.0f);
        }
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));

    for (const auto& w : wordHighlights)
    {
        auto area = document.getSelectionArea (w).getBounds();
        // The box is inset evenly within its row: with a row height of 20 it starts 0.8 down and
        // is 18.4 high, so boxes on neighbouring rows do not touch.
        area = area.withY (area.getY() + 0.8f).withHeight (document.getRowHeight() - 1.6f);
        g.drawRoundedRectangle (area.transformedBy (transform), 3.0f, 1.0f);
    }

    paintDiagnostics (g);

    for (const auto& [position, alpha] : lineFlashes)
    {
        // Squaring makes the flash fall off faster than its stored value: 0.5 is drawn at 0.25.
        // Zero, subnormal, infinite and NaN values fail isnormal and are drawn fully transparent.
        const auto a = std::isnormal (alpha) ? (float) juce::jlimit (0.0, 1.0, alpha * alpha) : 0.0f;
        const auto line = position.getLineNumber();
        const auto top = document.getLineY (line, TextDocument::top);
        // Only the vertical extent comes from the document. After the transform the row is
        // stretched over the component's width, so sideways scrolling does not shift it.
        const auto row = juce::Rectangle<float> (0.0f, top + 1.0f, document.getContentBounds().getWidth(),
                                                 document.getRowHeight() - 2.0f)
                             .transformedBy (transform)
                             .withX (0.0f)
                             .withWidth ((float) getWidth());
        auto rest = row;
        // A bar of 3 pixels at the left takes the full flash strength and the rest of the row a
        // tenth of it.
        const auto bar = rest.removeFromLeft (juce::jmin ((float) getWidth(), 3.0f));
        g.setColour (juce::Colour (0xffffba00).withAlpha (a));
        g.fillRect (bar);
        g.setColour (juce::Colour (0xffffba00).withAlpha (0.1f * a));
        g.fillRect (rest);
    }

    // Once the text has moved left by more than 10 scaled pixels, a fade of up to 30 pixels beside
    // the gutter shows that text continues beneath it.
    if (xScroll < -10.0f * s)
    {
        const auto x = gutter.gutterWidth();
        const auto w = juce::jmin (30.0f, (float) getWidth() - x);
        g.setGradientFill (
            juce::ColourGradient (juce::Colour (0x99282829), x, 0.0f, juce::Colour (0x00282829), x + w, 0.0f, false));
        g.fillRect (juce::Rectangle<float> (x, 0.0f, w, (float) getHeight()));
    }
}

void TextEditor::paintDiagnostics (juce::Graphics& g)
{
    // The code document tells this editor of an edit before the layout follows it: the areas
    // are brought up to date where they are used.
    refreshDiagnosticAreas();

    if (currentError != nullptr && currentError->isValid())
    {
        currentError->drawSquiggle (g, transform, juce::Colours::red);

        const auto line = currentError->getErrorSelection().head.x;
        const auto top = getLineScreenY (line);
        // Capped at the component's width, so a very narrow editor gives an empty rectangle and
        // not a negative width.
        const auto x = juce::jmin ((float) getWidth(), gutter.gutterWidth());
        g.setColour (juce::Colours::red.withAlpha ((juce::uint8) 0x14));
        g.fillRect (juce::Rectangle<float> (x, top, (float) getWidth() - x, document.getRowHeight() * scale));
    }

    for (auto* w : warnings)
        w->drawSquiggle (g, transform, w->isWarning ? juce::Colour (0xffffff00) : juce::Colours::red);
}

void TextEditor::paintText (juce::Graphics& g)
{
    // The caller has already added the transform, so this clip is in document coordinates, which
    // the layout queries below expect.
    const auto clip = g.getClipBounds().toFloat();

    // While tokens are being collected or colouring is off, the text is drawn in one colour and
    // the method returns before it uses the tokeniser or changes any token types.
    if (!syntaxColouringEnabled || tokenCollectionBusy.load())
    {
        g.setColour (juce::Colour (0xffcecece));
        document.getGlyphsInArea (clip, -1).draw (g);
        return;
    }

    const auto rows = document.getLineRangeInArea (clip);

    if (rows.isEmpty())
        return;

    auto firstLine = rows.getStart();

    if (auto range = document.getFoldState().getRangeContaining (firstLine))
        firstLine = juce::jmin (firstLine, range->start.getLineNumber());

    auto& codeTokeniser = getPaintingTokeniser();
    juce::Array<Selection> tokens;
    juce::CodeDocument::Iterator it (juce::CodeDocument::Position (codeDocument, firstLine, 0));

    while (!it.isEOF() && it.getLine() < rows.getEnd())
    {
        const auto startLine = it.getLine(), startColumn = it.toPosition().getIndexInLine();
        const auto startIndex = it.getPosition();

        auto type = -1;

        // Override ranges include their start and exclude their end. A position inside one gets
        // type 12 and advances by a single character, so a range from 100 to 103 yields three
        // tokens.
        for (const auto& [a, b] : tokenOverrideRanges)
            if (startIndex >= a.getPosition() && startIndex < b.getPosition())
                type = 12;

        if (type == 12)
            it.skip();
        else
            type = codeTokeniser.readNextToken (it);

        // A token that consumed nothing would repeat forever, so the loop stops there.
        if (it.getPosition() == startIndex)
            break;

        tokens.add (
            Selection (startLine, startColumn, it.getLine(), it.toPosition().getIndexInLine()).withToken (type));
    }

    // The cleared lines are the ones just tokenised, including those above the view. Clearing
    // comes first so that no old type outlives an edit.
    const juce::Range<int> lines (firstLine, rows.getEnd());
    document.clearTokenTypes (lines);
    document.setTokenRanges (lines, tokens);

    for (int line = rows.getStart(); line < rows.getEnd(); ++line)
        document.paintWhitespaceMarkers (g, line);

    // One pass per token type, each drawing only the glyphs of that type. A type needs an entry in
    // the colour scheme to be drawn here, and that includes the override type 12.
    for (int k = 0; k < colourScheme.types.size(); ++k)
    {
        g.setColour (colourScheme.types.getReference (k).colour);
        document.getGlyphsInArea (clip, k).draw (g);
    }
}

void TextEditor::paintOverChildren (juce::Graphics& g)
{
    // The notice covers the gutter, the carets and the bars too.
    if (isInactive())
    {
        paintInactiveNotice (g, getLocalBounds());
        return;
    }

    const auto& marked = document.getFoldState().markedLines;
    const auto visible = document.getVisibleLines();

    // The test for an empty set is in the loop condition, so an editor without marked lines does
    // no work per line.
    for (int line = visible.getStart(); line < visible.getEnd() && !marked.isZero(); ++line)
    {
        if (!marked[line])
            continue;

        const auto top = getLineScreenY (line);
        g.setColour (juce::Colour (0xff88bec5).withAlpha (0.03f));
        g.fillRect (juce::Rectangle<float> (0.0f, top, (float) getWidth(), document.getRowHeight() * scale));
    }

    paintStickyLines (g);
}

// Sticky lines ---------------------------------------------------------------------------------

void TextEditor::updateStickyLines()
{
    stickyLines.clearQuick();

    if (!showStickyLines)
        return;

    // The line after the first one on screen is the probe: blocks that contain it are candidates
    // for pinning.
    const auto t = getFirstLineOnScreen() + 1;

    // Inside a full editor the fold map names the blocks worth pinning: control flow and
    // comments it does not list stay out of the sticky lines too.
    if (auto* fe = findParentComponentOfClass<FullEditor>())
    {
        // Adds the start of each item containing the probe line and then descends, so outer blocks
        // come before inner ones. With items at 10 to 90 and 40 to 60 and a probe of 50, the list
        // becomes 10, 40. An item that misses the probe is skipped with its children.
        std::function<void (const FoldMap::Item&)> collect = [&] (const FoldMap::Item& item)
        {
            if (!item.getLines().contains (t))
                return;

            stickyLines.add (item.getLines().getStart());

            for (auto* c : item.children)
                collect (*c);
        };

        for (auto* item : fe->foldMap.getItems())
            collect (*item);

        // Inside a full editor the fold map is the only source, even when it yields nothing; the
        // fold ranges below serve an editor used on its own.
        return;
    }

    for (auto* r : document.getFoldState().rootRanges)
        r->collectStartLinesContaining (stickyLines, t);
}

juce::Array<int> TextEditor::getStickyLinesToDraw() const
{
    juce::Array<int> result;

    for (int i = 0; i < juce::jmin (2, stickyLines.size()); ++i)
        result.add (document.getLine (stickyLines[i]).trimCharactersAtEnd ("\r\n").length() < 3 ? -1 : stickyLines[i]);

    return result;
}

juce::AttributedString TextEditor::colouredLine (int line, float fontHeight)
{
    juce::AttributedString text;
    const auto font = document.getFont().withHeight (fontHeight);
    const auto lineText = document.getLine (line).trimCharactersAtEnd ("\r\n");
    juce::CodeDocument::Iterator it (juce::CodeDocument::Position (codeDocument, line, 0));
    auto column = 0;

    // Tokenises this one line from its first column. The column test also ends the loop when only
    // the line ending is left.
    while (!it.isEOF() && it.getLine() == line && column < lineText.length())
    {
        const auto before = it.getPosition();
        const auto type = getPaintingTokeniser().readNextToken (it);
        // A token that runs into the next line, as a block comment can, is cut at the end of this
        // line's text.
        const auto end = it.getLine() == line ? it.toPosition().getIndexInLine() : lineText.length();

        if (it.getPosition() == before)
            break;

        // A type outside the colour scheme falls back to the plain text colour that paintText uses
        // when colouring is off.
        const auto colour = juce::isPositiveAndBelow (type, colourScheme.types.size())
                                ? colourScheme.types.getReference (type).colour
                                : juce::Colour (0xffcecece);
        text.append (lineText.substring (column, end).replace ("\t", "    "), font, colour);
        column = end;
    }

    return text;
}

void TextEditor::paintStickyLines (juce::Graphics& g)
{
    const auto toDraw = getStickyLinesToDraw();

    if (toDraw.isEmpty())
        return;

    const auto s = getMeanScale (transform);
    const auto rowHeight = document.getRowHeight() * s;
    const auto area = juce::Rectangle<float> ((float) getWidth(),
                                              juce::jmin ((float) getHeight(), (float) toDraw.size() * rowHeight));

    // If any caret rectangle meets the pinned area, nothing is pinned in this paint, so the line
    // being edited is not covered.
    for (const auto& r : caret.caretRectangles())
        if (r.intersects (area))
            return;

    const auto gutterWidth = gutter.gutterWidth();

    for (int i = 0; i < toDraw.size(); ++i)
    {
        const auto line = toDraw[i];

        if (line < 0)
            continue;

        const auto row = juce::Rectangle<float> (0.0f, (float) i * rowHeight, (float) getWidth(), rowHeight);
        g.setColour (juce::Colour (0xff333333));
        // Each row's background reaches 0.2 beyond its top and bottom, so rounding leaves no gap
        // between rows where the text below could show through.
        g.fillRect (row.expanded (0.0f, 0.2f));

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
        g.setFont (document.getFont().withHeight (0.8f * document.getFontHeight() * s));
        g.drawText (juce::String (line + 1),
                    row.withLeft (5.0f).withRight (gutterWidth - juce::jmin (gutterWidth, 15.0f * s) - 10.0f),
                    juce::Justification::centredRight, false);

        auto text = colouredLine (line, document.getFontHeight() * s);
        text.setWordWrap (juce::AttributedString::none);
        text.draw (g, row.withLeft (gutterWidth + 6.0f * s).withTrimmedTop (3.0f * s));

        // A translucent layer over the finished text mutes it against the live lines; the gutter
        // part is left out.
        g.setColour (juce::Colour (0x44333333));
        g.fillRect (row.withLeft (gutterWidth));
        g.setColour (juce::Colour (0xff454545));
        vezu::PixelAlignedDrawer (g, this, false).drawHorizontalLine (row.getBottom(), 0.0f, (float) getWidth());
    }

    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.3f), 0.0f, area.getBottom(),
                                             juce::Colours::transparentBlack, 0.0f, area.getBottom() + 10.0f, false));
    g.fillRect (area.withY (area.getBottom()).withHeight (10.0f));
}

// Looks at the character just before the first caret and searches backwards for its partner. It
// only stores the result in matchingBracket, closingBracket and bracketHighlightActive, which
// paint reads.
void TextEditor::updateBracketMatching()
{
    const auto first = document.getSelection (0);
    const auto p = first.head;
    // At column 0 there is no character before the caret, so a null is used in place of an index
    // of -1.
    const auto c = p.y > 0 ? document.getCharacter ({ p.x, p.y - 1 }) : (juce::juce_wchar) 0;
    if (!isClosingCharacter (c))
    {
        matchingBracket = {};
        closingBracket = {};
        bracketHighlightActive = false;
        return;
    }

    // The final case is the double quote, which opens and closes with the same character and is
    // handled separately in the loop.
    const auto open = c == ')' ? '(' : c == ']' ? '[' : c == '}' ? '{' : c == '>' ? '<' : '"';
    const juce::CodeDocument::Position caretPosition (document.createPosition ({ p.x, p.y - 1 }));
    // Indexed in UTF-32: the String's own index walks its UTF-8 from the start on each call.
    const auto content = codeDocument.getAllContent();
    // This points into the storage of content, so content must stay alive and unchanged for the
    // whole search.
    const auto all = content.toUTF32();
    const auto length = (int) all.length();
    auto count = 0;
    auto found = -1;

    // Starts just before the closing character itself. The minimum keeps the first index inside
    // the text.
    for (int i = juce::jmin (caretPosition.getPosition(), length) - 1; i >= 0; --i)
    {
        const auto ch = all[i];

        // Quotes cannot nest, so the nearest earlier one is taken as the partner.
        if (c == '"')
        {
            if (ch == '"')
            {
                found = i;
                break;
            }

            continue;
        }

        // Counts further closing brackets passed on the way back; the partner is the opening one
        // that takes the count below zero. In "(a(b))" with the caret at the end, the bracket at 4
        // raises the count to 1, the one at 2 returns it to 0 and the one at 0 gives -1.
        if (ch == c)
            ++count;
        else if (ch == open && --count < 0)
        {
            found = i;
            break;
        }
    }

    bracketHighlightActive = true;
    // Set before the result is checked, so an unmatched bracket still has a position for its red
    // box.
    closingBracket = first;

    if (found < 0)
    {
        matchingBracket = {};
        return;
    }

    const juce::CodeDocument::Position m (codeDocument, found);
    // One column is added so that the partner is stored like the caret, just after its character;
    // paint takes it off again.
    matchingBracket = Selection (juce::Point<int> (m.getLineNumber(), m.getIndexInLine() + 1));
}

void TextEditor::addLineFlash (int line)
{
    // The position belongs to the code document and is maintained, so the flash stays with its
    // line when text is inserted or removed above it.
    lineFlashes.emplace_back (juce::CodeDocument::Position (codeDocument, line, 0), 1.0);

    // A copied position is not maintained: the vector may just have copied them all.
    for (auto& f : lineFlashes)
        f.first.setPositionMaintained (true);

    flashTimer.startTimer (30);
    repaint();
}

void TextEditor::fadeLineFlashes()
{
    for (auto& f : lineFlashes)
        f.second *= 0.93;

    lineFlashes.erase (
        std::remove_if (lineFlashes.begin(), lineFlashes.end(), [] (const auto& f) { return f.second < 0.01; }),
        lineFlashes.end());

    // The timer runs only while flashes remain; addLineFlash starts it again for the next one.
    if (lineFlashes.empty())
        flashTimer.stopTimer();

    repaint();
}

} // namespace mcl
