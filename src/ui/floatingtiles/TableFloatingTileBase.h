// The base of the panels that list connections in an editable table: the table, its five
// columns, the range sliders for the lower and upper limit, the inversion toggle and the plain
// drawing. Each panel says what a row is.
//
// Threads: message thread.
#pragma once

#include "runtime/converters/ValueToTextConverter.h"
#include "ui/css/StyleSheet.h"
#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/look/HiPropertyPanelLookAndFeel.h"
#include "ui/look/TableHeaderLookAndFeel.h"
#include "ui/scriptcomponents/ComponentUpdateHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

namespace simple_css
{
class CSSRootComponent;
class StyleSheetLookAndFeel;
struct Selector;
} // namespace simple_css

class TableFloatingTileBase : public FloatingTileContent, public juce::Component, public juce::TableListBoxModel
{
public:
    enum ColumnId
    {
        IndexColumn = 1,
        ParameterColumn = 3,
        InvertedColumn = 4,
        MinColumn = 5,
        MaxColumn = 6
    };

    explicit TableFloatingTileBase (FloatingTile* parent);
    ~TableFloatingTileBase() override;

    // What each panel says of its rows ------------------------------------------------------------

    virtual void removeRow (int row) = 0;
    virtual bool setRange (int row, juce::NormalisableRange<double> range) = 0;
    virtual juce::NormalisableRange<double> getParameterRange (int row) const = 0;
    virtual bool isRowValid (int row) const = 0;
    virtual bool isInverted (int row) const = 0;
    virtual juce::NormalisableRange<double> getFullRange (int row) const = 0;
    virtual ValueToTextConverter getValueToTextConverter (int row) const = 0;
    virtual void setInverted (int row, bool shouldBeInverted) = 0;
    virtual juce::String getIndexName() const = 0;
    virtual juce::String getCellText (int row, int columnId) const = 0;

    /** The range editors of columns 5 and 6. */
    class ValueSliderColumn : public juce::Component, public juce::Slider::Listener
    {
    public:
        /** A shift-click types the value. */
        class RangeSlider final : public ComponentUpdateHelpers::ShiftSlider
        {
        };

        ValueSliderColumn (TableFloatingTileBase& owner, const juce::Font& f);

        void setRowAndColumn (int newRow, int newColumn);

        /** Inside a sheet with a ".range-slider" rule: that class, the sheet's look, no text box. */
        void useStyleSheet (simple_css::StyleSheetLookAndFeel& styleLook);

        void sliderValueChanged (juce::Slider* s) override;
        void resized() override { slider.setBounds (getLocalBounds().reduced (1)); }

        RangeSlider& getSlider() noexcept { return slider; }

    private:
        TableFloatingTileBase& table;
        HiPropertyPanelLookAndFeel laf;
        RangeSlider slider;
        int row = -1, column = MinColumn;
    };

    /** The inversion toggle of column 4. */
    class InvertedButton : public juce::Component, public juce::Button::Listener
    {
    public:
        InvertedButton (TableFloatingTileBase& owner, const juce::Font& f);

        void setRow (int newRow);
        void buttonClicked (juce::Button* b) override;
        void resized() override { button.setBounds (getLocalBounds().reduced (1)); }

        juce::TextButton& getButton() noexcept { return button; }

    private:
        TableFloatingTileBase& table;
        HiPropertyPanelLookAndFeel laf;
        juce::TextButton button;
        int row = -1;
    };

    // Table model -------------------------------------------------------------------------------

    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool isSelected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool isSelected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool isSelected,
                                              juce::Component* existing) override;
    void deleteKeyPressed (int lastRowSelected) override;

    void fromDynamicObject (const juce::var& object) override;

    /** The "table" rule of an enclosing style sheet draws the background. */
    void paint (juce::Graphics& g) override;

    /** Without a style sheet the table fills the panel; inside one the "th", "td", "button",
        ".range-slider" and "table" rules size the columns, the rows and the table's margins. */
    void resized() override;

    /** The rule for exactly that selector in the enclosing style sheet, or none. */
    simple_css::StyleSheet::Ptr getStyleRule (const simple_css::Selector& selector);

    /** Made on first use inside a style-sheet root; null outside one. */
    simple_css::StyleSheetLookAndFeel* getStyleSheetLookAndFeel();

    juce::TableListBox& getTable() noexcept { return table; }
    juce::Colour getTextColour() const noexcept { return textColour; }
    juce::Colour getItemColour() const noexcept { return itemColour; }

protected:
    /** Adds the table and its columns; the panels call it at the end of their construction. */
    void initTable();

    /** Re-reads the rows and repaints. */
    void refreshTable();

private:
    simple_css::CSSRootComponent* getStyleRoot();

    // Before the table: its cell editors may use it until the table has gone.
    std::unique_ptr<simple_css::StyleSheetLookAndFeel> styleSheetLookAndFeel;
    juce::TableListBox table;
    juce::Font font{ 13.0f };
    TableHeaderLookAndFeel headerLookAndFeel;
    juce::Colour textColour{ 0x80ffffff }, itemColour{ 0x80ffffff }, itemColour2{ 0x80ffffff };
};

} // namespace vezu
