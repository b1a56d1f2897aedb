// The network's script face beyond what scripts show: buffers processed in pieces of the
// prepared block and only on the channels the network was prepared for, the node reset under
// the holder's write lock, calls after the holder has gone, and the node and factory queries.

#include "runtime/containers/VariantBuffer.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <functional>

namespace radedodade::testing
{
namespace
{

// Calls the network and its nodes through their registered script functions and checks what
// happens to buffers, nodes and the node list. call() finds a method by name and runs it, and
// errorOf() turns the script error it throws into a text that can be compared. build() replaces
// the fixture's network with a prepared one; tests about missing preparation or a lost holder set
// up their own. Buffers are filled with 1.0 and the gain node is set to 0.5, so one sample tells
// whether a block was processed.
juce::var call (vezu::ApiClass& object, const juce::Identifier& method, juce::Array<juce::var> args = {})
{
    int slot = -1, numArgs = -1;

    // findFunction has to run first, since it fills in slot and numArgs; the || guarantees that
    // order. A wrong argument count fails the test instead of reaching the method.
    if (!object.findFunction (method, slot, numArgs) || numArgs != args.size())
    {
        ADD_FAILURE() << method.toString() << " with " << args.size() << " arguments is not registered";
        return {};
    }

    return object.callFunction (slot, args.getRawDataPointer(), args.size());
}

/** The script error a call stops with, or an empty text. */
juce::String errorOf (vezu::ApiClass& object, const juce::Identifier& method, juce::Array<juce::var> args = {})
{
    // Script errors are thrown as juce::String. An exception of another type passes through.
    try
    {
        call (object, method, args);
    }
    catch (const juce::String& s)
    {
        return s;
    }

    // An unregistered method also ends here with an empty text, but call() has already failed the
    // test by then.
    return {};
}

juce::Array<juce::var> buffers (int count, int numSamples, float value = 1.0f)
{
    juce::Array<juce::var> list;

    for (int i = 0; i < count; ++i)
    {
        // Reference counted: the var in the list becomes the owner, and copies of the list share
        // the same buffer.
        auto* b = new vezu::VariantBuffer (numSamples);
        b->fill (value);
        list.add (juce::var (b));
    }

    return list;
}

// Needs a var that holds a buffer with at least one sample; neither is checked.
float firstSample (const juce::var& buffer)
{
    return vezu::VariantBuffer::fromVar (buffer)->getReadPointer()[0];
}

struct NetworkScripting : public ::testing::Test
{
    // Each call drops the fixture's reference to the previous network, so node pointers have to be
    // fetched again afterwards.
    void build (juce::Array<juce::ValueTree> children, int numChannels, int blockSize = 64)
    {
        network = new DspNetwork (makeNetwork ("net", children));
        // Set before preparing: a network prepared without channels is not initialised and leaves
        // its buffers as they are.
        network->setNumChannels (numChannels);
        network->prepareToPlay (48000.0, blockSize);
    }

