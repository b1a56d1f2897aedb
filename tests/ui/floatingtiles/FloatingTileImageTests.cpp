// Tiles drawn into images in process and compared with reference images kept in the project
// (support/ReferenceImages.h: VEZU_UPDATE_REFERENCES=1 writes them anew).

#include "support/TestPaths.h"
#include "support/ReferenceImages.h"
#include "ui/floatingtiles/FallbackPanels.h"
#include "ui/floatingtiles/FloatingTabComponent.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
// Checks how tiles look: each test builds a tile tree from JSON, gives it a fixed size, renders it
// and compares the picture with a named reference in this folder. The size decides the layout, so
// changing a width or height changes the picture as much as changing the description does. What
// would vary between runs, such as the placeholder tint, has to be fixed before rendering. Where
// several states belong together they are drawn into one larger image and compared once.
const juce::File floatingTileImageReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("floatingtiles");

// Text that does not parse gives a void description, and so a placeholder tile rather than an
// error; a typo in the JSON shows up only as a wrong picture.
std::unique_ptr<FloatingTile> makeTile (const juce::String& json, int width, int height)
{
    auto t = std::make_unique<FloatingTile> (nullptr, nullptr, juce::JSON::parse (json));
    t->setSize (width, height);
    return t;
}

juce::Image floatingTileImageRender (juce::Component& c)
{
    return vezu::test::renderComponent (c);
}

// The placeholder's tint is random: the pictures fix it.
void fixPlaceholderTints (FloatingTile& root)
{
    // Walks the whole tree below the root, so nested placeholders are fixed too. The alpha stays
    // at the placeholder's usual 0x1a.
    for (auto* p : FloatingTile::collectPanels<EmptyComponent> (&root))
        p->setFillColour (juce::Colour (0x1a40c0ff));
}
} // namespace

// The 260 pixel width is part of the case: the last title has to be too long for it.
TEST (FloatingTileImages, StackedTilesWithTitleBarsFoldedTilesAndASpacer)
{
    auto root = makeTile (R"({"Type": "HorizontalTile", "LayoutData": {"ForceShowTitle": 1}, "Content": [
                               {"Type": "RLottieDevPanel", "Title": "Keyboard"},
                               {"Type": "PresetBrowser", "Title": "Folded Presets", "LayoutData": {"Folded": 1,
                                "ForceShowTitle": 2}},
                               {"Type": "Spacer", "ColourData": {"bgColour": "ff304050"}},
                               {"Type": "RLottieDevPanel", "Title": "A title far too long for its tile to show it whole"}]})",
                          260, 220);
    test::expectMatchesReference (floatingTileImageRender (*root), floatingTileImageReferenceFolder, "stacked-tiles");
}

// The spacer's fill is black with alpha 0x33, 51 of 255, so what lies behind it shows in the
// picture.
TEST (FloatingTileImages, SideBySideTilesWithAFoldedStrip)
{
    auto root = makeTile (R"({"Type": "VerticalTile", "LayoutData": {"ForceShowTitle": 1}, "Content": [
                               {"Type": "RLottieDevPanel", "Title": "Left"},
                               {"Type": "PresetBrowser", "LayoutData": {"Folded": 1}},
                               {"Type": "Spacer", "ColourData": {"bgColour": "0x33000000"}}]})",
                          300, 120);
    test::expectMatchesReference (floatingTileImageRender (*root), floatingTileImageReferenceFolder,
                                  "side-by-side-folded");
}

