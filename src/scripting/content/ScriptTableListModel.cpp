/*
 * Backs script-defined tables: it holds the rows and column metadata a script supplies, shows them
 * through JUCE's TableListBox and reports clicks, keys and widget edits back to the script. Once
 * setup has applied the columns to a table and attached a listener to it, user events pass through
 * sendCallback, which builds the event object and may also notify a value callback. The table
 * shows a sortable copy of the script's array; rowLock guards both arrays, while the row objects
 * in them are shared. Column ids start at 1 and column indices at 0, hence the many conversions
 * with columnId - 1.
 */
#include "scripting/content/ScriptTableListModel.h"

#include "control/LockHelpers.h"
#include "control/ModuleHost.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu
{

namespace
{
// Anything that is not an object, or lacks the property, yields the fallback, so callers can pass
// script metadata or an undefined column without checking it first. A property that exists but
// holds an undefined value is returned as it is.
juce::var readProperty (const juce::var& object, const juce::Identifier& id, const juce::var& fallback)
{
    if (auto* o = object.getDynamicObject())
        if (o->hasProperty (id))
            return o->getProperty (id);

    return fallback;
}

// Numbers, strings and undefined values hold no object, so the cast gets null and they count as
// not callable.
bool isCallable (const juce::var& f)
{
    return dynamic_cast<WeakCallbackHolder::CallableObject*> (f.getObject()) != nullptr;
}

bool isDefined (const juce::var& v)
{
    return !v.isVoid() && !v.isUndefined();
}

// The code is the position of the name in the list, so "Image" becomes 2. The comparison is
// case-sensitive, and an unlisted name becomes Invalid, which refreshComponentForCell handles like
// Text: the cell gets no widget.
int cellTypeCode (const juce::String& name)
{
    if (name.isEmpty())
        return (int) ScriptTableListModel::CellType::Text;

    // getCellType casts these positions straight to CellType, so the order here has to match the
    // values of the enumerators.
    static const char* names[] = { "Text", "Button", "Image", "Slider", "ComboBox", "Hidden" };

    for (int i = 0; i < (int) std::size (names); ++i)
        if (name == names[i])
            return i;

    return (int) ScriptTableListModel::CellType::Invalid;
}

/** The column's "ID" as a property key, any text a row object may hold ("First Name"); null
    when it is empty. */
juce::Identifier keyOf (const juce::var& column)
{
    // juce::Identifier asserts on an empty string, so an empty ID becomes the default null
    // identifier, which callers detect with isValid.
    const auto text = readProperty (column, "ID", "").toString();
    return text.isNotEmpty() ? juce::Identifier (text) : juce::Identifier();
}

/** A stable merge sort that never trusts the comparison: the standard sorts step outside the
    range when a comparison contradicts itself, and a script's comparison may do so. */
template <typename Less> void mergeSort (juce::Array<juce::var>& rows, Less&& less)
{
    const int n = rows.size();
    juce::Array<juce::var> buffer;
    buffer.resize (n);

    // Runs of length width are merged in pairs, and width doubles with each pass. For 3, 1, 2 the
    // first pass gives 1, 3, 2, where the lone last row is just copied, and the second merges 1, 3
    // with 2 into 1, 2, 3.
    for (int width = 1; width < n; width *= 2)
    {
        for (int start = 0; start < n; start += 2 * width)
        {
            // Clamping to n lets the last pair have a short or empty second run. For n = 3, width
            // = 1 and start = 2, both middle and end are 3.
            const int middle = juce::jmin (start + width, n), end = juce::jmin (start + 2 * width, n);
            int a = start, b = middle, out = start;

            // The row of the right run goes first only when it is strictly less, so equal rows
            // keep their order. Both indices are bounded by middle and end whatever the comparison
            // answers, so a contradictory one can give an odd order but no access outside the run.
            while (a < middle && b < end)
                buffer.getReference (out++) = less (rows.getReference (b), rows.getReference (a))
                                                  ? rows.getReference (b++)
                                                  : rows.getReference (a++);

            while (a < middle)
                buffer.getReference (out++) = rows.getReference (a++);

            while (b < end)
                buffer.getReference (out++) = rows.getReference (b++);
        }

        // The merged result becomes the input of the next pass, and the old rows become the
        // buffer, which that pass overwrites in full.
        rows.swapWith (buffer);
    }
}

MainController* scriptTableListModelMainControllerOf (JavascriptProcessor* p)
{
    return p != nullptr ? p->getScriptMainController() : nullptr;
}
} // namespace

// Drawing defaults ---------------------------------------------------------------------------------

ScriptTableListModel::LookAndFeelMethods::~LookAndFeelMethods()
{
    // JUCE weak references to this object return null from here on, so their holders can tell that
    // it is gone.
    masterReference.clear();
}

void ScriptTableListModel::LookAndFeelMethods::drawTableRowBackground (juce::Graphics& g, const LookAndFeelData& d,
                                                                       int rowNumber, int width, int height,
                                                                       bool rowIsSelected, bool)
{
    g.fillAll (d.bgColour);

    const auto grey = juce::Colour (0xFF808080);
    const juce::Rectangle<int> area (0, 0, width, height);

    // Even rows get a grey layer with alpha 13 of 255, about 5 percent, and a selected row gets
    // one with alpha 26 on top, so a selected even row carries both.
    if (rowNumber % 2 == 0)
    {
        g.setColour (grey.withAlpha ((juce::uint8) 13));
        g.fillRect (area);
    }

    if (rowIsSelected)
    {
        g.setColour (grey.withAlpha ((juce::uint8) 26));
        g.fillRect (area);
    }
}

void ScriptTableListModel::LookAndFeelMethods::drawTableCell (juce::Graphics& g, const LookAndFeelData& d,
                                                              const juce::String& text, int, int, int width, int height,
                                                              bool, bool, bool)
{
    g.setColour (d.textColour);
    g.setFont (d.font);
    // The text area is inset by 3 pixels on each side: a 100 by 20 cell leaves 94 by 14. The clamp
    // to 0 keeps a cell narrower than 6 pixels from producing a negative size. The last argument
    // lets JUCE shorten text that does not fit with an ellipsis.
    g.drawText (text, juce::Rectangle<int> (3, 3, juce::jmax (0, width - 6), juce::jmax (0, height - 6)),
                d.justification, true);
}

ScriptTableListModel::LookAndFeelData ScriptTableListModel::getHeaderLookAndFeelData (const juce::Component& header)
{
    // The model is found through the enclosing table. A header outside a table, or in a table with
    // another kind of model, gets default-constructed drawing data.
    if (auto* table = header.findParentComponentOfClass<juce::TableListBox>())
        if (auto* model = dynamic_cast<ScriptTableListModel*> (table->getModel()))
            return model->getLookAndFeelData();

    return {};
}

bool ScriptTableListModel::isScriptTableHeader (const juce::Component& header)
{
    auto* table = header.findParentComponentOfClass<juce::TableListBox>();
    return table != nullptr && dynamic_cast<ScriptTableListModel*> (table->getModel()) != nullptr;
}

// The mouse and key listener of one table ----------------------------------------------------------

class ScriptTableListModel::TableRepainter : public juce::MouseListener, public juce::KeyListener
{
public:
    TableRepainter (juce::TableListBox& t, ScriptTableListModel& m) : table (&t), model (m)
    {
        // Passing true also delivers the events of nested children such as cells. Their positions
        // are relative to those children, which is why update converts them to table coordinates.
        t.addMouseListener (this, true);
        t.addKeyListener (this);
    }

    ~TableRepainter() override
    {
        // The safe pointer is null once the table has been deleted, and then there is nothing left
        // to unregister from.
        if (auto* t = table.getComponent())
        {
            t->removeMouseListener (this);
            t->removeKeyListener (this);
        }
    }

    void mouseMove (const juce::MouseEvent& e) override { update (e); }
    void mouseEnter (const juce::MouseEvent& e) override { update (e); }

    void mouseExit (const juce::MouseEvent&) override
    {
        if (auto* t = getTable())
            model.clearHover (*t);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        // Cell widgets handle their own clicks.
        if (dynamic_cast<juce::Button*> (e.eventComponent) != nullptr ||
            dynamic_cast<juce::Slider*> (e.eventComponent) != nullptr)
            return;

        // Pressing a scroll bar leaves the selected column as it was.
        if (dynamic_cast<juce::ScrollBar*> (e.eventComponent) == nullptr)
            model.selectedColumn = model.hoverColumn;

        if (auto* t = getTable(); t != nullptr && model.hoverRow != -1)
            t->repaintRow (model.hoverRow);
    }

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        // Returning true marks the key as used, so JUCE does not pass it on to the table's own key
        // handling.
        auto* t = getTable();
        return t != nullptr && model.keyPressed (*t, key);
    }

private:
    juce::TableListBox* getTable() const { return dynamic_cast<juce::TableListBox*> (table.getComponent()); }

    void update (const juce::MouseEvent& e)
    {
        if (auto* t = getTable())
            model.updateHover (*t, e.getEventRelativeTo (t).getPosition());
    }

    // The table may be deleted before this listener, hence the safe pointer. The model can be a
    // plain reference because it holds these listeners in repainters and clears them in its
    // destructor.
    juce::Component::SafePointer<juce::Component> table;
    ScriptTableListModel& model;
};

