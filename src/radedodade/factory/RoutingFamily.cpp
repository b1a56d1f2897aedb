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

    addMonoEntry ("matrix", InterpretedNode::createNode<dynamic_matrix>);
    addPolyPair ("send", InterpretedNode::createNode<send256>, InterpretedNode::createNode<send1>);
    addPolyPair ("receive", InterpretedNode::createNode<receive256>, InterpretedNode::createNode<receive1>);
    addMonoEntry ("ms_encode", InterpretedNode::createNode<ms_encode>);
    addMonoEntry ("ms_decode", InterpretedNode::createNode<ms_decode>);
    addMonoEntry ("public_mod", InterpretedNode::createNode<public_mod>);
    addPolyPair ("selector", InterpretedNode::createNode<selector<256>>, InterpretedNode::createNode<selector<1>>);
    addMonoEntry ("global_send", GlobalSendNode::createNode);
    addPolyPair ("global_receive", GlobalReceiveNode<256>::createNode, GlobalReceiveNode<1>::createNode);
    addMonoEntry ("global_cable", GlobalCableNode::createNode);
    addMonoEntry ("local_cable", InterpretedCableNode::createNode<local_cable>);
    addMonoEntry ("local_cable_unscaled", InterpretedCableNode::createNode<local_cable_unscaled>);
    addPolyPair ("event_data_reader", InterpretedModNode::createNode<event_data_reader256>,
                 InterpretedModNode::createNode<event_data_reader1>);
    addPolyPair ("event_data_writer", InterpretedNode::createNode<event_data_writer256>,
                 InterpretedNode::createNode<event_data_writer1>);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("routing");
    return id;
}

} // namespace radedodade::routing
