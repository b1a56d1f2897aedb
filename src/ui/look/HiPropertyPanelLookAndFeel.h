// Property panels of settings windows and editors: a label column, flat rows, bevelled section
// headers, green toggled buttons and bar sliders.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class HiPropertyPanelLookAndFeel : public juce::LookAndFeel_V3
{
public:
    HiPropertyPanelLookAndFeel();

    /** One font for combo boxes, text buttons, labels and popup menus. */
    void setFontForAll (const juce::Font& f);
    void setWideLabels() { labelWidth = 190; }
    int getLabelWidth() const noexcept { return labelWidth; }

    void drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool isHighlighted,
                               bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int) override { return textButtonFont; }
    void drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override { return popupMenuFont; }
    juce::Font getComboBoxFont (juce::ComboBox&) override { return comboBoxFont; }
    juce::Font getLabelFont (juce::Label&) override { return labelFont; }

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                           juce::Slider::SliderStyle, juce::Slider& s) override;

    void drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name, bool isOpen, int width,
                                         int height) override;
    void drawPropertyComponentBackground (juce::Graphics& g, int width, int height,
                                          juce::PropertyComponent& c) override;
    void drawPropertyComponentLabel (juce::Graphics& g, int width, int height, juce::PropertyComponent& c) override;
    juce::Rectangle<int> getPropertyComponentContentPosition (juce::PropertyComponent& c) override;

private:
    int labelWidth = 110;
    juce::Font comboBoxFont, textButtonFont, labelFont, popupMenuFont;
    juce::Colour propertyBackgroundColour{ 0xff3d3d3d };
};

/** Where a bar from the left (or from the centre, for a range around zero) lies in a slider of
    that width: x and width; the width is 0 or less when nothing is to be filled. */
juce::Range<float> getBarExtent (const juce::Slider& s, int width);

} // namespace vezu
