// A two-dimensional wavetable synthesiser: voices read a bank of wavetable sounds (one per note
// range, each a set of single-cycle tables) and move through the tables of a sound by a table
// index 0 ... 1, set by an attribute (ramped over 80 ms) and two modulation chains. Banks come
// from ".hwt" files in the project's audio-file folder or from the "wavetables.hwm" monolith;
// index 900000 stands for the audio file of the module's own slot.
//
// Threads: banks load on the sample-loading thread with the voices killed; the voices and the
// table index run on the audio thread; attributes may be set from any thread (what the audio
// thread reads of them are atomics).
#pragma once

#include "modules/synths/WavetableResynthesis.h"
#include "modules/synths/WavetableSound.h"
#include "processors/data/AudioSampleProcessor.h"
#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthVoice.h"
#include "runtime/realtime/LinearRamp.h"
#include "runtime/updaters/WaveformBroadcaster.h"

#include <atomic>
#include <memory>

namespace vezu
{

class WavetableSynth final : public ModulatorSynth,
                             public AudioSampleProcessor,
                             public WaveformBroadcaster,
                             private MultiChannelAudioBuffer::Listener
{
public:
    enum SpecialParameters
    {
        HqMode = ModulatorSynth::numModulatorSynthParameters,
        LoadedBankIndex,
        TableIndexValue,
        RefreshMipmap,
        numWavetableSynthParameters
    };

    enum ExtraChains
    {
        TableIndexModulation = ModulatorSynth::numInternalChains,
        TableIndexBipolarModulation,
        numWavetableSynthChains
    };

    /** The bank index that stands for the slot's audio file. */
    static constexpr int resynthesisIndex = 900000;

    static constexpr double rampTimeMs = 80.0;

    WavetableSynth (ModuleHost* mc, const juce::String& id, int numVoices);
    ~WavetableSynth() override;

    static juce::Identifier getClassType() { return "WavetableSynth"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Wavetable Synthesiser"; }
    juce::String getDescription() const override { return "A two-dimensional wavetable synthesiser."; }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    Processor* getChildProcessor (int index) override;
    const Processor* getChildProcessor (int index) const override;
    int getNumChildProcessors() const override { return numWavetableSynthChains; }
    int getNumInternalChains() const override { return numWavetableSynthChains; }

    ModulatorChain* getTableIndexChain() const noexcept { return tableIndexChain; }
    ModulatorChain* getTableIndexBipolarChain() const noexcept { return tableIndexBipolarChain; }

    void prepareToPlay (double newSampleRate, int blockSize) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    /** The table the last started voice reads at the display's table index. */
    void getWaveformTableValues (int tableIndex, const float*& data, int& numValues, float& normalisation) override;

    // Banks ---------------------------------------------------------------------------------------

    /** Any thread. The monolith of the current expansion's "SampleMaps/" folder when it exists,
        else the one in the project's "Samples/" folder (existing or not). */
    juce::File getWavetableMonolith() const;

    /** Any thread; reads files. The monolith's entry names when it exists, else the names of the
        ".hwt" files of the project's audio-file folder. */
    juce::StringArray getWavetableList() const;

    /** Stores a changed index (900000 always counts as changed) and loads it on the loading
        thread with the voices killed. */
    void loadWavetableAtIndex (int index);

    /** The load task. Loading thread, voices killed. Every failure clears the sounds. */
    void reloadWavetable();

    /** Replaces the sounds by one per "wavetable" child of a "wavetableData" tree. Loading
        thread, voices killed (or no audio running). */
    void loadBankTree (const juce::ValueTree& wavetableData);

    // Resynthesis of the slot's audio (index 900000) ---------------------------------------------------

    /** Any thread; used by the next load. */
    void setResynthesisOptions (const WavetableResynthesisOptions& o);
    WavetableResynthesisOptions getResynthesisOptions() const;

    /** Any thread. The folder of the raw-table cache; none (or no folder) turns the cache off. */
    void setCacheFolder (const juce::File& f);
    juce::File getCacheFolder() const;

    /** "<hash of the slot's reference>_<options hash>", the cache file's name without ".tmp".
        For audio loaded from memory the reference is followed by a hash of its samples. */
    juce::String getResynthesisCacheName() const;

    /** Loading thread. Fills the set from the cache file; false on a miss. */
    bool readResynthesisCache (WavetableTableSet& set);

    /** Loading thread. Replaces the cache file; false when there is no cache or it failed. */
    bool writeResynthesisCache (const WavetableTableSet& set);

    /** One step of the post-processing: a table operation whose value comes from the table's
        position in the set (or a lookup table at that position) through a range. */
    struct PostFXProcessor
    {
        enum Type
        {
            Identity = 0,
            Custom,
            Sin,
            Warp,
            FM1,
            FM2,
            FM3,
            FM4,
            Sync,
            Root,
            Clip,
            Tanh,
            Bitcrush,
            SampleAndHold,
            Fold,
            Normalise,
            Phase,
            numTypes
        };

        using Function = void (*) (float* table, int numSamples, float value);

        static juce::StringArray getTypeNames();

        /** The operation of a type; null for Identity, Custom and unknown types. */
        static Function getFunction (int type) noexcept;

        /** The processor's value for a control value 0 ... 1. */
        float getValue (double controlValue) const;

        int type = Identity;
        juce::WeakReference<Table> table;
        juce::String tableProcessorId;
        int tableIndex = -1;
        juce::NormalisableRange<double> range{ 0.0, 1.0 };
        bool inverted = false;
        Function function = nullptr;
    };

    /** Any thread. Replaces the post-processing of the next loads. */
    void setPostFXProcessors (std::vector<PostFXProcessor> newProcessors);

    /** Any thread. Replaces the post-processing and, while the slot's audio is the source,
        rebuilds the bank from the kept raw tables on the loading thread (voices killed). */
    void applyPostFXAndRebuild (std::vector<PostFXProcessor> newProcessors);

    /** Loading thread, voices killed. The bank again from the kept raw tables with the current
        post-processing; the whole load when none are kept. Nothing unless the bank index is
        900000. */
    void rebuildFromStoredTables();
    int getNumPostFXProcessors() const;

    /** Any thread. Stores the cache folder; with clear, deletes the cache files directly inside
        it. Only names of the form "<number>_<number>.tmp": the folder comes from a script, and
        deleting every ".tmp" file of any folder a script names would delete the user's unrelated
        files. */
    void setResynthesisCacheFolder (const juce::File& folder, bool clear);

    /** True for a name the cache writes: two decimal numbers (the second may be negative)
        joined by "_", then ".tmp". */
    static bool isCacheFileName (const juce::String& fileName);

    /** The first sound's tables one after another (two channels for a stereo sound); empty
        without sounds. Not the audio thread. */
    juce::AudioBuffer<float> getTablesAsBuffer() const;

    /** Loading thread. The post-processing, then the tables scaled to a peak of 1.

        The wavetable synthesiser's own description names these steps applyPostFx, loadBankTree,
        buildMipMapBank and the table set WavetableTableSet; the post-processing summary calls
        them applyPostFX, loadWavetableData, resynthesiseAllNotes and WavetableResynthesisData. */
    void applyPostFx (WavetableTableSet& set);

    /** Loading thread, voices killed. One mip-mapped sound per note range, loaded. */
    void buildMipMapBank (WavetableTableSet& set);

    /** The error of the last resynthesis; empty when it succeeded. Any thread. */
    juce::String getLastResynthesisError() const;

    /** The raw tables of the last resynthesis as a cache blob (read, written or only kept);
        empty after a failed one. */
    juce::MemoryBlock getCacheBlob() const;

    juce::ValueTree getLoadedBankTree() const { return loadedBankTree; }
    int getCurrentBankIndex() const noexcept { return currentBankIndex.load(); }

    /** Counts the finished bank loads (cleared banks included). Any thread. */
    int getNumBankLoads() const noexcept { return numBankLoads.load (std::memory_order_acquire); }

    // Audio thread ----------------------------------------------------------------------------------

    /** The table index 0 ... 1 of one sample of the voice being rendered; every call advances
        the attribute's ramp by one step. */
    float getTableIndexValue (int sampleIndex) noexcept;

    /** numSamples calls of getTableIndexValue from startSample, into dest. */
    void getTableIndexValues (float* dest, int startSample, int numSamples) noexcept
    {
        fillTableIndexValues (dest, startSample, numSamples);
    }

    /** The ramp jumps to its target (a voice starts). */
    void jumpTableIndexRampToTarget() noexcept;

    ModulatorChain::BufferedChain& getTableIndexHolder() noexcept { return *tableIndexHolder; }
    ModulatorChain::BufferedChain& getTableIndexBipolarHolder() noexcept { return *tableIndexBipolarHolder; }

    void setDisplayTableIndex (float x) noexcept { displayTableIndex.store (x, std::memory_order_relaxed); }
    float getDisplayTableIndex() const noexcept { return displayTableIndex.load (std::memory_order_relaxed); }

    float getReversedAmount() const noexcept { return reversedAmount.load (std::memory_order_relaxed); }

protected:
    void applyAttribute (int index, float value) override;
    void preVoiceRendering (int startSample, int numSamples) override;
    void receiveEvent (const VezuEvent& e) override;
    void prepareVoiceStart (int voiceIndex, const VezuEvent& e) override;

private:
    // Both changes of the slot's audio (a new file, or its samples written in place) build the
    // bank anew.
    void audioBufferChanged();
    void bufferWasLoaded() override { audioBufferChanged(); }
    void bufferWasModified() override { audioBufferChanged(); }

    /** Another module's audio file linked into the slot: the synth follows that file, and a
        resynthesised bank is built from it at once. */
    void externalDataLinked (DataType t, int index) override;

    void setTableIndex (float value) noexcept;
    void loadResynthesisBank();
    WavetableResynthesis::Reporter makeReporter();
    void updatePitchRatios (double rate);

    std::unique_ptr<ModulatorChain::BufferedChain> tableIndexHolder, tableIndexBipolarHolder;
    ModulatorChain* tableIndexChain = nullptr;
    ModulatorChain* tableIndexBipolarChain = nullptr;

    juce::ValueTree loadedBankTree;

    juce::CriticalSection converterLock; // guards the three below
    WavetableResynthesisOptions converterSettings;
    juce::File cacheFolder;
    juce::MemoryBlock cacheBlob;
    juce::String lastResynthesisError;

    juce::CriticalSection postFxLock;
    std::vector<PostFXProcessor> postFxProcessors;

    std::atomic<float> displayTableIndex{ 1.0f };

    // The attribute's ramp. The setter only publishes the target; the audio thread starts the
    // ramp towards it when it sees a new generation, so no step count it writes is ever lost.
    struct Ramp
    {
        std::atomic<float> target{ 0.0f };
        std::atomic<int> rampSteps{ 0 }, generation{ 0 };

        // Audio thread only.
        LinearRamp<float> ramp;
        int seenGeneration = 0;
    } tableIndexRamp;

    void pickUpRampTarget() noexcept;
    void fillTableIndexValues (float* dest, int startSample, int numSamples) noexcept;

    std::atomic<float> reversedAmount{ 0.0f };
    std::atomic<int> currentBankIndex{ 0 }, numBankLoads{ 0 };
    std::atomic<bool> hqMode{ true }, refreshMipmap{ false };

    JUCE_DECLARE_NON_COPYABLE (WavetableSynth)
};

class WavetableSynthVoice final : public ModulatorSynthVoice
{
public:
    explicit WavetableSynthVoice (WavetableSynth* owner);

    bool canPlaySound (juce::SynthesiserSound* s) override { return dynamic_cast<WavetableSound*> (s) != nullptr; }
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void calculateBlock (int startSample, int numSamples) override;
    void resetVoice() override;

    /** With a sound, makes it current; with none, takes the first sound of the synth whose band
        holds the note's frequency times the pitch factor. True when the sound changed. Audio
        thread. */
    bool updateSound (double pitchFactor, WavetableSound* s) noexcept;

    /** Any thread. */
    void setCubicInterpolation (bool b) noexcept { cubicInterpolation.store (b, std::memory_order_relaxed); }
    void setRefreshSound (bool b) noexcept { refreshSound.store (b, std::memory_order_relaxed); }

    WavetableSound* getCurrentSound() const noexcept { return currentSound.load (std::memory_order_relaxed); }
    int getTableSize() const noexcept { return tableSize; }

private:
    template <bool Cubic, bool PowerOfTwo>
    void renderTables (const WavetableSound& s, int startSample, int numSamples, const float* pitch) noexcept;

    WavetableSynth& wavetableSynth;
    std::atomic<WavetableSound*> currentSound{ nullptr };
    int tableSize = 0;
    int noteNumber = 0;
    double noteFrequency = 0.0;
    double baseDelta = 0.0;
    std::atomic<bool> cubicInterpolation{ true }, refreshSound{ false };
};

} // namespace vezu
