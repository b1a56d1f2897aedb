// The graph's parameter knobs: their texts and drawing proportion, the connection state a drop
// from a modulation source's drag bar gives them, the flash of a driven knob, the label after a
// text edit, the range editor's drags, typed values, presets and menu, and the parameter popup.

#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "engine/scripting/ScriptComponentEditBroadcaster.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "scripting/processor/JavascriptSynthesiser.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "support/radedodade/TestNodes.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTilePopup.h"
#include "ui/radedodade/ContainerExtras.h"
#include "ui/radedodade/GraphActions.h"
#include "ui/radedodade/NetworkEditorToolbar.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/LocalCableEditor.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/ParameterPopup.h"
#include "ui/radedodade/ParameterSlider.h"
#include "ui/radedodade/displays/SimpleVisualisers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace radedodade
{
namespace
{

using testing::makeNetwork;
using testing::makeNode;

// Lets queued messages and timers run for the given time. Values written to a tree reach a knob
// only in such a turn, and nothing here tells whether they arrived.
void runKnobLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// By default the range is linear (skew 1) and continuous (step 0). No DefaultValue is written; a
// ParameterSlider fills in a missing one itself.
juce::ValueTree makeKnobParameter (const juce::String& id, double start, double end, double value, double skew = 1.0,
                                   double step = 0.0)
{
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, id, nullptr);
    p.setProperty (PropertyIds::MinValue, start, nullptr);
    p.setProperty (PropertyIds::MaxValue, end, nullptr);
    p.setProperty (PropertyIds::StepSize, step, nullptr);
    p.setProperty (PropertyIds::SkewFactor, skew, nullptr);
    p.setProperty (PropertyIds::Value, value, nullptr);
    return p;
}

/** lfo1 (a modulation source) and gain2 beside it in the root chain "net", whose parameters are
    the given ones. */
struct KnobNetwork
{
    // Lets a test write its parameters in braces; the work is done by the Array constructor, which
    // also serves lists built in a loop.
    KnobNetwork (std::initializer_list<juce::ValueTree> rootParameters = {})
        : KnobNetwork (juce::Array<juce::ValueTree> (rootParameters))
    {
    }

    explicit KnobNetwork (const juce::Array<juce::ValueTree>& rootParameters)
    {
        auto tree = makeNetwork ("net", { makeNode ("lfo1", "core.peak"), makeNode ("gain2", "core.gain") });
        // The parameters go into the tree before the network is built from it, so the network
        // finds them at its construction.
        auto list =
            tree.getChildWithName (PropertyIds::Node).getOrCreateChildWithName (PropertyIds::Parameters, nullptr);

        for (auto& p : rootParameters)
            list.appendChild (p, nullptr);

        network = new DspNetwork (tree);
        // Removing connections and editing ranges go through a network with undo turned on, as in
        // the node box tests.
        network->setUndoEnabled (true);
    }

    NodeBase* node (const juce::String& id) const { return network->getNodeWithId (id); }

    // Comes before the network so that JUCE is still running when the network is released.
    juce::ScopedJuceInitialiser_GUI gui;
    DspNetwork::Ptr network;
};

// The moved flag follows from the points: a position equal to the press is a click, any other is a
// drag. Both points are relative to c.
juce::MouseEvent knobMouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> down,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    return vezu::test::mouseEventWith (c, mods, position, down, position != down);
}

//==============================================================================
TEST (ModulationSourceBaseComponent, IconAreasAndCableEndOffsets)
{
    juce::ScopedJuceInitialiser_GUI gui;

    struct Case
    {
        int w, h;
        double offsetX, offsetY;
    };

    // The cable end (w / 2 - 3 + x, h + y) is the 6 x 6 square centred on the target icon.
    for (const auto& c : { Case{ 256, 28, -114.0, -17.0 }, Case{ 28, 28, 0.0, -17.0 }, Case{ 100, 40, -30.0, -23.0 } })
    {
        ModulationSourceBaseComponent bar (nullptr);
        bar.setSize (c.w, c.h);
        // For 256 x 28 the cable end is at 128 - 3 - 114 = 11 and 28 - 17 = 11, so its square is
        // centred on (14, 14). For 100 x 40 it is 50 - 3 - 30 = 17 and 40 - 23 = 17, centred on
        // (20, 20): half the height both ways.
        EXPECT_DOUBLE_EQ ((double) bar.getProperties()["circleOffsetX"], c.offsetX) << c.w << " x " << c.h;
        EXPECT_DOUBLE_EQ ((double) bar.getProperties()["circleOffsetY"], c.offsetY) << c.w << " x " << c.h;
    }

    ModulationSourceBaseComponent bar (nullptr);
    EXPECT_EQ (bar.getWidth(), 256);
    EXPECT_EQ (bar.getHeight(), 28);
    bar.setSize (256, 28);
    // The icon has to stay inside its square; the 0.01 margin takes up float rounding in the path
    // bounds.
    EXPECT_TRUE (
        juce::Rectangle<float> (4.0f, 4.0f, 20.0f, 20.0f).expanded (0.01f).contains (bar.getTargetIcon().getBounds()));
    EXPECT_TRUE (juce::Rectangle<float> (232.0f, 4.0f, 20.0f, 20.0f)
                     .expanded (0.01f)
                     .contains (bar.getUnscaledIcon().getBounds()));

    // Outside a node box there is no source: no description, and a drag starts nothing.
    EXPECT_EQ (bar.getSourceNodeFromParent(), nullptr);
    EXPECT_TRUE (bar.createDragDescription().isVoid());
}

TEST (ModulationSourceBaseComponent, BrightensOnHoverAndAgainWhilePressed)
{
    const auto base = juce::Colour (ModulationSourceBaseComponent::baseColour);
    // Brightness is multiplied by 1.4 and capped at 1, since it runs from 0 to 1.
    const auto once = base.withBrightness (juce::jmin (1.0f, base.getBrightness() * 1.4f));
    const auto twice = once.withBrightness (juce::jmin (1.0f, once.getBrightness() * 1.4f));
    // If the first step had already hit the cap, a press would look the same as a hover.
    EXPECT_GT (twice.getBrightness(), once.getBrightness());

    juce::ScopedJuceInitialiser_GUI gui;
    ModulationSourceBaseComponent bar (nullptr);
    // No mouse is over the bar here, so it has its resting colour.
    EXPECT_EQ (bar.getDragAreaColour(), base);
}

