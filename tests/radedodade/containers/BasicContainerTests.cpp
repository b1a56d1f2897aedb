// The container core and the basic containers, over networks built from trees with the stand-in
// nodes as children: child lists that follow "Nodes", preparation and its errors, the five basic
// containers' signal paths, macro parameters, script access and the family's registration.

#include "ContainerFixture.h"
#include "radedodade/containers/ChainNode.h"
#include "radedodade/containers/NodeContainerFactory.h"
#include "radedodade/containers/SplitNode.h"
#include "radedodade/ui/HelpManager.h"
#include "support/AllocationCounter.h"

#include <thread>

//==============================================================================
TEST_F (ContainerTest, TheFamilyRegistersItsTwentyEightTypesInOrder)
{
    const juce::StringArray expected{ "chain",        "split",        "multi",
                                      "modchain",     "midichain",    "frame1_block",
                                      "frame2_block", "framex_block", "oversample2x",
                                      "oversample4x", "oversample8x", "oversample16x",
                                      "oversample",   "fix8_block",   "fix16_block",
                                      "fix32_block",  "fix64_block",  "fix128_block",
                                      "fix256_block", "fix_blockx",   "dynamic_blocksize",
                                      "offline",      "repitch",      "clone",
                                      "no_midi",      "soft_bypass",  "sidechain",
                                      "branch" };
    // The comparison is order sensitive, so adding, dropping or moving a type means changing this
    // list, the count of 28 below and, when the first type moves, the expected first module.
    EXPECT_EQ (NodeContainerFactory::getTypeNames(), expected);

    // The family is read as the first entry of the network's factory list, which makes the order
    // of factory registration part of this check. Its module names carry the family prefix: the
    // type "chain" appears as "container.chain".
    DspNetwork n (makeNetwork ("net"));
    ASSERT_NE (n.getFactoryList()[0].get(), nullptr);
    EXPECT_EQ (n.getFactoryList()[0]->getModuleList().size(), 28);
    EXPECT_EQ (n.getFactoryList()[0]->getModuleList()[0], "container.chain");

    // A polyphonic network finds them through the mono list.
    EXPECT_NE (n.buildNodeFromTree (true, makeNode ("s", "container.split"), true), nullptr);
    // The polyphonic flag is off here while the split above was asked for with it on, so both ways
    // of building a container are covered.
    EXPECT_NE (n.buildNodeFromTree (false, makeNode ("c", "container.clone"), true), nullptr);
}

// The input holds 1 on channel 0 and 2 on channel 1, so the output divided by the input is the sum
// of the active children's gains. Bypassed children have to be left out entirely: if one still
// passed its input, it would add 1 to the factor.
TEST_F (ContainerTest, SplitSumsItsActiveChildrensOutputsOfTheUnchangedInput)
{
    struct Case
    {
        const char* name;
        juce::Array<juce::ValueTree> children;
        float expectedFactor;
    };

    // The factors are picked so that a wrong path gives a different number. Gains 2, 3 and 0 sum
    // to 5 when each child starts from the input, but would give 0 if they ran one after the
    // other. With the first child (gain 5) bypassed the result is 3, not 8 or 4. The empty split
    // is the exception to summing: it returns the input, not silence.
    const Case cases[] = {
        { "two identities", { gain ("a", 1.0), gain ("b", 1.0) }, 2.0f },
        { "a bypassed child adds nothing", { gain ("a", 1.0), bypassed (gain ("b", 1.0)) }, 1.0f },
        { "a bypassed first child", { bypassed (gain ("a", 5.0)), gain ("b", 3.0) }, 3.0f },
        { "each child sees the input", { gain ("a", 2.0), gain ("b", 3.0), gain ("c", 0.0) }, 5.0f },
        { "no children pass the input", {}, 1.0f },
        { "a bypassed chain adds nothing",
          { gain ("a", 2.0), bypassed (container ("c", "chain", { gain ("b", 3.0) })) },
          2.0f },
        { "a bypassed first split",
          { bypassed (container ("s", "split", { gain ("b", 3.0) })), gain ("a", 2.0) },
          2.0f },
        { "a bypassed soft bypass adds nothing",
          { gain ("a", 2.0), bypassed (container ("f", "soft_bypass", { gain ("b", 3.0) })) },
          2.0f },
    };

    for (auto& c : cases)
    {
        // A fresh network for each case keeps the node ids "a", "b" and so on from meeting those
        // of the case before.
        auto n = build ({ container ("split", "split", c.children) });
        Block b (2, 64);
        b.run (*n);

        EXPECT_FLOAT_EQ (b.at (0, 10), c.expectedFactor) << c.name;
        EXPECT_FLOAT_EQ (b.at (1, 63), 2.0f * c.expectedFactor) << c.name;
    }
}

// A host block may be longer than the prepared size. Containers that need a work buffer sized at
// preparation have to cut such a block into pieces no longer than that buffer, and the recorders
// note the length of each piece they are given.
TEST_F (ContainerTest, SplitAndModchainRunBlocksLongerThanPreparedInPreparedPieces)
{
    auto rec = makeNode ("rec", "core.recorder");
    auto modRec = makeNode ("modrec", "core.recorder");
    // The split sums a unit gain and a recorder that passes its input, so it doubles the signal.
    // The modchain ends in a gain of 0, which would silence the output if its children worked on
    // the main block.
    auto n = build ({ container ("split", "split", { gain ("a", 1.0), rec }),
                      container ("mod", "modchain", { modRec, gain ("g", 0.0) }) },
                    2, 64);

    Block b (2, 200);
    b.run (*n);

    // The modchain's children work on their own buffer: the block is the split's sum alone.
    EXPECT_FLOAT_EQ (b.at (0, 0), 2.0f);
    // The last sample lies in the short fourth piece, so this also proves that the remainder is
    // processed: channel 1 holds 2, doubled to 4.
    EXPECT_FLOAT_EQ (b.at (1, 199), 4.0f);

    // 200 samples at a prepared size of 64 give three full pieces and a rest of 200 - 3 * 64 = 8.
    const std::vector<int> pieces{ 64, 64, 64, 8 };
    EXPECT_EQ (dynamic_cast<Recorder*> (n->getNodeWithId ("rec"))->blockSizes, pieces);
    EXPECT_EQ (dynamic_cast<Recorder*> (n->getNodeWithId ("modrec"))->blockSizes, pieces);
    // The modulation buffer has one channel whatever the network's width is, here 2, so the
    // modchain hands its children specs that differ from its own.
    EXPECT_EQ (n->getNodeWithId ("modrec")->getLastSpecs().numChannels, 1);
}

