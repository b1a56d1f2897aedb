// The pool browser tables over pools filled from small files: what a table lists and paints, how
// it follows the pool and the current expansion, its menu, its drags and its layout; the
// pictures are compared with reference images.

#include "support/TestPaths.h"
#include "engine/expansions/Expansion.h"
#include "support/ReferenceImages.h"
#include "ui/pools/PoolTableFixtures.h"

namespace vezu
{
namespace
{

using test::PoolTables;
const juce::File externalFileTableReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("pools");
using MidiRef = SharedFileReference<juce::MidiFile>;

// The rows come from the project's pool first and then from an expansion's pool, through one tile.
// This shows that the table asks for its current pool again instead of keeping the one it was
// built with.
TEST_F (PoolTables, TheImagePoolListsItsEntriesWithTheSummaryAndReferenceStrings)
{
    const auto logo = folderOf (FileHandlerBase::Images).getChildFile ("logo.png");
    test::writePngFile (logo, 120, 60);
    // The handle has to live until the description is read below. It is the second of the two
    // references expected there, beside the pool's own.
    const auto handle = load<juce::Image> (logo);

    auto tile = makeTile<juce::Image>();
    auto& table = tableOf<juce::Image> (*tile);
    EXPECT_EQ (table.getIdentifierForBaseClass().toString(), "ImagePool");
    ASSERT_EQ (table.getNumRows(), 1);

    const auto texts = poolOf<juce::Image>().getEntryDescription (0);
    // 120 x 60 x 4 is 28,800 bytes, and divided by 1024 that is 28.125, shown with one decimal as
    // 28.1 kB.
    EXPECT_EQ (texts, juce::StringArray (logo.getFullPathName(), "28.1 kB", "2"))
        << "120 x 60 pixels of four bytes, held by the pool and the test";

    auto& header = table.getTable().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 3);
    EXPECT_EQ (header.getColumnName (1), "File Name");
    EXPECT_EQ (header.getColumnName (2), "Size");
    EXPECT_EQ (header.getColumnName (3), "References");

    // An expansion's pool, read from its folder, in the picture.
    const auto pack = makeCurrentExpansion ("Strings");
    test::writePngFile (pack.getChildFile ("Images").getChildFile ("logo.png"), 120, 60);
    test::writePngFile (pack.getChildFile ("Images").getChildFile ("knob.png"), 48, 48);
    // The pool is fetched from the table again, because making the expansion current has switched
    // the table away from the project's pool used above.
    auto* pool = table.getPool();
    pool->loadAllFromSubDirectory();
    settle();
    ASSERT_EQ (table.getNumRows(), 2);
    // The two pictures take 28,800 and 48 x 48 x 4 = 9,216 bytes. The sum of 38,016 is 0.036 of a
    // 1024 x 1024 megabyte and rounds to 0.04.
    EXPECT_EQ (pool->getSizeSummary(), "Size: 2 (0.04 MB)");
    EXPECT_TRUE (pool->getEntryDescription (0)[0].startsWith ("{EXP::Strings}")) << pool->getEntryDescription (0)[0];

    // A click on a header sorts nothing: the rows keep the pool's order.
    const auto first = pool->getEntryDescription (0)[0];
    // The header does accept the sort column, so the id reads back as 1. Only the order of the
    // entries must stay as it was.
    header.setSortColumnId (1, false);
    EXPECT_EQ (header.getSortColumnId(), 1);
    EXPECT_EQ (pool->getEntryDescription (0)[0], first);

