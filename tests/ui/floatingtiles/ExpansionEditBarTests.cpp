// The expansion edit bar, its icon factory and its two popups, under a main controller with
// file-based expansions in a temporary home; the pictures are compared with reference images.

#include "support/TestPaths.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "support/ModuleHostFixtures.h"
#include "support/ReferenceImages.h"
#include "support/ScopedTemporaryHome.h"
#include "ui/floatingtiles/ExpansionEditBar.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTilePopup.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// The tests here follow an expansion pack from a folder on disk, through a real ExpansionHandler,
// to the places where the user sees it: the bar's selector, the edit popup and the report. The
// shared fixture writes small info files into the handler's folder, and createAvailableExpansions
// has to run before the handler knows them. Handler changes reach the bar and the popups later, on
// the message thread, so a test settles between changing the handler and reading the user
// interface. The path factory needs none of this and is tested without the fixture. The last test
// compares rendered pictures with stored ones.
const juce::File expansionEditBarReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("floatingtiles");

// Stands in for a pack that cannot be loaded. The report test installs it through the handler's
// creation function, so that a pack with a well-formed info file still ends up in the error table.
struct FailingExpansion : public Expansion
{
    using Expansion::Expansion;

    juce::String initialise() override
    {
        // The base class still does its normal set-up, but its result is dropped, so the error
        // text is the same whatever the folder holds.
        Expansion::initialise();
        return "The info file is broken";
    }
};

struct Expansions : ::testing::Test
{
    Expansions()
    {
        handler.setExpansionType ("FilesOnly");
        root = handler.getExpansionFolder();
    }

    // Runs before the members are destroyed, so messages still queued by a test are delivered
    // while the controller, the handler and the temporary home exist.
    ~Expansions() override { settle(); }

    // Waits a fixed 30 ms instead of waiting for a condition, because some tests also need to see
    // that a late message changes nothing.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    // Writes a folder with a one-element info file. The extra attributes are pasted in as they
    // are, so they must start with a space and bring their own quotes: " Version=\"2.1.0\"" for
    // the name Strings gives <ExpansionInfo Name="Strings" Version="2.1.0"/>.
    juce::File makePack (const juce::String& name, const juce::String& extraAttributes = {})
    {
        auto folder = root.getChildFile (name);
        folder.createDirectory();
        folder.getChildFile ("expansion_info.xml")
            .replaceWithText ("<ExpansionInfo Name=\"" + name + "\"" + extraAttributes + "/>");
        return folder;
    }

    // The tile has no parent, which makes it the root tile that popups open in. The height of 28
    // is the bar's own fixed height.
    std::unique_ptr<FloatingTile> makeBarTile (int width = 300)
    {
        auto t = std::make_unique<FloatingTile> (mc.controller(), nullptr,
                                                 juce::JSON::parse (R"({"Type": "ExpansionEditBar"})"));
        t->setSize (width, 28);
        return t;
    }

    // The reference points into the tile, so the caller has to keep the tile for as long as it
    // uses the bar.
    static ExpansionEditBar& barOf (FloatingTile& t)
    {
        auto* bar = dynamic_cast<ExpansionEditBar*> (t.getCurrentFloatingPanel());
        EXPECT_NE (bar, nullptr);
        return *bar;
    }

    static juce::Image render (juce::Component& c)
    {
        return vezu::test::renderComponent (c, juce::Colour (0xff202020));
    }

    // The order of these members matters. The temporary home must be in place before the
    // controller is built and must outlast it, and the handler reference can be bound only once
    // the controller exists.
    test::ScopedTemporaryHome home;
    test::BareModuleHost mc;
    ExpansionHandler& handler = *mc.host()->getExpansionHandler();
    juce::File root;
};

