/*
 * Lets eight modulation chains move the root chain's macro controls, with voices that render
 * nothing and serve to give those chains their note starts. The constructor builds one buffered
 * chain per macro and listens to each chain's handler. Events and voice starts go to the base
 * class first and then to these chains. Ahead of the voices, each chain that is active and not
 * bypassed is computed for the block, and its first value reaches the macro if it differs from the
 * remembered one.
 */
#include "modules/synths/MacroModulationSource.h"

#include "control/ModuleHost.h"
#include "modules/synths/NoiseAndSilentSynths.h"
#include "processors/synth/ModulatorSynthChain.h"

namespace vezu
{

MacroModulationSource::MacroModulationSource (ModuleHost* mc, const juce::String& id, int numVoices)
    : ModulatorSynth (mc, id, numVoices)
{
    using Holder = ModulatorChain::BufferedChain;
    const auto colour = juce::Colour (0xff90ffb1).withSaturation (0.4f).withMultipliedBrightness (0.9f);

    for (int i = 0; i < numMacros; ++i)
    {
        auto& h = holders[(size_t) i];
        h = std::make_unique<Holder> (
            Holder::Setup{ this, "Macro " + juce::String (i + 1), Holder::Ordinary, Modulation::GainMode });
        h->setDetectConstantBlocks (true);
        h->getChain()->setColour (colour);
        h->getChain()->getHandler()->addListener (this);
    }

    for (int i = 0; i < numVoices; ++i)
        addVoice (new MacroModulationSourceVoice (this));

    addSound (new MacroModulationSourceSound());

    // With no audio from the voices, these three chains would have nothing to act on. They keep
    // their child indices, so the macro chains still follow after them.
    for (auto index : { GainChainIndex, PitchChainIndex, EffectChainIndex })
        setInternalChainDisabled (index, true);
}

MacroModulationSource::~MacroModulationSource()
{
    // The handlers belong to the chains, so the synth has to leave them while the chains still
    // exist.
    for (auto& h : holders)
        if (h != nullptr)
            h->getChain()->getHandler()->removeListener (this);

    // The voices are gone before the chains they would start.
    forgetVoiceLists();
    clearVoices();

    for (auto& h : holders)
        h = nullptr;
}

Processor* MacroModulationSource::getChildProcessor (int index)
{
    // The cast to const selects the const overload, which holds the lookup for both; without it
    // this method would call itself.
    return const_cast<Processor*> (static_cast<const MacroModulationSource*> (this)->getChildProcessor (index));
}

const Processor* MacroModulationSource::getChildProcessor (int index) const
{
    // Macro chains follow directly after the internal ones: with four internal chains, index 4 is
    // Macro 1, index 11 is Macro 8 and index 12 gives null.
    if (index >= FirstMacroChain && index < numMacroSourceChains)
        return holders[(size_t) (index - FirstMacroChain)]->getChain();

    return juce::isPositiveAndBelow (index, (int) numInternalChains) ? ModulatorSynth::getChildProcessor (index)
                                                                     : nullptr;
}

ModulatorChain* MacroModulationSource::getMacroChain (int macroIndex) const noexcept
{
    return juce::isPositiveAndBelow (macroIndex, numMacros) ? holders[(size_t) macroIndex]->getChain() : nullptr;
}

float MacroModulationSource::getLastMacroValue (int macroIndex) const noexcept
{
    return juce::isPositiveAndBelow (macroIndex, numMacros) ? lastMacroValues[(size_t) macroIndex] : 0.0f;
}

void MacroModulationSource::prepareToPlay (double sampleRate, int blockSize)
{
    ModulatorSynth::prepareToPlay (sampleRate, blockSize);

    // The base class gets the values in any case; the macro chains are prepared only with a
    // positive rate and block size.
    if (sampleRate <= 0.0 || blockSize <= 0)
        return;

    for (auto& h : holders)
        h->prepareToPlay (sampleRate, blockSize);
}

void MacroModulationSource::receiveEvent (const VezuEvent& e)
{
    ModulatorSynth::receiveEvent (e);

    for (auto& h : holders)
        h->handleVezuEvent (e);
}

void MacroModulationSource::prepareVoiceStart (int voiceIndex, const VezuEvent& e)
{
    ModulatorSynth::prepareVoiceStart (voiceIndex, e);

    // The chains use the synth's own voice index, so a modulator's voice state belongs to the same
    // note as the voice.
    for (auto& h : holders)
        h->startVoice (voiceIndex);
}

void MacroModulationSource::killAllVoices()
{
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSynthVoice (i); v != nullptr && v->isActive())
            v->resetVoice();
}

void MacroModulationSource::preVoiceRendering (int startSample, int numSamples)
{
    ModulatorSynth::preVoiceRendering (startSample, numSamples);

    auto* host = getModuleHost();
    auto* root = host != nullptr ? host->getMainSynthChain() : nullptr;

    // The macros move as automation does, not as an edit.
    const ModuleHost::ScopedHostParameterFeedbackOff feedbackOff (host);

    for (int i = 0; i < numMacros; ++i)
    {
        auto& h = *holders[(size_t) i];
        auto* chain = h.getChain();

        // A bypassed or empty chain leaves its macro where it is.
        if (chain->isBypassed() || !chain->isActive())
            continue;

        // Must run before getValueAt, which reads its result. A macro has a single value however
        // many notes sound, so one voice's calculation is enough.
        h.calculateAsVoiceZero (startSample, numSamples);
        const float v = h.getValueAt (startSample);
        auto& last = lastMacroValues[(size_t) i];

        // The comparison is exact, so even the smallest change is sent: a move from 0.25 to 0.5
        // sets the macro to 63.5. The remembered value begins at 0, so a chain that opens at 0
        // sends nothing until it moves.
        if (v != last && root != nullptr)
        {
            if (auto* macro = root->getMacroControlData (i))
                macro->setValue (v * 127.0f);

            root->sendMacroChangeMessage();
        }

        last = v;
        h.setDisplayValue (v);
    }
}

void MacroModulationSourceVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s,
                                            int pitchWheel)
{
    ModulatorSynthVoice::startNote (midiNoteNumber, velocity, s, pitchWheel);
    // There is no sample to read at a pitch, so the step is fixed at one; setting it after the
    // base call makes this the value that stands.
    uptimeDelta = 1.0;
}

} // namespace vezu
