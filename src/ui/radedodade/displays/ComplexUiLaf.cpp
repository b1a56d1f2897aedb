/*
 * Draws the displays and small controls that sit inside a node box: tables, slider packs,
 * thumbnails, filter and analyser graphs, envelopes, buttons and vertical bars. Nearly every curve
 * and handle takes its tint from getNodeColour, which looks up the component tree on each call, so
 * a display follows its node without storing a colour here. Lines that must stay thin under zoom
 * take their width from onePixelOf. The callbacks draw only their own layer and rely on their
 * caller for the order; the highlighted curve parts are the same path stroked again under a
 * narrower clip.
 */
#include "ui/radedodade/displays/ComplexUiLaf.h"
#include "runtime/gui/PathHelpers.h"
#include "engine/fonts/EmbeddedTypefaces.h"

#include "radedodade/core/NodeBase.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "ui/look/PixelAlignedDrawer.h"
#include "ui/radedodade/NodeComponent.h"

#include <cmath>

namespace radedodade::data::ui::pimpl
{

namespace
{

/** One device pixel in the component's coordinates. */
float onePixelOf (const juce::Component& c)
{
    // Dividing by the total scale keeps a line equally thin on screen at any zoom: at scale 2 the
    // result is 0.5 units. A scale of zero or less would give an infinite or negative width, so it
    // falls back to 1.
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (&c);
    return scale > 0.0f ? 1.0f / scale : 1.0f;
}

// Uses the colour already set in g, so callers must set it first.
void strokeDashed (juce::Graphics& g, const juce::Path& p, float pixel)
{
    juce::Path dashed;
    const float dashes[] = { 4.0f * pixel, 4.0f * pixel };
    // createDashedStroke writes the finished outline of the dashes into the target path, which is
    // why the result is filled and not stroked. Dash and gap are 4 device pixels each and the line
    // is 2 wide.
    juce::PathStrokeType (2.0f * pixel).createDashedStroke (dashed, p, dashes, 2);
    g.fillPath (dashed);
}

} // namespace

// Tries three sources in order: the override, the colour of the node whose NodeComponent encloses
// c, then the default. A null c is allowed and skips the middle step; drawGonioMeterDots depends
// on that when its cast fails.
juce::Colour complex_ui_laf::getNodeColour (const juce::Component* c) const
{
    // Zero alpha means that no override is set, so a fully transparent override cannot be used to
    // hide a display.
    if (const juce::Colour o (nodeColourOverride); o.getAlpha() != 0)
        return o;

    // A node colour of transparentBlack counts as not chosen and falls through to the default. The
    // lookup needs c to be inside a NodeComponent at the time of drawing.
    if (c != nullptr)
        if (auto* nc = c->findParentComponentOfClass<NodeComponent>())
            if (auto* n = nc->getNode())
                if (const auto colour = n->getColour(); colour != juce::Colours::transparentBlack)
                    return colour;

    return juce::Colour (defaultNodeColour);
}

// Keeps hue, saturation and alpha and raises only the brightness, so a grey node colour, having no
// saturation, comes out white.
juce::Colour complex_ui_laf::getFullBrightnessColour (const juce::Component* c) const
{
    const auto n = getNodeColour (c);
    return n.withBrightness (1.0f).withAlpha (n.getAlpha());
}

// The frame is drawn after the fill because both cover the same area; the other order would bury
// it.
void complex_ui_laf::drawDisplayBackground (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (backgroundColour));
    g.fillRect (area);
    g.setColour (juce::Colour (frameColour));
    g.drawRect (area, 1.0f);
}

// Fills the path with a faint tint and then strokes its outline. The alpha argument applies to the
// fill alone and replaces the node colour's own alpha; the outline is either fully opaque or keeps
// the node's alpha.
void complex_ui_laf::drawTintedPath (juce::Graphics& g, const juce::Component& c, const juce::Path& p, float alpha,
                                     float strokeWidth, bool opaqueStroke)
{
    juce::Graphics::ScopedSaveState ss (g);
    // Leaves a 2 unit margin so that a curve running along the edge does not paint over the frame
    // from drawDisplayBackground. The saved state above lifts the clip again on return.
    g.reduceClipRegion (c.getLocalBounds().reduced (2));

    const auto colour = getNodeColour (&c);
    g.setColour (colour.withAlpha (alpha));
    g.fillPath (p);
    g.setColour (opaqueStroke ? colour.withAlpha (1.0f) : colour);
    g.strokePath (p, juce::PathStrokeType (strokeWidth));
}

