// Control nodes that drive each other in a ring (two, three, a node into its own input, a fader
// into its own input through its second output, a clone cable driven back from its clones): the
// network builds, prepares, takes a value and processes with everything finite, where each send
// used to call the next without end; twelve nodes that all drive each other do so too, their
// send stopped by its budget. Ordinary chains and a diamond still carry their values through
// every path, and where two paths meet at one parameter the last one's value stays.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/core/PropertyIds.h"
#include "support/radedodade/NodeTestKit.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace radedodade
{
namespace
{

struct RingLink
{
    const char* source;
    const char* target;
    const char* parameter;
    int output; // -1: the node's single output; else a "SwitchTarget" of a multi-output node
};

juce::ValueTree connectionRecord (const RingLink& link)
{
    juce::ValueTree c (PropertyIds::Connection);
    c.setProperty (PropertyIds::NodeId, link.target, nullptr);
    c.setProperty (PropertyIds::ParameterId, link.parameter, nullptr);
    return c;
}

/** A chain network of the nodes (id, path) with the links stored in their trees, as a saved
    network holds them. */
DspNetwork::Ptr buildNetwork (const std::vector<std::pair<const char*, const char*>>& nodes,
                              const std::vector<RingLink>& links, bool polyphonic = false)
{
    juce::Array<juce::ValueTree> trees;

    for (auto& [id, path] : nodes)
        trees.add (testing::makeNode (id, path));

    for (auto& link : links)
    {
        for (auto& t : trees)
        {
            if (t[PropertyIds::ID].toString() != link.source)
                continue;

            if (link.output < 0)
            {
                t.getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr)
                    .appendChild (connectionRecord (link), nullptr);
                continue;
            }

            auto switchTargets = t.getOrCreateChildWithName (PropertyIds::SwitchTargets, nullptr);

            while (switchTargets.getNumChildren() <= link.output)
                switchTargets.appendChild (juce::ValueTree (PropertyIds::SwitchTarget), nullptr);

            switchTargets.getChild (link.output)
                .getOrCreateChildWithName (PropertyIds::Connections, nullptr)
                .appendChild (connectionRecord (link), nullptr);
        }
    }

    DspNetwork::Ptr network = new DspNetwork (testing::makeNetwork ("net", trees), nullptr, polyphonic);
    network->setNumChannels (2);
    network->prepareToPlay (44100.0, 64);
    return network;
}

/** What a parameter's target last received. */
double targetValue (DspNetwork& network, const char* node, const char* parameter)
{
    auto* n = network.getNodeWithId (node);

    if (n == nullptr)
        return std::nan ("");

    auto* p = n->getParameterFromName (parameter);
    return p != nullptr ? p->getDynamicParameter()->getDisplayValue() : std::nan ("");
}

TEST (ControlRings, ARingOfControlNodesBuildsTakesAValueAndProcesses)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> nodes;
        std::vector<RingLink> links;
        const char* driven; // the node whose "Value" is set
    };

    const std::vector<Case> cases = {
        { "two pma nodes",
          { { "a", "control.pma" }, { "b", "control.pma" }, { "gain1", "core.gain" } },
          { { "a", "b", "Value", -1 }, { "b", "a", "Value", -1 }, { "b", "gain1", "Gain", -1 } },
          "a" },
        { "three pma nodes",
          { { "a", "control.pma" }, { "b", "control.pma" }, { "c", "control.pma" }, { "gain1", "core.gain" } },
          { { "a", "b", "Value", -1 },
            { "b", "c", "Value", -1 },
            { "c", "a", "Value", -1 },
            { "c", "gain1", "Gain", -1 } },
          "b" },
        { "a pma into its own input",
          { { "a", "control.pma" }, { "gain1", "core.gain" } },
          { { "a", "a", "Value", -1 }, { "a", "gain1", "Gain", -1 } },
          "a" },
        { "unscaled nodes that double each other",
          { { "a", "control.pma_unscaled" }, { "b", "control.pma_unscaled" } },
          { { "a", "b", "Value", -1 }, { "b", "a", "Multiply", -1 }, { "b", "a", "Value", -1 } },
          "a" },
        { "a fader into its own input through its second output",
          { { "fader", "control.xfader" }, { "gain1", "core.gain" } },
          { { "fader", "gain1", "Gain", 0 }, { "fader", "fader", "Value", 1 } },
          "fader" },
    };

    for (auto& c : cases)
        for (auto polyphonic : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (polyphonic ? " poly" : " mono"));
            NodePropertyRegistry::Holder registry;

            auto network = buildNetwork (c.nodes, c.links, polyphonic);
            ASSERT_EQ (network->getErrorHandler().getNumErrors(), 0);

            auto* driven = network->getNodeWithId (c.driven);
            ASSERT_NE (driven, nullptr);

            for (auto value : { 0.8, 0.25, 1.0 })
            {
                // A polyphonic node sends inside the voice being rendered.
                std::unique_ptr<PolyHandler::ScopedVoiceSetter> voice;

                if (polyphonic)
                    voice = std::make_unique<PolyHandler::ScopedVoiceSetter> (*network->getPolyHandler(), 2);

                driven->getParameterFromName ("Value")->setValueProperty (value);

                testing::ChannelBlock block (2, 64, 0.5f);
                network->process (block.d);

                for (auto& row : block.data)
                    for (auto s : row)
                        ASSERT_TRUE (std::isfinite (s));

                for (auto& link : c.links)
                    EXPECT_TRUE (std::isfinite (targetValue (*network, link.target, link.parameter)))
                        << link.target << "." << link.parameter;
            }
        }
}

