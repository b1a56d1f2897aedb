// Node creation, lookup, unique ids, copies with fresh ids and clearing.

#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade::testing
{
namespace
{

// Gives each test its own network with the root "net" and two children, "gain" and "peak", so
// three nodes exist before a test adds more. Tests create further nodes through build or
// buildNodeFromTree, then look at the returned pointer, the ids and the holder's node list. The
// ids "gain" and "peak" are therefore taken from the start, which the renaming tests rely on.
struct NodeCreationTest : public ::testing::Test
{
    // Has to stand before the network: members are constructed in this order and destroyed in
    // reverse, so the factories are there while the network builds its two nodes and outlive it.
    ScopedTestFactories factories;
    DspNetwork network{ makeNetwork ("net", { makeNode ("gain", "core.gain"), makeNode ("peak", "core.gain") }) };

    // Builds with the polyphonic argument false. With force a taken id is changed and a new node
    // comes back; without force the node already holding the id is returned.
    NodeBase* build (const juce::String& id, const juce::String& path = "core.gain", bool force = true)
    {
        return network.buildNodeFromTree (false, makeNode (id, path), force);
    }
};

TEST_F (NodeCreationTest, ATakenIdGetsTheNextFreeNumber)
{
    EXPECT_EQ (build ("gain")->getId(), "gain1");
    EXPECT_EQ (build ("gain")->getId(), "gain2");

    // "gain7" and "gain8" are free and kept as they are. Asking for "gain7" again counts on from
    // its own number, past the taken 8, to 9; the free numbers 3 to 6 are not filled.
    build ("gain7");
    build ("gain8");
    EXPECT_EQ (build ("gain7")->getId(), "gain9");

    EXPECT_EQ (build ("fresh")->getId(), "fresh");
}

TEST_F (NodeCreationTest, WithoutForceCreationAnExistingIdReturnsTheExistingNode)
{
    // The unchanged count shows that no second node was made and then dropped in favour of the
    // existing one.
    const auto before = network.nodes.size();
    EXPECT_EQ (build ("gain", "core.gain", false), network.getNodeWithId ("gain"));
    EXPECT_EQ (network.nodes.size(), before);
}

TEST_F (NodeCreationTest, FactoryPathsNoFamilyKnowsBuildNothing)
{
    // In order: no dot, nothing after the dot, an unknown family, an unknown node in a known
    // family, and an empty path. Each has to give null rather than a node or an exception.
    for (auto path : { "core", "core.", "nothing.gain", "core.unknown", "" })
        EXPECT_EQ (build ("x", path), nullptr) << path;
}

TEST_F (NodeCreationTest, PolyphonicVariantsOnlyInPolyphonicNetworks)
{
    DspNetwork poly (makeNetwork ("p"), nullptr, true);
    // Both conditions hold here: the network was made polyphonic by its third constructor
    // argument, and the first argument of the call asks for a polyphonic node.
    auto* r = poly.buildNodeFromTree (true, makeNode ("r", "core.recorder"), true);
    EXPECT_TRUE ((bool) r->getValueTree()["CreatedPolyphonic"]);

    // A type without a polyphonic entry is built monophonic.
    EXPECT_NE (dynamic_cast<StandInGain*> (poly.buildNodeFromTree (true, makeNode ("g", "core.gain"), true)), nullptr);

    // The same request in a monophonic network. The property is not written at all, which is
    // stricter than finding it false.
    auto* mono = network.buildNodeFromTree (true, makeNode ("r", "core.recorder"), true);
    EXPECT_FALSE (mono->getValueTree().hasProperty ("CreatedPolyphonic"));
}

TEST_F (NodeCreationTest, LookupByKeyTreeAndNetworkId)
{
    auto* gain = network.getNodeWithId ("gain");
    ASSERT_NE (gain, nullptr);

    // A var that holds a node is accepted as a key and gives that node back, while an empty or
    // unknown string gives a void var.
    EXPECT_EQ (network.get (juce::var (gain)).getObject(), gain);
    EXPECT_TRUE (network.get ("").isVoid());
    EXPECT_TRUE (network.get ("nothing").isVoid());

    // The network id finds the root even when the root's own id differs.
    network.getRootNode()->getValueTree().setProperty (PropertyIds::ID, "renamed", nullptr);
    EXPECT_EQ (network.getNodeWithId ("net"), network.getRootNode());

    EXPECT_EQ (network.getNodeForValueTree (gain->getValueTree()), gain);
    // Trees compare by the data they share, not by content, so a copy with the same id and path
    // belongs to no node.
    EXPECT_EQ (network.getNodeForValueTree (gain->getValueTree().createCopy()), nullptr);
    EXPECT_EQ (network.getNodeForValueTree ({}), nullptr);
}

TEST_F (NodeCreationTest, DuplicateIdsInAStoredDescriptionStayAndLookupFindsTheFirst)
{
    DspNetwork n (makeNetwork ("net", { makeNode ("same", "core.gain"), makeNode ("same", "core.recorder") }));

    // The root and both children. Loading a whole description leaves equal ids alone, unlike a
    // forced build, which renames.
    EXPECT_EQ (n.nodes.size(), 3);
    // The ids are equal, so the node's type tells which one was found: the gain comes first in the
    // description.
    EXPECT_NE (dynamic_cast<StandInGain*> (n.getNodeWithId ("same")), nullptr);
}

TEST_F (NodeCreationTest, CreationTargetCollectsNodesAndKeepsTheirIds)
{
    // Declared outside the block so that it outlives the creation target that points to it.
    NodeBase::Holder preview;

    {
        // While this object lives, new nodes go into preview instead of the network. The id "gain"
        // stays although the network has such a node, because it is not made unique against the
        // network.
        DspNetwork::ScopedCreationTarget sct (network, &preview);
        auto* n = build ("gain");
        EXPECT_EQ (n->getId(), "gain");
        EXPECT_TRUE (preview.nodes.contains (n));
        EXPECT_FALSE (network.nodes.contains (n));
    }

    // The end of the block has made the network the current holder again.
    EXPECT_EQ (network.getCurrentHolder(), &network);
}

TEST_F (NodeCreationTest, InsideACreationTargetAMissingParentIsBuiltFromItsTree)
{
    NodeBase::Holder preview;
    // This variable has to stay in scope, because the leaf's tree can reach its parent only while
    // the parent tree is alive.
    auto outer = makeNode ("outer", "container.chain");
    auto leafTree = makeNode ("leaf", "core.gain");
    outer.getOrCreateChildWithName (PropertyIds::Nodes, nullptr).appendChild (leafTree, nullptr);

    DspNetwork::ScopedCreationTarget sct (network, &preview);
    // Only the leaf is asked for. Its parent tree has no node yet, so the container is built on
    // the way and put into the same holder.
    auto* leaf = network.buildNodeFromTree (false, leafTree, true);
    ASSERT_NE (leaf, nullptr);

    auto* parent = leaf->getParentNode();
    ASSERT_NE (parent, nullptr);
    EXPECT_EQ (parent->getValueTree(), outer);
    EXPECT_TRUE (preview.nodes.contains (parent));
}

TEST_F (NodeCreationTest, ClonesGetFreshIdsAndRenamedReferences)
{
    // Both ids in this tree are taken in the network, so the clone has to rename the outer and the
    // nested node.
    auto copy = makeNode ("gain", "core.gain");
    copy.setProperty (PropertyIds::Automated, true, nullptr);
    auto nested = makeNode ("peak", "core.gain");
    copy.getOrCreateChildWithName (PropertyIds::Nodes, nullptr).appendChild (nested, nullptr);

    // Refers to the outer node by id. After cloning it has to say "gain1", or the clone would be
    // connected to the node it was copied from.
    juce::ValueTree connection (PropertyIds::Connection);
    connection.setProperty (PropertyIds::NodeId, "gain", nullptr);
    copy.getOrCreateChildWithName (PropertyIds::Parameters, nullptr)
        .getOrCreateChildWithName (PropertyIds::Connections, nullptr)
        .appendChild (connection, nullptr);

    juce::Array<DspNetwork::IdChange> changes;
    auto result = network.cloneValueTreeWithNewIds (copy, changes, true);

    EXPECT_EQ (result[PropertyIds::ID], juce::var ("gain1"));
    EXPECT_EQ (result.getChildWithName (PropertyIds::Nodes).getChild (0)[PropertyIds::ID], juce::var ("peak1"));
    EXPECT_FALSE (result.hasProperty (PropertyIds::Automated));
    EXPECT_EQ (result.getChildWithName (PropertyIds::Parameters)
                   .getChildWithName (PropertyIds::Connections)
                   .getChild (0)[PropertyIds::NodeId],
               juce::var ("gain1"));
    // One entry for each renamed node, gain to gain1 and peak to peak1; the rewritten connection
    // adds none.
    ASSERT_EQ (changes.size(), 2);

    // The source and the network are untouched.
    EXPECT_EQ (copy[PropertyIds::ID], juce::var ("gain"));
    EXPECT_EQ (network.getNodeWithId ("gain1"), nullptr);
}

TEST_F (NodeCreationTest, ClearingTheChainKeepsNodesUntilDetachedOnesAreRemoved)
{
    // The first flag empties the root's child tree, the second removes nodes outside the signal
    // path. With the first alone, the nodes can still be found by id but are no longer in the
    // signal path.
    network.clear (true, false);

    EXPECT_EQ (network.getRootNode()->getValueTree().getChildWithName (PropertyIds::Nodes).getNumChildren(), 0);
    EXPECT_NE (network.getNodeWithId ("gain"), nullptr);
    EXPECT_FALSE (network.isInSignalPath (network.getNodeWithId ("gain")));
    EXPECT_TRUE (network.isInSignalPath (network.getRootNode()));

    network.clear (false, true);
    EXPECT_EQ (network.getNodeWithId ("gain"), nullptr);
    // The root is what remains, since it counts as part of the signal path even without children.
    EXPECT_EQ (network.nodes.size(), 1);
}

TEST_F (NodeCreationTest, NodesBuiltAfterPreparationArePreparedAtOnce)
{
    network.setNumChannels (2);
    network.prepareToPlay (48000.0, 128);

    // No second prepareToPlay follows, so the specs must have reached the node during the build.
    auto* n = build ("late");
    EXPECT_EQ (n->getLastSpecs().sampleRate, 48000.0);
    EXPECT_EQ (n->getLastSpecs().blockSize, 128);

    auto t = makeNode ("bad", "core.thrower");
    t.setProperty ("Throw", "error", nullptr);
    // A failure here does not turn the result into null: the node is returned and the error is
    // stored for it in the network's error handler.
    auto* bad = network.buildNodeFromTree (false, t, true);
    ASSERT_NE (bad, nullptr);
    EXPECT_EQ (network.getErrorHandler().getErrorForNode (bad).code, Error::ChannelMismatch);
}

} // namespace
} // namespace radedodade::testing
