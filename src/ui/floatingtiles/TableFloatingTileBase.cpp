/*
 * Turns the rows a derived panel describes into a table with painted text cells and live editors
 * for the limits and the inversion. JUCE asks for cells through the model methods:
 * refreshComponentForCell() creates or reuses an editor and binds it to a row, the editor reads
 * its state from the panel's virtual methods, and user changes go back through setRange() and
 * setInverted(). Drawing and sizing have two paths: rules of an enclosing style sheet where they
 * exist, otherwise the panel's own colours and font. A derived class must call initTable() from
 * its own constructor.
 */
#include "ui/floatingtiles/TableFloatingTileBase.h"

#include "runtime/gui/PseudoClassFlags.h"
#include "ui/css/CSSRootComponent.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/Renderer.h"
#include "ui/css/StyleSheetLookAndFeel.h"

namespace vezu
{

namespace
{
using simple_css::ElementType;
using simple_css::Selector;

// Built once on the first call and then shared, since cell painting asks for it again for each
// cell.
const Selector& cellRule()
{
    static const Selector s (ElementType::TableCell);
    return s;
}

const Selector& rangeSliderRule()
{
    static const Selector s (simple_css::SelectorType::Class, "range-slider");
    return s;
}

// Gives 0 without a rule, which the callers in resized() take as "leave the width alone".
int textWidth (const simple_css::StyleSheet::Ptr& sheet, const juce::String& text)
{
    return sheet != nullptr ? juce::roundToInt (sheet->getLocalBoundsFromText (text, 0).getWidth()) : 0;
}
} // namespace

TableFloatingTileBase::TableFloatingTileBase (FloatingTile* parent) : FloatingTileContent (parent) {}

TableFloatingTileBase::~TableFloatingTileBase()
{
    // headerLookAndFeel is declared after the table and so destroyed before it. Without this reset
    // the header would still point to it while the table is torn down.
    table.getHeader().setLookAndFeel (nullptr);
}

simple_css::CSSRootComponent* TableFloatingTileBase::getStyleRoot()
{
    return simple_css::CSSRootComponent::findRootComponent (this);
}

simple_css::StyleSheet::Ptr TableFloatingTileBase::getStyleRule (const simple_css::Selector& selector)
{
    auto* root = getStyleRoot();
    // Null both outside a style root and when the sheet has no such rule, so one check by the
    // caller covers both cases.
    return root != nullptr ? root->css.getCombinedStates (&table, selector) : nullptr;
}

simple_css::StyleSheetLookAndFeel* TableFloatingTileBase::getStyleSheetLookAndFeel()
{
    // A look is kept once made. While there is no root nothing is stored, so a later call tries
    // again after the panel has been added to one.
    if (styleSheetLookAndFeel == nullptr)
        if (auto* root = getStyleRoot())
            styleSheetLookAndFeel = std::make_unique<simple_css::StyleSheetLookAndFeel> (*root);

    return styleSheetLookAndFeel.get();
}

void TableFloatingTileBase::paint (juce::Graphics& g)
{
    auto* root = getStyleRoot();

    if (auto sheet = getStyleRule (Selector (ElementType::Table)); sheet != nullptr && root != nullptr)
    {
        simple_css::Renderer r (this, root->stateTracker);
        r.drawBackground (g, getLocalBounds().toFloat(), sheet);
    }
}

// The order matters: columns first get the width of their header text, then the "button" and
// ".range-slider" rules replace those widths, and the table's own bounds come last.
void TableFloatingTileBase::resized()
{
    auto* root = getStyleRoot();

    if (root == nullptr)
    {
        table.setBounds (getLocalBounds());
        return;
    }

    auto& header = table.getHeader();
    const auto th = getStyleRule (Selector (ElementType::TableHeader));
    const auto td = getStyleRule (cellRule());
    // JUCE's header has no call that fixes a column's width, so the column is made again.
    const auto fixColumnWidth = [&header] (int visibleIndex, int width)
    {
        // Takes a position among the visible columns, not a ColumnId; a position past the end
        // gives id 0 and is skipped.
        const auto id = header.getColumnIdOfIndex (visibleIndex, true);

        if (id == 0 || width <= 0)
            return;

        // A fixed width: current, smallest and largest alike.
        const auto name = header.getColumnName (id);
        const auto flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable |
                           juce::TableHeaderComponent::draggable | juce::TableHeaderComponent::appearsOnColumnMenu |
                           juce::TableHeaderComponent::sortable;
        // Counted over all columns, hidden ones included, since addColumn() inserts by that count.
        // It must be read before the removal, after which the id is unknown.
        const auto index = header.getIndexOfColumnId (id, false);
        header.removeColumn (id);
        header.addColumn (name, id, width, width, width, flags, index);
    };

    // Starts after the first two columns. In the initial order, positions 2, 3 and 4 are Inverted,
    // Min and Max. Each column is put back where it was, so the loop stays in step.
    for (int i = 2; i < header.getNumColumns (true); ++i)
        fixColumnWidth (i, textWidth (th, header.getColumnName (header.getColumnIdOfIndex (i, true))));

    if (td != nullptr)
    {
        // One capital letter stands for a line of text, and its box under the "td" rule gives the
        // row height. At least 1, so an empty box cannot give rows without height.
        table.setRowHeight (juce::jmax (1, juce::roundToInt (td->getLocalBoundsFromText ("M", 0).getHeight())));

        if (const auto first = header.getColumnIdOfIndex (0, true); first != 0)
        {
            // The first column fits its widest text, header or cell: a header of 40 pixels over
            // cells of 25 and 62 gives 62. This measures each row, so its cost grows with the
            // table.
            int width = textWidth (th, header.getColumnName (first));

            for (int row = 0; row < getNumRows(); ++row)
                width = juce::jmax (width, textWidth (td, getCellText (row, first)));

            if (width > 0)
                header.setColumnWidth (first, width);
        }
    }

    // Measures a rule's box in an area as wide as the panel and uses only the resulting width. No
    // rule gives 0, which fixColumnWidth ignores.
    const auto ruleWidth = [this] (const simple_css::StyleSheet::Ptr& sheet)
    {
        const juce::Rectangle<float> area (0.0f, 0.0f, (float) getWidth(), 10.0f);
        return sheet != nullptr ? juce::roundToInt (sheet->getBounds (area, 0).getWidth()) : 0;
    };

    // Replaces the width taken from the header text above, because this column holds a button and
    // not text.
    if (auto button = getStyleRule (Selector (ElementType::Button)))
        fixColumnWidth (2, ruleWidth (button));

    if (auto slider = getStyleRule (rangeSliderRule()))
    {
        fixColumnWidth (3, ruleWidth (slider));
        fixColumnWidth (4, ruleWidth (slider));
    }

    // The margin is taken off first and the padding from what remains; without a "table" rule the
    // table fills the panel.
    auto area = getLocalBounds().toFloat();

    if (auto sheet = getStyleRule (Selector (ElementType::Table)))
        area = sheet->getArea (sheet->getArea (area, { "margin", 0 }), { "padding", 0 });

    table.setBounds (area.toNearestInt());
}

// Calls getIndexName(), which is pure virtual here, so it cannot run from this class's
// constructor: the derived part has to exist first.
void TableFloatingTileBase::initTable()
{
    addAndMakeVisible (table);
    table.setModel (this);

    // Current and default alike: a table not yet restored from a description writes no colours
    // and draws with the ones it reports.
    getColourHolder().setColoursAndDefaults ({ { ColourHolder::bgColour, 0x00000000 },
                                               { ColourHolder::textColour, 0x80ffffff },
                                               { ColourHolder::itemColour1, 0x80ffffff },
                                               { ColourHolder::itemColour2, 0x80ffffff },
                                               { ColourHolder::itemColour3, 0x80ffffff } });

    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));

    auto& header = table.getHeader();
    header.setLookAndFeel (&headerLookAndFeel);
    table.setHeaderHeight (22);

    const auto flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable |
                       juce::TableHeaderComponent::draggable | juce::TableHeaderComponent::appearsOnColumnMenu |
                       juce::TableHeaderComponent::sortable;

    const auto indexName = getIndexName();
    // Wide enough for its title plus 20 pixels, at least 30, with no upper limit (-1). Only the
    // visible flag is set, so the user cannot drag, resize or sort by this column.
    header.addColumn (indexName, IndexColumn, font.getStringWidth (indexName) + 20, 30, -1,
                      juce::TableHeaderComponent::visible);
    header.addColumn ("Parameter", ParameterColumn, 70, 30, -1, flags);
    // The same smallest and largest width pins this column and the next two at 70 pixels; when the
    // header stretches to fit, the first two take up the difference.
    header.addColumn ("Inverted", InvertedColumn, 70, 70, 70, flags);
    header.addColumn ("Min", MinColumn, 70, 70, 70, flags);
    header.addColumn ("Max", MaxColumn, 70, 70, 70, flags);
    header.setStretchToFitActive (true);
}

