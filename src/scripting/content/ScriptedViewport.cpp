/*
 * Backs a scrolling control that can show lines of text or a table defined by a script. Property
 * writes pass through this class before the base class stores them, so that the item lines are
 * cached under a spin lock and new scroll positions are broadcast. The table calls share one
 * model, which setTableMode creates during onInit and which the other table methods need. A cell
 * selection arrives as a two-element value, becomes an undoable action that makes the model send
 * its callback, and is then stored as the control's value.
 */
#include "scripting/content/ScriptedViewport.h"

#include "control/ModuleHost.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/content/ScriptControlHelpers.h"
#include "scripting/content/ScriptControls.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace vezu
{

namespace ScriptingApi
{

using namespace ScriptControlHelpers;
using Viewport = Content::ScriptedViewport;

namespace
{
constexpr const char* needsTableMode = "You need to call setTableMode first";
constexpr const char* metadataOnlyInInit = "Table Metadata must be set in the onInit callback";
constexpr const char* callbackOnlyInInit = "Table callback must be set in the onInit callback";

juce::var undefinedResult()
{
    return juce::var::undefined();
}
} // namespace

Viewport::ScriptedViewport (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ScriptComponent (c, "ScriptedViewport", n, properties)
{
    // The entries stand in the same order as the Properties enum, which starts at
    // numBaseProperties; a new property needs the same place in both.
    for (const auto& [id, v] : { std::pair<const char*, juce::var>{ "scrollBarThickness", 16.0 },
                                 { "autoHide", true },
                                 { "useList", false },
                                 { "viewPositionX", 0.0 },
                                 { "viewPositionY", 0.0 },
                                 { "items", "" },
                                 { "fontName", "Arial" },
                                 { "fontSize", 13.0 },
                                 { "fontStyle", "plain" },
                                 { "alignment", "centred" } })
        addPropertyId (id, v);

    setDefaultValue (width, 200);
    setDefaultValue (height, 100);
    setDefaultValue (defaultValue, 0);
    collectDeactivatedProperties();

    // getItemList reads a cache that only the property setter fills, so items text already in the
    // tree has to be applied once more here.
    reapplyPropertyValue (items);

    addTableMethods();
}

Viewport::~ScriptedViewport()
{
    // The model is reference counted and can outlive this control in a view that still holds it;
    // the empty callback cuts it off from setValue.
    if (tableModel != nullptr)
        tableModel->setValueCallback ({});

    tableModel = nullptr;
}

void Viewport::addTableMethods()
{
    // The setters answer undefined to the script; getOriginalRowIndex is the one table method that
    // hands a number back.
    setMethod ("setTableMode",
               [this] (const Args& a)
               {
                   setTableMode (arg (a, 0));
                   return undefinedResult();
               });
    setMethod ("setTableColumns",
               [this] (const Args& a)
               {
                   setTableColumns (arg (a, 0));
                   return undefinedResult();
               });
    setMethod ("setTableRowData",
               [this] (const Args& a)
               {
                   setTableRowData (arg (a, 0));
                   return undefinedResult();
               });
    setMethod ("setTableCallback",
               [this] (const Args& a)
               {
                   setTableCallback (arg (a, 0));
                   return undefinedResult();
               });
    setMethod ("getOriginalRowIndex", [this] (const Args& a) { return getOriginalRowIndex ((int) arg (a, 0)); });
    setMethod ("setTableSortFunction",
               [this] (const Args& a)
               {
                   setTableSortFunction (arg (a, 0));
                   return undefinedResult();
               });
    setMethod ("setEventTypesForValueCallback",
               [this] (const Args& a)
               {
                   setEventTypesForValueCallback (arg (a, 0));
                   return undefinedResult();
               });
}

juce::StringArray Viewport::getItemList() const
{
    // The copy is made while the lock is held, so a caller on another thread can't read the list
    // in the middle of a swap.
    const juce::SpinLock::ScopedLockType sl (itemLock);
    return itemList;
}

void Viewport::reportTableError (const juce::String& message)
{
    // Each table method empties this text before its checks, so it describes the latest table call
    // and not an older failure.
    lastTableError = message;
    reportError (getContent(), message);
}

// Table mode ---------------------------------------------------------------------------------------

void Viewport::setTableMode (const juce::var& metadata)
{
    lastTableError = {};

    // Creation is allowed only between the content's beginInitialization and endInitialization, so
    // a table can't be set up from a later callback.
    if (!getContent().isComponentCreationAllowed())
        return reportTableError (metadataOnlyInInit);

    // A second call replaces the model. The old one may still be held by a view, so it loses its
    // callback first and can't write selections any more.
    if (tableModel != nullptr)
        tableModel->setValueCallback ({});

    tableModel =
        new ScriptTableListModel (dynamic_cast<JavascriptProcessor*> (getContent().getScriptProcessor()), metadata);
    // The tooltip is handed over as it stands now; the property setter of this class has no branch
    // that passes on a later change.
    tableModel->setTooltip (getPropertyValue (getBaseId (tooltip)).toString());

    if (tableModel->isMultiColumn())
    {
        // The model may be kept longer than the control, so the callback holds a weak reference
        // and does nothing once the control is gone.
        const juce::WeakReference<ScriptComponent> safe (this);

        tableModel->setValueCallback (
            [safe] (int column, int row)
            {
                // Column comes first: a click on column 2, row 5 becomes [2, 5]. Since the model
                // exists by then, setValue takes its table branch and builds the undoable
                // selection.
                if (auto* c = safe.get())
                    c->setValue (juce::var (juce::Array<juce::var>{ column, row }));
            });
    }
}

void Viewport::setTableColumns (const juce::var& columns)
{
    lastTableError = {};

    if (!getContent().isComponentCreationAllowed())
        return reportTableError (metadataOnlyInInit);

    if (tableModel == nullptr)
        return reportTableError (needsTableMode);

    tableModel->setTableColumns (columns);
}

void Viewport::setTableRowData (const juce::var& rows)
{
    lastTableError = {};

    // Rows have no onInit check, unlike columns and the callback: a script may replace them at run
    // time, as long as the table exists.
    if (tableModel == nullptr)
        return reportTableError (needsTableMode);

    tableModel->setRowData (rows);
}

void Viewport::setTableCallback (const juce::var& f)
{
    lastTableError = {};

    if (tableModel == nullptr)
        return reportTableError (needsTableMode);

    // The table check comes before this one, so a late call without a table reports the missing
    // setTableMode.
    if (!getContent().isComponentCreationAllowed())
        return reportTableError (callbackOnlyInInit);

    tableModel->setCallback (f);
}

int Viewport::getOriginalRowIndex (int rowIndex)
{
    lastTableError = {};

    if (tableModel == nullptr)
    {
        reportTableError (needsTableMode);
        // Zero is also a real row index; a caller that must tell the two apart reads
        // getLastTableError.
        return 0;
    }

    return tableModel->getOriginalRowIndex (rowIndex);
}

void Viewport::setTableSortFunction (const juce::var& f)
{
    lastTableError = {};

    if (tableModel == nullptr)
        return reportTableError (needsTableMode);

    tableModel->setSortFunction (f);
}

void Viewport::setEventTypesForValueCallback (const juce::var& names)
{
    lastTableError = {};

    if (tableModel == nullptr)
        return reportTableError (needsTableMode);

    tableModel->setEventTypesForValueCallback (names);
}

void Viewport::setValue (const juce::var& newValue)
{
    // Only an array of exactly two elements counts as a cell. Any other value, or any value
    // without a table, goes straight to the base class.
    if (tableModel != nullptr && newValue.isArray() && newValue.size() == 2)
    {
        // The old cell must be read before the base class overwrites the value at the end; undo
        // would otherwise return to the new cell.
        const auto current = getValue();
        const bool hasOld = current.isArray() && current.size() >= 2;
        // -1 for both column and row stands for no earlier cell, and undo then sends nothing.
        const int oldColumn = hasOld ? (int) current[0] : -1;
        const int oldRow = hasOld ? (int) current[1] : -1;

        // Going from [1, 4] to [2, 7] gives old column 1, old row 4, new column 2, new row 7.
        auto action =
            std::make_unique<UndoableTableSelection> (this, oldColumn, oldRow, (int) newValue[0], (int) newValue[1]);

        auto* host = getContent().getScriptProcessor();
        auto* mc = host != nullptr ? host->getMainControllerOfContent() : nullptr;

        // Without a main controller there is no undo manager to ask, so the selection is then
        // performed directly even if the property is on.
        if ((bool) getPropertyValue (getBaseId (useUndoManager)) && mc != nullptr)
        {
            // Joins the open transaction: the controller's timer starts the next one.
            hostOf (mc)->getControlUndoManager()->perform (action.release());
        }
        else
        {
            // The action is used once and deleted at the end of the block; in the other branch the
            // undo manager takes ownership.
            action->perform();
        }
    }

    ScriptComponent::setValue (newValue);
}

// Component overrides ------------------------------------------------------------------------------

void Viewport::collectDeactivatedProperties()
{
    // The base class fills the list first, and the ids that this control does not offer are added
    // to it.
    ScriptComponent::collectDeactivatedProperties();
    addDeactivatedId (getBaseId (macroControl));
    addDeactivatedId (getBaseId (max));
    addDeactivatedId (getBaseId (min));
}

std::vector<std::pair<juce::Identifier, juce::var>> Viewport::getLinkedProperties() const
{
    auto list = ScriptComponent::getLinkedProperties();
    list.push_back ({ getIdFor (items), {} });
    list.push_back ({ getIdFor (useList), {} });
    return list;
}

juce::StringArray Viewport::getOptionsForProperty (const juce::Identifier& id) const
{
    if (id == getIdFor (fontName))
        return getFontNameOptions (getContent());

    if (id == getIdFor (fontStyle))
        return juce::Font ("Arial", 13.0f, juce::Font::plain).getAvailableStyles();

    if (id == getIdFor (alignment))
        return VarConversions::getJustificationNames();

    return ScriptComponent::getOptionsForProperty (id);
}

ValueToTextConverter Viewport::getValueToTextConverter() const
{
    auto lines = juce::StringArray::fromLines (getPropertyValueByIndex (items).toString());
    // Empty lines are dropped here but stay in getItemList: "A", an empty line and "B" give two
    // texts here and three there. Lines of spaces are kept.
    lines.removeEmptyStrings (false);

    ValueToTextConverter c (lines);
    c.stepSize = 0.01;
    return c;
}

void Viewport::resetValueToDefault()
{
    // The default is cut to a whole number, 2.7 to 2. A single number is no cell, so a reset never
    // makes a table selection.
    setValue ((int) getPropertyValue (getBaseId (defaultValue)));
}

void Viewport::setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v, bool notify)
{
    if (id == getIdFor (items))
    {
        // The text is split before the lock is taken and the old lines are freed after it is
        // released, so the spin lock covers the swap alone.
        auto lines = juce::StringArray::fromLines (v.toString());
        const juce::SpinLock::ScopedLockType sl (itemLock);
        itemList.swapWith (lines);
    }
    else if (id == getIdFor (viewPositionX))
    {
        // The property is stored only at the end of this method, so the new x comes from the
        // argument and the unchanged y from the stored properties.
        positionBroadcaster.sendMessage (juce::sendNotificationAsync, (double) v,
                                         (double) getPropertyValueByIndex (viewPositionY));
    }
    else if (id == getIdFor (viewPositionY))
    {
        positionBroadcaster.sendMessage (juce::sendNotificationAsync, (double) getPropertyValueByIndex (viewPositionX),
                                         (double) v);
    }

    ScriptComponent::setScriptObjectPropertyWithChangeMessage (id, v, notify);
}

} // namespace ScriptingApi

// Undoable selection -------------------------------------------------------------------------------

UndoableTableSelection::UndoableTableSelection (ScriptingApi::Content::ScriptedViewport* v, int oc, int orow, int nc,
                                                int nrow)
    : oldColumn (oc), oldRow (orow), newColumn (nc), newRow (nrow), viewport (v)
{
}

namespace
{
ScriptTableListModel::Ptr modelOf (const juce::WeakReference<ScriptingApi::Content::ScriptComponent>& v)
{
    // A viewport that was deleted leaves a null reference, and the cast turns that into null too;
    // the callers see one case for both a lost viewport and a missing table.
    if (auto* vp = dynamic_cast<ScriptingApi::Content::ScriptedViewport*> (v.get()))
        return vp->getTableModel();

    return nullptr;
}
} // namespace

// Both answer true once applied: the undo manager keeps only actions whose perform succeeded,
// and a selection made with "useUndoManager" must be a step that can be undone.
bool UndoableTableSelection::perform()
{
    // The model is looked up at each call and not kept in the action, so a redo after another
    // setTableMode reaches the current table.
    auto model = modelOf (viewport);

    if (model == nullptr)
        return false;

    // The value counts columns from 0 and the callback from 1: column 0 is sent as 1. Sending it
    // asynchronously keeps the reaction out of the undo manager's call.
    model->sendCallback (newRow, newColumn + 1, true, ScriptTableListModel::EventType::SetValue,
                         juce::sendNotificationAsync);
    return true;
}

bool UndoableTableSelection::undo()
{
    auto model = modelOf (viewport);

    // JUCE's undo manager clears its history when an undo answers false, which fits a table that
    // no longer exists.
    if (model == nullptr)
        return false;

    // The pair -1, -1 means there was nothing selected before; the step still counts as undone.
    if (oldColumn != -1 || oldRow != -1)
        model->sendCallback (oldRow, oldColumn + 1, true, ScriptTableListModel::EventType::Undo,
                             juce::sendNotificationAsync);

    return true;
}

} // namespace vezu
