/*
 * Draws the decorations around the text from the document's selections, search results and row
 * layout. The highlight caches its outline in document units, so updateSelections has to run after
 * a selection change, and it is painted with the view transform already applied. Carets and wrap
 * markers ask the document again at each paint and map their rectangles through their own copy of
 * the transform.
 */
#include "ui/codeeditor/EditorOverlays.h"

#include "ui/codeeditor/GutterComponent.h"
#include "runtime/gui/PathFactory.h"

namespace mcl
{

// Highlight -----------------------------------------------------------------------------------

HighlightComponent::HighlightComponent (TextDocument& d) : document (d)
{
    setInterceptsMouseClicks (false, false);
    document.addFoldListener (this);
}

HighlightComponent::~HighlightComponent()
{
    document.removeFoldListener (this);
}

juce::Path HighlightComponent::outlinePath (const TextDocument& doc, const Selection& s)
{
    juce::Path p;

    if (s.isSingular())
        return p;

    const auto a = doc.getSelectionUnderlines (s, 0);
    const auto b = doc.getSelectionUnderlines (s, 2);
    const auto n = juce::jmin (a.size(), b.size());

    if (n == 0)
        return p;

    // The right edge only steps down and the left edge only steps up: one closed staircase.
    auto v = juce::jmax (a[0].getEndY() - 1.0f, 0.0f);
    p.startNewSubPath (a[0].getEndX(), v);
    // v never decreases on the way down: after a row ending at 20 gives 19, one ending at 18 keeps
    // 19 rather than 17. The loop back up uses jmin for the same reason in reverse.
    v = juce::jmax (b[0].getEndY() - 1.0f, v);
    p.lineTo (b[0].getEndX(), v);

    for (int i = 1; i < n; ++i)
    {
        v = juce::jmax (a[i].getEndY() - 1.0f, v);
        p.lineTo (a[i].getEndX(), v);
        v = juce::jmax (b[i].getEndY() - 1.0f, v);
        p.lineTo (b[i].getEndX(), v);
    }

    for (int i = n - 1; i >= 0; --i)
    {
        v = juce::jmin (b[i].getStartY() - 1.0f, v);
        p.lineTo (b[i].getStartX(), v);
        v = juce::jmin (a[i].getStartY() - 1.0f, v);
        p.lineTo (a[i].getStartX(), v);
    }

    p.closeSubPath();
    return p.createPathWithRoundedCorners (2.0f);
}

void HighlightComponent::updateSelections()
{
    outline.clear();

    for (const auto& s : document.getSelections())
        outline.addPath (outlinePath (document, s.oriented()));

    // The outline stays in document units; only the repaint area is mapped to the component, with
    // a pixel spare for the stroke.
    const auto area = outline.getBounds().transformedBy (transform).getSmallestIntegerContainer().expanded (1);
    const auto clipped = area.getIntersection (getLocalBounds());

    if (!clipped.isEmpty())
        repaint (clipped);
}

void HighlightComponent::setTransform (const juce::AffineTransform& t)
{
    transform = t;
    updateSelections();
}

void HighlightComponent::paintHighlight (juce::Graphics& g)
{
    auto c = juce::Colour (0xff3a6f9c);

    if (auto* p = getParentComponent())
        c = p->findColour (highlightColourId, true);

    c = c.withAlpha ((juce::uint8) 0x99);
    const auto darker = juce::Colour::fromFloatRGBA (c.getFloatRed() / 1.05f, c.getFloatGreen() / 1.05f,
                                                     c.getFloatBlue() / 1.05f, c.getFloatAlpha());
    const auto bounds = outline.getBounds();
    g.setGradientFill (juce::ColourGradient (c, 0.0f, bounds.getY(), darker, 0.0f, bounds.getBottom(), false));
    g.fillPath (outline);

    // The stroke is scaled with the view, so its width is divided by the scale: at scale 2 it is
    // 0.5 units, one pixel on screen. A scale of 0 falls back to a width of 1.
    const auto s = getMeanScale (transform);
    g.setColour (juce::Colour (0x33959595));
    g.strokePath (outline, juce::PathStrokeType (s > 0.0f ? 1.0f / s : 1.0f));

    for (const auto& r : document.getSearchResults())
    {
        for (auto box : document.getSelectionArea (r))
        {
            // For a box 20 high l is 17, so the frame starts 1.15 above the box and is 21 high.
            const auto l = 0.85f * box.getHeight();
            const juce::Rectangle<float> area (box.getX() - 2.0f, box.getY() + 0.05f * l - 2.0f, box.getWidth() + 4.0f,
                                               l + 4.0f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
            g.fillRoundedRectangle (area, 2.0f);
            g.setColour (juce::Colours::red.withAlpha ((juce::uint8) 0x66));
            g.drawRoundedRectangle (area, 2.0f, 1.0f);
        }
    }
}

// Carets ----------------------------------------------------------------------------------------

CaretDisplay::CaretDisplay (TextDocument& d) : document (d)
{
    setInterceptsMouseClicks (false, false);
}

juce::Array<juce::Rectangle<float>> CaretDisplay::caretRectangles() const
{
    juce::Array<juce::Rectangle<float>> result;
    const auto h = document.getRowHeight();

    for (const auto& s : document.getSelections())
    {
        // A caret in a folded line gets no rectangle, so the result can be shorter than the list
        // of selections.
        if (document.getFoldState().isHidden (s.head.x))
            continue;

        const auto b = document.getCharacterBounds (s.head, TextDocument::afterLastCharacter);
        // A box narrower than 1.5 has the caret centred on it: width 0.5 shifts it left by 0.5.
        // Wider boxes put it at their left edge.
        auto caret = juce::Rectangle<float> (b.getX() + (juce::jmin (b.getWidth(), 1.5f) - 1.5f) * 0.5f,
                                             b.getY() + (b.getHeight() - h) * 0.5f, 1.5f, h);

        // Past the first column the caret moves left by half its width to straddle the character
        // boundary.
        if (s.head.y != 0)
            caret = caret.translated (-0.75f, 0.0f);

        result.add (caret.transformedBy (transform).withTrimmedTop (-1.0f).withTrimmedBottom (-1.0f));
    }

    return result;
}

float CaretDisplay::blinkOpacity() const
{
    if (!isTimerRunning())
        return 1.0f;

    // The sine is mapped to 0 to 1 and cut to nothing at 0.3 or less, so the caret fades and then
    // vanishes for part of each cycle. With 0.32 per tick a cycle takes about 20 ticks.
    const auto v = 0.5f * std::sin (phase) + 0.5f;
    return v > 0.3f ? v : 0.0f;
}

void CaretDisplay::timerCallback()
{
    phase += 0.32f;

    for (const auto& r : caretRectangles())
    {
        const auto area = r.getSmallestIntegerContainer().getIntersection (getLocalBounds());

        if (!area.isEmpty())
            repaint (area);
    }
}

void CaretDisplay::resetPhase()
{
    // Phase 0 gives an opacity of 0.5, so a blinking caret is visible right after a reset and
    // brightening.
    phase = 0.0f;
    repaint();
}

void CaretDisplay::setTransform (const juce::AffineTransform& t)
{
    transform = t;
    repaint();
}

void CaretDisplay::paint (juce::Graphics& g)
{
    auto colour = juce::Colours::white;

    if (auto* p = getParentComponent())
        colour = p->findColour (juce::CaretComponent::caretColourId, true);

    // Carets sit on whole device pixels, two of them wide.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // At a pixel scale of 1.5 this is 2 * 1 / 1.5, about 1.33 units; below 1 floor gives 0, which
    // the next check turns into 2.
    auto caretWidth = pixelScale > 0.0f ? 2.0f * std::floor (pixelScale) / pixelScale : 2.0f;

    if (caretWidth <= 0.0f)
        caretWidth = 2.0f;

    const auto opacity = isTimerRunning() ? blinkOpacity() : 0.6f;
    const auto rectangles = caretRectangles();

    for (const auto& r : rectangles)
    {
        const auto x = pixelScale > 0.0f ? std::round (r.getX() * pixelScale) / pixelScale : std::round (r.getX());
        g.setColour (colour.withMultipliedAlpha (opacity));
        g.fillRect (juce::Rectangle<float> (x, r.getY(), caretWidth, r.getHeight()));
    }

    // The band across the line is drawn for one plain caret; the list is empty when that caret's
    // line is folded.
    if (document.getNumSelections() == 1 && document.getSelection (0).isSingular() && !rectangles.isEmpty())
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 10));
        g.fillRect (juce::Rectangle<float> (0.0f, rectangles[0].getY(), (float) getWidth(), rectangles[0].getHeight()));
    }
}

