// A sample played from a preloaded head while the rest streams from disk.
#pragma once

#include "pools/references/PoolEntryReference.h"
#include "streaming/codec/VezuLosslessAudioFormat.h"
#include "streaming/codec/ZevuSampleBuffer.h"
#include "streaming/monolith/ZevuMonolithInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <bitset>
#include <memory>
#include <optional>
#include <utility>

namespace vezu
{

// Owner of the formats that open sample files and of the count of file handles held open.
class StreamingSamplerSoundPool
{
public:
    StreamingSamplerSoundPool();
    virtual ~StreamingSamplerSoundPool() = default;

    virtual void increaseNumOpenFileHandles() noexcept { ++numOpenFileHandles; }
    virtual void decreaseNumOpenFileHandles() noexcept;

    int getNumOpenFileHandles() const noexcept { return numOpenFileHandles.load(); }
    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }

private:
    juce::AudioFormatManager formatManager;
    std::atomic<int> numOpenFileHandles{ 0 };

    JUCE_DECLARE_NON_COPYABLE (StreamingSamplerSoundPool)
};

namespace StreamingHelpers
{
// How a voice crosses from what it plays into the material behind a release start. One record is
// shared by the samples of a sample map.
struct ReleaseStartOptions : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<ReleaseStartOptions>;

    enum class GainMatchingMode
    {
        None = 0,
        Volume,
        Offset
    };

    static const juce::StringArray& getGainMatchingModeNames();

    // The object form scripts read; the fade gamma is written within 0.125..4.
    juce::var toJSON() const;

    // Every member from the object, with its default when missing (a value that is no object gives
    // all defaults): fade time held to 0..44100, gamma to 0..2; a mode name that is none of the
    // names keeps the mode.
    void fromJSON (const juce::var& v);

    int releaseFadeTime = 4096;
    float fadeGamma = 1.0f;
    bool useAscendingZeroCrossing = false;
    GainMatchingMode gainMatchingMode = GainMatchingMode::None;
    float peakSmoothing = 0.96f;
};
} // namespace StreamingHelpers

