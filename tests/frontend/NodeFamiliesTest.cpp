// Every node family a network of the product creates, with the compiled-node family "project".

#include "frontend/FrontendHostFactory.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// Checks which node paths a network lists, once for a network obtained through a holder and once
// for one built straight from a bare tree. The holder adds nothing to its base class; the first
// test needs it to call getOrCreate. Both tests register the host's family and create a property
// registry before the network exists, and their totals differ by the single project entry.
struct Holder : public radedodade::DspNetwork::Holder
{
};

juce::ValueTree makeNode (const juce::String& id, const juce::String& path)
{
    juce::ValueTree t (radedodade::PropertyIds::Node);
    t.setProperty (radedodade::PropertyIds::ID, id, nullptr);
    t.setProperty (radedodade::PropertyIds::FactoryPath, path, nullptr);
    return t;
}

} // namespace

TEST (NodeFamilies, ANetworkOfAHolderListsEveryPathOfTheTwelveFamiliesInOrder)
{
    vezu::FrontendHostFactory::registerFamily();
    radedodade::NodePropertyRegistry::Holder registry;
    Holder holder;
    auto* network = holder.getOrCreate ("families");
    ASSERT_NE (network, nullptr);

    const auto paths = network->listAllNodePaths();
    ASSERT_EQ (paths.size(), 172);
    EXPECT_EQ (paths[0], "container.chain");
    EXPECT_EQ (paths[paths.size() - 1], "project.script_fx1");

    std::map<juce::String, int> counts;
    juce::StringArray order;

    for (auto& p : paths)
    {
        const auto family = p.upToFirstOccurrenceOf (".", false, false);
        // Only a family's first appearance is kept, so the joined string shows the order in which
        // families start: "container.chain" contributes "container" once, however many paths
        // follow.
        order.addIfNotAlreadyThere (family);
        ++counts[family];
    }

    EXPECT_EQ (order.joinIntoString (","),
               "container,core,math,envelope,routing,analyse,fx,control,dynamics,filters,jdsp,project");

    const std::map<juce::String, int> expected{ { "container", 28 }, { "core", 22 },    { "math", 25 },
                                                { "envelope", 5 },   { "routing", 14 }, { "analyse", 4 },
                                                { "fx", 6 },         { "control", 45 }, { "dynamics", 5 },
                                                { "filters", 10 },   { "jdsp", 7 },     { "project", 1 } };
    // Map equality compares keys as well as numbers, so an unexpected family fails here too. The
    // expected numbers add up to the 172 paths checked above.
    EXPECT_EQ (counts, expected);

    // The paths of the product's networks all have their entry.
    for (auto* p :
         { "container.chain", "container.oversample", "container.soft_bypass", "filters.one_pole", "filters.svf_eq",
           "core.gain", "core.peak", "core.fix_delay", "math.add", "math.tanh", "control.smoothed_parameter" })
        EXPECT_TRUE (paths.contains (p)) << p;

    // The library's one entry is a network carried as data: listed, but no node.
    auto tree = makeNode ("fx1", "project.script_fx1");
    // The node joins the network's tree before the build is tried, so the null result cannot be
    // put down to a detached tree.
    network->getValueTree().appendChild (tree, nullptr);
    EXPECT_EQ (network->buildNodeFromTree (false, tree, true), nullptr);
}

TEST (NodeFamilies, ANetworkWithoutAHolderHasNoProjectFamily)
{
    vezu::FrontendHostFactory::registerFamily();
    radedodade::NodePropertyRegistry::Holder registry;
    radedodade::DspNetwork network{ juce::ValueTree (radedodade::PropertyIds::Network) };

    const auto paths = network.listAllNodePaths();
    // The 172 paths of the held network less its one project path.
    EXPECT_EQ (paths.size(), 171);
    EXPECT_FALSE (paths.contains ("project.script_fx1"));
}
