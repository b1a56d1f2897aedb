// Container boxes in the graph: where their children and rulers go (serial, parallel, folded,
// with the parameter area, clone display sets), the signal lines they draw, the lasso, the
// extras of clone, locked and fix_blockx containers, and a small network with its cables drawn
// as a kept reference image.

#include "radedodade/containers/BlockSizeNodes.h"
#include "radedodade/containers/CloneNode.h"
#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/PropertyIds.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "support/radedodade/CableCurves.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/CablePainting.h"
#include "ui/radedodade/ContainerComponent.h"
#include "ui/radedodade/ContainerExtras.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/GraphLookup.h"
#include "ui/radedodade/NodeIcons.h"
#include "ui/radedodade/ParameterSlider.h"

#include <gtest/gtest.h>

#include <map>

namespace radedodade
{
namespace
{

using testing::makeNetwork;
using testing::makeNode;

juce::ValueTree containerTree (const juce::String& id, const juce::String& type, juce::Array<juce::ValueTree> children)
{
    auto c = makeNode (id, "container." + type);
    auto list = c.getOrCreateChildWithName (PropertyIds::Nodes, nullptr);

    for (auto& child : children)
        list.appendChild (child, nullptr);

    return c;
}

juce::Array<juce::ValueTree> gains (const juce::String& prefix, int num)
{
    juce::Array<juce::ValueTree> list;

    for (int i = 0; i < num; ++i)
        list.add (makeNode (prefix + juce::String (i + 1), "core.gain"));

    return list;
}

juce::ValueTree parameterTree (const juce::String& id, double value, double maxValue)
{
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, id, nullptr);
    p.setProperty (PropertyIds::MinValue, 0.0, nullptr);
    p.setProperty (PropertyIds::MaxValue, maxValue, nullptr);
    p.setProperty (PropertyIds::Value, value, nullptr);
    return p;
}

/** A clone container of n clones, each a chain holding one gain. */
juce::ValueTree cloneTree (const juce::String& id, int n)
{
    juce::Array<juce::ValueTree> clones;

    for (int i = 0; i < n; ++i)
        clones.add (containerTree ("c" + juce::String (i + 1), "chain",
                                   { makeNode ("cg" + juce::String (i + 1), "core.gain") }));

    auto t = containerTree (id, "clone", clones);
    auto params = t.getOrCreateChildWithName (PropertyIds::Parameters, nullptr);
    params.appendChild (parameterTree ("NumClones", n, 16.0), nullptr);
    params.appendChild (parameterTree ("SplitSignal", 2, 2.0), nullptr);
    return t;
}

DspNetwork::Ptr makePrepared (juce::Array<juce::ValueTree> children)
{
    DspNetwork::Ptr n = new DspNetwork (makeNetwork ("net", children));
    n->setNumChannels (2);
    n->prepareToPlay (44100.0, 512);
    return n;
}

void runContainerLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** The line segments of a path built with startNewSubPath and lineTo. */
std::vector<juce::Line<float>> segmentsOf (const juce::Path& p)
{
    std::vector<juce::Line<float>> lines;
    juce::Path::Iterator it (p);
    juce::Point<float> last;

    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            last = { it.x1, it.y1 };
        else if (it.elementType == juce::Path::Iterator::lineTo)
        {
            lines.push_back ({ last, { it.x1, it.y1 } });
            last = { it.x1, it.y1 };
        }
    }

    return lines;
}

int numSubPaths (const juce::Path& p)
{
    int n = 0;
    juce::Path::Iterator it (p);

    while (it.next())
        n += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;

    return n;
}

juce::Image renderBox (juce::Component& c)
{
    return vezu::test::renderComponent (c, std::nullopt, juce::Image::RGB);
}

ContainerComponent* findContainer (juce::Component* parent, const juce::String& id)
{
    for (auto* c : parent->getChildren())
    {
        if (auto* cc = dynamic_cast<ContainerComponent*> (c); cc != nullptr && cc->getNode()->getId() == id)
            return cc;

        if (auto* found = findContainer (c, id))
            return found;
    }

    return nullptr;
}

juce::StringArray childIds (const ContainerComponent& c)
{
    juce::StringArray ids;

    for (auto* child : c.getChildComponents())
        ids.add (child->getNode()->getId());

    return ids;
}

/** Lookups of the graph see showing components only. */
struct OnDesktop
{
    explicit OnDesktop (juce::Component& c) : component (c)
    {
        // The pointer of a fresh display sits in its centre, where a window at the origin may
        // catch it and draw a hovered knob; it is moved past the window first.
        const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

        if (display != nullptr)
            juce::Desktop::setMousePosition (display->totalArea.getBottomRight() - juce::Point<int> (1, 1));

        c.setVisible (true);
        c.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    }

    ~OnDesktop() { component.removeFromDesktop(); }

    juce::Component& component;
};

