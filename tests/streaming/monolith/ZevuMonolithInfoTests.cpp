/*
 * Builds a small split monolith on disk and checks how its files are named, found, mapped and
 * read. The fixture describes two samples with two microphone positions in a value tree and writes
 * one file per position and part. MonolithFileReference turns that tree into a file list,
 * ZevuMonolithInfo opens the list and loads the entries from the same tree, and its readers then
 * deliver each sample's own frames. The last test damages the tree or the files and expects a
 * LoadingError or reads that stay within bounds.
 */
#include "streaming/monolith/MonolithFileReference.h"
#include "streaming/monolith/ZevuMonolithInfo.h"
#include "streaming/sampler/StreamingSamplerSound.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vezu;

namespace
{
// A map of two samples with two microphone positions, split in two parts: sample 0 in part 0,
// sample 1 in part 1, each part file holding a few frames before its sample.
struct MonolithFixture : public ::testing::Test
{
    // GoogleTest builds a new fixture for each test, so each one works in its own folder and may
    // damage its files freely.
    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("monolith", {}, false);
    juce::ValueTree map{ "samplemap" };

    // The position sets the level and the sample sets the frequency, so reading the wrong file or
    // the wrong entry gives different values.
    static float value (int position, int sample, int i)
    {
        return 0.1f * static_cast<float> (position + 1) *
               std::sin (static_cast<float> (i) * 0.01f * static_cast<float> (sample + 1));
    }

    void SetUp() override
    {
        folder.createDirectory();
        // The slashes become underscores in the file names, as in "Strings_Long_Sus.ch1a".
        map.setProperty ("ID", "Strings/Long/Sus", nullptr);
        map.setProperty ("SaveMode", 2, nullptr);
        map.setProperty ("MonolithSplitAmount", 2, nullptr);

        const int lengths[]{ 3000, 5000 };
        zevu::VezuLosslessAudioFormat format;

        for (int s = 0; s < 2; ++s)
        {
            juce::ValueTree sample ("sample");
            // The offset counts frames from the start of the part file and matches the silence
            // written below; the length leaves that silence out.
            sample.setProperty ("MonolithOffset", 100, nullptr);
            sample.setProperty ("MonolithLength", lengths[s], nullptr);
            sample.setProperty ("MonolithSplitIndex", s, nullptr);
            sample.setProperty ("SampleRate", 44100.0, nullptr);

            for (int p = 0; p < 2; ++p)
            {
                // The number of these children sets the number of microphone positions, and with
                // it the number of channel files.
                juce::ValueTree position ("file");
                position.setProperty ("FileName", "Close_" + juce::String (s) + "_" + juce::String (p) + ".wav",
                                      nullptr);
                sample.appendChild (position, nullptr);

                // File ch<p+1><a|b> holds sample s after 100 frames of silence.
                juce::AudioBuffer<float> audio (1, 100 + lengths[s]);
                // A new AudioBuffer isn't initialised, so the 100 leading frames would otherwise
                // hold arbitrary values.
                audio.clear();

                for (int i = 0; i < lengths[s]; ++i)
                    audio.setSample (0, 100 + i, value (p, s, i));

                // For example, p = 1 and s = 0 give "Strings_Long_Sus.ch2a".
                const auto name = "Strings_Long_Sus.ch" + juce::String (p + 1) + juce::String::charToString ('a' + s);
                // The writer is destroyed at the end of each pass, which finishes the file before
                // a test opens it.
                std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
                    new juce::FileOutputStream (folder.getChildFile (name)), 44100.0, 1, 16, {}, 0));
                writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
            }

            map.appendChild (sample, nullptr);
        }
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::Array<juce::File> files()
    {
        // The folder has to be added before the files are requested, as the search looks only in
        // the folders listed.
        MonolithFileReference ref (map);
        ref.sampleFolders.add (folder);
        return ref.getAllFiles();
    }
};
} // namespace

