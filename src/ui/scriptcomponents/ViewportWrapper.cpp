/*
 * Puts a script viewport on screen in one of three modes, chosen once in the constructor: a plain
 * scrolling area, a table driven by the script's table model, or a list of text rows. Property
 * changes flow from the script component into the JUCE widget through the two updateComponent
 * overloads and the helpers they share. In the other direction, scroll bar moves are written back
 * as fractions from 0 to 1, and a click or the return key in the list sets the component's value
 * to the row number. The broadcasters, scroll bars and list hold pointers into the wrapper, so the
 * destructor undoes these links before it lets go of the widget and the models.
 */
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/content/ScriptedViewport.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"
#include "ui/scriptcomponents/ScriptTableCells.h"

namespace vezu::ScriptCreatedComponentWrappers
{

namespace
{
using Viewport = ScriptingApi::Content::ScriptedViewport;

// Null when the wrapper's script component is missing or of another type; the callers check for
// that and then leave the widget as it is.
Viewport* viewportOf (const ScriptCreatedComponentWrapper& w)
{
    return dynamic_cast<Viewport*> (w.getScriptComponent());
}

juce::Colour viewportWrapperColourOf (const ScriptCreatedComponentWrapper::ScriptComponent& c, int index)
{
    return juce::Colour (VarConversions::toColour (c.getPropertyValueByIndex (index)));
}

/** The scroll bars paint with their own colours, not their viewport's. */
void setThumbColour (juce::Viewport& v, juce::Colour c)
{
    v.setColour (juce::ScrollBar::thumbColourId, c);
    v.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, c);
    v.getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, c);
}

simple_css::StyleSheetLookAndFeel* styleSheetOf (juce::Component& c)
{
    return simple_css::StyleSheetLookAndFeel::of (c.getLookAndFeel());
}
} // namespace

// The wrapper --------------------------------------------------------------------------------------

ViewportWrapper::ViewportWrapper (ScriptContentComponent& content, int index)
    : ScriptCreatedComponentWrapper (content, index)
{
    auto* vp = viewportOf (*this);

    if (vp != nullptr)
        tableModel = vp->getTableModel();

    // The broadcasters know their listener by this base class pointer. The same pointer is needed
    // to remove it again, and the callbacks cast back to ViewportWrapper.
    auto* self = static_cast<ScriptCreatedComponentWrapper*> (this);

    if (tableModel != nullptr)
    {
        // A table model takes precedence: useList is only looked at when there is none.
        mode = Table;
        tableModel->rowDataBroadcaster.addListener (
            self,
            [] (ScriptCreatedComponentWrapper& w, int row) { static_cast<ViewportWrapper&> (w).refreshTable (row); },
            false);
        tableModel->repaintBroadcaster.addListener (
            self,
            [] (ScriptCreatedComponentWrapper& w, int id) { static_cast<ViewportWrapper&> (w).repaintColumn (id); },
            false);
    }
    else
    {
        mode = vp != nullptr && (bool) vp->getPropertyValueByIndex (Viewport::useList) ? List : Plain;
    }

    if (mode == Plain)
    {
        auto v = std::make_unique<juce::Viewport>();
        viewport = v.get();
        v->setName (vp != nullptr ? vp->getName().toString() : juce::String());

        auto dummy = std::make_unique<DummyComponent>();
        dummy->setSize (4000, 4000);
        // The viewport owns the large placeholder from here on and deletes it; its 4000 by 4000
        // size is what gives the plain mode something to scroll.
        v->setViewedComponent (dummy.release(), true);

        // Without a script look and feel in force, the viewport keeps the look it inherits.
        if (auto* mc = getMainController();
            mc != nullptr && hostOf (mc)->getScriptCompileBroadcaster().getCurrentScriptLookAndFeel() != nullptr)
        {
            ownLookAndFeel = std::make_unique<ScriptingObjects::ScriptedLookAndFeel::Laf> (mc);
            v->setLookAndFeel (ownLookAndFeel.get());
        }

        setComponent (std::move (v));
    }
    else if (mode == Table)
    {
        auto table = std::make_unique<juce::TableListBox>();
        tableModel->setCellFactory (createScriptTableCells());
        tableModel->setup (*table);
        viewport = table->getViewport();
        setComponent (std::move (table));
    }
    else
    {
        listModel = std::make_unique<ColumnListBoxModel> (*this);
        auto list = std::make_unique<juce::ListBox>();
        list->setModel (listModel.get());
        list->setMultipleSelectionEnabled (false);
        list->getViewport()->setSingleStepSizes (20, 30);
        list->updateContent();
        list->setWantsKeyboardFocus (true);
        list->getViewport()->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
        viewport = list->getViewport();
        setComponent (std::move (list));
    }

    // The modes build different widgets, but each leaves its inner viewport here, so one scroll
    // listener serves them all.
    if (auto* v = viewport.getComponent())
    {
        v->getVerticalScrollBar().addListener (this);
        v->getHorizontalScrollBar().addListener (this);
    }

    if (vp != nullptr)
        vp->positionBroadcaster.addListener (self, [] (ScriptCreatedComponentWrapper& w, double x, double y)
                                             { static_cast<ViewportWrapper&> (w).setViewPosition (x, y); });

    initAllProperties();

    // Selecting may scroll the list to show the row, so this comes before the stored scroll
    // position is put back at the end.
    if (vp != nullptr)
        selectRowOfValue (vp->getValue());

    if (auto* table = getTable())
    {
        auto& laf = table->getLookAndFeel();
        auto* own = tableModel->getCellFactory() != nullptr ? &tableModel->getCellFactory()->getLookAndFeel() : nullptr;

        // The table model is given an outside look only when the table draws with something other
        // than the cell factory's own look, and only if that look has the table drawing methods.
        // Without a factory there is nothing to compare with, and the table's look is considered
        // as it is.
        if (&laf != own)
            if (auto* methods = dynamic_cast<ScriptTableListModel::LookAndFeelMethods*> (&laf))
                tableModel->setExternalLookAndFeel (methods);
    }

    // getListBox also answers for a table, which has no listModel, hence the check of the mode.
    if (auto* list = getListBox(); list != nullptr && mode == List)
        if (auto* css = styleSheetOf (*list))
        {
            // The rows' rule sizes them, and the sheet's scroll bar its width.
            css->styleJuceComponent (*list, simple_css::Selector (simple_css::ElementType::TableRow));
            // Listening to nested children too lets the model follow the mouse over the row
            // components and scroll bars. The hover row it tracks is used only when a sheet draws
            // the rows.
            list->addMouseListener (listModel.get(), true);
        }

    // Laying the widget out scrolls it to the top on the way: only the position it ends at, the
    // stored one, may be written back, or a rebuilt interface would forget where the user was.
    if (vp != nullptr)
    {
        const auto [x, y] = vp->positionBroadcaster.getLastValue();
        setViewPosition (x, y);
    }

    // Until this is set, scrollBarMoved returns without storing anything.
    writesPosition = true;
}

