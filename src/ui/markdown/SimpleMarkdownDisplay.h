// The smallest complete markdown view: the laid-out document in a vertically scrolling
// viewport, element components placed inside it, a pointing hand over links and a left click
// that follows them. With resizeToFit the display takes the height of its text.
//
// Threads: message thread.
#pragma once

#include "runtime/gui/ScrollbarFader.h"
#include "ui/markdown/MarkdownRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class SimpleMarkdownDisplay : public juce::Component
{
public:
    static constexpr int scrollBarThickness = 13;

    explicit SimpleMarkdownDisplay (const juce::String& name = {});
    ~SimpleMarkdownDisplay() override;

    /** Parses the text; with resizeToFit the display takes the height it needs for its width. */
    void setText (const juce::String& markdownText);

    void resized() override;

    /** The document height of the last layout. */
    float getTextHeight() const noexcept { return totalHeight; }

    juce::Component& getContent() noexcept { return content; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    /** Set by the owner: the display's height follows its text and no room is kept for a scroll bar. */
    bool resizeToFit = false;

    MarkdownRenderer renderer{ {} };

private:
    struct InternalComp : public juce::Component
    {
        explicit InternalComp (SimpleMarkdownDisplay& d) : parent (d) {}

        void paint (juce::Graphics& g) override;
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;

        SimpleMarkdownDisplay& parent;
    };

    float totalHeight = 0.0f;
    juce::Viewport viewport;
    InternalComp content{ *this };
    ScrollbarFader fader;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SimpleMarkdownDisplay)
    JUCE_DECLARE_NON_COPYABLE (SimpleMarkdownDisplay)
};

} // namespace vezu
