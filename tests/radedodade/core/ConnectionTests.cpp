// Connections from value trees: which target a source drives (its target itself, a plain or a
// scaling chain, a node's bypass), what happens to records that cannot be used, and how
// records follow the deletion of their target and its undo.

#include "radedodade/core/ConnectionBase.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

namespace radedodade::testing
{
namespace
{

// The parameter starts at its minimum, so a gain that nothing has driven still reads min. Several
// tests rely on this: a node with range 0 to 10 that stays at 0.0 received no value.
juce::ValueTree gainNode (const juce::String& id, double min = 0.0, double max = 1.0)
{
    auto g = makeNode (id, "core.gain");
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, "Gain", nullptr);
    p.setProperty (PropertyIds::MinValue, min, nullptr);
    p.setProperty (PropertyIds::MaxValue, max, nullptr);
    p.setProperty (PropertyIds::Value, min, nullptr);
    g.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);
    return g;
}

// The returned tree has no parent. A ValueTree can sit under one parent only, so a record needed
// in several networks has to be copied before it is added.
juce::ValueTree record (const juce::String& nodeId, const juce::String& parameterId)
{
    juce::ValueTree c (PropertyIds::Connection);
    c.setProperty (PropertyIds::NodeId, nodeId, nullptr);
    c.setProperty (PropertyIds::ParameterId, parameterId, nullptr);
    return c;
}

// Records keep their array order in the target list, so the index of a record in the array is also
// its child index in the tree.
juce::ValueTree modSource (const juce::String& id, juce::Array<juce::ValueTree> records)
{
    auto m = makeNode (id, "core.modsource");
    auto targets = m.getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr);

    // A ValueTree is a handle to shared data, so appending puts the very record that was passed in
    // into the list, not a copy of it.
    for (auto& r : records)
        targets.appendChild (r, nullptr);

    return m;
}

struct ConnectionTest : public ::testing::Test
{
    // Each call replaces the network, so a test can call this once per case. References taken from
    // gain() or mod() before a second call belong to the earlier network and must be fetched
    // again.
    void build (juce::Array<juce::ValueTree> children)
    {
        network = new DspNetwork (makeNetwork ("net", children));
        network->setNumChannels (2);
        network->prepareToPlay (48000.0, 64);
    }

    // The id must name a node of this type in the current network, since the cast result is
    // dereferenced without a check. The same holds for mod().
    StandInGain& gain (const juce::String& id) { return *dynamic_cast<StandInGain*> (network->getNodeWithId (id)); }
    StandInModSource& mod (const juce::String& id = "mod")
    {
        return *dynamic_cast<StandInModSource*> (network->getNodeWithId (id));
    }

    // Members are destroyed in reverse order, so the fixture lets go of the network before the
    // registry and the factories it was built with. Keep network as the last member.
    ScopedTestFactories factories;
    NodePropertyRegistry::Holder registry;
    DspNetwork::Ptr network;
};

TEST_F (ConnectionTest, AScalingChainMapsIntoTheTargetRangeUnlessTheTargetIsUnscaled)
{
    build ({ gainNode ("gain", 20.0, 20000.0), modSource ("mod", { record ("gain", "Gain") }) });

    // There is only one target here, yet a chain is used, because the target range 20 to 20000
    // differs from the source range 0 to 1 and the value has to be converted on the way.
    auto inner = mod().holder->getInnerTarget();
    ASSERT_NE (dynamic_cast<parameter::dynamic_chain<1>*> (inner.get()), nullptr);

    mod().send (0.5);
    // 20 + 0.5 * (20000 - 20) = 10010.
    EXPECT_EQ (gain ("gain").gain, 10010.0f);
    EXPECT_TRUE (network->getNodeWithId ("gain")->getParameterFromName ("Gain")->isAutomated());

    // Marked unscaled: the value goes through as it is, and one target is used directly.
    NodePropertyRegistry::addUnscaledParameter ("gain", "Gain");
    // The parameter is marked after the source was connected, so the network is prepared again
    // before the direct target is expected.
    network->prepareToPlay (48000.0, 64);
    mod().send (0.5);
    // 0.5 lies outside the target's own range of 20 to 20000 and still arrives unchanged, so
    // neither scaling nor limiting took place.
    EXPECT_EQ (gain ("gain").gain, 0.5f);
    EXPECT_EQ (mod().holder->getInnerTarget(),
               network->getNodeWithId ("gain")->getParameterFromName ("Gain")->getDynamicParameter());
}

