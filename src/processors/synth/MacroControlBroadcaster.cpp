#include "processors/synth/MacroControlBroadcaster.h"

namespace vezu
{

namespace
{
const juce::Identifier macroId ("macro");
const juce::Identifier nameId ("name");
const juce::Identifier valueId ("value");
const juce::Identifier midiCcId ("midi_cc");
} // namespace

const juce::Identifier MacroControlBroadcaster::macroControlsId ("macro_controls");

MacroControlBroadcaster::MacroControlData::MacroControlData (int i, MacroControlBroadcaster& b, ModuleHost* mc)
    : index (i), broadcaster (b), mainController (mc), name ("Macro " + juce::String (i + 1))
{
}

juce::ValueTree MacroControlBroadcaster::MacroControlData::exportAsValueTree() const
{
    juce::ValueTree v (macroId);
    v.setProperty (nameId, name, nullptr);
    v.setProperty (valueId, (double) value, nullptr);
    v.setProperty (midiCcId, midiController, nullptr);
    return v;
}

void MacroControlBroadcaster::MacroControlData::restoreFromValueTree (const juce::ValueTree& v)
{
    juce::ignoreUnused (broadcaster, mainController);

    value = 0.0f;
    name = v.getProperty (nameId, "Macro " + juce::String (index + 1)).toString();
    setValue ((float) (double) v.getProperty (valueId, 0.0));
    midiController = (int) v.getProperty (midiCcId, -1);
}

void MacroControlBroadcaster::MacroControlData::clear()
{
    name = "Macro " + juce::String (index + 1);
    value = 0.0f;
    midiController = -1;
}

MacroControlBroadcaster::MacroControlBroadcaster (ModuleHost* mc)
{
    for (int i = 0; i < numMacros; ++i)
        macroControls.add (new MacroControlData (i, *this, mc));
}

MacroControlBroadcaster::MacroControlData* MacroControlBroadcaster::getMacroControlData (int index)
{
    return macroControls[index];
}

void MacroControlBroadcaster::saveMacrosToValueTree (juce::ValueTree& v) const
{
    juce::ValueTree macros (macroControlsId);

    for (auto* m : macroControls)
        macros.addChild (m->exportAsValueTree(), -1, nullptr);

    v.addChild (macros, -1, nullptr);
}

void MacroControlBroadcaster::loadMacrosFromValueTree (const juce::ValueTree& v, bool loadMacroValues)
{
    const auto macros = v.getChildWithName (macroControlsId);

    if (!macros.isValid())
        return;

    for (int i = 0; i < juce::jmin (numMacros, macros.getNumChildren()); ++i)
    {
        const float previous = macroControls[i]->getCurrentValue();
        macroControls[i]->restoreFromValueTree (macros.getChild (i));

        if (!loadMacroValues)
            macroControls[i]->setValue (previous);
    }
}

void MacroControlBroadcaster::clearAllMacroControls()
{
    for (auto* m : macroControls)
        m->clear();
}

} // namespace vezu
