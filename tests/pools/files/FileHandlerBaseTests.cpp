// Folder kinds, file lists and the "LinkWindows" redirect files of a file handler.

#include "../pools/PoolTestSupport.h"

#include <thread>

namespace
{

using namespace vezu;
using namespace vezu::test;

TEST (FileHandlerBase, ListsKindsAndWildcards)
{
    TemporaryFolder temp ("file-handler-kinds");
    FolderHandler handler (temp.folder);

    const auto ids = handler.getSubDirectoryIds();
    ASSERT_EQ (ids.size(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (ids[i], i);

    for (int kind : { 7, 10, 11, -1, 13, 99 })
        EXPECT_EQ (FileHandlerBase::getWildcardForFiles (kind), "*.*") << kind;

    EXPECT_EQ (FileHandlerBase::getSubDirectoryName (12), "DspNetworks");
    EXPECT_EQ (FileHandlerBase::getSubDirectoryName (13), "");
}

TEST (FileHandlerBase, ShortNamesOfSampleReferences)
{
    const std::pair<const char*, const char*> cases[] = {
        { "C:\\Samples\\Kick\\a.wav", "Kick/a.wav" },
        { "\\\\server\\share\\a.wav", "share/a.wav" },
        { "/home/u/Samples/Kick/a.wav", "Kick/a.wav" },
        { "/a.wav", "/a.wav" },
        { "/Samples/a.wav", "Samples/a.wav" },
        { "/Samples\\a.wav", "Samples/a.wav" },
        { "{PROJECT_FOLDER}Kick/a.wav", "Kick/a.wav" },
        { "{EXP::Pack}b.wav", "b.wav" },
        { "{open", "{open" },
        { "plain.wav", "plain.wav" },
    };

    for (const auto& [in, out] : cases)
        EXPECT_EQ (FileHandlerBase::getFileNameFromReference (in), out) << in;
}

TEST (LinkFile, ReadsOnlyOneCleanAbsolutePath)
{
    TemporaryFolder temp ("link-file-read");
    const auto link = FileHandlerBase::getLinkFile (temp.folder);
    const auto target = temp.folder.getChildFile ("target");
    target.createDirectory();

    const std::pair<juce::String, bool> cases[] = {
        { target.getFullPathName(), true },
        { target.getFullPathName() + "\n", true },
        { target.getFullPathName() + "\r\n", true },
        { "relative/folder", false },
        { "", false },
        { target.getFullPathName() + "/../../etc", false },
        { target.getFullPathName() + "\nsecond line", false },
        { "{GLOBAL_SAMPLE_FOLDER}", false },
    };

    for (const auto& [content, accepted] : cases)
    {
        link.replaceWithText (content);
        const auto read = FileHandlerBase::readLinkTarget (link);
        EXPECT_EQ (read.has_value(), accepted) << content;
        EXPECT_EQ (FileHandlerBase::getLinkedFolder (temp.folder), accepted ? target : temp.folder) << content;
    }

    // A target that does not exist: the folder itself.
    link.replaceWithText (temp.folder.getChildFile ("missing").getFullPathName());
    EXPECT_EQ (FileHandlerBase::getLinkedFolder (temp.folder), temp.folder);
}

TEST (LinkFile, IsWrittenReplacedOrRemovedAndReportsFailures)
{
    TemporaryFolder temp ("link-file-write");
    const auto folder = temp.folder.getChildFile ("Settings");
    const auto link = FileHandlerBase::getLinkFile (folder);
    const auto a = temp.folder.getChildFile ("A");
    const auto b = temp.folder.getChildFile ("B");
    a.createDirectory();
    b.createDirectory();

    // A target that is no folder and no link file: nothing is written.
    EXPECT_TRUE (FileHandlerBase::createLinkFile (folder, temp.folder.getChildFile ("none")).wasOk());
    EXPECT_FALSE (link.exists());

    ASSERT_TRUE (FileHandlerBase::createLinkFile (folder, a).wasOk());
    EXPECT_EQ (link.loadFileAsString(), a.getFullPathName()) << "the whole content is the path, no line break";

    int asked = 0;
    auto answer = [&asked] (bool yes)
    {
        return [&asked, yes] (const juce::String& title, const juce::String& message, int iconKind)
        {
            ++asked;
            EXPECT_EQ (title, "Already there");
            EXPECT_EQ (message, "Link redirect file exists. Do you want to replace it?");
            EXPECT_EQ (iconKind, 2) << "a question";
            return yes;
        };
    };

    EXPECT_TRUE (FileHandlerBase::createLinkFile (folder, a, answer (true)).wasOk());
    EXPECT_EQ (asked, 0) << "the same path asks nothing";

    EXPECT_TRUE (FileHandlerBase::createLinkFile (folder, b, answer (false)).wasOk());
    EXPECT_EQ (link.loadFileAsString(), a.getFullPathName());
    EXPECT_TRUE (FileHandlerBase::createLinkFile (folder, b, answer (true)).wasOk());
    EXPECT_EQ (link.loadFileAsString(), b.getFullPathName());
    EXPECT_EQ (asked, 2);

    // Off the message thread nobody can be asked: the caller's target is taken.
    juce::Result offThread = juce::Result::fail ("not run");
    std::thread ([&] { offThread = FileHandlerBase::createLinkFile (folder, a, answer (false)); }).join();
    EXPECT_TRUE (offThread.wasOk());
    EXPECT_EQ (link.loadFileAsString(), a.getFullPathName());
    EXPECT_EQ (asked, 2) << "nobody was asked";

    // Without a question the answer is OK as well.
    EXPECT_TRUE (FileHandlerBase::createLinkFile (folder, b).wasOk());
    EXPECT_EQ (link.loadFileAsString(), b.getFullPathName());

    // A target that is no folder removes an existing link.
    EXPECT_TRUE (FileHandlerBase::createLinkFile (folder, temp.folder.getChildFile ("none")).wasOk());
    EXPECT_FALSE (link.exists());

    // The folder that should hold the link is a file: the write fails, and says so.
    const auto blocked = temp.folder.getChildFile ("blocked");
    blocked.replaceWithText ("x");
    EXPECT_TRUE (FileHandlerBase::createLinkFile (blocked, a).failed());
}

TEST (FileHandlerBase, FollowsRedirectsOfSubDirectories)
{
    TemporaryFolder temp ("file-handler-redirect");
    FolderHandler handler (temp.folder);
    const auto elsewhere = temp.folder.getChildFile ("elsewhere");
    elsewhere.createDirectory();

    EXPECT_EQ (handler.getFolderOrRedirect (FileHandlerBase::Images), juce::File()) << "no folder: an empty path";

    const auto images = temp.folder.getChildFile ("Images");
    images.createDirectory();
    EXPECT_EQ (handler.getFolderOrRedirect (FileHandlerBase::Images), images);

    FileHandlerBase::getLinkFile (images).replaceWithText (elsewhere.getFullPathName());
    EXPECT_EQ (handler.getFolderOrRedirect (FileHandlerBase::Images), elsewhere);

    FileHandlerBase::getLinkFile (images).replaceWithText ("../../outside");
    EXPECT_EQ (handler.getFolderOrRedirect (FileHandlerBase::Images), images) << "a relative redirect is ignored";

    // A missing target, Cancel: the named folder is still the answer.
    int warnings = 0;
    handler.setQuestionFunction (
        [&warnings] (const juce::String& title, const juce::String&, int iconKind)
        {
            warnings += iconKind == 1 ? 1 : 0;
            return title != "Missing Sample Folder";
        });
    const auto missing = temp.folder.getChildFile ("missing");
    FileHandlerBase::getLinkFile (images).replaceWithText (missing.getFullPathName());
    EXPECT_EQ (handler.getFolderOrRedirect (FileHandlerBase::Images), missing);
    EXPECT_EQ (warnings, 1) << "asked once, as a warning";

    // A symbolic link in place of the folder leads to its target.
    const auto midi = temp.folder.getChildFile ("MidiFiles");
    ASSERT_TRUE (elsewhere.createSymbolicLink (midi, true));
    EXPECT_EQ (handler.getFolderOrRedirect (FileHandlerBase::MidiFiles), elsewhere);
}

// A handler that answers its folders from its sub-directory table.
class TableHandler final : public FileHandlerBase
{
public:
    explicit TableHandler (const juce::File& r) : FileHandlerBase (false), root (r) {}
    juce::File getRootFolder() const override { return root; }
    juce::Array<int> getSubDirectoryIds() const override { return { Samples, Images, AudioFiles }; }
    const juce::Array<SubDirectory>& table() const { return subDirectories; }

private:
    juce::File root;
};

TEST (FileHandlerBase, SubDirectoryTableFollowsRedirectFilesOnly)
{
    TemporaryFolder temp ("file-handler-table");
    TableHandler missingRoot (temp.folder.getChildFile ("nope"));
    missingRoot.updateSubDirectories();
    EXPECT_TRUE (missingRoot.table().isEmpty());
    EXPECT_EQ (missingRoot.getSubDirectory (FileHandlerBase::Samples), juce::File());

    TableHandler handler (temp.folder);
    const auto elsewhere = temp.folder.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());

    for (auto* name : { "Samples", "Images", "AudioFiles" })
        ASSERT_TRUE (temp.folder.getChildFile (name).createDirectory());

    // A "LinkWindows" folder is no redirect.
    ASSERT_TRUE (FileHandlerBase::getLinkFile (temp.folder.getChildFile ("Images")).createDirectory());
    handler.setQuestionFunction ([] (const juce::String&, const juce::String&, int) { return true; });
    ASSERT_TRUE (handler.createSampleFolderLink (elsewhere).wasOk());

    for (int round = 0; round < 2; ++round)
    {
        handler.updateSubDirectories();
        ASSERT_EQ (handler.table().size(), 3);

        const std::tuple<int, bool, juce::File> expected[] = {
            { FileHandlerBase::Samples, true, elsewhere },
            { FileHandlerBase::Images, false, temp.folder.getChildFile ("Images") },
            { FileHandlerBase::AudioFiles, false, temp.folder.getChildFile ("AudioFiles") },
        };

        for (int i = 0; i < 3; ++i)
        {
            const auto& [kind, redirected, folder] = expected[i];
            EXPECT_EQ (handler.table()[i].kind, kind);
            EXPECT_EQ (handler.table()[i].redirected, redirected) << kind;
            EXPECT_EQ (handler.table()[i].folder, folder) << kind;
            EXPECT_EQ (handler.getSubDirectory (kind), folder);
        }
    }

    EXPECT_EQ (handler.getSubDirectory (FileHandlerBase::Scripts), juce::File());
}

} // namespace

namespace
{

using namespace vezu;
using namespace vezu::test;

// The parts of a multi-part file: the same name without extension, a "." and one extension;
// hidden files count, folders and longer or other names do not. A base name is matched as it
// stands, not as a wildcard.
TEST (FileHandlerBase, FilesWithTheSameBaseNameAreThePartsBesideAFile)
{
    TemporaryFolder temp ("same-base-name");
    const auto& dir = temp.folder;

    for (auto* name : { "Samples.hr1", "Samples.hr2", "Samples.txt", "Samples", "Samples.hr1.bak", "SamplesX.hr1",
                        "samples.hr3", ".notes.hr1", "[a].hr1", "a.hr1" })
        dir.getChildFile (name).replaceWithText ("x");

    dir.getChildFile ("Samples.dir").createDirectory();

    struct Case
    {
        const char* file;
        const char* expected;
    };

    const Case cases[] = {
        { "Samples.hr1", "Samples.hr1,Samples.hr2,Samples.txt" },
        { "Samples.hr9", "Samples.hr1,Samples.hr2,Samples.txt" },
        { "[a].hr2", "[a].hr1" },
        { ".notes.hr2", ".notes.hr1" },
        { "Other.hr1", "" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray names;

        for (const auto& f : getFilesWithSameBaseName (dir.getChildFile (c.file)))
            names.add (f.getFileName());

        EXPECT_EQ (names.joinIntoString (","), c.expected) << c.file;
    }

    EXPECT_TRUE (getFilesWithSameBaseName (juce::File()).isEmpty());
}

TEST (FileHandlerBase, AReaderForAStreamComesFromTheRegisteredFormats)
{
    juce::MemoryBlock wav;

    {
        juce::WavAudioFormat format;
        auto* out = new juce::MemoryOutputStream (wav, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out, 48000.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> b (2, 100);
        b.clear();
        writer->writeFromAudioSampleBuffer (b, 0, 100);
    }

    auto reader = FileHandlerBase::createReaderForStream (std::make_unique<juce::MemoryInputStream> (wav, true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, 100);

    const juce::MemoryBlock junk (256, true);
    EXPECT_EQ (FileHandlerBase::createReaderForStream (std::make_unique<juce::MemoryInputStream> (junk, true)),
               nullptr);
    EXPECT_EQ (FileHandlerBase::createReaderForStream (nullptr), nullptr);
}

} // namespace