TEST_F (ConnectionTest, OneTargetWithTheSourceRangeIsDrivenDirectlyAndARangeChangeRebuilds)
{
    build ({ gainNode ("gain"), modSource ("mod", { record ("gain", "Gain") }) });

    auto* p = network->getNodeWithId ("gain")->getParameterFromName ("Gain");
    EXPECT_EQ (mod().holder->getInnerTarget(), p->getDynamicParameter());

    // No prepareToPlay() follows this change: writing the range property is enough to have the
    // source's target replaced by a scaling chain. With the range now 0 to 4, the 0.25 sent below
    // arrives as 1.0.
    p->getTreeData().setProperty (PropertyIds::MaxValue, 4.0, nullptr);
    EXPECT_NE (dynamic_cast<parameter::dynamic_chain<1>*> (mod().holder->getInnerTarget().get()), nullptr);
    mod().send (0.25);
    EXPECT_EQ (gain ("gain").gain, 1.0f);

    // Within 0.001 counts as the same range.
    p->getTreeData().setProperty (PropertyIds::MaxValue, 1.0005, nullptr);
    // The maximum differs from the source's 1.0 by 0.0005, which is under the tolerance, so the
    // chain is dropped again and the parameter is driven directly.
    EXPECT_EQ (mod().holder->getInnerTarget(), p->getDynamicParameter());
}

TEST_F (ConnectionTest, OneUnusableRecordLeavesItsWholeSourceWithoutTargets)
{
    struct Case
    {
        const char* name;
        juce::ValueTree badRecord;
        // The error expected on the node "gain" itself. Only the bypass case reports one there;
        // the two lookup failures show up just in the source's own build errors, even where "gain"
        // exists and merely lacks the parameter.
        int errorCodeOnGain;
    };

    const Case cases[] = {
        { "missing node", record ("missing", "Gain"), Error::OK },
        { "missing parameter", record ("gain", "NoSuch"), Error::OK },
        { "bypass of a node that is no soft bypass", record ("gain", "Bypassed"), Error::IllegalBypassConnection },
    };

    // Appending a record gives it a parent, so each case adds a copy and leaves the tree in the
    // table unattached.
    for (const auto& c : cases)
    {
        // The bad record comes after a good one, and a second source beside it is left alone.
        build ({ gainNode ("gain"), gainNode ("other", 0.0, 10.0), gainNode ("third", 0.0, 10.0),
                 modSource ("mod", { record ("other", "Gain"), c.badRecord.createCopy() }),
                 modSource ("mod2", { record ("third", "Gain") }) });

        // The valid record for "other" is dropped together with the bad one: the source has no
        // inner target at all instead of a partial one.
        EXPECT_EQ (mod().holder->getInnerTarget(), nullptr) << c.name;
        EXPECT_EQ (mod().getBuildErrors().size(), 1) << c.name;
        mod().send (0.5);
        // With a working connection, 0.5 would have arrived as 5.0 in the range 0 to 10. The value
        // is still the initial minimum.
        EXPECT_EQ (gain ("other").gain, 0.0f) << c.name;

        mod ("mod2").send (0.5);
        EXPECT_EQ (gain ("third").gain, 5.0f) << c.name;

        auto* g = network->getNodeWithId ("gain");
        EXPECT_EQ (network->getErrorHandler().getErrorForNode (g).code, c.errorCodeOnGain) << c.name;

        if (c.errorCodeOnGain != Error::OK)
        {
            EXPECT_TRUE (network->getErrorHandler().getErrorMessageForNode (g).contains ("Can't add a bypass here"));
        }
    }
}