TEST_F (MonolithFixture, FilesAreNamedAndFoundPositionByPositionAndPartByPart)
{
    MonolithFileReference ref (map);
    EXPECT_TRUE (ref.isMonolith());
    EXPECT_EQ (ref.numChannels, 2);

    juce::StringArray names;

    for (const auto& f : files())
        names.add (f.getFileName());

    EXPECT_EQ (names, juce::StringArray ("Strings_Long_Sus.ch1a", "Strings_Long_Sus.ch1b", "Strings_Long_Sus.ch2a",
                                         "Strings_Long_Sus.ch2b"));

    // One position, unsplit, named by "MonolithReference" when there is one.
    juce::ValueTree single ("samplemap");
    single.setProperty ("ID", "Piano/Main", nullptr);
    single.appendChild (juce::ValueTree ("sample"), nullptr);
    // This reference is built before "MonolithReference" is set, so it takes its name from the ID;
    // the one built afterwards uses "Other".
    MonolithFileReference one (single);
    EXPECT_EQ (one.getFileName(), "Piano_Main.ch1");
    single.setProperty ("MonolithReference", "Other", nullptr);
    EXPECT_EQ (MonolithFileReference (single).getFileName(), "Other.ch1");

    one.allowMissing = true;
    EXPECT_EQ (one.getFile(), juce::File()) << "missing allowed, no folders: no file and no failure";

    MonolithFileReference strict (single);
    // A missing file is reported by throwing a juce::Result, here because there is no folder to
    // search and below because the folder has no such file.
    EXPECT_THROW (strict.getFile(), juce::Result);
    strict.sampleFolders.add (folder);

    try
    {
        strict.getFile();
        FAIL();
    }
    catch (const juce::Result& r)
    {
        EXPECT_TRUE (r.getErrorMessage().endsWith ("Other.ch1 can't be found"));
    }
}

TEST_F (MonolithFixture, EntriesReadTheirFramesThroughTheMappedReaders)
{
    ZevuMonolithInfo::Ptr info (new ZevuMonolithInfo (files()));
    EXPECT_EQ (info->getSampleMapId(), juce::Identifier ("Strings/Long/Sus"));
    // The ID is recovered from the file name. It matches in its underscore and its slash spelling,
    // but a mere prefix of it doesn't.
    EXPECT_TRUE (info->matchesSampleMap ("Strings_Long_Sus"));
    EXPECT_TRUE (info->matchesSampleMap ("Strings/Long/Sus"));
    EXPECT_FALSE (info->matchesSampleMap ("Strings/Long"));

    // An extension without a part letter gives the same ID. The fixture creates no such file, so
    // construction can't depend on it existing.
    ZevuMonolithInfo last (juce::Array<juce::File>{ folder.getChildFile ("Strings_Long_Sus.ch2") });
    EXPECT_EQ (last.getSampleMapId(), juce::Identifier ("Strings/Long/Sus"));

    info->loadEntries (map);
    ASSERT_EQ (info->getNumEntries(), 2);
    // The list runs position by position with two parts each, so position 1, part 1 is index 1 * 2
    // + 1 = 3.
    EXPECT_EQ (info->getFileIndex (1, 1), 3);
    // The arguments are position, then sample, while the reader functions below take the sample
    // first. The fixture names its files Close_<sample>_<position>, hence "Close_0_1.wav".
    EXPECT_EQ (info->getSampleFileName (1, 0), "Close_0_1.wav");
    EXPECT_EQ (info->getNumSamples (1), 5000);

    for (int s = 0; s < 2; ++s)
    {
        for (int p = 0; p < 2; ++p)
        {
            std::unique_ptr<zevu::ZevuSubSectionReader> range (info->createZevuSubSectionReader (s, p));
            ASSERT_NE (range, nullptr);
            zevu::ZevuSampleBuffer buffer (false, 1, 64);
            // Reading starts at 1000 within the sample, so index 10 is its frame 1010, which is
            // frame 1110 of the part file. A reader that ignored the offset would be 100 frames
            // early.
            ASSERT_TRUE (range->readIntoBuffer (buffer, 0, 1000, 64));
            EXPECT_EQ (static_cast<const int16_t*> (buffer.getReadPointer (0))[10],
                       juce::roundToInt (32767.0 * value (p, s, 1010)))
                << s << ", " << p;

            std::unique_ptr<juce::AudioFormatReader> stream (info->createMonolithicReader (s, p));
            ASSERT_NE (stream, nullptr);
            juce::AudioBuffer<float> floats (1, 20);
            stream->read (&floats, 0, 20, 1000, true, false);
            EXPECT_NEAR (floats.getSample (0, 10), value (p, s, 1010), 1.0e-4f);
        }
    }

    // Sample indices past the end or below zero give null, not a reader.
    EXPECT_EQ (info->createZevuSubSectionReader (2, 0), nullptr);
    EXPECT_EQ (info->createMonolithicReader (-1, 0), nullptr);
}

