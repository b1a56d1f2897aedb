/*
 * Builds sample archives byte by byte and checks what the extractor makes of them: whole round
 * trips, overwrite rules, damaged or oversized input and a stop midway; the audio file helpers are
 * tested as well. The fixture encodes one sine to FLAC, and its archives carry that stream whole,
 * cut into parts or damaged. Extraction runs on the calling thread, with a listener that records
 * messages and a thread object that only carries the exit flag. Folder, listener and flag are
 * shared by the extractions within one test, so loops over cases delete the target folder at the
 * start of each round.
 */
#include "streaming/archive/ZevuArchiver.h"
#include "streaming/archive/ExpansionArchiveExtraction.h"
#include "streaming/codec/VezuLosslessAudioFormat.h"
#include "support/AudioFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zevu
{
namespace
{

using vezu::test::withClaimedLength;

// Writes archives in the layout the extractor reads.
struct ArchiveBuilder
{
    juce::MemoryOutputStream out;

    // Each writer returns the builder, so a chain of calls reads in the byte order of the archive.
    // Nothing checks that order, which is what lets the tests compose broken archives.
    ArchiveBuilder& flag (ArchiveFlag f)
    {
        out.writeInt (static_cast<int> (f));
        return *this;
    }

    ArchiveBuilder& text (const juce::String& s) { return text (s.toRawUTF8()); }

    // Written as they stand: a damaged archive may hold bytes that are no UTF-8.
    ArchiveBuilder& text (const char* bytes)
    {
        // The text is closed by a single zero byte and has no length in front: "a.txt" takes six
        // bytes.
        out.write (bytes, std::strlen (bytes));
        out.writeByte (0);
        return *this;
    }

    ArchiveBuilder& count (juce::int64 n)
    {
        out.writeInt64 (n);
        return *this;
    }

    // Adds the bytes without their size. The caller writes the size with count beforehand and may
    // write one that does not match.
    ArchiveBuilder& bytes (const void* data, size_t size)
    {
        out.write (data, size);
        return *this;
    }

    ArchiveBuilder& metadata()
    {
        return flag (ArchiveFlag::BeginMetadata).text ("{\"Name\": \"Test\"}").flag (ArchiveFlag::EndMetadata);
    }

    // The name's type is a template parameter so that a raw char array reaches the const char*
    // overload of text and keeps its exact bytes; as a juce::String parameter it would be
    // converted first. The head stops right after BeginMonolith: the next thing written must be
    // the audio data, followed by EndMonolith or SplitMonolith.
    template <typename Name> ArchiveBuilder& recordHead (const Name& name, const juce::String& time, juce::int64 n)
    {
        return flag (ArchiveFlag::BeginName)
            .text (name)
            .flag (ArchiveFlag::EndName)
            .flag (ArchiveFlag::BeginTime)
            .text (time)
            .flag (ArchiveFlag::EndTime)
            .flag (ArchiveFlag::BeginMonolithLength)
            .count (n)
            .flag (ArchiveFlag::EndMonolithLength)
            .flag (ArchiveFlag::BeginMonolith);
    }

    // A later part repeats neither name nor time. Its count covers only the bytes in that part.
    ArchiveBuilder& resumeHead (juce::int64 n)
    {
        return flag (ArchiveFlag::BeginMonolithLength)
            .count (n)
            .flag (ArchiveFlag::EndMonolithLength)
            .flag (ArchiveFlag::ResumeMonolith);
    }

    // A failed ASSERT_TRUE leaves only this function: the test counts as failed, but the caller
    // carries on.
    void save (const juce::File& f) const { ASSERT_TRUE (f.replaceWithData (out.getData(), out.getDataSize())); }
};

juce::AudioSampleBuffer makeSine (int numSamples)
{
    juce::AudioSampleBuffer b (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // Rounding puts each value on a 16-bit step, so 16-bit coding can keep it exactly: at i =
        // 10, 0.5 * sin (0.5) * 32767 is about 7854.7, stored as 7855 / 32768. The second channel
        // is the negative of the first, so swapped channels would be noticed.
        const auto v = std::round (0.5f * std::sin (i * 0.05f) * 32767.0f) / 32768.0f;
        b.setSample (0, i, v);
        b.setSample (1, i, -v);
    }

    return b;
}

juce::MemoryBlock encodeFlac (const juce::AudioSampleBuffer& b)
{
    juce::MemoryBlock data;
    juce::FlacAudioFormat flac;
    // The writer takes ownership of this stream once it has been created, hence the bare new.
    auto* out = new juce::MemoryOutputStream (data, false);
    std::unique_ptr<juce::AudioFormatWriter> w (flac.createWriterFor (out, 44100.0, 2, 16, {}, 0));
    EXPECT_NE (w, nullptr);
    w->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    // Destroying the writer finishes the FLAC stream and closes the output. Returning the block
    // before that would give incomplete data.
    w.reset();
    return data;
}

// Collects status lines and errors in the order they arrive. The optional onStatus hook runs
// inside the extractor's own call, so a test can act at an exact point of the extraction.
struct RecordingListener : ZevuArchiver::Listener
{
    juce::StringArray statuses, errors;
    std::function<void (const juce::String&)> onStatus;

    void showStatus (const juce::String& t) override
    {
        statuses.add (t);

        if (onStatus)
            onStatus (t);
    }

    void showDetail (const juce::String&) override {}
    void reportError (const juce::String& t) override { errors.add (t); }
};

// Never started: only its exit flag is used.
struct IdleThread : juce::Thread
{
    IdleThread() : juce::Thread ("idle") {}
    void run() override {}
};

struct ArchiverTest : ::testing::Test
{
    juce::TemporaryFile folderHolder;
    juce::File folder, target;
    // Members are initialised in the order they are declared, so sine has to stay above flac,
    // which is encoded from it.
    juce::AudioSampleBuffer sine = makeSine (8192);
    juce::MemoryBlock flac = encodeFlac (sine);
    RecordingListener listener;
    IdleThread thread;

    void SetUp() override
    {
        folder = folderHolder.getFile();
        ASSERT_TRUE (folder.createDirectory());
        // Only the path is set. The folder does not exist until a test or the extraction creates
        // it.
        target = folder.getChildFile ("Samples");
    }

    // Only the first part is named as the source; the extractor finds the following ones by
    // itself. Archiver and options are new for each call, while the listener and the thread carry
    // over.
    bool extract (int mode = ZevuArchiver::OverwriteIfNewer,
                  juce::int64 maxUnpackedBytes = ZevuArchiver::defaultMaxUnpackedBytes)
    {
        ZevuArchiver archiver (&thread, &listener);
        ZevuArchiver::ExtractionOptions o;
        o.overwriteMode = mode;
        o.maxUnpackedBytes = maxUnpackedBytes;
        o.sourceFile = folder.getChildFile ("Archive.hr1");
        o.targetDirectory = target;
        return archiver.extractSampleData (o);
    }

    // The FLAC stream split into the given number of parts, with a header and an additional file.
    void writeArchive (int numParts, const juce::String& name = "Test.ch1",
                       const juce::String& time = "2020-01-01T00:00:00.000Z")
    {
        const auto total = static_cast<juce::int64> (flac.getSize());
        // The division rounds down and the last part takes the remainder: 1000 bytes in 3 parts
        // would give 333, 333 and 334.
        const auto piece = total / numParts;
        auto* data = static_cast<const char*> (flac.getData());

        ArchiveBuilder first;
        first.metadata()
            .flag (ArchiveFlag::BeginHeaderFile)
            .count (3)
            .bytes ("hdr", 3)
            .flag (ArchiveFlag::EndHeaderFile);
        // For an additional file the size comes before the name, and the contents follow the name.
        // The name contains a folder, so extraction also has to create "docs".
        first.flag (ArchiveFlag::BeginAdditionalFile).count (5).text ("docs/readme.txt").bytes ("hello", 5);
        first.flag (ArchiveFlag::EndAdditionalFile);
        // The count is this part's share of the stream, not the total; the total is written only
        // when there is a single part.
        first.recordHead (name, time, numParts == 1 ? total : piece)
            .bytes (data, static_cast<size_t> (numParts == 1 ? total : piece));

        if (numParts == 1)
        {
            first.flag (ArchiveFlag::EndMonolith).flag (ArchiveFlag::EndOfArchive);
            first.save (folder.getChildFile ("Archive.hr1"));
            return;
        }

        first.flag (ArchiveFlag::SplitMonolith);
        first.save (folder.getChildFile ("Archive.hr1"));

        // Part 1 is already saved, so part k starts at piece * (k - 1). A middle part both begins
        // with ResumeMonolith and ends with SplitMonolith; only the last one carries EndMonolith
        // and EndOfArchive.
        for (int k = 2; k <= numParts; ++k)
        {
            const auto start = piece * (k - 1);
            const auto size = k == numParts ? total - start : piece;
            ArchiveBuilder part;
            part.resumeHead (size).bytes (data + start, static_cast<size_t> (size));
            part.flag (k == numParts ? ArchiveFlag::EndMonolith : ArchiveFlag::SplitMonolith);

            if (k == numParts)
                part.flag (ArchiveFlag::EndOfArchive);

            part.save (folder.getChildFile ("Archive.hr" + juce::String (k)));
        }
    }

    void expectMonolithEqualsSource (const juce::File& f)
    {
        VezuLosslessAudioFormat format;
        // The reader takes over the file stream, and the true argument has it deleted as well when
        // no reader can be created.
        std::unique_ptr<juce::AudioFormatReader> r (format.createReaderFor (new juce::FileInputStream (f), true));
        ASSERT_NE (r, nullptr);
        ASSERT_EQ (r->lengthInSamples, sine.getNumSamples());
        ASSERT_EQ (r->numChannels, 2u);
        juce::AudioSampleBuffer read (2, sine.getNumSamples());
        ASSERT_TRUE (r->read (&read, 0, sine.getNumSamples(), 0, true, true));

        // Both sides are brought back to whole 16-bit steps before they are compared. The source
        // was made as a step divided by 32768, while the decoded value is scaled by 32767, so a
        // step of 7855 must round to 7855 on either side.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < sine.getNumSamples(); ++i)
                ASSERT_EQ (std::lround (read.getSample (c, i) * 32767.0f),
                           std::lround (sine.getSample (c, i) * 32768.0f))
                    << "channel " << c << " sample " << i;
    }

    // Counts each file below the target whose name is not one of the three an archive from
    // writeArchive normally produces. Leftovers are found this way without knowing how the
    // extractor names its temporary files.
    int countTemporaryFiles() const
    {
        int n = 0;

        for (const auto& f : target.findChildFiles (juce::File::findFiles, true))
            if (f.getFileName() != "Test.ch1" && f.getFileName() != "header.dat" && f.getFileName() != "readme.txt")
                ++n;

        return n;
    }
};

TEST_F (ArchiverTest, MonolithSplitOverPartsExtractsToTheSourceSamplesWithHeaderAndAdditionalFile)
{
    // One part uses no split at all, two have a first and a last part, and three add a middle one.
    // The numbers rise, so no part file from an earlier round remains beyond the end of the
    // current archive.
    for (int parts : { 1, 2, 3 })
    {
        SCOPED_TRACE (parts);
        target.deleteRecursively();
        writeArchive (parts);

        ASSERT_TRUE (extract());
        EXPECT_TRUE (listener.errors.isEmpty());
        EXPECT_EQ (target.getChildFile ("header.dat").loadFileAsString(), "hdr");
        EXPECT_EQ (target.getChildFile ("docs/readme.txt").loadFileAsString(), "hello");
        expectMonolithEqualsSource (target.getChildFile ("Test.ch1"));
        EXPECT_EQ (countTemporaryFiles(), 0);
    }

    // Extracting again replaces the files instead of appending.
    ASSERT_TRUE (extract (ZevuArchiver::ForceOverwrite));
    // Had the second run appended, these would read "hdrhdr" and "hellohello".
    EXPECT_EQ (target.getChildFile ("header.dat").loadFileAsString(), "hdr");
    EXPECT_EQ (target.getChildFile ("docs/readme.txt").loadFileAsString(), "hello");
}

TEST_F (ArchiverTest, TheExpansionInstallersExtractionOverwritesEveryFileAndFailsWithTheFirstError)
{
    writeArchive (2);
    ASSERT_TRUE (target.createDirectory());
    auto existing = target.getChildFile ("Test.ch1");
    ASSERT_TRUE (existing.replaceWithText ("old"));
    // The current time makes this file newer than the archived one from 2020, which
    // OverwriteIfNewer would leave alone.
    ASSERT_TRUE (existing.setLastModificationTime (juce::Time::getCurrentTime()));

    // The extraction gets pointers to these two values, so they have to live until it returns.
    std::atomic<double> part{ 0.0 }, total{ 0.0 };
    vezu::ExpansionHandler::ArchiveExtraction x;
    x.source = folder.getChildFile ("Archive.hr1");
    x.target = target;
    x.partProgress = &part;
    x.totalProgress = &total;

    // The installer hears the status lines and the errors as they come.
    juce::StringArray statuses, errors;
    x.showStatus = [&] (const juce::String& text) { statuses.add (text); };
    x.reportError = [&] (const juce::String& text) { errors.add (text); };

    // A newer file is replaced: the installer forces the overwrite.
    ASSERT_TRUE (extractExpansionArchive (x).wasOk());
    expectMonolithEqualsSource (existing);
    EXPECT_EQ (target.getChildFile ("header.dat").loadFileAsString(), "hdr");
    EXPECT_GT (total.load(), 0.0);
    ASSERT_FALSE (statuses.isEmpty());
    EXPECT_TRUE (statuses[0].startsWith ("Extracting ")) << statuses.joinIntoString (" | ");
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString (" | ");

    // A damaged archive fails with the extractor's reason, which was reported as it came.
    ASSERT_TRUE (folder.getChildFile ("Archive.hr1").replaceWithText ("no archive"));
    const auto r = extractExpansionArchive (x);
    EXPECT_TRUE (r.failed());
    EXPECT_TRUE (r.getErrorMessage().isNotEmpty());
    ASSERT_FALSE (errors.isEmpty());
    // The list was still empty after the successful run, so its first entry belongs to the damaged
    // archive.
    EXPECT_EQ (errors[0], r.getErrorMessage());
}

TEST_F (ArchiverTest, OverwriteModesAgainstExistingFileTimes)
{
    // Must be the same instant as writeArchive's default time, since the offsets in the table are
    // measured from it.
    const auto archived = juce::Time::fromISO8601 ("2020-01-01T00:00:00.000Z");

    struct Case
    {
        int mode;
        juce::int64 existingOffsetMs; // existing file's time relative to the archived time
        bool replaced;
    };

    // OverwriteIfNewer compares strictly: a file one minute older than the archived time is
    // replaced, one with an equal time is kept. The other two modes ignore the times altogether.
    const Case cases[] = {
        { ZevuArchiver::OverwriteIfNewer, -60000, true }, { ZevuArchiver::OverwriteIfNewer, 0, false },
        { ZevuArchiver::OverwriteIfNewer, 60000, false }, { ZevuArchiver::LeaveExistingFiles, -60000, false },
        { ZevuArchiver::LeaveExistingFiles, 0, false },   { ZevuArchiver::LeaveExistingFiles, 60000, false },
        { ZevuArchiver::ForceOverwrite, -60000, true },   { ZevuArchiver::ForceOverwrite, 0, true },
        { ZevuArchiver::ForceOverwrite, 60000, true },
    };

    // One archive serves all cases. It has two parts, so leaving an existing file alone also means
    // getting past a monolith that continues in the next part.
    writeArchive (2);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.existingOffsetMs));
        target.deleteRecursively();
        auto existing = target.getChildFile ("Test.ch1");
        ASSERT_TRUE (target.createDirectory());
        ASSERT_TRUE (existing.replaceWithText ("old"));
        // The time is set after the contents, because writing the file would change it again.
        ASSERT_TRUE (
            existing.setLastModificationTime (archived + juce::RelativeTime::milliseconds (c.existingOffsetMs)));

        // Keeping the existing file is a success too; only the contents tell whether it was
        // replaced.
        ASSERT_TRUE (extract (c.mode));
        EXPECT_EQ (existing.loadFileAsString() != "old", c.replaced);

        if (c.replaced)
            expectMonolithEqualsSource (existing);
    }
}