    // Selecting the second row puts both a selected and an unselected row into the picture.
    table.getTable().selectRow (1);
    test::expectMatchesReference (render (*tile), externalFileTableReferenceFolder, "image-pool-table", 0.01, 24, 1);
}

// The tile is built while the pool is still empty, so the row seen later can only come from the
// table following the pool, not from its construction.
TEST_F (PoolTables, TheTableFollowsThePoolAndShowsEmptyCellsBeyondIt)
{
    auto tile = makeTile<juce::AudioBuffer<float>>();
    auto& table = tableOf<juce::AudioBuffer<float>> (*tile);
    EXPECT_EQ (table.getNumRows(), 0);

    test::writeWavFile (folderOf (FileHandlerBase::AudioFiles).getChildFile ("hit.wav"), 2000);
    const auto handle =
        load<juce::AudioBuffer<float>> (folderOf (FileHandlerBase::AudioFiles).getChildFile ("hit.wav"));
    ASSERT_TRUE (handle);
    settle(); // the pool tells the table on the message thread
    EXPECT_EQ (table.getNumRows(), 1);
    EXPECT_EQ (table.getTable().getNumRows(), 1) << "the table's content was refreshed";

    // A cell of a row the pool does not have draws nothing.
    juce::Image img (juce::Image::ARGB, 60, 20, true);
    juce::Graphics g (img);
    // Row 5 is asked of a pool with one entry. The image starts out cleared, so a pixel with any
    // alpha would have been drawn by this call.
    table.paintCell (g, 5, 1, 60, 20, false);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ (img.getPixelAt (x, y).getAlpha(), 0);
}

TEST_F (PoolTables, ThePanelListsTheCurrentExpansionsPoolAndGoesBackToTheProjectsPool)
{
    auto tile = makeTile<MidiRef>();
    auto& table = tableOf<MidiRef> (*tile);
    // The address is kept to prove at the end that the table returns to this very pool and not to
    // another empty one.
    auto* projectPool = table.getPool();
    EXPECT_EQ (projectPool, &poolOf<MidiRef>());

    const auto pack = makeCurrentExpansion ("Strings");
    test::writeMidiFile (pack.getChildFile ("MidiFiles").getChildFile ("a.mid"), test::makeMidiFile (3));
    auto& expansions = *mc.host()->getExpansionHandler();
    auto* expansionPool = expansions.getCurrentExpansion()->getPoolCollection()->getMidiFilePool();
    // No settle() is needed before this check, since makeCurrentExpansion() runs the message loop
    // before it returns.
    ASSERT_EQ (table.getPool(), expansionPool);
    expansionPool->loadAllFromSubDirectory();
    settle();
    EXPECT_EQ (table.getNumRows(), 1);

    // A null expansion means that none is current. The notification is synchronous, and settle()
    // then runs whatever was posted to the message loop in turn.
    expansions.setCurrentExpansion (nullptr, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (table.getPool(), projectPool);
    // Nothing was ever loaded into the project's MIDI pool, so a count of 0 shows that the
    // expansion's row was not carried over.
    EXPECT_EQ (table.getNumRows(), 0);
}

TEST_F (PoolTables, TheMenuOffersItsFourItemsAndLoadingAllReadsThePoolsFolder)
{
    auto tile = makeTile<MidiRef>();
    auto& table = tableOf<MidiRef> (*tile);

    const auto menu = table.createMenu();
    // Texts and ids are collected first and compared as whole lists, so a failure prints the
    // complete menu and a change of order is caught too.
    juce::StringArray items;
    juce::Array<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        items.add (it.getItem().text);
        ids.add (it.getItem().itemID);
        EXPECT_TRUE (it.getItem().isEnabled);
        EXPECT_FALSE (it.getItem().isTicked);
    }

    EXPECT_EQ (items, juce::StringArray (
                          { "Properties", "Show in Explorer", "Reload File", "Load all MidiFilePool into pool" }));
    // The ids do not follow the positions: the third item has id 4 and the fourth has id 3. Code
    // that handles a choice must go by id, not by index.
    EXPECT_EQ (ids, juce::Array<int> ({ 1, 2, 4, 3 }));

    // An expansion's pool has a folder: loading all reads every file of it.
    const auto folder = makeCurrentExpansion ("Drums").getChildFile ("MidiFiles");
    test::writeMidiFile (folder.getChildFile ("three.mid"), test::makeMidiFile (3));
    // The text begins like a MIDI header but holds no valid file. It must still give a row, which
    // makes the count below 2 and not 1.
    folder.getChildFile ("broken.mid").replaceWithText ("MThd garbage");

    auto* pool = table.getPool();
    ASSERT_EQ (pool, mc.host()->getExpansionHandler()->getCurrentExpansion()->getPoolCollection()->getMidiFilePool());
    table.performMenuAction (ExternalFileTableBase<MidiRef>::LoadAllId, 0);
    settle();
    ASSERT_EQ (table.getNumRows(), 2) << "the damaged file stays an entry without tracks";

    // Reloading reads the file again; the table is not refreshed by the reload itself.
    const auto row = pool->getReference (0).getFile().getFileName() == "three.mid" ? 0 : 1;
    test::writeMidiFile (folder.getChildFile ("three.mid"), test::makeMidiFile (5));
    // The new content is read without a settle() in between, so the reload must be finished when
    // this call returns.
    table.performMenuAction (ExternalFileTableBase<MidiRef>::ReloadId, row);
    const auto h = pool->getWeakHandle (pool->getReference (row));
    ASSERT_TRUE (h);
    // Five notes give five note-ons, five note-offs and the end-of-track event, 11 in all. The
    // file loaded first had 7, so stale data would fail here.
    EXPECT_EQ (h.getData()->getFile()->getTrack (0)->getNumEvents(), 11);
}

TEST_F (PoolTables, LoadingAllIntoAPoolWithoutAFolderKeepsItsEntries)
{
    // The frontend's pools have no folder: loading all must not empty them.
    const auto file = folderOf (FileHandlerBase::Images).getChildFile ("logo.png");
    test::writePngFile (file, 20, 20);
    const auto handle = load<juce::Image> (file);
    ASSERT_TRUE (handle);

    auto tile = makeTile<juce::Image>();
    auto& table = tableOf<juce::Image> (*tile);
    ASSERT_EQ (table.getNumRows(), 1);
    table.performMenuAction (ExternalFileTableBase<juce::Image>::LoadAllId, 0);
    // The count is 1 before and after the action. Running the message loop first gives a posted
    // change the chance to show, as an early check could pass by accident.
    settle();
    EXPECT_EQ (table.getNumRows(), 1);
}

TEST_F (PoolTables, ADragCarriesTheReferenceAndShowsThePreviewOrThePlaceholder)
{
    test::writePngFile (folderOf (FileHandlerBase::Images).getChildFile ("wide.png"), 400, 100);
    const auto handle = load<juce::Image> (folderOf (FileHandlerBase::Images).getChildFile ("wide.png"));
    ASSERT_TRUE (handle);
    settle();

    auto tile = makeTile<juce::Image>();
    auto& table = tableOf<juce::Image> (*tile);

    juce::SparseSet<int> rows;
    // For an empty selection the description is a void var, which JUCE's list box takes as no drag
    // to start.
    EXPECT_TRUE (table.getDragSourceDescription (rows).isVoid());

    // The end of a juce::Range is exclusive, so { 0, 1 } selects row 0 alone.
    rows.addRange ({ 0, 1 });
    const auto description = table.getDragSourceDescription (rows);
    EXPECT_EQ (description["Reference"].toString(), handle.getReference().getReferenceString());
    EXPECT_EQ (juce::int64 (description["HashCode"]), handle.getReference().getHashCode());

    // Both variables are output parameters: the table writes the offset of the drag image into
    // them. The y of 128 stays although the scaled picture is only 64 high, so it does not follow
    // the picture's height.
    int x = 0, y = 0;
    const auto snapshot = table.getTable().createSnapshotOfRows (rows, x, y);
    EXPECT_EQ (x, 256);
    EXPECT_EQ (y, 128);
    EXPECT_EQ (snapshot.getScale(), 1.0);
    EXPECT_EQ (snapshot.getImage().getBounds(), juce::Rectangle<int> (0, 0, 256, 64)) << "400 x 100 scaled to 256";

    // A row the pool does not have gives the 256 x 128 placeholder.
    juce::SparseSet<int> missingRow;
    missingRow.addRange ({ 7, 8 });
    EXPECT_EQ (table.createDragImage (missingRow).getBounds(), juce::Rectangle<int> (0, 0, 256, 128));
}

TEST_F (PoolTables, TheLayoutPutsTheButtonInAStripAboveTheTable)
{
    // Content heights of 140 and 12: a strip of 32, or the whole height and no table.
    const struct
    {
        int contentHeight;
        juce::Rectangle<int> button, tableArea;
    } cases[] = {
        { 140, { 268, 4, 28, 24 }, { 0, 32, 300, 108 } },
        { 12, { 268, 4, 28, 4 }, { 0, 12, 300, 0 } },
    };

    for (const auto& c : cases)
    {
        auto tile = makeTile<juce::ValueTree> (300, 200);
        auto& table = tableOf<juce::ValueTree> (*tile);
        // The title bar's height is measured, not assumed. Adding it to the wanted content height
        // gives the panel exactly that height whatever the bar takes.
        const auto titleBar = 200 - table.getParentContentBounds().getHeight();
        tile->setSize (300, c.contentHeight + titleBar);
        const auto top = table.getParentContentBounds().getY();
        table.resized();
        EXPECT_EQ (table.getPreviewButton().getBounds(), c.button.translated (0, top)) << c.contentHeight;
        EXPECT_EQ (table.getTable().getBounds(), c.tableArea.translated (0, top)) << c.contentHeight;
        // The summary spans the width less 4 pixels on each side and ends at 296, the button's
        // right edge, so the two areas overlap there.
        EXPECT_EQ (table.getSummaryArea(), juce::Rectangle<int> (4, top + 4, 292, c.button.getHeight()));
        EXPECT_EQ (table.getTable().getHeader().getColumnWidth (2), 50);
    }
}

} // namespace
} // namespace vezu
