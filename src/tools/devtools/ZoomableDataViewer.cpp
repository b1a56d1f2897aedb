/*
 * Draws arrays of float samples as coloured curves on one shared scale, with a legend, a hover
 * readout and a context menu, and in a second component shows named rectangles scaled to a view
 * area. Samples are copied into entries keyed by index, and the common ranges are then rebuilt
 * from all entries; painting, texts and the hover search read these ranges, so they have to be
 * renewed whenever samples change. A mouse move stores the nearest sample, from which the ring and
 * the tooltip are made. The rectangle viewer maps its items to pixels for painting and hovering
 * alike, and its label boxes keep the order of the items.
 */
#include "tools/devtools/ZoomableDataViewer.h"
#include "runtime/scripting/RectangleDynamicObject.h"
#include "ui/look/PopupLookAndFeel.h"

#include <cmath>

namespace vezu
{
namespace
{

juce::Font dataViewerFont()
{
    return juce::Font ("Consolas", 14.0f, juce::Font::plain);
}

/** A value's place in a range, 0 ... 1; an empty range or a value that is no number gives a
    finite answer, so that no curve ever gets an infinite coordinate. */
float dataViewerNormalise (juce::Range<float> r, float v)
{
    // A NaN would pass through the limiting below unchanged, as its comparisons are false.
    if (std::isnan (v))
        return 0.0f;

    // Finite ends can still be too far apart for a float: -3e38 to 3e38 has an infinite length.
    // Such a range, like an empty one, is treated as a step at its start.
    if (r.getLength() <= 0.0f || !std::isfinite (r.getLength()))
        return v > r.getStart() ? 1.0f : 0.0f;

    // In the range -1 to 1 the value 0.5 gives 1.5 / 2 = 0.75. Values outside the range, infinite
    // ones included, end at 0 or 1.
    return juce::jlimit (0.0f, 1.0f, (v - r.getStart()) / r.getLength());
}

/** The smallest and largest finite sample. */
juce::Range<float> dataViewerFiniteRange (const float* data, size_t numSamples)
{
    bool any = false;
    float lo = 0.0f, hi = 0.0f;

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto v = data[i];

        if (!std::isfinite (v))
            continue;

        // The first finite sample sets both ends, otherwise 0 would slip into each range: 5, 6, 7
        // gives 5 to 7. Without a finite sample the result is 0 to 0.
        lo = any ? juce::jmin (lo, v) : v;
        hi = any ? juce::jmax (hi, v) : v;
        any = true;
    }

    return { lo, hi };
}

} // namespace

// The hue comes from the name's hash, so a graph keeps its colour without it being stored
// anywhere. Fixed saturation and brightness keep the colours equally strong.
juce::Colour ZoomableDataViewer::DataEntry::getColourForName (const juce::String& name)
{
    return juce::Colour ((juce::uint32) name.hashCode()).withSaturation (0.5f).withBrightness (0.7f).withAlpha (1.0f);
}

ZoomableDataViewer::ZoomableDataViewer()
{
    integerUnits = true;
    setOpaque (true);
    init (*this);
}

// Data ------------------------------------------------------------------------------------------

void ZoomableDataViewer::setData (const juce::var& info, const float* data, size_t numSamples)
{
    // The index and not the name identifies a graph: new data under a known index replaces the
    // samples and may rename it. Data without an index goes to graph 0.
    const int key = info.getProperty ("index", 0);
    const auto name = info.getProperty ("graph", juce::String()).toString();

    // A null pointer counts as no samples, whatever length came with it.
    if (data == nullptr)
        numSamples = 0;

    DataEntry* entry = nullptr;

    for (auto* e : entries)
        if (e->index == key)
            entry = e;

    // Reusing the entry keeps its enabled state, so a graph that was switched off stays off when
    // new data arrives.
    if (entry == nullptr)
    {
        entry = entries.add (new DataEntry());
        entry->index = key;
    }

    entry->name = name;
    // At least one element is allocated, so the pointer stays usable for a graph without samples.
    entry->data.allocate (juce::jmax ((size_t) 1, numSamples), true);

    if (numSamples > 0)
        std::copy (data, data + numSamples, entry->data.get());

    entry->numSamples = numSamples;
    entry->range = dataViewerFiniteRange (entry->data.get(), numSamples);

    // The ranges come first, so the refresh works with the new lengths and limits.
    updateRanges();
    refreshAfterDataChange();
}