// Construction -------------------------------------------------------------------------------------

ScriptTableListModel::ScriptTableListModel (JavascriptProcessor* p, const juce::var& metadata)
    : SimpleTimer (scriptTableListModelMainControllerOf (p) != nullptr
                       ? hostOf (scriptTableListModelMainControllerOf (p))->getGlobalUIUpdater()
                       : nullptr,
                   false),
      tableMetadata (metadata), cellCallback (p, nullptr, {}, 1), sortCallback (p, nullptr, {}, 2), processor (p)
{
    processSpaceKey = (bool) readProperty (metadata, "ProcessSpaceKey", false);

    const auto rangeSet = readProperty (metadata, "SliderRangeIdSet", "radedodade").toString();
    const juce::StringArray rangeSets{ "radedodade", "ScriptComponent", "MidiAutomation", "MidiAutomationFull" };
    // An unknown name gives -1 from indexOf, which jmax turns into 0, the first set.
    // "MidiAutomation" gives 2.
    sliderRangeIdSet = juce::jmax (0, rangeSets.indexOf (rangeSet));

    if (auto* mc = scriptTableListModelMainControllerOf (p))
        rowDataBroadcaster.setLockFreeUpdater (hostOf (mc)->getGlobalUIUpdater());

    // These events trigger the value callback until setEventTypesForValueCallback replaces the
    // list.
    valueCallbackTypes = { (int) EventType::Click, (int) EventType::DoubleClick, (int) EventType::ReturnKey,
                           (int) EventType::SpaceKey };
}

