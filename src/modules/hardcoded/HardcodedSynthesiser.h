// A sound generator whose voices a compiled network renders: one sound takes every note, the
// network starts a voice in its first block and ends it through the voice resetter, and the two
// extra chains, "Extra1" and "Extra2", are the network's modulation slots 0 and 1. Gain
// modulation and voice effects follow the network.
//
// Threads: events, voice starts, rendering and the network's voice resets run on the audio thread
// and only try the module's network lock; loading, preparing and routing changes run on the
// message or loading thread, and whatever resizes the voice buffers holds the audio first.
#pragma once

#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthVoice.h"
#include "modules/hardcoded/HardcodedEffects.h"

namespace vezu
{

class HardcodedSynthesiser final : public ModulatorSynth,
                                   public HardcodedSwappableEffect,
                                   public diza::Types::VoiceResetter
{
public:
    enum ExtraChains
    {
        Extra1ChainIndex = ModulatorSynth::numInternalChains,
        Extra2ChainIndex,
        numChainsWithExtras
    };

    class Voice;
    class Sound;

    HardcodedSynthesiser (MainController* mc, const juce::String& id, int numVoices);
    ~HardcodedSynthesiser() override;

    static juce::Identifier getClassType() { return "HardcodedSynth"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Hardcoded Synthesiser"; }
    juce::String getDescription() const override
    {
        return "A polyphonic synthesiser that uses a compiled network as sound generator.";
    }

    // Children: the synth's four chains, then "Extra1" and "Extra2" -----------------------------

    Processor* getChildProcessor (int index) override;
    const Processor* getChildProcessor (int index) const override;
    int getNumChildProcessors() const override { return numChainsWithExtras; }
    int getNumInternalChains() const override { return numChainsWithExtras; }

    ModulatorChain::BufferedChain* getExtraChain (int index) const noexcept { return extraChains[index]; }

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
    void prepareVoiceStart (int voiceIndex, const VezuEvent& e) override;
    void preVoiceRendering (int startSample, int numSamples) override;
    void postVoiceRendering (int startSample, int numSamples) override;

    /** The voices the network plays. */
    int getNumActiveVoices() const override { return voiceStack.getNumVoices(); }

    /** Audio thread: the network ends one voice or all of them. Asked while the voices render,
        the resets wait until every voice of the sub-block has rendered. */
    void onVoiceReset (bool allVoices, int voiceIndex) override;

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

    const radedodade::VoiceDataStack& getVoiceStack() const noexcept { return voiceStack; }

    // State -------------------------------------------------------------------------------------

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override { setHardcodedAttribute (index, value); }

private:
    friend class Voice;

    void prepareNetworkAndVoices();
    void resetNetworkVoices (bool allVoices, int voiceIndex);

    HardcodedModulationHost modulationHost;
    juce::OwnedArray<ModulatorChain::BufferedChain> extraChains;
    radedodade::VoiceDataStack voiceStack;

    diza::Types::DeferredVoiceResets deferredResets;

    JUCE_DECLARE_NON_COPYABLE (HardcodedSynthesiser)
};

/** One network voice: started in the network on its first block, then rendered by it. */
class HardcodedSynthesiser::Voice final : public ModulatorSynthVoice
{
public:
    explicit Voice (HardcodedSynthesiser* owner);

    void calculateBlock (int startSample, int numSamples) override;

    /** The voice buffer takes the network's channel count. Only with the audio held. */
    void prepareToPlay (double sampleRate, int blockSize) override;
    void stopNote (float velocity, bool allowTailOff) override;

    /** Also leaves the network's voice list and the extra chains. */
    void resetVoice() override;

    /** With a network loaded the voice plays until the network ends it or it is killed. */
    void checkRelease() override;

    void setPendingStart() noexcept { pendingStart = true; }
    bool isPendingStart() const noexcept { return pendingStart; }

private:
    HardcodedSynthesiser& synth;
    bool pendingStart = false;
};

/** Every note, channel and velocity. */
class HardcodedSynthesiser::Sound final : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

} // namespace vezu
