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

struct Offered
{
    int connects = 0, disconnects = 0;
    juce::String lastId;
};

Offered offered;

/** A module holding networks that offers one runtime target, "cable1". */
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

    void connectRuntimeTargets (const vezu::RuntimeTargetCallback& callback, bool connect) override
    {
        ++(connect ? numConnectCalls : numDisconnectCalls);
        callback (connect, { 1, "cable1", nullptr });
    }

    int numConnectCalls = 0, numDisconnectCalls = 0;
};

template <bool Listed> struct RuntimeNode
{
    static juce::Identifier getNodeTypeId() { return Listed ? "runtime_listed" : "runtime_unlisted"; }
    void process (ProcessDataDyn&) {}

    void connectToRuntimeTarget (bool add, const vezu::RuntimeTargetConnection& c)
    {
        ++(add ? offered.connects : offered.disconnects);
        offered.lastId = c.id;
    }
};

TEST (InterpretedNodeRuntimeTargets, OnlyListedTypesConnectOnceAtCreationAndDisconnectWhenTheyGo)
{
    NodePropertyRegistry::Holder registry;
    NodePropertyRegistry::addNodeToProperty ("runtime_listed", PropertyIds::IsFixRuntimeTarget);

    vezu::test::BareModuleHost mc;
    HostModule host (mc.host());
    auto* network = host.getOrCreate ("net");
    ASSERT_NE (network, nullptr);
    offered = {};

    {
        auto tree = testing::makeNodeTree ("unlisted", "core.runtime_unlisted");
        network->getValueTree().appendChild (tree, nullptr);
        NodeBase::Ptr node = InterpretedNode::create<RuntimeNode<false>> (network, tree);
        EXPECT_EQ (dynamic_cast<InterpretedNode&> (*node).runtimeTargetHost, nullptr);
    }

    EXPECT_EQ (host.numConnectCalls + host.numDisconnectCalls, 0);

    {
        auto tree = testing::makeNodeTree ("listed", "core.runtime_listed");
        network->getValueTree().appendChild (tree, nullptr);
        NodeBase::Ptr node = InterpretedModNode::create<RuntimeNode<true>> (network, tree);

        EXPECT_EQ (dynamic_cast<InterpretedModNode&> (*node).runtimeTargetHost, &host);
        EXPECT_EQ (host.numConnectCalls, 1);
        EXPECT_EQ (offered.connects, 1);
        EXPECT_EQ (offered.lastId, "cable1");
        EXPECT_EQ (offered.disconnects, 0);
    }

    EXPECT_EQ (host.numDisconnectCalls, 1);
    EXPECT_EQ (offered.disconnects, 1);
}

} // namespace
} // namespace radedodade
