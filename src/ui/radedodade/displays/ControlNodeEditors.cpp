/*
 * Fills the factory slots of the control nodes with creation functions, and refreshes, lays out
 * and paints the displays those functions build. Data mostly flows one way: a timer tick copies
 * the node's state into members and asks for a repaint, and painting works from those members plus
 * the colour of the enclosing node box. The toggle differs by reading its node while it paints.
 * The xy pad also writes back: a drag sets two parameters of the box's node, and the dot follows
 * when a later tick reads the outputs. Sizes and insets are limited throughout, so a tiny box
 * gives empty rectangles instead of negative ones.
 */
#include "ui/radedodade/displays/ControlNodeEditors.h"

#include "control/ControlledObject.h"
#include "control/ModuleHost.h"
#include "runtime/clock/MasterClock.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/nodes/control/MultiLogic.h"
#include "radedodade/nodes/control/MultiParameter.h"
#include "runtime/gui/PathFactory.h"
#include "ui/midi/MidiPlayerOverlays.h"
#include "ui/radedodade/MacroParameterSlider.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/radedodade/displays/ModeNodeEditors.h"

#include <cmath>

namespace radedodade::control
{

// A colour equal to the default transparent black counts as unset and gives the fallback too. The
// lookup needs the component to sit inside its box already, so the paint methods ask again each
// time instead of storing the answer.
juce::Colour getNodeColourOr (const juce::Component& c, juce::Colour fallback)
{
    if (auto* nc = c.findParentComponentOfClass<NodeComponent>())
        if (auto* n = nc->getNode())
            if (const auto colour = n->getColour(); colour != juce::Colour())
                return colour;

    return fallback;
}

namespace
{
// The editor of a modulation node with nothing else to show: its drag source alone, at the
// drag source's own size.
juce::Component* createPlainModulationDisplay (void*, vezu::PooledUIUpdater* updater)
{
    return new ModulationSourceBaseComponent (updater);
}

// editorFactory is a static slot of the class for one Logic, so each logic type needs its own
// call. The lambda adapts the typed signature to the shared function and passes nullptr for the
// object, which the plain display ignores.
template <typename Logic> void registerPlainLogicDisplay()
{
    pimpl::combined_parameter_base<Logic>::editorFactory = [] (pimpl::combined_parameter_base<Logic>*,
                                                               vezu::PooledUIUpdater* updater) -> juce::Component*
    { return createPlainModulationDisplay (nullptr, updater); };
}
} // namespace

// These are plain assignments to static slots, so a second call stores the same functions again. A
// box built before this call would not find these displays.
void registerControlNodeEditors()
{
    pimpl::editor_factory<input_toggle_base, mothernode>::function = input_toggle_editor::createExtraComponent;
    pimpl::editor_factory<pimpl::transport_display_kind, mothernode>::function = TransportDisplay::createExtraComponent;
    pimpl::editor_factory<tempo_sync_base, mothernode>::function = TempoDisplay::createExtraComponent;
    pimpl::editor_factory<resetter, mothernode>::function = resetter_editor::createExtraComponent;
    pimpl::editor_factory<xy<>, mothernode>::function = xy_editor::createExtraComponent;
    pimpl::modulation_display_factory::function = createPlainModulationDisplay;

    registerPlainLogicDisplay<multilogic::bang>();
    registerPlainLogicDisplay<multilogic::change>();
    registerPlainLogicDisplay<multilogic::delay_cable>();

    registerModeNodeEditors();
}

//==============================================================================
input_toggle_editor::input_toggle_editor (mothernode* node, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (node, updater), dragger (updater)
{
    addAndMakeVisible (dragger);
    // Setting the size calls resized(), which places the dragger; at this height it covers y 10 to
    // 34 and the lamps use the 25 pixels below.
    setSize (300, 59);
}

juce::Component* input_toggle_editor::createExtraComponent (mothernode* node, vezu::PooledUIUpdater* updater)
{
    return new input_toggle_editor (node, updater);
}

juce::Rectangle<float> input_toggle_editor::getBox (int index) const
{
    auto bar = getLocalBounds().removeFromBottom (juce::jmin (getHeight(), 25)).toFloat();
    // The inset is limited to half the bar's height, so a low component gives a bar of height 0.
    // At 300 x 59 the bar is y 44 to 49, and the boxes run from x 103 to 197 and from 203 to 297.
    bar = bar.reduced (0.0f, juce::jmin (10.0f, bar.getHeight() * 0.5f));
    const float third = bar.getWidth() / 3.0f;
    // The + 1 skips the left third, which stays without a lamp.
    return bar.withX (bar.getX() + third * (float) (index + 1))
        .withWidth (third)
        .reduced (juce::jmin (3.0f, third * 0.5f), 0.0f);
}

void input_toggle_editor::resized()
{
    const int h = getHeight();
    const int top = juce::jmin (h, 10);
    dragger.setBounds (0, top, getWidth(), juce::jmin (h - top, 24));
}

void input_toggle_editor::paint (juce::Graphics& g)
{
    // Looked up on each paint, as the object may be gone or of another type. Both cases read as
    // "off", which lights the right lamp.
    auto* toggle = dynamic_cast<input_toggle_base*> (getObject());
    const bool state = toggle != nullptr && toggle->getToggleState();
    const auto colour = getNodeColourOr (*this, juce::Colour (0xFFADADAD));

    for (int i = 0; i < 2; ++i)
    {
        const auto box = getBox (i);
        // The state true lights box 0 and false lights box 1, so exactly one of the two is at full
        // alpha.
        const bool lit = (i == 0) == state;
        g.setColour (colour.withAlpha (lit ? 1.0f : 0.2f));
        g.fillRoundedRectangle (box, box.getHeight() * 0.5f);
    }
}

//==============================================================================
TransportDisplay::TransportDisplay (vezu::PooledUIUpdater* updater)
    : SimpleTimer (updater, updater != nullptr), dragger (updater)
{
    addAndMakeVisible (dragger);
    setSize (128, 32);
}

TransportDisplay::~TransportDisplay()
{
    // The timer is ended and detached before the members are destroyed, so a tick cannot reach a
    // display that is partly gone.
    stop();
    detachFromUpdater();
}

// The node is left out on purpose: the play state comes from the master clock, reached through the
// parent components.
juce::Component* TransportDisplay::createExtraComponent (mothernode*, vezu::PooledUIUpdater* updater)
{
    return new TransportDisplay (updater);
}

void TransportDisplay::timerCallback()
{
    // Searched on each tick, because the display has no parents while it is being built. Until a
    // host is found, the last state stays on show.
    auto* owner = findParentComponentOfClass<vezu::ControlledObject>();

    if (owner == nullptr || owner->getModuleHost() == nullptr)
        return;

    using State = vezu::MasterClock::State;
    const auto state = owner->getModuleHost()->getMasterClock().getState();
    // Playing on the internal or on the external clock both count; any other state shows as
    // stopped.
    const bool nowPlaying = state == State::InternalClockPlay || state == State::ExternalClockPlay;

    if (nowPlaying != playing)
    {
        playing = nowPlaying;
        repaint();
    }
}

void TransportDisplay::resized()
{
    // The icon takes a square at the left and the drag source the rest. At 128 x 32 the icon area
    // is (4, 4, 24, 24) and the dragger starts at x 32 with a width of 96.
    const int s = juce::jmin (getWidth(), getHeight());
    iconArea = { 4.0f, 4.0f, (float) juce::jmax (s - 8, 0), (float) juce::jmax (getHeight() - 8, 0) };
    dragger.setBounds (s, 0, getWidth() - s, getHeight());
    repaint();
}

void TransportDisplay::paint (juce::Graphics& g)
{
    auto icon = vezu::MidiPlayerBaseType::TransportPaths().createPath (playing ? "Start" : "Stop");
    vezu::PathFactory::scalePathToArea (icon, iconArea);
    g.setColour (juce::Colour (0xCCFFFFFF));
    g.fillPath (icon);
}

//==============================================================================
TempoDisplay::TempoDisplay (mothernode* n, vezu::PooledUIUpdater* updater)
    : ModulationSourceBaseComponent (updater), node (dynamic_cast<tempo_sync_base*> (n) != nullptr ? n : nullptr)
{
    // The initialiser keeps the node only if it is also a tempo_sync_base, so the cast in
    // timerCallback() can fail later only because the weak reference has become null.
    setSize (200, 40);
}

juce::Component* TempoDisplay::createExtraComponent (mothernode* node, vezu::PooledUIUpdater* updater)
{
    return new TempoDisplay (node, updater);
}

void TempoDisplay::timerCallback()
{
    // When the node has been deleted this block is skipped, and the lamp goes on blinking at the
    // last period it read.
    if (auto* t = dynamic_cast<tempo_sync_base*> (node.get()))
    {
        const auto period = t->getCurrentTempoMilliseconds();

        if (period != shownPeriod)
        {
            shownPeriod = period;
            repaint();
        }
    }

    const auto t = now();

    // The lamp flips on the first tick after the period has passed, so a full on and off cycle
    // takes two periods. With a period of 500 ms and ticks 30 ms apart, it flips after 510 ms.
    if (shownPeriod < t - lastToggle)
    {
        flash = !flash;
        repaint();
        // Takes the current time instead of adding the period, so after a long pause the lamp
        // flips once and does not catch up on missed flips.
        lastToggle = t;
    }
}

void TempoDisplay::paint (juce::Graphics& g)
{
    const auto w = (float) juce::jmax (getWidth() - 12, 0);
    const auto h = (float) juce::jmax (getHeight() - 12, 0);
    const juce::Rectangle<float> inner (6.0f, 6.0f, w, h);

    g.setColour (juce::Colour (0x1A000000));
    g.fillRoundedRectangle (inner, h * 0.5f);

    const auto colour = getNodeColourOr (*this, juce::Colour (0xFFAAAAAA));
    g.setColour (colour);
    g.setFont (juce::Font (14.0f));

    const float s1 = juce::jmin (w, h);
    auto icon = MacroParameterSlider::createDragIcon();
    vezu::PathFactory::scalePathToArea (icon,
                                        { 9.0f, 9.0f, juce::jmax (s1 - 6.0f, 0.0f), juce::jmax (h - 6.0f, 0.0f) });
    g.fillPath (icon);

    // The order matters: the icon's square is cut from the left, then the lamp's from the right,
    // and the text gets what remains. At 200 x 40 the inner width of 188 splits into 28, 132 and
    // 28.
    auto rest = inner.withTrimmedLeft (s1);
    const auto indicator = rest.removeFromRight (juce::jmin (rest.getWidth(), h));
    // The cast drops the fraction, so 499.9 reads "499 ms".
    g.drawText (juce::String ((int) shownPeriod) + " ms", rest, juce::Justification::centred, true);

    const auto ring = indicator.reduced (juce::jmin (6.0f, indicator.getWidth() * 0.5f),
                                         juce::jmin (6.0f, indicator.getHeight() * 0.5f));
    g.drawEllipse (ring, 2.0f);

    if (flash)
        g.fillEllipse (
            ring.reduced (juce::jmin (4.0f, ring.getWidth() * 0.5f), juce::jmin (4.0f, ring.getHeight() * 0.5f)));
}

//==============================================================================
resetter_editor::resetter_editor (mothernode* node, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent (node, updater), dragger (updater)
{
    // Starts from the present count, so resets from before the display was opened do not light the
    // dot.
    if (auto* r = dynamic_cast<resetter*> (node))
        lastResetMarker = r->getNumResets();

    addAndMakeVisible (dragger);
    setSize (100, 30);
}

juce::Component* resetter_editor::createExtraComponent (mothernode* node, vezu::PooledUIUpdater* updater)
{
    return new resetter_editor (node, updater);
}

void resetter_editor::timerCallback()
{
    auto* r = dynamic_cast<resetter*> (getObject());

    if (r == nullptr)
        return;

    const int marker = r->getNumResets();
    const float before = flashAlpha;
    // Tests for a different count, not a larger one, and several resets between two ticks give one
    // flash. The fade runs 0.7, 0.56, 0.448 and so on, and reaches 0.1 on the ninth tick after the
    // flash.
    flashAlpha = marker != lastResetMarker ? 0.7f : juce::jmax (flashAlpha * 0.8f, 0.1f);
    lastResetMarker = marker;

    // At rest the alpha stays at exactly 0.1, so an idle resetter causes no repaints.
    if (flashAlpha != before)
        repaint();
}

void resetter_editor::resized()
{
    // The dot sits in a square at the right edge: at 100 x 30 its area is (73, 3, 24, 24). The
    // height follows the component, so a display taller than wide gets an oval.
    const int s = juce::jmin (getWidth(), getHeight());
    dotArea = { (float) (getWidth() - s + 3), 3.0f, (float) juce::jmax (s - 6, 0),
                (float) juce::jmax (getHeight() - 6, 0) };
    dragger.setBounds (getLocalBounds());
}

void resetter_editor::paint (juce::Graphics& g)
{
    const auto colour = getNodeColourOr (*this, juce::Colours::white);
    // Limits the inset to half of each side. With an area of 24 x 24 the ring is 20 pixels wide
    // and the dot inside it 12.
    const auto shrink = [this] (float amount)
    {
        return dotArea.reduced (juce::jmin (amount, dotArea.getWidth() * 0.5f),
                                juce::jmin (amount, dotArea.getHeight() * 0.5f));
    };

    // The cast picks the overload that takes 0 ... 255; a plain integer would be ambiguous with
    // the float one that takes 0 ... 1.
    g.setColour (colour.withAlpha ((juce::uint8) 0x33));
    g.drawEllipse (shrink (2.0f), 1.0f);
    g.setColour (colour.withAlpha (flashAlpha));
    g.fillEllipse (shrink (6.0f));
}

//==============================================================================
xy_editor::xy_editor (mothernode* node, vezu::PooledUIUpdater* updater) : RadedodadeExtraComponent (node, updater)
{
    // A node that is no xy pad leaves both handles null, which resized() checks for. Handle i
    // drags output i.
    if (auto* pad = dynamic_cast<xy<>*> (node))
    {
        for (int i = 0; i < 2; ++i)
        {
            handles[i] = std::make_unique<parameter::ui::dynamic_list_editor::DragComponent> (&pad->getOutputs(), i);
            handles[i]->textFunction = [] (int index) { return juce::String (index == 0 ? "X" : "Y"); };
            addAndMakeVisible (*handles[i]);
        }
    }

    setRepaintsOnMouseActivity (true);
    // Comes after the handles are made, because resized() gives them their bounds. At this size
    // the pad is a square of 170 x 170.
    setSize (200, 210);
}

juce::Component* xy_editor::createExtraComponent (mothernode* node, vezu::PooledUIUpdater* updater)
{
    return new xy_editor (node, updater);
}

juce::Rectangle<float> xy_editor::getPadArea() const
{
    const int w = getWidth(), h = getHeight();
    // Leaves 28 pixels at the right for the Y handle, and 38 at the bottom for the X handle's 28
    // and a free margin of 10.
    return { 1.0f, 1.0f, (float) juce::jmax (w - juce::jmin (w, 28) - 2, 0),
             (float) juce::jmax (h - juce::jmin (h, 38) - 2, 0) };
}

void xy_editor::resized()
{
    const int w = getWidth(), h = getHeight();
    const int m = juce::jmin (w, 28);
    const int a = h - juce::jmin (h, 10);
    const int n = juce::jmin (a, 28);

    if (handles[1] != nullptr)
        handles[1]->setBounds (w - m + 2, 2, juce::jmax (m - 4, 0), juce::jmax (a - n - 4, 0));

    if (handles[0] != nullptr)
        handles[0]->setBounds (2, a - n + 2, juce::jmax (w - m - 4, 0), juce::jmax (n - 4, 0));
}

void xy_editor::timerCallback()
{
    auto* pad = dynamic_cast<xy<>*> (getObject());

    if (pad == nullptr)
        return;

    auto& outputs = pad->getOutputs();
    // The old position has to be stored before x and y are overwritten below. The newest entry is
    // at the front, and with one insertion a tick a single pop_back() keeps the limit.
    trail.insert (trail.begin(), std::complex<float> (x, y));

    if ((int) trail.size() > maxTrail)
        trail.pop_back();

    x = (float) juce::jlimit (0.0, 1.0, outputs.getLastValue (0));
    // Flipped because y grows downwards on screen: an output of 1 puts the dot at the top.
    y = 1.0f - (float) juce::jlimit (0.0, 1.0, outputs.getLastValue (1));
    // Runs even when the outputs stand still, since the trail still moves: after maxTrail such
    // ticks it has shrunk onto the dot.
    repaint();
}

void xy_editor::mouseDrag (const juce::MouseEvent& e)
{
    writePosition (e.position);
}

void xy_editor::writePosition (juce::Point<float> mousePosition)
{
    const auto pad = getPadArea();
    // The dot is 24 pixels wide, so its centre can travel the pad's size less 24, starting at 13
    // (1 for the pad's edge, 12 for the radius). At the default size the range is 146, and a mouse
    // x of 86 gives (86 - 13) / 146 = 0.5.
    const float rangeX = pad.getWidth() - 24.0f;
    const float rangeY = pad.getHeight() - 24.0f;

    if (rangeX <= 0.0f || rangeY <= 0.0f)
        return;

    auto* nc = findParentComponentOfClass<NodeComponent>();
    auto* n = nc != nullptr ? nc->getNode() : nullptr;

    // Both parameters are used below without a null check, so the node must have at least two.
    if (n == nullptr || n->getNumParameters() < 2)
        return;

    // Sets the parameters only; x and y stay as they are until timerCallback() reads the outputs.
    // A mouse position beyond the dot's travel gives a value outside 0 ... 1.
    n->getParameterFromIndex (0)->setValueProperty ((mousePosition.x - 13.0f) / rangeX);
    n->getParameterFromIndex (1)->setValueProperty (1.0f - (mousePosition.y - 13.0f) / rangeY);
}

void xy_editor::paint (juce::Graphics& g)
{
    const auto pad = getPadArea();
    const auto W = pad.getWidth(), H = pad.getHeight();
    const juce::Colour frame (0x4C000000);

    g.setColour (frame);
    g.fillRoundedRectangle (pad, 12.0f);
    g.drawRoundedRectangle (pad, 12.0f, 1.0f);

    // The guide line is H - 8 long, so it is drawn only when that is above 0. Rounding down keeps
    // the one-pixel line on a whole pixel: x 86 for a width of 170.
    if (H - 3.0f > 5.0f)
        g.fillRect (std::floor (W / 2.0f + 1.0f), 5.0f, 1.0f, H - 8.0f);

    if (W - 3.0f > 5.0f)
        g.fillRect (5.0f, std::floor (H / 2.0f + 1.0f), W - 8.0f, 1.0f);

    const float dw = juce::jmin (juce::jmax (W - 2.0f, 0.0f), 24.0f);
    const float dh = juce::jmin (juce::jmax (H - 2.0f, 0.0f), 24.0f);
    // Maps 0 ... 1 to the dot's left and top edge, so the whole dot stays in the pad.
    // writePosition() is the inverse of this for the centre; change the 24 and the 1 in both
    // places.
    const auto dotAt = [&] (std::complex<float> p)
    { return juce::Rectangle<float> ((W - dw) * p.real() + 1.0f, (H - dh) * p.imag() + 1.0f, dw, dh); };

    const auto dot = dotAt ({ x, y });
    const auto colour = getNodeColourOr (*this, juce::Colour (0xFFAAAAAA));
    g.setColour (colour);
    g.drawEllipse (dot, 2.0f);
    g.fillEllipse (dot.reduced (juce::jmin (4.0f, dw * 0.5f), juce::jmin (4.0f, dh * 0.5f)));

    if (trail.empty())
        return;

    juce::Path line;
    const auto centre = dot.getCentre();
    line.startNewSubPath (centre);
    float farthest = 0.0f;
    juce::Point<float> farthestPoint = centre;

    // Goes from the newest to the oldest position and also finds the point farthest from the dot,
    // which sets the radius of the gradient.
    for (const auto& p : trail)
    {
        const auto c = dotAt (p).getCentre();
        line.lineTo (c);

        if (const auto d = centre.getDistanceFrom (c); d > farthest)
        {
            farthest = d;
            farthestPoint = c;
        }
    }

    line = line.createPathWithRoundedCorners (24.0f);
    // The trail fades with distance from the dot, not with age: an old point that lies close to
    // the dot is drawn nearly as strongly as a new one.
    g.setGradientFill (juce::ColourGradient (colour.withAlpha ((juce::uint8) 0x80), centre, colour.withAlpha (0.0f),
                                             farthestPoint, true));
    g.strokePath (line, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace radedodade::control