TEST_F (ConnectionTest, ASourceDrivesItsTargetsAgainOnceItsBadRecordsAreFixed)
{
    // Two of the three records are unusable for different reasons, so repairing one of them must
    // not bring the source back yet.
    build (
        { gainNode ("gain"), gainNode ("other", 0.0, 10.0),
          modSource ("mod", { record ("gain", "Bypassed"), record ("other", "Gain"), record ("missing", "Gain") }) });

    auto* g = network->getNodeWithId ("gain");
    EXPECT_EQ (network->getErrorHandler().getErrorForNode (g).code, Error::IllegalBypassConnection);
    EXPECT_EQ (mod().holder->getInnerTarget(), nullptr);

    // The bypass record goes: its error goes with it at the rebuild, and the missing node still
    // leaves the source without targets.
    auto targets = mod().getModulationTargetTree();
    // Removing the record is enough to trigger the rebuild; the checks below run without another
    // prepareToPlay().
    targets.removeChild (targets.getChildWithProperty (PropertyIds::NodeId, "gain"), nullptr);
    EXPECT_EQ (network->getErrorHandler().getErrorForNode (g).code, Error::OK);
    EXPECT_EQ (mod().holder->getInnerTarget(), nullptr);

    // A node that appears later is picked up by the next rebuild.
    auto late = gainNode ("missing", 0.0, 2.0);
    // The tree is added to the network first and the node is then built from the same handle, so
    // the node works on the data inside the network, not on a detached copy.
    network->getRootNode()->getValueTree().getChildWithName (PropertyIds::Nodes).appendChild (late, nullptr);
    network->buildNodeFromTree (false, late, false);
    network->prepareToPlay (48000.0, 64);
    EXPECT_TRUE (mod().getBuildErrors().isEmpty());
    mod().send (0.5);
    // Both remaining records work again, each with its own range: 0.5 becomes 1.0 in 0 to 2, and
    // 5.0 in 0 to 10.
    EXPECT_EQ (gain ("missing").gain, 1.0f);
    EXPECT_EQ (gain ("other").gain, 5.0f);
}

TEST_F (ConnectionTest, TheThirtyThirdTargetIsRefusedWithAnErrorOnTheSource)
{
    juce::Array<juce::ValueTree> children, records;

    // The targets are g0 to g32, so g31 is the last one that fits and g32 is the one too many.
    for (int i = 0; i < 33; ++i)
    {
        children.add (gainNode ("g" + juce::String (i), 0.0, 2.0));
        records.add (record ("g" + juce::String (i), "Gain"));
    }

    children.add (modSource ("mod", records));
    build (children);

    // The template argument does not count targets: the same type holds a single target in the
    // tests above and 32 here.
    auto* chain = dynamic_cast<parameter::dynamic_chain<1>*> (mod().holder->getInnerTarget().get());
    ASSERT_NE (chain, nullptr);
    EXPECT_EQ (chain->getNumTargets(), 32);
    // Unlike an unusable record, one target too many does not disable the source. The first 32
    // stay connected, and the error is put on the source, not on the refused target.
    EXPECT_NE (network->getErrorHandler().getErrorForNode (&mod()).code, Error::OK);
    EXPECT_TRUE (network->getErrorHandler().getErrorMessageForNode (&mod()).contains ("32"));

    mod().send (1.0);
    EXPECT_EQ (gain ("g31").gain, 2.0f);
    // g32 keeps its initial minimum, while g31 got 1.0 scaled to 2.0.
    EXPECT_EQ (gain ("g32").gain, 0.0f);

    // With one target less the error goes.
    mod().getModulationTargetTree().removeChild (32, nullptr);
    EXPECT_EQ (network->getErrorHandler().getErrorForNode (&mod()).code, Error::OK);
}

