// A flat table header: grey columns with a free pixel between them, bold light names.
#pragma once

#include "ui/look/PopupLookAndFeel.h"

namespace vezu
{

class TableHeaderLookAndFeel : public PopupLookAndFeel
{
public:
    TableHeaderLookAndFeel();

    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override {}
    void drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

private:
    juce::Font headerFont;
    juce::Colour headerBackgroundColour{ 0xff474747 };
    juce::Colour headerTextColour{ 0xa2ffffff };
};

} // namespace vezu
