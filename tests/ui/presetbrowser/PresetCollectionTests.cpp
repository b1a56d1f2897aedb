// Preset collections moved through the clipboard and ".hpa" archives under a temporary home,
// with the test answering the questions; collections from outside never write beyond the
// preset folder, and every failure but an unreadable archive is told.

#include "support/ScopedTemporaryHome.h"
#include "ui/modal/MessageWithIcon.h"
#include "ui/presetbrowser/PresetCollectionHelpers.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{
namespace pc = PresetCollectionHelpers;

// Plays the user and the clipboard for the helpers: it gives prepared answers and records what was
// asked and told. Assigning {} resets it between rounds, including the clipboard text and the
// chosen archive.
struct Answers : public pc::Interaction
{
    bool ask (const juce::String& title, const juce::String&) override
    {
        questions.add (title);
        // Prepared answers are used up in order, and once none are left the reply is yes. Tests
        // that don't care about the questions can leave the list empty.
        return answers.isEmpty() ? true : answers.removeAndReturn (0);
    }

    void tell (const juce::String& title, const juce::String& message, int iconType) override
    {
        // Title and message are joined as "title: message", and the icon is kept at the same index
        // in a separate array.
        told.add (title + ": " + message);
        icons.add (iconType);
    }

    juce::File chooseArchive (bool, const juce::String& title) override
    {
        // The dialog's title goes into the same list as the questions, so a test can check the
        // order of both. An archive left as an empty File plays a cancelled dialog.
        questions.add (title);
        return archive;
    }

    juce::String getClipboardText() override { return clipboard; }
    void setClipboardText (const juce::String& t) override { clipboard = t; }

    juce::Array<bool> answers;
    juce::StringArray questions, told;
    juce::Array<int> icons;
    juce::File archive;
    juce::String clipboard;
};

// The home folder is declared before root because root is computed from it during construction;
// the constructor's body then creates the folder.
struct Collections : ::testing::Test
{
    Collections() { root.createDirectory(); }

    juce::File preset (const juce::String& path, const juce::String& attributes = {})
    {
        auto f = root.getChildFile (path);
        f.getParentDirectory().createDirectory();
        // The Module child gives the preset some content besides its attributes, so a round trip
        // can show that nested elements survive.
        f.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset Version=\"1.0.1\"" + attributes +
                           "><Module Id=\"Gain\"/></Preset>\n");
        return f;
    }

    juce::StringArray presetsOnDisk() const
    {
        juce::StringArray s;

        // Looks for any file and not just presets, so an import that wrote something unexpected
        // into the folder would show up in the comparison.
        for (const auto& f : root.findChildFiles (juce::File::findFiles, true, "*"))
            s.add (f.getRelativePathFrom (root));

        s.sort (false);
        return s;
    }

    // Builds a collection by hand, with paths an export would not produce. The path doubles as the
    // Tag property, which tells the entries apart.
    static juce::ValueTree collectionOf (std::initializer_list<const char*> paths)
    {
        juce::ValueTree c ("PresetCollection");

        for (const auto* p : paths)
            c.appendChild (
                juce::ValueTree ("Preset").setProperty ("FilePath", p, nullptr).setProperty ("Tag", p, nullptr),
                nullptr);

        return c;
    }

    test::ScopedTemporaryHome home;
    juce::File root = home.home.getChildFile ("User Presets");
    Answers ui;
};

