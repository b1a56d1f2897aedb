// The base of every sound generator of the module tree: a synthesiser with four internal
// chains (MIDI processors, gain and pitch modulation, effects), gain, balance, voice limit and
// kill-fade attributes, four synth timers, the event preparation every synth runs before it
// renders and its part of the module state tree.
//
// Threads: rendering, event handling and timer checks run on the audio thread; attribute
// setters may come from any thread (the values the audio thread reads are atomics); prepare
// and voice resets take the audio lock.
#pragma once

#include "processors/core/AttributeRangeSource.h"
#include "processors/core/Processor.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/midi/MidiProcessorChain.h"
#include "processors/modulators/ModulatorChain.h"
#include "processors/routing/RoutableProcessor.h"
#include "processors/synth/ModulatorSynthSound.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <memory>

namespace vezu
{

class ModulatorSynthVoice;
class ModulatorSynthGroup;

class ModulatorSynth : public juce::Synthesiser,
                       public Processor,
                       public RoutableProcessor,
                       public dummy::DummyProfiledProcessor,
                       public AttributeRangeSource
{
public:
    enum SpecialParameters
    {
        Gain = 0,
        Balance,
        VoiceLimit,
        KillFadeTime,
        numModulatorSynthParameters
    };

    enum InternalChains
    {
        MidiChainIndex = 0,
        GainChainIndex,
        PitchChainIndex,
        EffectChainIndex,
        numInternalChains
    };

    static constexpr int numTimers = 4;
    static constexpr int maxListSize = 256;
    static constexpr int clockGridOff = 4095;

    /** A note-on whose voice start was delayed by a sound collector. */
    struct PendingNoteOn
    {
        VezuEvent event;
        const juce::SynthesiserSound* sound = nullptr;
        double remainingDelay = 0.0;
        int startOffsetIncrement = 0;
        double crossfadeTime = 0.0;
        double fadeOutStart = 0.0;
    };

    /** The exchangeable strategy that picks the sounds a note starts (the sampler installs its
        round-robin collector or its group manager); it may ask for special voice starts. */
    class SoundCollectorBase
    {
    public:
        /** Delay in samples (the start is deferred), added start offset, fade-in time in seconds
            and a fade-out position used with the fade-in when above 0. All zero: a plain start. */
        struct StartData
        {
            std::array<double, 4> values{};

            bool isSpecial() const noexcept { return values != std::array<double, 4>{}; }
        };

        virtual ~SoundCollectorBase() = default;

        virtual StartData getVoiceStartData (const VezuEvent&, const juce::SynthesiserSound*) { return {}; }
        virtual void handleVezuEvent (const VezuEvent&) {}
        virtual int getLayerStartOffset (const ModulatorSynthVoice&) { return 0; }

        /** Audio thread: writes the note's sounds (each once) into the list; returns their count
            (at most capacity). Allocates nothing. */
        virtual int collectSounds (const VezuEvent& e, juce::SynthesiserSound** list, int capacity) = 0;
    };

    ModulatorSynth (ModuleHost* mc, const juce::String& id, int numVoices);
    ~ModulatorSynth() override;

    juce::Colour getColour() const override { return juce::Colour (0xff414141); }

    /** The help texts of the four synth attributes; the module types add their own. */
    struct Documentation : public ProcessorDocumentation
    {
        Documentation();
    };

    ProcessorDocumentation* getDocumentation() const override { return new Documentation(); }

    // Both bases answer these; the module's values are the ones that count.
    using Processor::getSampleRate;

    // Attributes --------------------------------------------------------------------------------

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    /** Gain 0 ... 1 (linear), Balance -1 ... 1, VoiceLimit 2 ... 256, KillFadeTime 0 ... 20000 ms;
        none for a type's own attributes unless it says. */
    std::optional<juce::Range<double>> getAttributeRange (int index) const override;

    /** Any thread. */
    void setGain (float g) noexcept { gain.store (g); }
    float getGain() const noexcept { return gain.load(); }
    void setBalance (float x) noexcept;
    float getBalance (bool right) const noexcept { return right ? rightBalanceGain.load() : leftBalanceGain.load(); }
    void setKillFadeTime (float ms) noexcept;
    float getKillFadeFactor() const noexcept { return killFadeFactor.load(); }
    virtual void setVoiceLimit (int n);
    int getVoiceLimit() const noexcept { return voiceLimit; }
    int getEffectiveVoiceLimit() const noexcept { return effectiveVoiceLimit; }

    /** The global voice amount multiplier (1, 2, 4 or 8; others count as 1). */
    void setVoiceAmountMultiplier (int m);

    // Children ----------------------------------------------------------------------------------

    Processor* getChildProcessor (int index) override;
    const Processor* getChildProcessor (int index) const override;
    int getNumChildProcessors() const override { return numInternalChains; }
    int getNumInternalChains() const override { return numInternalChains; }

    MidiProcessorChain* getMidiProcessorChain() const noexcept { return midiProcessorChain.get(); }

    /** A voice's start waits (true) or waited (false) for its time-stretch pre-roll on the loading
        thread: the modulation chains and the effect chain are told, under the audio lock. */
    void notifyVoicePending (bool deferred, int voiceIndex);
    EffectProcessorChain* getEffectChain() const noexcept { return effectChain.get(); }
    ModulatorChain* getGainChain() const noexcept { return gainChain; }
    ModulatorChain* getPitchChain() const noexcept { return pitchChain; }

    // Modulation values of the voice being rendered (audio thread) ------------------------------

    /** Per-sample gain values of the voice from sample 0, or null when the constant applies. */
    const float* getVoiceGainValues() const noexcept { return gainHolder->getReadPointer (0); }
    float getConstantGainModValue() const noexcept { return gainHolder->getConstantValue(); }

    /** Per-sample pitch factors of the voice from sample 0 (a running pitch fade included), or
        null when the voice's pitch step already holds the constant. */
    const float* getPitchValuesForVoice() const noexcept;
    float getConstantPitchModValue() const noexcept { return pitchHolder->getConstantValue(); }

    /** The gain values of the monophonic gain modulators for the block, or null. */
    const float* getMonophonicGainValues (int startSample) noexcept
    {
        return gainHolder->getMonophonicValues (startSample);
    }

    /** A new sound generator's empty gain chain gets a simple envelope, "DefaultEnvelope";
        synth chains and chains with members get nothing. Message thread. The synth's own
        description names it addDefaultGainEnvelope; the sound generators' summary calls it
        addProcessorsWhenEmpty. */
    void addDefaultGainEnvelope();

    void setInternalChainDisabled (int chainIndex, bool disabled) noexcept;
    bool isInternalChainDisabled (int chainIndex) const noexcept
    {
        return (internalChainMask & (1 << chainIndex)) != 0;
    }

    // Bypass and preparation --------------------------------------------------------------------

    /** Starts the effect tail or re-applies the soft bypass, then kills the voices and sets the
        render flag through the kill-state handler. */
    void setBypassed (bool shouldBeBypassed, juce::NotificationType n = juce::dontSendNotification) override;
    bool isBypassedForRendering() const noexcept { return bypassedForRendering.load(); }

    /** Runs the stored flag through setBypassed again (no notification), then re-applies the
        effect chain's soft bypass once more. */
    void refreshBypassState();

    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Under the audio lock: unless the flag is set, each holder whose chain holds envelopes
        resets the voice; every holder's chain and the effect chain get the same call. */
    void restartVoice (bool flag, int voiceIndex) override;

    void numSourceChannelsChanged() override;
    void numDestinationChannelsChanged() override;

    // Rendering (audio thread) ------------------------------------------------------------------

    virtual void renderNextBlock (juce::AudioSampleBuffer& outputBuffer, VezuEventList& inputEvents);

    /** Copies the block's events, adds timer and clock events, runs the MIDI processor chain and
        schedules due delayed note-ons. */
    void prepareEvents (const VezuEventList& inputEvents, int numSamples);

    virtual void preVoiceRendering (int startSample, int numSamples);

    /** Once every voice of the sub-block has rendered (audio thread). */
    virtual void postVoiceRendering (int /*startSample*/, int /*numSamples*/) {}

    /** After the block (audio thread): the left and right peak display values become gain x the
        peak of internal channel 0 or 1 over the block x its balance gain, 0 while the internal
        buffer is silent. A single internal channel gives both sides. */
    virtual void updatePeakValues (int numSamples);
    virtual void receiveEvent (const VezuEvent& e);
    void handleEvent (const VezuEvent& e);
    virtual void handleNoteOff (const VezuEvent& e);

    /** Starts the kill fade of every voice that plays the note number on MIDI channel 1. */
    void killVoicesWithNoteNumber (int noteNumber) noexcept;
    virtual void clearInternalBuffer();

    virtual int getNumActiveVoices() const;

    /** Effective limit - the voices counted against it (voices pending removal are inactive). */
    int getNumFreeVoices() const noexcept;

    /** The voices the limit counts: the active ones as the synth reports them; a container
        counts only its own, not its children's. */
    virtual int getNumVoicesCountedAgainstLimit() const noexcept { return getNumActiveVoices(); }

    /** The synth's own voices that play (containers count their children elsewhere). */
    int countOwnActiveVoices() const noexcept;

    // Note-on handling (audio thread) -----------------------------------------------------------

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;

    /** Collects the sounds, makes room under the voice limit and starts a voice per sound. */
    void handleNoteOn (const VezuEvent& e);

    /** A voice per collected sound, or the start the sound collector asks for instead: later
        (a pending start), from a further offset, or fading in and out. */
    void startNoteVoices (const VezuEvent& e);

    /** Starts a voice for the event and sound; null when none was free or the synth needs a gain
        envelope it does not have. A crossfade time above 0 fades the voice in, and a positive
        fade-out start fades it out again once its uptime passes it. */
    ModulatorSynthVoice* startVoiceForEvent (const VezuEvent& e, juce::SynthesiserSound* sound,
                                             double crossfadeTime = 0.0, double fadeOutStart = 0.0);

    /** Whether the sound applies to the channel, the note and the velocity (0 to 1; a sound that
        is no ModulatorSynthSound applies to every velocity). The sampler's description, whose override and group logic
       call it, names it soundCanBePlayed; the synth's own description calls it soundMatches. The sampler's name is
        kept: it is the only override's, and a recent rename chose it on purpose. */
    virtual bool soundCanBePlayed (juce::SynthesiserSound* s, int channel, int note, float velocity) const;
    // The synth's own description names it collectSoundsToStart; the sampler's summary calls it
    // collectSoundsToBeStarted.
    virtual void collectSoundsToStart (const VezuEvent& e);
    virtual void prepareVoiceStart (int voiceIndex, const VezuEvent& e);
    /** The synth's own description names this markVoiceForRetriggerKill; the sampler's, whose
        override decides by its repeat mode, calls it handleRetrigger, the sound generators'
        summary handleRetriggeredNote. The owner's name is kept. */
    virtual void markVoiceForRetriggerKill (ModulatorSynthVoice* v);

    /** Releases voice groups until more voices are free than count; true when any was
        released. The first release resets at once only while no voice is free. */
    virtual bool makeRoomForVoices (int count);

    /** A synth without a gain envelope starts no voice. The synth's own description names it
        needsGainEnvelope; the sound generators' summary calls it synthNeedsEnvelope. */
    virtual bool needsGainEnvelope() const { return true; }

    void setShouldKillRetriggeredNote (bool b) noexcept { retriggerKill = b; }

    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* s, int channel, int note) const override;