TEST_F (MonolithFixture, DamagedMonolithsFailTheLoadOrStayInsideTheirFiles)
{
    // A sample without its range.
    {
        // A ValueTree shares its data when it is assigned, so a deep copy is needed to leave the
        // fixture's map intact.
        auto broken = map.createCopy();
        broken.getChild (1).removeProperty ("MonolithLength", nullptr);
        broken.getChild (1).setProperty ("FileName", "Sus_2.wav", nullptr);
        ZevuMonolithInfo info (files());

        try
        {
            info.loadEntries (broken);
            FAIL();
        }
        catch (const StreamingSamplerSound::LoadingError& e)
        {
            // The error names the sample by the "FileName" set on the sample itself, not by those
            // of its position children.
            EXPECT_EQ (e.fileName, "Sus_2.wav");
            EXPECT_EQ (e.errorDescription, "\nhas no monolith metadata (probably an export error)");
        }
    }

    // A file cut short: its entry claims more frames than it holds, and reads stay inside.
    {
        const auto all = files();
        juce::MemoryBlock bytes;
        all[3].loadFileAsData (bytes);
        // Index 3 is "Strings_Long_Sus.ch2b", which sample 1 uses for position 1. Its 5100 frames
        // fill two blocks of 4096 before half the bytes are dropped.
        all[3].replaceWithData (bytes.getData(), bytes.getSize() / 2);

        auto longer = map.createCopy();
        longer.getChild (1).setProperty ("MonolithLength", 1 << 20, nullptr);
        ZevuMonolithInfo info (all);
        info.loadEntries (longer);

        std::unique_ptr<zevu::ZevuSubSectionReader> range (info.createZevuSubSectionReader (1, 1));
        ASSERT_NE (range, nullptr);
        // The claimed 1048576 frames must shrink to what the file can hold: at most 8192 frames,
        // less the offset of 100, which is 8092.
        EXPECT_LE (range->lengthInSamples, 8192 - 100);

        zevu::ZevuSampleBuffer buffer (false, 1, 9000);
        range->readIntoBuffer (buffer, 0, 0, 9000);
        // Frame 8500 was requested but lies beyond that limit, so it must be silent.
        EXPECT_EQ (static_cast<const int16_t*> (buffer.getReadPointer (0))[8500], 0);
    }

    // A file of 0 bytes.
    {
        const auto all = files();
        // Index 2 is position 1, part 0. The map is intact this time, so the error has to name the
        // file, not a sample.
        all[2].replaceWithData (nullptr, 0);
        ZevuMonolithInfo info (all);

        try
        {
            info.loadEntries (map);
            FAIL();
        }
        catch (const StreamingSamplerSound::LoadingError& e)
        {
            EXPECT_EQ (e.fileName, "Strings_Long_Sus.ch2a");
            EXPECT_EQ (e.errorDescription, "File is corrupt");
        }
    }
}