TEST (FloatingTileImages, ThePlaceholderAndLayoutMode)
{
    // The empty object names no type and therefore becomes the placeholder.
    auto root = makeTile (R"({"Type": "VerticalTile", "LayoutData": {"ForceShowTitle": 1}, "Content": [
                               {}, {"Type": "RLottieDevPanel", "Title": "Edited"}]})",
                          300, 140);
    // Has to come before the first render, as both pictures use the same tree.
    fixPlaceholderTints (*root);
    auto plain = floatingTileImageRender (*root);

    root->setLayoutModeEnabled (true);
    auto editing = floatingTileImageRender (*root);

    // The height is two pictures of 140 with a gap of 10 between them, which is why the second is
    // drawn at 150.
    juce::Image both (juce::Image::ARGB, 300, 290, true);
    juce::Graphics g (both);
    // Gives the cleared image an opaque ground, so that the gap is black and translucent parts
    // blend with a known colour.
    g.fillAll (juce::Colours::black);
    g.drawImageAt (plain, 0, 0);
    g.drawImageAt (editing, 0, 150);
    test::expectMatchesReference (both, floatingTileImageReferenceFolder, "placeholder-and-layout-mode");
}

TEST (FloatingTileImages, TheTitleTextNeedsRoom)
{
    // The three tiles start at 0, 50 and 120; the last ends at 320, and its 10 pixel gap fills the
    // 330.
    juce::Image strip (juce::Image::ARGB, 330, 24, true);
    juce::Graphics g (strip);
    g.fillAll (juce::Colours::black);
    int x = 0;

    for (int width : { 40, 60, 200 })
    {
        // A new tile for each width, so no layout carries over from the one before.
        auto t = makeTile (R"({"Type": "RLottieDevPanel", "Title": "Amplifier", "LayoutData": {"ForceShowTitle": 2}})",
                           width, 24);
        g.drawImageAt (floatingTileImageRender (*t), x, 0);
        x += width + 10;
    }

    test::expectMatchesReference (strip, floatingTileImageReferenceFolder, "title-widths");
}

} // namespace vezu

namespace vezu
{

TEST (FloatingTileImages, TilesInAScriptInterfaceFillWithTheirPanelColour)
{
    // Adds nothing to its two bases; having a ScriptContentHost as parent is what sets these tiles
    // apart from those in the other pictures.
    struct ScriptInterface : public juce::Component, public ScriptContentHost
    {
    };

    ScriptInterface ui;
    ui.setSize (210, 60);

    auto opaque = makeTile (R"({"Type": "RLottieDevPanel", "ColourData": {"bgColour": "ff285078"}})", 100, 60);
    // The same colour as its neighbour at about half alpha, so the two differ only in how a
    // translucent fill is handled.
    auto translucent = makeTile (R"({"Type": "RLottieDevPanel", "ColourData": {"bgColour": "0x80285078"}})", 100, 60);
    // A tile of 100 and a gap of 10 put this one at 110, and it ends at the host's right edge,
    // 210.
    translucent->setTopLeftPosition (110, 0);
    ui.addAndMakeVisible (opaque.get());
    ui.addAndMakeVisible (translucent.get());

    test::expectMatchesReference (floatingTileImageRender (ui), floatingTileImageReferenceFolder,
                                  "script-interface-tiles");
    // Detaches the tiles while both sides still exist; the unique pointers own them, not the host.
    ui.removeAllChildren();
}

TEST (FloatingTileImages, TheTabBarWithASelectedAndAHoveredTab)
{
    auto root = makeTile (R"({"Type": "Tabs", "CurrentTab": 1, "Content": [
                               {"Type": "Spacer", "Title": "Presets"}, {"Type": "RLottieDevPanel", "Title": "Keys"},
                               {"Type": "Spacer", "Title": "A long tab name"}]})",
                          360, 60);
    auto* tabs = dynamic_cast<FloatingTabComponent*> (root->getCurrentFloatingPanel());
    ASSERT_NE (tabs, nullptr);
    // Sets the hover state by hand, as no mouse is involved. Tabs count from 0, so this is the
    // third, "A long tab name", and not the selected one.
    tabs->getTabbedButtonBar().getTabButton (2)->setState (juce::Button::buttonOver);
    test::expectMatchesReference (floatingTileImageRender (*root), floatingTileImageReferenceFolder, "tab-bar", 0.002,
                                  24, 1);
}

} // namespace vezu