ScriptTableListModel::~ScriptTableListModel()
{
    // The timer and the pending update call back into this object, so both are ended before its
    // members go away. The listeners are then removed while the model they refer to still exists.
    detachFromUpdater();
    cancelPendingUpdate();
    repainters.clear();
}

// Script-facing ------------------------------------------------------------------------------------

void ScriptTableListModel::setTableColumns (const juce::var& columns)
{
    columnMetadata = columns;
    cellTypes.clearQuick();

    if (auto* list = columns.getArray())
    {
        periodicRepaintColumns.clearQuick();
        // Ids count from 1 in metadata order, the same numbering that setup gives the header,
        // since JUCE does not allow 0 as a column id. The entry cellTypes[0] therefore belongs to
        // column id 1.
        int columnId = 1;

        for (const auto& c : *list)
        {
            if ((bool) readProperty (c, "PeriodicRepaint", false))
                periodicRepaintColumns.add (columnId);

            cellTypes.add (cellTypeCode (readProperty (c, "Type", "Text").toString()));
            ++columnId;
        }
    }

    // The timer serves periodic repaints alone, so it is switched off when no column asks for
    // them.
    setTimerActive (!periodicRepaintColumns.isEmpty());
}

void ScriptTableListModel::setRowData (const juce::var& rows)
{
    {
        SimpleReadWriteLock::ScopedWriteLock sl (rowLock);
        originalRowData = rows;

        // Copying the array lets a sort reorder the shown rows without touching the script's
        // array. The row objects are not copied, so a cell edited through a widget changes in
        // both. A value that is not an array gives an empty table.
        juce::Array<juce::var> copy;

        if (auto* list = rows.getArray())
            copy = *list;

        rowData = juce::var (copy);
    }

    // New rows take over the sort order chosen last; column 0 means none, and the rows stay as
    // given. The write lock has ended by now, because sortRows takes rowLock itself.
    const auto columnId = sortColumn.load();

    if (columnId != 0)
        sortRows (columnId, sortForwards.load());

    rowDataBroadcaster.sendMessage (juce::sendNotificationAsync, -1);
}

void ScriptTableListModel::setCallback (const juce::var& function)
{
    // A value that is not callable is ignored, and the previous callback stays in place.
    if (!isCallable (function))
        return;

    cellCallback = WeakCallbackHolder (processor, nullptr, function, 1);
    cellCallback.incRefCount();
    cellCallback.addAsSource (this, "cellCallback");
}

void ScriptTableListModel::setSortFunction (const juce::var& function)
{
    if (isCallable (function))
    {
        sortCallback = WeakCallbackHolder (processor, nullptr, function, 2);
        sortCallback.incRefCount();
        useScriptSortFunction.store (true);
    }
    else
    {
        // The previous holder is kept, but sortRows looks at this flag first, so sorting goes back
        // to defaultCompare.
        useScriptSortFunction.store (false);
    }
}

