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
    addPolyPair ("add", InterpretedNode::createNode<OpNode<Operations::add, 256>>,
                 InterpretedNode::createNode<OpNode<Operations::add, 1>>);
    addMonoEntry ("fill1", InterpretedNode::createNode<OpNode<Operations::fill1, 1>>);
    addPolyPair ("tanh", InterpretedNode::createNode<OpNode<Operations::tanh, 256>>,
                 InterpretedNode::createNode<OpNode<Operations::tanh, 1>>);
    addPolyPair ("fmod", InterpretedNode::createNode<OpNode<Operations::fmod, 256>>,
                 InterpretedNode::createNode<OpNode<Operations::fmod, 1>>);
    addPolyPair ("mul", InterpretedNode::createNode<OpNode<Operations::mul, 256>>,
                 InterpretedNode::createNode<OpNode<Operations::mul, 1>>);
    addPolyPair ("sub", InterpretedNode::createNode<OpNode<Operations::sub, 256>>,
                 InterpretedNode::createNode<OpNode<Operations::sub, 1>>);
    addPolyPair ("div", InterpretedNode::createNode<OpNode<Operations::div, 256>>,
                 InterpretedNode::createNode<OpNode<Operations::div, 1>>);
    addPolyPair ("clip", InterpretedNode::createNode<OpNode<Operations::clip, 256>>,
                 InterpretedNode::createNode<OpNode<Operations::clip, 1>>);
    addMonoEntry ("clear", InterpretedNode::createNode<OpNode<Operations::clear, 1>>);
    addMonoEntry ("sin", InterpretedNode::createNode<OpNode<Operations::sin, 1>>);
    addMonoEntry ("pi", InterpretedNode::createNode<OpNode<Operations::pi, 1>>);
    addMonoEntry ("sig2mod", InterpretedNode::createNode<OpNode<Operations::sig2mod, 1>>);
    addMonoEntry ("mod2sig", InterpretedNode::createNode<OpNode<Operations::mod2sig, 1>>);
    addMonoEntry ("rect", InterpretedNode::createNode<OpNode<Operations::rect, 1>>);
    addMonoEntry ("mod_inv", InterpretedNode::createNode<OpNode<Operations::mod_inv, 1>>);
    addMonoEntry ("inv", InterpretedNode::createNode<OpNode<Operations::inv, 1>>);
    addMonoEntry ("abs", InterpretedNode::createNode<OpNode<Operations::abs, 1>>);
    addPolyPair ("square", InterpretedNode::createNode<OpNode<Operations::square, 256>>,
                 InterpretedNode::createNode<OpNode<Operations::square, 1>>);
    addPolyPair ("sqrt", InterpretedNode::createNode<OpNode<Operations::sqrt, 256>>,
                 InterpretedNode::createNode<OpNode<Operations::sqrt, 1>>);
    addPolyPair ("pow", InterpretedNode::createNode<OpNode<Operations::pow, 256>>,
                 InterpretedNode::createNode<OpNode<Operations::pow, 1>>);
    addPolyPair ("intensity", InterpretedNode::createNode<OpNode<Operations::intensity, 256>>,
                 InterpretedNode::createNode<OpNode<Operations::intensity, 1>>);
    addMonoEntry ("map", InterpretedNode::createNode<map>);
    addMonoEntry ("table", InterpretedNode::createNode<complex_data_lut<512>>);
    addMonoEntry ("pack", InterpretedNode::createNode<complex_data_lut<0>>);
    addPolyPair ("neural", NeuralNode<256>::createNode, NeuralNode<1>::createNode);

    // Listed by name, not by registration.
    sortEntriesNaturally();
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("math");
    return id;
}

} // namespace radedodade::math
