// Type string, display name and description of the container modules and the MIDI player.
//
// The type string is what a module state tree stores as "Type" and what the catalogues create
// by; it is compared exactly, case included. The classes answer getType, getName and
// getDescription from these records.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

struct ChainTypeRecord
{
    const char* type;
    const char* name;
    const char* description;

    /** The type identifier; identifiers of equal text share one pooled string. */
    juce::Identifier getType() const { return juce::Identifier (type); }
    juce::String getName() const { return juce::String (name); }
    juce::String getDescription() const { return juce::String (description); }
};

namespace ChainTypeRecords
{
inline constexpr ChainTypeRecord modulatorChain{ "ModulatorChain", "Modulator Chain", "chain" };
inline constexpr ChainTypeRecord midiProcessorChain{ "MidiProcessorChain", "Midi Processor Chain", "chain" };
inline constexpr ChainTypeRecord effectChain{ "EffectChain", "FX Chain", "chain" };
inline constexpr ChainTypeRecord synthChain{ "SynthChain", "Container", "A container for other Sound generators." };
inline constexpr ChainTypeRecord synthGroup{
    "SynthGroup", "Synthesiser Group",
    "A container for other Sound generators that allows FM and other additional synthesis types."
};
inline constexpr ChainTypeRecord midiPlayer{ "MidiPlayer", "MIDI Player", "A player for MIDI sequences." };
} // namespace ChainTypeRecords

} // namespace vezu
