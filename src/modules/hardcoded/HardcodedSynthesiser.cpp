#include "modules/hardcoded/HardcodedSynthesiser.h"

#include "control/LockHelpers.h"
#include "engine/KillStateHandler.h"
#include "control/ModuleHost.h"

namespace vezu
{

HardcodedSynthesiser::HardcodedSynthesiser (MainController* mc, const juce::String& id, int numVoices)
    : NetworkSynth (hostOf (mc), id, numVoices), HardcodedSwappableEffect (mc, true)
{
    addExtraChains();
    modulationHost.addModulationChains (extraChains, 0);

    for (int i = 0; i < numVoices; ++i)
        addVoice (new Voice (this));

    addSound (new Sound());

    // The attributes are the network's parameters alone.
    parameterNames.clearQuick();
    updateNumAttributes();

    getMatrix().setNumAllowedConnections (HardcodedSwappableEffect::maxChannels);
    checkHardcodedChannelCount();
    polyHandler.voiceResetter = this;
}

HardcodedSynthesiser::~HardcodedSynthesiser()
{
    releaseNetworkResources();
    polyHandler.voiceResetter = nullptr;
    voiceStack.clear();
}

// Children ---------------------------------------------------------------------------------------

ModulatorChain* HardcodedSynthesiser::getModulationChainAt (int chainIndex) const
{
    switch (chainIndex)
    {
    case 0:
        return getGainChain();
    case 1:
        return getPitchChain();
    case 2:
    case 3:
        return extraChains[chainIndex - 2]->getChain();
    default:
        return nullptr;
    }
}

ModulationDisplayValue::QueryFunction::Ptr HardcodedSynthesiser::getChainOutputQuery (int parameterIndex) const
{
    return modulationHost.getChainOutputQuery (modulationInfo, parameterIndex);
}

// Loading and preparing --------------------------------------------------------------------------

bool HardcodedSynthesiser::setEffect (const juce::String& name, bool synchronously)
{
    const bool ok = HardcodedSwappableEffect::setEffect (name, synchronously);

    if (ok)
        updateModulationTargets (modulationHost);

    // The voice buffers follow the new network's channels.
    if (ok && getSampleRate() > 0.0)
        prepareNetworkAndVoices();

    return ok;
}

void HardcodedSynthesiser::prepareToPlay (double sampleRate, int blockSize)
{
    // The base prepares the voices (their buffers too) while it holds the audio.
    ModulatorSynth::prepareToPlay (sampleRate, blockSize);

    if (sampleRate == -1.0)
        return;

    {
        // The audio thread reads the chains' buffers.
        LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());

        if (!audioLock.mustStop())
            for (auto* c : extraChains)
                c->prepareToPlay (sampleRate, blockSize);
    }

    prepareNodeAndReport();
}

void HardcodedSynthesiser::prepareNetworkAndVoices()
{
    prepareNodeAndReport();

    // Voice buffers change size only while no voice renders: the audio is held through the
    // kill-state handler and the audio lock.
    KillStateHandler::ScopedPendingCall ticket (controllerOf (getModuleHost()));
    LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock, isAudioActive());

    if (audioLock.mustStop())
        return;

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSynthVoice (i))
            v->prepareToPlay (getSampleRate(), getLargestBlockSize());
}

void HardcodedSynthesiser::numSourceChannelsChanged()
{
    ModulatorSynth::numSourceChannelsChanged();
    connectionChanged();
}

void HardcodedSynthesiser::numDestinationChannelsChanged()
{
    ModulatorSynth::numDestinationChannelsChanged();
    connectionChanged();
}

void HardcodedSynthesiser::connectionChanged()
{
    checkHardcodedChannelCount();

    if (getSampleRate() > 0.0 && hasNode())
        prepareNetworkAndVoices();
}

void HardcodedSynthesiser::connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect)
{
    offerRuntimeTargets (modulationHost, callback, connect);
}

// Events and voices (audio thread) ---------------------------------------------------------------

