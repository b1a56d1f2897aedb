/*
 * Keeps the extra chains and the network's voice list in step with the synth's voices through a
 * note's life. A voice start reaches the extra chains at once but only marks the voice as pending
 * for the network. Resets requested by the network pass through a queue that is opened before the
 * voices render and emptied after them. A voice's own reset takes it out of the list and clears
 * its pending start.
 */
#include "modules/synths/NetworkSynth.h"

#include "processors/effects/EffectProcessorChain.h"

namespace vezu
{

Processor* NetworkSynth::getChildProcessor (int index)
{
    // An extra index needs addExtraChains to have run. With four chains of the synth's own, 4
    // gives Extra1, 5 gives Extra2 and 6 gives null.
    if (index >= Extra1ChainIndex)
        return index < numChainsWithExtras ? extraChains[index - Extra1ChainIndex]->getChain() : nullptr;

    return ModulatorSynth::getChildProcessor (index);
}

const Processor* NetworkSynth::getChildProcessor (int index) const
{
    if (index >= Extra1ChainIndex)
        return index < numChainsWithExtras ? extraChains[index - Extra1ChainIndex]->getChain() : nullptr;

    return ModulatorSynth::getChildProcessor (index);
}

void NetworkSynth::addExtraChains()
{
    using Holder = ModulatorChain::BufferedChain;

    for (int i = 1; i <= 2; ++i)
    {
        auto* c = extraChains.add (
            new Holder (Holder::Setup{ this, "Extra" + juce::String (i), Holder::Ordinary, Modulation::CombinedMode }));
        c->getChain()->setColour (juce::Colour (0xff888888));
    }
}

void NetworkSynth::prepareVoiceStart (int voiceIndex, const VezuEvent& e)
{
    ModulatorSynth::prepareVoiceStart (voiceIndex, e);

    for (auto* c : extraChains)
        c->startVoice (voiceIndex);

    // Without a network the flag stays untouched, and a voice of another class is passed over.
    if (hasNetworkForAudio())
        if (auto* v = dynamic_cast<NetworkVoice*> (getSynthVoice (voiceIndex)))
            v->setPendingStart();
}

void NetworkSynth::preVoiceRendering (int startSample, int numSamples)
{
    ModulatorSynth::preVoiceRendering (startSample, numSamples);

    for (auto* c : extraChains)
        c->calculateMonophonicValues (startSample, numSamples);

    deferredResets.beginRender();
}

void NetworkSynth::postVoiceRendering (int, int)
{
    deferredResets.endRender ([this] (bool allVoices, int voiceIndex) { resetNetworkVoices (allVoices, voiceIndex); });
}

void NetworkSynth::onVoiceReset (bool allVoices, int voiceIndex)
{
    deferredResets.request (allVoices, voiceIndex, [this] (bool all, int index) { resetNetworkVoices (all, index); });
}

void NetworkSynth::resetNetworkVoices (bool allVoices, int voiceIndex)
{
    if (allVoices)
    {
        // Each voice's reset removes its own entry from the voice list, and the hook below runs
        // once they are all done.
        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* v = getSynthVoice (i); v != nullptr && v->isActive())
                v->resetVoice();

        networkEndedAllVoices();
        return;
    }

    // An active voice leaves the list through its reset. For one that has already ended no reset
    // runs, so its entry is removed directly.
    if (auto* v = getSynthVoice (voiceIndex); v != nullptr && v->isActive())
        v->resetVoice();
    else
        voiceStack.removeVoice (voiceIndex);
}

// Voice ------------------------------------------------------------------------------------------

void NetworkSynth::NetworkVoice::stopNote (float velocity, bool allowTailOff)
{
    // The extra chains are stopped first, so if the base class ends the voice at once, their reset
    // still comes after their stop.
    for (auto* c : networkSynth.extraChains)
        c->stopVoice (getVoiceIndex());

    ModulatorSynthVoice::stopNote (velocity, allowTailOff);
}

void NetworkSynth::NetworkVoice::resetVoice()
{
    ModulatorSynthVoice::resetVoice();

    for (auto* c : networkSynth.extraChains)
        c->resetVoice (getVoiceIndex());

    // A voice reset before its first block must not start in the network later, so the waiting
    // start is dropped.
    pendingStart = false;
    networkSynth.voiceStack.removeVoice (getVoiceIndex());
}

void NetworkSynth::NetworkVoice::applyGainAndVoiceEffects (int startSample, int numSamples)
{
    const auto* gainValues = networkSynth.getVoiceGainValues();
    const auto gainConstant = networkSynth.getConstantGainModValue();

    for (int c = 0; c < voiceBuffer.getNumChannels(); ++c)
    {
        auto* d = voiceBuffer.getWritePointer (c, startSample);

        // The gain values are indexed from the start of the whole block, as the voice buffer is: a
        // sub-block at sample 64 begins with gainValues[64]. If there are none, the constant
        // applies, and a constant of exactly 1 needs no multiplication.
        if (gainValues != nullptr)
            juce::FloatVectorOperations::multiply (d, gainValues + startSample, numSamples);
        else if (gainConstant != 1.0f)
            juce::FloatVectorOperations::multiply (d, gainConstant, numSamples);
    }

    if (!networkSynth.isInternalChainDisabled (EffectChainIndex))
        if (auto* fx = networkSynth.getEffectChain())
            fx->renderVoice (getVoiceIndex(), voiceBuffer, startSample, numSamples);
}

} // namespace vezu
