// A sample played from a preloaded head while the rest streams from disk.
#pragma once

#include "streaming/codec/ZevuSampleBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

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

    // The smallest preload buffer a sample gets.
    static constexpr int minimumPreloadSize = 2048;

    StreamingSamplerSound (const juce::String& filePath, StreamingSamplerSoundPool& pool);
    ~StreamingSamplerSound() override;

    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }

    // -1 holds the whole sample.
    void setPreloadSize (int newPreloadSize, bool forceReload = false);
    void loadEntireSample() { setPreloadSize (-1, false); }

    // Plays the range from its end back to its start.
    void setReversed (bool shouldBeReversed);
    bool isReversed() const noexcept { return fileReader.isReversed(); }

    void setSampleStart (int newStart);
    void setSampleEnd (int newEnd);

    int getSampleStart() const noexcept { return sampleStart; }
    int getSampleEnd() const noexcept { return sampleEnd; }
    int getSampleLength() const noexcept { return sampleLength; }
    int getPreloadBufferSize() const noexcept { return preloadBufferSize; }
    bool isEntireSampleLoaded() const noexcept { return entireSampleLoaded; }
    const zevu::ZevuSampleBuffer& getPreloadBuffer() const noexcept { return preloadBuffer; }
    bool isStereo() const noexcept { return fileReader.isStereo(); }
    bool isMissing() const noexcept { return fileReader.isMissing(); }

    double getSampleRate();

    // Fills the first numSamples of target with the sample from position (relative to the sample
    // start) on; what lies past the end stays silent. Called on the sample-loading thread.
    void fillSampleBuffer (zevu::ZevuSampleBuffer& target, int numSamples, int position);

    bool hasSamplesLeftAt (int position) const noexcept { return position < sampleLength; }

    void closeFileHandle() { fileReader.closeFileHandles (true); }

    const juce::Array<LoadingError>& getLoadingErrors() const noexcept { return loadingErrors; }

    class FileReader
    {
    public:
        FileReader (StreamingSamplerSound& owner, StreamingSamplerSoundPool& pool);
        ~FileReader();

        void setFile (const juce::String& path);
        void openFileHandles();
        void closeFileHandles (bool notifyPool);

        // Reads numSamples file samples from position into target at targetOffset; reversed, the
        // position counts back from the sample end and the samples come turned around. The mapped path
        // is used when it covers the range, else the ordinary reader.
        void readFromDisk (zevu::ZevuSampleBuffer& target, int targetOffset, int numSamples, int position,
                           bool useMemoryMapped);

        bool isStereo() const noexcept { return stereo; }
        bool isReversed() const noexcept { return reversed; }
        void setReversed (bool shouldBeReversed) noexcept { reversed = shouldBeReversed; }
        bool isMissing() const noexcept { return missing; }
        int getFileLength() const noexcept { return fileLength; }
        double getReaderSampleRate() const noexcept;
        const juce::String& getPath() const noexcept { return path; }

    private:
        bool reversed = false;
        StreamingSamplerSound& sound;
        StreamingSamplerSoundPool& pool;
        juce::ReadWriteLock fileAccessLock;
        bool stereo = true;
        int fileLength = 0;
        juce::String path;
        std::unique_ptr<juce::MemoryMappedAudioFormatReader> memoryReader;
        std::unique_ptr<juce::AudioFormatReader> normalReader;
        bool handlesOpen = false;
        bool mayUseMemoryMapping = true;
        bool missing = true;
    };

private:
    void recomputeLengthAndReload();
    int getNumChannels() const noexcept { return isStereo() ? 2 : 1; }

    juce::CriticalSection soundLock;
    FileReader fileReader;
    zevu::ZevuSampleBuffer preloadBuffer{ true, 2, 0 };
    double sampleRate = -1.0;
    int requestedPreloadSize = 0;
    int preloadBufferSize = 0;
    bool entireSampleLoaded = false;
    int sampleStart = 0;
    int sampleEnd = 2147483647;
    int sampleLength = 2147483647;
    juce::Array<LoadingError> loadingErrors;

    JUCE_DECLARE_NON_COPYABLE (StreamingSamplerSound)
};

} // namespace vezu
