#include "ui/look/PopupLookAndFeel.h"

#include "engine/fonts/EmbeddedTypefaces.h"

namespace vezu
{

PopupLookAndFeel::PopupLookAndFeel() : font (EmbeddedTypefaces::getUIBold())
{
    font.setHeight (14.0f);
    font.setHorizontalScale (1.0f);
    font.setExtraKerningFactor (0.0f);

    // The first highlight colour is replaced at once; the order is kept as the menus were set up.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFF90FFB1));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF333333));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xFFAAAAAA));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFFAAAAAA));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xFF333333));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xFFAAAAAA));
}

PopupLookAndFeel::~PopupLookAndFeel() = default;

} // namespace vezu