    ScopedTestFactories factories;
    DspNetwork::Ptr network;
};

TEST_F (NetworkScripting, LongBuffersArriveInPiecesOfThePreparedBlockSize)
{
    build ({ makeNode ("rec", "core.recorder") }, 2, 64);
    auto* rec = dynamic_cast<Recorder*> (network->getNodeWithId ("rec"));
    ASSERT_NE (rec, nullptr);

    // With a prepared size of 64, 200 samples arrive as three full pieces and a rest of 8. An
    // empty buffer causes no process call at all.
    for (auto [numSamples, expected] : { std::pair{ 64, std::vector<int>{ 64 } },
                                         { 40, { 40 } },
                                         { 200, { 64, 64, 64, 8 } },
                                         { 128, { 64, 64 } },
                                         { 0, {} } })
    {
        // The recorder lives through all rows and would otherwise still hold the sizes of the
        // previous one.
        rec->blockSizes.clear();
        call (*network, "processBlock", { juce::var (buffers (2, numSamples)) });
        EXPECT_EQ (rec->blockSizes, expected) << numSamples;
    }
}

TEST_F (NetworkScripting, OnlyThePreparedChannelsAndAtMostSixteenAreProcessed)
{
    struct Row
    {
        int preparedChannels, numBuffers, numProcessed;
    };

    // In these rows numProcessed is the smaller of the other two numbers: 2 channels with 3
    // buffers process 2, and 16 channels with 18 buffers process 16.
    for (auto row : { Row{ 2, 2, 2 }, Row{ 2, 3, 2 }, Row{ 2, 1, 1 }, Row{ 16, 18, 16 } })
    {
        auto gain = makeNode ("gain", "core.gain");
        build ({ gain }, row.preparedChannels);
        dynamic_cast<StandInGain*> (network->getNodeWithId ("gain"))->gain = 0.5f;

        // Elements that are no buffer are skipped, not counted.
        auto list = buffers (row.numBuffers, 16);
        // Goes in right after the first buffer. If it took up a channel, the second of two buffers
        // would stay at 1.0.
        list.insert (1, "not a buffer");
        // The var gets a copy of the array, but the buffers in it are shared, so the result can be
        // read through list.
        call (*network, "processBlock", { juce::var (list) });
        // Taken out again so that index i below is the number of the buffer.
        list.remove (1);

        for (int i = 0; i < row.numBuffers; ++i)
            EXPECT_EQ (firstSample (list[i]), i < row.numProcessed ? 0.5f : 1.0f)
                << row.preparedChannels << " channels, buffer " << i;
    }
}

TEST_F (NetworkScripting, BuffersOfUnequalLengthStopTheCallBeforeAnythingIsProcessed)
{
    build ({ makeNode ("gain", "core.gain") }, 2);
    dynamic_cast<StandInGain*> (network->getNodeWithId ("gain"))->gain = 0.5f;

    auto list = buffers (2, 16);
    // The short buffer is third, beyond the two prepared channels, and still stops the call.
    list.add (buffers (1, 8)[0]);

    EXPECT_EQ (errorOf (*network, "processBlock", { juce::var (list) }), "Buffer mismatch");

    // Even the two buffers of matching length are untouched, so the lengths are compared before
    // the first node runs.
    for (auto& b : list)
        EXPECT_EQ (firstSample (b), 1.0f);
}

TEST_F (NetworkScripting, UnpreparedOrFailingNetworksLeaveTheBuffersAlone)
{
    // Prepared without channels: never initialised.
    network = new DspNetwork (makeNetwork ("net", { makeNode ("gain", "core.gain") }));
    dynamic_cast<StandInGain*> (network->getNodeWithId ("gain"))->gain = 0.5f;
    // Called as a script would, with no setNumChannels before it.
    call (*network, "prepareToPlay", { 48000.0, 64 });

    auto list = buffers (2, 16);
    call (*network, "processBlock", { juce::var (list) });
    EXPECT_EQ (firstSample (list[0]), 1.0f);

    // A network with an error passes every block.
    auto thrower = makeNode ("thrower", "core.thrower");
    // Set before the network is built, because the error has to exist once build() returns.
    thrower.setProperty ("Throw", "error", nullptr);
    // gain stands before thrower, so an unchanged sample shows that the whole block was passed
    // over, not just the part from the failing node on.
    build ({ makeNode ("gain", "core.gain"), thrower }, 2);
    dynamic_cast<StandInGain*> (network->getNodeWithId ("gain"))->gain = 0.5f;
    ASSERT_GT (network->getErrorHandler().getNumErrors(), 0);

    // The buffers can be used again because the first half of the test left them at 1.0.
    call (*network, "processBlock", { juce::var (list) });
    EXPECT_EQ (firstSample (list[0]), 1.0f);
}

/** A leaf that notes whether its reset ran under its network's write lock. */
struct ResetProbe : public NodeBase
{
    using NodeBase::NodeBase;

    void process (ProcessDataDyn&) override {}
    void processFrame (FrameView&) override {}
    void reset() override
    {
        ++numResets;
        // True only if the calling thread itself holds the write lock, so a lock held by another
        // thread would not count.
        underWriteLock = getRootNetwork()->getNetworkLock().writeAccessIsLockedByCurrentThread();
    }

