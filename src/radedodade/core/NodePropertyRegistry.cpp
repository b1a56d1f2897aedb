/*
 * Keeps two maps in the shared registry: node types listed per property, and unscaled parameter
 * names per node type. The static calls run a lambda through withRegistry, which holds the
 * registry and its lock until the lambda returns, so no pointer into the maps may leave it. Adding
 * creates a missing entry first; lookups leave the maps unchanged and answer false or an empty
 * text.
 */
#include "radedodade/core/NodePropertyRegistry.h"

#include "radedodade/core/PropertyIds.h"

namespace radedodade
{

// Shares the map with the node lists; once a namespace is set it holds an object, not an array, so
// nodeHasProperty returns false for it.
const juce::Identifier NodePropertyRegistry::ModeNamespaces ("ModeNamespaces");

// The class declares slot before registry, so slot is already built when getOrCreate is called on
// it.
NodePropertyRegistry::Holder::Holder()
    : registry (slot->getOrCreate<NodePropertyRegistry> ([] { return new NodePropertyRegistry(); }))
{
}

void NodePropertyRegistry::addNodeToProperty (const juce::Identifier& nodeId, const juce::Identifier& propertyId)
{
    withRegistry (
        [&] (NodePropertyRegistry& r)
        {
            if (!r.properties.contains (propertyId))
                r.properties.set (propertyId, juce::var (juce::Array<juce::var>()));

            // getArray points into the stored var, so add changes the list in the map, not a copy.
            if (auto* list = r.properties.getVarPointer (propertyId)->getArray())
                if (!list->contains (nodeId.toString()))
                    list->add (nodeId.toString());
        });
}

bool NodePropertyRegistry::nodeHasProperty (const juce::Identifier& nodeId, const juce::Identifier& propertyId)
{
    return withRegistry (
        [&] (NodePropertyRegistry& r)
        {
            if (auto* v = r.properties.getVarPointer (propertyId))
                if (auto* list = v->getArray())
                    return list->contains (nodeId.toString());

            return false;
        });
}

void NodePropertyRegistry::setModeNamespace (const juce::Identifier& nodeId, const juce::String& modeNamespace)
{
    withRegistry (
        [&] (NodePropertyRegistry& r)
        {
            // A missing key reads as a void var, which has no object.
            if (r.properties[ModeNamespaces].getDynamicObject() == nullptr)
                r.properties.set (ModeNamespaces, juce::var (new juce::DynamicObject()));

            r.properties[ModeNamespaces].getDynamicObject()->setProperty (nodeId, modeNamespace);
        });
}

juce::String NodePropertyRegistry::getModeNamespace (const juce::Identifier& nodeId)
{
    return withRegistry (
        [&] (NodePropertyRegistry& r)
        {
            if (auto* o = r.properties[ModeNamespaces].getDynamicObject())
                return o->getProperty (nodeId).toString();

            return juce::String();
        });
}

void NodePropertyRegistry::addUnscaledParameter (const juce::Identifier& nodeId, const juce::String& parameterName)
{
    withRegistry (
        [&] (NodePropertyRegistry& r)
        {
            if (!r.unscaledParameters.contains (nodeId))
                r.unscaledParameters.set (nodeId, juce::var (juce::Array<juce::var>()));

            if (auto* list = r.unscaledParameters.getVarPointer (nodeId)->getArray())
                list->add (parameterName);
        });
}

bool NodePropertyRegistry::hasEntryForFactoryPath (const juce::ValueTree& parameterTree)
{
    const auto parameterId = parameterTree[PropertyIds::ID].toString();
    // The node sits two levels above its parameter; without those parents the path is empty and
    // the answer is false.
    const auto path = parameterTree.getParent().getParent()[PropertyIds::FactoryPath].toString();

    if (!path.contains ("."))
        return false;

    // "core.gain" gives "gain" and "a.b.c" gives "b.c"; "core." gives an empty text, which cannot
    // serve as an Identifier below.
    const auto nodeType = path.fromFirstOccurrenceOf (".", false, false);

    if (nodeType.isEmpty())
        return false;

    return withRegistry (
        [&] (NodePropertyRegistry& r)
        {
            if (auto* v = r.unscaledParameters.getVarPointer (nodeType))
                if (auto* list = v->getArray())
                    return list->contains (parameterId);

            return false;
        });
}

} // namespace radedodade