TEST (ContainerComponent, ChildrenAndRulersFollowTheLayout)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makePrepared (
        { containerTree ("chain", "chain", gains ("g", 2)), containerTree ("split", "split", gains ("s", 3)) });
    DspNetworkGraph graph (network.get());

    auto* chain = findContainer (&graph, "chain");
    auto* split = findContainer (&graph, "split");
    ASSERT_NE (chain, nullptr);
    ASSERT_NE (split, nullptr);
    EXPECT_NE (dynamic_cast<SerialNodeComponent*> (chain), nullptr);
    EXPECT_NE (dynamic_cast<ParallelNodeComponent*> (split), nullptr);

    // Serial: stacked from (.., 58), 10 apart, centred; the box ends 24 below the last child.
    auto& sc = chain->getChildComponents();
    ASSERT_EQ (sc.size(), 2);
    EXPECT_EQ (sc[0]->getY(), 58);
    EXPECT_EQ (sc[1]->getY(), sc[0]->getBottom() + 10);
    EXPECT_EQ (sc[0]->getX(), (chain->getWidth() - sc[0]->getWidth()) / 2);
    EXPECT_EQ (chain->getHeight(), sc[1]->getBottom() + 10 + 24);
    EXPECT_EQ (chain->getInsertRuler (0), juce::Rectangle<int> (10, 58 - 7, chain->getWidth() - 20, 5));
    EXPECT_EQ (chain->getInsertRuler (2),
               juce::Rectangle<int> (10, chain->getHeight() - 31, chain->getWidth() - 20, 5));
    EXPECT_EQ (chain->getInsertPosition ({ 50, 0 }), 0);
    EXPECT_EQ (chain->getInsertPosition ({ 50, sc[1]->getBounds().getCentreY() + 1 }), 2);

    // Parallel: side by side from (10, 58), 10 apart; rulers 7 pixels left of a child.
    auto& pc = split->getChildComponents();
    ASSERT_EQ (pc.size(), 3);
    EXPECT_EQ (pc[0]->getPosition(), juce::Point<int> (10, 58));
    EXPECT_EQ (pc[1]->getX(), pc[0]->getRight() + 10);
    EXPECT_EQ (split->getInsertRuler (1), juce::Rectangle<int> (pc[1]->getX() - 7, 24, 5, split->getHeight() - 24));
    EXPECT_EQ (split->getInsertRuler (3).getX(), split->getWidth() - 7);
    EXPECT_EQ (split->getInsertPosition ({ pc[1]->getBounds().getCentreX() - 1, 80 }), 1);

    // The parameter area moves the first child down by its 106 pixels, and back.
    auto chainTree = network->getNodeWithId ("chain")->getValueTree();
    chainTree.setProperty (PropertyIds::ShowParameters, true, nullptr);
    vezu::test::pumpUntil (
        [&]
        {
            auto* c = findContainer (&graph, "chain");
            return c != nullptr && c->getParameterComponent().isVisible();
        });
    chain = findContainer (&graph, "chain");
    ASSERT_NE (chain, nullptr);
    EXPECT_TRUE (chain->getParameterComponent().isVisible());
    EXPECT_EQ (chain->getParameterComponent().getBounds(), juce::Rectangle<int> (10, 24, chain->getWidth() - 20, 106));
    EXPECT_EQ (chain->getChildComponents()[0]->getY(), 164);
    EXPECT_EQ (chain->getWorkspaceButton().getBounds(), juce::Rectangle<int> (10, 140, 16, 16));

    chainTree.setProperty (PropertyIds::ShowParameters, false, nullptr);
    vezu::test::pumpUntil (
        [&]
        {
            auto* c = findContainer (&graph, "chain");
            return c != nullptr && !c->getChildComponents().isEmpty() && c->getChildComponents()[0]->getY() == 58;
        });
    chain = findContainer (&graph, "chain");
    EXPECT_EQ (chain->getChildComponents()[0]->getY(), 58);
    EXPECT_EQ (chain->getWorkspaceButton().getBounds(), juce::Rectangle<int> (10, 34, 16, 16));

    // F3 shows the container as the graph's root, where it has no workspace button.
    EXPECT_TRUE (chain->getWorkspaceButton().isVisible());
    EXPECT_TRUE (chain->keyPressed (juce::KeyPress (juce::KeyPress::F3Key)));
    vezu::test::pumpUntil (
        [&]
        {
            auto* c = findContainer (&graph, "chain");
            return graph.getCurrentRootNode() == network->getNodeWithId ("chain") && c != nullptr &&
                   !c->getWorkspaceButton().isVisible();
        });
    EXPECT_EQ (graph.getCurrentRootNode(), network->getNodeWithId ("chain"));
    chain = findContainer (&graph, "chain");
    ASSERT_NE (chain, nullptr);
    EXPECT_FALSE (chain->getWorkspaceButton().isVisible());
    graph.setCurrentRootNode (nullptr, false, false);
    chain = findContainer (&graph, "chain");

    // A folded container shows no children.
    chainTree.setProperty (PropertyIds::Folded, true, nullptr);
    vezu::test::pumpUntil (
        [&]
        {
            auto* c = findContainer (&graph, "chain");
            return c != nullptr && c->getChildComponents().isEmpty();
        });
    chain = findContainer (&graph, "chain");
    EXPECT_TRUE (chain->getChildComponents().isEmpty());
    EXPECT_EQ (chain->getHeight(), 24);

    // A horizontal serial container gets the side-by-side box.
    auto* serial = dynamic_cast<SerialNode*> (network->getNodeWithId ("chain"));
    ASSERT_NE (serial, nullptr);
    chainTree.setProperty (PropertyIds::Folded, false, nullptr);
    network->getNodeWithId ("chain")->setNodeProperty (PropertyIds::IsVertical, false);
    vezu::test::pumpUntil (
        [&] { return dynamic_cast<ParallelNodeComponent*> (findContainer (&graph, "chain")) != nullptr; });
    EXPECT_NE (dynamic_cast<ParallelNodeComponent*> (findContainer (&graph, "chain")), nullptr);
}

TEST (ContainerComponent, AHorizontalSerialContainerShowsTheSwapOrientationIcon)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makePrepared ({ containerTree ("chain", "chain", gains ("g", 2)) });
    network->getNodeWithId ("chain")->setNodeProperty (PropertyIds::IsVertical, false);
    DspNetworkGraph graph (network.get());

    vezu::test::pumpUntil (
        [&] { return dynamic_cast<ParallelNodeComponent*> (findContainer (&graph, "chain")) != nullptr; });
    auto* box = findContainer (&graph, "chain");
    ASSERT_NE (dynamic_cast<ParallelNodeComponent*> (box), nullptr);

    // The box's own drawing (no children), where the icon sits at (2, 2) in a 20 pixel square.
    juce::Image img (juce::Image::ARGB, box->getWidth(), box->getHeight(), true);
    {
        juce::Graphics g (img);
        box->paint (g);
    }

    auto icon = DspNetworkPathFactory().createPath ("swap-orientation");
    ASSERT_FALSE (icon.isEmpty());
    vezu::PathFactory::scalePathToArea (icon, juce::Rectangle<float> (2.0f, 2.0f, 20.0f, 20.0f));

    // Inside the icon the pixels are brighter than beside it in the same stripe column.
    int brighter = 0, inside = 0;

    for (int y = 3; y < 21; ++y)
        for (int x = 3; x < 21; ++x)
            if (icon.contains ((float) x + 0.5f, (float) y + 0.5f) &&
                !icon.intersectsLine ({ (float) x, (float) y + 0.5f, (float) x + 1.0f, (float) y + 0.5f }))
            {
                ++inside;

                for (int other = 3; other < 21; ++other)
                    if (!icon.contains ((float) x + 0.5f, (float) other + 0.5f) &&
                        img.getPixelAt (x, y).getPerceivedBrightness() >
                            img.getPixelAt (x, other).getPerceivedBrightness() + 0.01f)
                    {
                        ++brighter;
                        break;
                    }
            }

    ASSERT_GT (inside, 0);
    EXPECT_GT (brighter, inside / 2);
}

