// One sample of a sampler's map as the voices play it: a streamed sample per microphone position,
// the playback values of its property tree kept ready as plain fields, and up to three envelope
// tables (gain, pitch, low-pass cutoff over the sample's length).
//
// Threads: built, edited and destroyed on the message or sample-loading thread; the voices read
// the cached fields and the envelope lookups on the audio thread.
#pragma once

#include "modules/sampler/ModulatorSamplerSoundPool.h"
#include "processors/synth/ModulatorSynthSound.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/ComplexDataUIUpdaterBase.h"
#include "streaming/monolith/MonolithIds.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <bitset>

namespace vezu
{

class MainController;
class ModulatorSampler;
class SampleMap;

/** A synth sound with the 64-bit group mask and the purged flag the sampler tests. */
class SynthSoundWithBitmask : public ModulatorSynthSound
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SynthSoundWithBitmask>;

    ~SynthSoundWithBitmask() override { masterReference.clear(); }

    virtual void setGroupMask (juce::uint64 mask, bool /*useUndo*/)
    {
        groupMask.store (mask, std::memory_order_relaxed);
    }
    virtual juce::Range<int> getNoteRange() const = 0;
    virtual void setPurged (bool shouldBePurged) { purged = shouldBePurged; }

    juce::uint64 getGroupMask() const noexcept { return groupMask.load (std::memory_order_relaxed); }
    bool isPurged() const noexcept { return purged; }

protected:
    // Written on the message thread, read at note-on.
    std::atomic<juce::uint64> groupMask{ 0 };
    bool purged = false;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (SynthSoundWithBitmask)
};

class ModulatorSamplerSound : public SynthSoundWithBitmask
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ModulatorSamplerSound>;

    enum EnvelopeKind
    {
        Gain = 0,
        Pitch,
        LowPass,
        numEnvelopeKinds
    };

    /** A curve over the sample's length, edited as a table and stored as the table's text in the
        sample's "GainTable", "PitchTable" or "LowPassTable" property. */
    class EnvelopeTable : public ComplexDataUIUpdaterBase::EventListener, private juce::Timer
    {
    public:
        EnvelopeTable (ModulatorSamplerSound& sound, EnvelopeKind kind, const juce::String& tableText);
        ~EnvelopeTable() override;

        void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;

        /** One value per 32 samples of the file, converted for the kind. Message thread. */
        void rebuildLookup();

        /** Audio thread, never waits: the looked-up value at the play position (from the sample
            start); the kind's neutral value while another thread rebuilds the lookup. */
        float getValueAtSample (double position) const;

        /** Gain 1, pitch ratio 1, 20000 Hz. */
        static float getNeutralValue (EnvelopeKind k) noexcept;

        static juce::String getGainText (float v);
        static juce::String getPitchText (float v);
        static juce::String getFrequencyText (float v);

        SampleLookupTable& getTable() noexcept { return *table; }
        EnvelopeKind getKind() const noexcept { return kind; }
        int getNumLookupValues() const noexcept { return numValues; }
        float getLookupValue (int index) const noexcept
        {
            return juce::isPositiveAndBelow (index, numValues) ? values[index] : 0.0f;
        }

        /** Held while the lookup is replaced (tests hold it to see a rebuild from the audio side). */
        SimpleReadWriteLock& getLock() const noexcept { return lock; }

    private:
        friend class ModulatorSamplerSound;

        void timerCallback() override;
        float convert (float v) const noexcept;

        // An edit back to the default curve empties the property, which removes this table from
        // within its own edit: the sound then hands it to the message loop to delete.
        bool writingBack = false, detached = false;

        juce::ReferenceCountedObjectPtr<SampleLookupTable> table;
        int startOffset = 0, endOffset = 0;
        juce::HeapBlock<float> values;
        int numValues = 0;
        const EnvelopeKind kind;
        ModulatorSamplerSound& sound;
        mutable SimpleReadWriteLock lock;

        JUCE_DECLARE_WEAK_REFERENCEABLE (EnvelopeTable)
    };

    /** One sample tree (with a child per microphone position, or none for one position). Throws
        StreamingSamplerSound::LoadingError when a streamed sample can't be made. */
    ModulatorSamplerSound (SampleMap& map, const juce::ValueTree& sampleTree, ZevuMonolithInfo::Ptr monolith);
    ~ModulatorSamplerSound() override;

    // Audio thread --------------------------------------------------------------------------------

    bool appliesToNote (int key) override { return allFilesPresent && key >= 0 && key < 128 && keySet[(size_t) key]; }
    bool appliesToChannel (int) override { return true; }
    bool appliesToVelocity (int velocity) override
    {
        return velocity >= 0 && velocity < 128 && velocitySet[(size_t) velocity];
    }

    float getPropertyVolume() const noexcept { return gain.load(); }
    double getPitchFactor() const noexcept { return pitchFactor.load(); }
    float getBalance (bool right) const noexcept { return right ? rightGain : leftGain; }
    float getNormalizationGain() const noexcept
    {
        return normalized && normalizationGain != -1.0f ? normalizationGain : 1.0f;
    }
    float getVelocityCrossfadeGain (int velocity) const noexcept;
    int getRootNote() const noexcept { return rootNote; }
    double getNumQuarters() const noexcept { return numQuarters; }
    bool hasUnloadedSamples() const noexcept;
    bool hasLoadedSamples() const noexcept;

    /** Within the block's render only: tables are swapped in and out under the audio lock. */
    EnvelopeTable* getEnvelope (EnvelopeKind k) const noexcept { return envelopes[(size_t) k].get(); }

    // Properties ----------------------------------------------------------------------------------

    void setGroupMask (juce::uint64 mask, bool useUndo) override;
    juce::Range<int> getNoteRange() const override;
    juce::Range<int> getVelocityRange() const;
    void setPurged (bool shouldBePurged) override;

    juce::var getSampleProperty (const juce::Identifier& id) const;

    /** Clamps to the property's range after moving what depends on it; the cached values follow
        the tree's change notification. "FileName" is stored as text. */
    void setSampleProperty (const juce::Identifier& id, const juce::var& value, bool useUndo = true);

    /** Inclusive bounds, from the current values; [0, 0] without a streamed sample. */
    juce::Range<int> getPropertyRange (const juce::Identifier& id) const;
    int getPropertyValueWithDefault (const juce::Identifier& id) const;
    juce::var getDefaultValue (const juce::Identifier& id) const;
    juce::String getSamplePropertyAsString (const juce::Identifier& id) const;
    static bool isStreamingProperty (const juce::Identifier& id);

    /** A changed tree property reaches the cached values (streaming ones the streamed samples). */
    void applyPropertyChange (const juce::Identifier& id, const juce::var& value);
    void applyStreamingProperty (const juce::Identifier& id, int value);

    int getIndexInSampleMap() const;
    double getMaxPitchRatio() const;
    bool needsEntireSample() const { return getMaxPitchRatio() > 8.0; }
    void loadEntireSampleIfNeeded();
    void calculateNormalizedPeak();
    void checkFileReference();
    void setReversed (bool shouldBeReversed);
    void setChannelPurged (int index, bool shouldBePurged);

    int getNumMultiMicSamples() const noexcept { return samples.size(); }
    StreamingSamplerSound* getReferenceToSound (int index = 0) const noexcept;

    /** The file length of the first streamed sample in samples; 0 without one. */
    int getFileLength() const;

    /** A new reader for the position's file, owned by the caller; null when none opens. */
    juce::AudioFormatReader* createAudioReader (int micIndex) const;

    const juce::ValueTree& getData() const noexcept { return data; }
    SampleMap* getSampleMap() const noexcept { return map.get(); }
    MainController* getMainController() const noexcept { return mainController; }

    /** Set by the sampler when it takes the sound out of its list. */
    void setDeletedByMap() noexcept { deleted.store (true); }
    bool isDeleted() const noexcept { return deleted.load(); }

    /** Lazy loading: set while a voice's job loads the samples (only one at a time); other voices
        of the sound wait for it instead of reading the samples meanwhile. */
    bool tryStartLazyLoad() noexcept
    {
        bool expected = false;
        return lazyLoadRunning.compare_exchange_strong (expected, true);
    }
    void endLazyLoad() noexcept { lazyLoadRunning.store (false); }
    bool isLazyLoadRunning() const noexcept { return lazyLoadRunning.load(); }