    int getNumSoundsToStart() const noexcept { return numSoundsToStart; }
    juce::SynthesiserSound* getSoundToStart (int i) const noexcept
    {
        return juce::isPositiveAndBelow (i, numSoundsToStart) ? soundsToStart[(size_t) i] : nullptr;
    }
    ModulatorSynthVoice* getLastStartedVoice() const noexcept { return lastStartedVoice; }
    bool isLastStartedVoice (const ModulatorSynthVoice* v) const noexcept
    {
        return v != nullptr && v == lastStartedVoice;
    }

    /** Per-voice values for a voice index (clamped at 0; an index past the voices is ignored). */
    void setPerVoiceGainValue (int voiceIndex, float g) noexcept;
    void setPerVoicePitchValue (int voiceIndex, double p) noexcept;

    /** Audio thread: whether the voice is the first one rendered in the current sub-block (the
        one that computes the block of monophonic envelopes). */
    virtual bool isFirstRenderedVoice (int voiceIndex) const { return voiceIndex == firstRenderedVoice; }

    /** A group that renders the synth's voices names the first one of each sub-block (-1: none
        yet). Audio thread. */
    void setFirstRenderedVoice (int voiceIndex) noexcept { firstRenderedVoice = voiceIndex; }
    int getFirstRenderedVoice() const noexcept { return firstRenderedVoice; }