TEST_F (Collections, ExportAndImportThroughClipboardAndArchiveRecreateTheLibrary)
{
    // Three of these files make up the library. The upper-case extension, the dotted name and the
    // text file must not be exported, and would show as extra entries or a count other than 3.
    preset ("Bass/Clean/Round.preset", " Notes=\"warm\"");
    preset ("Bass/Drive/Fuzz.preset");
    preset ("Guitar/Lead/Solo.preset");
    preset ("Guitar/Lead/Upper.PRESET");
    preset ("Guitar/Lead/.hidden.preset");
    root.getChildFile ("Guitar/Lead/notes.txt").replaceWithText ("x");

    const auto original = root.getChildFile ("Bass/Clean/Round.preset").loadFileAsString();
    const juce::StringArray library{ "Bass/Clean/Round.preset", "Bass/Drive/Fuzz.preset", "Guitar/Lead/Solo.preset" };

    for (const bool viaArchive : { false, true })
    {
        ui = {};
        // The chosen name ends in .zip on purpose: the export has to replace the extension, and
        // the result is looked for as out.hpa.
        ui.archive = home.home.getChildFile ("out.zip");

        if (viaArchive)
            pc::exportToFile (root, {}, ui);
        else
            pc::exportToClipboard (root, {}, ui);

        EXPECT_EQ (ui.questions[0], "Export Presets");

        const auto archive = home.home.getChildFile ("out.hpa");

        if (viaArchive)
        {
            ASSERT_TRUE (archive.existsAsFile()) << "the chosen name takes the archive's extension";
            juce::MemoryBlock bytes;
            archive.loadFileAsData (bytes);
            // 0x78 is the usual first byte of a zlib stream, whereas a gzip file would begin with
            // 0x1f.
            EXPECT_EQ ((juce::uint8) bytes[0], 0x78) << "one zlib stream";
            EXPECT_EQ (ui.told.joinIntoString ("|"),
                       "Success: 3 presets were compressed and stored to " + archive.getFullPathName());
        }
        else
        {
            EXPECT_TRUE (ui.clipboard.startsWith ("[START_PRESETS]")) << ui.clipboard;
            EXPECT_TRUE (ui.clipboard.endsWith ("[END_PRESETS]")) << ui.clipboard;
            EXPECT_FALSE (ui.clipboard.containsAnyOf (" \n\r"));
            EXPECT_EQ (ui.told.joinIntoString ("|"), "Success: 3 presets were compressed and stored to the clipboard");

            // The text is decoded again to see what was really stored. The paths are sorted before
            // the comparison because the order of the entries is not part of what is checked.
            const auto tree = pc::fromClipboardText (ui.clipboard);
            ASSERT_EQ (tree.getNumChildren(), 3);
            juce::StringArray paths;
            for (const auto& c : tree)
                paths.add (c["FilePath"].toString());
            paths.sort (false);
            EXPECT_EQ (paths, library);
        }

        // The library is wiped, so whatever is found afterwards must come from the import. The
        // clipboard text in ui is kept, as only the messages and questions are cleared, and the
        // archive now points to the file that was really written.
        root.deleteRecursively();
        root.createDirectory();
        ui.archive = archive;
        ui.told.clear();
        ui.questions.clear();

        if (viaArchive)
            pc::importFromFile (root, {}, ui);
        else
            pc::importFromClipboard (root, {}, ui);

        EXPECT_EQ (presetsOnDisk(), library) << viaArchive;
        EXPECT_EQ (ui.told.joinIntoString ("|"), "Successful: 3 presets were imported from the collection");

        const auto xml = juce::parseXML (root.getChildFile ("Bass/Clean/Round.preset"));
        ASSERT_NE (xml, nullptr);
        // FilePath only tells the import where an entry belongs. It must not end up in the
        // restored preset, while the notes and the nested module have to.
        EXPECT_FALSE (xml->hasAttribute ("FilePath"));
        EXPECT_EQ (xml->getStringAttribute ("Notes"), "warm");
        EXPECT_NE (xml->getChildByName ("Module"), nullptr);
        EXPECT_TRUE (root.getChildFile ("Bass/Clean/Round.preset").loadFileAsString().startsWith ("<?xml"));
        juce::ignoreUnused (original);
    }
}

TEST_F (Collections, ACategoryIsExportedAloneAndAnImportIntoACategoryDropsTheFolders)
{
    // Two presets share a file name but lie in different categories. They don't clash in their own
    // folders, but do as soon as the folders are dropped.
    preset ("Bass/Clean/Round.preset");
    preset ("Bass/Drive/Round.preset", " Notes=\"drive\"");
    root.getChildFile ("Bass/Empty").createDirectory();

    // Exporting an empty category is no error: the clipboard gets a readable collection without
    // entries. The check for isValid matters because an unreadable text would also report 0
    // children.
    pc::exportToClipboard (root, root.getChildFile ("Bass/Empty"), ui);
    EXPECT_EQ (ui.told[0], "Success: 0 presets were compressed and stored to the clipboard");
    EXPECT_EQ (pc::fromClipboardText (ui.clipboard).getNumChildren(), 0);
    EXPECT_TRUE (pc::fromClipboardText (ui.clipboard).isValid());

    pc::exportToClipboard (root, {}, ui);
    const auto whole = pc::fromClipboardText (ui.clipboard);
    ASSERT_EQ (whole.getNumChildren(), 2);

    const auto target = root.getChildFile ("Guitar/Lead");
    target.createDirectory();

    // Both are called Round: with replace the later one wins, without it the later is kept out.
    for (const bool replace : { true, false })
    {
        // Removes the file of the previous round, so the round without replace starts from an
        // empty folder and its first entry can still be written.
        target.getChildFile ("Round.preset").deleteFile();
        ui.told.clear();
        // The first answer agrees to the import, the second decides whether existing presets are
        // replaced.
        ui.answers = { true, replace };
        pc::importCollection (root, target, whole, ui);

        const auto xml = juce::parseXML (target.getChildFile ("Round.preset"));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFiles), 1);
        // Which of the two entries comes first is read from the collection and not assumed, so the
        // test doesn't depend on the order in which the export found the files.
        const auto lastNotes = whole.getChild (1).getProperty ("Notes").toString();
        const auto firstNotes = whole.getChild (0).getProperty ("Notes").toString();
        EXPECT_EQ (xml->getStringAttribute ("Notes"), replace ? lastNotes : firstNotes) << replace;
        // With replace, the second entry overwrites the first and both count as imported, though
        // one file remains. Without it, the second meets the file just written by the same import
        // and is counted as not updated: 1 and 1.
        EXPECT_EQ (ui.told[0], replace ? "Successful: 2 presets were imported from the collection"
                                       : "Successful: 1 presets were imported from the collection\n"
                                         "1 presets were not updated.");
    }
}

