/*
 * Registers a node type's id under IsPolyphonic while its node object is being constructed.
 */
#include "radedodade/core/PerVoiceData.h"

#include "radedodade/core/PropertyIds.h"

namespace radedodade
{

polyphonic_base::polyphonic_base (const juce::Identifier& nodeId)
{
    NodePropertyRegistry::addNodeToProperty (nodeId, PropertyIds::IsPolyphonic);
}

} // namespace radedodade