ViewportWrapper::~ViewportWrapper()
{
    // The viewport may already be gone, in which case its scroll bars went with it and there is
    // nothing to detach from.
    if (auto* v = viewport.getComponent())
    {
        v->getVerticalScrollBar().removeListener (this);
        v->getHorizontalScrollBar().removeListener (this);
    }

    auto* self = static_cast<ScriptCreatedComponentWrapper*> (this);

    if (auto* vp = viewportOf (*this))
        vp->positionBroadcaster.removeListener (self);

    if (tableModel != nullptr)
    {
        tableModel->rowDataBroadcaster.removeListener (self);
        tableModel->repaintBroadcaster.removeListener (self);
    }

    if (auto* list = getListBox(); list != nullptr && listModel != nullptr)
        list->removeMouseListener (listModel.get());

    // The list goes before its model, the viewport before its look.
    setComponent (nullptr);
    // The list's row components refer to this model, so it may only go once setComponent has
    // removed the list. The same holds for the look, which a component must not outlive while
    // using it.
    listModel = nullptr;
    ownLookAndFeel = nullptr;
    tableModel = nullptr;
}

void ViewportWrapper::selectRowOfValue (const juce::var& value)
{
    // The value is taken as a row number, so an array, which cannot name a single row, leaves the
    // selection alone. Any other selected row is cleared first.
    if (auto* list = getListBox(); list != nullptr && !value.isArray())
        list->selectRow ((int) value, false, true);
}

void ViewportWrapper::updateValue (const juce::var& newValue)
{
    selectRowOfValue (newValue);
}