void HardcodedSynthesiser::receiveEvent (const VezuEvent& e)
{
    ModulatorSynth::receiveEvent (e);

    for (auto* c : extraChains)
        c->handleVezuEvent (e);

    if (e.isNoteOn())
        return;

    ReadLock sl (HardcodedSwappableEffect::lock);

    // Read under the lock: an exchange never hands an event to a network being deleted.
    if (!mayUseNode (sl) || node == nullptr)
        return;

    auto copy = e;
    voiceStack.handleVezuEvent (*node, polyHandler, copy);
}

// State ------------------------------------------------------------------------------------------

juce::ValueTree HardcodedSynthesiser::exportAsValueTree() const
{
    auto v = ModulatorSynth::exportAsValueTree();

    // The base writes its first four attributes under their ids, here network parameter names,
    // which need not be valid property names: they go under their sanitised keys only.
    for (int i = 0; i < numModulatorSynthParameters; ++i)
        if (const auto id = getIdentifierForParameterIndex (i); id.isValid())
            v.removeProperty (id, nullptr);

    writeHardcodedData (v);
    return v;
}

void HardcodedSynthesiser::restoreFromValueTree (const juce::ValueTree& v)
{
    ModulatorSynth::restoreFromValueTree (v);
    restoreHardcodedData (v);

    // The matrix restores without telling its owner; the same network loads no second time.
    connectionChanged();
}

// Voice ------------------------------------------------------------------------------------------

HardcodedSynthesiser::Voice::Voice (HardcodedSynthesiser* owner) : NetworkVoice (owner), synth (*owner) {}

void HardcodedSynthesiser::Voice::prepareToPlay (double sampleRate, int blockSize)
{
    ModulatorSynthVoice::prepareToPlay (sampleRate, blockSize);

    const auto numChannels = juce::jmax (1, synth.getNumChannelsToRender());
    const auto numSamples = juce::jmax (voiceBuffer.getNumSamples(), (blockSize + 3) / 4 * 4);

    if (numChannels != voiceBuffer.getNumChannels() || numSamples != voiceBuffer.getNumSamples())
    {
        voiceBuffer.setSize (numChannels, numSamples, false, false, true);
        voiceBuffer.clear();
    }
}

void HardcodedSynthesiser::Voice::checkRelease()
{
    if (isBeingKilled() && std::abs (getKillLevel()) < 0.001f)
    {
        resetVoice();
        return;
    }

    // Without a network the voice follows the usual rules (it stays silent meanwhile).
    if (!synth.hasNodeForAudio())
        ModulatorSynthVoice::checkRelease();
}

void HardcodedSynthesiser::Voice::calculateBlock (int startSample, int numSamples)
{
    const int index = getVoiceIndex();

    {
        ReadLock sl (synth.HardcodedSwappableEffect::lock);

        // Being exchanged, or nothing to run: the voice buffer stays as the base left it.
        if (!synth.mayUseNode (sl) || !synth.canRenderNode())
            return;

        auto& node = *synth.node;
        const int numChannels = voiceBuffer.getNumChannels();

        if (numChannels != synth.getNumChannelsToRender())
            return;

        startInNetworkIfPending (node, synth.polyHandler);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::clear (voiceBuffer.getWritePointer (c, startSample), numSamples);

        voiceBuffer.setNotClear();

        for (auto* c : synth.extraChains)
            c->calculateVoiceValues (index, startSample, numSamples);

        float* channels[HardcodedSwappableEffect::maxChannels] = {};

        for (int c = 0; c < numChannels; ++c)
            channels[c] = voiceBuffer.getWritePointer (c, startSample);

        radedodade::PolyHandler::ScopedVoiceSetter svs (synth.polyHandler, index);
        radedodade::ProcessDataDyn d{ channels, nullptr, numSamples, 0, numChannels };
        synth.modulationHost.process (node, synth.modulationInfo, d, startSample);
    }

    applyGainAndVoiceEffects (startSample, numSamples);
}

} // namespace vezu