juce::Result ScriptTableListModel::setEventTypesForValueCallback (const juce::var& names)
{
    // The previous list is dropped before the names are checked. After a failure the list holds
    // just the types read before the rejected name.
    valueCallbackTypes.clearQuick();

    auto* list = names.getArray();

    if (list == nullptr)
        return juce::Result::fail ("event type list is not an array");

    // These names are matched exactly and differ in part from those in the event object:
    // "SingleClick" here stands for the event that reaches the script with the type "Click".
    static const std::pair<const char*, EventType> known[] = {
        { "SliderCallback", EventType::Slider },   { "ButtonCallback", EventType::Button },
        { "Selection", EventType::Selection },     { "SingleClick", EventType::Click },
        { "DoubleClick", EventType::DoubleClick }, { "ReturnKey", EventType::ReturnKey },
        { "SetValue", EventType::SetValue },       { "Undo", EventType::Undo },
        { "DeleteRow", EventType::DeleteRow }
    };

    for (const auto& n : *list)
    {
        const auto name = n.toString();
        // numEventTypes serves as the mark for a name that matched nothing.
        auto type = EventType::numEventTypes;

        for (const auto& [text, t] : known)
            if (name == text)
                type = t;

        if (type == EventType::numEventTypes)
            return juce::Result::fail ("unknown event type: " + name);

        // These change the value themselves or come from widgets the value does not follow.
        if (type == EventType::Slider || type == EventType::Button || type == EventType::SetValue ||
            type == EventType::Undo || type == EventType::DeleteRow)
            return juce::Result::fail ("illegal event type for value callback: " + name);

        valueCallbackTypes.add ((int) type);
    }

    return juce::Result::ok();
}

// Maps a position in the shown order back to the script's array by searching for the same row.
// With A, B, C shown as C, A, B, index 0 gives 2. If a row object is listed twice, both positions
// map to the first one. An index out of range gives -1.
int ScriptTableListModel::getOriginalRowIndex (int rowIndex) const
{
    SimpleReadWriteLock::ScopedReadLock sl (rowLock);

    auto* shown = rowData.getArray();
    auto* original = originalRowData.getArray();

    if (shown == nullptr || original == nullptr || !juce::isPositiveAndBelow (rowIndex, shown->size()))
        return -1;

    const auto row = shown->getReference (rowIndex);

    for (int i = 0; i < original->size(); ++i)
        if (original->getReference (i) == row)
            return i;

    return -1;
}

bool ScriptTableListModel::isMultiColumn() const
{
    return (bool) readProperty (tableMetadata, "MultiColumnMode", false);
}

bool ScriptTableListModel::isCallbackOnSliderDrag() const
{
    return (bool) readProperty (tableMetadata, "CallbackOnSliderDrag", true);
}

juce::var ScriptTableListModel::getColumn (int columnIndex) const
{
    if (auto* list = columnMetadata.getArray(); list != nullptr && juce::isPositiveAndBelow (columnIndex, list->size()))
        return list->getReference (columnIndex);

    return {};
}

ScriptTableListModel::CellType ScriptTableListModel::getCellType (int columnIndex) const
{
    return juce::isPositiveAndBelow (columnIndex, cellTypes.size()) ? (CellType) cellTypes[columnIndex]
                                                                    : CellType::Invalid;
}

// The returned var shares the row object, so the lock covers the lookup in the array but not later
// reads of the row's properties. An index out of range gives a void value.
juce::var ScriptTableListModel::getRowObject (int rowIndex) const
{
    SimpleReadWriteLock::ScopedReadLock sl (rowLock);

    if (auto* list = rowData.getArray(); list != nullptr && juce::isPositiveAndBelow (rowIndex, list->size()))
        return list->getReference (rowIndex);

    return {};
}

// A void result means that the column, the row or the property does not exist. paintCell,
// refreshComponentForCell and cellClicked rely on this: such a cell is not drawn, gets no widget
// and sends no click.
juce::var ScriptTableListModel::getCellValue (int rowIndex, int columnIndex) const
{
    const auto column = getColumn (columnIndex);

    if (!column.isObject())
        return {};

    const auto id = keyOf (column);
    const auto row = getRowObject (rowIndex);

    if (auto* o = row.getDynamicObject(); o != nullptr && id.isValid() && o->hasProperty (id))
        return o->getProperty (id);

    return {};
}

// Events -------------------------------------------------------------------------------------------

juce::String ScriptTableListModel::getEventTypeName (EventType t)
{
    // Indexed with the value of the event type, so the order has to follow the enumerators. A
    // value outside the list gives an empty name.
    static const char* names[] = { "Slider",    "Button",   "ComboBox", "Selection", "Click",    "DoubleClick",
                                   "ReturnKey", "SpaceKey", "SetValue", "Undo",      "DeleteRow" };
    return juce::isPositiveAndBelow ((int) t, (int) std::size (names)) ? names[(int) t] : "";
}

