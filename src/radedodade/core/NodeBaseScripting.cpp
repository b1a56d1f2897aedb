// The node script methods that change the network's trees: moving a node, creating container
// parameters, bypass connections, data slots, and the child list scripts walk.

#include "radedodade/core/DragDescription.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/ModulationSourceNode.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/ParameterRange.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade
{

void NodeBase::setParentFromScript (const juce::var& parentNode, int indexInParent)
{
    // Listeners see the removal and the insertion as one move: parameters and records stay.
    const ScopedMoveGuard guard (*this);

    auto* network = getRootNetwork();
    auto* um = getUndoManager();
    NodeContainer* container = nullptr;

    if (network != nullptr)
    {
        // A script may pass the network itself as the parent, which stands for its root node. A
        // key that leads to no node, or to one that is not a container, leaves the pointer null.
        const auto key = parentNode.getObject() == network ? juce::var (network->getRootNode()) : parentNode;
        container = dynamic_cast<NodeContainer*> (network->get (key).getObject());
    }

    const auto notFound = "parent node " + parentNode.toString() + " not found.";

    // A tree cannot hold itself: the node stays where it is.
    if (container != nullptr)
    {
        const auto containerTree = container->asNode()->getValueTree();

        // The first test catches the node named as its own parent, the second a container at any
        // depth below it.
        if (containerTree == data || containerTree.isAChildOf (data))
            throw notFound;
    }

    // A tree can have only one parent, so the old link goes before the new one is made. The index
    // therefore counts positions after the removal: moving A to index 1 within A, B, C gives B, A,
    // C.
    if (auto parentTree = data.getParent(); parentTree.isValid())
        parentTree.removeChild (data, um);

    if (container == nullptr)
        throw notFound;

    container->getNodeTree().addChild (data, indexInParent, um);
}

// Looks up the key first, so asking again for a parameter that exists returns it and adds nothing.
// Otherwise a complete parameter tree is built and appended, and the parameter made from it is
// returned.
Parameter* NodeBase::getOrCreateParameter (const juce::var& description)
{
    if (auto* p = getParameterForScriptKey (description))
        return p;

    if (dynamic_cast<NodeContainer*> (this) == nullptr)
        throw juce::String ("Can't create parameter for non-container node");

    auto* o = description.getDynamicObject();
    const auto id = o != nullptr ? o->getProperty (PropertyIds::ID).toString() : juce::String();

    // The properties are set without the undo manager while the tree is detached. Only the append
    // below is recorded, so a single undo takes the whole parameter away.
    juce::ValueTree tree (PropertyIds::Parameter);
    tree.setProperty (PropertyIds::ID, id, nullptr);

    const auto range = getRangeFromObject (description, detectRangeIdSet (description));
    writeRangeToTree (tree, range, nullptr, RangeIdSet::RadedodadeIds);

    static const juce::Identifier mode ("mode");

    if (o != nullptr && o->hasProperty (mode))
        tree.setProperty (PropertyIds::TextToValueConverter, o->getProperty (mode), nullptr);

    tree.setProperty (PropertyIds::ExternalModulation, "Disabled", nullptr);

    const auto d = getDefaultValueFromObject (description);
    // Without a given default the value is zero, moved into the range: 20 to 20000 starts at 20,
    // -1 to 1 starts at 0.
    const auto value = d.found ? d.value : juce::jlimit (range.range.start, range.range.end, 0.0);
    tree.setProperty (PropertyIds::DefaultValue, value, nullptr);
    tree.setProperty (PropertyIds::Value, value, nullptr);

    // The tree must be finished by now. A container that listens to its parameter tree does so
    // synchronously and builds the MacroParameter during this call, which is why the lookup by
    // name below can find it.
    if (auto parameters = data.getChildWithName (PropertyIds::Parameters); parameters.isValid())
        parameters.appendChild (tree, getUndoManager());

    return getParameterFromName (id);
}

// Tries the description as a bypass source tree first, then as a modulation source; when it is
// neither, the call disconnects. Connecting adds a record to the source's tree, naming this node
// and its bypass as the target.
void NodeBase::connectToBypass (const juce::var& description)
{
    auto* network = getRootNetwork();

    if (network == nullptr)
        return;

    auto* um = getUndoManager();
    const auto id = getId();

    const auto makeRecord = [&id]
    {
        juce::ValueTree c (PropertyIds::Connection);
        c.setProperty (PropertyIds::NodeId, id, nullptr);
        c.setProperty (PropertyIds::ParameterId, PropertyIds::Bypassed.toString(), nullptr);
        return c;
    };

    // Each connect appends a record, whatever is there already.
    if (auto target = getBypassSourceTreeFromDescription (this, description); target.isValid())
    {
        // A target without a connection list gets no record, yet the call still ends here and does
        // not fall through to disconnecting.
        if (auto connections = target.getChildWithName (PropertyIds::Connections); connections.isValid())
            connections.appendChild (makeRecord(), um);

        return;
    }

    if (auto* source = getModulationSourceFromDescription (this, description))
    {
        source->getModulationTargetTree().appendChild (makeRecord(), um);
        return;
    }

    // Nothing to connect: the record that feeds this node's bypass goes.
    const auto source = getDynamicBypassSource (true);
    // Stays invalid when the source text leads nowhere; the loop at the end then has nothing to
    // visit.
    juce::ValueTree records;

    if (source.contains ("."))
    {
        // For "osc.Gain" the node is "osc" and the parameter "Gain"; both are split at the first
        // dot.
        if (auto* n = network->getNodeWithId (source.upToFirstOccurrenceOf (".", false, false)))
            if (auto* p = n->getParameterFromName (source.fromFirstOccurrenceOf (".", false, false)))
                records = p->getTreeData().getChildWithName (PropertyIds::Connections);
    }
    else if (source.contains ("["))
    {
        // For "sw[2]" the node is "sw", and reading the number stops at the bracket, giving 2. An
        // index out of range yields an invalid tree, which the following calls pass on.
        if (auto* n = network->getNodeWithId (source.upToFirstOccurrenceOf ("[", false, false)))
            records = n->getValueTree()
                          .getChildWithName (PropertyIds::SwitchTargets)
                          .getChild (source.fromFirstOccurrenceOf ("[", false, false).getIntValue())
                          .getChildWithName (PropertyIds::Connections);
    }
    else if (auto* m = dynamic_cast<ModulationSourceNode*> (network->getNodeWithId (source)))
    {
        records = m->getValueTree().getChildWithName (PropertyIds::ModulationTargets);
    }

    for (auto c : records)
    {
        if (c[PropertyIds::NodeId].toString() == id &&
            c[PropertyIds::ParameterId].toString() == PropertyIds::Bypassed.toString())
        {
            // Removing a child while iterating would upset the loop, so it ends at once. One call
            // removes one record; further records for the same bypass stay.
            records.removeChild (c, um);
            return;
        }
    }
}

bool NodeBase::setComplexDataIndex (const juce::String& dataType, int dataSlot, int indexValue)
{
    // The slots of a type sit in a child named with a plural "s", so "Table" is looked up as
    // "Tables". A missing level gives an invalid tree, and the call returns false.
    const auto slots = data.getChildWithName (PropertyIds::ComplexData).getChildWithName (dataType + "s");

    if (!slots.isValid() || !juce::isPositiveAndBelow (dataSlot, slots.getNumChildren()))
        return false;

    slots.getChild (dataSlot).setProperty (PropertyIds::Index, indexValue, getUndoManager());
    return true;
}

// A node that is not a container gives an empty list. The recursive form lists each container
// directly before its own children.
juce::Array<juce::var> NodeBase::getChildNodesForScript (bool recursive) const
{
    juce::Array<juce::var> list;

    if (auto* c = dynamic_cast<const NodeContainer*> (this))
    {
        if (recursive)
        {
            for (auto& n : c->getChildNodesRecursive())
                list.add (juce::var (n.get()));
        }
        else
        {
            for (auto* n : c->getChildNodes())
                list.add (juce::var (n));
        }
    }

    return list;
}

void NodeBase::resetFromScript()
{
    // Under the holder's write lock: a reset that clears the node's state while the audio thread
    // is inside the same node is a data race (the block skipped meanwhile passes unchanged).
    const NodeContainer::ScopedNetworkWriteLock sl (getRootNetwork());
    reset();
}

} // namespace radedodade
