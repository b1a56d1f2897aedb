// The network tree builder: a small network assembled step by step, compared as a whole with
// the tree it should give, and the live nodes it leaves in the network.

#include "radedodade/core/NetworkTreeBuilder.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade::testing
{
namespace
{

TEST (NetworkTreeBuilder, BuildsASmallNetworkNodeByNode)
{
    // Locals are destroyed in reverse order, so declaring this first keeps it in place until the
    // network and the builder are gone.
    ScopedTestFactories factories;
    // The network starts with a node called "gain", so the builder's first request for that name
    // already collides.
    DspNetwork::Ptr network (new DspNetwork (makeNetwork ("net", { makeNode ("gain", "core.gain") })));
    auto rootTree = network->getRootNode()->getValueTree();

    // A ValueTree is a shared handle, so everything the builder writes below the root shows up in
    // rootTree for the comparison at the end.
    NetworkTreeBuilder b (*network, rootTree);

    // Ids handed out count as taken before their nodes exist.
    const auto g1 = b.addNode (0, "core.gain", "gain");
    // Both "gain" and "gain1" are taken by now, so the same suggested name gives gain2. The calls
    // return numbers, which later calls use to address the nodes; 0 as the parent stands for the
    // root tree.
    const auto g2 = b.addNode (0, "core.gain", "gain");
    const auto chain = b.addNode (0, "container.chain", "chain");
    const auto mod = b.addNode (chain, "core.modsource", "mod");
    const auto multi = b.addNode (chain, "core.modsource", "multi");
    const auto cable = b.addNode (chain, "core.recorder", "cable");
    // The list holds what this builder handed out, in call order. The network's own "gain" is
    // missing from it although it counted as taken.
    EXPECT_EQ (b.getUsedIds().joinIntoString (","), "gain1,gain2,chain,mod,multi,cable");
    EXPECT_FALSE (b.getTree (99).isValid());

    // Gives gain2 a second parameter, at index 1, with no value yet. The switch connection below
    // refers to it by that index.
    juce::ValueTree smoothing (PropertyIds::Parameter);
    smoothing.setProperty (PropertyIds::ID, "Smoothing", nullptr);
    b.getTree (g2).getChildWithName (PropertyIds::Parameters).appendChild (smoothing, nullptr);

    // Two empty outputs, so that output 1 exists when the connection to it is made.
    auto outputs = b.getTree (multi).getOrCreateChildWithName (PropertyIds::SwitchTargets, nullptr);
    outputs.appendChild (juce::ValueTree (PropertyIds::SwitchTarget), nullptr);
    outputs.appendChild (juce::ValueTree (PropertyIds::SwitchTarget), nullptr);

    b.setFolded ({ chain });
    // No node has the number 99. It is skipped and the comment still reaches gain1.
    b.setComment ({ g1, 99 }, "first");
    b.setNodeColour ({ g2 }, 0xff112233);
    // One value for two names: Gain becomes 0.5 in both nodes, while Smoothing is expected at 0.0.
    // gain1 has no Smoothing and must not be given one.
    b.setParameterValues ({ g1, g2 }, { "Gain", "Smoothing" }, { 0.5 });
    b.setProperties ({ mod }, { { "Mode", "Fast" }, { "Depth", 2 } });
    // The second call replaces Mode in place and leaves Depth alone, so the expected tree has one
    // Mode entry, still ahead of Depth.
    b.setProperties ({ mod }, { { "Mode", "Slow" } });
    // The last argument is the index of the target's parameter: 0 is Gain, which also becomes
    // Automated, and -1 stands for the bypass state, stored as "Bypassed".
    EXPECT_TRUE (b.connect (mod, PropertyIds::ModulationTargets, 0, g1, 0));
    EXPECT_TRUE (b.connect (mod, PropertyIds::ModulationTargets, 0, g2, -1));
    // Output 1 is the second SwitchTarget, so only that one gets a Connections list. Parameter 1
    // of gain2 is Smoothing.
    EXPECT_TRUE (b.connect (multi, PropertyIds::SwitchTargets, 1, g2, 1));
    EXPECT_TRUE (b.setCableConnections (cable, { g1, g2 }));
    EXPECT_FALSE (b.setCableConnections (99, { g1 })) << "no source to store the cables in";
    // No node number is passed: the parameter belongs to the root, where it is expected with an
    // empty Connections list.
    b.addParameter ("Macro", ParameterRange (-1.0, 1.0, 0.5));

    const auto format = juce::XmlElement::TextFormat().withoutHeader().singleLine();
    // The comparison is textual, so the order of attributes and children counts as well as their
    // values. The colour 0xff112233 appears as the unsigned decimal 4279312947.
    const juce::String expected (
        "<Node ID=\"net\" FactoryPath=\"container.chain\" Bypassed=\"0\" Name=\"net\" NodeColour=\"0\" Comment=\"\" "
        "ShowParameters=\"1\">"
        "<Nodes>"
        "<Node ID=\"gain\" FactoryPath=\"core.gain\" Bypassed=\"0\" Name=\"gain\" NodeColour=\"0\" Comment=\"\">"
        "<Properties/><Parameters><Parameter ID=\"Gain\" Value=\"1.0\"/></Parameters></Node>"
        "<Node ID=\"gain1\" FactoryPath=\"core.gain\" Bypassed=\"0\" Name=\"gain1\" NodeColour=\"0\" Comment=\"first\">"
        "<Properties/><Parameters><Parameter ID=\"Gain\" Value=\"0.5\" Automated=\"1\"/></Parameters>"
        "</Node>"
        "<Node ID=\"gain2\" FactoryPath=\"core.gain\" Bypassed=\"0\" Name=\"gain2\" NodeColour=\"4279312947\" "
        "Comment=\"\">"
        "<Properties/><Parameters><Parameter ID=\"Gain\" Value=\"0.5\"/>"
        "<Parameter ID=\"Smoothing\" Value=\"0.0\" Automated=\"1\"/></Parameters></Node>"
        "<Node ID=\"chain\" FactoryPath=\"container.chain\" Bypassed=\"0\" Name=\"chain\" NodeColour=\"0\" "
        "Comment=\"\" Folded=\"1\">"
        "<Properties><Property ID=\"IsVertical\" Value=\"1\"/></Properties><Nodes>"
        "<Node ID=\"mod\" FactoryPath=\"core.modsource\" Bypassed=\"0\" Name=\"mod\" NodeColour=\"0\" Comment=\"\">"
        "<Properties><Property ID=\"Mode\" Value=\"Slow\"/><Property ID=\"Depth\" Value=\"2\"/>"
        "</Properties><ModulationTargets><Connection NodeId=\"gain1\" ParameterId=\"Gain\"/>"
        "<Connection NodeId=\"gain2\" ParameterId=\"Bypassed\"/></ModulationTargets></Node>"
        "<Node ID=\"multi\" FactoryPath=\"core.modsource\" Bypassed=\"0\" Name=\"multi\" NodeColour=\"0\" Comment=\"\">"
        "<Properties/><ModulationTargets/><SwitchTargets><SwitchTarget/><SwitchTarget><Connections>"
        "<Connection NodeId=\"gain2\" ParameterId=\"Smoothing\"/></Connections></SwitchTarget>"
        "</SwitchTargets></Node>"
        "<Node ID=\"cable\" FactoryPath=\"core.recorder\" Bypassed=\"0\" Name=\"cable\" NodeColour=\"0\" Comment=\"\">"
        "<Properties><Property ID=\"Connection\" Value=\"gain1;gain2\"/></Properties></Node></Nodes>"
        "<Parameters/></Node></Nodes><Properties><Property ID=\"IsVertical\" Value=\"1\"/></Properties>"
        "<Parameters>"
        "<Parameter MinValue=\"-1.0\" MaxValue=\"1.0\" StepSize=\"0.5\" SkewFactor=\"1.0\" ID=\"Macro\">"
        "<Connections/></Parameter></Parameters></Node>");
    EXPECT_EQ (rootTree.toXmlString (format), expected);

    // Every node is live.
    for (auto* id : { "gain1", "gain2", "chain", "mod", "multi", "cable" })
        EXPECT_NE (network->getNodeWithId (id), nullptr) << id;
}

TEST (NetworkTreeBuilder, NodesOutsideTheSignalPathLeaveTheNetworkAgain)
{
    ScopedTestFactories factories;
    DspNetwork::Ptr network (new DspNetwork (makeNetwork ("net")));
    // The builder's root is a tree of its own that is not part of the network's tree, so nodes
    // made below it are not in the signal path.
    NetworkTreeBuilder b (*network, makeNode ("detached", "container.chain"));

    const auto gain = b.addNode (0, "core.gain", "gain");
    const auto chain = b.addNode (0, "container.chain", "inner");
    // Used and unused ids are counted together, so a node that merely moved from one list to the
    // other would not pass as removed.
    const auto nodesBefore = network->getUsedNodeIds().size() + network->getUnusedNodeIds().size();

    b.createNodeIfMissing (gain);
    b.createNodeIfMissing (chain);
    EXPECT_EQ (network->getNodeWithId ("gain"), nullptr);
    EXPECT_EQ (network->getNodeWithId ("inner"), nullptr);
    EXPECT_EQ (network->getUsedNodeIds().size() + network->getUnusedNodeIds().size(), nodesBefore);

    // A list, an output or a parameter that is not there takes no record.
    EXPECT_FALSE (b.connect (gain, PropertyIds::ModulationTargets, 0, gain, -1));
    EXPECT_FALSE (b.connect (gain, PropertyIds::SwitchTargets, 3, gain, -1));
    // With the list in place, only the parameter index can still make the call fail: 7 is past the
    // end, while -1 needs no parameter.
    b.getTree (chain).getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr);
    EXPECT_FALSE (b.connect (chain, PropertyIds::ModulationTargets, 0, gain, 7));
    EXPECT_TRUE (b.connect (chain, PropertyIds::ModulationTargets, 0, gain, -1));
    // One record after two attempts shows that the refused call left nothing behind.
    EXPECT_EQ (b.getTree (chain).getChildWithName (PropertyIds::ModulationTargets).getNumChildren(), 1);
}

} // namespace
} // namespace radedodade::testing
