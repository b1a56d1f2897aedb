#include "modules/hardcoded/HardcodedSynthesiser.h"

#include "control/LockHelpers.h"
#include "engine/KillStateHandler.h"
#include "control/ModuleHost.h"

namespace vezu
{

namespace
{
using ReadLock = SimpleReadWriteLock::ScopedTryReadLock;

/** Whether the audio thread may use the node: it holds the read lock, or is the writer. */
bool hardcodedSynthesiserCanRead (const ReadLock& sl, const SimpleReadWriteLock& lock) noexcept
{
    return sl.holdsLock() || lock.writeAccessIsLockedByCurrentThread() || !lock.isEnabled();
}
} // namespace

HardcodedSynthesiser::HardcodedSynthesiser (MainController* mc, const juce::String& id, int numVoices)
    : ModulatorSynth (hostOf (mc), id, numVoices), HardcodedSwappableEffect (mc, true)
{
    using Holder = ModulatorChain::BufferedChain;

    for (int i = 1; i <= 2; ++i)
    {
        auto* c = extraChains.add (
            new Holder (Holder::Setup{ this, "Extra" + juce::String (i), Holder::Ordinary, Modulation::CombinedMode }));
        c->getChain()->setColour (juce::Colour (0xff888888));
    }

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
    voiceStack.numVoices = 0;
}

// Children ---------------------------------------------------------------------------------------

Processor* HardcodedSynthesiser::getChildProcessor (int index)
{
    if (index >= Extra1ChainIndex)
        return index < numChainsWithExtras ? extraChains[index - Extra1ChainIndex]->getChain() : nullptr;

    return ModulatorSynth::getChildProcessor (index);
}

const Processor* HardcodedSynthesiser::getChildProcessor (int index) const
{
    if (index >= Extra1ChainIndex)
        return index < numChainsWithExtras ? extraChains[index - Extra1ChainIndex]->getChain() : nullptr;

    return ModulatorSynth::getChildProcessor (index);
}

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
    if (!hardcodedSynthesiserCanRead (sl, HardcodedSwappableEffect::lock) || node == nullptr)
        return;

    auto copy = e;
    voiceStack.handleVezuEvent (*node, polyHandler, copy);
}

void HardcodedSynthesiser::prepareVoiceStart (int voiceIndex, const VezuEvent& e)
{
    ModulatorSynth::prepareVoiceStart (voiceIndex, e);

    for (auto* c : extraChains)
        c->startVoice (voiceIndex);

    if (hasNodeForAudio())
        if (auto* v = dynamic_cast<Voice*> (getSynthVoice (voiceIndex)))
            v->setPendingStart();
}

void HardcodedSynthesiser::preVoiceRendering (int startSample, int numSamples)
{
    ModulatorSynth::preVoiceRendering (startSample, numSamples);

    for (auto* c : extraChains)
        c->calculateMonophonicValues (startSample, numSamples);

    deferredResets.beginRender();
}

void HardcodedSynthesiser::postVoiceRendering (int, int)
{
    deferredResets.endRender ([this] (bool allVoices, int voiceIndex) { resetNetworkVoices (allVoices, voiceIndex); });
}

void HardcodedSynthesiser::onVoiceReset (bool allVoices, int voiceIndex)
{
    deferredResets.request (allVoices, voiceIndex, [this] (bool all, int index) { resetNetworkVoices (all, index); });
}

void HardcodedSynthesiser::resetNetworkVoices (bool allVoices, int voiceIndex)
{
    if (allVoices)
    {
        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* v = getSynthVoice (i); v != nullptr && v->isActive())
                v->resetVoice();

        voiceStack.numVoices = 0;
        return;
    }

    if (auto* v = getSynthVoice (voiceIndex); v != nullptr && v->isActive())
        v->resetVoice();
    else
        voiceStack.removeVoice (voiceIndex);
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

HardcodedSynthesiser::Voice::Voice (HardcodedSynthesiser* owner) : ModulatorSynthVoice (owner), synth (*owner) {}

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

void HardcodedSynthesiser::Voice::stopNote (float velocity, bool allowTailOff)
{
    for (auto* c : synth.extraChains)
        c->stopVoice (getVoiceIndex());

    ModulatorSynthVoice::stopNote (velocity, allowTailOff);
}

void HardcodedSynthesiser::Voice::resetVoice()
{
    ModulatorSynthVoice::resetVoice();

    for (auto* c : synth.extraChains)
        c->resetVoice (getVoiceIndex());

    pendingStart = false;
    synth.voiceStack.removeVoice (getVoiceIndex());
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
        if (!hardcodedSynthesiserCanRead (sl, synth.HardcodedSwappableEffect::lock) || !synth.canRenderNode())
            return;

        auto& node = *synth.node;
        const int numChannels = voiceBuffer.getNumChannels();

        if (numChannels != synth.getNumChannelsToRender())
            return;

        if (pendingStart)
        {
            pendingStart = false;
            auto noteOn = getCurrentEvent();
            synth.voiceStack.startVoice (node, synth.polyHandler, index, noteOn);
        }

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

    const auto* gainValues = synth.getVoiceGainValues();
    const auto gainConstant = synth.getConstantGainModValue();

    for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
    {
        auto* d = voiceBuffer.getWritePointer (c, startSample);

        if (gainValues != nullptr)
            juce::FloatVectorOperations::multiply (d, gainValues + startSample, numSamples);
        else if (gainConstant != 1.0f)
            juce::FloatVectorOperations::multiply (d, gainConstant, numSamples);
    }

    if (!synth.isInternalChainDisabled (EffectChainIndex))
        if (auto* fx = synth.getEffectChain())
            fx->renderVoice (index, voiceBuffer, startSample, numSamples);
}

} // namespace vezu
