#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/routing/ChannelNodes.h"
#include "radedodade/nodes/routing/RoutingMatrix.h"
#include "radedodade/nodes/routing/SendReceive.h"
#include "radedodade/routing/GlobalRoutingNodes.h"

namespace radedodade::routing
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    // Before the first entry: nested networks find their modulation slots by this property.
    NodePropertyRegistry::addNodeToProperty ("public_mod", PropertyIds::IsPublicMod);

    addMonoEntry ("matrix", InterpretedNode::createNode<dynamic_matrix>);
    addPolyPair ("send", InterpretedNode::createNode<send256>, InterpretedNode::createNode<send1>);
    addPolyPair ("receive", InterpretedNode::createNode<receive256>, InterpretedNode::createNode<receive1>);
    addMonoEntry ("ms_encode", InterpretedNode::createNode<ms_encode>);
    addMonoEntry ("ms_decode", InterpretedNode::createNode<ms_decode>);
    addMonoEntry ("public_mod", createNothing);
    addPolyPair ("selector", InterpretedNode::createNode<selector<256>>, InterpretedNode::createNode<selector<1>>);
    addMonoEntry ("global_send", GlobalSendNode::createNode);
    addPolyPair ("global_receive", GlobalReceiveNode<256>::createNode, GlobalReceiveNode<1>::createNode);
    addMonoEntry ("global_cable", GlobalCableNode::createNode);
    addMonoEntry ("local_cable", createNothing);
    addMonoEntry ("local_cable_unscaled", createNothing);
    addPolyPair ("event_data_reader", createNothing, createNothing);
    addPolyPair ("event_data_writer", createNothing, createNothing);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("routing");
    return id;
}

} // namespace radedodade::routing