// The share is the integer quotient of channels and children, and the children take consecutive
// groups of that size. Channels left over by the division belong to no child and stay as they
// were.
TEST_F (ContainerTest, MultiGivesEachChildItsShareOfTheChannels)
{
    struct Case
    {
        int numChildren;
        std::vector<float> expected; // channel c holds c + 1 before, children gain 10, 20, ...
    };

    // Two children get 4 / 2 = 2 channels each: 1 and 2 are multiplied by 10, 3 and 4 by 20. Three
    // children get 4 / 3 = 1 channel each, so the fourth channel belongs to nobody and keeps its
    // 4.
    const Case cases[] = {
        { 1, { 10, 20, 30, 40 } },
        { 2, { 10, 20, 60, 80 } },
        { 3, { 10, 40, 90, 4 } },
        { 4, { 10, 40, 90, 160 } },
    };

    for (auto& c : cases)
    {
        juce::Array<juce::ValueTree> children;

        for (int i = 0; i < c.numChildren; ++i)
            children.add (gain ("g" + juce::String (i), 10.0 * (i + 1)));

        auto n = build ({ container ("multi", "multi", children) }, 4);
        Block b (4, 32);
        b.run (*n);

        for (int ch = 0; ch < 4; ++ch)
            EXPECT_FLOAT_EQ (b.at (ch, 31), c.expected[(size_t) ch]) << c.numChildren << " children, channel " << ch;
    }
}

// An error in one child must not end the preparation of the whole network. It is stored under the
// node that raised it and the walk goes on with the next sibling, which is why the recorder stands
// after the failing multi.
TEST_F (ContainerTest, PreparationErrorsAreStoredForTheNodeThatCausedThemAndSiblingsStillPrepare)
{
    juce::Array<juce::ValueTree> five;

    for (int i = 0; i < 5; ++i)
        five.add (gain ("g" + juce::String (i), 1.0));

    auto n = build ({ container ("multi", "multi", five), makeNode ("rec", "core.recorder") }, 4);
    auto* multi = n->getNodeWithId ("multi");

    // The two numbers are the expected and the actual value, in that order: 4 channels allow at
    // most 4 children and there are 5. The message below prints them the other way round.
    EXPECT_EQ (n->getErrorHandler().getErrorForNode (multi), (Error{ Error::TooManyChildNodes, 4, 5 }));
    EXPECT_EQ (Error::getErrorMessage (n->getErrorHandler().getErrorForNode (multi)),
               "**Number of child nodes (5) exceed channels (4).");
    EXPECT_EQ (n->getNodeWithId ("rec")->getLastSpecs().sampleRate, 44100.0);
    EXPECT_EQ (dynamic_cast<Recorder*> (n->getNodeWithId ("rec"))->numResets, 2); // its own and the root's

    // More channels than the containers' tables hold stop the root itself.
    auto wide = build ({ container ("split", "split", { gain ("a", 1.0) }) }, 20);
    // The limit is 16 channels and the network asks for 20. The error is stored for the root node
    // and not for the split inside it, because the root checks its channel count first.
    EXPECT_EQ (wide->getErrorHandler().getErrorForNode (wide->getRootNode()),
               (Error{ Error::ChannelMismatch, 16, 20 }));
}

// The index parameter follows the child list: its maximum is the number of children minus one, and
// its value is pulled back when the child it points to goes away. A direct call can still hand
// over a value outside the range, and then no child runs.
TEST_F (ContainerTest, BranchRunsTheChildItsIndexSelectsAndKeepsTheIndexWithinItsChildren)
{
    auto n = build ({ container ("branch", "branch", { gain ("a", 2.0), gain ("b", 3.0), gain ("c", 4.0) }) });
    auto* branch = n->getNodeWithId ("branch");
    auto* index = branch->getParameterFromName ("Index");
    ASSERT_NE (index, nullptr);
    EXPECT_EQ ((double) index->getTreeData()[PropertyIds::MaxValue], 2.0);
    EXPECT_TRUE (dynamic_cast<NodeContainer*> (branch)->hasFixedParameters());

    // 2.5 still selects the child at index 2. For 7 and -1 there is no child, and the signal
    // passes unchanged (factor 1) instead of going to the nearest child.
    const std::pair<double, float> cases[] = { { 0.0, 2.0f }, { 1.0, 3.0f }, { 2.0, 4.0f },
                                               { 2.5, 4.0f }, { 7.0, 1.0f }, { -1.0, 1.0f } };

    for (auto& [value, expected] : cases)
    {
        // Calling the dynamic parameter hands the raw value straight to the node, which is how 7
        // and -1 can be tried although the range ends at 2.
        index->getDynamicParameter()->call (value);
        Block b (2, 16);
        b.run (*n);
        EXPECT_FLOAT_EQ (b.at (0, 5), expected) << value;
    }

    // Removing children while the index points past the end moves it to the new last child.
    index->setValueProperty (2.0);
    auto nodes = branch->getValueTree().getChildWithName (PropertyIds::Nodes);
    nodes.removeChild (2, nullptr);
    EXPECT_EQ ((double) index->getTreeData()[PropertyIds::MaxValue], 1.0);
    EXPECT_EQ ((double) index->getTreeData()[PropertyIds::Value], 1.0);
    EXPECT_EQ (dynamic_cast<BranchNode*> (branch)->getBranchIndex(), 1);

    // With one child left the range stays as it was.
    nodes.removeChild (1, nullptr);
    // Following the rule of children minus one, a single child would give a maximum of 0 and so a
    // range of no width. The update is left out in that case and the old maximum of 1 remains.
    EXPECT_EQ ((double) index->getTreeData()[PropertyIds::MaxValue], 1.0);
}

