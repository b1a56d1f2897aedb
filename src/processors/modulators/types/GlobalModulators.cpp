#include "processors/modulators/types/GlobalModulators.h"
#include "processors/synth/GlobalModulatorContainer.h"

#include <cmath>

namespace vezu
{

namespace
{
const juce::Identifier useTableId ("UseTable");
const juce::Identifier invertedId ("Inverted");

void addFlagNames (juce::Array<juce::Identifier>& names)
{
    names.add (useTableId);
    names.add (invertedId);
}

float flagValue (int index, bool useTable, bool inverted)
{
    if (index == GlobalModulatorAttributes::UseTable)
        return useTable ? 1.0f : 0.0f;

    if (index == GlobalModulatorAttributes::Inverted)
        return inverted ? 1.0f : 0.0f;

    return -1.0f;
}
} // namespace

// Voice start ------------------------------------------------------------------------------------

GlobalVoiceStartModulator::GlobalVoiceStartModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : VoiceStartModulator (mc, id, numVoices, mode), GlobalModulator (static_cast<Modulator&> (*this))
{
    addFlagNames (parameterNames);
    getDispatcher().setNumAttributes (parameterNames.size());
}

float GlobalVoiceStartModulator::getAttribute (int index) const
{
    return flagValue (index, useTable, inverted);
}

void GlobalVoiceStartModulator::applyAttribute (int index, float value)
{
    // Any value but 0 switches the table on, NaN included.
    if (index == GlobalModulatorAttributes::UseTable)
        useTable = !(value == 0.0f);
    else if (index == GlobalModulatorAttributes::Inverted)
        inverted = value > 0.5f;
}

void GlobalVoiceStartModulator::prepareToPlay (double sampleRate, int blockSize)
{
    VoiceStartModulator::prepareToPlay (sampleRate, blockSize);
    retryPendingConnection();
}

float GlobalVoiceStartModulator::calculateVoiceStartValue (const VezuEvent& e)
{
    if (!isConnected())
        return 1.0f;

    return applyInversion (getContainer()->getConstantVoiceValue (getSource(), e.getNoteNumber()));
}

juce::ValueTree GlobalVoiceStartModulator::exportAsValueTree() const
{
    auto v = VoiceStartModulator::exportAsValueTree();
    writeGlobalState (v);
    return v;
}

void GlobalVoiceStartModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    VoiceStartModulator::restoreFromValueTree (v);
    restoreGlobalState (v);
}

// Static time variant ----------------------------------------------------------------------------

GlobalStaticTimeVariantModulator::GlobalStaticTimeVariantModulator (ModuleHost* mc, const juce::String& id,
                                                                    int numVoices, int mode)
    : VoiceStartModulator (mc, id, numVoices, mode), GlobalModulator (static_cast<Modulator&> (*this))
{
    addFlagNames (parameterNames);
    getDispatcher().setNumAttributes (parameterNames.size());
}

float GlobalStaticTimeVariantModulator::getAttribute (int index) const
{
    return flagValue (index, useTable, inverted);
}

void GlobalStaticTimeVariantModulator::applyAttribute (int index, float value)
{
    if (index == GlobalModulatorAttributes::UseTable)
        useTable = value > 0.5f;
    else if (index == GlobalModulatorAttributes::Inverted)
        inverted = value > 0.5f;
}

void GlobalStaticTimeVariantModulator::prepareToPlay (double sampleRate, int blockSize)
{
    VoiceStartModulator::prepareToPlay (sampleRate, blockSize);
    retryPendingConnection();
}

float GlobalStaticTimeVariantModulator::calculateVoiceStartValue (const VezuEvent&)
{
    auto* source = dynamic_cast<TimeVariantModulator*> (getSource());

    if (!isConnected() || source == nullptr)
        return 1.0f;

    return applyInversion (source->getLastChainValue());
}

juce::ValueTree GlobalStaticTimeVariantModulator::exportAsValueTree() const
{
    auto v = VoiceStartModulator::exportAsValueTree();
    writeGlobalState (v);
    return v;
}

void GlobalStaticTimeVariantModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    VoiceStartModulator::restoreFromValueTree (v);
    restoreGlobalState (v);
}

// Time variant -----------------------------------------------------------------------------------

GlobalTimeVariantModulator::GlobalTimeVariantModulator (ModuleHost* mc, const juce::String& id, int mode)
    : TimeVariantModulator (mc, id, mode), GlobalModulator (static_cast<Modulator&> (*this))
{
    addFlagNames (parameterNames);
    getDispatcher().setNumAttributes (parameterNames.size());
}

float GlobalTimeVariantModulator::getAttribute (int index) const
{
    return flagValue (index, useTable, inverted);
}

void GlobalTimeVariantModulator::applyAttribute (int index, float value)
{
    if (index == GlobalModulatorAttributes::UseTable)
        useTable = !(value == 0.0f);
    else if (index == GlobalModulatorAttributes::Inverted)
        inverted = value > 0.5f;
}

void GlobalTimeVariantModulator::prepareToPlay (double sampleRate, int blockSize)
{
    retryPendingConnection();
    TimeVariantModulator::prepareToPlay (sampleRate, blockSize);
}

void GlobalTimeVariantModulator::calculateBlock (int startSample, int numSamples)
{
    auto* out = getCalculatedValues() + startSample;
    const float* in = nullptr;

    // Only a record that holds the whole range is read.
    if (isConnected())
        for (const auto& d : getContainer()->getTimeVariantData())
            if (d.modulator.get() == getSource() && d.valueBuffer.getNumSamples() >= startSample + numSamples)
                in = d.valueBuffer.getReadPointer (0, startSample);

    if (in == nullptr)
    {
        juce::FloatVectorOperations::fill (out, 1.0f, numSamples);
        return;
    }

    juce::FloatVectorOperations::copy (out, in, numSamples);

    if (inverted)
        for (int i = 0; i < numSamples; ++i)
            out[i] = 1.0f - out[i];
}

juce::ValueTree GlobalTimeVariantModulator::exportAsValueTree() const
{
    auto v = TimeVariantModulator::exportAsValueTree();
    writeGlobalState (v);
    return v;
}

void GlobalTimeVariantModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    TimeVariantModulator::restoreFromValueTree (v);
    restoreGlobalState (v);
}

} // namespace vezu
