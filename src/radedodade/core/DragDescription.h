// The drag description: the one small value that names the source of a connection, whether the
// graph editor drops it on a knob or a bypass button, a menu picks it, or a script passes it.
//
// It is either an object ("ID" the source node, "ParameterId" its output: a macro parameter's id
// or a switch target's index, "Automated" true for a modulation output, "SwitchTarget" true for
// a switch target) or a text "<node id>.<output>". Anything else describes no source.

#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace radedodade
{

class ModulationSourceNode;
class NodeBase;

/** A new object with "Automated", "ID" and "ParameterId", in this order. The network's own
    description names it so; the graph editor's summary calls it createConnectionDragDescription. */
juce::var createDragDescription (const juce::String& sourceNodeId, const juce::String& outputName, bool automated);

/** The source node id: a text's part before its first point, an object's "ID"; else empty. */
juce::String getSourceIdFromDescription (const juce::var& description);

/** The output name: a text's part after its first point, an object's "ParameterId"; else empty. */
juce::String getParameterIdFromDescription (const juce::var& description);

/** The modulation source a text names as a whole, or the first one in the signal path whose id
    an object with "Automated" names; null otherwise. The node only leads to its network. */
ModulationSourceNode* getModulationSourceFromDescription (NodeBase* node, const juce::var& description);

/** The tree that takes a bypass connection of the description: the switch target it names, or
    the macro parameter of the container it names; invalid otherwise. */
juce::ValueTree getBypassSourceTreeFromDescription (NodeBase* node, const juce::var& description);

} // namespace radedodade
