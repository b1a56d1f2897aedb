// The synth group ("SynthGroup"): up to eight sound generators played as one instrument. A note
// starts one group voice, which starts, renders and ends voices in the children, with unison
// copies (detuned and spread, each with its own modulation chain), frequency modulation of one
// child by another, the kill of earlier voices of a note and a mono fold-down.
//
// The children render only through the group; their modulation chains, voice effects and voice
// bookkeeping are used as they are.
//
// Threads: voices, events and rendering on the audio thread; the handler's structural edits on
// the message or sample-loading thread, under the iterator and audio locks while the group is
// audio-active; the FM state follows through the kill-state handler.
#pragma once

#include "processors/chains/Chain.h"
#include "processors/chains/ChainTypeRecords.h"
#include "processors/factory/Constrainers.h"
#include "processors/synth/ChildSynthHandler.h"
#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthVoice.h"

#include <array>
#include <atomic>
#include <bitset>
#include <memory>

namespace vezu
{

class ModulatorSynthGroupVoice;

/** The group's one sound: every note, channel and velocity. */
class ModulatorSynthGroupSound final : public ModulatorSynthSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

class ModulatorSynthGroup : public ModulatorSynth, public Chain
{
public:
    enum SpecialParameters
    {
        EnableFM = ModulatorSynth::numModulatorSynthParameters,
        CarrierIndex,
        ModulatorIndex,
        UnisonoVoiceAmount,
        UnisonoDetune,
        UnisonoSpread,
        ForceMono,
        KillSecondVoices,
        numSynthGroupParameters
    };

    enum ExtraChains
    {
        DetuneModulation = ModulatorSynth::numInternalChains,
        SpreadModulation,
        numSynthGroupChains
    };

    static constexpr int maxChildren = 8;
    static constexpr int maxUnisonoVoices = 16;

    struct Documentation : public ModulatorSynth::Documentation
    {
        Documentation();
    };

    ModulatorSynthGroup (ModuleHost* mc, const juce::String& id, int numVoices);
    ~ModulatorSynthGroup() override;

    static juce::Identifier getClassType() { return ChainTypeRecords::synthGroup.getType(); }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return ChainTypeRecords::synthGroup.getName(); }
    juce::String getDescription() const override { return ChainTypeRecords::synthGroup.getDescription(); }
    /** The processor base's own description names this getDocumentation, for every module type;
        the chain type records' summary calls the group's createHelpDocument. */
    ProcessorDocumentation* getDocumentation() const override { return new Documentation(); }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
    getChainOutputQuery (int index) const override;

    // Children ----------------------------------------------------------------------------------

    Processor* getChildProcessor (int index) override;
    const Processor* getChildProcessor (int index) const override;
    int getNumChildProcessors() const override { return numSynthGroupChains + handler.getNumProcessors(); }
    int getNumInternalChains() const override { return numSynthGroupChains; }

    /** Chain's: the chain's own module. */
    using Chain::getParentProcessor;

    int getNumChildSynths() const noexcept { return handler.getNumProcessors(); }
    ModulatorSynth* getChildSynth (int position) const noexcept;

    ModulatorChain* getDetuneChain() const noexcept { return detuneChain; }
    ModulatorChain* getSpreadChain() const noexcept { return spreadChain; }

    // FM and unison -----------------------------------------------------------------------------

    /** The child numbered by the carrier index (from 1), or null. */
    ModulatorSynth* getFmCarrier() const noexcept;

    /** The child numbered by the modulator index while FM is correctly set up, else null. */
    ModulatorSynth* getFmModulator() const noexcept;
    bool isFmCorrectlySetup() const noexcept { return fmCorrectlySetup.load(); }

    /** Lets the kill-state handler end the voices and then apply the FM state rule (FM on, two
        different indexes that both name a child). */
    void checkFmState();

    bool isFmEnabled() const noexcept { return fmEnabled.load(); }
    int getCarrierIndex() const noexcept { return carrierIndex.load(); }
    int getModulatorIndex() const noexcept { return modulatorIndex.load(); }
    bool isCarrierASampler() const noexcept { return carrierIsSampler.load(); }

