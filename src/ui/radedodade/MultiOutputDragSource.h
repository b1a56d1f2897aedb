// A drag handle for one of several modulation outputs of a node. The graph's drop target and
// its cable painting ask it which node and output it stands for.
#pragma once

#include <juce_core/juce_core.h>

namespace radedodade
{

class NodeBase;
class Parameter;

class MultiOutputDragSource
{
public:
    virtual ~MultiOutputDragSource() = default;

    virtual NodeBase* getNode() const = 0;
    virtual int getOutputIndex() const = 0;
    virtual int getNumOutputs() const = 0;

    /** Whether this output modulates the parameter. */
    virtual bool isConnectedTo (Parameter* p) const = 0;

    /** What a knob receives when this output is dropped on it. */
    virtual juce::var createDragDescription() const = 0;
};

} // namespace radedodade
