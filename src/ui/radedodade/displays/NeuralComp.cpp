/*
 * Walks from the node through its network and holder to the main controller, then fills the
 * selector with the network ids found there. A null at any step leaves the list empty, so the box
 * can be built without a node.
 */
#include "ui/radedodade/displays/NeuralComp.h"

#include "neural/NeuralNetworksOf.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"

namespace radedodade::math
{

NeuralComp::NeuralComp (NodeBase* node, vezu::PooledUIUpdater* updater) : RadedodadeExtraComponent (node, updater)
{
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
    auto* holder = network != nullptr ? network->getParentHolder() : nullptr;
    auto* mc = holder != nullptr ? holder->getHolderMainController() : nullptr;

    selector.initModes (mc != nullptr ? neuralNetworksOf (*mc).getIdList() : juce::StringArray(), node);
    addAndMakeVisible (selector);
    setSize (128, 32);
}

} // namespace radedodade::math
