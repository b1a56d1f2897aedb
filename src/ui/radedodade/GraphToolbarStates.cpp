#include "ui/radedodade/GraphToolbarStates.h"

#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/PropertyIds.h"
#include "ui/radedodade/ContainerComponent.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/GraphLookup.h"

namespace radedodade::GraphToolbarStates
{

namespace
{

bool selectedFlag (DspNetworkGraph& g, const juce::Identifier& id)
{
    auto* n = getFirstSelectedNode (g);
    return n != nullptr && (bool) n->getValueTree()[id];
}

} // namespace

NodeBase* getFirstSelectedNode (DspNetworkGraph& g)
{
    auto* network = g.getNetwork();

    if (network == nullptr || network->getSelection().getNumSelected() == 0)
        return nullptr;

    return network->getSelection().getSelectedItem (0).get();
}

bool isSignalOn (DspNetworkGraph& g)
{
    return g.getNetwork() != nullptr && g.getNetwork()->isSignalDisplayEnabled();
}

bool isLockEnabled (DspNetworkGraph& g)
{
    return dynamic_cast<NodeContainer*> (getFirstSelectedNode (g)) != nullptr;
}

bool isLockOn (DspNetworkGraph& g)
{
    return selectedFlag (g, PropertyIds::Locked);
}

bool isCableOn (DspNetworkGraph& g)
{
    return g.isShowingCables();
}

bool isCommentOn (DspNetworkGraph& g)
{
    return g.getNetwork() != nullptr && (bool) g.getNetwork()->getValueTree()[PropertyIds::ShowComments];
}

bool isProfileOn (DspNetworkGraph& g)
{
    return g.getNetwork() != nullptr && g.getNetwork()->isCpuProfilingEnabled();
}

bool isDebugOn (DspNetworkGraph& g)
{
    return g.getNetwork() != nullptr && g.getNetwork()->isBeingDebugged();
}

bool isErrorOn (DspNetworkGraph& g)
{
    return g.getNetwork() != nullptr && g.getNetwork()->getErrorHandler().getNumErrors() > 0;
}

bool isFoldOn (DspNetworkGraph& g)
{
    return selectedFlag (g, PropertyIds::Folded);
}

bool isBypassOn (DspNetworkGraph& g)
{
    // The node's own state: a bypass connection switches it without writing "Bypassed".
    auto* n = getFirstSelectedNode (g);
    return n != nullptr && !n->isBypassed();
}

bool selectNodesWithErrors (DspNetworkGraph& g)
{
    auto* network = g.getNetwork();

    if (network == nullptr)
        return false;

    auto& selection = network->getSelection();
    selection.deselectAll();

    juce::Array<NodeBase*> withErrors;
    network->getRootNode()->forEach (
        [&] (juce::WeakReference<NodeBase> n)
        {
            if (n != nullptr && network->getErrorHandler().getErrorMessageForNode (n.get()).isNotEmpty())
                withErrors.add (n.get());

            return false;
        });

    // The tree's order, parents first: the network lists a child before its container, and a
    // container selected after its child would leave both selected (a copy would hold the child
    // twice). A child whose container is selected already is left out.
    for (auto* n : withErrors)
        network->addToSelection (n, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));

    return true;
}

bool setSignalDisplay (DspNetworkGraph& g, bool shouldShow)
{
    auto* network = g.getNetwork();

    if (network == nullptr)
        return false;

    network->setSignalDisplayEnabled (shouldShow);

    GraphLookup::callForEachComponentOfClass<ContainerComponent> (&g,
                                                                  [shouldShow] (ContainerComponent& c)
                                                                  {
                                                                      c.setTimerActive (shouldShow);
                                                                      c.repaint();
                                                                      return false;
                                                                  });
    return true;
}

} // namespace radedodade::GraphToolbarStates