TEST (ModulationSourceBaseComponent, ADropOnAKnobOfAnotherNodeConnectsIt)
{
    KnobNetwork f;
    DefaultParameterNodeComponent lfoBox (f.node ("lfo1")), gainBox (f.node ("gain2"));
    // The box deletes no children it did not make.
    auto ownedBar = std::make_unique<ModulationSourceBaseComponent> (nullptr);
    auto* bar = ownedBar.get();
    // The bar was given no source; it finds its node by looking up its parents, which is why it
    // has to sit in the box.
    lfoBox.addAndMakeVisible (bar);

    ASSERT_EQ (bar->getSourceNodeFromParent(), f.node ("lfo1"));
    const auto description = bar->createDragDescription();
    EXPECT_EQ (description[PropertyIds::ID].toString(), "lfo1");
    // True marks a modulation source, which is known by its node alone; a container's parameter
    // carries false and its own name as well.
    EXPECT_TRUE ((bool) description[PropertyIds::Automated]);

    // The box builds its knobs again once its listeners report: look the knob up after each turn.
    runKnobLoop (30);
    // Searches by name at each call. A reference kept over a turn of the loop could point to a
    // knob that the box has since replaced. The exception ends the test where there is no knob to
    // return.
    const auto gainKnob = [&gainBox]() -> ParameterSlider&
    {
        for (auto* s : gainBox.getSliders())
            if (s->getName() == "Gain")
                return *s;

        throw std::runtime_error ("no Gain knob");
    };

    const juce::DragAndDropTarget::SourceDetails details (description, bar, {});
    // Used only up to the next turn of the loop, so this reference stays valid.
    auto& knob = gainKnob();

    // Node drags carry no description object: only connection descriptions are taken.
    EXPECT_TRUE (knob.isInterestedInDragSource (details));
    EXPECT_FALSE (knob.isInterestedInDragSource ({ juce::var ("node"), bar, {} }));

    knob.itemDragEnter (details);
    EXPECT_TRUE (knob.isDragOver());
    // The drop itself takes the highlight away; no exit call follows it.
    knob.itemDropped (details);
    EXPECT_FALSE (knob.isDragOver());
    runKnobLoop (50);

    // The tree shares its data with the node, so the counts further down see later changes without
    // fetching it again.
    const auto targets = f.node ("lfo1")->getValueTree().getChildWithName (PropertyIds::ModulationTargets);
    ASSERT_EQ (targets.getNumChildren(), 1);
    EXPECT_EQ (targets.getChild (0)[PropertyIds::NodeId].toString(), "gain2");
    EXPECT_EQ (targets.getChild (0)[PropertyIds::ParameterId].toString(), "Gain");
    // A driven knob cannot be turned by hand, so it is disabled as long as the connection lasts.
    EXPECT_FALSE (gainKnob().isEnabled());
    EXPECT_EQ (gainKnob().getTooltip(), "gain2.Gain - connected to: lfo1");

    // A second drop finds the parameter driven already and adds nothing.
    gainKnob().itemDropped (details);
    runKnobLoop (30);
    EXPECT_EQ (targets.getNumChildren(), 1);

    // The bar's own node cannot modulate itself.
    juce::String shown;
    // The box may have no knobs, in which case the check below is skipped.
    auto* lfoKnob = lfoBox.getSliders().isEmpty() ? nullptr : lfoBox.getSliders()[0];

    if (lfoKnob != nullptr)
    {
        // Replaces the message box, so that the title can be read and nothing waits for a click.
        lfoKnob->showMessage = [&] (const juce::String& title, const juce::String&, int) { shown = title; };
        lfoKnob->itemDropped (details);
        EXPECT_EQ (shown, "Can't assign to itself");
        EXPECT_EQ (targets.getNumChildren(), 1);
    }

    // A double click on the driven knob removes the connection (its source is visible).
    gainKnob().mouseDoubleClick (knobMouseEvent (gainKnob(), {}, {}));
    // The double click changes the tree; the knob is enabled again and gets its short tooltip
    // after the messages have run.
    runKnobLoop (50);
    EXPECT_EQ (targets.getNumChildren(), 0);
    EXPECT_TRUE (gainKnob().isEnabled());
    EXPECT_EQ (gainKnob().getTooltip(), "gain2.Gain");
}

TEST (ModulationSourceBaseComponent, EditorsOfModulationOutputsPlaceTheirBar)
{
    juce::ScopedJuceInitialiser_GUI gui;

    // Below the id row and its gap; the bottom 28 pixels of the compressor curve.
    routing::local_cable_base::editor cable (nullptr, nullptr);
    // The bar takes the bottom 28 pixels: 66 - 28 = 38.
    cable.setSize (128, 66);
    EXPECT_EQ (cable.getDragSource().getBounds(), juce::Rectangle<int> (0, 38, 128, 28));
    EXPECT_EQ (cable.getDragSource().getParentComponent(), &cable);

    dynamics::updown_editor updown (nullptr, nullptr);
    // Again the bottom 28 pixels, here 330 - 28 = 302, over the full width.
    updown.setSize (358, 330);
    EXPECT_EQ (updown.getDragSource().getBounds(), juce::Rectangle<int> (0, 302, 358, 28));

    // A locked container with a locked modulation source: the bar stands for that child.
    auto locked = makeNode ("locked", "container.chain");
    // Locked, with its child added, before the network is built, so the box is made for a locked
    // container from the start.
    locked.setProperty (PropertyIds::Locked, true, nullptr);
    locked.getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
        .appendChild (makeNode ("lm", "control.locked_mod"), nullptr);
    DspNetwork::Ptr network = new DspNetwork (makeNetwork ("net", { locked }));
    auto box = createNodeComponent (network->getNodeWithId ("locked"));
    auto* dp = dynamic_cast<DefaultParameterNodeComponent*> (box.get());
    ASSERT_NE (dp, nullptr);
    auto* display = dynamic_cast<LockedContainerExtraComponent*> (dp->getExtraComponent());
    ASSERT_NE (display, nullptr);
    ASSERT_NE (display->getDragSource(), nullptr);
    // The extra component puts the bar at 60 - 28 = 32.
    display->setSize (256, 60);
    EXPECT_EQ (display->getDragSource()->getBounds(), juce::Rectangle<int> (0, 32, 256, 28));
    // Dragging from the locked container has to connect the inner node, so both the source and the
    // description name "lm" and not "locked".
    EXPECT_EQ (display->getDragSource()->getSourceNodeFromParent(), network->getNodeWithId ("lm"));
    EXPECT_EQ (display->getDragSource()->createDragDescription()[PropertyIds::ID].toString(), "lm");
}

TEST (ParameterSlider, TooltipsNameTheSourceAndADoubleClickRevealsAHiddenOneFirst)
{
    KnobNetwork f ({ makeKnobParameter ("Drive", 0.0, 1.0, 0.5) });
    auto* gain = f.node ("gain2")->getParameterFromName ("Gain");
    auto* smoothing = f.node ("gain2")->getParameterFromName ("Smoothing");
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (smoothing, nullptr);

    // Two descriptions written by hand, as a drag would carry them: one from a modulation source,
    // one from a parameter of the container "net".
    juce::DynamicObject::Ptr lfo = new juce::DynamicObject(), macro = new juce::DynamicObject();
    lfo->setProperty (PropertyIds::ID, "lfo1");
    lfo->setProperty (PropertyIds::Automated, true);
    macro->setProperty (PropertyIds::ID, "net");
    macro->setProperty ("ParameterId", "Drive");
    macro->setProperty (PropertyIds::Automated, false);
    // Connects at the parameter itself and before the knobs exist, so they have to pick up
    // connections that are already there.
    gain->addConnectionFrom (juce::var (lfo.get()));
    smoothing->addConnectionFrom (juce::var (macro.get()));

    ParameterSlider gainKnob (f.node ("gain2"), 0), smoothingKnob (f.node ("gain2"), 1);
    runKnobLoop (30);
    // The knobs were made by index; the names make sure that 0 and 1 are the two parameters
    // connected above.
    ASSERT_EQ (gainKnob.getName(), "Gain");
    ASSERT_EQ (smoothingKnob.getName(), "Smoothing");

    // A modulation source by its node, a container's parameter by its own name.
    EXPECT_EQ (gainKnob.getTooltip(), "gain2.Gain - connected to: lfo1");
    EXPECT_EQ (smoothingKnob.getTooltip(), "gain2.Smoothing - connected to: Drive");

    // A folded source is unfolded by the first double click; the second removes the connection.
    auto lfoTree = f.node ("lfo1")->getValueTree();
    lfoTree.setProperty (PropertyIds::Folded, true, nullptr);
    // The first double click changes only the fold state; the connection has to be still there
    // afterwards.
    gainKnob.mouseDoubleClick (knobMouseEvent (gainKnob, {}, {}));
    EXPECT_FALSE ((bool) lfoTree[PropertyIds::Folded]);
    EXPECT_TRUE (gain->isAutomated());

    gainKnob.mouseDoubleClick (knobMouseEvent (gainKnob, {}, {}));
    runKnobLoop (30);
    EXPECT_FALSE (gain->isAutomated());
    // The entry is gone from the source's tree too, not just from the parameter's state.
    EXPECT_EQ (lfoTree.getChildWithName (PropertyIds::ModulationTargets).getNumChildren(), 0);
    EXPECT_TRUE (gainKnob.isEnabled());

    // A connection from the enclosing container shows its parameters first.
    auto root = f.network->getRootNode()->getValueTree();
    // Hidden parameters are to a container's connection what folding is to a modulation source:
    // the place where the cable starts cannot be seen.
    root.setProperty (PropertyIds::ShowParameters, false, nullptr);
    smoothingKnob.mouseDoubleClick (knobMouseEvent (smoothingKnob, {}, {}));
    EXPECT_TRUE ((bool) root[PropertyIds::ShowParameters]);
    EXPECT_TRUE (smoothing->isAutomated());
    smoothingKnob.mouseDoubleClick (knobMouseEvent (smoothingKnob, {}, {}));
    EXPECT_FALSE (smoothing->isAutomated());
}