// The children would turn every sample into 1 * 0 + 3 = 3 if they ran on the main signal, so an
// output equal to the input shows that their work stays in the modulation buffer.
TEST_F (ContainerTest, ModchainLeavesTheSignalAloneAndRefusesAnotherSampleRate)
{
    auto n = build ({ container ("mod", "modchain", { gain ("a", 0.0), offset ("o", 3.0) }) });
    Block b (2, 64);
    b.run (*n);
    EXPECT_FLOAT_EQ (b.at (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (b.at (1, 63), 2.0f);

    auto* mod = n->getNodeWithId ("mod");
    EXPECT_EQ (mod->getContainerColour(), juce::Colour (0xffbe952c));

    // Block size and channel count agree with the usual setup; only the sample rate differs from
    // the 44100 the network was prepared with.
    PrepareSpecs other{ 48000.0, 64, 2, nullptr };

    try
    {
        // The call is made on the node itself, so the error reaches the test as an exception
        // instead of ending up in the network's error handler.
        mod->prepare (other);
        FAIL() << "no error";
    }
    catch (const Error& e)
    {
        EXPECT_EQ (e, (Error{ Error::SampleRateMismatch, 44100, 48000 }));
    }
}

// Bypassing skips the children's processing but not their reset, so that they hold no stale state
// when the bypass is lifted.
TEST_F (ContainerTest, ABypassedChainPassesAudioAndEventsButIsStillReset)
{
    auto inner = bypassed (container ("inner", "chain", { gain ("a", 3.0), makeNode ("rec", "core.recorder") }));
    auto n = build ({ inner });
    auto* rec = dynamic_cast<Recorder*> (n->getNodeWithId ("rec"));
    // Preparation resets nodes too, so the count is taken afterwards and only the increase by one
    // is checked at the end.
    const auto resetsAfterPrepare = rec->numResets;

    Block b (2, 16);
    b.run (*n);
    EXPECT_FLOAT_EQ (b.at (0, 0), 1.0f);
    EXPECT_TRUE (rec->blockSizes.empty());

    float values[2] = { 1.0f, 2.0f };
    FrameView f{ values, 2 };
    // Blocks and frames enter a container by separate methods, and each has to respect the bypass.
    // With gain 3 applied the second value would be 6.
    n->getRootNode()->processFrame (f);
    EXPECT_FLOAT_EQ (values[1], 2.0f);

    n->reset();
    EXPECT_EQ (rec->numResets, resetsAfterPrepare + 1);
}

// The walk can be used without a chain around it: it is given a container and then runs that
// container's children on each frame. The order shows in the result, as 1 * 2 + 1 = 3 while the
// reverse order would give 4.
TEST_F (ContainerTest, TheSerialWalkPassesMonoAndStereoFramesThroughEveryChildInOrder)
{
    // (x * 2) + 1 on every channel; a chain's frame entries take the same walk.
    auto n = build ({ gain ("g", 2.0), offset ("o", 1.0) });
    auto* root = n->getRootNode();
    auto* container = dynamic_cast<NodeContainer*> (root);
    ASSERT_NE (container, nullptr);

    SerialNode::DynamicSerialProcessor walk;
    // The walk takes its children from the container passed here, so this call has to come before
    // the first frame.
    walk.initialise (container);

    float mono = 1.0f;
    walk.processFrameMono (&mono);
    EXPECT_FLOAT_EQ (mono, 3.0f);

    float stereo[2] = { 1.0f, 2.0f };
    walk.processFrameStereo (stereo);
    EXPECT_FLOAT_EQ (stereo[0], 3.0f);
    EXPECT_FLOAT_EQ (stereo[1], 5.0f);

    MonoFrame m{ 2.0f };
    root->processMonoFrame (m);
    EXPECT_FLOAT_EQ (m[0], 5.0f);

    // Different values per channel show that both are processed on their own: 0 becomes 0 * 2 + 1
    // = 1 and 1 becomes 1 * 2 + 1 = 3.
    StereoFrame s{ 0.0f, 1.0f };
    root->processStereoFrame (s);
    EXPECT_FLOAT_EQ (s[0], 1.0f);
    EXPECT_FLOAT_EQ (s[1], 3.0f);

    // A frame of another width passes the chain unchanged.
    float three[3] = { 1.0f, 1.0f, 1.0f };
    FrameView wide{ three, 3 };
    root->processFrame (wide);
    EXPECT_FLOAT_EQ (three[2], 1.0f);
}

// The order of the trees under "Nodes" is the one source for the processing order. Moving a tree,
// removing and inserting it again, or rebuilding the network from a saved tree must all lead to
// the same order in the node list.
TEST_F (ContainerTest, ChildrenRunInTreeOrderAlsoAfterAMoveAndAReload)
{
    // (1 * 2) + 1 in this order, (1 + 1) * 2 the other way round.
    auto n = build ({ gain ("g", 2.0), offset ("o", 1.0) });
    const auto output = [] (DspNetwork& net)
    {
        Block b (1, 8);
        b.run (net);
        return b.at (0, 7);
    };

    EXPECT_FLOAT_EQ (output (*n), 3.0f);

    n->getRootNode()->getValueTree().getChildWithName (PropertyIds::Nodes).moveChild (1, 0, nullptr);
    EXPECT_FLOAT_EQ (output (*n), 4.0f);

    // The copy has to be deep. With a shared tree both networks would listen to the same data, and
    // the reload would not show that the order is stored.
    DspNetwork reloaded (n->getValueTree().createCopy());
    reloaded.setNumChannels (1);
    reloaded.prepareToPlay (44100.0, 64);
    EXPECT_FLOAT_EQ (output (reloaded), 4.0f);

    // Removing a tree and inserting it elsewhere moves the node at once.
    auto nodes = n->getRootNode()->getValueTree().getChildWithName (PropertyIds::Nodes);
    // The local variable keeps the removed tree alive between the two calls, so the same tree goes
    // back in. The list is offset, gain at this point; taking out the offset and adding it at 1
    // restores gain, offset, and the output returns from 4 to 3.
    auto first = nodes.getChild (0);
    nodes.removeChild (first, nullptr);
    nodes.addChild (first, 1, nullptr);
    EXPECT_FLOAT_EQ (output (*n), 3.0f);
}

// A node that has never been prepared has no sample rate or block size to work with. The container
// therefore passes its own specs to a new child as part of adding it, without a new prepareToPlay.
TEST_F (ContainerTest, AChildAddedToARunningNetworkIsPreparedBeforeItProcesses)
{
    auto n = build ({ container ("split", "split", { gain ("a", 1.0) }) }, 2, 32);

    auto split = n->getNodeWithId ("split")->getValueTree().getChildWithName (PropertyIds::Nodes);
    split.appendChild (makeNode ("rec", "core.recorder"), nullptr);

    auto* rec = dynamic_cast<Recorder*> (n->getNodeWithId ("rec"));
    ASSERT_NE (rec, nullptr);
    EXPECT_EQ (rec->getLastSpecs().sampleRate, 44100.0);
    EXPECT_EQ (rec->getLastSpecs().blockSize, 32);
    EXPECT_EQ (rec->getParentNode(), n->getNodeWithId ("split"));

    Block b (2, 32);
    b.run (*n);
    // One entry means that the recorder saw only the block run here; being prepared while it was
    // added processed nothing.
    EXPECT_EQ (rec->blockSizes, std::vector<int> ({ 32 }));
    EXPECT_FLOAT_EQ (b.at (0, 0), 2.0f);

    // A container that never was prepared prepares nothing.
    DspNetwork idle (makeNetwork ("idle"));
    idle.getRootNode()
        ->getValueTree()
        .getChildWithName (PropertyIds::Nodes)
        .appendChild (makeNode ("r2", "core.recorder"), nullptr);
    // The parent has no specs to hand on yet, so the child's stay empty until the network is
    // prepared.
    EXPECT_TRUE (idle.getNodeWithId ("r2")->getLastSpecs().isEmpty());
}

TEST_F (ContainerTest, ScriptsReadChildrenByIndexAndMoveNodesByAssignment)
{
    auto n = build ({ container ("a", "chain", { gain ("g1", 1.0), gain ("g2", 1.0) }), container ("b", "chain", {}) });
    auto* a = dynamic_cast<NodeContainer*> (n->getNodeWithId ("a"));
    auto* b = dynamic_cast<NodeContainer*> (n->getNodeWithId ("b"));

    EXPECT_EQ (a->getByIndex (1).getObject(), n->getNodeWithId ("g2"));
    EXPECT_TRUE (a->getByIndex (-1).isUndefined());
    EXPECT_TRUE (a->getByIndex (2).isUndefined());

    // A node has one parent at a time, so the assignment takes it out of "a" before "b" receives
    // it. Index 0 equals the length of the empty list, which makes this an append.
    b->assignByIndex (0, juce::var (n->getNodeWithId ("g1")));
    EXPECT_EQ (a->getNumChildren(), 1);
    ASSERT_EQ (b->getNumChildren(), 1);
    EXPECT_EQ (n->getNodeWithId ("g1")->getParentNode(), n->getNodeWithId ("b"));

    // Assigning an empty value removes the child at that index. The node does not go back to its
    // former parent, so "a" still has only "g2".
    b->assignByIndex (0, juce::var());
    EXPECT_EQ (b->getNumChildren(), 0);
    EXPECT_EQ (a->getChildNodesRecursive().size(), 1);
}

TEST_F (ContainerTest, MacroParametersDriveTheirTargetsInRangeAndHandNewTargetsTheCurrentValue)
{
    auto root = container ("net", "chain", { gain ("g", 1.0), gain ("h", 1.0) });
    // The value tree is a shared handle, so the parameter is added to the tree held by "root" and
    // the returned tree can be ignored. This happens before the network is built, so the root node
    // finds its macro on construction.
    withParameter (root, "Macro", 0.0, 1.0);
    juce::ValueTree network (PropertyIds::Network);
    network.setProperty (PropertyIds::ID, "net", nullptr);
    network.appendChild (root, nullptr);

    DspNetwork n (network);
    n.setNumChannels (1);
    n.prepareToPlay (44100.0, 16);

    auto* macro = n.getRootNode()->getParameterFromName ("Macro");
    ASSERT_NE (dynamic_cast<NodeContainer::MacroParameter*> (macro), nullptr);
    auto* g = n.getNodeWithId ("g")->getParameterFromName ("Gain");
    auto* h = n.getNodeWithId ("h")->getParameterFromName ("Gain");

    // Gain's range is 0 ... 10: the macro's 0 ... 1 is scaled into it.
    n.getRootNode()->addModulationConnection ("Macro", g);
    // The macro's value is normalised within its own range first and then spread over the
    // target's: 0.5 of 0 to 1 is one half, and half of 0 to 10 is 5.
    macro->setValueProperty (0.5);
    EXPECT_DOUBLE_EQ (g->getValue(), 5.0);

    // Added while audio runs: the target gets the current value at once.
    BlocksOnAnAudioThread audio (n, 1, 16);

    // The macro's value does not change here, so "h" can only reach 5 because connecting sends the
    // current value. Doing it with blocks running also exercises the exchange of the connections
    // during processing.
    n.getRootNode()->addModulationConnection ("Macro", h);
    EXPECT_DOUBLE_EQ (h->getValue(), 5.0);
    audio.stop();

    // A new range of the macro builds the chain again.
    macro->getTreeData().setProperty (PropertyIds::MaxValue, 2.0, nullptr);
    // In the new range of 0 to 2 the value 1 is one half again, so the targets stay at 5. If the
    // old range were still used, 1 would be its upper end and both would jump to 10.
    macro->setValueProperty (1.0);
    EXPECT_DOUBLE_EQ (g->getValue(), 5.0);
    EXPECT_DOUBLE_EQ (h->getValue(), 5.0);

    EXPECT_TRUE (n.getRootNode()->addModulationConnection ("Nothing", g).isUndefined());

    // Its connection tree is the "Connections" child, appended again, empty, when it went.
    auto& m = *dynamic_cast<NodeContainer::MacroParameter*> (macro);
    EXPECT_EQ (m.getConnectionTree(), macro->getTreeData().getChildWithName (PropertyIds::Connections));
    EXPECT_EQ (m.getConnectionTree().getNumChildren(), 2);
    macro->getTreeData().removeChild (macro->getTreeData().getChildWithName (PropertyIds::Connections), nullptr);
    // The tree is looked up on request and created when it is missing, and the new one is attached
    // to the parameter's data, as its parent shows. A tree that stayed detached would lose later
    // connections when saving.
    const auto fresh = m.getConnectionTree();
    EXPECT_TRUE (fresh.hasType (PropertyIds::Connections));
    EXPECT_EQ (fresh.getNumChildren(), 0);
    EXPECT_EQ (fresh.getParent(), macro->getTreeData());
}

TEST_F (ContainerTest, WhetherMidiIsForwardedComesFromTheNetworkThroughEveryContainer)
{
    // The flag depends on the network's voice mode alone. The nested chain inside the midichain
    // and the split beside it have to give the same answer as the root.
    for (const bool polyphonic : { false, true })
    {
        auto n =
            build ({ container ("m", "midichain", { container ("c", "chain", {}) }), container ("s", "split", {}) }, 2,
                   64, 44100.0, polyphonic);

        for (auto* id : { "net", "m", "c", "s" })
        {
            auto* c = dynamic_cast<NodeContainer*> (n->getNodeWithId (id));
            ASSERT_NE (c, nullptr) << id;
            EXPECT_EQ (c->isMidiForwarded(), polyphonic) << id << (polyphonic ? " poly" : " mono");
        }
    }
}

TEST_F (ContainerTest, NodeListsHoldOnlyNodesInTheSignalPath)
{
    auto n = build ({ container ("s", "split", { gain ("a", 1.0) }), makeNode ("m", "core.modsource") });
    // This node belongs to the network but has no parent, so the signal never reaches it. The
    // lists are collected from the root downwards and must leave it out.
    n->buildNodeFromTree (false, makeNode ("detached", "core.gain"), true);

    const auto ids = [] (const juce::Array<juce::WeakReference<NodeBase>>& list)
    {
        juce::StringArray s;

        for (auto& w : list)
            s.add (w->getId());

        return s.joinIntoString (",");
    };

    // The walk is depth first, with each container before its children, so the type lists keep the
    // order in which the nodes stand in the tree: "a" comes before "m" although it is nested
    // deeper.
    EXPECT_EQ (ids (n->getListOfNodesWithType<NodeContainer>()), "net,s");
    EXPECT_EQ (ids (n->getListOfNodesWithType<ModulationSourceNode>()), "m");
    EXPECT_EQ (ids (n->getListOfNodesWithType<NodeBase>()), "net,s,a,m");
    EXPECT_EQ (n->getNodeWithId ("a")->findParentCloneNode(), nullptr);
}

// Processing runs on the audio thread, where allocating or freeing memory can block. The network
// puts the containers' different paths into one signal chain, including a bypassed one.
TEST_F (ContainerTest, NoProcessingPathAllocates)
{
    juce::Array<juce::ValueTree> children{
        container ("split", "split", { gain ("a", 1.0), gain ("b", 1.0) }),
        container ("multi", "multi", { gain ("c", 1.0), gain ("d", 1.0) }),
        container ("branch", "branch", { gain ("e", 1.0), gain ("f", 1.0) }),
        container ("mod", "modchain", { gain ("g", 1.0) }),
        bypassed (container ("chain", "chain", { gain ("h", 1.0) })),
        container ("soft", "soft_bypass", { gain ("i", 1.0) }),
    };

    auto n = build (children, 2, 64);
    // A node that failed to prepare might not take its normal path, and a count of zero would then
    // say nothing about it.
    ASSERT_EQ (n->getErrorHandler().getNumErrors(), 0);
    Block b (2, 150);
    // The block of 150 samples exceeds the prepared 64, so the cutting into pieces is measured as
    // well. The second event at 100 lies beyond the first piece; its time stamp must read 100
    // again afterwards, whatever is done to it for a piece.
    vezu::VezuEvent events[2];
    events[1].setTimeStamp (100);
    auto d = b.data();
    d.events = events;
    d.numEvents = 2;

    float frame[2] = { 0.5f, 0.25f };
    FrameView f{ frame, 2 };

    // Counting starts with this object, so the buffers, events and frame have to exist before it.
    vezu::test::ScopedAllocationCounter allocations;
    n->process (d);
    n->getRootNode()->processFrame (f);
    n->getRootNode()->handleVezuEvent (events[0]);
    EXPECT_EQ (allocations.getCount(), 0);
    EXPECT_EQ (allocations.getFreeCount(), 0);
    EXPECT_EQ (events[1].getTimeStamp(), 100);
}

TEST_F (ContainerTest, NodesRecordTheirPeaksOnlyWhileTheSignalDisplayIsOn)
{
    // Channel c holds c + 1; the split's children each see the inverted block. The frame
    // containers' children run per frame (their peaks are the largest over the block's frames);
    // their gains multiply to 1.
    auto neg = withParameter (makeNode ("neg", "core.gain"), "Gain", -3.0);
    neg.getChildWithName (PropertyIds::Parameters).getChild (0).setProperty (PropertyIds::MinValue, -50.0, nullptr);
    auto n =
        build ({ neg, container ("split", "split", { gain ("a", 0.5), gain ("b", 2.0) }),
                 container ("branch", "branch", { gain ("e", 1.0), gain ("f", 4.0) }),
                 container ("frames", "frame2_block",
                            { gain ("fa", 0.5), container ("inner", "chain", { gain ("fb", 4.0) }),
                              container ("fsplit", "split", { gain ("fc", 0.25), gain ("fd", 0.25) }) }),
                 container ("framex", "framex_block", { container ("fbranch", "branch", { gain ("fe", 1.0) }) }) });

    // One-pole filters that a chain runs fused: a pair in one walk, a pair inside an oversampler's
    // down-sampling loop (and its first child inside the up-sampling loop). Apart, identity gains
    // stand between them.
    const auto filterLayout = [] (bool apart)
    {
        const auto onePole = [] (const juce::String& id, double mode)
        { return withParameter (makeNode (id, "filters.one_pole"), "Mode", mode, 1.0); };
        juce::Array<juce::ValueTree> os{ onePole ("head", 1.0) };
        juce::Array<juce::ValueTree> list{ onePole ("hp", 1.0), onePole ("lp", 0.0),
                                           container ("os", "oversample2x", os), onePole ("hp2", 1.0),
                                           onePole ("lp2", 0.0) };

        if (apart)
        {
            list.insert (1, gain ("sep1", 1.0));
            // The indices count the separators already inserted: after "sep1" the list is hp,
            // sep1, lp, os, hp2, lp2, so 5 puts "sep2" between the second pair, and the
            // oversampler is found at 3.
            list.insert (5, gain ("sep2", 1.0));
            list.getReference (3).getChildWithName (PropertyIds::Nodes).addChild (gain ("sep0", 1.0), 0, nullptr);
        }

        return list;
    };
    auto fused = build (filterLayout (false));
    auto apart = build (filterLayout (true));
    const char* fusedIds[] = { "hp", "lp", "os", "head", "hp2", "lp2" };

    struct Case
    {
        const char* id; // empty: the network's root
        // 0 is the peak at the node's input, 1 the peak at its output.
        int io;
        float peaks[2];
    };

    // For channel 0: 1 * -3 = -3 enters the split, whose children give -1.5 and -6, together -7.5.
    // In the frame container 0.5 makes it -3.75, 4 makes it -15, and the inner split returns 0.25
    // + 0.25 of that, again -7.5. Channel 1 is twice as large throughout.
    const Case cases[] = {
        { "", 0, { 1.0f, 2.0f } },    { "", 1, { 7.5f, 15.0f } },       { "neg", 0, { 1.0f, 2.0f } },
        { "neg", 1, { 3.0f, 6.0f } }, { "a", 0, { 3.0f, 6.0f } },       { "a", 1, { 1.5f, 3.0f } },
        { "b", 1, { 6.0f, 12.0f } },  { "split", 1, { 7.5f, 15.0f } },  { "e", 0, { 7.5f, 15.0f } },
        { "e", 1, { 7.5f, 15.0f } },  { "f", 1, { 0.0f, 0.0f } }, // not selected: never processed
        { "fa", 0, { 7.5f, 15.0f } }, { "fa", 1, { 3.75f, 7.5f } },     { "inner", 1, { 15.0f, 30.0f } },
        { "fb", 0, { 3.75f, 7.5f } }, { "fb", 1, { 15.0f, 30.0f } },    { "fc", 0, { 15.0f, 30.0f } },
        { "fd", 1, { 3.75f, 7.5f } }, { "fsplit", 1, { 7.5f, 15.0f } }, { "fe", 0, { 7.5f, 15.0f } },
        { "fe", 1, { 7.5f, 15.0f } },
    };

    const auto nodeOf = [&] (const Case& c)
    { return juce::String (c.id).isEmpty() ? n->getRootNode() : n->getNodeWithId (c.id); };

    for (auto* net : { n.get(), fused.get(), apart.get() })
        Block (2, 64).run (*net);

    for (auto& c : cases)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (nodeOf (c)->getSignalPeak (c.io, ch), 0.0f) << "display off: " << c.id;

    for (auto* id : fusedIds)
        EXPECT_EQ (fused->getNodeWithId (id)->getSignalPeak (1, 0), 0.0f) << "display off: " << id;

    // All three networks have run the same number of equal blocks by now, so the filters in the
    // fused and the separated layout start this block from the same state.
    for (auto* net : { n.get(), fused.get(), apart.get() })
    {
        net->setSignalDisplayEnabled (true);
        Block on (2, 64);
        auto d = on.data();
        // Recording the peaks belongs to processing and must not allocate either. The counter is
        // created after the block's buffer so that the buffer is not counted.
        vezu::test::ScopedAllocationCounter allocations;
        net->process (d);
        EXPECT_EQ (allocations.getCount(), 0);
    }

    for (auto& c : cases)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_FLOAT_EQ (nodeOf (c)->getSignalPeak (c.io, ch), c.peaks[ch])
                << c.id << " io " << c.io << " channel " << ch;

    // Each fused node has the peaks it has when run apart.
    for (auto* id : fusedIds)
        for (int io = 0; io < 2; ++io)
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto expected = apart->getNodeWithId (id)->getSignalPeak (io, ch);
                // Without this check two peaks that were never recorded would both be 0 and count
                // as equal.
                EXPECT_GT (expected, 0.0f) << id;
                EXPECT_FLOAT_EQ (fused->getNodeWithId (id)->getSignalPeak (io, ch), expected)
                    << id << " io " << io << " channel " << ch;
            }

    // Only channels 0 and 1 and the sides 0 and 1 exist here; asking beyond them returns 0.
    EXPECT_EQ (n->getRootNode()->getSignalPeak (0, 2), 0.0f);
    EXPECT_EQ (n->getRootNode()->getSignalPeak (2, 0), 0.0f);

    // Switched off again, a louder block leaves the last recorded peaks alone.
    n->setSignalDisplayEnabled (false);
    n->getNodeWithId ("neg")->getParameterFromName ("Gain")->setValueProperty (-30.0);
    Block loud (2, 64);
    loud.run (*n);
    // 1 * -30 * (0.5 + 2) = -75 confirms that the louder block really went through the nodes, so
    // the old peaks below are unchanged because nothing was recorded.
    ASSERT_FLOAT_EQ (loud.at (0), -75.0f);
    EXPECT_FLOAT_EQ (n->getNodeWithId ("neg")->getSignalPeak (1, 1), 6.0f);
    EXPECT_FLOAT_EQ (n->getNodeWithId ("fb")->getSignalPeak (1, 1), 30.0f);

    // A frame-processed node's peak is the largest magnitude over the frames, not the last one.
    n->setSignalDisplayEnabled (true);
    Block click (2, 64);
    click.buffer.clear();
    // A single sample of 0.1 arrives at "fa" as 0.1 * -30 * 2.5 = -7.5. The frames after it are
    // silent, so keeping just the last frame's value would give 0.
    click.buffer.setSample (0, 10, 0.1f);
    click.run (*n);
    EXPECT_FLOAT_EQ (n->getNodeWithId ("fa")->getSignalPeak (0, 0), 7.5f);
    // Channel 1 held 15 from the earlier recording. Reading 0 now shows that the peaks start anew
    // with each recorded block and do not keep an older maximum.
    EXPECT_EQ (n->getNodeWithId ("fa")->getSignalPeak (0, 1), 0.0f);
}

// Child lists are changed on this thread while blocks run on another, so every add, move and
// removal has to be kept apart from the processing by the network's lock. The test mainly has to
// get through without a crash or a hang.
TEST_F (ContainerTest, ChildrenComeAndGoWhileAnotherThreadProcesses)
{
    auto n = build ({ container ("split", "split", { gain ("a", 1.0) }) }, 2, 64);
    auto split = n->getNodeWithId ("split")->getValueTree().getChildWithName (PropertyIds::Nodes);

    BlocksOnAnAudioThread audio (*n, 2, 64);

    for (int i = 0; i < 50; ++i)
    {
        split.appendChild (gain ("x" + juce::String (i), 1.0), nullptr);
        split.appendChild (container ("c" + juce::String (i), "chain", { offset ("o" + juce::String (i), 1.0) }),
                           nullptr);
        // The oldest child goes to the end and is then removed there, so each round adds two and
        // drops one. In the first round a, x0, c0 becomes x0, c0, a and then x0, c0; after 50
        // rounds 51 children remain.
        split.moveChild (0, split.getNumChildren() - 1, nullptr);
        split.removeChild (split.getNumChildren() - 1, nullptr);
    }

    audio.stop();
    EXPECT_EQ (dynamic_cast<NodeContainer*> (n->getNodeWithId ("split"))->getNumChildren(), split.getNumChildren());
}

TEST_F (ContainerTest, TheGraphBoxOfAContainerHoldsItsHeaderAndItsChildren)
{
    auto n = build ({ container ("chain", "chain", { gain ("a", 1.0), gain ("b", 1.0) }),
                      container ("split", "split", { gain ("c", 1.0), gain ("d", 1.0) }),
                      container ("folded", "chain", { gain ("e", 1.0) }) });

    // The box is asked for again on every call, so changes to the properties below show up without
    // rebuilding the network.
    const auto box = [&] (const char* id) { return n->getNodeWithId (id)->getPositionInCanvas ({ 10, 10 }); };
    const auto child = box ("a");

    // Stacked: the header (58), each child and a gap of 10, and 24 below the last one.
    EXPECT_EQ (box ("chain").getHeight(), 58 + 2 * (child.getHeight() + 10) + 24);
    EXPECT_EQ (box ("chain").getWidth(), juce::jmax (128, child.getWidth()) + 20);
    EXPECT_EQ (box ("chain").getPosition(), juce::Point<int> (10, 10));

    // The parameter area adds its 106 pixels.
    n->getNodeWithId ("chain")->getValueTree().setProperty (PropertyIds::ShowParameters, true, nullptr);
    EXPECT_EQ (box ("chain").getHeight(), 164 + 2 * (child.getHeight() + 10) + 24);

    // Side by side: the children from x 10 with gaps of 10, 34 below the lowest one.
    const auto inSplit = n->getNodeWithId ("c")->getPositionInCanvas ({ 10, 58 });
    EXPECT_EQ (box ("split").getWidth(), juce::jmax (128, 10 + 2 * (child.getWidth() + 10)));
    EXPECT_EQ (box ("split").getHeight(), inSplit.getBottom() + 34);

    // A folded container is its header.
    n->getNodeWithId ("folded")->getValueTree().setProperty (PropertyIds::Folded, true, nullptr);
    EXPECT_EQ (box ("folded").getHeight(), 24);
}

// Before preparation no audio runs that would have to be kept out, so a list change only marks the
// lock. The second argument tells a change of the child list from other changes.
TEST_F (ContainerTest, BeforeTheFirstPrepareAChildListChangeMarksTheLockPendingInsteadOfTakingIt)
{
    DspNetwork n (makeNetwork ("net", { gain ("a", 1.0) }));
    auto& lock = n.getNetworkLock();
    ASSERT_FALSE (n.isInitialised());

    {
        NodeContainer::ScopedNetworkWriteLock change (&n, true);
        EXPECT_TRUE (lock.isWritePending());
        EXPECT_FALSE (lock.writeAccessIsLocked());

        // A change inside it leaves the mark to the outer one.
        {
            // The inner object finds the mark already set and must not clear it in its destructor,
            // or the rest of the outer change would go on unmarked.
            NodeContainer::ScopedNetworkWriteLock inner (&n, true);
        }

        EXPECT_TRUE (lock.isWritePending());
    }

    EXPECT_FALSE (lock.isWritePending());

    // Other changes (a script's assignment) take no mark; a child added by the tree leaves none.
    {
        NodeContainer::ScopedNetworkWriteLock assignment (&n);
        EXPECT_FALSE (lock.isWritePending());
    }

    n.getRootNode()->getValueTree().getChildWithName (PropertyIds::Nodes).appendChild (gain ("b", 1.0), nullptr);
    EXPECT_EQ (dynamic_cast<NodeContainer*> (n.getRootNode())->getNumChildren(), 2);
    EXPECT_FALSE (lock.isWritePending());

    // Once prepared, a change holds the write lock itself.
    n.setNumChannels (1);
    n.prepareToPlay (44100.0, 16);
    // This object is declared after the network and is therefore destroyed before it, so the lock
    // is released while it still exists.
    NodeContainer::ScopedNetworkWriteLock running (&n, true);
    EXPECT_TRUE (lock.writeAccessIsLockedByCurrentThread());
}

TEST_F (ContainerTest, TheGraphBoxIsAsWideAsTheToolbarOfItsKindAndItsParameters)
{
    auto macros = container ("m", "chain", {});
    withParameter (macros, "A", 0.0, 1.0);
    withParameter (macros, "B", 0.0, 1.0);

    auto n = build ({ macros, container ("f", "fix_blockx", {}), container ("o", "oversample", {}),
                      container ("p", "oversample4x", {}) });

    // Stacked and empty: the header's width plus 20, where the header takes at least 128.
    const struct
    {
        const char* id;
        int width;
    } cases[] = {
        { "m", 32 + 2 * 100 + 20 }, // the macro toolbar and two parameters
        { "f", 148 + 20 },          // the block-size selector and no parameter
        { "o", 0 + 2 * 100 + 20 },  // no toolbar, "Oversampling" and "FilterType"
        { "p", 128 + 20 },          // "FilterType" alone stays below the minimum
    };

    for (const auto& c : cases)
        EXPECT_EQ (n->getNodeWithId (c.id)->getPositionInCanvas ({ 10, 10 }).getWidth(), c.width) << c.id;
}

// The first child whose path holds "locked_mod" decides: a later modulation source of that name
// does not count when the first is no modulation source.
TEST_F (ContainerTest, ALockedContainerTakesItsModulationSourceFromItsFirstLockedModChild)
{
    // A family made just for this test supplies two nodes whose paths contain "locked_mod": one is
    // a plain gain, the other a modulation source. The family id and the item name together form
    // the path, as in "control.locked_mod_gain".
    struct LockedModFactory : public NodeFactory
    {
        explicit LockedModFactory (DspNetwork* n) : NodeFactory (n)
        {
            Items::add (monoNodes,
                        { [] (DspNetwork* net, juce::ValueTree d) -> NodeBase* { return new StandInGain (net, d); },
                          "locked_mod_gain" });
            Items::add (monoNodes, { [] (DspNetwork* net, juce::ValueTree d) -> NodeBase*
                                     { return new StandInModSource (net, d); },
                                     "locked_mod_source" });
        }

        juce::Identifier getId() const override { return "control"; }
    };

    // The family has to be registered before the networks below are built, since they create their
    // nodes from these paths.
    NodeFactory::registerFamily ("control", [] (DspNetwork* n) { return std::make_unique<LockedModFactory> (n); });

    const auto plainGain = [] { return gain ("g", 1.0); };
    const auto lockedGain = [] { return makeNode ("lg", "control.locked_mod_gain"); };
    const auto lockedSource = [] { return makeNode ("ls", "control.locked_mod_source"); };

    const struct
    {
        const char* name;
        juce::Array<juce::ValueTree> children;
        bool locked;
        const char* expectedSource; // nullptr: none
        juce::Rectangle<int> expectedBounds;
    } cases[] = {
        { "source alone", { lockedSource() }, true, "ls", { 0, 0, 256, 70 } },
        { "after a plain node", { plainGain(), lockedSource() }, true, "ls", { 0, 0, 256, 70 } },
        { "after a locked_mod that is no source", { lockedGain(), lockedSource() }, true, nullptr, { 0, 0, 128, 32 } },
        { "no locked_mod child", { plainGain() }, true, nullptr, { 0, 0, 128, 32 } },
        { "not locked", { lockedSource() }, false, "ls", {} },
    };

    for (const auto& c : cases)
    {
        auto tree = container ("box", "chain", c.children);
        tree.setProperty (PropertyIds::Locked, c.locked, nullptr);
        auto n = build ({ tree });
        auto* box = dynamic_cast<SerialNode*> (n->getNodeWithId ("box"));
        ASSERT_NE (box, nullptr) << c.name;

        auto* source = box->getLockedModNode();
        // A null expected name turns into an empty string, the same text that stands for a missing
        // source, so one comparison covers both outcomes.
        EXPECT_EQ (source != nullptr ? source->getId() : juce::String(), juce::String (c.expectedSource)) << c.name;
        EXPECT_EQ (box->getExtraComponentBounds(), c.expectedBounds) << c.name;
    }

    // The registration is made through static functions and would outlast this test, so it is
    // taken back for the tests that follow.
    NodeFactory::unregisterFamily ("control");
}

TEST_F (ContainerTest, ACommentGoesBelowItsNodeOnlyInsideASerialRowLaidOutLeftToRight)
{
    struct Case
    {
        const char* name;
        const char* parentType; // nullptr: the node is the network's root
        bool vertical;
        bool below;
    };

    // Both conditions are needed: the parent must be a serial container and must not be laid out
    // vertically. The split, multi and branch cases also have the vertical flag off, which shows
    // that the flag alone is not enough.
    const Case cases[] = {
        { "serial, left to right", "chain", false, true },
        { "serial, top to bottom", "chain", true, false },
        { "split", "split", false, false },
        { "multi", "multi", false, false },
        { "branch", "branch", false, false },
        { "no parent", nullptr, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto n =
            c.parentType != nullptr ? build ({ container ("parent", c.parentType, { gain ("a", 1.0) }) }) : build ({});
        NodeBase* node = c.parentType != nullptr ? n->getNodeWithId ("a") : n->getRootNode();
        ASSERT_NE (node, nullptr);

        if (c.parentType != nullptr)
            n->getNodeWithId ("parent")->setNodeProperty (PropertyIds::IsVertical, c.vertical);

        auto& help = node->getHelpManager();
        // The comment takes up more than its text: 300 x 40 grows to 330 x 60, the size that the
        // bounds below are worked out from.
        help.setHelpSize (300.0f, 40.0f);
        EXPECT_EQ (help.showsBelowNode(), c.below);

        // The comment's 330 x 60 go under a 200 x 100 box (which takes the comment's width), or
        // beside it; without the comment the box keeps that width.
        const auto shown = c.below ? juce::Rectangle<int> (0, 0, 330, 160) : juce::Rectangle<int> (0, 0, 530, 100);
        const auto withoutHelp =
            c.below ? juce::Rectangle<int> (0, 0, 330, 100) : juce::Rectangle<int> (0, 0, 200, 100);
        EXPECT_EQ (node->getBoundsToDisplay ({ 0, 0, 200, 100 }), shown);
        // Taking the comment away again removes 60 from the height or 330 from the width. The
        // original width of 200 cannot be recovered in the first case, as the wider comment has
        // replaced it.
        EXPECT_EQ (node->getBoundsWithoutHelp (shown), withoutHelp);
    }
}
