/*
 * Draws an envelope's attack, hold, decay, sustain and release as one curve and lets the mouse
 * edit it. refresh reads the values from the ring buffer, works out areas, hit areas, paths and
 * curve handles in local variables and stores them together at the end; painting and mouse
 * handling use those stored results. Moving the mouse picks a segment and a drag mode, pressing
 * records the starting value, and dragging sends a new value to the envelope instead of changing
 * the graph's own copy. Display events only move the position marker and ask for a repaint.
 */
#include "ui/complexdata/FlexAhdsrGraph.h"

#include "runtime/gui/PathHelpers.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "radedodade/nodes/envelope/FlexAhdsr.h"
#include "runtime/converters/ValueToTextConverter.h"

#include <cmath>

namespace vezu
{

namespace
{
using Base = flex_ahdsr_base;

// The fraction of the width where sustain ends and release begins. Attack, hold and decay take up
// to a quarter each, so together they can pass this point, and then there is no sustain segment.
constexpr float sustainEnd = 0.66f;

// The envelope behind a buffer that holds its ten values, or null: any other writer or shape
// is left alone, neither drawn nor dragged.
flex_ahdsr_base* getEnvelope (SimpleRingBuffer* b)
{
    if (b == nullptr)
        return nullptr;

    const auto& read = b->getReadBuffer();

    if (read.getNumChannels() < 1 || read.getNumSamples() != flex_ahdsr_base::numDisplayValues)
        return nullptr;

    return dynamic_cast<flex_ahdsr_base*> (b->getCurrentWriter());
}

bool hasSize (juce::Rectangle<float> r) noexcept
{
    return r.getWidth() > 0.0f && r.getHeight() > 0.0f;
}

// Turns NaN and infinity into 0, so one bad value can't spread through the geometry.
float sane (float v) noexcept
{
    return std::isfinite (v) ? v : 0.0f;
}

// Takes the fifth root of the time's share of the maximum, which gives short times more room: 1/32
// of the maximum becomes 0.5. mouseDrag undoes it with a fifth power, so the two exponents must
// change together.
float normaliseTime (float ms) noexcept
{
    return std::pow (juce::jmax (0.0f, sane (ms)) / FlexAhdsrGraph::maxTimeMs, 0.2f);
}
} // namespace

//==============================================================================
void FlexAhdsrGraph::LookAndFeelMethods::drawFlexAhdsrBackground (juce::Graphics& g, FlexAhdsrGraph& graph)
{
    g.setColour (graph.findColour (RingBufferComponentBase::bgColour));
    g.fillRect (graph.getLocalBounds());
}

void FlexAhdsrGraph::LookAndFeelMethods::drawFlexAhdsrSegment (juce::Graphics& g, FlexAhdsrGraph& graph,
                                                               int segmentIndex, const juce::Path& path, bool isHover,
                                                               bool isActive)
{
    const auto fill = graph.findColour (RingBufferComponentBase::fillColour);

    if (isHover)
    {
        // withAlpha replaces the colour's own alpha, so the highlight is equally faint whatever
        // transparency the fill colour has.
        g.setColour (fill.withAlpha ((juce::uint8) 13));
        g.fillPath (path);
    }

    // Sustain has no moving marker, so the whole segment is tinted while it is active. Hover and
    // active tints may lie on top of each other.
    if (isActive && segmentIndex == SustainSegment)
    {
        g.setColour (fill.withAlpha ((juce::uint8) 26));
        g.fillPath (path);
    }
}

void FlexAhdsrGraph::LookAndFeelMethods::drawFlexAhdsrFullPath (juce::Graphics& g, FlexAhdsrGraph& graph)
{
    g.setColour (graph.findColour (RingBufferComponentBase::lineColour));
    g.strokePath (graph.getFullPath(), juce::PathStrokeType (2.0f));
}

void FlexAhdsrGraph::LookAndFeelMethods::drawFlexAhdsrCurvePoint (juce::Graphics& g, FlexAhdsrGraph& graph, int,
                                                                  juce::Point<float> point, bool isHover, bool isDown)
{
    // The handle is 7 pixels across, 10 when hovered and one less while the button is down.
    const float size = (isHover ? 10.0f : 7.0f) - (isDown ? 1.0f : 0.0f);
    g.setColour (graph.findColour (RingBufferComponentBase::lineColour));
    g.fillEllipse (juce::Rectangle<float> (size, size).withCentre (point));
}

void FlexAhdsrGraph::LookAndFeelMethods::drawFlexAhdsrPosition (juce::Graphics& g, FlexAhdsrGraph& graph,
                                                                int segmentIndex, juce::Point<float> point)
{
    // The marker shows progress through a segment, and sustain has none.
    if (segmentIndex == SustainSegment)
        return;

    // The trail must not reach back from the release into the segments before it.
    const float start =
        segmentIndex == ReleaseSegment && graph.hasShape() ? graph.getSegmentArea (ReleaseSegment).getX() : 0.0f;
    // The trail is at most 80 pixels long. With the release starting at 200 and the point at 230,
    // it begins at 200 instead of 150.
    const float x0 = juce::jmax (start, point.x - 80.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, x0, 0.0f,
                                             graph.findColour (RingBufferComponentBase::fillColour), point.x, 0.0f,
                                             false));
    // The rectangle starts at the left edge, but everything before x0 takes the gradient's
    // transparent first colour, so only the trail shows.
    g.fillRect (juce::Rectangle<float> (0.0f, 10.0f, point.x, (float) graph.getHeight() - 20.0f));
}

