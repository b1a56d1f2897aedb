// The action popup of one node box: three icon buttons (wrap, surround, export) that open menus
// of node commands, over the node's own properties and those of its network. A chosen command
// goes to the box's command handler and closes the graph's modal window.
//
// Message thread only.

#pragma once

#include "runtime/gui/PathFactory.h"
#include "ui/look/VezuShapeButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace radedodade
{

class NodeComponent;

class NodeActionPopup : public juce::Component, public vezu::PathFactory, public juce::Button::Listener
{
public:
    /** The property areas are optional; the popup owns what it is given. */
    NodeActionPopup (NodeComponent* box, std::unique_ptr<juce::Component> nodeProperties,
                     std::unique_ptr<juce::Component> networkProperties);
    ~NodeActionPopup() override;

    /** A popup with the property editors of the box's node and of its network. */
    static std::unique_ptr<NodeActionPopup> createFor (NodeComponent& box);

    juce::String getId() const override { return "NodeActions"; }
    juce::Path createPath (const juce::String& name) const override;

    /** The menu of the "wrap", "surround" or "export" button; an empty menu for other names. */
    static juce::PopupMenu createMenu (const juce::String& buttonName);

    /** What choosing a menu item does: the command goes to the box and the graph's modal window
        closes (this popup too, when it is that window). 0 (dismissed) does nothing. */
    void performMenuCommand (int result);

    juce::Button& getButton (const juce::String& name);
    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }

    void resized() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* b) override;

    static constexpr int buttonBandHeight = 50, buttonSize = 32, titleHeight = 28;

private:
    juce::Component::SafePointer<NodeComponent> box;
    vezu::VezuShapeButton wrapButton, surroundButton, exportButton;
    std::unique_ptr<juce::Component> nodeProperties, networkProperties;
    juce::Rectangle<int> titleArea;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NodeActionPopup)
};

} // namespace radedodade
