/*
 * Draws the strip beside the code with line numbers, fold boxes and breakpoint markers, and turns
 * clicks there into folding or breakpoint changes. Geometry comes from the TextDocument in its own
 * coordinates; rowBounds() carries it through the view transform into component space, and
 * lineAt() goes the other way for the mouse. A breakpoint holds its settings in juce::Value
 * objects that the popup edits, and injectedCode() turns them into script text. Changes to the
 * breakpoint list go out through notifyBreakpointListeners(). Line indexes start at 0 inside,
 * while the current break line and blinking lines are passed in counted from 1.
 */
#include "ui/codeeditor/GutterComponent.h"

#include "scripting/interpreter/ExpressionCheck.h"
#include "ui/codeeditor/TextEditor.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "runtime/gui/PathFactory.h"
#include "ui/look/PixelAlignedDrawer.h"

namespace mcl
{

// Breakpoint -------------------------------------------------------------------------------------

GutterComponent::Breakpoint::Breakpoint (juce::Value::Listener* listener, int line, bool profiler,
                                         juce::CodeDocument& doc)
    : condition (juce::var ("true")), useCondition (juce::var (true)), enabled (juce::var (true)),
      breakWhenHit (juce::var (true)), blinkWhenHit (juce::var (false)), isProfiler (profiler),
      position (doc, juce::jlimit (0, juce::jmax (0, doc.getNumLines() - 1), line), 0)
{
    // The document now shifts the position with every edit, so line() follows the code and not a
    // fixed number.
    position.setPositionMaintained (true);

    if (isProfiler)
    {
        // Without a "{" at or above the line the scope is the whole script: line 0.
        auto scopeLine = -1;
        auto column = 0;

        for (int l = position.getLineNumber(); l >= 0; --l)
        {
            const auto index = doc.getLine (l).indexOfChar ('{');

            if (index >= 0)
            {
                scopeLine = l;
                column = index;
                break;
            }
        }

        position.setLineAndIndex (juce::jmax (0, scopeLine), column);
        logExpression = "Scope @ line " + juce::String (scopeLine + 1);
    }

    // Listening starts after the label above is set, so setting up a profiler is not itself a
    // change the listener has to handle.
    for (auto* v : { &condition, &useCondition, &enabled, &logExpression, &breakWhenHit, &blinkWhenHit })
        v->addListener (listener);
}

GutterComponent::Breakpoint::~Breakpoint()
{
    // This reaches into the document to end the tracking, so the document has to exist until the
    // last reference to the breakpoint is gone.
    position.setPositionMaintained (false);
}

// The condition that takes effect. Switching the toggle off yields "true" but leaves the stored
// text alone, so switching it on again brings the old condition back.
juce::String GutterComponent::Breakpoint::conditionText() const
{
    return (bool) useCondition.getValue() ? condition.toString() : juce::String ("true");
}

// Compares the stored text and ignores the toggle: a breakpoint whose condition is switched off
// still counts as having one and keeps its diamond.
bool GutterComponent::Breakpoint::hasCondition() const
{
    return condition.toString() != "true";
}

// The outline lies in the unit square, a diamond with a condition and a circle without; paint()
// scales it to the marker size.
juce::Path GutterComponent::Breakpoint::markerPath() const
{
    juce::Path p;

    if (hasCondition())
    {
        p.addPath (vezu::PathFactory::polygon ({ { 0.0f, 0.5f }, { 0.5f, 0.0f }, { 1.0f, 0.5f }, { 0.5f, 1.0f } }));
    }
    else
    {
        p.addEllipse (0.0f, 0.0f, 1.0f, 1.0f);
    }

    return p;
}

// Reports the first problem only, the condition before the log expression. A condition of "true"
// and an empty log are accepted without being parsed.
juce::Result GutterComponent::Breakpoint::checkExpressions() const
{
    const auto c = conditionText();

    if (c != "true")
    {
        const auto r = vezu::checkSingleExpression (c);

        if (r.failed())
            return juce::Result::fail ("Condition: " + r.getErrorMessage());
    }

    // A profiler's scope name is quoted, so any text is safe there.
    const auto log = logExpression.toString();

    if (!isProfiler && log.isNotEmpty())
    {
        const auto r = vezu::checkSingleExpression (log);

        if (r.failed())
            return juce::Result::fail ("Log expression: " + r.getErrorMessage());
    }

    return juce::Result::ok();
}

// Builds the script text for one line. A disabled breakpoint, or one with an expression that does
// not parse, gives the line back unchanged, so a bad expression does not end up in the script.
juce::String GutterComponent::Breakpoint::injectedCode (const juce::String& codeLine) const
{
    if (!(bool) enabled.getValue() || checkExpressions().failed())
        return codeLine;

    const auto c = conditionText();

    if (isProfiler)
    {
        juce::String s (codeLine);
        s << (c != "true" ? ".if(" + c + "):" : juce::String ("."));
        s << "profile(" << logExpression.toString().quoted() << ");";
        return s;
    }

    juce::String s;
    const auto log = logExpression.toString();
    const auto blink = (bool) blinkWhenHit.getValue();

    // The condition guards blinking and logging with an if block, but Console.stop takes it as its
    // argument. With condition i > 3, log i, no blink and breaking on, the line x = 1; becomes:
    // if(i > 3){ Console.print(i); }Console.stop(i > 3); x = 1;
    if (log.isNotEmpty() || blink)
    {
        const auto opened = c != "true";

        if (opened)
            s << "if(" << c << "){ ";

        if (blink)
            s << "Console.blink(); ";

        if (log.isNotEmpty())
            s << "Console.print(" << log << "); ";

        if (opened)
            s << "}";
    }

    if ((bool) breakWhenHit.getValue())
        s << "Console.stop(" << c << "); ";

    return s + codeLine;
}

GutterComponent::BreakpointListener::~BreakpointListener()
{
    // Turns the weak references in the gutter's listener list to null, which
    // notifyBreakpointListeners() then skips.
    masterReference.clear();
}

// Gutter -------------------------------------------------------------------------------------------

GutterComponent::GutterComponent (TextDocument& d) : document (d)
{
    setInterceptsMouseClicks (true, false);
    document.addFoldListener (this);
}

GutterComponent::~GutterComponent()
{
    // Tracking and the fold callbacks both go through the document, so it must still be alive when
    // the gutter is destroyed.
    currentBreakPosition.setPositionMaintained (false);
    document.removeFoldListener (this);
    blinker.stopTimer();
    listeners.clear();

    // An open popup may keep a breakpoint alive: its values must not call back here.
    for (auto* b : breakpoints)
        for (auto* v :
             { &b->condition, &b->useCondition, &b->enabled, &b->logExpression, &b->breakWhenHit, &b->blinkWhenHit })
            v->removeListener (this);

    breakpoints.clear();
    masterReference.clear();
}

// Width in component pixels, zoom included. The cell count is the number's digits plus three: 250
// lines give log10 = 2.39, cut to 2, so 6 cells. Marker space is added as soon as one breakpoint
// exists, so the width changes with the first one set and the last one removed.
float GutterComponent::gutterWidth() const
{
    const auto n = document.getNumLines();
    const auto digits = n <= 0 ? 0 : (int) std::log10 ((double) n);
    const auto markers = breakpoints.isEmpty() ? 0.0f : 0.6f * document.getRowHeight();
    return ((float) (digits + 4) * document.getCharacterWidth() + markers) * scale;
}

void GutterComponent::setTransform (const juce::AffineTransform& t)
{
    transform = t;
    // The scale is kept apart from the transform because widths and insets are multiplied by it
    // directly; both have to change together.
    scale = getMeanScale (t);
    repaint();
}

// The row's band across the gutter in component pixels. A line wrapped into three rectangles is
// one row height plus two font heights tall. Only the vertical extent passes through the
// transform, as gutterWidth() is already scaled.
juce::Rectangle<float> GutterComponent::rowBounds (const TextDocument::LineArea& row) const
{
    auto r = row.area.getBounds();

    if (row.area.getNumRectangles() <= 1)
        r = r.withHeight (r.getHeight() - juce::jmin (r.getHeight(), 2.6f));
    else
        r = r.withHeight (document.getRowHeight() +
                          (float) (row.area.getNumRectangles() - 1) * document.getFontHeight());

    r = r.transformedBy (transform);
    return { 0.0f, r.getY(), gutterWidth(), r.getHeight() };
}

juce::GlyphArrangement GutterComponent::lineNumberGlyphs (int row) const
{
    juce::GlyphArrangement g;
    // The huge width keeps the number on a single line.
    g.addJustifiedText (document.getFont().withHeight (12.0f), juce::String (row + 1), 8.0f,
                        document.getLineY (row, TextDocument::baseline), 1e10f, juce::Justification::left);
    return g;
}

// The component may be wider than the gutter, since paint() tints whole rows up to getWidth().
// Clicks right of the strip are refused here so that they reach what lies behind.
bool GutterComponent::hitTest (int x, int)
{
    return (float) x < gutterWidth();
}

// Undoes the view transform and looks up the document at x = 0, so only the height of the click
// matters. The result is clamped to existing lines, and an empty document gives 0.
int GutterComponent::lineAt (juce::Point<float> position) const
{
    const auto p = position.transformedBy (transform.inverted());
    return juce::jlimit (0, juce::jmax (0, document.getNumLines() - 1), document.getPointAt ({ 0.0f, p.y }).x);
}

void GutterComponent::paint (juce::Graphics& g)
{
    const auto width = gutterWidth();
    const auto s = scale;
    g.setColour (juce::Colour (0xff2f2f2f));
    g.fillRect (0.0f, 0.0f, juce::jmin ((float) getWidth(), width), (float) getHeight());
    // On the pixel grid of the editor's own zoom (its scale, not the parents' transforms).
    g.setColour (juce::Colour (0xff272727));
    vezu::PixelAlignedDrawer (g, this, false).drawVerticalLine (width - 1.0f, 0.0f, (float) getHeight());

    // The clip is taken back into document space, so only rows touching the repainted region are
    // fetched and drawn.
    const auto clip = g.getClipBounds().toFloat().transformedBy (transform.inverted());
    const auto rows = document.getLineAreas (clip);
    auto numberColour = findColour (lineNumberTextColourId, true);

    if (numberColour.isTransparent())
        numberColour = juce::Colours::white;

    const auto font = document.getFont().withHeight (0.8f * document.getFontHeight() * s);
    const auto rowColour = juce::Colour (0xff2f2f2f).overlaidWith (juce::Colours::white.withAlpha (0.1f));
    const auto markerColour = numberColour.withBrightness (0.35f);
    // The size of one physical pixel in drawing units. At a factor of 2 it is 0.5, and snap (10.3)
    // gives 10.5, which keeps the thin fold lines crisp.
    const auto pixel = 1.0f / juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto snap = [pixel] (float v) { return std::round (v / pixel) * pixel; };
    const auto rowHeight = document.getRowHeight() * s;
    auto& folds = document.getFoldState();

    g.setFont (font);

    const auto mouse = getMouseXYRelative().toFloat();
    const auto mouseInside = isMouseOver (false) && mouse.x < width;
    hasHoveredRow = false;
    juce::Range<int> hoverRange;
    auto hoveredKind = 0;

    // The hovered row has to be known before any row is drawn, because its fold range may begin in
    // rows above it.
    for (const auto& row : rows)
    {
        if (mouseInside && rowBounds (row).contains (mouse))
        {
            hoveredRow = row;
            hasHoveredRow = true;
            hoveredKind = folds.getLineKind (row.line);

            // A folded start highlights just its own line. Elsewhere the loop below climbs to the
            // outermost enclosing range, so hovering nested code lights up the whole top-level
            // block.
            if (hoveredKind == FoldState::foldedRangeStart)
                hoverRange = { row.line, row.line + 1 };
            else if (auto r = folds.getRangeContaining (row.line))
            {
                while (r->getParent() != nullptr)
                    r = r->getParent();

                hoverRange = r->getLineRange();
            }
        }
    }

    for (const auto& row : rows)
    {
        const auto b = rowBounds (row);
        const auto kind = folds.getLineKind (row.line);
        const auto foldWidth = juce::jmin (b.getWidth(), 15.0f * s);
        const auto column = b.withLeft (b.getRight() - foldWidth);
        auto skipCaretFill = false;

        if (hasHoveredRow && hoverRange.contains (row.line) && kind != FoldState::insideFolded)
        {
            g.setColour (juce::Colours::white.withAlpha (0.1f));

            // The hovered folded start is filled across the full gutter, and the caret fill is
            // skipped so that the two do not add up.
            if (hoveredKind == FoldState::foldedRangeStart && row.line == hoveredRow.line)
            {
                g.fillRect (b);
                skipCaretFill = true;
            }
            else
            {
                g.fillRect (column);
            }
        }

        if (!skipCaretFill && (row.line == caretLine || row.selected))
        {
            g.setColour (rowColour);
            // rowBounds() trims a single row slightly; taking at least the full row height closes
            // the gap between neighbouring selected rows.
            g.fillRect (b.withHeight (juce::jmax (b.getHeight(), rowHeight)));
        }

        auto lineColour = markerColour;

        if (folds.markedLines[row.line])
        {
            g.setColour (juce::Colour (0x0d88bec5));
            g.fillRect (b);
            lineColour = juce::Colour (0xff88bec5);
        }

        const auto cx = snap (column.getCentreX());

        if (kind == FoldState::rangeStart || kind == FoldState::foldedRangeStart)
        {
            const auto side = juce::jmax (0.0f, foldWidth - 4.0f * s);
            const auto box = juce::Rectangle<float> (side, side).withCentre (column.getCentre());
            const auto boxColour =
                kind == FoldState::foldedRangeStart ? numberColour.withBrightness (0.7f) : lineColour;

            if (kind == FoldState::foldedRangeStart)
            {
                g.setColour (juce::Colours::white.withAlpha (0.2f));
                g.fillRect (box);
            }

            g.setColour (boxColour);
            g.drawRect (box, 1.0f);
            const auto inner = box.reduced (2.0f * s);
            // The horizontal bar is drawn for open and folded ranges alike. The vertical one added
            // below turns the minus into a plus when folded.
            g.fillRect (juce::Rectangle<float> (inner.getX(), snap (box.getCentreY()), inner.getWidth(), pixel));

            if (kind == FoldState::foldedRangeStart)
                g.fillRect (juce::Rectangle<float> (snap (box.getCentreX()), inner.getY(), pixel, inner.getHeight()));
        }
        else if (kind == FoldState::inside)
        {
            g.setColour (lineColour);
            g.fillRect (juce::Rectangle<float> (cx, b.getY(), pixel, juce::jmax (b.getHeight(), rowHeight)));
        }
        else if (kind == FoldState::rangeEnd)
        {
            // The end of a range is an L: a stem down to just above the row's bottom, then a foot
            // to the right. The clamps to 0 keep tiny zooms from giving negative sizes.
            const auto bottom = snap (b.getBottom() - 2.0f * s);
            g.setColour (lineColour);
            g.fillRect (juce::Rectangle<float> (cx, b.getY(), pixel, juce::jmax (0.0f, bottom - b.getY())));
            g.fillRect (
                juce::Rectangle<float> (cx, bottom, juce::jmax (0.0f, column.getRight() - 3.0f * s - cx), pixel));
        }

        if (!folds.isHidden (row.line))
        {
            g.setColour (numberColour.withMultipliedAlpha (0.4f));
            // Ending 5 pixels before the fold column, so that two digits do not touch its box;
            // the number may reach into the left margin rather than be cut.
            g.drawText (juce::String (row.line + 1),
                        b.withLeft (0.0f).withRight (juce::jmax (0.0f, width - foldWidth - 5.0f)),
                        juce::Justification::centredRight, false);
        }
    }

    // Counted from 1, with 0 meaning no break, hence the - 1 and + 1 in the comparisons with row
    // and breakpoint lines.
    const auto breakLine = getCurrentBreakLine();
    const auto hasBreak = breakLine > 0;

    // A second pass, so that break tint and markers lie on top of the backgrounds and numbers of
    // all rows.
    for (const auto& row : rows)
    {
        const auto b = rowBounds (row);

        if (hasBreak && row.line == breakLine - 1)
        {
            g.setColour (juce::Colours::red.withAlpha ((juce::uint8) 13));
            g.fillRect (b.withWidth ((float) getWidth()).withHeight (rowHeight));
        }

        // Breakpoints within a folded range are not drawn but stay in the list.
        if (folds.getLineKind (row.line) == FoldState::insideFolded)
            continue;

        for (auto* bp : breakpoints)
        {
            if (bp->line() != row.line)
                continue;

            // The marker is inset by 6 scaled pixels on each side: a 20 pixel row at scale 1
            // leaves a side of 8. Very low rows give 0, not a negative size.
            const auto side = juce::jmax (0.0f, rowHeight - 12.0f * s);
            const auto bounds = juce::Rectangle<float> (b.getX() + 6.0f * s, b.getY() + 6.0f * s, side, side);
            auto marker = bp->markerPath();
            marker.applyTransform (juce::AffineTransform::scale (side, side).translated (bounds.getPosition()));

            // A disabled breakpoint, or any breakpoint after deactivate(), gets no fill and shows
            // only the outline stroked below.
            if ((bool) bp->enabled.getValue() && breakpointsActive)
            {
                if (bp->isProfiler)
                {
                    // A stopwatch: a ring with a hand and a button on top.
                    juce::Path icon;
                    icon.addEllipse (0.1f, 0.2f, 0.8f, 0.8f);
                    icon.addRectangle (0.4f, 0.0f, 0.2f, 0.15f);
                    // With even-odd filling the hand, which lies inside the ellipse, becomes a
                    // hole in it.
                    icon.setUsingNonZeroWinding (false);
                    icon.addRectangle (0.45f, 0.35f, 0.1f, 0.3f);
                    icon.applyTransform (juce::AffineTransform::scale (side, side).translated (bounds.getPosition()));
                    g.setColour (juce::Colour (0xffffb900));
                    g.fillPath (icon);
                }
                else
                {
                    g.setColour (juce::Colour ((bool) bp->breakWhenHit.getValue() ? 0xff683333 : 0xff333368));
                    g.fillPath (marker);
                }
            }

            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
            g.strokePath (marker, juce::PathStrokeType (1.0f));

            if (hasBreak && breakLine == bp->line() + 1 && !bp->isProfiler)
            {
                juce::Path arrow;
                arrow.addArrow ({ 0.0f, 0.0f, 1.0f, 0.0f }, 0.3f, 1.0f, 0.5f);
                const auto area = bounds.reduced (2.0f * s);
                arrow.applyTransform (arrow.getTransformToScaleToFit (area, true));
                g.setColour (juce::Colours::white);
                g.fillPath (arrow);
            }
        }
    }

    // A line added twice while still fading has two entries, and their tints are drawn over each
    // other.
    for (const auto& [lineFromOne, alpha] : blinker.entries)
    {
        if (alpha <= 0.0f)
            continue;

        for (const auto& row : rows)
        {
            if (row.line == lineFromOne - 1 && !folds.isHidden (row.line))
            {
                g.setColour (juce::Colours::white.withAlpha (alpha));
                g.fillRect (rowBounds (row).withWidth ((float) getWidth()));
            }
        }
    }
}

// Listeners are told only while notifyOnChange is set, the menu's recompile option; the repaint
// happens either way.
void GutterComponent::notifyBreakpointListeners()
{
    if (notifyOnChange)
    {
        const juce::WeakReference<GutterComponent> self (this);

        // Loops over a copy, so a listener that registers or unregisters others during the
        // callback does not disturb the iteration.
        for (auto& l : juce::Array<juce::WeakReference<BreakpointListener>> (listeners))
        {
            if (self == nullptr)
                return;

            if (auto* listener = l.get())
                listener->onBreakpointsChanged (*this);
        }
    }

    repaint();
}

// Returns the first match. Edits that join lines can move several breakpoints onto one line, so a
// match need not be the only one.
GutterComponent::Breakpoint* GutterComponent::breakpointAt (int line) const
{
    for (auto* b : breakpoints)
        if (b->line() == line)
            return b;

    return nullptr;
}

void GutterComponent::toggleBreakpoint (int line)
{
    auto removed = false;

    // Removes every breakpoint on the line, not just the first, and runs backwards so that
    // removals do not shift entries still to be visited.
    for (int i = breakpoints.size(); --i >= 0;)
    {
        if (breakpoints[i]->line() == line)
        {
            breakpoints.remove (i);
            removed = true;
        }
    }

    if (removed)
    {
        notifyBreakpointListeners();
        return;
    }

    Breakpoint::Ptr b (new Breakpoint (this, line, createProfilers, document.getCodeDocument()));

    if (b->isProfiler && breakpointAt (b->line()) != nullptr)
        return;

    // A breakpoint the user sets is meant to act.
    breakpoints.add (b);
    breakpointsActive = true;
    notifyBreakpointListeners();
}

void GutterComponent::removeAllBreakpoints()
{
    breakpoints.clear();
    notifyBreakpointListeners();
}

void GutterComponent::setCurrentBreakLine (int lineFromOne)
{
    // Tracking is off while the position is swapped and comes back only for a real line. Zero or a
    // number past the end clears the break.
    currentBreakPosition.setPositionMaintained (false);
    hasCurrentBreak = lineFromOne > 0 && lineFromOne <= document.getNumLines();
    currentBreakPosition = hasCurrentBreak
                               ? juce::CodeDocument::Position (document.getCodeDocument(), lineFromOne - 1, 0)
                               : juce::CodeDocument::Position();
    currentBreakPosition.setPositionMaintained (hasCurrentBreak);
    repaint();
}

// Reads the tracked position, so the result follows edits made above the break line while the
// script is halted.
int GutterComponent::getCurrentBreakLine() const
{
    return hasCurrentBreak ? currentBreakPosition.getLineNumber() + 1 : 0;
}

void GutterComponent::deactivate()
{
    // Leaves the list and the enabled flags as they are; setting a new breakpoint makes all of
    // them active again.
    breakpointsActive = false;
    repaint();
}

// Setting the first breakpoint or removing the last changes gutterWidth(), so the editor gets a
// move by zero to work out its view afresh. Without a TextEditor parent only the repaint remains.
void GutterComponent::reclampEditor()
{
    if (auto* editor = findParentComponentOfClass<TextEditor>())
        editor->translateView (0.0f, 0.0f);

    repaint();
}

// The item ids are the cases of performBreakpointMenuItem() and must stay in step with them; the
// order shown is independent of the numbers. Items 1, 2 and 5 act on one breakpoint and appear
// only if the line has one.
juce::PopupMenu GutterComponent::createBreakpointMenu (int line) const
{
    juce::PopupMenu m;

    if (auto* b = breakpointAt (line))
    {
        m.addItem (1, (bool) b->enabled.getValue() ? "Disable Breakpoint" : "Enable Breakpoint");
        m.addItem (2, "Edit breakpoint");
        m.addItem (5, "Show injected code");
        m.addSeparator();
    }

    m.addItem (3, "Delete all breakpoints", !breakpoints.isEmpty());
    m.addItem (4, "Recompile when breakpoints change", true, notifyOnChange);
    m.addItem (6, "Create profiling breakpoints", true, createProfilers);
    return m;
}

namespace
{
void styleBreakpointTextEditor (juce::TextEditor& e)
{
    e.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    e.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    e.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    e.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x6690ffb1));
    e.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xcc90ffb1));
    e.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    e.setFont (juce::Font ("Consolas", 14.0f, juce::Font::plain));
    e.setSelectAllWhenFocused (true);
}