void FlexAhdsrGraph::LookAndFeelMethods::drawFlexAhdsrText (juce::Graphics& g, FlexAhdsrGraph& graph,
                                                            const juce::String& text)
{
    g.setFont (EmbeddedTypefaces::getUIFont (true, 14.0f));
    g.setColour (graph.findColour (textColourId));
    g.drawText (
        text,
        juce::Rectangle<int> (10, 10, juce::jmax (0, graph.getWidth() - 20), juce::jmax (0, graph.getHeight() - 20)),
        juce::Justification::topRight, true);
}

//==============================================================================
FlexAhdsrGraph::FlexAhdsrGraph()
{
    setColour (RingBufferComponentBase::bgColour, juce::Colours::black.withAlpha ((juce::uint8) 153));
    setColour (RingBufferComponentBase::fillColour, juce::Colours::white.withAlpha ((juce::uint8) 51));
    setColour (RingBufferComponentBase::lineColour, juce::Colours::white);
    setColour (textColourId, juce::Colours::white);
    setSpecialLookAndFeel (new DefaultLookAndFeel(), true);
    refresh();
}

FlexAhdsrGraph::~FlexAhdsrGraph() = default;

// The longest time fills a quarter of the width, so four timed segments at full length fill it
// exactly.
float FlexAhdsrGraph::getWidthFraction (float ms) noexcept
{
    return normaliseTime (ms) * 0.25f;
}

// Maps a segment and drag mode to the index of the value being edited, or -1 when the pair edits
// nothing, such as a curve drag on hold. Text, mouse press and drag all go through here and so
// agree on the target.
int FlexAhdsrGraph::getParameterIndex (int segment, int mode) noexcept
{
    switch (mode)
    {
    case CurveDrag:
        return segment == AttackSegment    ? (int) Base::AttackCurve
               : segment == DecaySegment   ? (int) Base::DecayCurve
               : segment == ReleaseSegment ? (int) Base::ReleaseCurve
                                           : -1;
    case TimeDrag:
        return segment == AttackSegment    ? (int) Base::Attack
               : segment == HoldSegment    ? (int) Base::Hold
               : segment == DecaySegment   ? (int) Base::Decay
               : segment == ReleaseSegment ? (int) Base::Release
                                           : -1;
    case LevelDrag:
        // Hold has no level of its own: its plateau lies at the attack level, so dragging it edits
        // that.
        return segment == AttackSegment || segment == HoldSegment ? (int) Base::AttackLevel
               : segment == SustainSegment                        ? (int) Base::Sustain
                                                                  : -1;
    default:
        return -1;
    }
}