// Wrap markers ------------------------------------------------------------------------------------

WrapMarkerDisplay::WrapMarkerDisplay (TextDocument& d) : document (d)
{
    setInterceptsMouseClicks (false, false);

    // A return arrow: down from the top right, then left with an arrow head.
    icon.addPath (vezu::PathFactory::polygon ({ { 9.0f, 0.0f },
                                                { 9.0f, 6.0f },
                                                { 3.0f, 6.0f },
                                                { 3.0f, 4.0f },
                                                { 0.0f, 7.0f },
                                                { 3.0f, 10.0f },
                                                { 3.0f, 8.0f },
                                                { 11.0f, 8.0f },
                                                { 11.0f, 0.0f } }));
}

void WrapMarkerDisplay::setTransform (const juce::AffineTransform& t)
{
    transform = t;
    repaint();
}

void WrapMarkerDisplay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto side = juce::jmax (0.0f, w - 6.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));

    for (int line = 0; line < document.getNumLines(); ++line)
    {
        auto y = document.getLineY (line, TextDocument::top);
        const auto rows = document.getRowCount (line);

        // The last row has no marker: a line of three rows gets two, an unwrapped line none.
        for (int row = 0; row < rows - 1; ++row)
        {
            const auto square = juce::Rectangle<float> (3.0f, y + 3.0f, side, side).transformedBy (transform);
            // applyTransform changes the path in place, so each row starts from a copy of the
            // icon. The target takes only its y and size from the square; x stays 0, so horizontal
            // scrolling does not move the marker.
            auto p = icon;
            p.applyTransform (
                icon.getTransformToScaleToFit ({ 0.0f, square.getY(), square.getWidth(), square.getHeight() }, true));
            g.fillPath (p);
            y += document.getFontHeight();
        }
    }
}

} // namespace mcl