TEST (ControlRings, ChainsAndDiamondsOfControlNodesCarryTheirValuesThrough)
{
    NodePropertyRegistry::Holder registry;

    // a -> b -> gain1, and a -> c, a -> d -> e with e's "Value" and "Add" from d and c.
    auto network = buildNetwork ({ { "a", "control.pma" },
                                   { "b", "control.pma" },
                                   { "c", "control.pma" },
                                   { "d", "control.pma" },
                                   { "e", "control.pma_unscaled" },
                                   { "gain1", "core.gain" } },
                                 { { "a", "b", "Value", -1 },
                                   { "b", "gain1", "Gain", -1 },
                                   { "a", "c", "Value", -1 },
                                   { "a", "d", "Value", -1 },
                                   { "d", "e", "Value", -1 },
                                   { "c", "e", "Add", -1 } });
    ASSERT_EQ (network->getErrorHandler().getNumErrors(), 0);

    auto* a = network->getNodeWithId ("a");
    a->getParameterFromName ("Multiply")->setValueProperty (0.5);
    a->getParameterFromName ("Add")->setValueProperty (0.1);
    a->getParameterFromName ("Value")->setValueProperty (0.8);

    testing::ChannelBlock block (2, 64, 0.5f);
    network->process (block.d);

    // 0.8 x 0.5 + 0.1 = 0.5 of the gain's travel, passed on by b unchanged.
    auto* gain = network->getNodeWithId ("gain1")->getParameterFromName ("Gain");
    const auto expected = readRangeFromTree (gain->getTreeData()).convertFrom0to1 (0.5, true);
    EXPECT_NEAR (targetValue (*network, "gain1", "Gain"), expected, 1.0e-4);
    EXPECT_NEAR (targetValue (*network, "b", "Value"), 0.5, 1.0e-9);

    // e is reached twice in one send of a, once through each input.
    EXPECT_NEAR (targetValue (*network, "e", "Value"), 0.5, 1.0e-9);
    EXPECT_NEAR (targetValue (*network, "e", "Add"), 0.5, 1.0e-9);
}

TEST (ControlRings, TwoPathsThatMeetAtOneParameterLeaveTheLastPathsValue)
{
    NodePropertyRegistry::Holder registry;

    // a -> b and a -> c, both into d's "Value": b halves the value, c quarters it. The send
    // reaches d through b first, then through c.
    auto network = buildNetwork (
        { { "a", "control.pma" }, { "b", "control.pma" }, { "c", "control.pma" }, { "d", "control.pma" } },
        { { "a", "b", "Value", -1 }, { "a", "c", "Value", -1 }, { "b", "d", "Value", -1 }, { "c", "d", "Value", -1 } });
    ASSERT_EQ (network->getErrorHandler().getNumErrors(), 0);

    network->getNodeWithId ("b")->getParameterFromName ("Multiply")->setValueProperty (0.5);
    network->getNodeWithId ("c")->getParameterFromName ("Multiply")->setValueProperty (0.25);

    for (auto value : { 0.8, 0.4 })
    {
        network->getNodeWithId ("a")->getParameterFromName ("Value")->setValueProperty (value);
        testing::ChannelBlock block (2, 64, 0.5f);
        network->process (block.d);

        EXPECT_NEAR (targetValue (*network, "b", "Value"), value, 1.0e-9);
        EXPECT_NEAR (targetValue (*network, "c", "Value"), value, 1.0e-9);
        EXPECT_NEAR (targetValue (*network, "d", "Value"), value * 0.25, 1.0e-9) << value;
    }
}

