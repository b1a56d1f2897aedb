// Cable layers of the graph seen in its picture: the bypass cable of a node switched by a bare
// modulation source, the marks of listed knobs, and the faint cables from a source outside a
// clone container into every shown clone.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "support/radedodade/CableCurves.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/CablePainting.h"
#include "ui/radedodade/ContainerExtras.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/GraphActions.h"
#include "ui/radedodade/GraphLookup.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/ParameterSlider.h"
#include "ui/widgets/ZoomableViewport.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace radedodade
{
namespace
{

using testing::makeNetwork;
using testing::makeNode;

// Runs the message loop for the given time, so that posted work such as layout and timers is done
// before the test goes on. It must be called on the message thread while JUCE is initialised.
void runLayerLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Builds a free-standing tree which the caller appends where it belongs: to a source's modulation
// targets or to a macro parameter's connections.
juce::ValueTree layerConnection (const juce::String& nodeId, const juce::String& parameterId)
{
    juce::ValueTree c (PropertyIds::Connection);
    c.setProperty (PropertyIds::NodeId, nodeId, nullptr);
    c.setProperty (PropertyIds::ParameterId, parameterId, nullptr);
    return c;
}

/** A modulation source "lfo1" in the given colour modulating the targets ("node.parameter"). */
juce::ValueTree layerSource (juce::Colour colour, juce::StringArray targets, const juce::String& path = "core.peak")
{
    auto lfo = makeNode ("lfo1", path);
    // The colour goes in as a 64-bit number because an opaque ARGB value does not fit a signed
    // 32-bit one: 0xFF3366FF is 4281558783 and would turn negative.
    lfo.setProperty (PropertyIds::NodeColour, (juce::int64) colour.getARGB(), nullptr);
    // The list is made even for no targets, so a source without cables still carries an empty one.
    auto list = lfo.getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr);

    // Each target is split at its first dot: "gain2.Bypassed" gives the node "gain2" and the
    // parameter "Bypassed". Without a dot the whole text would become the node id and the
    // parameter id would stay empty.
    for (const auto& t : targets)
        list.appendChild (
            layerConnection (t.upToFirstOccurrenceOf (".", false, false), t.fromFirstOccurrenceOf (".", false, false)),
            nullptr);

    return lfo;
}

/** The graph of a network on the desktop, with a drag bar put into lfo1's box. */
struct LayerGraph
{
    // The order counts: the network is prepared before the graph is built on it, the graph gets
    // its window, and the message loop runs before placeBar() looks for the box of lfo1.
    LayerGraph (std::initializer_list<juce::ValueTree> nodes)
    {
        network = new DspNetwork (makeNetwork ("net", juce::Array<juce::ValueTree> (nodes)));
        network->setNumChannels (2);
        network->prepareToPlay (44100.0, 512);
        graph = std::make_unique<DspNetworkGraph> (network.get());

        // The pointer is kept off the window, where it would hover a knob.
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            juce::Desktop::setMousePosition (display->totalArea.getBottomRight() - juce::Point<int> (1, 1));

        graph->setVisible (true);
        // Being on the desktop gives the graph a peer, through which the hover and drag tests send
        // their mouse events.
        graph->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        runLayerLoop (50);
        placeBar();
    }

    /** Again after a rebuild of the boxes. */
    void placeBar()
    {
        // A network without lfo1 is allowed: the bar then stays without a parent, and the tests
        // that need it assert that the box exists.
        if (auto* lfoBox = box ("lfo1"))
        {
            // The box does not own the bar, which is a member here. The bar is made with a null
            // argument and finds its source node through this parent.
            lfoBox->addAndMakeVisible (bar);
            // The bar's top lies 40 pixels above the bottom of the box: in a box 100 high it
            // covers 60 to 88.
            bar.setBounds (10, lfoBox->getHeight() - 40, 256, 28);
        }
    }

    // The bar is taken out of its box while the graph is still whole. The members then go in
    // reverse order: bar, graph, network and, last, the JUCE initialiser.
    ~LayerGraph()
    {
        if (auto* p = bar.getParentComponent())
            p->removeChildComponent (&bar);

        graph->removeFromDesktop();
    }

    // Searches the graph afresh at each call, since a rebuild replaces the boxes. Returns null
    // when no visible box shows a node of that id, so callers assert before use.
    NodeComponent* box (const juce::String& id) const
    {
        juce::Array<NodeComponent*> boxes;
        GraphLookup::collectVisibleComponentsOfClass (boxes, graph.get());

        for (auto* b : boxes)
            if (b->getNode() != nullptr && b->getNode()->getId() == id)
                return b;

        return nullptr;
    }

    // Matches both the node and the parameter id, because a node can show several knobs. Sliders
    // without a parameter are passed over, and null means that no visible knob fits.
    ParameterSlider* knob (const juce::String& nodeId, const juce::String& parameterId = "Gain") const
    {
        juce::Array<ParameterSlider*> knobs;
        GraphLookup::collectVisibleComponentsOfClass (knobs, graph.get());

        for (auto* k : knobs)
            if (k->getNode()->getId() == nodeId && k->getParameter() != nullptr &&
                k->getParameter()->getId() == parameterId)
                return k;

        return nullptr;
    }

    // The tests use positions relative to the graph directly as pixel positions in this picture,
    // so it has to keep the graph's origin and scale.
    juce::Image render() const { return vezu::test::renderComponent (*graph, std::nullopt, juce::Image::RGB); }

    // The declaration order matters: the initialiser must exist before any component and outlive
    // them all, and the graph is built on a plain pointer to the network, which therefore stands
    // before it.
    juce::ScopedJuceInitialiser_GUI gui;
    DspNetwork::Ptr network;
    std::unique_ptr<DspNetworkGraph> graph;
    ModulationSourceBaseComponent bar{ nullptr };
};

/** The largest rise of a measure of the pixels within a radius, from before to after. */
int layerRise (const juce::Image& before, const juce::Image& after, juce::Point<float> p, int radius,
               const std::function<int (juce::Colour)>& measure)
{
    // Starting at 0 means that a fall never shows: the result is 0 when the measure only sank. The
    // maximum is taken, not the mean, so a thin cable a pixel off its expected place still counts.
    // Radius 2 looks at 5 by 5 pixels.
    int rise = 0;

    for (int y = juce::roundToInt (p.y) - radius; y <= juce::roundToInt (p.y) + radius; ++y)
        for (int x = juce::roundToInt (p.x) - radius; x <= juce::roundToInt (p.x) + radius; ++x)
            if (after.getBounds().contains (x, y))
                rise = juce::jmax (rise, measure (after.getPixelAt (x, y)) - measure (before.getPixelAt (x, y)));

    return rise;
}

/** How much redder the pixels near the point got. */
int layerRedRise (const juce::Image& before, const juce::Image& after, juce::Point<float> p)
{
    // Red minus green leaves out mere changes of brightness: any grey gives 0, while the full
    // 0xFFFF3030 gives 255 - 48 = 207.
    return layerRise (before, after, p, 2, [] (juce::Colour c) { return c.getRed() - c.getGreen(); });
}

TEST (CableLayers, ANodeSwitchedByABareModulationSourceGetsItsBypassCable)
{
    const juce::Colour blue (0xFF3366FF);
    LayerGraph f ({ layerSource (blue, { "gain2.Bypassed" }), makeNode ("gain2", "core.gain") });
    auto* gain2 = f.network->getNodeWithId ("gain2");
    ASSERT_NE (gain2, nullptr);
    ASSERT_EQ (gain2->getDynamicBypassSource (true), "lfo1");
    ASSERT_NE (f.box ("lfo1"), nullptr);

    NodeComponent::Header* header = nullptr;
    juce::Array<NodeComponent::Header*> headers;
    GraphLookup::collectVisibleComponentsOfClass (headers, f.graph.get());

    // A header does not need to know its node here: the box around it does, and the header kept is
    // the one whose box shows gain2.
    for (auto* h : headers)
        if (auto* nc = h->findParentComponentOfClass<NodeComponent>(); nc != nullptr && nc->getNode() == gain2)
            header = h;

    ASSERT_NE (header, nullptr);
    // The cable is expected to end 60 pixels above the plug area of the power button, not in it,
    // so the middle is worked out for that raised end.
    const auto target = CablePainting::getCablePlugArea (&header->powerButton, true).translated (0.0f, -60.0f);
    const auto middle = vezu::test::hangingCableMiddle (CablePainting::getCablePlugArea (&f.bar, false), target);
    EXPECT_TRUE (vezu::test::hasColourNear (f.render(), middle, blue)) << middle.toString();

    // Without the connection the place stays free of the source's colour.
    f.network->getNodeWithId ("lfo1")
        ->getValueTree()
        .getChildWithName (PropertyIds::ModulationTargets)
        .removeAllChildren (nullptr);
    // The result is not used: the call stands here for its effect on the node, between the removal
    // of the connection and the next picture.
    gain2->getDynamicBypassSource (true);
    EXPECT_FALSE (vezu::test::hasColourNear (f.render(), middle, blue)) << middle.toString();
}

TEST (CableLayers, ListedKnobsCarryTheListIconAndTheModeLightsEveryKnob)
{
    // There is no lfo1 in this network, so the bar stays unplaced and no cable can disturb the
    // brightness sums.
    LayerGraph f ({ makeNode ("gain1", "core.gain") });
    auto* knob = f.knob ("gain1");
    ASSERT_NE (knob, nullptr);
    const auto area = f.graph->getLocalArea (knob, knob->getLocalBounds());
    // The icon's corner is the top right 17 by 17 pixels less a margin of 2. For a knob spanning x
    // 100 to 148 that is x 133 to 146, so 13 by 13 or 169 pixels.
    const auto corner = area.withLeft (area.getRight() - 17).withHeight (17).reduced (2);

    // Renders anew at each call and adds up 0 to 255 per pixel, so the sums grow with the area:
    // compare only sums of the same rectangle. Over the 169 pixels of the corner, a rise of 200 is
    // little more than one step per pixel.
    const auto brightness = [&] (juce::Rectangle<int> r)
    {
        const auto img = f.render();
        juce::int64 sum = 0;

        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                sum += img.getPixelAt (x, y).getBrightness() * 255.0f;

        return sum;
    };

    const auto plainCorner = brightness (corner), plainKnob = brightness (area);

    // No message loop runs between this change and the next picture, so the new state has to show
    // in the very next paint.
    knob->getParameter()->setInParameterList (true);
    const auto listedCorner = brightness (corner);
    EXPECT_GT (listedCorner, plainCorner + 200) << "a listed knob shows the icon outside the mode";

    ASSERT_TRUE (DspNetworkGraph::Actions::toggleParameterListMode (*f.graph));
    EXPECT_GT (brightness (corner), listedCorner) << "brighter in the mode";

    // The mode stays on here. The corner is therefore compared with the listed icon outside the
    // mode, and the whole knob with its first, plain picture.
    knob->getParameter()->setInParameterList (false);
    const auto unlistedInMode = brightness (corner);
    EXPECT_LT (unlistedInMode, listedCorner) << "an unlisted knob's icon is faint";
    EXPECT_GT (brightness (area), plainKnob + 1000) << "the mode lights the whole knob";
}

/** A clone container of four clones (each a chain with the gain "cg<n>") that uses two. */
juce::ValueTree layerClones()
{
    // The nesting is clone, its nodes c1 to c4, and in each of these one gain, cg1 to cg4. The
    // numbering from 1 is what the test uses to find the knobs.
    auto clone = makeNode ("clone", "container.clone");
    auto list = clone.getOrCreateChildWithName (PropertyIds::Nodes, nullptr);

    for (int i = 1; i <= 4; ++i)
    {
        auto chain = makeNode ("c" + juce::String (i), "container.chain");
        chain.getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
            .appendChild (makeNode ("cg" + juce::String (i), "core.gain"), nullptr);
        list.appendChild (chain, nullptr);
    }

    auto parameters = clone.getOrCreateChildWithName (PropertyIds::Parameters, nullptr);

    // NumClones is 2 of at most 16 although four clones exist, so clones 3 and 4 lie past the
    // count. The test's "i > 2" depends on this value.
    for (auto [id, value, max] : { std::tuple{ "NumClones", 2.0, 16.0 }, std::tuple{ "SplitSignal", 2.0, 2.0 } })
    {
        juce::ValueTree p (PropertyIds::Parameter);
        p.setProperty (PropertyIds::ID, id, nullptr);
        p.setProperty (PropertyIds::MinValue, 0.0, nullptr);
        p.setProperty (PropertyIds::MaxValue, max, nullptr);
        p.setProperty (PropertyIds::Value, value, nullptr);
        parameters.appendChild (p, nullptr);
    }

    return clone;
}

TEST (CableLayers, ASourceOutsideAClonedNodeReachesEveryShownCloneFaintlyAndGreyPastTheCount)
{
    const juce::Colour red (0xFFFF3030);
    // Only the gain of the first clone is named as a target. Whatever reaches the other three
    // clones is drawn without a connection of its own.
    LayerGraph f ({ layerSource (red, { "cg1.Gain" }), layerClones() });
    ASSERT_NE (f.box ("lfo1"), nullptr);
    const auto from = CablePainting::getCablePlugArea (&f.bar, false);

    juce::Array<juce::Point<float>> middles;

    for (int i = 1; i <= 4; ++i)
    {
        // All four knobs must be visible, also those past the count. The list starts at 0, so
        // middles[1] belongs to clone 2.
        auto* k = f.knob ("cg" + juce::String (i));
        ASSERT_NE (k, nullptr) << i;
        middles.add (vezu::test::hangingCableMiddle (from, CablePainting::getCablePlugArea (k, true)));
    }

    // Both pictures are taken of the same layout, and only the connection is removed in between,
    // so what differs is the cables and their pins.
    const auto with = f.render();
    f.network->getNodeWithId ("lfo1")
        ->getValueTree()
        .getChildWithName (PropertyIds::ModulationTargets)
        .removeAllChildren (nullptr);
    const auto without = f.render();

    // Clone 1 has its own cable; the same parameter in every clone gets a faint one, in the
    // source's colour up to the clone count (2) and grey past it. Each ends in a pin of its
    // colour at the knob's plug.
    EXPECT_GT (layerRedRise (without, with, middles[0]), 100) << "the cable itself";
    // The source's full colour measures 207, so the bounds 6 and 60 ask for a visible trace of
    // less than a third of it, while clone 1 above has to exceed 100.
    const auto faint = layerRedRise (without, with, middles[1]);
    EXPECT_GT (faint, 6) << "clone 2";
    EXPECT_LT (faint, 60) << "clone 2 is faint";

    const juce::Colour grey (0xFF808080);

    for (int i = 1; i <= 4; ++i)
    {
        const auto plug = CablePainting::getCablePlugArea (f.knob ("cg" + juce::String (i)), true).getCentre();
        // False for clones 1 and 2, true for 3 and 4. Each pin must show one colour and also lack
        // the other, so a pin in the wrong colour fails twice.
        const auto pastCount = i > 2;
        EXPECT_EQ (vezu::test::hasColourNear (with, plug, red, 3, 30), !pastCount) << "clone " << i;
        EXPECT_EQ (vezu::test::hasColourNear (with, plug, grey, 3, 12), pastCount) << "clone " << i;
        // The picture without cables shows no grey at the plug, which proves that the grey found
        // above is the pin and not part of the knob.
        EXPECT_FALSE (vezu::test::hasColourNear (without, plug, grey, 3, 12)) << "clone " << i;
    }
}

TEST (CableLayers, AModulationSourceOutsideALockedContainerHangsACableToItsDisplay)
{
    const juce::Colour green (0xFF33CC66);
    auto in1 = makeNode ("in1", "core.gain");
    // The target gets green while the source is red, so that the picture tells whose colour the
    // cable takes.
    in1.setProperty (PropertyIds::NodeColour, (juce::int64) green.getARGB(), nullptr);
    juce::ValueTree gain (PropertyIds::Parameter);
    gain.setProperty (PropertyIds::ID, "Gain", nullptr);
    gain.setProperty (PropertyIds::MinValue, -100.0, nullptr);
    gain.setProperty (PropertyIds::MaxValue, 0.0, nullptr);
    gain.setProperty (PropertyIds::Value, 0.0, nullptr);
    gain.setProperty (PropertyIds::Automated, true, nullptr);
    in1.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (gain, nullptr);

    auto locked = makeNode ("locked", "container.chain");
    locked.setProperty (PropertyIds::Locked, true, nullptr);
    // in1 lies inside the locked container and lfo1 outside, so their connection crosses its
    // border and has to turn up as the display's one external connection.
    locked.getOrCreateChildWithName (PropertyIds::Nodes, nullptr).appendChild (in1, nullptr);

    LayerGraph f ({ layerSource (juce::Colour (0xFFFF3030), { "in1.Gain" }), locked });
    ASSERT_NE (f.box ("lfo1"), nullptr);

    juce::Array<LockedContainerExtraComponent*> displays;
    GraphLookup::collectVisibleComponentsOfClass (displays, f.graph.get());
    ASSERT_EQ (displays.size(), 1);
    ASSERT_EQ (displays[0]->getExternalConnections().size(), 1);

    // The display's plug area is asked for with false, as for the bar, whereas knobs are asked
    // with true.
    const auto middle = vezu::test::hangingCableMiddle (CablePainting::getCablePlugArea (&f.bar, false),
                                                        CablePainting::getCablePlugArea (displays[0], false));
    const auto with = f.render();
    f.network->getNodeWithId ("lfo1")
        ->getValueTree()
        .getChildWithName (PropertyIds::ModulationTargets)
        .removeAllChildren (nullptr);
    const auto without = f.render();

    // In the colour of the node the connection names, at half strength.
    const auto rise = layerRise (without, with, middle, 2, [] (juce::Colour c) { return c.getGreen() - c.getRed(); });
    EXPECT_GT (rise, 20);
    EXPECT_LT (rise, 130);
}

TEST (CableLayers, TheLiveDragCableShowsWhetherTheKnobUnderTheMouseTakesTheDrag)
{
    LayerGraph f ({ layerSource (juce::Colour (0xFFFF3030), {}), makeNode ("gain2", "core.gain") });
    auto* knob = f.knob ("gain2");
    ASSERT_NE (knob, nullptr);
    const auto from = CablePainting::getCablePlugArea (&f.bar, false);
    const auto overKnob = f.graph->getLocalPoint (knob, knob->getLocalBounds().getCentre()).toFloat();
    // Two pixels inside the bottom left corner. The assertion below makes sure that the graph
    // itself lies there, not a child that could change the outcome.
    const juce::Point<float> elsewhere (2.0f, (float) f.graph->getHeight() - 2.0f);
    ASSERT_EQ (f.graph->getComponentAt (elsewhere.roundToInt()), f.graph.get());

    // A knob takes the source's drag: opaque green, hanging into its plug.
    auto c = CablePainting::getLiveDragCable (*f.graph, &f.bar, overKnob);
    ASSERT_TRUE (c.has_value());
    EXPECT_EQ (c->from, from);
    EXPECT_EQ (c->to, CablePainting::getCablePlugArea (knob, true));
    EXPECT_EQ (c->colour, juce::Colour (0xFF90FFB1));
    EXPECT_EQ (c->alpha, 1.0f);
    EXPECT_TRUE (c->hanging);

    // Away from knobs: white and faint, ending at the mouse in a plug-sized square.
    c = CablePainting::getLiveDragCable (*f.graph, &f.bar, elsewhere);
    ASSERT_TRUE (c.has_value());
    EXPECT_EQ (c->to, from.withCentre (elsewhere));
    EXPECT_EQ (c->colour, juce::Colours::white);
    EXPECT_EQ (c->alpha, 0.3f);
    EXPECT_FALSE (c->hanging);

    // A bar without a source offers nothing a knob takes: red, straight.
    ModulationSourceBaseComponent orphan (nullptr);
    f.box ("gain2")->addAndMakeVisible (orphan);
    orphan.setBounds (0, 0, 100, 28);
    c = CablePainting::getLiveDragCable (*f.graph, &orphan, overKnob);
    f.box ("gain2")->removeChildComponent (&orphan);
    ASSERT_TRUE (c.has_value());
    EXPECT_EQ (c->colour, juce::Colour (0xFFBB3434));
    EXPECT_EQ (c->alpha, 1.0f);
    EXPECT_FALSE (c->hanging);

    // The swing is the way from the last drag point, at most 20 a side, and the point follows.
    f.graph->setLastDragPoint ({ elsewhere.x - 5.0f, elsewhere.y + 50.0f });
    c = CablePainting::getLiveDragCable (*f.graph, &f.bar, elsewhere);
    EXPECT_EQ (c->velocity, juce::Point<float> (5.0f, -20.0f));
    EXPECT_EQ (f.graph->getLastDragPoint(), juce::Point<float> (elsewhere.x - 2.0f, elsewhere.y + 20.0f));

    // A press on anything that is no drag source draws no live cable.
    EXPECT_FALSE (CablePainting::getLiveDragCable (*f.graph, knob, overKnob).has_value());
    EXPECT_FALSE (CablePainting::getLiveDragCable (*f.graph, nullptr, overKnob).has_value());
}

// With the cables faint, hovering a macro knob raises its cables and, through the cable node
// it drives, the cables that node sends on.
TEST (CableLayers, HoveringAMacroKnobRaisesTheCablesOfTheCableNodeItDrives)
{
    const juce::Colour red (0xFFFF3030);
    // This path is used instead of the default because the source must also have a knob "Value"
    // for the macro to drive. The chain is Level to lfo1.Value, then lfo1 to gain2.Gain.
    LayerGraph f ({ layerSource (red, { "gain2.Gain" }, "control.normaliser"), makeNode ("gain2", "core.gain") });
    auto root = f.network->getRootNode()->getValueTree();
    juce::ValueTree level (PropertyIds::Parameter);
    level.setProperty (PropertyIds::ID, "Level", nullptr);
    level.setProperty (PropertyIds::MinValue, 0.0, nullptr);
    level.setProperty (PropertyIds::MaxValue, 1.0, nullptr);
    level.setProperty (PropertyIds::Value, 0.5, nullptr);
    level.getOrCreateChildWithName (PropertyIds::Connections, nullptr)
        .appendChild (layerConnection ("lfo1", "Value"), nullptr);
    root.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (level, nullptr);
    root.setProperty (PropertyIds::ShowParameters, true, nullptr);
    // The root was changed while its graph was showing. The loop lets the boxes follow, and the
    // bar is then put into the box that lfo1 has now; knobs are looked up only after that.
    runLayerLoop (100);
    f.placeBar();

    // The macro knob belongs to the root node, whose id is the network's name "net".
    auto* macro = f.knob ("net", "Level");
    auto* target = f.knob ("gain2");
    ASSERT_NE (macro, nullptr);
    ASSERT_NE (target, nullptr);
    ASSERT_NE (f.knob ("lfo1", "Value"), nullptr);
    ASSERT_NE (f.bar.getSourceNodeFromParent(), nullptr);

    // One toggle switches the full display off, as asserted next. Only with faint cables can a
    // raised one be told from the rest.
    ASSERT_TRUE (DspNetworkGraph::Actions::toggleCableDisplay (*f.graph));
    ASSERT_FALSE (f.graph->isShowingCables());
    // This is the second cable of the chain, from lfo1 to gain2, which does not touch the hovered
    // knob.
    const auto middle = vezu::test::hangingCableMiddle (CablePainting::getCablePlugArea (&f.bar, false),
                                                        CablePainting::getCablePlugArea (target, true));
    const auto away = f.render();

    // The window hears of the pointer as its peer does from the display.
    auto* peer = f.graph->getPeer();
    ASSERT_NE (peer, nullptr);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                            f.graph->getLocalPoint (macro, macro->getLocalBounds().getCentre()).toFloat(), {},
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
    const auto hovering = [&]
    {
        auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        // The component under the pointer can be a child of the slider, so that counts as hovering
        // the macro too.
        return under != nullptr && (under == macro || macro->isParentOf (under));
    };

    // Waits for at most 50 times 20 ms, one second, and stops as soon as the hover has arrived.
    for (int i = 0; i < 50 && !hovering(); ++i)
        runLayerLoop (20);

    ASSERT_TRUE (hovering());
    EXPECT_GT (layerRedRise (away, f.render(), middle), 40) << "the cable out of the cable node is raised";

    // What rose there is that cable.
    f.network->getNodeWithId ("lfo1")
        ->getValueTree()
        .getChildWithName (PropertyIds::ModulationTargets)
        .removeAllChildren (nullptr);
    // The pointer is still on the macro and the comparison is with the same earlier picture. With
    // the connection gone, even the faint cable is missing, so the place can only lose red, which
    // counts as 0.
    EXPECT_LT (layerRedRise (away, f.render(), middle), 10);
}

// A drag out of a modulation source hangs a white cable from the source to its image under the
// mouse while the drag lasts.
TEST (CableLayers, ADragOutOfAModulationSourceHangsACableToItsImage)
{
    LayerGraph f ({ layerSource (juce::Colour (0xFFFF3030), {}), makeNode ("gain2", "core.gain") });
    auto* peer = f.graph->getPeer();
    ASSERT_NE (peer, nullptr);

    // Each event carries the whole button state, so a move during the drag has to pass true again.
    // The message loop runs after each one to let the drag proceed.
    const auto send = [&] (juce::Point<float> p, bool down)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p,
                                down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                     : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
        runLayerLoop (20);
    };

    const auto start = f.graph->getLocalPoint (&f.bar, f.bar.getLocalBounds().getCentre()).toFloat();
    const juce::Point<float> end ((float) f.graph->getWidth() - 60.0f, start.y + 40.0f);
    const auto before = f.render();

    send (start, true);
    // A short move first, so that the drag begins near the bar before the pointer jumps to the far
    // end.
    send (start + juce::Point<float> (20.0f, 5.0f), true);
    send (end, true);
    juce::Desktop::setMousePosition (f.graph->localPointToGlobal (end).roundToInt()); // the pointer itself
    const auto sources = f.graph->getDragSources();
    ASSERT_EQ (sources.size(), 1);
    EXPECT_EQ (sources[0], &f.bar);
    const auto during = f.render();
    // This reads the real pointer, not the events sent above, which is why the pointer was moved
    // as well. The search below relies on it being at the end of the drag.
    const auto mouse = f.graph->getMouseXYRelative().toFloat();
    EXPECT_LT (mouse.getDistanceFrom (end), 2.0f);
    // Between the ends, the hanging cable passes well below both.
    const auto plug = CablePainting::getCablePlugArea (&f.bar, false).getCentre();
    // The smallest channel rises only when all three do, so a coloured cable hardly counts:
    // 0xFFFF3030 gives 48, white 255.
    const auto white = [] (juce::Colour c) { return juce::jmin (c.getRed(), c.getGreen(), c.getBlue()); };
    int rise = 0;

    // The search keeps 40 pixels away from both ends and covers 20 to 110 pixels below the lower
    // one. Windows 5 high in steps of 4 leave no vertical gap. The gaps of 3 pixels between
    // columns do no harm, as the cable runs across them.
    for (auto x = plug.x + 40.0f; x < mouse.x - 40.0f; x += 8.0f)
        for (auto y = juce::jmax (plug.y, mouse.y) + 20.0f; y < juce::jmax (plug.y, mouse.y) + 110.0f; y += 4.0f)
            rise = juce::jmax (rise, layerRise (before, during, { x, y }, 2, white));

    EXPECT_GT (rise, 60);
    send (end, false);
    // JUCE can animate the drag image after the release, so the list of sources is checked only
    // after a pause.
    runLayerLoop (400);
    EXPECT_TRUE (f.graph->getDragSources().isEmpty());
}