TEST (ContainerComponent, CloneDisplaySetsChooseTheShownClones)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makePrepared ({ cloneTree ("clone", 10) });
    auto* clone = dynamic_cast<CloneNode*> (network->getNodeWithId ("clone"));
    ASSERT_NE (clone, nullptr);
    auto tree = clone->getValueTree();
    tree.setProperty (PropertyIds::ShowClones, false, nullptr);

    struct Case
    {
        const char* text;
        juce::StringArray shown;
        int hidden;
    };

    // An empty set (nothing valid, or an end below its start) leaves the first clone.
    const Case cases[] = {
        { "1-3,5,8", { "c1", "c2", "c3", "c5", "c8" }, 5 },
        { "3-1", { "c1" }, 9 },
        { "2;4", { "c2", "c4" }, 8 },
        { "", { "c1" }, 9 },
        { "1-2000000000", { "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10" }, 0 },
    };

    for (auto& c : cases)
    {
        tree.setProperty (PropertyIds::DisplayedClones, c.text, nullptr);
        auto box = createNodeComponent (clone);
        auto* cc = dynamic_cast<ContainerComponent*> (box.get());
        ASSERT_NE (cc, nullptr);
        EXPECT_EQ (childIds (*cc), c.shown) << c.text;

        // The display of hidden clones stays while the text is set, even with none hidden.
        ASSERT_NE (cc->getDuplicateDisplay(), nullptr) << c.text;
        EXPECT_EQ (cc->getDuplicateDisplay()->getNumHiddenClones(), c.hidden) << c.text;
    }

    // All clones, and no display, once they are all shown.
    tree.setProperty (PropertyIds::ShowClones, true, nullptr);
    auto box = createNodeComponent (clone);
    auto* cc = dynamic_cast<ContainerComponent*> (box.get());
    EXPECT_EQ (cc->getChildComponents().size(), 10);
    EXPECT_EQ (cc->getDuplicateDisplay(), nullptr);

    // The range dialog stores its answer; cancelling stores the empty text (the first clone).
    tree.setProperty (PropertyIds::ShowClones, false, nullptr);
    tree.removeProperty (PropertyIds::DisplayedClones, nullptr);
    box = createNodeComponent (clone);
    cc = dynamic_cast<ContainerComponent*> (box.get());
    ASSERT_NE (cc->getDuplicateDisplay(), nullptr);
    EXPECT_EQ (cc->getDuplicateDisplay()->getNumHiddenClones(), 9);

    juce::String asked;
    const auto saved = DuplicateComponent::askForRange;
    DuplicateComponent::askForRange = [&] (const juce::String& message, const juce::String& prefilled)
    {
        asked = message + "|" + prefilled;
        return juce::String ("2-3");
    };
    cc->getDuplicateDisplay()->mouseDown (vezu::test::mouseEventAt (*cc->getDuplicateDisplay(), {}, {}, false));
    EXPECT_EQ (asked, "Enter the range of clones you want to display.  \n> Number of clones: **10**|1-3,5,8");
    EXPECT_EQ (tree[PropertyIds::DisplayedClones].toString(), "2-3");

    DuplicateComponent::askForRange = [] (const juce::String&, const juce::String&) { return juce::String(); };
    cc->getDuplicateDisplay()->mouseDown (vezu::test::mouseEventAt (*cc->getDuplicateDisplay(), {}, {}, false));
    EXPECT_TRUE (tree.hasProperty (PropertyIds::DisplayedClones));
    EXPECT_TRUE (clone->shouldShowClone (0));
    EXPECT_FALSE (clone->shouldShowClone (1));
    DuplicateComponent::askForRange = saved;
}

TEST (ContainerComponent, SignalLinesRunThroughTheContainer)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makePrepared ({ containerTree ("empty", "chain", {}), containerTree ("mod", "modchain", {}),
                                   containerTree ("split8", "split", gains ("a", 8)),
                                   containerTree ("split3", "split", gains ("b", 3)) });

    SerialNodeComponent empty (network->getNodeWithId ("empty")), mod (network->getNodeWithId ("mod"));
    empty.setSize (200, 100);
    mod.setSize (200, 100);

    // Input marker at 36 (the middle of the 24 pixels under the header), a line 22 down, a line
    // from the height - 34 to the output marker at 90.
    const auto x = 100.0f + empty.getChannelXOffset (0);
    const auto lines = segmentsOf (empty.createSignalPath (0));
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (lines[0], juce::Line<float> (x, 36.0f, x, 58.0f));
    EXPECT_EQ (lines[1], juce::Line<float> (x, 66.0f, x, 90.0f));

    // A modulation chain has no output: no outgoing line, no output marker (it runs one channel).
    const auto modX = 100.0f + mod.getChannelXOffset (0);
    const auto modLines = segmentsOf (mod.createSignalPath (0));
    ASSERT_EQ (modLines.size(), 1u);
    EXPECT_EQ (modLines[0], juce::Line<float> (modX, 36.0f, modX, 58.0f));

    const auto marker = juce::Colour (0xFF888888);
    const auto px = juce::roundToInt (x) + 3;
    const auto modPx = juce::roundToInt (modX) + 3;
    EXPECT_EQ (renderBox (empty).getPixelAt (px, 36), marker);
    EXPECT_EQ (renderBox (empty).getPixelAt (px, 90), marker);
    EXPECT_EQ (renderBox (mod).getPixelAt (modPx, 36), marker);
    EXPECT_NE (renderBox (mod).getPixelAt (modPx, 90), marker);

    // Channels sit 24 pixels apart around the middle.
    EXPECT_FLOAT_EQ (empty.getChannelXOffset (1) - empty.getChannelXOffset (0), 24.0f);
    EXPECT_FLOAT_EQ (empty.getChannelXOffset (0) + empty.getChannelXOffset (1), 0.0f);

    // A split of eight connects its first and last child and draws one straight line; three
    // children are all connected (each connection an incoming and an outgoing segment).
    auto box8 = createNodeComponent (network->getNodeWithId ("split8"));
    auto box3 = createNodeComponent (network->getNodeWithId ("split3"));
    auto* p8 = dynamic_cast<ParallelNodeComponent*> (box8.get());
    auto* p3 = dynamic_cast<ParallelNodeComponent*> (box3.get());
    ASSERT_NE (p8, nullptr);
    ASSERT_NE (p3, nullptr);
    const auto r8 = network->getNodeWithId ("split8")->getPositionInCanvas ({});
    p8->setSize (r8.getWidth(), r8.getHeight());
    p3->setSize (400, 200);
    EXPECT_EQ (numSubPaths (p8->createSignalPath (0)), 5);
    EXPECT_EQ (numSubPaths (p3->createSignalPath (0)), 6);

    // The straight line runs down the middle, where no other line passes.
    EXPECT_TRUE (p8->createSignalPath (0).contains ((float) p8->getWidth() * 0.5f + p8->getChannelXOffset (0),
                                                    (float) p8->getHeight() * 0.5f));
    EXPECT_FALSE (p3->createSignalPath (0).contains (200.0f + p3->getChannelXOffset (0), 100.0f));

    // No arrowheads while the signal display is off; a peak of 0.001 gives a quarter width.
    EXPECT_EQ (empty.getSignalThickness (-1, 0, false), 0.0f);
    network->setSignalDisplayEnabled (true);
    EXPECT_EQ (empty.getSignalThickness (-1, 0, false), 0.0f);
    EXPECT_EQ (empty.getSignalThickness (5, 0, false), 0.0f);
}

