// The content methods of the File object: audio files as buffers, their headers, MIDI files as
// message holders with a time signature, and ZIP archives (counted here, extracted on the
// sample-loading thread with the audio suspended).
//
// Writes never lose the file that was there: the new content goes to a temporary sibling that
// replaces the file only once it is complete. Extraction writes only below the target folder.

#include "scripting/api/files/ScriptFile.h"

#include "control/LockHelpers.h"
#include "control/ModuleHost.h"
#include "engine/SampleManager.h"
#include "processors/midi/VezuMidiSequence.h"
#include "runtime/audio/WavChunkCheck.h"
#include "runtime/containers/VariantBuffer.h"
#include "runtime/text/BoundedFileRead.h"
#include "scripting/api/midi/ScriptingMessageHolder.h"
#include "scripting/api/core/ValueTreeConverters.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/api/files/ZipUnpacker.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "streaming/archive/ZevuArchiver.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace vezu
{

// The function is stored before the timer starts, so the first tick, one interval later, already
// finds it.
PartUpdater::PartUpdater (std::function<void()> f) : function (std::move (f))
{
    startTimer (intervalMs);
}

PartUpdater::~PartUpdater()
{
    // Waits for a callback that is running on another thread, so the function is not destroyed
    // underneath it.
    const juce::ScopedLock sl (lock);
    stopTimer();
    function = nullptr;
}

void PartUpdater::timerCallback()
{
    // The lock is held for the whole call and not just for the test. That lets release promise
    // that the function, and whatever it refers to, is out of use once release returns.
    const juce::ScopedLock sl (lock);

    if (function)
        function();
}

void PartUpdater::release (std::unique_ptr<PartUpdater> updater)
{
    // Small entries of an archive have no updater, so a null pointer is an ordinary argument.
    if (updater == nullptr)
        return;

    {
        // Taking the lock waits for a call in progress, and clearing the function turns later
        // ticks into no-ops. The inner scope must end before the updater is deleted, since the
        // lock is a member of it. The async call further down needs a copyable function, hence the
        // shared pointer; its empty body does nothing, and dropping it deletes the updater.
        const juce::ScopedLock sl (updater->lock);
        updater->function = nullptr;
    }

    // A callback may be under way on the message thread: the timer goes away there.
    if (juce::MessageManager::existsAndIsCurrentThread())
        updater.reset();
    else
        juce::MessageManager::callAsync ([u = std::shared_ptr<PartUpdater> (std::move (updater))] {});
}

} // namespace vezu

namespace vezu::ScriptingObjects
{

namespace
{
using V = const juce::var&;

const juce::File& fileOf (ApiClass* o)
{
    return ApiClass::as<ScriptFile> (o).getFile();
}

juce::AudioFormatManager& formats()
{
    // Registered once; readers and writers made from it are independent of each other.
    static juce::AudioFormatManager manager;
    // The comma expression runs the registration and yields true. As the initialiser of a static
    // it runs once, even when two threads arrive together; a second run would add the formats to
    // the manager again.
    static const bool registered = (vezu::registerBasicAudioFormats (manager), true);
    juce::ignoreUnused (registered);
    return manager;
}

// Audio --------------------------------------------------------------------------------------

juce::var loadAsAudioFile (ApiClass* o)
{
    juce::AudioSampleBuffer buffer;
    double speed = 0.0;
    auto* p = ApiClass::as<ScriptFile> (o).getScriptProcessor();
    // Without a processor or main controller there are no settings to ask, and the default
    // unpacking limit applies.
    auto* mc = p != nullptr ? p->getScriptMainController() : nullptr;
    zevu::loadAudioFile (buffer, fileOf (o), speed,
                         mc != nullptr ? hostOf (mc)->readMaxUnpackedBytesSetting()
                                       : zevu::ZevuArchiver::defaultMaxUnpackedBytes);

    // Makes a separate Buffer per channel, so the script's data outlives the local audio buffer.
    // With no samples there is nothing to copy, and the channel pointers are not touched.
    auto copy = [&buffer] (int channel)
    {
        auto* b = new VariantBuffer (buffer.getNumSamples());

        if (buffer.getNumSamples() > 0)
            juce::FloatVectorOperations::copy (b->getWritePointer(), buffer.getReadPointer (channel),
                                               buffer.getNumSamples());

        return juce::var (b);
    };

    // The shape of the result depends on the file: mono gives the Buffer itself, stereo an Array
    // of two Buffers. If loading left no channels, the script gets an empty Array.
    if (buffer.getNumChannels() == 1)
        return copy (0);

    juce::Array<juce::var> channels;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        channels.add (copy (c));

    return channels;
}

juce::var loadAudioMetadata (ApiClass* o)
{
    const auto& file = fileOf (o);

    if (!file.existsAsFile())
        return {};

    // Creating the reader parses the header; no samples are decoded here, so long files are cheap
    // to ask about.
    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (file));

