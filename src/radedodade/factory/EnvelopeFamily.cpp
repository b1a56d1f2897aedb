/*
 * Registers the envelope nodes when the family's factory is constructed, the first three as
 * modulation nodes with a display buffer and the last two as plain nodes.
 */
#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/data/DataWrapper.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/nodes/envelope/EnvelopeNodes.h"
#include "radedodade/nodes/envelope/FlexAhdsr.h"

namespace radedodade::envelope
{

namespace
{
// Puts the node inside a data wrapper with a display buffer slot, so both voice counts of an
// envelope get the same slot type.
template <typename T> using display_node = wrap::data<T, data::dynamic::displaybuffer>;
}

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    addPolyPair ("simple_ar", InterpretedModNode::create<display_node<simple_ar<256>>>,
                 InterpretedModNode::create<display_node<simple_ar<1>>>);
    addPolyPair ("ahdsr", InterpretedModNode::create<display_node<ahdsr<256>>>,
                 InterpretedModNode::create<display_node<ahdsr<1>>>);
    addPolyPair ("flex_ahdsr", InterpretedModNode::create<display_node<flex_ahdsr<256>>>,
                 InterpretedModNode::create<display_node<flex_ahdsr<1>>>);
    // Has no 256-voice creator, unlike its neighbours, so it goes in through addMonoEntry alone.
    addMonoEntry ("voice_manager", InterpretedNode::create<voice_manager>);
    addPolyPair ("silent_killer", InterpretedNode::create<silent_killer<256>>,
                 InterpretedNode::create<silent_killer<1>>);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("envelope");
    return id;
}

} // namespace radedodade::envelope
