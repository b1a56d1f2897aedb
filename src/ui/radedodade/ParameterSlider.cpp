#include "ui/radedodade/ParameterSlider.h"

#include "radedodade/core/Parameter.h"
#include "radedodade/core/ParameterRange.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade
{

ParameterSlider::ParameterSlider (NodeBase* n, int index)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow), node (n),
      parameter (n != nullptr ? n->getParameterFromIndex (index) : nullptr), parameterIndex (index)
{
    setScrollWheelEnabled (false);
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, 100, 18);
    setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);

    if (parameter == nullptr)
    {
        setEnabled (false);
        return;
    }

    parameterTree = parameter->getTreeData();
    setName (parameterTree[PropertyIds::ID].toString());
    setTooltip (node->getId() + "." + parameter->getId());

    rangeListener.setCallback (parameterTree, getRangePropertyIds (false, RangeIdSet::RadedodadeIds),
                               vezu::valuetree::DeliveryMode::Coalesced,
                               [this] (const juce::Identifier&, const juce::var&) { applyRangeAndValue(); });

    valueListener.setCallback (parameterTree, { PropertyIds::Value }, vezu::valuetree::DeliveryMode::Asynchronous,
                               [this] (const juce::Identifier&, const juce::var& v)
                               {
                                   setValue ((double) v, juce::dontSendNotification);
                                   repaint();
                               });

    // The listeners deliver asynchronously; the knob shows the stored state from the start.
    applyRangeAndValue();
}

void ParameterSlider::applyRangeAndValue()
{
    const auto r = readRangeFromTree (parameterTree);
    const auto start = r.range.start;
    setRange (start, juce::jmax (r.range.end, start), r.range.interval);
    setSkewFactor (r.range.skew);
    setValue ((double) parameterTree[PropertyIds::Value], juce::dontSendNotification);
    repaint();
}

ParameterSlider::~ParameterSlider() = default;

void ParameterSlider::valueChanged()
{
    if (auto* p = parameter.get())
        if ((double) parameterTree[PropertyIds::Value] != getValue())
            p->setValueProperty (getValue());
}

} // namespace radedodade
