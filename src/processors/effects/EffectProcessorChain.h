// The effect chain of a synth ("FX"): voice, monophonic and master effects in their own lists,
// the order they render in, the effect tail that keeps master effects alive after the voices
// stop, and the output peaks of the chain.
//
// Threads: add, remove and clear run on the message thread or the sample-loading thread and
// take the iterator lock and the audio lock; moving and custom orders take the audio lock.
// Everything named render, receive, start, stop or reset runs on the audio thread.
#pragma once

#include "processors/chains/ChainModule.h"
#include "processors/effects/EffectProcessor.h"

#include <memory>

namespace vezu
{

class EffectProcessorChain : public ChainModule<Processor, ChainTypeRecords::effectChain>
{
public:
    /** A fallback for the tail before the chain is prepared. */
    static constexpr int defaultTailLength = 22050;

    EffectProcessorChain (Processor* parentSynth, const juce::String& id, int numVoices);
    ~EffectProcessorChain() override;

    juce::Colour getColour() const override { return juce::Colour (0xff3a6666); }

    float getAttribute (int) const override { return 1.0f; }

    /** The synth that owns the chain. */
    Processor* getOwnerProcessor() const noexcept { return parentProcessor; }

    /** Grows the shared buffer, sets the tail length (120 ms) and prepares every effect. */
    void prepareToPlay (double sampleRate, int blockSize) override;

    // Audio thread ------------------------------------------------------------------------------

    void renderVoiceRange (juce::AudioSampleBuffer& buffer, int startSample, int numSamples);
    void renderMasterEffects (juce::AudioSampleBuffer& buffer);
    void receiveEvent (const VezuEvent& e);
    void renderVoice (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples);
    // The chain's own description names it preVoiceRendering; the sound generators' summary calls it preRenderCallback.
    void preVoiceRendering (int startSample, int numSamples);
    void startVoice (int voiceIndex, const VezuEvent& e);
    void stopVoice (int voiceIndex);
    void resetVoice (int voiceIndex);

    // Tails -------------------------------------------------------------------------------------

    void updateSoftBypassStates();
    void tailEnded();

    /** When a synth kills its voices or is bypassed: fades the master effects out while the
        tail runs, when at least one of them has a tail. */
    void startTail();

    /** With the voices killed (the audio suspended): every master effect drops what it still
        holds (`clearState`) and no tail plays on. */
    void resetMasterEffects();

    // The chain's own description names it hasActiveVoiceTails; the sound generators' summary calls it
    // hasTailingVoiceEffects.
    bool hasActiveVoiceTails() const;
    bool isTailing() const noexcept { return tailCounter > 0; }
    juce::int64 getTailCounter() const noexcept { return tailCounter; }
    int getTailLength() const noexcept { return tailLength; }

    // Custom orders (scripting layer, under the audio lock) -------------------------------------

    /** Renders the master effects in this order, each once; those it leaves out are bypassed,
        the others not. Any thread but the audio thread. */
    void setCustomMasterOrder (const juce::Array<MasterEffectProcessor*>& order);

    /** Back to the chain's own order; bypass states stay as they are. */
    void clearCustomMasterOrder();
    bool hasCustomMasterOrder() const noexcept { return customMasterOrderActive; }

    /** The same for the voice effects. */
    void setCustomVoiceOrder (const juce::Array<VoiceEffectProcessor*>& order);
    void clearCustomVoiceOrder();
    bool hasCustomVoiceOrder() const noexcept { return customVoiceOrderActive; }

    /** Sets a custom order by position: effects 0 to first - 1, then the effects at the positions
        the order array names (positions outside the list skipped), then, only when first and
        last differ, the effects from max (first, last) on. An effect named twice renders once,
        at its first place. A non-array order clears the custom order. Any thread but the audio
        thread. The script glue's description names these two so; the script objects' summary
        calls the master one setCustomEffectOrder. */
    void setCustomVoiceEffectOrder (int first, int last, const juce::var& order);
    void setCustomMasterEffectOrder (int first, int last, const juce::var& order);

    /** A stored order: "polyFX" picks the voice effects (else the master effects), "min" and
        "max" the range of positions that the order array rearranges. */
    void applyDragContainerOrder (const juce::ValueTree& orderData, const juce::var& order);

    /** The master effects in the order they render (under the audio lock, or on the audio thread). */
    const juce::Array<MasterEffectProcessor*>& getRenderedMasterEffects() const noexcept
    {
        return customMasterOrderActive ? handler.customMasterOrder : handler.masterEffects;
    }

    /** The voice effects in the order they render (under the audio lock, or on the audio thread). */
    const juce::Array<VoiceEffectProcessor*>& getRenderedVoiceEffects() const noexcept
    {
        return customVoiceOrderActive ? handler.customVoiceOrder : handler.voiceEffects;
    }

    const juce::Array<VoiceEffectProcessor*>& getVoiceEffects() const noexcept { return handler.voiceEffects; }

    void setForceMonoMode (bool b) noexcept { forceMono = b; }
    bool isForcedMono() const noexcept { return forceMono; }

    juce::AudioSampleBuffer& getSharedBuffer() noexcept { return sharedBuffer; }

    const juce::Array<MasterEffectProcessor*>& getMasterEffects() const noexcept { return handler.masterEffects; }
    const juce::Array<EffectProcessor*>& getAllEffects() const noexcept { return handler.allEffects; }

    class EffectChainHandler : public Chain::Handler
    {
    public:
        explicit EffectChainHandler (EffectProcessorChain& c) : chain (c) {}
        ~EffectChainHandler() override;

        void add (Processor* newProcessor, Processor* siblingToInsertBefore) override;
        void remove (Processor* processorToBeRemoved, bool deleteProcessor = true) override;
        Processor* getProcessor (int processorIndex) override;
        const Processor* getProcessor (int processorIndex) const override;
        void moveProcessor (Processor* p, int delta) override;
        int getNumProcessors() const override { return allEffects.size(); }
        void clear() override;

    private:
        friend class EffectProcessorChain;

        EffectProcessorChain& chain;

        // The three kind lists own their effects; the others only point.
        juce::Array<VoiceEffectProcessor*> voiceEffects;
        juce::Array<MonophonicEffectProcessor*> monoEffects;
        juce::Array<MasterEffectProcessor*> masterEffects;
        juce::Array<EffectProcessor*> allEffects;
        juce::Array<MasterEffectProcessor*> customMasterOrder;
        juce::Array<VoiceEffectProcessor*> customVoiceOrder;
    };

protected:
    void applyAttribute (int, float) override {}

private:
    /** Swaps the list in under the audio lock; false when the lock was refused. */
    template <typename T> bool installOrder (juce::Array<T*>& custom, bool& active, juce::Array<T*> newOrder);

    Processor* const parentProcessor;
    bool forceMono = false;
    juce::int64 tailCounter = -1;
    int tailLength = defaultTailLength;
    juce::AudioSampleBuffer sharedBuffer{ 2, 0 };
    EffectChainHandler handler{ *this };
    bool customMasterOrderActive = false;
    bool customVoiceOrderActive = false;

    JUCE_DECLARE_NON_COPYABLE (EffectProcessorChain)
};

} // namespace vezu
