/*
 * Maps table rows onto the active connections of the MIDI automation handler, using the row number
 * as the connection index. The reading methods fetch a fresh copy through getRow() on each call,
 * and the editing methods write straight to the handler. Without a handler the table is empty and
 * edits have no effect.
 */
#include "ui/floatingtiles/MidiLearnPanel.h"

#include "control/ModuleHost.h"

namespace vezu
{

MidiLearnPanel::MidiLearnPanel (FloatingTile* parent) : TableFloatingTileBase (parent)
{
    setName ("MIDI Control List");

    if (auto* host = getModuleHost())
        handler = host->getMidiAutomationHandler();

    if (handler != nullptr)
        handler->addChangeListener (this);

    // Comes after the handler is fetched, since getNumRows() reports 0 until then.
    initTable();
}

MidiLearnPanel::~MidiLearnPanel()
{
    if (handler != nullptr)
        handler->removeChangeListener (this);
}

// With three connections, rows 0 to 2 are read; row 3, row -1 or a missing handler gives default
// data instead. Callers such as removeRow() and isRowValid() go by its used flag.
MidiControllerAutomationHandler::AutomationData MidiLearnPanel::getRow (int row) const
{
    if (handler == nullptr || !juce::isPositiveAndBelow (row, handler->getNumActiveConnections()))
        return {};

    return handler->getDataFromIndex (row);
}

int MidiLearnPanel::getNumRows()
{
    return handler != nullptr ? handler->getNumActiveConnections() : 0;
}

void MidiLearnPanel::removeRow (int row)
{
    const auto data = getRow (row);

    // The handler is given the processor and attribute, not the row, so the data has to be read
    // first.
    if (handler != nullptr && data.used)
        handler->removeMidiControlledParameter (data.processor.get(), data.attribute, juce::sendNotification);
}

bool MidiLearnPanel::setRange (int row, juce::NormalisableRange<double> range)
{
    return handler != nullptr && isRowValid (row) && handler->setParameterRangeAtIndex (row, range);
}

juce::NormalisableRange<double> MidiLearnPanel::getParameterRange (int row) const
{
    const auto data = getRow (row);
    return data.used ? data.parameterRange : juce::NormalisableRange<double>();
}

bool MidiLearnPanel::isRowValid (int row) const
{
    return getRow (row).used;
}

bool MidiLearnPanel::isInverted (int row) const
{
    const auto data = getRow (row);
    return data.used && data.inverted;
}

juce::NormalisableRange<double> MidiLearnPanel::getFullRange (int row) const
{
    return getRow (row).fullRange;
}

ValueToTextConverter MidiLearnPanel::getValueToTextConverter (int row) const
{
    const auto data = getRow (row);
    return data.used ? data.converter : ValueToTextConverter();
}

void MidiLearnPanel::setInverted (int row, bool shouldBeInverted)
{
    if (handler != nullptr && isRowValid (row))
        handler->setInvertedFromIndex (row, shouldBeInverted);
}

juce::String MidiLearnPanel::getCellText (int row, int columnId) const
{
    const auto data = getRow (row);

    // Without a processor there is nothing to name, so the row stays blank in both text columns.
    if (data.processor == nullptr)
        return {};

    if (columnId == IndexColumn)
        return juce::String ((int) data.key.controller);

    if (columnId == ParameterColumn)
        return MidiControllerAutomationHandler::getPrettyNameForAutomatedParameter (data);

    return {};
}

} // namespace vezu