void ViewportWrapper::updateComponent (int propertyIndex, const juce::var& newValue)
{
    // The base class handles only the properties shared by all script components; the ids above
    // that range belong to the viewport and are dealt with below.
    if (propertyIndex < ScriptComponent::numBaseProperties)
        ScriptCreatedComponentWrapper::updateComponent (propertyIndex, newValue);

    auto* list = getListBox();

    // A plain viewport has no rows, so it takes just the thumb colour and the bar thickness and
    // ignores the text, item and font properties.
    if (mode == Plain)
    {
        auto* v = getViewport();

        if (v == nullptr)
            return;

        if (propertyIndex == ScriptComponent::itemColour)
            setThumbColour (*v, juce::Colour (VarConversions::toColour (newValue)));
        else if (propertyIndex == Viewport::scrollBarThickness)
            v->setScrollBarThickness ((int) newValue);

        return;
    }

    if (list == nullptr)
        return;

    switch (propertyIndex)
    {
    case ScriptComponent::tooltip:
        list->setTooltip (newValue.toString());
        break;
    // A change to one of the four colours refreshes them all: updateColours reads them back from
    // the script component and does not use newValue. The font properties below work the same way.
    case ScriptComponent::bgColour:
    case ScriptComponent::itemColour:
    case ScriptComponent::itemColour2:
    case ScriptComponent::textColour:
        updateColours();
        break;
    case Viewport::scrollBarThickness:
        list->getViewport()->setScrollBarThickness ((int) newValue);
        break;
    case Viewport::items:
        updateItems();
        break;
    case Viewport::fontName:
    case Viewport::fontSize:
    case Viewport::fontStyle:
    case Viewport::alignment:
        updateFont();
        break;
    default:
        break;
    }
}

// Applies the whole state at once, where the other overload handles a single property.
void ViewportWrapper::updateComponent()
{
    auto* vp = viewportOf (*this);

    if (vp == nullptr)
        return;

    const auto thickness = (int) vp->getPropertyValueByIndex (Viewport::scrollBarThickness);

    if (mode == Plain)
    {
        if (auto* v = getViewport())
        {
            v->setScrollBarThickness (thickness);
            setThumbColour (*v, viewportWrapperColourOf (*vp, ScriptComponent::itemColour));
        }
    }
    else if (mode == Table)
    {
        if (auto* table = getTable())
        {
            table->getViewport()->setScrollBarThickness (thickness);
            updateColours();
            updateFont();
            table->updateContent();
        }
    }
    else
    {
        updateFont();
        updateColours();
        updateItems();
    }
}

void ViewportWrapper::updateItems()
{
    auto* list = getListBox();
    auto* vp = viewportOf (*this);

    if (list == nullptr || vp == nullptr)
        return;

    if (listModel != nullptr)
    {
        auto newItems = vp->getItemList();

        // Setting the same items again keeps the selection. When they differ it is cleared,
        // because the selected row number could now stand for another text.
        if (newItems != listModel->items)
        {
            listModel->items = newItems;
            list->deselectAllRows();
            list->repaint();
        }
    }

    // Called even when the items are equal, so the list compares its row count with the model's
    // each time.
    list->updateContent();
}

void ViewportWrapper::updateColours()
{
    auto* list = getListBox();
    auto* vp = viewportOf (*this);

    if (list == nullptr || vp == nullptr)
        return;

    const auto bg = viewportWrapperColourOf (*vp, ScriptComponent::bgColour);
    const auto item = viewportWrapperColourOf (*vp, ScriptComponent::itemColour);
    const auto item2 = viewportWrapperColourOf (*vp, ScriptComponent::itemColour2);
    const auto text = viewportWrapperColourOf (*vp, ScriptComponent::textColour);

    // At most one of the two models exists, depending on the mode. The colours mean the same in
    // both: bgColour for the rows, itemColour for the selected row, itemColour2 for its outline
    // and textColour for the text.
    if (listModel != nullptr)
    {
        listModel->rowColour = bg;
        listModel->selectedRowColour = item;
        listModel->selectionOutlineColour = item2;
        listModel->textColour = text;
    }
    else if (tableModel != nullptr)
    {
        tableModel->setColours (text, bg, item, item2);
    }

    // The thumb shares its colour with the selected row, and the outline of the whole list shares
    // that of the selection.
    setThumbColour (*list->getViewport(), item);
    list->setColour (juce::ListBox::backgroundColourId, bg);
    list->setColour (juce::ListBox::outlineColourId, item2);
    list->repaint();
}

