// A node with one modulation output: what it sends goes through its holder to the targets of
// the records in its "ModulationTargets" child. It builds no target before its first prepare;
// from then on every record change, every range change of a target and every prepare rebuilds.

#pragma once

#include "radedodade/core/ConnectionSourceManager.h"
#include "radedodade/core/WrapperNode.h"

namespace radedodade
{

class ModulationSourceNode : public WrapperNode, public ConnectionSourceManager
{
public:
    ModulationSourceNode (DspNetwork* network, juce::ValueTree data);
    ~ModulationSourceNode() override;

    /** True when the output runs 0 ... 1 and is scaled into each target's range. */
    virtual bool isUsingNormalisedRange() const = 0;

    /** The holder the output is sent through; none by default. The node wrappers' own
        description names it so; the network summary calls it getParameterOutput. */
    virtual parameter::dynamic_base_holder* getParameterHolder() { return nullptr; }

    /** The "ModulationTargets" child, created with the network's undo manager when missing. */
    juce::ValueTree getModulationTargetTree();

    void prepare (PrepareSpecs specs) override;
    void rebuildConnections() override;
    juce::var addModulationConnection (juce::var source, Parameter* target) override;

private:
    bool prepareCalled = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationSourceNode)
};

} // namespace radedodade
