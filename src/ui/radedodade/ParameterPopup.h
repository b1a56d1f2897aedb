// All parameters of a network's root node as a row of knobs, shown by the graph's action for the
// network's parameters. It follows the root node's parameter list while it is open.
//
// Message thread only.

#pragma once

#include "radedodade/core/DspNetwork.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "ui/radedodade/ParameterSlider.h"

namespace radedodade
{

class ParameterPopup : public juce::Component, public vezu::PooledUIUpdater::SimpleTimer
{
public:
    explicit ParameterPopup (DspNetwork* network);
    ~ParameterPopup() override;

    /** One knob per root parameter; the popup is max(n, 2) x 128 wide and 96 high. */
    void rebuild();

    void resized() override;
    void paint (juce::Graphics& g) override;

    /** Repaints the knobs; a network that went empties the popup. */
    void timerCallback() override;

    const juce::OwnedArray<ParameterSlider>& getKnobs() const noexcept { return sliders; }

private:
    juce::OwnedArray<ParameterSlider> sliders;
    juce::WeakReference<DspNetwork> network;
    vezu::valuetree::ChildListener parameterListener;
};

} // namespace radedodade
