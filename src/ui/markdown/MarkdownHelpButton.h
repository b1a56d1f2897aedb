// The small "?" button beside an editor that shows a markdown help text in a call-out box.
#pragma once

#include "ui/markdown/MarkdownRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vezu
{

class MarkdownHelpButton : public juce::Button, private juce::ComponentListener
{
public:
    MarkdownHelpButton();
    ~MarkdownHelpButton() override;

    void setHelpText (const juce::String& markdown);
    const juce::String& getHelpText() const noexcept { return helpText; }

    void setFontSize (float size) { fontSize = size; }

    /** Becomes a child of the owner, kept at its left edge,, vertically centred. */
    void attachTo (juce::Component* owner);

    /** The component the call-out box shows: the parsed text, 400 px wide. */
    std::unique_ptr<juce::Component> createHelpDisplay() const;

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
    void clicked() override;

private:
    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;

    juce::String helpText;
    float fontSize = 15.0f;
    juce::Component::SafePointer<juce::Component> owner;
};

} // namespace vezu