    // Synth group membership -------------------------------------------------------------------

    /** Called by the group that takes the synth in (null when it leaves): its MIDI chain is
        disabled, its effect chain takes polyphonic effects only and its gain values carry the
        monophonic modulators, because the group renders its voices one by one. */
    void setGroup (ModulatorSynthGroup* g);
    ModulatorSynthGroup* getGroup() const noexcept { return group; }
    bool isInGroup() const noexcept { return group != nullptr; }

    /** Audio thread: the per-voice step of the render loop (gain and pitch values and the pitch
        step of the voice). A group runs it for the child voices it renders. */
    void calculateVoiceModulation (ModulatorSynthVoice& v, int startSample, int numSamples) noexcept;

    /** Audio thread, after calculateVoiceModulation: multiplies the voice's pitch values from
        startSample by the values (read from index startSample too). The result lives in the
        scratch buffer, so values shared by every voice of a block stay as they are. */
    void multiplyPitchValuesForVoice (const float* values, int startSample, int numSamples) noexcept;

    /** Audio thread: makes the scratch buffer the voice's pitch values and returns where the
        range starts, or null when the buffer is too short for it. */
    float* usePitchScratch (int startSample, int numSamples) noexcept;

    /** The first inactive voice that can play the sound, without stealing; null when none. */
    ModulatorSynthVoice* getFreeVoice (juce::SynthesiserSound* s) const noexcept;