TEST (ContainerComponent, ArrowsGrowWithThePeaksTheNodesRecordWhileTheSignalDisplayIsOn)
{
    juce::ScopedJuceInitialiser_GUI gui;

    // A frame container's child runs per frame; the chain "pair" runs its two one-pole
    // low-passes fused, and each arrow still follows its own node (far above 1 for a loud click).
    const auto onePoles =
        juce::Array<juce::ValueTree>{ makeNode ("lp1", "filters.one_pole"), makeNode ("lp2", "filters.one_pole") };
    auto network = makePrepared ({ containerTree ("chain", "chain", gains ("g", 1)),
                                   containerTree ("frames", "frame2_block", gains ("f", 1)),
                                   containerTree ("pair", "chain", onePoles) });
    std::map<juce::String, std::unique_ptr<SerialNodeComponent>> boxes;

    for (auto* id : { "chain", "frames", "pair" })
    {
        boxes[id] = std::make_unique<SerialNodeComponent> (network->getNodeWithId (id));
        boxes[id]->setSize (200, 100);
    }

    struct Case
    {
        const char* container;
        float level;
        bool display;
        float thickness; // the serial maximum is 4
    };

    const Case cases[] = {
        { "chain", 0.5f, false, 0.0f },     { "chain", 0.0f, true, 0.0f },  { "chain", 0.0005f, true, 0.002f },
        { "chain", 0.001f, true, 1.003f },  { "chain", 0.5f, true, 2.5f },  { "chain", -2.0f, true, 4.0f },
        { "frames", 0.001f, true, 1.003f }, { "frames", 0.5f, true, 2.5f }, { "pair", -1000.0f, true, 4.0f },
    };

    for (auto& c : cases)
    {
        network->setSignalDisplayEnabled (c.display);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        buffer.setSample (0, 100, c.level);
        ProcessDataDyn d{ const_cast<float**> (buffer.getArrayOfWritePointers()), nullptr, 512, 0, 2 };
        network->process (d);

        auto& box = *boxes[c.container];
        SCOPED_TRACE (juce::String (c.container) + " " + juce::String (c.level) + " " + (c.display ? "on" : "off"));
        EXPECT_NEAR (box.getSignalThickness (-1, 0, false), c.thickness, 1.0e-4f);
        EXPECT_NEAR (box.getSignalThickness (0, 0, true), c.thickness, 1.0e-4f);
        EXPECT_EQ (box.getSignalThickness (-1, 1, true), 0.0f) << "a silent channel";

        if (juce::String (c.container) == "pair")
        {
            EXPECT_NEAR (box.getSignalThickness (1, 0, false), c.thickness, 1.0e-4f);
            EXPECT_NEAR (box.getSignalThickness (1, 0, true), c.thickness, 1.0e-4f);
        }
    }
}

TEST (ContainerComponent, ALassoOverAContainerAndItsChildrenSelectsOnlyTheContainer)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network =
        makePrepared ({ containerTree ("outer", "chain", gains ("g", 2)), makeNode ("single", "core.gain") });
    DspNetworkGraph graph (network.get());
    OnDesktop shown (graph);
    auto* root = dynamic_cast<ContainerComponent*> (graph.getRootComponent());
    auto* outer = findContainer (&graph, "outer");
    ASSERT_NE (root, nullptr);
    ASSERT_NE (outer, nullptr);

    juce::Array<juce::WeakReference<NodeBase>> items;
    const auto area = graph.getLocalArea (outer, outer->getLocalBounds());
    root->findLassoItemsInArea (items, area);
    ASSERT_EQ (items.size(), 1);
    EXPECT_EQ (items[0].get(), network->getNodeWithId ("outer"));

    // Dragged with shift from above the container to below it: the same through the mouse.
    const auto start = root->getLocalPoint (outer, juce::Point<int> (-5, -5)).toFloat();
    const auto end =
        root->getLocalPoint (outer, juce::Point<int> (outer->getWidth() + 5, outer->getHeight() + 5)).toFloat();
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    root->mouseDown (vezu::test::mouseEventWith (*root, shift, start, start, false));
    EXPECT_TRUE (root->isLassoActive());
    root->mouseDrag (vezu::test::mouseEventWith (*root, shift, end, start, true));
    root->mouseUp (vezu::test::mouseEventWith (*root, shift, end, start, true));
    EXPECT_FALSE (root->isLassoActive());
    auto selected = network->getSelection().getItemArray();
    ASSERT_EQ (selected.size(), 1);
    EXPECT_EQ (selected[0].get(), network->getNodeWithId ("outer"));

    // A box outside the container is picked on its own.
    items.clear();
    auto* single = root->getChildComponents()[1];
    root->findLassoItemsInArea (items, graph.getLocalArea (single, single->getLocalBounds().reduced (5)));
    ASSERT_EQ (items.size(), 1);
    EXPECT_EQ (items[0].get(), network->getNodeWithId ("single"));

    // The graph's whole area: the two top nodes, never the root.
    items.clear();
    root->findLassoItemsInArea (items, graph.getLocalBounds());
    EXPECT_EQ (items.size(), 2);
    EXPECT_TRUE (items.contains (network->getNodeWithId ("single")));
}

TEST (ContainerComponent, DropsLandAtTheMarkedPlace)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makePrepared ({ containerTree ("chain", "chain", gains ("g", 3)) });
    DspNetworkGraph graph (network.get());
    auto* chain = findContainer (&graph, "chain");
    ASSERT_NE (chain, nullptr);

    // The first child leaves for the drag; a grey placeholder keeps its place.
    auto* dragged = chain->getChildComponents()[0];
    EXPECT_EQ (dragged->getCachedComponentImage(), nullptr);
    ASSERT_TRUE (graph.startNodeDrag (dragged));
    EXPECT_NE (dynamic_cast<DeactivatedComponent*> (chain->getChildComponents()[0]), nullptr);
    EXPECT_NE (dragged->getCachedComponentImage(), nullptr) << "drawn from an image while it moves";

    // Past the last child: the drop index counts the placeholder, the move does not.
    auto* last = chain->getChildComponents().getLast();
    chain->setDropTarget ({ 20, last->getBottom() - 1 });
    EXPECT_EQ (chain->getDropIndex(), 3);
    chain->insertDraggedNode (dragged, false);

    auto nodes = network->getNodeWithId ("chain")->getValueTree().getChildWithName (PropertyIds::Nodes);
    ASSERT_EQ (nodes.getNumChildren(), 3);
    EXPECT_EQ (nodes.getChild (2)[PropertyIds::ID].toString(), "g1");
    EXPECT_EQ (nodes.getChild (0)[PropertyIds::ID].toString(), "g2");

    // A copy goes in beside the original with an id of its own.
    chain = findContainer (&graph, "chain");
    auto* copied = chain->getChildComponents()[0];
    ASSERT_TRUE (graph.startNodeDrag (copied));
    chain->setDropTarget ({ 20, 60 });
    EXPECT_EQ (chain->getDropIndex(), 0);
    chain->insertDraggedNode (copied, true);
    ASSERT_EQ (nodes.getNumChildren(), 4);
    EXPECT_EQ (nodes.getChild (1)[PropertyIds::ID].toString(), "g2");
    EXPECT_NE (nodes.getChild (0)[PropertyIds::ID].toString(), "g2");
    EXPECT_EQ (nodes.getChild (0)[PropertyIds::FactoryPath].toString(), "core.gain");
    graph.dropDraggedNode();

    // Clearing the marker of the root clears the containers inside it.
    chain = findContainer (&graph, "chain");
    ASSERT_NE (chain, nullptr);
    chain->setDropTarget ({ 20, 60 });
    EXPECT_NE (chain->getDropIndex(), -1);
    dynamic_cast<ContainerComponent*> (graph.getRootComponent())->clearDropTarget();
    EXPECT_EQ (chain->getDropIndex(), -1);
}

