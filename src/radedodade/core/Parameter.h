// One parameter of a node: its "Parameter" tree bound to the dynamic target of the DSP object.

#pragma once

#include "radedodade/core/DynamicParameter.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/valuetree/ValueTreeListeners.h"

#include <juce_data_structures/juce_data_structures.h>

namespace radedodade
{

class NodeBase;

class Parameter : public vezu::ConstScriptingObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Parameter>;
    using List = juce::ReferenceCountedArray<Parameter>;

    /** parent owns the parameter through its parameter list. */
    Parameter (NodeBase* parent, const juce::ValueTree& data);
    ~Parameter() override;

    juce::Identifier getObjectTypeName() const override { return "Parameter"; }

    juce::ValueTree getTreeData() const { return data; }
    juce::String getId() const { return data[PropertyIds::ID].toString(); }
    NodeBase* getParentNode() const noexcept { return parent; }

    /** The target's value, or the tree's "Value" (0 when missing) without a target. */
    double getValue() const;

    /** True while a connection drives the parameter ("Automated"). */
    bool isAutomated() const;

    /** Sends the tree's value to a new target (none clears it). */
    virtual void setDynamicParameter (parameter::dynamic_base::Ptr target);
    parameter::dynamic_base::Ptr getDynamicParameter() const { return dynamicParameter; }

    /** Sends the current value to the target again; nothing without a target. */
    void sendValueToTarget();

private:
    NodeBase* parent;
    juce::ValueTree data;
    parameter::dynamic_base::Ptr dynamicParameter;
    vezu::valuetree::PropertyListener valueListener;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Parameter)
};

} // namespace radedodade
