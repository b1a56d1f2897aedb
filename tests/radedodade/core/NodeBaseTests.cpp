/*
 * Checks how nodes keep their live state in step with the value tree that stores them, from
 * defaults and bypass to parameters, parents, errors, bounds and colours. Tests of a single node
 * build it on a tree with a null network, while those that need parents, errors or undo use a
 * fixture with a real network and root container. A ValueTree is a shared handle, so a test can
 * change or read its own copy and meet the node's data. Several tests depend on order: what
 * happens before the first prepare differs from what happens after it, and a connection must leave
 * one parent before it joins the next.
 */
#include "support/ModuleHostFixtures.h"
#include "support/radedodade/TestNodes.h"

#include "processors/core/Processor.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/ui/HelpManager.h"
#include "runtime/text/ObjectWithJSONConverter.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

using testing::makeNodeTree;
using testing::TestContainer;
using testing::TestNode;

TEST (NodeBase, ANewNodeWritesTheMissingDefaultsIntoItsTree)
{
    auto tree = makeNodeTree ("gain1", "core.gain");
    NodeBase::Ptr node = new TestNode (nullptr, tree);

    struct Expected
    {
        juce::Identifier id;
        juce::var value;
    };

    // The name falls back to the node's ID, which is why "gain1" is expected although no name was
    // stored.
    const Expected expected[] = {
        { PropertyIds::Bypassed, false },
        { PropertyIds::Name, "gain1" },
        { PropertyIds::NodeColour, 0 },
        { PropertyIds::Comment, "" },
    };

    for (const auto& e : expected)
    {
        // A missing property reads as a void var, so its presence is checked before its value.
        ASSERT_TRUE (tree.hasProperty (e.id)) << e.id.toString();
        EXPECT_EQ (tree[e.id], e.value) << e.id.toString();
    }

    // Comparing vars converts between types, so 0 and false count as equal. The stored types need
    // checks of their own.
    EXPECT_TRUE (tree[PropertyIds::NodeColour].isInt());
    EXPECT_TRUE (tree[PropertyIds::Comment].isString());

    const auto properties = tree.getChildWithName (PropertyIds::Properties);
    ASSERT_TRUE (properties.isValid());
    EXPECT_EQ (properties.getNumChildren(), 0);
}

TEST (NodeBase, StoredValuesAreNeverOverwrittenByDefaults)
{
    auto tree = makeNodeTree ("n");
    tree.setProperty (PropertyIds::Bypassed, true, nullptr);
    // With an empty name, getName() returns the ID, here "n".
    tree.setProperty (PropertyIds::Name, "", nullptr);
    tree.setProperty (PropertyIds::NodeColour, "0xFF112233", nullptr);

    TestNode node (nullptr, tree);

    EXPECT_TRUE (node.isBypassed());
    EXPECT_EQ (node.getName(), "n");
    // The colour must stay text in the tree. getColour() converts it when asked instead of
    // normalising what is stored.
    EXPECT_EQ (tree[PropertyIds::NodeColour].toString(), "0xFF112233");
    EXPECT_EQ (node.getColour(), juce::Colour (0xFF112233));
}

TEST (NodeBase, BypassFollowsTheTreeAndTheNodeKindSeesItAtFirstPrepare)
{
    auto tree = makeNodeTree ("n");
    tree.setProperty (PropertyIds::Bypassed, true, nullptr);
    TestNode node (nullptr, tree);

    // The bypass state was in the tree before construction, but the constructor does not report
    // it. The first prepare() does so once and the second has nothing new to say.
    EXPECT_EQ (node.numBypassCalls, 0);
    node.prepare ({ 44100.0, 512, 2, nullptr });
    EXPECT_EQ (node.numBypassCalls, 1);
    node.prepare ({ 44100.0, 512, 2, nullptr });
    EXPECT_EQ (node.numBypassCalls, 1);

    // Once the node is prepared, a change in the tree is reported at once, without another
    // prepare().
    tree.setProperty (PropertyIds::Bypassed, false, nullptr);
    EXPECT_FALSE (node.isBypassed());
    EXPECT_EQ (node.numBypassCalls, 2);
}