// The call-out boxes are placed inside the top-level component, so the row has to be expressed in
// its coordinates.
juce::Rectangle<int> rowInTopLevel (juce::Component& c, juce::Rectangle<float> row)
{
    auto* top = c.getTopLevelComponent();
    return top->getLocalArea (&c, row.getSmallestIntegerContainer());
}
} // namespace

GutterComponent::Popup::Popup (Breakpoint& b) : breakpoint (&b)
{
    laf.setDefaultSansSerifTypeface (juce::Font (14.0f).getTypefacePtr());
    setLookAndFeel (&laf);

    for (auto* e : { &conditionEditor, &logEditor })
    {
        styleBreakpointTextEditor (*e);
        e->addListener (this);
        addAndMakeVisible (*e);
    }

    conditionEditor.setText (b.condition.toString(), false);
    logEditor.setText (b.logExpression.toString(), false);

    // The toggles share the breakpoint's own values, so a click takes effect at once. The two text
    // fields are copies and reach the breakpoint only through commit().
    useCondition.getToggleStateValue().referTo (b.useCondition);
    breakWhenHit.getToggleStateValue().referTo (b.breakWhenHit);
    blinkWhenHit.getToggleStateValue().referTo (b.blinkWhenHit);

    for (auto* t : { &useCondition, &breakWhenHit, &blinkWhenHit })
        addAndMakeVisible (*t);

    problem.setColour (juce::Label::textColourId, juce::Colour (0xffff6666));
    problem.setFont (juce::Font (12.0f));
    addAndMakeVisible (problem);

    b.useCondition.addListener (this);
    // Called by hand because a Value reports only later changes, and the condition field has to
    // match the toggle from the start.
    valueChanged (b.useCondition);
    setSize (300, 178);
}

