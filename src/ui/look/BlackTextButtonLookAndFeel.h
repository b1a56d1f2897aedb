// Translucent white text buttons and image tick boxes of the settings and tool windows.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class BlackTextButtonLookAndFeel : public juce::LookAndFeel_V3
{
public:
    BlackTextButtonLookAndFeel();

    void drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool isHighlighted,
                               bool isDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool, bool) override;

    /** The 18 × 18 tick box images, ticked and empty. */
    static juce::Image createTickImage (bool ticked);

    juce::Colour buttonTextColour{ juce::Colours::white };
    juce::Font buttonFont;

private:
    juce::Image tickOnImage, tickOffImage;
};

} // namespace vezu