TEST (ContainerExtras, SizesAndPlaces)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto locked = containerTree ("locked", "chain", gains ("l", 1));
    locked.setProperty (PropertyIds::Locked, true, nullptr);
    auto fix = containerTree ("fix", "fix_blockx", {});
    auto lockedSplit = containerTree ("lsplit", "split", gains ("s", 2));
    lockedSplit.setProperty (PropertyIds::Locked, true, nullptr);
    auto network = makePrepared ({ locked, cloneTree ("clone", 3), fix, lockedSplit });

    // Only a serial container becomes a box when locked: a split still shows its children, in
    // a box as large as they need.
    auto splitBox = createNodeComponent (network->getNodeWithId ("lsplit"));
    EXPECT_NE (dynamic_cast<ParallelNodeComponent*> (splitBox.get()), nullptr);
    auto* lsplit = dynamic_cast<NodeContainer*> (network->getNodeWithId ("lsplit"));
    EXPECT_EQ (network->getNodeWithId ("lsplit")->getPositionInCanvas ({ 10, 10 }),
               lsplit->getContainerPositionInCanvas ({ 10, 10 }, false));

    // A locked container is a knob box with its display, which names it when there is room.
    auto lockedBox = createNodeComponent (network->getNodeWithId ("locked"));
    auto* dp = dynamic_cast<DefaultParameterNodeComponent*> (lockedBox.get());
    ASSERT_NE (dp, nullptr);
    EXPECT_NE (dynamic_cast<LockedContainerExtraComponent*> (dp->getExtraComponent()), nullptr);
    auto display = std::make_unique<LockedContainerExtraComponent> (network->getNodeWithId ("locked"));
    EXPECT_EQ (display->getWidth(), 128);
    EXPECT_EQ (display->getHeight(), 22);
    EXPECT_EQ (display->getText(), "Locked container::chain");
    display->setSize (300, 22);
    EXPECT_EQ (display->gotoButton.getBounds(), juce::Rectangle<int> (3, 3, 16, 16));
    EXPECT_EQ ((int) display->getProperties()["circleOffsetX"], 22 - 150 + 10);
    EXPECT_EQ ((int) display->getProperties()["circleOffsetY"], 9 - 22);
    EXPECT_EQ (display->getTextArea(), juce::Rectangle<int> (44, 0, 300 - 88, 22));

    // The clone container's parameter area starts with its option buttons, stacked squares.
    auto cloneBox = createNodeComponent (network->getNodeWithId ("clone"));
    auto* cc = dynamic_cast<ContainerComponent*> (cloneBox.get());
    ASSERT_NE (cc, nullptr);
    auto* options = dynamic_cast<CloneOptionComponent*> (cc->getParameterComponent().getLeftComponent());
    ASSERT_NE (options, nullptr);
    options->setSize (24, 90);
    EXPECT_EQ (options->duplicateButton.getBounds(), juce::Rectangle<int> (2, 2, 20, 20));
    EXPECT_EQ (options->hideButton.getBounds(), juce::Rectangle<int> (2, 26, 20, 20));
    EXPECT_EQ (options->deleteButton.getBounds(), juce::Rectangle<int> (2, 50, 20, 20));

    // fix_blockx chooses its block size; a plain chain gets the macro toolbar.
    auto fixBox = createNodeComponent (network->getNodeWithId ("fix"));
    auto* fc = dynamic_cast<ContainerComponent*> (fixBox.get());
    ASSERT_NE (fc, nullptr);
    auto* fb = dynamic_cast<FixBlockXComponent*> (fc->getParameterComponent().getLeftComponent());
    ASSERT_NE (fb, nullptr);
    fb->setSize (148, 32);
    EXPECT_EQ (fb->selector.getNumItems(), 6);
    EXPECT_EQ (fb->selector.getBounds(), juce::Rectangle<int> (10, 0, 128, 32));

    auto* root = network->getRootNode();
    auto toolbar = ContainerComponent::createLeftTabComponent (root);
    EXPECT_NE (dynamic_cast<ContainerComponent::MacroToolbar*> (toolbar.get()), nullptr);

    // Each container type makes its own toolbar, as wide as its box counts it.
    auto oversample = containerTree ("os", "oversample", {});
    auto kinds = makePrepared ({ cloneTree ("clone", 1), containerTree ("fix", "fix_blockx", {}), oversample });

    for (auto* id : { "net", "clone", "fix", "os" })
    {
        auto* c = dynamic_cast<NodeContainer*> (kinds->getNodeWithId (id));
        ASSERT_NE (c, nullptr) << id;
        auto made = c->createMacroToolbar();
        ASSERT_NE (made, nullptr) << id;
        EXPECT_EQ (made->getWidth(), c->getMacroToolbarWidth()) << id;
        EXPECT_EQ (dynamic_cast<ContainerComponent::MacroToolbar*> (made.get()) != nullptr, juce::String (id) == "net");
        EXPECT_EQ (dynamic_cast<CloneOptionComponent*> (made.get()) != nullptr, juce::String (id) == "clone");
        EXPECT_EQ (dynamic_cast<FixBlockXComponent*> (made.get()) != nullptr, juce::String (id) == "fix");
    }

    // Twenty hidden clones in a 128-pixel band: cards of the minimum 6 pixels until it is used.
    DuplicateComponent cards (dynamic_cast<CloneNode*> (network->getNodeWithId ("clone")), 20);
    cards.setSize (300, 128);
    const auto areas = cards.getCardAreas();
    ASSERT_GT (areas.size(), 1);
    EXPECT_FLOAT_EQ (areas[0].getHeight(), 6.0f);
    EXPECT_FLOAT_EQ (areas[1].getY(), areas[0].getBottom() + 1.0f);
    EXPECT_FLOAT_EQ (areas[1].getWidth(), areas[0].getWidth() - 2.0f);
    EXPECT_EQ (areas.size(), 16); // 108 / 7 rounded up
}

/** A chain whose parameter drives its gain and switches the second gain of the split beside
    it on and off, above a clone container; s1's gain is automated from somewhere unseen. */
DspNetwork::Ptr makeCabledContainers()
{
    auto macro = containerTree ("mod", "chain", { makeNode ("a1", "core.gain") });
    macro.setProperty (PropertyIds::ShowParameters, true, nullptr);
    auto level = parameterTree ("Level", 0.5, 1.0);
    juce::ValueTree connection (PropertyIds::Connection);
    connection.setProperty (PropertyIds::NodeId, "a1", nullptr);
    connection.setProperty (PropertyIds::ParameterId, "Gain", nullptr);
    level.getOrCreateChildWithName (PropertyIds::Connections, nullptr).appendChild (connection, nullptr);
    macro.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (level, nullptr);

    juce::ValueTree bypass (PropertyIds::Connection);
    bypass.setProperty (PropertyIds::NodeId, "s2", nullptr);
    bypass.setProperty (PropertyIds::ParameterId, "Bypassed", nullptr);
    level.getChildWithName (PropertyIds::Connections).appendChild (bypass, nullptr);

    auto clone = cloneTree ("clone", 3);
    clone.setProperty (PropertyIds::ShowClones, false, nullptr);

    auto network = makePrepared ({ macro, containerTree ("split", "split", gains ("s", 2)), clone });

    // A knob driven from somewhere the graph does not show gets a mark.
    auto automated = network->getNodeWithId ("s1")->getParameterFromName ("Gain")->getTreeData();
    automated.setProperty (PropertyIds::Automated, true, nullptr);
    return network;
}

