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

    /** The 18 × 18 tick box images, ticked and empty, from the image cache: drawn and added
        the first time, shared by every instance while one holds them. Message thread. */
    static juce::Image getTickImage (bool ticked);

    juce::Colour buttonTextColour{ juce::Colours::white };
    juce::Font buttonFont;

private:
    static juce::Image createTickImage (bool ticked);

    juce::Image tickOnImage, tickOffImage;
};

} // namespace vezu
