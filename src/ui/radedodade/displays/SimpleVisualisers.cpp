/*
 * Draws small curves that show what a node's current parameter values do. On each timer tick the
 * base class empties three paths, lets the subclass refill them through rebuildPath(), scales them
 * to the component and repaints; paint() only draws the stored result. Subclasses therefore work
 * in whatever units suit them, with y pointing down. Values come from the node whose box encloses
 * the component, so they fall back to defaults until it has been added there. The dynamics editor
 * wraps such a curve and adds a level meter fed from a ring buffer.
 */
#include "ui/radedodade/displays/SimpleVisualisers.h"

#include "radedodade/core/NodeBase.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/nodes/dynamics/DynamicsNodes.h"
#include "radedodade/nodes/fx/FxNodes.h"
#include "radedodade/nodes/math/Map.h"
#include "runtime/math/RangeSkew.h"
#include "ui/radedodade/NodeComponent.h"

#include <cmath>

namespace radedodade
{

namespace
{

constexpr int curveSize = 100;

// Infinities, NaN and subnormal values become 0, so that none of them reaches a path and spoils
// its bounds.
float normalOrZero (float v) noexcept
{
    return std::isnormal (v) ? v : 0.0f;
}

// Exactly one period: index 100 would equal index 0, which lets callers wrap around with a modulo
// and get no seam.
void fillSine (float* v)
{
    for (int i = 0; i < curveSize; ++i)
        v[i] = (float) std::sin (i * juce::MathConstants<double>::twoPi / curveSize);
}

/** One device pixel in the component's coordinates. */
float physicalPixelOf (const juce::Component& c)
{
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (&c);
    // A scale of 1.5 gives 0.67 units and a scale of 2 gives 1 unit, both whole numbers of device
    // pixels. A scale below 1 floors to 0 and takes the fallback of 1.
    const auto w = scale > 0.0f ? std::floor (scale) / scale : 0.0f;
    return w > 0.0f ? w : 1.0f;
}

} // namespace

simple_visualiser::simple_visualiser (vezu::PooledUIUpdater* updater) : RadedodadeExtraComponent (nullptr, updater)
{
    setSize (100, 60);
}

// Looked up on every call, since the parent is not known at construction; null while outside a
// node box.
NodeBase* simple_visualiser::getNode() const
{
    if (auto* nc = findParentComponentOfClass<NodeComponent>())
        return nc->getNode();

    return nullptr;
}

double simple_visualiser::getParameterValue (int index) const
{
    if (auto* n = getNode())
        if (auto* p = n->getParameterFromIndex (index))
            return p->getValue();

    return 0.0;
}

ParameterRange simple_visualiser::getParameterRange (int index) const
{
    if (auto* n = getNode())
        if (auto* p = n->getParameterFromIndex (index))
            return readRangeFromTree (p->getTreeData());

    return ParameterRange (0.0, 1.0);
}

// A fully transparent node colour counts as not set and gives the default.
juce::Colour simple_visualiser::getNodeColour() const
{
    if (auto* n = getNode())
        if (const auto c = n->getColour(); c.getAlpha() != 0)
            return c;

    return juce::Colour (defaultColour);
}

// Uses the index as x and flips y, so that larger values are higher on screen. Reads values[0]
// unconditionally, so at least one value is required.
void simple_visualiser::addValueCurve (juce::Path& p, const float* values, int numValues)
{
    p.startNewSubPath (0.0f, 1.0f - values[0]);

    for (int i = 1; i < numValues; ++i)
        p.lineTo ((float) i, 1.0f - values[i]);
}

void simple_visualiser::timerCallback()
{
    // All three are emptied first because rebuildPath() may append to the dash and grid paths as
    // well as to the one it is handed.
    dashPath.clear();
    gridPath.clear();
    original.clear();

    rebuildPath (original);

    const auto area = getLocalBounds().reduced (4).toFloat();

    // Each path fills the area on its own; displays share a frame through invisible corners.
    for (auto* p : { &dashPath, &gridPath, &original })
    {
        const auto b = p->getBounds();

        // A path without width or height has no scale factor, and fitting it would divide by zero.
        if (b.getWidth() > 0.0f && b.getHeight() > 0.0f)
            p->scaleToFit (area.getX(), area.getY(), juce::jmax (0.0f, area.getWidth()),
                           juce::jmax (0.0f, area.getHeight()), false);
    }

    if (!dashPath.isEmpty())
    {
        const float dashes[] = { 2.0f, 2.0f };
        // Done after scaling, so the dashes stay 2 pixels long whatever units the path was built
        // in. The result is an outline, which is why paint() fills it instead of stroking it.
        juce::PathStrokeType (1.5f).createDashedStroke (dashPath, dashPath, dashes, 2);
    }

    repaint();
}

void simple_visualiser::paint (juce::Graphics& g)
{
    if (drawBackground)
    {
        g.setColour (juce::Colour (0xFF262626));
        g.fillRect (getLocalBounds());
        g.setColour (juce::Colour (0xFF060609));
        g.drawRect (getLocalBounds(), 1);
    }

    if (!gridPath.isEmpty())
    {
        g.setColour (juce::Colour (0x80000000));
        g.strokePath (gridPath, juce::PathStrokeType (physicalPixelOf (*this)));
    }

    g.setColour (getNodeColour());

    if (!dashPath.isEmpty())
        g.fillPath (dashPath);

    g.strokePath (original, juce::PathStrokeType (thickness));
}

//==============================================================================
namespace fx
{

void bitcrush_editor::rebuildPath (juce::Path& p)
{
    float v[curveSize];

    // The ramp starts at -50: the staircase is drawn far off zero, where every step shows.
    for (int i = 0; i < curveSize; ++i)
        v[i] = (float) i / 100.0f - 50.0f;

    const auto depth = (float) getParameterValue (0) / 2.5f;
    bitcrush<1>::quantise (v, curveSize, depth, getParameterValue (1) != 0.0);

    for (auto& x : v)
        x = normalOrZero (x);

    // The offset of -50 vanishes on screen, as the path is later fitted to its own bounds.
    addValueCurve (p, v, curveSize);
}

void sampleandhold_editor::rebuildPath (juce::Path& p)
{
    // Without this the value would read as 0 and a plain sine would be drawn for a missing node.
    if (getNode() == nullptr)
        return;

    float v[curveSize];
    fillSine (v);

    // A value of 30 gives 3: points 0 to 2 show the initial 0, point 3 is taken and held through
    // point 6, and point 7 is the next one taken. A new value thus comes every holdLength + 1
    // points, and a length of 0 leaves the sine unchanged.
    const auto holdLength = (int) (getParameterValue (0) / 10.0);
    int counter = 0;
    float held = 0.0f;

    for (auto& x : v)
    {
        if (counter < holdLength)
            ++counter;
        else
        {
            counter = 0;
            held = x;
        }

        x = held;
    }

    addValueCurve (p, v, curveSize);
}

void phase_delay_editor::rebuildPath (juce::Path& p)
{
    float v[curveSize];
    fillSine (v);

    // 500 Hz in the middle of 20 ... 20000 Hz.
    const auto skew = vezu::RangeSkew::fromMiddle (20.0, 20000.0, 500.0);
    // The clamp keeps the base of the power from going negative, which would give NaN for a
    // fractional exponent.
    const auto e = std::pow (juce::jlimit (0.0, 1.0, (getParameterValue (0) - 20.0) / 19980.0), skew);

    // The unshifted sine is the dashed reference for the shifted one.
    addValueCurve (dashPath, v, curveSize);

    // Halves to the even neighbour (the default rounding mode).
    const auto o = (int) std::nearbyint (e * 49.0);

    // At 500 Hz e is 0.5, so 24.5 rounds to 24 and the curve starts at v[74], wrapping to v[0] at
    // k = 26. As o stays within 0 to 49, this first index is at most 99 and needs no modulo.
    p.startNewSubPath (0.0f, 1.0f - v[o + 50]);

    for (int k = 1; k < curveSize; ++k)
        p.lineTo ((float) k, 1.0f - v[(o + k + 50) % curveSize]);
}

void reverb_editor::rebuildPath (juce::Path& p)
{
    // These two empty sub-paths pin the bounds to at least the unit square; otherwise fitting
    // would stretch the rings to full size and hide the effect of width and size.
    p.startNewSubPath (0.0f, 0.0f);
    p.startNewSubPath (1.0f, 1.0f);

    const auto damping = getParameterValue (0);
    const auto width = getParameterValue (1);
    const auto size = getParameterValue (2);

    for (int i = 0; i < 8; ++i)
    {
        // Ring 4 has f = 0.5 at damping 0 and 0.25 at damping 1, so more damping draws the rings
        // towards the centre. A width of 0.5 with a size of 1 makes them as wide as high.
        const auto f = std::pow (i * 0.125, damping + 1.0);
        const auto w = (float) (2.0 * f * width);
        const auto h = (float) (f * size);
        p.addEllipse (0.5f - w * 0.5f, 0.5f - h * 0.5f, w, h);
    }
}

} // namespace fx

//==============================================================================
namespace math
{

map_editor::map_editor (vezu::PooledUIUpdater* u) : simple_visualiser (u)
{
    setSize (256, 100);
}

void map_editor::rebuildPath (juce::Path& p)
{
    float n[4];

    // Each value is normalised by its own parameter's range, so input and output can use different
    // units and still share the square.
    for (int i = 0; i < 4; ++i)
        n[i] = (float) getParameterRange (i).convertTo0to1 (getParameterValue (i), false);

    const auto inStart = n[0], inEnd = n[1], outStart = n[2], outEnd = n[3];

    // Both paths need the corners because each is scaled separately; without them the dashed line
    // would not align with the solid ones.
    for (auto* path : { &p, &dashPath })
    {
        path->startNewSubPath (0.0f, 0.0f);
        path->startNewSubPath (1.0f, 1.0f);
    }

    p.startNewSubPath (0.0f, 1.0f - inStart);
    p.lineTo (1.0f, 1.0f - outStart);
    p.startNewSubPath (0.0f, 1.0f - inEnd);
    p.lineTo (1.0f, 1.0f - outEnd);

    // Joins the midpoints: inputs at 0.2 and 0.6 put the left end at 0.4, which is y = 0.6.
    dashPath.startNewSubPath (0.0f, 1.0f - (inStart + inEnd) * 0.5f);
    dashPath.lineTo (1.0f, 1.0f - (outStart + outEnd) * 0.5f);
}

} // namespace math

//==============================================================================
namespace dynamics
{

void updown_editor::viz::rebuildPath (juce::Path& p)
{
    thickness = 2.0f;

    // Thresholds at or below -100 dB become a gain of 0; -6 dB becomes about 0.5.
    const auto lowThreshold = juce::Decibels::decibelsToGain ((float) getParameterValue (0), -100.0f);
    const auto lowRatio = juce::jlimit (0.2f, 100.0f, (float) getParameterValue (1));
    const auto highThreshold = juce::Decibels::decibelsToGain ((float) getParameterValue (2), -100.0f);
    const auto highRatio = juce::jlimit (0.2f, 100.0f, (float) getParameterValue (3));
    const auto knee = juce::jlimit (0.0f, 0.5f, (float) getParameterValue (4));

    float v[curveSize];

    for (int i = 0; i < curveSize; ++i)
        v[i] = (float) i / 100.0f;

    // The static curve: the level the processor settles at for each input level. Running the
    // ramp through a processor would draw its envelope's lag (attack, release and the RMS
    // window) instead of the transfer curve; the detection mode does not change the curve.
    updown_comp::computeCurve (v, curveSize, lowThreshold, lowRatio, highThreshold, highRatio, knee);

    // Keeps the curve inside the 0 to 1 frame that the grid and diagonal also fill, so all three
    // line up after separate scaling.
    for (auto& x : v)
        x = juce::jlimit (0.0f, 1.0f, normalOrZero (x));

    p.startNewSubPath (0.0f, 0.0f);
    p.startNewSubPath (1.0f, 1.0f);
    addValueCurve (p, v, curveSize);

    for (auto x : { 0.25f, 0.5f, 0.75f })
    {
        gridPath.startNewSubPath (x, 0.0f);
        gridPath.lineTo (x, 1.0f);
        gridPath.startNewSubPath (0.0f, x);
        gridPath.lineTo (1.0f, x);
    }

    // The diagonal where output equals input, for comparison with the curve.
    dashPath.startNewSubPath (0.0f, 1.0f);
    dashPath.lineTo (1.0f, 0.0f);
}

updown_editor::updown_editor (data::pimpl::dynamic_base* slot, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (slot, updater), curve (updater), dragSource (updater)
{
    addAndMakeVisible (curve);
    addAndMakeVisible (dragSource);
    setSize (358, 330);
}

void updown_editor::timerCallback()
{
    if (auto* slot = getObject())
    {
        if (auto* rb = dynamic_cast<vezu::SimpleRingBuffer*> (slot->getLinkedData()))
        {
            // Only tries the lock, so the message thread never waits for it here; a failed attempt
            // keeps the last meter value and skips this repaint.
            vezu::SimpleReadWriteLock::ScopedTryReadLock sl (rb->getDataLock());

            // A resize is under way: the buffer may be half laid out.
            if (!sl.holdsLock())
                return;

            auto& b = rb->getWriteBuffer();
            float level = 0.0f;

            if (b.getNumChannels() > 0)
                level = b.getMagnitude (0, 0, juce::jmin (meterLength, b.getNumSamples()));

            level = juce::jlimit (0.0f, 1.0f, level);

            // Rises at once and falls by 3 percent per tick: from 0.5 to 0.485, and to about half
            // after 23 ticks.
            if (std::abs (level) > std::abs (meterValue))
                meterValue = level;
            else
                meterValue *= 0.97f;
        }
    }

    repaint();
}

void updown_editor::resized()
{
    auto area = getLocalBounds();
    dragSource.setBounds (area.removeFromBottom (juce::jmin (area.getHeight(), 28)));

    // Leaves 28 pixels for the drag source and 10 above and below the curve. At 358 by 330 the
    // side is 282 and the curve starts at x = 38, which leaves room on the right for the meter.
    const auto side = juce::jmax (0, getHeight() - 28 - 20);
    curve.setBounds ((getWidth() - side) / 2, 10, side, side);
}

void updown_editor::paint (juce::Graphics& g)
{
    const auto c = curve.getBounds();
    // Lies beside the curve because children paint over their parent and would cover it.
    const juce::Rectangle<int> bar (c.getRight() + 2, c.getY(), juce::jmin (18, c.getWidth()), c.getHeight());

    g.setColour (juce::Colours::black);
    g.fillRect (bar);
    g.setColour (juce::Colours::white);
    g.fillRect (bar.withHeight (juce::roundToInt (meterValue * (float) bar.getHeight())));
}

} // namespace dynamics

// Must run before a node asks for its display through one of these factories; each call builds a
// new component.
void registerSimpleVisualisers()
{
    fx::displays::bitcrushFactory = [] (vezu::PooledUIUpdater* u) -> juce::Component*
    { return new fx::bitcrush_editor (u); };
    fx::displays::sampleAndHoldFactory = [] (vezu::PooledUIUpdater* u) -> juce::Component*
    { return new fx::sampleandhold_editor (u); };
    fx::displays::phaseDelayFactory = [] (vezu::PooledUIUpdater* u) -> juce::Component*
    { return new fx::phase_delay_editor (u); };
    fx::displays::reverbFactory = [] (vezu::PooledUIUpdater* u) -> juce::Component*
    { return new fx::reverb_editor (u); };
    math::map::displayFactory = [] (vezu::PooledUIUpdater* u) -> juce::Component* { return new math::map_editor (u); };
    dynamics::updown_comp::editorFactory = [] (data::pimpl::dynamic_base* s,
                                               vezu::PooledUIUpdater* u) -> juce::Component*
    { return new dynamics::updown_editor (s, u); };
}

} // namespace radedodade
