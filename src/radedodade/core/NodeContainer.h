// What the connection code needs of containers: a marker base that container node kinds add
// beside NodeBase, the macro parameter through which a container parameter drives the
// parameters of other nodes, and the soft-bypass container whose "Bypassed" connections may
// switch. The container kinds themselves (chains, splits, the soft bypass's processing) build
// on these.

#pragma once

#include "radedodade/core/ConnectionSourceManager.h"
#include "radedodade/core/NodeBase.h"

namespace radedodade
{

class NodeContainer
{
public:
    class MacroParameter;

    virtual ~NodeContainer() = default;

    /** The node that is this container. */
    virtual NodeBase* asNode() = 0;
};

/** A container parameter: its value, in its own range, goes through a holder to the targets of
    the records in its "Connections" child, scaled into each target's range. */
class NodeContainer::MacroParameter : public Parameter, public ConnectionSourceManager
{
public:
    MacroParameter (NodeBase* parentNode, const juce::ValueTree& data);
    ~MacroParameter() override;

    void rebuildConnections() override;

    parameter::dynamic_base_holder* getHolder() const noexcept { return holder.get(); }

private:
    parameter::dynamic_base_holder::Ptr holder;
};

/** A container whose "Bypassed" records of connection sources switch it: the one node kind a
    bypass connection may target. */
class SoftBypassNode : public NodeBase, public NodeContainer
{
public:
    using NodeBase::NodeBase;

    NodeBase* asNode() override { return this; }
};

} // namespace radedodade