void ScriptTableListModel::sendCallback (int rowIndex, int columnId, juce::var value, EventType type,
                                         juce::NotificationType n)
{
    // This check comes before everything else, so without a valid cell callback the value callback
    // is not called either.
    if (!cellCallback.isValid())
        return;

    if (isMultiColumn() && (type == EventType::Selection || type == EventType::Click) &&
        n == juce::sendNotificationAsync)
    {
        // A burst of clicks and selections reaches the script as the last one.
        pending = { rowIndex, columnId, value, (int) type };
        // handleAsyncUpdate later sends whatever pending holds by then. Other event types, and all
        // events in single-column mode, are handled within this call even when the async flag is
        // passed.
        triggerAsyncUpdate();
        return;
    }

    auto* object = new juce::DynamicObject();
    // The var takes ownership of the object right away, so the early return below also releases
    // it.
    const juce::var event (object);
    object->setProperty ("Type", getEventTypeName (type));

    // These two events move the selection to their cell and are dropped when that cell is already
    // selected. Their value is replaced by the whole row object, if the row exists.
    if (type == EventType::SetValue || type == EventType::Undo)
    {
        if (selectedColumn.load() == columnId && selectedRow.load() == rowIndex)
            return;

        selectedColumn.store (columnId);
        selectedRow.store (rowIndex);

        if (auto row = getRowObject (rowIndex); isDefined (row))
            value = row;
    }

    object->setProperty ("rowIndex", rowIndex);

    // An id below 1, such as the 0 from deleteKeyPressed or the -1 from backgroundClicked, leaves
    // the event without a "columnID".
    if (auto* list = columnMetadata.getArray(); list != nullptr && columnId >= 1 && columnId <= list->size())
        object->setProperty ("columnID", readProperty (list->getReference (columnId - 1), "ID", ""));

    object->setProperty ("value", value);
    cellCallback.callWithVar (event);

    // The value callback takes the column first and as an index from 0, so column id 3 in row 5
    // arrives as (2, 5).
    if (valueCallback && valueCallbackTypes.contains ((int) type))
        valueCallback (columnId - 1, rowIndex);
}

void ScriptTableListModel::handleAsyncUpdate()
{
    // The event is copied and pending is reset before the call, so an event queued during the
    // callback is kept instead of being wiped afterwards. The sync flag stops sendCallback from
    // queueing the same event again.
    auto p = pending;
    pending = {};

    if (p.type != (int) EventType::numEventTypes)
        sendCallback (p.row, p.column, p.value, (EventType) p.type, juce::sendNotificationSync);
}

void ScriptTableListModel::setCellValueFromWidget (int rowIndex, int columnId, const juce::var& value, EventType type)
{
    // A column without an ID gives a null key. The row is then left unchanged, but the event is
    // still sent.
    const auto id = keyOf (getColumn (columnId - 1));

    {
        // The lock guards the array, not the row objects in it.
        SimpleReadWriteLock::ScopedReadLock sl (rowLock);

        if (auto* list = rowData.getArray(); list != nullptr && juce::isPositiveAndBelow (rowIndex, list->size()))
            if (auto* o = list->getReference (rowIndex).getDynamicObject(); o != nullptr && id.isValid())
                o->setProperty (id, value);
    }

    // Sent after the read lock has ended, because a script may answer the event with new rows, and
    // setRowData needs the write lock.
    sendCallback (rowIndex, columnId, value, type, juce::sendNotificationAsync);
}

// Sorting ------------------------------------------------------------------------------------------

int ScriptTableListModel::defaultCompare (const juce::var& a, const juce::var& b)
{
    const auto comparable = [] (const juce::var& v)
    { return v.isString() || v.isInt() || v.isInt64() || v.isDouble() || v.isBool(); };

    // A missing property, an array or an object compares equal to everything. With such values
    // among the rows the order is not strictly consistent, which mergeSort tolerates.
    if (!comparable (a) || !comparable (b))
        return 0;

    // Two strings are compared as text and case-sensitively, so "10" comes before "9". In a mixed
    // pair both sides are converted to numbers, so "10" against 9 gives 1 and comes after it.
    if (a.isString() && b.isString())
    {
        const auto r = a.toString().compare (b.toString());
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }

    const auto d = (double) a - (double) b;
    return d < 0.0 ? -1 : (d > 0.0 ? 1 : 0);
}

int ScriptTableListModel::callSortFunction (const juce::var& a, const juce::var& b)
{
    if (sortCallback.isValid())
    {
        const juce::var args[] = { a, b };
        juce::var result;

        // The script's result is cut to an integer, so 0.4 counts as equal and -1.5 as -1. A
        // failed call falls back to the default comparison for this pair.
        if (sortCallback.callSync (juce::var::NativeFunctionArgs ({}, args, 2), &result).wasOk())
            return (int) result;
    }

    return defaultCompare (a, b);
}

