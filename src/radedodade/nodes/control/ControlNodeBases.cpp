/*
 * Marks a node type as unnormalised in the property registry and lists its unscaled parameters
 * there, keyed by type id rather than by instance.
 */
#include "radedodade/nodes/control/ControlNodeBases.h"

#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade::control::pimpl
{

no_mod_normalisation::no_mod_normalisation (const juce::Identifier& nodeId, const juce::StringArray& unscaledParameters)
{
    NodePropertyRegistry::addNodeToProperty (nodeId, PropertyIds::UseUnnormalisedModulation);

    for (const auto& p : unscaledParameters)
        NodePropertyRegistry::addUnscaledParameter (nodeId, p);
}

} // namespace radedodade::control::pimpl