juce::String FlexAhdsrGraph::getParameterText (int segment, int mode, const float* values)
{
    // Indexed by parameter number, so the order has to follow the envelope's parameter order.
    static const char* const names[] = {
        "Attack Time", "Hold Time",    "Decay Time",   "Sustain Level", "Release Time",
        "Mode",        "Attack Level", "Attack Curve", "Decay Curve",   "Release Curve"
    };

    const int p = getParameterIndex (segment, mode);

    if (p == -1 || values == nullptr)
        return {};

    // Times are held in milliseconds, while levels and curves run from 0 to 1 and are shown as
    // percentages.
    const auto converter = ValueToTextConverter::createForMode (mode == TimeDrag ? "Time" : "NormalizedPercentage");
    return juce::String (names[p]) + ": " + converter.getTextForValue ((double) values[p]);
}

//==============================================================================
void FlexAhdsrGraph::refresh()
{
    // The drawing keeps a margin of 10 pixels on each side.
    const float W = (float) juce::jmax (0, getWidth() - 20), H = (float) juce::jmax (0, getHeight() - 20);

    // Without room or a matching envelope the previous shape stays as it is.
    if (W == 0.0f || H == 0.0f || getEnvelope (rb.get()) == nullptr)
        return;

    const auto& read = rb->getReadBuffer();

    for (int i = 0; i < Base::numDisplayValues; ++i)
        parameters[i] = sane (read.getSample (0, i));

    const float attackLevel = parameters[Base::AttackLevel], sustainLevel = parameters[Base::Sustain];
    const float fA = getWidthFraction (parameters[Base::Attack]), fH = getWidthFraction (parameters[Base::Hold]),
                fD = getWidthFraction (parameters[Base::Decay]), fR = getWidthFraction (parameters[Base::Release]);

    // Areas, cut from the left off what remains of the width.
    std::vector<juce::Rectangle<float>> areas ((size_t) numSegments);
    float x = 10.0f, remaining = W;

    // Cuts the next strip and moves x on, so the calls must follow the order of the segments. A
    // strip never exceeds what remains: with W = 480 a fraction of 0.1 takes 48 pixels, from x =
    // 10 to 58.
    auto cut = [&] (float fraction, float y, float height)
    {
        const float w = juce::jmax (0.0f, juce::jmin (remaining, fraction * W));
        const juce::Rectangle<float> r (x, y, w, height);
        x += w;
        remaining -= w;
        return r;
    };

    // The first three areas stand on the floor and are as high as the attack level: H = 180 and a
    // level of 0.5 give a height of 90, starting at y = 100.
    const float a = juce::jlimit (0.0f, H, attackLevel * H);
    areas[AttackSegment] = cut (fA, H + 10.0f - a, a);
    areas[HoldSegment] = cut (fH, H + 10.0f - a, a);
    areas[DecaySegment] = cut (fD, H + 10.0f - a, a);

    const float timeSum = fA + fH + fD;

    // When the timed segments use up this space, the sustain area remains an empty rectangle,
    // which excludes it from hits, drawing and the position marker.
    if (timeSum < sustainEnd)
        areas[SustainSegment] = cut (sustainEnd - timeSum, 10.0f, H);

    areas[ReleaseSegment] = cut (fR, 10.0f, H);

    // Hit areas reach into the margins, so segments at the edge are easier to grab and an attack
    // or decay of zero width can still be dragged longer. The widened decay overlaps its right
    // neighbour, and mouseMove gives the overlap to the decay because it takes the first match.
    auto hits = areas;
    hits[AttackSegment] = hits[AttackSegment].withLeft (hits[AttackSegment].getX() - 10.0f);
    hits[DecaySegment].setWidth (hits[DecaySegment].getWidth() + 10.0f);
    hits[SustainSegment].setHeight (hits[SustainSegment].getHeight() + 10.0f);
    hits[ReleaseSegment].setWidth (hits[ReleaseSegment].getWidth() + 10.0f);

    // The shape in unit coordinates (y downwards), scaled to the graph at the end.
    const float lA = 1.0f - attackLevel, lS = 1.0f - sustainLevel;
    const float cA = parameters[Base::AttackCurve], cD = parameters[Base::DecayCurve],
                cR = parameters[Base::ReleaseCurve];

    const float ax = fA, hx = ax + fH, dx = hx + fD;
    const bool hasSustain = dx < sustainEnd;
    // Without a sustain the release follows the decay directly, as the areas do.
    const float rx = hasSustain ? sustainEnd : dx;
    const float ex = juce::jmin (1.0f, rx + fR);

    // A curve value of 0.5 puts each control point midway between the segment's ends, which makes
    // a straight line. For the attack, 0 rises early and 1 rises late; for decay and release, 0
    // falls early and 1 falls late.
    const juce::Point<float> attackControl (cA * ax, (1.0f - cA) * lA + cA);
    const juce::Point<float> decayControl (cD * dx + (1.0f - cD) * hx, lS * (1.0f - cD) + cD * lA);
    const juce::Point<float> releaseControl (cR * ex + (1.0f - cR) * rx, cR * lS + (1.0f - cR));

    juce::Path full;
    // A lone corner point that draws nothing. With the curve's start at (0, 1) it makes the bounds
    // the whole unit square; otherwise scaleToFit would stretch a low envelope to full height.
    full.startNewSubPath (1.0f, 0.0f);
    full.startNewSubPath (0.0f, 1.0f);
    full.quadraticTo (attackControl, { ax, lA });
    full.lineTo (hx, lA);
    full.quadraticTo (decayControl, { dx, lS });

    if (hasSustain)
        full.lineTo (sustainEnd, lS);

    full.quadraticTo (releaseControl, { ex, 1.0f });
    full.lineTo (1.0f, 1.0f);

    std::vector<juce::Path> paths ((size_t) numSegments);

    for (int i = AttackSegment; i < numSegments; ++i)
    {
        // A segment without an area has no path: scaled to fill the graph it would cover it.
        if (!hasSize (areas[(size_t) i]) || (i == SustainSegment && !hasSustain))
            continue;

        auto& p = paths[(size_t) i];

        // The corners make every segment's path map onto the graph as the full path does.
        p.startNewSubPath (0.0f, 0.0f);
        p.startNewSubPath (1.0f, 1.0f);

        // A segment stands on the floor (y = 1): up at its start, across to its end, down again;
        // the attack starts on the floor and the release ends there.
        const auto segment = [&p, i] (juce::Point<float> from, juce::Point<float> to, const juce::Point<float>* control)
        {
            p.startNewSubPath (from.x, 1.0f);

            if (i != AttackSegment)
                p.lineTo (from);

            if (control != nullptr)
                p.quadraticTo (*control, to);
            else
                p.lineTo (to);

            if (i != ReleaseSegment)
                p.lineTo (to.x, 1.0f);
        };

        switch (i)
        {
        case AttackSegment:
            segment ({ 0.0f, 1.0f }, { ax, lA }, &attackControl);
            break;
        case HoldSegment:
            segment ({ ax, lA }, { hx, lA }, nullptr);
            break;
        case DecaySegment:
            segment ({ hx, lA }, { dx, lS }, &decayControl);
            break;
        case SustainSegment:
            segment ({ dx, lS }, { sustainEnd, lS }, nullptr);
            break;
        case ReleaseSegment:
            segment ({ rx, lS }, { ex, 1.0f }, &releaseControl);
            break;
        default:
            break;
        }

        // Closes along the floor, so the segment can be filled.
        p.closeSubPath();
    }

    // The curve has to be in pixels before the handles are placed on it below.
    full.scaleToFit (10.0f, 10.0f, W, H, false);

    for (auto& p : paths)
        if (hasSize (p.getBounds()))
            p.scaleToFit (10.0f, 10.0f, W, H, false);

    std::vector<juce::Point<float>> points ((size_t) numSegments);

    for (int i = 0; i < numSegments; ++i)
    {
        const auto& r = areas[(size_t) i];

        // Hold and sustain are straight and have no curve to edit, and below 12 pixels of width a
        // handle would crowd the segment.
        if (!hasSize (r) || i == HoldSegment || i == SustainSegment || r.getWidth() < 12.0f)
            continue;

        const float cx = r.getCentreX(), cy = PathHelpers::getYAtX (full, cx);

        // A failed lookup gives -1. The point then stays at the origin, which mouseMove and paint
        // take to mean that there is no handle.
        if (cy != -1.0f)
            points[(size_t) i] = { cx, cy };
    }

    // Read before the hit areas are moved away below. The sustain hit area was extended only
    // downwards, so its right edge is still that of the segment.
    sustainEndX = hits[SustainSegment].getRight();
    // A sustain level of 0.7 with H = 180 gives 0.3 * 180 + 10 = 64.
    sustainY = (1.0f - sustainLevel) * H + 10.0f;
    segmentAreas = std::move (areas);
    hitAreas = std::move (hits);
    segmentPaths = std::move (paths);
    curvePoints = std::move (points);
    fullPath = std::move (full);
    repaint();
}

