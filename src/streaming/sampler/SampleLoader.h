// Feeds one streaming voice with the sample behind the preload buffer: two streaming buffers, one
// read by the voice while the sample-loading thread fills the other, swapped as the voice moves on.
#pragma once

#include "engine/streaming/SampleThreadPool.h"
#include "runtime/realtime/ReleasePool.h"
#include "streaming/sampler/StreamingSamplerSound.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace vezu
{

class StreamingSamplerVoice;

class SampleLoader : public SampleThreadPool::Job
{
public:
    // Closes the file handles of samples the last voice stopped reading, off the audio thread.
    class Unmapper : public SampleThreadPool::Job
    {
    public:
        explicit Unmapper (SampleLoader& owner) : Job ("Unmapper"), loader (owner) {}

        // Audio thread: takes a reference to the sound (dropped on the loading thread).
        void addSound (StreamingSamplerSound* sound, bool lowerVoiceCount) noexcept;

        JobStatus runJob() override;

    private:
        SampleLoader& loader;
        // Each sound's tag: its voice count is to be lowered.
        vezu::BasicReleasePool<8> sounds;
    };

    // A block's source: the buffer the voice reads and the index of its first sample.
    struct ReadRange
    {
        const zevu::ZevuSampleBuffer* buffer = nullptr;
        int index = 0;

        int getNumAvailable() const noexcept { return buffer != nullptr ? buffer->getNumSamples() - index : 0; }
    };

    // The pool must outlive the loader.
    explicit SampleLoader (SampleThreadPool* pool);
    ~SampleLoader() override;

    // Message or loading thread, with the voice stopped: buffers only ever grow.
    void setBufferSize (int numSamples);
    void setMinimumBufferSize (int numSamples);
    // Float for files, 16-bit for monolith entries.
    void setStreamingBufferDataType (bool useFloat);
    bool isStreamingBufferFloat() const noexcept { return bufferA.isFloatingPoint(); }

    // Offline rendering: the loading work runs on the calling thread.
    void setSynchronous (bool shouldBeSynchronous) noexcept { synchronous = shouldBeSynchronous; }
    bool isSynchronous() const noexcept { return synchronous; }

    // Audio thread.
    void startNote (StreamingSamplerSound* sound, int startOffset);

    // Audio thread, after every block with the voice's new position; false when the disk has
    // fallen behind.
    bool advanceReadIndex (double position);

    // Audio thread: where the voice reads numSamplesNeeded (its step plus its fraction) from. A
    // range that crosses the read buffer's end is assembled in tempBuffer, as far as it fits.
    ReadRange getReadBufferRange (zevu::ZevuSampleBuffer& tempBuffer, double numSamplesNeeded);

    // Audio thread: the release crossfade has ended; what follows is the release tail.
    void jumpToReleaseBuffer() noexcept
    {
        releaseJumpPending = true;
        releaseTail.store (1);
    }

    bool isPlayingReleaseTail() const noexcept { return releaseTail.load() != 0; }

    // A voice whose time-stretch pre-roll the next run performs.
    void setPendingVoice (StreamingSamplerVoice* voice) noexcept
    {
        // Marked first: a run that finds the voice claims the pre-roll through the state.
        preRollState.store (voice != nullptr ? preRollQueued : noPreRoll);
        pendingVoice.store (voice);
    }

    StreamingSamplerVoice* getPendingVoice() const noexcept { return pendingVoice.load(); }

    /** Any thread, the audio thread included: a pre-roll that has not begun is dropped. True
        when none runs afterwards; false while one runs on another thread. */
    bool dropPendingPreRoll() noexcept;

    /** Not the audio thread (it waits, taking no lock: the caller may hold any). Drops a
        pre-roll that has not begun and lets one that runs end, unless it runs on the calling
        thread itself; afterwards the voice's state is the caller's. */
    void finishPendingPreRoll() noexcept;

    // Queues (or, synchronous, runs) a load of the write buffer; false on an overrun.
    bool requestNewData();

    void reset();

    float getDiskUsage() noexcept { return diskUsage.exchange (0.0f); }
    size_t getMemoryUsage() const noexcept { return static_cast<size_t> (bufferA.getNumSamples()) * 4; }
    StreamingSamplerSound* getLoadedSound() const noexcept { return sound.load(); }
    const juce::CriticalSection& getLoaderLock() const noexcept { return lock; }

    JobStatus runJob() override;

private:
    void applyBufferSizes();
    void fillWriteBuffer();

    std::atomic<int> releaseTail{ 0 };
    bool releaseJumpPending = false;
    bool synchronous = false;
    std::atomic<StreamingSamplerVoice*> pendingVoice{ nullptr };

    enum PreRollState
    {
        noPreRoll = 0,
        preRollQueued,
        preRollRunning
    };

    std::atomic<int> preRollState{ noPreRoll };
    std::atomic<juce::Thread::ThreadID> preRollThread{ nullptr };
    Unmapper unmapper;
    juce::CriticalSection lock;
    std::atomic<bool> loading{ false };
    double readIndex = 0.0;
    double readBufferOffset = 0.0;
    std::atomic<StreamingSamplerSound*> sound{ nullptr };
    int startOffset = 0;
    int bufferSize = 4096;
    int minimumBufferSize = 0;
    std::atomic<int> nextBlockPosition{ 0 };
    bool entireSampleLoaded = false;
    std::atomic<bool> voiceCounted{ false };
    std::atomic<zevu::ZevuSampleBuffer*> readBuffer{ nullptr };
    std::atomic<zevu::ZevuSampleBuffer*> writeBuffer{ nullptr };
    std::atomic<float> diskUsage{ 0.0f };
    double lastLoadStart = 0.0;
    SampleThreadPool* pool;
    zevu::ZevuSampleBuffer bufferA{ true, 2, 0 }, bufferB{ true, 2, 0 };
    std::atomic<bool> writeBufferCleared{ false };

    JUCE_DECLARE_NON_COPYABLE (SampleLoader)
};

} // namespace vezu