TEST_F (ArchiverTest, DamagedArchivesAreReadErrorsAndWriteNothingOutside)
{
    const auto total = static_cast<juce::int64> (flac.getSize());

    struct Case
    {
        const char* what;
        std::function<void (ArchiveBuilder&)> build;
    };

    // Each builder writes just far enough to reach its damage. The size cases announce far more
    // than follows, such as 1 << 60 bytes with a single byte behind it, or a negative amount. The
    // name cases carry complete data, so the name is the only reason left to refuse them.
    const Case cases[] = {
        { "truncated metadata", [] (ArchiveBuilder& a) { a.flag (ArchiveFlag::BeginMetadata).bytes ("{\"a\"", 4); } },
        { "huge header size", [] (ArchiveBuilder& a)
          { a.metadata().flag (ArchiveFlag::BeginHeaderFile).count (1LL << 60).bytes ("x", 1); } },
        { "negative file size", [] (ArchiveBuilder& a)
          { a.metadata().flag (ArchiveFlag::BeginAdditionalFile).count (-5).text ("a.txt").bytes ("x", 1); } },
        { "huge monolith size", [this] (ArchiveBuilder& a)
          { a.metadata().recordHead ("Test.ch1", "2020-01-01T00:00:00Z", 1LL << 40).bytes (flac.getData(), 100); } },
        { "truncated monolith", [this, total] (ArchiveBuilder& a)
          { a.metadata().recordHead ("Test.ch1", "2020-01-01T00:00:00Z", total).bytes (flac.getData(), 100); } },
        { "monolith above the target",
          [this, total] (ArchiveBuilder& a)
          {
              // From the target folder this name leads to x.ch1 beside the archive, which is
              // looked for below.
              a.metadata()
                  .recordHead ("../x.ch1", "2020-01-01T00:00:00Z", total)
                  .bytes (flac.getData(), flac.getSize());
              a.flag (ArchiveFlag::EndMonolith).flag (ArchiveFlag::EndOfArchive);
          } },
        { "absolute monolith name",
          [this, total] (ArchiveBuilder& a)
          {
              // An absolute path inside the temporary folder but outside the target, so a file
              // written there would be found by the checks below.
              a.metadata()
                  .recordHead (folder.getChildFile ("abs.ch1").getFullPathName(), "2020-01-01T00:00:00Z", total)
                  .bytes (flac.getData(), flac.getSize());
              a.flag (ArchiveFlag::EndMonolith).flag (ArchiveFlag::EndOfArchive);
          } },
        { "additional file above the target",
          [] (ArchiveBuilder& a)
          {
              // Two levels up from the target is the parent of the test folder. The checks look
              // there and one level up, in case only one step is followed.
              a.metadata().flag (ArchiveFlag::BeginAdditionalFile).count (4).text ("../../evil.txt").bytes ("evil", 4);
              a.flag (ArchiveFlag::EndAdditionalFile).flag (ArchiveFlag::EndOfArchive);
          } },
        { "monolith name that is not UTF-8 text",
          [this, total] (ArchiveBuilder& a)
          {
              // In UTF-8 the byte C3 opens a two-byte character and must be followed by a
              // continuation byte, which "(" is not.
              a.metadata()
                  .recordHead ("Test\xC3(.ch1", "2020-01-01T00:00:00Z", total)
                  .bytes (flac.getData(), flac.getSize());
              a.flag (ArchiveFlag::EndMonolith).flag (ArchiveFlag::EndOfArchive);
          } },
        { "additional file name cut off inside a character",
          [] (ArchiveBuilder& a)
          {
              // E2 82 are the first two bytes of a three-byte character; the closing zero byte
              // arrives where the third should be.
              a.metadata().flag (ArchiveFlag::BeginAdditionalFile).count (4).text ("a\xE2\x82").bytes ("text", 4);
              a.flag (ArchiveFlag::EndAdditionalFile).flag (ArchiveFlag::EndOfArchive);
          } },
        { "missing second part",
          [this] (ArchiveBuilder& a)
          {
              // The count matches the 100 bytes, so this part is consistent in itself.
              // SplitMonolith then announces an Archive.hr2 that this test does not write.
              a.metadata().recordHead ("Test.ch1", "2020-01-01T00:00:00Z", 100).bytes (flac.getData(), 100);
              a.flag (ArchiveFlag::SplitMonolith);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        target.deleteRecursively();
        folder.getChildFile ("evil.txt").deleteFile();
        // Cleared for each case because the comparison below expects exactly one message, not a
        // growing list.
        listener.errors.clear();

        ArchiveBuilder a;
        c.build (a);
        a.save (folder.getChildFile ("Archive.hr1"));

        EXPECT_FALSE (extract());
        EXPECT_EQ (listener.errors, juce::StringArray ("Read error"));
        EXPECT_FALSE (target.getChildFile ("Test.ch1").exists());
        EXPECT_FALSE (folder.getChildFile ("x.ch1").exists());
        EXPECT_FALSE (folder.getChildFile ("abs.ch1").exists());
        EXPECT_FALSE (folder.getChildFile ("evil.txt").exists());
        EXPECT_FALSE (folder.getParentDirectory().getChildFile ("evil.txt").exists());
        // This covers partly written and temporary files as well, whatever they are called.
        EXPECT_EQ (target.findChildFiles (juce::File::findFiles, true).size(), 0);
    }
}

TEST_F (ArchiverTest, MonolithsBeyondTheirDataOrTheLimitAreRefusedWithTheReason)
{
    const auto total = static_cast<juce::int64> (flac.getSize());

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
        juce::int64 maxBytes;
        juce::String error;
    };

    // The first case is refused from the sizes alone. The second claim, 300000 samples, gets past
    // that test and fails once the data, which holds 8192, runs out. The third stays one byte
    // under the unpacked size: 8192 samples * 2 channels * 2 bytes are 32768, or 32 kB, and the
    // limit of 32767 rounds down to 31 kB.
    const Case cases[] = {
        { "a count no data of this size holds", withClaimedLength (flac, 0x7fffffff),
          ZevuArchiver::defaultMaxUnpackedBytes,
          "Test.ch1: its header claims 2147483647 samples, more than its " + juce::String (total) + " bytes can hold" },
        { "a count beyond the frames", withClaimedLength (flac, 300000), ZevuArchiver::defaultMaxUnpackedBytes,
          "Test.ch1: the data ends before the 300000 samples its header claims" },
        { "more than the limit", flac, 8192 * 2 * 2 - 1,
          "The archive unpacks to 32 kB, more than the 31 kB allowed (the MaxUnpackedSize setting)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        target.deleteRecursively();
        listener.errors.clear();

        ArchiveBuilder a;
        a.metadata().recordHead ("Test.ch1", "2020-01-01T00:00:00Z", total).bytes (c.data.getData(), c.data.getSize());
        a.flag (ArchiveFlag::EndMonolith).flag (ArchiveFlag::EndOfArchive);
        a.save (folder.getChildFile ("Archive.hr1"));

        EXPECT_FALSE (extract (ZevuArchiver::OverwriteIfNewer, c.maxBytes));
        EXPECT_EQ (listener.errors, juce::StringArray (c.error));
        EXPECT_FALSE (target.getChildFile ("Test.ch1").exists());
        EXPECT_EQ (target.findChildFiles (juce::File::findFiles, true).size(), 0);
    }

    // At the limit it extracts.
    writeArchive (1);
    listener.errors.clear();
    // The limit covers everything the archive unpacks: 32768 bytes of audio, 3 of the header file
    // and 5 of the readme, 32776 in all. It is inclusive, so exactly this amount passes.
    EXPECT_TRUE (extract (ZevuArchiver::OverwriteIfNewer, 8192 * 2 * 2 + 3 + 5));
    EXPECT_TRUE (listener.errors.isEmpty()) << listener.errors.joinIntoString ("\n");
    expectMonolithEqualsSource (target.getChildFile ("Test.ch1"));
}

// An archive without header, files or monoliths is valid: extraction succeeds and leaves no files,
// and the metadata can still be read without extracting.
TEST_F (ArchiverTest, ArchiveEndingAfterItsMetadataExtractsNothing)
{
    ArchiveBuilder a;
    a.metadata().flag (ArchiveFlag::EndOfArchive);
    a.save (folder.getChildFile ("Archive.hr1"));

    EXPECT_TRUE (extract());
    EXPECT_TRUE (listener.errors.isEmpty());
    EXPECT_EQ (target.findChildFiles (juce::File::findFiles, true).size(), 0);
    EXPECT_EQ (ZevuArchiver::readMetadata (folder.getChildFile ("Archive.hr1"))["Name"].toString(), "Test");
}

TEST_F (ArchiverTest, StoppedExtractionLeavesNoMonolithAndNoTemporaryFiles)
{
    writeArchive (2);

    for (const auto* stopAt : { "Creating temp file", "Decompressing Test.ch1" })
    {
        SCOPED_TRACE (stopAt);
        target.deleteRecursively();
        // The hook raises the exit flag from within the status call, so the extractor meets it at
        // its next check after that message. It compares the whole line, so these texts must match
        // the extractor's wording exactly.
        listener.onStatus = [this, stopAt] (const juce::String& s)
        {
            if (s == stopAt)
                thread.signalThreadShouldExit();
        };

        EXPECT_FALSE (extract());
        EXPECT_FALSE (target.getChildFile ("Test.ch1").exists());
        EXPECT_EQ (countTemporaryFiles(), 0);
        thread.stopThread (0);
    }
}

TEST (ArchiverHelpers, AudioFilesWhoseHeadersClaimMoreThanTheyHoldAreRefusedBeforeTheBufferIsSized)
{
    // A WAV header alone that claims almost 4 GB of 16-bit stereo samples.
    const auto wav = vezu::test::wavHeader (0xfffffff0u, 0);

    const auto sine = makeSine (1000);
    const auto flac = encodeFlac (sine);
    // The limit case below allows 4096 bytes. The encoded file has to be smaller than that, or it
    // would be refused for its file size instead of its unpacked size.
    ASSERT_LT (flac.getSize(), 4096u) << "the limit case reads the whole file";

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        juce::int64 maxBytes;
        juce::String error;
    };

    // The WAV count follows from its header: 4294967280 bytes at 4 bytes per stereo frame are
    // 1073741820 samples. For the limit case, 1000 samples * 2 channels * 4 bytes are 8000, shown
    // as 7 kB, so the loader counts 4 bytes per sample where the archive limit counts 2. The last
    // case fails on the file's own size, before its contents matter.
    const Case cases[] = {
        { "header.wav", wav, ZevuArchiver::defaultMaxUnpackedBytes,
          "its header claims 1073741820 samples, more than its 44 bytes can hold" },
        { "long.flac", withClaimedLength (flac, 300000), ZevuArchiver::defaultMaxUnpackedBytes,
          "the data ends before the 300000 samples its header claims" },
        // The largest count the header's field takes (the decoder keeps its low 32 bits).
        { "huge.flac", withClaimedLength (flac, 0xfffffffffULL), ZevuArchiver::defaultMaxUnpackedBytes,
          "samples, more than its " + juce::String ((int) flac.getSize()) + " bytes can hold" },
        { "limit.flac", flac, 4096, "it unpacks to 7 kB, more than the 4 kB allowed (the MaxUnpackedSize setting)" },
        { "file.flac", flac, 100, "is larger than 100 bytes (the MaxUnpackedSize setting)" },
    };

    juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto f = folder.getChildFile (c.name);
        ASSERT_TRUE (f.replaceWithData (c.data.getData(), c.data.getSize()));

        // A new buffer for each case, so a length of 0 at the end shows that nothing was allocated
        // before the refusal.
        juce::AudioSampleBuffer loaded;
        double speed = 0.0;

        try
        {
            loadAudioFile (loaded, f, speed, c.maxBytes);
            // Reached only when loading did not throw, which is a failure in each of these cases.
            ADD_FAILURE() << "loaded " << loaded.getNumSamples() << " samples";
        }
        catch (const juce::String& e)
        {
            EXPECT_TRUE (e.startsWith ("File " + juce::String (c.name) + " can not be opened: ")) << e;
            EXPECT_TRUE (e.contains (c.error)) << e;
        }

        EXPECT_EQ (loaded.getNumSamples(), 0) << "sized before the refusal";
    }

    // The same FLAC with its own count loads whole.
    const auto good = folder.getChildFile ("good.flac");
    ASSERT_TRUE (good.replaceWithData (flac.getData(), flac.getSize()));
    juce::AudioSampleBuffer loaded;
    double speed = 0.0;
    // 8000 bytes is exactly what this file unpacks to, so the loader's limit is inclusive as well.
    loadAudioFile (loaded, good, speed, 1000 * 2 * 4);
    EXPECT_EQ (loaded.getNumSamples(), 1000);
    EXPECT_NEAR (loaded.getSample (1, 500), sine.getSample (1, 500), 1.0e-4f);
}

