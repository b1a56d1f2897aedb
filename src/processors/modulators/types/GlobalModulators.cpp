/*
 * Modulators that take their values from a source modulator held in a global container instead of
 * computing them. The voice-start kinds fetch one value when a voice starts, while the
 * time-variant and envelope kinds copy a block of the source's samples. Two flags shape the
 * result, a lookup table and an inversion, and both are attributes that can be set. Connections
 * still pending are retried in prepareToPlay, and without a connection the output is 1 or the
 * envelope's neutral value. The envelope kind also remembers the event of each started voice,
 * which later selects the slot to read.
 */
#include "processors/modulators/types/GlobalModulators.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulatorSynthVoice.h"

#include <cmath>
#include <utility>

namespace vezu
{

namespace
{
const juce::Identifier globalModulatorsUseTableId ("UseTable");
const juce::Identifier globalModulatorsInvertedId ("Inverted");

// Appends to the names already present, so the attribute count given to the dispatcher must be
// taken after this call.
void addFlagNames (juce::Array<juce::Identifier>& names)
{
    names.add (globalModulatorsUseTableId);
    names.add (globalModulatorsInvertedId);
}

// Returns -1 for an index that is neither flag, which cannot be mistaken for the 0 or 1 of a real
// flag.
float flagValue (int index, bool useTable, bool inverted)
{
    if (index == GlobalModulatorAttributes::UseTable)
        return useTable ? 1.0f : 0.0f;

    if (index == GlobalModulatorAttributes::Inverted)
        return inverted ? 1.0f : 0.0f;

    return -1.0f;
}
} // namespace

// The voice-start and time-variant kinds ---------------------------------------------------------

template <class ModulatorBase>
template <typename... Args>
GlobalFlagsModulator<ModulatorBase>::GlobalFlagsModulator (Args&&... args)
    : ModulatorBase (std::forward<Args> (args)...), GlobalModulator (static_cast<Modulator&> (*this))
{
    addFlagNames (this->parameterNames);
    this->getDispatcher().setNumAttributes (this->parameterNames.size());
}

template <class ModulatorBase> float GlobalFlagsModulator<ModulatorBase>::getAttribute (int index) const
{
    return flagValue (index, useTable, inverted);
}

// The two flags have different thresholds: any value except 0 turns the table on, while inversion
// needs more than 0.5. A value of 0.3 therefore sets useTable and clears inverted. Other indices
// are ignored.
template <class ModulatorBase> void GlobalFlagsModulator<ModulatorBase>::applyAttribute (int index, float value)
{
    if (index == GlobalModulatorAttributes::UseTable)
        useTable = !(value == 0.0f);
    else if (index == GlobalModulatorAttributes::Inverted)
        inverted = value > 0.5f;
}

template <class ModulatorBase>
void GlobalFlagsModulator<ModulatorBase>::prepareToPlay (double sampleRate, int blockSize)
{
    ModulatorBase::prepareToPlay (sampleRate, blockSize);
    retryPendingConnection();
}

template <class ModulatorBase> juce::ValueTree GlobalFlagsModulator<ModulatorBase>::exportAsValueTree() const
{
    auto v = ModulatorBase::exportAsValueTree();
    writeGlobalState (v);
    return v;
}

// Mirrors the export: the base restores its own state first, then the global state is read from
// the same tree.
template <class ModulatorBase> void GlobalFlagsModulator<ModulatorBase>::restoreFromValueTree (const juce::ValueTree& v)
{
    ModulatorBase::restoreFromValueTree (v);
    restoreGlobalState (v);
}

// The member bodies live in this source file, so each base class needs its instantiation here. The
// constructor is itself a template and is not covered by these lines; the derived constructors
// below instantiate it by calling it.
template class GlobalFlagsModulator<VoiceStartModulator>;
template class GlobalFlagsModulator<TimeVariantModulator>;

// Voice start ------------------------------------------------------------------------------------

GlobalVoiceStartModulator::GlobalVoiceStartModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : GlobalFlagsModulator (mc, id, numVoices, mode)
{
}

// The source's value is looked up by the event's note number. Without a connection the result is a
// plain 1, with neither table nor inversion applied. Otherwise applyInversion runs after the table
// too, unlike in the block-based kinds, where the table excludes inversion.
float GlobalVoiceStartModulator::calculateVoiceStartValue (const VezuEvent& e)
{
    if (!isConnected())
        return 1.0f;

    auto v = getContainer()->getConstantVoiceValue (getSource(), e.getNoteNumber());

    if (useTable)
        v = lookUp (v, juce::sendNotificationAsync);

    return applyInversion (v);
}

// Static time variant ----------------------------------------------------------------------------

GlobalStaticTimeVariantModulator::GlobalStaticTimeVariantModulator (ModuleHost* mc, const juce::String& id,
                                                                    int numVoices, int mode)
    : GlobalFlagsModulator (mc, id, numVoices, mode)
{
}

// Tightens the base rule for the table flag to more than 0.5, so 0.3 leaves it off here. Other
// indices keep the base behaviour.
void GlobalStaticTimeVariantModulator::applyAttribute (int index, float value)
{
    if (index == GlobalModulatorAttributes::UseTable)
        useTable = value > 0.5f;
    else
        GlobalFlagsModulator::applyAttribute (index, value);
}

float GlobalStaticTimeVariantModulator::calculateVoiceStartValue (const VezuEvent&)
{
    // The cast yields null both for a missing source and for one of another type, and both end in
    // the value 1 below.
    auto* source = dynamic_cast<TimeVariantModulator*> (getSource());

    if (!isConnected() || source == nullptr)
        return 1.0f;

    auto v = source->getLastChainValue();

    if (useTable)
        v = lookUp (v, juce::sendNotificationAsync);

    return applyInversion (v);
}

// Time variant -----------------------------------------------------------------------------------

GlobalTimeVariantModulator::GlobalTimeVariantModulator (ModuleHost* mc, const juce::String& id, int mode)
    : GlobalFlagsModulator (mc, id, mode)
{
}

void GlobalTimeVariantModulator::prepareToPlay (double sampleRate, int blockSize)
{
    // The connection is retried before the base class prepares. The call below names
    // TimeVariantModulator directly and so skips the shared override, which would retry a second
    // time.
    retryPendingConnection();
    TimeVariantModulator::prepareToPlay (sampleRate, blockSize);
}

// Searches the container's records for the one that belongs to the source and copies its samples
// from the same position in the block. For startSample 256 and 256 samples, the record must hold
// at least 512.
void GlobalTimeVariantModulator::calculateBlock (int startSample, int numSamples)
{
    auto* out = getCalculatedValues() + startSample;
    const float* in = nullptr;

    // Only a record that holds the whole range is read.
    if (isConnected())
        for (const auto& d : getContainer()->getTimeVariantData())
            if (d.modulator.get() == getSource() && d.valueBuffer.getNumSamples() >= startSample + numSamples)
                in = d.valueBuffer.getReadPointer (0, startSample);

    // Covers a missing connection, a source without a record and a record that is too short. The
    // flags are not applied to this fill.
    if (in == nullptr)
    {
        juce::FloatVectorOperations::fill (out, 1.0f, numSamples);
        return;
    }

    // Through the table the values are not inverted.
    if (useTable)
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = lookUp (in[i], juce::dontSendNotification);

        // The loop above looks up silently, and this repeats the first sample just to send a
        // single notification per block instead of one per sample.
        lookUp (in[0], juce::sendNotificationAsync);
        return;
    }