void ZoomableDataViewer::updateRanges()
{
    // Starting at 0 keeps the zero line inside the Y range: samples from 0.2 to 0.8 give 0 to 0.8,
    // and samples from -3 to -1 give -3 to 0.
    float lo = 0.0f, hi = 0.0f;
    maxNumSamples = 0;

    // Disabled graphs count as well, so switching one off does not rescale the others.
    for (auto* e : entries)
    {
        if (e->numSamples > 0)
        {
            lo = juce::jmin (lo, e->range.getStart());
            hi = juce::jmax (hi, e->range.getEnd());
        }

        maxNumSamples = juce::jmax (maxNumSamples, e->numSamples);
    }

    yRange = { lo, hi };
    // The longest graph sets the X range; shorter ones end before the right edge.
    xRange = { 0.0f, (float) maxNumSamples };
}

// Texts -----------------------------------------------------------------------------------------

juce::String ZoomableDataViewer::formatX (float x) const
{
    // With integer units, which the constructor switches on, the X domain has no influence on this
    // text.
    if (integerUnits)
        return juce::String (juce::roundToInt (x));

    return formatXValue (x, xDomain, xRange);
}

juce::String ZoomableDataViewer::formatXValue (float x, int domain, juce::Range<float> range)
{
    const auto len = range.getLength();
    // The share is taken from 0 and not from the start of the range, which fits the X range as
    // updateRanges builds it. An empty range gives 0 instead of a division by zero.
    auto share = [&] (float factor) { return len != 0.0f ? x * factor / len : 0.0f; };

    switch (domain)
    {
    case Relative:
        // Position 256 in a range of 1024 gives "25.0%".
        return juce::String (share (100.0f), 1) + "%";
    case TimeOrDecibel:
        return juce::String (share (1000.0f)) + "ms";
    default:
        return juce::String (x, 1);
    }
}

juce::String ZoomableDataViewer::formatYValue (float y, int domain, juce::Range<float> range)
{
    switch (domain)
    {
    case Relative:
        // Unlike for X, the start of the range is subtracted: 0.5 in the range -1 to 1 gives
        // "75.0%".
        return juce::String (dataViewerNormalise (range, y) * 100.0f, 1) + "%";
    case TimeOrDecibel:
        // The sign is dropped because a level needs a positive gain: -0.5 gives "-6.0dB". Silence
        // stops at -100.
        return juce::String (juce::Decibels::gainToDecibels (std::abs (y), -100.0f), 1) + "dB";
    default:
        return juce::String (y);
    }
}

// Layout ----------------------------------------------------------------------------------------

namespace
{
// The sizes shared by the areas below: a margin of 10 pixels on each side and a top row of up to
// 24. At 300 x 200 this gives h 200, e 180, f 24 and w 280. Nothing falls below zero in a tiny
// component.
struct DataViewerLayout
{
    explicit DataViewerLayout (const juce::Component& c)
        : h (c.getHeight()), e (juce::jmax (h - 20, 0)), f (juce::jmin (e, 24)), w (juce::jmax (c.getWidth() - 20, 0))
    {
    }

    // The initialisers build on one another, and members are initialised in this order, so h has
    // to stay before e and e before f.
    int h, e, f, w;
};
} // namespace

juce::Rectangle<int> ZoomableDataViewer::getLegendArea() const
{
    const DataViewerLayout l (*this);
    return { 10, 10, l.w, l.f };
}

juce::Rectangle<int> ZoomableDataViewer::getRulerArea() const
{
    const DataViewerLayout l (*this);
    // Starts right below the legend and includes the strip for the labels: at 300 x 200 it is 10,
    // 34, 280 x 156.
    return { 10, l.f + 10, l.w, l.e - l.f };
}

