/*
 * Builds two dialog elements from a description object: a table with an optional row filter, and a
 * wrapping set of toggle buttons. postInit turns the description into columns and rows, or into
 * buttons. In the table, items holds all rows and filteredRows those a named filter keeps; row
 * count, cell text and row translation switch between the two on whether a filter is named.
 * Selections, double clicks and the return key meet in handleTableEvent, which remembers the
 * original row, may write the shown row to the dialog state, and calls the bound host function.
 */
#include "dialogs/multipage/ListElements.h"

#include "dialogs/multipage/Dialog.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/Renderer.h"

namespace vezu::multipage::factory
{

using namespace DialogPropertyIds;

namespace
{
// The text after "{BIND::" up to the first "}", as every bound name is read.
juce::String boundNameOf (const juce::String& text)
{
    if (!text.contains ("{BIND::"))
        return {};

    // "{BIND::onRow}" gives "onRow". An unclosed "{BIND::onRow" gives the same, because the cut
    // below is made only when a "}" follows the marker.
    auto name = text.fromFirstOccurrenceOf ("{BIND::", false, false);

    if (name.containsChar ('}'))
        name = name.upToFirstOccurrenceOf ("}", false, false);

    return name;
}

// A filter name runs up to the last "}", so a name may itself hold one. The table's own
// description calls the reader getFilterFunctionName and cuts at the first "}"; the
// description of the table's bindings calls it getFilterFunctionId and cuts at the last. The
// table's name holds (the dialog framework owns the element); the cut is the bindings' one,
// which gives that reading in full and keeps a name that holds a "}" whole.
juce::String filterNameOf (const juce::String& text)
{
    // "{BIND::a}b}" gives "a}b" here, while boundNameOf gives "a". Without the marker the result
    // is empty, which getFilterFunctionName turns into a null identifier, meaning no filter.
    auto name = text.fromFirstOccurrenceOf ("{BIND::", false, false);

    if (name.containsChar ('}'))
        name = name.upToLastOccurrenceOf ("}", false, false);

    return name;
}

// A separator between quotes does not split: a;"b;c" gives a and "b;c". The quotes stay in the
// part, so a caller that does not want them must strip them. A single quote counts as well, so an
// unpaired apostrophe holds the rest of the line together as one part.
juce::StringArray splitOutsideQuotes (const juce::String& text, const char* separator)
{
    juce::StringArray parts;
    parts.addTokens (text, separator, "\"'");
    return parts;
}

const char* eventNameOf (Table::Event e)
{
    // ClickAgain shares the name of Click, so a host function cannot tell the two apart. The
    // return after the switch only serves values outside the enum.
    switch (e)
    {
    case Table::Event::Click:
    case Table::Event::ClickAgain:
        return "click";
    case Table::Event::DoubleClick:
        return "dblclick";
    case Table::Event::Select:
        return "select";
    case Table::Event::KeyDown:
        return "keydown";
    }

    return "";
}

// The result can be null when the component has no styled root above it, so every caller tests it
// before using the css or the state tracker.
simple_css::CSSRootComponent* rootOf (juce::Component* c)
{
    return simple_css::CSSRootComponent::findRootComponent (c);
}
} // namespace

// The lambdas capture nothing, so the returned function may be kept and called for as many
// elements as needed.
PageInfo::CreateFunction getListElementCreator (const juce::Identifier& type)
{
    if (type == Table::getStaticId())
        return [] (Dialog& d, int width, const juce::var& description) -> PageBase*
        { return new Table (d, width, description); };

    if (type == TagList::getStaticId())
        return [] (Dialog& d, int width, const juce::var& description) -> PageBase*
        { return new TagList (d, width, description); };

    return {};
}

// TableRepainter --------------------------------------------------------------------------

void Table::TableRepainter::mouseMove (const juce::MouseEvent& e)
{
    // Moves within one component end here; a repaint is only worth its cost when the mouse crosses
    // into another one.
    if (e.eventComponent == lastComponent.getComponent())
        return;

    // The list may have deleted the cell since the last move. The safe pointer is null then, and
    // there is nothing to repaint.
    if (auto* last = lastComponent.getComponent())
        last->repaint();

    lastComponent = e.eventComponent;
    // paintRowBackground works out the hovered row while it paints, so the whole list has to be
    // painted again, not just the two cells involved.
    list.repaint();

    if (auto* now = lastComponent.getComponent())
        now->repaint();
}

// CellComponent ---------------------------------------------------------------------------

Table::CellComponent::CellComponent (Table& owner) : table (owner)
{
    // The cell takes the clicks that would otherwise reach the row component of the list, so the
    // mouse handlers below have to pass selection and double clicks on themselves.
    setInterceptsMouseClicks (true, false);
    setWantsKeyboardFocus (true);
    setRepaintsOnMouseActivity (true);
    simple_css::setCustomTypeSelector (this, "td");
}

void Table::CellComponent::mouseDown (const juce::MouseEvent& e)
{
    table.list.selectRowsBasedOnModifierKeys (row, e.mods, false);
}

void Table::CellComponent::mouseUp (const juce::MouseEvent& e)
{
    table.list.selectRowsBasedOnModifierKeys (row, e.mods, true);
}

void Table::CellComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    table.cellDoubleClicked (row, columnIndex, e);
}

