/*
 * Paints each table header column as a flat filled rectangle with its name on top, in the font and
 * colours that setStyle can replace.
 */
#include "ui/look/TableHeaderLookAndFeel.h"

#include "engine/fonts/EmbeddedTypefaces.h"

namespace vezu
{

TableHeaderLookAndFeel::TableHeaderLookAndFeel() : headerFont (EmbeddedTypefaces::getUIBold())
{
    headerFont.setHeight (14.0f);
}

void TableHeaderLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&,
                                                    const juce::String& columnName, int, int width, int height, bool,
                                                    bool, int)
{
    // Below 1 the fill's width - 1 would be negative; a width of exactly 1 just fills nothing.
    if (width < 1)
        return;

    g.setColour (headerBackgroundColour);
    g.fillRect (0, 0, width - 1, height); // the last column of pixels separates the columns

    g.setFont (headerFont);
    g.setColour (headerTextColour);
    g.drawText (columnName, 3, 0, width - 3, height, juce::Justification::centredLeft, true);
}

} // namespace vezu