void ScriptTableListModel::sortRows (int columnId, bool forwards)
{
    const auto key = keyOf (getColumn (columnId - 1));

    // The sort works on a copy taken under the read lock, so rowLock is not held while rows are
    // compared and the table can still read its rows. The write count taken along with the copy
    // shows later whether the rows were replaced in the meantime.
    juce::Array<juce::var> rows;
    juce::uint32 writesBefore = 0;

    {
        SimpleReadWriteLock::ScopedReadLock sl (rowLock);

        if (auto* list = rowData.getArray())
            rows = *list;
        else
            return;

        writesBefore = rowLock.getNumWrites();
    }

    // A script sort function runs in the engine that the scripting thread runs callbacks in:
    // it waits for a running callback, and a callback waits for the sort.
    std::unique_ptr<LockHelper> scriptLock;

    if (useScriptSortFunction.load())
        scriptLock = std::make_unique<LockHelper> (scriptTableListModelMainControllerOf (processor),
                                                   LockHelpers::Type::ScriptLock);

    // The sort function: the script's while one is set (and its lock was had), else the default.
    const bool useScript = scriptLock != nullptr && !scriptLock->wasRefused();

    // Without a valid key, as for column id 0, both values are void; defaultCompare then calls
    // every pair equal and the rows keep their order.
    auto compare = [&] (const juce::var& r1, const juce::var& r2)
    {
        auto a = key.isValid() ? readProperty (r1, key, {}) : juce::var();
        auto b = key.isValid() ? readProperty (r2, key, {}) : juce::var();

        // Swapping the operands, rather than reversing the sorted list, keeps equal rows in their
        // existing order in descending sorts too. For values 1 and 2, asking whether 2 goes before
        // 1 compares 1 with 2, which gives -1, so 2 goes first.
        if (!forwards)
            std::swap (a, b);

        return (useScript ? callSortFunction (a, b) : defaultCompare (a, b)) < 0;
    };

    mergeSort (rows, compare);
    // The script lock is given back before the write lock is requested, so this method does not
    // hold both at once and cannot block a callback that is waiting for the rows.
    scriptLock = nullptr;

    SimpleReadWriteLock::ScopedWriteLock sl (rowLock);

    // Rows replaced meanwhile were sorted by their own replacement.
    if (rowLock.getNumWrites() == writesBefore)
        rowData = juce::var (rows);
}

void ScriptTableListModel::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    // Column and direction are remembered so that setRowData can sort later rows the same way. The
    // copies in lookAndFeelData reach header drawing code through getHeaderLookAndFeelData.
    sortColumn.store (newSortColumnId);
    sortForwards.store (isForwards);
    lookAndFeelData.sortColumnId = newSortColumnId;
    lookAndFeelData.sortForwards = isForwards;

    sortRows (newSortColumnId, isForwards);
}

// The table ----------------------------------------------------------------------------------------

void ScriptTableListModel::setup (juce::TableListBox& table)
{
    // The cell factory and the columns are read here once, so both have to be set before this
    // call; setTableColumns does not update the header of a table that is already set up.
    if (cellFactory != nullptr)
        table.setLookAndFeel (&cellFactory->getLookAndFeel());

    repainters.add (new TableRepainter (table, *this));

    auto& header = table.getHeader();
    const bool sortable = (bool) readProperty (tableMetadata, "Sortable", false);

    if (auto* list = columnMetadata.getArray())
    {
        int columnId = 1;

        for (const auto& c : *list)
        {
            const auto id = readProperty (c, "ID", "").toString();
            const auto label = readProperty (c, "Label", id).toString();
            const auto minWidth = juce::jmax (1, (int) readProperty (c, "MinWidth", 0));
            const auto maxWidth = (int) readProperty (c, "MaxWidth", -1);
            const auto w = (int) readProperty (c, "Width", 0);
            // A maximum of -1 means no upper limit. With "MinWidth" 50, a "Width" of 30 becomes
            // 50; with "MaxWidth" 200 as well, a "Width" of 300 becomes 200.
            const auto width =
                maxWidth == -1 ? juce::jmax (w, minWidth) : juce::jlimit (minWidth, juce::jmax (minWidth, maxWidth), w);

            // Only visibility and sorting are enabled. JUCE's flags for resizing and dragging
            // columns are left out, so the user can do neither.
            int flags = 0;

            if ((bool) readProperty (c, "Visible", true))
                flags |= juce::TableHeaderComponent::visible;

            if (sortable)
                flags |= juce::TableHeaderComponent::sortable;

            header.addColumn (label, columnId++, width, minWidth, maxWidth, flags);
        }
    }

    table.setHeaderHeight ((int) readProperty (tableMetadata, "HeaderHeight", 24));
    table.setRowHeight (juce::jmax (1, (int) readProperty (tableMetadata, "RowHeight", 20)));
    table.setMultipleSelectionEnabled ((bool) readProperty (tableMetadata, "MultiSelection", false));
    table.getViewport()->setScrollOnDragMode ((bool) readProperty (tableMetadata, "ScrollOnDrag", false)
                                                  ? juce::Viewport::ScrollOnDragMode::all
                                                  : juce::Viewport::ScrollOnDragMode::never);
    // Setting the model makes JUCE update the table's content, so it comes last, when columns and
    // heights are in place.
    table.setModel (this);
}