void Table::CellComponent::paint (juce::Graphics& g)
{
    auto* root = rootOf (this);

    if (root == nullptr)
        return;

    auto sheet = root->css.getForComponent (this);

    if (sheet == nullptr)
        return;

    auto state = simple_css::Renderer::getPseudoClassState (this);

    // A selected row is styled through the focus state, whether or not the cell has the keyboard
    // focus. paintRowBackground uses the same mapping, so cell and row match.
    if (table.list.isRowSelected (row))
        state |= simple_css::Focus;

    // The row held as the element's value is styled as checked. Without the isInt test an unset
    // value would convert to 0 and mark the first row.
    if (const auto v = table.getValueFromGlobalState(); v.isInt() && (int) v == row)
        state |= simple_css::Checked;

    simple_css::Renderer r (this, root->stateTracker);
    r.stateIsForced = true;
    r.pseudoClassState = state;

    const auto area = getLocalBounds().toFloat();
    r.drawBackground (g, area, sheet);
    r.renderText (g, area, text, sheet);
}

// Table -----------------------------------------------------------------------------------

Table::Table (Dialog& dialog, int width, const juce::var& description)
    : PageBase (dialog, width, description), list (description[ID].toString(), this)
{
    // The second argument extends listening to nested components, so the repainter also hears
    // moves over cells the list creates later.
    list.addMouseListener (&repainter, true);

    // The default goes into the shared description object, which infoObject refers to as well.
    // Without it handleTableEvent would read an empty mode and return before writing a value or
    // calling the host. A mode the description already names is kept.
    if (auto* obj = description.getDynamicObject(); obj != nullptr && !obj->hasProperty (ValueMode))
        obj->setProperty (ValueMode, "Row");

    addFlexItem (list);
    setBounds (getX(), getY(), width, defaultHeight);
    // A height of its own: a share of a page whose height is the sum of its elements would be
    // counted in that sum, and the page would squeeze every other element to make room.
    simple_css::setDefaultInlineStyle (&list, "height: " + juce::String (defaultHeight) + "px; width: 100%;");
    makeInvisibleWrapper();

    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setHeaderHeight (headerHeight);
    list.resized();
    list.setRepaintsOnMouseActivity (true);

    if (auto* root = rootOf (&dialog))
        root->stateTracker.registerComponentToUpdate (&list.getHeader());

    if (auto* viewport = list.getViewport())
    {
        viewport->setScrollBarThickness (13);
        fader.addScrollBarToAnimate (viewport->getVerticalScrollBar());
    }
}

Table::~Table()
{
    // repainter is declared after list and so is destroyed first; it must be off the listener list
    // by then. Clearing the model stops the list from calling into a table that is being taken
    // down.
    list.removeMouseListener (&repainter);
    list.setModel (nullptr);
}

juce::Identifier Table::getStaticId()
{
    static const juce::Identifier id ("Table");
    return id;
}

PageBase::DefaultProperties Table::getDefaultProperties() const
{
    return { { Text, "### funkyNode" } };
}

void Table::postInit()
{
    if (auto* root = rootOf (this))
        if (auto sheet = root->css.getForComponent (&list.getHeader()))
            root->stateTracker.checkChanges ({ &list.getHeader() }, sheet, 0);

    // The order matters: init writes the initial value to the state, the columns come next, and
    // items must be filled before rebuildRows reads them. updateContent then tells the list the
    // final row count.
    init();
    setupColumns();
    items = parseItems (infoObject[Items]);
    rebuildRows();
    list.updateContent();
    list.setWantsKeyboardFocus (true);
}

