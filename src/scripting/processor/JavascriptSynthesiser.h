// The script synthesiser ("ScriptSynth"): a sound generator whose voices are rendered by the
// polyphonic DSP network its script builds, one network voice per synth voice. The script only
// makes the interface and the network; note-ons reach the network in the voice's first block,
// the synth's later events through the voice list, and two extra modulation chains ("Extra1",
// "Extra2") drive network parameters. Gain modulation and voice effects follow the network.
//
// Threads: events, voice starts, rendering and the network's voice resets run on the audio thread
// and never wait for the network (its lock is only tried there); preparation and compilation run
// where the module tree prepares its modules.
#pragma once

#include "modules/synths/NetworkSynth.h"
#include "processors/core/ModuleIcons.h"
#include "scripting/processor/JavascriptContentProcessor.h"
#include "scripting/processor/ScriptModuleAttributes.h"
#include "scripting/processor/ScriptNetworkModulation.h"

namespace vezu
{

class JavascriptSynthesiser final
    : public JavascriptContentProcessor,
      public ScriptModuleAttributes<JavascriptSynthesiser, NetworkSynth, ModulatorSynth::numModulatorSynthParameters>
{
public:
    enum Callback
    {
        onInit = 0,
        onControl,
        numCallbacks
    };

    class Voice;

    JavascriptSynthesiser (MainController* mc, const juce::String& id, int numVoices);
    ~JavascriptSynthesiser() override;

    /** The synth's own attributes' ranges, then those of the chosen parameter handler's
        parameters (controls or network parameters). */
    std::optional<juce::Range<double>> getAttributeRange (int index) const override;

    static juce::Identifier getClassType() { return "ScriptSynth"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Radedodade Synthesiser"; }
    juce::String getDescription() const override { return "A polyphonic scriptable synthesiser."; }
    juce::Path getSpecialSymbol() const override { return ModuleIcons::script(); }

    // Processing --------------------------------------------------------------------------------

    void prepareToPlay (double sampleRate, int blockSize) override;
    void numSourceChannelsChanged() override;

    /** Note-ons go no further (the voice's first block starts it in the network); other events
        reach the network's voices. */
    void receiveEvent (const VezuEvent& e) override;

    // Network hosting ---------------------------------------------------------------------------

    /** The network holder's query and the voice resetter's: the voices wait for the network. */
    bool isPolyphonic() const override { return true; }
    ModulatorChain::ExtraModulatorRuntimeTargetSource* getExtraModulatorSource() override { return &modulationHost; }

    ModulationDisplayValue::QueryFunction::Ptr getChainOutputQuery (int parameterIndex) const override
    {
        return modulationHost.getChainOutputQuery (getActiveNetwork(), parameterIndex);
    }

    void connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect) override;

    // JavascriptProcessor -----------------------------------------------------------------------

    void registerApiClasses() override { registerNetworkModuleApi (*this); }
    void postCompileCallback() override;

    int getControlCallbackIndex() const override { return onControl; }

    // State -------------------------------------------------------------------------------------

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    bool hasNetworkForAudio() const noexcept override { return getActiveNetworkForAudio() != nullptr; }

private:
    friend class Voice;

    ScriptNetworkModulation modulationHost;

    JUCE_DECLARE_WEAK_REFERENCEABLE (JavascriptSynthesiser)
    JUCE_DECLARE_NON_COPYABLE (JavascriptSynthesiser)
};

/** One network voice: started in the network on its first block, then rendered by it. */
class JavascriptSynthesiser::Voice final : public NetworkSynth::NetworkVoice
{
public:
    explicit Voice (JavascriptSynthesiser* owner);

    void calculateBlock (int startSample, int numSamples) override;

    /** The voice buffer takes the synth's channel count. */
    void prepareToPlay (double sampleRate, int blockSize) override;

private:
    JavascriptSynthesiser& synth;
};

} // namespace vezu