void ScriptTableListModel::setCellFactory (std::unique_ptr<CellFactory> f)
{
    // Only the first factory is kept, and a later one is destroyed on return. Tables may already
    // use the look and feel of the first, which replacing it would destroy.
    if (cellFactory == nullptr)
        cellFactory = std::move (f);
}

void ScriptTableListModel::setColours (juce::Colour text, juce::Colour bg, juce::Colour item, juce::Colour item2)
{
    lookAndFeelData.textColour = text;
    lookAndFeelData.bgColour = bg;
    lookAndFeelData.itemColour = item;
    lookAndFeelData.itemColour2 = item2;
}

void ScriptTableListModel::setFont (juce::Font f, juce::Justification j)
{
    lookAndFeelData.font = f;
    lookAndFeelData.justification = j;
}

ScriptTableListModel::LookAndFeelMethods& ScriptTableListModel::getDrawingMethods()
{
    // The external look goes first, then the factory's look and feel if it implements the drawing
    // methods, then a shared plain one. The result is a reference, so the paint methods need no
    // null check.
    if (auto* external = externalLook.get())
        return *external;

    if (cellFactory != nullptr)
        if (auto* m = dynamic_cast<LookAndFeelMethods*> (&cellFactory->getLookAndFeel()))
            return *m;

    static LookAndFeelMethods plain;
    return plain;
}

int ScriptTableListModel::getNumRows()
{
    SimpleReadWriteLock::ScopedReadLock sl (rowLock);
    auto* list = rowData.getArray();
    return list != nullptr ? list->size() : 0;
}

void ScriptTableListModel::paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height,
                                               bool rowIsSelected)
{
    getDrawingMethods().drawTableRowBackground (g, lookAndFeelData, rowNumber, width, height, rowIsSelected,
                                                rowNumber == hoverRow);
}

void ScriptTableListModel::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height,
                                      bool rowIsSelected)
{
    const auto value = getCellValue (rowNumber, columnId - 1);

    if (!isDefined (value))
        return;

    const bool cellSelected = rowNumber == selectedRow.load() && columnId == selectedColumn.load();
    // updateHover leaves hoverColumn at 0 in single-column mode, so there each cell of the hovered
    // row counts as hovered.
    const bool cellHovered = rowNumber == hoverRow && (!isMultiColumn() || columnId == hoverColumn);
    getDrawingMethods().drawTableCell (g, lookAndFeelData, value.toString(), rowNumber, columnId - 1, width, height,
                                       rowIsSelected, cellSelected, cellHovered);
}

juce::Component* ScriptTableListModel::refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                                                juce::Component* existing)
{
    const auto type = getCellType (columnId - 1);

    // JUCE hands over ownership of the existing component, which must be either returned for reuse
    // or deleted. Cells without a widget delete it, since a recycled one may come from another
    // cell.
    if (type == CellType::Invalid || type == CellType::Text || type == CellType::Hidden)
    {
        delete existing;
        return nullptr;
    }

    if (!isDefined (getCellValue (rowNumber, columnId - 1)))
    {
        delete existing;
        return nullptr;
    }

    if (cellFactory == nullptr)
        return existing;

    return cellFactory->refreshComponentForCell (*this, rowNumber, columnId, isRowSelected, existing);
}

void ScriptTableListModel::cellClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    if (!isDefined (getCellValue (rowNumber, columnId - 1)))
        return;

    selectedColumn.store (columnId);
    selectedRow.store (rowNumber);
    // The event carries the whole row object, not the value of the clicked cell; "columnID" tells
    // which cell it was. The selection is stored first, so a callback already finds the new cell
    // selected.
    sendCallback (rowNumber, columnId, getRowObject (rowNumber), EventType::Click, juce::sendNotificationAsync);
}

void ScriptTableListModel::cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    selectedColumn.store (columnId);
    selectedRow.store (rowNumber);
    sendCallback (rowNumber, columnId, getRowObject (rowNumber), EventType::DoubleClick, juce::sendNotificationAsync);
}