// Takes display positions itself and passes the other events to the base class.
void FlexAhdsrGraph::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value)
{
    if (t != ComplexDataUIUpdaterBase::EventType::DisplayPositionChanged)
    {
        RingBufferComponentBase::onComplexDataEvent (t, value);
        return;
    }

    const double v = (double) value;
    // Checked before the cast, because converting NaN or a value out of range to int is undefined.
    const bool valid = std::isfinite (v) && v >= 0.0 && v < (double) numSegments + 1.0;
    // The whole part is the segment and the fraction the progress through it: 3.25 means a quarter
    // of the way through segment 3. An invalid value gives -1, which hides the marker.
    currentState = valid ? (int) v : -1;
    stateProgress = valid ? (float) std::fmod (v, 1.0) : 0.0f;

    // The repaint runs later on the message thread, and the graph may have been deleted by then;
    // the safe pointer is null in that case.
    juce::Component::SafePointer<FlexAhdsrGraph> safe (this);
    juce::MessageManager::callAsync (
        [safe]
        {
            if (auto* g = safe.getComponent())
                g->repaint();
        });
}

void FlexAhdsrGraph::resized()
{
    refresh();
}

// Gives the marker's place on the curve, or nothing when there is no shape, the state is no
// segment or the segment has no area.
std::optional<juce::Point<float>> FlexAhdsrGraph::getPositionPoint() const
{
    if (!hasShape() || !juce::isPositiveAndBelow (currentState, (int) numSegments))
        return std::nullopt;

    const auto& area = segmentAreas[(size_t) currentState];

    if (!hasSize (area))
        return std::nullopt;

    // Sustain lasts for no fixed time, so the marker waits at its right end.
    if (currentState == SustainSegment)
        return juce::Point<float> (sustainEndX, sustainY);

    // An area starting at 58 and 96 pixels wide gives x = 82 at a progress of 0.25.
    const float x = area.getX() + area.getWidth() * stateProgress;
    return juce::Point<float> (x, PathHelpers::getYAtX (segmentPaths[(size_t) currentState], x));
}

