// The script master effect ("ScriptFX"): processes its synth's effect-chain buffer through the
// DSP network it hosts or, without one, through its script's "processBlock" callback. The
// embedded project's amplifier stages are five of these, each restored with its network.
//
// Threads: renderMasterBlock and processEffectRange run on the audio thread and never wait (the
// network's lock is only tried there); preparation and the connection change run where the
// engine prepares or compiles, and re-prepare networks under their write lock.
#pragma once

#include "engine/processing/LockMissFader.h"
#include "processors/core/ModuleIcons.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/effects/ProcessorFilterStatistics.h"
#include "processors/state/ModuleStateTree.h"
#include "runtime/containers/VariantBuffer.h"
#include "processors/core/AttributeRangeSource.h"
#include "scripting/processor/JavascriptContentProcessor.h"
#include "scripting/processor/ScriptModuleAttributes.h"
#include "scripting/processor/ScriptNetworkModulation.h"

#include <array>
#include <atomic>

namespace vezu
{

class JavascriptMasterEffect final : public JavascriptContentProcessor,
                                     public ScriptModuleAttributes<JavascriptMasterEffect, MasterEffectProcessor>,
                                     public ProcessorWithCustomFilterStatistics,
                                     public FrontInterfaceSource,
                                     public AttributeRangeSource
{
public:
    enum Callback
    {
        onInit = 0,
        prepareToPlayCallback,
        processBlockCallback,
        onControl,
        numCallbacks
    };

    static constexpr int maxChannels = 16;

    JavascriptMasterEffect (MainController* mc, const juce::String& id);
    ~JavascriptMasterEffect() override;

    /** The range of the chosen parameter handler's parameter (a control or a network parameter). */
    std::optional<juce::Range<double>> getAttributeRange (int index) const override;

    static juce::Identifier getClassType() { return "ScriptFX"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Script FX"; }
    juce::String getDescription() const override { return "A scriptable audio effect."; }
    juce::Path getSpecialSymbol() const override { return ModuleIcons::script(); }

    Processor* getProcessorForFilterStatistics() override { return this; }

    // Network modulation ---------------------------------------------------------------------

    ModulatorChain::ExtraModulatorRuntimeTargetSource* getExtraModulatorSource() override { return &modulationHost; }

    /** The knob query of the active network's parameter at the index, or null. Message thread. */
    ModulationDisplayValue::QueryFunction::Ptr getChainOutputQuery (int parameterIndex) const override
    {
        return modulationHost.getChainOutputQuery (getActiveNetwork(), parameterIndex);
    }

    /** The main controller's sources, the parent synth's pitch chain's, then the network's
        modulation host. */
    void connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect) override;

    // Processing -------------------------------------------------------------------------------

    void prepareToPlay (double sampleRate, int blockSize) override;
    void setBypassed (bool shouldBeBypassed, juce::NotificationType n = juce::dontSendNotification) override;
    bool hasTail() const override;

    /** A rebuild of a network (its oversampling, say) waits for the message thread: a state
        restored on the host's thread leaves it there, and a start afresh waits for it. */
    bool hasPendingChange() const noexcept override { return hasPendingRebuild(); }
    bool isSuspendableOnSilence() const override;

    /** The network forgets what it heard (filter memories, delay lines, smoother states); one
        that another thread holds forgets it in the first block that gets it. */
    void clearAudioState() noexcept override;

    /** A fade to bypassed has ended, or the chain's tail ran out or its master effects were
        reset: the network starts afresh (at its next block when another thread holds it). */
    void clearState() override { clearAudioState(); }

    /** Audio thread: two connected channels take the standard rendering, any other number is
        processed here. */
    void renderMasterBlock (juce::AudioSampleBuffer& chainBuffer) override;
    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    void numSourceChannelsChanged() override { connectionChanged(); }
    void numDestinationChannelsChanged() override { connectionChanged(); }

    /** Collects the connected channels and gives every network their number. */
    void connectionChanged() override;

    int getNumConnectedChannels() const noexcept { return numConnected.load (std::memory_order_acquire); }

    // JavascriptProcessor ----------------------------------------------------------------------

    void registerApiClasses() override { registerNetworkModuleApi (*this); }

    /** Prepares again, so that a network the script made is ready for the next block. */
    void postCompileCallback() override;

    int getControlCallbackIndex() const override { return onControl; }

    bool isFrontInterface() const override { return false; }
    juce::ValueTree exportInterfaceState() const override;

    // State ------------------------------------------------------------------------------------

    /** The module's tree, "Content", the script state, then "RoutingMatrix" last. */
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    void runProcessBlockCallback (juce::AudioSampleBuffer& b, int startSample, int numSamples);
    void processNetwork (float** channels, int numChannels, int numSamples);

    ScriptNetworkModulation modulationHost;

    juce::ReferenceCountedArray<VariantBuffer> channelBuffers;
    juce::Array<juce::var> connectedChannels;
    juce::Array<int> channelIndexes;
    juce::var channelsValue;

    // What the audio thread reads of the connection: plain words, rewritten by the connection
    // change (the matrix is edited on the message thread while blocks run).
    std::array<std::atomic<int>, maxChannels> audioChannelIndexes{};
    std::atomic<int> numConnected{ 0 };

    // Blocks that find the network being rebuilt fade out from the last rendered one.
    LockMissFader networkMissFader;

    // Audio thread: the network and preparation count of the last block. A container re-prepared
    // between two blocks (an oversampling switch) cleared its nodes' state: that block fades out
    // and the next fades in, as after a missed lock. The host's own prepare asks to start afresh.
    const void* networkHeard = nullptr;
    int preparationsHeard = 0;
    std::atomic<bool> forgetPreparations{ true };

    JUCE_DECLARE_WEAK_REFERENCEABLE (JavascriptMasterEffect)
    JUCE_DECLARE_NON_COPYABLE (JavascriptMasterEffect)
};

} // namespace vezu