TEST (ParameterSlider, OnlyTheFirstCloneTakesConnections)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Builds a clone container with two equal chains, c1 and c2, each holding one gain node, cg1
    // and cg2.
    auto clone = makeNode ("clone", "container.clone");
    auto nodes = clone.getOrCreateChildWithName (PropertyIds::Nodes, nullptr);

    for (int i = 1; i <= 2; ++i)
    {
        auto c = makeNode ("c" + juce::String (i), "container.chain");
        c.getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
            .appendChild (makeNode ("cg" + juce::String (i), "core.gain"), nullptr);
        nodes.appendChild (c, nullptr);
    }

    // The value 2 matches the two chains added above, and the step of 1 keeps the count whole.
    auto numClones = makeKnobParameter ("NumClones", 1.0, 16.0, 2.0, 1.0, 1.0);
    clone.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (numClones, nullptr);

    DspNetwork::Ptr network = new DspNetwork (makeNetwork ("net", { makeNode ("lfo1", "core.peak"), clone }));
    // Makes sure the second clone exists, since the refusal is tested on it.
    ASSERT_NE (network->getNodeWithId ("cg2"), nullptr);

    juce::DynamicObject::Ptr lfo = new juce::DynamicObject();
    lfo->setProperty (PropertyIds::ID, "lfo1");
    lfo->setProperty (PropertyIds::Automated, true);
    // There is no source component: the drop has to work from the description alone.
    const juce::DragAndDropTarget::SourceDetails details (juce::var (lfo.get()), nullptr, {});

    struct Case
    {
        const char* node;
        const char* shown;
        int connections;
    };

    // Both cases count the same target list of lfo1. The refused drop comes first and must leave
    // it empty, so the one connection after it is that of cg1.
    for (const auto& c : { Case{ "cg2", "Must connect to first clone", 0 }, Case{ "cg1", "", 1 } })
    {
        ParameterSlider knob (network->getNodeWithId (c.node), 0);
        juce::String shown;
        knob.showMessage = [&shown] (const juce::String& title, const juce::String&, int) { shown = title; };
        knob.itemDropped (details);
        EXPECT_EQ (shown, c.shown) << c.node;
        EXPECT_EQ (network->getNodeWithId ("lfo1")
                       ->getValueTree()
                       .getChildWithName (PropertyIds::ModulationTargets)
                       .getNumChildren(),
                   c.connections)
            << c.node;
    }
}

//==============================================================================
TEST (ParameterSlider, ValueTextsAndDrawingProportion)
{
    // The proportion is ((value - start) / (end - start)) ^ skew, limited to 0 .. 1. With 0.25 in
    // 0 .. 1 and skew 0.5 this is 0.25 ^ 0.5 = 0.5; -6 in -100 .. 0 is 94 / 100 = 0.94.
    struct Case
    {
        double start, end, skew, value;
        juce::String converter;
        juce::String text;
        double proportion;
    };

    // Two decimals up to a range of 4, one above; the converters' own texts otherwise.
    const Case cases[] = {
        { 0.0, 1.0, 1.0, 0.25, {}, "0.25", 0.25 },
        { 0.0, 1.0, 0.5, 0.25, {}, "0.25", 0.5 },
        { -1.0, 1.0, 1.0, 0.0, {}, "0.00", 0.5 },
        { 0.0, 4.0, 1.0, 1.234, {}, "1.23", 1.234 / 4.0 },
        { 0.0, 10.0, 1.0, 2.5, {}, "2.5", 0.25 },
        { 20.0, 20000.0, 0.2299, 1000.0, "Frequency", "1.0 kHz", std::pow (980.0 / 19980.0, 0.2299) },
        { -100.0, 0.0, 1.0, -6.0, "Decibel", "-6.0 dB", 0.94 },
        { 0.0, 1.0, 1.0, 0.5, "NormalizedPercentage", "50%", 0.5 },
        { 0.0, 1.0, 1.0, 2.0, {}, "2.00", 1.0 },   // above the range: full travel
        { 0.0, 1.0, 1.0, -1.0, {}, "-1.00", 0.0 }, // below
        { 1.0, 1.0, 1.0, 1.0, {}, "1.00", 0.0 },   // an empty range: 0 / 0
        { 0.0, 1.0, 3.0, 0.0, {}, "0.00", 0.0 },
    };

    for (const auto& c : cases)
    {
        auto p = makeKnobParameter ("Knob", c.start, c.end, c.value, c.skew);

        // The property is left out altogether where a case names no converter, so the text then
        // depends on the range alone.
        if (c.converter.isNotEmpty())
            p.setProperty (PropertyIds::TextToValueConverter, c.converter, nullptr);

        // A new network for each case, since the range has to be in the tree when the parameter is
        // made.
        KnobNetwork f ({ p });
        ParameterSlider knob (f.network->getRootNode(), 0);
        knob.setSize (128, 76);
        const auto label = juce::String (c.start) + " .. " + juce::String (c.end) + " ^" + juce::String (c.skew) +
                           " at " + juce::String (c.value);

        // The text is not limited to the range: 2 in 0 .. 1 reads "2.00" although the arc is drawn
        // at full travel.
        EXPECT_EQ (knob.getTextFromValue (c.value), c.text) << label;
        EXPECT_NEAR (ParameterKnobLookAndFeel::getKnobProportion (c.value, c.start, c.end, c.skew), c.proportion, 1e-6)
            << label;
    }

    // Value names: the names' converter, and the index back for a name.
    auto p = makeKnobParameter ("Mode", 0.0, 2.0, 1.0, 1.0, 1.0);
    KnobNetwork f ({ p });
    // Set before the knob is made, so that the knob finds the names when it is built.
    f.network->getRootNode()->getParameterFromIndex (0)->valueNames = { "Off", "Soft", "Hard" };
    ParameterSlider knob (f.network->getRootNode(), 0);
    EXPECT_EQ (knob.getTextFromValue (1.0), "Soft");
    EXPECT_EQ (knob.getTextFromValue (2.0), "Hard");
    // A name turns back into its position in the list: "Hard" is the third, so 2.
    EXPECT_DOUBLE_EQ (knob.getValueFromText ("Hard"), 2.0);

    // A knob without parameter.
    ParameterSlider none (f.network->getRootNode(), 7);
    // The root has one parameter, so index 7 finds none. The knob stays usable as an object: it
    // has a fixed text, reads any typed value here as 0 and is disabled.
    EXPECT_EQ (none.getTextFromValue (0.5), "Empty");
    EXPECT_DOUBLE_EQ (none.getValueFromText ("3"), 0.0);
    EXPECT_FALSE (none.isEnabled());

    // The knob area: 48 x 48, centred, 3 pixels down (a 40-pixel knob starts at -1).
    EXPECT_EQ (ParameterKnobLookAndFeel::getKnobArea (128, 40), juce::Rectangle<int> (40, -1, 48, 48));
    EXPECT_EQ (ParameterKnobLookAndFeel::getKnobArea (128, 76), juce::Rectangle<int> (40, 3, 48, 48));
}