TEST (ContainerComponent, ANetworkWithItsCablesIsDrawnAsItsReferenceImage)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makeCabledContainers();
    DspNetworkGraph graph (network.get());
    OnDesktop shown (graph);
    runContainerLoop (50);

    ASSERT_NE (findContainer (&graph, "split"), nullptr);

    const auto img = renderBox (graph);
    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade");
    vezu::test::expectMatchesReference (img, folder, "network-graph-containers", 0.01, 24, 1);
}

/** "macro > node.parameter" for every macro knob cable to a knob the graph shows, each checked to
    hang from the macro's plug to the knob's in the target box's colour (white when it has none). */
juce::StringArray expectHangingMacroCables (DspNetworkGraph& graph, const juce::Image& img)
{
    juce::Array<ParameterSlider*> knobs;
    GraphLookup::collectVisibleComponentsOfClass (knobs, &graph);
    juce::StringArray names;

    for (auto* source : knobs)
    {
        if (dynamic_cast<NodeContainer::MacroParameter*> (source->getParameter()) == nullptr)
            continue;

        for (auto c : source->getParameter()->getTreeData().getChildWithName (PropertyIds::Connections))
        {
            for (auto* target : knobs)
            {
                if (target->getNode()->getId() != c[PropertyIds::NodeId].toString() ||
                    target->getParameter()->getId() != c[PropertyIds::ParameterId].toString())
                    continue;

                const auto name = source->getName() + " > " + target->getNode()->getId() + "." + target->getName();
                names.add (name);
                const auto colour = target->getNode()->getColour().getAlpha() != 0 ? target->getNode()->getColour()
                                                                                   : juce::Colours::white;
                const auto middle = vezu::test::hangingCableMiddle (CablePainting::getCablePlugArea (source, true),
                                                                    CablePainting::getCablePlugArea (target, true));
                EXPECT_TRUE (vezu::test::hasColourNear (img, middle, colour, 2, 40))
                    << name << " at " << middle.toString();
            }
        }
    }

    return names;
}

// The macro cable to a1 and the bypass cable down into s2's power button both leave Level's
// plug; the macro cable hangs between the plugs, as every cable the painter draws.
TEST (ContainerComponent, TheCablesOfOneKnobHangFromItsPlug)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makeCabledContainers();
    DspNetworkGraph graph (network.get());
    OnDesktop shown (graph);
    runContainerLoop (50);

    const auto img = renderBox (graph);
    EXPECT_EQ (expectHangingMacroCables (graph, img).joinIntoString (", "), "Level > a1.Gain");

    // A knob's plug sits 64 pixels below its top, at its horizontal centre.
    juce::Array<ParameterSlider*> knobs;
    GraphLookup::collectVisibleComponentsOfClass (knobs, &graph);
    ASSERT_FALSE (knobs.isEmpty());

    for (auto* k : knobs)
    {
        const auto plug = CablePainting::getCablePlugArea (k, true);
        const auto top = graph.getLocalPoint (k, juce::Point<int>()).toFloat();
        EXPECT_FLOAT_EQ (plug.getY(), top.y + 64.0f + (float) k->getProperties()["circleOffsetY"]) << k->getName();
        EXPECT_NEAR (plug.getCentreX(), top.x + (float) k->getWidth() * 0.5f, 1.0f) << k->getName();
    }
}

juce::ValueTree connectionTo (const juce::String& nodeId, const juce::String& parameterId)
{
    juce::ValueTree c (PropertyIds::Connection);
    c.setProperty (PropertyIds::NodeId, nodeId, nullptr);
    c.setProperty (PropertyIds::ParameterId, parameterId, nullptr);
    return c;
}

/** A macro parameter driving each "node.parameter" of targets. */
juce::ValueTree macroTree (const juce::String& id, juce::StringArray targets)
{
    auto p = parameterTree (id, 0.5, 1.0);
    auto connections = p.getOrCreateChildWithName (PropertyIds::Connections, nullptr);

    for (const auto& t : targets)
        connections.appendChild (
            connectionTo (t.upToFirstOccurrenceOf (".", false, false), t.fromFirstOccurrenceOf (".", false, false)),
            nullptr);

    return p;
}

// A little denser than the containers above: three root macros with two targets each, a
// container macro with two and a split; every cable hangs between its plugs.
TEST (ContainerComponent, EveryCableOfADenserNetworkHangsBetweenItsPlugs)
{
    juce::ScopedJuceInitialiser_GUI gui;

    auto mod = containerTree ("mod", "chain", gains ("a", 2));
    mod.setProperty (PropertyIds::ShowParameters, true, nullptr);
    mod.getOrCreateChildWithName (PropertyIds::Parameters, nullptr)
        .appendChild (macroTree ("Level", { "a1.Gain", "a2.Gain" }), nullptr);

    auto split = containerTree ("split", "split", { makeNode ("left", "core.gain"), makeNode ("right", "core.gain") });
    auto network = makePrepared ({ mod, split, makeNode ("out", "core.gain") });

    auto root = network->getRootNode()->getValueTree();
    root.setProperty (PropertyIds::ShowParameters, true, nullptr);
    auto rootParameters = root.getOrCreateChildWithName (PropertyIds::Parameters, nullptr);
    rootParameters.appendChild (macroTree ("Drive", { "left.Gain", "out.Gain" }), nullptr);
    rootParameters.appendChild (macroTree ("Tone", { "right.Gain", "a1.Smoothing" }), nullptr);
    rootParameters.appendChild (macroTree ("Mix", { "left.Smoothing", "out.Smoothing" }), nullptr);

    DspNetworkGraph graph (network.get());
    OnDesktop shown (graph);
    runContainerLoop (50);

    ASSERT_NE (findContainer (&graph, "split"), nullptr);
    EXPECT_EQ (expectHangingMacroCables (graph, renderBox (graph)).size(), 8);
}

