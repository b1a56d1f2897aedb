// The look of alert boxes, dialog buttons and progress bars: bright text on a dark gradient. The
// base of the global look-and-feel, so every derived look-and-feel falls back to this drawing.
#pragma once

#include "ui/look/PopupLookAndFeel.h"

#include <memory>

namespace vezu
{

class AlertWindowLookAndFeel : public PopupLookAndFeel
{
public:
    AlertWindowLookAndFeel();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int) override { return getAlertWindowFont(); }
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown) override;

    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;
    /** The alert box's drawing for a window of that size (an alert window needs a desktop). */
    void drawAlertBoxArea (juce::Graphics& g, int width, int height, const juce::Rectangle<int>& textArea,
                           juce::TextLayout& textLayout);

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                          const juce::String& textToShow) override;

protected:
    juce::Colour darkColour{ 0xff252525 };
    juce::Colour brightColour{ 0xffaaaaaa };
};

class MainController;

/** Message thread. The look-and-feel every alert and dialog window of the engine uses; the
    caller owns it. With no controller given it takes the current one (AlertHelpers). When that
    controller holds a script look-and-feel object it draws through it (the engine's drawing
    wherever the script registers nothing). */
std::unique_ptr<juce::LookAndFeel> createAlertWindowLookAndFeel (MainController* mc = nullptr);

} // namespace vezu
