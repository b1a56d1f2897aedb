/*
 * Supplies the editor-facing side of a wrapped node: its inline display, the space that display
 * needs, and connections from numbered outputs. The display size is measured lazily by building a
 * throwaway component, then cached until it is reset. Connection requests go to the per-output
 * path when the node's tree has switch targets, and to the base class otherwise.
 */
#include "radedodade/core/WrapperNode.h"

#include "control/ModuleHost.h"
#include "radedodade/core/ConnectionBase.h"
#include "radedodade/core/DefaultNodeBounds.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade
{

WrapperNode::WrapperNode (DspNetwork* n, juce::ValueTree d) : NodeBase (n, d) {}

WrapperNode::~WrapperNode()
{
    // Weak references turn null here, before the members and the base class are destroyed.
    masterReference.clear();
}

juce::Component* WrapperNode::createExtraComponent() const
{
    if (!extraComponentFunction)
        return nullptr;

    // Stays null if any link from network to controller is missing; the factory is still called,
    // so it has to cope with that.
    vezu::PooledUIUpdater* updater = nullptr;

    if (auto* network = getRootNetwork())
        if (auto* holder = network->getParentHolder())
            if (auto* mc = holder->getHolderMainController())
                updater = hostOf (mc)->getGlobalUIUpdater();

    // The cast to bytes makes the offset count bytes: an offset of 16 points 16 bytes past the
    // object's start.
    auto* object = static_cast<uint8_t*> (getWrappedObject()) + extraComponentOffset;
    return extraComponentFunction (object, updater);
}

juce::Rectangle<int> WrapperNode::getPositionInCanvas (juce::Point<int> topLeft) const
{
    return getBoundsToDisplay (getDefaultNodeBounds (*this, topLeft));
}

juce::Rectangle<int> WrapperNode::getExtraComponentBounds() const
{
    // Only the height marks an unmeasured display; -1 can't result from the measuring below.
    if (extraComponentHeight == -1)
    {
        // The component exists just to be measured and is deleted at the end of this block.
        std::unique_ptr<juce::Component> c (createExtraComponent());

        if (c != nullptr)
        {
            extraComponentWidth = c->getWidth();
            // A display 120 high reserves 130.
            extraComponentHeight = c->getHeight() + 10;
        }
        else
        {
            // Zero instead of -1 remembers that there is no display, so the factory isn't run on
            // every layout.
            extraComponentWidth = 0;
            extraComponentHeight = 0;
        }
    }

    return { 0, 0, extraComponentWidth, extraComponentHeight };
}

juce::var WrapperNode::addModulationConnection (juce::var source, Parameter* target)
{
    if (data.getChildWithName (PropertyIds::SwitchTargets).isValid())
        return addSwitchTargetConnection (source, target);

    return NodeBase::addModulationConnection (source, target);
}

juce::var WrapperNode::addSwitchTargetConnection (juce::var source, Parameter* target)
{
    if (target == nullptr || target->getParentNode() == nullptr)
        return {};

    // A source that isn't a number, such as an undefined value, converts to 0 and selects the
    // first output.
    const auto index = (int) source;
    auto connections =
        data.getChildWithName (PropertyIds::SwitchTargets).getChild (index).getChildWithName (PropertyIds::Connections);

    // A child lookup on an invalid tree gives another invalid tree, so this one check covers a bad
    // index and a missing list.
    if (!connections.isValid())
        return {};

    auto record = ConnectionBase::getOrCreateConnection (connections, target->getParentNode()->getId(), target->getId(),
                                                         getUndoManager());

    return juce::var (new ConnectionBase (getRootNetwork(), record));
}

} // namespace radedodade
