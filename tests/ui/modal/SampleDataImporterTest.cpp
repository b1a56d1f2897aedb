// The sample installation dialog: its first status text, the questions for the archive and the
// folder once it shows, the checks at "OK", the extraction on
// its worker thread and what a success or a failure leaves behind (sample location, the found
// flag, the archive), each outcome told in a message window.
#include "ui/modal/SampleDataImporter.h"

#include "engine/files/FrontendHandler.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/ScopedTemporaryHome.h"
#include "ui/modal/MessageWithIcon.h"
#include "ui/modal/ModalBaseWindow.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

using zevu::ArchiveFlag;

// Drives the dialog as a user would: its fields and buttons are reached by name or index, and the
// message windows and file choosers it opens are answered by ending their modal state. The
// archives are built in memory by makeArchive and written below a temporary home, which also holds
// the default sample folder. In ImporterTest, open puts a filled-in dialog into the window, and
// runThroughOk presses "OK", waits for the dialog to delete itself and reads the message window
// that follows. Windows open and close through the message loop, so each answer is followed by
// pumping until the window has gone.
juce::String statusOf (SampleDataImporter& d)
{
    return d.getTextEditor ("state")->getText();
}

// What a message window said. An icon of -1 means that no MessageWithIcon was found in it.
struct Message
{
    juce::String title, text;
    int icon = -1;
};

// Closes the message window that is open (there must be one) and tells what it said.
Message takeMessageWindow()
{
    Message m;
    juce::Component* modal = nullptr;
    // The window may open only after a worker has ended or a message has run, so it is waited for.
    EXPECT_TRUE (test::pumpUntil (
        [&]
        {
            modal = juce::Component::getCurrentlyModalComponent();
            return modal != nullptr;
        }));

    // The failure is already recorded; the empty message lets the caller's comparisons fail too,
    // without touching a null window.
    if (modal == nullptr)
        return m;

    // The component's name carries the window's title.
    m.title = modal->getName();

    for (auto* c : modal->getChildren())
        if (auto* body = dynamic_cast<MessageWithIcon*> (c))
        {
            m.text = body->getMessage();
            m.icon = body->getIconType();
        }

    // Answered, the window goes once its answer has run.
    juce::Component::SafePointer<juce::Component> safe (modal);
    modal->exitModalState (0);
    // Without this wait, the next call could find the same window still modal and read it a second
    // time.
    EXPECT_TRUE (test::pumpUntil ([&] { return safe == nullptr; }));
    return m;
}

// Answers the file chooser that opens: the choice (a file, or a folder with an empty name), or
// a cancel for an empty one. Gives the chooser's title.
juce::String answerFileChooser (const juce::File& choice)
{
    juce::FileChooserDialogBox* box = nullptr;
    EXPECT_TRUE (test::pumpUntil (
        [&]
        {
            // Another modal component, such as a message window, gives a null cast here, so the
            // pumping goes on until the chooser itself is modal.
            box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
            return box != nullptr;
        }));

    if (box == nullptr)
        return {};

    const auto title = box->getName();
    juce::FileBrowserComponent* browser = nullptr;

    // A std::function, because the lambda calls itself by name to search the whole tree below the
    // box; the browser is not assumed to be a direct child.
    std::function<void (juce::Component&)> find = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (child))
                browser = b;

            find (*child);
        }
    };
    find (*box);
    EXPECT_NE (browser, nullptr);

    // For a cancel, the browser keeps whatever it showed, since its selection is not going to be
    // used.
    if (browser != nullptr && choice != juce::File())
    {
        // The root comes first because the name is taken relative to it. The archive gives the
        // root "Downloads" and the name "Orvallis Resources 1.0.0.hr1"; a folder becomes the root
        // itself, with an empty name.
        browser->setRoot (choice.isDirectory() ? choice : choice.getParentDirectory());
        browser->setFileName (choice.isDirectory() ? juce::String() : choice.getFileName());
    }

    juce::Component::SafePointer<juce::Component> safe (box);
    // A result of 1 accepts the selection and 0 is a cancel.
    box->exitModalState (choice != juce::File() ? 1 : 0);

    // The box goes just before the chooser's answer runs, in the same message.
    EXPECT_TRUE (test::pumpUntil ([&] { return safe == nullptr; }));
    return title;
}