juce::StringArray Table::splitLines (const juce::String& text)
{
    juce::StringArray lines;
    // The pair "\r\n" is replaced first; otherwise "a\r\nb" would become three lines with an empty
    // one in the middle. No quote characters are passed, so a quoted text cannot span lines.
    lines.addTokens (text.replace ("\r\n", "\n").replaceCharacter ('\r', '\n'), "\n", "");
    return lines;
}

int Table::parseWidth (const juce::String& value, int listWidth)
{
    // With a list 400 wide, "50%" gives 200 and "120px" gives 120, since reading stops at the
    // first character that is no digit. A text without a number gives 0, which parseColumn then
    // limits.
    const auto number = value.getIntValue();

    if (value.trim().endsWithChar ('%'))
        return juce::roundToInt ((double) number * 0.01 * (double) listWidth);

    return number;
}

Table::ColumnInfo Table::parseColumn (const juce::String& line, int listWidth)
{
    ColumnInfo c;

    // With a list 400 wide, "name:First;width:50%;min-width:20" gives the name First, width 200
    // and minimum 20, and the maximum keeps its default of -1. A name that holds a ";" has to be
    // quoted; the quotes are removed below.
    for (const auto& item : splitOutsideQuotes (line, ";"))
    {
        const auto key = item.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = item.fromFirstOccurrenceOf (":", false, false).trim().unquoted();

        // Unknown keys are skipped, and a key given twice keeps its last value. A width is held
        // between 10 and 1000, so "width:0" still gives a column that can be seen.
        if (key == "name")
            c.name = value;
        else if (key == "min-width")
            c.minWidth = juce::jlimit (0, 1000, parseWidth (value, listWidth));
        else if (key == "max-width")
            c.maxWidth = juce::jlimit (-1, 1000, parseWidth (value, listWidth));
        else if (key == "width")
            c.width = juce::jlimit (10, 1000, parseWidth (value, listWidth));
    }

    return c;
}

juce::Array<juce::var> Table::parseItems (const juce::var& itemsValue)
{
    // The outer array is copied, so entries added to "Items" later do not show until postInit runs
    // again.
    if (auto* a = itemsValue.getArray())
        return *a;

    juce::Array<juce::var> rows;
    const auto text = itemsValue.toString();

    if (text.isEmpty())
        return rows;

    for (const auto& line : splitLines (text))
    {
        // The line "a | b" becomes a row with the cells "a" and "b". An empty line becomes a row
        // without cells; it still counts as a row, and getCellText returns empty text for it.
        juce::Array<juce::var> cells;

        for (const auto& cell : splitOutsideQuotes (line, "|"))
            cells.add (cell.trim());

        rows.add (cells);
    }

    return rows;
}

void Table::setupColumns()
{
    auto& header = list.getHeader();
    // Columns of an earlier run go first, so a repeated postInit does not add them twice.
    header.removeAllColumns();

    const auto text = infoObject[Columns].toString();
    const auto lines = text.isEmpty() ? juce::StringArray() : splitLines (text);
    // The header does not accept 0 as a column id, so ids start at 1. This is why cell lookups
    // subtract 1 from columnId.
    int columnId = 1;

    for (const auto& line : lines)
    {
        // Percentages are taken from the list width at this moment. Later size changes do not
        // parse the line again; stretching the header to fit adapts the columns instead.
        const auto c = parseColumn (line, list.getWidth());

        // The header wants its maximum at or above the minimum.
        const auto maxWidth = c.maxWidth >= 0 ? juce::jmax (c.maxWidth, c.minWidth) : -1;
        // A minimum of 80 with a maximum of 50 passes 80 for both, and -1 means no upper limit.
        header.addColumn (c.name, columnId++, c.width, c.minWidth, maxWidth, juce::TableHeaderComponent::visible);
    }

    header.setStretchToFitActive (true);

    // The vertical scroll bar stands beside the rows, so its thickness is taken off: a list 400
    // wide with a bar of 13 leaves 387 for the columns.
    if (header.getWidth() > 0)
        header.resizeAllColumnsToFit (list.getWidth() - list.getViewport()->getScrollBarThickness());

    list.setMultipleSelectionEnabled ((bool) infoObject[Multiline]);

    if (auto* root = rootOf (this))
    {
        root->stateTracker.markDirty (header);

        // Rows are as high as one line of text in the cell style. The lower limit of 1 keeps the
        // height usable as a divisor in paintRowBackground.
        if (auto sheet = root->css.getCombinedStates (this, simple_css::Selector (simple_css::ElementType::TableCell)))
            list.setRowHeight (juce::jmax (1, juce::roundToInt (sheet->getLocalBoundsFromText ("M", 0).getHeight())));
    }

    header.repaint();
}

