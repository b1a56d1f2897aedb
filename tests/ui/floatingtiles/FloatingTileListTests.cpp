// A list of tiles in one container: lookups by index, the tiles' identifiers, and new tiles
// added beside the first one.

#include "runtime/text/JSONReader.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTileContainer.h"
#include "ui/floatingtiles/FloatingTileList.h"

#include <gtest/gtest.h>

namespace
{

using namespace vezu;

juce::var parsed (const juce::String& json)
{
    juce::var v;
    EXPECT_TRUE (JSONReader::parse (json, v).wasOk()) << json;
    return v;
}

TEST (FloatingTileList, FindsTilesAndAddsNewOnesBesideTheFirst)
{
    FloatingTile root (
        nullptr, nullptr,
        parsed (R"({"Type": "HorizontalTile", "Content": [{"Type": "Spacer", "LayoutData": {"ID": "first"}}]})"));
    root.setSize (400, 300);
    auto* container = dynamic_cast<FloatingTileContainer*> (root.getCurrentFloatingPanel());
    ASSERT_NE (container, nullptr);
    ASSERT_EQ (container->getNumComponents(), 1);

    FloatingTileList list;
    EXPECT_EQ (list.addTile (parsed (R"({"Type": "Spacer"})")), -1) << "no first tile: no container";

    list.add (container->getComponent (0));

    // A text and an object describe the content alike.
    EXPECT_EQ (list.addTile (R"({"Type": "Spacer", "LayoutData": {"ID": "second"}})"), 1);
    EXPECT_EQ (list.addTile (parsed (R"({"Type": "Spacer"})")), 2);
    EXPECT_EQ (container->getNumComponents(), 3);
    EXPECT_EQ (list.getTile (2), container->getComponent (2));

    struct Case
    {
        int index;
        const char* identifier;
        bool exists;
    };

    for (const auto& c : { Case{ 0, "first", true }, Case{ 1, "second", true }, Case{ 2, "anonymous", true },
                           Case{ 3, "anonymous", false }, Case{ -1, "anonymous", false } })
    {
        EXPECT_EQ (list.getTile (c.index) != nullptr, c.exists) << c.index;
        EXPECT_EQ (list.getContent (c.index) != nullptr, c.exists) << c.index;
        EXPECT_EQ (FloatingTileList::getTileIdentifier (list.getTile (c.index)).toString(), c.identifier) << c.index;
    }

    // A tile its container deletes leaves an empty place.
    container->removeFloatingTile (container->getComponent (1));
    EXPECT_EQ (list.getTile (1), nullptr);
    EXPECT_EQ (list.size(), 3);
}

} // namespace
