// The three kinds of effects a synth's effect chain holds, and their common base.
//
// Master effects render the whole block of the synth through the channels their routing
// matrix selects, with a soft bypass that cross-fades against the dry signal and an optional
// suspension while the input stays silent. Monophonic effects process the summed signal in
// 64-sample chunks; voice effects process each voice. The effect chain (EffectProcessorChain)
// decides when each operation runs; concrete effects implement processEffectRange (master) or
// applyEffect (monophonic, voice) and hasTail.
//
// Names: the operations effects override take the effect frame's names. Those of the module
// base stay the module base's (getChainOutputQuery, exportAsValueTree, restoreFromValueTree),
// which the effect frame's description calls getModulationOutput, exportState and restoreState:
// every module overrides them, not only effects.
#pragma once

#include "processors/core/Processor.h"
#include "processors/modulators/ModulatorChain.h"
#include "processors/routing/RoutableProcessor.h"
#include "runtime/events/VezuEvent.h"
#include "runtime/events/VezuEventList.h"
#include "runtime/realtime/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <vector>

namespace vezu
{

class EffectProcessor : public Processor, public dummy::DummyProfiledProcessor
{
public:
    /** Magnitude below which a block counts as silent (about -90 dB). */
    static constexpr float silenceThreshold = 3.1622776e-5f;

    EffectProcessor (ModuleHost* mc, const juce::String& id, int numVoices);
    ~EffectProcessor() override;

    juce::Colour getColour() const override { return juce::Colour (0xff3a6666); }

    /** The effect's modulation chains, in the order their records were added. */
    Processor* getChildProcessor (int index) override { return getModulationChain (index); }
    const Processor* getChildProcessor (int index) const override { return getModulationChain (index); }
    int getNumChildProcessors() const override { return chainCollection.chains.size(); }
    int getNumInternalChains() const override { return chainCollection.chains.size(); }

    /** Stores the processing set-up (rate and block size), sets the silence limit (blocks in 500 ms) and the
     * send-container flag. */
    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Audio thread: the effect's tail ran out or its bypass fade ended: clear delay lines and
        the like. The effect frame's description names it clearState; the effect chain's, which
        calls it when the tail ends, voicesKilled; the network summary's, resetAfterBypassFade.
        The frame's name holds, as for the other operations effects override (renderBufferRange,
        isSuspendableOnSilence). */
    virtual void clearState() {}

    virtual bool hasTail() const = 0;

    /** Samples the output lags the input by (a look-ahead, say); the host compensates for the
        chain's sum. Message thread. */
    virtual int getLatencySamples() const { return 0; }

    /** Seconds the output goes on after the input stops (a reverb's decay). Message thread. */
    virtual double getTailLengthSeconds() const { return 0.0; }
    virtual bool isSuspendableOnSilence() const { return false; }
    virtual bool isCurrentlySuspended() const { return false; }

    /** Audio thread, once per range before the master effects render. The effect frame's
        description names it so, as every effect overrides it; the module tree's calls it
        renderWholeBuffer. */
    virtual void renderBufferRange (juce::AudioSampleBuffer& buffer, int startSample, int numSamples) = 0;

    /** Audio thread: hands the event to every modulation chain. */
    virtual void receiveEvent (const VezuEvent& e);

    /** Constructors add one record per modulated parameter, then call completeModulationChains
        once, after their attributes are registered; the index of a record addresses its chain. */
    void addModulationChain (const juce::String& chainId, int mode, int kind = ModulatorChain::BufferedChain::Ordinary);
    void completeModulationChains();
    bool areModulationChainsCompleted() const noexcept { return chainCollection.finalised; }

    ModulatorChain* getModulationChain (int index) const noexcept;
    ModulatorChain::BufferedChain* getBufferedChain (int index) const noexcept { return chainCollection.chains[index]; }
    int getNumModulationChains() const noexcept { return chainCollection.chains.size(); }
    const juce::OwnedArray<ModulatorChain::BufferedChain>& getBufferedChains() const noexcept
    {
        return chainCollection.chains;
    }

    /** Audio thread: master and monophonic effects compute every chain once per range as voice 0. */
    void calculateChainValues (int startSample, int numSamples) noexcept;

    int getSilenceLimit() const noexcept { return silenceLimit; }
    bool isTailActive() const noexcept { return tailActive; }
    bool isInSendContainer() const noexcept { return inSendContainer; }

