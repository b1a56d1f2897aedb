/*
 * Gives the three kinds of modulator their shared storage, voice handling and block rendering. A
 * note-on makes a voice-start modulator compute one value, which the next started voice takes,
 * while time-variant modulators and envelopes compute a block into the caller's scratch buffer and
 * apply it to the chain's values in place. A monophonic envelope keeps its raw block so the other
 * voices can reuse it, which needs the computing voice to render first. Restoring reads the mode
 * before the polarity, because the polarity's default depends on the mode.
 */
#include "processors/modulators/Modulator.h"

#include "control/ModuleHost.h"
#include "processors/core/ModuleIcons.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/modulators/ModulatorChain.h"
#include "processors/synth/ModulatorSynth.h"

#include <cstring>

namespace vezu
{

namespace ids
{
static const juce::Identifier Intensity ("Intensity");
static const juce::Identifier Bipolar ("Bipolar");
static const juce::Identifier ModulationMode ("ModulationMode");
static const juce::Identifier MonophonicId ("Monophonic");
static const juce::Identifier RetriggerId ("Retrigger");
} // namespace ids

Modulator::Modulator (ModuleHost* mc, const juce::String& id, int numVoices) : Processor (mc, id, numVoices) {}

Modulator::~Modulator() = default;

void Modulator::setColour (juce::Colour c)
{
    colour = c;

    // The alpha fades with depth because the call recurses: an alpha of 255 gives the children
    // 204, and theirs 163.
    const auto childAlpha = (juce::uint8) juce::jmin (255, juce::roundToInt (c.getAlpha() * 0.8));
    const auto childColour = c.withAlpha (childAlpha);

    for (int i = 0; i < getNumChildProcessors(); ++i)
        if (auto* m = dynamic_cast<Modulator*> (getChildProcessor (i)))
            m->setColour (childColour);
}

Modulation* Modulator::asModulation (Processor* p) noexcept
{
    // The three kinds reach Modulation through a base other than Processor, so the cast goes
    // sideways and needs the object's runtime type. A null or unrelated module gives null.
    return dynamic_cast<Modulation*> (p);
}

bool Modulator::isInCombinedChain() const
{
    auto* parent = Processor::getParentProcessor();
    auto* m = dynamic_cast<const Modulation*> (parent);
    return m != nullptr && m->getMode() == Modulation::CombinedMode;
}

void Modulator::writeModulationProperties (const Processor& p, const Modulation& m, juce::ValueTree& v)
{
    v.setProperty (ids::Intensity, (double) m.getIntensity(), nullptr);

    // In the other modes ModulatorChain::setMode hands its own mode to the members, so a member's
    // mode is its own, and worth storing, just inside a combined chain.
    if (auto* self = dynamic_cast<const Modulator*> (&p); self != nullptr && self->isInCombinedChain())
        v.setProperty (ids::ModulationMode, m.getMode(), nullptr);

    // Gain mode stores no polarity, and the restore methods skip reading it in that mode as well.
    if (m.getMode() != Modulation::GainMode)
        v.setProperty (ids::Bipolar, m.isBipolar(), nullptr);
}

void Modulator::restoreModulationMode (Modulation& m, const juce::ValueTree& v)
{
    // The parent has to be set before the restore: without one this test fails and a stored mode
    // is ignored.
    if (!isInCombinedChain())
        return;

    const int stored = (int) v.getProperty (ids::ModulationMode, -1);

    if (stored != -1)
        m.setMode (stored, juce::sendNotificationAsync);
}

//==============================================================================
VoiceStartModulator::VoiceStartModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : Modulator (mc, id, numVoices), Modulation (mode), VoiceModulation (numVoices)
{
    // 1.0 leaves a gain unchanged at any intensity i, since i * 1 + 1 - i = 1.
    voiceValues.fill (1.0f);
}

juce::Path VoiceStartModulator::getSpecialSymbol() const
{
    return ModuleIcons::voiceStartModulator();
}

float VoiceStartModulator::getVoiceStartValue (int voiceIndex) const noexcept
{
    return juce::isPositiveAndBelow (voiceIndex, (int) voiceValues.size()) ? voiceValues[(size_t) voiceIndex] : 1.0f;
}

void VoiceStartModulator::handleVezuEvent (const VezuEvent& e)
{
    // The value waits here until startVoice collects it, so the event has to come before the voice
    // start. A second note-on before that replaces the first one's value.
    if (e.isNoteOn())
        unsavedValue = calculateVoiceStartValue (e);
}

float VoiceStartModulator::startVoice (int voiceIndex)
{
    // An index outside the 256 slots still gets the pending value, but it is not stored or
    // displayed, and the pending value is not reset.
    if (!juce::isPositiveAndBelow (voiceIndex, (int) voiceValues.size()))
        return unsavedValue;

    // Copied first, because the reset below would otherwise change what is returned.
    const float stored = unsavedValue;
    voiceValues[(size_t) voiceIndex] = stored;
    setDisplayValue (stored);

    // A container's reader then takes the per-note value, not the latest note-on's.
    if (resetUnsavedValue)
        unsavedValue = -1.0f;

    return stored;
}

void VoiceStartModulator::stopVoice (int voiceIndex)
{
    // The slot reads -1 until startVoice writes it again; getVoiceStartValue passes that on
    // unfiltered.
    if (juce::isPositiveAndBelow (voiceIndex, (int) voiceValues.size()))
        voiceValues[(size_t) voiceIndex] = -1.0f;
}

juce::ValueTree VoiceStartModulator::exportAsValueTree() const
{
    auto v = Processor::exportAsValueTree();
    writeModulationProperties (*this, *this, v);
    return v;
}

void VoiceStartModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    Processor::restoreFromValueTree (v);
    restoreModulationMode (*this, v);

