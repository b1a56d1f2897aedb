// One parameter of a node: its "Parameter" tree bound to the dynamic target of the DSP object.
//
// The tree is the record: every "Value" change is sent synchronously to the target on the
// thread that makes it, and every range change makes the target read its range again. Only
// exchanging the target takes the network holder's write lock, so the audio thread never
// processes while the pointer changes.

#pragma once

#include "radedodade/core/DynamicParameter.h"
#include "radedodade/core/ParameterData.h"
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

    /** What node wrappers do with each description of their object: the node's "Parameter"
        tree with the description's name (appended from the description when missing; an
        existing tree keeps its value and range), a parameter on it with a target calling the
        description's callback, and the value names. The parameter is added to the node. */
    static Parameter* createFromDescription (NodeBase& node, const ParameterData& description);

    juce::Identifier getObjectTypeName() const override { return "Parameter"; }

    juce::ValueTree getTreeData() const { return data; }
    juce::String getId() const { return data[PropertyIds::ID].toString(); }
    NodeBase* getParentNode() const noexcept { return parent; }

    /** The target's value, or the tree's "Value" (0 when missing) without a target. */
    double getValue() const;

    /** True while a connection drives the parameter ("Automated"). */
    bool isAutomated() const;

    /** Installs a new target under the holder's write lock (when the node is in the network's
        tree and the network is initialised); the target reads the range and gets the stored
        "Value" once. Message or scripting thread. */
    virtual void setDynamicParameter (parameter::dynamic_base::Ptr target);
    parameter::dynamic_base::Ptr getDynamicParameter() const { return dynamicParameter; }

    /** Sends the value to the target with this thread marked as the parameter thread; the tree
        is not written. Nothing without a target. */
    void forwardToDynamicTarget (double value);

    /** Sends the current value (the target's last one, which a handler or "setValueAsync" may
        have set past the tree) to the target again; nothing without a target or "Value". */
    void sendValueToTarget();

    /** Writes "Value" with the network's undo manager; the value listener forwards it. */
    void setValueProperty (double value);

    /** "MinValue", "MaxValue", "StepSize" or "SkewFactor" without undo; other ids are ignored. */
    void setRangeProperty (const juce::String& id, const juce::var& value);

    /** Writes the object's "MinValue", "MaxValue", "SkewFactor", "StepSize" and "Inverted"
        (missing ones as 0, 1, 1, 0, false) with the network's undo manager. */
    void setRangeFromObject (const juce::var& object);

    /** A new object with "MinValue", "MaxValue", "SkewFactor", "StepSize" and "Inverted". */
    juce::var getRangeObject() const;

    /** The "Connection" record that drives this parameter: searched in the network's tree when
        forced (a found one is kept), else the kept one. */
    juce::ValueTree getConnectionSourceTree (bool forceUpdate);

    /** A record of this parameter, or a node tree of its node or one of that node's ancestors. */
    bool matchesConnection (const juce::ValueTree& tree) const;

    /** A drag description object connects the source it names (a modulation output, a macro
        parameter, a switch target) unless the parameter is automated already; any other value
        removes this parameter's connection record. The connection object, or undefined. */
    juce::var addConnectionFrom (const juce::var& description);

    /** The macro parameters of the containers above this parameter's node that drive it,
        nearest container first. */
    juce::Array<Parameter*> getConnectedMacroParameters() const;

    /** Names of the discrete values, copied from the parameter description by node wrappers. */
    juce::StringArray valueNames;

    /** The graph editor's parameter list: the parameters whose values are edited together. Not
        stored with the network. Message thread. */
    bool isInParameterList() const noexcept { return inParameterList; }
    void setInParameterList (bool shouldBeListed) noexcept { inParameterList = shouldBeListed; }

private:
    NodeBase* parent;
    juce::ValueTree data;
    parameter::dynamic_base::Ptr dynamicParameter;
    juce::ValueTree connectionSourceTree;
    vezu::valuetree::PropertyListener rangeListener;
    vezu::valuetree::PropertyListener valueListener;
    vezu::valuetree::RemoveListener removeListener;
    bool inParameterList = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Parameter)
};

} // namespace radedodade
