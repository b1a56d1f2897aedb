#include "radedodade/core/NodeContainer.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade
{

namespace
{

juce::ValueTree connectionsOf (juce::ValueTree data, NodeBase* node)
{
    auto t = data.getChildWithName (PropertyIds::Connections);

    if (!t.isValid())
    {
        t = juce::ValueTree (PropertyIds::Connections);
        data.appendChild (t, node != nullptr ? node->getUndoManager() : nullptr);
    }

    return t;
}

} // namespace

NodeContainer::MacroParameter::MacroParameter (NodeBase* parentNode, const juce::ValueTree& d)
    : Parameter (parentNode, d),
      ConnectionSourceManager (parentNode != nullptr ? parentNode->getRootNetwork() : nullptr,
                               connectionsOf (d, parentNode)),
      holder (new parameter::dynamic_base_holder())
{
    // The holder gets the value first, so the chains built below start from it.
    setDynamicParameter (holder.get());
    initConnectionSourceListeners();
}

NodeContainer::MacroParameter::~MacroParameter() = default;

void NodeContainer::MacroParameter::rebuildConnections()
{
    holder->setParameter (getParentNode(), createChainFromConnections (getParentNode(), true));
}

} // namespace radedodade