    if (reader == nullptr)
        return {};

    auto* result = new juce::DynamicObject();
    // The var takes the first reference to the new object and keeps it alive while it is filled in
    // and returned.
    const juce::var v (result);
    result->setProperty ("SampleRate", reader->sampleRate);
    // juce::var has no constructor for unsigned numbers, so the channel count and bit depth are
    // converted to a signed type it can hold.
    result->setProperty ("NumChannels", (juce::int64) reader->numChannels);
    result->setProperty ("NumSamples", (juce::int64) reader->lengthInSamples);
    result->setProperty ("BitDepth", (juce::int64) reader->bitsPerSample);
    result->setProperty ("Format", reader->getFormatName());
    result->setProperty ("File", file.getFullPathName());

    auto* metadata = new juce::DynamicObject();
    result->setProperty ("Metadata", juce::var (metadata));

    for (const auto& key : reader->metadataValues.getAllKeys())
        metadata->setProperty (key, reader->metadataValues[key]);

    return v;
}

/** One channel of script data: a Buffer or an Array of numbers. */
struct ChannelSource
{
    // Both pointers are borrowed from the script's value, so a source must not outlive the data it
    // was made from. At most one of them is set.
    const VariantBuffer* buffer = nullptr;
    const juce::Array<juce::var>* numbers = nullptr;

    // A source made from neither a Buffer nor an Array has size 0 and ends up as a silent channel.
    int size() const { return buffer != nullptr ? buffer->size() : numbers != nullptr ? numbers->size() : 0; }

    // Needs an index below size() and does not check it. An empty source has no valid index, so
    // the dereference of numbers below is not reached for one.
    float get (int i) const
    {
        if (buffer != nullptr)
            return buffer->getReadPointer()[i];

        const auto& x = numbers->getReference (i);
        // A bool counts as 0 or 1. Strings, objects and void give silence and are not parsed as
        // numbers.
        return (x.isDouble() || x.isInt() || x.isInt64() || x.isBool()) ? VariantBuffer::narrow ((double) x) : 0.0f;
    }