juce::Rectangle<int> ZoomableDataViewer::getSelectionArea() const
{
    const DataViewerLayout l (*this);
    const auto hh = l.h > 20 ? l.h - 20 : 0;
    // The 42 pixels are the 24 of the legend and the 18 of the label strip, so this area matches
    // getGraphArea(): 10, 52, 280 x 138 at 300 x 200. A change to one of these heights has to be
    // made in both methods and in findNearestPoint.
    const auto t = juce::jmin (hh, 42);
    return { 10, t + 10, l.w, hh - t };
}

juce::Rectangle<int> ZoomableDataViewer::getGraphArea() const
{
    const DataViewerLayout l (*this);
    // The label strip shrinks before the graph height could become negative.
    const auto labels = juce::jmin (l.e - l.f, 18);
    return { 10, l.f + 10 + labels, l.w, (l.e - l.f) - labels };
}

void ZoomableDataViewer::resized()
{
    // Limiting the top to the height keeps the remaining height from going negative in a very low
    // component.
    const auto top = juce::jmin (getHeight(), 24);
    placeScrollBar ({ 0, top, getWidth(), getHeight() - top });
}

// Painting --------------------------------------------------------------------------------------

void ZoomableDataViewer::paint (juce::Graphics& g)
{
    // The component is opaque: without graphs it still shows its background.
    if (yRange.isEmpty())
    {
        g.fillAll (juce::Colour (0xff1d1d1d));
        return;
    }

    // The ruler and the selection are drawn first, so the curves lie on top of them.
    drawRuler (g, getRulerArea());
    drawSelection (g, getSelectionArea());

    const auto units = getVisibleRangeInUnits();
    const auto first = units.getStart(), last = units.getEnd();
    auto legend = getLegendArea();
    const auto graphArea = getGraphArea();
    auto textColour = juce::Colours::white.withAlpha (0.7f);

    for (auto* e : entries)
    {
        // The legend rectangle is passed by reference and loses one chip per call, so the calls
        // lay out the chips from left to right. What is left over takes the range text.
        drawGraph (g, *e, legend, graphArea, first, last);
        textColour = juce::Colours::white.withAlpha (e->enabled ? 0.7f : 0.4f);
    }

    const auto text = "X: [" + formatXValue ((float) first, xDomain, xRange) + " - " +
                      formatXValue ((float) last, xDomain, xRange) + "]" + "Y: [" +
                      formatYValue (yRange.getStart(), yDomain, yRange) + " - " +
                      formatYValue (yRange.getEnd(), yDomain, yRange) + "]";

    g.setFont (dataViewerFont());
    g.setColour (textColour);
    g.drawText (text, legend, juce::Justification::centredRight, true);

    if (hoveredEntry != nullptr)
    {
        g.setColour (hoveredEntry->getColour());
        g.drawEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (hoverPosition.toFloat()), 3.0f);
    }
}