// On/off and named parameters are knobs like any other: a drag moves them, a click alone leaves
// them as they are, and they are drawn as the rotary arc.
TEST (ParameterSlider, OnOffAndNamedParametersAreRotaryKnobsToo)
{
    // Both have a step of 1: the first has the two values of a switch, the second has three and
    // gets names below.
    KnobNetwork f (
        { makeKnobParameter ("Gate", 0.0, 1.0, 0.0, 1.0, 1.0), makeKnobParameter ("Mode", 0.0, 2.0, 1.0, 1.0, 1.0) });
    f.network->getRootNode()->getParameterFromIndex (1)->valueNames = { "Off", "Soft", "Hard" };

    struct Case
    {
        // The index of the parameter, its value before and after a plain click, and the value
        // after the drag.
        int index;
        double before, afterDrag;
    };

    const Case cases[] = { { 0, 0.0, 1.0 }, { 1, 1.0, 2.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        ParameterSlider knob (f.network->getRootNode(), c.index);
        knob.setSize (100, 66);
        runKnobLoop (50);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);

        const juce::Point<float> centre (50.0f, 27.0f);
        // Press and release at one point; a switch that toggled on a click would change its value
        // here.
        knob.mouseDown (knobMouseEvent (knob, centre, centre));
        knob.mouseUp (knobMouseEvent (knob, centre, centre));
        EXPECT_EQ ((double) knob.getParameterTree()[PropertyIds::Value], c.before) << "a click changes nothing";

        knob.mouseDown (knobMouseEvent (knob, centre, centre));
        // Up is negative y. The drag goes far enough to end at the top of the range, 1 for the
        // first knob and 2 for the second, and the step makes the values exact.
        knob.mouseDrag (knobMouseEvent (knob, centre.translated (0.0f, -300.0f), centre));
        knob.mouseUp (knobMouseEvent (knob, centre.translated (0.0f, -300.0f), centre));
        EXPECT_EQ ((double) knob.getParameterTree()[PropertyIds::Value], c.afterDrag) << "a drag up turns it up";
    }
}

TEST (ParameterSlider, LeavingTheKnobKeepsAValueBeingTyped)
{
    KnobNetwork f ({ makeKnobParameter ("Gate", 0.0, 1.0, 0.0, 1.0, 1.0) });
    ParameterSlider knob (f.network->getRootNode(), 0);
    knob.setSize (100, 66);
    runKnobLoop (50);

    // The slider's text box is a Label among its children, and it has a text editor only while a
    // value is being typed.
    const auto typing = [&knob]
    {
        for (auto* c : knob.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (c);
                label != nullptr && label->getCurrentTextEditor() != nullptr)
                return true;

        return false;
    };

    const juce::Point<float> centre (50.0f, 27.0f);
    // The press is not followed by a release: opening the text box does not wait for one.
    knob.mouseDown (knobMouseEvent (
        knob, centre, centre,
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier)));
    ASSERT_TRUE (typing()) << "shift and a press open the value's text box";

    // The pointer is far outside the 100 x 66 knob and no button is held. Leaving may tidy up the
    // knob, but must not close the open entry.
    knob.mouseExit (knobMouseEvent (knob, { 200.0f, 200.0f }, { 200.0f, 200.0f }, juce::ModifierKeys()));
    EXPECT_TRUE (typing());
    // Closes the entry and throws the text away, so that no editor is open when the knob is
    // destroyed.
    knob.hideTextBox (true);
}

TEST (ParameterSlider, AKnobBeingDraggedIgnoresValuesFromItsTree)
{
    KnobNetwork f ({ makeKnobParameter ("A", 0.0, 10.0, 2.0) });
    ParameterSlider knob (f.network->getRootNode(), 0);
    knob.setSize (100, 66);
    runKnobLoop (50);
    auto* parameter = f.network->getRootNode()->getParameterFromIndex (0);

    const juce::Point<float> centre (50.0f, 27.0f);

    struct Step
    {
        // Whether the mouse holds the knob, the value then written to the tree, and the value the
        // knob has to show.
        bool dragging;
        double treeValue, shown;
    };

    // While the mouse holds the knob the tree's value is not shown; after it lets go it is.
    const Step steps[] = { { false, 3.0, 3.0 }, { true, 7.0, 3.0 }, { false, 8.0, 8.0 } };

    for (const auto& step : steps)
    {
        // Acts only when the state changes. In the first step no thumb is held (-1), so there is
        // neither a press nor a release; the second presses, the third lets go.
        if (step.dragging)
            knob.mouseDown (knobMouseEvent (knob, centre, centre));
        else if (knob.getThumbBeingDragged() != -1)
            knob.mouseUp (knobMouseEvent (knob, centre, centre));

        // Checks that the fake events really took hold, since the shown value proves nothing
        // otherwise.
        ASSERT_EQ (knob.getThumbBeingDragged() != -1, step.dragging);

        // Written from outside while the state above holds. The press did not move the mouse, so
        // it did not change the value itself and 3 remains on show when 7 arrives.
        parameter->setValueProperty (step.treeValue);
        runKnobLoop (50);
        EXPECT_DOUBLE_EQ (knob.getValue(), step.shown) << step.treeValue;
    }
}