TEST (ContainerComponent, AShownContainerDrawsItsBarAndTheCablesFromItsBreadcrumbs)
{
    juce::ScopedJuceInitialiser_GUI gui;

    // The root's parameter drives a gain inside the chain that is then shown as root.
    auto inner = containerTree ("inner", "chain", gains ("g", 1));
    auto network = makePrepared ({ inner });
    auto rootParameters =
        network->getRootNode()->getValueTree().getOrCreateChildWithName (PropertyIds::Parameters, nullptr);
    auto drive = parameterTree ("Drive", 0.5, 1.0);
    juce::ValueTree connection (PropertyIds::Connection);
    connection.setProperty (PropertyIds::NodeId, "g1", nullptr);
    connection.setProperty (PropertyIds::ParameterId, "Gain", nullptr);
    drive.getOrCreateChildWithName (PropertyIds::Connections, nullptr).appendChild (connection, nullptr);
    rootParameters.appendChild (drive, nullptr);
    network->getNodeWithId ("g1")->getParameterFromName ("Gain")->getTreeData().setProperty (PropertyIds::Automated,
                                                                                             true, nullptr);
    auto* gainParameter = network->getNodeWithId ("g1")->getParameterFromName ("Gain");
    ASSERT_TRUE (gainParameter->getConnectionSourceTree (true).isValid());

    DspNetworkGraph graph (network.get());
    OnDesktop shown (graph);
    graph.setCurrentRootNode (network->getNodeWithId ("inner"), false, false);
    runContainerLoop (50);

    // The breadcrumb's plug is 7 pixels in from its left edge (half a pixel more for an odd
    // width, rounded), 5 below it.
    auto* crumb = graph.getBreadcrumbs().getLast();
    ASSERT_NE (crumb, nullptr);
    const auto plug = CablePainting::getCablePlugArea (crumb, false);
    EXPECT_EQ (plug.getY(), (float) crumb->getBottom() + 5.0f);
    EXPECT_EQ (plug.getWidth(), 6.0f);
    EXPECT_EQ (plug.getX() - (float) crumb->getX(), 7.0f + (float) (crumb->getWidth() % 2));
    EXPECT_TRUE (CablePainting::getCablePlugArea (nullptr, false).isEmpty());

    const auto img = renderBox (graph);
    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade");
    vezu::test::expectMatchesReference (img, folder, "network-graph-shown-container", 0.01, 24, 1);
}

// The goto of a locked container shows it as the root: there it opens with its children laid
// out as an unlocked one's, while a locked container inside it stays a knob box.
TEST (ContainerComponent, ALockedContainerShownAsRootOpensWithItsChildren)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto nested = containerTree ("nested", "chain", gains ("n", 1));
    nested.setProperty (PropertyIds::Locked, true, nullptr);
    auto children = gains ("l", 2);
    children.add (nested);
    auto locked = containerTree ("locked", "chain", children);
    auto network = makePrepared ({ locked });
    auto* lockedNode = network->getNodeWithId ("locked");

    // The box the container has unlocked.
    const auto open = lockedNode->getBoundsWithoutHelp (lockedNode->getPositionInCanvas ({ 10, 10 }));
    lockedNode->getValueTree().setProperty (PropertyIds::Locked, true, nullptr);
    ASSERT_NE (lockedNode->getPositionInCanvas ({ 10, 10 }).getHeight(), open.getHeight());

    // Where it sits inside the network's root, it folds.
    DspNetworkGraph graph (network.get());
    OnDesktop shown (graph);
    runContainerLoop (50);
    EXPECT_EQ (findContainer (&graph, "locked"), nullptr);

    graph.setCurrentRootNode (lockedNode, false, false);
    runContainerLoop (50);

    auto* rootBox = dynamic_cast<ContainerComponent*> (graph.getRootComponent());
    ASSERT_NE (rootBox, nullptr);
    EXPECT_EQ (rootBox->getNode(), lockedNode);
    EXPECT_EQ (childIds (*rootBox).joinIntoString (","), "l1,l2,nested");

    EXPECT_EQ (rootBox->getBounds().getWidth(), open.getWidth());
    EXPECT_EQ (rootBox->getBounds().getHeight(), open.getHeight());

    auto* nestedBox = rootBox->getChildComponents().getLast();
    ASSERT_NE (nestedBox, nullptr);
    EXPECT_NE (dynamic_cast<DefaultParameterNodeComponent*> (nestedBox), nullptr) << "still locked inside";

    const auto img = renderBox (graph);
    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade");
    vezu::test::expectMatchesReference (img, folder, "network-graph-locked-root", 0.01, 24, 1);
}

TEST (ContainerComponent, TheToolbarAsksForANewNameUntilItIsFree)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makePrepared ({ containerTree ("chain", "chain", {}) });
    auto* chain = network->getNodeWithId ("chain");
    auto box = createNodeComponent (chain);
    auto* cc = dynamic_cast<ContainerComponent*> (box.get());
    ASSERT_NE (cc, nullptr);
    auto* toolbar = dynamic_cast<ContainerComponent::MacroToolbar*> (cc->getParameterComponent().getLeftComponent());
    ASSERT_NE (toolbar, nullptr);
    EXPECT_FALSE (toolbar->hasFixedParameters());
    EXPECT_TRUE (toolbar->addButton.isVisible());

    const auto savedAsk = ContainerComponent::askForName;
    const auto savedShow = ContainerComponent::showMessage;
    juce::StringArray answers, asked, shownMessages;
    ContainerComponent::askForName = [&] (const juce::String& prefilled, const juce::String& message)
    {
        asked.add (prefilled + "|" + message);

        if (answers.isEmpty())
            return juce::String();

        const auto answer = answers[0];
        answers.remove (0);
        return answer;
    };
    ContainerComponent::showMessage = [&] (const juce::String& title, const juce::String& message)
    { shownMessages.add (title + "|" + message); };

    answers = { "Parameter" };
    toolbar->addButton.triggerClick();
    vezu::test::pumpUntil ([&] { return chain->getNumParameters() == 1; });
    ASSERT_EQ (chain->getNumParameters(), 1);
    EXPECT_EQ (chain->getParameterFromIndex (0)->getId(), "Parameter");

    // The same name again: "Already there", then a new name; a cancelled dialog adds nothing.
    asked.clear();
    answers = { "Parameter", "Parameter", "Other" };
    toolbar->addButton.triggerClick();
    vezu::test::pumpUntil ([&] { return chain->getNumParameters() == 2; });
    EXPECT_EQ (chain->getNumParameters(), 2);
    EXPECT_EQ (shownMessages.size(), 2);
    EXPECT_EQ (shownMessages[0], "Already there|The parameter Parameter already exists. You need to be more creative.");
    EXPECT_EQ (asked, juce::StringArray ({ "Parameter|Enter the parameter name", "Parameter|Enter a new parameter name",
                                           "Parameter|Enter a new parameter name" }));

    answers.clear();
    toolbar->addButton.triggerClick();
    vezu::test::pumpUntil ([&] { return asked.size() == 4; });
    EXPECT_EQ (chain->getNumParameters(), 2);

    // The knobs follow the parameter list.
    vezu::test::pumpUntil ([&] { return cc->getParameterComponent().getSliders().size() == 2; });
    EXPECT_EQ (cc->getParameterComponent().getSliders().size(), 2);

    // Containers with fixed parameters hide the toolbar's buttons.
    auto branchNetwork = makePrepared ({ containerTree ("branch", "branch", {}) });
    auto branchBox = createNodeComponent (branchNetwork->getNodeWithId ("branch"));
    auto* bc = dynamic_cast<ContainerComponent*> (branchBox.get());
    ASSERT_NE (bc, nullptr);
    auto* fixedToolbar =
        dynamic_cast<ContainerComponent::MacroToolbar*> (bc->getParameterComponent().getLeftComponent());
    ASSERT_NE (fixedToolbar, nullptr);
    EXPECT_TRUE (fixedToolbar->hasFixedParameters());
    EXPECT_FALSE (fixedToolbar->addButton.isVisible());

    ContainerComponent::askForName = savedAsk;
    ContainerComponent::showMessage = savedShow;
}

