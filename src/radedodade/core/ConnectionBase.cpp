/*
 * Wraps one connection record of the value tree as an object for scripts and works out what it
 * joins. The constructor looks up the source node, the target parameter, the signal source at the
 * start of the control chain and the container around both ends; the getters then return these
 * results without searching again. Static helpers sort a record by its place in the tree, find or
 * create one, and walk back through control nodes to the signal source.
 */
#include "radedodade/core/ConnectionBase.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/ModulationSourceNode.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade
{

namespace
{

ConnectionBase* self (vezu::ApiClass* o)
{
    return static_cast<ConnectionBase*> (o);
}

juce::ValueTree nearestNodeTree (juce::ValueTree t)
{
    // The search starts with t itself, so a node's own tree is returned as it is. A tree outside
    // any node gives an invalid one.
    for (; t.isValid(); t = t.getParent())
        if (t.getType() == PropertyIds::Node)
            return t;

    return {};
}

/** From a and up, the first tree that is a proper ancestor of b. */
juce::ValueTree lowestCommonAncestor (juce::ValueTree a, const juce::ValueTree& b)
{
    // isAChildOf is true at any depth but not for the tree itself, so if a and b are the same, the
    // result is its parent.
    for (; a.isValid(); a = a.getParent())
        if (b.isAChildOf (a))
            return a;

    return {};
}

} // namespace

ConnectionBase::ConnectionBase (DspNetwork* n, const juce::ValueTree& c, Type type)
    : ConstScriptingObject (n != nullptr ? n->getScriptProcessorReference() : ProcessorReference(), 0), network (n),
      connectionType (type != Type::Unknown ? type : getTypeOfRecord (c)), connection (c)
{
    using V = const juce::var&;

    addFunction0 ("getTarget", [] (vezu::ApiClass* o) -> juce::var { return juce::var (self (o)->getTarget()); });
    addFunction1 ("getSourceNode",
                  [] (vezu::ApiClass* o, V signal) -> juce::var
                  {
                      // Undefined, not void: scripts test for it to see a removed record.
                      if (!self (o)->isConnected())
                          return juce::var::undefined();

                      if (auto* node = self (o)->getSourceNode ((bool) signal))
                          return juce::var (node);

                      return juce::var::undefined();
                  });
    addFunction0 ("disconnect",
                  [] (vezu::ApiClass* o) -> juce::var
                  {
                      self (o)->disconnect();
                      return {};
                  });
    addFunction0 ("isConnected", [] (vezu::ApiClass* o) -> juce::var { return self (o)->isConnected(); });
    addFunction0 ("getConnectionType",
                  [] (vezu::ApiClass* o) -> juce::var { return (int) self (o)->getConnectionType(); });
    addFunction0 ("getUpdateRate", [] (vezu::ApiClass* o) -> juce::var { return self (o)->getUpdateRate(); });

    // Without a network the script functions exist but nothing is looked up.
    if (n == nullptr)
        return;

    sourceNode = n->getNodeForValueTree (nearestNodeTree (connection), true);

    if (auto* targetNode = n->getNodeWithId (connection[PropertyIds::NodeId].toString()))
        target = targetNode->getParameterFromName (connection[PropertyIds::ParameterId].toString());

    signalSource = findSignalSource (sourceNode.get());

    // When both ends sit in sibling nodes, their common ancestor is the list that holds them, and
    // getParent steps up to the node owning that list. If either end is missing there is no
    // container, and getUpdateRate returns 0.
    if (signalSource != nullptr && target != nullptr)
        container = n->getNodeForValueTree (
            lowestCommonAncestor (signalSource->getValueTree(), target->getTreeData()).getParent(), true);
}

ConnectionBase::~ConnectionBase() = default;

ConnectionBase::Type ConnectionBase::getTypeOfRecord (const juce::ValueTree& connection)
{
    // Tested before the place in the tree, because a bypass record would otherwise be sorted by
    // the list it lies in.
    if (connection[PropertyIds::ParameterId].toString() == PropertyIds::Bypassed.toString())
        return Type::Bypass;

    // The list around the record decides the rest. A record that has been taken out of the tree
    // has no valid parent and ends as Unknown.
    const auto list = connection.getParent();

    if (list.hasType (PropertyIds::ModulationTargets))
        return Type::Modulation;

    if (list.hasType (PropertyIds::Connections))
    {
        if (list.getParent().hasType (PropertyIds::Parameter))
            return Type::MacroParameter;

        if (list.getParent().hasType (PropertyIds::SwitchTarget))
            return Type::MultiOutput;
    }

    return Type::Unknown;
}

juce::ValueTree ConnectionBase::getOrCreateConnection (juce::ValueTree connectionsTree, const juce::String& nodeId,
                                                       const juce::String& parameterId, juce::UndoManager* um)
{
    // An existing record for the same node and parameter is returned, so asking twice adds no
    // duplicate.
    for (auto c : connectionsTree)
        if (c[PropertyIds::NodeId].toString() == nodeId && c[PropertyIds::ParameterId].toString() == parameterId)
            return c;

    juce::ValueTree c (PropertyIds::Connection);
    // The record is not in the tree yet, so its properties need no undo steps. Appending it is the
    // one undoable action, and listeners on the tree meet a finished record.
    c.setProperty (PropertyIds::NodeId, nodeId, nullptr);
    c.setProperty (PropertyIds::ParameterId, parameterId, nullptr);
    connectionsTree.appendChild (c, um);
    return c;
}

NodeBase* ConnectionBase::findSignalSource (NodeBase* node)
{
    // A control node only passes on what drives its first parameter: follow that back to the
    // modulation source at the start of the chain. Control nodes that feed each other in a ring
    // have none: the walk stops after as many steps as the network has sources.
    for (int stepsLeft = -1; node != nullptr;)
    {
        auto* cable = dynamic_cast<InterpretedCableNode*> (node);

        if (cable == nullptr)
            return node;

        auto* input = cable->getParameterFromIndex (0);
        auto* network = cable->getRootNetwork();

        // Nothing drives this control node, so the chain has no signal source.
        if (input == nullptr || !input->isAutomated() || network == nullptr)
            return nullptr;

        const auto sources = network->getListOfNodesWithType<ModulationSourceNode>();

        // -1 means not yet set. With 3 sources the walk may step back three times, and a fourth
        // attempt gives up at the test below.
        if (stepsLeft < 0)
            stepsLeft = sources.size();

        if (stepsLeft-- == 0)
            return nullptr;

        // If no source is connected to the input, node stays null and ends the outer loop.
        node = nullptr;

        for (auto& n : sources)
        {
            if (auto* source = dynamic_cast<ModulationSourceNode*> (n.get()); source != nullptr)
            {
                if (source->hasConnectionTo (input))
                {
                    node = source;
                    break;
                }
            }
        }
    }

    return nullptr;
}

Parameter* ConnectionBase::getTarget() const
{
    return target.get();
}

NodeBase* ConnectionBase::getSourceNode (bool wantSignalSource) const
{
    return wantSignalSource ? signalSource.get() : sourceNode.get();
}

NodeBase* ConnectionBase::getContainer() const
{
    return container.get();
}

void ConnectionBase::disconnect()
{
    // A record without a parent has been removed already, so a second call does nothing.
    if (auto p = connection.getParent(); p.isValid())
        p.removeChild (connection, network != nullptr ? network->getUndoManager() : nullptr);
}

int ConnectionBase::getUpdateRate() const
{
    if (auto* c = container.get())
        return c->getSampleDelay();

    return 0;
}

} // namespace radedodade