    juce::FloatVectorOperations::copy (out, in, numSamples);

    if (inverted)
        for (int i = 0; i < numSamples; ++i)
            out[i] = 1.0f - out[i];
}

// Envelope ---------------------------------------------------------------------------------------

GlobalEnvelopeModulator::GlobalEnvelopeModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : EnvelopeModulator (mc, id, numVoices, mode), GlobalModulator (static_cast<Modulator&> (*this))
{
    addFlagNames (parameterNames);
    getDispatcher().setNumAttributes (parameterNames.size());

    // One state per voice index from 0 to numVoices - 1; the monophonic state is created
    // separately with index -1.
    for (int i = 0; i < numVoices; ++i)
        stateList.add (createSubclassedState (i));

    monophonicState.reset (createSubclassedState (-1));
}

float GlobalEnvelopeModulator::getAttribute (int index) const
{
    if (index < EnvelopeModulator::numEnvelopeParameters)
        return EnvelopeModulator::getAttribute (index);

    // The flags follow the envelope's own parameters, so the index is shifted down before the
    // shared helper sees it. applyAttribute compares the unshifted index with this class's
    // UseTable and Inverted, so the two numberings have to stay in step.
    return flagValue (index - EnvelopeModulator::numEnvelopeParameters, useTable, inverted);
}

float GlobalEnvelopeModulator::getDefaultValue (int index) const
{
    return index < EnvelopeModulator::numEnvelopeParameters ? EnvelopeModulator::getDefaultValue (index) : 0.0f;
}

void GlobalEnvelopeModulator::applyAttribute (int index, float value)
{
    // A true result means the envelope part has consumed the attribute, and the flags are then not
    // examined.
    if (applyEnvelopeAttribute (index, value))
        return;

    if (index == UseTable)
        useTable = value > 0.5f;
    else if (index == Inverted)
        inverted = value > 0.5f;
}

void GlobalEnvelopeModulator::prepareToPlay (double sampleRate, int blockSize)
{
    retryPendingConnection();
    EnvelopeModulator::prepareToPlay (sampleRate, blockSize);
}

// dataIndex is stored when a voice starts, and the container's list may be different by the time
// it is used. The range and the record's modulator are therefore checked again before the record
// is read; a negative index fails the range test.
bool GlobalEnvelopeModulator::hasValidRecord() const noexcept
{
    if (!isConnected())
        return false;

    const auto& data = getContainer()->getEnvelopeData();
    return juce::isPositiveAndBelow (dataIndex, (int) data.size()) && data[(size_t) dataIndex].modulator != nullptr;
}