private:
    void addStreamedSample (const juce::ValueTree& s, ZevuMonolithInfo::Ptr monolith);
    void adjustDependentProperties (const juce::Identifier& id, int newValue, bool useUndo);
    void setBounds (std::bitset<128>& set, int value, bool upper);
    void updateEnvelope (EnvelopeKind k, const juce::String& text);
    juce::UndoManager* undo (bool useUndo) const noexcept { return useUndo ? undoManager : nullptr; }

    MainController* mainController;
    juce::WeakReference<SampleMap> map;
    juce::ValueTree data;
    juce::UndoManager* undoManager;
    std::array<std::unique_ptr<EnvelopeTable>, numEnvelopeKinds> envelopes;
    float normalizationGain = -1.0f;
    bool normalized = false;
    bool reversed = false;
    double numQuarters = 0.0;
    int upperVeloXFade = 0, lowerVeloXFade = 0;
    int rootNote = 0;
    std::bitset<128> velocitySet, keySet;
    std::atomic<float> gain{ 1.0f };
    std::atomic<double> pitchFactor{ 1.0 };
    float leftGain = 1.0f, rightGain = 1.0f;
    std::bitset<8> purgedChannels;
    bool allFilesPresent = true;
    const bool multiMic;
    std::atomic<bool> deleted{ false };
    std::atomic<bool> lazyLoadRunning{ false };
    juce::ReferenceCountedArray<StreamingSamplerSound> samples;
    mutable int fileLength = -1;
    juce::WeakReference<ModulatorSamplerSoundPool> pool;
    bool deferStreamingChanges = true;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulatorSamplerSound)
    JUCE_DECLARE_NON_COPYABLE (ModulatorSamplerSound)
};

/** Selects the sampler's sounds whose file names contain a match: "sub:" removes, "add:" adds, any
    other pattern replaces the selection; parts joined by "&" select the sounds all parts match. An
    invalid expression is ignored. */
void selectSoundsByPattern (const juce::String& pattern, ModulatorSampler& sampler,
                            juce::SelectedItemSet<ModulatorSamplerSound*>& selection);

} // namespace vezu
