/*
 * Builds and reads the value that names a connection's source, and finds that source in a network.
 * The two id readers accept both forms, text and object, and the lookups build on them. A
 * description that fits neither form ends in an empty string, a null pointer or an invalid tree,
 * so callers test the result instead of the description.
 */
#include "radedodade/core/DragDescription.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/ModulationSourceNode.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade
{

juce::var createDragDescription (const juce::String& sourceNodeId, const juce::String& outputName, bool automated)
{
    auto* o = new juce::DynamicObject();
    o->setProperty (PropertyIds::Automated, automated);
    o->setProperty (PropertyIds::ID, sourceNodeId);
    o->setProperty (PropertyIds::ParameterId, outputName);
    return juce::var (o);
}

juce::String getSourceIdFromDescription (const juce::var& description)
{
    // "lfo1.Value" gives "lfo1"; a text without a point is returned whole.
    if (description.isString())
        return description.toString().upToFirstOccurrenceOf (".", false, false);

    if (auto* o = description.getDynamicObject())
        return o->getProperty (PropertyIds::ID).toString();

    return {};
}

juce::String getParameterIdFromDescription (const juce::var& description)
{
    // Only the first point splits, so "a.b.c" gives "b.c". A text without a point has no output
    // name and gives an empty string.
    if (description.isString())
        return description.toString().fromFirstOccurrenceOf (".", false, false);

    if (auto* o = description.getDynamicObject())
        return o->getProperty (PropertyIds::ParameterId).toString();

    return {};
}

ModulationSourceNode* getModulationSourceFromDescription (NodeBase* node, const juce::var& description)
{
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;

    if (network == nullptr)
        return nullptr;

    // The text is not split here: the whole of it must be a node id, so "lfo1.Value" does not find
    // the node "lfo1".
    if (description.isString())
        return dynamic_cast<ModulationSourceNode*> (network->getNodeWithId (description.toString()));

    auto* o = description.getDynamicObject();

    // A missing "Automated" reads as false, so a macro parameter's description stops here.
    if (o == nullptr || !(bool) o->getProperty (PropertyIds::Automated))
        return nullptr;

    const auto sourceId = getSourceIdFromDescription (description);

    for (auto& n : network->getListOfNodesWithType<ModulationSourceNode>())
        if (n != nullptr && n->getValueTree()[PropertyIds::ID].toString() == sourceId)
            return dynamic_cast<ModulationSourceNode*> (n.get());

    return nullptr;
}

juce::ValueTree getBypassSourceTreeFromDescription (NodeBase* node, const juce::var& description)
{
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;

    if (network == nullptr)
        return {};

    const auto sourceId = getSourceIdFromDescription (description);
    const auto outputName = getParameterIdFromDescription (description);
    // Null for a text, which can therefore name a macro parameter but not a switch target.
    auto* o = description.getDynamicObject();
    const bool isSwitch = o != nullptr && (bool) o->getProperty (PropertyIds::SwitchTarget);

    if (isSwitch)
    {
        // The output name is an index here: "2" takes the third switch target. An index past the
        // end, or a node without a "SwitchTargets" list, gives an invalid tree; a name that is no
        // number reads as 0 and takes the first.
        if (auto* source = network->getNodeWithId (sourceId))
            return source->getValueTree()
                .getChildWithName (PropertyIds::SwitchTargets)
                .getChild (outputName.getIntValue());

        return {};
    }

    // Casting to a container also covers an unknown id, since a null object simply fails the cast.
    if (auto* container = dynamic_cast<NodeContainer*> (network->get (sourceId).getObject()))
        return container->asNode()->getParameterTree().getChildWithProperty (PropertyIds::ID, outputName);

    return {};
}

} // namespace radedodade
