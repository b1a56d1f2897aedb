// The browser as a user meets it: over the factory bank, and drawn into images compared with
// reference images kept in the project (support/ReferenceImages.h).

#include "support/TestPaths.h"
#include "support/ReferenceImages.h"
#include "ui/presetbrowser/PresetBrowserDatabase.h"
#include "ui/presetbrowser/PresetBrowserTestFixture.h"

namespace vezu
{

namespace
{
// Runs the browser with realistic content in two ways. One test clicks through each preset of a
// copied factory bank and counts the loads; the other draws a prepared browser, with and without a
// dialog, and compares the pictures with the references in this folder. What is drawn depends on
// the favourite, the loaded preset and the options, so all of them are set before the first
// picture.
const juce::File presetBrowserImageReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("presetbrowser");

// Draws over a fixed opaque grey, so parts the component leaves transparent come out the same in
// each run.
juce::Image presetBrowserImageRender (juce::Component& c)
{
    return vezu::test::renderComponent (c, juce::Colour (0xff202020));
}

class PresetBrowserUse : public test::PresetTreeTest
{
};
} // namespace

TEST_F (PresetBrowserUse, TheFactoryBankLoadsOnePresetPerClick)
{
    const auto factory = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("../../../product/UserPresets");
    ASSERT_TRUE (factory.getChildFile ("QUORVANE").isDirectory());
    // The clicks work on a copy below the fixture's root, not on the factory files.
    ASSERT_TRUE (factory.copyDirectoryTo (root));

    auto& pb = makeBrowser (2);
    auto& handler = mc.getUserPresetHandler();
    auto& banks = *pb.getColumn (0);
    auto& presets = *pb.getColumn (2);

    banks.getListBox().updateContent();
    const int bankRow = banks.getModel().getEntries().indexOf (root.getChildFile ("QUORVANE"));
    ASSERT_GE (bankRow, 0);
    clickRow (banks, bankRow);
    EXPECT_EQ (pb.getCurrentBank(), root.getChildFile ("QUORVANE"));

    presets.getListBox().updateContent();
    // A copy of the entries, so the expected files stay the same while the clicks change the
    // browser.
    const auto rows = presets.getModel().getEntries();
    ASSERT_GE (rows.size(), 8);

    for (int i = 0; i < rows.size(); ++i)
    {
        const int before = handler.getNumLoadsApplied();
        clickRow (presets, i);
        settle();
        EXPECT_EQ (handler.getCurrentlyLoadedFile(), rows[i]);
        // Loading the right file twice would pass the check above; the counter reveals it.
        EXPECT_EQ (handler.getNumLoadsApplied(), before + 1) << rows[i].getFileName();
        EXPECT_EQ (presets.getListBox().getSelectedRow(), i);
    }
}

TEST_F (PresetBrowserUse, TheBrowserDrawsItsColumnsRowsAndDialog)
{
    preset ("Amps/Clean/Glass.preset", " Notes=\"Chimey clean for arpeggios\"");
    preset ("Amps/Clean/Jazz.preset");
    preset ("Amps/Crunch/Edge.preset");
    preset ("Amps/Lead/Scream.preset");
    preset ("Bass/Round/Finger.preset");
    root.getChildFile ("Empty Bank").createDirectory();

    auto& pb = makeBrowser();
    PresetBrowser::Options o;
    o.backgroundColour = juce::Colour (0xff2a2d33);
    o.font = juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain);
    pb.setOptions (o);

    PresetBrowserDatabase::setFavorite (pb.getPresetDatabase(), root.getChildFile ("Amps/Clean/Glass.preset"), true);
    mc.getUserPresetHandler().loadUserPreset (root.getChildFile ("Amps/Clean/Glass.preset"));
    settle();
    pb.getColumn (2)->getListBox().updateContent();

    test::expectMatchesReference (presetBrowserImageRender (pb), presetBrowserImageReferenceFolder,
                                  "browser-three-columns");

    // The dialog is never answered, so Jazz stays on disk and the second picture shows the same
    // browser with the question on top.
    pb.openDeleteConfirmation (2, root.getChildFile ("Amps/Clean/Jazz.preset"));
    test::expectMatchesReference (presetBrowserImageRender (pb), presetBrowserImageReferenceFolder,
                                  "browser-delete-dialog");
}

} // namespace vezu
