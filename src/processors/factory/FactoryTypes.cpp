/*
 * Supplies the table of module types for each kind of chain and the voice count and modulation
 * mode that go into a creation. A plain catalogue is only a table, and ListedFactoryType turns an
 * index into a createFromRow call with its fixed numbers. The modulator and MIDI catalogues join
 * the rows of inner factories to their own list and hand creation back to those factories, so
 * their index arithmetic depends on the order and length of the inner tables. A row inserted in
 * the middle renumbers the rows behind it.
 */
#include "processors/factory/FactoryTypes.h"

namespace vezu
{

// makeList copies the C strings, so the rows need to live only as long as this call. An empty
// table is valid; a derived constructor can fill types in its body.
ListedFactoryType::ListedFactoryType (Processor* o, int v, int m, Rows rows)
    : FactoryType (o), numVoices (v), mode (m), types (makeList (rows))
{
}

Processor* ListedFactoryType::createProcessor (int typeIndex, const juce::String& id)
{
    return createFromRow (types, typeIndex, id, numVoices, mode);
}

ModulatorSynthChainFactoryType::ModulatorSynthChainFactoryType (int v, Processor* o)
    : ListedFactoryType (o, v, 0,
                         { { "StreamingSampler", "Sampler" },
                           { "SineSynth", "Sine Wave Generator" },
                           { "SynthChain", "Container" },
                           { "GlobalModulatorContainer", "Global Modulator Container" },
                           { "WaveSynth", "Waveform Generator" },
                           { "Noise", "Noise Generator" },
                           { "WavetableSynth", "Wavetable Synthesiser" },
                           { "AudioLooper", "Audio Loop Player" },
                           { "SynthGroup", "Synthesiser Group" },
                           { "ScriptSynth", "Radedodade Synthesiser" },
                           { "MacroModulationSource", "Macro Modulation Source" },
                           { "SendContainer", "Send Container" },
                           { "SilentSynth", "Silent Synth" },
                           { "HardcodedSynth", "Hardcoded Synthesiser" } })
{
}

Processor* ModulatorSynthChainFactoryType::createProcessor (int typeIndex, const juce::String& id)
{
    // A send container is a one-voice synth whatever the chain's voice count.
    static const juce::Identifier sendContainer ("SendContainer");

    // The range check must come first, because getReference needs a valid index. In a chain of 64
    // voices, index 11 (SendContainer) is made with 1 voice and index 0 (StreamingSampler) with
    // 64; index 14 gets null from createFromRow.
    const bool isSendContainer =
        juce::isPositiveAndBelow (typeIndex, types.size()) && types.getReference (typeIndex).type == sendContainer;

    return createFromRow (types, typeIndex, id, isSendContainer ? 1 : numVoices, 0);
}

// NoMidiInputConstrainer copies this table, so a row added here is forbidden there too. In the
// "Hardcoded Envelope Modulator" row the text with spaces is the type id and the joined one the
// display name.
EnvelopeModulatorFactoryType::EnvelopeModulatorFactoryType (int v, int m, Processor* o)
    : ListedFactoryType (o, v, m,
                         { { "SimpleEnvelope", "Simple Envelope" },
                           { "AHDSR", "AHDSR Envelope" },
                           { "TableEnvelope", "Table Envelope" },
                           { "ScriptEnvelopeModulator", "Script Envelope Modulator" },
                           { "MPEModulator", "MPE Modulator" },
                           { "RadedodadeVoiceKiller", "Radedodade Voice Killer" },
                           { "GlobalEnvelopeModulator", "Global Envelope Modulator" },
                           { "EventDataEnvelope", "EventData Envelope" },
                           { "Hardcoded Envelope Modulator", "HardcodedEnvelopeModulator" },
                           { "MatrixModulator", "Matrix Modulator" },
                           { "FlexAHDSR", "Flex AHDSR Envelope" } })
{
}

// These nine rows open the joined list of ModulatorChainFactoryType: a tenth would move "LFO"
// there from index 9 to 10 and the envelopes by one as well.
VoiceStartModulatorFactoryType::VoiceStartModulatorFactoryType (int v, int m, Processor* o)
    : ListedFactoryType (o, v, m,
                         { { "Constant", "Constant" },
                           { "Velocity", "Velocity Modulator" },
                           { "KeyNumber", "Notenumber Modulator" },
                           { "Random", "Random Modulator" },
                           { "GlobalVoiceStartModulator", "Global Voice Start Modulator" },
                           { "GlobalStaticTimeVariantModulator", "Global Static Time Variant Modulator" },
                           { "ArrayModulator", "Array Modulator" },
                           { "ScriptVoiceStartModulator", "Script Voice Start Modulator" },
                           { "EventDataModulator", "Event Data Modulator" } })
{
}

// Takes no voice count and hands 0 to the creators, also when a modulator chain with many voices
// creates through it.
TimeVariantModulatorFactoryType::TimeVariantModulatorFactoryType (int m, Processor* o)
    : ListedFactoryType (o, 0, m,
                         { { "LFO", "LFO Modulator" },
                           { "MidiController", "Midi Controller" },
                           { "PitchWheel", "Pitch Wheel Modulator" },
                           { "MacroModulator", "Macro Control Modulator" },
                           { "GlobalTimeVariantModulator", "Global Time Variant Modulator" },
                           { "ScriptTimeVariantModulator", "Script Time Variant Modulator" },
                           { "Hardcoded Timevariant Modulator", "HardcodedTimeVariantModulator" } })
{
}

// The inner factories are members and are built after the base, so the base starts with an empty
// table and the body joins theirs. No constrainer is set yet, so getAllowedTypes gives the full
// tables: 9 + 7 + 11 = 27 rows, with voice start at 0 to 8, time variant at 9 to 15 and envelopes
// at 16 to 26.
ModulatorChainFactoryType::ModulatorChainFactoryType (int v, int m, Processor* o)
    : ListedFactoryType (o, v, m, {}), voiceStartFactory (v, m, o), timeVariantFactory (m, o), envelopeFactory (v, m, o)
{
    types.addArray (voiceStartFactory.getAllowedTypes());
    types.addArray (timeVariantFactory.getAllowedTypes());
    types.addArray (envelopeFactory.getAllowedTypes());
}

// Each inner factory returns the next free id, so the ids match positions in this factory's
// allowed rows as long as all four share one constrainer. With startId 1 and no constrainer the
// sub-menus take 1 to 9, 10 to 16 and 17 to 27, and the result is 28.
int ModulatorChainFactoryType::fillPopupMenu (juce::PopupMenu& m, int startId)
{
    juce::PopupMenu voiceStart, timeVariant, envelopes;

    auto next = voiceStartFactory.fillPopupMenu (voiceStart, startId);
    next = timeVariantFactory.fillPopupMenu (timeVariant, next);
    next = envelopeFactory.fillPopupMenu (envelopes, next);

    m.addSubMenu ("VoiceStart", voiceStart, true);
    m.addSubMenu ("TimeVariant", timeVariant, true);
    m.addSubMenu ("Envelopes", envelopes, true);

    return next;
}

// Goes from the index to the type and on to the inner factory that lists it, so the module gets
// that factory's numbers. Index 9 is "LFO": the voice-start table answers -1, the time-variant
// table 0, and the module is made with 0 voices. An index out of range becomes a null identifier,
// which no table holds.
Processor* ModulatorChainFactoryType::createProcessor (int typeIndex, const juce::String& id)
{
    const auto type =
        juce::isPositiveAndBelow (typeIndex, types.size()) ? types.getReference (typeIndex).type : juce::Identifier();

    FactoryType* subFactories[] = { &voiceStartFactory, &timeVariantFactory, &envelopeFactory };

    for (auto* f : subFactories)
    {
        const auto subIndex = f->getProcessorTypeIndex (type);

        if (subIndex != -1)
            return f->createProcessor (subIndex, id);
    }

    return nullptr;
}

// The base call may delete the constrainer it owned before, so the inner factories, which hold the
// same raw pointer, must be switched here too. They take no ownership, as a second owner would
// delete the object twice.
void ModulatorChainFactoryType::setConstrainer (Constrainer* c, bool ownConstrainer)
{
    FactoryType::setConstrainer (c, ownConstrainer);

    voiceStartFactory.setConstrainer (c, false);
    envelopeFactory.setConstrainer (c, false);
    timeVariantFactory.setConstrainer (c, false);
}

HardcodedScriptFactoryType::HardcodedScriptFactoryType (Processor* o) : ListedFactoryType (o, 0, 0, {})
{
    fillTypeNameList();
}

void HardcodedScriptFactoryType::fillTypeNameList()
{
    types = makeList ({ { "LegatoWithRetrigger", "Legato with Retrigger" },
                        { "CCSwapper", "CC Swapper" },
                        { "ReleaseTrigger", "Release Trigger" },
                        { "CC2Note", "MIDI CC to Note Generator" },
                        { "ChannelFilter", "MIDI Channel Filter" },
                        { "ChannelSetter", "MIDI Channel Setter" },
                        { "MidiMuter", "MidiMuter" },
                        { "Arpeggiator", "Arpeggiator" } });
}

// Index 6 becomes row 2, "ReleaseTrigger". Indexes below 4 turn negative and those from 12 on pass
// the eight rows; createFromRow returns null for both.
Processor* HardcodedScriptFactoryType::createProcessor (int typeIndex, const juce::String& id)
{
    // The creators bind the new script to the owner synth (ProcessorCreationArgs::owner).
    return createFromRow (types, typeIndex - firstTypeIndex, id, 0, 0);
}

MidiProcessorFactoryType::MidiProcessorFactoryType (Processor* o)
    : ListedFactoryType (o, 0, 0,
                         { { "ScriptProcessor", "Script Processor" },
                           { "Transposer", "Transposer" },
                           { "MidiPlayer", "MIDI Player" },
                           { "ChokeGroupProcessor", "Choke Group Processor" } }),
      hardcodedFactory (o)
{
    // The scripts land at 4 to 11, so firstTypeIndex and numOwnTypes must both equal the number of
    // rows in the table above.
    types.addArray (hardcodedFactory.getAllowedTypes());
}

// With startId 1 and no constrainer the own rows get 1 to 4. The scripts get 5 to 12 by table
// position although their sub-menu is sorted by name, so "Arpeggiator" comes first with 12, and
// the result is 13.
int MidiProcessorFactoryType::fillPopupMenu (juce::PopupMenu& m, int startId)
{
    auto rows = getAllowedTypes();

    for (int i = 0; i < juce::jmin (numOwnTypes, rows.size()); ++i)
        m.addItem (startId + i, rows.getReference (i).name, true, false);

    juce::PopupMenu hardcoded;
    auto result = hardcodedFactory.fillPopupMenu (hardcoded, startId + numOwnTypes);
    m.addSubMenu ("Hardcoded Scripts", hardcoded, true);

    return result;
}

Processor* MidiProcessorFactoryType::createProcessor (int typeIndex, const juce::String& id)
{
    // The index is passed on unchanged, since the inner factory subtracts the 4 itself.
    if (typeIndex >= numOwnTypes)
        return hardcodedFactory.createProcessor (typeIndex, id);

    // The creators of the four own rows bind the new processor to the owner synth.
    return createFromRow (types, typeIndex, id, 0, 0);
}

// The constrainers judge these ids by their text, so an id chosen here also decides where the
// effect is offered: one that contains "poly" is offered to synths inside a group.
EffectProcessorChainFactoryType::EffectProcessorChainFactoryType (int v, Processor* o)
    : ListedFactoryType (o, v, 0,
                         { { "PolyphonicFilter", "Filter" },
                           { "HarmonicFilter", "Harmonic Filter" },
                           { "HarmonicFilterMono", "Harmonic Filter Monophonic" },
                           { "CurveEq", "Parametriq EQ" },
                           { "StereoFX", "Stereo FX" },
                           { "SimpleReverb", "Simple Reverb" },
                           { "SimpleGain", "Simple Gain" },
                           { "Convolution", "Convolution Reverb" },
                           { "Delay", "Delay" },
                           { "Chorus", "Chorus" },
                           { "PhaseFX", "Phase FX" },
                           { "RouteFX", "Routing Matrix" },
                           { "SendFX", "Send Effect" },
                           { "Saturator", "Saturator" },
                           { "ScriptFX", "Script FX" },
                           { "PolyScriptFX", "Polyphonic Script FX" },
                           { "SlotFX", "Effect Slot" },
                           { "EmptyFX", "Empty" },
                           { "Dynamics", "Dynamics" },
                           { "Analyser", "Analyser" },
                           { "ShapeFX", "Shape FX" },
                           { "PolyshapeFX", "Polyshape FX" },
                           { "Hardcoded Master FX", "HardcodedMasterFX" },
                           { "HardcodedPolyphonicFX", "Hardcoded Polyphonic FX" },
                           { "MidiMetronome", "MidiMetronome" },
                           { "NoiseGrainPlayer", "Noise Grain Player" } })
{
}

} // namespace vezu
