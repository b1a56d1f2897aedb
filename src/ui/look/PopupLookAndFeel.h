// The look of popup menus and small widgets in the engine's editors: Lato Bold 14 on dark grey.
// Its drawing overrides belong to the look-and-feel family; this class fixes font and colours.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class PopupLookAndFeel : public juce::LookAndFeel_V3
{
public:
    PopupLookAndFeel();
    ~PopupLookAndFeel() override;

    const juce::Font& getPopupFont() const noexcept { return font; }
    juce::Font getPopupMenuFont() override { return font; }

private:
    juce::Font font;
};

} // namespace vezu
