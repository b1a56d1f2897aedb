// The runtime-target hook of interpreted nodes: node types listed as runtime targets connect to
// the module that holds their network when they are created, and disconnect when they go.

#include "processors/core/Processor.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "support/ModuleHostFixtures.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

// Kept outside the node objects because the disconnect is checked after the node is gone, when its
// object can no longer be asked.
struct Offered
{
    int connects = 0, disconnects = 0;
    int lastHash = 0;
};

Offered offered;

/** The one runtime target the host offers. */
struct OfferedSource final : public vezu::runtime_target::source_base
{
    int getRuntimeHash() const override { return 101; }
    int getType() const override { return 2; }
};

OfferedSource offeredSource;

/** A module holding networks that offers one runtime target. */
struct HostModule : public vezu::Processor, public DspNetwork::Holder
{
    explicit HostModule (vezu::ModuleHost* mc) : vezu::Processor (mc, "host", 1) {}

    juce::Identifier getType() const override { return "HostModule"; }
    juce::String getDescription() const override { return "host"; }
    float getAttribute (int) const override { return 0.0f; }
    vezu::Processor* getChildProcessor (int) override { return nullptr; }
    const vezu::Processor* getChildProcessor (int) const override { return nullptr; }
    int getNumChildProcessors() const override { return 0; }
    void applyAttribute (int, float) override {}

    // The flag picks which counter goes up, and the callback then runs before this returns, with a
    // connection made from the offered source. Host calls and node calls are counted apart, so a
    // host that was never asked can be told from a node that was not reached.
    void connectRuntimeTargets (const vezu::RuntimeTargetCallback& callback, bool connect) override
    {
        ++(connect ? numConnectCalls : numDisconnectCalls);
        callback (connect, offeredSource.createConnection());
    }

    int numConnectCalls = 0, numDisconnectCalls = 0;
};

// `Listed` changes the type id and nothing else. Both instantiations have the connect hook, so a
// difference between them comes from the registry entry and not from the hook being there.
template <bool Listed> struct RuntimeNode
{
    static juce::Identifier getNodeTypeId() { return Listed ? "runtime_listed" : "runtime_unlisted"; }
    void process (ProcessDataDyn&) {}

    void connectToRuntimeTarget (bool add, const vezu::runtime_target::connection& c)
    {
        ++(add ? offered.connects : offered.disconnects);
        offered.lastHash = c.getHash();
    }
};

TEST (InterpretedNodeRuntimeTargets, OnlyListedTypesConnectOnceAtCreationAndDisconnectWhenTheyGo)
{
    NodePropertyRegistry::Holder registry;
    // Entered before a node is created, since the connection is expected to exist by the time
    // create returns. The registry takes the bare type id, without the "core." prefix that the
    // tree paths carry.
    NodePropertyRegistry::addNodeToProperty ("runtime_listed", PropertyIds::IsFixRuntimeTarget);

    vezu::test::BareModuleHost mc;
    HostModule host (mc.host());
    auto* network = host.getOrCreate ("net");
    ASSERT_NE (network, nullptr);
    // The tally has static lifetime, so counts from an earlier run would otherwise carry over.
    offered = {};

    {
        auto tree = testing::makeNodeTree ("unlisted", "core.runtime_unlisted");
        network->getValueTree().appendChild (tree, nullptr);
        NodeBase::Ptr node = InterpretedNode::create<RuntimeNode<false>> (network, tree);
        EXPECT_EQ (dynamic_cast<InterpretedNode&> (*node).runtimeTargetHost, nullptr);
    }

    // Checked after the scope has closed, so it covers the unlisted node's creation and its
    // release.
    EXPECT_EQ (host.numConnectCalls + host.numDisconnectCalls, 0);

    {
        auto tree = testing::makeNodeTree ("listed", "core.runtime_listed");
        network->getValueTree().appendChild (tree, nullptr);
        NodeBase::Ptr node = InterpretedModNode::create<RuntimeNode<true>> (network, tree);

        EXPECT_EQ (dynamic_cast<InterpretedModNode&> (*node).runtimeTargetHost, &host);
        EXPECT_EQ (host.numConnectCalls, 1);
        EXPECT_EQ (offered.connects, 1);
        EXPECT_EQ (offered.lastHash, 101);
        EXPECT_EQ (offered.disconnects, 0);
    }

    // The node's tree is still a child of the network at this point, so the disconnect follows
    // from releasing the node, not from removing its tree.
    EXPECT_EQ (host.numDisconnectCalls, 1);
    EXPECT_EQ (offered.disconnects, 1);
}

} // namespace
} // namespace radedodade