TEST_F (Expansions, TheSelectorHoldsNoExpansionAndTheNamesAndChoosingNoExpansionClearsTheCurrentOne)
{
    auto tile = makeBarTile();
    auto& bar = barOf (*tile);
    auto& selector = bar.getSelector();
    EXPECT_EQ (bar.getIdentifierForBaseClass().toString(), "ExpansionEditBar");
    EXPECT_EQ (bar.getFixedHeight(), 28);

    ASSERT_EQ (selector.getNumItems(), 1);
    EXPECT_EQ (selector.getItemId (0), ExpansionEditBar::noExpansionId);
    // The literal pins the constant's value. It lies far above the ids of the expansions, which
    // count up from 1, and it is not 0, which a juce::ComboBox reserves for nothing being
    // selected.
    EXPECT_EQ (selector.getItemId (0), 4096);
    EXPECT_EQ (selector.getItemText (0), "No expansion");

    makePack ("Strings");
    makePack ("Brass");
    handler.createAvailableExpansions();
    settle(); // the list change reaches the bar on the message thread

    // Brass comes before Strings although Strings was made first. The ids follow the list
    // position, so Brass has id 1 and Strings id 2, with the "No expansion" entry at index 0.
    ASSERT_EQ (selector.getNumItems(), 3);
    EXPECT_EQ (selector.getItemText (1), "Brass");
    EXPECT_EQ (selector.getItemId (1), 1);
    EXPECT_EQ (selector.getItemId (2), 2);

    // The synchronous notification calls the listeners before returning, so the handler can be
    // checked on the next line without settling.
    selector.setSelectedId (2, juce::sendNotificationSync);
    ASSERT_NE (handler.getCurrentExpansion(), nullptr);
    EXPECT_EQ (handler.getCurrentExpansion()->getName(), "Strings");

    // The handler's change comes back to the bar without sending a change of its own.
    settle();
    EXPECT_EQ (selector.getText(), "Strings");

    selector.setSelectedId (ExpansionEditBar::noExpansionId, juce::sendNotificationSync);
    EXPECT_EQ (handler.getCurrentExpansion(), nullptr);
    settle();
    EXPECT_EQ (selector.getText(), "No expansion");

    // The opposite direction: the handler is changed from outside, and the selector has to follow
    // to Brass, id 1.
    handler.setCurrentExpansion ("Brass");
    settle();
    EXPECT_EQ (selector.getSelectedId(), 1);
}

TEST_F (Expansions, TheBarLaysOutItsButtonsAroundTheSelector)
{
    // At width 300 the edit button starts at 300 - 3 - 28 = 269 and the rebuild button directly
    // before it at 269 - 28 = 241. The selector runs from 45 to 227, which leaves 14 pixels to the
    // buttons on both sides (31 to 45 and 227 to 241). At width 6 there is no room left: the
    // buttons shrink to zero width instead of going negative, and the selector keeps 2 pixels.
    const struct
    {
        int width;
        juce::Rectangle<int> newButton, edit, rebuild, selector;
    } cases[] = {
        { 300, { 3, 3, 28, 22 }, { 269, 3, 28, 22 }, { 241, 3, 28, 22 }, { 45, 2, 182, 24 } },
        { 6, { 3, 3, 0, 22 }, { 3, 3, 0, 22 }, { 3, 3, 0, 22 }, { 2, 2, 2, 24 } },
    };

    for (const auto& c : cases)
    {
        auto tile = makeBarTile (c.width);
        auto& bar = barOf (*tile);
        auto* component = dynamic_cast<juce::Component*> (&bar);
        // Sets the bar's own bounds, so that the expected numbers depend on the case's width and
        // not on how the tile places its panel.
        component->setBounds (0, 0, c.width, 28);

        EXPECT_EQ (bar.getButton ("New")->getBounds(), c.newButton) << c.width;
        EXPECT_EQ (bar.getButton ("Edit")->getBounds(), c.edit) << c.width;
        EXPECT_EQ (bar.getButton ("Rebuild")->getBounds(), c.rebuild) << c.width;
        EXPECT_EQ (bar.getSelector().getBounds(), c.selector) << c.width;
        EXPECT_EQ (bar.getButton ("new"), nullptr) << "names are compared exactly";
        EXPECT_EQ (bar.getButton ("Edit")->getTooltip(), "Edit the current expansion");
    }
}

TEST (ExpansionPathFactory, NamesAreCleanedToTheirKeys)
{
    ExpansionPathFactory f;
    EXPECT_EQ (f.getId(), "Expansion Pack");
    // A new factory lists no names. The list checked at the end of this test is there only after
    // paths have been created.
    EXPECT_TRUE (f.getIdList().isEmpty());

    // A case without sameAs checks only whether the path is empty. Capitals, leading spaces and
    // digits, and brackets are cleaned away, so "  2 Rebuild" gives the same path as "rebuild".
    // The space inside "File based" is not simply dropped, so that name misses the key "filebased"
    // and gives an empty path.
    const struct
    {
        const char *name, *sameAs;
        bool empty;
    } cases[] = {
        { "filebased", nullptr, false }, { "New", "new", false },         { "  2 Rebuild", "rebuild", false },
        { "(undo)", "undo", false },     { "File based", nullptr, true }, { "nothing", nullptr, true },
        { "http://new", nullptr, true },
    };

    for (const auto& c : cases)
    {
        const auto p = f.createPath (c.name);
        EXPECT_EQ (p.isEmpty(), c.empty) << c.name;

        if (c.sameAs != nullptr)
        {
            EXPECT_EQ (p.toString(), f.createPath (c.sameAs).toString()) << c.name;
        }
    }

    // "open" and "redo" were not asked for above and are listed all the same, so the list holds
    // the known keys and not the names requested so far. The unknown names have left no entry.
    EXPECT_EQ (f.getIdList().joinIntoString (","), "filebased,new,open,rebuild,undo,redo");
    EXPECT_NE (f.createPath ("undo").toString(), f.createPath ("redo").toString());
}