TEST (ArchiverHelpers, FlagNamesAndAudioFileHelpers)
{
    // 12 is the highest flag with a name; values on either side of the range give "Undefined"
    // instead of reading outside it.
    EXPECT_EQ (ZevuArchiver::getFlagName (12), "EndOfArchive");
    EXPECT_EQ (ZevuArchiver::getFlagName (13), "Undefined");
    EXPECT_EQ (ZevuArchiver::getFlagName (-1), "Undefined");

    juce::TemporaryFile wav (".wav");
    auto sine = makeSine (1000);
    dumpToWav (sine, wav.getFile().getFullPathName(), 44100.0);

    juce::AudioSampleBuffer loaded;
    double speed = 0.0;
    loadAudioFile (loaded, wav.getFile(), speed);
    EXPECT_EQ (loaded.getNumChannels(), 2);
    EXPECT_EQ (loaded.getNumSamples(), 1000);
    // A 16-bit step is about 0.00003, so the tolerance allows roughly three steps for rounding and
    // scaling.
    EXPECT_NEAR (loaded.getSample (0, 10), sine.getSample (0, 10), 1.0e-4f);

    const auto missing = wav.getFile().getSiblingFile ("missing.wav");

    try
    {
        loadAudioFile (loaded, missing, speed);
        // FAIL returns from the test, so a load that wrongly succeeds ends here. The expected way
        // on is the catch block, which checks that the message gives the full path.
        FAIL();
    }
    catch (const juce::String& e)
    {
        EXPECT_EQ (e, "File " + missing.getFullPathName() + " does not exist");
    }
}

} // namespace
} // namespace zevu

