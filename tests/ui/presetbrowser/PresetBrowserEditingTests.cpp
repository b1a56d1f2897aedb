// Adding, renaming, deleting, replacing and saving through the modal window, the tag bar, and
// the floating-tile panel's options.

#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/PresetBrowserPanel.h"
#include "ui/presetbrowser/PresetBrowserTestFixture.h"
#include "engine/userpresets/UserPresetHelpers.h"

namespace vezu
{

namespace
{
// Gives each test a category with three presets and helpers that act as the user: openCategory
// selects down to the preset column, rowOf finds the row to edit, and answer presses OK or Cancel
// in the modal window. Most tests queue a request on that window, answer it and then look at the
// files on disk, because the outcome of an edit is what the folder holds afterwards. A name that
// is taken needs a second answer, and until then the new content waits in
// tempFileBeforeMove.preset beside the target.
class PresetEditing : public test::PresetTreeTest
{
protected:
    PresetEditing()
    {
        // Marker tells the contents apart once files have been renamed or replaced. Only A has
        // notes and tags, so finding them later shows that they came from A.
        preset ("Bank/Cat/A.preset", " Notes=\"keep these\" Tags=\"x;y\" Marker=\"A\"");
        preset ("Bank/Cat/B.preset", " Marker=\"B\"");
        preset ("Bank/Cat/C.preset", " Marker=\"C\"");
    }

    // Selects the bank and then the category, as each column lists what the selection to its left
    // contains. updateContent makes the list ask its model for the rows at once, so rowOf can find
    // them without waiting for a repaint.
    PresetBrowser& openCategory()
    {
        auto& pb = makeBrowser();
        pb.selectionChanged (0, 0, root.getChildFile ("Bank"), false);
        pb.selectionChanged (1, 0, root.getChildFile ("Bank/Cat"), false);
        pb.getColumn (2)->getListBox().updateContent();
        return pb;
    }

    // A missing or broken file gives "<unreadable>", while a readable preset without the attribute
    // gives an empty string. The saving test depends on that difference.
    static juce::String markerOf (const juce::File& f)
    {
        auto xml = juce::parseXML (f);
        return xml != nullptr ? xml->getStringAttribute ("Marker") : juce::String ("<unreadable>");
    }

    // The text is set without a notification, so nothing is acted on before the button call. An
    // empty text leaves the label as it is, which means this helper can't enter an empty name.
    static void answer (PresetBrowser& pb, bool ok, const juce::String& text = {})
    {
        auto& w = pb.getModalWindow();

        if (text.isNotEmpty())
            w.getInputLabel().setText (text, juce::dontSendNotification);

        w.buttonClicked (ok ? &w.getOkButton() : &w.getCancelButton());
    }

