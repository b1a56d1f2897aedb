/*
 * Ties a node's modulation output to the targets stored in its tree. The constructor makes sure
 * the target list exists and starts the listeners; prepare then opens the gate for
 * rebuildConnections, which builds a chain from the records and hands it to the holder. Until that
 * first prepare, a rebuild returns without touching the holder.
 */
#include "radedodade/core/ModulationSourceNode.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade
{

namespace
{

juce::ValueTree modulationTargetsOf (juce::ValueTree data, juce::UndoManager* um)
{
    auto t = data.getChildWithName (PropertyIds::ModulationTargets);

    if (!t.isValid())
    {
        // A ValueTree is a handle to shared data, so the child added here also shows up in the
        // node's own tree, even though the constructor passes a copy.
        t = juce::ValueTree (PropertyIds::ModulationTargets);
        data.appendChild (t, um);
    }

    return t;
}

} // namespace

ModulationSourceNode::ModulationSourceNode (DspNetwork* n, juce::ValueTree d)
    : WrapperNode (n, d),
      ConnectionSourceManager (n, modulationTargetsOf (d, n != nullptr ? n->getUndoManager() : nullptr))
{
    initConnectionSourceListeners();
}

ModulationSourceNode::~ModulationSourceNode()
{
    masterReference.clear();
}

juce::ValueTree ModulationSourceNode::getModulationTargetTree()
{
    return modulationTargetsOf (data, getUndoManager());
}

void ModulationSourceNode::prepare (PrepareSpecs specs)
{
    WrapperNode::prepare (specs);
    // Set before the rebuild, which would otherwise return at once on the first prepare.
    prepareCalled = true;
    rebuildConnections();
}

void ModulationSourceNode::rebuildConnections()
{
    if (!prepareCalled)
        return;

    auto* holder = getParameterHolder();

    if (holder == nullptr)
        return;

    auto chain = createChainFromConnections (this, isUsingNormalisedRange());

    try
    {
        NodeBase* firstTarget = nullptr;

        // The node of the first record goes along with the chain; without records or a network it
        // stays null.
        if (auto* network = getRootNetwork(); network != nullptr && getConnectionsTree().getNumChildren() > 0)
            firstTarget = network->getNodeWithId (getConnectionsTree().getChild (0)[PropertyIds::NodeId].toString());

        holder->setParameter (firstTarget, chain);
    }
    catch (const juce::String&)
    {
        // A target that refuses the exchange leaves the source as it was.
    }
}

juce::var ModulationSourceNode::addModulationConnection (juce::var source, Parameter* target)
{
    // Multi-output nodes keep one "SwitchTargets" child per output and answer by output index.
    if (data.getChildWithName (PropertyIds::SwitchTargets).isValid())
        return addSwitchTargetConnection (source, target);

    return addTarget (target);
}

} // namespace radedodade
