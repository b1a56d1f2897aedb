// The toolbar's button states over a small network and its selection, and the two actions that
// select the nodes with errors and switch the signal display.

#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/PropertyIds.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/ContainerComponent.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/GraphToolbarStates.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

using testing::makeNetwork;
using testing::makeNode;

TEST (GraphToolbarStates, FollowTheNetworkTheGraphAndTheFirstSelectedNode)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto chain = makeNode ("chain", "container.chain");
    chain.getOrCreateChildWithName (PropertyIds::Nodes, nullptr).appendChild (makeNode ("inner", "core.gain"), nullptr);
    DspNetwork::Ptr network = new DspNetwork (makeNetwork ("net", { chain, makeNode ("gain", "core.gain") }));
    DspNetworkGraph graph (network.get());
    namespace s = GraphToolbarStates;

    using State = bool (*) (DspNetworkGraph&);
    const std::pair<const char*, State> selectionStates[] = { { "lock enabled", s::isLockEnabled },
                                                              { "lock", s::isLockOn },
                                                              { "fold", s::isFoldOn },
                                                              { "bypass", s::isBypassOn } };

    // Nothing selected: every selection state is off.
    for (auto& [name, f] : selectionStates)
        EXPECT_FALSE (f (graph)) << name;

    auto& selection = network->getSelection();
    auto* c = network->getNodeWithId ("chain");
    auto* g = network->getNodeWithId ("gain");

    selection.selectOnly (c);
    EXPECT_TRUE (s::isLockEnabled (graph));
    EXPECT_FALSE (s::isLockOn (graph));
    EXPECT_TRUE (s::isBypassOn (graph));
    c->getValueTree().setProperty (PropertyIds::Locked, true, nullptr);
    c->getValueTree().setProperty (PropertyIds::Folded, true, nullptr);
    c->getValueTree().setProperty (PropertyIds::Bypassed, true, nullptr);
    EXPECT_TRUE (s::isLockOn (graph));
    EXPECT_TRUE (s::isFoldOn (graph));
    EXPECT_FALSE (s::isBypassOn (graph));

    // A bypass connection switches the node, not its tree: the button shows the node.
    c->getValueTree().setProperty (PropertyIds::Bypassed, false, nullptr);
    c->setBypassed (true);
    EXPECT_FALSE (s::isBypassOn (graph));
    c->setBypassed (false);
    EXPECT_TRUE (s::isBypassOn (graph));
    c->getValueTree().setProperty (PropertyIds::Bypassed, true, nullptr);

    // The first selected node decides.
    selection.selectOnly (g);
    selection.addToSelection (juce::WeakReference<NodeBase> (c));
    EXPECT_FALSE (s::isLockEnabled (graph));
    EXPECT_TRUE (s::isBypassOn (graph));

    EXPECT_TRUE (s::isCableOn (graph));
    EXPECT_FALSE (s::isCommentOn (graph));
    network->getValueTree().setProperty (PropertyIds::ShowComments, true, nullptr);
    EXPECT_TRUE (s::isCommentOn (graph));
    // "profile" shows the network's own switch.
    EXPECT_FALSE (s::isProfileOn (graph));
    network->setCpuProfilingEnabled (true);
    EXPECT_TRUE (s::isProfileOn (graph));
    EXPECT_TRUE (graph.isProfiling());
    graph.setProfiling (false);
    EXPECT_FALSE (network->isCpuProfilingEnabled());

    // "error" selects exactly the nodes with an error.
    EXPECT_FALSE (s::isErrorOn (graph));
    auto* inner = network->getNodeWithId ("inner");
    network->getErrorHandler().addError (inner, Error{ Error::CloneMismatch, 0, 0 }, "broken");
    EXPECT_TRUE (s::isErrorOn (graph));
    EXPECT_TRUE (s::selectNodesWithErrors (graph));
    ASSERT_EQ (selection.getNumSelected(), 1);
    EXPECT_EQ (selection.getSelectedItem (0).get(), inner);

    // The network lists a child before its container; the container alone is selected.
    network->getErrorHandler().addError (c, Error{ Error::CloneMismatch, 0, 0 }, "broken too");
    EXPECT_TRUE (s::selectNodesWithErrors (graph));
    ASSERT_EQ (selection.getNumSelected(), 1);
    EXPECT_EQ (selection.getSelectedItem (0).get(), c);

    // "signal" switches the display and the containers' animation.
    EXPECT_FALSE (s::isSignalOn (graph));
    EXPECT_TRUE (s::setSignalDisplay (graph, true));
    EXPECT_TRUE (s::isSignalOn (graph));
    EXPECT_TRUE (s::setSignalDisplay (graph, false));
    EXPECT_FALSE (s::isSignalOn (graph));
}

} // namespace
} // namespace radedodade
