// The module types the modulator factories list, in their order: type id and name.
#pragma once

#include <utility>
#include <vector>

namespace vezu::test::catalogue
{

using Rows = std::vector<std::pair<const char*, const char*>>;

// Three constant tables give the expected contents of the modulator factories, one each for voice
// start modulators, time variant modulators and envelopes. A row pairs the type id with the
// display name, and the row order counts as well as the texts. The entries are plain character
// pointers, so compare their contents and not the pointers.
inline const Rows voiceStartModulators = {
    { "Constant", "Constant" },
    { "Velocity", "Velocity Modulator" },
    { "KeyNumber", "Notenumber Modulator" },
    { "Random", "Random Modulator" },
    { "GlobalVoiceStartModulator", "Global Voice Start Modulator" },
    { "GlobalStaticTimeVariantModulator", "Global Static Time Variant Modulator" },
    { "ArrayModulator", "Array Modulator" },
    { "ScriptVoiceStartModulator", "Script Voice Start Modulator" },
    { "EventDataModulator", "Event Data Modulator" },
};

// Ids may contain spaces: in the last row the id is the spaced text and the name the joined one.
inline const Rows timeVariantModulators = {
    { "LFO", "LFO Modulator" },
    { "MidiController", "Midi Controller" },
    { "PitchWheel", "Pitch Wheel Modulator" },
    { "MacroModulator", "Macro Control Modulator" },
    { "GlobalTimeVariantModulator", "Global Time Variant Modulator" },
    { "ScriptTimeVariantModulator", "Script Time Variant Modulator" },
    { "Hardcoded Timevariant Modulator", "HardcodedTimeVariantModulator" },
};

// Row positions matter, so a new envelope belongs at its factory position.
inline const Rows envelopes = {
    { "SimpleEnvelope", "Simple Envelope" },
    { "AHDSR", "AHDSR Envelope" },
    { "TableEnvelope", "Table Envelope" },
    { "ScriptEnvelopeModulator", "Script Envelope Modulator" },
    { "MPEModulator", "MPE Modulator" },
    { "RadedodadeVoiceKiller", "Radedodade Voice Killer" },
    { "GlobalEnvelopeModulator", "Global Envelope Modulator" },
    { "EventDataEnvelope", "EventData Envelope" },
    { "Hardcoded Envelope Modulator", "HardcodedEnvelopeModulator" },
    { "MatrixModulator", "Matrix Modulator" },
    { "FlexAHDSR", "Flex AHDSR Envelope" },
};

} // namespace vezu::test::catalogue