TEST (NodeBase, DynamicBypassKeepsTheNodeActiveFromHalfToOneInclusive)
{
    auto tree = makeNodeTree ("n");
    NodeBase::Ptr node = new TestNode (nullptr, tree);
    NodeBase::DynamicBypassParameter target (node.get());

    // The active range is closed at both ends: 0.5 and 1.0 leave the node running, while 0.4999
    // and 1.0001 fall just outside and bypass it.
    const std::pair<double, bool> cases[] = {
        { 0.5, false }, { 1.0, false }, { 0.75, false }, { 0.4999, true }, { 1.0001, true }, { 0.0, true },
    };

    for (const auto& [value, bypassed] : cases)
    {
        target.call (value);
        EXPECT_EQ (node->isBypassed(), bypassed) << value;
        EXPECT_EQ (target.getDisplayValue(), value);
        // The driven state stays out of the tree, so modulation never changes the bypass setting
        // that would be saved with the node.
        EXPECT_FALSE ((bool) tree[PropertyIds::Bypassed]) << value;
    }
}

TEST (NodeBase, ABypassTargetOutlivingItsNodeOnlyStoresTheValue)
{
    NodeBase::Ptr node = new TestNode (nullptr, makeNodeTree ("n"));
    NodeBase::DynamicBypassParameter target (node.get());
    // Drops the test's only reference, which destroys the node while the target still exists. The
    // call below must then work without it: 0.2 is under 0.5, so the target reports bypassed from
    // its own value.
    node = nullptr;

    target.call (0.2);
    EXPECT_TRUE (target.isBypassed());
    EXPECT_EQ (target.getDisplayValue(), 0.2);
}

TEST (NodeBase, PathSplitsNamespacesFromTheNodeName)
{
    TestNode chain (nullptr, makeNodeTree ("a", "container.chain"));
    EXPECT_EQ (chain.getPath().id.toString(), "chain");
    // The part after the last dot is the node's id and what comes before it goes to the
    // namespaces. A path without a dot has none.
    ASSERT_EQ (chain.getPath().namespaces.size(), 1);
    EXPECT_EQ (chain.getPath().namespaces[0].toString(), "container");

    TestNode plain (nullptr, makeNodeTree ("b", "plain"));
    EXPECT_EQ (plain.getPath().id.toString(), "plain");
    EXPECT_TRUE (plain.getPath().namespaces.isEmpty());
}

TEST (NodeBase, NodePropertiesAreLookedUpByTheirId)
{
    auto tree = makeNodeTree ("n");
    TestNode node (nullptr, tree);

    // Starts without the Properties child to show the difference between the two lookups:
    // hasNodeProperty() leaves the tree as it is, while getNodeProperty() puts the child back even
    // though it finds no value.
    tree.removeChild (tree.getChildWithName (PropertyIds::Properties), nullptr);
    EXPECT_FALSE (node.hasNodeProperty (PropertyIds::Mode));
    EXPECT_FALSE (tree.getChildWithName (PropertyIds::Properties).isValid());

    EXPECT_TRUE (node.getNodeProperty (PropertyIds::Mode).isVoid());
    EXPECT_TRUE (tree.getChildWithName (PropertyIds::Properties).isValid());
    EXPECT_FALSE (node.getNodePropertyAsValue (PropertyIds::Mode).refersToSameSourceAs (juce::Value()));

    // A node property is a child tree with an ID and a Value, not an attribute of Properties.
    juce::ValueTree p (PropertyIds::Property);
    p.setProperty (PropertyIds::ID, "Mode", nullptr);
    p.setProperty (PropertyIds::Value, "Linear Ramp", nullptr);
    node.getPropertyTree().appendChild (p, nullptr);

    EXPECT_TRUE (node.hasNodeProperty (PropertyIds::Mode));
    EXPECT_EQ (node.getNodeProperty (PropertyIds::Mode).toString(), "Linear Ramp");

    // The Value is fetched before the change and must follow it, as it refers to the tree's
    // property and is not a snapshot.
    auto value = node.getNodePropertyAsValue (PropertyIds::Mode);
    node.setNodeProperty (PropertyIds::Mode, "Exponential");
    EXPECT_EQ (value.getValue().toString(), "Exponential");

    // Setting a property that does not exist creates nothing.
    node.setNodeProperty (PropertyIds::SmoothingTime, 20);
    EXPECT_FALSE (node.hasNodeProperty (PropertyIds::SmoothingTime));
}