TEST (ContainerComponent, TreeChangesArriveCoalescedOnThePooledTick)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makePrepared ({ containerTree ("chain", "chain", gains ("g", 2)) });
    auto* chain = network->getNodeWithId ("chain");
    SerialNodeComponent box (chain);
    vezu::PooledUIUpdater pool;
    ContainerComponent::Updater updater (box, &pool);

    // Any number of changes within a tick: one rebuild, on the tick.
    auto tree = chain->getValueTree();
    tree.setProperty (PropertyIds::Bypassed, true, nullptr);
    EXPECT_EQ (updater.getPendingKind(), 1);
    tree.setProperty (PropertyIds::Folded, true, nullptr);
    tree.setProperty (PropertyIds::ShowParameters, true, nullptr);
    tree.setProperty (PropertyIds::Bypassed, false, nullptr);
    EXPECT_EQ (updater.getPendingKind(), 2);
    EXPECT_EQ (box.getChildComponents().size(), 2);

    pool.timerCallback();
    EXPECT_EQ (updater.getPendingKind(), 0);
    EXPECT_TRUE (box.getChildComponents().isEmpty());

    // A change inside a child counts too; other properties do not.
    network->getNodeWithId ("g1")->getValueTree().setProperty (PropertyIds::Name, "renamed", nullptr);
    EXPECT_EQ (updater.getPendingKind(), 0);
    tree.setProperty (PropertyIds::Folded, false, nullptr);
    pool.timerCallback();
    EXPECT_EQ (box.getChildComponents().size(), 2);
}

TEST (ContainerExtras, ButtonsAndSelectorsChangeTheirContainers)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makePrepared ({ cloneTree ("clone", 3), containerTree ("fix", "fix_blockx", {}) });
    auto* clone = dynamic_cast<CloneNode*> (network->getNodeWithId ("clone"));
    ASSERT_NE (clone, nullptr);
    CloneOptionComponent options (clone);

    options.hideButton.setToggleStateAndUpdateIcon (false, true);
    options.hideButton.triggerClick();
    runContainerLoop (50);
    EXPECT_EQ ((bool) clone->getValueTree()[PropertyIds::ShowClones], options.hideButton.getToggleState());

    const auto saved = CloneOptionComponent::askForNumberOfClones;
    CloneOptionComponent::askForNumberOfClones = [] { return juce::String ("5"); };
    options.duplicateButton.triggerClick();
    runContainerLoop (50);
    EXPECT_EQ (clone->getNumChildren(), 3 + 4);
    CloneOptionComponent::askForNumberOfClones = saved;

    options.deleteButton.triggerClick();
    runContainerLoop (50);
    EXPECT_EQ (clone->getNumChildren(), 1);

    // Choosing a block size writes the node property.
    FixBlockXComponent fix (dynamic_cast<FixedBlockXNode*> (network->getNodeWithId ("fix")));
    fix.selector.setText ("128", juce::sendNotificationSync);
    EXPECT_EQ (network->getNodeWithId ("fix")->getNodeProperty (PropertyIds::BlockSize).toString(), "128");
}

TEST (ContainerExtras, TheAddClonesButtonAsksForNumClonesInTheNamePrompt)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makePrepared ({ cloneTree ("clone", 1) });
    auto* clone = dynamic_cast<CloneNode*> (network->getNodeWithId ("clone"));
    ASSERT_NE (clone, nullptr);
    CloneOptionComponent options (clone);

    // Answers the prompt from inside its modal loop with 3 clones.
    struct Answer final : public juce::Timer
    {
        void timerCallback() override
        {
            auto* w =
                dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));

            if (w == nullptr || w->getTextEditor ("Name") == nullptr)
                return;

            stopTimer();
            title = w->getName();
            startText = w->getTextEditorContents ("Name");
            w->getTextEditor ("Name")->setText ("3");
            w->exitModalState (1);
        }

        juce::String title, startText;
    } answer;

    answer.startTimer (10);
    options.duplicateButton.triggerClick();
    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return answer.title.isNotEmpty(); }, 10000));
    answer.stopTimer();

    EXPECT_EQ (answer.title, "Enter NumClones");
    EXPECT_EQ (answer.startText, "NumClones");
    vezu::test::pumpPosted();
    EXPECT_EQ (clone->getNumChildren(), 3);
}

/** The arrowheads of a line, as the containers add them. */
struct ArrowProbe : public SerialNodeComponent
{
    using ContainerComponent::addArrowLine;
    using SerialNodeComponent::SerialNodeComponent;
};

TEST (ContainerComponent, ArrowheadsMoveAlongTheLineAndGrowWithTheLevel)
{
    const juce::Line<float> line (10.0f, 0.0f, 10.0f, 48.0f);

    // One arrow per 12 pixels; none without a level.
    juce::Path none;
    ArrowProbe::addArrowLine (none, line, 0.0f, 0.0f);
    EXPECT_TRUE (none.isEmpty());

    struct Case
    {
        float thickness, time;
        float firstTip;
    };

    // The tip of the first arrow is b = 0.75 * thickness ahead of its place, which moves 20
    // pixels per second and wraps at the line's end.
    const Case cases[] = { { 4.0f, 0.0f, 3.0f }, { 4.0f, 0.5f, 13.0f }, { 2.0f, 0.5f, 11.5f }, { 4.0f, 2.5f, 5.0f } };

    for (auto& c : cases)
    {
        juce::Path p;
        ArrowProbe::addArrowLine (p, line, c.thickness, c.time);
        EXPECT_EQ (numSubPaths (p), 4) << c.time;

        // Each triangle starts at (s - b, +b): its first point tells s.
        juce::Path::Iterator it (p);
        ASSERT_TRUE (it.next());
        const auto b = 0.75f * c.thickness;
        EXPECT_NEAR (it.y1 + 2.0f * b, c.firstTip, 0.001f) << c.thickness << " " << c.time;
        EXPECT_NEAR (std::abs (it.x1 - 10.0f), b, 0.001f);
    }
}

TEST (ContainerComponent, ABranchConnectsOnlyItsChosenChild)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makePrepared ({ containerTree ("branch", "branch", gains ("b", 3)) });
    auto* branch = network->getNodeWithId ("branch");
    auto box = createNodeComponent (branch);
    auto* pc = dynamic_cast<ParallelNodeComponent*> (box.get());
    ASSERT_NE (pc, nullptr);
    const auto r = branch->getPositionInCanvas ({});
    pc->setSize (r.getWidth(), r.getHeight());

    for (int index = 0; index < 3; ++index)
    {
        branch->getParameterFromName ("Index")->setValueProperty (index);
        const auto p = pc->createSignalPath (0);
        EXPECT_EQ (numSubPaths (p), 2) << index;

        // Both segments end at the chosen child's top and bottom centre.
        const auto child = pc->getChildComponents()[index]->getBounds().toFloat();
        const auto x = child.getCentreX() + pc->getChannelXOffset (0);
        EXPECT_TRUE (p.getBounds().expanded (1.5f).contains (x, child.getY())) << index;
        EXPECT_TRUE (p.getBounds().expanded (1.5f).contains (x, child.getBottom())) << index;
    }
}

} // namespace
} // namespace radedodade