    // Gives -1 for a file that isn't listed. Ask again after every change, since adding or
    // renaming an entry can shift the rows.
    int rowOf (PresetBrowser& pb, const char* name)
    {
        return pb.getColumn (2)->getModel().getEntries().indexOf (root.getChildFile ("Bank/Cat").getChildFile (name));
    }
};
} // namespace

TEST_F (PresetEditing, RequestsStackAndTheNewestIsShownFirst)
{
    auto& pb = openCategory();
    auto& w = pb.getModalWindow();
    EXPECT_FALSE (w.isVisible());

    // Both buttons draw with the window's own alert look, not the browser's.
    EXPECT_NE (&w.getOkButton().getLookAndFeel(), &pb.getLookAndFeel());
    EXPECT_EQ (&w.getOkButton().getLookAndFeel(), &w.getCancelButton().getLookAndFeel());

    // Two requests are now pending, the addition below and the deletion on top.
    pb.getColumn (2)->buttonClicked (&pb.getColumn (2)->getAddButton());
    pb.openDeleteConfirmation (2, root.getChildFile ("Bank/Cat/A.preset"));

    EXPECT_TRUE (w.isVisible());
    EXPECT_EQ (w.getTitleText(), "Delete User Preset");
    EXPECT_EQ (w.getCommand(), "Are you sure you want to delete the file A?");
    EXPECT_FALSE (w.getInputLabel().isVisible());

    // Cancelling drops the top request alone; the addition comes back with its own title, its
    // question and the input label that the deletion had hidden.
    answer (pb, false);
    EXPECT_EQ (w.getTitleText(), "Add new User Preset");
    EXPECT_EQ (w.getCommand(), "Enter the name");
    EXPECT_TRUE (w.getInputLabel().isVisible());
    EXPECT_EQ (w.getInputLabel().getText(), "New Preset");

    answer (pb, false);
    EXPECT_FALSE (w.isVisible());
    EXPECT_TRUE (root.getChildFile ("Bank/Cat/A.preset").existsAsFile());

    // An answer without a request only hides the window.
    answer (pb, true);
    EXPECT_FALSE (w.isVisible());
}

TEST_F (PresetEditing, AddingWritesPresetsAndFoldersUnderTheirColumn)
{
    auto& pb = openCategory();

    // The column decides what is added: 2 makes a preset in the selected category, 1 a folder in
    // the selected bank. The row is -1 because no existing entry is edited.
    pb.openModalAction (PresetBrowser::ModalWindow::Add, "New Preset", {}, 2, -1);
    answer (pb, true, "Lead");
    const auto lead = root.getChildFile ("Bank/Cat/Lead.preset");
    EXPECT_TRUE (lead.existsAsFile());
    EXPECT_EQ (mc.getUserPresetHandler().getCurrentlyLoadedFile(), lead);
    EXPECT_GE (pb.getAllPresets().indexOf (lead), 0);

    pb.openModalAction (PresetBrowser::ModalWindow::Add, "New Directory", {}, 1, -1);
    answer (pb, true, "Clean");
    EXPECT_TRUE (root.getChildFile ("Bank/Clean").isDirectory());

    // A name that exists already waits for the replacement in the temporary file.
    pb.openModalAction (PresetBrowser::ModalWindow::Add, "New Preset", {}, 2, -1);
    answer (pb, true, "B");
    // B must stay untouched while the question is open; the new state exists only in the temporary
    // file, which Cancel then deletes.
    EXPECT_EQ (markerOf (root.getChildFile ("Bank/Cat/B.preset")), "B");
    EXPECT_TRUE (root.getChildFile ("Bank/Cat/tempFileBeforeMove.preset").existsAsFile());
    EXPECT_EQ (pb.getModalWindow().getCurrentAction().type, PresetBrowser::ModalWindow::Replace);
    answer (pb, false);
    EXPECT_FALSE (root.getChildFile ("Bank/Cat/tempFileBeforeMove.preset").existsAsFile());

    // Confirmed, the new state replaces B, and B is the current file: the moved temporary
    // file the save made current names nothing any more.
    pb.openModalAction (PresetBrowser::ModalWindow::Add, "New Preset", {}, 2, -1);
    // The first answer gives the name and the second confirms the replacement.
    answer (pb, true, "B");
    answer (pb, true);
    EXPECT_FALSE (root.getChildFile ("Bank/Cat/tempFileBeforeMove.preset").existsAsFile());
    EXPECT_EQ (mc.getUserPresetHandler().getCurrentlyLoadedFile(), root.getChildFile ("Bank/Cat/B.preset"));
}

// Tries each name for a new folder, a new preset and a rename. A refusal must keep the request
// open, so the user can correct the text, and must not change anything on disk.
TEST_F (PresetEditing, NamesThatCouldLeaveTheirFolderAreRefused)
{
    // Besides separators and a leading dot, control characters are refused, and so is a double dot
    // in the middle of a name, although "x..y" has no separator.
    const char* names[] = { "../Escaped", "a/b", "a\\b", ".hidden", "tab\tname", "bell\x07", "x..y" };
    auto& pb = openCategory();
    auto& w = pb.getModalWindow();
    // Counting starts one level above the root, so an entry that landed beside the root would be
    // noticed as well as one inside it.
    const auto before = root.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, true);

    for (const auto* name : names)
    {
        for (int column : { 1, 2 })
        {
            pb.openModalAction (PresetBrowser::ModalWindow::Add, "x", {}, column, -1);
            answer (pb, true, name);
            // One pending action means that the addition is still open and no second request was
            // stacked on it.
            EXPECT_EQ (w.getNumPendingActions(), 1) << name;
            EXPECT_EQ (w.getInputLabel().getText(), name);
            EXPECT_TRUE (w.getCommand().contains ("can't be used")) << name;
            // The refused request stays until it is cancelled; without this the next name would
            // start with two pending actions.
            answer (pb, false);
        }

        // C is never renamed, because each attempt is refused and then cancelled, so its row can
        // be found again for the next name.
        const int row = rowOf (pb, "C.preset");
        pb.openModalAction (PresetBrowser::ModalWindow::Rename, "C", {}, 2, row);
        answer (pb, true, name);
        EXPECT_EQ (w.getNumPendingActions(), 1) << name;
        answer (pb, false);
    }