TEST (ParameterSlider, DefaultValueFlashAndLearnableRootParameters)
{
    KnobNetwork f ({ makeKnobParameter ("A", 0.0, 10.0, 2.0), makeKnobParameter ("B", 0.0, 10.0, 2.0) });
    auto b = f.network->getRootNode()->getParameterFromIndex (1)->getTreeData();
    // The range ends at 10. The default is set before the knob is built, which reads it then.
    b.setProperty (PropertyIds::DefaultValue, 20.0, nullptr);

    ParameterSlider a (f.network->getRootNode(), 0), outside (f.network->getRootNode(), 1);
    ParameterSlider gain (f.node ("gain2"), 0);

    // A missing default takes the value; one outside the range turns the reset off.
    EXPECT_DOUBLE_EQ ((double) a.getParameterTree()[PropertyIds::DefaultValue], 2.0);
    // The default was filled in from the current value, so a double click returns to 2.
    EXPECT_TRUE (a.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ (a.getDoubleClickReturnValue(), 2.0);
    EXPECT_FALSE (outside.isDoubleClickReturnEnabled());
    EXPECT_TRUE (a.isLearnable());
    // Learning is offered for the root's own parameters; a knob of a node inside the network does
    // not take part.
    EXPECT_FALSE (gain.isLearnable());

    // A driven knob flashes on a jump above 1 % of its range and fades in steps of 0.08.
    auto tree = a.getParameterTree();
    // Set directly without any source, which is enough for the knob to treat itself as driven and
    // switch itself off.
    tree.setProperty (PropertyIds::Automated, true, nullptr);
    vezu::test::pumpUntil ([&] { return !a.isEnabled(); });
    EXPECT_FALSE (a.isEnabled());

    // The ticks are called by hand and the message loop is not run in between, so no real timer
    // tick can change the alpha between two checks.
    a.timerCallback();
    EXPECT_FLOAT_EQ (a.getFlashAlpha(), 1.0f);
    a.timerCallback();
    // One tick without a jump takes off a step: 1 - 0.08 = 0.92.
    EXPECT_FLOAT_EQ (a.getFlashAlpha(), 0.92f);

    f.network->getRootNode()->getParameterFromIndex (0)->setValueProperty (2.05); // 0.5 %
    // From 2 to 2.05 is 0.05 of a range of 10, below the limit, so the fade goes on: 0.92 - 0.08 =
    // 0.84.
    a.timerCallback();
    EXPECT_FLOAT_EQ (a.getFlashAlpha(), 0.84f);

    f.network->getRootNode()->getParameterFromIndex (0)->setValueProperty (5.0);
    // From 2.05 to 5 is 29.5 % of the range, which starts the flash again at full strength.
    a.timerCallback();
    EXPECT_FLOAT_EQ (a.getFlashAlpha(), 1.0f);
}

TEST (ParameterSlider, AKnobOfAnExternalSlotSetsItsChainsBaseValueInsteadOfTheParameter)
{
    juce::ScopedJuceInitialiser_GUI gui;
    vezu::test::RootChainHost mc;
    // A script synthesiser hosts its networks with extra modulation chains.
    auto synth = std::make_unique<vezu::JavascriptSynthesiser> (mc.controller(), "synth", 1);
    auto* source = static_cast<DspNetwork::Holder&> (*synth).getExtraModulatorSource();
    ASSERT_NE (source, nullptr);
    // Slot 0 is used for the cases below and the number of chains as the first slot past the end,
    // so there must be at least one.
    ASSERT_GT (source->getNumExtraModulationChains(), 0);
    auto* chain = source->getRegisteredChain (0);
    ASSERT_NE (chain, nullptr);

    struct Case
    {
        // The base value is the knob's position in its range with the skew applied: 7.5 in 0 .. 10
        // gives 0.75, and 0 in -1 .. 1 gives 0.5.
        double start, end, skew, value;
        float base;
    };

    const Case cases[] = {
        { 0.0, 10.0, 1.0, 7.5, 0.75f },
        { -1.0, 1.0, 1.0, 0.0, 0.5f },
        { 0.0, 10.0, 0.5, 2.5, 0.5f }, // the knob's skew: (2.5 / 10) ^ 0.5
    };

    // Hands the synthesiser to the network as its holder, through which a knob reaches the chains.
    // The parameter starts at the lower end of its range, so that a write to the tree by mistake
    // would show in the first two cases and the third alike.
    const auto networkWith = [&synth] (const Case& c)
    {
        auto tree = makeNetwork ("net", {});
        tree.getChildWithName (PropertyIds::Node)
            .getOrCreateChildWithName (PropertyIds::Parameters, nullptr)
            .appendChild (makeKnobParameter ("A", c.start, c.end, c.start, c.skew), nullptr);
        return DspNetwork::Ptr (new DspNetwork (tree, synth.get()));
    };

    for (auto& c : cases)
    {
        auto network = networkWith (c);
        ParameterSlider knob (network->getRootNode(), 0);
        // From here on a turn of the knob goes to the chain. The slot has to be set before the
        // value.
        knob.setExternalModulationSlot (0);
        ASSERT_EQ (knob.findExternalModulationChain(), chain);
        // Sent synchronously, so the chain has its new base value when the call returns and no
        // message loop is needed.
        knob.setValue (c.value, juce::sendNotificationSync);

        EXPECT_NEAR (chain->getBaseValue(), c.base, 1.0e-6f) << c.value;
        EXPECT_DOUBLE_EQ ((double) knob.getParameterTree()[PropertyIds::Value], c.start) << "the tree keeps its value";
    }

    // A slot past the host's chains finds none and changes nothing.
    const auto before = chain->getBaseValue();
    auto network = networkWith (cases[0]);
    ParameterSlider past (network->getRootNode(), 0);
    // Slots count from 0, so the number of chains is the first slot that does not exist.
    past.setExternalModulationSlot (source->getNumExtraModulationChains());
    EXPECT_EQ (past.findExternalModulationChain(), nullptr);
    // Without a chain the value does not fall back to the parameter either: the tree keeps its 0.
    past.setValue (9.0, juce::sendNotificationSync);
    EXPECT_EQ (chain->getBaseValue(), before);
    EXPECT_DOUBLE_EQ ((double) past.getParameterTree()[PropertyIds::Value], 0.0);
}

TEST (ParameterSlider, APressOnALearnableKnobConnectsTheComponentWaitingToBeLearned)
{
    juce::ScopedJuceInitialiser_GUI gui;
    vezu::test::RootChainHost mc;
    vezu::JavascriptSynthesiser synth (mc.controller(), "synth", 1);
    // The script creates one component, which is the one at index 0 below, so it has to compile
    // before the content can be asked for it.
    ASSERT_TRUE (synth.splitScriptIntoCallbacks ("var k = Content.addKnob(\"Knob1\", 0, 0);\n"
                                                 "function onControl(number, value) {}\n"));
    synth.compileScript();
    ASSERT_TRUE (synth.wasLastCompileOk()) << synth.getLastResult().getErrorMessage();
    auto* waiting = synth.getContent()->getComponentByIndex (0);
    ASSERT_NE (waiting, nullptr);

    auto tree = makeNetwork ("net", { makeNode ("gain2", "core.gain") });
    tree.getChildWithName (PropertyIds::Node)
        .getOrCreateChildWithName (PropertyIds::Parameters, nullptr)
        .appendChild (makeKnobParameter ("Drive", 0.0, 10.0, 4.0), nullptr);
    // The synthesiser is the network's holder; the knobs get the component to be learned from
    // there.
    DspNetwork::Ptr network = new DspNetwork (tree, &synth);
    // One knob for a parameter of the root and one for a node inside, to set the learnable one
    // against the other.
    ParameterSlider root (network->getRootNode(), 0), inner (network->getNodeWithId ("gain2"), 0);
    root.setSize (48, 48);
    inner.setSize (48, 48);

    // Presses and releases at one point, so learning is tried without turning the knob; the value
    // stays 4 for the check further down.
    const auto press = [] (ParameterSlider& knob)
    {
        const juce::Point<float> at (24.0f, 24.0f);
        knob.mouseDown (vezu::test::mouseEventWith (knob, juce::ModifierKeys::leftButtonModifier, at, at, false, 1));
        knob.mouseUp (vezu::test::mouseEventWith (knob, juce::ModifierKeys::leftButtonModifier, at, at, false, 1));
    };
    // Joins the two properties that make up a link, so that one comparison shows a change in
    // either.
    const auto connection = [waiting]
    {
        return waiting->getScriptObjectProperty ("processorId").toString() + "." +
               waiting->getScriptObjectProperty ("parameterId").toString();
    };

    // Without a waiting component, and from a knob inside the network, nothing is learned.
    const auto unconnected = connection();
    // Nothing is waiting yet, so the press is an ordinary one.
    press (root);
    EXPECT_EQ (connection(), unconnected);
    synth.setLearnTarget (waiting);
    press (inner);
    EXPECT_EQ (connection(), unconnected);
    // A press that did not connect must not use up the waiting component.
    EXPECT_TRUE (synth.isInLearnMode());

    press (root);
    // The link names the processor that holds the network and the parameter, not the network or
    // its root node.
    EXPECT_EQ (connection(), "synth.Drive");
    EXPECT_FALSE (synth.isInLearnMode()) << "learning ends the learn mode";

    // The link takes the parameter's name, range and value too.
    EXPECT_EQ (waiting->getScriptObjectProperty ("text").toString(), "Drive");
    EXPECT_DOUBLE_EQ ((double) waiting->getScriptObjectProperty ("min"), 0.0);
    EXPECT_DOUBLE_EQ ((double) waiting->getScriptObjectProperty ("max"), 10.0);
    // The component takes over the parameter's current value, so connecting the two does not make
    // the sound jump to the component's old one.
    EXPECT_DOUBLE_EQ ((double) waiting->getValue(), 4.0);

    // The waiting component is the controller's pending link target, which another
    // processor's knobs do not take.
    synth.setLearnTarget (waiting);
    // The target is stored with the controller's broadcaster, which is shared by its processors.
    auto* edits = mc.host()->getScriptCompileBroadcaster().getScriptComponentEditBroadcaster();
    ASSERT_NE (edits, nullptr);
    EXPECT_EQ (edits->getPendingLinkTarget(), waiting);
    vezu::JavascriptSynthesiser other (mc.controller(), "other", 1);
    // Both synthesisers see the same pending target, but it belongs to the script of the first, so
    // only that one is in learn mode.
    EXPECT_FALSE (other.isInLearnMode());
    // Clearing the target at the broadcaster ends the learn mode without a call to the
    // synthesiser.
    edits->setPendingLinkTarget (nullptr);
    EXPECT_FALSE (synth.isInLearnMode());
}

TEST (ParameterKnobLookAndFeel, TheLabelFollowsAgainAfterEscapeOrAClickElsewhere)
{
    KnobNetwork f ({ makeKnobParameter ("A", 0.0, 10.0, 2.0) });
    ParameterSlider knob (f.network->getRootNode(), 0);
    knob.setSize (128, 76);
    runKnobLoop (30);

    juce::Label* label = nullptr;

    // Assigns at each child and stops at the first label; if there is none, the last failed cast
    // leaves a null pointer.
    for (auto* c : knob.getChildren())
        if ((label = dynamic_cast<juce::Label*> (c)) != nullptr)
            break;

    // A cast of a null pointer gives null, so the check below catches both a missing label and one
    // of another type.
    auto* sliderLabel = dynamic_cast<ParameterKnobLookAndFeel::SliderLabel*> (label);
    ASSERT_NE (sliderLabel, nullptr);
    EXPECT_EQ (sliderLabel->getText(), "A");

    // Escape (the edit discarded) and a click elsewhere (focus lost) both end the edit.
    for (const bool discard : { true, false })
    {
        // The label shows the name, but its editor opens with the value: "2.0" has one decimal
        // because the range of 10 is above 4.
        sliderLabel->showEditor();
        ASSERT_NE (sliderLabel->getCurrentTextEditor(), nullptr);
        // Updates are held back while the editor is open. If one way of closing it forgot to turn
        // them on again, the label would stay at its old text from then on.
        EXPECT_FALSE (sliderLabel->areUpdatesEnabled());
        EXPECT_EQ (sliderLabel->getCurrentTextEditor()->getText(), "2.0");
        sliderLabel->hideEditor (discard);
        EXPECT_TRUE (sliderLabel->areUpdatesEnabled()) << discard;
    }
}

//==============================================================================
struct RangeEditorFixture : public ::testing::Test
{
    // Sets up a knob from 0 to 1 at 0.5 inside a parent, because a range editor is placed beside
    // its knob in the same parent. The presets go to a temporary file, so each test starts with
    // its own.
    RangeEditorFixture()
        : f ({ makeKnobParameter ("Knob", 0.0, 1.0, 0.5) }), knob (f.network->getRootNode(), 0),
          presetFile (juce::File::createTempFile ("xml"))
    {
        parent.setSize (200, 100);
        parent.addAndMakeVisible (knob);
        knob.setBounds (10, 10, 128, 76);
        editor = std::make_unique<ParameterSlider::RangeComponent> (false, knob, presetFile);
        editor->setBounds (knob.getBounds());
    }

    // The editor goes first, as it was given both the knob and the file; the file is deleted after
    // that.
    ~RangeEditorFixture() override
    {
        editor = nullptr;
        presetFile.deleteFile();
    }

    // The returned tree shares its data with the parameter, so a write to it reaches the knob and
    // the editor.
    juce::ValueTree tree() { return knob.getParameterTree(); }

    // Call this after each change of the tree that the knob or editor has to know about before the
    // next step.
    void settle() { runKnobLoop (30); }

    KnobNetwork f;
    juce::Component parent;
    ParameterSlider knob;
    juce::File presetFile;
    std::unique_ptr<ParameterSlider::RangeComponent> editor;
};

TEST_F (RangeEditorFixture, DragsWriteTheRange)
{
    // The left end dragged from 6 to 67 moves 61 of 122 pixels, so the start becomes 0.5. Dragged
    // past the other end it stops at 0.95, leaving 5 % of the range. With the command key 44 / 122
    // = 0.36 goes to the nearest quarter, 0.25. On the bar 58 pixels up double the skew and 58
    // down halve it.
    struct Case
    {
        const char* what;
        juce::Point<float> down, up;
        bool command;
        double start, end, skew;
    };

    // 128 wide: the bar runs from 6 to 122 (inner width 116), the travel W - 6 = 122.
    const Case cases[] = {
        { "left end half way", { 6, 20 }, { 67, 20 }, false, 0.5, 1.0, 1.0 },
        { "left end past the right", { 6, 20 }, { 200, 20 }, false, 0.95, 1.0, 1.0 },
        { "right end in", { 122, 20 }, { 92, 20 }, false, 0.0, 1.0 - 30.0 / 122.0, 1.0 },
        { "right end past the left", { 122, 20 }, { -200, 20 }, false, 0.0, 0.05, 1.0 },
        { "left end in quarters", { 6, 20 }, { 50, 20 }, true, 0.25, 1.0, 1.0 },
        { "bar up the full height", { 60, 40 }, { 60, -18 }, false, 0.0, 1.0, 2.0 },
        { "bar down the full height", { 60, 20 }, { 60, 78 }, false, 0.0, 1.0, 0.5 },
    };

    for (const auto& c : cases)
    {
        // Back to 0 .. 1 for each case, and a new editor after it, so that no case starts from the
        // range or drag state of the one before.
        writeRangeToTree (tree(), ParameterRange (0.0, 1.0), nullptr);
        settle();
        editor = std::make_unique<ParameterSlider::RangeComponent> (false, knob, presetFile);
        editor->setBounds (knob.getBounds());

        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier |
                                              (c.command ? juce::ModifierKeys::commandModifier : 0));
        editor->mouseDown (knobMouseEvent (*editor, c.down, c.down, mods));
        editor->mouseDrag (knobMouseEvent (*editor, c.up, c.down, mods));
        editor->mouseUp (knobMouseEvent (*editor, c.up, c.down, mods));
        settle();

        // Read from the parameter's tree and not from the editor, since the tree is what the drag
        // has to change.
        const auto r = readRangeFromTree (tree());
        EXPECT_NEAR (r.range.start, c.start, 1e-3) << c.what;
        EXPECT_NEAR (r.range.end, c.end, 1e-3) << c.what;
        EXPECT_NEAR (r.range.skew, c.skew, 1e-3) << c.what;
    }

    // The skew never falls below 0.001.
    writeRangeToTree (tree(), ParameterRange (0.0, 1.0), nullptr);
    settle();
    editor = std::make_unique<ParameterSlider::RangeComponent> (false, knob, presetFile);
    editor->setBounds (knob.getBounds());
    editor->mouseDown (knobMouseEvent (*editor, { 60, 20 }, { 60, 20 }));
    // 1980 pixels down would bring the skew almost to 0, where the curve is useless. It is checked
    // before the release, so the range is written during the drag already.
    editor->mouseDrag (knobMouseEvent (*editor, { 60, 2000 }, { 60, 20 }));
    EXPECT_NEAR (readRangeFromTree (tree()).range.skew, 0.001, 1e-9);
}