void ZoomableDataViewer::drawGraph (juce::Graphics& g, const DataEntry& entry, juce::Rectangle<int>& legendRow,
                                    juce::Rectangle<int> area, double first, double last) const
{
    const auto font = dataViewerFont();
    const auto colour = entry.getColour();
    const auto rowY = legendRow.getY(), rowH = legendRow.getHeight();
    // The 40 extra pixels hold the marker and the gaps. Once the row is used up, further chips get
    // a width of 0.
    const auto chipWidth =
        juce::jmin (legendRow.getWidth(), juce::roundToInt (font.getStringWidthFloat (entry.name) + 40.0f));
    auto chip = legendRow.removeFromLeft (chipWidth);

    // A disabled or empty graph skips the curve but still gets its chip below.
    if (last > first && entry.enabled && entry.numSamples > 0 && !area.isEmpty())
    {
        g.setColour (colour);

        const auto m = getPixelsPerUnit (area.getWidth(), last - first);
        const auto* data = entry.data.get();
        const auto n = (double) entry.numSamples;
        auto yOf = [&] (float v)
        { return (float) area.getY() + (1.0f - dataViewerNormalise (yRange, v)) * (float) area.getHeight(); };

        if (m < 0.25)
        {
            // More than four samples share a pixel: one bar from the column's minimum to its maximum.
            juce::RectangleList<float> bars;
            // The extra sample makes neighbouring columns overlap, so the curve has no gaps
            // between them. At 0.05 pixels per unit a column advances by 20 samples and reads 21.
            const auto perColumn = juce::roundToInt (1.0 / m + 1.0);
            auto pos = first;

            for (int x = area.getX(); x < area.getRight(); ++x, pos += 1.0 / m)
            {
                const auto start = (size_t) pos;

                // A graph shorter than the longest one ends here, before the index passes its
                // samples.
                if ((double) start >= n)
                    break;

                // The last column may have fewer samples left than a full column reads.
                const auto count = juce::jmin ((size_t) perColumn, entry.numSamples - start);
                const auto r = dataViewerFiniteRange (data + start, count);
                const auto top = yOf (r.getEnd()), bottom = yOf (r.getStart());

                if (bottom - top > 0.0f)
                    bars.addWithoutMerging ({ (float) x - 0.25f, top, 1.5f, bottom - top });
            }

            g.fillRectList (bars);
        }
        else
        {
            juce::Path p;
            juce::Array<juce::Point<float>> points;
            // The visible range may reach past the samples of a shorter graph, so the last index
            // is limited to its own end.
            const auto end = juce::jmin (std::floor (last), n - 1.0);

            // Starting at the sample left of the edge lets the line enter from outside: for 10.5
            // to 20.2 the samples 10 to 20 are used, and sample 10 lies half a unit before the
            // area.
            for (auto i = std::floor (first); i <= end; i += 1.0)
            {
                const juce::Point<float> pt ((float) (area.getX() + (i - first) * m), yOf (data[(size_t) i]));

                if (points.isEmpty())
                    p.startNewSubPath (pt);
                else
                    p.lineTo (pt);

                points.add (pt);
            }

            {
                juce::Graphics::ScopedSaveState s (g);
                // Cuts off the part of the line that starts outside the area. The saved state
                // lifts the clip again for the drawing that follows.
                g.reduceClipRegion (area);
                g.strokePath (p, juce::PathStrokeType (1.5f));
            }

            // The single samples are marked when fewer than 20 units are visible; with more, the
            // squares would crowd the line.
            if (last - first < 20.0)
                for (const auto& pt : points)
                    g.fillRect (juce::Rectangle<float> (6.0f, 6.0f).withCentre (pt));
        }
    }

    // A row of 24 pixels gives a marker of 20 x 20. With a chip starting at 10 it spans 12 to 32,
    // and after the gap of 5 the name begins 27 pixels into the chip.
    const juce::Rectangle<float> marker ((float) chip.getX() + 2.0f, (float) rowY + 2.0f,
                                         (float) juce::jmax (0, juce::jmin (chipWidth, rowH) - 4),
                                         (float) juce::jmax (0, rowH - 4));
    g.setColour (colour);

    if (entry.enabled)
        g.fillRoundedRectangle (marker, 4.0f);
    else
        g.drawRoundedRectangle (marker, 4.0f, 2.0f);

    // Both trims are limited to the width at hand, so a chip squeezed by a full row ends up with
    // an empty name area.
    auto nameArea =
        chip.withTrimmedLeft (juce::jmin (chip.getWidth(), juce::roundToInt (marker.getRight()) - chip.getX()));
    nameArea.removeFromLeft (juce::jmin (5, nameArea.getWidth()));
    g.setFont (font);
    g.setColour (juce::Colours::white.withAlpha (entry.enabled ? 0.7f : 0.4f));
    g.drawText (entry.name, nameArea, juce::Justification::centredLeft, true);
}

// Hover -----------------------------------------------------------------------------------------

