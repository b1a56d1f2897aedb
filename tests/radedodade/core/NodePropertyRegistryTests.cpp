// The process-wide node property registry: entries, mode namespaces, unscaled parameters, its
// lifetime (also through a main controller), and node constructors of two instances filling it
// at once.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace radedodade
{
namespace
{

// Holds the registry for the length of one test. The registry's functions are static and work on
// shared data that lives as long as at least one Holder does, so the tests call them without an
// object and entries go when the fixture does.
struct NodePropertyRegistryTest : public ::testing::Test
{
    // Keeps one registry for the test; the lifetime test below runs without it.
    NodePropertyRegistry::Holder holder;
};

TEST_F (NodePropertyRegistryTest, NodesAreListedOncePerPropertyAndUnknownOnesAreFalse)
{
    NodePropertyRegistry::addNodeToProperty ("matrix", "IsRoutingNode");
    // Adding the same node again is allowed and leaves the lookup as it was.
    NodePropertyRegistry::addNodeToProperty ("matrix", "IsRoutingNode");
    NodePropertyRegistry::addNodeToProperty ("xfader", "IsRoutingNode");

    EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("matrix", "IsRoutingNode"));
    EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("xfader", "IsRoutingNode"));
    EXPECT_FALSE (NodePropertyRegistry::nodeHasProperty ("gain", "IsRoutingNode"));
    // A property nobody registered answers false, just as an unknown node does.
    EXPECT_FALSE (NodePropertyRegistry::nodeHasProperty ("matrix", "NeverRegistered"));

    NodePropertyRegistry::setModeNamespace ("xfader", "faders");
    // A second namespace for the same node replaces the first; a node without one gives an empty
    // string.
    NodePropertyRegistry::setModeNamespace ("xfader", "fader_logic");
    EXPECT_EQ (NodePropertyRegistry::getModeNamespace ("xfader"), "fader_logic");
    EXPECT_EQ (NodePropertyRegistry::getModeNamespace ("matrix"), "");
    // Storing a namespace does not make the node a member of a property with that key.
    EXPECT_FALSE (NodePropertyRegistry::nodeHasProperty ("xfader", NodePropertyRegistry::ModeNamespaces));
}

TEST_F (NodePropertyRegistryTest, UnscaledParametersAreFoundThroughTheNodesFactoryPath)
{
    NodePropertyRegistry::addUnscaledParameter ("local_cable_unscaled", "Value");

    // A parameter tree only knows its parent while the parent lives.
    juce::Array<juce::ValueTree> nodes;

    // Builds the tree shape the lookup climbs: a parameter inside Parameters inside a node. The
    // node goes into the captured array because the returned parameter does not keep its parents
    // alive.
    const auto parameterOf = [&nodes] (const juce::String& factoryPath, const juce::String& id)
    {
        juce::ValueTree node (PropertyIds::Node);
        nodes.add (node);
        node.setProperty (PropertyIds::FactoryPath, factoryPath, nullptr);
        juce::ValueTree p (PropertyIds::Parameter);
        p.setProperty (PropertyIds::ID, id, nullptr);
        node.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);
        return p;
    };

    // The registry knows the node by the part after the dot, so "routing.local_cable_unscaled"
    // finds the entry "local_cable_unscaled". The next three fail for another parameter, a path
    // without a family, and a parameter that has no node above it.
    EXPECT_TRUE (NodePropertyRegistry::hasEntryForFactoryPath (parameterOf ("routing.local_cable_unscaled", "Value")));
    EXPECT_FALSE (NodePropertyRegistry::hasEntryForFactoryPath (parameterOf ("routing.local_cable_unscaled", "Gain")));
    EXPECT_FALSE (NodePropertyRegistry::hasEntryForFactoryPath (parameterOf ("local_cable_unscaled", "Value")));
    EXPECT_FALSE (NodePropertyRegistry::hasEntryForFactoryPath (juce::ValueTree (PropertyIds::Parameter)));
}

TEST_F (NodePropertyRegistryTest, TwoInstancesBuildingNetworksAtOnceLoseNoEntry)
{
    // 4 threads with 300 nodes each give 1200 different ids. The thread number is part of the id,
    // so a missing entry can only be a lost write and not an overwritten one.
    constexpr int numThreads = 4, numNodes = 300;
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (
            [t]
            {
                for (int i = 0; i < numNodes; ++i)
                {
                    const juce::String id ("node" + juce::String (t) + "_" + juce::String (i));
                    // Three kinds of writes alternate, so the threads meet in different parts of
                    // the registry at the same time.
                    NodePropertyRegistry::addNodeToProperty (id, "IsPolyphonic");
                    NodePropertyRegistry::addUnscaledParameter (id, "Value");
                    NodePropertyRegistry::setModeNamespace (id, "logic");
                }
            });

    // Joining first means the checks below see the finished registry and do not race with a
    // writer.
    for (auto& t : threads)
        t.join();

    for (int t = 0; t < numThreads; ++t)
        for (int i = 0; i < numNodes; ++i)
            ASSERT_TRUE (NodePropertyRegistry::nodeHasProperty ("node" + juce::String (t) + "_" + juce::String (i),
                                                                "IsPolyphonic"));
}

// Uses TEST instead of the fixture, whose own holder would keep the registry alive past the inner
// block.
TEST (NodePropertyRegistryLifetimeTest, TheRegistryGoesWithItsLastHolder)
{
    {
        NodePropertyRegistry::Holder holder;
        NodePropertyRegistry::addNodeToProperty ("temporary", "IsControlNode");
        EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("temporary", "IsControlNode"));
    }

    // Without any holder the lookup still answers, with false, instead of needing a registry to
    // exist.
    EXPECT_FALSE (NodePropertyRegistry::nodeHasProperty ("temporary", "IsControlNode"));
}

TEST (NodePropertyRegistryLifetimeTest, AMainControllerKeepsTheRegistryFromItsStartToItsEnd)
{
    // The least a network needs to find its main controller. It stores a reference, so the
    // controller has to outlive it, as the order of the declarations below ensures.
    struct ControllerHolder final : public DspNetwork::Holder
    {
        explicit ControllerHolder (vezu::MainController& c) : mc (c) {}
        vezu::MainController* getHolderMainController() override { return &mc; }
        vezu::MainController& mc;
    };

    for (const bool buildsANetwork : { false, true })
    {
        {
            vezu::test::BareModuleHost mc;
            ControllerHolder holder (*mc.controller());

            // The network is the whole body of the if, so it is destroyed at the end of this
            // statement. It is gone when the entry is added, and what keeps the entry has to be
            // the controller.
            if (buildsANetwork)
                DspNetwork network (juce::ValueTree (PropertyIds::Network), &holder);

            NodePropertyRegistry::addNodeToProperty ("kept", "IsControlNode");
            EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("kept", "IsControlNode"))
                << "the main controller keeps it, with a network (gone) or without: " << buildsANetwork;
        }

        // Checked after the host is destroyed. It also means the second pass starts without an
        // entry left over from the first.
        EXPECT_FALSE (NodePropertyRegistry::nodeHasProperty ("kept", "IsControlNode")) << buildsANetwork;
    }
}

} // namespace
} // namespace radedodade