GutterComponent::Popup::~Popup()
{
    // The breakpoint can outlive the popup, so the listener has to be taken off its value.
    breakpoint->useCondition.removeListener (this);
    // JUCE requires a look-and-feel to be detached before it is destroyed, and laf is a member of
    // this popup.
    setLookAndFeel (nullptr);
}

void GutterComponent::Popup::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f));
    g.drawText ("Edit condition for breakpoint", getLocalBounds().removeFromTop (juce::jmin (getHeight(), 20)),
                juce::Justification::centred);
}

void GutterComponent::Popup::resized()
{
    auto b = getLocalBounds().reduced (5);
    // Each strip is cut from the top and limited to the height left, so a small popup squeezes the
    // lower rows to nothing.
    auto take = [&b] (int h) { return b.removeFromTop (juce::jmin (h, b.getHeight())); };
    take (20);
    conditionEditor.setBounds (take (28));
    take (8);
    useCondition.setBounds (take (20));
    // The gap under the toggle shows why a text was refused.
    problem.setBounds (take (18));
    logEditor.setBounds (take (28));
    take (8);
    auto last = take (20);
    breakWhenHit.setBounds (last.removeFromLeft (b.getWidth() / 2));
    blinkWhenHit.setBounds (last);
}

// Checks the field and writes it to the breakpoint only if it parses; otherwise the old value
// stays and the reason is shown. An empty log is valid and means no logging, but an empty
// condition still goes through the parser.
bool GutterComponent::Popup::commit (juce::TextEditor& e)
{
    const auto text = e.getText().trim();
    const auto isLog = &e == &logEditor;
    const auto r = isLog && text.isEmpty() ? juce::Result::ok() : vezu::checkSingleExpression (text);

    if (r.failed())
    {
        problem.setText (r.getErrorMessage(), juce::dontSendNotification);
        e.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);
        e.repaint();
        return false;
    }

    problem.setText ({}, juce::dontSendNotification);
    e.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    (isLog ? breakpoint->logExpression : breakpoint->condition) = text;
    return true;
}