TEST_F (Expansions, TheEditPopupShowsThePropertiesAsRowsAndTheContentAsATable)
{
    {
        // Lives in its own scope, so this popup is gone before a pack is made and becomes the
        // current expansion.
        ExpansionEditPopup empty (mc.controller());
        empty.initialise();
        EXPECT_EQ (empty.getHeight(), 0) << "no current expansion, nothing to show";
        EXPECT_TRUE (empty.getMarkdownText().isEmpty());
    }

    const auto pack = makePack ("Pack");
    handler.createAvailableExpansions();
    ASSERT_TRUE (handler.setCurrentExpansion ("Pack"));
    auto* e = handler.getCurrentExpansion();

    // Creating the file also creates its missing parent folders. The file then gets 524288 bytes,
    // half of 1024 * 1024, which the table shows as 0.5 MB; the one byte in the hidden file does
    // not alter the rounded figure.
    pack.getChildFile ("Images/sub/knob.png").create();
    pack.getChildFile ("Images/sub/knob.png")
        .replaceWithData (std::string (1024 * 1024 / 2, 'x').data(), 1024 * 1024 / 2);
    pack.getChildFile ("Images/.hidden.png").replaceWithText ("x");
    pack.getChildFile ("AdditionalSourceCode/a.h").replaceWithText ("x");

    ExpansionEditPopup popup (mc.controller());
    popup.initialise();
    EXPECT_EQ (popup.getName(), "Edit Pack");
    EXPECT_EQ (popup.getWidth(), 350);

    const auto numProperties = e->getPropertyTree().getNumProperties();
    ASSERT_GT (numProperties, 0);
    EXPECT_EQ (popup.getPropertyPanel().getTotalContentHeight(), popup.getTopHeight());
    // A property row is 25 pixels high, so four properties would give a top height of 100. The
    // content table needs room below that, which the next check asks for.
    EXPECT_EQ (popup.getTopHeight(), numProperties * 25);
    EXPECT_GT (popup.getHeight(), popup.getTopHeight() + 20);

    const auto text = popup.getMarkdownText();
    EXPECT_TRUE (text.startsWith ("### Expansion Content\n| Type | Items | Size |\n| ===== | == | == |\n")) << text;
    EXPECT_TRUE (text.contains ("| **Images** | 2 | `0.5 MB` |\n")) << "hidden files count too: " << text;
    EXPECT_TRUE (text.contains ("| **AdditionalSourceCode** | 1 | `0.0 MB` |\n")) << text;
    EXPECT_TRUE (text.contains ("| **SampleMaps** | 0 | `0.0 MB` |\n")) << text;
    EXPECT_TRUE (text.contains ("| **MidiFiles** | 0 | `0.0 MB` |\n")) << text;
    EXPECT_TRUE (text.contains ("| **AudioFiles** | 0 | `0.0 MB` |\n")) << text;

    // A text row writes straight into the expansion's tree, undoably.
    std::function<juce::TextPropertyComponent*(juce::Component&)> findRow = [&] (juce::Component& c)
    {
        // Searches depth first and returns the first text row it meets, which the name check below
        // ties to property 0. The lambda is held in a std::function because it has to call itself.
        if (auto* r = dynamic_cast<juce::TextPropertyComponent*> (&c))
            return r;

        for (auto* child : c.getChildren())
            if (auto* r = findRow (*child))
                return r;

        // The cast gives this return the same type as the others; a bare nullptr would make the
        // deduced return types differ and the lambda would not compile.
        return (juce::TextPropertyComponent*) nullptr;
    };

    auto* row = findRow (popup.getPropertyPanel());
    ASSERT_NE (row, nullptr);
    const auto firstId = e->getPropertyTree().getPropertyName (0);
    EXPECT_EQ (row->getName(), firstId.toString());
    row->setText ("Renamed");
    // There is no settle before this check, so the row's write has to reach the tree at once.
    EXPECT_EQ (e->getPropertyTree().getProperty (firstId).toString(), "Renamed");
    EXPECT_TRUE (mc.host()->getControlUndoManager()->canUndo());
}