void ViewportWrapper::updateFont()
{
    auto* list = getListBox();
    auto* vp = viewportOf (*this);

    if (list == nullptr || vp == nullptr)
        return;

    const auto font = getFont (getMainController(), vp->getPropertyValueByIndex (Viewport::fontName).toString(),
                               vp->getPropertyValueByIndex (Viewport::fontStyle).toString(),
                               (float) (double) vp->getPropertyValueByIndex (Viewport::fontSize));
    const juce::Justification j (
        VarConversions::toJustification (vp->getPropertyValueByIndex (Viewport::alignment).toString()));

    if (tableModel != nullptr)
    {
        tableModel->setFont (font, j);
        list->repaint();
    }
    else if (listModel != nullptr)
    {
        listModel->font = font;
        listModel->justification = j;
        // Rows grow with the font: the height loses its fraction and gains 15, so a font 14.5 high
        // gives rows of 29. The table branch above leaves the row height alone.
        list->setRowHeight ((int) font.getHeight() + 15);
        list->repaint();
    }
}

void ViewportWrapper::scrollBarMoved (juce::ScrollBar* bar, double)
{
    auto* vp = viewportOf (*this);
    auto* v = getViewport();

    if (vp == nullptr || v == nullptr || bar == nullptr || !writesPosition)
        return;

    const auto total = bar->getRangeLimit();
    const auto visible = bar->getCurrentRange();
    // This is the furthest start the bar can reach, and d the distance it can travel. With a range
    // of 0 to 1000 and 200 visible, both are 800, so a start of 400 is stored as 0.5.
    const auto e = total.getEnd() - visible.getLength();
    const auto d = e - juce::jmin (e, total.getStart());

    // When everything fits there is no travel; going on would divide by zero, and the stored
    // position is better kept for when the content grows.
    if (d <= 0.0)
        return;

    const auto p = juce::jlimit (0.0, 1.0, visible.getStart() / d);
    // A bar knows only its own axis, so the other one comes from the stored property; the message
    // then carries a complete position.
    auto x = (double) vp->getPropertyValueByIndex (Viewport::viewPositionX);
    auto y = (double) vp->getPropertyValueByIndex (Viewport::viewPositionY);
    const bool vertical = bar == &v->getVerticalScrollBar();

    (vertical ? y : x) = p;
    // The broadcaster must remember the position, since a rebuilt wrapper reads it back from
    // there. This wrapper listens to it as well and would answer a notification by scrolling
    // again, so none is asked for.
    vp->positionBroadcaster.sendMessage (juce::dontSendNotification, x, y);
    vp->setScriptObjectProperty (vertical ? Viewport::viewPositionY : Viewport::viewPositionX, p, false);
}

void ViewportWrapper::setViewPosition (double x, double y)
{
    if (auto* v = getViewport())
        v->setViewPositionProportionately (x, y);
}

// The row number is ignored: a change to one row refreshes the whole table.
void ViewportWrapper::refreshTable (int)
{
    if (auto* table = getTable())
    {
        table->updateContent();
        table->repaint();
    }
}

void ViewportWrapper::repaintColumn (int columnId)
{
    if (auto* table = getTable())
    {
        const auto area = table->getHeader().getColumnPosition (table->getHeader().getIndexOfColumnId (columnId, true));
        // The strip covers the full height of the table, so the column's header is redrawn along
        // with its cells.
        table->repaint (area.getX(), 0, area.getWidth(), table->getHeight());
    }
}

// The list model -----------------------------------------------------------------------------------

struct ViewportWrapper::ColumnListBoxModel::Repainter : public juce::Component
{
    // It lies over a row without catching the mouse, so clicks reach the row below and end up in
    // listBoxItemClicked.
    Repainter (ColumnListBoxModel& m) : model (m) { setInterceptsMouseClicks (false, false); }

    void mouseEnter (const juce::MouseEvent&) override { model.repaintRow (row); }
    void mouseExit (const juce::MouseEvent&) override { model.repaintRow (row); }

    ColumnListBoxModel& model;
    // Stays -1 until refreshComponentForRow assigns a row; repaintRow ignores negative numbers.
    int row = -1;
};

