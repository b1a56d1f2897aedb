// The model behind a script-driven table: columns and rows described by script data, the user's
// actions sent back to the script as event objects, sorting, the selected and hovered cell and
// the drawing of rows and cells. The cell widgets and the header look come from the interface
// layer (setCellFactory); without them the table shows text only.
//
// Threads: rows are replaced on the scripting thread under the row-data write lock; the table
// reads them on the message thread under the read lock. The cell callback always runs as a job
// of the scripting thread; a script sort function runs on the sorting thread under the
// "ScriptLock", so it never meets a running callback in the same engine.
#pragma once

#include "runtime/scripting/DebugableObjectBase.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/LambdaBroadcaster.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace vezu
{

class JavascriptProcessor;

class ScriptTableListModel : public juce::TableListBoxModel,
                             public juce::ReferenceCountedObject,
                             public DebugableObjectBase,
                             public PooledUIUpdater::SimpleTimer,
                             public juce::AsyncUpdater
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ScriptTableListModel>;

    enum class EventType
    {
        Slider = 0,
        Button,
        ComboBox,
        Selection,
        Click,
        DoubleClick,
        ReturnKey,
        SpaceKey,
        SetValue,
        Undo,
        DeleteRow,
        numEventTypes
    };

    enum class CellType
    {
        Invalid = -1,
        Text = 0,
        Button,
        Image,
        Slider,
        ComboBox,
        Hidden
    };

    /** The styling and sort state every drawing call gets. */
    struct LookAndFeelData
    {
        int sortColumnId = 0;
        bool sortForwards = true;
        juce::Font font{ 14.0f };
        juce::Justification justification{ juce::Justification::centredLeft };
        juce::Colour textColour{ 0u }, bgColour{ 0u }, itemColour{ 0u }, itemColour2{ 0u };
    };

    /** Row and cell drawing; a scripted look can replace both. */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods();

        virtual void drawTableRowBackground (juce::Graphics& g, const LookAndFeelData& d, int rowNumber, int width,
                                             int height, bool rowIsSelected, bool rowIsHovered);

        virtual void drawTableCell (juce::Graphics& g, const LookAndFeelData& d, const juce::String& text,
                                    int rowNumber, int columnIndex, int width, int height, bool rowIsSelected,
                                    bool cellIsSelected, bool cellIsHovered);

        JUCE_DECLARE_WEAK_REFERENCEABLE (LookAndFeelMethods)
    };

    /** The header look of every table and the widgets of button, slider and combo box cells,
        which the interface layer makes. */
    class CellFactory
    {
    public:
        virtual ~CellFactory() = default;

        /** The look the table gets; its row and cell drawing when it implements the methods. */
        virtual juce::LookAndFeel& getLookAndFeel() = 0;

        virtual juce::Component* refreshComponentForCell (ScriptTableListModel& model, int rowNumber, int columnId,
                                                          bool isRowSelected, juce::Component* existing) = 0;
    };

    class TableRepainter;

    /** The header look of every table; the interface layer defines it. */
    class DefaultLookAndFeel;

    ScriptTableListModel (JavascriptProcessor* processor, const juce::var& tableMetadata);
    ~ScriptTableListModel() override;

    VEZU_SCRIPT_OBJECT_TYPE (ScriptTableListModel)

    // Script-facing -----------------------------------------------------------------------------

    void setTableColumns (const juce::var& columns);
    void setRowData (const juce::var& rows);
    void setCallback (const juce::var& function);
    void setSortFunction (const juce::var& function);

    /** The kinds whose events also reach the value callback; the first bad name ends the list. */
    juce::Result setEventTypesForValueCallback (const juce::var& eventTypeNames);

    /** The place in the rows as the script gave them of the row shown at that index; -1 when
        none. */
    int getOriginalRowIndex (int rowIndex) const;

    /** Column index from 0, row index: set by the viewport in multi-column mode. */
    void setValueCallback (std::function<void (int, int)> f) { valueCallback = std::move (f); }
    bool isMultiColumn() const;
    bool isCallbackOnSliderDrag() const;
    int getSliderRangeIdSet() const noexcept { return sliderRangeIdSet; }
    void setTooltip (const juce::String& t) { tooltip = t; }

    const juce::var& getTableMetadata() const noexcept { return tableMetadata; }
    const juce::var& getColumnMetadata() const noexcept { return columnMetadata; }

    /** The column object at the index from 0; void outside the columns. */
    juce::var getColumn (int columnIndex) const;
    CellType getCellType (int columnIndex) const;

    /** The property of the row object named by that column's "ID"; void outside rows or
        columns. Any thread. */
    juce::var getCellValue (int rowIndex, int columnIndex) const;

    /** The row object; void outside the rows. */
    juce::var getRowObject (int rowIndex) const;

    /** columnId counts from 1 (0 and numbers outside the columns give no "columnID"). */
    void sendCallback (int rowIndex, int columnId, juce::var value, EventType type, juce::NotificationType n);

    /** A cell widget's new value: written into the row object under the column's "ID" (when the
        row is an object), then sent as the widget's event. Message thread. */
    void setCellValueFromWidget (int rowIndex, int columnId, const juce::var& value, EventType type);

    static juce::String getEventTypeName (EventType t);

    /** Two strings as text, other comparable values by their numbers: -1, 0 or 1. */
    static int defaultCompare (const juce::var& a, const juce::var& b);

    // The on-screen side ------------------------------------------------------------------------

    /** Columns, header, row height and options from the data; the factory's look; this model. */
    void setup (juce::TableListBox& table);

    /** Kept for the model's life; widgets and the header look come from it. */
    void setCellFactory (std::unique_ptr<CellFactory> f);
    CellFactory* getCellFactory() const noexcept { return cellFactory.get(); }

    void setExternalLookAndFeel (LookAndFeelMethods* l) { externalLook = l; }
    void setColours (juce::Colour textColour, juce::Colour bgColour, juce::Colour itemColour, juce::Colour itemColour2);
    void setFont (juce::Font f, juce::Justification j);
    const LookAndFeelData& getLookAndFeelData() const noexcept { return lookAndFeelData; }

    /** The look data of the script table that holds the header; the defaults for any other. */
    static LookAndFeelData getHeaderLookAndFeelData (const juce::Component& header);

    /** Whether the header belongs to a script table. */
    static bool isScriptTableHeader (const juce::Component& header);

    /** Sent -1 after each replacement of the rows. */
    LambdaBroadcaster<int> rowDataBroadcaster;

    /** Each periodically repainted column's id on every timer tick. */
    LambdaBroadcaster<int> repaintBroadcaster;

    // What the table's mouse and key listener does (message thread) --------------------------

    /** The row under the position (in the table), and in multi-column mode the column; the rows
        that gain or lose the hover are repainted. */
    void updateHover (juce::TableListBox& table, juce::Point<int> position);
    void clearHover (juce::TableListBox& table);

    /** Left and right move the selected column to the next one that takes the focus (and send
        Selection); space sends SpaceKey when "ProcessSpaceKey" is on. True when consumed. */
    bool keyPressed (juce::TableListBox& table, const juce::KeyPress& key);

    int getHoverRow() const noexcept { return hoverRow; }
    int getHoverColumn() const noexcept { return hoverColumn; }
    int getSelectedRow() const noexcept { return selectedRow.load(); }
    int getSelectedColumn() const noexcept { return selectedColumn.load(); }

    // juce::TableListBoxModel -------------------------------------------------------------------

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existing) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    int getColumnAutoSizeWidth (int columnId) override;
    /** The viewport's tooltip, for every cell. The table model's own description gives the
        viewport's tooltip here; the content registries' summary says the empty text. */
    juce::String getCellTooltip (int, int) override { return tooltip; }
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;

    void timerCallback() override;
    void handleAsyncUpdate() override;