//==============================================================================
void FlexAhdsrGraph::mouseMove (const juce::MouseEvent& e)
{
    const int oldSegment = hoveredSegment, oldMode = dragMode;
    const auto pos = e.position;
    hoveredSegment = StartSegment;
    dragMode = NoDrag;

    for (size_t i = 0; i < hitAreas.size(); ++i)
    {
        const auto& r = hitAreas[i];

        // Left and top edges belong to the area, right and bottom ones don't, so a point on a
        // shared border falls into one segment only.
        if (!hasSize (r) || !(r.getX() <= pos.x && pos.x < r.getRight() && r.getY() <= pos.y && pos.y < r.getBottom()))
            continue;

        const int segment = (int) i;
        const auto point = curvePoints[i];
        hoveredSegment = segment;

        // The handle comes first, within 20 pixels, as it lies inside an area that would otherwise
        // start a time drag.
        if (!point.isOrigin() && pos.getDistanceFrom (point) < 20.0f)
            dragMode = CurveDrag;
        else if (segment == DecaySegment || segment == ReleaseSegment)
            dragMode = TimeDrag;
        else if (segment != SustainSegment && (pos.y - r.getY()) / r.getHeight() > 0.2f)
            dragMode = TimeDrag;
        else
            dragMode = LevelDrag;

        break;
    }

    // The dragging hand's image is not used: its decoder misreads the embedded picture.
    switch (dragMode)
    {
    case CurveDrag:
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        break;
    case TimeDrag:
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        break;
    case LevelDrag:
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        break;
    default:
        setMouseCursor (juce::MouseCursor::NormalCursor);
        break;
    }

    // Mouse moves are frequent, so only a change of segment or mode causes a repaint.
    if (oldSegment != hoveredSegment || oldMode != dragMode)
        repaint();
}

