#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/nodes/filters/ConvolutionNode.h"
#include "radedodade/nodes/filters/FilterNodes.h"

namespace radedodade::filters
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    addPolyPair ("one_pole", InterpretedNode::createNode<one_pole<256>>, InterpretedNode::createNode<one_pole<1>>);
    addPolyPair ("svf", InterpretedNode::createNode<svf<256>>, InterpretedNode::createNode<svf<1>>);
    addPolyPair ("svf_eq", InterpretedNode::createNode<svf_eq<256>>, InterpretedNode::createNode<svf_eq<1>>);
    addPolyPair ("biquad", InterpretedNode::createNode<biquad<256>>, InterpretedNode::createNode<biquad<1>>);
    addPolyPair ("ladder", InterpretedNode::createNode<ladder<256>>, InterpretedNode::createNode<ladder<1>>);
    addPolyPair ("ring_mod", InterpretedNode::createNode<ring_mod<256>>, InterpretedNode::createNode<ring_mod<1>>);
    addPolyPair ("moog", InterpretedNode::createNode<moog<256>>, InterpretedNode::createNode<moog<1>>);
    addPolyPair ("allpass", InterpretedNode::createNode<allpass<256>>, InterpretedNode::createNode<allpass<1>>);
    addPolyPair ("linkwitzriley", InterpretedNode::createNode<linkwitzriley<256>>,
                 InterpretedNode::createNode<linkwitzriley<1>>);
    addMonoEntry ("convolution", InterpretedNode::createNode<convolution_node>);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("filters");
    return id;
}

} // namespace radedodade::filters
