/*
 * Draws the document in miniature with a small box per visible character, and moves the editor's
 * view by click and drag. rebuild turns the tokenised text into cells placed in document
 * coordinates; setDisplayedRange picks surroundingRange, the stretch of lines shown around the
 * visible ones; paint draws the cells of that stretch, and lineY and lineAtY convert between its
 * lines and pixels. Clicks animate through timerCallback, drags go directly to centreOn, and both
 * end in the document's setVisibleLines. Documents of maxLines or more get no map.
 */
#include "ui/codeeditor/CodeMap.h"

#include "ui/codeeditor/FullEditor.h"
#include "ui/look/PopupLookAndFeel.h"

namespace mcl
{

namespace
{
// A fixed shade per character between 0.4 and 1, so a word looks the same wherever it stands.
float codeMapShade (juce::juce_wchar c)
{
    // Unsigned arithmetic wraps by definition, so h is a stable number from 0 to 312. For h = 100
    // the shade is 0.32 + 0.4 = 0.72; from 188 on it is capped at 1.
    const auto h = ((juce::uint32) c * 120954801u) % 313u;
    return juce::jmin (1.0f, (float) h / 313.0f + 0.4f);
}

int codeMapLongestLine (const juce::CodeDocument& doc)
{
    auto longest = 0;

    for (int i = 0; i < doc.getNumLines(); ++i)
        longest = juce::jmax (longest, doc.getLine (i).trimCharactersAtEnd ("\r\n").length());

    return longest;
}

enum CodeMapMenuItems
{
    smallWidthItem = 1,
    normalWidthItem,
    hoverItem
};
} // namespace

CodeMap::CodeMap (TextDocument& doc) : document (doc)
{
    document.getCodeDocument().addListener (this);
    document.addSelectionListener (this);
    displayedRange = document.getVisibleLines();
}

CodeMap::~CodeMap()
{
    document.getCodeDocument().removeListener (this);
    document.removeSelectionListener (this);
}

FullEditor* CodeMap::getFullEditor() const
{
    return findParentComponentOfClass<FullEditor>();
}

void CodeMap::codeDocumentTextInserted (const juce::String&, int)
{
    rebuildTimer.startTimer (rebuildDelayMilliseconds);
}

void CodeMap::codeDocumentTextDeleted (int, int)
{
    rebuildTimer.startTimer (rebuildDelayMilliseconds);
}

void CodeMap::rebuild()
{
    cells.clearQuick();
    auto& code = document.getCodeDocument();
    const auto numLines = code.getNumLines();

    // The cells are already cleared, so a map that is too long or not showing stays empty; dirty
    // makes visibilityChanged try again later.
    if (numLines >= maxLines || !isShowing())
    {
        dirty = true;
        return;
    }

    dirty = false;

    auto* fe = getFullEditor();

    if (fe == nullptr)
        return;

    if (auto* tokeniser = fe->editor.getTokeniser())
    {
        const auto& scheme = fe->editor.colourScheme;
        // At width 150 a longest line of 60 gives 2.4 pixels per character; beyond 80 characters
        // the width stays at 1.8 and the rest runs off the edge. The lower limit of 1 avoids
        // dividing by zero for a document without text.
        const auto cw = ((float) getWidth() - 6.0f) / (float) juce::jlimit (1, 80, codeMapLongestLine (code));
        // Lines are at least 2 pixels high: at height 600, 100 lines get 6 pixels and 1000 lines
        // get 2. The latter reach past the bottom, so paint shows a part of them.
        const auto lh = (float) getHeight() / juce::jmin ((float) getHeight() * 0.5f, (float) numLines);

        // The tokeniser moves the first iterator by whole tokens; the second follows character by
        // character, to give each its own cell in the token's colour.
        juce::CodeDocument::Iterator it (code), walker (code);
        auto line = 0, column = 0;

        while (!it.isEOF())
        {
            const auto before = it.getPosition();
            const auto type = tokeniser->readNextToken (it);

            // A tokeniser that consumes nothing would keep this loop running for ever.
            if (it.getPosition() == before)
                break;

            const auto colour = juce::isPositiveAndBelow (type, scheme.types.size())
                                    ? scheme.types.getReference (type).colour
                                    : juce::Colour (0xffcccccc);

            while (walker.getPosition() < it.getPosition() && !walker.isEOF())
            {
                const auto index = walker.getPosition();
                const auto c = walker.nextChar();

                Cell cell;
                cell.line = line;
                cell.index = index;
                cell.upperCase = juce::CharacterFunctions::isUpperCase (c);
                cell.colour = juce::CharacterFunctions::isWhitespace (c) ? juce::Colours::transparentBlack
                                                                         : colour.withAlpha (codeMapShade (c));
                cell.x = (float) column * cw + 3.0f;
                cell.y = (float) line * lh;
                cell.width = cw;
                cell.height = lh;
                cells.add (cell);

                if (c == '\n')
                {
                    ++line;
                    column = 0;
                }
                else
                {
                    ++column;
                }
            }
        }
    }

    setDisplayedRange (displayedRange);
    repaint();
}

float CodeMap::lineY (int line) const
{
    if (line < surroundingRange.getStart())
        return 0.0f;

    if (line >= surroundingRange.getEnd() || surroundingRange.isEmpty())
        return (float) getHeight();

    return (float) (line - surroundingRange.getStart()) / (float) surroundingRange.getLength() * (float) getHeight();
}

void CodeMap::setDisplayedRange (juce::Range<int> r)
{
    const auto n = document.getCodeDocument().getNumLines();

    if (n > maxLines - 1)
        return;

    displayedRange = r;

    const auto k = juce::jmin (getHeight() / 2, n);
    const auto d = k + r.getStart() - r.getEnd();
    const auto f = n > 0 ? (float) r.getStart() / (float) n : 0.0f;
    const auto start = r.getStart() - juce::roundToInt ((float) d * f);
    const auto end = juce::jmax (start, r.getEnd() + juce::roundToInt ((1.0f - f) * (float) d));
    surroundingRange = { start, end };

    // Short documents need the shifts: 100 lines with 20 to 60 visible first give 8 to 108, then 0
    // to 100.
    if (surroundingRange.getStart() < 0)
        surroundingRange = surroundingRange.movedToStartAt (0);

    if (surroundingRange.getEnd() > n)
        surroundingRange = surroundingRange.movedToEndAt (n);

    if (displayedRange.getEnd() > n)
        displayedRange = displayedRange.movedToEndAt (n);

    repaint();
}

int CodeMap::lineAtY (float y) const
{
    if (getHeight() <= 0)
        return surroundingRange.getStart();

    return (int) (y / (float) getHeight() * (float) surroundingRange.getLength() + (float) surroundingRange.getStart());
}

void CodeMap::centreOn (int line)
{
    const auto len = document.getVisibleLines().getLength();
    const auto start = line - len / 2;
    document.setVisibleLines ({ start, start + len });
}

void CodeMap::timerCallback()
{
    animationPosition = (animationPosition + animationTarget) * 0.5f;

    // Halving never quite arrives in floating point: the last step lands on the target.
    if (std::abs (animationPosition - animationTarget) < 0.01f)
    {
        animationPosition = animationTarget;
        stopTimer();
    }

    if (animationPosition >= 0.0f)
        centreOn ((int) animationPosition);
}

void CodeMap::visibilityChanged()
{
    if (isVisible() && dirty)
        rebuild();
}

// Mouse --------------------------------------------------------------------------------------------

juce::Rectangle<int> CodeMap::getPreviewBounds (int mouseY) const
{
    auto* fe = getFullEditor();

    if (fe == nullptr)
        return {};

    const auto b = fe->getLocalBounds();
    const auto W = b.getWidth(), H = b.getHeight();

    if (W <= 0 || getHeight() <= 0)
        return {};

    // The preview stands to the left of the map's width, in the editor's proportions. For an
    // editor of 1200 by 900 and a map 150 wide it is min (1050, 400, 600) = 400 wide and 300 high,
    // with x at 650; the mouse halfway down the map puts the top at 300.
    const auto m = juce::jmin (W, getWidth());
    const auto P = juce::jmin (W - m, W / 3, 600);
    const auto h = P * H / W;
    const auto right = b.getX() + W - m;
    auto top = b.getY() + juce::roundToInt ((float) mouseY / (float) getHeight() * (float) (H - h));
    top = juce::jlimit (b.getY(), juce::jmax (b.getY(), b.getBottom() - h), top);
    return { right - P, top, P, h };
}

void CodeMap::mouseMove (const juce::MouseEvent& e)
{
    hoveredLine = lineAtY (e.position.y);

    if (hoverEnabled && preview == nullptr)
    {
        if (auto* parent = getParentComponent())
        {
            preview = std::make_unique<HoverPreview> (*this, hoveredLine);
            // Bounds come before the centre line, as setCentreLine derives the number of lines
            // from the height, which is still 0 in the constructor. The preview is added hidden
            // and fadeIn shows it.
            preview->setBounds (getPreviewBounds (e.getPosition().y));
            preview->setCentreLine (hoveredLine);
            parent->addChildComponent (*preview);
            juce::Desktop::getInstance().getAnimator().fadeIn (preview.get(), 600);
        }
    }
    else if (preview != nullptr)
    {
        preview->setBounds (getPreviewBounds (e.getPosition().y));
        preview->setCentreLine (hoveredLine);
    }

    repaint();
}

void CodeMap::closePreview()
{
    if (preview == nullptr)
        return;

    // The animator fades a snapshot in a proxy component, so the preview can be deleted at once.
    juce::Desktop::getInstance().getAnimator().fadeOut (preview.get(), 200);
    preview->setVisible (false);
    preview = nullptr;
}

void CodeMap::mouseExit (const juce::MouseEvent&)
{
    hoveredLine = -1;
    closePreview();
    repaint();
}

void CodeMap::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() || e.mods.isMiddleButtonDown())
    {
        closePreview();
        animationPosition = (float) displayedRange.getLength() * 0.5f + (float) displayedRange.getStart();
        animationTarget = e.position.y / (float) juce::jmax (1, getHeight()) * (float) surroundingRange.getLength() +
                          (float) surroundingRange.getStart();
        startTimer (60);
        return;
    }

    if (!e.mods.isRightButtonDown())
        return;

    juce::PopupMenu m;
    vezu::PopupLookAndFeel laf;
    m.setLookAndFeel (&laf);
    m.addItem (smallWidthItem, "Small Width", true, getWidth() < 100);
    m.addItem (normalWidthItem, "Normal Width", true, getWidth() > 100);
    m.addItem (hoverItem, "Enable Hover Preview", true, hoverEnabled);

    // showMenu runs a modal loop in which the map may be deleted. The look and feel is not owned
    // by the menu, so it has to live until the call returns.
    const juce::Component::SafePointer<CodeMap> safeThis (this);
    const auto result = m.showMenu (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());

    if (safeThis != nullptr)
        performMenuItem (result);
}

