// The bar inside a modulation source's editor from which a cable is dragged onto a knob or a
// bypass button. It stands for the modulation source of the enclosing node box (for a container,
// its "locked_mod" child) and hands the drop targets {"ID": the source's id, "Automated": true}.
// Editors of modulation nodes embed it or derive from it and use its pooled timer.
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

    /** The timer runs when the updater exists; the bar starts at 256 x 28. */
    explicit ModulationSourceBaseComponent (vezu::PooledUIUpdater* updater);
    ~ModulationSourceBaseComponent() override;

    /** The source of the first enclosing node box, looked up again while the kept one is gone;
        null outside a node box or when the node is no modulation source. */
    NodeBase* getSourceNodeFromParent() const;

    /** What a drop target receives; void without a source. */
    juce::var createDragDescription() const;

    /** The transparent square every drag source of the graph hands over (28 points). */
    static juce::Image createDragImage();

    /** The outline, icons and hint; an empty text stands for "Drag to modulation target". */
    void drawDragArea (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
                       const juce::String& text = {});

    /** The outline colour: brighter while hovered, once more while a button is held over it. */
    juce::Colour getDragAreaColour() const;

    void timerCallback() override {}
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    const juce::Path& getTargetIcon() const noexcept { return targetIcon; }
    const juce::Path& getUnscaledIcon() const noexcept { return unscaledIcon; }

    /** The crosshair of the drag handle and the double arrow of an output that is not normalised. */
    static juce::Path createTargetIcon();
    static juce::Path createUnscaledIcon();

private:
    juce::Path targetIcon, unscaledIcon;
    mutable juce::WeakReference<NodeBase> sourceNode;

    JUCE_DECLARE_NON_COPYABLE (ModulationSourceBaseComponent)
};

} // namespace radedodade
