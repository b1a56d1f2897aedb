// The box in which a root tile shows a component next to the component that asked for it. It
// follows its target and closes when the target goes, on its close button or on Escape; a
// detached popup stays open where it is.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class FloatingTilePopup : public juce::Component, public juce::Button::Listener, public juce::ComponentListener
{
public:
    enum class RectangleType
    {
        FullBounds = 0,
        BoxPath,
        Title,
        CloseButton,
        ContentBounds
    };

    FloatingTilePopup (juce::Component* content, juce::Component* attachedTo, juce::Point<int> offset);
    ~FloatingTilePopup() override;

    /** Places the popup next to its target in the nearest tile, or closes it once the target is
        gone. */
    void updatePosition();
    void deleteAndClose();

    bool hasTitle() const;
    juce::Rectangle<int> getRectangle (RectangleType t) const;

    juce::Component* getComponent() const noexcept { return content.get(); }
    juce::Component* getAttachedComponent() const noexcept { return target.getComponent(); }
    bool isDetached() const;

    std::function<void (bool)> onDetachChange;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics&) override {}
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    void buttonClicked (juce::Button* b) override;
    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& c) override;

private:
    void stopListeningToTarget();

    bool dragging = false;
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;
    juce::Component::SafePointer<juce::Component> target;
    juce::Point<int> offset;
    std::unique_ptr<juce::Component> content;
    std::unique_ptr<juce::Button> closeButton;
    std::unique_ptr<juce::ShapeButton> moveButton;
};

} // namespace vezu