    EXPECT_EQ (root.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, true).size(),
               before.size());
    EXPECT_FALSE (w.isVisible());
}

TEST_F (PresetEditing, RenamingMovesTheEditedRowAndAskedReplacementsKeepNotesAndTags)
{
    auto& pb = openCategory();
    auto& handler = mc.getUserPresetHandler();
    // Loading C makes it the current preset, which separates the two files a rename could act on:
    // the row passed in has to decide, not the loaded file.
    handler.loadUserPreset (root.getChildFile ("Bank/Cat/C.preset"));
    settle();

    // B is edited while C is loaded: B changes its name.
    pb.openModalAction (PresetBrowser::ModalWindow::Rename, "B", {}, 2, rowOf (pb, "B.preset"));
    answer (pb, true, "Bee");
    EXPECT_FALSE (root.getChildFile ("Bank/Cat/B.preset").exists());
    EXPECT_EQ (markerOf (root.getChildFile ("Bank/Cat/Bee.preset")), "B");
    EXPECT_EQ (markerOf (root.getChildFile ("Bank/Cat/C.preset")), "C");
    EXPECT_EQ (handler.getCurrentlyLoadedFile(), root.getChildFile ("Bank/Cat/C.preset"));

    // A taken name asks first; OK gives A the moved content with A's own notes and tags.
    pb.getColumn (2)->getListBox().updateContent();
    pb.openModalAction (PresetBrowser::ModalWindow::Rename, "Bee", {}, 2, rowOf (pb, "Bee.preset"));
    answer (pb, true, "A");
    EXPECT_EQ (pb.getModalWindow().getTitleText(), "Replace ");
    EXPECT_EQ (pb.getModalWindow().getCommand(), "Are you sure you want to replace the file A?");
    // Asking must not change the target yet.
    EXPECT_EQ (markerOf (root.getChildFile ("Bank/Cat/A.preset")), "A");

    // The content has travelled from B to Bee to A, so A's marker is now "B". B never had notes or
    // tags, so the ones read below were carried over from the old A.
    answer (pb, true);
    const auto a = root.getChildFile ("Bank/Cat/A.preset");
    EXPECT_EQ (markerOf (a), "B");
    EXPECT_EQ (UserPresetHelpers::readNotes (a), "keep these");
    EXPECT_EQ (UserPresetHelpers::readTags (a), juce::StringArray ({ "x", "y" }));
    EXPECT_FALSE (root.getChildFile ("Bank/Cat/Bee.preset").exists());
    EXPECT_FALSE (pb.getModalWindow().isVisible());
    EXPECT_TRUE (errors.isEmpty());
}