void ViewportWrapper::ColumnListBoxModel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height,
                                                            bool rowIsSelected)
{
    // A list box may ask for rows past the last item, to fill the space below; those are left
    // blank.
    if (!juce::isPositiveAndBelow (rowNumber, items.size()))
        return;

    if (auto* list = wrapper.getListBox())
        if (auto* sheet = styleSheetOf (*list))
        {
            simple_css::StyleSheetLookAndFeel::ListRow row;
            row.rowComponent = list->getComponentForRowNumber (rowNumber);
            row.width = width;
            row.height = height;
            row.selected = rowIsSelected;
            row.hovered = rowNumber == hoverRow;

            // The sheet may decline by returning false, and the row is then drawn with the plain
            // colours below.
            if (sheet->drawListRow (g, items[rowNumber], row))
                return;
        }

    // One pixel stays free above and below, which leaves a gap of two between rows: a row 30 high
    // is filled from 1 to 29. The text is inset by 10 on both sides.
    const juce::Rectangle<int> area (0, 1, width, height - 2);
    g.setColour (rowIsSelected ? selectedRowColour : rowColour);
    g.fillRect (area);

    if (rowIsSelected)
    {
        g.setColour (selectionOutlineColour);
        g.drawRect (area, 1);
    }

    g.setColour (textColour);
    g.setFont (font);
    g.drawText (items[rowNumber], juce::Rectangle<int> (10, 0, width - 20, height), justification, true);
}

// The list passes in a component it wants reused, or null, and owns what is returned. One of a
// foreign type has to be deleted here, as the list no longer keeps track of it.
juce::Component* ViewportWrapper::ColumnListBoxModel::refreshComponentForRow (int rowNumber, bool,
                                                                              juce::Component* existing)
{
    auto* r = dynamic_cast<Repainter*> (existing);

    if (r == nullptr)
    {
        delete existing;
        r = new Repainter (*this);
    }

    // Components are recycled while scrolling, so the row is set on each call and not just on
    // creation.
    r->row = rowNumber;
    return r;
}

// The value has to be in place before changed() is called, so that whatever reacts to the change
// finds the new row.
void ViewportWrapper::ColumnListBoxModel::select (int row)
{
    if (auto* sc = wrapper.getScriptComponent())
    {
        sc->setValue (row);
        sc->changed();
    }
}

void ViewportWrapper::ColumnListBoxModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    select (row);
}

void ViewportWrapper::ColumnListBoxModel::returnKeyPressed (int lastRowSelected)
{
    select (lastRowSelected);
}

void ViewportWrapper::ColumnListBoxModel::repaintRow (int row)
{
    auto* list = wrapper.getListBox();

    if (list == nullptr || row < 0)
        return;

    auto* v = list->getViewport();
    const auto h = list->getRowHeight();
    // Turns a row number into list coordinates. With rows 30 high, a viewport at y 0 and the view
    // scrolled by 100, row 5 lies at 150 - 100 = 50.
    list->repaint (v->getX(), row * h + v->getY() - v->getViewPositionY(),
                   v->getViewedComponent() != nullptr ? v->getViewedComponent()->getWidth() : list->getWidth(), h);
}

void ViewportWrapper::ColumnListBoxModel::mouseMove (const juce::MouseEvent& e)
{
    repaintRow (lastHoverRow);
    repaintRow (hoverRow);

    auto* list = wrapper.getListBox();

    if (list == nullptr)
        return;

    // Events from the scroll bars arrive here too, because nested children are listened to. A
    // mouse over a bar is over no row, so the hover is cleared.
    if (dynamic_cast<juce::ScrollBar*> (e.eventComponent) != nullptr)
    {
        lastHoverRow = hoverRow;
        hoverRow = -1;
        return;
    }

    // The event may come from a row component, so its position is first converted to the list's
    // own coordinates.
    const auto pos = e.getEventRelativeTo (list).getPosition();
    auto* v = list->getViewport();
    lastHoverRow = hoverRow;

    if (pos.x < 0 || pos.x >= list->getWidth())
    {
        hoverRow = -1;
        return;
    }

    // The reverse of the sum in repaintRow: scrolled by 100 with the mouse at y 45 and rows 30
    // high, 145 / 30 gives row 4. The lower limit of 1 avoids a division by zero, and a spot below
    // the last item counts as no row.
    const auto row = (v->getViewPositionY() + pos.y - v->getY()) / juce::jmax (1, list->getRowHeight());
    hoverRow = juce::isPositiveAndBelow (row, items.size()) ? row : -1;
}

void ViewportWrapper::ColumnListBoxModel::mouseExit (const juce::MouseEvent&)
{
    // The rows are marked for repainting while their numbers are still known; the drawing happens
    // later, when hoverRow is already -1, and so shows them without the hover.
    repaintRow (lastHoverRow);
    repaintRow (hoverRow);
    lastHoverRow = hoverRow;
    hoverRow = -1;
}

void ViewportWrapper::ColumnListBoxModel::mouseDown (const juce::MouseEvent&)
{
    repaintRow (hoverRow);
}

} // namespace vezu::ScriptCreatedComponentWrappers
