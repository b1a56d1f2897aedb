// Finding node boxes below a component: only showing ones, parents before the boxes inside them,
// and a search that stops at the first answer.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/PropertyIds.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/GraphLookup.h"
#include "ui/radedodade/NodeComponent.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

// The same tree is searched twice, and only the visibility of hiddenContainer changes in between,
// so the third box in the second result can come from nothing else.
TEST (GraphLookup, CollectsShowingBoxesParentsFirstAndStopsAtTheFirstAnswer)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The boxes below get plain pointers to these nodes. The references are declared first, so
    // they are released last and the nodes outlive their boxes.
    NodeBase::Ptr a = new testing::TestNode (nullptr, testing::makeNodeTree ("a"));
    NodeBase::Ptr b = new testing::TestNode (nullptr, testing::makeNodeTree ("b"));
    NodeBase::Ptr c = new testing::TestNode (nullptr, testing::makeNodeTree ("c"));

    juce::Component window, hiddenContainer;
    NodeComponent outer (a.get()), inner (b.get()), hidden (c.get());
    window.addAndMakeVisible (outer);
    outer.addAndMakeVisible (inner);
    window.addAndMakeVisible (hiddenContainer);
    hiddenContainer.addAndMakeVisible (hidden);
    window.setVisible (true);
    // JUCE counts a component as showing only if its topmost parent has a native window, so
    // visibility flags alone would not be enough here.
    window.addToDesktop (0);
    // Only the parent is hidden. The box inside keeps its own visible flag, so a search that
    // looked at that flag alone would wrongly find it.
    hiddenContainer.setVisible (false);

    juce::Array<NodeComponent*> found;
    GraphLookup::collectVisibleComponentsOfClass (found, &window);
    // Arrays compare element by element, so this checks the order as well: outer comes before
    // inner, which lies inside it.
    EXPECT_EQ (found, juce::Array<NodeComponent*> ({ &outer, &inner }));

    hiddenContainer.setVisible (true);
    found.clear();
    GraphLookup::collectVisibleComponentsOfClass (found, &window);
    EXPECT_EQ (found, juce::Array<NodeComponent*> ({ &outer, &inner, &hidden }));

    // The header of every box is found too; the test stops at the outer box.
    juce::Array<NodeComponent::Header*> headers;
    GraphLookup::collectVisibleComponentsOfClass (headers, &window);
    EXPECT_EQ (headers.size(), 3);

    juce::StringArray visited;
    // The result tells whether some callback answered true. The outer box is named "a" and comes
    // first, so inner is not visited.
    EXPECT_TRUE (GraphLookup::callForEachComponentOfClass<NodeComponent> (&window,
                                                                          [&] (NodeComponent& n)
                                                                          {
                                                                              // The name is noted before the answer is given, so
                                                                              // the box that ends the search is in the list too.
                                                                              visited.add (n.getName());
                                                                              return n.getName() == "a";
                                                                          }));
    EXPECT_EQ (visited, juce::StringArray ({ "a" }));
    // A callback that never answers true lets the search run to its end, which gives false.
    EXPECT_FALSE (
        GraphLookup::callForEachComponentOfClass<NodeComponent> (&window, [] (NodeComponent&) { return false; }));
    window.removeFromDesktop();
}

TEST (NodeComponent, WrapModesAndMidi)
{
    struct Case
    {
        const char* path;
        int mode;
    };

    // The nodes differ only in their factory path, so the path decides: a chain gives 1, a split
    // or a plain core node 0, and the project and expr nodes 2.
    for (auto c : { Case{ "container.chain", 1 }, Case{ "container.split", 0 }, Case{ "project.diza_node", 2 },
                    Case{ "expr.math", 2 }, Case{ "core.gain", 0 } })
    {
        NodeBase::Ptr n = new testing::TestNode (nullptr, testing::makeNodeTree ("n", c.path));
        EXPECT_EQ (NodeComponent::getNetworkWrapMode (n.get()), c.mode) << c.path;
    }

    EXPECT_EQ (NodeComponent::getNetworkWrapMode (nullptr), 0);

    // Only nodes below a MIDI chain get MIDI in a monophonic network.
    auto midi = testing::makeNode ("midi", "container.midichain");
    // A ValueTree is a handle to shared data, so the child appended here is also in the tree
    // handed to the network below.
    midi.getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
        .appendChild (testing::makeNode ("inside", "core.gain"), nullptr);
    DspNetwork::Ptr network =
        new DspNetwork (testing::makeNetwork ("net", { midi, testing::makeNode ("outside", "core.gain") }));
    EXPECT_TRUE (NodeComponent::receivesMidi (network->getNodeWithId ("inside")));
    EXPECT_FALSE (NodeComponent::receivesMidi (network->getNodeWithId ("outside")));
}

} // namespace
} // namespace radedodade

#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"

namespace radedodade
{
namespace
{

TEST (GraphLookup, ListsTheScriptModulesOfTheTreeInOrder)
{
    juce::ScopedJuceInitialiser_GUI gui;
    vezu::test::RootChainHost mc;

    for (auto* id : { "Interface", "Second" })
        mc.root().getMidiProcessorChain()->getHandler()->add (new vezu::JavascriptMidiProcessor (mc.controller(), id),
                                                              nullptr);

    // The entry already in the list shows that ids are appended: one before the call, three after
    // it.
    juce::StringArray ids{ "kept" };
    GraphLookup::getScriptProcessorIds (mc.controller(), ids);
    EXPECT_EQ (ids, juce::StringArray ({ "kept", "Interface", "Second" }));

    // Without a controller the list stays as it was, still with its three entries.
    GraphLookup::getScriptProcessorIds (nullptr, ids);
    EXPECT_EQ (ids.size(), 3);
}

} // namespace
} // namespace radedodade