// The controller is filled in after construction, by the fixture's SetUp, and has to be there
// before a dialog asks the window for it.
struct SampleDataImporterWindow : public juce::Component, public ModalBaseWindow
{
    MainController* mc = nullptr;
    MainController* getMainControllerToUse() override { return mc; }
};

// An archive of one small additional file and, when asked, one monolith record.
juce::MemoryBlock makeArchive (const juce::String& fileName, const juce::String& monolith = {})
{
    juce::MemoryOutputStream out;
    // A flag takes four bytes, as a 32-bit integer, and marks the beginning or the end of a part.
    const auto flag = [&] (ArchiveFlag f) { out.writeInt (static_cast<int> (f)); };
    // Text is raw UTF-8 closed by a zero byte, with no length in front, so a reader has to look
    // for the zero.
    const auto text = [&] (const juce::String& s)
    {
        out.write (s.toRawUTF8(), s.getNumBytesAsUTF8());
        out.writeByte (0);
    };

    flag (ArchiveFlag::BeginMetadata);
    text ("{\"Name\": \"Test\"}");
    flag (ArchiveFlag::EndMetadata);
    flag (ArchiveFlag::BeginAdditionalFile);
    // The size of the content comes before the name: 5 bytes for "hello". The two have to agree,
    // as nothing else tells where the content ends.
    out.writeInt64 (5);
    text (fileName);
    out.write ("hello", 5);
    flag (ArchiveFlag::EndAdditionalFile);

    if (monolith.isNotEmpty())
    {
        // Real audio, so that the monolith record holds a valid FLAC stream: two channels of 2048
        // samples, about 46 ms at 44100 Hz.
        juce::AudioSampleBuffer sine (2, 2048);

        for (int i = 0; i < sine.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                sine.setSample (c, i, 0.25f * std::sin (i * 0.05f));

        juce::MemoryBlock flac;
        {
            // The inner block ends the writer before the data is used. The writer owns the stream,
            // and its destruction finishes the FLAC data and trims the memory block to the bytes
            // written; read earlier, the size below could be wrong.
            juce::FlacAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> w (
                format.createWriterFor (new juce::MemoryOutputStream (flac, false), 44100.0, 2, 16, {}, 0));
            w->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples());
        }

        flag (ArchiveFlag::BeginName);
        text (monolith);
        flag (ArchiveFlag::EndName);
        flag (ArchiveFlag::BeginTime);
        // A fixed time in the past, so a file that a test has just written counts as newer than
        // this record.
        text ("2020-01-01T00:00:00.000Z");
        flag (ArchiveFlag::EndTime);
        flag (ArchiveFlag::BeginMonolithLength);
        // The byte count of the encoded data, not of the samples; it tells the reader how much
        // follows the BeginMonolith flag.
        out.writeInt64 (static_cast<juce::int64> (flac.getSize()));
        flag (ArchiveFlag::EndMonolithLength);
        flag (ArchiveFlag::BeginMonolith);
        out.write (flac.getData(), flac.getSize());
        flag (ArchiveFlag::EndMonolith);
    }

    flag (ArchiveFlag::EndOfArchive);
    return out.getMemoryBlock();
}

// The temporary home is declared first: it is in place before the module host is made and goes
// after it, and the paths below are built from it.
struct ImporterTest : ::testing::Test
{
    test::ScopedTemporaryHome home;
    test::BareModuleHost mc;
    SampleDataImporterWindow window;
    juce::File downloads = home.home.getChildFile ("Downloads");
    juce::File archive = downloads.getChildFile ("Orvallis Resources 1.0.0.hr1");
    juce::File target = home.home.getChildFile ("Library");

    void SetUp() override
    {
        window.mc = mc.controller();
        window.setSize (800, 600);
        ASSERT_TRUE (downloads.createDirectory());
        ASSERT_TRUE (target.createDirectory());
        // Starts from "not found", so a flag that is set later can only come from what the test
        // did.
        mc.getFrontendHandler()->setAllSamplesFound (false);
    }

    void writeArchive (const juce::String& fileName, const juce::String& monolith = {})
    {
        const auto data = makeArchive (fileName, monolith);
        ASSERT_TRUE (archive.replaceWithData (data.getData(), data.getSize()));
    }