class StreamingSamplerSound : public juce::SynthesiserSound
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<StreamingSamplerSound>;

    // What a failed load reports: the file (or sample) it concerns and what went wrong.
    struct LoadingError
    {
        juce::String fileName;
        juce::String errorDescription;
    };

    // The material behind the release start, faded in, with what a voice needs to level it.
    struct ReleaseStartData
    {
        juce::Array<std::pair<int, float>> zeroCrossings;
        zevu::ZevuSampleBuffer buffer;
        float releasePeak = 0.0f;
        // Written by the voice on the audio thread.
        float runningPeak = 0.0f;
    };

    // The smallest preload buffer a sample gets.
    static constexpr int minimumPreloadSize = 2048;
    // Loops up to this length are held in memory; longer ones stream.
    static constexpr int maxLoopBufferSize = 8191;
    static constexpr int unknownLength = 2147483647;

    StreamingSamplerSound (const juce::String& filePath, StreamingSamplerSoundPool& pool);
    StreamingSamplerSound (const PoolEntryReference& reference, StreamingSamplerSoundPool& pool);

    // One channel file of a monolith entry, read as 16-bit data. A sample index of -1 is missing.
    StreamingSamplerSound (ZevuMonolithInfo::Ptr monolith, int channelIndex, int sampleIndex);

    ~StreamingSamplerSound() override;

    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int) override { return true; }
    bool appliesToVelocity (int velocity) const noexcept;

    // Filled by the sampler's sound.
    void setKeySet (const std::bitset<128>& keys) noexcept { keySet = keys; }
    void setVelocitySet (const std::bitset<128>& velocities) noexcept { velocitySet = velocities; }
    const std::bitset<128>& getKeySet() const noexcept { return keySet; }
    const std::bitset<128>& getVelocitySet() const noexcept { return velocitySet; }

    // -1 holds the whole sample.
    void setPreloadSize (int newPreloadSize, bool forceReload = false);
    void loadEntireSample() { setPreloadSize (-1, false); }
    int getRequestedPreloadSize() const noexcept { return requestedPreloadSize; }

    // While set, range, preload and loop changes are only recorded; clearing it applies them once.
    void setDelayPreloadInitialisation (bool shouldDelay);
    bool isPreloadDelayed() const noexcept { return delayPreload; }

    // A purged sample empties its preload buffer on the next preload.
    void setPurged (bool shouldBePurged) noexcept { purged = shouldBePurged; }
    bool isPurged() const noexcept { return purged; }

    // Plays the range from its end back to its start.
    void setReversed (bool shouldBeReversed);
    bool isReversed() const noexcept { return fileReader.isReversed(); }

    void setSampleStart (int newStart);
    void setSampleEnd (int newEnd);
    void setSampleStartModulation (int newModulation);

    int getSampleStart() const noexcept { return sampleStart; }
    int getSampleEnd() const noexcept { return sampleEnd; }
    int getSampleLength() const noexcept { return sampleLength; }
    int getSampleStartModulation() const noexcept { return sampleStartModulation; }
    int getPreloadBufferSize() const noexcept { return preloadBufferSize; }
    bool isEntireSampleLoaded() const noexcept { return entireSampleLoaded; }
    const zevu::ZevuSampleBuffer& getPreloadBuffer() const noexcept { return preloadBuffer; }
    zevu::ZevuSampleBuffer& getPreloadBuffer() noexcept { return preloadBuffer; }
    bool isStereo() const noexcept { return fileReader.isStereo(); }
    bool isMissing() const noexcept { return fileReader.isMissing(); }
    bool isMonolithic() const noexcept { return fileReader.isMonolithic(); }
    bool isUsable() const noexcept { return !isMissing() && !purged; }

    void setLoopEnabled (bool shouldLoop);
    void setLoopStart (int newLoopStart);
    void setLoopEnd (int newLoopEnd);
    void setLoopCrossfade (int newCrossfadeLength);
    void setCrossfadeGamma (float newGamma);

    bool isLoopEnabled() const noexcept { return loopEnabled; }
    // In play order when reversed.
    int getLoopStart (bool inPlayOrder = false) const noexcept;
    int getLoopEnd (bool inPlayOrder = false) const noexcept;
    int getLoopLength() const noexcept { return loopEnd - loopStart; }
    int getLoopCrossfade() const noexcept { return crossfadeLength; }
    float getCrossfadeGamma() const noexcept { return crossfadeGamma; }
    // Play-order positions of the seam's crossfade.
    juce::Range<int> getCrossfadeArea() const noexcept { return { crossfadeStart, crossfadeEnd }; }
    const zevu::ZevuSampleBuffer* getLoopBuffer() const noexcept { return loopBuffer.get(); }
    const zevu::ZevuSampleBuffer* getCrossfadeBuffer() const noexcept { return crossfadeBuffer.get(); }

    // 0 is none; a file position, held at the sample end.
    void setReleaseStart (int newReleaseStart);
    int getReleaseStart() const noexcept { return releaseStart; }
    void setReleaseStartOptions (StreamingHelpers::ReleaseStartOptions::Ptr newOptions);
    StreamingHelpers::ReleaseStartOptions::Ptr getReleaseStartOptions() const noexcept { return releaseStartOptions; }
    ReleaseStartData* getReleaseStartData() noexcept { return releaseStartData.get(); }
    bool isReleaseStartEnabled() const noexcept { return releaseStart > 0; }

    double getSampleRate();

    // Fills the first numSamples of target with the sample from play position (relative to the
    // sample start) on, looping and crossfading as set; a release tail stops at the sample end and
    // never loops. Sample-loading thread (or a synchronous loader).
    void fillSampleBuffer (zevu::ZevuSampleBuffer& target, int numSamples, int position, bool playsReleaseTail = false);

    bool hasSamplesLeftAt (int position) const noexcept
    {
        return (loopEnabled && loopEnd != loopStart) || position < sampleLength;
    }

    // Loaders streaming from this sample; while any is, the file handles stay open.
    void increaseVoiceCount() noexcept { fileReader.increaseVoiceCount(); }
    void decreaseVoiceCount() noexcept { fileReader.decreaseVoiceCount(); }
    int getVoiceCount() const noexcept { return fileReader.getVoiceCount(); }

    void closeFileHandle() { fileReader.closeFileHandles (true); }

    // Bytes held in memory: the preload and the crossfade buffer.
    size_t getMemoryUsage() const noexcept;

    // The largest absolute level over the sample range, 0 without a reader.
    float getNormalizedPeak();

    // Rising zero crossings over the sample range, relative to its start: each sample >= 0 after
    // one below 0. With firstRisesFromZero a range that starts at exactly 0 and does not fall
    // crosses at sample 1 as well (the legato layer aligns such a start).
    juce::Array<int> getZeroCrossings (bool firstRisesFromZero = false);

    // Rewrites the file with the buffer (of the sample's channel count) in its own format. The
    // streaming's own description names it so; the script objects' summary calls it writeBufferToFile.
    bool replaceFileContent (const juce::AudioBuffer<float>& newContent);

    // A new reader on the whole file or monolith entry, owned by the caller; null when none can be made.
    juce::AudioFormatReader* createAudioReader();

    juce::String getFileName (bool fullPath = false) const;
    juce::int64 getHashCode() const noexcept { return fileReader.getHashCode(); }
    const std::optional<PoolEntryReference>& getPoolReference() const noexcept { return fileReader.getPoolReference(); }

    // Clears a single file's missing mark once its path names a file again.
    void checkFileReference();

    juce::String getSampleStateAsString() const;

    const juce::Array<LoadingError>& getLoadingErrors() const noexcept { return loadingErrors; }

    juce::CriticalSection& getSampleLock() noexcept { return soundLock; }

    class FileReader
    {
    public:
        FileReader (StreamingSamplerSound& owner, StreamingSamplerSoundPool* pool);
        ~FileReader();

        void setFile (const juce::String& path);
        void setFile (const PoolEntryReference& reference);
        void setMonolith (ZevuMonolithInfo::Ptr info, int channelIndex, int sampleIndex);

        void openFileHandles();
        void closeFileHandles (bool notifyPool);

        // Reads numSamples file samples from position into target at targetOffset; reversed, the
        // position counts back from the sample end and the samples come turned around. The mapped path
        // is used when it covers the range, else the ordinary reader. 16-bit targets read monolith
        // entries without conversion.
        void readFromDisk (zevu::ZevuSampleBuffer& target, int targetOffset, int numSamples, int position,
                           bool useMemoryMapped);

        bool isStereo() const noexcept { return stereo; }
        bool isReversed() const noexcept { return reversed; }
        void setReversed (bool shouldBeReversed) noexcept { reversed = shouldBeReversed; }
        bool isMissing() const noexcept { return missing; }
        void setMissing (bool shouldBeMissing) noexcept { missing = shouldBeMissing; }
        bool isMonolithic() const noexcept { return monolithInfo != nullptr; }
        int getFileLength() const noexcept { return fileLength; }
        double getReaderSampleRate() const noexcept;
        const juce::String& getPath() const noexcept { return path; }
        const juce::String& getMonolithFileName() const noexcept { return monolithName; }
        const std::optional<PoolEntryReference>& getPoolReference() const noexcept { return poolReference; }
        juce::int64 getHashCode() const noexcept { return hashCode; }
        StreamingSamplerSoundPool* getPool() const noexcept { return pool; }

        juce::AudioFormatReader* createReader();

        void increaseVoiceCount() noexcept { ++voiceCount; }
        void decreaseVoiceCount() noexcept;
        int getVoiceCount() const noexcept { return voiceCount.load(); }

        // Null unless the handles are open.
        juce::AudioFormatReader* getOrdinaryReader() const noexcept { return normalReader.get(); }

    private:
        bool reversed = false;
        StreamingSamplerSoundPool* pool;
        ZevuMonolithInfo::Ptr monolithInfo;
        int monolithSampleIndex = -1, monolithChannelIndex = -1;
        juce::String monolithName;
        juce::ReadWriteLock fileAccessLock;
        bool stereo = true;
        int fileLength = 0;
        juce::String path;
        std::optional<PoolEntryReference> poolReference;
        juce::int64 hashCode = 0;
        StreamingSamplerSound& sound;
        std::unique_ptr<juce::MemoryMappedAudioFormatReader> memoryReader;
        std::unique_ptr<juce::AudioFormatReader> normalReader;
        zevu::ZevuSubSectionReader* monolithReader = nullptr; // the ordinary reader of an entry
        bool handlesOpen = false;
        std::atomic<int> voiceCount{ 0 };
        bool mayUseMemoryMapping = true;
        bool missing = true;
    };

