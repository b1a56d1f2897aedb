// The polyphonic script effect ("PolyScriptFX"): a voice effect whose voices go through the
// polyphonic DSP network its script builds, one network voice per synth voice. The script only
// makes the interface and the network; a voice's start resets its network voice and sends the
// note-on, the synth's later events reach the network's voices, and a voice whose input stays
// silent is suspended while the network asks for it.
//
// Threads: events, voice starts and resets, rendering and the network's voice resets run on the
// audio thread and never wait (the network's lock is only tried there).
#pragma once

#include "processors/effects/EffectProcessor.h"
#include "radedodade/core/NetworkBlock.h"
#include "processors/core/AttributeRangeSource.h"
#include "processors/core/ModuleIcons.h"
#include "scripting/processor/JavascriptContentProcessor.h"
#include "scripting/processor/ScriptModuleAttributes.h"
#include "scripting/processor/ScriptNetworkModulation.h"

namespace vezu
{

class JavascriptPolyphonicEffect final
    : public JavascriptContentProcessor,
      public ScriptModuleAttributes<JavascriptPolyphonicEffect, VoiceEffectProcessor>,
      public AttributeRangeSource
{
public:
    enum Callback
    {
        onInit = 0,
        onControl,
        numCallbacks
    };

    JavascriptPolyphonicEffect (MainController* mc, const juce::String& id, int numVoices);
    ~JavascriptPolyphonicEffect() override;

    /** The range of the chosen parameter handler's parameter (a control or a network parameter). */
    std::optional<juce::Range<double>> getAttributeRange (int index) const override;

    static juce::Identifier getClassType() { return "PolyScriptFX"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Polyphonic Script FX"; }
    juce::String getDescription() const override { return "A polyphonic scriptable audio effect."; }
    juce::Path getSpecialSymbol() const override { return ModuleIcons::script(); }

    // Processing --------------------------------------------------------------------------------

    void prepareToPlay (double sampleRate, int blockSize) override;
    bool hasTail() const override;

    /** The network's "SuspendOnSilence"; true without a network. */
    bool isSuspendableOnSilence() const override;

    /** Every event but note-ons goes to the network's voices. */
    void receiveEvent (const VezuEvent& e) override;
    void startVoice (int voiceIndex, const VezuEvent& e) override;
    void resetVoice (int voiceIndex) override;

    /** Without a network the voice passes unchanged. */
    void renderVoice (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples) override;
    void applyEffect (int, juce::AudioSampleBuffer&, int, int) override {}

    // The network ends voices; the synth's voices are not touched.
    void onVoiceReset (bool allVoices, int voiceIndex);
    int getNumActiveVoices() const { return voiceStack.getNumVoices(); }

    /** What the network ends voices through; its polyphony answer is the network's tail. */
    diza::Types::VoiceResetter& getVoiceResetter() noexcept { return networkVoiceEnds; }

    // Network hosting ---------------------------------------------------------------------------

    bool isPolyphonic() const override { return true; }
    ModulatorChain::ExtraModulatorRuntimeTargetSource* getExtraModulatorSource() override { return &modulationHost; }

    ModulationDisplayValue::QueryFunction::Ptr getChainOutputQuery (int parameterIndex) const override
    {
        return modulationHost.getChainOutputQuery (getActiveNetwork(), parameterIndex);
    }

    void connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect) override;

    const radedodade::VoiceDataStack& getVoiceStack() const noexcept { return voiceStack; }

    // JavascriptProcessor -----------------------------------------------------------------------

    void registerApiClasses() override { registerNetworkModuleApi (*this); }
    void postCompileCallback() override;

    int getControlCallbackIndex() const override { return onControl; }

    // State -------------------------------------------------------------------------------------

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

private:
    /** The network ends the voices; they wait for it only while the effect has a tail. */
    struct NetworkVoiceEnds final : public diza::Types::VoiceResetter
    {
        explicit NetworkVoiceEnds (JavascriptPolyphonicEffect& e) noexcept : effect (e) {}

        void onVoiceReset (bool allVoices, int voiceIndex) override { effect.onVoiceReset (allVoices, voiceIndex); }
        int getNumActiveVoices() const override { return effect.getNumActiveVoices(); }
        bool managesVoiceEnd() const override { return effect.hasTail(); }

        JavascriptPolyphonicEffect& effect;
    };

    radedodade::VoiceDataStack voiceStack;
    ScriptNetworkModulation modulationHost;
    NetworkVoiceEnds networkVoiceEnds{ *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (JavascriptPolyphonicEffect)
    JUCE_DECLARE_NON_COPYABLE (JavascriptPolyphonicEffect)
};

} // namespace vezu
