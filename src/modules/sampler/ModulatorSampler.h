// The sampler module: a sound generator whose sounds are the samples of its sample map. This holds
// the sound list with its iteration lock, the attributes the sample map reads, the sample-map
// operations (load, clear, embedded maps, reload) and the map's part of the module state.
#pragma once

#include "modules/sampler/ModulatorSamplerSound.h"
#include "modules/sampler/SampleMap.h"
#include "dsp/utility/NonRealtimeProcessor.h"
#include "engine/SampleManager.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/synth/ModulatorSynth.h"
#include "control/SafeFunctionCall.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/nodes/core/StretchPlayer.h"
#include "runtime/realtime/LockfreeQueue.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/SuspendableTimer.h"

#include <optional>

namespace vezu
{

class ComplexGroupManager;

class ModulatorSampler : public ModulatorSynth,
                         public LookupTableProcessor,
                         public NonRealtimeProcessor,
                         public PreloadFollower,
                         public SuspendableTimer::Manager
{
public:
    enum ExtraChains
    {
        SampleStartModulation = ModulatorSynth::numInternalChains,
        GroupFadeModulation,
        numSamplerChains
    };

    static constexpr int maxVoiceAmount = 256;
    static constexpr int numCrossfadeTables = 8;

    enum Parameters
    {
        PreloadSize = ModulatorSynth::numModulatorSynthParameters,
        BufferSize,
        VoiceAmount,
        RRGroupAmount,
        SamplerRepeatMode,
        PitchTracking,
        OneShot,
        CrossfadeGroups,
        Purged,
        Reversed,
        UseStaticMatrix,
        LowPassEnvelopeOrder,
        Timestretching,
        numModulatorSamplerParameters
    };

    static constexpr int maxMicPositions = 8;

    struct ChannelData
    {
        juce::ValueTree exportAsValueTree() const;
        void restoreFromValueTree (const juce::ValueTree& v);

        bool enabled = true;
        float level = 1.0f;
        juce::String suffix;
    };

    // The object form scripts use and the module state hold; in TimestretchOptions.h.
    struct TimestretchOptions;

    /** The sounds of the sampler while a reader of the sound lock; none while the list is written
        on another thread. */
    class SoundIterator
    {
    public:
        explicit SoundIterator (const ModulatorSampler& s);

        bool canIterate() const noexcept
        {
            return lock.holdsLock() || sampler.soundLock.writeAccessIsLockedByCurrentThread();
        }
        ModulatorSamplerSound* getNextSound();

        ModulatorSamplerSound** begin();
        ModulatorSamplerSound** end();

    private:
        const ModulatorSampler& sampler;
        SimpleReadWriteLock::ScopedTryReadLock lock;
        juce::Array<ModulatorSamplerSound*> sounds;
        int index = 0;
    };

    /** The synth's help texts, the sampler's features and its own attributes and chains. */
    struct Documentation : public ModulatorSynth::Documentation
    {
        Documentation();
    };

    ModulatorSampler (ModuleHost* mc, const juce::String& id, int numVoices);
    ~ModulatorSampler() override;

    static juce::Identifier getClassType() { return "StreamingSampler"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Sampler"; }
    juce::String getDescription() const override { return "The main sampler class of VEZU."; }
    ProcessorDocumentation* getDocumentation() const override { return new Documentation(); }

    /** Registers the module type, makes the sample pool the samples slot of every pool collection
        built afterwards and gives the project's handler the sampler's check of sample maps. */
    static void registerModuleType();

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    Processor* getChildProcessor (int index) override;
    const Processor* getChildProcessor (int index) const override;
    int getNumChildProcessors() const override { return numSamplerChains; }
    int getNumInternalChains() const override { return numSamplerChains; }

    ModulatorChain* getSampleStartChain() const noexcept { return sampleStartChain; }
    ModulatorChain* getGroupFadeChain() const noexcept { return groupFadeChain; }

    void prepareToPlay (double sampleRate, int blockSize) override;

    // Voices ------------------------------------------------------------------------------------

    /** 1 ... 256 voices (a synth group's voice count while in one); a lower amount pulls the
        voice limit down with it. The voices are rebuilt through the deferred path. */
    void setVoiceAmount (int n);
    int getVoiceAmount() const noexcept { return voiceAmount; }

    /** Stores at least 2; the synth's limit is that times the group factor. */
    void setVoiceLimit (int n) override;
    int getVoiceLimitValue() const noexcept { return voiceLimitValue; }

    /** RRGroupAmount with crossfading groups, else the number of groups a mask lets play. */
    int getGroupFactor() const noexcept;
    void updateVoiceLimit();

    int getNumActiveVoices() const override;

    /** Offline rendering makes every voice's loader read on the audio thread. */
    void onNonRealtimeChange (bool isNonRealtime) override;
    void setNonRealtime (bool isNonRealtime) { onNonRealtimeChange (isNonRealtime); }

    SampleMap* getSampleMap() const noexcept { return sampleMap.get(); }

    /** A copy of the sound list for the loops over it; iterate it while holding a SoundIterator. */
    SoundIterator getSoundsForIteration() const { return SoundIterator (*this); }
    ModulatorSamplerSound* getSamplerSound (int index) const;

    SimpleReadWriteLock& getSoundLock() noexcept { return soundLock; }
    bool isInSoundChange() const noexcept { return inSoundChange; }

    /** Sets the in-sound-change mark and takes the write side of the sound lock for its lifetime
        (the lock only when enabled and not yet held by the calling thread). */
    class ScopedSoundWrite
    {
    public:
        explicit ScopedSoundWrite (ModulatorSampler& s);
        ~ScopedSoundWrite();

    private:
        ModulatorSampler& sampler;
        const bool previousMark;
        std::optional<SimpleReadWriteLock::ScopedWriteLock> writeLock;

        JUCE_DECLARE_NON_COPYABLE (ScopedSoundWrite)
    };

    /** Appends a sound under the SampleLock. */
    void addSamplerSound (ModulatorSamplerSound* s);

    /** Every voice reset; every sound marked deleted and removed under the SampleLock; the pool
        drops the monoliths nothing else holds. */
    void clearSounds();
    void deleteSound (int index);

    /** Message thread: the sample map's collector of streaming changes pauses and resumes with
        the other interface timers; changes queued meanwhile wait. */
    void suspendStateChanged (bool shouldBeSuspended) override;

    void loadSampleMap (const PoolEntryReference& reference);
    void clearSampleMap();
    void loadEmbeddedSampleMap (const juce::ValueTree& tree);
    void reloadSampleMap();

    void setRRGroupAmount (int n);
    int getRRGroupAmount() const noexcept { return rrGroupAmount; }
    void refreshRRGroupAmountFromSounds();

    /** Fills the table of the highest round-robin group per note and velocity from the sounds
        whose samples are all there and that are not purged. Only on request: it does not follow
        later property changes. */
    void rebuildRRGroupTable();

    /** The table entry, which is the group count when groups are numbered from 1 without gaps;
        -1 for a note or velocity outside 0 ... 127. */
    int getRRGroupsForMessage (int noteNumber, int velocity) const noexcept;

    /** 1 ... 8 mic positions: resizes the routing matrix (unless static) and rebuilds the voices. */
    void setNumChannels (int n);
    int getNumMicPositions() const noexcept { return numChannels; }
    void setMicPositions (const juce::StringArray& suffixes);
    const ChannelData& getChannelData (int index) const;

    /** Whether some sound's first sample has a release start. */
    void refreshReleaseStartFlag();
    bool hasReleaseStart() const noexcept { return releaseStartUsed; }

    void setReversed (bool shouldBeReversed);

    /** Purged samples empty their preloads and the sampler renders nothing; asynchronous runs
        on the loading thread and preloads again when unpurging. */
    void setPurged (bool shouldBePurged, bool asynchronous);
    void setLazyLoading (bool shouldLoadLazily, bool asynchronous);

    /** The Purged attribute: 0 normal, 1 purged, 2 lazy loading. */
    void applyPurgeMode (int mode);

    // Preload and streaming buffers ----------------------------------------------------------

    /** 1 or 2 (the sample manager's disk mode + 1): scales the preload and the loader buffers.
        The sampler's own description applies it through the preload-size refresh and
        refreshVoiceLoaders; the main controller's summary calls that step applyPreloadFactor. */
    void setPreloadFactor (int factor) override;
    int getPreloadFactor() const noexcept { return preloadFactor.load(); }

    /** The preload every sample gets: 0 while loading lazily, -1 for whole samples. */
    int getEffectivePreloadSize() const noexcept;

    /** Preloads every sample (deferred), or marks the refresh pending while the sample manager
        is still loading. */
    void requestPreloadSizeRefresh();
    bool isPreloadRefreshPending() const noexcept { return pendingPreloadRefresh.load(); }
    void runPendingPreloadRefresh() override;
    void reloadSampleData() override { reloadSampleMap(); }

    /** The preload pass (loading thread): false when a sample failed. */
    bool refreshPreloadSizes();

    /** Queues the preload pass for the loading thread. */
    void queuePreloadSizeRefresh();
    void refreshVoiceLoaders();

    /** Sizes the voices' shared buffers and estimates the memory in use. */
    void refreshStreamingBuffers (bool skipResize);
    juce::int64 getMemoryUsage() const noexcept { return memoryUsage.load(); }
    bool isReversed() const noexcept { return reversed; }
    int getPreloadSize() const noexcept { return preloadSize; }
    int getBufferSize() const noexcept { return bufferSize; }
    bool isPitchTrackingEnabled() const noexcept { return pitchTracking; }
    bool isOneShot() const noexcept { return oneShot; }

    // Groups and note handling ----------------------------------------------------------------

    /** The group state in effect at note-on: with the round-robin flag the current group
        decides, without it the mask. */
    struct GroupState
    {
        juce::uint64 mask = 0;
        juce::uint8 roundRobin = 1;
        juce::uint8 multiGroupCount = 0;
        juce::uint8 currentGroup = 1;
    };

    static constexpr int numEventGroupSlots = 64;
    static constexpr int maxEventGroupRecords = numEventGroupSlots - 1;

    /** Any thread (scripts). Each change reaches the audio thread whole, before the next note-on.
        With an event id a record for that event is added; more than 63 of them in one block are
        refused with a console message (false). */
    bool setActiveGroup (int group, int eventId = -1);
    bool setMultiGroupIndex (int group, bool enabled, int eventId = -1);
    bool setMultiGroupState (const int* values128, int count, int eventId = -1);

    /** Group -1 is the current group; volumes that are not finite or subnormal store 0. */
    void setGroupVolume (int group, float gain);

    /** Audio thread: the gain of the current group for the voices. */
    float getGroupGain() const noexcept;

    /** Audio thread: the state note-ons see (the audio thread's own copy). */
    const GroupState& getGroupState() const noexcept { return groupState; }
    int getLastStartedGroup() const noexcept { return lastStartedGroup.load(); }
    int getNoteVelocity (int note) const noexcept
    {
        return juce::isPositiveAndBelow (note, 128) ? (int) noteVelocities[(size_t) note].load() : 0;
    }
    void clearNoteVelocity (int note) noexcept
    {
        if (juce::isPositiveAndBelow (note, 128))
            noteVelocities[(size_t) note].store (0);
    }

    bool isNoteNumberMapped (int note) const;

    // What scripts reach beside the group setters (ModulatorSamplerScriptAccess.cpp) ----------

    /** Whether note-ons advance the current group; scripts may set groups only while it is off. */
    void setRoundRobinEnabled (bool shouldBeEnabled) noexcept { roundRobinEnabled.store (shouldBeEnabled); }
    bool isRoundRobinEnabled() const noexcept { return roundRobinEnabled.load(); }

    /** Audio thread: the group of the event's record in this block, else the current group.
        Other threads get the current group as it is shown: the audio thread's, or the one set
        last and not yet taken over. */
    int getActiveGroupForEvent (int eventId) const noexcept;

    void receiveEvent (const VezuEvent& e) override;
    void handleNoteOff (const VezuEvent& e) override;
    bool soundCanBePlayed (juce::SynthesiserSound* s, int channel, int note, float velocity) const override;
    void markVoiceForRetriggerKill (ModulatorSynthVoice* v) override;
    void prepareVoiceStart (int voiceIndex, const VezuEvent& e) override;
    void renderNextBlock (juce::AudioSampleBuffer& outputBuffer, VezuEventList& inputEvents) override;
    using ModulatorSynth::renderNextBlock;
    bool isUsingStaticMatrix() const noexcept { return useStaticMatrix; }

    // Time stretching (ModulatorSamplerTimestretch.cpp) ---------------------------------------

    /** Any thread: the options are stored at once (getTimestretchOptions reads them back); the
        tempo sync and the voices follow through the deferred path. */
    void setTimestretchOptions (const TimestretchOptions& newOptions);
    TimestretchOptions getTimestretchOptions() const;
    int getTimestretchMode() const noexcept { return timestretchMode.load(); }

    /** The fixed ratio of output to source speed, held in 0.0625 ... 2. */
    void setTimestretchRatio (double newRatio) noexcept;

    /** 1 while disabled; tempo-synced, the host tempo over the tempo of the voice's sample (with
        -1, the first slot that has one; every slot starts at 120 BPM), at most 2; otherwise the
        fixed ratio. */
    double getTimestretchRatio (int voiceIndex = -1) const noexcept;

    /** The per-voice sample tempi, the host tempo and the active flag of tempo-synced stretching;
        a tempo listener of the host while the mode is TempoSynced. */
    using TempoSyncer = radedodade::core::stretch_player<maxVoiceAmount>::tempo_syncer;
    TempoSyncer& getTempoSyncer() noexcept { return tempoSyncer; }

    /** The sample map's files against the sample folder: empty when all is well, else the first
        problem. Replaces the plain reference check of the frontend. An absolute path of a mic
        position is also shown in the host's message window. */
    static juce::String checkSampleMapFiles (const juce::ValueTree& sampleMap, const juce::File& sampleFolder,
                                             const juce::Array<juce::File>& sampleFiles, ModuleHost* host = nullptr);

    // Purge jobs (ModulatorSamplerPurge.cpp) ---------------------------------------------------

    /** Index 0 ... 7: a changed flag purges or brings back that mic position of every sound
        (asynchronously, then on the loading thread with a preload pass). */
    void setMicEnabled (int index, bool enabled);
    bool isLoadingLazily() const noexcept { return purgeState.load() == 2; }

    // Release starts (ModulatorSamplerReleaseStart.cpp) ---------------------------------------

    /** Event id -1: every voice (blocked for every note until allowed again), true. Otherwise,
        on the audio thread, the first active voice of the event (blocked for its note only);
        false when none plays it. */
    bool setAllowReleaseStart (int eventId, bool allowed);

    /** The sample map's options until options (none among them) are set; the streamed samples
        take new ones on the loading thread. */
    void setReleaseStartOptions (StreamingHelpers::ReleaseStartOptions::Ptr newOptions);
    StreamingHelpers::ReleaseStartOptions::Ptr getReleaseStartOptions() const;

    /** The base's pedal handling; on pedal up the released voices jump to their release start. */
    void handleSustainPedal (int midiChannel, bool isDown) override;

    // Sample files and loading (ModulatorSamplerSampleFiles.cpp) -------------------------------

    /** The sample properties of an audio file (createSampleTreeFromMetadata) with its reference
        as "FileName"; an invalid tree when no reader of the sample pool opens it. */
    juce::ValueTree parseSampleFile (const juce::File& file) const;

    /** Runs f at once, unless the sample manager still has loading work queued for this sampler:
        then f runs on the sample-loading thread after that work. True when it ran at once. */
    bool callWhenLoaded (const SafeFunctionCall::Function& f);

    // Low-pass envelope (SamplerEnvelopeFilter.cpp) -------------------------------------------

    /** The voices' low-pass for the sounds with a low-pass envelope; in SamplerEnvelopeFilter.h. */
    class EnvelopeFilter;

    /** Not the audio thread: a new filter set (prepared once the rate is known) replaces the
        current one under the audio lock. A sound's first low-pass envelope asks for it; clearing
        the sounds deletes it. */
    void createEnvelopeFilter();
    EnvelopeFilter* getEnvelopeFilter() const noexcept { return envelopeFilter.get(); }

    /** The filters of the set that run: "LowPassEnvelopeOrder" / 6, held in 1 ... 5. */
    int getNumEnvelopeFilterPoles() const noexcept { return juce::jlimit (1, 5, lowPassEnvelopeOrder.load()); }

    // Sound collectors (ModulatorSamplerGroups.cpp) --------------------------------------------

    /** Sorts the sounds by round-robin group once; ModulatorSamplerGroups.h. */
    class GroupedRoundRobinCollector;

    /** Each installs its collector (replacing the other) or removes it; with neither the synth
        tests every sound. Message thread; the swap happens under the audio lock. */
    void enableComplexGroupManager (bool shouldBeEnabled);
    void setSortByRRGroup (bool shouldSort);
    ComplexGroupManager* getComplexGroupManager() const noexcept;
    GroupedRoundRobinCollector* getGroupedRoundRobinCollector() const noexcept;

    // Group fade (ModulatorSamplerGroups.cpp) ---------------------------------------------------

    /** 0 without table n; else the table's value at x (held in 0 ... 1). Audio thread. */
    float getCrossfadeTableValue (int tableIndex, float x) const noexcept;

    /** Audio thread, crossfading groups: the "Group Fade" values of the voice through the table of
        the group (0-based) from startSample on, or null when the block is flat; the flat value is
        then the group gain. Groups without a table (index outside 0 ... 7) get none. */
    const float* calculateCrossfadeValues (int voiceIndex, int startSample, int numSamples, int group) noexcept;
    bool isCrossfadingGroups() const noexcept { return crossfadeGroups.load (std::memory_order_relaxed); }
    void preVoiceRendering (int startSample, int numSamples) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    // Playback display (ModulatorSamplerPlaybackDisplay.cpp) -----------------------------------

    /** What displays show of the most recently started voice. The audio thread writes it after
        each block and sends change slot 4 when that voice plays another sound. The position is
        kept in file samples, not as a share of the sample's length: the waveform shows the whole
        file, where a share of the sample range would be drawn off by the sample start. A reset
        voice leaves no sound here (the ruler goes down) rather than a position of -1. */
    struct PlaybackDisplay
    {
        const ModulatorSamplerSound* sound = nullptr; // for comparing only: it may be gone
        double filePosition = 0.0;                    // where the first mic plays, in file samples
        int startOffset = 0;                          // samples of start modulation the voice skipped
    };

    PlaybackDisplay getPlaybackDisplay() const noexcept;

    /** Message thread: the sound of the most recently started voice while it is one of the
        sampler's sounds; none when that voice stopped or its sound was removed. */
    ModulatorSamplerSound::Ptr getLastStartedSound() const;

    /** Runs f at once on the sample-loading thread (or, when allowed, the scripting thread) while
        the caller holds the SampleLock or the sampler is outside the audio path; otherwise
        through the kill-state handler. True when it ran. */
    bool callOnLoadingThread (const SafeFunctionCall::Function& f, bool loadingThreadOnly);

protected:
    void applyAttribute (int index, float value) override;

private:
    // Highest round-robin group per note (row) and velocity; read by scripts without a lock.
    std::array<std::array<juce::uint8, 128>, 128> rrGroupTable{};

    friend class SoundIterator;

    // A group setter's change, applied on the audio thread in the order they were made.
    struct GroupCommand
    {
        enum Type : juce::uint8
        {
            ActiveGroup,
            MultiGroupIndex,
            MultiGroupState
        };

        Type type = ActiveGroup;
        bool enabled = false;
        int group = 0;
        int eventId = -1;
        int count = 0;
        juce::uint64 mask = 0;
    };

    struct EventGroupRecord
    {
        juce::uint16 eventId = 0;
        GroupState state;
    };

    bool pushGroupCommand (const GroupCommand& c);
    bool reserveEventRecord (int eventId, const char* setter);
    void applyGroupCommands() noexcept;
    void applyGroupCommand (const GroupCommand& c) noexcept;
    void addEventRecord (int eventId, const GroupState& state) noexcept;
    bool preloadSound (StreamingSamplerSound* sample, int size);
    bool startedBefore (const ModulatorSynthVoice& a, const ModulatorSynthVoice& b) const noexcept;

    void rebuildVoices();

    /** Under the audio lock: takes the voices out of the synth, for the caller to delete once it
        has left the locks. A voice's loaders leave the loading thread's queue under its job lock,
        and a running job holds that lock while it may wait for the synth lock. */
    juce::OwnedArray<juce::SynthesiserVoice> takeVoicesOut();
    void exportGroupLayers (juce::ValueTree& v) const;
    void restoreGroupLayers (const juce::ValueTree& v);
    void prepareGroupManager();

    mutable SimpleReadWriteLock soundLock;
    // Read on the audio thread while the message or loading thread writes them.
    std::atomic<bool> inSoundChange{ false }, oneShot{ false }, crossfadeGroups{ false };
    std::atomic<int> rrGroupAmount{ 1 }, repeatMode{ 3 };
    float crossfadeValue = 1.0f;
    bool reversed = false, pitchTracking = true;
    // 0 normal, 1 purged, 2 lazy loading: what the audio thread and the attribute read.
    std::atomic<int> purgeState{ 0 };
    bool purged = false, lazyLoading = false;
    int voiceAmount = 0;
    int voiceLimitValue = 0;
    std::atomic<int> multiGroupCount{ 0 };
    // Scripts write them while the voices read them: a fixed list of atomics.
    static constexpr int maxGroupVolumes = 256;
    std::array<std::atomic<float>, maxGroupVolumes> groupVolumes;
    std::atomic<int> numGroupVolumes{ 1 };
    std::atomic<bool> groupVolumesUsed{ false };
    int lastBlockSize = 0;

    GroupState groupState;
    std::array<EventGroupRecord, numEventGroupSlots> eventGroupTable{};
    int numEventGroupRecords = 0;
    std::atomic<int> numReservedEventRecords{ 0 };
    LockfreeQueue<GroupCommand> groupCommands{ 128 }; // room for 255
    juce::SpinLock groupCommandWriteLock;
    std::atomic<int> lastStartedGroup{ 1 };
    // The current group as callers off the audio thread see it: the audio thread's, or the one
    // set last and not yet taken over.
    std::atomic<int> currentGroupShown{ 1 };
    std::atomic<bool> roundRobinEnabled{ true };

    // Start order of each voice: repeats of a note in one block share their start time.
    std::array<juce::uint64, maxVoiceAmount> voiceStartOrder{};
    juce::uint64 voiceStartCounter = 0;
    std::array<std::atomic<juce::uint8>, 128> noteVelocities{};
    bool nonRealtime = false;
    std::atomic<int> preloadFactor{ 1 };
    std::atomic<bool> pendingPreloadRefresh{ false };
    bool refreshingPreload = false;
    std::atomic<juce::int64> memoryUsage{ 0 };
    std::unique_ptr<zevu::ZevuSampleBuffer> voiceBuffer;
    juce::AudioBuffer<float> floatScratch{ 2, 0 };
    int preloadSize = 8192;
    int bufferSize = 4096;
    bool useStaticMatrix = false;
    std::atomic<int> lowPassEnvelopeOrder{ 0 };
    bool releaseStartUsed = false;
    std::array<ChannelData, maxMicPositions> channelData;
    int numChannels = 1;
    std::unique_ptr<SampleMap> sampleMap;

    void setEnvelopeFilter (std::unique_ptr<EnvelopeFilter> newFilter);
    std::unique_ptr<EnvelopeFilter> envelopeFilter;

    // Applies the mic positions' enabled flags to the sounds' samples.
    struct AsyncPurger : public juce::AsyncUpdater
    {
        explicit AsyncPurger (ModulatorSampler& s) : sampler (s) {}
        ~AsyncPurger() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;

        ModulatorSampler& sampler;
    };

    void applyMicPurges();

    void applyTimestretchMode();
    void prepareTimestretchForVoice (int voiceIndex);
    void sendTimestretchToVoice (ModulatorSynthVoice* v) const;

    // Voices of the event (-1: every voice of the channel whose key is up) that are not held by a
    // pedal and whose sample has a release start cross into it.
    void jumpToReleaseStarts (int eventId, int channel) noexcept;

    StreamingHelpers::ReleaseStartOptions::Ptr requestedReleaseStartOptions;
    bool releaseStartOptionsRequested = false;
    mutable juce::SpinLock releaseStartOptionsLock;

    // Time stretching: the record for the other threads, what the audio thread reads as atomics
    // and, tempo-synced, the tempo of the sample each voice started.
    std::unique_ptr<TimestretchOptions> timestretchOptions;
    juce::SpinLock timestretchOptionsLock;
    std::atomic<int> timestretchMode{ 0 };
    std::atomic<double> timestretchQuarters{ 0.0 };
    std::atomic<double> timestretchRatio{ 1.0 };
    // The current voice slot: the voice whose tempo-sync slot the syncer reads or writes, set for
    // a voice start or a voice's block while tempo-synced (-1 otherwise).
    mutable radedodade::PolyHandler tempoSyncVoiceSlot{ true };
    TempoSyncer tempoSyncer;
    std::atomic<bool> tempoSyncOn{ false };
    bool tempoListenerAdded = false;
    AsyncPurger purger{ *this };

    void updatePlaybackDisplay() noexcept;
    std::atomic<const ModulatorSamplerSound*> displaySound{ nullptr };
    std::atomic<double> displayFilePosition{ 0.0 };
    std::atomic<int> displayStartOffset{ 0 };
    std::unique_ptr<ModulatorChain::BufferedChain> sampleStartHolder, groupFadeHolder;
    ModulatorChain* sampleStartChain = nullptr;
    ModulatorChain* groupFadeChain = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulatorSampler)
};

/** The sample properties an audio file's metadata holds, as a "Metadata" tree: WAV loops; AIFF
    key and velocity ranges, root, loop mode and the loop points its cue list names. Empty for any
    other source. */
juce::ValueTree createSampleTreeFromMetadata (const juce::StringPairArray& metadata);

} // namespace vezu
