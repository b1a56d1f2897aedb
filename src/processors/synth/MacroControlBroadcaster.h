// The eight macro controls of the root synth chain and their "macro_controls" state tree.
//
// Connections to module attributes arrive with the macro system; until then a macro keeps its
// name, value and controller number.
#pragma once

#include "processors/core/RestorableObject.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

class ModuleHost;

class MacroControlBroadcaster
{
public:
    static constexpr int numMacros = 8;

    class MacroControlData : public RestorableObject
    {
    public:
        MacroControlData (int index, MacroControlBroadcaster& broadcaster, ModuleHost* mc);

        /** A "macro" tree: "name", "value", "midi_cc". */
        juce::ValueTree exportAsValueTree() const override;
        void restoreFromValueTree (const juce::ValueTree& v) override;

        juce::String getMacroName() const { return name; }
        float getCurrentValue() const noexcept { return value; }
        int getMidiController() const noexcept { return midiController; }

        void setMacroName (const juce::String& n) { name = n; }
        void setValue (float v) noexcept { value = v; }
        void setMidiController (int cc) noexcept { midiController = cc; }

        /** Back to the state of a fresh macro. */
        void clear();

    private:
        const int index;
        MacroControlBroadcaster& broadcaster;
        ModuleHost* mainController;
        juce::String name;
        float value = 0.0f;
        int midiController = -1;
    };

    explicit MacroControlBroadcaster (ModuleHost* mc);
    virtual ~MacroControlBroadcaster() = default;

    static const juce::Identifier macroControlsId;

    MacroControlData* getMacroControlData (int index);

    /** Appends a "macro_controls" child with all eight macros to the tree. */
    void saveMacrosToValueTree (juce::ValueTree& v) const;

    /** Restores every macro from the tree's "macro_controls" child, when it has one. */
    void loadMacrosFromValueTree (const juce::ValueTree& v, bool loadMacroValues);

    void clearAllMacroControls();

private:
    juce::OwnedArray<MacroControlData> macroControls;
};

} // namespace vezu