juce::Identifier Table::getFilterFunctionName() const
{
    const auto name = filterNameOf (infoObject[FilterFunction].toString());
    // juce::Identifier must not be built from an empty text, so a missing name becomes the null
    // identifier that callers test with isNull.
    return name.isEmpty() ? juce::Identifier() : juce::Identifier (name);
}

void Table::rebuildRows()
{
    filteredRows.clearQuick();

    if (auto* viewport = list.getViewport())
        viewport->setScrollBarsShown (true, false, false, false);

    const auto filter = getFilterFunctionName();

    // Without a filter filteredRows stays empty on purpose: getNumRows, getCellText and
    // getOriginalRow then work on items directly.
    if (!filter.isNull())
    {
        auto* s = rootDialog.getState();
        const auto hasFunction = s != nullptr && s->hasNativeFunction (filter.toString());

        for (int i = 0; i < items.size(); ++i)
        {
            // A row is hidden only when the filter ran and returned something false. It stays when
            // no state exists, the function is not registered, the call did not run or it threw.
            bool keep = true;

            if (hasFunction)
            {
                juce::var args[2] = { i, items[i] };
                juce::var result;

                try
                {
                    const auto ran = s->callNativeFunction (
                        filter.toString(), juce::var::NativeFunctionArgs (juce::var(), args, 2), &result);
                    // A filter that runs but sets no result leaves result void, which reads as
                    // false and hides the row.
                    keep = !ran || (bool) result;
                }
                catch (const juce::Result&)
                {
                    // A failing filter hides nothing.
                }
            }

            if (keep)
                filteredRows.add ({ i, items[i] });
        }
    }

    // With no remembered row there is nothing to select, and the list is not updated here;
    // postInit calls updateContent itself after this method.
    if (selectedItemIndex == -1)
        return;

    // The list must know the new row count before a row can be selected in it.
    list.updateContent();

    if (!filter.isNull())
    {
        // If the filter keeps the original rows 1, 3 and 4 and row 3 is remembered, the match is
        // at i = 1, so list row 1 is selected.
        for (int i = 0; i < filteredRows.size(); ++i)
            if (filteredRows.getReference (i).originalRow == selectedItemIndex)
            {
                list.selectRow (i, false, true);
                return;
            }

        return;
    }

    list.selectRow (selectedItemIndex, false, true);
}

Table::ShownRow Table::getShownRow (int index) const
{
    if (juce::isPositiveAndBelow (index, filteredRows.size()))
        return filteredRows.getReference (index);

    return {};
}

int Table::getOriginalRow (int row) const
{
    if (row == -1)
        return -1;

    // With the original rows 1, 3 and 4 shown, row 1 gives 3. Without a filter the shown and the
    // original index are the same.
    return getFilterFunctionName().isNull() ? row : getShownRow (row).originalRow;
}

juce::String Table::getCellText (int row, int columnId) const
{
    juce::var rowValue;

    if (!getFilterFunctionName().isNull())
    {
        if (juce::isPositiveAndBelow (row, filteredRows.size()))
            rowValue = filteredRows.getReference (row).rowValue;
    }
    else if (juce::isPositiveAndBelow (row, items.size()))
        rowValue = items[row];

    // columnId 1 reads cell 0. A row with fewer cells than columns gives empty text for the rest,
    // and so does a row value that is not an array.
    if (auto* cells = rowValue.getArray(); cells != nullptr && juce::isPositiveAndBelow (columnId - 1, cells->size()))
        return cells->getReference (columnId - 1).toString();

    return {};
}

juce::var Table::createEventObject (Event e, int row, int column) const
{
    auto* event = new juce::DynamicObject();
    // The var takes a counted reference to the object at once, so it is released without an
    // explicit delete.
    juce::var eventObject (event);
    event->setProperty ("eventType", eventNameOf (e));
    event->setProperty ("row", row);
    event->setProperty ("originalRow", getOriginalRow (row));
    event->setProperty ("column", column);
    return eventObject;
}