TEST (NodeBase, TheFirstEightNodePropertiesBecomeConstants)
{
    auto tree = makeNodeTree ("n");
    auto properties = tree.getOrCreateChildWithName (PropertyIds::Properties, nullptr);

    // Nine entries, P0 to P8, one more than the limit of eight.
    for (int i = 0; i < 9; ++i)
    {
        juce::ValueTree p (PropertyIds::Property);
        p.setProperty (PropertyIds::ID, "P" + juce::String (i), nullptr);
        properties.appendChild (p, nullptr);
    }

    TestNode node (nullptr, tree);
    EXPECT_EQ (node.getNumConstants(), 8);
    // The constant holds the property's id, not its value: these entries have no Value at all, yet
    // P7 gives "P7". P8 is the ninth and is not found.
    EXPECT_EQ (node.getConstantValue (node.getConstantIndex ("P7")).toString(), "P7");
    EXPECT_EQ (node.getConstantIndex ("P8"), -1);
}

// Keeps each value it receives, in order, so a test can count the calls as well as see the last
// value.
struct RecordingTarget : public parameter::dynamic_base
{
    void call (double v) override
    {
        dynamic_base::call (v);
        values.push_back (v);
    }

    std::vector<double> values;
};

// Adds only the tree of a parameter. The live Parameter object is made separately, by the tests
// that need one. The returned handle refers to the tree now inside the node.
juce::ValueTree addParameterTree (NodeBase& node, const juce::String& id, double value)
{
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, id, nullptr);
    p.setProperty (PropertyIds::Value, value, nullptr);
    node.getParameterTree().appendChild (p, nullptr);
    return p;
}

TEST (NodeBase, ParametersStaySortedByTheirTreePosition)
{
    TestNode node (nullptr, makeNodeTree ("n"));
    const auto t0 = addParameterTree (node, "A", 0.0);
    const auto t1 = addParameterTree (node, "B", 0.0);
    const auto t2 = addParameterTree (node, "C", 0.0);

    // Added as C, A, B on purpose: the resulting order must come from the positions in the tree,
    // not from the calls.
    node.addParameter (new Parameter (&node, t2));
    node.addParameter (new Parameter (&node, t0));
    node.addParameter (new Parameter (&node, t1));

    ASSERT_EQ (node.getNumParameters(), 3);
    EXPECT_EQ (node.getParameterFromIndex (0)->getId(), "A");
    EXPECT_EQ (node.getParameterFromIndex (1)->getId(), "B");
    EXPECT_EQ (node.getParameterFromIndex (2)->getId(), "C");
    EXPECT_EQ (node.getParameterFromName ("B"), node.getParameterFromIndex (1));
    // Names are matched with case.
    EXPECT_EQ (node.getParameterFromName ("b"), nullptr);

    // Indices just outside 0 to 2 on either side remove nothing.
    node.removeParameter (-1);
    node.removeParameter (3);
    EXPECT_EQ (node.getNumParameters(), 3);
    EXPECT_EQ (node.getParameterFromIndex (3), nullptr);

    // Detached trees all sit at -1, so they keep the order they were added in, before the rest.
    juce::ValueTree d1 (PropertyIds::Parameter), d2 (PropertyIds::Parameter);
    d1.setProperty (PropertyIds::ID, "D1", nullptr);
    d2.setProperty (PropertyIds::ID, "D2", nullptr);
    node.addParameter (new Parameter (&node, d1));
    node.addParameter (new Parameter (&node, d2));
    EXPECT_EQ (node.getParameterFromIndex (0)->getId(), "D1");
    EXPECT_EQ (node.getParameterFromIndex (1)->getId(), "D2");
    EXPECT_EQ (node.getParameterFromIndex (2)->getId(), "A");
}