//==============================================================================
void complex_ui_laf::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool,
                                           bool isButtonDown)
{
    // The tint comes from the node and not from the background colour passed in. Holding the
    // button down raises the brightness from 0.6 to 1.
    const auto n = getNodeColour (&b);
    const auto c = n.withBrightness (isButtonDown ? 1.0f : 0.6f).withAlpha (n.getAlpha());
    const auto area = b.getLocalBounds().toFloat().reduced (3.0f);
    // A radius of half the height gives fully round ends.
    const auto corner = area.getHeight() * 0.5f;

    g.setFont (vezu::EmbeddedTypefaces::getUIFont (true, 14.0f));

    if (b.getToggleState())
    {
        g.setColour (c);
        g.fillRoundedRectangle (area, corner);
        // The label is drawn with whatever colour is set last. On the filled shape it needs a
        // contrasting one, while the outlined state keeps the tint for both outline and text.
        g.setColour (c.contrasting (1.0f));
    }
    else
    {
        g.setColour (c);
        g.drawRoundedRectangle (area, corner, 2.0f);
    }

    g.drawText (b.getButtonText(), area, juce::Justification::centred, true);
}

// Turns a proportion into the y of the handle's upper edge, where larger values lie higher. With
// height 100 and a handle of 6, a proportion of 1 gives 6 and 0.5 gives 53; 0 gives 100, which is
// capped at 94 so that the handle stays inside the bar.
float complex_ui_laf::getSliderHandleTop (float height, float handleHeight, double proportion)
{
    // Equal bounds or a broken skew give no proportion: the handle rests at the bottom.
    const auto p = std::isnan (proportion) ? 0.0 : juce::jlimit (0.0, 1.0, proportion);
    return juce::jmin (height - (float) p * (height - handleHeight), height - handleHeight);
}

void complex_ui_laf::drawLinearSlider (juce::Graphics& g, int, int, int width, int height, float, float, float,
                                       const juce::Slider::SliderStyle style, juce::Slider& s)
{
    // Other slider styles get nothing drawn here.
    if (style != juce::Slider::LinearBarVertical)
        return;

    const auto h = 6.0f * onePixelOf (s);
    const auto range = s.getMaximum() - s.getMinimum();
    // Applies the slider's skew by hand: in a range of 0 to 1 with skew 0.5, the value 0.25 lands
    // at proportion 0.5. An empty range skips the division and gives 0.
    const auto p = range > 0.0 ? std::pow ((s.getValue() - s.getMinimum()) / range, s.getSkewFactor()) : 0.0;
    const auto top = getSliderHandleTop ((float) height, h, p);

    const auto c = getFullBrightnessColour (&s).withAlpha (1.0f);
    g.setColour (c);
    // The handle leaves 3 units free on the left and 2 on the right; jmax keeps the width from
    // going negative on a very narrow slider.
    g.fillRoundedRectangle ({ 3.0f, top, juce::jmax (0.0f, (float) width - 2.0f - 3.0f), h }, h * 0.5f);
    // The uint8 cast selects the overload that takes alpha from 0 to 255, so 13 is about 5
    // percent. The float overload expects 0 to 1.
    g.setColour (c.withAlpha ((juce::uint8) 13));
    // The faint column runs from the handle's lower edge to the bottom and is inset further than
    // the handle. At width 100 and h 6 it spans x 6 to 95, while the handle spans 3 to 98.
    g.fillRect (juce::Rectangle<float> (h, top + h, juce::jmax (0.0f, (float) width + 1.0f - 2.0f * h),
                                        juce::jmax (0.0f, (float) height - top - h)));
}

//==============================================================================
void complex_ui_laf::drawTableBackground (juce::Graphics& g, vezu::TableEditor&, juce::Rectangle<float> area, double)
{
    drawDisplayBackground (g, area);
}