    /** Audio thread: starts a voice whose start event and voice start were prepared: out of the
        pending removals, started with the event's note and velocity, its start pitch step taken
        from its pitch step. */
    void startPreparedVoice (ModulatorSynthVoice* v, juce::SynthesiserSound* s, const VezuEvent& e);

    /** Audio thread: the voices that ended leave the active list and are free again. */
    void removePendingVoices() noexcept
    {
        removeEndedVoicesFromActiveList();
        numPendingRemovals = 0;
    }

    /** Audio thread: a voice that starts goes to the end of the active list (start order); the
        list keeps at most 255. */
    void addToActiveVoices (ModulatorSynthVoice* v) noexcept;

    /** The active voices in the order they started. */
    int getNumVoicesInActiveList() const noexcept { return numActiveVoices; }
    ModulatorSynthVoice* getActiveListVoice (int i) const noexcept
    {
        return juce::isPositiveAndBelow (i, numActiveVoices) ? activeVoices[(size_t) i] : nullptr;
    }

    /** The voice at the index as the base every voice of a synth has, or null. */
    ModulatorSynthVoice* getSynthVoice (int index) const noexcept;

    /** Audio thread: a voice that ended; the list keeps at most 255 and each voice once. */
    void addPendingRemoval (ModulatorSynthVoice* v) noexcept;
    int getNumPendingRemovals() const noexcept { return numPendingRemovals; }
    void resetAllVoices() override;
    virtual void killAllVoices();
    virtual bool isActive() const;

    VezuEventList& getEventBuffer() noexcept { return eventBuffer; }
    const VezuEventList& getEventBuffer() const noexcept { return eventBuffer; }
    juce::AudioSampleBuffer& getInternalBuffer() noexcept { return internalBuffer; }
    float getMidiActivityValue() const noexcept { return midiActivity; }

    /** Replaces the sound collector under the audio lock (null: the synth tests every sound);
        the old one is deleted after the lock is released. */
    void setSoundCollector (std::unique_ptr<SoundCollectorBase> c);
    SoundCollectorBase* getSoundCollector() const noexcept { return soundCollector.get(); }

    /** Sampler sound collectors add delayed starts; false when the list is full. */
    bool addPendingNoteOn (const PendingNoteOn& p) noexcept;
    int getNumPendingNoteOns() const noexcept { return numPendingNoteOns; }

    // Synth timers (scripts) --------------------------------------------------------------------

    void startSynthTimer (int index, double intervalSeconds, int timestamp);
    void stopSynthTimer (int index);
    double getTimerInterval (int index) const;
    int getFreeTimerSlot() const;