TEST_F (ConnectionTest, AContainerParameterSwitchesASoftBypassWithoutTouchingItsProperty)
{
    // The network is assembled by hand instead of through build(), because the macro parameter
    // belongs to the root node's tree and has to be there before the network is constructed from
    // it.
    auto net = makeNetwork ("net", { makeNode ("sb", "container.soft_bypass") });
    juce::ValueTree macro (PropertyIds::Parameter);
    macro.setProperty (PropertyIds::ID, "UltraLow", nullptr);
    macro.setProperty (PropertyIds::MinValue, 0.0, nullptr);
    macro.setProperty (PropertyIds::MaxValue, 1.0, nullptr);
    macro.setProperty (PropertyIds::Value, 1.0, nullptr);
    macro.getOrCreateChildWithName (PropertyIds::Connections, nullptr).appendChild (record ("sb", "Bypassed"), nullptr);
    net.getChild (0).getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (macro, nullptr);

    network = new DspNetwork (net);
    auto* sb = network->getNodeWithId ("sb");
    auto* p = network->getRootNode()->getParameterFromName ("UltraLow");
    ASSERT_NE (p, nullptr);

    // The value acts as an "on" switch: 0.5 and above leaves the node active, anything below
    // bypasses it, so 0.4 gives true. The first entry names std::pair to fix the list's element
    // type; the braced ones after it convert to that.
    for (auto [value, bypassed] : { std::pair{ 0.5, false }, { 1.0, false }, { 0.4, true }, { 0.75, false } })
    {
        p->setValueProperty (value);
        EXPECT_EQ (sb->isBypassed(), bypassed) << value;
        // The bypass state lives in the node only. Its tree must still read false (or have no such
        // property) even while isBypassed() returns true.
        EXPECT_FALSE ((bool) sb->getValueTree()[PropertyIds::Bypassed]);
    }
}

TEST_F (ConnectionTest, MovingTheTargetKeepsItsRecordWhileDeletingRemovesItUntilUndo)
{
    build ({ gainNode ("gain", 0.0, 10.0), modSource ("mod", { record ("gain", "Gain") }) });
    network->setEnableUndoManager (true);
    auto* um = network->getUndoManager();
    auto nodes = network->getRootNode()->getValueTree().getChildWithName (PropertyIds::Nodes);
    auto gainTree = nodes.getChildWithProperty (PropertyIds::ID, "gain");
    // This handle refers to the live target list, so the child counts below follow each change
    // without fetching it again.
    auto targets = mod().getModulationTargetTree();

    // A move takes the tree out and puts it back: the record stays.
    {
        // The guard has to outlive both tree operations, which is why they share a block with it.
        // Without it the removal would look like a deletion and take the record away. The null
        // undo manager keeps the move out of the undo history.
        NodeBase::ScopedMoveGuard move (*network->getNodeWithId ("gain"));
        nodes.removeChild (gainTree, nullptr);
        nodes.appendChild (gainTree, nullptr);
    }

    EXPECT_EQ (targets.getNumChildren(), 1);

    // Starts a separate transaction, so that the single undo() further down takes back the
    // deletion and nothing before it.
    um->beginNewTransaction();
    nodes.removeChild (gainTree, um);
    EXPECT_EQ (targets.getNumChildren(), 0);
    EXPECT_EQ (mod().holder->getInnerTarget(), nullptr);
    // The handle keeps the removed node's tree alive, so its parameter can still be checked: the
    // first child is the parameter list, and its first child is "Gain". The automated flag must be
    // cleared even though the node has left the network.
    EXPECT_FALSE ((bool) gainTree.getChild (0).getChild (0)[PropertyIds::Automated]);

    um->beginNewTransaction();
    um->undo();
    // One undo() brings back both the node and the record, so the record's removal has to be part
    // of the same transaction as the node's. The list is asserted first because the following
    // checks need the connection.
    ASSERT_EQ (targets.getNumChildren(), 1);
    mod().send (0.5);
    EXPECT_EQ (gain ("gain").gain, 5.0f);
    EXPECT_TRUE ((bool) gainTree.getChild (0).getChild (0)[PropertyIds::Automated]);
}