TEST (ControlRings, TwelvePmaNodesThatAllDriveEachOtherBuildAndCarryAValue)
{
    NodePropertyRegistry::Holder registry;

    // Every pma drives the "Value" of every other one, the last one a gain as well. Sent along
    // every path without end, the preparation alone would take 11! sends per node: the budget
    // cuts each send once.
    constexpr int numNodes = 12;
    juce::StringArray ids;

    for (int i = 0; i < numNodes; ++i)
        ids.add ("n" + juce::String (i));

    std::vector<std::pair<const char*, const char*>> nodes;
    std::vector<RingLink> links;

    for (auto& id : ids)
    {
        nodes.push_back ({ id.toRawUTF8(), "control.pma" });

        for (auto& other : ids)
            if (other != id)
                links.push_back ({ id.toRawUTF8(), other.toRawUTF8(), "Value", -1 });
    }

    nodes.push_back ({ "gain1", "core.gain" });
    links.push_back ({ ids[numNodes - 1].toRawUTF8(), "gain1", "Gain", -1 });

    auto network = buildNetwork (nodes, links);
    ASSERT_EQ (network->getErrorHandler().getNumErrors(), 0);

    const auto cutsBefore = parameter::send_scope::getNumCutSends();
    network->getNodeWithId ("n0")->getParameterFromName ("Value")->setValueProperty (0.25);
    EXPECT_EQ (parameter::send_scope::getNumCutSends(), cutsBefore + 1);

    testing::ChannelBlock block (2, 64, 0.5f);
    network->process (block.d);

    for (auto& id : ids)
        EXPECT_NEAR (targetValue (*network, id.toRawUTF8(), "Value"), 0.25, 1.0e-9) << id;

    auto* gain = network->getNodeWithId ("gain1")->getParameterFromName ("Gain");
    const auto expected = readRangeFromTree (gain->getTreeData()).convertFrom0to1 (0.25, true);
    EXPECT_NEAR (targetValue (*network, "gain1", "Gain"), expected, 1.0e-4);
}

TEST (ControlRings, ACloneCableAndTheNodesInItsClonesThatDriveItBack)
{
    NodePropertyRegistry::Holder registry;

    // The cable sends each of 16 clones a value; a pma in every clone sends it back to the
    // cable's input. Each clone's send comes back to the cable at once and stops there.
    constexpr int numClones = 16;
    auto cable = testing::makeNode ("cable", "control.clone_cable");
    cable.getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr)
        .appendChild (connectionRecord ({ "cable", "p0", "Value", -1 }), nullptr);

    auto clones = testing::makeNode ("clone", "container.clone");
    auto list = clones.getOrCreateChildWithName (PropertyIds::Nodes, nullptr);

    for (int i = 0; i < numClones; ++i)
    {
        auto chain = testing::makeNode ("c" + juce::String (i), "container.chain");
        auto pma = testing::makeNode ("p" + juce::String (i), "control.pma");
        pma.getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr)
            .appendChild (connectionRecord ({ "", "cable", "Value", -1 }), nullptr);
        chain.getOrCreateChildWithName (PropertyIds::Nodes, nullptr).appendChild (pma, nullptr);
        list.appendChild (chain, nullptr);
    }

    juce::ValueTree count (PropertyIds::Parameter);
    count.setProperty (PropertyIds::ID, "NumClones", nullptr);
    count.setProperty (PropertyIds::MaxValue, (double) numClones, nullptr);
    count.setProperty (PropertyIds::Value, (double) numClones, nullptr);
    clones.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (count, nullptr);

    DspNetwork::Ptr network = new DspNetwork (testing::makeNetwork ("net", { cable, clones }));
    network->setNumChannels (2);
    network->prepareToPlay (44100.0, 64);
    ASSERT_EQ (network->getErrorHandler().getNumErrors(), 0)
        << network->getErrorHandler().getErrorMessageForNode (nullptr);

    network->getNodeWithId ("cable")->getParameterFromName ("Value")->setValueProperty (0.5);
    testing::ChannelBlock block (2, 64, 0.5f);
    network->process (block.d);

    for (int i = 0; i < numClones; ++i)
        EXPECT_TRUE (std::isfinite (targetValue (*network, ("p" + juce::String (i)).toRawUTF8(), "Value")));
}

} // namespace
} // namespace radedodade