// Returns -1 if there is no usable record or the voice is out of range. The slot depends on the
// event stored by startVoice, so a voice must have been started for the result to be meaningful.
int GlobalEnvelopeModulator::getSlot (int voiceIndex) const noexcept
{
    if (!hasValidRecord() || !juce::isPositiveAndBelow (voiceIndex, maxVoices))
        return -1;

    return GlobalModulatorContainer::getSlotIndex (getSource(), voiceEvents[(size_t) voiceIndex]);
}

// Prepares what isPlaying and calculateBlock need later: the voice's event and the index of the
// source's record. That index is one member shared by all voices, so each connected start
// refreshes it for the others as well.
float GlobalEnvelopeModulator::startVoice (int voiceIndex)
{
    if (!juce::isPositiveAndBelow (voiceIndex, maxVoices))
        return getNeutralValue();

    auto& event = voiceEvents[(size_t) voiceIndex];

    if (!isConnected())
    {
        // With no source to ask, this flag alone keeps the voice alive until stopVoice clears it.
        // The event is reset so that one from an earlier note does not linger.
        unconnectedPlaying[(size_t) voiceIndex] = true;
        event = {};
        return getNeutralValue();
    }

    // The owner's voice was given its event before its modulators start, on this same audio
    // thread: the synth's lock would guard nothing here and is a wait the audio thread never takes.
    auto* owner = dynamic_cast<const ModulatorSynth*> (ProcessorHelpers::findParentSynth (this, true));
    auto* voice = owner != nullptr ? owner->getSynthVoice (voiceIndex) : nullptr;
    // If no owner or voice is found, a default event replaces the old one, so the slot is not
    // chosen from a previous note.
    event = voice != nullptr ? voice->getCurrentEvent() : VezuEvent();
    dataIndex = getContainer()->getEnvelopeIndex (getSource());
    return 0.0f;
}

// Ends a voice only while there is no connection. A connected voice goes on until the container
// reports its slot as Off, so the source decides when it is finished.
void GlobalEnvelopeModulator::stopVoice (int voiceIndex)
{
    if (juce::isPositiveAndBelow (voiceIndex, maxVoices))
        unconnectedPlaying[(size_t) voiceIndex] = false;
}

bool GlobalEnvelopeModulator::isPlaying (int voiceIndex) const
{
    if (!isConnected())
        return juce::isPositiveAndBelow (voiceIndex, maxVoices) && unconnectedPlaying[(size_t) voiceIndex];

    const int slot = getSlot (voiceIndex);

    if (slot < 0)
        return false;

    // Every state other than Off counts as playing. Indexing with dataIndex is valid here because
    // getSlot returns a non-negative slot only after checking the record.
    return getContainer()->getEnvelopeData()[(size_t) dataIndex].slotStates[(size_t) slot] !=
           GlobalModulatorContainer::Off;
}

void GlobalEnvelopeModulator::calculateBlock (int startSample, int numSamples)
{
    auto* out = getCalculatedValues() + startSample;

    if (!hasValidRecord())
    {
        juce::FloatVectorOperations::fill (out, getNeutralValue(), numSamples);
        return;
    }

    // In monophonic or single-voice use, a currentVoice of -1 becomes 0 and reads the first
    // voice's event. In polyphonic use it stays -1 and fails the range check below.
    const int voice = isMonophonicOrSingleVoice() ? juce::jmax (0, currentVoice) : currentVoice;
    const auto& data = getContainer()->getEnvelopeData()[(size_t) dataIndex];
    const float* in = nullptr;

    // Only a slot block that holds the whole range is read.
    if (juce::isPositiveAndBelow (voice, maxVoices) && startSample + numSamples <= data.slotBuffers.getNumSamples())
        in = getContainer()->getEnvelopeValuesForModulator (dataIndex, startSample, voiceEvents[(size_t) voice]);

    // Reached when the voice is out of range, the slot block is too short or the container returns
    // null. The envelope then counts as 0, and the table is asked once for the whole block.
    if (in == nullptr)
    {
        juce::FloatVectorOperations::fill (out, useTable ? lookUp (0.0f, juce::dontSendNotification) : 0.0f,
                                           numSamples);
        return;
    }

    // As the time-variant kind: the source's values are inverted unless they go through the table.
    if (!useTable)
    {
        juce::FloatVectorOperations::copy (out, in, numSamples);

        if (inverted)
            for (int i = 0; i < numSamples; ++i)
                out[i] = 1.0f - out[i];

        return;
    }

    for (int i = 0; i < numSamples; ++i)
        out[i] = lookUp (in[i], juce::dontSendNotification);

    // Sends one notification for the block, based on its first input sample; the per-sample
    // lookups above send none.
    lookUp (in[0], juce::sendNotificationAsync);
}

juce::ValueTree GlobalEnvelopeModulator::exportAsValueTree() const
{
    auto v = EnvelopeModulator::exportAsValueTree();
    writeGlobalState (v);
    return v;
}

void GlobalEnvelopeModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    EnvelopeModulator::restoreFromValueTree (v);
    restoreGlobalState (v);
}

} // namespace vezu