TEST_F (RangeEditorFixture, TypedValuesAndRefusedMiddles)
{
    // Mode 0 sets the value, 1 the middle of the travel, 2 the start and 3 the end. A middle m
    // gives the skew log (0.5) / log (p), where p is its place in the range: 0.25 in 0 .. 1 gives
    // 0.5, and 0.5 gives 1.
    struct Case
    {
        int mode;
        const char* text;
        bool accepted;
        double start, end, skew, value;
    };

    // Each case starts from 0 .. 1, linear, value 0.5.
    const Case cases[] = {
        { 0, "0.75", true, 0.0, 1.0, 1.0, 0.75 }, { 1, "0.5", true, 0.0, 1.0, 1.0, 0.5 },
        { 1, "0.25", true, 0.0, 1.0, 0.5, 0.5 },  { 1, "0", false, 0.0, 1.0, 1.0, 0.5 }, // at the start: log (0)
        { 1, "1", false, 0.0, 1.0, 1.0, 0.5 },                                           // at the end: log (1) = 0
        { 1, "-3", false, 0.0, 1.0, 1.0, 0.5 },                                          // outside
        { 1, "7", false, 0.0, 1.0, 1.0, 0.5 },    { 2, "0.2", true, 0.2, 1.0, 1.0, 0.5 },
        { 3, "4", true, 0.0, 4.0, 1.0, 0.5 },
    };

    for (const auto& c : cases)
    {
        writeRangeToTree (tree(), ParameterRange (0.0, 1.0), nullptr);
        // The first case changes the value, so it is put back along with the range.
        tree().setProperty (PropertyIds::Value, 0.5, nullptr);
        settle();

        // A refused text has to leave range, skew and value as they were, which the checks below
        // compare for those cases too.
        EXPECT_EQ (editor->applyText (c.mode, c.text), c.accepted) << c.mode << " " << c.text;
        settle();

        const auto r = readRangeFromTree (tree());
        EXPECT_NEAR (r.range.start, c.start, 1e-9) << c.text;
        EXPECT_NEAR (r.range.end, c.end, 1e-9) << c.text;
        EXPECT_NEAR (r.range.skew, c.skew, 1e-9) << c.text;
        EXPECT_TRUE (std::isfinite (r.range.skew)) << c.text;
        EXPECT_NEAR ((double) tree()[PropertyIds::Value], c.value, 1e-9) << c.text;
    }

    // The entry opens with the middle value for mode 1.
    writeRangeToTree (tree(), ParameterRange (-100.0, 0.0, 0.1, std::log (0.5) / std::log (0.88)), nullptr);
    settle();
    // -12 lies at 88 / 100 of -100 .. 0, and the skew written above puts just that place at half
    // the travel.
    editor->showTextEditor (1);
    ASSERT_NE (editor->getTextEditor(), nullptr);
    EXPECT_EQ (editor->getTextEditor()->getText(), "-12");
}

