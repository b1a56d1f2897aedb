/*
 * Children pass through two gates before a container filters them in its own loop: find settles
 * type, path and polyphony, and active repeats only the cheap bypass and enabled tests.
 */
#include "radedodade/containers/OnePoleChildren.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"

namespace radedodade::one_pole_children
{

InterpretedNode* find (NodeBase* child)
{
    // A polyphonic network's filter nodes hold other objects (one_pole<256>).
    auto* in = dynamic_cast<InterpretedNode*> (child);

    if (in == nullptr || in->getOpaqueNode().getObjectPtr() == nullptr ||
        in->getPath().toString() != "filters::one_pole")
        return nullptr;

    auto* network = in->getRootNetwork();
    return network != nullptr && !network->isPolyphonic() ? in : nullptr;
}

Filter* active (InterpretedNode& node) noexcept
{
    if (node.isBypassed() || node.obj.bypassed.load (std::memory_order_relaxed))
        return nullptr;

    // The unchecked cast relies on find having accepted this node earlier.
    auto* filter = static_cast<Filter*> (node.getOpaqueNode().getObjectPtr());
    return filter->node.isEnabled() ? filter : nullptr;
}

} // namespace radedodade::one_pole_children
