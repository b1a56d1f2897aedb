#pragma once

#include "runtime/audio/BoundedAudioRead.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <atomic>

namespace zevu
{

// Markers between the sections of a sample archive, each a signed 32-bit little-endian integer.
enum class ArchiveFlag : int
{
    BeginMetadata = 0,
    EndMetadata,
    BeginName,
    EndName,
    BeginTime,
    EndTime,
    BeginMonolithLength,
    EndMonolithLength,
    BeginMonolith,
    EndMonolith,
    SplitMonolith,
    ResumeMonolith,
    EndOfArchive,
    BeginHeaderFile,
    EndHeaderFile,
    BeginAdditionalFile,
    EndAdditionalFile,
    numArchiveFlags
};

// Extracts multi-part sample archives (".hr1", ".hr2" ...) into monolith files of the lossless
// format. Lives on the stack of a background thread whose exit request it polls. The streaming's
// own description names the archive ZevuSampleArchive and its extractor so; the summaries call
// the extraction ZevuSampleArchive::extract.
class ZevuArchiver
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void showStatus (const juce::String& text) = 0;
        virtual void showDetail (const juce::String& text) = 0;
        virtual void reportError (const juce::String& text) = 0;
    };

    enum OverwriteMode
    {
        OverwriteIfNewer = 0,
        LeaveExistingFiles,
        ForceOverwrite
    };

    static constexpr juce::int64 defaultMaxUnpackedBytes = vezu::BoundedAudioRead::defaultMaxBytes;

    struct ExtractionOptions
    {
        int overwriteMode = OverwriteIfNewer;
        bool supportFullDynamics = false;
        juce::File sourceFile;
        juce::File targetDirectory;
        // Written on the extracting thread, read by any other.
        std::atomic<double>* progress = nullptr;      // inside the monolith being written
        std::atomic<double>* partProgress = nullptr;  // inside the current part file
        std::atomic<double>* totalProgress = nullptr; // over all part files
        bool inspectOnly = false;
        // The bytes the extraction may write (monoliths as their decoded 16-bit samples).
        juce::int64 maxUnpackedBytes = defaultMaxUnpackedBytes;
    };

    // The thread may be null (nothing ever asks the extraction to stop).
    explicit ZevuArchiver (juce::Thread* threadToPoll, Listener* listener = nullptr);

    bool extractSampleData (const ExtractionOptions& options);

    static juce::var readMetadata (const juce::File& archiveFile);
    static juce::String getFlagName (int value);

    juce::File getPartFile (const juce::File& firstPart, int partIndex);

    /** The parts of the archive beside the first one ("name.hr1", "name.hr2" ...), sorted by
        name; other files that share the base name are none of them. */
    static juce::Array<juce::File> getPartFiles (const juce::File& firstPart);
    int readFlag (juce::InputStream& stream);
    bool readAndCheckFlag (juce::InputStream* stream, ArchiveFlag expected);

    int getLastFlag() const noexcept { return lastFlag; }

private:
    struct Extraction;

    void status (const juce::String& text);
    void detail (const juce::String& text);
    void error (const juce::String& text);
    bool shouldExit() const;

    juce::Thread* thread;
    Listener* listener;
    int lastFlag = static_cast<int> (ArchiveFlag::numArchiveFlags);
};

// Writes the buffer as a 16-bit WAV file: an absolute name as it stands, anything else in the
// "dumps" folder below the temporary folder (an empty name as the first free "dump.wav").
void dumpToWav (const juce::AudioSampleBuffer& buffer, const juce::String& fileName, double sampleRate);

// Reads the whole file into the buffer; the speed is seconds of audio decoded per second.
// Throws a juce::String when the file is missing, no format reads it, its header claims more
// samples than its data holds, or the samples would take more than maxBytes as floats. The
// streaming's own description names it so; the script glue's summary calls it loadAudioFileIntoBuffer.
void loadAudioFile (juce::AudioSampleBuffer& destination, const juce::File& file, double& decodingSpeed,
                    juce::int64 maxBytes = ZevuArchiver::defaultMaxUnpackedBytes);

} // namespace zevu