private:
    friend class TableRepainter;

    void sortRows (int columnId, bool forwards);
    /** The script's comparison (its result as int); the default one when the script's function
        is gone. */
    int callSortFunction (const juce::var& a, const juce::var& b);
    LookAndFeelMethods& getDrawingMethods();

    struct PendingEvent
    {
        int row = -1, column = -1;
        juce::var value;
        int type = (int) EventType::numEventTypes;
    };

    PendingEvent pending;
    juce::String tooltip;
    int sliderRangeIdSet = 0;
    juce::Array<int> periodicRepaintColumns;
    std::atomic<bool> useScriptSortFunction{ false };
    std::atomic<int> sortColumn{ 0 };
    std::atomic<bool> sortForwards{ true };
    juce::Array<int> valueCallbackTypes;
    std::function<void (int, int)> valueCallback;
    juce::OwnedArray<TableRepainter> repainters;
    juce::Array<int> cellTypes;
    LookAndFeelData lookAndFeelData;
    std::unique_ptr<CellFactory> cellFactory;
    juce::WeakReference<LookAndFeelMethods> externalLook;
    int hoverColumn = 0, hoverRow = -1;
    // Also set by the undoable selection, which may run on the scripting thread.
    std::atomic<int> selectedColumn{ 0 }, selectedRow{ 0 };
    bool processSpaceKey = false;
    juce::var tableMetadata, columnMetadata;
    mutable SimpleReadWriteLock rowLock{ true };
    juce::var rowData, originalRowData;
    WeakCallbackHolder cellCallback, sortCallback;
    JavascriptProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE (ScriptTableListModel)
};

} // namespace vezu