void CodeMap::performMenuItem (int result)
{
    switch (result)
    {
    case smallWidthItem:
        FullEditor::storeSetting (this, "MapWidth", 75);
        break;
    case normalWidthItem:
        FullEditor::storeSetting (this, "MapWidth", 150);
        break;
    case hoverItem:
        FullEditor::storeSetting (this, "EnableHover", !hoverEnabled);
        break;
    default:
        break;
    }
}

void CodeMap::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mouseWasDraggedSinceMouseDown() && !dragging)
    {
        dragging = true;
        dragStartY = e.getPosition().y;
        stopTimer();
    }

    if (dragging)
    {
        const auto n = document.getCodeDocument().getNumLines();
        const auto v = e.position.y / (float) juce::jmax (1, getHeight()) * (float) n;
        centreOn (v < 0.0f ? 0 : (int) juce::jmin ((float) n, v));
    }

    hoveredLine = lineAtY (e.position.y);
    repaint();
}

void CodeMap::mouseUp (const juce::MouseEvent&)
{
    dragging = false;

    // A click released before the animation is over jumps straight to its target. After a drag the
    // timer is already stopped, so the dragged position stays.
    if (isTimerRunning())
    {
        stopTimer();

        if (animationTarget >= 0.0f)
        {
            animationPosition = animationTarget;
            centreOn ((int) animationTarget);
        }
    }
}

