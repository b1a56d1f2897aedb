/*
 * Shows macro connections as table rows, held as weak references in a flat list. getNumRows
 * rebuilds that list from the macros, and the other row methods look their connection up through
 * getRow, so a row number is only meaningful until the next rebuild. Edits go straight to the
 * connection or its macro, while changes made elsewhere arrive through macroConnectionChanged and
 * refresh the table. The row lock guards the list itself, not the connections in it.
 */
#include "ui/floatingtiles/FrontendMacroPanel.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "processors/synth/ModulatorSynthChain.h"

namespace vezu
{

FrontendMacroPanel::FrontendMacroPanel (FloatingTile* parent) : TableFloatingTileBase (parent)
{
    setName ("Macro Edit Table");

    // Without a host or a main chain macros stays null, and the table simply has no rows.
    if (auto* host = getModuleHost())
        if (auto* chain = host->getMainSynthChain())
            macros = static_cast<MacroControlBroadcaster*> (chain);

    if (auto* m = macros.get())
        m->addMacroConnectionListener (this);

    initTable();
}

FrontendMacroPanel::~FrontendMacroPanel()
{
    if (auto* m = macros.get())
        m->removeMacroConnectionListener (this);

    // The listener is gone by now, so no macro change can ask for a refresh while the rows are
    // cleared.
    SimpleReadWriteLock::ScopedWriteLock sl (rowLock);
    rows.clear();
}

bool FrontendMacroPanel::macrosEnabled() const
{
    auto* m = macros.get();
    return m != nullptr && m->isUsingFrontendMacros();
}

// Has a side effect: it replaces the row list. If the first macro holds two connections, the
// second none and the third one, rows 0 and 1 belong to the first and row 2 to the third.
int FrontendMacroPanel::getNumRows()
{
    juce::Array<juce::WeakReference<Connection>> newRows;

    if (macrosEnabled())
        for (int i = 0; i < MacroControlBroadcaster::numMacros; ++i)
            if (auto* data = macros->getMacroControlData (i))
                newRows.addArray (data->getParameterList());

    // The new list is built before the lock is taken, so readers wait only for the swap. The old
    // entries are released after the lock, as newRows outlives it.
    SimpleReadWriteLock::ScopedWriteLock sl (rowLock);
    rows.swapWith (newRows);
    return rows.size();
}

// Null for an index outside the list and for a connection deleted since the list was built, so
// callers have to check the result.
FrontendMacroPanel::Connection* FrontendMacroPanel::getRow (int row) const
{
    SimpleReadWriteLock::ScopedReadLock sl (rowLock);
    return juce::isPositiveAndBelow (row, rows.size()) ? rows.getReference (row).get() : nullptr;
}

// A row does not record its macro, so the macros are searched in order and the first match wins.
MacroControlBroadcaster::MacroControlData* FrontendMacroPanel::findMacroFor (const Connection& c) const
{
    if (auto* m = macros.get())
        for (int i = 0; i < MacroControlBroadcaster::numMacros; ++i)
            if (auto* data = m->getMacroControlData (i);
                data != nullptr && data->hasParameter (c.getProcessor(), c.getParameter()))
                return data;

    return nullptr;
}

// Leaves the row list as it is; the row disappears with the next getNumRows.
void FrontendMacroPanel::removeRow (int row)
{
    if (auto* c = getRow (row))
        if (auto* data = findMacroFor (*c))
            data->removeParameter (c->getParameterName(), c->getProcessor(), dispatch::sendNotificationAsync);
}

// Takes over only the two limits; interval and skew of the given range are ignored. False means
// that the row has no connection.
bool FrontendMacroPanel::setRange (int row, juce::NormalisableRange<double> range)
{
    auto* c = getRow (row);

    if (c == nullptr)
        return false;

    c->setRangeStart (range.start);
    c->setRangeEnd (range.end);
    return true;
}

juce::NormalisableRange<double> FrontendMacroPanel::getParameterRange (int row) const
{
    auto* c = getRow (row);
    // The default range, used when there is no connection, runs from 0 to 1.
    return c != nullptr ? c->getParameterRange() : juce::NormalisableRange<double>();
}

// Checks the index only; getRow can still return null for a valid row.
bool FrontendMacroPanel::isRowValid (int row) const
{
    SimpleReadWriteLock::ScopedReadLock sl (rowLock);
    return juce::isPositiveAndBelow (row, rows.size());
}

bool FrontendMacroPanel::isInverted (int row) const
{
    auto* c = getRow (row);
    return c != nullptr && c->isInverted();
}

juce::NormalisableRange<double> FrontendMacroPanel::getFullRange (int row) const
{
    auto* c = getRow (row);
    return c != nullptr ? c->getTotalRange() : juce::NormalisableRange<double>();
}

ValueToTextConverter FrontendMacroPanel::getValueToTextConverter (int row) const
{
    auto* c = getRow (row);
    return c != nullptr ? c->getConverter() : ValueToTextConverter();
}

void FrontendMacroPanel::setInverted (int row, bool shouldBeInverted)
{
    if (auto* c = getRow (row))
        c->setInverted (shouldBeInverted);
}

// Supplies text for the macro and parameter columns; other columns get an empty string.
juce::String FrontendMacroPanel::getCellText (int row, int columnId) const
{
    auto* c = getRow (row);

    if (c == nullptr)
        return {};

    if (columnId == IndexColumn)
    {
        auto* data = findMacroFor (*c);
        return data != nullptr ? data->getMacroName() : juce::String();
    }

    if (columnId == ParameterColumn)
        return c->getParameterName();

    return {};
}

// The arguments are ignored, since a refresh covers the whole table.
void FrontendMacroPanel::macroConnectionChanged (int, Processor*, int, bool)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        refreshTable();
        return;
    }

    // A synchronous message from another thread: the table is only touched on the message thread.
    juce::WeakReference<FrontendMacroPanel> safe (this);
    juce::MessageManager::callAsync (
        [safe]
        {
            // The panel may have been deleted before the message loop gets here; the weak
            // reference is then null.
            if (auto* p = safe.get())
                p->refreshTable();
        });
}

void FrontendMacroPanel::paint (juce::Graphics& g)
{
    TableFloatingTileBase::paint (g);

    // The table is empty in this state, so the message is drawn over the base's painting.
    if (macrosEnabled())
        return;

    g.setColour (juce::Colour (0xff682222));
    g.setFont (juce::Font (14.0f));
    g.drawText ("Macros are not enabled on the Front Interface", getLocalBounds(), juce::Justification::centred);
}

} // namespace vezu
