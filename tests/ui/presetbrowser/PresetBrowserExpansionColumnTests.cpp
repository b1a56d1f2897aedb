// The browser's expansion column: shown by the option (anew each time), one row per installed
// expansion, a click that switches the browser to an expansion's presets and back, the
// handler's current expansion followed, and the room the column takes in the layout.

#include "ui/presetbrowser/PresetBrowserTestFixture.h"
#include "control/ModuleHost.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "support/ScopedTemporaryHome.h"

namespace vezu
{

namespace
{
// Installs two expansions, Alpha and Beta, in a temporary home beside one user preset, and lets
// the tests open browsers with or without the expansion column. Selection runs both ways: a click
// in the column changes the browser's root folder, and a change in the handler reaches a browser
// that listens. Each root has a bank of its own name, so the first column shows at once whose
// presets are listed. The packs must be on disk before the handler scans for them, and the scan
// must come before a browser is made.
class ExpansionColumnTest : public test::PresetTreeTest
{
protected:
    ExpansionColumnTest()
    {
        preset ("User/Cat/Mine.preset");
        handler.setExpansionType ("FilesOnly");

        for (auto* name : { "Alpha", "Beta" })
        {
            auto pack = handler.getExpansionFolder().getChildFile (name);
            pack.createDirectory();
            // The name comes from this XML file and equals the folder name, so tests can look an
            // expansion up by it.
            pack.getChildFile ("expansion_info.xml")
                .replaceWithText (juce::String ("<ExpansionInfo Name=\"") + name + "\"/>");
            // "BankAlpha" and "BankBeta" differ from the user bank "User", so a wrong root can't
            // pass unnoticed.
            test::writePreset (pack.getChildFile (juce::String ("UserPresets/Bank") + name + "/Cat/P.preset"));
        }

        handler.createAvailableExpansions();
        settle(); // the list's own notice goes out first
    }

    // The options go in before the size, so the layout at 810 by 500 already counts the expansion
    // column when it is shown.
    PresetBrowser& browserWithExpansions (bool show = true)
    {
        auto& pb = makeBrowser();
        PresetBrowser::Options o;
        o.showExpansions = show;
        pb.setOptions (o);
        pb.setSize (810, 500);
        return pb;
    }

    test::ScopedTemporaryHome home; // before the handler's folder is first asked for
    // Members are initialised in the order they are declared, after the base class. So mc exists
    // by now, and the temporary home is in place before the constructor body asks for the
    // expansion folder.
    ExpansionHandler& handler = *mc.host()->getExpansionHandler();
};
} // namespace

TEST_F (ExpansionColumnTest, TheOptionAddsANewColumnEachTimeAndTakesItAway)
{
    ASSERT_EQ (handler.getNumExpansions(), 2);
    auto& pb = browserWithExpansions();
    // Index -1 stands for the expansion column and gives null while the option is off; the usual
    // columns start at 0.
    auto* first = pb.getColumn (-1);
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->isVisible());
    EXPECT_TRUE (first->getModel().isExpansionModel());

    first->getListBox().updateContent();
    EXPECT_EQ (namesOf (first->getModel().getEntries()), juce::StringArray ({ "Alpha", "Beta" }));

    PresetBrowser::Options o;
    o.showExpansions = true;
    // Setting the same options again builds the column anew, so "first" must not be used from here
    // on and the column is fetched again.
    pb.setOptions (o);
    EXPECT_NE (pb.getColumn (-1), nullptr);
    EXPECT_TRUE (pb.getColumn (-1)->getModel().isExpansionModel());

    o.showExpansions = false;
    pb.setOptions (o);
    EXPECT_EQ (pb.getColumn (-1), nullptr);
}

TEST_F (ExpansionColumnTest, AClickShowsAnExpansionsPresetsAndASecondClickTheUserPresets)
{
    auto& pb = browserWithExpansions();
    auto& column = *pb.getColumn (-1);
    column.getListBox().updateContent();

    // Beta and then Alpha are selected by single clicks. The third click hits Alpha's row again,
    // which ends the selection and brings the user presets back.
    const struct
    {
        int row;
        const char* expansion; // empty: the user presets
        const char* bank;
    } clicks[] = { { 1, "Beta", "BankBeta" }, { 0, "Alpha", "BankAlpha" }, { 0, "", "User" } };

    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.row);
        clickRow (column, c.row);
        auto* e = pb.getCurrentExpansion();
        EXPECT_EQ (e != nullptr ? e->getName() : juce::String(), c.expansion);
        EXPECT_EQ (pb.getRootFolder(), e != nullptr ? e->getRootFolder().getChildFile ("UserPresets") : root);

        auto& banks = *pb.getColumn (0);
        banks.getListBox().updateContent();
        EXPECT_EQ (namesOf (banks.getModel().getEntries()), juce::StringArray (c.bank));
    }

    // A preset click hands the browser's expansion to the handler.
    clickRow (column, 1);
    // Each column lists what was selected to its left, so its rows are refreshed after one click
    // and before the next.
    auto& banks = *pb.getColumn (0);
    banks.getListBox().updateContent();
    clickRow (banks, 0);
    auto& categories = *pb.getColumn (1);
    categories.getListBox().updateContent();
    clickRow (categories, 0);
    auto& presets = *pb.getColumn (2);
    presets.getListBox().updateContent();
    clickRow (presets, 0);
    ASSERT_NE (handler.getCurrentExpansion(), nullptr);
    EXPECT_EQ (handler.getCurrentExpansion()->getName(), "Beta");
}