TEST_F (Collections, EntriesWhosePathsLeaveThePresetFolderWriteNothing)
{
    const auto outside = home.home.getChildFile ("x.preset");
    const auto absolute = home.home.getChildFile ("abs.preset");
    // Seven entries, of which only the last may be written. The others climb out directly, through
    // a sub-folder or with a backslash, name an absolute path, are empty, or have an extension
    // other than .preset.
    const auto collection =
        collectionOf ({ "../x.preset", "Bank/../../x.preset", "..\\x.preset", absolute.getFullPathName().toRawUTF8(),
                        "", "Bank/Cat/evil.sh", "Bank/Cat/Good.preset" });

    for (const bool intoCategory : { false, true })
    {
        ui = {};
        ui.clipboard = pc::toClipboardText (collection);
        // Importing into a category keeps only file names, so "../x.preset" could land there
        // harmlessly as x.preset. It must be skipped all the same, which shows that the stored
        // path is judged and not just the final target.
        const auto selected = intoCategory ? root.getChildFile ("Bank/Cat") : juce::File();
        if (intoCategory)
            selected.createDirectory();
        pc::importFromClipboard (root, selected, ui);

        EXPECT_FALSE (outside.exists()) << intoCategory;
        EXPECT_FALSE (absolute.exists()) << intoCategory;
        EXPECT_EQ (presetsOnDisk(), juce::StringArray ({ "Bank/Cat/Good.preset" })) << intoCategory;
        EXPECT_EQ (ui.told.joinIntoString ("|"), "Import incomplete: 1 presets were imported from the collection\n"
                                                 "6 presets were skipped: their paths lead outside the preset folder.");
        EXPECT_EQ (ui.icons[0], MessageWithIcon::Warning);
        // Clears what this round wrote, so the next one can't find Good.preset already there.
        root.getChildFile ("Bank").deleteRecursively();
    }

    EXPECT_EQ (pc::getImportTarget (root, {}, "Bank/Cat/A.preset"), root.getChildFile ("Bank/Cat/A.preset"));
    EXPECT_EQ (pc::getImportTarget ({}, {}, "A.preset"), juce::File()) << "no root, no target";
}

TEST_F (Collections, AFailedWriteCountsAsNotImportedAndIsNamed)
{
    // A folder where the preset file should go: the write fails.
    root.getChildFile ("Bank/Cat/Blocked.preset/inside.txt").create();

    // Yes to both questions, including replace. The entry therefore can't be passed over as an
    // existing preset; the write is really tried, and fails because a folder has that name.
    ui.answers = { true, true };
    pc::importCollection (root, {}, collectionOf ({ "Bank/Cat/Blocked.preset", "Bank/Cat/Open.preset" }), ui);

    // The failing entry comes first in the collection, so this also shows that one failure doesn't
    // stop the rest of the import.
    EXPECT_TRUE (root.getChildFile ("Bank/Cat/Open.preset").existsAsFile());
    EXPECT_EQ (ui.told.joinIntoString ("|"), "Import incomplete: 1 presets were imported from the collection\n"
                                             "1 presets could not be written: Bank/Cat/Blocked.preset");
}