TEST_F (RangeEditorFixture, MenuPresetsResetInversionConverterAndDefault)
{
    // "Decibel Gain": -100 .. 0 in steps of 0.1, the middle of the travel at -12.
    int decibel = -1;

    // Looked up by name because the menu id is built from the preset's index, which depends on the
    // list.
    for (const auto& p : editor->getPresets().getPresets())
        if (p.name == "Decibel Gain")
            decibel = p.index;

    // Also catches a name that was not found, which leaves -1 and would give a wrong menu id.
    ASSERT_GT (decibel, 0);
    editor->performMenuItem (9000 + decibel);
    settle();

    auto r = readRangeFromTree (tree());
    EXPECT_DOUBLE_EQ (r.range.start, -100.0);
    EXPECT_DOUBLE_EQ (r.range.end, 0.0);
    EXPECT_DOUBLE_EQ (r.range.interval, 0.1);
    // The skew is checked through its effect: half the travel has to come out at -12.
    EXPECT_NEAR (r.convertFrom0to1 (0.5, false), -12.0, 1e-9);
    // The slider itself has followed the tree, which needs the settle() above.
    EXPECT_DOUBLE_EQ (knob.getMinimum(), -100.0);

    editor->performMenuItem (6); // reset skew
    settle();
    EXPECT_DOUBLE_EQ (readRangeFromTree (tree()).range.skew, 1.0);

    editor->performMenuItem (4); // reset range
    settle();
    // The range is again the 0 .. 1 the knob had when the fixture made this editor.
    r = readRangeFromTree (tree());
    EXPECT_DOUBLE_EQ (r.range.start, 0.0);
    EXPECT_DOUBLE_EQ (r.range.end, 1.0);

    editor->performMenuItem (5); // invert
    settle();
    // Inversion is asked of the editor's own range, as a flag beside start and end.
    EXPECT_TRUE (editor->getCurrentRange().inverted);

    editor->performMenuItem (5000); // "Undefined"
    EXPECT_EQ (tree()[PropertyIds::TextToValueConverter].toString(), "Undefined");

    tree().setProperty (PropertyIds::Value, 0.3, nullptr);
    // Item 8 takes the current value as the default, so it follows the 0.3 written just before.
    editor->performMenuItem (8);
    EXPECT_DOUBLE_EQ ((double) tree()[PropertyIds::DefaultValue], 0.3);

    // A root container's own parameter offers the external modulation modes.
    const auto menuHasExternal = [this]
    {
        // Goes through the top level of the menu, where the entry's text is expected.
        auto m = editor->createMenu();

        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            if (it.getItem().text == "External Modulation Mode")
                return true;

        return false;
    };

    // These entries belong to the parameters of a container, so the check depends on the
    // parameter's type.
    if (dynamic_cast<NodeContainer::MacroParameter*> (knob.getParameter()) != nullptr)
    {
        EXPECT_TRUE (menuHasExternal());
        // The choice is stored as text in the parameter's tree.
        editor->performMenuItem (6000);
        EXPECT_EQ (tree()[PropertyIds::ExternalModulation].toString(), "Disabled");
    }
}

TEST_F (RangeEditorFixture, ASavedPresetIsWrittenToTheFileBesideTheOnesInIt)
{
    // Another editor saves a preset to the same file in the meantime.
    {
        // The fixture's editor was made before this save, so the list it read then does not hold
        // "Theirs". Saving just that list would lose it.
        RangePresets other (presetFile);
        ASSERT_TRUE (other.addAndSave ("Theirs", ParameterRange (1.0, 2.0)).wasOk());
    }

    writeRangeToTree (tree(), ParameterRange (-5.0, 5.0, 0.5), nullptr);
    settle();
    // Takes the place of the dialog that asks for a name.
    editor->namePrompt = [] { return juce::String ("Mine"); };
    editor->performMenuItem (3);

    // A new object reads the file again, so the checks see what was written and not what the
    // editor has in memory.
    RangePresets reloaded (presetFile);
    juce::StringArray names;

    for (const auto& p : reloaded.getPresets())
        names.add (p.name);

    EXPECT_TRUE (names.contains ("Theirs"));
    EXPECT_TRUE (names.contains ("Mine"));
    EXPECT_TRUE (names.contains ("Decibel Gain"));
    // The new preset is added at the end, with the range the tree had when it was saved.
    EXPECT_EQ (reloaded.getPresets().getLast().range, ParameterRange (-5.0, 5.0, 0.5));

    // A cancelled prompt saves nothing; a file that cannot be read is left as it is.
    editor->namePrompt = [] { return juce::String(); };
    // An empty name stands for a cancelled prompt; the number of presets in the file must stay the
    // same.
    editor->performMenuItem (3);
    EXPECT_EQ (RangePresets (presetFile).getNumPresets(), reloaded.getNumPresets());

    // The XML is cut off. Saving over it would replace presets that a user might still repair by
    // hand, so the call fails and the text is kept.
    presetFile.replaceWithText ("<Ranges><broken");
    EXPECT_TRUE (editor->saveRangePreset ("Lost").failed());
    EXPECT_EQ (presetFile.loadFileAsString(), "<Ranges><broken");
}

