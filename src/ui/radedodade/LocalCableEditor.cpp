/*
 * Lets the user pick, create and look up the id that links local cable nodes, and replaces a
 * direct connection with cable nodes sharing such an id. The editor's timer fills the selector
 * once the component sits inside a node component, then refreshes it at intervals; the id in the
 * selector decides which of the two buttons is shown. Button clicks are posted and run later on
 * the editor. The static functions work without an editor: createFromConnection reads what it
 * needs from the network's value tree, asks for a name, and then edits the tree through the undo
 * manager.
 */
#include "ui/radedodade/LocalCableEditor.h"

#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/ModulationSourceNode.h"
#include "radedodade/core/ParameterRange.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/updaters/SafeLambda.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/NodeComponent.h"

namespace radedodade::routing
{

namespace
{

enum class CableConnectionKind
{
    None = -1,
    ParameterConnection,
    ModulationTarget,
    SwitchTargetConnection
};

// The owner sits two levels above the connection: in Parameter > Connections > Connection the
// grandparent is the Parameter. A connection already removed from its list has no grandparent and
// gives None, so this must be called before the tree is edited.
CableConnectionKind getCableConnectionKind (const juce::ValueTree& connection)
{
    const auto type = connection.getParent().getParent().getType();

    if (type == PropertyIds::Parameter)
        return CableConnectionKind::ParameterConnection;

    if (type == PropertyIds::Node)
        return CableConnectionKind::ModulationTarget;

    if (type == PropertyIds::SwitchTarget)
        return CableConnectionKind::SwitchTargetConnection;

    return CableConnectionKind::None;
}

// The search starts at the parent, so the tree passed in is not itself a candidate, and the
// nearest match wins: for a node nested in a container, the inner Node is returned. The result is
// invalid when no ancestor matches.
juce::ValueTree findCableAncestor (juce::ValueTree t, const juce::Identifier& type)
{
    for (t = t.getParent(); t.isValid(); t = t.getParent())
        if (t.hasType (type))
            return t;

    return {};
}

// Searches depth first for a Parameter whose own ID matches and whose node, two levels up, has the
// node id. The result refers to the live network tree and not to a copy, so its parents can be
// used to find the target node and its list.
juce::ValueTree findCableTargetParameter (const juce::ValueTree& networkTree, const juce::String& nodeId,
                                          const juce::String& parameterId)
{
    if (networkTree.hasType (PropertyIds::Parameter) && networkTree[PropertyIds::ID].toString() == parameterId &&
        networkTree.getParent().getParent()[PropertyIds::ID].toString() == nodeId)
        return networkTree;

    for (const auto& child : networkTree)
        if (auto found = findCableTargetParameter (child, nodeId, parameterId); found.isValid())
            return found;

    return {};
}

// Builds a detached tree, which is why it takes no undo manager: the later insertion into the
// network is the step to be undone. The cable's single parameter starts as a copy of the target
// parameter's properties.
juce::ValueTree makeCableTree (const juce::String& nodeId, const juce::String& cableId, bool scaled,
                               const juce::ValueTree& targetParameter, bool keepAutomated)
{
    juce::ValueTree node (PropertyIds::Node);
    node.setProperty (PropertyIds::ID, nodeId, nullptr);
    node.setProperty (PropertyIds::FactoryPath, scaled ? "routing.local_cable" : "routing.local_cable_unscaled",
                      nullptr);

    juce::ValueTree property (PropertyIds::Property);
    property.setProperty (PropertyIds::ID, PropertyIds::LocalId.toString(), nullptr);
    property.setProperty (PropertyIds::Value, cableId, nullptr);
    node.getOrCreateChildWithName (PropertyIds::Properties, nullptr).appendChild (property, nullptr);

    // Without the target's children: a container parameter's "Connections" copied here would
    // be found by the walks over every record of the network (the bypass source of a soft
    // bypass, the ids of a rename) as records of a cable that drives nothing.
    auto parameter = targetParameter.createCopy();
    parameter.removeAllChildren (nullptr);
    parameter.setProperty (PropertyIds::ID, "Value", nullptr);

    // With a target range of 20 to 20000, a scaled cable's Value gets 0 to 1, while an unscaled
    // one keeps the copied 20 to 20000.
    if (scaled)
        writeRangeToTree (parameter, ParameterRange (0.0, 1.0), nullptr);

    // The source cable keeps the flag copied from the target, as a connection is to drive its
    // Value. The target cable's Value gets no connection, so the flag goes.
    if (!keepAutomated)
        parameter.removeProperty (PropertyIds::Automated, nullptr);

    node.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (parameter, nullptr);
    node.getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr);
    return node;
}

} // namespace

