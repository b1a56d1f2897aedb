// The browser over a small preset tree: what each column lists, search and favourites, the
// messages of empty columns, loading by a click, following a preset loaded elsewhere, notes,
// and where the layout puts every part.

#include "ui/presetbrowser/PresetBrowserTestFixture.h"
#include "ui/presetbrowser/PresetBrowserDatabase.h"
#include "engine/userpresets/PresetTagDatabase.h"
#include "engine/userpresets/UserPresetHelpers.h"
#include "engine/debug/DebugLogger.h"
#include "support/ScopedTemporaryHome.h"

namespace vezu
{

namespace
{
class PresetBrowserTest : public test::PresetTreeTest
{
protected:
    // Seven preset files are written, of which five should be found: Lead, Pad, Sub, Bass and
    // Keys. The dotted file, the one with the upper-case extension and readme.txt are there to be
    // left out, and Empty is a bank without categories.
    PresetBrowserTest()
    {
        preset ("BankA/Cat1/Lead.preset", " Notes=\"Bright lead\"");
        preset ("BankA/Cat1/Pad.preset");
        preset ("BankA/Cat1/Deep/Sub.preset");
        preset ("BankA/Cat1/.Hidden.preset");
        preset ("BankA/Cat1/Upper.PRESET");
        root.getChildFile ("BankA/Cat1/readme.txt").replaceWithText ("x");
        preset ("BankA/Cat2/Bass.preset");
        preset ("bankb/CatX/Keys.preset");
        root.getChildFile ("Empty").createDirectory();
    }