TEST_F (ConnectionTest, ConnectionObjectsShareTheirRecordAndDisconnect)
{
    build ({ gainNode ("gain", 0.0, 10.0), modSource ("mod", {}) });
    auto* target = network->getNodeWithId ("gain")->getParameterFromName ("Gain");

    // Connecting the same target twice yields two separate objects but adds only one record to the
    // tree, so the target is not driven twice.
    auto first = mod().addModulationConnection ({}, target);
    auto second = mod().addModulationConnection ({}, target);
    EXPECT_EQ (mod().getModulationTargetTree().getNumChildren(), 1);
    EXPECT_NE (first.getObject(), second.getObject());
    EXPECT_TRUE (mod().hasConnectionTo (target));

    // This is a plain pointer into the object that the variable "first" keeps alive, so it stays
    // usable after the disconnect.
    auto* c = dynamic_cast<ConnectionBase*> (first.getObject());
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c->getTarget(), target);
    EXPECT_EQ (c->getSourceNode (false), &mod());
    EXPECT_EQ (c->getContainer(), network->getRootNode());
    EXPECT_TRUE (c->isConnected());

    mod().send (0.3);
    EXPECT_FLOAT_EQ (gain ("gain").gain, 3.0f);

    // The script method: the source node while connected, undefined (not void) once removed.
    const auto sourceNodeOf = [&c] (bool signalSource)
    {
        int slot = -1, numArgs = -1;
        // EXPECT is used here because ASSERT macros return without a value, which does not compile
        // in a lambda that returns something.
        EXPECT_TRUE (c->findFunction ("getSourceNode", slot, numArgs));
        const juce::var arg (signalSource);
        return c->callFunction (slot, &arg, 1);
    };
    EXPECT_EQ (dynamic_cast<NodeBase*> (sourceNodeOf (false).getObject()), &mod());

    c->disconnect();
    EXPECT_FALSE (c->isConnected());
    // The second object still exists at this point, but it shares the removed record, so the
    // target counts as no longer automated.
    EXPECT_FALSE (target->isAutomated());
    mod().send (0.9);
    // Disconnecting leaves the target at its last value. A live connection would have moved it to
    // 9.0.
    EXPECT_FLOAT_EQ (gain ("gain").gain, 3.0f);

    for (bool signalSource : { false, true })
    {
        EXPECT_TRUE (sourceNodeOf (signalSource).isUndefined()) << signalSource;
        EXPECT_FALSE (sourceNodeOf (signalSource).isVoid()) << signalSource;
    }
}

TEST_F (ConnectionTest, AControlNodesSignalSourceIsTheModulationSourceAtTheStartOfItsChain)
{
    const auto pma = [] (const juce::String& id, juce::Array<juce::ValueTree> records)
    {
        auto t = makeNode (id, "control.pma");
        auto targets = t.getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr);

        for (auto& r : records)
            targets.appendChild (r, nullptr);

        return t;
    };

    // mod -> first -> second -> gain; "idle" drives the gain too but nothing drives it.
    build ({ gainNode ("gain", 0.0, 10.0), modSource ("mod", { record ("first", "Value") }),
             pma ("first", { record ("second", "Value") }), pma ("second", { record ("gain", "Gain") }),
             pma ("idle", { record ("gain", "Gain") }) });

    auto* target = network->getNodeWithId ("gain")->getParameterFromName ("Gain");

    struct Case
    {
        const char* source;
        // The node expected at the start of the chain. For "second" the search goes back over
        // "first" to "mod"; for "mod" it ends at the source itself.
        const char* signalSource; // nullptr: none
    };

    for (auto [sourceId, signalId] :
         { Case{ "mod", "mod" }, Case{ "first", "mod" }, Case{ "second", "mod" }, Case{ "idle", nullptr } })
    {
        auto* source = dynamic_cast<ModulationSourceNode*> (network->getNodeWithId (sourceId));
        ASSERT_NE (source, nullptr) << sourceId;
        auto* expected = signalId != nullptr ? network->getNodeWithId (signalId) : nullptr;
        EXPECT_EQ (ConnectionBase::findSignalSource (source), expected) << sourceId;

        // "mod" and "first" reach the gain only through other nodes and have no record for it, so
        // just "second" and "idle" go on to the connection checks.
        if (!source->hasConnectionTo (target))
            continue;

        auto object = source->addModulationConnection ({}, target);
        auto* c = dynamic_cast<ConnectionBase*> (object.getObject());
        ASSERT_NE (c, nullptr) << sourceId;
        // The argument selects between the node that holds the record and the start of the chain:
        // for "second", false gives "second" and true gives "mod".
        EXPECT_EQ (c->getSourceNode (false), source) << sourceId;
        EXPECT_EQ (c->getSourceNode (true), expected) << sourceId;
        // No signal source, no enclosing container to take an update rate from.
        EXPECT_EQ (c->getContainer(), expected != nullptr ? network->getRootNode() : nullptr) << sourceId;
    }
}

