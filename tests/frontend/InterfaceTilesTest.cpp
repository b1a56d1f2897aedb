// The floating tiles of the product's interface: the seven panels with their data, none over a
// control the user needs to reach.

#include "FrontendTestSupport.h"

#include "processors/core/ProcessorIterator.h"
#include "scripting/content/ScriptFloatingTile.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

namespace
{

using namespace vezu;
using Tile = ScriptingApi::Content::ScriptFloatingTile;

ScriptingApi::Content* interfaceContent (FrontendProcessor& p)
{
    ProcessorIterator<JavascriptMidiProcessor> it (&p.getRootChain());

    while (auto* s = it.getNextProcessor())
        if (s->isFrontInterface())
            return s->getScriptingContent();

    return nullptr;
}

} // namespace

TEST (InterfaceTiles, TheSevenTilesCarryTheirPanelDataAndCoverNoControl)
{
    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    ASSERT_NE (p, nullptr);
    auto* content = interfaceContent (*p);
    ASSERT_NE (content, nullptr);

    juce::StringArray found;
    juce::Array<juce::Rectangle<int>> controls;
    juce::Array<std::pair<juce::String, juce::Rectangle<int>>> tiles;

    for (int i = 0; i < content->getNumComponents(); ++i)
    {
        auto* c = content->getComponent (i);
        const auto type = c->getObjectName().toString();

        if (auto* tile = dynamic_cast<Tile*> (c))
        {
            const auto& d = tile->getTileDescription();
            auto line = d["Type"].toString();

            if (d.hasProperty ("ProcessorId"))
                line << " " << d["ProcessorId"].toString() << " " << (int) d["Index"];

            found.add (line);
            tiles.add ({ c->getName().toString(), c->getPosition() });

            // Colours go to the colour data under the panel's names, and no layout is set.
            EXPECT_TRUE (d["ColourData"].hasProperty ("itemColour1")) << line;
            EXPECT_FALSE (d["ColourData"].hasProperty ("itemColour")) << line;
            EXPECT_FALSE (d.hasProperty ("LayoutData")) << line;

            if (d["Type"].toString() == "FilterDisplay")
            {
                EXPECT_FALSE ((bool) d["FollowWorkspace"]) << line;
            }
        }
        else if (type == "ScriptSlider" || type == "ScriptButton" || type == "ScriptComboBox")
            controls.add (c->getPosition());
    }

    found.sort (false);
    EXPECT_EQ (found.joinIntoString (" | "),
               "AboutPagePanel | CustomSettings | FilterDisplay Parametriq EQ1 -1 | FilterDisplay UltraEqs 0 | "
               "FilterDisplay UltraEqs 1 | FilterDisplay UltraEqs 2 | PresetBrowser");

    for (const auto& [name, bounds] : tiles)
    {
        EXPECT_TRUE (juce::Rectangle<int> (1000, 600).contains (bounds)) << name;

        for (const auto& control : controls)
            EXPECT_FALSE (bounds.intersects (control)) << name << " covers a control at " << control.toString();
    }

    auto* aboutTile = dynamic_cast<Tile*> (content->getComponentWithName ("AboutBadge"));
    ASSERT_NE (aboutTile, nullptr);
    EXPECT_EQ (aboutTile->getPosition().getWidth(), 80);
    EXPECT_EQ (aboutTile->getPosition().getHeight(), 30);

    const auto& about = aboutTile->getTileDescription();
    EXPECT_TRUE ((bool) about["ShowVersion"] && (bool) about["UseCustomImage"]);
    EXPECT_FALSE ((bool) about["ShowProductName"] || (bool) about["BuildDate"]);

    auto* zoomTile = dynamic_cast<Tile*> (content->getComponentWithName ("ZoomSettings"));
    ASSERT_NE (zoomTile, nullptr);
    const auto& zoom = zoomTile->getTileDescription();
    EXPECT_TRUE ((bool) zoom["ScaleFactor"]);
    EXPECT_EQ (juce::JSON::toString (zoom["ScaleFactorList"], true), "[0.5, 0.75, 1.0, 1.25]");
}
