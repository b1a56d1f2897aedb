// The small round "?" beside (or on) another component, its owner: it follows the owner's
// bounds and visibility and opens a call-out box with a markdown help text on a dark ground.
//
// Threads: message thread.
#pragma once

#include "ui/markdown/MarkdownRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vezu
{

class MarkdownHelpButton : public juce::ShapeButton, private juce::Button::Listener, private juce::ComponentListener
{
public:
    /** Where the button sits relative to its owner; each gives it the size 16 x 16. */
    enum Placement
    {
        Overlay = 0,
        LeftEdge,
        RightEdge,
        TopRightOutside,
        LeftOutside,
        CustomOffset
    };

    static constexpr int buttonSize = 16;

    /** Above this height the help text scrolls in a viewport of that height. */
    static constexpr int maxPopupHeight = 700;

    /** The popup content: the renderer's document on a dark ground; a click closes the box. */
    class MarkdownHelp : public juce::Component
    {
    public:
        explicit MarkdownHelp (MarkdownRenderer* r);

        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

    private:
        juce::WeakReference<MarkdownRenderer> renderer;
    };

    MarkdownHelpButton();
    ~MarkdownHelpButton() override;

    /** Makes the button a sibling of the owner (when it has a parent) that follows it. With a
        null owner it only detaches. The owner's deletion detaches and hides the button; whoever
        holds the button still deletes it. */
    void attachTo (juce::Component* newOwner, Placement where);

    /** A button attached to the owner above its top-right corner, with the text; the caller
        owns it. */
    static std::unique_ptr<MarkdownHelpButton> createAndAttach (juce::Component* owner, const juce::String& markdown);

    void setHelpText (const juce::String& markdown);
    const juce::String& getHelpText() const noexcept { return helpText; }

    /** A new renderer (the old one goes) in white text, with styleData applied. */
    void createRenderer();

    void setFontSize (float size) { fontSize = size; }
    void resetPopupWidth() { popupWidth = 400; }
    int getPopupWidth() const noexcept { return popupWidth; }

    /** The popup's content for the current text: the help, or a viewport holding it when it is
        higher than maxPopupHeight. Null without a renderer. */
    std::unique_ptr<juce::Component> createPopupContent();

    juce::Component* getOwner() const { return owner.get(); }
    Placement getPlacement() const noexcept { return placement; }
    juce::Component* getCurrentPopup() const { return currentPopup.getComponent(); }
    MarkdownRenderer* getRenderer() const noexcept { return renderer.get(); }

    /** The "?" in a ring: about 47.6 units square, filled with non-zero winding. */
    static juce::Path createHelpIconPath();

    MarkdownStyleData styleData;
    bool popupWithoutFocus = false;

private:
    void buttonClicked (juce::Button* b) override;
    void buttonStateChanged (juce::Button*) override {}
    using juce::Button::buttonStateChanged;

    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component& c) override;
    void componentBeingDeleted (juce::Component& c) override;

    juce::String helpText;
    float fontSize = 17.0f;
    juce::Component::SafePointer<juce::Component> currentPopup;
    std::unique_ptr<MarkdownRenderer> renderer;
    int popupWidth = 400;
    juce::WeakReference<juce::Component> owner;
    Placement placement = LeftEdge;

    JUCE_DECLARE_NON_COPYABLE (MarkdownHelpButton)
};

} // namespace vezu