TEST (NodeBase, PrepareResendsOnlyParametersNoConnectionDrives)
{
    TestNode node (nullptr, makeNodeTree ("n"));
    const auto free = addParameterTree (node, "Free", 0.25);
    auto driven = addParameterTree (node, "Driven", 0.75);
    // This flag is what marks the parameter as driven. No actual connection is needed for the
    // test.
    driven.setProperty (PropertyIds::Automated, true, nullptr);

    auto* freeTarget = new RecordingTarget();
    auto* drivenTarget = new RecordingTarget();
    node.addParameter (new Parameter (&node, free));
    node.addParameter (new Parameter (&node, driven));
    node.getParameterFromName ("Free")->setDynamicParameter (freeTarget);
    node.getParameterFromName ("Driven")->setDynamicParameter (drivenTarget);

    // Clears whatever arrived while the targets were being attached, so that only the values sent
    // by prepare() are counted.
    freeTarget->values.clear();
    drivenTarget->values.clear();
    node.prepare ({ 48000.0, 256, 2, nullptr });

    // Exactly one call with the stored 0.25. The driven parameter gets none, since resending its
    // stored 0.75 would override what its source last sent.
    EXPECT_EQ (freeTarget->values, std::vector<double>{ 0.25 });
    EXPECT_TRUE (drivenTarget->values.empty());
    EXPECT_EQ (node.getLastSpecs().blockSize, 256);
    EXPECT_EQ (node.getNumChannelsToProcess(), 2);
}

TEST (PrepareSpecs, ComparisonThrowsOnTheFirstMismatch)
{
    const PrepareSpecs empty;
    const PrepareSpecs a{ 44100.0, 512, 2, nullptr };

    // Default specs on either side match anything. The result is the channel count of the object
    // asked, not of the argument: 0 for the empty specs, 2 for the others.
    EXPECT_EQ (empty.checkMatches (a), 0);
    EXPECT_EQ (a.checkMatches (empty), 2);
    EXPECT_EQ (a.checkMatches (a), 2);

    // Returns the error thrown, or a default one if nothing was thrown, so a missing exception
    // shows up as a failed comparison.
    const auto codeOf = [&a] (PrepareSpecs other)
    {
        try
        {
            a.checkMatches (other);
            return Error{};
        }
        catch (const Error& e)
        {
            return e;
        }
    };

    // Channels are compared first, then the sample rate, then the block size. This case differs in
    // all three and must report only the channels, 2 against 1; each following case removes the
    // mismatch that came first.
    EXPECT_EQ (codeOf ({ 48000.0, 256, 1, nullptr }), (Error{ Error::ChannelMismatch, 2, 1 }));
    EXPECT_EQ (codeOf ({ 48000.0, 256, 2, nullptr }), (Error{ Error::SampleRateMismatch, 44100, 48000 }));
    EXPECT_EQ (codeOf ({ 44100.0, 256, 2, nullptr }), (Error{ Error::BlockSizeMismatch, 512, 256 }));

    // A block size of 1 is what counts as frame processing.
    EXPECT_THROW ((PrepareSpecs{ 44100.0, 1, 2, nullptr }).checkNotFrameProcessing(), Error);
    EXPECT_NO_THROW (a.checkNotFrameProcessing());
}

TEST (NodeBase, FramesReachTheNodeAsDynamicFrames)
{
    TestNode node (nullptr, makeNodeTree ("n"));
    MonoFrame mono{ 1.0f };
    StereoFrame stereo{ 1.0f, 3.0f };

    node.processMonoFrame (mono);
    node.processStereoFrame (stereo);

    // The test node doubles its samples: 1 becomes 2 and 3 becomes 6. Both frame sizes are changed
    // in place.
    EXPECT_EQ (mono[0], 2.0f);
    EXPECT_EQ (stereo[0], 2.0f);
    EXPECT_EQ (stereo[1], 6.0f);
}

// A network with a root container, for tests that need parents, errors or undo.
struct NetworkNodeTest : public ::testing::Test
{
    NetworkNodeTest()
    {
        root = create<TestContainer> ("root", "container.chain");
        // Parents are found through the tree, so the root's tree has to hang below the network's
        // own tree as well as being set as the root.
        network.getValueTree().appendChild (root->getValueTree(), nullptr);
        network.root = root;
    }