private:
    void recomputeLengthAndReload();
    void applyLoop();
    void refreshCrossfadeArea() noexcept;
    void rebuildCrossfadeBuffer();
    void rebuildReleaseStartData();
    void writeCrossfadeIntoBuffers();
    void readPiece (zevu::ZevuSampleBuffer& target, int offset, int numSamples, int position, bool releaseTail);
    zevu::ZevuSampleBuffer makeBuffer (int numChannels, int numSamples) const;
    int getNumChannels() const noexcept { return isStereo() ? 2 : 1; }
    bool usesFloat() const noexcept { return !isMonolithic(); }
    // Play order position to the file position the reader takes.
    int toReadPosition (int playPosition) const noexcept;

    juce::CriticalSection soundLock;
    FileReader fileReader;
    bool purged = false;
    bool delayPreload = false;
    zevu::ZevuSampleBuffer preloadBuffer{ true, 2, 0 };
    double sampleRate = -1.0;
    int requestedPreloadSize = 0;
    int preloadBufferSize = 0;
    bool entireSampleLoaded = false;
    int sampleStart = 0;
    int sampleEnd = unknownLength;
    int sampleLength = unknownLength;
    int sampleStartModulation = 0;
    bool loopEnabled = false;
    int loopStart = 0;
    int loopEnd = unknownLength;
    int crossfadeLength = 0;
    float crossfadeGamma = 1.0f;
    int crossfadeStart = 0, crossfadeEnd = 0;
    std::bitset<128> keySet, velocitySet;
    std::unique_ptr<zevu::ZevuSampleBuffer> crossfadeBuffer, loopBuffer;
    int releaseStart = 0;
    StreamingHelpers::ReleaseStartOptions::Ptr releaseStartOptions;
    std::unique_ptr<ReleaseStartData> releaseStartData;
    juce::Array<LoadingError> loadingErrors;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StreamingSamplerSound)
    JUCE_DECLARE_NON_COPYABLE (StreamingSamplerSound)
};

} // namespace vezu
