// A flat table header: grey columns with a free pixel between them, bold light names.
#pragma once

#include "ui/look/PopupLookAndFeel.h"

namespace vezu
{

class TableHeaderLookAndFeel : public PopupLookAndFeel
{
public:
    TableHeaderLookAndFeel();

    /** The font and the column and name colours a panel's tile description gives. */
    void setStyle (const juce::Font& f, juce::Colour background, juce::Colour text)
    {
        headerFont = f;
        headerBackgroundColour = background;
        headerTextColour = text;
    }

    juce::Colour getHeaderTextColour() const noexcept { return headerTextColour; }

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
