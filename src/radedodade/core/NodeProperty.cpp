/*
 * Binds a property to its record in the node's value tree, creating the missing parts, so that the
 * value lives in the tree and is shared with whatever else reads it.
 */
#include "radedodade/core/NodeProperty.h"

#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade
{

NodeProperty::NodeProperty (const juce::Identifier& i, const juce::var& d) : id (i), defaultValue (d) {}

NodeProperty::~NodeProperty() = default;

bool NodeProperty::initialise (NodeBase* node)
{
    idText = id.toString();
    undoManager = node->getUndoManager();

    auto data = node->getValueTree();
    auto properties = data.getChildWithName (PropertyIds::Properties);

    if (!properties.isValid())
    {
        properties = juce::ValueTree (PropertyIds::Properties);
        data.appendChild (properties, undoManager);
    }

    propertyTree = properties.getChildWithProperty (PropertyIds::ID, idText);

    // A record already there keeps its stored value; the default only goes into a new one.
    if (!propertyTree.isValid())
    {
        propertyTree = juce::ValueTree (PropertyIds::Property);
        // Set without undo while the record is still detached, so that only the append, already
        // complete, is an undoable step.
        propertyTree.setProperty (PropertyIds::ID, idText, nullptr);
        propertyTree.setProperty (PropertyIds::Value, defaultValue, nullptr);
        properties.appendChild (propertyTree, undoManager);
    }

    postInit (node);
    return true;
}

juce::Value NodeProperty::asJuceValue()
{
    // Writes through the Value go to the undo manager; false makes its listeners hear of changes
    // asynchronously.
    return propertyTree.getPropertyAsValue (PropertyIds::Value, undoManager, false);
}

} // namespace radedodade