    // Refreshes the list box first, which makes it ask the model for its row count, and then
    // returns the entries' names without extension. Tests that want to see whether a list updates
    // by itself must read getEntries directly.
    juce::StringArray listed (PresetBrowserColumn& c)
    {
        c.getListBox().updateContent();
        return namesOf (c.getModel().getEntries());
    }
};
} // namespace

TEST_F (PresetBrowserTest, ColumnsListTheirFolderSortedWithoutRowsThatAreNoPresets)
{
    auto& pb = makeBrowser();
    auto& banks = *pb.getColumn (0);
    auto& categories = *pb.getColumn (1);
    auto& presets = *pb.getColumn (2);

    // The order ignores case: bankb stands between BankA and Empty, whereas a plain character
    // comparison would put the lower-case name last.
    EXPECT_EQ (listed (banks), juce::StringArray ({ "BankA", "bankb", "Empty" }));

    // Reports a pick in column 0, as the column would, with its row and its file. The next column
    // then lists the folders inside that file.
    pb.selectionChanged (0, 0, root.getChildFile ("BankA"), false);
    EXPECT_EQ (listed (categories), juce::StringArray ({ "Cat1", "Cat2" }));

    // The preset column lists the sub-folders too; hidden, dotted and upper-case ones never.
    pb.selectionChanged (1, 0, root.getChildFile ("BankA/Cat1"), false);
    // Sub comes first because the order follows the path and not the name: Cat1/Deep/Sub.preset
    // sorts before Cat1/Lead.preset.
    EXPECT_EQ (listed (presets), juce::StringArray ({ "Sub", "Lead", "Pad" }));

    EXPECT_EQ (pb.getAllPresets().size(), 5);
    EXPECT_EQ (PresetBrowserColumn::getChildDirectory (root.getChildFile ("BankA"), 1),
               root.getChildFile ("BankA/Cat2"));
    // BankA has two sub-folders, so index 1 is the last one. An index past the end gives an empty
    // File and is not clamped to Cat2.
    EXPECT_EQ (PresetBrowserColumn::getChildDirectory (root.getChildFile ("BankA"), 2), juce::File());
}

TEST_F (PresetBrowserTest, SearchMatchesTheFullPathAndHidesTheFolderColumns)
{
    struct Case
    {
        const char* text;
        juce::StringArray expected;
    };

    // The expected lists are in display order. "BANKA" shows that case is ignored and that a
    // folder name is enough to match the presets below it, while "Deep" does the same for a folder
    // inside a category.
    const Case cases[] = {
        { "lead", { "Lead" } },
        { "BANKA", { "Sub", "Lead", "Pad", "Bass" } },
        { "Deep", { "Sub" } },
        { "User Presets", { "Sub", "Lead", "Pad", "Bass", "Keys" } }, // the root's own path is part of it
        { "preset", { "Sub", "Lead", "Pad", "Bass", "Keys" } },
        { "nothing like it", {} },
    };

    auto& pb = makeBrowser();
    auto& label = pb.getSearchBar().inputLabel;
    auto& presets = *pb.getColumn (2);

    for (const auto& c : cases)
    {
        // The synchronous notification runs the label's listeners before setText returns, so the
        // filter can be checked on the next line without running the message loop.
        label.setText (c.text, juce::sendNotificationSync);
        EXPECT_EQ (pb.getSearchWildcard(), juce::String ("*") + c.text + "*") << c.text;
        EXPECT_EQ (listed (presets), c.expected) << c.text;
        EXPECT_TRUE (pb.isFiltering());
        EXPECT_FALSE (pb.getColumn (0)->isVisible());
        EXPECT_FALSE (pb.getColumn (1)->isVisible());
        // With the two folder columns hidden, the preset column takes the whole width: it starts
        // at 5 and ends at 805, which leaves a margin of 5 on both sides of the 810 pixel browser.
        EXPECT_EQ (presets.getBounds(), juce::Rectangle<int> (5, 82, 800, 413)) << c.text;
        EXPECT_EQ (presets.getEmptyText(), c.expected.isEmpty() ? "No results" : "") << c.text;
    }

    // An empty text turns the wildcard "**" back into a plain "*" and brings the folder columns
    // back. The preset list doesn't fall back to all presets; it depends on a category again.
    label.setText ({}, juce::sendNotificationSync);
    EXPECT_EQ (pb.getSearchWildcard(), "*");
    EXPECT_FALSE (pb.isFiltering());
    EXPECT_TRUE (pb.getColumn (0)->isVisible());
    EXPECT_TRUE (pb.getColumn (1)->isVisible());
    EXPECT_EQ (listed (presets), juce::StringArray()); // no category chosen
}

TEST_F (PresetBrowserTest, FavouritesShowOnlyTheMarkedPresetsAndPersistInTheDatabase)
{
    auto& pb = makeBrowser();
    auto& presets = *pb.getColumn (2);
    const auto pad = root.getChildFile ("BankA/Cat1/Pad.preset");
    const auto keys = root.getChildFile ("bankb/CatX/Keys.preset");

    // Keys is marked and then unmarked, so the filtered list also proves that setFavorite with
    // false removes an earlier mark.
    PresetBrowserDatabase::setFavorite (pb.getPresetDatabase(), pad, true);
    PresetBrowserDatabase::setFavorite (pb.getPresetDatabase(), keys, true);
    PresetBrowserDatabase::setFavorite (pb.getPresetDatabase(), keys, false);

    EXPECT_EQ (pb.getFavoriteButton().getToggleState(), false);
    // The handler is called directly, without a click that would flip the button. The toggle state
    // still changes from false to true, so the handler itself has to flip it.
    pb.buttonClicked (&pb.getFavoriteButton());
    EXPECT_TRUE (pb.getFavoriteButton().getToggleState());
    EXPECT_TRUE (pb.isFiltering());
    EXPECT_EQ (listed (presets), juce::StringArray ({ "Pad" }));

    // The star of the row takes the mark away again, and the list follows at once.
    presets.getListBox().updateContent();
    using Overlay = PresetBrowserColumn::ColumnListModel::FavoriteOverlay;
    // The star belongs to the component the list box made for row 0, which is Pad, the one row
    // left by the filter. A row without such a component gives null, hence the ASSERT before it is
    // used.
    auto* overlay = dynamic_cast<Overlay*> (presets.getListBox().getComponentForRowNumber (0));
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (overlay->getStar().getToggleState());
    overlay->buttonClicked (&overlay->getStar());
    // Read without updateContent on purpose: unmarking through the star must refresh the entries
    // itself, or the removed preset would stay visible in the filtered list.
    EXPECT_TRUE (presets.getModel().getEntries().isEmpty());

    pb.buttonClicked (&pb.getFavoriteButton());
    EXPECT_FALSE (pb.isFiltering());

    PresetBrowserDatabase::setFavorite (pb.getPresetDatabase(), keys, true);
    // The browser is destroyed before the database is loaded, so the checks below see what was
    // left on disk and not the browser's copy in memory. Keys was marked directly and Pad unmarked
    // through its star, which covers both ways of changing a mark.
    browser = nullptr;

    const auto db = PresetBrowserDatabase::load (root);
    EXPECT_TRUE (PresetBrowserDatabase::isFavorite (db, keys));
    EXPECT_FALSE (PresetBrowserDatabase::isFavorite (db, pad));
}

TEST_F (PresetBrowserTest, OpeningPointsTheTagCacheAtThePresetRoot)
{
    // SharedResourcePointer gives access to one object shared across the process, so the browser
    // changes the same cache that this test looks at.
    juce::SharedResourcePointer<PresetTagDatabase> tags;
    const auto elsewhere = root.getParentDirectory().getChildFile ("Elsewhere");
    // The cache is first pointed at another folder and built, which leaves it clean. Only from
    // that state do the checks at the end prove that opening the browser changed the root and
    // marked the cache for a rebuild.
    tags->setRootDirectory (elsewhere);
    tags->buildDataBase (true);
    ASSERT_FALSE (tags->isDirty());

    makeBrowser();

    EXPECT_EQ (tags->getRootDirectory(), root);
    EXPECT_TRUE (tags->isDirty());
}

TEST_F (PresetBrowserTest, EmptyAndUnsetColumnsSayWhatToDo)
{
    auto& pb = makeBrowser();

    EXPECT_EQ (pb.getColumn (1)->getEmptyText(), "Select a Bank");
    EXPECT_EQ (pb.getColumn (2)->getEmptyText(), "Select a Column");

    // Empty is row 2 in the sorted bank list. Once a bank is chosen, the category column has a
    // folder to show but no rows, so its text turns from "Select a Bank" into "Add a Category".
    pb.selectionChanged (0, 2, root.getChildFile ("Empty"), false);
    pb.getColumn (1)->getListBox().updateContent();
    EXPECT_EQ (pb.getColumn (1)->getEmptyText(), "Add a Category");

    // An empty File takes the root away from the bank column. No column stands before it that
    // could be named, so the text falls back to the word Nothing.
    pb.getColumn (0)->setNewRootDirectory ({});
    EXPECT_EQ (pb.getColumn (0)->getEmptyText(), "Select a Nothing");

    // The category is created on disk, past the browser, and then selected. Having a folder
    // without presets is a different state from having no folder, hence "Add a Preset" and not
    // "Select a Column".
    root.getChildFile ("Empty/None").createDirectory();
    pb.selectionChanged (1, 0, root.getChildFile ("Empty/None"), false);
    pb.getColumn (2)->getListBox().updateContent();
    EXPECT_EQ (pb.getColumn (2)->getEmptyText(), "Add a Preset");
}

TEST_F (PresetBrowserTest, OneClickLoadsAPresetAndADragLoadsNothing)
{
    auto& pb = makeBrowser();
    auto& handler = mc.getUserPresetHandler();
    auto& presets = *pb.getColumn (2);

    pb.selectionChanged (0, 0, root.getChildFile ("BankA"), false);
    pb.selectionChanged (1, 0, root.getChildFile ("BankA/Cat1"), false);

    test::ScopedTemporaryHome home;
    auto& logger = mc.getDebugLogger();
    // Logging has to run before the click, because the line checked further down is written when
    // the preset is loaded.
    logger.startLogging();

    // The rows are Sub, Lead and Pad, so row 1 is Lead. The drag comes first, while the load
    // counter is still 0; otherwise a wrongly loaded preset could hide behind the later click on
    // the same row.
    clickRow (presets, 1, true);
    EXPECT_EQ (handler.getNumLoadsApplied(), 0);

    clickRow (presets, 1);
    EXPECT_EQ (handler.getCurrentlyLoadedFile(), root.getChildFile ("BankA/Cat1/Lead.preset"));
    EXPECT_EQ (handler.getNumLoadsApplied(), 1);
    // Flushes pending log text to the file, which is read from disk on the next line.
    logger.flush();
    EXPECT_TRUE (logger.getLogFile().loadFileAsString().contains ("### Loading user preset Lead\n"))
        << "a pick in the browser is logged";
    logger.stopLogging();
    // Checked before settle, so the notes must be in the label by the time the click handler
    // returns.
    EXPECT_EQ (pb.getNotesLabel().getText(), "Bright lead");
    // Loading also sends a message back to the browser. After it is handled, row 1 is selected and
    // the counter still stands at 1: selecting a row in reply must not load the preset again, or
    // the two would keep triggering each other.
    settle();
    EXPECT_EQ (presets.getListBox().getSelectedRow(), 1);
    EXPECT_EQ (handler.getNumLoadsApplied(), 1); // the echo only re-selects

    // Pad has no Notes attribute. The label must be emptied for it, since leaving "Bright lead"
    // there would show one preset's notes for another.
    clickRow (presets, 2);
    EXPECT_EQ (handler.getCurrentlyLoadedFile(), root.getChildFile ("BankA/Cat1/Pad.preset"));
    EXPECT_EQ (handler.getNumLoadsApplied(), 2);
    EXPECT_EQ (pb.getNotesLabel().getText(), "");

    // The notes typed into the label go into the loaded preset.
    pb.getNotesLabel().setText ("Soft pad", juce::sendNotificationSync);
    // Reads the attribute back from the file. No save is called in between, so the label's change
    // alone has to write it, and into Pad, the preset loaded last, not Lead.
    EXPECT_EQ (UserPresetHelpers::readNotes (root.getChildFile ("BankA/Cat1/Pad.preset")), "Soft pad");
}

TEST_F (PresetBrowserTest, ColumnsFollowAPresetLoadedElsewhere)
{
    // One load from outside the browser, with the folders its columns should then point at. The
    // category stays empty for two columns, where presets lie directly in the bank and no category
    // is checked.
    struct Case
    {
        int numColumns;
        const char* file;
        const char* bank;
        const char* category;
    };

    const Case cases[] = {
        { 3, "bankb/CatX/Keys.preset", "bankb", "bankb/CatX" },
        { 3, "BankA/Cat2/Bass.preset", "BankA", "BankA/Cat2" },
        { 2, "Flat/Solo.preset", "Flat", "" },
    };

    // A load without a file while no listed preset is selected leaves the columns and the notes.
    {
        // The scope keeps this reference from being used later, because makeBrowser in the loop
        // below destroys the browser it refers to.
        auto& pb = makeBrowser();
        preset ("BankA/Cat2/Bass.preset");
        pb.selectionChanged (0, 0, root.getChildFile ("BankA"), false);
        // Set without a notification, so the text stays in the label and is not treated as the
        // user's edit. It then serves as a marker that would vanish if presetChanged refreshed the
        // notes.
        pb.getNotesLabel().setText ("typed", juce::dontSendNotification);
        ASSERT_EQ (pb.getSelectedPresetIndex(), -1);

        pb.presetChanged ({});

        EXPECT_EQ (pb.getCurrentBank(), root.getChildFile ("BankA"));
        EXPECT_EQ (pb.getNotesLabel().getText(), "typed");
    }

    // Written after the browser above and before those in the loop, so the browser of the
    // two-column case is built with the file already there.
    preset ("Flat/Solo.preset");

    for (const auto& c : cases)
    {
        // A new browser for each case, so no selection carries over. The preset is loaded through
        // the handler and not by a click, which means the columns can only learn of it from the
        // notification.
        auto& pb = makeBrowser (c.numColumns);
        const auto f = root.getChildFile (c.file);
        ASSERT_TRUE (mc.getUserPresetHandler().loadUserPreset (f).wasOk());
        settle();

        EXPECT_EQ (pb.getCurrentBank(), root.getChildFile (c.bank)) << c.file;
        EXPECT_EQ (pb.getColumn (0)->getSelectedFile(), root.getChildFile (c.bank)) << c.file;

        if (c.numColumns == 3)
        {
            EXPECT_EQ (pb.getCurrentCategory(), root.getChildFile (c.category)) << c.file;
        }

        auto& presets = *pb.getColumn (2);
        const int row = presets.getListBox().getSelectedRow();
        // The selected row is mapped back to its file, which checks selection and list contents
        // together. The index on the next line is a different number: it counts through all
        // presets under the root, not the rows of the current category.
        EXPECT_EQ (presets.getModel().getFileForIndex (row), f) << c.file;
        EXPECT_EQ (pb.getSelectedPresetIndex(), pb.getAllPresets().indexOf (f)) << c.file;
    }

    // A preset outside the root is no selection.
    const auto outside = root.getParentDirectory().getChildFile ("Outside.preset");
    test::writePreset (outside);
    auto& pb = makeBrowser();
    mc.getUserPresetHandler().loadUserPreset (outside);
    settle();
    EXPECT_EQ (pb.getSelectedPresetIndex(), -1);
}

TEST_F (PresetBrowserTest, LayoutPlacesEveryPartBySizeAndOptions)
{
    using R = juce::Rectangle<int>;

    // One set of options with the bounds it must lead to. change edits a default Options object,
    // so a case states only what differs. An R() among the columns means that the column is
    // hidden.
    struct Case
    {
        const char* what;
        int width;
        std::function<void (PresetBrowser::Options&)> change;
        bool closeButton;
        R save, more, favorite, search;
        juce::Array<R> columns; // bank, category, preset
    };

    const juce::Array<juce::var> ratios{ 0.2, 0.3, 0.5 };
    // Values outside 0 to 1 are clamped: 1.5 counts as 1 and -1 as 0. The first column then fills
    // the 800 pixels between the margins, and the other two get width 0 at x 809, four pixels
    // after its end.
    const juce::Array<juce::var> clampedRatios{ 1.5, -1, 0.5 };

    // A column is its share of the full width less a gap of 4, and the last one ends 5 before the
    // edge. At 810 pixels a third is 270, so widths are 266, 266 and 260, starting at 5, 275 and
    // 545. Ratio 0.2 gives 162 - 4 = 158. In the top row the search bar fills the space up to the
    // save button: 707 - 143 = 564.
    const Case cases[] = {
        { "defaults",
          810,
          [] (auto&) {},
          false,
          R (707, 6, 100, 30),
          R (3, 6, 100, 30),
          R (103, 6, 30, 30),
          R (143, 6, 564, 30),
          { R (5, 82, 266, 413), R (275, 82, 266, 413), R (545, 82, 260, 413) } },
        { "close button",
          810,
          [] (auto&) {},
          true,
          R (707, 35, 100, 30),
          R (3, 35, 100, 30),
          R(),
          R (103, 35, 604, 30),
          { R (5, 112, 266, 383), R (275, 112, 266, 383), R (545, 112, 260, 383) } },
        { "ratios",
          810,
          [&] (auto& o) { o.columnWidthRatios = ratios; },
          false,
          R (707, 6, 100, 30),
          R (3, 6, 100, 30),
          R (103, 6, 30, 30),
          R (143, 6, 564, 30),
          { R (5, 82, 158, 413), R (167, 82, 239, 413), R (410, 82, 395, 413) } },
        { "ratios clamped",
          810,
          [&] (auto& o) { o.columnWidthRatios = clampedRatios; },
          false,
          R (707, 6, 100, 30),
          R (3, 6, 100, 30),
          R (103, 6, 30, 30),
          R (143, 6, 564, 30),
          { R (5, 82, 800, 413), R (809, 82, 0, 413), R (809, 82, 0, 413) } },
        { "two ratios for three columns",
          810,
          [] (auto& o) {
              // The number of ratios has to match the number of columns. Two for three columns are
              // ignored as a whole, and the columns get equal widths as in the defaults.
              o.columnWidthRatios = { 0.5, 0.5 };
          },
          false,
          R (707, 6, 100, 30),
          R (3, 6, 100, 30),
          R (103, 6, 30, 30),
          R (143, 6, 564, 30),
          { R (5, 82, 266, 413), R (275, 82, 266, 413), R (545, 82, 260, 413) } },
        { "explicit bounds",
          810,
          [] (auto& o)
          {
              // Four numbers are taken as bounds; the list of three is incomplete and ignored, so
              // the search bar keeps its computed place. As the save button has left the top row,
              // the bar runs on to 807, three pixels before the edge: 807 - 143 = 664.
              o.saveButtonBounds = { 10, 20, 30, 40 };
              o.searchBarBounds = { 1, 2, 3 };
          },
          false,
          R (10, 20, 30, 40),
          R (3, 6, 100, 30),
          R (103, 6, 30, 30),
          R (143, 6, 664, 30),
          { R (5, 82, 266, 413), R (275, 82, 266, 413), R (545, 82, 260, 413) } },
        { "nothing on top, two columns, no notes",
          600,
          [] (auto& o)
          {
              // Hidden buttons still get their bounds, which is why those are checked as usual,
              // while the columns move up to y 2. With two columns the middle one is dropped and
              // the preset column stays the third: 600 / 2 - 4 = 296 for the bank, then 305 to 595
              // for the presets.
              o.numColumns = 2;
              o.showSaveButton = o.showFolderButton = o.showFavoriteIcons = o.showSearchBar = false;
              o.showNotesLabel = false;
          },
          false,
          R (497, 6, 100, 30),
          R (3, 6, 100, 30),
          R (103, 6, 30, 30),
          R (143, 6, 354, 30),
          { R (5, 2, 296, 493), R(), R (305, 2, 290, 493) } },
        { "seven columns are three",
          810,
          [] (auto& o) { o.numColumns = 7; },
          false,
          R (707, 6, 100, 30),
          R (3, 6, 100, 30),
          R (103, 6, 30, 30),
          R (143, 6, 564, 30),
          { R (5, 82, 266, 413), R (275, 82, 266, 413), R (545, 82, 260, 413) } },
        { "no columns is one",
          810,
          [] (auto& o) { o.numColumns = 0; },
          false,
          R (707, 6, 100, 30),
          R (3, 6, 100, 30),
          R (103, 6, 30, 30),
          R (143, 6, 564, 30),
          { R(), R(), R (5, 82, 800, 413) } },
    };

    for (const auto& c : cases)
    {
        // Built here and not through makeBrowser, because the width differs between cases. The
        // height is 500 throughout, so the columns end at 495 whatever the top row takes: 82 + 413
        // and 112 + 383.
        PresetBrowser pb (mc.controller(), c.width, 500);
        PresetBrowser::Options o;
        c.change (o);
        // Must come before setOptions, the last call here that lays the browser out. A visible
        // close button moves the top row from 6 down to 35 and the columns from 82 down to 112.
        pb.getCloseButton().setVisible (c.closeButton);
        pb.setOptions (o);

        EXPECT_EQ (pb.getSaveButton().getBounds(), c.save) << c.what;
        EXPECT_EQ (pb.getMoreButton().getBounds(), c.more) << c.what;

        // With the close button the favourite button has no place in the row, and the search bar
        // starts right after the more button at 103. The R() in that case is a filler and is not
        // compared.
        if (!c.closeButton)
        {
            EXPECT_EQ (pb.getFavoriteButton().getBounds(), c.favorite) << c.what;
        }

        if (pb.getSearchBar().isVisible())
        {
            EXPECT_EQ (pb.getSearchBar().getBounds(), c.search) << c.what;
        }

        if (c.closeButton)
        {
            EXPECT_EQ (pb.getCloseButton().getBounds(), R (775, 5, 20, 20));
        }

        for (int i = 0; i < 3; ++i)
        {
            auto& col = *pb.getColumn (i);

            // An empty rectangle alone doesn't mean hidden: a ratio of 0 gives R (809, 82, 0,
            // 413), which has no width but must still be compared. Only one that is empty and also
            // sits at the origin stands for a hidden column.
            if (c.columns[i].isEmpty() && c.columns[i].getPosition().isOrigin())
                EXPECT_FALSE (col.isVisible()) << c.what << " column " << i;
            else
                EXPECT_EQ (col.getBounds(), c.columns[i]) << c.what << " column " << i;
        }
    }
}

TEST_F (PresetBrowserTest, TheColumnStripAndListAreaFollowTheirOptions)
{
    using R = juce::Rectangle<int>;

    // Settings and expected places for a column of 150 by 300. An R() for add means that the
    // button is hidden, and its bounds are not compared.
    struct Case
    {
        const char* what;
        bool editButtons;
        juce::Array<juce::var> listAreaOffset;
        int editButtonOffset;
        R list, add;
    };

    // The button's top is 273 less editButtonOffset, so 10 gives 263 and 30 gives 243; the list's
    // height is 254 less the same value, 244 or 224. The four numbers of listAreaOffset are added
    // to x, y, width and height: 20 and -20 move the top down and keep the bottom. Without the
    // strip both settings are ignored and the list gets 300 - 8 = 292.
    const Case cases[] = {
        { "defaults", true, {}, 10, R (4, 4, 142, 244), R (3, 263, 48, 24) },
        { "offset moves the list down", true, { 0, 20, 0, -20 }, 10, R (4, 24, 142, 224), R (3, 263, 48, 24) },
        { "no edit strip", false, { 0, 20, 0, -20 }, 30, R (4, 4, 142, 292), R() },
        { "raised strip", true, {}, 30, R (4, 4, 142, 224), R (3, 243, 48, 24) },
    };

    auto& pb = makeBrowser();
    pb.getColumn (2)->setNewRootDirectory (root.getChildFile ("BankA/Cat1"));

    for (const auto& c : cases)
    {
        // A column on its own, with the browser as its parent object but never added to it, so the
        // browser's layout can't change the size set here.
        PresetBrowserColumn col (mc.controller(), &pb, 2, root, &pb);
        col.setNewRootDirectory (root.getChildFile ("BankA/Cat1"));
        // The offsets and the button setting come before setBounds, so the layout that the new
        // size triggers already uses them.
        col.editButtonOffset = c.editButtonOffset;
        col.setListAreaOffset (c.listAreaOffset);
        col.setShowButton (0, c.editButtons);
        col.setBounds (0, 0, 150, 300);

        EXPECT_EQ (col.getListBox().getBounds(), c.list) << c.what;
        EXPECT_EQ (col.getAddButton().isVisible(), c.editButtons) << c.what;

        if (c.editButtons)
        {
            EXPECT_EQ (col.getAddButton().getBounds(), c.add) << c.what;
        }

        // Rename and delete show only with a selected row.
        EXPECT_FALSE (col.getRenameButton().isVisible()) << c.what;
    }
}

TEST_F (PresetBrowserTest, TheRowUnderAPointIsFoundThroughTheColumns)
{
    auto& pb = makeBrowser();
    pb.selectionChanged (0, 0, root.getChildFile ("BankA"), false);
    pb.getColumn (1)->getListBox().updateContent();

    // The list box's bounds are relative to its column, so the column's position is added to get
    // coordinates in the browser, which is what getIndexUnderMouse expects.
    const auto lb = pb.getColumn (1)->getListBox().getBounds() + pb.getColumn (1)->getPosition();
    const int rowHeight = pb.getColumn (1)->getListBox().getRowHeight();

    // The result holds the column in x and the row in y. Two pixels below the list's top is row 0,
    // and two pixels below the first row's end is row 1.
    EXPECT_EQ (pb.getIndexUnderMouse (lb.getPosition() + juce::Point<int> (5, 2)), juce::Point<int> (1, 0));
    EXPECT_EQ (pb.getIndexUnderMouse (lb.getPosition() + juce::Point<int> (5, rowHeight + 2)), juce::Point<int> (1, 1));
    // The point lies above the columns, which start at y 82. A miss is reported as -9000 in both
    // parts, a value that can't be taken for a column or a row.
    EXPECT_EQ (pb.getIndexUnderMouse ({ 400, 1 }), juce::Point<int> (-9000, -9000));

    // A list area moved down by an offset: the rows are where the list box shows them.
    auto& column = *pb.getColumn (1);
    column.setListAreaOffset ({ 0, 40, 0, -40 });
    // The column's size hasn't changed, so no layout would follow on its own; resized is called to
    // make the new offset take effect.
    column.resized();
    const auto moved = column.getListBox().getBounds() + column.getPosition();
    // Makes sure that the list really moved. Otherwise the points below would test the old
    // position again and pass without proving anything.
    ASSERT_EQ (moved.getY(), lb.getY() + 40);

    // Probes both sides of the border between the rows. A lookup that ignored the offset would
    // measure 42 pixels from the old top for the first point instead of 2.
    for (const auto& [dy, row] : { std::pair{ 2, 0 }, std::pair{ rowHeight - 2, 0 }, std::pair{ rowHeight + 2, 1 } })
        EXPECT_EQ (pb.getIndexUnderMouse (moved.getPosition() + juce::Point<int> (5, dy)), juce::Point<int> (1, row))
            << dy;
}

} // namespace vezu