ZoomableDataViewer::NearestPoint ZoomableDataViewer::findNearestPoint (const juce::MouseEvent& e)
{
    // These are the same sizes as in getSelectionArea(): at a height of 200 the graph begins at 52
    // and is 138 high.
    const auto h = getHeight(), wc = getWidth();
    const auto c = h > 20 ? h - 20 : 0;
    const auto t = juce::jmin (c, 42);
    const auto top = t + 10;
    const auto w = wc > 20 ? wc - 20 : 0;

    if (!(e.x > 9 && e.x < w + 10 && e.y >= top && e.y < top + c - t) || w <= 0 || getVisibleRange().isEmpty())
        return {};

    const auto units = getVisibleRangeInUnits();
    const auto lastI = units.getEnd() - 1.0;
    // With less than one unit visible the start could lie behind the last index. For 5.4 to 6.0
    // both become 5, so the span is 0 and never negative.
    const auto firstI = juce::jmin (lastI, units.getStart());
    const auto span = lastI - firstI;
    // With 0 to 101 visible and a width of 200, the pointer at 110 is halfway, which gives index
    // 50.
    const auto index = juce::roundToInt (firstI + (double) (e.x - 10) / w * span);
    // The position is worked out again from the rounded index, so the ring sits on a sample and
    // does not slide with the pointer. A span of 0 would otherwise divide by zero.
    const auto p = span > 0.0 ? juce::jlimit (0.0, 1.0, (index - firstI) / span) : 0.0;
    const auto x = juce::roundToInt (10.0 + w * p);

    NearestPoint best;
    int bestDistance = std::numeric_limits<int>::max();

    for (auto* entry : entries)
    {
        // The index comes from the shared X range, so it can lie beyond the samples of a shorter
        // graph.
        if (index < 0 || (size_t) index >= entry->numSamples)
            continue;

        const auto v = entry->data[index];
        const juce::Point<int> pos (
            x, juce::roundToInt ((float) top + (1.0f - dataViewerNormalise (yRange, v)) * (float) (c - t)));
        const auto d = (int) pos.getDistanceFrom (e.getPosition());

        // The candidates share one x, so the vertical distance decides. On a tie the earlier graph
        // wins.
        if (d < bestDistance)
        {
            bestDistance = d;
            best = { entry, index, v, pos };
        }
    }

    // The distance was cut to whole pixels, so a sample counts up to just under 30 pixels away.
    return bestDistance <= 29 ? best : NearestPoint();
}

juce::String ZoomableDataViewer::getTooltip()
{
    if (hoveredEntry == nullptr)
        return {};

    return hoveredEntry->name + "[" + juce::String (hoverIndex) + "] = " + formatYValue (hoverValue, yDomain, yRange);
}

void ZoomableDataViewer::positionTooltip (juce::Point<int> origin, juce::Rectangle<int>& bounds)
{
    if (hoveredEntry == nullptr)
        return;

    // Centres the tooltip 30 pixels below the sample: for a sample at 100, 60, an origin of 0, 0
    // and a box of 80 x 20 the corner is 60, 80. Without a hovered sample the bounds stay
    // untouched.
    bounds.setX (origin.x + hoverPosition.x - bounds.getWidth() / 2);
    bounds.setY (origin.y + hoverPosition.y - bounds.getHeight() / 2 + 30);
}

// Menu and mouse --------------------------------------------------------------------------------

juce::PopupMenu ZoomableDataViewer::createContextMenu() const
{
    juce::PopupMenu m;
    m.addSectionHeader ("Toggle graphs");

    // The graphs have the highest ids because their number is open; ids from 10 and from 20 belong
    // to the two domains.
    for (int i = 0; i < entries.size(); ++i)
        m.addItem (30 + i, entries[i]->name, true, entries[i]->enabled);

    m.addSectionHeader ("Select X Domain");
    m.addItem (10, "Absolute", true, xDomain == Absolute);
    m.addItem (11, "Relative", true, xDomain == Relative);
    m.addItem (12, "Time", true, xDomain == TimeOrDecibel);

    m.addSectionHeader ("Select Y Domain");
    m.addItem (20, "Absolute", true, yDomain == Absolute);
    m.addItem (21, "Relative", true, yDomain == Relative);
    m.addItem (22, "Decibel", true, yDomain == TimeOrDecibel);
    return m;
}

void ZoomableDataViewer::handleContextMenuResult (int result)
{
    // The tests run from the highest block down, since each one checks just its lower limit.
    if (result >= 30)
    {
        // An id beyond the list yields null and changes nothing.
        if (auto* e = entries[result - 30])
            e->enabled = !e->enabled;
    }
    else if (result >= 20)
    {
        // The menu's ids are turned straight into the domain, so Absolute, Relative and
        // TimeOrDecibel have to be 0, 1 and 2: item 22 gives 2.
        yDomain = result - 20;
    }
    else if (result >= 10)
    {
        xDomain = result - 10;
    }

    repaint();
}

