// The sampler's voices: a synth voice that plays the streamed samples of one sampler sound through
// streaming voices (one per mic position), with the sampler's pitch, gain modulation, the sound's
// envelope tables, velocity crossfade, volume, normalisation and pan, and the voice effects.
#pragma once

#include "engine/streaming/SampleThreadPool.h"
#include "modules/sampler/TimestretchOptions.h"
#include "processors/synth/ModulatorSynthVoice.h"
#include "streaming/sampler/StreamingSamplerVoice.h"

#include <atomic>
#include <memory>
#include <vector>

namespace vezu
{

class ModulatorSampler;
class ModulatorSamplerSound;

class ModulatorSamplerVoice : public ModulatorSynthVoice
{
public:
    explicit ModulatorSamplerVoice (ModulatorSampler* owner) : ModulatorSamplerVoice (owner, 1) {}
    ~ModulatorSamplerVoice() override;

    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void calculateBlock (int startSample, int numSamples) override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void resetVoice() override;

    /** Set by the sampler from its "Sample Start" chain before the start: 0 ... 1 as a share of
        the sound's start modulation, or a negative number of samples. */
    void setSampleStartValue (float v) noexcept { sampleStartValue = v; }
    int getSampleStartModValue() const noexcept;

    void setLoaderBufferSize (int numSamples);
    /** Message or loading thread, the voice stopped: each loader's buffer kind (16-bit for
        monolith sample maps). */
    void setStreamingBufferDataType (bool useFloat);
    void setTemporaryVoiceBuffers (zevu::ZevuSampleBuffer* buffer, juce::AudioBuffer<float>* stretchBuffer);
    void setNonRealtime (bool shouldBeNonRealtime);
    void triggerReleaseStart();

    /** The loaders' disk usage summed over the mic positions; each read resets it. */
    float getDiskUsage() noexcept;

    /** The loaders' buffer memory in bytes, summed over the mic positions. */
    size_t getMemoryUsage() const noexcept;

    /** Not the audio thread: makes or drops the stretch engines of every mic position. */
    void setTimestretchOptions (const ModulatorSampler::TimestretchOptions& options);

    /** Audio thread too: held in 0.0625 ... 2. */
    void setTimestretchRatio (double ratio) noexcept;

    /** 0: release starts allowed; 1: off for every note; 2: off for this note only. */
    void setReleaseStartLock (int lock) noexcept { releaseStartLock.store (lock); }
    int getReleaseStartLock() const noexcept { return releaseStartLock.load(); }

    /** Loads a sound that lazy loading left unloaded on the sample-loading thread (on the calling
        thread while rendering offline); its voice stays silent until then and starts at the
        first block after it. */
    class PlayFromPurger : public SampleThreadPool::Job
    {
    public:
        explicit PlayFromPurger (ModulatorSamplerVoice& v) : Job ("Play from purge"), voice (v) {}

        /** Audio thread. False while the job is still queued for another sound. */
        bool start (int noteNumber, float velocity);
        JobStatus runJob() override;

        /** Audio thread: the sound is loaded (by this job or the one another voice started). */
        bool isReady() const noexcept;
        int getNoteNumber() const noexcept { return note; }
        float getVelocity() const noexcept { return velocity; }

    private:
        ModulatorSamplerVoice& voice;
        juce::SynthesiserSound::Ptr soundToLoad;
        std::atomic<bool> done{ false };
        bool followsOtherLoad = false;
        int note = 0;
        float velocity = 0.0f;
    };

    /** Not the audio thread (the voices are stopped): lazy loading gives every voice a reloader. */
    void setUsesPurgeReloader (bool shouldUse);
    bool hasPurgeReloader() const noexcept { return purgeReloader != nullptr; }
    bool isWaitingForReload() const noexcept { return waitingForReload.load(); }

    /** Whether a sample of the sound that is not purged has no preload yet. */
    static bool needsReload (const ModulatorSamplerSound& s);

    ModulatorSamplerSound* getCurrentSamplerSound() const noexcept { return sound; }
    int getNumMicPositions() const noexcept { return (int) streamers.size(); }
    StreamingSamplerVoice& getStreamingVoice (int mic) noexcept { return *streamers[(size_t) mic]; }

protected:
    ModulatorSamplerVoice (ModulatorSampler* owner, int numMics);

    void startVoiceInternal (int noteNumber, float velocity);

    /** Audio thread: false while the reloader still loads; once it is done the voice starts. */
    bool finishReload();

    ModulatorSampler& sampler;
    ModulatorSamplerSound* sound = nullptr;
    float velocityGain = 1.0f;
    float sampleStartValue = 0.0f;
    // Scripts set it from their own thread.
    std::atomic<int> releaseStartLock{ 0 };
    bool nonRealtime = false;
    std::vector<std::unique_ptr<StreamingSamplerVoice>> streamers;
    std::unique_ptr<PlayFromPurger> purgeReloader;
    std::atomic<bool> waitingForReload{ false };
};

/** Plays the mic positions of a sound in sync, each into its own channel pair. */
class MultiMicModulatorSamplerVoice : public ModulatorSamplerVoice
{
public:
    MultiMicModulatorSamplerVoice (ModulatorSampler* owner, int numMics) : ModulatorSamplerVoice (owner, numMics) {}
};

} // namespace vezu