    // Shows a dialog with the archive given and the folder and both choices filled in, so none of
    // the opening questions are needed. The window owns the dialog, which also closes itself,
    // hence the SafePointer.
    juce::Component::SafePointer<SampleDataImporter> open (int overwriteMode = 0, bool deleteArchive = false)
    {
        auto* d = new SampleDataImporter (&window, archive);
        d->showInModalParent (&window);
        // Custom component 1 is the folder field. The false keeps the folder out of the field's
        // list of recent files.
        dynamic_cast<juce::FilenameComponent*> (d->getCustomComponent (1))->setCurrentFile (target, false);
        // Index 0 is "Overwrite if newer" and index 2 is "Force overwrite".
        d->getComboBoxComponent ("overwrite")->setSelectedItemIndex (overwriteMode);
        d->getComboBoxComponent ("deleteArchive")->setSelectedItemIndex (deleteArchive ? 1 : 0);
        return d;
    }

    // "OK", then the worker's end: the dialog closes itself and the message window tells.
    Message runThroughOk (juce::Component::SafePointer<SampleDataImporter> d)
    {
        // The click is posted, so the extraction starts once the loop below runs.
        d->getButton ("OK")->triggerClick();
        EXPECT_TRUE (test::pumpUntil ([&] { return d == nullptr; }));
        return takeMessageWindow();
    }
};

TEST (SampleDataImporter, FirstStatusFollowsTheChosenArchiveAndFolder)
{
    // Has to come before the first dialog, whose default folder lies below the home directory.
    test::ScopedTemporaryHome home;
    juce::TemporaryFile archive (".hr1");
    // One letter is enough: the first status asks whether the file is there, not whether it is a
    // valid archive.
    ASSERT_TRUE (archive.getFile().replaceWithText ("x"));

    {
        // Neither a parent window nor showing is needed: the status is already set by the
        // constructor.
        SampleDataImporter d (nullptr, archive.getFile());
        EXPECT_EQ (d.getArchiveFile(), archive.getFile());
        EXPECT_EQ (d.getTargetFolder(), SampleDataImporter::getDefaultTargetFolder());
        EXPECT_EQ (d.getTargetFolder(), home.home.getChildFile (".local/share/Quorvane/Orvallis/Samples"));
        EXPECT_TRUE (d.getTargetFolder().isDirectory());
        EXPECT_EQ (statusOf (d), "Press OK to extract the samples");
        EXPECT_EQ (d.getComboBoxComponent ("overwrite")->getText(), "Overwrite if newer");
        EXPECT_EQ (d.getComboBoxComponent ("deleteArchive")->getText(), "No");
    }

    {
        SampleDataImporter none (nullptr);
        EXPECT_FALSE (none.getArchiveFile().existsAsFile());
        EXPECT_EQ (statusOf (none), "Please choose the Sample Archive file");
    }

    // A default folder that cannot be made leaves the folder to choose.
    ASSERT_TRUE (SampleDataImporter::getDefaultTargetFolder().getParentDirectory().deleteRecursively());
    // A plain file now has the name of the folder that should hold "Samples", so that folder
    // cannot be created.
    ASSERT_TRUE (SampleDataImporter::getDefaultTargetFolder().getParentDirectory().replaceWithText ("in the way"));
    SampleDataImporter blocked (nullptr, archive.getFile());
    EXPECT_FALSE (blocked.getTargetFolder().isDirectory());
    // The archive is there, so the status moves on to the next thing missing, the folder.
    EXPECT_EQ (statusOf (blocked), "Please choose the target directory");
}