void ZoomableDataViewer::mouseMove (const juce::MouseEvent& e)
{
    const auto nearest = findNearestPoint (e);
    hoveredEntry = nearest.entry;
    hoverIndex = nearest.index;
    hoverValue = nearest.value;
    hoverPosition = nearest.position;

    // After the hover: the cursor shows whether the pointer is on a sample now.
    handleMouse (e, MouseEventType::Move);
    repaint();
}

void ZoomableDataViewer::mouseDown (const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
    {
        handleMouse (e, MouseEventType::Down);
        return;
    }

    // Shared so that a menu still open when the viewer goes keeps its look alive.
    juce::SharedResourcePointer<PopupLookAndFeel> laf;
    auto m = createContextMenu();
    m.setLookAndFeel (&laf.get());
    // The menu is answered later, and the viewer may be deleted by then; the safe pointer turns
    // null in that case.
    juce::Component::SafePointer<ZoomableDataViewer> safeThis (this);
    m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                     [safeThis, laf] (int result)
                     {
                         // 0 means that the menu was closed without a choice.
                         if (result != 0 && safeThis != nullptr)
                             safeThis->handleContextMenuResult (result);
                     });
}

void ZoomableDataViewer::mouseDrag (const juce::MouseEvent& e)
{
    handleMouse (e, MouseEventType::Drag);
}

void ZoomableDataViewer::mouseUp (const juce::MouseEvent& e)
{
    handleMouse (e, MouseEventType::Up);
}

void ZoomableDataViewer::mouseDoubleClick (const juce::MouseEvent& e)
{
    handleMouse (e, MouseEventType::DoubleClick);
}

void ZoomableDataViewer::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    handleWheel (e, wheel);
}

void ZoomableDataViewer::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    handleMagnify (e, scale);
}

// Rectangle list viewer -------------------------------------------------------------------------

bool RectangleListViewer::collectRectangle (const juce::String& name, const juce::var& value)
{
    // The cast gives null for a value that holds no object or another kind of object, and such a
    // value is passed over.
    if (auto* r = dynamic_cast<RectangleDynamicObject*> (value.getObject()))
        items.add (
            { name, r->getRectangle(), ZoomableDataViewer::DataEntry::getColourForName (name).getARGB() | 0xff000000 });

    return false;
}

bool RectangleListViewer::isRectangleProperty (const juce::String&, const juce::var& value)
{
    return dynamic_cast<RectangleDynamicObject*> (value.getObject()) != nullptr;
}

juce::Rectangle<float> RectangleListViewer::toComponent (juce::Rectangle<double> r) const
{
    // A view area that starts right of 0 is widened to include 0, while one that starts left of it
    // keeps its width: x 50 and width 150 give 200, x -50 and width 200 give 200 as well.
    const auto dw = juce::jmax (0.0, viewArea.getX()) + viewArea.getWidth();
    const auto dh = juce::jmax (0.0, viewArea.getY()) + viewArea.getHeight();

    if (dw <= 0.0 || dh <= 0.0)
        return {};

    const auto sx = getWidth() / dw, sy = getHeight() / dh;
    // The offset moves a negative start to the component's edge. With the view area -50, 0, 200 x
    // 100 in a component of 400 x 200, the rectangle 0, 0, 10 x 10 becomes 100, 0, 20 x 20.
    const auto ox = juce::jmax (-viewArea.getX(), 0.0), oy = juce::jmax (-viewArea.getY(), 0.0);
    return juce::Rectangle<double> (sx * (r.getX() + ox), sy * (r.getY() + oy), sx * r.getWidth(), sy * r.getHeight())
        .toFloat();
}