void Table::handleTableEvent (Event e, int row, int column)
{
    // The original index is remembered, not the shown one, because a shown position changes its
    // meaning as soon as the filter hides other rows.
    selectedItemIndex = getOriginalRow (row);

    const auto mode = infoObject[ValueMode].toString();

    if (mode != "Row" && mode != "Grid" && mode != "FirstColumnText")
        return;

    // A double click or the return key always writes the value here; a click or selection does so
    // only with SelectOnClick. What is written is the shown row, the index the paint methods
    // compare with. It is written before the host function runs, so that function already sees the
    // new value.
    if (e == Event::DoubleClick || e == Event::KeyDown || (bool) infoObject[SelectOnClick])
        writeState (row);

    const auto name = boundNameOf (infoObject[Code].toString());

    if (!infoObject[Code].toString().startsWith ("{BIND::"))
        return;

    auto* s = rootDialog.getState();

    if (s == nullptr)
        return;

    // The host function gets the element id and the event object as its two arguments, with the
    // global state as its "this" object.
    juce::var args[2] = { id.toString(), createEventObject (e, row, column) };

    try
    {
        s->callNativeFunction (name, juce::var::NativeFunctionArgs (s->globalState, args, 2));
    }
    catch (const juce::Result& r)
    {
        // A failure the bound function throws would leave a list-box mouse or key callback and
        // end the host in the message loop; it is shown as every bound element callback's is.
        rootDialog.setCurrentErrorPage (this);
        setModalHelp (r.getErrorMessage());
    }
}

int Table::getNumRows()
{
    return getFilterFunctionName().isNull() ? items.size() : filteredRows.size();
}

void Table::paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected)
{
    auto* root = rootOf (this);

    if (root == nullptr)
        return;

    auto sheet = root->css.getCombinedStates (this, simple_css::Selector (simple_css::ElementType::TableRow));

    if (sheet == nullptr)
        return;

    // The hovered row is worked out from the mouse position. With the viewport at y 32, scrolled
    // by 100, a row height of 20 and the mouse at y 92, y is 100 + 92 - 32 = 160 and the row is 8.
    int hoverRow = -1;
    const auto mouse = list.getMouseXYRelative();

    if (mouse.x >= 0 && mouse.x < list.getWidth() && list.getRowHeight() > 0)
    {
        const auto* viewport = list.getViewport();
        const auto y = viewport->getViewPositionY() + mouse.y - viewport->getY();
        // A negative y has to be caught before the division: -5 / 20 rounds to 0 and would mark
        // the first row as hovered.
        hoverRow = y >= 0 ? y / list.getRowHeight() : -1;

        if (hoverRow >= getNumRows())
            hoverRow = -1;
    }

    int state = 0;

    if (hoverRow == rowNumber && list.isMouseOver (true))
    {
        state = simple_css::Hover;

        if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            state |= simple_css::Active;
    }

    if (rowIsSelected)
        state |= simple_css::Focus;

    if (const auto v = getValueFromGlobalState(); v.isInt() && (int) v == rowNumber)
        state |= simple_css::Checked;

    simple_css::Renderer r (&list, root->stateTracker, rowNumber);
    r.stateIsForced = true;
    r.pseudoClassState = state;
    r.drawBackground (g, { 0.0f, 0.0f, (float) width, (float) height }, sheet);
}

juce::Component* Table::refreshComponentForCell (int rowNumber, int columnId, bool, juce::Component* existing)
{
    // The list reuses cells as it scrolls, so a component handed in may have shown another row
    // before. Row, column and text are therefore all set again.
    if (existing != nullptr)
    {
        auto* cell = dynamic_cast<CellComponent*> (existing);

        if (cell == nullptr)
        {
            // The list deletes a component it gets no replacement for.
            return nullptr;
        }

        updateCell (*cell, columnId - 1, rowNumber, getCellText (rowNumber, columnId));
        return cell;
    }

    auto* cell = new CellComponent (*this);
    updateCell (*cell, columnId - 1, rowNumber, getCellText (rowNumber, columnId));
    return cell;
}

void Table::updateCell (CellComponent& cell, int columnIndex, int row, const juce::String& text)
{
    cell.columnIndex = columnIndex;
    cell.row = row;
    cell.text = text;
    // The style sheet reads the position of a cell from these properties. With three visible
    // columns, index 0 is the first child and index 2 the last.
    cell.getProperties().set ("first-child", columnIndex == 0);
    cell.getProperties().set ("last-child", columnIndex + 1 == list.getHeader().getNumColumns (true));
    cell.repaint();
}

void Table::cellClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    handleTableEvent (Event::Click, rowNumber, columnId);
}

void Table::cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    handleTableEvent (Event::DoubleClick, rowNumber, columnId);
}