void complex_ui_laf::drawTablePath (juce::Graphics& g, vezu::TableEditor& te, juce::Path& p,
                                    juce::Rectangle<float> area, float)
{
    // The alpha and the point brightness depend on hover and button state, so the editor has to
    // repaint when the mouse enters, leaves, presses or releases.
    te.setRepaintsOnMouseActivity (true);

    const auto pixel = onePixelOf (te);

    {
        vezu::PixelAlignedDrawer d (g, &te);

        // Splits the area into quarters. For an area 200 wide starting at 0, the vertical lines
        // fall at 50, 100, 150 and 200, so the right and bottom edges get a line and the left and
        // top do not.
        for (int i = 1; i < 5; ++i)
        {
            const auto x = area.getX() + area.getWidth() * (float) i / 4.0f;
            const auto y = area.getY() + area.getHeight() * (float) i / 4.0f;
            d.drawVerticalLine (x, area.getY(), area.getBottom());
            d.drawHorizontalLine (y, area.getX(), area.getRight());
        }
    }

    const auto over = te.isMouseOverOrDragging (true);
    const auto down = te.isMouseButtonDown (true);
    // The curve's alpha is 0.8 at rest, 0.9 under the mouse and 1 while it is also pressed.
    auto alpha = over ? 0.9f : 0.8f;

    if (down)
        alpha += 0.1f;

    const auto c = getFullBrightnessColour (&te);
    g.setColour (c.withAlpha (alpha));
    strokeDashed (g, p, pixel);

    // Only tables of this type get the solid part, which covers the dashed curve from the left
    // edge up to the ruler value.
    if (dynamic_cast<vezu::SampleLookupTable*> (te.getEditedTable()) != nullptr)
    {
        const auto position = juce::jlimit (0.0f, 1.0f, te.getRuler().getValue());
        juce::Graphics::ScopedSaveState ss (g);
        // Clipping the same path avoids computing a partial curve: at position 0.25 and width 200
        // the solid stroke shows in the first 50 units.
        g.reduceClipRegion (area.withWidth (area.getWidth() * position).getSmallestIntegerContainer());
        g.setColour (c.withAlpha ((juce::uint8) 230));
        g.strokePath (p, juce::PathStrokeType (3.0f * pixel));
    }

    if (const auto h = te.getHighlightedArea(); !h.isEmpty())
    {
        // Works on a copy, because p belongs to the caller and closing it would alter the curve.
        auto closed = p;
        closed.lineTo ((float) te.getWidth(), (float) te.getHeight());
        closed.closeSubPath();

        juce::Graphics::ScopedSaveState ss (g);
        // Only the horizontal extent of the highlight counts; it is stretched to the full height,
        // and the closed path then limits the tint to the curve's shape.
        g.reduceClipRegion (h.withY (0).withHeight (te.getHeight()));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 8));
        g.fillPath (closed);
    }
}

void complex_ui_laf::drawTablePoint (juce::Graphics& g, vezu::TableEditor& te, juce::Rectangle<float> tablePoint,
                                     bool isEdge, bool isHover, bool isDragged)
{
    // The two factors multiply: 0.81 at rest, 0.9 under the mouse, 1 while it is also pressed.
    const auto brightness =
        (te.isMouseOverOrDragging (true) ? 1.0f : 0.9f) * (te.isMouseButtonDown (true) ? 1.0f : 0.9f);
    const auto n = getNodeColour (&te);
    const auto c = n.withBrightness (brightness).withAlpha (n.getAlpha());
    // Edge points are larger, but neither kind grows beyond the width of the rectangle passed in.
    const auto size = juce::jmin (isEdge ? 15.0f : 10.0f, tablePoint.getWidth());
    const auto square = juce::Rectangle<float> (size, size).withCentre (tablePoint.getCentre());
    const auto pixel = onePixelOf (te);

    // The fill marks a hovered or dragged point; the outline below is drawn in every state.
    if (isHover || isDragged)
    {
        g.setColour (c.withAlpha ((juce::uint8) 178));
        g.fillRoundedRectangle (square, 3.0f * pixel);
    }

    g.setColour (c);
    g.drawRoundedRectangle (square, 3.0f * pixel, pixel);
}