    if (getMode() != GainMode)
        setBipolar ((bool) v.getProperty (ids::Bipolar, getMode() != GlobalMode));

    setIntensity ((float) v.getProperty (ids::Intensity, 1.0));
}

//==============================================================================
TimeVariantModulator::TimeVariantModulator (ModuleHost* mc, const juce::String& id, int mode)
    : Modulator (mc, id, 1), TimeModulation (mode), lastChainValue (Modulation::getNeutralValue (mode))
{
    intensitySmoother.setCurrentAndTargetValue (0.0f);
}

juce::Path TimeVariantModulator::getSpecialSymbol() const
{
    return ModuleIcons::timeVariantModulator();
}

void TimeVariantModulator::prepareToPlay (double sampleRate, int blockSize)
{
    Processor::prepareToPlay (sampleRate, blockSize);
    prepareToModulate (sampleRate);
}

void TimeVariantModulator::render (float* chainValues, float* scratch, int startSample, int numSamples)
{
    // Positions in scratch are absolute within the block, so a start of 64 with 32 samples needs
    // room for 96.
    referToScratch (scratch, startSample + numSamples);
    calculateBlock (startSample, numSamples);
    applyTimeModulation (chainValues, startSample, numSamples);
    // Read after the block was applied, so it is the chain's running result up to and including
    // this modulator, at the first sample of the range.
    lastChainValue = chainValues[startSample];
    setDisplayValue (internalBuffer.getSample (0, startSample));
    pushPlotterValues (internalBuffer.getReadPointer (0), startSample, numSamples);
}

juce::ValueTree TimeVariantModulator::exportAsValueTree() const
{
    auto v = Processor::exportAsValueTree();
    writeModulationProperties (*this, *this, v);
    return v;
}

void TimeVariantModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    Processor::restoreFromValueTree (v);
    setIntensity ((float) v.getProperty (ids::Intensity, 1.0));
    restoreModulationMode (*this, v);

    // Unlike the other two kinds, a missing polarity reads as false in combined mode too, not just
    // in global mode.
    if (getMode() != GainMode)
        setBipolar ((bool) v.getProperty (ids::Bipolar, getMode() != GlobalMode && getMode() != CombinedMode));
}

//==============================================================================
EnvelopeModulator::EnvelopeModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode)
    : Modulator (mc, id, numVoices), VoiceModulation (numVoices), TimeModulation (mode)
{
    // The names follow the order of the Parameters enum, Monophonic at 0 and Retrigger at 1, so a
    // change to one needs the same change to the other.
    parameterNames.add (ids::MonophonicId);
    parameterNames.add (ids::RetriggerId);
}

juce::Path EnvelopeModulator::getSpecialSymbol() const
{
    return ModuleIcons::envelope();
}

