/*
 * Builds the inline editors of the smoother, crossfader, MIDI and clone nodes, which pair a mode
 * selector with a drag source or output list and a small live display. registerModeNodeEditors()
 * installs the create functions, and these build an editor even when the node is of another type,
 * so the editors have to cope with a null object. Live values are polled on timer ticks. The
 * crossfader and MIDI editors reach their node in the constructor and fill the mode box there; the
 * smoother and clone editors must wait until they sit inside a node's box.
 */
#include "ui/radedodade/displays/ModeNodeEditors.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/control/FaderCurves.h"
#include "ui/radedodade/NodeComponent.h"

#include <cmath>
#include <vector>

namespace radedodade
{

namespace
{
// Null until the component has been placed inside a NodeComponent, so callers have to check the
// result.
NodeComponent* modeEditorNodeBox (const juce::Component& c)
{
    return c.findParentComponentOfClass<NodeComponent>();
}

/** The node box's colour, the fallback when the node has none (exactly transparent black). */
juce::Colour modeEditorNodeColour (const NodeComponent& nc, juce::Colour fallback)
{
    const auto colour = nc.getNode() != nullptr ? nc.getNode()->getColour() : juce::Colour();
    return colour == juce::Colour() ? fallback : colour;
}

/** Rounds lines to the device's pixels: the clone graph's grid stays crisp at any zoom. */
struct PixelSnapper
{
    // Collects the zoom of the component and its parents: each transform contributes the mean of
    // its two diagonal factors, so two nested zooms of 1.5 and 2 give a scale of 3. The object
    // keeps a reference to the component and is meant to live for one paint call.
    PixelSnapper (const juce::Component& c, const juce::Graphics& g)
        : component (c), top (c.getTopLevelComponent()), physical (g.getInternalContext().getPhysicalPixelScaleFactor())
    {
        for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        {
            if (p->isTransformed())
            {
                const auto t = p->getTransform();
                scale *= (std::abs (t.mat00) + std::abs (t.mat11)) * 0.5f;
            }
        }

        // snap() and the thickness both divide by this factor.
        if (physical <= 0.0f)
            physical = 1.0f;

        // The line thickness is a whole number of device pixels in logical units. A factor of 1.5
        // gives 1 / 1.5, about 0.67, which is one device pixel; a factor of 2 gives 1.0, which is
        // two. Below 1 the floor is 0, and the thickness falls back to 1.
        const float pixels = std::floor (physical) / physical;
        thickness = pixels > 0.0f ? pixels : 1.0f;
    }

    // Rounds in the top-level component's coordinates, because the component's own origin may lie
    // between two pixels. With scale 1 and a factor of 2 the step is 0.5, so 10.3 in those
    // coordinates becomes 10.5 before it is converted back.
    juce::Point<float> snap (juce::Point<float> p) const
    {
        const float step = scale / physical;

        if (step <= 0.0f || top == nullptr)
            return p;

        auto q = top->getLocalPoint (&component, p);
        q = { std::round (q.x / step) * step, std::round (q.y / step) * step };
        return component.getLocalPoint (top, q);
    }

    // A filled rectangle is used instead of a stroked line: a stroke is centred on its coordinate
    // and would spread over neighbouring pixels after the snapping.
    void fillHorizontal (juce::Graphics& g, float x1, float x2, float y) const
    {
        const auto a = snap ({ x1, y }), b = snap ({ x2, y });
        g.fillRect (juce::Rectangle<float> (a.x, a.y, b.x - a.x, thickness));
    }

    void fillVertical (juce::Graphics& g, float x, float y1, float y2) const
    {
        const auto a = snap ({ x, y1 }), b = snap ({ x, y2 });
        g.fillRect (juce::Rectangle<float> (a.x, a.y, thickness, b.y - a.y));
    }