    /** Audio thread: whether the range is silent, the one silence test of the engine. Channels go
        in pairs (an odd last one alone); per sample the larger magnitude of a pair counts. Samples
        before the first 16-byte-aligned one and after the last whole group of four are tested
        one by one against the threshold, the rest in groups of four whose sum must stay at or
        below it. NaN and infinity are never silent. */
    static bool isSilent (const juce::AudioSampleBuffer& b, int startSample, int numSamples) noexcept;

protected:
    /** Audio thread: voice start, stop and reset of every internal chain as voice 0, for the
        effects that render the summed signal. When a chain stops or resets the voice, and what
        the reset keeps, is the chain holder's (BufferedChain), as its own description and the
        effect chain's give it: a stop reaches chains with voice-start modulators or envelopes,
        a reset chains with envelopes and keeps the base value. The effect frame's description
        stops every chain with modulators and keeps the chain's first output instead. */
    void startChainsAsVoiceZero();
    void stopChainsAsVoiceZero();
    void resetChainsAsVoiceZero();

    bool tailActive = false;
    int silenceLimit = 86;
    bool inSendContainer = false;

private:
    /** The setup records the constructor adds; once finalised, the chains built from them in
        the same order (and no records). */
    struct ChainCollection
    {
        juce::Array<ModulatorChain::BufferedChain::Setup> setups;
        juce::OwnedArray<ModulatorChain::BufferedChain> chains;
        bool finalised = false;
    };

    ChainCollection chainCollection;
};

class MonophonicEffectProcessor : public EffectProcessor
{
public:
    static constexpr int chunkSize = 64;

    MonophonicEffectProcessor (ModuleHost* mc, const juce::String& id);

    /** Audio thread: the internal chains treat the summed signal as voice 0. Overrides call
        these first. */
    virtual void startMonophonicVoice (const VezuEvent&) { startChainsAsVoiceZero(); }
    virtual void stopMonophonicVoice() { stopChainsAsVoiceZero(); }
    virtual void resetMonophonicVoice() { resetChainsAsVoiceZero(); }

    /** Audio thread; at most chunkSize samples per call. */
    virtual void applyEffect (juce::AudioSampleBuffer& b, int startSample, int numSamples) = 0;

    /** Runs applyEffect in 64-sample chunks and stores the range's peaks. */
    void renderBufferRange (juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;
};

class MasterEffectProcessor : public EffectProcessor, public RoutableProcessor
{
public:
    enum SoftBypassState
    {
        Active = 0,
        Fading = 1,
        Bypassed = 2
    };

    MasterEffectProcessor (ModuleHost* mc, const juce::String& id);
    ~MasterEffectProcessor() override;

    /** One icon for every master effect; a type with its own overrides it. */
    juce::Path getSpecialSymbol() const override;

    /** Also sets the fade length (100 ms in whole blocks). */
    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Any thread: stores the flag, then soft-bypasses with a fade while the main controller
        allows soft-bypass ramps. */
    void setBypassed (bool shouldBeBypassed, juce::NotificationType n = juce::dontSendNotification) override;

    virtual bool isFadingOut() const;

    /** Re-applies the soft bypass from the module's own bypass flag. */
    virtual void updateSoftBypass();

    /** Any thread. */
    virtual void setSoftBypass (bool shouldBeSoftBypassed, bool useFade);

    int getSoftBypassState() const noexcept { return softBypassState.load(); }

    /** Audio thread: the internal chains treat the summed signal as voice 0. Overrides call
        these first. */
    virtual void startMonophonicVoice (const VezuEvent&) { startChainsAsVoiceZero(); }
    virtual void stopMonophonicVoice() { stopChainsAsVoiceZero(); }
    virtual void resetMonophonicVoice() { resetChainsAsVoiceZero(); }

    /** Audio thread (or prepare, or a host reset while no audio runs): forgets the audio heard
        so far (filter memories, delay lines, envelopes, convolution history and tails), so that
        silence in gives silence out from the next block. Settings stay. Allocation-free. */
    virtual void clearAudioState() noexcept {}

    /** The same for every master effect of the tree below the module (itself included). With
        finishBypassFades, a running bypass fade first lands on its end, as an effect in or out
        of the path is part of the state the audio starts from. */
    static void clearAudioStateBelow (Processor& root, bool finishBypassFades = false) noexcept;

    /** Any thread: a change made to the effect is still on its way to its audio (a response
        being rebuilt elsewhere). A start afresh waits for it. */
    virtual bool hasPendingChange() const noexcept { return false; }

    /** The same for any master effect of the tree below the module (itself included). */
    static bool hasPendingChangeBelow (const Processor& root) noexcept;

    /** Audio thread: renders the effect in place over a range of a one- or two-channel view.
        The effect frame's own description names it; the effect modules' summary in the module
        tree's gives applyEffect, the name the monophonic and voice bases keep. */
    virtual void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) = 0;

    /** Audio thread: the call the effect chain makes once per block with the synth's buffer. */
    virtual void renderMasterBlock (juce::AudioSampleBuffer& chainBuffer);