    /** Values below 2 mean 1; the voice limit becomes 256 / n. */
    void setUnisonoVoiceAmount (int n);
    void setUnisonoDetuneAmount (double semitones) noexcept { unisonoDetune.store (semitones); }
    void setUnisonoSpreadAmount (float spread) noexcept { unisonoSpread.store (spread); }
    int getUnisonoVoiceAmount() const noexcept { return unisonoVoiceAmount.load(); }
    double getUnisonoDetune() const noexcept { return unisonoDetune.load(); }
    float getUnisonoSpread() const noexcept { return unisonoSpread.load(); }
    bool isForceMono() const noexcept { return forceMono.load(); }
    bool shouldKillSecondVoices() const noexcept { return killSecondVoices.load(); }

    /** Audio thread, while a group voice renders: the detune and spread chain values of that
        voice at the sample. */
    float getDetuneModValue (int sampleIndex) const noexcept { return detuneHolder->getValueAt (sampleIndex); }
    float getSpreadModValue (int sampleIndex) const noexcept { return spreadHolder->getValueAt (sampleIndex); }

    /** Audio thread: computes the detune and spread values of a group voice for the range. */
    void calculateUnisonoModulation (int voiceIndex, int startSample, int numSamples) noexcept;

    ModulatorSynthGroupVoice* getGroupVoice (int index) const noexcept;

    /** Audio thread: every group voice but the one given ends at once (a note that finds no
        free child voice makes room so). */
    void resetOtherVoices (const ModulatorSynthGroupVoice* keep);

    // Synth operations --------------------------------------------------------------------------

    void prepareToPlay (double sampleRate, int blockSize) override;

    void collectSoundsToStart (const VezuEvent& e) override;
    bool makeRoomForVoices (int count) override;
    void receiveEvent (const VezuEvent& e) override;
    void preVoiceRendering (int startSample, int numSamples) override;
    void clearInternalBuffer() override;
    void markVoiceForRetriggerKill (ModulatorSynthVoice* v) override;
    void prepareVoiceStart (int voiceIndex, const VezuEvent& e) override;
    void resetAllVoices() override;
    void killAllVoices() override;
    int getNumActiveVoices() const override;
    int getNumVoicesCountedAgainstLimit() const noexcept override { return countOwnActiveVoices(); }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    class ModulatorSynthGroupHandler : public ChildSynthHandler
    {
    public:
        explicit ModulatorSynthGroupHandler (ModulatorSynthGroup& g) : group (g) {}

        /** Appends the synth (the sibling is ignored). A ninth child, or a sampler whose voice
            amount the user declined to match, is deleted and reported. */
        void add (Processor* newProcessor, Processor* siblingToInsertBefore) override;
        void remove (Processor* processorToBeRemoved, bool deleteProcessor = true) override;
        void clear() override;

    private:
        friend class ModulatorSynthGroup;

        /** Removes the effects a child in a group cannot render; true when one went. */
        bool removeNonPolyphonicEffects (ModulatorSynth& s);

        /** Takes the synth out of the voices and the list, without telling the listeners;
            false when it is no child or the locks were refused (it then stays). */
        bool detach (Processor* p, bool deleteProcessor);

        /** A sampler needs the group's voice count; false when the user declined. */
        bool matchSamplerVoiceAmount (ModulatorSynth& s);

        ModulatorSynthGroup& group;
        bool destroying = false;
    };

    /** The console message for a child beyond the eighth. */
    static constexpr const char* tooManyChildrenMessage = "A synth group holds at most 8 sound generators";

protected:
    void applyAttribute (int index, float value) override;

private:
    void applyFmStateRule() noexcept;

    struct ChildEntry
    {
        ModulatorSynth* synth = nullptr;
        int numSounds = 0;
    };

    std::array<ChildEntry, maxListSize> childrenToStart{};
    int numChildrenToStart = 0;

    std::unique_ptr<ModulatorChain::BufferedChain> detuneHolder, spreadHolder;
    ModulatorChain* detuneChain = nullptr;
    ModulatorChain* spreadChain = nullptr;

