// MIDI learn and MPE state of a plug-in instance as far as the root synth chain's state tree
// needs them: the "MidiAutomation" and "MPEData" trees and the MPE-enabled flag.
//
// Threads: export and restore run on the thread that saves or loads the state.
#pragma once

#include "processors/core/RestorableObject.h"

#include <juce_data_structures/juce_data_structures.h>
#include <atomic>

namespace vezu
{

class MidiControllerAutomationHandler : public RestorableObject
{
public:
    static const juce::Identifier typeId;

    class MPEData : public RestorableObject
    {
    public:
        static const juce::Identifier typeId;

        /** An "MPEData" tree with "Enabled". */
        juce::ValueTree exportAsValueTree() const override;
        void restoreFromValueTree (const juce::ValueTree& v) override;

        /** Switches MPE off and forgets every connected modulator. */
        void reset();

        bool isMpeEnabled() const noexcept { return enabled.load(); }
        void setMpeMode (bool shouldBeEnabled) noexcept { enabled.store (shouldBeEnabled); }

    private:
        std::atomic<bool> enabled{ false };
    };

    /** A "MidiAutomation" tree with one "Controller" child per assignment. */
    juce::ValueTree exportAsValueTree() const override;

    /** Does nothing for a tree of another type; otherwise replaces every assignment. */
    void restoreFromValueTree (const juce::ValueTree& v) override;

    int getNumAssignments() const { return assignments.getNumChildren(); }

    MPEData& getMPEData() noexcept { return mpeData; }

private:
    // The assignments as stored; their targets are resolved by the MIDI learn code.
    juce::ValueTree assignments{ typeId };
    MPEData mpeData;
};

} // namespace vezu