TEST_F (ExpansionColumnTest, TheBrowserFollowsTheHandlersCurrentExpansion)
{
    auto& pb = browserWithExpansions();
    auto* alpha = handler.findExpansionWithName ("Alpha");
    ASSERT_NE (alpha, nullptr);

    // The synchronous notice reaches the browser before the call returns, so the result can be
    // checked without settling first.
    handler.setCurrentExpansion (alpha, juce::sendNotificationSync);
    EXPECT_EQ (pb.getCurrentExpansion(), alpha);
    EXPECT_EQ (pb.getRootFolder(), alpha->getRootFolder().getChildFile ("UserPresets"));

    handler.setCurrentExpansion (nullptr, juce::sendNotificationSync);
    EXPECT_EQ (pb.getCurrentExpansion(), nullptr);
    EXPECT_EQ (pb.getRootFolder(), root);

    // Without the column the browser stays with the user presets.
    auto& plain = browserWithExpansions (false);
    handler.setCurrentExpansion (alpha, juce::sendNotificationSync);
    EXPECT_EQ (plain.getCurrentExpansion(), nullptr);
    EXPECT_EQ (plain.getRootFolder(), root);
    // Reset without a notice, so that browsers still open are not switched once more as the test
    // ends.
    handler.setCurrentExpansion (nullptr, juce::dontSendNotification);
}

// With expansions switched off the browser does not listen to the handler at all.
TEST_F (ExpansionColumnTest, ABrowserOpenedWhileExpansionsAreOffDoesNotFollowTheHandler)
{
    // Looked up while expansions are still on; the type changes before the browser is made,
    // because that is when it decides whether to listen.
    auto* alpha = handler.findExpansionWithName ("Alpha");
    ASSERT_NE (alpha, nullptr);
    handler.setExpansionType ("Disabled");

    auto& pb = browserWithExpansions();
    handler.setCurrentExpansion (alpha, juce::sendNotificationSync);
    EXPECT_EQ (pb.getCurrentExpansion(), nullptr);
    EXPECT_EQ (pb.getRootFolder(), root);
    handler.setCurrentExpansion (nullptr, juce::dontSendNotification);
}

TEST_F (ExpansionColumnTest, ABrowserOpenedWhileAnExpansionIsCurrentShowsItsPresets)
{
    auto* beta = handler.findExpansionWithName ("Beta");
    ASSERT_NE (beta, nullptr);

    // The second case opens without the column and still shows Beta: the column matters for
    // following later changes, not for the expansion that is current at the start.
    const struct
    {
        Expansion* current;
        bool showExpansions;
        juce::File root;
        const char* bank;
    } cases[] = {
        { beta, true, beta->getRootFolder().getChildFile ("UserPresets"), "BankBeta" },
        { beta, false, beta->getRootFolder().getChildFile ("UserPresets"), "BankBeta" },
        { nullptr, true, root, "User" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.current != nullptr ? "Beta" : "none") + (c.showExpansions ? " shown" : ""));
        // Set silently and before the browser is made, so the browser has to ask for the current
        // expansion itself.
        handler.setCurrentExpansion (c.current, juce::dontSendNotification);
        auto& pb = browserWithExpansions (c.showExpansions);

        EXPECT_EQ (pb.getCurrentExpansion(), c.current);
        EXPECT_EQ (pb.getRootFolder(), c.root);

        auto& banks = *pb.getColumn (0);
        banks.getListBox().updateContent();
        EXPECT_EQ (namesOf (banks.getModel().getEntries()), juce::StringArray (c.bank));
    }

    handler.setCurrentExpansion (nullptr, juce::dontSendNotification);
}

// Each column is drawn 2 pixels inside its share. The first share runs from 3 to 205, which gives
// x = 5 and a width of 202 - 4 = 198.
TEST_F (ExpansionColumnTest, TheColumnTakesTheFirstShareOfTheWidth)
{
    using R = juce::Rectangle<int>;
    auto& pb = browserWithExpansions();

    // Four equal shares of 810 (202 each, halves to even) from x = 3.
    EXPECT_EQ (pb.getColumn (-1)->getBounds(), R (5, 82, 198, 413));
    EXPECT_EQ (pb.getColumn (0)->getBounds(), R (207, 82, 198, 413));
    EXPECT_EQ (pb.getColumn (1)->getBounds(), R (409, 82, 198, 413));
    // Three shares of 202 end at 609. The last column gets what is left up to 807, 198 instead of
    // 202, and so is 194 wide.
    EXPECT_EQ (pb.getColumn (2)->getBounds(), R (611, 82, 194, 413));

    // While searching the column keeps its place and the results take the rest.
    pb.getSearchBar().inputLabel.setText ("P", juce::sendNotificationSync);
    EXPECT_EQ (pb.getColumn (-1)->getBounds(), R (5, 82, 198, 413));
    // The results run from 205 to 807, which is 602, less 2 on either side.
    EXPECT_EQ (pb.getColumn (2)->getBounds(), R (207, 82, 598, 413));
}

} // namespace vezu