    std::atomic<bool> forceMono{ false }, fmEnabled{ false }, fmCorrectlySetup{ false };
    std::atomic<int> modulatorIndex{ -1 }, carrierIndex{ -1 };
    std::atomic<bool> carrierIsSampler{ false };
    std::atomic<int> unisonoVoiceAmount{ 1 };
    std::atomic<double> unisonoDetune{ 0.0 };
    std::atomic<float> unisonoSpread{ 1.0f };
    std::atomic<bool> killSecondVoices{ true };

    ModulatorSynthGroupHandler handler{ *this };
    std::bitset<maxChildren> enabledChildren;
    SynthGroupConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE (ModulatorSynthGroup)
};

/** One note of a group: it starts, renders and ends voices of the children (child voices),
    N unison copies of each, and mixes them into its own voice buffer. */
class ModulatorSynthGroupVoice final : public ModulatorSynthVoice
{
public:
    static constexpr int numSlots = 16;
    static constexpr int slotSize = 8;
    static constexpr int numChildVoiceIndexes = 256;
    static constexpr int fmBufferSize = 2048;

    /** What one unison copy of a child voice gets. */
    struct UnisonoFactors
    {
        float detuneRatio = 1.0f, gain = 1.0f, leftGain = 1.0f, rightGain = 1.0f;
        float detuneModValue = 1.0f, spreadModValue = 1.0f;
    };

    /** The factors of child voice index n among numUnisono copies (single precision). */
    static UnisonoFactors computeUnisonoFactors (int n, int numUnisono, double detune, float spread,
                                                 float detuneModValue, float spreadModValue) noexcept;

    explicit ModulatorSynthGroupVoice (ModulatorSynthGroup* owner);

    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void calculateBlock (int startSample, int numSamples) override;
    void resetVoice() override;
    void checkRelease() override;

    /** The group adds and removes children on every voice; removal resets every slot. */
    void addChildSynth (ModulatorSynth* c);
    void removeChildSynth (ModulatorSynth* c);

    /** The child voices the group voice holds. */
    int getChildVoiceAmount() const noexcept;

    /** Marks every child voice the group voice holds for the kill fade. */
    void killChildVoices() noexcept;

    int getNumUnisonoCopies() const noexcept { return numUnisono; }
    bool isFmNote() const noexcept { return fmNote; }
    const UnisonoFactors& getUnisonoFactors() const noexcept { return factors; }
    void calculateUnisonoFactors (int childVoiceIndex) noexcept;

private:
    struct Slot
    {
        std::array<ModulatorSynthVoice*, slotSize> voices{};
        int size = 0;
    };

    struct ChildEntry
    {
        ModulatorSynth* synth = nullptr;
        bool plays = false;
    };

    void startChildVoice (ModulatorSynth* c, int n, const VezuEvent& e);
    void stopChildVoice (ModulatorSynth* c, int n);
    void resetSlot (int n);
    void applyGroupModulation (ModulatorSynth& c, ModulatorSynthVoice& d, int startSample, int numSamples,
                               const float* groupPitchValues, bool withDetune) noexcept;
    void mixChildVoice (ModulatorSynthVoice& d, int startSample, int numSamples, float left, float right,
                        bool& firstWrite) noexcept;

    /** Drops a child voice that no longer holds a sound; true when it went. */
    bool dropIfEnded (Slot& slot, int position) noexcept;

    void renderUnisono (int startSample, int numSamples, const float* groupPitchValues) noexcept;
    void renderFm (int startSample, int numSamples, const float* groupPitchValues) noexcept;

    bool rendersChild (const ChildEntry& entry, const ModulatorSynth* carrier) const noexcept;

    ModulatorSynthGroup& group;
    std::array<Slot, numSlots> slots{};
    UnisonoFactors factors;
    std::bitset<numChildVoiceIndexes> usedChildVoices;
    juce::Random random;
    int numUnisono = 1;
    bool fmNote = false;
    std::array<ChildEntry, ModulatorSynthGroup::maxChildren> children{};
    int numChildren = 0;
    std::array<float, fmBufferSize> fmBuffer{};

    JUCE_DECLARE_NON_COPYABLE (ModulatorSynthGroupVoice)
};

} // namespace vezu
