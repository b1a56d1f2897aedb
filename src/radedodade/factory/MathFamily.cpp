/*
 * Registers the math nodes when the family's factory is constructed. Most entries are one OpNode
 * template combined with an operation type, so the operation sets the behaviour and the number
 * sets the voice count. Operations offered in both voice counts go in as pairs, the others as mono
 * entries, and the last four nodes bring their own classes.
 */
#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/nodes/math/ComplexDataLut.h"
#include "radedodade/nodes/math/Map.h"
#include "radedodade/nodes/math/MathOperations.h"
#include "radedodade/nodes/math/Neural.h"
#include "radedodade/nodes/math/OpNode.h"

namespace radedodade::math
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    // Both creators must name the same operation, since nothing here checks that the 256-voice and
    // one-voice halves of a pair belong together.
    addPolyPair ("add", InterpretedNode::create<OpNode<Operations::add, 256>>,
                 InterpretedNode::create<OpNode<Operations::add, 1>>);
    // Mono entries still pass a voice count of 1, because OpNode takes it as its second template
    // argument.
    addMonoEntry ("fill1", InterpretedNode::create<OpNode<Operations::fill1, 1>>);
    addPolyPair ("tanh", InterpretedNode::create<OpNode<Operations::tanh, 256>>,
                 InterpretedNode::create<OpNode<Operations::tanh, 1>>);
    addPolyPair ("fmod", InterpretedNode::create<OpNode<Operations::fmod, 256>>,
                 InterpretedNode::create<OpNode<Operations::fmod, 1>>);
    addPolyPair ("mul", InterpretedNode::create<OpNode<Operations::mul, 256>>,
                 InterpretedNode::create<OpNode<Operations::mul, 1>>);
    addPolyPair ("sub", InterpretedNode::create<OpNode<Operations::sub, 256>>,
                 InterpretedNode::create<OpNode<Operations::sub, 1>>);
    addPolyPair ("div", InterpretedNode::create<OpNode<Operations::div, 256>>,
                 InterpretedNode::create<OpNode<Operations::div, 1>>);
    addPolyPair ("clip", InterpretedNode::create<OpNode<Operations::clip, 256>>,
                 InterpretedNode::create<OpNode<Operations::clip, 1>>);
    // This run of operations, up to abs, has one-voice creators only. Giving one of them a poly
    // form means replacing addMonoEntry with addPolyPair and adding the 256 variant first.
    addMonoEntry ("clear", InterpretedNode::create<OpNode<Operations::clear, 1>>);
    addMonoEntry ("sin", InterpretedNode::create<OpNode<Operations::sin, 1>>);
    addMonoEntry ("pi", InterpretedNode::create<OpNode<Operations::pi, 1>>);
    addMonoEntry ("sig2mod", InterpretedNode::create<OpNode<Operations::sig2mod, 1>>);
    addMonoEntry ("mod2sig", InterpretedNode::create<OpNode<Operations::mod2sig, 1>>);
    addMonoEntry ("rect", InterpretedNode::create<OpNode<Operations::rect, 1>>);
    addMonoEntry ("mod_inv", InterpretedNode::create<OpNode<Operations::mod_inv, 1>>);
    addMonoEntry ("inv", InterpretedNode::create<OpNode<Operations::inv, 1>>);
    addMonoEntry ("abs", InterpretedNode::create<OpNode<Operations::abs, 1>>);
    addPolyPair ("square", InterpretedNode::create<OpNode<Operations::square, 256>>,
                 InterpretedNode::create<OpNode<Operations::square, 1>>);
    addPolyPair ("sqrt", InterpretedNode::create<OpNode<Operations::sqrt, 256>>,
                 InterpretedNode::create<OpNode<Operations::sqrt, 1>>);
    addPolyPair ("pow", InterpretedNode::create<OpNode<Operations::pow, 256>>,
                 InterpretedNode::create<OpNode<Operations::pow, 1>>);
    addPolyPair ("intensity", InterpretedNode::create<OpNode<Operations::intensity, 256>>,
                 InterpretedNode::create<OpNode<Operations::intensity, 1>>);
    addMonoEntry ("map", InterpretedNode::create<map>);
    // table and pack share one class template and differ only in its number, 512 here and 0 below,
    // so a change to complex_data_lut reaches both nodes.
    addMonoEntry ("table", InterpretedNode::create<complex_data_lut<512>>);
    addMonoEntry ("pack", InterpretedNode::create<complex_data_lut<0>>);
    // Uses the node's own createNode functions instead of InterpretedNode::create, which the other
    // entries go through.
    addPolyPair ("neural", NeuralNode<256>::createNode, NeuralNode<1>::createNode);

    // Both lists keep this order. The description of node registration and the catalogue gives
    // it and never sorts a list; those of the control nodes' and the node instances' family
    // registration sort the math lists by name. Registration is the node library's own, so its
    // description holds.
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("math");
    return id;
}

} // namespace radedodade::math