void ScriptTableListModel::backgroundClicked (const juce::MouseEvent&)
{
    selectedColumn.store (0);
    selectedRow.store (0);
    // With -1 for row and column and an empty array as value, the script can tell this event from
    // the selection of a real row.
    sendCallback (-1, -1, juce::var (juce::Array<juce::var>()), EventType::Selection, juce::sendNotificationAsync);
}

int ScriptTableListModel::getColumnAutoSizeWidth (int columnId)
{
    return (int) readProperty (getColumn (columnId - 1), "MaxWidth", 10000);
}

void ScriptTableListModel::selectedRowsChanged (int lastRowSelected)
{
    // A row that is already stored as selected sends no second event; keyPressed gets around this
    // by resetting the stored row first. Losing the selection, reported as -1, is stored without
    // an event.
    if (lastRowSelected == selectedRow.load())
        return;

    selectedRow.store (lastRowSelected);

    if (lastRowSelected != -1)
        sendCallback (lastRowSelected, selectedColumn.load(), getRowObject (lastRowSelected), EventType::Selection,
                      juce::sendNotificationAsync);
}

void ScriptTableListModel::deleteKeyPressed (int lastRowSelected)
{
    sendCallback (lastRowSelected, 0, getRowObject (lastRowSelected), EventType::DeleteRow,
                  juce::sendNotificationAsync);
}

void ScriptTableListModel::returnKeyPressed (int lastRowSelected)
{
    sendCallback (lastRowSelected, selectedColumn.load(), getRowObject (lastRowSelected), EventType::ReturnKey,
                  juce::sendNotificationAsync);
}

void ScriptTableListModel::timerCallback()
{
    // Each column that asked for periodic repaints is announced with its own message, which
    // carries the column id.
    for (auto columnId : periodicRepaintColumns)
        repaintBroadcaster.sendMessage (juce::sendNotificationSync, columnId);
}

// Hover and keys -----------------------------------------------------------------------------------

void ScriptTableListModel::updateHover (juce::TableListBox& table, juce::Point<int> position)
{
    const auto row = table.getRowContainingPosition (position.x, position.y);
    int column = 0;

    if (row != -1 && isMultiColumn())
    {
        // Passing false counts hidden columns too. With three columns and the second one hidden
        // the count is still 3, so id 3 is tested; counting visible columns alone would stop at 2.
        for (int id = 1; id <= table.getHeader().getNumColumns (false); ++id)
        {
            if (table.getCellPosition (id, row, true).contains (position))
            {
                column = id;
                break;
            }
        }
    }

    // Movement within the same cell, or within the same row in single-column mode, ends here and
    // causes no repaint. Otherwise both the row left and the row entered are repainted, so the old
    // highlight disappears.
    if (row == hoverRow && column == hoverColumn)
        return;

    if (hoverRow != -1)
        table.repaintRow (hoverRow);

    hoverRow = row;
    hoverColumn = column;

    if (hoverRow != -1)
        table.repaintRow (hoverRow);
}

void ScriptTableListModel::clearHover (juce::TableListBox& table)
{
    if (hoverRow != -1)
        table.repaintRow (hoverRow);

    hoverColumn = 0;
    hoverRow = -1;
}

bool ScriptTableListModel::keyPressed (juce::TableListBox& table, const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Keys with shift, ctrl or alt stay unhandled, which leaves them to the table, for example for
    // extending a selection.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    if (key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::rightKey))
    {
        const int step = key.isKeyCode (juce::KeyPress::leftKey) ? -1 : 1;
        const int numColumns = columnMetadata.isArray() ? columnMetadata.size() : 0;

        // Columns whose "Focus" is false are skipped: from column 1 with column 2 not focusable,
        // the right key selects column 3. If no focusable column follows in that direction, the
        // selection stays where it is.
        for (int c = selectedColumn.load() + step; c >= 1 && c <= numColumns; c += step)
        {
            if ((bool) readProperty (getColumn (c - 1), "Focus", true))
            {
                selectedColumn.store (c);
                break;
            }
        }

        // The row itself has not changed, so selectedRowsChanged would return early. Setting the
        // stored row to -1 first makes it store the row again and send a Selection event with the
        // new column. With no row selected, both values are -1 and nothing is sent.
        const auto row = selectedRow.load();
        selectedRow.store (-1);
        selectedRowsChanged (row);
        table.repaintRow (row);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::spaceKey))
    {
        // Without "ProcessSpaceKey" in the metadata the key is reported as unhandled and stays
        // available to other components.
        if (!processSpaceKey)
            return false;

        const auto row = selectedRow.load();
        sendCallback (row, selectedColumn.load(), getRowObject (row), EventType::SpaceKey, juce::sendNotificationAsync);
        return true;
    }

    return false;
}

} // namespace vezu