void FlexAhdsrGraph::mouseExit (const juce::MouseEvent&)
{
    hoveredSegment = StartSegment;
    dragMode = NoDrag;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void FlexAhdsrGraph::mouseDown (const juce::MouseEvent&)
{
    const int p = getParameterIndex (hoveredSegment, dragMode);

    if (p == -1)
        return;

    // Times are stored as their fifth root, so the drag works on a 0 to 1 scale for every
    // parameter.
    dragStartValue = dragMode == TimeDrag ? normaliseTime (parameters[p]) : parameters[p];
}

// Works from the value at the press plus the whole distance dragged, so rounding doesn't build up
// and a refresh in between doesn't disturb the drag.
void FlexAhdsrGraph::mouseDrag (const juce::MouseEvent& e)
{
    const int p = getParameterIndex (hoveredSegment, dragMode);
    // Fetched anew on each move, as the buffer or its writer may have changed since the press.
    auto* envelope = getEnvelope (rb.get());

    if (p == -1 || envelope == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    float delta;

    if (dragMode == TimeDrag)
    {
        // At a width of 500, moving 125 pixels changes the normalised time by 0.2.
        delta = (float) juce::roundToInt (e.getDistanceFromDragStartX()) * 0.8f / (float) getWidth();
    }
    else
    {
        // Screen y grows downwards, so the sign is turned to make an upward drag raise the value.
        delta = -(float) juce::roundToInt (e.getDistanceFromDragStartY()) / (float) getHeight();

        if (dragMode == CurveDrag && hoveredSegment == AttackSegment)
            delta = -delta;
    }

    double v = juce::jlimit (0.0, 1.0, (double) dragStartValue + (double) delta);

    if (dragMode == TimeDrag)
        v = std::pow (v, 5.0) * (double) maxTimeMs;

    // The graph's own values stay as they are here; refresh reads the new one from the buffer.
    envelope->setParameterFromGraph (p, v);
}

//==============================================================================
FlexAhdsrGraph::LookAndFeelMethods* FlexAhdsrGraph::getFlexDrawingMethods()
{
    if (auto* m = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        return m;

    return dynamic_cast<LookAndFeelMethods*> (getSpecialLookAndFeel());
}

void FlexAhdsrGraph::paint (juce::Graphics& g)
{
    auto* methods = getFlexDrawingMethods();

    if (methods == nullptr)
        return;

    // The order sets the layers: segment tints and the position trail lie under the curve, handles
    // and text above it.
    methods->drawFlexAhdsrBackground (g, *this);

    for (size_t i = 0; i < segmentPaths.size(); ++i)
        if (hasSize (segmentPaths[i].getBounds()))
            methods->drawFlexAhdsrSegment (g, *this, (int) i, segmentPaths[i], (int) i == hoveredSegment,
                                           (int) i == currentState);

    if (auto point = getPositionPoint())
        methods->drawFlexAhdsrPosition (g, *this, currentState, *point);

    methods->drawFlexAhdsrFullPath (g, *this);

    const bool down = isMouseButtonDown() && isMouseOverOrDragging();

    for (size_t i = 0; i < curvePoints.size(); ++i)
        if (!curvePoints[i].isOrigin())
            methods->drawFlexAhdsrCurvePoint (g, *this, (int) i, curvePoints[i],
                                              dragMode == CurveDrag && (int) i == hoveredSegment, down);

    methods->drawFlexAhdsrText (g, *this, getParameterText (hoveredSegment, dragMode, parameters));
}

} // namespace vezu
