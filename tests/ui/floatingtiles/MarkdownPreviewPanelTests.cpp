// The documentation panel: a fixed text is shown without touching the database, the switches
// give the browser's options, and the stored keys read back.

#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/MarkdownPreviewPanel.h"

#include "control/InterfaceServices.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
struct PanelDocHolder : public MarkdownDatabaseHolder
{
    void registerContentProcessor (MarkdownContentProcessor*) override {}
    void registerItemGenerators() override {}
    juce::File getDatabaseRootDirectory() const override { return {}; }
    juce::File getCachedDocFolder() const override { return juce::File ("/nonexistent/vezu-docs"); }
    bool shouldUseCachedData() const override { return true; }
};

// Counts the rebuild notices sent by the holder it is added to; the test wants the count to stay
// at 0.
struct PanelRebuildCounter : public MarkdownDatabaseHolder::DatabaseListener
{
    void databaseWasRebuilt() override { ++rebuilds; }
    int rebuilds = 0;
};
} // namespace

TEST (MarkdownPreviewPanel, CustomContentIsShownWithoutARebuild)
{
    auto holder = std::make_shared<PanelDocHolder>();
    PanelRebuildCounter counter;
    holder->addDatabaseListener (&counter);
    test::RootChainHost mc;
    // The lambda hands out the same shared holder that the counter listens to, and it is set
    // before the tile and panel are made. With another holder, a rebuild would go uncounted.
    mc.setProjectDocHolderFactory ([holder] (MainController*) { return holder; });

    FloatingTile tile (mc.controller(), nullptr);
    MarkdownPreviewPanel panel (&tile);
    panel.setSize (600, 400);
    panel.fromDynamicObject (juce::JSON::parse (R"({"CustomContent": "# Hello\n\nA fixed text.", "ShowToc": false})"));

    auto* preview = panel.getPreview();
    ASSERT_NE (preview, nullptr);
    // The condition is never true, so this is a plain wait of 200 ms on the message loop. It gives
    // a rebuild started by the load time to report itself; without it, a count of 0 would prove
    // little.
    test::pumpUntil ([] { return false; }, 200);

    EXPECT_EQ (preview->renderer.getCurrentText(), "# Hello\n\nA fixed text.");
    EXPECT_EQ (counter.rebuilds, 0);
    EXPECT_EQ (currentMarkdownPreviewOf (*mc.controller()), preview);
    EXPECT_EQ (preview->viewOptions, MarkdownPreview::ShowEditButtons | MarkdownPreview::ShowTopbar |
                                         MarkdownPreview::ShowSearchField | MarkdownPreview::ShowNavigation);

    // A second load keeps the browser it made.
    panel.fromDynamicObject (juce::JSON::parse (R"({"CustomContent": "Other"})"));
    EXPECT_EQ (panel.getPreview(), preview);

    // The controller holds the browser weakly.
    {
        // The inner scope ends the second panel's life early. While it lives, its browser replaces
        // the first panel's as the controller's current one.
        MarkdownPreviewPanel second (&tile);
        second.fromDynamicObject (juce::JSON::parse (R"({"CustomContent": "Second"})"));
        EXPECT_EQ (currentMarkdownPreviewOf (*mc.controller()), second.getPreview());
    }
    // The first panel still has its browser here, yet the result is null: the controller does not
    // fall back to an earlier one.
    EXPECT_EQ (currentMarkdownPreviewOf (*mc.controller()), nullptr);
}

TEST (MarkdownPreviewPanel, SwitchesGiveTheOptionsAndKeysReadBack)
{
    struct Case
    {
        const char* json;
        int options;
    };

    // The expected values differ by whole switches. With all three off 0x08 remains; the table of
    // contents adds 0x40 (0x48), the search 0x84 (0x8c) and the back button 0x02, so an empty
    // object, where all default to on, gives 0x08 + 0x40 + 0x84 + 0x02 = 0xce.
    const Case cases[] = {
        { R"({"ShowSearch": false, "ShowBack": false, "ShowToc": false})", 0x08 },
        { R"({"ShowSearch": false, "ShowBack": false})", 0x48 },
        { R"({"ShowBack": false, "ShowToc": false})", 0x8c },
        { "{}", 0xce },
    };

    for (const auto& c : cases)
    {
        // No parent tile is given: reading the keys and working out the options has to do without
        // one.
        MarkdownPreviewPanel panel (nullptr);
        panel.fromDynamicObject (juce::JSON::parse (c.json));
        EXPECT_EQ (panel.getViewOptions(), c.options) << c.json;
    }

    MarkdownPreviewPanel panel (nullptr);
    panel.fromDynamicObject (juce::JSON::parse (
        R"({"ShowToc": false, "FixTocWidth": 200, "StartURL": "/manual", "CustomContent": "Text"})"));
    const auto saved = panel.toDynamicObject();
    EXPECT_EQ ((bool) saved["ShowToc"], false);
    EXPECT_EQ ((int) saved["FixTocWidth"], 200);
    EXPECT_EQ (saved["StartURL"].toString(), "/manual");
    EXPECT_EQ (saved["CustomContent"].toString(), "Text");
    // Valid property indexes run from 0 to 14, with "CustomContent" last. Index 15 is one past the
    // end and gives an empty id instead of failing.
    EXPECT_EQ (panel.getNumDefaultableProperties(), 15);
    EXPECT_EQ (panel.getDefaultablePropertyId (14).toString(), "CustomContent");
    EXPECT_EQ (panel.getDefaultablePropertyId (15).toString(), "");
}

} // namespace vezu