TEST_F (Collections, BadClipboardDataIsToldABadArchiveIsDroppedAndCancelChangesNothing)
{
    const auto garbage = home.home.getChildFile ("broken.hpa");
    garbage.replaceWithText ("this is no archive");

    juce::MemoryOutputStream otherTree;
    {
        // The inner scope matters: the compressor writes its remaining data when it is destroyed,
        // so otherTree is complete only after the closing brace.
        juce::GZIPCompressorOutputStream zip (otherTree, 9);
        juce::ValueTree ("SomethingElse").writeToStream (zip);
    }
    const auto foreign = home.home.getChildFile ("foreign.hpa");
    foreign.replaceWithData (otherTree.getData(), otherTree.getDataSize());

    // An archive that does not unpack to a tree is dropped silently after the import question;
    // another kind of tree has no presets to import.
    const struct
    {
        // A null told means that nothing may be reported. The questions are joined in the order
        // asked, and an empty text means the import gave up before asking anything.
        juce::String clipboard;
        juce::File archive;
        const char* told;
        int icon;
        const char* questions;
    } cases[] = {
        { "presets please", {}, "No preset data found in clipboard", MessageWithIcon::Error, "" },
        { " [START_PRESETS]12.abc[END_PRESETS]", {}, "No preset data found in clipboard", MessageWithIcon::Error, "" },
        { "[START_PRESETS]12.abc", {}, "No preset data found in clipboard", MessageWithIcon::Error, "" },
        { "[START_PRESETS]12.abc[END_PRESETS]", {}, "Preset Data is corrupt", MessageWithIcon::Error, "" },
        { "[START_PRESETS]999999999.abc[END_PRESETS]", {}, "Preset Data is corrupt", MessageWithIcon::Error, "" },
        { {}, garbage, nullptr, 0, "Select Preset Collection to load|Import Presets" },
        { {},
          foreign,
          "Successful: 0 presets were imported",
          MessageWithIcon::Information,
          "Select Preset Collection to load|Import Presets|Replace existing presets" },
    };

    for (const auto& c : cases)
    {
        ui = {};
        ui.clipboard = c.clipboard;
        ui.archive = c.archive;

        // The case's archive decides which import runs; the clipboard cases leave it as an empty
        // File.
        if (c.archive != juce::File())
            pc::importFromFile (root, {}, ui);
        else
            pc::importFromClipboard (root, {}, ui);

        // Bad clipboard text is refused before any question. An archive is asked about first and
        // unpacked afterwards, and the question about replacing comes only once a tree could be
        // read.
        EXPECT_EQ (ui.questions.joinIntoString ("|"), c.questions) << c.clipboard << c.archive.getFileName();

        if (c.told == nullptr)
        {
            EXPECT_TRUE (ui.told.isEmpty()) << ui.told.joinIntoString ("|");
            // Nothing was told, so the checks below, which use index 0, don't apply.
            continue;
        }

        ASSERT_EQ (ui.told.size(), 1) << c.clipboard;
        EXPECT_TRUE (ui.told[0].startsWith (c.told)) << ui.told[0];
        EXPECT_EQ (ui.icons[0], c.icon);
        EXPECT_EQ (ui.clipboard, c.clipboard) << "an import never changes the clipboard";
    }

    EXPECT_TRUE (presetsOnDisk().isEmpty());

    // Cancelled questions and dialogs: nothing written, nothing told.
    preset ("Bank/Cat/A.preset");
    // The first refusal comes at the export question, so the text already on the clipboard must
    // survive.
    ui = {};
    ui.clipboard = "kept";
    ui.answers = { false };
    pc::exportToClipboard (root, {}, ui);
    EXPECT_EQ (ui.clipboard, "kept");

    ui.answers = { true };
    // Here the question is accepted but the file dialog is cancelled, which the empty File stands
    // for.
    ui.archive = juce::File();
    pc::exportToFile (root, {}, ui);

    ui.answers = { false };
    // The clipboard holds a valid collection, so the import gets as far as its question and stops
    // because of the answer, not because of bad data.
    ui.clipboard = pc::toClipboardText (collectionOf ({ "Bank/Cat/B.preset" }));
    pc::importFromClipboard (root, {}, ui);
    EXPECT_TRUE (ui.told.isEmpty()) << ui.told.joinIntoString ("|");
    EXPECT_EQ (presetsOnDisk(), juce::StringArray ({ "Bank/Cat/A.preset" }));
    // Putting the archive extension on an empty choice could produce a file named just ".hpa", so
    // the home folder is checked for one.
    EXPECT_FALSE (home.home.getChildFile (".hpa").exists());
}

TEST_F (Collections, APresetThatCannotBeReadStopsTheExport)
{
    preset ("Bank/Cat/A.preset");
    const auto broken = root.getChildFile ("Bank/Cat/B.preset");
    // The file has the right name and extension, so the export picks it up, but it holds no XML to
    // parse.
    broken.replaceWithText ("no markup at all");

    ui.clipboard = "kept";
    pc::exportToClipboard (root, {}, ui);
    // A.preset could be read, yet nothing is exported: one unreadable preset stops the whole
    // export, and the clipboard keeps its old text instead of a partial collection.
    EXPECT_EQ (ui.clipboard, "kept");
    EXPECT_EQ (ui.told.joinIntoString ("|"), "Error: The preset " + broken.getFullPathName() + " could not be found");
}

} // namespace
} // namespace vezu