    const juce::Component& component;
    const juce::Component* top;
    float physical;
    float scale = 1.0f;
    float thickness = 1.0f;
};
} // namespace

// Has to run before the node editors are built, since it fills the static hooks through which they
// are created.
void registerModeNodeEditors()
{
    using namespace control;
    control::pimpl::editor_factory<smoothed_parameter_base, mothernode>::function =
        smoothers::dynamic_base::editor::createExtraComponent;
    control::pimpl::editor_factory<xfader_node, mothernode>::function = faders::dynamic::editor::createExtraComponent;
    control::pimpl::editor_factory<midi<midi_logic::dynamic>, mothernode>::function =
        midi_logic::dynamic::editor::createExtraComponent;
    // This factory is keyed by the node type alone, so its create function receives a clone_cable
    // directly and needs no cast.
    control::pimpl::editor_factory<clone_cable>::function = duplilogic::dynamic::editor::createExtraComponent;
}

//==============================================================================
VuMeterWithModValue::VuMeterWithModValue (vezu::PooledUIUpdater* updater)
    : VuMeter (0.0f, 0.0f, MonoHorizontal), SimpleTimer (updater, updater != nullptr)
{
    VuMeter::setColour (backgroundColour, juce::Colour (0xff333333));
    VuMeter::setColour (outlineColour, juce::Colour (0x45ffffff));
    VuMeter::setColour (ledColour, juce::Colour (0xff808080));
}

// The ticks end here, before the VuMeter part that timerCallback() draws with is destroyed.
VuMeterWithModValue::~VuMeterWithModValue()
{
    stop();
    detachFromUpdater();
}

void VuMeterWithModValue::timerCallback()
{
    // source is null until the owner sets it. takeChange() lets only new values through, and the
    // second peak stays 0 because the meter is mono.
    if (source != nullptr && source->takeChange())
        setPeak (source->lastValue.get(), 0.0f);
}

//==============================================================================
smoothers::dynamic_base::editor::editor (smoothers::dynamic_base* smoother, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (smoother, updater), dragger (updater), modeSelector ("Linear Ramp", PropertyIds::Mode),
      lampColour (0)
{
    addAndMakeVisible (modeSelector);
    addAndMakeVisible (dragger);
    setSize (200, 58);
}

// If the cast fails, the editor gets a null smoother; its timerCallback() then returns at once and
// the lamp stays transparent.
juce::Component* smoothers::dynamic_base::editor::createExtraComponent (mothernode* node,
                                                                        vezu::PooledUIUpdater* updater)
{
    auto* s = dynamic_cast<control::smoothed_parameter_base*> (node);
    return new editor (s != nullptr ? s->getSmootherObject() : nullptr, updater);
}

void smoothers::dynamic_base::editor::timerCallback()
{
    auto* s = getObject();

    if (s == nullptr)
        return;

    // Reads and clears the flag in one step, so a change that arrives in between is not lost. The
    // lamp is lit for one tick after a change and goes idle on the next tick without one.
    lampColour = juce::Colour (s->valueChanged.exchange (0) != 0 ? activeColour : idleColour);
    repaint();
    bindModes();
}

// Not left to the ticks alone: an instance without an open window pauses them, and a graph
// opened then would show an empty box.
void smoothers::dynamic_base::editor::parentHierarchyChanged()
{
    bindModes();
}

// Before the editor is placed there is no source node, and nothing happens. Afterwards this runs
// on each tick, so initModes() is called repeatedly with the same node and must bear that.
void smoothers::dynamic_base::editor::bindModes()
{
    if (auto* n = dragger.getSourceNodeFromParent())
        modeSelector.initModes (smoothers::getModes(), n);
}

void smoothers::dynamic_base::editor::resized()
{
    auto b = getLocalBounds();
    modeSelector.setBounds (b.removeFromTop (juce::jmin (24, b.getHeight())));
    b.removeFromTop (juce::jmin (10, b.getHeight()));
    dragger.setBounds (b);
}

// Repeats the layout's arithmetic to find a square at the right end of the dragger's strip. At 200
// by 58, s is 24, gap 10 and r 24, which gives (181, 39) with 14 by 14. A change to resized() has
// to be made here as well.
juce::Rectangle<float> smoothers::dynamic_base::editor::getLampArea() const
{
    const int W = getWidth(), H = getHeight();
    const int s = juce::jmin (modeSelector.getHeight(), H);
    const int gap = juce::jmin (10, H - s);
    const int r = H - s - gap;
    const int q = juce::jmin (W, r);
    return juce::Rectangle<int> (W - q + 5, s + gap + 5, juce::jmax (0, q - 10), juce::jmax (0, r - 10)).toFloat();
}

void smoothers::dynamic_base::editor::paint (juce::Graphics& g)
{
    g.setColour (lampColour.withAlpha ((juce::uint8) 0x66));
    g.fillRect (getLampArea());
}

//==============================================================================
faders::dynamic::editor::FaderGraph::FaderGraph (xfader_node* fader, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (fader, updater)
{
    // The curves depend on the number of outputs and on the mode, so they are rebuilt when either
    // property changes in the node's tree.
    if (auto* n = fader != nullptr ? fader->getOutputs().getParentNode() : nullptr)
        treeListener.setCallback (n->getValueTree(), { PropertyIds::NumParameters, PropertyIds::Value },
                                  vezu::valuetree::DeliveryMode::Asynchronous,
                                  [this] (juce::ValueTree, const juce::Identifier&) { rebuildFaders(); });

    // The graph has no size yet, so the resized() call inside leaves the raw paths alone; the
    // first real bounds scale them.
    rebuildFaders();
}

void faders::dynamic::editor::FaderGraph::setInputValue (double v)
{
    inputValue = v;
    repaint();
}

juce::Colour faders::dynamic::editor::FaderGraph::getShapeColour (int i, int n)
{
    return juce::Colour::fromHSV (0.2f + 0.6f * (float) i / (float) n, 0.3f, 1.0f, (float) 0x66 / 255.0f);
}

// Builds one closed shape per output in raw units, x from 0 to 255 and y as the negated fade
// value, so that higher values point up on screen. At most maxShapes are built, but getFadeValue()
// still gets the full output count, so the shapes drawn are those of the real fader.
void faders::dynamic::editor::FaderGraph::rebuildFaders()
{
    faderPaths.clear();

    if (auto* f = dynamic_cast<xfader_node*> (getObject()))
    {
        const int n = f->getOutputs().getNumOutputs();
        const int mode = f->fader.getModeIndex();

        for (int i = 0; i < juce::jmin (n, maxShapes); ++i)
        {
            juce::Path p;
            p.startNewSubPath (0.0f, 0.0f);

            for (int j = 0; j < 256; ++j)
                p.lineTo ((float) j, (float) -faders::getFadeValue (mode, i, n, (double) j / 256.0));

            // Returns to the base line before closing. The shape can then be filled, and
            // getMarker() can ask whether a point lies inside it.
            p.lineTo (255.0f, 0.0f);
            p.closeSubPath();
            faderPaths.add (p);
        }
    }

    // New paths arrive without a size change, so the fitting has to be started by hand.
    resized();
}

// Fits the shapes into the area with a margin of 2, keeping their heights relative to the tallest.
// At a height of 70, h is 66: a shape half as tall as the tallest becomes 33 high and starts at y
// 35, so both end at 68. Only ratios count, so paths that were already scaled can be scaled again.
void faders::dynamic::editor::FaderGraph::resized()
{
    const float w = (float) juce::jmax (0, getWidth() - 4);
    const float h = (float) juce::jmax (0, getHeight() - 4);
    float m = 0.0f;

    for (const auto& p : faderPaths)
        m = juce::jmax (m, p.getBounds().getHeight());

    if (w <= 0.0f || h <= 0.0f)
        return;

    for (auto& p : faderPaths)
    {
        const auto b = p.getBounds();

        // A curve that is 0 throughout has no height and is left out. This also keeps m from being
        // 0 in the division below.
        if (b.getWidth() <= 0.0f || b.getHeight() <= 0.0f)
            continue;

        const float targetHeight = h * b.getHeight() / m;
        p.applyTransform (juce::AffineTransform::translation (-b.getX(), -b.getY())
                              .scaled (w / b.getWidth(), targetHeight / b.getHeight())
                              .translated (2.0f, h + 2.0f - targetHeight));
    }

    repaint();
}

void faders::dynamic::editor::FaderGraph::timerCallback()
{
    auto* f = dynamic_cast<xfader_node*> (getObject());

    if (f != nullptr && f->display.takeChange())
        setInputValue (f->display.lastValue.get());
}

// Finds where the input's vertical line meets the shape's upper edge. The probe runs from 5 pixels
// below the top to 5 above the bottom, so a curve reaching higher is marked at y 5, and one too
// low to reach the probe gets no marker. The origin stands for "no marker", which paint() tests
// for.
juce::Point<float> faders::dynamic::editor::FaderGraph::getMarker (int i) const
{
    const auto& p = faderPaths.getReference (i);
    const float x = (float) getWidth() * (float) inputValue;
    juce::Point<float> top (x, 5.0f), bottom (x, (float) getHeight() - 5.0f);
    const bool topInside = p.contains (top, 1.0f);
    const bool bottomInside = p.contains (bottom, 1.0f);

    if (!topInside && !bottomInside)
        return {};

    // With exactly one end inside, the outline crosses the probe, and the crossing replaces the
    // end that lies outside. If there are several crossings, the last one found counts.
    if (topInside != bottomInside)
    {
        const juce::Line<float> probe (top, bottom);

        for (juce::PathFlatteningIterator it (p); it.next();)
        {
            juce::Point<float> crossing;

            if (probe.intersects ({ it.x1, it.y1, it.x2, it.y2 }, crossing))
                (bottomInside ? top : bottom) = crossing;
        }
    }

    return bottom.y < top.y ? bottom : top;
}

void faders::dynamic::editor::FaderGraph::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    g.setColour (juce::Colour (0xff262626));
    g.fillRect (getLocalBounds());
    g.setColour (juce::Colour (0xff060609));
    g.drawRect (getLocalBounds(), 1);

    const float x = W * (float) inputValue;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
    g.drawLine (x, 2.0f, x, H - 2.0f, 1.0f);

    const int n = faderPaths.size();

    for (int i = 0; i < n; ++i)
    {
        const auto c = getShapeColour (i, n);
        g.setColour (c.withMultipliedAlpha (0.7f));
        g.fillPath (faderPaths.getReference (i));
        g.setColour (c);
        g.strokePath (faderPaths.getReference (i),
                      juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // The markers get a loop of their own, so that no later shape is painted over an earlier
    // marker.
    for (int i = 0; i < n; ++i)
    {
        const auto marker = getMarker (i);

        if (marker.isOrigin())
            continue;

        g.setColour (getShapeColour (i, n).withAlpha (1.0f));
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (marker));
    }
}

faders::dynamic::editor::editor (xfader_node* fader, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (fader, updater), outputList (std::make_unique<parameter::ui::dynamic_list_editor> (
                                                     fader != nullptr ? &fader->getOutputs() : nullptr, updater)),
      modeSelector ("Linear", PropertyIds::Mode), graph (fader, updater)
{
    addAndMakeVisible (*outputList);
    addAndMakeVisible (modeSelector);

    // The fader's outputs already know their node, so the mode box can be filled before the editor
    // has a parent.
    if (auto* n = fader != nullptr ? fader->getOutputs().getParentNode() : nullptr)
        modeSelector.initModes (faders::dynamic::getModes(), n);

    addAndMakeVisible (graph);
    setSize (256, 184);
    setRepaintsOnMouseActivity (true);
    // The graph takes the input value in its own timerCallback(), so it stays live with this
    // editor's timer stopped.
    stop();
}

juce::Component* faders::dynamic::editor::createExtraComponent (mothernode* node, vezu::PooledUIUpdater* updater)
{
    return new editor (dynamic_cast<xfader_node*> (node), updater);
}

// At 256 by 184 the selector takes 24 pixels, the graph 70 from y 34, and the output list the
// remaining 80.
void faders::dynamic::editor::resized()
{
    auto b = getLocalBounds();
    modeSelector.setBounds (b.removeFromTop (juce::jmin (24, b.getHeight())));
    b.removeFromTop (juce::jmin (10, b.getHeight()));
    graph.setBounds (b.removeFromTop (juce::jmin (70, b.getHeight())));
    outputList->setBounds (b);
}

//==============================================================================
midi_logic::dynamic::editor::editor (midi_logic::dynamic* logic, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (logic, updater), modeSelector ("Gate", PropertyIds::Mode), dragger (updater),
      meter (updater)
{
    if (logic != nullptr)
    {
        if (logic->parentNode != nullptr)
            modeSelector.initModes (midi_logic::dynamic::getModes(), logic->parentNode);

        // The source is set before the start, so the first tick after it already finds the value.
        meter.source = &logic->display;
        meter.start();
    }

    addAndMakeVisible (modeSelector);
    addAndMakeVisible (meter);
    addAndMakeVisible (dragger);
    setSize (256, 58);
}

juce::Component* midi_logic::dynamic::editor::createExtraComponent (mothernode* node, vezu::PooledUIUpdater* updater)
{
    auto* m = dynamic_cast<control::midi<midi_logic::dynamic>*> (node);
    // The editor is tied to the mode object inside the node, not to the node itself, so a failed
    // cast must not form its address.
    return new editor (m != nullptr ? &m->mode : nullptr, updater);
}

// The node's box is unknown in the constructor, so the colour is fetched on each tick, which also
// picks up later colour changes.
void midi_logic::dynamic::editor::timerCallback()
{
    if (auto* nc = modeEditorNodeBox (*this))
        meter.setColour (vezu::VuMeter::ledColour, modeEditorNodeColour (*nc, juce::Colours::white));
}

// At 256 by 58 the meter is 8 high at the top, the selector is at (0, 26) with 100 by 24, and the
// dragger is at (110, 26) with 146 by 24.
void midi_logic::dynamic::editor::resized()
{
    const int W = getWidth(), H = getHeight();
    const int a = juce::jmin (8, H);
    meter.setBounds (0, 0, W, a);
    const int l = juce::jmin (18, H - a);
    const int r = juce::jmin (24, H - a - l);
    const int m = juce::jmin (100, W);
    const int gap = juce::jmin (10, W - m);
    modeSelector.setBounds (0, a + l, m, r);
    dragger.setBounds (m + gap, a + l, W - m - gap, r);
}

void midi_logic::dynamic::editor::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    g.setFont (vezu::EmbeddedTypefaces::getUIFont (true, 14.0f));

    const int t = juce::jmin (18, H);
    g.drawText ("Normalised MIDI Value", 0, 0, W, t, juce::Justification::topLeft, true);

    const int b = H - t;
    const int k = juce::jmin (b, meter.getHeight());
    g.drawText ("Mode", 0, t + k, juce::jmin (W, 128), juce::jmin (18, b - k), juce::Justification::topLeft, true);
}

//==============================================================================
duplilogic::dynamic::editor::editor (control::clone_cable* node, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (node, updater), dragger (updater), modeSelector ("Spread", PropertyIds::Mode)
{
    addAndMakeVisible (modeSelector);
    setSize (150, 236);
    addAndMakeVisible (dragger);
}

juce::Component* duplilogic::dynamic::editor::createExtraComponent (control::clone_cable* node,
                                                                    vezu::PooledUIUpdater* updater)
{
    return new editor (node, updater);
}

// The clone values are read in paint(), so a repaint per tick is what keeps the graph up to date.
void duplilogic::dynamic::editor::timerCallback()
{
    bindModes();
    repaint();
}

// The ticks pause while the instance shows no window: the box is filled when it is placed too.
void duplilogic::dynamic::editor::parentHierarchyChanged()
{
    bindModes();
}

// Fills the mode box once. The flag is set only after a node was found, so earlier calls without a
// parent do not use up the chance.
void duplilogic::dynamic::editor::bindModes()
{
    if (!modesInitialised)
    {
        if (auto* nc = modeEditorNodeBox (*this); nc != nullptr && nc->getNode() != nullptr)
        {
            modeSelector.initModes (duplilogic::dynamic::getModes(), nc->getNode());
            modesInitialised = true;
        }
    }
}

// At 150 by 236 the selector takes 28 at the top and the dragger 28 from y 198; with the gaps of
// 10 this leaves a square graph of 150 by 150 at y 38.
void duplilogic::dynamic::editor::resized()
{
    auto b = getLocalBounds();
    modeSelector.setBounds (b.removeFromTop (juce::jmin (28, b.getHeight())));
    b.removeFromTop (juce::jmin (10, b.getHeight()));
    b.removeFromBottom (juce::jmin (10, b.getHeight()));
    dragger.setBounds (b.removeFromBottom (juce::jmin (28, b.getHeight())));
    b.removeFromBottom (juce::jmin (10, b.getHeight()));
    graphArea = b.toFloat();
}

void duplilogic::dynamic::editor::paint (juce::Graphics& g)
{
    // Reset before the early returns, so an editor without a node, or with fewer than two clones,
    // counts no dots.
    numDots = 0;
    g.setColour (juce::Colour (0xff262626));
    g.fillRect (graphArea);
    g.setColour (juce::Colour (0xff060609));
    g.drawRect (graphArea, 1.0f);

    auto* node = getObject();

    if (node == nullptr)
        return;

    const float x0 = graphArea.getX() + 5.0f, y0 = graphArea.getY() + 5.0f;
    const float w = juce::jmax (graphArea.getWidth() - 10.0f, 0.0f);
    const float h = juce::jmax (graphArea.getHeight() - 10.0f, 0.0f);

    const auto* nc = modeEditorNodeBox (*this);
    const auto lineColour = nc != nullptr ? modeEditorNodeColour (*nc, juce::Colour (0xffdadada))
                                          : juce::Colours::white.withAlpha ((juce::uint8) 0x99);

    const PixelSnapper snapper (*this, g);
    const int n = node->getNumClones();
    std::vector<float> ys ((size_t) juce::jmax (n, 0));
    // The limits start crossed over, so that without clones the band below is not drawn. A single
    // clone makes them equal, with the same result.
    float smallest = (float) getHeight(), largest = 0.0f;

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x08));

    for (int i = 0; i < n; ++i)
    {
        // A value of 1 lies at the top and 0 at the bottom. In the default graph y0 is 43 and h is
        // 140, so 0.25 lands at y 148.
        const float y = (1.0f - (float) node->getValueForClone (i, n)) * h + y0;
        ys[(size_t) i] = y;
        smallest = juce::jmin (smallest, y);
        largest = juce::jmax (largest, y);
        snapper.fillHorizontal (g, x0, x0 + w, y);
    }

    if (largest > smallest)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x05));
        g.fillRect (juce::Rectangle<float> (x0, smallest, w, largest - smallest));
    }

    // Prevents a division by 0 in the step: a single clone shows only its horizontal line.
    if (n <= 1)
        return;

    // The first and last clones sit on the graph's inner edges: a width of 140 and five clones
    // give a step of 35 and x positions 5, 40, 75, 110 and 145.
    const float step = w / (float) (n - 1);
    juce::Path line;

    for (int i = 0; i < n; ++i)
    {
        const float x = x0 + (float) i * step;

        // Matters only in an editor so narrow that the inner margin already reaches its right
        // edge.
        if (x >= (float) getWidth())
            break;

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x08));
        snapper.fillVertical (g, x, y0, y0 + h);

        const juce::Point<float> p (x, ys[(size_t) i]);

        if (i == 0)
            line.startNewSubPath (p);
        else
            line.lineTo (p);

        // Set again for each clone, because the grid line before it changed the colour.
        g.setColour (lineColour);
        g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (p));
        ++numDots;
    }

    g.setColour (lineColour);
    g.strokePath (line, juce::PathStrokeType (1.0f));
}

} // namespace radedodade