TEST (CableLayers, AModulationBarOutsideAGraphStartsNoDragAndLeavesTheViewportAlone)
{
    // The host is a drag container, so a drag could start here. What it lacks is being a graph.
    struct Host : public juce::Component, public juce::DragAndDropContainer
    {
    };

    juce::ScopedJuceInitialiser_GUI gui;
    DspNetwork::Ptr network = new DspNetwork (makeNetwork ("net", { layerSource (juce::Colours::red, {}) }));
    auto box = createNodeComponent (network->getNodeWithId ("lfo1"));
    ASSERT_NE (box, nullptr);

    auto* host = new Host();
    host->setSize (400, 300);
    host->addAndMakeVisible (*box);
    box->setBounds (0, 0, 400, 300);
    ModulationSourceBaseComponent bar (nullptr);
    box->addAndMakeVisible (bar);
    bar.setBounds (0, 0, 400, 300);
    // The bar does have its source, so a missing drag cannot be put down to a bar without one.
    ASSERT_NE (bar.getSourceNodeFromParent(), nullptr);

    vezu::ZoomableViewport viewport (host);
    viewport.setSize (400, 300);
    // Posted work is done before the scroll position is read, so that a late layout is not taken
    // for scrolling.
    ASSERT_TRUE (vezu::test::pumpPosted());

    auto& scroll = viewport.getHorizontalScrollBar();
    const auto start = scroll.getCurrentRangeStart();

    // One point is the centre, the other only 5 pixels from the right edge of the 400 wide view,
    // where a drag would be most likely to scroll it.
    for (const auto p : { juce::Point<float> (200.0f, 150.0f), juce::Point<float> (395.0f, 150.0f) })
    {
        // The points are given in the viewport, which may scale or shift its content, so they are
        // converted for the bar.
        const auto local = bar.getLocalPoint (&viewport, p);
        bar.mouseDrag (vezu::test::mouseEventAt (bar, local, local, true));
    }

    // Scrolling or a drag driven by a timer gets 150 ms to show itself before the checks.
    runLayerLoop (150);
    EXPECT_DOUBLE_EQ (scroll.getCurrentRangeStart(), start);
    EXPECT_FALSE (host->isDragAndDropActive());

    // The box and the bar belong to this test, not to the host, so they are detached before the
    // locals are destroyed, the viewport first.
    box->removeChildComponent (&bar);
    host->removeChildComponent (box.get());
}

} // namespace
} // namespace radedodade
