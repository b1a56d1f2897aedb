// The scrolling area of an interface: a plain viewport around other components, a list of text
// items ("useList" with "items"), or a table whose columns, rows, sorting and cell reactions a
// script defines (setTableMode). The scroll position the script asks for goes to the shown
// viewports through the position broadcaster.
//
// Threads: script methods run on the thread that runs the script; the shown viewports read the
// item list and the table model on the message thread, where table selections also set the
// value.
#pragma once

#include "runtime/updaters/LambdaBroadcaster.h"
#include "scripting/content/ScriptTableListModel.h"
#include "scripting/content/ScriptingContent.h"

namespace vezu
{

namespace ScriptingApi
{

class Content::ScriptedViewport final : public Content::ScriptComponent
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ScriptedViewport>;

    enum Properties
    {
        scrollBarThickness = numBaseProperties,
        autoHide,
        useList,
        viewPositionX,
        viewPositionY,
        items,
        fontName,
        fontSize,
        fontStyle,
        alignment,
        numViewportProperties
    };

    ScriptedViewport (Content& content, const juce::Identifier& name, juce::ValueTree properties);
    ~ScriptedViewport() override;

    /** The lines of "items", empty ones included. Any thread. */
    juce::StringArray getItemList() const;

    /** Null until setTableMode. */
    ScriptTableListModel::Ptr getTableModel() const { return tableModel; }

    // Table mode --------------------------------------------------------------------------------

    void setTableMode (const juce::var& metadata);
    void setTableColumns (const juce::var& columns);
    void setTableRowData (const juce::var& rows);
    void setTableCallback (const juce::var& f);
    int getOriginalRowIndex (int rowIndex);
    void setTableSortFunction (const juce::var& f);
    void setEventTypesForValueCallback (const juce::var& names);

    /** The last table-mode error, for the script's author (empty while none). */
    const juce::String& getLastTableError() const noexcept { return lastTableError; }

    /** The scroll position (x, y, each 0 ... 1) the script asks for; the shown viewports write
        what the user scrolls into its stored value. */
    LambdaBroadcaster<double, double> positionBroadcaster;

    // ScriptComponent
    juce::StringArray getOptionsForProperty (const juce::Identifier& id) const override;
    ValueToTextConverter getValueToTextConverter() const override;
    void resetValueToDefault() override;
    void setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                   bool notify = true) override;

    /** In table mode an [column, row] array also selects that cell through an undoable action
        (the control undo manager's with "useUndoManager"). */
    void setValue (const juce::var& newValue) override;

protected:
    void collectDeactivatedProperties() override;
    std::vector<std::pair<juce::Identifier, juce::var>> getLinkedProperties() const override;

private:
    void addTableMethods();
    void reportTableError (const juce::String& message);

    ScriptTableListModel::Ptr tableModel;
    mutable juce::SpinLock itemLock;
    juce::StringArray itemList;
    juce::String lastTableError;
};

} // namespace ScriptingApi

/** Selecting a table cell of a viewport: perform sends "SetValue" for the new cell, undo "Undo"
    for the old one (nothing for none). */
class UndoableTableSelection : public juce::UndoableAction
{
public:
    UndoableTableSelection (ScriptingApi::Content::ScriptedViewport* viewport, int oldColumn, int oldRow, int newColumn,
                            int newRow);

    /** False only when the viewport or its table has gone. */
    bool perform() override;
    bool undo() override;

private:
    const int oldColumn, oldRow, newColumn, newRow;
    juce::WeakReference<ScriptingApi::Content::ScriptComponent> viewport;
};

} // namespace vezu