// Painting ------------------------------------------------------------------------------------------

void CodeMap::paint (juce::Graphics& g)
{
    if (document.getCodeDocument().getNumLines() >= maxLines)
        return;

    juce::Array<juce::Range<int>> selected;

    for (const auto& s : document.getSelections())
    {
        if (s.isSingular())
            continue;

        const auto a = document.createPosition (s.oriented().head).getPosition();
        const auto b = document.createPosition (s.oriented().tail).getPosition();
        selected.add ({ juce::jmin (a, b), juce::jmax (a, b) + 1 });
    }

    std::sort (selected.begin(), selected.end(),
               [] (juce::Range<int> x, juce::Range<int> y) { return x.getStart() < y.getStart(); });

    for (int i = selected.size() - 1; i > 0; --i)
    {
        if (selected[i].getStart() == selected[i - 1].getEnd())
        {
            selected.getReference (i - 1).setEnd (selected[i].getEnd());
            selected.remove (i);
        }
    }

    auto isSelected = [&selected] (int index)
    {
        for (const auto& r : selected)
            if (r.contains (index))
                return true;

        return false;
    };

    const auto& folds = document.getFoldState();
    juce::RectangleList<float> selectionArea;
    auto offset = -1.0f;

    for (const auto& c : cells)
    {
        if (folds.isHidden (c.line) || !surroundingRange.contains (c.line))
            continue;

        // The first cell drawn sets the offset, which moves its line to the top edge; -1 means not
        // yet set, as y is 0 or more.
        if (offset < 0.0f)
            offset = c.y;

        const auto y = c.y - offset;

        // Ahead of the transparency test, so that selected spaces and line ends are marked as
        // well.
        if (isSelected (c.index))
            selectionArea.addWithoutMerging ({ 0.0f, y, c.x + c.width, c.height });

        if (c.colour.isTransparent())
            continue;

        auto colour = c.colour;

        if (!displayedRange.contains (c.line))
            colour = colour.withMultipliedAlpha (0.4f);

        auto h = 0.75f * c.height;
        auto top = y;

        if (!c.upperCase)
        {
            top += h / 3.0f;
            h -= h / 3.0f;
        }

        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (c.x, top, 0.8f * c.width, h));
    }

    g.setColour (juce::Colours::blue.withAlpha ((juce::uint8) 0x66));
    g.fillRectList (selectionArea);

    const auto top = lineY (displayedRange.getStart());
    const juce::Rectangle<float> shown (0.0f, top, (float) getWidth(), lineY (displayedRange.getEnd()) - top);
    g.setColour (juce::Colours::grey.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (shown, 1.0f);
    g.drawRoundedRectangle (shown, 1.0f, 1.0f);

    if (hoveredLine != -1 && !dragging)
    {
        const auto half = displayedRange.getLength() / 2;
        const auto a = lineY (hoveredLine - half), b = lineY (hoveredLine + half);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.fillRect (juce::Rectangle<float> (0.0f, a, (float) getWidth(), b - a));
    }
}

