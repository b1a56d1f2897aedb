/*
 * Unpacks sample archives that may span several part files, and has helpers that dump a buffer to
 * a WAV file and decode an audio file into memory. An archive is a run of integer flags that frame
 * its pieces: metadata, an optional header file, additional files, then the monoliths with their
 * audio as FLAC. The extraction follows the flags in strict order, gathers each monolith's pieces
 * in a temporary FLAC file and encodes that again in the lossless monolith format. Between steps
 * it polls the thread for an exit request, and it reports through the listener.
 */
#include "streaming/archive/ZevuArchiver.h"

#include "runtime/audio/BoundedAudioRead.h"
#include "runtime/audio/WavChunkCheck.h"
#include "runtime/text/BoundedFileRead.h"
#include "runtime/text/JSONReader.h"
#include "pools/files/FileHandlerBase.h"
#include "streaming/codec/BlockCoder.h"
#include "streaming/codec/VezuLosslessAudioFormat.h"

#include <chrono>

namespace zevu
{

namespace
{
// Samples per channel handled in one turn of the decoding loop: for stereo, the float buffer takes
// 2 MB.
constexpr int chunkSize = 262144;
constexpr int copyBufferSize = 16384;

// Names are short; the metadata is a small JSON text. Neither may make us read a whole part.
constexpr int maxNameLength = 4096;
constexpr int maxMetadataLength = 16 * 1024 * 1024;

juce::int64 bytesLeft (juce::InputStream& stream)
{
    // A stream that gives a negative total length counts as having nothing left.
    return juce::jmax<juce::int64> (0, stream.getTotalLength() - stream.getPosition());
}

// A zero-ended UTF-8 string; false when the stream ends first, the text is too long or it is
// not UTF-8 (juce::String and juce::File take such bytes unchecked and misread them).
bool readString (juce::InputStream& stream, int maxLength, juce::String& result)
{
    juce::MemoryOutputStream text;

    // One turn more than maxLength, for the closing zero: with a limit of 4096, a text of 4096
    // bytes passes and one of 4097 does not.
    for (int i = 0; i <= maxLength; ++i)
    {
        char c = 0;

        if (stream.read (&c, 1) != 1)
            return false;

        if (c == 0)
        {
            if (!juce::CharPointer_UTF8::isValidString (static_cast<const char*> (text.getData()),
                                                        (int) text.getDataSize()))
                return false;

            result = text.toUTF8();
            return true;
        }

        text.writeByte (c);
    }

    return false;
}

// A byte count the part can still hold, or -1.
juce::int64 readByteCount (juce::InputStream& stream)
{
    // readInt64() gives 0 on a stream that is too short, which would pass for a valid empty piece.
    if (bytesLeft (stream) < 8)
        return -1;

    const auto n = stream.readInt64();
    return (n < 0 || n > bytesLeft (stream)) ? -1 : n;
}

bool copyBytes (juce::InputStream& source, juce::OutputStream& destination, juce::int64 numBytes)
{
    // The stream returns what it really wrote, so a source that ends early shows as a smaller
    // count.
    return destination.writeFromInputStream (source, numBytes) == numBytes;
}

// Names from the archive stay inside the target directory.
bool resolveInside (const juce::File& directory, const juce::String& relativePath, juce::File& result)
{
    // A path such as "../x" passes these tests, but getChildFile() resolves it to a place outside
    // the directory and the isAChildOf() test below refuses it.
    if (relativePath.isEmpty() || juce::File::isAbsolutePath (relativePath) || relativePath.containsChar ('\\') ||
        relativePath.startsWithChar ('~'))
        return false;

    result = directory.getChildFile (relativePath);
    return result.isAChildOf (directory);
}

bool writeWholeFile (juce::InputStream& source, const juce::File& target, juce::int64 numBytes)
{
    if (!target.getParentDirectory().createDirectory())
        return false;

    // Written beside the target and renamed: a failed copy leaves the old file as it was.
    juce::TemporaryFile temporary (target);
    {
        // The scope closes the stream before the rename below, which some systems refuse for an
        // open file.
        juce::FileOutputStream out (temporary.getFile(), copyBufferSize);

        if (!out.openedOk() || !copyBytes (source, out, numBytes))
            return false;

        // Writes are buffered, so a full disk may only show in the status after the flush.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

// Either pointer may be null: without a thread there is never an exit request, and without a
// listener the messages are dropped.
ZevuArchiver::ZevuArchiver (juce::Thread* threadToPoll, Listener* l) : thread (threadToPoll), listener (l) {}

void ZevuArchiver::status (const juce::String& text)
{
    if (listener != nullptr)
        listener->showStatus (text);
}

void ZevuArchiver::detail (const juce::String& text)
{
    if (listener != nullptr)
        listener->showDetail (text);
}

void ZevuArchiver::error (const juce::String& text)
{
    if (listener != nullptr)
        listener->reportError (text);
}

bool ZevuArchiver::shouldExit() const
{
    return thread != nullptr && thread->threadShouldExit();
}

juce::String ZevuArchiver::getFlagName (int value)
{
    static const char* const names[] = { "BeginMetadata", "EndMetadata", "BeginName",           "EndName",
                                         "BeginTime",     "EndTime",     "BeginMonolithLength", "EndMonolithLength",
                                         "BeginMonolith", "EndMonolith", "SplitMonolith",       "ResumeMonolith",
                                         "EndOfArchive" };

    // The value is the index into the table; one outside it, such as the -1 that readFlag() gives
    // at the end of the data, reads "Undefined".
    if (value >= 0 && value < static_cast<int> (std::size (names)))
        return names[value];

    return "Undefined";
}

int ZevuArchiver::readFlag (juce::InputStream& stream)
{
    // The length is tested first because readInt() gives 0 on a short stream, and 0 is itself a
    // flag in the name table.
    lastFlag = bytesLeft (stream) >= 4 ? stream.readInt() : -1;
    detail ("    R " + getFlagName (lastFlag));
    return lastFlag;
}

// Accepts a null stream, so callers can pass a part that did not open and get the same false as
// for a wrong flag. The detail line names the expected flag, not the one found.
bool ZevuArchiver::readAndCheckFlag (juce::InputStream* stream, ArchiveFlag expected)
{
    detail ("    R " + getFlagName (static_cast<int> (expected)));

    if (stream == nullptr || bytesLeft (*stream) < 4)
        return false;

    lastFlag = stream->readInt();
    return lastFlag == static_cast<int> (expected);
}

juce::File ZevuArchiver::getPartFile (const juce::File& firstPart, int partIndex)
{
    // For "Samples.hr1" and index 2 this gives "Samples.hr2" in the same folder.
    auto f = firstPart.getSiblingFile (firstPart.getFileNameWithoutExtension() + ".hr" + juce::String (partIndex));
    detail ("New Part " + f.getFileName());
    return f;
}

// Only "base.hrN": the installer deletes these parts after extracting, and other files that
// share the base name are the user's.
juce::Array<juce::File> ZevuArchiver::getPartFiles (const juce::File& firstPart)
{
    auto files = vezu::getFilesWithSameBaseName (firstPart);

    // Runs backwards so that a removal does not shift entries still to be visited.
    for (int i = files.size(); --i >= 0;)
    {
        const auto extension = files.getReference (i).getFileExtension();

        // The length test is needed for a bare ".hr", whose empty rest would pass the digit test:
        // ".hr1" stays, ".hr" and ".hrx" go.
        if (!extension.startsWith (".hr") || extension.length() < 4 ||
            !extension.substring (3).containsOnly ("0123456789"))
            files.remove (i);
    }

    return files;
}

// Reads just the head of the first part, without extracting anything. A file that does not open, a
// wrong flag or an overlong text gives a void var.
juce::var ZevuArchiver::readMetadata (const juce::File& archiveFile)
{
    juce::FileInputStream in (archiveFile);

    if (!in.openedOk() || bytesLeft (in) < 4 || in.readInt() != static_cast<int> (ArchiveFlag::BeginMetadata))
        return {};

    juce::String text;

    if (!readString (in, maxMetadataLength, text) || bytesLeft (in) < 4 ||
        in.readInt() != static_cast<int> (ArchiveFlag::EndMetadata))
        return {};

    return vezu::JSONReader::parse (text);
}

// Returns false after an exit request without reporting an error, so callers must not expect a
// message with each failure. An inspection walks the same flags and still copies each monolith's
// FLAC data to a temporary file to check its header, but decodes no samples and leaves existing
// monoliths alone.
bool ZevuArchiver::extractSampleData (const ExtractionOptions& o)
{
    const auto readError = [this]
    {
        error ("Read error");
        return false;
    };

    auto targetDirectory = o.targetDirectory;

    // What the extraction writes, counted before each piece is written.
    juce::int64 unpacked = 0;
    const auto fitsLimit = [&] (juce::int64 numBytes, const juce::String& what)
    {
        if (o.inspectOnly)
            return true;

        // Written as a subtraction so that a huge count cannot overflow the sum. With a limit of
        // 100 and 70 counted, a piece of 30 passes and one of 40 is refused.
        if (numBytes > o.maxUnpackedBytes - unpacked)
        {
            error (vezu::BoundedAudioRead::describeTooLarge (what, unpacked + numBytes, o.maxUnpackedBytes));
            return false;
        }

        unpacked += numBytes;
        return true;
    };

    if (!targetDirectory.isDirectory() && !targetDirectory.createDirectory())
        status ("Can't create target directory");

    // At least 1, since the progress below divides by it.
    const auto numParts = juce::jmax (1, getPartFiles (o.sourceFile).size());
    int partIndex = 1;
    auto partFile = o.sourceFile;
    auto stream = std::make_unique<juce::FileInputStream> (partFile);

    // A part that did not open becomes a null stream, which readAndCheckFlag() turns into a read
    // error.
    if (!stream->openedOk())
        stream.reset();

    juce::FlacAudioFormat flacFormat;
    VezuLosslessAudioFormat losslessFormat;

    if (!readAndCheckFlag (stream.get(), ArchiveFlag::BeginMetadata))
        return readError();

    juce::String metadata;

    if (!readString (*stream, maxMetadataLength, metadata))
        return readError();

    if (!readAndCheckFlag (stream.get(), ArchiveFlag::EndMetadata))
        return readError();

    detail (metadata);

    // From here on, flag holds the flag already taken from the stream for the next piece. Each
    // block has to leave it at the following piece, or the loops below lose their place.
    auto flag = readFlag (*stream);

    if (flag == static_cast<int> (ArchiveFlag::BeginHeaderFile))
    {
        detail ("    Read Header file");
        const auto n = readByteCount (*stream);

        if (n < 0)
            return readError();

        detail (juce::String (n) + " bytes");

        if (!fitsLimit (n, "The archive"))
            return false;

        if (!o.inspectOnly && !writeWholeFile (*stream, targetDirectory.getChildFile ("header.dat"), n))
            return readError();

        // Written or skipped, the bytes must be consumed, because the end flag is expected right
        // behind them.
        if (o.inspectOnly)
            stream->skipNextBytes (n);

        if (!readAndCheckFlag (stream.get(), ArchiveFlag::EndHeaderFile))
            return readError();

        flag = readFlag (*stream);
    }

    while (flag == static_cast<int> (ArchiveFlag::BeginAdditionalFile))
    {
        detail ("    Read Additional file");
        const auto n = readByteCount (*stream);

        if (n < 0)
            return readError();

        detail (juce::String (n) + " bytes");

        juce::String path;
        juce::File target;

        // The count is tested again because the path lies between it and the data: a count of 990
        // fits 1000 remaining bytes, but not the 980 left after a path of 20.
        if (!readString (*stream, maxNameLength, path) || n > bytesLeft (*stream) ||
            !resolveInside (targetDirectory, path, target))
            return readError();

        if (!fitsLimit (n, "The archive"))
            return false;

        if (o.inspectOnly)
            stream->skipNextBytes (n);
        else if (!writeWholeFile (*stream, target, n))
            return readError();

        if (!readAndCheckFlag (stream.get(), ArchiveFlag::EndAdditionalFile))
            return readError();

        flag = readFlag (*stream);
    }

    // Opens the next part and reads the head of its continuation piece; the piece's size or -1.
    const auto resumeInNextPart = [&]() -> juce::int64
    {
        ++partIndex;
        // Closes the finished part before the next one is opened. The callers share this stream
        // variable, so afterwards they read from the new part.
        stream.reset();
        partFile = getPartFile (o.sourceFile, partIndex);
        stream = std::make_unique<juce::FileInputStream> (partFile);

        if (!stream->openedOk())
            stream.reset();

        if (!readAndCheckFlag (stream.get(), ArchiveFlag::BeginMonolithLength))
            return -1;

        const auto n = readByteCount (*stream);

        if (n < 0 || !readAndCheckFlag (stream.get(), ArchiveFlag::EndMonolithLength))
            return -1;

        // The value -2 stands for an exit request, which the callers turn into a quiet false; -1
        // becomes a read error.
        if (shouldExit())
            return -2;

        if (!readAndCheckFlag (stream.get(), ArchiveFlag::ResumeMonolith) || n > bytesLeft (*stream))
            return -1;

        return n;
    };

    while (flag == static_cast<int> (ArchiveFlag::BeginName))
    {
        juce::String name;

        if (!readString (*stream, maxNameLength, name) || !readAndCheckFlag (stream.get(), ArchiveFlag::EndName))
            return readError();

        detail ("  Reading Monolith " + name);
        status ("Extracting " + name);

        // The lower limit of 1 keeps the division below defined.
        const auto partLength = juce::jmax<juce::int64> (1, stream->getTotalLength());
        const auto partPosition = static_cast<double> (stream->getPosition()) / static_cast<double> (partLength);

        if (o.partProgress != nullptr)
            *o.partProgress = partPosition;

        // The finished parts plus this part's share: with four parts, halfway through the second,
        // it is 1/4 + 0.5/4 = 0.375.
        if (o.totalProgress != nullptr)
            *o.totalProgress = (partIndex - 1) / static_cast<double> (numParts) + partPosition / numParts;

        if (!readAndCheckFlag (stream.get(), ArchiveFlag::BeginTime))
            return readError();

        juce::String timeText;

        if (!readString (*stream, maxNameLength, timeText) || !readAndCheckFlag (stream.get(), ArchiveFlag::EndTime))
            return readError();

        // A text that is not a valid date gives time 0, so under OverwriteIfNewer an existing file
        // stays.
        const auto archivedTime = juce::Time::fromISO8601 (timeText).toMilliseconds();

        if (shouldExit())
            return false;

        juce::File target;

        if (!resolveInside (targetDirectory, name, target))
            return readError();

        // An existing monolith is only replaced once its successor is complete (renamed over it).
        bool extract = true;

        if (target.existsAsFile())
        {
            // ForceOverwrite matches neither case and keeps extract true. Under OverwriteIfNewer,
            // equal times leave the existing file.
            if (o.overwriteMode == LeaveExistingFiles)
                extract = false;
            else if (o.overwriteMode == OverwriteIfNewer)
                extract = archivedTime > target.getLastModificationTime().toMilliseconds();
        }

        if (shouldExit())
            return false;

        // A skipped monolith still has to be walked piece by piece, since the next name stands
        // behind its data, perhaps in a later part. An inspection does not take this way, so it
        // also checks monoliths that already exist.
        if (!extract && !o.inspectOnly)
        {
            detail ("  Skipping File ");

            if (!readAndCheckFlag (stream.get(), ArchiveFlag::BeginMonolithLength))
                return readError();

            auto n = readByteCount (*stream);

            if (n < 0 || !readAndCheckFlag (stream.get(), ArchiveFlag::EndMonolithLength) ||
                !readAndCheckFlag (stream.get(), ArchiveFlag::BeginMonolith) || n > bytesLeft (*stream))
                return readError();

            stream->skipNextBytes (n);
            flag = readFlag (*stream);

            while (flag == static_cast<int> (ArchiveFlag::SplitMonolith))
            {
                // Replaces the stream with the next part's and leaves it at the first byte of the
                // continued data.
                n = resumeInNextPart();

                if (n == -2)
                    return false;

                if (n < 0)
                    return readError();

                stream->skipNextBytes (n);
                flag = readFlag (*stream);
            }

            // The loop has ended on the flag that closes the monolith; this reads the one behind
            // it, as the last line of the outer loop does for an extracted monolith.
            flag = readFlag (*stream);
            continue;
        }

        detail ("  Overwriting File ");

        const auto flacFile = target.getParentDirectory().getNonexistentChildFile ("TmpFlac", ".flac", true);

        // The FLAC copy never outlives its monolith, whatever ends the extraction: each retried
        // installation picks a new free name, so left copies would pile up beside the samples.
        struct FileRemover
        {
            juce::File file;
            // The remover is declared before the reader and the output stream, so on each return
            // those close the file before it is deleted.
            ~FileRemover() { file.deleteFile(); }
        } flacRemover{ flacFile };

        if (!target.getParentDirectory().createDirectory())
            return readError();

        {
            // The scope closes the output before the same file is opened for reading below.
            juce::FileOutputStream flacOut (flacFile, copyBufferSize);

            if (!flacOut.openedOk())
                return readError();

            if (!readAndCheckFlag (stream.get(), ArchiveFlag::BeginMonolithLength))
                return readError();

            auto n = readByteCount (*stream);

            if (n < 0 || !readAndCheckFlag (stream.get(), ArchiveFlag::EndMonolithLength))
                return readError();

            status ("Creating temp file");

            if (!readAndCheckFlag (stream.get(), ArchiveFlag::BeginMonolith) || n > bytesLeft (*stream) ||
                !copyBytes (*stream, flacOut, n))
                return readError();

            flag = readFlag (*stream);

            while (flag == static_cast<int> (ArchiveFlag::SplitMonolith))
            {
                // A continued piece is appended to the same FLAC file, so the decoder sees one
                // unbroken stream however many parts it was split over.
                n = resumeInNextPart();

                if (n == -2)
                    return false;

                if (n < 0 || !copyBytes (*stream, flacOut, n))
                    return readError();

                flag = readFlag (*stream);
            }

            if (shouldExit())
                return false;

            flacOut.flush();

            if (flacOut.getStatus().failed())
                return readError();
        }

        // The reader takes over the stream, and the raw pointer is kept only to ask it about its
        // end. It must not be used once the reader is gone or could not be created.
        auto* watch = new vezu::EndWatchingStream (std::make_unique<juce::FileInputStream> (flacFile));
        std::unique_ptr<juce::AudioFormatReader> reader (flacFormat.createReaderFor (watch, true));

        // Written as a negated comparison so that a sample rate that is not a number is refused
        // too.
        if (reader == nullptr || !(reader->sampleRate > 0.0) || reader->numChannels < 1)
        {
            // Reported, not a silent false: the person installing learns which sample is damaged.
            error (name + " holds no readable audio");
            return false;
        }

        // The length comes from the file's own header, so it is checked against the file size
        // before the limit, the preallocation and the loop rely on it.
        if (const auto why = vezu::BoundedAudioRead::checkClaimedLength (*reader, flacFile.getSize()); why.isNotEmpty())
        {
            error (name + ": " + why);
            return false;
        }

        // The limit below counts two bytes per sample and channel: 1,000,000 stereo samples make
        // 4,000,000 bytes.
        const auto length = reader->lengthInSamples;
        const auto numChannels = static_cast<int> (reader->numChannels);

        // The monolith keeps 16-bit samples.
        if (!fitsLimit (length * numChannels * 2, "The archive"))
            return false;

        detail ("    Samplerate: " + juce::String (reader->sampleRate, 1));
        detail ("    Channels: " + juce::String (numChannels));
        detail ("    Length: " + juce::String (length));

        std::unique_ptr<juce::TemporaryFile> monolithFile;
        std::unique_ptr<VezuLosslessAudioFormatWriter> writer;

        if (!o.inspectOnly)
        {
            // Written beside the target and renamed once whole: a half-written monolith under
            // its own name would later load as a complete sample set.
            monolithFile = std::make_unique<juce::TemporaryFile> (target);
            auto out = std::make_unique<juce::FileOutputStream> (monolithFile->getFile(), copyBufferSize);

            if (!out->openedOk())
            {
                error ("File write error for " + target.getFileName());
                return false;
            }

            auto* w = losslessFormat.createWriterFor (out.get(), reader->sampleRate,
                                                      static_cast<unsigned int> (numChannels), 16, {}, 0);

            if (w == nullptr)
            {
                error ("File write error for " + target.getFileName());
                return false;
            }

            // The writer owns the stream from here. Releasing it only after the null test leaves
            // the stream to its unique_ptr when no writer was created.
            out.release();
            writer.reset (static_cast<VezuLosslessAudioFormatWriter*> (w));
        }

        status ("Decompressing " + name);

        EncoderOptions encoderOptions;
        encoderOptions.compress = 1;
        encoderOptions.fixedCycleLength = 1024;
        encoderOptions.normalisationMode = o.supportFullDynamics ? 2 : 0;
        encoderOptions.normalisationThreshold = 4;
        encoderOptions.wholeBlockBitLimit = 4;
        encoderOptions.useDownsampledCycles = 1;
        encoderOptions.unused4 = 0;
        encoderOptions.unused5 = 0;

        if (shouldExit())
            return false;

        if (writer != nullptr)
        {
            writer->preallocate (length, numChannels);
            // The options have to be set before the first block is written, so that the whole
            // monolith is encoded alike.
            writer->setOptions (encoderOptions);
        }

        // An inspection decodes nothing, so its buffer has no samples.
        juce::AudioSampleBuffer buffer (numChannels, o.inspectOnly ? 0 : chunkSize);

        // A length of 600000 takes three turns: 262144, 262144 and 75712 samples. Without a writer
        // the turns only poll for exit and report progress.
        for (juce::int64 s = 0; s < length; s += chunkSize)
        {
            if (shouldExit())
                return false;

            if (writer != nullptr)
            {
                const auto num = static_cast<int> (juce::jmin<juce::int64> (chunkSize, length - s));

                if (!reader->read (&buffer, 0, num, s, true, true))
                {
                    error ("File write error for " + target.getFileName());
                    return false;
                }

                // Asked after each chunk, because a read that reports success does not prove that
                // the samples came from the file.
                if (watch->hasReachedEnd())
                {
                    error (name + ": the data ends before the " + juce::String (length) + " samples its header claims");
                    return false;
                }

                // The decoder reads full scale as 32768, the lossless format as 32767: rescaled, every
                // 16-bit sample comes back as it was.
                buffer.applyGain (0, num, 32768.0f / 32767.0f);

                if (!writer->writeFromAudioSampleBuffer (buffer, 0, num))
                {
                    error ("File write error for " + target.getFileName());
                    return false;
                }
            }

            // Reports the start of the chunk, so the last value stays below 1: with 600000 samples
            // it is 524288 / 600000, about 0.87. The loop does not run for a length of 0, so there
            // is no division by zero.
            if (o.progress != nullptr)
                *o.progress = static_cast<double> (s) / static_cast<double> (length);
        }

        if (writer != nullptr)
        {
            // Flushed and checked before the rename: a monolith with missing data must not take
            // the target's name.
            if (!writer->flush())
            {
                error ("File write error: Flushing file " + target.getFileName());
                return false;
            }

            // The last point at which an exit request leaves an existing monolith as it was; the
            // temporary file is removed when its object goes out of scope.
            if (shouldExit())
                return false;

            // Destroying the writer closes the temporary file, which has to happen before it is
            // renamed over the target.
            writer.reset();

            if (!monolithFile->overwriteTargetFileWithTemporary())
            {
                error ("File write error: Flushing file " + target.getFileName());
                return false;
            }
        }

        reader.reset();
        flag = readFlag (*stream);
    }

    return true;
}

// An absolute name is used as it is, a relative one is placed in the "dumps" folder of the
// temporary directory, and an empty one picks a free "dump" name there. Failures end the function
// without a word.
void dumpToWav (const juce::AudioSampleBuffer& buffer, const juce::String& fileName, double sampleRate)
{
    juce::File file;

    if (juce::File::isAbsolutePath (fileName))
        file = juce::File (fileName);
    else
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dumps");

        if (fileName.isEmpty())
            file = folder.getNonexistentChildFile ("dump", ".wav", false);
        else
            file = folder.getChildFile (fileName);
    }

    // Deleted first because FileOutputStream appends to an existing file: the new header would
    // land behind the old data.
    file.deleteFile();
    file.getParentDirectory().createDirectory();

    juce::WavAudioFormat wav;
    auto out = std::make_unique<juce::FileOutputStream> (file, copyBufferSize);

    if (!out->openedOk())
        return;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (out.get(), sampleRate, static_cast<unsigned int> (buffer.getNumChannels()), 16, {}, 0));

    if (writer == nullptr)
        return;

    // The writer owns the stream now; its destructor at the end of the function completes the WAV
    // header and closes the file.
    out.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// Each failure found here is thrown as a juce::String with the message, so callers have to catch
// that type. The decoding speed is set only on success.
void loadAudioFile (juce::AudioSampleBuffer& destination, const juce::File& file, double& decodingSpeed,
                    juce::int64 maxBytes)
{
    if (!file.existsAsFile())
        throw juce::String ("File " + file.getFullPathName() + " does not exist");

    juce::MemoryBlock data;

    // The whole file is loaded before the clock starts, so the measured speed covers decoding and
    // not the disk.
    const auto outcome = vezu::BoundedFileRead::read (file, data, maxBytes);

    if (outcome == vezu::BoundedFileRead::Outcome::tooLarge)
        throw juce::String ("File " + file.getFileName() +
                            " can not be opened: " + vezu::BoundedFileRead::describeTooLarge (file, maxBytes) +
                            " (the MaxUnpackedSize setting)");

    if (outcome != vezu::BoundedFileRead::Outcome::read)
        throw juce::String ("File " + file.getFileName() + " can not be opened");

    juce::AudioFormatManager formats;
    vezu::registerBasicAudioFormats (formats);

    // The stream refers to the block without copying it, so data must outlive source, as the order
    // of declaration ensures.
    auto source = vezu::BoundedAudioRead::open (formats, std::make_unique<juce::MemoryInputStream> (data, false));

    if (source.reader == nullptr)
        throw juce::String ("File " + file.getFileName() + " can not be opened");

    const auto start = std::chrono::high_resolution_clock::now();

    if (const auto why = vezu::BoundedAudioRead::readWhole (source, destination, maxBytes); why.isNotEmpty())
        throw juce::String ("File " + file.getFileName() + " can not be opened: " + why);

    const auto length = source.reader->lengthInSamples;
    const auto sampleRate = source.reader->sampleRate;
    const auto elapsed = std::chrono::duration<double> (std::chrono::high_resolution_clock::now() - start).count();

    const auto seconds = sampleRate > 0.0 ? (double) length / sampleRate : 0.0;
    // A multiple of real time: 10 seconds of audio decoded in 0.5 seconds give 20. Without a
    // sample rate or a measurable time it is 0.
    decodingSpeed = elapsed > 0.0 ? seconds / elapsed : 0.0;
}

} // namespace zevu