// updateContent() asks for the row count and refreshes the cell components; the repaint covers
// rows whose text changed while their number did not.
void TableFloatingTileBase::refreshTable()
{
    table.updateContent();
    repaint();
}

// The base class must read the object first, as colours and font come from it. The refresh comes
// last, so that the cell editors, which fetch the colours when they are bound to a row, pick up
// the new ones.
void TableFloatingTileBase::fromDynamicObject (const juce::var& object)
{
    FloatingTileContent::fromDynamicObject (object);

    auto& colours = getColourHolder();
    table.setColour (juce::ListBox::backgroundColourId, colours.getColour (ColourHolder::bgColour));
    textColour = colours.getColour (ColourHolder::textColour);
    itemColour = colours.getColour (ColourHolder::itemColour1);
    itemColour2 = colours.getColour (ColourHolder::itemColour2);
    font = getFont();
    headerLookAndFeel.setStyle (font, itemColour, textColour);
    refreshTable();
}

void TableFloatingTileBase::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool isSelected)
{
    // The look is fetched only if a "tr" rule exists; without one, or if drawListRow() returns
    // false, the plain selection overlay below is used.
    if (auto* laf = getStyleRule (Selector (ElementType::TableRow)) != nullptr ? getStyleSheetLookAndFeel() : nullptr)
    {
        simple_css::StyleSheetLookAndFeel::ListRow r;
        r.rowComponent = table.getComponentForRowNumber (row);
        r.width = width;
        r.height = height;
        r.selected = isSelected;
        // Passing true counts child components as well, so the row still reads as hovered while
        // the mouse is over one of its editors.
        r.hovered = r.rowComponent != nullptr && r.rowComponent->isMouseOver (true);

        if (laf->drawListRow (g, {}, r))
            return;
    }

    // An unselected row draws nothing and lets the table's background show through.
    if (isSelected)
        g.fillAll (juce::Colours::white.withAlpha (0.2f));
}