TEST_F (Expansions, TheHandlerReportListsTheExpansionsTheCurrentOneAndTheErrors)
{
    makePack ("Alpha");
    makePack ("Beta");
    handler.createAvailableExpansions();

    auto report = ExpansionHandlerPopup::createReport (handler);
    // The two spaces before the line break are Markdown's forced line break, so they belong to the
    // expected text.
    EXPECT_TRUE (report.startsWith ("### Global Expansion Properties\nThere are 2 expansions that have been "
                                    "initialised successfully.  \nThe current expansion has not been set\n"))
        << report;
    EXPECT_TRUE (report.contains ("#### Allowed expansion types\n- **FileBased**\n")) << report;
    EXPECT_TRUE (
        report.contains ("| Expansion | Type |\n| ==== | === |\n| Alpha | File-Based |\n| Beta | File-Based |\n\n"))
        << report;
    // A bold name marks the current expansion, and none is set yet.
    EXPECT_FALSE (report.contains ("| **")) << report;
    EXPECT_FALSE (report.contains ("Initialisation error")) << report;

    handler.setCurrentExpansion ("Beta");
    // Installed only after Alpha and Beta have been loaded, so the scan below uses the failing
    // class for Gamma, while Beta stays current.
    handler.setCreationFunction ([this] (const juce::File& f)
                                 { return std::make_unique<FailingExpansion> (mc.controller(), f); });
    makePack ("Gamma");
    handler.createAvailableExpansions();

    report = ExpansionHandlerPopup::createReport (handler);
    EXPECT_TRUE (report.contains ("The current expansion is: Beta\n")) << report;
    EXPECT_TRUE (report.contains ("| **Beta** | File-Based |\n")) << report;
    EXPECT_TRUE (report.contains ("##### Initialisation error details\n| Expansion | Error |\n| === | ======== |\n"
                                  "| Gamma | The info file is broken |\n"))
        << report;

    ExpansionHandlerPopup popup (mc.controller());
    popup.initialise();
    EXPECT_EQ (popup.getWidth(), 500);
    EXPECT_EQ (popup.getTopHeight(), 50);
    // The button fills the 50 pixel top strip less a margin of 10 above and below, so it is 30
    // high. With the popup only 40 pixels high the strip shrinks with it, and 40 - 20 leaves 20.
    EXPECT_EQ (popup.getRefreshButton().getBounds(), juce::Rectangle<int> (10, 10, 160, 30));
    popup.setSize (500, 40);
    EXPECT_EQ (popup.getRefreshButton().getBounds(), juce::Rectangle<int> (10, 10, 160, 20));
}

TEST_F (Expansions, APopupOpensInTheRootTileAndClosesAtTheNextExpansionChange)
{
    makePack ("Pack");
    handler.createAvailableExpansions();
    handler.setCurrentExpansion ("Pack");
    // Lets the notifications of the set-up run out first; one arriving late could close a popup
    // that has just been opened.
    settle();

    auto tile = makeBarTile();
    tile->setSize (600, 400);
    auto& bar = barOf (*tile);

    for (const auto* name : { "Edit", "Rebuild" })
    {
        // Calling the handler method directly opens the popup before the next line, whereas
        // triggerClick would only post the click.
        bar.buttonClicked (bar.getButton (name));
        auto* popup = tile->getCurrentPopup();
        ASSERT_NE (popup, nullptr) << name;
        EXPECT_NE (dynamic_cast<ExpansionPopupBase*> (popup->getComponent()), nullptr) << name;
        EXPECT_GT (popup->getComponent()->getHeight(), 0) << name;

        // Clearing and setting the expansion again forces real changes, and leaves Pack current so
        // that the next popup in the loop has something to show.
        handler.setCurrentExpansion (juce::String());
        handler.setCurrentExpansion ("Pack");
        settle();
        // The change notification arrives in one round of messages and the close call it posts may
        // need another, hence the second settle.
        settle();
        EXPECT_EQ (tile->getCurrentPopup(), nullptr) << name;
    }

    // A popup gone before its close call runs is left alone.
    {
        ExpansionHandlerPopup popup (mc.controller());
        // Called directly, with no expansion, on a popup that sits in no tile. The popup is
        // destroyed at the end of this block, and the settle after it runs the close call that was
        // posted.
        popup.expansionPackLoaded (nullptr);
    }
    settle();
}

TEST_F (Expansions, TheBarAndBothPopupsMatchTheirReferenceImages)
{
    const auto pack = makePack ("Strings", " Version=\"2.1.0\" Tags=\"Orchestra\"");
    makePack ("Brass");
    handler.createAvailableExpansions();
    handler.setCurrentExpansion ("Strings");
    settle();

    // The bar is built after the expansion was chosen and is rendered without another settle, so
    // it has to pick up the current expansion while it is being built.
    auto tile = makeBarTile (320);
    test::expectMatchesReference (render (*tile), expansionEditBarReferenceFolder, "expansion-edit-bar", 0.01, 24, 1);

    ExpansionEditPopup edit (mc.controller());
    edit.initialise();
    test::expectMatchesReference (render (edit), expansionEditBarReferenceFolder, "expansion-edit-popup", 0.01, 24, 1);

    ExpansionHandlerPopup report (mc.controller());
    report.initialise();
    test::expectMatchesReference (render (report), expansionEditBarReferenceFolder, "expansion-handler-popup", 0.01, 24,
                                  1);
}

} // namespace
} // namespace vezu