    // Makes a node and enters it in the network's list, but gives it no place in the graph. The
    // test does that itself, through add() or by editing the tree.
    template <class T> T* create (const juce::String& id, const juce::String& path)
    {
        auto* n = new T (&network, makeNodeTree (id, path));
        network.nodes.add (n);
        return n;
    }

    // Declared before root and built before the constructor body runs, so create() can already use
    // it there.
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };
    TestContainer* root = nullptr;
};

TEST_F (NetworkNodeTest, ParentsAreFoundThroughTheTreeWithoutAnExplicitLink)
{
    auto* inner = create<TestContainer> ("inner", "container.chain");
    auto* leaf = create<TestNode> ("leaf", "core.gain");
    root->add (inner);

    // Only the tree says where the leaf sits.
    inner->getValueTree()
        .getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
        .appendChild (leaf->getValueTree(), nullptr);
    EXPECT_EQ (leaf->getParentNode(), inner);
    EXPECT_EQ (inner->getParentNode(), root);
    EXPECT_EQ (root->getParentNode(), nullptr);
    EXPECT_TRUE (leaf->isConnectedToNetwork (true));
    EXPECT_EQ (leaf->getIndexInParent(), 0);

    EXPECT_TRUE (leaf->hasNoFoldedAncestor());
    // The folded node is two levels above the leaf, so the search must go past the direct parent.
    root->getValueTree().setProperty (PropertyIds::Folded, true, nullptr);
    EXPECT_FALSE (leaf->hasNoFoldedAncestor());
}

TEST_F (NetworkNodeTest, MovingGuardsAreSeenBelowTheMovedNode)
{
    auto* inner = create<TestContainer> ("inner", "container.chain");
    auto* leaf = create<TestNode> ("leaf", "core.gain");
    root->add (inner);
    inner->add (leaf);

    EXPECT_FALSE (leaf->isBeingReparentedRecursive());

    {
        // The guard marks only inner. The leaf learns of the move by looking up through its
        // parents, so its own flag stays false.
        const NodeBase::ScopedMoveGuard guard (*inner);
        EXPECT_TRUE (inner->isBeingMoved());
        EXPECT_TRUE (leaf->isBeingReparentedRecursive());
        EXPECT_FALSE (leaf->isBeingMoved());
    }

    EXPECT_FALSE (inner->isBeingMoved());
    EXPECT_FALSE (leaf->isBeingReparentedRecursive());

    // The moving mark alone: seen from below through isBeingMovedRecursive, restored nested.
    {
        const NodeBase::ScopedMovingMark outer (*inner);

        {
            // Marks a node that is already marked. When this scope ends it must restore the
            // earlier state, which was marked, and not simply clear it; the check after the block
            // shows that.
            const NodeBase::ScopedMovingMark again (*inner);
            EXPECT_TRUE (NodeBase::isBeingMovedRecursive (leaf));
        }

        EXPECT_TRUE (inner->isBeingMoved());
        // The mark alone is not a reparenting. Only the guard above makes
        // isBeingReparentedRecursive() true.
        EXPECT_FALSE (leaf->isBeingReparentedRecursive());
        // The lookup goes upwards only, so a container does not see that something inside it
        // moves.
        EXPECT_FALSE (NodeBase::isBeingMovedRecursive (root));
    }

    EXPECT_FALSE (NodeBase::isBeingMovedRecursive (leaf));
    EXPECT_FALSE (NodeBase::isBeingMovedRecursive (nullptr));
}

TEST_F (NetworkNodeTest, TakingAContainerOutRemovesTheErrorsOfEveryNodeInside)
{
    auto* inner = create<TestContainer> ("inner", "container.chain");
    auto* leaf = create<TestNode> ("leaf", "core.gain");
    auto* other = create<TestNode> ("other", "core.gain");
    root->add (inner);
    inner->add (leaf);
    root->add (other);

    auto& handler = network.getExceptionHandler();
    handler.addError (inner, { Error::ChannelMismatch, 2, 1 });
    handler.addError (leaf, { Error::SampleRateMismatch, 44100, 48000 });
    handler.addError (other, { Error::BlockSizeMismatch, 512, 64 });

    // Only inner is removed by name, but the leaf leaves with it. Of the three errors, the one on
    // the sibling must survive.
    root->remove (inner);

    EXPECT_EQ (handler.getNumErrors(), 1);
    EXPECT_EQ (handler.getErrorForNode (other).code, Error::BlockSizeMismatch);
}

