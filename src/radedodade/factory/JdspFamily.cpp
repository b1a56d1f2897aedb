/*
 * Registers the jdsp nodes when the family's factory is constructed, mixing real poly and mono
 * pairs, refusing placeholders and one entry with a mono creator only.
 */
#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/factory/IllegalPoly.h"
#include "radedodade/nodes/jdsp/JdspNodes.h"

namespace radedodade::jdsp
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    // The chorus and the compressor have no polyphonic form: poly networks get placeholders.
    addPolyPair ("jchorus", createIllegalPoly<InterpretedNode, jchorus>, InterpretedNode::create<jchorus>);
    // Added without a pair, so unlike the chorus it has no placeholder that raises the illegal
    // polyphony error.
    addMonoEntry ("jlinkwitzriley", InterpretedNode::create<jlinkwitzriley_node>);
    addPolyPair ("jdelay", InterpretedNode::create<jdelay<256>>, InterpretedNode::create<jdelay<1>>);
    addPolyPair ("jdelay_thiran", InterpretedNode::create<jdelay_thiran<256>>,
                 InterpretedNode::create<jdelay_thiran<1>>);
    addPolyPair ("jdelay_cubic", InterpretedNode::create<jdelay_cubic<256>>, InterpretedNode::create<jdelay_cubic<1>>);
    // The placeholder uses InterpretedModNode because createIllegalPoly expects the wrapper of the
    // mono entry; the chorus above uses InterpretedNode on both sides for the same reason.
    addPolyPair ("jcompressor", createIllegalPoly<InterpretedModNode, jcompressor_node>,
                 InterpretedModNode::create<jcompressor_node>);
    addPolyPair ("jpanner", InterpretedNode::create<jpanner<256>>, InterpretedNode::create<jpanner<1>>);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("jdsp");
    return id;
}

} // namespace radedodade::jdsp
