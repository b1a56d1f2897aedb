// The box of an ordinary node: one knob per parameter in a grid, with the node's inline display
// (if it has one) above the knobs. The grid fills exactly the rows and columns that
// getDefaultNodeBounds makes room for.
//
// Message thread only.

#pragma once

#include "ui/radedodade/NodeComponent.h"
#include "ui/radedodade/ParameterSlider.h"

namespace radedodade
{

class DefaultParameterNodeComponent : public NodeComponent
{
public:
    explicit DefaultParameterNodeComponent (NodeBase* node);
    ~DefaultParameterNodeComponent() override;

    /** Takes ownership; the old display is deleted. */
    void setExtraComponent (juce::Component* c);
    juce::Component* getExtraComponent() const noexcept { return extraComponent.get(); }

    /** Deletes every knob and builds one per parameter of the node. */
    void rebuildParameters();

    const juce::OwnedArray<ParameterSlider>& getSliders() const noexcept { return sliders; }

    void resized() override;

private:
    std::unique_ptr<juce::Component> extraComponent;
    int extraHeight = 0;
    juce::OwnedArray<ParameterSlider> sliders;
    vezu::valuetree::ChildListener parameterListener;
};

/** The component a node is shown with: containers their container box (a locked one the knob
    grid with the locked display), ordinary (wrapper) nodes the knob grid with the inline display
    their type's factory builds; every other node a plain node box. shownAsRoot: the node is the
    graph's root, where a locked container opens like an unlocked one, since there is nothing
    else to work on. */
std::unique_ptr<NodeComponent> createNodeComponent (NodeBase* node, bool shownAsRoot = false);

/** The area of the graph's root in the canvas: a locked container's is that of its open box. */
juce::Rectangle<int> getRootPositionInCanvas (const NodeBase& root, juce::Point<int> topLeft);

} // namespace radedodade
