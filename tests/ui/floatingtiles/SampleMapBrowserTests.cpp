/*
 * Checks the sample map browser as a panel built from JSON inside a tile, without any real sampler
 * content. The first test covers the properties it adds, its default colours and the arithmetic of
 * its column layout. The second follows a nested list from the description into columns, where
 * selecting a row in one column fills the next, and back into the written form. It then loads
 * further lists into the same browser, so each load has to replace the columns of the one before.
 */
#include "support/ModuleHostFixtures.h"

#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/SampleMapBrowser.h"

#include <gtest/gtest.h>

namespace vezu::test
{

TEST (SampleMapBrowser, WritesOnlyItsOwnPropertiesThatDifferAndLaysOutItsColumnsSideBySide)
{
    RootChainHost mc;
    FloatingTile tile (mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "SampleMapBrowser"})"));
    auto* browser = dynamic_cast<SampleMapBrowser*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (browser, nullptr);

    // The browser's own properties sit at 7 and 8, after the inherited ones, so 9 is the first
    // index past the end and gives a void default.
    EXPECT_EQ (browser->getNumDefaultableProperties(), 9);
    EXPECT_EQ (browser->getDefaultablePropertyId (7).toString(), "SamplerId");
    EXPECT_EQ (browser->getDefaultablePropertyId (8).toString(), "SampleList");
    EXPECT_TRUE (browser->getDefaultProperty (9).isVoid());
    EXPECT_EQ (browser->getScriptProcessor(), nullptr) << "not inside a script interface";

    const auto written = browser->toDynamicObject();
    EXPECT_EQ (written["Type"].toString(), "SampleMapBrowser");
    // Neither property was in the description, so both still equal their defaults and are left out
    // of the written object.
    EXPECT_FALSE (written.hasProperty ("SamplerId"));
    EXPECT_FALSE (written.hasProperty ("SampleList"));

    using C = FloatingTileContent::ColourHolder;
    EXPECT_EQ (browser->getColourHolder().getColour (C::bgColour).getARGB(), 0xf7000000u);
    EXPECT_EQ (browser->getColourHolder().getColour (C::itemColour1).getARGB(), 0xff90ffb1u);

    // Two columns share 300 px, 150 each, and every side is inset by 3: 150 - 6 = 144 wide, 100 -
    // 6 = 94 high, the second starting at 150 + 3 = 153.
    browser->setSize (300, 100);
    auto* a = new juce::Component();
    auto* b = new juce::Component();
    browser->addColumn (a);
    browser->addColumn (b);
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (3, 3, 144, 94));
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (153, 3, 144, 94));

    // Each column's share is now 2 px, less than its insets. The second still starts at 2 + 3 = 5,
    // and its size stops at 0 instead of turning negative.
    browser->setSize (4, 4);
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (5, 3, 0, 0));
}

// A restored browser reads its list back: one column per level, each showing what lies below the
// entry chosen in the column before it.
TEST (SampleMapBrowser, ColumnsFollowTheRestoredListAndTheChoice)
{
    RootChainHost mc;
    FloatingTile tile (mc.controller(), nullptr,
                       juce::JSON::parse (R"({"Type": "SampleMapBrowser", "SamplerId": "Sampler",
        "SampleList": [{"Name": "Pianos", "ID": "pianos", "Children": ["Grand", {"Name": "Upright", "ID": "up"}]},
                       "Strings", null]})"));
    auto* browser = dynamic_cast<SampleMapBrowser*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (browser, nullptr);
    browser->setSize (300, 200);

    // The depth of the list sets the number of columns: top entries and one level of children make
    // two. The null entry gets no row, yet it is still counted in the written list, which has
    // three elements.
    ASSERT_EQ (browser->getNumColumns(), 2);
    auto* first = browser->getColumn (0);
    auto* second = browser->getColumn (1);
    EXPECT_EQ (first->getNumRows(), 2);
    EXPECT_EQ (second->getNumRows(), 0);

    first->getList().selectRow (0);
    ASSERT_EQ (second->getNumRows(), 2);
    EXPECT_EQ (second->getRoot().getChild (0)["Name"].toString(), "Grand");
    // A plain text entry serves as both name and ID, whereas "Upright" brings an ID of its own.
    EXPECT_EQ (second->getRoot().getChild (0)["ID"].toString(), "Grand");
    EXPECT_EQ (second->getRoot().getChild (1)["ID"].toString(), "up");

    // "Strings" has no children, so the second column must empty and not keep the rows of
    // "Pianos".
    first->getList().selectRow (1);
    EXPECT_EQ (second->getNumRows(), 0);

    const auto written = browser->toDynamicObject();
    EXPECT_EQ (written["SamplerId"].toString(), "Sampler");
    EXPECT_EQ (written["SampleList"].size(), 3);

    // Texts alone make one column; nothing makes none.
    const struct
    {
        // An empty object still counts as an entry and makes a column, while a value that isn't an
        // array makes none. The counts alternate between 1 and 0, so columns left over from the
        // previous case would show.
        const char* list;
        int columns;
    } cases[] = { { R"(["a", "b"])", 1 }, { "[]", 0 }, { "[{}]", 1 }, { "{\"not\": \"a list\"}", 0 } };

    for (const auto& c : cases)
    {
        auto object = juce::JSON::parse (R"({"Type": "SampleMapBrowser"})");
        object.getDynamicObject()->setProperty ("SampleList", juce::JSON::parse (c.list));
        browser->fromDynamicObject (object);
        EXPECT_EQ (browser->getNumColumns(), c.columns) << c.list;
    }
}

} // namespace vezu::test