    /** Any thread: 0 switches the clock off; 1, 2, 4, 8, 16 and 32 give a grid point every 4 ...
        1/8 quarter notes; any other speed changes nothing. The main synth chain places its MIDI
        clock events on its own grid. */
    void setClockSpeed (int speed) noexcept;

    /** The grid's exponent (0: one point per quarter note), clockGridOff while it is off. */
    int getClockGridExponent() const noexcept { return clockGridExponent.load (std::memory_order_relaxed); }

    // Icon colour and state ---------------------------------------------------------------------

    void setIconColour (juce::Colour c);
    juce::Colour getIconColour() const { return iconColour; }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

    /** The root chain adds its MIDI clock here; other synths add nothing. */
    virtual void addMidiClockEvents (int /*numSamples*/) {}

    bool isMainSynthChain() const;

    /** Releases one voice and the active voices with its event; returns how many. */
    int releaseVoiceGroup (bool markOnly);

    /** For destructors: deletes the voices under the audio lock while the members they read
        (chains, buffers, sounds) are still there, so each class calls it before its own go. */
    void deleteAllVoices();

    /** Under the audio lock, before the voices are deleted or taken out: the active and pending
        lists and the last started voice point at them. */
    void forgetVoiceLists() noexcept;

    juce::AudioSampleBuffer internalBuffer{ 2, 0 };
    juce::AudioSampleBuffer scratchBuffers[2]{ { 1, 0 }, { 1, 0 } };

    std::unique_ptr<MidiProcessorChain> midiProcessorChain;

    // The holders own the chains and compute their values per block and voice.
    std::unique_ptr<ModulatorChain::BufferedChain> gainHolder, pitchHolder;
    ModulatorChain* gainChain = nullptr;
    ModulatorChain* pitchChain = nullptr;
    std::unique_ptr<EffectProcessorChain> effectChain;

    VezuEventList eventBuffer;
    float midiActivity = 0.0f;

private:
    void addTimerEvents (int index, int numSamples);
    void renderSubBlock (int startSample, int numSamples);

    /** The voices pending removal leave the active list; when the last started one goes, the
        newest voice still active takes its place (null when none is). */
    void removeEndedVoicesFromActiveList() noexcept;

    /** While the debug logger records: the internal buffer's channels over the range. */
    void checkInternalSampleData (int location, int startSample, int numSamples) noexcept;
    void applyFade (const VezuEvent& e);

    int resetOrMarkGroup (ModulatorSynthVoice* v, bool markOnly);

    std::array<juce::SynthesiserSound*, maxListSize> soundsToStart{};
    int numSoundsToStart = 0;
    ModulatorSynthVoice* lastStartedVoice = nullptr;
    bool retriggerKill = true;
    bool pitchValuesInScratch = false;
    int currentBlockSize = 0;

    int internalChainMask = 0;
    std::atomic<bool> bypassedForRendering{ false };

    std::atomic<float> gain{ 0.25f };
    std::atomic<float> balance{ 0.0f };
    std::atomic<float> leftBalanceGain{ 1.0f }, rightBalanceGain{ 1.0f };
    int voiceLimit = 2;
    int effectiveVoiceLimit = 2;
    int voiceAmountMultiplier = 1;
    std::atomic<float> killFadeTime{ 20.0f };
    std::atomic<float> killFadeFactor{ 0.0f };

    std::unique_ptr<SoundCollectorBase> soundCollector;
    int renderBlockSize = 0;
    std::array<PendingNoteOn, maxListSize> pendingNoteOns{};
    int numPendingNoteOns = 0;
    std::array<juce::uint16, maxListSize> dueDelayedIds{};

    std::array<ModulatorSynthVoice*, maxListSize> pendingRemovals{};
    int numPendingRemovals = 0;
    std::array<ModulatorSynthVoice*, maxListSize> activeVoices{};
    int numActiveVoices = 0;
    int firstRenderedVoice = -1;
    int numDueDelayedIds = 0;

    std::atomic<double> timerIntervals[numTimers];
    std::atomic<double> nextTimerCallbacks[numTimers];
    std::atomic<bool> anyTimerStarted{ false };
    std::atomic<int> clockGridExponent{ clockGridOff };

    juce::Colour iconColour{ 0xff414141 };
    ModulatorSynthGroup* group = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulatorSynth)
};

} // namespace vezu
