#include "processors/midi/MidiControllerAutomationHandler.h"

namespace vezu
{

namespace
{
const juce::Identifier enabledId ("Enabled");
const juce::Identifier controllerId ("Controller");
} // namespace

const juce::Identifier MidiControllerAutomationHandler::typeId ("MidiAutomation");
const juce::Identifier MidiControllerAutomationHandler::MPEData::typeId ("MPEData");

juce::ValueTree MidiControllerAutomationHandler::exportAsValueTree() const
{
    return assignments.createCopy();
}

void MidiControllerAutomationHandler::restoreFromValueTree (const juce::ValueTree& v)
{
    if (!v.hasType (typeId))
        return;

    assignments = juce::ValueTree (typeId);

    for (const auto& c : v)
        if (c.hasType (controllerId))
            assignments.addChild (c.createCopy(), -1, nullptr);
}

juce::ValueTree MidiControllerAutomationHandler::MPEData::exportAsValueTree() const
{
    juce::ValueTree v (typeId);
    v.setProperty (enabledId, isMpeEnabled(), nullptr);
    return v;
}

void MidiControllerAutomationHandler::MPEData::restoreFromValueTree (const juce::ValueTree& v)
{
    if (!v.hasType (typeId))
        return;

    setMpeMode ((bool) v.getProperty (enabledId, false));
}

void MidiControllerAutomationHandler::MPEData::reset()
{
    setMpeMode (false);
}

} // namespace vezu