void GutterComponent::Popup::textEditorReturnKeyPressed (juce::TextEditor& e)
{
    // A refused text leaves the box open, so the message can be read and the text corrected.
    if (commit (e))
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
}

void GutterComponent::Popup::valueChanged (juce::Value& v)
{
    // Switching the condition off disables the field but keeps its text, which conditionText()
    // disregards meanwhile.
    const auto on = (bool) v.getValue();
    conditionEditor.setColour (juce::TextEditor::textColourId, on ? juce::Colours::white : juce::Colours::grey);
    conditionEditor.setText (conditionEditor.getText(), false);
    conditionEditor.setEnabled (on);
}

std::unique_ptr<juce::Component> GutterComponent::createPopup (Breakpoint& b)
{
    return std::make_unique<Popup> (b);
}

void GutterComponent::performBreakpointMenuItem (int result, int line)
{
    // Looked up anew by line, as the menu hands back only a number; the cases that need a
    // breakpoint test for null.
    auto* b = breakpointAt (line);
    TextDocument::LineArea row;
    row.line = line;
    row.area = document.getColumnBounds (line, { 0, juce::jmax (1, document.getColumnCount (line)) },
                                         TextDocument::afterLastCharacter);
    const auto rowArea = rowBounds (row);

    switch (result)
    {
    case 1:
        if (b != nullptr)
            b->enabled = !(bool) b->enabled.getValue();
        break;
    case 2:
        // The box is anchored to the row on screen, so nothing opens while the gutter is not
        // showing.
        if (b != nullptr && isShowing())
            juce::CallOutBox::launchAsynchronously (createPopup (*b), rowInTopLevel (*this, rowArea),
                                                    getTopLevelComponent());
        break;
    case 3:
        removeAllBreakpoints();
        break;
    case 4:
        // Changes only the option; no listener is called for the switch itself.
        notifyOnChange = !notifyOnChange;
        break;
    case 5:
        if (b != nullptr && isShowing())
        {
            auto text = std::make_unique<juce::TextEditor>();
            styleBreakpointTextEditor (*text);
            text->setReadOnly (true);
            // An empty code line leaves just the inserted text. For a disabled breakpoint, or one
            // with an invalid expression, the box is therefore empty.
            text->setText (b->injectedCode ({}), false);
            const auto w = juce::roundToInt (std::ceil (text->getFont().getStringWidthFloat (text->getText()))) + 20;
            text->setSize (w, 24);
            juce::CallOutBox::launchAsynchronously (std::move (text), rowInTopLevel (*this, rowArea),
                                                    getTopLevelComponent());
        }
        break;
    case 6:
        createProfilers = !createProfilers;
        break;
    // Closing the menu without a choice returns 0 and ends up here.
    default:
        break;
    }

    repaint();
}

void GutterComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto line = lineAt (e.position);

    // The distance from the gutter's right edge is divided by the zoom, so the fold strip grows
    // with the text. At scale 2, a width of 100 and a click at 80 give 10 to compare with
    // foldClickWidth. The lower bound prevents a division by zero.
    if ((gutterWidth() - e.position.x) / juce::jmax (0.001f, scale) <= foldClickWidth)
    {
        auto& folds = document.getFoldState();
        folds.toggleFoldAt (line);
        return;
    }

    if (e.mods.isShiftDown() || e.mods.isCtrlDown())
        removeAllBreakpoints();
    else if (e.mods.isPopupMenu())
    {
        // showMenu() blocks until the menu closes, so this local outlives its use; being declared
        // before the menu, it is also destroyed after it.
        vezu::GlobalVezuLookAndFeel laf;
        auto m = createBreakpointMenu (line);
        m.setLookAndFeel (&laf);
        // Other events run while the menu is open and may delete the gutter; after that no member
        // may be touched.
        const juce::WeakReference<GutterComponent> safe (this);
        const auto result = m.showMenu (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());

        if (safe == nullptr)
            return;

        performBreakpointMenuItem (result, line);
    }
    else
        toggleBreakpoint (line);

    reclampEditor();
}

void GutterComponent::addBlinkingLine (int lineFromOne)
{
    // The entry starts fully opaque, and one timer serves all entries, so it is started only when
    // idle.
    blinker.entries.add ({ lineFromOne, 1.0f });

    if (!blinker.isTimerRunning())
        blinker.startTimer (30);

    repaint();
}

void GutterComponent::Blinker::timerCallback()
{
    // Runs backwards so that a removal does not skip an entry. Alpha shrinks to 0.8 of itself per
    // tick and falls below 0.001 at the 31st, so a blink lasts a little under a second at 30 ms.
    for (int i = entries.size(); --i >= 0;)
    {
        auto& e = entries.getReference (i);
        e.second *= 0.8f;

        if (e.second < 0.001f)
            entries.remove (i);
    }

    // Repaints even when the last entry has just gone, which wipes its remaining tint before the
    // timer stops.
    gutter.repaint();

    if (entries.isEmpty())
        stopTimer();
}

} // namespace mcl