TEST_F (PresetEditing, SavingGoesThroughTheTemporaryFileAndEscapeLeavesThePreset)
{
    auto& pb = openCategory();
    auto& handler = mc.getUserPresetHandler();
    const auto a = root.getChildFile ("Bank/Cat/A.preset");
    const auto temp = root.getChildFile ("Bank/Cat/tempFileBeforeMove.preset");

    pb.buttonClicked (&pb.getSaveButton()); // nothing loaded: nothing happens
    EXPECT_FALSE (pb.getModalWindow().isVisible());

    handler.loadUserPreset (a);
    settle();
    // The whole text is kept, so that a change to any part of the file shows up after the escape.
    const auto before = a.loadFileAsString();

    // Saving writes the temporary file first and asks afterwards, so the preset itself is not
    // written before the answer.
    pb.buttonClicked (&pb.getSaveButton());
    EXPECT_TRUE (temp.existsAsFile());
    EXPECT_EQ (pb.getModalWindow().getTitleText(), "Replace ");

    // Escape acts as Cancel and Return, further down, as OK. True reports the key as used.
    EXPECT_TRUE (pb.getModalWindow().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    settle();
    EXPECT_FALSE (temp.exists());
    EXPECT_EQ (a.loadFileAsString(), before);
    EXPECT_FALSE (pb.getModalWindow().isVisible());

    pb.buttonClicked (&pb.getSaveButton());
    EXPECT_TRUE (pb.getModalWindow().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    settle();
    EXPECT_FALSE (temp.exists());
    // The empty string also shows that the file parses as XML, since markerOf gives "<unreadable>"
    // otherwise.
    EXPECT_EQ (markerOf (a), "");                               // the saved state replaced the file...
    EXPECT_EQ (UserPresetHelpers::readNotes (a), "keep these"); // ...keeping its notes and tags
    EXPECT_EQ (UserPresetHelpers::readTags (a), juce::StringArray ({ "x", "y" }));
}

TEST_F (PresetEditing, AFailedReplacementIsReportedAndFailedRenamesAreNot)
{
    auto& pb = openCategory();
    const auto a = root.getChildFile ("Bank/Cat/A.preset");
    // The folder "Gone" is never created, so the source of the replacement can't exist.
    const auto missingTemp = root.getChildFile ("Bank/Cat/Gone/tempFileBeforeMove.preset");

    // The failure is reported twice, in the returned result and as one entry in the fixture's
    // errors, and the target keeps its content.
    EXPECT_TRUE (pb.replaceFile (missingTemp, a).failed());
    EXPECT_EQ (markerOf (a), "A");
    EXPECT_EQ (errors.size(), 1);

    // Into a folder that does not exist: the rename fails, the lists show the files unchanged.
    errors.clear();
    // Called directly, since the modal window refuses a name with a slash and no rename would be
    // tried.
    pb.renameEntry (2, rowOf (pb, "A.preset"), "Gone/A");
    pb.renameEntry (1, 0, "Gone/Cat");
    EXPECT_TRUE (a.existsAsFile());
    // The old row must still be listed, as the file on disk kept its name.
    EXPECT_NE (rowOf (pb, "A.preset"), -1);
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");

    // A confirmed deletion removes the file and the list shows it gone.
    pb.openDeleteConfirmation (2, a);
    answer (pb, true);
    EXPECT_FALSE (a.exists());
    EXPECT_EQ (pb.getAllPresets().indexOf (a), -1);
    EXPECT_EQ (rowOf (pb, "A.preset"), -1);
}

TEST_F (PresetEditing, TagsFilterTheListAndEditModeWritesThePresetsTags)
{
    // The tags are set before the browser is made. No preset carries "z" at first, so finding it
    // in a file later proves that edit mode wrote it.
    mc.getUserPresetHandler().setTagList ({ "x", "y", "z" });
    auto& pb = openCategory();
    auto& tags = pb.getTagList();
    ASSERT_EQ (tags.getNumTags(), 3);

    // Keeps each selection report as one joined string, so that order and content can be compared
    // together, and counts the requests to rebuild the tag cache.
    struct Recorder : public TagList::Listener
    {
        void tagSelectionChanged (const juce::StringArray& s) override { reports.add (s.joinIntoString (",")); }
        void tagCacheNeedsRebuilding() override { ++rebuilds; }
        juce::StringArray reports;
        int rebuilds = 0;
    } recorder;

    tags.addTagListener (&recorder);
    tags.toggleTag (tags.getTag ("x"));
    tags.toggleTag (tags.getTag ("y"));
    tags.toggleTag (tags.getTag ("x"));
    // Each report holds the whole selection rather than the change: x on gives "x", y on gives
    // "x,y", and x off leaves "y".
    EXPECT_EQ (recorder.reports, juce::StringArray ({ "x", "x,y", "y" }));
    EXPECT_TRUE (pb.isFiltering());

    auto& presets = *pb.getColumn (2);
    presets.getListBox().updateContent();
    // Only A carries "y"; B and C have no tags and drop out.
    EXPECT_EQ (namesOf (presets.getModel().getEntries()), juce::StringArray ({ "A" }));

    // Clearing the last tag is reported too, as an empty string. That is the fourth report, which
    // the count further down includes.
    tags.toggleTag (tags.getTag ("y"));
    EXPECT_FALSE (pb.isFiltering());

    // Edit mode: a click adds the tag to the current preset, a second one removes it.
    const auto b = root.getChildFile ("Bank/Cat/B.preset");
    mc.getUserPresetHandler().loadUserPreset (b);
    settle();
    tags.buttonClicked (&tags.getEditButton());
    ASSERT_TRUE (tags.isEditMode());
    tags.toggleTag (tags.getTag ("z"));
    // The tags are read from the file, so the click must have written them at once and not when
    // edit mode ends.
    EXPECT_EQ (UserPresetHelpers::readTags (b), juce::StringArray ({ "z" }));
    EXPECT_TRUE (tags.getTag ("z")->active);
    tags.toggleTag (tags.getTag ("y"));
    tags.toggleTag (tags.getTag ("z"));
    EXPECT_EQ (UserPresetHelpers::readTags (b), juce::StringArray ({ "y" }));
    // Each of the three edits, z on, y on and z off, asks for one rebuild and leaves "y" in the
    // file.
    EXPECT_EQ (recorder.rebuilds, 3);
    EXPECT_EQ (recorder.reports.size(), 4); // no selection reports while editing

    tags.buttonClicked (&tags.getEditButton());
    EXPECT_FALSE (tags.isEditMode());
    EXPECT_FALSE (tags.isBlinking());
    // The recorder is a local of this test, and the tag list is still used below, so it has to be
    // unregistered before it goes away.
    tags.removeTagListener (&recorder);

    // The columns' edit-button option shows and hides the "Edit Tags" button too.
    for (const auto show : { false, true })
    {
        pb.setShowColumnButton (0, show);
        EXPECT_EQ (tags.getEditButton().isVisible(), show);
    }
}

// Covers the panel's options from the defaults through reading, a malformed value and a full write
// and read, and then checks that a resize applies them to the browser.
TEST_F (PresetEditing, ThePanelWritesAllItsOptionsAndAppliesThemOnLoadAndResize)
{
    FloatingTile tile (mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "PresetBrowser"})"));
    auto* panel = dynamic_cast<PresetBrowserPanel*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (panel->getPresetBrowser(), nullptr);

    // A fresh panel writes every own key, the ratios as the empty array they start as.
    const auto fresh = PresetBrowserPanel (nullptr).toDynamicObject();
    // The panel's own ids begin where those of the base class end.
    for (int i = FloatingTileContent::numPropertyIds; i < PresetBrowserPanel::numSpecialPanelIds; ++i)
        EXPECT_TRUE (fresh.hasProperty (panel->getDefaultablePropertyId (i))) << i;

    EXPECT_EQ (fresh["ColumnWidthRatio"].size(), 0);
    // An id the panel doesn't define gives an empty identifier and a void default.
    EXPECT_EQ (panel->getDefaultablePropertyId (29), juce::Identifier());
    EXPECT_TRUE (panel->getDefaultProperty (29).isVoid());

    panel->fromDynamicObject (juce::JSON::parse (R"({"Type": "PresetBrowser", "NumColumns": 2,
        "ShowNotes": false, "SaveButtonBounds": [1, 2, 3, 4], "ColourData": {"itemColour1": "ff112233"}})"));
    const auto& o = panel->getOptions();
    EXPECT_EQ (o.numColumns, 2);
    EXPECT_FALSE (o.showNotesLabel);
    EXPECT_EQ (o.columnWidthRatios.size(), 3); // the default fills a missing key
    EXPECT_EQ (o.highlightColour, juce::Colour (0xff112233));
    // Reading the options also applies them to the browser that exists already.
    EXPECT_EQ (panel->getPresetBrowser()->getNumColumns(), 2);
    EXPECT_FALSE (panel->getPresetBrowser()->getNotesLabel().isVisible());

    // A number where an array belongs keeps the array read before.
    panel->fromDynamicObject (juce::JSON::parse (R"({"SaveButtonBounds": 7})"));
    EXPECT_EQ (panel->getOptions().saveButtonBounds.size(), 4);
    // Unlike the malformed array, a key that is absent goes back to its default: the 2 read before
    // becomes 3 again.
    EXPECT_EQ (panel->getOptions().numColumns, 3);

    // What one panel writes is read by another and written again; a key that was lost or altered
    // on the way would differ in the second output.
    const auto written = panel->toDynamicObject();
    PresetBrowserPanel other (nullptr);
    other.fromDynamicObject (written);
    const auto readBack = other.toDynamicObject();

    for (int i = FloatingTileContent::numPropertyIds; i < PresetBrowserPanel::numSpecialPanelIds; ++i)
    {
        const auto id = panel->getDefaultablePropertyId (i);
        // Compared as JSON text, so that nested objects count as equal by content and not by
        // identity.
        EXPECT_EQ (juce::JSON::toString (readBack[id]), juce::JSON::toString (written[id])) << id.toString();
    }

    // The browser fills the whole panel, and the array [1, 2, 3, 4] from the first read is used as
    // x, y, width and height of the save button.
    panel->setSize (600, 400);
    EXPECT_EQ (panel->getPresetBrowser()->getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_EQ (panel->getPresetBrowser()->getSaveButton().getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
}

} // namespace vezu