void TableFloatingTileBase::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool isSelected)
{
    auto* root = getStyleRoot();

    if (auto sheet = getStyleRule (cellRule()); sheet != nullptr && root != nullptr)
    {
        simple_css::Renderer r (&table, root->stateTracker);
        // A cell is painted text and not a component with a state of its own, so its state is
        // forced from the row's selection: a selected row matches the checked state.
        r.stateIsForced = true;
        r.pseudoClassState = isSelected ? simple_css::Checked : 0;
        r.renderText (g, juce::Rectangle<int> (0, 0, width, height).toFloat(), getCellText (row, columnId), sheet);
        return;
    }

    g.setColour (textColour);
    g.setFont (font);
    // Two pixels are kept free on each side, so a 70 pixel column leaves 66 for the text; longer
    // text ends in an ellipsis.
    g.drawText (getCellText (row, columnId), 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

// JUCE passes in the component the cell had before, and this method takes charge of it: it returns
// the same one, or deletes it and returns a replacement or null.
juce::Component* TableFloatingTileBase::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    // Chosen here and not in initTable(), because the style root is found through the parents and
    // a panel under construction has none yet.
    if (auto* laf = getStyleSheetLookAndFeel())
    {
        const bool headerRule = getStyleRule (Selector (ElementType::TableHeader)) != nullptr;
        table.getHeader().setLookAndFeel (headerRule ? static_cast<juce::LookAndFeel*> (laf) : &headerLookAndFeel);
    }

    if (columnId == MinColumn || columnId == MaxColumn)
    {
        // The cast gives null for an empty cell as well as for an editor of another kind; deleting
        // null does nothing, so both cases take the same path.
        auto* editor = dynamic_cast<ValueSliderColumn*> (existing);

        if (editor == nullptr)
        {
            delete existing;
            editor = new ValueSliderColumn (*this, font);
        }

        // A rule can only come from a style root, and with a root the look exists, so the
        // dereference needs no further check.
        if (getStyleRule (rangeSliderRule()) != nullptr)
            editor->useStyleSheet (*getStyleSheetLookAndFeel());

        // Done on each refresh, also for a reused editor, since JUCE may hand the same component
        // to another row while scrolling.
        editor->setRowAndColumn (row, columnId);
        return editor;
    }

    if (columnId == InvertedColumn)
    {
        auto* editor = dynamic_cast<InvertedButton*> (existing);

        if (editor == nullptr)
        {
            delete existing;
            editor = new InvertedButton (*this, font);
        }

        if (getStyleRule (Selector (ElementType::Button)) != nullptr)
            editor->getButton().setLookAndFeel (getStyleSheetLookAndFeel());

        editor->setRow (row);
        return editor;
    }

    // The remaining columns are drawn by paintCell() and need no component, so a leftover editor
    // must go.
    delete existing;
    return nullptr;
}

void TableFloatingTileBase::deleteKeyPressed (int lastRowSelected)
{
    // An invalid row, such as -1 for no selection, removes nothing. The refresh follows either way
    // and binds the editors to the rows as they are now numbered.
    if (isRowValid (lastRowSelected))
        removeRow (lastRowSelected);

    refreshTable();
}

// Range slider -------------------------------------------------------------------------------------

TableFloatingTileBase::ValueSliderColumn::ValueSliderColumn (TableFloatingTileBase& owner, const juce::Font& f)
    : table (owner)
{
    laf.setFontForAll (f);
    slider.setLookAndFeel (&laf);
    slider.setSliderStyle (juce::Slider::LinearBar);
    // The text box is read-only, so a plain click on the number does not start an edit.
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, true, 80, 20);
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0x38ffffff));
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xff90ffb1));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x38ffffff));
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::black);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::black);
    slider.addListener (this);
    addAndMakeVisible (slider);
}