void complex_ui_laf::drawTableRuler (juce::Graphics& g, vezu::TableEditor& te, juce::Rectangle<float> area, float,
                                     double rulerPosition)
{
    // The position is a fraction of the width. At width 200 and position 0.5 the line stands at
    // 100, inside a faint band from 90 to 110.
    const auto x = area.getWidth() * (float) rulerPosition;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 5));
    g.fillRect (juce::Rectangle<float> (x - 10.0f, area.getY(), 20.0f, area.getHeight()));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 178));
    vezu::PixelAlignedDrawer (g, &te).drawVerticalLine (x, area.getY(), area.getBottom());
}

void complex_ui_laf::drawTableValueLabel (juce::Graphics& g, vezu::TableEditor& te, juce::Font f,
                                          const juce::String& text, juce::Rectangle<int> textBox)
{
    const auto box = textBox.toFloat();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 102));
    g.fillRoundedRectangle (box, box.getHeight() * 0.5f);
    g.setColour (getNodeColour (&te));
    g.setFont (f);
    g.drawText (text, box, juce::Justification::centred, true);
}

//==============================================================================
void complex_ui_laf::drawSliderPackBackground (juce::Graphics& g, vezu::SliderPack& pack)
{
    drawDisplayBackground (g, pack.getLocalBounds().toFloat());

    const auto n = pack.getNumSliders();

    // An empty pack keeps its plain background, and the division below needs a count above zero.
    if (n <= 0)
        return;

    const auto step = (float) pack.getWidth() / (float) n;
    g.setColour (juce::Colour (frameColour));
    vezu::PixelAlignedDrawer d (g, &pack);

    // Four sliders in a width of 100 give lines at -1, 24, 49 and 74; 99 is past the limit of 98,
    // so the right edge is left to the frame. A width of zero makes the step zero too, but the
    // limit is then -2 and the loop never starts.
    for (float x = -1.0f; x < (float) pack.getWidth() - 2.0f; x += step)
        d.drawVerticalLine (x, 0.0f, (float) pack.getHeight());
}

void complex_ui_laf::drawSliderPackFlashOverlay (juce::Graphics& g, vezu::SliderPack& pack, int,
                                                 juce::Rectangle<int> sliderBounds, float intensity)
{
    // An intensity of 1 gives an alpha of 0.1, and the limit keeps large values in the valid
    // range. The flash covers the full column height, whatever the slider's value.
    g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, 0.1f * intensity)));
    g.fillRect (sliderBounds.withY (0).withHeight (pack.getHeight()));
}

//==============================================================================
void complex_ui_laf::drawThumbnailBackground (juce::Graphics& g, vezu::VezuAudioThumbnail& th, bool,
                                              juce::Rectangle<int> area)
{
    const auto snapped = vezu::PixelAlignedDrawer (g, &th).snapRectangle (area.toFloat());
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 76));
    g.fillRect (snapped);
    // Drawn in the same translucent black over the fill, so the 2 unit border comes out darker, at
    // about half opacity against 30 percent inside.
    g.drawRect (snapped, 2.0f);
}

void complex_ui_laf::drawThumbnailPath (juce::Graphics& g, vezu::VezuAudioThumbnail& th, bool areaIsEnabled,
                                        const juce::Path& path)
{
    const auto c = getFullBrightnessColour (&th);
    const auto pixel = onePixelOf (th);

    // A disabled area stays visible but recedes: a weaker fill and a dashed outline in place of
    // the solid one.
    g.setColour (c.withAlpha (areaIsEnabled ? 0.3f : 0.1f));
    g.fillPath (path);

    if (areaIsEnabled)
    {
        g.setColour (c.withAlpha (1.0f));
        g.strokePath (path, juce::PathStrokeType (pixel));
    }
    else
    {
        g.setColour (c.withAlpha ((juce::uint8) 102));
        strokeDashed (g, path, pixel);
    }
}