//==============================================================================
juce::String local_cable_base::editor::askWithAlertWindow (const juce::String& defaultText, const juce::String& message)
{
    return vezu::AlertHelpers::askForName (defaultText, message);
}

local_cable_base::editor::editor (local_cable_base* o, vezu::PooledUIUpdater* updater)
    : RadedodadeExtraComponent<mothernode> (o, updater), newButton ("new", this, *this),
      showButton ("debug", this, *this)
{
    newButton.setTooltip ("Create new local variable slot");
    showButton.setTooltip ("Show all connected local_cable nodes");

    addAndMakeVisible (selector);
    addAndMakeVisible (newButton);
    addAndMakeVisible (showButton);
    addAndMakeVisible (dragSource);

    // Comes last because setSize calls resized(), which lays out the children added above.
    setSize (128, 66);
}

local_cable_base::editor::~editor()
{
    // Turns weak references to this editor null before its members are destroyed.
    masterReference.clear();
}

void local_cable_base::editor::registerFactory()
{
    local_cable_base::editorFactory = [] (local_cable_base* o, vezu::PooledUIUpdater* u) -> juce::Component*
    { return new editor (o, u); };
}

// Gives nullptr until the editor has been placed inside a NodeComponent, so callers have to check
// the result.
NodeBase* local_cable_base::editor::findNode() const
{
    if (auto* nc = findParentComponentOfClass<NodeComponent>())
        return nc->getNode();

    return nullptr;
}

// Until the timer has filled the selector its text says nothing about the node, so the id comes
// from the cable object. The constructor's layout already depends on this.
juce::String local_cable_base::editor::getCurrentId() const
{
    if (selectorReady)
        return selector.getText();

    if (auto* c = dynamic_cast<local_cable_base*> (getObject()))
        return c->getLocalId();

    return {};
}

void local_cable_base::editor::refreshIds()
{
    auto* node = findNode();

    if (node == nullptr || node->getRootNetwork() == nullptr)
        return;

    const auto ids = Manager::getAllIds (node->getRootNetwork()->getValueTree());

    if (ids.size() == selector.getNumItems())
        return;

    // The text is put back after the list is replaced, without a notification, so a refresh
    // doesn't count as a choice by the user.
    const auto text = selector.getText();
    selector.clear (juce::dontSendNotification);
    selector.addItemList (ids, 1);
    selector.setText (text, juce::dontSendNotification);
}

void local_cable_base::editor::timerCallback()
{
    auto* node = findNode();

    if (node == nullptr)
        return;

    // This waits for the first tick that finds a node, since the constructor runs before the
    // editor has a parent.
    if (!selectorReady)
    {
        juce::StringArray ids;

        if (auto* network = node->getRootNetwork())
            ids = Manager::getAllIds (network->getValueTree());

        selector.initModes (ids, node);
        selector.setText (node->getNodeProperty (PropertyIds::LocalId).toString(), juce::dontSendNotification);
        selectorReady = true;
    }
    else if (++tickCounter > 10)
    {
        // Counting from 0, the ids are collected again on the 11th tick, which spares a walk over
        // the network on the ticks between.
        tickCounter = 0;
        refreshIds();
    }

    // The new button belongs on screen exactly while the id is empty. A mismatch means the id has
    // changed since the last layout, and resized() swaps the buttons.
    if (newButton.isVisible() != getCurrentId().isEmpty())
        resized();
}

void local_cable_base::editor::resized()
{
    // At the initial 128 x 66 the top row is 28 high: a 20 x 20 button at (4, 4) and the selector
    // from x = 28, 100 wide. After a gap of 10 the drag source starts at y = 38 and is 28 high.
    // Below a height of 28 the row takes everything and the drag source's height is 0.
    const auto w = getWidth(), h = getHeight();
    const auto rowHeight = juce::jmin (h, 28);
    const auto square = juce::jmin (w, rowHeight);
    const juce::Rectangle<int> buttonArea (4, 4, juce::jmax (0, square - 8), juce::jmax (0, rowHeight - 8));

    const auto hasId = getCurrentId().isNotEmpty();
    newButton.setBounds (buttonArea);
    showButton.setBounds (buttonArea);
    newButton.setVisible (!hasId);
    showButton.setVisible (hasId);

    selector.setBounds (square, 0, w - square, rowHeight);

    const auto gap = juce::jmin (h - rowHeight, 10);
    dragSource.setBounds (0, rowHeight + gap, w, h - rowHeight - gap);
}

