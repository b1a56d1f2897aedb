/*
 * Registers the routing nodes when the family's factory is constructed. Signal nodes use the plain
 * wrapper, the local cables use the cable wrapper, and the global nodes supply their own creation
 * functions. A node property is recorded first, ahead of the entries.
 */
#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/routing/ChannelNodes.h"
#include "radedodade/nodes/routing/EventDataNodes.h"
#include "radedodade/nodes/routing/RoutingMatrix.h"
#include "radedodade/nodes/routing/SendReceive.h"
#include "radedodade/routing/GlobalRoutingNodes.h"
#include "radedodade/routing/LocalCable.h"

namespace radedodade::routing
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    // Before the first entry: nested networks find their modulation slots by this property.
    NodePropertyRegistry::addNodeToProperty ("public_mod", PropertyIds::IsPublicMod);

    addMonoEntry ("matrix", InterpretedNode::create<dynamic_matrix>);
    // The two voice counts are separate type names here, not template arguments, so both have to
    // be kept in step by hand.
    addPolyPair ("send", InterpretedNode::create<send256>, InterpretedNode::create<send1>);
    addPolyPair ("receive", InterpretedNode::create<receive256>, InterpretedNode::create<receive1>);
    addMonoEntry ("ms_encode", InterpretedNode::create<ms_encode>);
    addMonoEntry ("ms_decode", InterpretedNode::create<ms_decode>);
    // The name must stay equal to the one given to addNodeToProperty above; otherwise the property
    // would be recorded for a name this family does not register.
    addMonoEntry ("public_mod", InterpretedNode::create<public_mod>);
    addPolyPair ("selector", InterpretedNode::create<selector<256>>, InterpretedNode::create<selector<1>>);
    addMonoEntry ("global_send", GlobalSendNode::createNode);
    addPolyPair ("global_receive", GlobalReceiveNode<256>::createNode, GlobalReceiveNode<1>::createNode);
    addMonoEntry ("global_cable", GlobalCableNode::createNode);
    // Both local cables need InterpretedCableNode, unlike the global cable, which is built by its
    // own createNode.
    addMonoEntry ("local_cable", InterpretedCableNode::create<local_cable>);
    addMonoEntry ("local_cable_unscaled", InterpretedCableNode::create<local_cable_unscaled>);
    // The reader is wrapped as a modulation node while the writer below is a plain node, so the
    // wrappers of these two pairs are not interchangeable.
    addPolyPair ("event_data_reader", InterpretedModNode::create<event_data_reader256>,
                 InterpretedModNode::create<event_data_reader1>);
    addPolyPair ("event_data_writer", InterpretedNode::create<event_data_writer256>,
                 InterpretedNode::create<event_data_writer1>);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("routing");
    return id;
}

} // namespace radedodade::routing