void complex_ui_laf::drawThumbnailText (juce::Graphics& g, vezu::VezuAudioThumbnail& th, const juce::String& text,
                                        juce::Rectangle<float> area)
{
    // Box and font are divided by the scale so that the label keeps its screen size when zoomed
    // in. At scale 2 an area of 80 by 15 gives a box of 40 by 10 and a font height of 7. Scales
    // below 1 count as 1, so the label is not enlarged when zoomed out.
    const auto scale = juce::jmax (1.0f, juce::Component::getApproximateScaleFactorForComponent (&th));
    juce::Rectangle<float> box (area.getWidth() / scale, (area.getHeight() + 5.0f) / scale);

    // Text starting with "Drop" is centred in the area; other text goes to the top right, ending
    // 10 units before the component's edge.
    if (text.startsWith ("Drop"))
        box = box.withCentre (area.getCentre());
    else
        box = box.withPosition ((float) th.getWidth() - 10.0f - box.getWidth(), area.getY());

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 76));
    g.fillRoundedRectangle (box, box.getHeight() * 0.5f);
    g.setColour (getFullBrightnessColour (&th));
    g.setFont (vezu::EmbeddedTypefaces::getUIFont (true, 14.0f / scale));
    g.drawText (text, box, juce::Justification::centred, true);
}

//==============================================================================
void complex_ui_laf::drawFilterBackground (juce::Graphics& g, vezu::FilterGraph& graph)
{
    drawDisplayBackground (g, graph.getLocalBounds().toFloat());
}

void complex_ui_laf::drawFilterPath (juce::Graphics& g, vezu::FilterGraph& graph, const juce::Path& p)
{
    // The fill alpha of 26 out of 255 is about 10 percent, and the outline is opaque even if the
    // node colour is translucent.
    drawTintedPath (g, graph, p, 26.0f / 255.0f, 1.5f, true);
}

void complex_ui_laf::drawFilterGridLines (juce::Graphics& g, vezu::FilterGraph& graph, const juce::Path& grid)
{
    g.setColour (getGridColour());
    g.strokePath (grid, juce::PathStrokeType (onePixelOf (graph)));
}

//==============================================================================
void complex_ui_laf::drawOscilloscopeBackground (juce::Graphics& g, vezu::RingBufferComponentBase&,
                                                 juce::Rectangle<float> area)
{
    drawDisplayBackground (g, area);
}

void complex_ui_laf::drawOscilloscopePath (juce::Graphics& g, vezu::RingBufferComponentBase& rb, const juce::Path& p)
{
    // The colour lookup and the clip both need a Component, which the ring buffer interface does
    // not itself provide, so a failed cast draws nothing.
    if (auto* c = dynamic_cast<juce::Component*> (&rb))
        drawTintedPath (g, *c, p, 26.0f / 255.0f, 1.0f, false);
}

float complex_ui_laf::getDotAlpha (int index) noexcept
{
    static constexpr float alphas[] = { 1.0f, 0.5f, 0.25f, 0.125f, 0.075f, 0.03f };
    // An index outside the table is clamped: negative ones use full opacity, those above 5 the
    // faintest step.
    return alphas[juce::jlimit (0, 5, index)];
}

void complex_ui_laf::drawGonioMeterDots (juce::Graphics& g, vezu::RingBufferComponentBase& rb,
                                         const juce::RectangleList<float>& dots, int index)
{
    g.setColour (getNodeColour (dynamic_cast<juce::Component*> (&rb)).withAlpha (getDotAlpha (index)));
    g.fillRectList (dots);
}

void complex_ui_laf::drawAnalyserGrid (juce::Graphics& g, vezu::RingBufferComponentBase& rb, const juce::Path& grid)
{
    g.setColour (getGridColour());
    const auto* c = dynamic_cast<juce::Component*> (&rb);
    // Without a Component there is no scale to ask for, so the line width falls back to 1.
    g.strokePath (grid, juce::PathStrokeType (c != nullptr ? onePixelOf (*c) : 1.0f));
}

//==============================================================================
void complex_ui_laf::drawAhdsrBackground (juce::Graphics& g, vezu::AhdsrGraph& graph)
{
    drawDisplayBackground (g, graph.getLocalBounds().toFloat());
}

void complex_ui_laf::drawAhdsrPath (juce::Graphics& g, vezu::AhdsrGraph& graph, const juce::Path& p, bool isActive)
{
    // An active path gets only a faint fill, without an outline; the other case goes through the
    // shared tint and stroke.
    if (isActive)
    {
        g.setColour (getNodeColour (&graph).withAlpha ((juce::uint8) 13));
        g.fillPath (p);
    }
    else
        drawTintedPath (g, graph, p, 26.0f / 255.0f, 1.0f, false);
}