juce::Rectangle<double> RectangleListViewer::fromComponent (juce::Rectangle<float> r) const
{
    const auto dw = juce::jmax (0.0, viewArea.getX()) + viewArea.getWidth();
    const auto dh = juce::jmax (0.0, viewArea.getY()) + viewArea.getHeight();

    // The component's size is tested too, as the scales are divisors here and would be 0 for an
    // empty component.
    if (dw <= 0.0 || dh <= 0.0 || getWidth() <= 0 || getHeight() <= 0)
        return {};

    const auto sx = getWidth() / dw, sy = getHeight() / dh;
    const auto ox = juce::jmax (-viewArea.getX(), 0.0), oy = juce::jmax (-viewArea.getY(), 0.0);
    // Undoes toComponent, so scale and offset have to be changed in both: 100, 0, 20 x 20 from the
    // example there comes back as 0, 0, 10 x 10.
    return { r.getX() / sx - ox, r.getY() / sy - oy, r.getWidth() / sx, r.getHeight() / sy };
}

juce::String RectangleListViewer::getMarkedAreaText() const
{
    return fromComponent (markedArea.toFloat()).toString();
}

juce::Array<juce::Rectangle<int>> RectangleListViewer::getLabelBoxes() const
{
    const auto font = dataViewerFont();
    const auto w = getWidth(), h = getHeight();
    juce::Array<juce::Rectangle<int>> boxes;

    auto place = [&] (juce::Rectangle<float> r, const juce::String& text)
    {
        // Limiting the box to the component keeps the upper limits below from going negative.
        const auto lh = juce::jmin (h, 20);
        const auto lw = juce::jmin (w, juce::roundToInt (font.getStringWidthFloat (text) + 10.0f));
        // The label is centred on its rectangle and then pushed inside the component. For a
        // rectangle at 100, 50 of 100 x 40 and a label 60 wide the box starts at 120, 60.
        juce::Rectangle<int> box (
            juce::jlimit (0, w - lw, juce::roundToInt (r.getX() + (r.getWidth() - lw) / 2.0f)),
            juce::jlimit (0, h - lh, juce::roundToInt (r.getY() + (r.getHeight() - 20.0f) / 2.0f)), lw, lh);

        // Each earlier box that this one meets moves it down by one label height, but not past the
        // bottom.
        for (const auto& other : boxes)
            if (box.intersects (other))
                box.setY (juce::jlimit (0, h - lh, box.getY() + 20));

        boxes.add (box);
    };

    for (const auto& item : items)
        place (toComponent (item.area), item.name);

    // The marked area's box is added last, where paint() fetches it with getLast(). Both methods
    // have to use the same condition, or its text would land in an item's box.
    if (markedArea.getWidth() > 0 && markedArea.getHeight() > 0)
        place (markedArea.toFloat(), getMarkedAreaText());

    return boxes;
}

void RectangleListViewer::paint (juce::Graphics& g)
{
    const auto boxes = getLabelBoxes();
    g.setFont (dataViewerFont());

    for (int i = 0; i < items.size(); ++i)
    {
        const auto& item = items.getReference (i);
        const auto r = toComponent (item.area);
        const auto c = juce::Colour (item.colour);
        const auto isHovered = hovered.contains (i);

        g.setColour (c.withAlpha (isHovered ? 1.0f : 0.7f));
        // The boxes were made in item order, so index i fits both lists.
        g.drawText (item.name, boxes[i], juce::Justification::centred, true);
        g.setColour (c.withAlpha (isHovered ? 0.1f : 0.05f));
        g.fillRect (r);
        g.setColour (c.withAlpha ((juce::uint8) 0x4c));
        g.drawRect (r, 1.0f);
    }

    if (markedArea.getWidth() > 0 && markedArea.getHeight() > 0)
    {
        g.setColour (juce::Colour (0x1a90ffb1));
        g.fillRect (markedArea);
        g.setColour (juce::Colour (0xff90ffb1));
        g.drawRect (markedArea, 1);
        g.drawText (getMarkedAreaText(), boxes.getLast(), juce::Justification::centred, true);
    }
}

void RectangleListViewer::mouseMove (const juce::MouseEvent& e)
{
    hovered.clearQuick();
    const auto pos = e.position;

    // The search does not stop at the first hit, so overlapping rectangles light up together.
    for (int i = 0; i < items.size(); ++i)
        if (toComponent (items.getReference (i).area).contains (pos))
            hovered.add (i);

    repaint();
}

} // namespace vezu