EnvelopeModulator::~EnvelopeModulator() = default;

float EnvelopeModulator::getAttribute (int index) const
{
    switch (index)
    {
    case Monophonic:
        return isMonophonicOrSingleVoice() ? 1.0f : 0.0f;
    case Retrigger:
        return shouldRetrigger ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float EnvelopeModulator::getDefaultValue (int index) const
{
    switch (index)
    {
    case Monophonic:
        return getVoiceAmount() == 1 ? 1.0f : 0.0f;
    case Retrigger:
        return 1.0f;
    default:
        return 0.0f;
    }
}

void EnvelopeModulator::applyAttribute (int index, float value)
{
    if (index == Retrigger)
    {
        shouldRetrigger = value > 0.5f;
        return;
    }

    if (index != Monophonic)
        return;

    // With a single voice the envelope stays monophonic whatever value arrives, even 0.
    const bool newValue = getVoiceAmount() == 1 || value > 0.5f;

    // An unchanged value stops here, which spares the sounding voices from being killed below.
    if (newValue == isMonophonic.load())
        return;

    // Stored before the lists are sorted again, because insertActive asks the envelope which of
    // the two lists it belongs in.
    isMonophonic.store (newValue);

    // The chain moves the envelope between its lists only once the voices are gone.
    auto resort = [] (Processor* p)
    {
        // Passing the unchanged bypass state makes bypassChanged insert an active envelope again,
        // and that insertion takes it out of its former list. An envelope whose parent is not a
        // chain has no list to change.
        if (auto* env = dynamic_cast<EnvelopeModulator*> (p))
            if (auto* chain = dynamic_cast<ModulatorChain*> (env->Processor::getParentProcessor()))
                chain->getModulatorHandler().bypassChanged (env, env->isBypassed());

        return SafeFunctionCall::OK;
    };

    if (auto* host = getModuleHost())
        host->killVoicesAndCall (this, resort, KillStateTypes::SampleLoadingThread);
    else
        resort (this);
}

bool EnvelopeModulator::applyEnvelopeAttribute (int index, float value)
{
    if (index >= numEnvelopeParameters)
        return false;

    // The qualified name is needed: a virtual call would land in the subclass's applyAttribute,
    // which called this method, and recurse without end.
    EnvelopeModulator::applyAttribute (index, value);
    return true;
}

void EnvelopeModulator::prepareToPlay (double sampleRate, int blockSize)
{
    Processor::prepareToPlay (sampleRate, blockSize);
    prepareToModulate (sampleRate);

    // Envelopes (and chains) take intensity changes at once.
    setIntensityRampLength (0);

    // A block of 30 allocates 8 * 4 + 12 = 44 zeroed floats, while the recorded size stays 30, the
    // limit render tests against. An unchanged or zero block size keeps the present buffer.
    if (blockSize > 0 && blockSize != monophonicBufferSize)
    {
        // Rounded up to whole groups of four, plus room, so vector code may read past the end.
        monophonicBuffer.allocate ((size_t) ((blockSize + 3) / 4) * 4 + 12, true);
        monophonicBufferSize = blockSize;
    }
}

void EnvelopeModulator::restartVoice (bool flag, int voiceIndex)
{
    // A true flag leaves the running voice untouched; false makes the restart a plain start.
    if (!flag)
        startVoice (voiceIndex);
}

void EnvelopeModulator::reset (int voiceIndex)
{
    // The display belongs to the voice started last, so the end of an older voice must not zero
    // it.
    if (voiceIndex == lastStartedVoice)
        setDisplayValue (0.0f);
}

void EnvelopeModulator::handleVezuEvent (const VezuEvent& e)
{
    if (isMonophonic.load())
    {
        const int n = e.getNoteNumber();

        if (e.isNoteOn() && juce::isPositiveAndBelow (n, 128))
        {
            // The bit is tested before counting, so key 60 pressed twice counts once and a single
            // note-off brings the count back to zero.
            if (!heldKeys[(size_t) n])
                ++heldKeyCount;

            heldKeys.set ((size_t) n);
        }
        else if (e.isNoteOff() && juce::isPositiveAndBelow (n, 128))
        {
            if (heldKeys[(size_t) n])
                heldKeyCount = (juce::int8) juce::jmax (0, heldKeyCount - 1);

            heldKeys.reset ((size_t) n);
        }
        else if (e.isAllNotesOff())
        {
            heldKeys.reset();
            heldKeyCount = 0;
        }

        // An all-notes-off goes on to allNotesOff after clearing the keys; other events have no
        // further effect in the monophonic mode.
        if (!e.isAllNotesOff())
            return;
    }

    if (e.isAllNotesOff())
        allNotesOff();
}

bool EnvelopeModulator::shouldUpdatePlotter() const
{
    return isMonophonic.load() || currentVoice == lastStartedVoice;
}

bool EnvelopeModulator::computesMonophonicBlock (int voiceIndex) const
{
    if (getVoiceAmount() == 1)
        return true;

    // Read without the synth's lock: the synth renders this voice on this same audio thread,
    // which never waits on a lock.
    auto* synth = dynamic_cast<const ModulatorSynth*> (ProcessorHelpers::findParentSynth (this, true));
    return synth != nullptr && synth->isFirstRenderedVoice (voiceIndex);
}

void EnvelopeModulator::render (int voiceIndex, float* voiceValues, float* scratch, int startSample, int numSamples)
{
    const bool mono = isMonophonic.load();
    const bool computing = !mono || computesMonophonicBlock (voiceIndex);
    const bool haveMonoBuffer = monophonicBuffer != nullptr && startSample + numSamples <= monophonicBufferSize;

    // These voices replay the block kept by the computing voice. It is copied into scratch first
    // because applying it may rewrite the values, and the kept block must stay raw for the next
    // voice.
    if (mono && !computing)
    {
        referToScratch (scratch, startSample + numSamples);

        if (haveMonoBuffer)
            std::memcpy (scratch + startSample, monophonicBuffer.get() + startSample,
                         sizeof (float) * (size_t) numSamples);

        applyTimeModulation (voiceValues, startSample, numSamples);
        return;
    }

    currentVoice = voiceIndex;
    referToScratch (scratch, startSample + numSamples);
    calculateBlock (startSample, numSamples);

    // The raw values are kept before applying them turns them into pitch factors.
    if (mono && haveMonoBuffer)
        std::memcpy (monophonicBuffer.get() + startSample, scratch + startSample, sizeof (float) * (size_t) numSamples);

    applyTimeModulation (voiceValues, startSample, numSamples);

    // For a polyphonic envelope just the voice started last feeds the display and the plotter, or
    // the voices of one block would overwrite each other there.
    if (mono || voiceIndex == lastStartedVoice)
    {
        setDisplayValue (scratch[startSample]);
        pushPlotterValues (scratch, startSample, numSamples);
    }

    currentVoice = -1;
}

juce::ValueTree EnvelopeModulator::exportAsValueTree() const
{
    auto v = Processor::exportAsValueTree();

    // A chain is itself an envelope by type, but it stores no more than its intensity here.
    if (dynamic_cast<const ModulatorChain*> (this) == nullptr)
    {
        // getAttribute gives the effective state, so an envelope with one voice is stored as
        // monophonic even when its flag is off.
        v.setProperty (ids::MonophonicId, (double) getAttribute (Monophonic), nullptr);
        v.setProperty (ids::RetriggerId, (double) getAttribute (Retrigger), nullptr);

        if (isInCombinedChain())
            v.setProperty (ids::ModulationMode, getMode(), nullptr);

        if (getMode() != GainMode)
            v.setProperty (ids::Bipolar, isBipolar(), nullptr);
    }

    v.setProperty (ids::Intensity, (double) getIntensity(), nullptr);
    return v;
}

void EnvelopeModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    Processor::restoreFromValueTree (v);

    if (dynamic_cast<const ModulatorChain*> (this) == nullptr)
    {
        applyAttribute (Monophonic, (float) v.getProperty (ids::MonophonicId, 0.0));
        applyAttribute (Retrigger, (float) v.getProperty (ids::RetriggerId, 0.0));
        restoreModulationMode (*this, v);

        if (getMode() != GainMode)
            setBipolar ((bool) v.getProperty (ids::Bipolar, getMode() != GlobalMode));
    }

    setIntensity ((float) v.getProperty (ids::Intensity, 1.0));
}

} // namespace vezu