TEST (SampleDataImporter, LeadingTextOfTheArchive)
{
    test::ScopedTemporaryHome home;
    juce::TemporaryFile archive (".hr1");
    const auto f = archive.getFile();

    struct Case
    {
        const char* what;
        juce::MemoryBlock content;
        juce::String expected;
    };

    // Zero-filled, so the text ends at its first byte although the file is longer than the limit.
    const juce::MemoryBlock big (SampleDataImporter::maxLeadingText + 100, true);
    juce::MemoryBlock noZero;

    // Runs 100 bytes past the limit without a zero, so the limit alone has to end the text.
    for (int i = 0; i < SampleDataImporter::maxLeadingText + 100; ++i)
        noZero.append ("a", 1);

    // The first block is given its length of 7 because its literal has a zero inside; taken as a C
    // string it would end after "abc".
    const Case cases[] = {
        { "zero ended", juce::MemoryBlock ("abc\0def", 7), "abc" },
        { "no zero byte", juce::MemoryBlock ("abc", 3), "abc" },
        { "zero first", big, {} },
        { "long without zero", noZero, juce::String::repeatedString ("a", SampleDataImporter::maxLeadingText) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (f.replaceWithData (c.content.getData(), c.content.getSize()));
        SampleDataImporter d (nullptr, f);
        EXPECT_EQ (d.readLeadingText(), c.expected);
    }

    // A file that cannot be opened gives an empty text, the same as one that starts with a zero.
    SampleDataImporter missing (nullptr, f.getSiblingFile ("missing.hr1"));
    EXPECT_EQ (missing.readLeadingText(), juce::String());
}

TEST_F (ImporterTest, OnceShownItAsksForTheArchiveAndThenTheFolder)
{
    writeArchive ("readme.txt");
    const auto other = home.home.getChildFile ("Other");
    ASSERT_TRUE (other.createDirectory());

    {
        SCOPED_TRACE ("both confirmed");
        // Made without an archive, as for a user who has not picked one yet.
        juce::Component::SafePointer<SampleDataImporter> d (new SampleDataImporter (&window));
        d->showInModalParent (&window);
        // Starts a chain that goes on through the message loop: a message, the archive chooser, a
        // second message, the folder chooser. They have to be answered in that order.
        d->askForArchiveAndFolder();

        auto m = takeMessageWindow();
        EXPECT_EQ (m.title, "Choose the Sample Archive");
        EXPECT_EQ (m.text, SampleDataImporter::getArchivePrompt());
        EXPECT_EQ (m.icon, MessageWithIcon::Information);
        EXPECT_EQ (answerFileChooser (archive), "Choose the Sample Archive");
        EXPECT_EQ (d->getArchiveFile(), archive);

        m = takeMessageWindow();
        EXPECT_EQ (m.title, "Choose the Sample location folder");
        EXPECT_EQ (m.text, "Please select the location where you want to install the samples");
        EXPECT_EQ (answerFileChooser (other), "Choose the Sample location folder");
        EXPECT_EQ (d->getTargetFolder(), other);
        EXPECT_EQ (statusOf (*d), "Press OK to extract the samples");
        // Deletes the dialog, so the next part starts with an empty window.
        window.clearModalComponent();
    }

    {
        SCOPED_TRACE ("both cancelled");
        juce::Component::SafePointer<SampleDataImporter> d (new SampleDataImporter (&window));
        d->showInModalParent (&window);
        d->askForArchiveAndFolder();

        takeMessageWindow();
        answerFileChooser ({});
        // A cancelled archive chooser does not end the chain: the question for the folder still
        // comes.
        takeMessageWindow();
        answerFileChooser ({});
        EXPECT_FALSE (d->getArchiveFile().existsAsFile());
        // A cancelled folder chooser leaves the default folder in place, so the status asks for
        // the archive alone.
        EXPECT_EQ (d->getTargetFolder(), SampleDataImporter::getDefaultTargetFolder());
        EXPECT_EQ (statusOf (*d), "Please choose the Sample Archive file");
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }

    {
        SCOPED_TRACE ("closed while asking");
        juce::Component::SafePointer<SampleDataImporter> d (new SampleDataImporter (&window));
        d->showInModalParent (&window);
        d->askForArchiveAndFolder();
        takeMessageWindow();
        // Deletes the dialog in the middle of the chain, after its first message was answered and
        // before the archive chooser is.
        window.clearModalComponent();
        EXPECT_EQ (d, nullptr);
        // Whatever the chain had open or was about to open has to go with the dialog and must not
        // stay modal without it.
        test::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}

TEST_F (ImporterTest, OkChecksTheArchiveAndTheFolderFirst)
{
    writeArchive ("readme.txt");

    struct Case
    {
        const char* what;
        juce::File archive, folder;
        juce::String title, text;
    };

    // The archive has to be an existing file and the folder an existing directory, so each is
    // tried both missing and as the wrong kind. The archive is valid in the folder cases, so that
    // its own check does not answer first.
    const Case cases[] = {
        { "no archive", {}, target, "No Sample Archive selected", SampleDataImporter::getArchivePrompt() },
        { "a folder as archive", downloads, target, "No Sample Archive selected",
          SampleDataImporter::getArchivePrompt() },
        { "a missing archive", archive.getSiblingFile ("x.hr1"), target, "No Sample Archive selected",
          SampleDataImporter::getArchivePrompt() },
        { "no folder", archive, target.getChildFile ("missing"), "No Sample Location selected",
          "Please select the location where you want to install the samples" },
        { "a file as folder", archive, archive, "No Sample Location selected",
          "Please select the location where you want to install the samples" },
    };

    EXPECT_EQ (SampleDataImporter::getArchivePrompt(),
               "Please select the Orvallis Resources 1.0.0.hr1 file that you've downloaded");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Given the window but never shown in it, so the dialog stays owned by this scope and ends
        // with the round.
        SampleDataImporter d (&window, c.archive);
        dynamic_cast<juce::FilenameComponent*> (d.getCustomComponent (1))->setCurrentFile (c.folder, false);
        EXPECT_FALSE (d.checkConditionsBeforeStartingThread());

        const auto m = takeMessageWindow();
        EXPECT_EQ (m.title, c.title);
        EXPECT_EQ (m.text, c.text);
        EXPECT_EQ (m.icon, MessageWithIcon::Warning);
        // A failed check has to stop before a worker thread exists.
        EXPECT_EQ (d.getCurrentThread(), nullptr);
    }

    SampleDataImporter d (&window, archive);
    dynamic_cast<juce::FilenameComponent*> (d.getCustomComponent (1))->setCurrentFile (target, false);
    // With both in place, the check passes without a word; a message window here would be left
    // open for the next reader.
    EXPECT_TRUE (d.checkConditionsBeforeStartingThread());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (ImporterTest, ASuccessfulExtractionMovesTheSampleLocationAndMarksTheSamplesFound)
{
    for (const bool deleteArchive : { false, true })
    {
        SCOPED_TRACE (deleteArchive ? "archive deleted" : "archive kept");
        // Written anew in each round, so the round that keeps the archive and the one that deletes
        // it start alike.
        writeArchive ("docs/readme.txt", "Test.ch1");
        // Emptied, or the files of the first round would satisfy the checks of the second.
        target.deleteRecursively();
        target.createDirectory();
        // The first round has set the flag, so it is cleared to let the second one prove it again.
        mc.getFrontendHandler()->setAllSamplesFound (false);

        const auto m = runThroughOk (open (0, deleteArchive));
        EXPECT_EQ (m.title, "Samples imported");
        EXPECT_EQ (m.text, "All samples were imported successfully. Please relaunch the instrument.");
        EXPECT_EQ (m.icon, MessageWithIcon::Information);

        // The archive names a subfolder that the empty target lacks, so the extraction has to
        // create "docs" too.
        EXPECT_EQ (target.getChildFile ("docs/readme.txt").loadFileAsString(), "hello");
        EXPECT_TRUE (target.getChildFile ("Test.ch1").existsAsFile());
        EXPECT_EQ (mc.getFrontendHandler()->getSampleLocation(), target);
        EXPECT_TRUE (mc.getFrontendHandler()->areAllSamplesFound());
        EXPECT_EQ (archive.existsAsFile(), !deleteArchive);
    }
}

TEST_F (ImporterTest, TheOverwriteChoiceReachesTheExtractor)
{
    // An existing monolith newer than the archived one: only "Force overwrite" replaces it.
    for (const auto& [mode, replaced] : { std::pair{ 0, false }, std::pair{ 1, false }, std::pair{ 2, true } })
    {
        SCOPED_TRACE (mode);
        // The record in the archive is dated 2020, and the file written next is from now, which
        // makes the existing one the newer.
        writeArchive ("readme.txt", "Test.ch1");
        const auto existing = target.getChildFile ("Test.ch1");
        // The text is no FLAC data, so any content other than "old" shows that the monolith was
        // replaced.
        ASSERT_TRUE (existing.replaceWithText ("old"));

        // Keeping the existing file is no error: all three modes end with the success message.
        EXPECT_EQ (runThroughOk (open (mode)).title, "Samples imported");
        EXPECT_EQ (existing.loadFileAsString() != "old", replaced);
    }
}

TEST_F (ImporterTest, AFailureLeavesLocationFlagAndArchiveAsTheyWere)
{
    const auto before = home.home.getChildFile ("Before");
    ASSERT_TRUE (before.createDirectory());
    // A location other than the target, so that a change by a failed run would show.
    ASSERT_TRUE (mc.getFrontendHandler()->setSampleLocation (before).wasOk());

    const auto expectNothingChanged = [&]
    {
        EXPECT_EQ (mc.getFrontendHandler()->getSampleLocation(), before);
        EXPECT_FALSE (mc.getFrontendHandler()->areAllSamplesFound());
        EXPECT_TRUE (archive.existsAsFile());
    };

    {
        SCOPED_TRACE ("a name leading outside the target");
        // The name climbs two levels up from the target. The extraction refuses it, and the user
        // sees that as a plain "Read error".
        writeArchive ("../../evil.txt");
        // Deleting the archive is asked for, so its survival shows that a failure overrides that
        // choice.
        const auto m = runThroughOk (open (0, true));
        EXPECT_EQ (m.title, "Error during sample installation");
        EXPECT_EQ (m.text, "Read error");
        EXPECT_FALSE (home.home.getChildFile ("evil.txt").existsAsFile());
        expectNothingChanged();
    }

    {
        SCOPED_TRACE ("the target gone before the task");
        writeArchive ("readme.txt");
        auto d = open (0, true);
        // The checks run while the folder is still there, and it is deleted afterwards, so the
        // task itself has to notice that it is gone.
        ASSERT_TRUE (d->checkConditionsBeforeStartingThread());
        ASSERT_TRUE (target.deleteRecursively());
        // Runs the task directly, not through the "OK" button, which would repeat the checks and
        // stop at the missing folder.
        d->runSynchronous();
        EXPECT_TRUE (test::pumpUntil ([&] { return d == nullptr; }));

        const auto m = takeMessageWindow();
        EXPECT_EQ (m.title, "Error during sample installation");
        EXPECT_EQ (m.text, "You haven't specified a valid target directory");
        expectNothingChanged();
        ASSERT_TRUE (target.createDirectory());
    }
}

TEST_F (ImporterTest, ACriticalErrorOfAnExtractionThatEndsWellMovesOnlyTheSampleLocation)
{
    const auto before = home.home.getChildFile ("Before");
    ASSERT_TRUE (before.createDirectory());
    ASSERT_TRUE (mc.getFrontendHandler()->setSampleLocation (before).wasOk());

    writeArchive ("readme.txt");
    // Deletion is asked for here as well, so an archive that is still there shows that the error
    // prevented it.
    auto d = open (0, true);
    ASSERT_TRUE (d->checkConditionsBeforeStartingThread());
    // Reported before the task runs, to stand for a critical error in an extraction that otherwise
    // ends well. The run must not clear it.
    d->reportError ("File write error for readme.txt");
    d->runSynchronous();
    EXPECT_TRUE (test::pumpUntil ([&] { return d == nullptr; }));

    // The extractor answered true: the target becomes the sample location; the error is shown
    // and the found flag and the archive stay as they were.
    const auto m = takeMessageWindow();
    EXPECT_EQ (m.title, "Error during sample installation");
    EXPECT_EQ (m.text, "File write error for readme.txt");
    EXPECT_EQ (mc.getFrontendHandler()->getSampleLocation(), target);
    EXPECT_FALSE (mc.getFrontendHandler()->areAllSamplesFound());
    EXPECT_TRUE (archive.existsAsFile());
}

TEST_F (ImporterTest, CancelStopsARunningExtractionAndClosesTheDialog)
{
    writeArchive ("readme.txt", "Test.ch1");
    auto d = open();
    // Both clicks are posted and are handled in this order once the loop runs: the extraction
    // starts and is then asked to stop. Nothing is closed before the pumping below.
    d->getButton ("OK")->triggerClick();
    d->getButton ("Cancel")->triggerClick();
    EXPECT_TRUE (test::pumpUntil ([&] { return d == nullptr; }));

    // Stopped, it tells nothing: no message window follows.
    test::pumpUntil ([] { return false; }, 200);
    // A finished or failed run would have opened a message window by now.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

} // namespace
} // namespace vezu