TEST_F (NetworkNodeTest, AnErrorMakesTheNodeShowAtLeast150High)
{
    auto* leaf = create<TestNode> ("a", "core.gain");
    root->add (leaf);

    leaf->getValueTree().setProperty (PropertyIds::Folded, true, nullptr);
    // A folded node ignores the 50 by 50 it is offered and takes 128 by 24 at the same position.
    EXPECT_EQ (leaf->getBoundsToDisplay ({ 10, 20, 50, 50 }), juce::Rectangle<int> (10, 20, 128, 24));

    network.getExceptionHandler().addError (leaf, { Error::ChannelMismatch, 2, 1 });
    // The same folded node grows from 24 to 150 as soon as it has an error, so folding does not
    // cut it short.
    EXPECT_EQ (leaf->getBoundsToDisplay ({ 10, 20, 50, 50 }).getHeight(), 150);
}

TEST_F (NetworkNodeTest, TheBypassSourceNamesTheConnectionThatDrivesIt)
{
    auto* leaf = create<TestNode> ("leaf", "core.gain");
    auto* mod = create<TestNode> ("lfo", "control.lfo");
    root->add (leaf);
    root->add (mod);

    // One connection tree is used for all the cases. A ValueTree can have only one parent, so it
    // is removed from its old place before each move.
    juce::ValueTree c (PropertyIds::Connection);
    c.setProperty (PropertyIds::NodeId, "leaf", nullptr);
    c.setProperty (PropertyIds::ParameterId, "Bypassed", nullptr);

    // With true the source is searched anew. With false the text found earlier is returned, which
    // the last check of this test relies on.
    EXPECT_EQ (leaf->getDynamicBypassSource (true), "");

    auto targets = mod->getValueTree().getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr);
    targets.appendChild (c, nullptr);
    EXPECT_EQ (leaf->getDynamicBypassSource (true), "lfo");

    targets.removeChild (c, nullptr);
    auto parameter = addParameterTree (*root, "Macro 1", 0.0);
    parameter.getOrCreateChildWithName (PropertyIds::Connections, nullptr).appendChild (c, nullptr);
    // A connection from a container's parameter is named by node and parameter, while a modulation
    // connection gives the node's ID alone.
    EXPECT_EQ (leaf->getDynamicBypassSource (true), "root.Macro 1");

    parameter.getChildWithName (PropertyIds::Connections).removeChild (c, nullptr);
    auto switchTargets = mod->getValueTree().getOrCreateChildWithName (PropertyIds::SwitchTargets, nullptr);
    // An empty first output puts the connection in the second, so the index in "lfo[1]" is tested
    // with something other than zero.
    switchTargets.appendChild (juce::ValueTree (PropertyIds::SwitchTarget), nullptr);
    juce::ValueTree second (PropertyIds::SwitchTarget);
    switchTargets.appendChild (second, nullptr);
    second.getOrCreateChildWithName (PropertyIds::Connections, nullptr).appendChild (c, nullptr);
    EXPECT_EQ (leaf->getDynamicBypassSource (true), "lfo[1]");

    // A bypass target restores the text it found when it goes.
    {
        // Traced through: the target finds "lfo[1]", the connection is then removed and a new
        // search gives an empty text. When the scope ends the target writes "lfo[1]" back, and the
        // last check reads that stored text.
        NodeBase::DynamicBypassParameter target (leaf);
        leaf->getDynamicBypassSource (true);
        second.getChildWithName (PropertyIds::Connections).removeChild (c, nullptr);
        EXPECT_EQ (leaf->getDynamicBypassSource (true), "");
    }

    EXPECT_EQ (leaf->getDynamicBypassSource (false), "lfo[1]");
}

