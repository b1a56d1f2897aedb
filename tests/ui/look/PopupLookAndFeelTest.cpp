// The popup look-and-feel's font and colours.

#include "ui/look/PopupLookAndFeel.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

TEST (PopupLookAndFeel, FontAndColours)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PopupLookAndFeel laf;

    EXPECT_FLOAT_EQ (14.0f, laf.getPopupFont().getHeight());
    EXPECT_TRUE (laf.getPopupFont().getTypefacePtr() != nullptr);
    EXPECT_EQ (juce::String ("Lato"), laf.getPopupFont().getTypefaceName().upToFirstOccurrenceOf (" ", false, false));

    const struct
    {
        int id;
        juce::uint32 argb;
    } colours[] = {
        { juce::PopupMenu::highlightedBackgroundColourId, 0xFFAAAAAA }, // the second setting wins
        { juce::PopupMenu::backgroundColourId, 0xFF333333 },
        { juce::PopupMenu::textColourId, 0xFFAAAAAA },
        { juce::PopupMenu::highlightedTextColourId, 0xFF333333 },
        { juce::PopupMenu::headerTextColourId, 0xFFAAAAAA },
    };

    for (const auto& c : colours)
        EXPECT_EQ (juce::Colour (c.argb), laf.findColour (c.id)) << c.id;
}

} // namespace
} // namespace vezu