void local_cable_base::editor::buttonClicked (juce::Button* b)
{
    // Posted: the name prompt runs a modal loop, which must not run inside the click.
    if (b == &newButton)
        vezu::SafeAsyncCall::callAsync<editor> (*this, [] (editor& e) { e.createNewId(); });
    else if (b == &showButton)
        vezu::SafeAsyncCall::callAsync<editor> (*this,
                                                [] (editor& e)
                                                {
                                                    if (auto* g = e.findParentComponentOfClass<DspNetworkGraph>())
                                                        selectAllWithId (g->getNetwork(), e.getCurrentId());
                                                });
}

void local_cable_base::editor::createNewId()
{
    // Without a prompt function the name stays empty, and nothing changes, just as with an empty
    // answer.
    const auto name =
        namePrompt ? namePrompt ("localVariableId", "Please enter the name of the local variable") : juce::String();

    if (name.isEmpty())
        return;

    if (auto* node = findNode())
        node->setNodeProperty (PropertyIds::LocalId, name);

    selector.setText (name, juce::dontSendNotification);
    resized();
}

//==============================================================================
void local_cable_base::editor::selectAllWithId (DspNetwork* network, const juce::String& id)
{
    if (network == nullptr)
        return;

    const auto nodes = Manager::collectNodesWithId (network, {}, id);
    auto& selection = network->getSelection();
    selection.deselectAll();

    for (auto& n : nodes)
    {
        // The collected references can be null, so each is checked before use.
        auto* node = n.get();

        if (node == nullptr)
            continue;

        // A cable inside a folded container would be selected out of sight.
        for (auto t = node->getValueTree(); t.isValid(); t = t.getParent())
            if (t.hasType (PropertyIds::Node) && (bool) t[PropertyIds::Folded])
                t.setProperty (PropertyIds::Folded, false, network->getUndoManager());

        network->addToSelection (node, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    }
}

juce::String local_cable_base::editor::getDefaultCableName (const juce::ValueTree& connection)
{
    const auto sourceId = findCableAncestor (connection, PropertyIds::Node)[PropertyIds::ID].toString();
    const auto grandParent = connection.getParent().getParent();

    // For example, parameter "Cutoff" of node "chain" gives "chain_Cutoff_v", a modulation output
    // of "lfo" gives "lfo_mod_v", and the second switch target of "xf" gives "xfmulti_1_v".
    // createFromConnection replaces the "_v" to name the two nodes.
    switch (getCableConnectionKind (connection))
    {
    case CableConnectionKind::ParameterConnection:
        return sourceId + "_" + grandParent[PropertyIds::ID].toString() + "_v";
    case CableConnectionKind::ModulationTarget:
        return sourceId + "_mod_v";
    case CableConnectionKind::SwitchTargetConnection:
        return sourceId + "multi_" + juce::String (grandParent.getParent().indexOf (grandParent)) + "_v";
    case CableConnectionKind::None:
        break;
    }

    return sourceId;
}

// The connection is passed by value but still refers to the network's own data, so removing it
// here changes the network. Everything up to the new transaction only reads, so an empty name or a
// target that is not found leaves the network untouched.
void local_cable_base::editor::createFromConnection (DspNetwork* network, juce::ValueTree connection,
                                                     const NamePrompt& prompt)
{
    if (network == nullptr || !connection.isValid() || !prompt)
        return;

    const auto kind = getCableConnectionKind (connection);
    auto* um = network->getUndoManager();

    // Nodes the user took out of the signal path stay in the network: nothing here needs them
    // gone (the new cables are built with ids of their own), and their loss could not be undone.
    const auto targetNodeId = connection[PropertyIds::NodeId].toString();
    const auto targetParameterId = connection[PropertyIds::ParameterId].toString();
    const auto networkTree = findCableAncestor (connection, PropertyIds::Network);
    auto sourceNode = findCableAncestor (connection, PropertyIds::Node);

    const auto name = prompt (getDefaultCableName (connection),
                              "Please enter the name of the local cable you want to create from this connection");

    if (name.isEmpty())
        return;

    const auto targetParameter = findCableTargetParameter (networkTree, targetNodeId, targetParameterId);

    if (!targetParameter.isValid())
        return;

    // Fetched while the connection is still attached; after its removal the way up to its owner is
    // lost.
    auto grandParent = connection.getParent().getParent();
    bool scaled = true;

    if (kind == CableConnectionKind::ParameterConnection)
    {
        const auto sourceRange = readRangeFromTree (grandParent);
        // The cable is unscaled only if both ranges are equal and checkIdentity() is false for the
        // source's. Two differing ranges need the 0 to 1 form between them.
        scaled = sourceRange.checkIdentity() || !(sourceRange == readRangeFromTree (targetParameter));
    }
    else if (auto* mod = dynamic_cast<ModulationSourceNode*> (network->getNodeForValueTree (sourceNode)))
    {
        scaled = mod->isUsingNormalisedRange();
    }

    // Counted before the new cables are inserted, so they can't count themselves. With 0 a source
    // cable and its connection are added too; otherwise only a target cable is.
    const auto existing = Manager::findTreesWithId (networkTree, name).size();

    if (um != nullptr)
        um->beginNewTransaction();

    auto sourceCable = makeCableTree (name.replace ("_v", "_source"), name, scaled, targetParameter, true);
    auto targetCable = makeCableTree (name.replace ("_v", "_target"), name, scaled, targetParameter, false);

    // The copy has no parent and can be appended to the target cable later, while undo puts the
    // original back in its old list.
    const auto connectionCopy = connection.createCopy();
    connection.getParent().removeChild (connection, um);

    const auto poly = network->isPolyphonic();

    if (existing == 0)
    {
        const auto first = kind == CableConnectionKind::ParameterConnection;
        // For a parameter connection the source node is the container itself, so the cable becomes
        // its first child. Otherwise it goes directly behind the source node, in the same list.
        auto list = first ? sourceNode.getOrCreateChildWithName (PropertyIds::Nodes, um) : sourceNode.getParent();
        network->buildNodeFromTree (poly, sourceCable, true);
        list.addChild (sourceCable, first ? 0 : list.indexOf (sourceNode) + 1, um);
    }

    auto targetNode = targetParameter.getParent().getParent();
    auto targetList = targetNode.getParent();
    network->buildNodeFromTree (poly, targetCable, true);
    // The index is read after the source cable went in. If that was inserted at 0 of the same
    // list, a target at 2 is now at 3; the cable takes 3 and the target moves to 4, directly
    // behind it.
    targetList.addChild (targetCable, targetList.indexOf (targetNode), um);

    if (existing == 0)
    {
        juce::ValueTree c (PropertyIds::Connection);
        // Read after buildNodeFromTree, so that the connection carries the id the cable's tree has
        // by then.
        c.setProperty (PropertyIds::NodeId, sourceCable[PropertyIds::ID], nullptr);
        c.setProperty (PropertyIds::ParameterId, "Value", nullptr);

        juce::ValueTree connections;
        const auto index = grandParent.getParent().indexOf (grandParent);

        if (kind == CableConnectionKind::ModulationTarget)
            connections = sourceNode.getOrCreateChildWithName (PropertyIds::ModulationTargets, um);
        else if (kind == CableConnectionKind::SwitchTargetConnection)
            connections = sourceNode.getChildWithName (PropertyIds::SwitchTargets)
                              .getChild (index)
                              .getOrCreateChildWithName (PropertyIds::Connections, um);
        else if (kind == CableConnectionKind::ParameterConnection)
            connections = sourceNode.getChildWithName (PropertyIds::Parameters)
                              .getChild (index)
                              .getOrCreateChildWithName (PropertyIds::Connections, um);

        if (connections.isValid())
            connections.appendChild (c, um);
    }

    // The original connection's properties, target ids included, now hang on the target cable,
    // which completes the path from the shared id to the old target.
    targetCable.getOrCreateChildWithName (PropertyIds::ModulationTargets, um).appendChild (connectionCopy, um);
}

} // namespace radedodade::routing