// The parts of an archive are the files beside its first part named "base.hrN"; anything else
// that shares the base name is none of them (and is neither counted nor deleted with them).
TEST (ArchiverHelpers, ThePartsOfAnArchiveAreItsNumberedFilesOnly)
{
    // Picks a name not yet in use, so files left by another run cannot add to the list.
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("parts", "");
    ASSERT_TRUE (dir.createDirectory());

    // The near misses each break one rule: "A.hr" has no number, "A.hrx" has a letter in its
    // place, "A.hr1.bak" goes on after the number, and "B.hr3" has another base name.
    for (auto* name : { "A.hr1", "A.hr2", "A.hr10", "A.txt", "A.hr", "A.hrx", "A.hr1.bak", "B.hr3" })
        dir.getChildFile (name).replaceWithText ("x");

    juce::StringArray names;

    for (const auto& f : zevu::ZevuArchiver::getPartFiles (dir.getChildFile ("A.hr1")))
        names.add (f.getFileName());

    // The order is by text, not by number: A.hr10 comes before A.hr2. Code that needs the parts in
    // sequence cannot rely on the order of this list.
    EXPECT_EQ (names.joinIntoString (","), "A.hr1,A.hr10,A.hr2");
    // The file passed in is not added on its own account: with no matching file on disk the list
    // is empty.
    EXPECT_TRUE (zevu::ZevuArchiver::getPartFiles (dir.getChildFile ("C.hr1")).isEmpty());
    dir.deleteRecursively();
}