void complex_ui_laf::drawAhdsrBall (juce::Graphics& g, vezu::AhdsrGraph& graph, juce::Point<float> p)
{
    g.setColour (getNodeColour (&graph).withAlpha (1.0f));
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (p));
}

void complex_ui_laf::drawFlexAhdsrBackground (juce::Graphics& g, vezu::FlexAhdsrGraph& graph)
{
    drawDisplayBackground (g, graph.getLocalBounds().toFloat());
    g.setColour (getNodeColour (&graph).withAlpha (1.0f));
    // This thin line shows the whole curve; drawFlexAhdsrPosition strokes the same path thicker up
    // to the current point.
    g.strokePath (graph.getFullPath(), juce::PathStrokeType (1.0f));
}

void complex_ui_laf::drawFlexAhdsrSegment (juce::Graphics& g, vezu::FlexAhdsrGraph& graph, int, const juce::Path& path,
                                           bool isHover, bool)
{
    // Segments are marked only under the mouse, so the path of any other segment is ignored.
    if (!isHover)
        return;

    g.setColour (getNodeColour (&graph).withAlpha ((juce::uint8) 26));
    g.fillPath (path);
}

void complex_ui_laf::drawFlexAhdsrFullPath (juce::Graphics& g, vezu::FlexAhdsrGraph& graph)
{
    // Without a shape there are no segments or levels to derive the guides from.
    if (!graph.hasShape())
        return;

    const auto inner = graph.getLocalBounds().toFloat().reduced (10.0f);
    juce::Path guides;

    for (int i = 0; i < vezu::FlexAhdsrGraph::numSegments; ++i)
    {
        const auto a = graph.getSegmentArea (i);
        // Clamped to the inner area, so a segment that ends outside it still puts its guide on the
        // border.
        const auto x = juce::jlimit (inner.getX(), inner.getRight(), a.getRight());
        guides.startNewSubPath (x, inner.getY());
        guides.lineTo (x, inner.getBottom());

        // The level the envelope reaches at the end of the segment.
        if (const auto level = vezu::PathHelpers::getYAtX (graph.getFullPath(), a.getRight()); level >= 0.0f)
        {
            // A negative result from getYAtX is taken as no level and adds no horizontal guide;
            // other levels are clamped like the verticals.
            const auto y = juce::jlimit (inner.getY(), inner.getBottom(), level);
            guides.startNewSubPath (inner.getX(), y);
            guides.lineTo (inner.getRight(), y);
        }
    }

    // The guides are gathered in one path and stroked once, so crossings of a translucent grid
    // colour do not add up.
    g.setColour (getGridColour());
    g.strokePath (guides, juce::PathStrokeType (onePixelOf (graph)));
}

void complex_ui_laf::drawFlexAhdsrCurvePoint (juce::Graphics& g, vezu::FlexAhdsrGraph& graph, int,
                                              juce::Point<float> point, bool isHover, bool isDown)
{
    // Hovering enlarges the point from 7 to 10, and pressing takes 1 off either size, which gives
    // 6 or 9.
    auto size = isHover ? 10.0f : 7.0f;

    if (isDown)
        size -= 1.0f;

    g.setColour (getNodeColour (&graph));
    g.fillEllipse (juce::Rectangle<float> (size, size).withCentre (point));
}

void complex_ui_laf::drawFlexAhdsrPosition (juce::Graphics& g, vezu::FlexAhdsrGraph& graph, int,
                                            juce::Point<float> point)
{
    juce::Graphics::ScopedSaveState ss (g);
    // Cuts the view at the point's x, so that only the part of the curve to its left gets the
    // thick stroke. The y of the point plays no role.
    g.reduceClipRegion (graph.getLocalBounds().withRight (juce::roundToInt (point.x)));
    g.setColour (getNodeColour (&graph));
    g.strokePath (graph.getFullPath(), juce::PathStrokeType (3.0f));
}

} // namespace radedodade::data::ui::pimpl