// Needs no network: the type is worked out from the record's parameter id and the trees above it,
// so a null network and bare trees will do.
TEST (ConnectionType, ComesFromTheTargetAndTheTreeTheRecordSitsIn)
{
    using Type = ConnectionBase::Type;

    // The outermost tree is returned with the record because a child does not keep its parent
    // alive. If only the record came back, its surroundings would be gone and the type would be
    // Unknown.
    const auto placed = [] (const juce::String& parameterId, juce::Array<juce::Identifier> path)
    {
        // path: from the outermost tree down to the list the record sits in.
        juce::ValueTree outer (path.getFirst()), list = outer;

        // path[0] is already the outer tree, so the loop starts at 1. Reassigning list moves the
        // handle one level down and leaves the tree built so far intact.
        for (int i = 1; i < path.size(); ++i)
        {
            juce::ValueTree child (path[i]);
            list.appendChild (child, nullptr);
            list = child;
        }

        auto r = record ("gain", parameterId);
        list.appendChild (r, nullptr);
        return std::make_pair (outer, r);
    };

    struct Case
    {
        const char* parameterId;
        juce::Array<juce::Identifier> path;
        Type expected;
    };

    // The "Bypassed" parameter id decides before the position does, so it gives Bypass in either
    // list. Otherwise the list and its parent count together: Connections means a macro under a
    // Parameter, a multi output under a SwitchTarget, and nothing known directly under a Node.
    const Case cases[] = {
        { "Gain", { PropertyIds::Node, PropertyIds::ModulationTargets }, Type::Modulation },
        { "Gain", { PropertyIds::Parameter, PropertyIds::Connections }, Type::MacroParameter },
        { "Gain",
          { PropertyIds::SwitchTargets, PropertyIds::SwitchTarget, PropertyIds::Connections },
          Type::MultiOutput },
        { "Bypassed", { PropertyIds::Node, PropertyIds::ModulationTargets }, Type::Bypass },
        { "Bypassed", { PropertyIds::Parameter, PropertyIds::Connections }, Type::Bypass },
        { "Gain", { PropertyIds::Node, PropertyIds::Connections }, Type::Unknown },
    };

    for (const auto& c : cases)
    {
        auto [outer, r] = placed (c.parameterId, c.path);
        // The var takes a reference to the new object and releases it at the end of each pass.
        juce::var object (new ConnectionBase (nullptr, r));
        auto* connection = dynamic_cast<ConnectionBase*> (object.getObject());
        const auto where = juce::String (c.parameterId) + " under " + c.path.getLast().toString();
        EXPECT_EQ (connection->getConnectionType(), c.expected) << where;

        int slot = -1, numArgs = -1;
        ASSERT_TRUE (connection->findFunction ("getConnectionType", slot, numArgs));
        // Scripts get the type as a plain number, which has to match the enum value.
        EXPECT_EQ ((int) connection->callFunction (slot, nullptr, 0), (int) c.expected) << where;
    }

    // A record taken out of its list has no source any more.
    EXPECT_EQ (ConnectionBase (nullptr, record ("gain", "Gain")).getConnectionType(), Type::Unknown);
}

} // namespace
} // namespace radedodade::testing
