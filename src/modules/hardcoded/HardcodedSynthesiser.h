// A sound generator whose voices a compiled network renders: one sound takes every note, the
// network starts a voice in its first block and ends it through the voice resetter, and the two
// extra chains, "Extra1" and "Extra2", are the network's modulation slots 0 and 1. Gain
// modulation and voice effects follow the network.
//
// Threads: events, voice starts, rendering and the network's voice resets run on the audio thread
// and only try the module's network lock; loading, preparing and routing changes run on the
// message or loading thread, and whatever resizes the voice buffers holds the audio first.
#pragma once

#include "modules/hardcoded/HardcodedEffects.h"
#include "modules/synths/NetworkSynth.h"

namespace vezu
{

class HardcodedSynthesiser final : public NetworkSynth, public HardcodedSwappableEffect
{
public:
    class Voice;

    HardcodedSynthesiser (MainController* mc, const juce::String& id, int numVoices);
    ~HardcodedSynthesiser() override;

    static juce::Identifier getClassType() { return "HardcodedSynth"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Hardcoded Synthesiser"; }
    juce::String getDescription() const override
    {
        return "A polyphonic synthesiser that uses a compiled network as sound generator.";
    }

    // Attributes: the network's parameters --------------------------------------------------------

    float getAttribute (int index) const override { return getHardcodedAttribute (index); }
    ModulationDisplayValue::QueryFunction::Ptr getChainOutputQuery (int parameterIndex) const override;

    // Processing --------------------------------------------------------------------------------

    void prepareToPlay (double sampleRate, int blockSize) override;
    void connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect) override;

    void numSourceChannelsChanged() override;
    void numDestinationChannelsChanged() override;

    /** Re-collects the channels, re-prepares the network and resizes the voice buffers, the last
        with the audio held. Message or loading thread. */
    void connectionChanged() override;

    /** The network ends its voices: none needs a gain envelope to start. */
    bool needsGainEnvelope() const override { return false; }

    /** Note-ons go no further (the voice's first block starts it in the network); other events
        reach the network's recorded voices. */
    void receiveEvent (const VezuEvent& e) override;

    // HardcodedSwappableEffect -----------------------------------------------------------------

    bool setEffect (const juce::String& name, bool synchronously) override;
    const juce::OwnedArray<ModulatorChain::BufferedChain>* getModulationChainList() const override
    {
        return &extraChains;
    }

    /** Chain indexes count the gain and pitch chains first: slot 0 is chain 2, "Extra1". */
    int getModulationChainIndex (int slot) const override { return slot + 2; }
    ModulatorChain* getModulationChainAt (int chainIndex) const override;
    juce::Array<juce::Identifier>& getAttributeIdList() override { return parameterNames; }

    // State -------------------------------------------------------------------------------------

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override { setHardcodedAttribute (index, value); }
    bool hasNetworkForAudio() const noexcept override { return hasNodeForAudio(); }

    /** Whatever the voice list still holds goes too. */
    void networkEndedAllVoices() noexcept override { voiceStack.clear(); }

private:
    friend class Voice;

    void prepareNetworkAndVoices();

    HardcodedModulationHost modulationHost;

    JUCE_DECLARE_NON_COPYABLE (HardcodedSynthesiser)
};

/** One network voice: started in the network on its first block, then rendered by it. */
class HardcodedSynthesiser::Voice final : public NetworkSynth::NetworkVoice
{
public:
    explicit Voice (HardcodedSynthesiser* owner);

    void calculateBlock (int startSample, int numSamples) override;

    /** The voice buffer takes the network's channel count. Only with the audio held. */
    void prepareToPlay (double sampleRate, int blockSize) override;

    /** With a network loaded the voice plays until the network ends it or it is killed. */
    void checkRelease() override;

private:
    HardcodedSynthesiser& synth;
};

} // namespace vezu
