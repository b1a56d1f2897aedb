// The dark rounded combo boxes of the network editors, and the dark box node editors share.
#pragma once

#include "ui/look/PopupLookAndFeel.h"

namespace vezu
{

class RadedodadeComboBoxLookAndFeel : public PopupLookAndFeel
{
public:
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;

    static void drawDarkBackground (juce::Graphics& g, juce::Rectangle<float> area, bool rounded);
};

} // namespace vezu
