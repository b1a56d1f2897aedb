// The bar inside a modulation source's editor from which a cable is dragged onto a knob: it
// stands for the node of the enclosing node box and hands the drop targets a description of it
// ({"ID": the node's id, "Automated": true}).
//
// Message thread only.
#pragma once

#include "runtime/updaters/PooledUIUpdater.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace radedodade
{

class NodeBase;
class ModulationSourceNode;

class ModulationSourceBaseComponent : public juce::Component, public vezu::PooledUIUpdater::SimpleTimer
{
public:
    static constexpr juce::uint32 baseColour = 0xff717171;

    explicit ModulationSourceBaseComponent (vezu::PooledUIUpdater* updater);
    ~ModulationSourceBaseComponent() override;

    /** The modulation source of the first enclosing node box (looked up once); null outside one. */
    NodeBase* getSourceNodeFromParent() const;

    /** What a drop target receives; void without a source. */
    juce::var createDragDescription() const;

    /** The transparent square every drag source of the graph hands over. */
    static juce::Image createDragImage();

    void timerCallback() override {}
    void paint (juce::Graphics& g) override;
    void mouseDrag (const juce::MouseEvent& e) override;

private:
    mutable juce::WeakReference<NodeBase> sourceNode;
};

} // namespace radedodade