    static ChannelSource of (V value)
    {
        ChannelSource s;

        if (auto* b = VariantBuffer::fromVar (value))
            s.buffer = b;
        else if (auto* a = value.getArray())
            s.numbers = a;

        return s;
    }
};

/** The channels the data stands for; empty for a shape no audio file can hold. */
std::vector<ChannelSource> channelsOf (V data)
{
    // The three accepted shapes: a Buffer is one channel, [0.1, 0.2] is one channel of two
    // samples, and [[0.1, 0.2], [0.3, 0.4]] is two channels.
    if (VariantBuffer::fromVar (data) != nullptr)
        return { ChannelSource::of (data) };

    auto* array = data.getArray();

    if (array == nullptr || array->isEmpty())
        return {};

    // The first element decides for the whole Array. When it is a Buffer or an Array, each element
    // becomes a channel, so [buffer, 3] gives two channels, the second one empty.
    const auto& first = array->getReference (0);

    if (VariantBuffer::fromVar (first) == nullptr && !first.isArray())
        return { ChannelSource::of (data) };

    std::vector<ChannelSource> channels;

    for (const auto& c : *array)
        channels.push_back (ChannelSource::of (c));

    return channels;
}

juce::var writeAudioFile (ApiClass* o, V data, V sampleRate, V bitDepth)
{
    const auto& file = fileOf (o);
    // The extension of the target picks the format; one that no registered format claims gives
    // null and the answer false.
    auto* format = formats().findFormatForFileExtension (file.getFileExtension());
    const auto channels = channelsOf (data);

    if (format == nullptr || channels.empty() || file.isDirectory() || file == juce::File())
        return false;

    // The first channel sets the length; a shorter one is padded with silence.
    const auto numSamples = channels.front().size();
    // Channels of 100 and 60 samples give a file of 100 with 40 silent samples at the end of the
    // second. With 100 and 150, the last 50 of the second are left out.
    juce::AudioSampleBuffer buffer ((int) channels.size(), numSamples);
    // AudioBuffer does not clear the memory it allocates, and the padding of short channels relies
    // on these zeros.
    buffer.clear();

    for (int c = 0; c < (int) channels.size(); ++c)
    {
        auto* dest = buffer.getWritePointer (c);
        const auto n = juce::jmin (numSamples, channels[(size_t) c].size());

        for (int i = 0; i < n; ++i)
            dest[i] = VariantBuffer::sanitize (channels[(size_t) c].get (i));
    }

    // Declared before the stream and the writer, so it is destroyed after them, when the temporary
    // file is already closed. On every early return it deletes the temporary file, and the target
    // stays as it was.
    juce::TemporaryFile temp (file);
    auto out = std::make_unique<juce::FileOutputStream> (temp.getFile(), 16384);

    if (!out->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        out.get(), (double) sampleRate, (unsigned int) channels.size(), (int) bitDepth, {}, 9));

    // The writer takes over the stream only when it is created. For a sample rate or bit depth the
    // format refuses, it is null, and the unique pointer still owns the stream and frees it.
    if (writer == nullptr)
        return false;

    out.release(); // the writer owns the stream now

    const auto written = writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
    writer = nullptr; // flushes and closes the temporary file

    // The old file is replaced only after a complete write, and after the writer above has been
    // closed, so that buffered bytes are on disk before the swap.
    return written && temp.overwriteTargetFileWithTemporary();
}

// MIDI ---------------------------------------------------------------------------------------

/** The sequence of a Standard MIDI File through the checked reader; null when it is none. */
VezuMidiSequence::Ptr readSequence (const juce::File& file)
{
    juce::MemoryBlock data;

    // A file over the read limit counts as no sequence, just like a missing one; this helper
    // reports nothing itself.
    if (!file.existsAsFile() || BoundedFileRead::read (file, data) != BoundedFileRead::Outcome::read)
        return nullptr;

    juce::MidiFile midi;

    if (!VezuMidiSequence::readMidiBytes (data.getData(), data.getSize(), midi, nullptr))
        return nullptr;

    VezuMidiSequence::Ptr sequence (new VezuMidiSequence());
    sequence->loadFrom (midi);
    return sequence;
}

juce::var loadMidiMetadata (ApiClass* o)
{
    // Void tells the script that the file did not read as MIDI, whereas loadAsMidiFile returns an
    // object for such a file as long as its name ends in ".mid".
    if (auto s = readSequence (fileOf (o)))
        return s->getTimeSignature().getAsJSON();

    return {};
}