    int numResets = 0;
    bool underWriteLock = false;
};

TEST_F (NetworkScripting, AScriptResetRunsUnderTheWriteLockSoTheAudioThreadSkipsItsBlock)
{
    build ({}, 2);
    // Constructed directly and not placed in the network's tree; this pointer keeps it alive.
    NodeBase::Ptr probe (new ResetProbe (network.get(), makeNode ("probe", "core.probe")));
    auto& p = static_cast<ResetProbe&> (*probe);

    // Goes through the registered function. A direct p.reset() would run only the override above,
    // without the lock under test.
    call (p, "reset");
    EXPECT_EQ (p.numResets, 1);
    EXPECT_TRUE (p.underWriteLock);
    // The lock is given back when the call returns.
    EXPECT_FALSE (network->getNetworkLock().writeAccessIsLocked());
}

TEST_F (NetworkScripting, CallsAfterTheHolderIsGoneStopWithAnError)
{
    // Declared outside the block, so the network and the node outlive the holder that created
    // them.
    DspNetwork::Ptr n;
    NodeBase::Ptr node;

    {
        TestHolder holder;
        n = holder.getOrCreate ("net");
        node = dynamic_cast<NodeBase*> (call (*n, "create", { "core.gain", "gain" }).getObject());
        ASSERT_NE (node, nullptr);
        // The same query works while the holder exists, so the errors below come from its
        // destruction.
        EXPECT_EQ (errorOf (*n, "get", { "gain" }), "");
    }

    const juce::String gone ("Parent of DSP Network is deleted");

    EXPECT_EQ (errorOf (*n, "create", { "core.gain", "" }), gone);
    EXPECT_EQ (errorOf (*n, "get", { "gain" }), gone);
    EXPECT_EQ (errorOf (*n, "setForwardControlsToParameters", { false }), gone);
    EXPECT_EQ (errorOf (*n, "processBlock", { juce::var (buffers (1, 4)) }), gone);
    EXPECT_EQ (errorOf (*node, "isBypassed"), gone);
    EXPECT_EQ (errorOf (*node, "get", { "Gain" }), gone);
    EXPECT_EQ (errorOf (*node, "setParent", { juce::var ("net"), -1 }), gone);

    // The debugger still names the network by its id.
    EXPECT_EQ (n->getDebugValue(), "net");
    EXPECT_EQ (n->getDebugDataType(), "DspNetwork");

    // A new target is let go at once and the old one stays.
    auto* gain = node->getParameterFromName ("Gain");
    ASSERT_NE (gain, nullptr);
    // Holds a reference of its own, so the comparison below is against an object that still
    // exists.
    const auto old = gain->getDynamicParameter();
    parameter::dynamic_base::Ptr target (new parameter::dynamic_base());
    gain->setDynamicParameter (target);
    EXPECT_EQ (gain->getDynamicParameter(), old);
    // The one reference left is target itself; the parameter kept none.
    EXPECT_EQ (target->getReferenceCount(), 1);

    // A network built without a holder needs none.
    network = new DspNetwork (makeNetwork ("net"));
    EXPECT_EQ (errorOf (*network, "get", { "net" }), "");
}

TEST_F (NetworkScripting, NodeListQueriesTellUsedFromUnusedNodes)
{
    auto branch = makeNode ("branch", "container.chain");
    branch.getOrCreateChildWithName (PropertyIds::Nodes, nullptr).appendChild (makeNode ("deep", "core.gain"), nullptr);
    build ({ makeNode ("gain", "core.gain"), makeNode ("rec", "core.recorder"), branch }, 2);
    network->setUndoEnabled (true);

    // The root comes first, and a container is followed by its own children before the list goes
    // on.
    EXPECT_EQ (network->getUsedNodeIds().joinIntoString (","), "net,gain,rec,branch,deep");
    EXPECT_TRUE (network->getUnusedNodeIds().isEmpty());
    // Positions here count the root's children and leave out the root: gain is 0, rec is 1.
    EXPECT_EQ (network->getRootChildId (1), juce::Identifier ("rec"));

    // Removed by an undoable edit: still in the node list. "deep" hangs below a removed branch.
    auto nodesTree = network->getRootNode()->getValueTree().getChildWithName (PropertyIds::Nodes);
    nodesTree.removeChild (0, network->getUndoManager());
    // Looked up anew because removing gain moved the branch from position 2 to 1.
    nodesTree.removeChild (nodesTree.indexOf (branch), network->getUndoManager());

    // "deep" ends up in neither list: it is no longer placed, and the unused nodes name the
    // removed branch but not what hangs below it.
    EXPECT_EQ (network->getUsedNodeIds().joinIntoString (","), "net,rec");
    // Nodes that left the tree follow the placed ones: the root stays first.
    EXPECT_EQ (network->getUnusedNodeIds().joinIntoString (","), "branch,gain");
    EXPECT_EQ (network->getByIndex (0).getObject(), network->getRootNode());
    EXPECT_EQ (network->getRootChildId (0), juce::Identifier ("rec"));

    // Sorts the ids so that the comparisons do not depend on the order of the result. The weak
    // references are used unchecked, so the nodes must still exist.
    const auto ids = [] (const juce::Array<juce::WeakReference<NodeBase>>& list)
    {
        juce::StringArray s;

        for (auto& n : list)
            s.add (n->getId());

        s.sort (false);
        return s.joinIntoString (",");
    };

    const auto gainPath = NamespacedIdentifier::fromString ("core::gain");
    // Without the flag only placed nodes are searched, and both gains have left the tree. With it,
    // "deep" is found as well, although the unused list omits it.
    EXPECT_EQ (ids (network->findNodesWithPath (gainPath, false)), "");
    EXPECT_EQ (ids (network->findNodesWithPath (gainPath, true)), "deep,gain");
    EXPECT_EQ (ids (network->findNodesWithPath (NamespacedIdentifier::fromString ("core::recorder"), false)), "rec");
    EXPECT_EQ (ids (network->findNodesWithPath (NamespacedIdentifier::fromString ("gain"), true)), "");
}

TEST_F (NetworkScripting, TheIndexOperatorReadsByIdOrPositionAndRefusesWrites)
{
    build ({ makeNode ("gain", "core.gain"), makeNode ("rec", "core.recorder") }, 2);
    auto* gain = network->getNodeWithId ("gain");

    struct Row
    {
        juce::var key;
        int index;
    };

    // A text that is a node's id gives that node's position. Another text is read as a number from
    // its start, so "2x" gives 2 and "nothing" gives 0. Fractions are cut off, and numbers too
    // large for an int, or not a number, give -1. The node count is not considered: 3 stays 3.
    const Row rows[] = {
        { "gain", 1 },
        { "rec", 2 },
        { "net", 0 },
        { "nothing", 0 },
        { "2x", 2 },
        { 1, 1 },
        { 1.9, 1 },
        { -1, -1 },
        { 3, 3 },
        { juce::var(), 0 },
        { 1.0e12, -1 },
        { -1.0e12, -1 },
        { std::numeric_limits<double>::quiet_NaN(), -1 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (network->getIndexForKey (row.key), row.index) << row.key.toString();

    EXPECT_EQ (network->getByIndex (1).getObject(), gain);
    EXPECT_EQ (network->getByIndex (0).getObject(), network->getRootNode());
    EXPECT_TRUE (network->getByIndex (-1).isVoid());
    // The three nodes take positions 0 to 2, so 3 is the first one past the end and reads as
    // undefined.
    EXPECT_TRUE (network->getByIndex (3).isVoid());

    try
    {
        network->assignByIndex (1, juce::var());
        ADD_FAILURE() << "assigning went through";
    }
    catch (const juce::String& s)
    {
        EXPECT_EQ (s, "Can't assign to this expression");
    }

    EXPECT_EQ (network->getNodeWithId ("gain"), gain);
}

TEST_F (NetworkScripting, NodesCreatedBesideTheTreeLeaveTheRootFirst)
{
    build ({}, 2);
    auto* root = network->getRootNode();
    // Created with an empty id, so the checks below ask the node for its id. It is not added to
    // the tree.
    auto* loose = dynamic_cast<NodeBase*> (call (*network, "create", { "core.gain", "" }).getObject());
    ASSERT_NE (loose, nullptr);

    // Each step may reorder the node list; what is outside the tree goes after the tree.
    const std::function<void()> steps[] = {
        [] {},
        [&] {
            call (*network, "createAndAdd", { "core.recorder", "rec", "net" });
        },
        [&] {
            call (*network, "create", { "core.gain", "other" });
        },
    };

    // The steps build on each other in one network, and the lookups are repeated after each: first
    // with one loose node, then with a placed one added, then with a second loose one.
    for (int step = 0; step < (int) std::size (steps); ++step)
    {
        steps[step]();

        struct Row
        {
            juce::var key;
            NodeBase* expected;
        };

        // "zz" matches no id and falls back to position 0, so it finds the root only while the
        // root is first in the list.
        const Row rows[] = {
            { "zz", root },
            { 0, root },
            { "net", root },
            { loose->getId(), loose },
        };

        for (const auto& row : rows)
            EXPECT_EQ (network->getByIndex (network->getIndexForKey (row.key)).getObject(), row.expected)
                << "step " << step << ", key " << row.key.toString();
    }
}

// Registers no node types; it has nothing but the id of its family.
struct EmptyFactory : public NodeFactory
{
    using NodeFactory::NodeFactory;
    juce::Identifier getId() const override { return "math"; }
};

TEST_F (NetworkScripting, FactoriesWithoutNodeTypesGiveNoIdAndNoPaths)
{
    struct ScopedEmptyMath
    {
        ScopedEmptyMath()
        {
            NodeFactory::registerFamily ("math", [] (DspNetwork* n) { return std::make_unique<EmptyFactory> (n); });
        }
        // Runs however the test body ends, so later tests do not find this family registered.
        ~ScopedEmptyMath() { NodeFactory::unregisterFamily ("math"); }
    } emptyMath;

    // Built after the registration, so the empty family is already known when the network is
    // created.
    network = new DspNetwork (makeNetwork ("net"));

    const auto ids = network->getFactoryIds();
    EXPECT_TRUE (ids.contains ("core"));
    EXPECT_TRUE (ids.contains ("container"));
    EXPECT_FALSE (ids.contains ("math"));

    const auto paths = network->getAllFactoryPaths();
    EXPECT_EQ (paths.indexOf ("core.gain") + 1, paths.indexOf ("core.recorder"));
    EXPECT_TRUE (paths.contains ("container.chain"));

    for (auto& p : paths)
        EXPECT_FALSE (p.startsWith ("math.")) << p;

    // Factories are made per network, so each one listed must refer to this network.
    for (auto& f : network->getFactoryList())
        EXPECT_EQ (f->getNetwork(), network.get());
}

} // namespace
} // namespace radedodade::testing
