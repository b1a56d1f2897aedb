/*
 * Registers the filter nodes when the family's factory is constructed. All of them use the plain
 * node wrapper, and all but the convolution come in two voice counts.
 */
#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/nodes/filters/ConvolutionNode.h"
#include "radedodade/nodes/filters/FilterNodes.h"

namespace radedodade::filters
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    // The poly creator is passed first and the mono creator second; swapping them would put the
    // one-voice object in the poly list.
    addPolyPair ("one_pole", InterpretedNode::create<one_pole<256>>, InterpretedNode::create<one_pole<1>>);
    addPolyPair ("svf", InterpretedNode::create<svf<256>>, InterpretedNode::create<svf<1>>);
    addPolyPair ("svf_eq", InterpretedNode::create<svf_eq<256>>, InterpretedNode::create<svf_eq<1>>);
    addPolyPair ("biquad", InterpretedNode::create<biquad<256>>, InterpretedNode::create<biquad<1>>);
    addPolyPair ("ladder", InterpretedNode::create<ladder<256>>, InterpretedNode::create<ladder<1>>);
    addPolyPair ("ring_mod", InterpretedNode::create<ring_mod<256>>, InterpretedNode::create<ring_mod<1>>);
    addPolyPair ("moog", InterpretedNode::create<moog<256>>, InterpretedNode::create<moog<1>>);
    addPolyPair ("allpass", InterpretedNode::create<allpass<256>>, InterpretedNode::create<allpass<1>>);
    addPolyPair ("linkwitzriley", InterpretedNode::create<linkwitzriley<256>>,
                 InterpretedNode::create<linkwitzriley<1>>);
    // convolution_node takes no voice count, and it gets no createIllegalPoly placeholder either,
    // so only a mono creator is handed over.
    addMonoEntry ("convolution", InterpretedNode::create<convolution_node>);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("filters");
    return id;
}

} // namespace radedodade::filters
