#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/nodes/filters/FilterNodes.h"

namespace radedodade::filters
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    addPolyPair ("one_pole", InterpretedNode::createNode<one_pole<256>>, InterpretedNode::createNode<one_pole<1>>);
    addPolyPair ("svf", InterpretedNode::createNode<svf<256>>, InterpretedNode::createNode<svf<1>>);
    addPolyPair ("svf_eq", InterpretedNode::createNode<svf_eq<256>>, InterpretedNode::createNode<svf_eq<1>>);
    addPolyPair ("biquad", InterpretedNode::createNode<biquad<256>>, InterpretedNode::createNode<biquad<1>>);
    addPolyPair ("ladder", createNothing, createNothing);
    addPolyPair ("ring_mod", createNothing, createNothing);
    addPolyPair ("moog", createNothing, createNothing);
    addPolyPair ("allpass", createNothing, createNothing);
    addPolyPair ("linkwitzriley", createNothing, createNothing);
    addMonoEntry ("convolution", createNothing);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("filters");
    return id;
}

} // namespace radedodade::filters