// Runs on each refresh while the rule exists, so whatever is added here must bear being repeated.
void TableFloatingTileBase::ValueSliderColumn::useStyleSheet (simple_css::StyleSheetLookAndFeel& styleLook)
{
    simple_css::setSelectorsOfComponent (&slider, { ".range-slider" });
    slider.setLookAndFeel (&styleLook);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

// Binds the editor to a cell. The range has to be set before the value, since the slider clamps
// values to its range, and the text functions before the final updateText().
void TableFloatingTileBase::ValueSliderColumn::setRowAndColumn (int newRow, int newColumn)
{
    row = newRow;
    column = newColumn;

    const auto full = table.getFullRange (row);
    const auto converter = table.getValueToTextConverter (row);

    // An empty or reversed range cannot drive a slider: it shows the stored value only.
    const auto end = full.end > full.start ? full.end : full.start + 1.0;
    // A full range from 0 to 0 becomes 0 to 1. A skew of zero or less becomes 1, that is linear,
    // because NormalisableRange needs a positive one.
    slider.setNormalisableRange ({ full.start, end, full.interval, full.skew > 0.0 ? full.skew : 1.0 });
    // A double-click brings the limit back to its end of the full range: the start for the lower
    // limit, the end for the upper one.
    slider.setDoubleClickReturnValue (true, column == MinColumn ? full.start : end);

    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0x00000000));
    slider.setColour (juce::Slider::thumbColourId, table.getItemColour());
    slider.setColour (juce::Slider::textBoxTextColourId, table.getTextColour());

    // Shown and typed through the row's converter, also its default one (plain numbers).
    slider.textFromValueFunction = [converter] (double v) { return converter.getTextForValue (v); };
    // Both functions hold their own copy of the converter, as the local one is gone when this
    // method returns.
    slider.valueFromTextFunction = [converter] (const juce::String& t) { return converter.getValueForText (t); };

    const auto range = table.getParameterRange (row);
    // Set without notification: otherwise merely showing a row would call sliderValueChanged() and
    // write the range back.
    slider.setValue (column == MinColumn ? range.start : range.end, juce::dontSendNotification);
    // Setting an unchanged value does not redraw the text, yet a reused slider may now have
    // another converter, so the text is refreshed explicitly.
    slider.updateText();
}