juce::var loadAsMidiFile (ApiClass* o, V trackIndex)
{
    const auto& file = fileOf (o);

    // The comparison is exact: "a.MID" and "a.midi" both give void.
    if (!file.existsAsFile() || file.getFileExtension() != ".mid")
        return {};

    // A file that does not read as MIDI gives an empty sequence.
    auto sequence = readSequence (file);

    if (sequence == nullptr)
        sequence = new VezuMidiSequence();

    // The format is set before the events are fetched, and writeMidiFile sets the same one, so
    // time stamps read here can be written back.
    sequence->setTimestampFormat (VezuMidiSequence::Ticks);
    // A negative index means the first track.
    sequence->setCurrentTrackIndex (juce::jmax (0, (int) trackIndex));

    juce::Array<juce::var> events;

    // The 44100 and 120 must be the pair writeMidiFile uses, or a load followed by a save could
    // shift the events. The two calls take them in opposite order.
    for (const auto& e : sequence->getEventList (44100.0, 120.0))
    {
        // Each event gets its own holder, so a script can change one without touching the others.
        auto* holder = new ScriptingMessageHolder (ApiClass::as<ScriptFile> (o).getScriptProcessor());
        holder->setMessage (e);
        events.add (juce::var (holder));
    }

    auto* result = new juce::DynamicObject();
    const juce::var v (result);
    result->setProperty ("TimeSignature", sequence->getTimeSignature().getAsJSON());
    result->setProperty ("Events", events);
    return v;
}