// Hover preview --------------------------------------------------------------------------------------

CodeMap::HoverPreview::HoverPreview (CodeMap& owner, int line) : map (owner)
{
    setInterceptsMouseClicks (false, false);
    setCentreLine (line);
}

void CodeMap::HoverPreview::setCentreLine (int line)
{
    centreLine = line;
    const auto d = (int) ((float) getHeight() / map.document.getFontHeight() * 0.5f);
    lineRange = { line - d, juce::jmax (line - d, line + d) };

    if (lineRange.getStart() < 0)
        lineRange = lineRange.movedToStartAt (0);

    repaint();
}

void CodeMap::HoverPreview::paint (juce::Graphics& g)
{
    auto& doc = map.document;
    auto& code = doc.getCodeDocument();
    auto* fe = map.getFullEditor();
    auto* tokeniser = fe != nullptr ? fe->editor.getTokeniser() : nullptr;
    const auto lastLine = juce::jmin (lineRange.getEnd(), code.getNumLines());

    g.setColour (juce::Colour (0xee333333));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 4.0f, 1.0f);

    if (tokeniser == nullptr || lineRange.getStart() >= lastLine)
        return;

    // Tokenising starts at the enclosing fold rather than in the middle of it, which gives the
    // tokeniser the context of the lines above; a negative result counts as 0.
    const auto first = juce::jmax (0, doc.getFoldState().getInnermostStart (lineRange.getStart()));
    const auto from = juce::jmin (first, lineRange.getStart());
    juce::Array<Selection> tokens;
    juce::CodeDocument::Iterator it (juce::CodeDocument::Position (code, from, 0));

    while (!it.isEOF() && it.getLine() <= lastLine)
    {
        const auto startLine = it.getLine(), startColumn = it.toPosition().getIndexInLine();
        const auto before = it.getPosition();
        const auto type = tokeniser->readNextToken (it);

        if (it.getPosition() == before)
            break;

        tokens.add (
            Selection (startLine, startColumn, it.getLine(), it.toPosition().getIndexInLine()).withToken (type));
    }

    const juce::Range<int> lines (from, lastLine);
    // Painting writes token types into the document the map refers to, because getGlyphsInArea
    // picks glyphs by type below. The old types of these lines are cleared first.
    doc.clearTokenTypes (lines);
    doc.setTokenRanges (lines, tokens);

    juce::Rectangle<float> bounds;

    for (int l = lineRange.getStart(); l <= juce::jmin (lastLine, code.getNumLines() - 1); ++l)
    {
        const auto b =
            doc.getColumnBounds (l, { 0, doc.getColumnCount (l) }, TextDocument::afterLastCharacter).getBounds();
        bounds = bounds.isEmpty() ? b : bounds.getUnion (b);
    }

    // Maps preview pixels to text coordinates, with the corner 10 units outside the text; drawing
    // needs the way back, hence the inverse. The clip is set first, while coordinates are still
    // preview pixels, and spares the border.
    const auto toText =
        juce::AffineTransform::scale (1.5f / zoom).translated (bounds.getX() - 10.0f, bounds.getY() - 10.0f);
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (getLocalBounds().reduced (2));
    g.addTransform (toText.inverted());

    const auto area = bounds.expanded (10.0f);
    // fe cannot be null here, since the tokeniser was found through it.
    const auto& scheme = fe->editor.colourScheme;

    for (int k = 0; k < scheme.types.size(); ++k)
    {
        g.setColour (scheme.types.getReference (k).colour);
        doc.getGlyphsInArea (area, k).draw (g);
    }
}

} // namespace mcl
