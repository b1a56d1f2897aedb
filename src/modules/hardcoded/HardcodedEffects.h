// The two effects that run a compiled network: the master effect renders its chain's summed
// signal once per block, the polyphonic effect every voice of its synth with per-voice network
// state. Both feed the network up to 16 routed channels and two extra modulation chains, "Extra1"
// and "Extra2", for its modulated parameters.
//
// Threads: rendering, voice starts and events run on the audio thread and only try the module's
// network lock (a block that finds a writer passes unchanged); loading, preparing and routing
// changes run on the message or loading thread.
#pragma once

#include "processors/effects/EffectProcessor.h"
#include "modules/hardcoded/HardcodedSwappableEffect.h"

namespace vezu
{

class HardcodedMasterFX final : public MasterEffectProcessor, public HardcodedSwappableEffect
{
public:
    HardcodedMasterFX (MainController* mc, const juce::String& id);
    ~HardcodedMasterFX() override;

    /** The module tree's catalogue gives the type string with spaces, and stored trees carry
        it; the hardcoded effects' own description lists "HardcodedMasterFX", which is only the
        name. The catalogue's string holds. */
    static juce::Identifier getClassType() { return "Hardcoded Master FX"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "HardcodedMasterFX"; }
    juce::String getDescription() const override { return "A master effect wrapper around a compiled DSP network"; }

    float getAttribute (int index) const override { return getHardcodedAttribute (index); }
    juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
    getChainOutputQuery (int index) const override;

    Processor* getChildProcessor (int index) override;
    const Processor* getChildProcessor (int index) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;
    void connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect) override;

    void clearState() override;
    bool hasTail() const override;
    bool isSuspendableOnSilence() const override;
    bool isFadingOut() const override;
    void clearAudioState() noexcept override;

    /** Other channel counts than two have no fade: the state changes at once. */
    void setSoftBypass (bool shouldBeSoftBypassed, bool useFade) override;

    /** Two routed channels take the standard rendering with its soft bypass; other counts go
        through the network directly, following a bypass without a fade. */
    void renderMasterBlock (juce::AudioSampleBuffer& chainBuffer) override;
    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    bool setEffect (const juce::String& name, bool synchronously) override;
    const juce::OwnedArray<ModulatorChain::BufferedChain>* getModulationChainList() const override
    {
        return &getBufferedChains();
    }
    juce::Array<juce::Identifier>& getAttributeIdList() override { return parameterNames; }

    void numSourceChannelsChanged() override { connectionChanged(); }
    void numDestinationChannelsChanged() override { connectionChanged(); }
    void connectionChanged() override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    const HardcodedModulationHost& getModulationHost() const noexcept { return modulationHost; }

    /** The module's icon: a chip, in a 0 ... 1 box. */
    static juce::Path getIconPath();
    juce::Path getSpecialSymbol() const override { return getIconPath(); }

protected:
    void applyAttribute (int index, float value) override { setHardcodedAttribute (index, value); }

private:
    /** Audio thread, under the read lock. */
    void runNode (float** channels, int numChannelsToRender, int startSample, int numSamples);

    HardcodedModulationHost modulationHost;
    int silentBlocks = 0;
    bool suspendedHere = false;

    JUCE_DECLARE_NON_COPYABLE (HardcodedMasterFX)
};

class HardcodedPolyphonicFX final : public VoiceEffectProcessor,
                                    public HardcodedSwappableEffect,
                                    public RoutableProcessor,
                                    public diza::Types::VoiceResetter
{
public:
    HardcodedPolyphonicFX (MainController* mc, const juce::String& id, int numVoices);
    ~HardcodedPolyphonicFX() override;

    static juce::Identifier getClassType() { return "HardcodedPolyphonicFX"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Hardcoded Polyphonic FX"; }
    juce::String getDescription() const override { return "A polyphonic hardcoded FX."; }

    float getAttribute (int index) const override { return getHardcodedAttribute (index); }
    juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
    getChainOutputQuery (int index) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;
    void connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect) override;

    bool hasTail() const override;

    /** True without a network. */
    bool isSuspendableOnSilence() const override;

    // Audio thread ------------------------------------------------------------------------------

    /** Every event but note-ons goes to the network's recorded voices. */
    void receiveEvent (const VezuEvent& e) override;
    void startVoice (int voiceIndex, const VezuEvent& e) override;
    void resetVoice (int voiceIndex) override;

    /** The whole range at once through the network in the voice's scope; without a network (or
        with mismatched channels) the voice passes unchanged. */
    void renderVoice (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples) override;
    void applyEffect (int, juce::AudioSampleBuffer&, int, int) override {}

    // diza::Types::VoiceResetter: the network ends its voices.
    void onVoiceReset (bool allVoices, int voiceIndex) override;
    int getNumActiveVoices() const override { return voiceStack.getNumVoices(); }

    /** Voices wait for the network to end them only when it has a tail. */
    bool managesVoiceEnd() const override { return hasTail(); }

    // HardcodedSwappableEffect -----------------------------------------------------------------

    bool setEffect (const juce::String& name, bool synchronously) override;
    const juce::OwnedArray<ModulatorChain::BufferedChain>* getModulationChainList() const override
    {
        return &getBufferedChains();
    }
    juce::Array<juce::Identifier>& getAttributeIdList() override { return parameterNames; }

    /** The block of the poly handler's voice: skipped (true) while that voice is suspended on
        silence, else through the network; returns whether the voice still sounds. */
    bool processOpaqueNode (radedodade::ProcessDataDyn& d) override;

    void numSourceChannelsChanged() override { connectionChanged(); }
    void numDestinationChannelsChanged() override { connectionChanged(); }
    void connectionChanged() override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    const radedodade::VoiceDataStack& getVoiceStack() const noexcept { return voiceStack; }

protected:
    void applyAttribute (int index, float value) override { setHardcodedAttribute (index, value); }

private:
    radedodade::VoiceDataStack voiceStack;
    HardcodedModulationHost modulationHost;

    JUCE_DECLARE_NON_COPYABLE (HardcodedPolyphonicFX)
};

/** Creators for "Hardcoded Master FX", "HardcodedPolyphonicFX", "HardcodedSynth" and the two
    hardcoded modulators. */
void registerHardcodedModuleTypes();

} // namespace vezu