void TableFloatingTileBase::ValueSliderColumn::sliderValueChanged (juce::Slider*)
{
    // The row may have been removed since this editor was last bound to it.
    if (!table.isRowValid (row))
        return;

    // Read again on each change, because the other limit belongs to a separate editor and may have
    // moved since.
    auto range = table.getParameterRange (row);
    const auto v = slider.getValue();

    // The lower limit always stays below the upper one.
    if (column == MinColumn)
    {
        // With a range of 0.2 to 0.8, dragging the lower limit to 0.9 puts the slider at 0.8 and
        // stores nothing.
        if (v >= range.end)
        {
            slider.setValue (range.end, juce::dontSendNotification);
            return;
        }

        range.start = v;
    }
    else
    {
        // The mirror case: with 0.2 to 0.8, an upper limit of 0.1 puts the slider at 0.2 and
        // stores nothing.
        if (v <= range.start)
        {
            slider.setValue (range.start, juce::dontSendNotification);
            return;
        }

        range.end = v;
    }

    // Only one limit was replaced; the other one, the interval and the skew go back as
    // getParameterRange() gave them.
    table.setRange (row, range);
}

// Inversion toggle ----------------------------------------------------------------------------------

TableFloatingTileBase::InvertedButton::InvertedButton (TableFloatingTileBase& owner, const juce::Font& f)
    : table (owner), button ("Inverted")
{
    laf.setFontForAll (f);
    button.setLookAndFeel (&laf);
    button.setButtonText ("Inverted");
    // The button flips its own state before the listener is called, so buttonClicked() reads the
    // new state.
    button.setClickingTogglesState (true);
    button.setTooltip ("Invert the range of the macro control for this parameter.");
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0x88000000));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x88ffffff));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xaa000000));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0x99ffffff));
    button.addListener (this);
    addAndMakeVisible (button);
}

void TableFloatingTileBase::InvertedButton::setRow (int newRow)
{
    row = newRow;

    // Fetched on each binding and not just once in the constructor, because a newly loaded
    // description can change the panel's colours.
    button.setColour (juce::TextButton::buttonOnColourId, table.getItemColour());
    button.setColour (juce::TextButton::textColourOnId, table.getTextColour());
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::textColourOffId, table.getTextColour());

    const auto on = table.isInverted (row);
    // Without notification, so that showing a row does not count as a click and write the
    // inversion back.
    button.setToggleState (on, juce::dontSendNotification);
    button.setButtonText (on ? "Inverted" : "Normal");
}

void TableFloatingTileBase::InvertedButton::buttonClicked (juce::Button*)
{
    const auto on = button.getToggleState();
    // The caption changes at once and does not wait for the next table refresh to call setRow().
    button.setButtonText (on ? "Inverted" : "Normal");
    table.setInverted (row, on);
}

} // namespace vezu