TEST_F (NetworkNodeTest, UndoIsUsedOnlyWhileTheNetworkHasItEnabled)
{
    EXPECT_EQ (root->getUndoManager(), nullptr);
    network.setUndoEnabled (true);
    ASSERT_NE (root->getUndoManager(), nullptr);

    root->setValueTreeProperty (PropertyIds::Comment, "note");
    // Undoing the single change returns the comment to the empty default written when the node was
    // created.
    root->getUndoManager()->undo();
    EXPECT_EQ (root->getValueTree()[PropertyIds::Comment].toString(), "");
}

TEST (NodeBaseGeometry, HelpTakesRoomBesideOrBelow)
{
    NodeBase::Ptr node = new TestNode (nullptr, makeNodeTree ("a"));
    auto& help = node->getHelpManager();

    EXPECT_EQ (node->getBoundsToDisplay ({ 0, 0, 200, 100 }), juce::Rectangle<int> (0, 0, 200, 100));

    help.setHelpSize (300.0f, 40.0f);
    // The open help adds its width and a 30 pixel margin: 200 + 300 + 30 = 530. Its height of 40
    // fits into the node's 100, so the height stays.
    EXPECT_EQ (node->getBoundsToDisplay ({ 0, 0, 200, 100 }), juce::Rectangle<int> (0, 0, 530, 100));
    // The reverse step takes the same 330 off the width again.
    EXPECT_EQ (node->getBoundsWithoutHelp ({ 0, 0, 530, 100 }), juce::Rectangle<int> (0, 0, 200, 100));

    help.setCollapsed (true);
    // Collapsed help keeps only the 30 pixel margin, so 200 becomes 230. The height grows from 10
    // to 30, as the node alone would be too low.
    EXPECT_EQ (node->getBoundsToDisplay ({ 0, 0, 200, 10 }), juce::Rectangle<int> (0, 0, 230, 30));
    EXPECT_EQ (node->getPositionInCanvas ({ 5, 5 }), juce::Rectangle<int> (15, 15, 108, 28));
}

TEST (NodeBaseGeometry, ProcessingTimeTextNeedsSpecs)
{
    TestNode node (nullptr, makeNodeTree ("a"));
    // The load is a share of a block's duration, which cannot be known before prepare() sets the
    // sample rate and block size. Afterwards the text starts at zero, as nothing has been
    // processed.
    EXPECT_EQ (node.getProcessingTimeText(), "");
    node.prepare ({ 44100.0, 512, 2, nullptr });
    EXPECT_EQ (node.getProcessingTimeText(), " - 0.0%");
}

TEST (NodeBaseColour, IntegersAndHexTextGiveTheSameColourAndFloatsNone)
{
    const juce::uint32 argb = 0xFF3366CC;

    EXPECT_EQ (getColourFromVar ("0xFF3366CC"), juce::Colour (argb));
    EXPECT_EQ (getColourFromVar ((juce::int64) argb), juce::Colour (argb));
    // As an int this colour is negative, but its 32 bits are the same and must give the same
    // colour.
    EXPECT_EQ (getColourFromVar ((int) argb), juce::Colour (argb));
    EXPECT_EQ (getColourFromVar (juce::String ((juce::int64) argb)), juce::Colour (argb));
    // A double is not taken as a colour even when it holds the exact number. The result is
    // transparent black.
    EXPECT_EQ (getColourFromVar ((double) argb), juce::Colour (0u));
}

TEST (NodeBaseColour, DecimalTextIsReadAsTheCLibraryReadsALong)
{
    // Leading blanks and one sign are accepted, and reading stops at the first character that does
    // not fit, so "255px" is 255. "-1" wraps to all bits set, while "+-1" has two signs and gives
    // 0. 4278255360 is above the signed 32 bit range and must still come out as 0xFF00FF00.
    const struct
    {
        const char* text;
        juce::uint32 argb;
    } cases[] = {
        { "255", 0x000000FFu },
        { "+255", 0x000000FFu },
        { "  +255", 0x000000FFu },
        { "\t255px", 0x000000FFu },
        { "-1", 0xFFFFFFFFu },
        { "+-1", 0u },
        { "abc", 0u },
        { "", 0u },
        { "0xff00ff00", 0xFF00FF00u },
        { "4278255360", 0xFF00FF00u },
    };

    for (const auto& c : cases)
        EXPECT_EQ (getColourFromVar (juce::String (c.text)).getARGB(), c.argb) << c.text;
}