TEST_F (RangeEditorFixture, FadesInAndClosesThroughItsKnob)
{
    EXPECT_FALSE (editor->isTemporary());

    // Called by hand so as not to wait for the timer; ten ticks are enough to reach full alpha.
    for (int i = 0; i < 10; ++i)
        editor->timerCallback();

    EXPECT_FLOAT_EQ (editor->getAlpha(), 1.0f);

    // The knob now opens an editor of its own, apart from the fixture's, as a sibling with the
    // same bounds so that it covers the knob.
    knob.showRangeEditor (false);
    ASSERT_NE (knob.getRangeEditor(), nullptr);
    EXPECT_EQ (knob.getRangeEditor()->getParentComponent(), &parent);
    EXPECT_EQ (knob.getRangeEditor()->getBounds(), knob.getBounds());

    knob.getRangeEditor()->closeEditor (false);
    // The editor is gone only after the messages have run, and the knob has to be fully visible
    // again by then.
    settle();
    EXPECT_EQ (knob.getRangeEditor(), nullptr);
    EXPECT_FLOAT_EQ (knob.getAlpha(), 1.0f);
}

//==============================================================================
TEST (ParameterPopup, SizesFollowTheRootParameters)
{
    {
        KnobNetwork f;
        ParameterPopup popup (f.network.get());
        EXPECT_EQ (popup.getName(), "net Parameters");
        EXPECT_EQ (popup.getWidth(), 256);
        EXPECT_EQ (popup.getHeight(), 96);
        EXPECT_TRUE (popup.getKnobs().isEmpty());

        // Without knobs something is still drawn. Three pixels are added up because any single one
        // could fall between two letters.
        auto img = vezu::test::renderComponent (popup);
        EXPECT_GT (img.getPixelAt (128, 48).getAlpha() + img.getPixelAt (100, 48).getAlpha() +
                       img.getPixelAt (140, 48).getAlpha(),
                   0);
    }

    // Each knob takes 128 x 76 with 10 pixels above and below: five give 5 * 128 = 640 by 96.
    juce::Array<juce::ValueTree> five;

    for (int i = 0; i < 5; ++i)
        five.add (makeKnobParameter ("P" + juce::String (i), 0.0, 1.0, 0.5));

    // Uses the constructor that takes an Array, as this list is built in a loop.
    KnobNetwork f (five);
    ParameterPopup popup (f.network.get());
    EXPECT_EQ (popup.getWidth(), 640);
    EXPECT_EQ (popup.getHeight(), 96);
    ASSERT_EQ (popup.getKnobs().size(), 5);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (popup.getKnobs()[i]->getBounds(), juce::Rectangle<int> (i * 128, 10, 128, 76));

    // A parameter added while it is open widens it.
    f.network->getRootNode()
        ->getValueTree()
        .getChildWithName (PropertyIds::Parameters)
        .appendChild (makeKnobParameter ("P5", 0.0, 1.0, 0.5), nullptr);
    // Waits for the knobs and the width together, 6 * 128 = 768, since a check of one alone could
    // run before the other has followed.
    vezu::test::pumpUntil ([&] { return popup.getKnobs().size() == 6 && popup.getWidth() == 768; });
    EXPECT_EQ (popup.getKnobs().size(), 6);
    EXPECT_EQ (popup.getWidth(), 768);
}

TEST (ParameterPopup, TheToolbarButtonOpensAndClosesIt)
{
    juce::ScopedJuceInitialiser_GUI gui;
    vezu::test::RootChainHost mc;
    DspNetwork::Ptr network = new DspNetwork (makeNetwork ("net", { makeNode ("gain1", "core.gain") }));
    // Here the parameter is added to the live tree after the network was built; the popup opened
    // below has to show it all the same.
    network->getRootNode()
        ->getValueTree()
        .getOrCreateChildWithName (PropertyIds::Parameters, nullptr)
        .appendChild (makeKnobParameter ("Drive", 0.0, 1.0, 0.5), nullptr);

    vezu::FloatingTile tile (mc.controller(), nullptr);
    tile.setSize (900, 500);
    DspNetworkGraph::WrapperWithMenuBar wrapper (new DspNetworkGraph (network.get()));
    // The wrapper sits inside the tile because the popup is opened in the tile that surrounds the
    // graph.
    tile.addAndMakeVisible (wrapper);
    wrapper.setBounds (tile.getLocalBounds());
    auto* button = wrapper.getButton ("parameters");
    ASSERT_NE (button, nullptr);

    auto* graph = wrapper.getGraph();
    // The test calls the action directly instead of clicking the button, whose presence was
    // checked above.
    EXPECT_TRUE (DspNetworkGraph::Actions::showParameterPopup (*graph));
    ASSERT_NE (tile.getCurrentPopup(), nullptr);
    EXPECT_TRUE (graph->isParameterPopupShown());

    juce::Array<ParameterPopup*> popups;

    // The popup may lie at any depth below the tile's popup, so the children are searched too. A
    // std::function is used because a lambda cannot call itself by its name while it is being
    // defined with auto.
    std::function<void (juce::Component*)> collect = [&] (juce::Component* c)
    {
        if (auto* p = dynamic_cast<ParameterPopup*> (c))
            popups.add (p);

        for (auto* child : c->getChildren())
            collect (child);
    };

    collect (tile.getCurrentPopup());
    // Exactly one, which also makes the index below valid.
    ASSERT_EQ (popups.size(), 1);
    EXPECT_EQ (popups[0]->getName(), "net Parameters");
    EXPECT_EQ (popups[0]->getKnobs().size(), 1);

    // The second click closes it.
    DspNetworkGraph::Actions::showParameterPopup (*graph);
    // Closing is finished by the message loop, so the state is checked after a turn of it.
    runKnobLoop (30);
    EXPECT_FALSE (graph->isParameterPopupShown());
    EXPECT_EQ (tile.getCurrentPopup(), nullptr);
}

//==============================================================================
TEST (ParameterSlider, ANodeWithKnobsAndAnOpenRangeEditorIsDrawnAsItsReferenceImage)
{
    KnobNetwork f;
    f.node ("gain2")->getParameterFromName ("Gain")->setValueProperty (-30.0);
    DefaultParameterNodeComponent box (f.node ("gain2"));
    box.setBounds (0, 0, 320, 110);
    runKnobLoop (30); // the box builds its knobs again once its listeners report
    ASSERT_FALSE (box.getSliders().isEmpty());

    // The loop is not run by this test after this line, so the box does not build its knobs again
    // and the reference stays valid until the image is drawn.
    auto& knob = *box.getSliders()[0];
    knob.showRangeEditor (false);
    ASSERT_NE (knob.getRangeEditor(), nullptr);

    // Brings the editor to full alpha, as the fade would otherwise leave it half transparent and
    // the image would depend on the time.
    for (int i = 0; i < 10; ++i)
        knob.getRangeEditor()->timerCallback();

    // Drawn on a solid background and without an alpha channel, so transparent parts of the box
    // compare as plain colours.
    auto img = vezu::test::renderComponent (box, juce::Colour (0xff333333), juce::Image::RGB);

    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade");
    vezu::test::expectMatchesReference (img, folder, "parameter-knobs-range-editor", 0.01, 24, 1);
}

} // namespace
} // namespace radedodade
