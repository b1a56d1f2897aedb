// A strip that shows the tooltip of the component under the mouse, behind a small info icon.
// The fade-out and the editor boundary come with the bar's own issue; this is what the tooltip
// panel shows.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class TooltipBar : public juce::Component, public juce::Timer
{
public:
    enum ColourIds
    {
        iconColour = 1,
        textColour = 0x10,
        backgroundColour = 0x100
    };

    TooltipBar();
    ~TooltipBar() override;

    void setFont (const juce::Font& f);
    const juce::Font& getFont() const noexcept { return font; }

    /** Shows the text (repaints only when it changed). */
    void updateText (const juce::String& text);
    const juce::String& getText() const noexcept { return currentText; }

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

private:
    juce::Font font{ 14.0f };
    juce::String currentText;
};

} // namespace vezu