juce::var writeMidiFile (ApiClass* o, V eventList, V metadata)
{
    const auto& file = fileOf (o);
    auto* list = eventList.getArray();

    if (list == nullptr || file.isDirectory() || file == juce::File())
        return false;

    juce::Array<VezuEvent> events;

    // Elements that are not message holders are skipped, so a mixed list still writes its events.
    // The messages are copied, and the script's holders stay unchanged.
    for (const auto& e : *list)
        if (auto* holder = dynamic_cast<ScriptingMessageHolder*> (e.getObject()))
            events.add (holder->getMessageCopy());

    // These values stand when the metadata is no object. The leading 0 is the bar count, which
    // marks the length as not given.
    VezuMidiSequence::TimeSignature signature (0.0, 4.0, 4.0, 120.0);

    if (metadata.isObject())
        signature.restoreFromValueTree (ValueTreeConverters::convertVarToValueTree (metadata, "TimeSignature"));

    if (signature.numBars == 0.0)
        signature.numBars =
            events.isEmpty() ? 0.0
                             : std::ceil ((double) events.getLast().getTimeStamp() / VezuMidiSequence::ticksPerQuarter);

    VezuMidiSequence::Ptr sequence (new VezuMidiSequence());
    sequence->setLengthFromTimeSignature (signature);
    sequence->setTimestampFormat (VezuMidiSequence::Ticks);
    // The events go in last, once the length and the timestamp format they are to be read with are
    // set.
    sequence->loadFromEventList (events, 120.0, 44100.0);

    juce::TemporaryFile temp (file);

    {
        // The block closes the stream before the swap below; its buffer would otherwise still hold
        // unwritten bytes. Leaving early drops the temporary file and keeps the old one.
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (!out.openedOk() || !sequence->writeTo (out))
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

// ZIP ----------------------------------------------------------------------------------------

juce::var getNumZippedItems (ApiClass* o)
{
    juce::FileInputStream in (fileOf (o));

    // The answer 0 stands for a file that does not open, an archive whose names are refused, and
    // an archive without entries. The ZipFile further down opens the file again for itself.
    if (!in.openedOk() || !ZipUnpacker::hasUtf8Names (in))
        return 0;

    juce::ZipFile zip (fileOf (o));
    return zip.getNumEntries();
}

juce::var cloneObject (juce::DynamicObject& o)
{
    // The script receives copies, so later changes by the job do not alter an object the script
    // has kept, and the job can write its own without the script lock.
    return juce::var (o.clone().get());
}

/** The extraction job with what it needs; it runs once on the sample-loading thread. */
struct ZipExtraction
{
    // An archive of 499 entries calls the script before each small entry; from 500 on those calls
    // are dropped, so that a large archive does not flood the scripting thread.
    static constexpr int maxEntriesWithCalls = 500;
    // 200 * 1024 * 1024 bytes. Entries above this size report through a PartUpdater while they are
    // written.
    static constexpr juce::int64 largeEntryBytes = 209715200;

    juce::var fileObject; // keeps the File object alive until the job ran
    juce::File archive, target;
    bool overwrite = false;
    // Defaults only; extractZipFile puts the values of the settings in their place before the job
    // is queued.
    juce::int64 maxBytes = zevu::ZevuArchiver::defaultMaxUnpackedBytes;
    int maxEntries = 10000;
    WeakCallbackHolder callback;
    // Borrowed, not owned, and tested for null before use.
    MainController* mc = nullptr;

    explicit ZipExtraction (WeakCallbackHolder f) : callback (std::move (f)) {}

    void report (juce::DynamicObject& state) { callback.callWithVar (cloneObject (state)); }

    /** Runs f under the script lock, which it only tries for a while: a script that holds the
        lock may be waiting for this job (queueing a new extraction can wait for the running
        one), so a lock that stays busy skips f instead of waiting for ever. */
    template <typename F> bool underScriptLockIfFree (F&& f) const
    {
        juce::CriticalSection* lock = nullptr;

        // As the lock guard does: run directly where the lock is held already or refused.
        try
        {
            if (mc != nullptr && !hostOf (mc)->isLockHeldByCurrentThread (LockHelpers::Type::ScriptLock))
                lock = &hostOf (mc)->getCheckedLock (LockHelpers::Type::ScriptLock);
        }
        catch (const LockHelpers::BadLockException&)
        {
        }

        // No lock to take: it is already held here, there is no main controller, or the lock was
        // refused. The function then runs directly, and that counts as done.
        if (lock == nullptr)
        {
            f();
            return true;
        }

        // 50 attempts with 2 ms between them make about 100 ms. After that the result is false and
        // f has not run, so callers need a sensible state without it.
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            if (lock->tryEnter())
            {
                f();
                // The lock is left by hand, so f must not throw; an exception would leave it
                // entered.
                lock->exit();
                return true;
            }

            juce::Thread::sleep (2);
        }

        return false;
    }

    // The script sets "Cancel" on the scripting thread, under the script lock.
    bool wasCancelled (const juce::DynamicObject& entryState) const
    {
        // Stays false when the lock could not be had: a busy script counts as not cancelling, and
        // the extraction goes on.
        bool cancelled = false;
        underScriptLockIfFree ([&] { cancelled = (bool) entryState.getProperty ("Cancel"); });
        return cancelled;
    }

    void run()
    {
        auto* progress = new juce::DynamicObject();
        const juce::var progressVar (progress);
        progress->setProperty ("Status", 0);
        progress->setProperty ("Progress", 0.0);
        progress->setProperty ("TotalBytesWritten", 0);
        progress->setProperty ("Cancel", false);
        progress->setProperty ("Target", target.getFullPathName());
        progress->setProperty ("CurrentFile", "");
        progress->setProperty ("Error", "");

        // The script sees Status 0 once before the work, 1 while entries are handled and 2 once at
        // the end.
        report (*progress);
        progress->setProperty ("Status", 1);

        juce::int64 written = 0;

        if (target == juce::File())
        {
            progress->setProperty ("Error", "The target is not an absolute path: nothing was extracted");
        }
        else if (!extractEntries (*progress, written))
        {
            return; // the thread was asked to stop
        }

        // The closing call comes after errors and a user abort too, with Progress at 1.0, so a
        // script has to read "Error" to tell success from failure.
        progress->setProperty ("Status", 2);
        progress->setProperty ("Progress", 1.0);
        progress->setProperty ("TotalBytesWritten", written);
        progress->setProperty ("CurrentFile", "");
        report (*progress);
    }

    /** False when the thread was asked to stop (no final call then). */
    bool extractEntries (juce::DynamicObject& progress, juce::int64& written)
    {
        // Opens the archive and receives the limits; it decides per entry whether to write and
        // keeps the list of refusals.
        ZipUnpacker zip (std::make_unique<juce::FileInputStream> (archive), target, overwrite,
                         { maxBytes, maxEntries });
        const auto numEntries = zip.getNumEntries();
        const auto callPerEntry = numEntries < maxEntriesWithCalls;
        const auto totalSize = zip.getDeclaredSize();

        // Refused before anything is written: an archive is unpacked whole or not at all.
        if (const auto error = zip.checkLimits(); error.isNotEmpty())
        {
            progress.setProperty ("Error", error);
            // True means that the thread may go on, not that the extraction worked: run then sends
            // the closing call with the error in it.
            return true;
        }

        for (int i = 0; i < numEntries; ++i)
        {
            // Tested before and after each entry, so a stopping thread waits for one entry at
            // most.
            if (juce::Thread::currentThreadShouldExit())
                return false;

            const auto* entry = zip.getEntry (i);
            // Counts entries, not bytes: four entries give 0, 0.25, 0.5 and 0.75, and run sets the
            // final 1.0.
            const auto fraction = (double) i / (double) numEntries;

            if (mc != nullptr)
                hostOf (mc)->getSampleManager().setPreloadProgress (fraction);

            // A fresh copy per entry, since the script may still hold the one from the entry
            // before. It is also the object in which "Cancel" is looked up after the entry.
            const auto entryVar = cloneObject (progress);
            auto* entryState = entryVar.getDynamicObject();
            entryState->setProperty ("Progress", fraction);
            entryState->setProperty ("TotalBytesWritten", written);
            entryState->setProperty ("CurrentFile", entry->filename);

            // A negative size in the archive counts as 0, so the running sum cannot go backwards.
            const auto size = juce::jmax<juce::int64> (0, entry->uncompressedSize);
            const auto kind = zip.classify (i);
            // Lives outside the branch so that it keeps ticking during writeEntry. Its function
            // refers to zip by reference and must be released before zip goes away.
            std::unique_ptr<PartUpdater> updater;

            if (size <= largeEntryBytes)
            {
                if (callPerEntry)
                    callback.callWithVar (entryVar);
            }
            else if (kind == ZipUnpacker::Kind::write)
            {
                // The entry's progress is what has been written of it so far.
                updater = std::make_unique<PartUpdater> (
                    [this, &zip, before = zip.getBytesWritten(), size, written, totalSize,
                     base = cloneObject (*entryState)]
                    {
                        // The count from before the entry is subtracted, leaving the bytes of this
                        // entry. With 100 MB done of 1000 and an entry of 400 that is half
                        // written, the overall value is (400 * 0.5 + 100) / 1000 = 0.3.
                        const auto entryProgress =
                            juce::jlimit (0.0, 1.0, (double) (zip.getBytesWritten() - before) / (double) size);
                        const auto overall =
                            totalSize > 0 ? ((double) size * entryProgress + (double) written) / (double) totalSize
                                          : 0.0;

                        if (mc != nullptr)
                            hostOf (mc)->getSampleManager().setPreloadProgress (overall);

                        // Runs on the message thread, so it copies the captured base and leaves
                        // the entry's object to the job.
                        auto update = cloneObject (*base.getDynamicObject());
                        update.getDynamicObject()->setProperty ("Progress", overall);
                        callback.callWithVar (update);
                    });
            }

            // A refused entry keeps this ok, so the loop moves on to the next one; a failed write
            // ends the extraction.
            juce::Result result = juce::Result::ok();

            if (kind == ZipUnpacker::Kind::write)
                result = zip.writeEntry (i);
            else
                zip.noteRefused (i, kind);

            // Released right after the write, so no progress call arrives later than the error or
            // the next entry's call.
            PartUpdater::release (std::move (updater));
            // Follows the release because the updater works with the sum from before this entry.
            written += size;

            if (juce::Thread::currentThreadShouldExit())
                return false;

            // Takes over the entry's state, so that the error call names the file it happened in.
            // If the script lock stays busy, the earlier state is sent with the error instead. The
            // closing call from run follows.
            const auto stop = [&] (const juce::String& error)
            {
                // The script may hold the entry's object (and write it) right now.
                underScriptLockIfFree ([&] { progress.getProperties() = entryState->getProperties(); });

                progress.setProperty ("Error", error);
                report (progress);
            };

            if (result.failed())
            {
                stop (result.getErrorMessage());
                return true;
            }

            if (wasCancelled (*entryState))
            {
                stop ("User abort");
                return true;
            }
        }

        // Refused entries did not stop the loop; they are summed up here and reach the script in
        // the closing call.
        if (const auto refused = zip.describeRefusals(); refused.isNotEmpty())
            progress.setProperty ("Error", refused);

        return true;
    }
};

juce::var extractZipFile (ApiClass* o, V targetDirectory, V overwriteFiles, V f)
{
    auto* p = ApiClass::as<ScriptFile> (o).getScriptProcessor();
    auto* mc = p != nullptr ? p->getScriptMainController() : nullptr;

    // There is no loading thread to queue on without a main controller, so nothing happens and the
    // callback is not called.
    if (mc == nullptr)
        return juce::var::undefined();

    // Stays empty for a relative path or a value of another type. The job is queued all the same,
    // and run reports the empty target through the callback.
    juce::File target;

    if (targetDirectory.isString() && juce::File::isAbsolutePath (targetDirectory.toString()))
        target = juce::File (targetDirectory.toString());
    else if (auto* t = ScriptFile::fromVar (targetDirectory))
        target = t->getFile();

    WeakCallbackHolder holder (p, &ApiClass::as<ScriptFile> (o), f, 1);
    holder.incRefCount();

    // Shared, so that the queued function and its copies refer to one job, which lives until the
    // last of them is gone.
    auto job = std::make_shared<ZipExtraction> (std::move (holder));
    job->fileObject = juce::var (&ApiClass::as<ScriptFile> (o));
    job->archive = fileOf (o);
    job->target = target;
    job->overwrite = (bool) overwriteFiles;
    job->mc = mc;
    // The limits are read here and stored in the job, so a setting changed later does not affect
    // an extraction that is already queued.
    job->maxBytes = hostOf (mc)->readMaxUnpackedBytesSetting();
    job->maxEntries = hostOf (mc)->readMaxUnpackedFilesSetting();

    // The call itself returns undefined; progress, errors and completion reach the script only
    // through the callback. The job always answers OK, because its failures are told that way.
    hostOf (mc)->killVoicesAndCall (
        p->getScriptModule(),
        [job] (Processor*)
        {
            job->run();
            return SafeFunctionCall::OK;
        },
        KillStateTypes::SampleLoadingThread);

    return juce::var::undefined();
}
} // namespace

// The methods above are local to this file, and this member is how the constructor reaches them.
// The digit in addFunction must equal the number of script arguments the function takes after the
// object.
void ScriptFile::addContentMethod (const char* name)
{
    const juce::String n (name);

    if (n == "loadAsAudioFile")
        addFunction0 (name, loadAsAudioFile);
    else if (n == "loadAudioMetadata")
        addFunction0 (name, loadAudioMetadata);
    else if (n == "loadMidiMetadata")
        addFunction0 (name, loadMidiMetadata);
    else if (n == "getNumZippedItems")
        addFunction0 (name, getNumZippedItems);
    else if (n == "loadAsMidiFile")
        addFunction1 (name, loadAsMidiFile);
    else if (n == "writeMidiFile")
        addFunction2 (name, writeMidiFile);
    else if (n == "writeAudioFile")
        addFunction3 (name, writeAudioFile);
    else if (n == "extractZipFile")
        addFunction3 (name, extractZipFile);
    else
        jassertfalse;
}

} // namespace vezu::ScriptingObjects
