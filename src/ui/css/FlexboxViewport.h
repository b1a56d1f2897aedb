// A flex container that scrolls vertically: a viewport shows an inner flex box whose height
// follows its content. To style-sheet selectors the viewport is its content box.
//
// Threads: message thread.
#pragma once

#include "runtime/gui/ScrollbarFader.h"
#include "ui/css/FlexboxComponent.h"

namespace vezu::simple_css
{

class FlexboxViewport : public juce::Component, public FlexboxContainer
{
public:
    /** The content box takes the selector. */
    explicit FlexboxViewport (const Selector& s);
    ~FlexboxViewport() override;

    /** On the viewport component itself. */
    void setDefaultInlineStyle (const juce::String& css) override;

    /** The content takes the collection; its sheet is kept for the margin and the painted box. */
    void setCSS (StyleSheet::Collection& collection) override;

    void addFlexItem (juce::Component& c) override;
    juce::Component* removeFlexItem (juce::Component& c) override;
    void updateVisibility() override;

    /** The viewport fills the area inside the content's margin; the content is as high as it
        needs and as wide as the area, less the scroll bar when it does not fit. */
    void resized() override;

    /** The content sheet's box, in the "empty" state without children. */
    void paint (juce::Graphics& g) override;

    FlexboxComponent& getContent() noexcept { return content; }
    const FlexboxComponent& getContent() const noexcept { return content; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    static constexpr int scrollBarThickness = 13;

private:
    juce::Viewport viewport;
    ScrollbarFader fader;
    FlexboxComponent content;
    Selector selector;
    StyleSheet::Ptr styleSheet;

    JUCE_DECLARE_NON_COPYABLE (FlexboxViewport)
};

} // namespace vezu::simple_css
