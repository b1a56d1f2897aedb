#include "support/ControllerFixtures.h"

#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/SampleMapBrowser.h"

#include <gtest/gtest.h>

namespace vezu::test
{

TEST (SampleMapBrowser, WritesOnlyItsOwnPropertiesThatDifferAndLaysOutItsColumnsSideBySide)
{
    RootChainController mc;
    FloatingTile tile (&mc, nullptr, juce::JSON::parse (R"({"Type": "SampleMapBrowser"})"));
    auto* browser = dynamic_cast<SampleMapBrowser*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (browser, nullptr);

    EXPECT_EQ (browser->getDefaultPropertyCount(), 9);
    EXPECT_EQ (browser->getDefaultPropertyIdAt (7).toString(), "SamplerId");
    EXPECT_EQ (browser->getDefaultPropertyIdAt (8).toString(), "SampleList");
    EXPECT_TRUE (browser->getDefaultPropertyValue (9).isVoid());
    EXPECT_EQ (browser->getScriptProcessor(), nullptr) << "not inside a script interface";

    const auto written = browser->toDynamicObject();
    EXPECT_EQ (written["Type"].toString(), "SampleMapBrowser");
    EXPECT_FALSE (written.hasProperty ("SamplerId"));
    EXPECT_FALSE (written.hasProperty ("SampleList"));

    using C = FloatingTileContent::ColourHolder;
    EXPECT_EQ (browser->getColourHolder().getColour (C::bgColour).getARGB(), 0xf7000000u);
    EXPECT_EQ (browser->getColourHolder().getColour (C::itemColour1).getARGB(), 0xff90ffb1u);

    browser->setSize (300, 100);
    auto* a = new juce::Component();
    auto* b = new juce::Component();
    browser->addColumn (a);
    browser->addColumn (b);
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (3, 3, 144, 94));
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (153, 3, 144, 94));

    browser->setSize (4, 4);
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (5, 3, 0, 0));
}

} // namespace vezu::test