// The table's list-box callbacks are the events table's to say: a background click deselects
// and reports no event. The table element's own description only says that it deselects, and
// its "select" with row -1 is for a selection the user changes to no row.
void Table::backgroundClicked (const juce::MouseEvent&)
{
    // The list reports the deselection while deselectAllRows is still running, so the flag is up
    // at that time. The setter restores it on leaving the scope.
    const juce::ScopedValueSetter<bool> quiet (deselectingAll, true);
    list.deselectAllRows();
}

void Table::selectedRowsChanged (int lastRowSelected)
{
    if (deselectingAll)
        return;

    // A selection concerns a whole row, so the column is reported as -1; the return key does the
    // same.
    handleTableEvent (Event::Select, lastRowSelected, -1);
}

void Table::returnKeyPressed (int lastRowSelected)
{
    handleTableEvent (Event::KeyDown, lastRowSelected, -1);
}

void Table::paint (juce::Graphics& g)
{
    FlexboxComponent::paint (g);

    auto* root = rootOf (this);

    if (root == nullptr)
        return;

    // Border and background belong to the list's style but are drawn here, behind it, since the
    // list's own background is transparent.
    auto sheet = root->css.getForComponent (&list);

    if (sheet == nullptr)
        return;

    const auto state = simple_css::Renderer::getPseudoClassState (&list);
    root->stateTracker.checkChanges ({ &list }, sheet, state);

    simple_css::Renderer r (&list, root->stateTracker);
    r.stateIsForced = true;
    r.pseudoClassState = state;

    const auto area = getLocalBounds().toFloat();
    r.drawBackground (g, area, sheet);

    const auto emptyText = infoObject[EmptyText].toString();

    // The shown rows are counted, so the text also appears when the table has rows but the filter
    // hides all of them.
    if (getNumRows() == 0 && emptyText.isNotEmpty())
        r.renderText (g, area, emptyText, sheet);
}

void Table::resized()
{
    FlexboxComponent::resized();
    list.getVerticalScrollBar().setAutoHide (false);

    // The constructor sets the bounds before the table has a parent. There is no style root to ask
    // at that point, so the list is placed on a later call.
    if (getParentComponent() == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    auto area = getLocalBounds().toFloat();

    if (auto* root = rootOf (this))
        if (auto sheet = root->css.getForComponent (&list))
            area = sheet->getArea (sheet->getArea (area, { "margin", 0 }), { "padding", 0 });

    list.setBounds (area.toNearestInt());
}

// TagList ---------------------------------------------------------------------------------

TagList::TagList (Dialog& dialog, int width, const juce::var& description) : PageBase (dialog, width, description)
{
    simple_css::setClassesOfComponent (this, juce::StringArray{ ".tag-list" }, true);
    setDefaultInlineStyle ("display:flex;width:100%;height:auto;flex-wrap:wrap;");
    setSize (width, 0);
}

TagList::~TagList()
{
    // From the last to the first, as they were added.
    for (int i = buttons.size(); --i >= 0;)
        buttons.remove (i);
}

juce::Identifier TagList::getStaticId()
{
    static const juce::Identifier id ("TagList");
    return id;
}

PageBase::DefaultProperties TagList::getDefaultProperties() const
{
    return { { Text, "### funkyNode" } };
}

void TagList::postInit()
{
    init();

    // The layout must let go of the buttons before clear deletes them.
    for (auto* b : buttons)
        removeFlexItem (*b);

    buttons.clear();

    // Read after init, so an initial value from the description already counts here.
    const auto value = getValueFromGlobalState();

    for (const auto& tag : getItems())
    {
        auto* b = buttons.add (new juce::TextButton (tag));
        b->setClickingTogglesState (true);
        // The state is set without notification and before the listener is added, so restoring the
        // buttons neither writes the state nor runs code. A value that is not an array switches
        // nothing on, and buttons with equal texts switch on together.
        b->setToggleState (value.isArray() && value.getArray()->contains (tag), juce::dontSendNotification);
        simple_css::setClassesOfComponent (b, juce::StringArray{ ".tag-button" }, true);
        b->addListener (this);
        addFlexItem (*b);
    }

    resized();
}

void TagList::buttonClicked (juce::Button*)
{
    // The list is built from the buttons alone, so a text in the old value that has no button
    // drops out at the next click. With every button off an empty array is written, not a void
    // value, and the property stays in the state.
    juce::Array<juce::var> selected;

    for (auto* b : buttons)
        if (b->getToggleState())
            selected.add (b->getButtonText());

    // The value must be written first: callOnValueChange reads it back from the state to hand it
    // on.
    writeState (selected);
    callOnValueChange ("click");
}

} // namespace vezu::multipage::factory