    /** Master effects only compute their modulation values for the range here. */
    void renderBufferRange (juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    bool isCurrentlySuspended() const override { return suspended.load (std::memory_order_relaxed); }
    bool isOutputSounding() const noexcept { return outputSounding; }
    int getFadeLength() const noexcept { return fadeLength; }
    float getBypassGain() const noexcept;

    /** Set by the effect chain when the effect is added and when the chain is prepared. */
    void setSharedBuffers (juce::AudioSampleBuffer* dry, VezuEventList* events) noexcept;
    juce::AudioSampleBuffer* getDryBuffer() const noexcept { return dryBuffer; }
    VezuEventList* getEventBuffer() const noexcept { return eventBuffer; }

    void numSourceChannelsChanged() override {}
    void numDestinationChannelsChanged() override {}

    /** The module tree, then the matrix as "RoutingMatrix" (last child). */
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    /** clearAudioState for an effect whose state the audio thread only tries to lock: clear
        tries the lock and clears, and answers false when another thread held it. The clear is
        then owed: the first block that gets the lock makes it through clearIfOwed. Skipped, the
        start afresh behind a preset switch's fade-in would glide from the old preset's values,
        louder than either preset. */
    template <class TryToClear> void clearNowOrOwe (TryToClear&& clear) noexcept
    {
        audioStateClearOwed.store (!clear(), std::memory_order_release);
    }

    /** Audio thread, holding the lock: makes a clear that was owed. */
    template <class Clear> void clearIfOwed (Clear&& clear) noexcept
    {
        if (audioStateClearOwed.load (std::memory_order_relaxed) &&
            audioStateClearOwed.exchange (false, std::memory_order_acq_rel))
            clear();
    }

private:
    void renderFading (juce::AudioSampleBuffer& view, int numSamples);
    void finishBypassFade() noexcept;
    void renderActive (juce::AudioSampleBuffer& view, int numSamples);
    /** Returns the larger of the peaks it measured (0 when it measured none). */
    float storePeaks (const juce::AudioSampleBuffer& view, int numSamples, bool hasRight, bool zero);
    void meterMatrix (const juce::AudioSampleBuffer& chainBuffer);

    mutable juce::SpinLock bypassLock;
    std::atomic<int> softBypassState{ Active };
    // Steps once per block; a reversed fade starts from the current value.
    LinearRamp<float> bypassGain;
    int fadeLength = 0;
    juce::AudioSampleBuffer* dryBuffer = nullptr;
    VezuEventList* eventBuffer = nullptr;
    // The audio thread's own; another thread asks for it to start again through silenceReset.
    int silentBlockCounter = 0;
    std::atomic<bool> suspended{ false }, silenceReset{ false };
    bool outputSounding = false;
    std::atomic<bool> audioStateClearOwed{ false };
};

class VoiceEffectProcessor : public EffectProcessor
{
public:
    static constexpr int chunkSize = 64;

    VoiceEffectProcessor (ModuleHost* mc, const juce::String& id, int numVoices);

    /** Once per range before the voices render: the chains' monophonic values. Overrides call it.
        The effect chain's own description names it so; the effects' summary, renderChainsForRange. */
    virtual void preRenderRange (int startSample, int numSamples);

    /** Audio thread; at most chunkSize samples per call. */
    virtual void applyEffect (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples) = 0;

    /** Audio thread: applyEffect in chunks, then the voice's silence tracking. */
    virtual void renderVoice (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples);

    virtual void startVoice (int voiceIndex, const VezuEvent& e);
    virtual void stopVoice (int /*voiceIndex*/) {}
    virtual void resetVoice (int voiceIndex);

    /** Rendered as mono (in the effect chain of a container synth), the effect processes the
        summed signal here as voice 0; otherwise it renders per voice and this does nothing. */
    void renderBufferRange (juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    bool isCurrentlySuspended() const override;

    void setRenderAsMono (bool b) noexcept { renderAsMono = b; }
    bool isRenderedAsMono() const noexcept { return renderAsMono; }

    bool isVoiceSuspended (int voiceIndex) const noexcept;

protected:
    /** The silence tracking of one voice, for effects that render their voices themselves. */
    struct VoiceState
    {
        int numSilentBlocks = 0;
        juce::uint8 suspended = 0;
        juce::uint8 active = 0;
    };

    std::vector<VoiceState> voiceStates;

    /** The voice's silence tracking; null for a voice out of range. */
    VoiceState* getVoiceState (int voiceIndex) noexcept
    {
        return juce::isPositiveAndBelow (voiceIndex, (int) voiceStates.size()) ? &voiceStates[(size_t) voiceIndex]
                                                                               : nullptr;
    }

    /** Audio thread, for effects that render their voices themselves: true when the voice stays
        suspended for this block (silent past the limit, and its input still is). A voice that
        has not been silent that long wakes up. */
    bool staysSuspended (VoiceState* state, const juce::AudioSampleBuffer& b, int startSample,
                         int numSamples) const noexcept;

private:
    // The effect chain's own description calls it the render-as-mono flag; the effects'
    // summary names it summedSignal.
    bool renderAsMono = false;
};

} // namespace vezu
