// The knob that shows and edits one node parameter. It edits the parameter only through the
// parameter's tree: "Value" with the network's undo manager, and it follows "Value" and the
// range properties of that tree.
//
// Message thread only.

#pragma once

#include "radedodade/core/NodeBase.h"
#include "runtime/valuetree/ValueTreeListeners.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace radedodade
{

class ParameterSlider : public juce::Slider
{
public:
    /** An index out of range gives a disabled knob that edits nothing. */
    ParameterSlider (NodeBase* node, int parameterIndex);
    ~ParameterSlider() override;

    Parameter* getParameter() const { return parameter.get(); }
    NodeBase* getNode() const { return node.get(); }
    int getParameterIndex() const noexcept { return parameterIndex; }

    void valueChanged() override;

private:
    void applyRangeAndValue();

    juce::WeakReference<NodeBase> node;
    juce::WeakReference<Parameter> parameter;
    juce::ValueTree parameterTree;
    int parameterIndex;
    vezu::valuetree::PropertyListener rangeListener, valueListener;

    JUCE_DECLARE_NON_COPYABLE (ParameterSlider)
};

} // namespace radedodade