TEST (NodeBaseColour, ContainersShowTheirKindsColourWhenItIsNotTransparent)
{
    struct Coloured : public TestContainer
    {
        using TestContainer::TestContainer;
        juce::Colour getContainerColour() const override { return colour; }
        // A default juce::Colour is transparent, so at first the container has no colour of its
        // own to show.
        juce::Colour colour;
    };

    auto tree = makeNodeTree ("c", "container.chain");
    // The cast is needed because the literal is an unsigned int, for which juce::var has no
    // constructor of its own.
    tree.setProperty (PropertyIds::NodeColour, (juce::int64) 0xFF00FF00, nullptr);
    Coloured c (nullptr, tree);

    EXPECT_EQ (c.getColour(), juce::Colour (0xFF00FF00));
    // An opaque colour from the kind now wins over the green still stored in the tree.
    c.colour = juce::Colour (0xFF123456);
    EXPECT_EQ (c.getColour(), juce::Colour (0xFF123456));
}

/** A module of its own colour that holds networks. */
struct ColouredModule : public vezu::Processor, public DspNetwork::Holder
{
    explicit ColouredModule (vezu::ModuleHost* mc) : vezu::Processor (mc, "module", 1) {}

    juce::Identifier getType() const override { return "ColouredModule"; }
    juce::String getDescription() const override { return "module"; }
    // The colour the root node is expected to take over. The other overrides only return fixed
    // values.
    juce::Colour getColour() const override { return juce::Colour (0xFF123456); }
    float getAttribute (int) const override { return 0.0f; }
    vezu::Processor* getChildProcessor (int) override { return nullptr; }
    const vezu::Processor* getChildProcessor (int) const override { return nullptr; }
    int getNumChildProcessors() const override { return 0; }
    void applyAttribute (int, float) override {}
};

TEST (NodeBaseColour, TheRootNodeShowsItsModulesColourWhateverItStores)
{
    struct Case
    {
        const char* name;
        juce::var rootColour;
        juce::Colour expected;
    };

    const Case cases[] = {
        { "no colour stored", juce::var(), juce::Colour (0xFF123456) },
        { "a colour stored", (juce::int64) 0xFF00FF00, juce::Colour (0xFF123456) },
    };

    vezu::test::BareModuleHost mc;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new module for each case, so no network or stored colour carries over from the one
        // before.
        ColouredModule module (mc.host());

        auto* network = module.getOrCreate ("net");
        ASSERT_NE (network, nullptr);
        auto* root = network->getRootNode();
        ASSERT_NE (root, nullptr);

        if (!c.rootColour.isVoid())
            root->getValueTree().setProperty (PropertyIds::NodeColour, c.rootColour, nullptr);

        EXPECT_EQ (root->getColour(), c.expected);

        // Only the root: a container inside keeps the colour it stores.
        auto* inner = dynamic_cast<NodeBase*> (network->create ("container.chain", "inner").getObject());
        ASSERT_NE (inner, nullptr);
        // Being inside the root is the point here: the module's colour must not pass down to a
        // nested container, which shows its stored green.
        root->getValueTree()
            .getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
            .appendChild (inner->getValueTree(), nullptr);
        inner->getValueTree().setProperty (PropertyIds::NodeColour, (juce::int64) 0xFF00FF00, nullptr);
        EXPECT_EQ (inner->getColour(), juce::Colour (0xFF00FF00));
    }
}

TEST (NodeBase, WritesItsTreeAsJSON)
{
    // Held by a Ptr because the var below also counts a reference. Letting go of it must not bring
    // the count to zero and delete the node.
    NodeBase::Ptr node = new TestNode (nullptr, makeNodeTree ("n", "core.gain"));
    const auto parsed = juce::JSON::parse (vezu::ObjectWithJSONConverter::toJSONString (juce::var (node.get())));

    // The keys are the property names of the node's tree.
    EXPECT_EQ (parsed["ID"].toString(), "n");
    EXPECT_EQ (parsed["FactoryPath"].toString(), "core.gain");
    EXPECT_EQ (node->getObjectTypeName().toString(), "Node");
}

} // namespace
} // namespace radedodade
