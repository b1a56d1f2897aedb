/*
 * Fills the dynamics family's node lists while its factory is constructed, pairing a poly creator
 * with a mono creator under a shared name.
 */
#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/factory/IllegalPoly.h"
#include "radedodade/nodes/dynamics/DynamicsNodes.h"

namespace radedodade::dynamics
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    // Only the envelope follower has a polyphonic form; the others refuse poly networks.
    addPolyPair ("gate", createIllegalPoly<InterpretedModNode, gate_node>, InterpretedModNode::create<gate_node>);
    addPolyPair ("comp", createIllegalPoly<InterpretedModNode, comp_node>, InterpretedModNode::create<comp_node>);
    addPolyPair ("limiter", createIllegalPoly<InterpretedModNode, limiter_node>,
                 InterpretedModNode::create<limiter_node>);
    addPolyPair ("updown_comp", createIllegalPoly<InterpretedModNode, updown_comp_node>,
                 InterpretedModNode::create<updown_comp_node>);
    // The template argument is the voice count, so 256 serves the poly list and 1 the mono list,
    // and no refusing placeholder is needed.
    addPolyPair ("envelope_follower", InterpretedModNode::create<envelope_follower_node<256>>,
                 InterpretedModNode::create<envelope_follower_node<1>>);
}

juce::Identifier Factory::getId() const
{
    // Built once, on the first call, from the same string that keys this family in
    // getLibraryFamilyBuilders().
    static const juce::Identifier id ("dynamics");
    return id;
}

} // namespace radedodade::dynamics
