// Tiles built from descriptions: layout data, title-bar and button rules, folding, sizes,
// the resizable layout, keys, swapping and closing.

#include "runtime/gui/TopLevelWindowWithKeyMappings.h"
#include "ui/floatingtiles/FallbackPanels.h"
#include "ui/floatingtiles/FloatingTabComponent.h"
#include "ui/floatingtiles/FloatingTilePopup.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
// A failed parse leaves a void value. EXPECT records it with the offending text and lets the
// function go on to return, since gtest's ASSERT macros cannot be used in a function that returns
// a value.
juce::var floatingTileParse (const juce::String& json)
{
    const auto v = juce::JSON::parse (json);
    EXPECT_FALSE (v.isVoid()) << json;
    return v;
}

// The size is set after construction, so the checks on bounds see tiles laid out in a known area.
// The caller owns the tree: references obtained through containerOf() and child() must not outlive
// the returned pointer.
std::unique_ptr<FloatingTile> makeRoot (const juce::String& json, int width, int height)
{
    auto root = std::make_unique<FloatingTile> (nullptr, nullptr, floatingTileParse (json));
    root->setSize (width, height);
    return root;
}

// The tile's current panel has to be a container, as for "HorizontalTile", "VerticalTile" or
// "Tabs". The reference names that panel and not the tile, so it must be fetched again once the
// tile's content has been replaced.
FloatingTileContainer& containerOf (FloatingTile& t)
{
    auto* c = dynamic_cast<FloatingTileContainer*> (t.getCurrentFloatingPanel());
    EXPECT_NE (c, nullptr);
    return *c;
}

// The index counts the tiles inside the panel of t, so nested tiles are reached step by step:
// child (child (*root, 2), 0) is the first tile inside the third one.
FloatingTile& child (FloatingTile& t, int index)
{
    auto* c = containerOf (t).getComponent (index);
    EXPECT_NE (c, nullptr);
    return *c;
}

// A root of the container type holding the tile under test and a plain second tile.
juce::String twoTiles (const char* container, const char* panel, const char* layout, bool dynamic = true)
{
    // The layout text is pasted in unquoted and must itself be a JSON object, "{}" for none.
    // ForceShowTitle 1 hides the root's own title bar, so the container gets the whole root area.
    // The tile under test is child 0; the spacer keeps it from being the sole tile, for which
    // folding acts on the holder instead.
    return juce::String (R"({"Type": ")") + container + R"(", "Dynamic": )" + (dynamic ? "true" : "false") +
           R"(, "LayoutData": {"ForceShowTitle": 1}, "Content": [{"Type": ")" + panel + R"(", "LayoutData": )" +
           layout + R"(}, {"Type": "Spacer"}]})";
}
} // namespace

TEST (FloatingTileLayoutData, StartsWithAllNineDefaultsAndSharesTheDescriptionsObject)
{
    // The defaults are compared as a single line of text, so the order of the properties and the
    // way the numbers are written count too. A property added, renamed or moved in the layout data
    // fails here.
    FloatingTile fresh (nullptr, nullptr);
    EXPECT_EQ (juce::JSON::toString (fresh.getLayoutData().toDynamicObject(), true),
               R"({"ID": "anonymous", "Size": -0.5, "Folded": 0, "Visible": true, "ForceFoldButton": 0, )"
               R"("ForceShowTitle": 0, "MinSize": -1, "FocusKeyPress": "", "FoldKeyPress": ""})");

    // A juce::var that holds an object shares it by reference count. The tile and this variable
    // can therefore look at the same "LayoutData" object, which is what the check after folding
    // relies on.
    const auto description =
        floatingTileParse (R"({"Type": "RLottieDevPanel", "LayoutData": {"ID": "", "Size": 120}})");
    FloatingTile tile (nullptr, nullptr, description);
    auto& layout = tile.getLayoutData();

    // An empty ID in the description reads back as the default name and not as an empty text.
    EXPECT_EQ (layout.getID(), "anonymous");
    // The sign of the size selects its unit: 120 is a size in pixels and so absolute, while the
    // default -0.5 is a share of one half.
    EXPECT_TRUE (layout.isAbsolute());
    EXPECT_TRUE (layout.isVisible());
    EXPECT_EQ (layout.getMinSize(), -1);

    // Folding writes into the description's own "LayoutData" object.
    tile.setFolded (true);
    // Read through the description and not through the tile: a tile working on a copy would leave
    // no value of 1 here.
    EXPECT_EQ ((int) description["LayoutData"]["Folded"], 1);

    // Without "LayoutData" the tile gets a new object: defaults, and writes land there.
    const auto bare = floatingTileParse (R"({"Type": "RLottieDevPanel"})");
    FloatingTile other (nullptr, nullptr, bare);
    EXPECT_EQ (other.getLayoutData().getCurrentSize(), -0.5);
    other.setFolded (true);
    EXPECT_TRUE (other.isFolded());
    // The fold was stored, as isFolded() shows, but in the tile's own object; the caller's
    // description has not gained a property.
    EXPECT_FALSE (bare.hasProperty ("LayoutData"));

    // After the reset the fold is gone and the object again holds its full set of nine properties,
    // so a reset refills the defaults and does not merely clear what was there.
    other.resetLayout();
    EXPECT_FALSE (other.isFolded());
    EXPECT_EQ (other.getLayoutData().toDynamicObject().getDynamicObject()->getProperties().size(), 9);
}

TEST (FloatingTile, NewContentThatIsAContainerCannotBeFoldedAndKeepsItsSize)
{
    // Folded has three states: -1 for a tile that cannot fold, 0 for unfolded and 1 for folded.
    // The spacer is the counter-example that stays at 0 when it is set as new content.
    const struct
    {
        const char* panel;
        int folded;
    } cases[] = {
        { "HorizontalTile", -1 },
        { "VerticalTile", -1 },
        { "Tabs", -1 },
        { "Spacer", 0 },
    };

    for (const auto& c : cases)
    {
        // Each case starts from a fresh spacer with 120 pixels, because the toggle at the end of
        // the loop changes the layout data.
        FloatingTile tile (nullptr, nullptr, floatingTileParse (R"({"Type": "Spacer", "LayoutData": {"Size": 120}})"));
        tile.setSize (300, 200);
        tile.setNewContent (c.panel);

        // The new content replaces the panel but must not put the size back to the default of
        // -0.5.
        EXPECT_EQ (tile.getLayoutData().getCurrentSize(), 120.0) << c.panel;
        EXPECT_EQ ((int) tile.getLayoutData().get (FloatingTile::LayoutData::Folded), c.folded) << c.panel;
        EXPECT_EQ (tile.canBeFolded(), c.folded == 0) << c.panel;
        // toggleFold() returns the tile it acted on, so getting this tile back means it really
        // folded. The call comes last, since it would turn the stored 0 checked above into 1.
        EXPECT_EQ (tile.toggleFold() == &tile, c.folded == 0) << c.panel;
    }
}

TEST (FloatingTile, TitleBarAndButtonsFollowTheirRules)
{
    // The cases below are filled in by position: two settings, dynamic and layoutMode, come first,
    // then the five expected answers. All seven are bool, so a field moved or inserted here would
    // still compile and silently shift the meaning of every row.
    struct Case
    {
        const char* what;
        const char* container;
        const char* panel;
        const char* layout;
        bool dynamic, layoutMode;
        bool title, fold, close, move, resize;
    };

    // A spacer answers no to a title bar, the keyboard stand-in yes.
    const Case cases[] = {
        { "stacked, no-title panel", "HorizontalTile", "Spacer", "{}", true, false, false, false, true, false, false },
        { "stacked, no-title panel, folded", "HorizontalTile", "Spacer", R"({"Folded": 1})", true, false, true, true,
          true, false, false },
        { "stacked, no-title panel, title forced", "HorizontalTile", "Spacer", R"({"ForceShowTitle": 2})", true, false,
          true, true, true, false, false },
        { "stacked, title hidden", "HorizontalTile", "RLottieDevPanel", R"({"ForceShowTitle": 1})", true, false, false,
          false, true, false, false },
        { "stacked panel with title", "HorizontalTile", "RLottieDevPanel", "{}", true, false, true, true, true, false,
          false },
        { "stacked, cannot fold", "HorizontalTile", "RLottieDevPanel", R"({"Folded": -1})", true, false, true, false,
          true, false, false },
        { "stacked, cannot fold, forced fold button", "HorizontalTile", "RLottieDevPanel",
          R"({"Folded": -1, "ForceFoldButton": 1})", true, false, false, true, true, false, false },
        { "side by side", "VerticalTile", "RLottieDevPanel", "{}", true, false, true, true, true, false, false },
        { "side by side, folded", "VerticalTile", "RLottieDevPanel", R"({"Folded": 1})", true, false, false, true,
          false, false, false },
        { "tab", "Tabs", "RLottieDevPanel", "{}", true, false, false, false, false, false, false },
        { "fixed container", "HorizontalTile", "RLottieDevPanel", "{}", false, false, true, true, false, false, false },
        { "stacked, layout mode", "HorizontalTile", "RLottieDevPanel", "{}", true, true, true, true, true, true, true },
        { "side by side, folded, layout mode", "VerticalTile", "RLottieDevPanel", R"({"Folded": 1})", true, true, false,
          true, false, false, false },
        { "tab, layout mode", "Tabs", "RLottieDevPanel", "{}", true, true, true, false, false, false, false },
    };

    for (const auto& c : cases)
    {
        // The mode is set on the root while the answers are read from its first tile, so these
        // cases also depend on the mode reaching the children.
        auto root = makeRoot (twoTiles (c.container, c.panel, c.layout, c.dynamic), 400, 300);
        root->setLayoutModeEnabled (c.layoutMode);
        auto& t = child (*root, 0);

        EXPECT_EQ (t.showsTitleBar(), c.title) << c.what;
        EXPECT_EQ (t.showsFoldButton(), c.fold) << c.what;
        EXPECT_EQ (t.showsCloseButton(), c.close) << c.what;
        EXPECT_EQ (t.showsMoveButton(), c.move) << c.what;
        EXPECT_EQ (t.showsResizeButton(), c.resize) << c.what;

        // The content area follows from the two states: empty when folded, even if a title bar is
        // shown; otherwise the tile less an 18 pixel title bar; otherwise the whole tile. A titled
        // tile 148 pixels high leaves its content 130, starting at y = 18.
        EXPECT_EQ (t.getContentBounds(), t.isFolded() ? juce::Rectangle<int>()
                                         : c.title    ? juce::Rectangle<int> (0, 18, t.getWidth(), t.getHeight() - 18)
                                                      : t.getLocalBounds())
            << c.what;
    }
}

TEST (FloatingTile, ARootShowsNoCloseMoveOrResizeButtonAndATitleOnlyForADynamicContainer)
{
    // None of the three descriptions has layout data, so the answers come from the rules alone: a
    // root with a plain panel, one with a fixed container and one with a dynamic container.
    for (const char* json : { R"({"Type": "RLottieDevPanel"})", R"({"Type": "HorizontalTile", "Dynamic": false})",
                              R"({"Type": "HorizontalTile"})" })
    {
        for (bool layoutMode : { false, true })
        {
            auto root = makeRoot (json, 300, 200);
            root->setLayoutModeEnabled (layoutMode);
            // The raw text serves as the case's label. It has to match the last entry of the list
            // above character for character, or that entry would be judged as not dynamic.
            const bool dynamicContainer = juce::String (json) == R"({"Type": "HorizontalTile"})";

            EXPECT_FALSE (root->showsCloseButton()) << json;
            EXPECT_FALSE (root->showsResizeButton()) << json;
            EXPECT_EQ (root->showsMoveButton(), dynamicContainer && layoutMode) << json;
            EXPECT_EQ (root->showsTitleBar(), dynamicContainer) << json;
        }
    }

    // ForceShowTitle 2 overrides the rule just checked, under which a root with a plain panel has
    // no title bar.
    auto forced = makeRoot (R"({"Type": "RLottieDevPanel", "LayoutData": {"ForceShowTitle": 2}})", 300, 200);
    EXPECT_TRUE (forced->showsTitleBar());
}

TEST (FloatingTile, RightButtonsThatDoNotFitAreHiddenAndTheTitleNeedsRoom)
{
    // Stacked tiles take the full width of the root, so the tile under test is 50 pixels wide and
    // too narrow for its fold button and three buttons on the right.
    auto root = makeRoot (twoTiles ("HorizontalTile", "RLottieDevPanel", "{}"), 50, 200);
    root->setLayoutModeEnabled (true);
    auto& t = child (*root, 0);

    // The shows...() methods answer by rule and know nothing of the room. Both must say yes first,
    // so that a hidden button below can be put down to the width.
    ASSERT_TRUE (t.showsCloseButton() && t.showsMoveButton());
    // The right buttons are placed from the right edge inwards in steps of 18: close at 50 - 18 =
    // 32, move at 32 - 18 = 14. The move button still gets its position but is hidden, as 14 lies
    // left of 16, where the title begins beside a fold button.
    EXPECT_EQ (t.getCloseButton()->getX(), 32);
    EXPECT_TRUE (t.getCloseButton()->isVisible());
    EXPECT_EQ (t.getMoveButton()->getX(), 14);
    EXPECT_FALSE (t.getMoveButton()->isVisible());
    EXPECT_FALSE (t.getResizeButton()->isVisible());

    // Fold button on the left, three buttons on the right: 16 ... 346 on a 400 pixel tile.
    root->setSize (400, 200);
    EXPECT_EQ (t.getTitleLeft(), 16);
    EXPECT_EQ (t.getTitleRight(), 400 - 3 * 18);
    // The fold button's bounds cover the full width of the tile and reach 2 pixels below the 18
    // pixel title bar. They overlap the places of the three right buttons.
    EXPECT_EQ (t.getFoldButton()->getBounds(), juce::Rectangle<int> (0, 0, 400, 20));
}

TEST (FloatingTile, FoldingFollowsItsRules)
{
    // The only visible tile of a container folds the tile that holds the container.
    {
        // The vertical container holds a single tile. Folding just that one would leave its
        // container with nothing to show, so the fold goes to the tile around it.
        auto root = makeRoot (R"({"Type": "HorizontalTile", "Content": [
                                   {"Type": "VerticalTile", "Content": [{"Type": "RLottieDevPanel"}]},
                                   {"Type": "RLottieDevPanel"}]})",
                              300, 300);
        auto& holder = child (*root, 0);
        auto& only = child (holder, 0);

        // The return value names the tile whose state changed, here the holder and not the tile
        // that was asked.
        EXPECT_EQ (only.toggleFold(), &holder);
        EXPECT_TRUE (holder.isFolded());
        EXPECT_FALSE (only.isFolded());
    }

    // Folding the last unfolded tile of relative size unfolds the first other folded one...
    {
        auto root = makeRoot (R"({"Type": "HorizontalTile", "Content": [
                                   {"Type": "RLottieDevPanel", "LayoutData": {"Folded": 1}},
                                   {"Type": "RLottieDevPanel"}]})",
                              300, 300);
        auto& first = child (*root, 0);
        auto& second = child (*root, 1);

        // Two tiles change in this call, and the result is the one that was unfolded in exchange.
        // A caller must not take the returned tile to be the one now folded.
        EXPECT_EQ (second.toggleFold(), &first);
        EXPECT_TRUE (second.isFolded());
        EXPECT_FALSE (first.isFolded());
    }

    // ... unless the folded tile has a size in pixels.
    {
        auto root = makeRoot (R"({"Type": "HorizontalTile", "Content": [
                                   {"Type": "RLottieDevPanel", "LayoutData": {"Folded": 1}},
                                   {"Type": "RLottieDevPanel", "LayoutData": {"Size": 100}}]})",
                              300, 300);
        auto& second = child (*root, 1);

        // With 100 pixels the second tile is not of relative size, so no other tile is opened for
        // it and the container may end up with all its tiles folded.
        EXPECT_EQ (second.toggleFold(), &second);
        EXPECT_TRUE (child (*root, 0).isFolded());
    }

    // A tile that cannot fold, and a root that only switches itself.
    {
        FloatingTile fixed (nullptr, nullptr,
                            floatingTileParse (R"({"Type": "RLottieDevPanel", "LayoutData": {"Folded": -1}})"));
        // Null means that nothing was folded. The stored -1 must also not read as folded, so
        // isFolded() cannot be a plain test for a value other than zero.
        EXPECT_EQ (fixed.toggleFold(), nullptr);
        EXPECT_FALSE (fixed.isFolded());

        FloatingTile root (nullptr, nullptr, floatingTileParse (R"({"Type": "RLottieDevPanel"})"));
        EXPECT_EQ (root.toggleFold(), &root);
        EXPECT_TRUE (root.isFolded());
        // A folded root gives its content no area and hides it as well, so a component that
        // ignores its bounds is not left visible.
        EXPECT_EQ (root.getContentBounds(), juce::Rectangle<int>());
        EXPECT_FALSE (root.getContentComponent()->isVisible());
    }
}

TEST (FloatingTile, AbsoluteSizeTogglesBetweenPixelsAndAShareOfTheContainer)
{
    auto root = makeRoot (twoTiles ("VerticalTile", "RLottieDevPanel", "{}"), 400, 100);
    auto& t = child (*root, 0);
    // The share is worked out against this width, so the expected -0.5 holds just as long as the
    // container spans the full 400 pixels.
    ASSERT_EQ (containerOf (*root).getContainerBounds().getWidth(), 400);

    // The width is set by hand because the toggle reads the current one. The layout itself would
    // have given (400 - 4) / 2 = 198 pixels, as the resizer takes 4.
    t.setSize (200, 100);
    t.toggleAbsoluteSize();
    EXPECT_EQ (t.getLayoutData().getCurrentSize(), 200.0);
    EXPECT_EQ (t.getWidth(), 200); // laid out with its size in pixels

    t.toggleAbsoluteSize();
    // The way back divides by the whole container: 200 / 400 = 0.5, stored with a minus sign as a
    // share. Leaving out the 4 pixel resizer would give 200 / 396 instead.
    EXPECT_EQ (t.getLayoutData().getCurrentSize(), -0.5);

    // Only tiles in resizable containers have a size to toggle.
    FloatingTile single (nullptr, nullptr, floatingTileParse (R"({"Type": "RLottieDevPanel"})"));
    single.toggleAbsoluteSize();
    EXPECT_EQ (single.getLayoutData().getCurrentSize(), -0.5);
}

TEST (ResizableContainer, LaysItsTilesOutByTheirSizes)
{
    struct Case
    {
        const char* what;
        const char* firstLayout;
        const char* secondLayout;
        int firstY, firstHeight, resizerY, secondY, secondHeight;
    };

    // The root is 204 pixels high and the resizer takes 4, which leaves 200 for the shares: -0.25
    // gives 50 and -0.75 gives 150. A size of 10 pixels is drawn 16 high, but the resizer still
    // sits at 10 and the second tile starts at 14 with 204 - 14 = 190. A folded tile takes 16 and
    // leaves 204 - 16 - 4 = 184.
    const Case cases[] = {
        { "two halves", "{}", "{}", 0, 100, 100, 104, 100 },
        { "a quarter and the rest", R"({"Size": -0.25})", R"({"Size": -0.75})", 0, 50, 50, 54, 150 },
        { "a small size in pixels", R"({"Size": 10})", "{}", 0, 16, 10, 14, 190 },
        { "folded", R"({"Folded": 1})", "{}", 0, 16, 16, 20, 184 },
    };

    for (const auto& c : cases)
    {
        // The hidden title matters to the numbers: a title bar on the root would take 18 of the
        // 204 pixels from the container.
        auto root =
            makeRoot (juce::String (R"({"Type": "HorizontalTile", "LayoutData": {"ForceShowTitle": 1},
                                               "Content": [{"Type": "RLottieDevPanel", "LayoutData": )") +
                          c.firstLayout + R"(}, {"Type": "RLottieDevPanel", "LayoutData": )" + c.secondLayout + "}]}",
                      300, 204);
        // The cast to a reference throws when the container is not a resizable one, which ends the
        // test at this point.
        auto& container = dynamic_cast<ResizableFloatingTileContainer&> (containerOf (*root));
        // Two tiles have one resizer between them. The check guards the getResizer (0) calls that
        // follow.
        ASSERT_EQ (container.getNumResizers(), 1);

        EXPECT_EQ (child (*root, 0).getY(), c.firstY) << c.what;
        EXPECT_EQ (child (*root, 0).getHeight(), c.firstHeight) << c.what;
        EXPECT_EQ (container.getResizer (0)->getY(), c.resizerY) << c.what;
        EXPECT_EQ (container.getResizer (0)->getHeight(), 4) << c.what;
        EXPECT_EQ (child (*root, 1).getY(), c.secondY) << c.what;
        EXPECT_EQ (child (*root, 1).getHeight(), c.secondHeight) << c.what;
        EXPECT_EQ (child (*root, 1).getWidth(), 300) << c.what;
    }
}

TEST (FloatingTileContainer, WritesDynamicOnlyWhenFalseAndAlwaysItsContent)
{
    // The second entry is an empty object without a type. It still makes a tile, which is written
    // back below as "Empty".
    auto root = makeRoot (R"({"Type": "VerticalTile", "Content": [{"Type": "RLottieDevPanel"}, {}]})", 300, 100);
    auto d = root->getCurrentFloatingPanel()->toDynamicObject();

    // A dynamic container leaves the property out, so a reader has to take a missing "Dynamic" as
    // true.
    EXPECT_FALSE (d.hasProperty ("Dynamic"));
    ASSERT_TRUE (d["Content"].isArray());
    EXPECT_EQ (d["Content"].size(), 2);
    EXPECT_EQ (d["Content"][0]["Type"].toString(), "RLottieDevPanel");
    EXPECT_EQ (d["Content"][1]["Type"].toString(), "Empty");

    containerOf (*root).setIsDynamic (false);
    d = root->getCurrentFloatingPanel()->toDynamicObject();
    EXPECT_FALSE ((bool) d["Dynamic"]);

    // A description without "Content" empties the container (also of the tile it starts with).
    auto empty = makeRoot (R"({"Type": "HorizontalTile"})", 300, 100);
    EXPECT_EQ (containerOf (*empty).getNumComponents(), 0);
    // The text "[]" tells an empty array from a missing property, which a mere size of 0 would
    // not.
    EXPECT_EQ (juce::JSON::toString (empty->getCurrentFloatingPanel()->toDynamicObject()["Content"], true), "[]");
}

// A bare Xvfb display (as in CI) has no window manager, without which JUCE cannot open a
// window: the tiles here are never showing, so the key tests stop at what that allows.
TEST (FloatingTile, KeyTextsAndKeysThatNoShowingTileMatches)
{
    // A component that also maps commands to keys, standing in for the real top-level window. It
    // is never put on the desktop, and the settings file it names is an empty juce::File.
    struct Window : public juce::Component, public TopLevelWindowWithKeyMappings
    {
        juce::File getKeyPressSettingFile() const override { return {}; }
    };

    Window window;
    const juce::KeyPress ctrlK ('k', juce::ModifierKeys::ctrlModifier, 0);
    // The command needs its key before "$toggleKeys" is looked up below.
    window.addShortcut ("toggleKeys", "Toggle keys", ctrlK);

    auto root = makeRoot (R"({"Type": "HorizontalTile", "Content": [
                               {"Type": "RLottieDevPanel", "LayoutData": {"FoldKeyPress": "$toggleKeys"}},
                               {"Type": "RLottieDevPanel", "LayoutData": {"FocusKeyPress": "F5"}}]})",
                          300, 300);
    // The lookup starts at the component it is given and needs a window with key mappings above
    // it, so the tree has to be attached first. The root remains owned by its unique_ptr and is
    // detached again at the end.
    window.addAndMakeVisible (root.get());

    EXPECT_EQ (TopLevelWindowWithKeyMappings::getKeyPressFromString (&child (*root, 0), "$toggleKeys"), ctrlK);
    // A leading "$" marks the name of a command. An unknown name, a "$" alone and an empty text
    // give an invalid key and no error; a text without "$" is read as a key description, as "F5"
    // and "ctrl + K" show.
    EXPECT_FALSE (TopLevelWindowWithKeyMappings::getKeyPressFromString (root.get(), "$unassigned").isValid());
    EXPECT_FALSE (TopLevelWindowWithKeyMappings::getKeyPressFromString (root.get(), "$").isValid());
    EXPECT_FALSE (TopLevelWindowWithKeyMappings::getKeyPressFromString (root.get(), "").isValid());
    EXPECT_EQ (TopLevelWindowWithKeyMappings::getKeyPressFromString (root.get(), "F5"),
               juce::KeyPress (juce::KeyPress::F5Key));
    EXPECT_EQ (TopLevelWindowWithKeyMappings::getKeyPressFromString (root.get(), "ctrl + K"), ctrlK);

    // Without a top-level window that maps commands, a command names no key.
    FloatingTile alone (nullptr, nullptr);
    EXPECT_FALSE (TopLevelWindowWithKeyMappings::getKeyPressFromString (&alone, "$toggleKeys").isValid());

    EXPECT_FALSE (child (*root, 0).keyPressed (ctrlK)); // only the root handles keys
    EXPECT_FALSE (root->keyPressed (ctrlK));            // and no tile is showing
    EXPECT_FALSE (child (*root, 0).isFolded());

    window.removeChildComponent (root.get());
}

TEST (FloatingTile, CloseSwapAndContainerTypeChanges)
{
    auto root = makeRoot (R"({"Type": "HorizontalTile", "Content": [
                               {"Type": "RLottieDevPanel", "LayoutData": {"ID": "a", "Size": -0.25}},
                               {"Type": "Spacer", "LayoutData": {"ID": "b"}},
                               {"LayoutData": {"ID": "c"}}]})",
                          300, 300);
    auto& container = containerOf (*root);

    // Swapping moves the panels; each tile keeps its layout data, each panel follows its tile.
    auto& a = child (*root, 0);
    auto& b = child (*root, 1);
    // The pointer is kept from before the swap, so the checks after it prove that the panel object
    // itself moved and was not built anew from its description.
    auto* keyboard = a.getCurrentFloatingPanel();
    a.swapTiles (&a, &b);
    EXPECT_EQ (b.getCurrentFloatingPanel(), keyboard);
    // The panel's link to its tile and its place in the component tree are separate things, and a
    // swap must update both. A panel that kept the old link would act on the wrong tile's layout
    // data.
    EXPECT_EQ (keyboard->getParentShell(), &b);
    EXPECT_EQ (a.getLayoutData().getID(), "a");
    EXPECT_EQ (b.getCurrentFloatingPanel()->asComponent()->getParentComponent(), &b);

    // A stacked container becomes a side-by-side one with its tiles reversed at equal size.
    root->swapContainerType ("VerticalTile");
    // The container is fetched again because its type is part of the object: a VerticalTile cannot
    // be the object that was there before. References into the old container are not used from
    // here on.
    auto& turned = containerOf (*root);
    ASSERT_NE (dynamic_cast<VerticalTile*> (&turned), nullptr);
    ASSERT_EQ (turned.getNumComponents(), 3);
    // The order a b c has become c b a. The size of "a" goes from -0.25 back to -0.5 with the
    // change, while its ID survives.
    EXPECT_EQ (turned.getComponent (0)->getLayoutData().getID(), "c");
    EXPECT_EQ (turned.getComponent (2)->getLayoutData().getID(), "a");
    EXPECT_EQ (turned.getComponent (2)->getLayoutData().getCurrentSize(), -0.5);
    juce::ignoreUnused (container);

    // Closing a panel leaves an empty tile with default layout data; closing the empty tile
    // removes it.
    auto* spacerTile = turned.getComponent (2);
    spacerTile->closeTile();
    EXPECT_TRUE (spacerTile->isEmpty());
    EXPECT_EQ (spacerTile->getLayoutData().getID(), "anonymous");

    // The same call now finds an empty tile and takes it out of its container, so spacerTile must
    // not be used after this line.
    spacerTile->closeTile();
    EXPECT_EQ (turned.getNumComponents(), 2);

    // A tile whose close button toggles visibility only hides.
    auto* first = turned.getComponent (0);
    // The flag has to be set before the close. The description of "c" names no panel type, and
    // without the flag its close would go by the rules just checked.
    first->setCloseTogglesVisibility (true);
    first->closeTile();
    EXPECT_FALSE (first->getLayoutData().isVisible());
    EXPECT_EQ (turned.getNumVisibleComponents(), 1);
}

TEST (FloatingTile, CollectsPanelsBelowATileDepthFirst)
{
    // The tree mixes containers and plain panels on two levels, so the result shows both the order
    // and what a filter by type lets through.
    auto root = makeRoot (R"({"Type": "HorizontalTile", "Content": [
                               {"Type": "Tabs", "Content": [{"Type": "RLottieDevPanel"}, {"Type": "Spacer"}]},
                               {"Type": "VerticalTile", "Content": [{"Type": "FilterDisplay"}]}]})",
                          300, 300);

    juce::StringArray ids;

    for (auto* p : FloatingTile::collectPanels<FloatingTileContent> (root.get()))
        ids.add (p->getIdentifierForBaseClass().toString());

    // Each container comes right before its own panels. The "HorizontalTile" of the starting tile
    // is missing from the list, since the search covers what lies below that tile.
    EXPECT_EQ (ids.joinIntoString (" "), "Tabs RLottieDevPanel Spacer VerticalTile FilterDisplay");
    // The two are the tab component and the vertical container; the starting tile's own container
    // is again left out.
    EXPECT_EQ (FloatingTile::collectPanels<FloatingTileContainer> (root.get()).size(), 2);
    EXPECT_EQ (FloatingTile::collectPanels<FloatingTabComponent> (root.get()).size(), 1);
}

TEST (FloatingTile, TheRootKeepsOnePopupAndItsDetachedOnes)
{
    auto root = makeRoot (twoTiles ("HorizontalTile", "RLottieDevPanel", "{}"), 400, 400);
    auto& t = child (*root, 0);

    auto* content = new juce::Component();
    content->setSize (100, 50);
    // Asked of a child tile, the popup is kept by the root and becomes the root's child component,
    // so its position is in the root's coordinates.
    auto* popup = t.showPopupForComponent (content, t.getFoldButton(), { 8, 8 });

    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (root->getCurrentPopup(), popup);
    EXPECT_TRUE (t.hasOpenPopup());
    EXPECT_EQ (popup->getParentComponent(), root.get());
    EXPECT_EQ (popup->getComponent(), content);
    // The content's 100 pixels plus 20 on either side.
    EXPECT_EQ (popup->getWidth(), 140);

    // Detaching moves the popup from the single current place to the list of detached ones, which
    // frees that place for the next popup.
    root->togglePopupDetached (popup);
    EXPECT_EQ (root->getCurrentPopup(), nullptr);
    EXPECT_EQ (root->getNumDetachedPopups(), 1);

    // A new popup does not replace the detached one; closing it leaves the detached one open.
    auto* second = t.showPopupForComponent (new juce::Component(), t.getFoldButton(), {});
    EXPECT_NE (second, popup);
    // Null content is a request to close the current popup.
    t.showPopupForComponent (nullptr, nullptr, {});
    EXPECT_EQ (root->getCurrentPopup(), nullptr);
    EXPECT_EQ (root->getNumDetachedPopups(), 1);

    // A detached popup is not reached by closing the current one and has to be removed by itself.
    // The pointer is not used again after this.
    root->removePopup (popup);
    EXPECT_EQ (root->getNumDetachedPopups(), 0);

    // A popup closes when its target goes.
    auto target = std::make_unique<juce::Component>();
    root->addAndMakeVisible (target.get());
    t.showPopupForComponent (new juce::Component(), target.get(), {});
    ASSERT_NE (root->getCurrentPopup(), nullptr);
    target.reset();
    // The popup is gone from the root as soon as the target is deleted, without a run of the
    // message loop.
    EXPECT_EQ (root->getCurrentPopup(), nullptr);

    // A linked toggle flag: set on the first press, cleared (popup closed) on the second.
    bool flag = false;
    juce::Component button;
    // The result equals the new state of the flag, so a caller can open its popup on true and do
    // nothing more on false.
    EXPECT_TRUE (root->togglePopupButton (&button, &flag));
    EXPECT_TRUE (flag);
    EXPECT_FALSE (root->togglePopupButton (&button, &flag));
    EXPECT_FALSE (flag);

    // The focus a new popup takes 100 ms later, and the fades, run on the message loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
}

} // namespace vezu

namespace vezu
{

namespace
{
// A panel with a fixed width, counting the sibling notifications it gets.
class FixedWidthPanel : public FloatingTileContent, public juce::Component
{
public:
    // Both a panel and a component, as tiles show their panels through the component side. The
    // parent tile is handed to the constructor, so the tile must exist before the panel.
    explicit FixedWidthPanel (FloatingTile* parent) : FloatingTileContent (parent) {}

    juce::Identifier getIdentifierForBaseClass() const override { return "FixedWidth"; }
    int getFixedWidth() const override { return 120; }
    void siblingContentChanged() override { ++siblingChanges; }

    int siblingChanges = 0;
};

// Adds nothing to its bases: the ScriptContentHost type among a tile's parents is all that the
// close button rule has to go by.
struct ScriptInterface : public juce::Component, public ScriptContentHost
{
};

// Builds the event by hand so that mouseDown() can be called directly, without a window or the
// message loop. Press and current position are the same and the last argument is false, which
// makes it a click and not a drag.
juce::MouseEvent leftClickOn (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, { 5.0f, 5.0f }, now, 1, false);
}
} // namespace

TEST (FloatingTile, AFixedWidthBecomesTheSizeButIsNotWrittenToTheDescription)
{
    auto root = makeRoot (twoTiles ("VerticalTile", "RLottieDevPanel", "{}"), 400, 100);
    auto& t = child (*root, 0);
    auto panel = std::make_unique<FixedWidthPanel> (&t);
    // Ownership moves into the tile on the next line. The plain pointer stays valid for as long as
    // this panel is the tile's content.
    auto* p = panel.get();
    t.setContent (std::move (panel));

    // The tiles lie side by side, so the panel's fixed width of 120 acts as the size along the
    // container's axis, as a positive number of pixels in place of the default share.
    EXPECT_EQ (t.getLayoutData().getCurrentSize(), 120.0);
    EXPECT_EQ (t.getWidth(), 120);
    // The size is left out when the panel is written, because the panel dictates it anyway, while
    // the live layout data in the next line still holds it.
    EXPECT_FALSE (p->toDynamicObject()["LayoutData"].hasProperty ("Size"));
    EXPECT_TRUE (t.getLayoutData().toDynamicObject().hasProperty ("Size"));

    // A new panel in the other tile tells its siblings.
    child (*root, 1).setNewContent ("RLottieDevPanel");
    EXPECT_GE (p->siblingChanges, 1);
}

TEST (FloatingTile, TilesInAScriptInterfaceShowNoCloseButton)
{
    ScriptInterface ui;
    auto root = makeRoot (twoTiles ("HorizontalTile", "RLottieDevPanel", "{}"), 300, 200);
    // The button has to be there before the tree moves into the script interface, or its absence
    // afterwards would prove nothing.
    ASSERT_TRUE (child (*root, 0).showsCloseButton());

    ui.addAndMakeVisible (root.get());
    // The same tile now answers differently with no other call in between, so the answer depends
    // on the parents it has at the moment it is asked.
    EXPECT_FALSE (child (*root, 0).showsCloseButton());
    ui.removeChildComponent (root.get());
}

TEST (FloatingTile, AClickOnASwapTargetSwapsAndEndsSwapModeForTheWholeTree)
{
    auto root = makeRoot (R"({"Type": "HorizontalTile", "Content": [{"Type": "RLottieDevPanel"}, {"Type": "Spacer"},
                              {"Type": "FilterDisplay"}]})",
                          300, 300);
    auto& a = child (*root, 0);
    auto& c = child (*root, 2);
    auto* keyboard = a.getCurrentFloatingPanel();

    // Called on the root, the mode reaches the tiles below it. The tile passed along becomes the
    // source, and the others become possible targets.
    root->setSwapMode (true, &a);
    EXPECT_TRUE (a.isSwapSource());
    EXPECT_TRUE (c.isInSwapMode());
    EXPECT_FALSE (c.isSwapSource());

    c.mouseDown (leftClickOn (c));
    // The panels trade places, and the target now holds the very object that the source had.
    EXPECT_EQ (c.getCurrentFloatingPanel(), keyboard);
    EXPECT_EQ (a.getCurrentFloatingPanel()->getIdentifierForBaseClass().toString(), "FilterDisplay");

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (child (*root, i).isInSwapMode()) << i;

    // Without swap mode a click changes nothing.
    c.mouseDown (leftClickOn (c));
    EXPECT_EQ (c.getCurrentFloatingPanel(), keyboard);
}

TEST (FloatingTile, BestTitlesAndIconsComeFromTheFirstTileOfAnUntitledContainer)
{
    auto root = makeRoot (R"({"Type": "Tabs", "Content": [{"Type": "PresetBrowser", "Title": "Presets"},
                              {"Type": "RLottieDevPanel"}]})",
                          300, 300);
    auto* tabs = dynamic_cast<FloatingTabComponent*> (root->getCurrentFloatingPanel());
    ASSERT_NE (tabs, nullptr);

    // The tab component has no title of its own and takes "Presets" from its first tile. A custom
    // title, set further down, wins over that.
    EXPECT_EQ (tabs->getBestTitle(), "Presets");
    EXPECT_EQ (tabs->getNumTabs(), 2);
    EXPECT_EQ (root->getIcon(), FloatingTileContent::Factory::getPath (15));

    tabs->setCustomTitle ("Pages");
    EXPECT_EQ (tabs->getBestTitle(), "Pages");

    FloatingTile notAPanel (nullptr, nullptr);
    // A plain component can fill a tile, but it is no FloatingTileContent. The tile then has
    // content and still no current panel, so callers of getCurrentFloatingPanel() must allow for
    // null.
    notAPanel.setContent (std::make_unique<juce::Component>());
    EXPECT_EQ (notAPanel.getCurrentFloatingPanel(), nullptr);
    EXPECT_EQ (notAPanel.getPanelFactory().getIndex (&notAPanel), 1);
    EXPECT_TRUE (notAPanel.showsTitleBar() == false); // a root without a container
}

} // namespace vezu

namespace vezu
{

namespace
{
// A press at (0, 2) on the component, dragged down by dy.
juce::MouseEvent dragOn (juce::Component& c, float dy)
{
    // The press position stays at y = 2 while the current one is 2 + dy, so the distance from the
    // start of the drag is dy itself. With dy = 0 the event counts as a plain press, because the
    // last argument, the moved flag, is then false.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 0.0f, 2.0f + dy },
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, { 0.0f, 2.0f }, now, 1, dy != 0.0f);
}
} // namespace

TEST (ResizableContainer, DraggingAResizerSharesTheSpaceOfTheRelativeTilesOnly)
{
    struct Case
    {
        const char* what;
        float dy;
        double first, last;
    };

    // Three stacked tiles, the middle one folded: the resizer between the first two moves the
    // first and the last tile, never the folded one.
    const Case cases[] = {
        { "down by a quarter of the area", 51.0f, -0.75, -0.25 },
        { "up by a quarter of the area", -51.0f, -0.25, -0.75 },
        { "beyond the end", 500.0f, -1.0, -0.001 },
    };

    for (const auto& c : cases)
    {
        auto root = makeRoot (R"({"Type": "HorizontalTile", "LayoutData": {"ForceShowTitle": 1}, "Content": [
                                   {"Type": "RLottieDevPanel"}, {"Type": "RLottieDevPanel", "LayoutData": {"Folded": 1}},
                                   {"Type": "RLottieDevPanel"}]})",
                              300, 204);
        auto& container = dynamic_cast<ResizableFloatingTileContainer&> (containerOf (*root));
        auto* resizer = container.getResizer (0);
        ASSERT_NE (resizer, nullptr);
        // This resizer borders the folded tile and can be dragged all the same, as there is an
        // unfolded tile on either side of it.
        ASSERT_TRUE (resizer->isDragEnabled());

        // Press, drag and release come in the order a mouse sends them; the drag needs the press
        // before it as its starting point.
        resizer->mouseDown (dragOn (*resizer, 0.0f));
        resizer->mouseDrag (dragOn (*resizer, c.dy));
        resizer->mouseUp (dragOn (*resizer, c.dy));

        // The shares come out of a division, so they are compared with a tolerance.
        EXPECT_NEAR (child (*root, 0).getLayoutData().getCurrentSize(), c.first, 1e-9) << c.what;
        EXPECT_NEAR (child (*root, 2).getLayoutData().getCurrentSize(), c.last, 1e-9) << c.what;
        EXPECT_EQ (child (*root, 1).getLayoutData().getCurrentSize(), -0.5) << c.what;
        EXPECT_TRUE (child (*root, 1).isFolded()) << c.what;
    }
}

TEST (FloatingTileContainer, MovesAndRemovesTilesAndFindsTheNearestContainer)
{
    auto root = makeRoot (R"({"Type": "VerticalTile", "Content": [{"LayoutData": {"ID": "a"}},
                              {"LayoutData": {"ID": "b"}}, {"Type": "Tabs", "Content": [{"Type": "RLottieDevPanel"}]}]})",
                          300, 100);
    auto& container = containerOf (*root);

    // Reads the container anew at each call, so one helper shows the order after every move. The
    // tabs tile was given no ID and shows up as "anonymous".
    auto ids = [&container]
    {
        juce::StringArray s;
        for (int i = 0; i < container.getNumComponents(); ++i)
            s.add (container.getComponent (i)->getLayoutData().getID());
        return s.joinIntoString (" ");
    };

    // A target index past the end means the last place: "a" goes behind the other two. A source
    // index past the end, tried below, changes nothing.
    container.moveFloatingTile (0, 10);
    EXPECT_EQ (ids(), "b anonymous a");
    container.moveFloatingTile (2, 0);
    EXPECT_EQ (ids(), "a b anonymous");
    container.moveFloatingTile (7, 0); // no such tile
    EXPECT_EQ (ids(), "a b anonymous");
    EXPECT_EQ (container.getComponent (3), nullptr);

    auto& tabsTile = child (*root, 2);
    auto& inTab = child (tabsTile, 0);
    EXPECT_EQ (inTab.getParentType(), FloatingTile::ParentType::Tabs);
    EXPECT_EQ (inTab.getRootFloatingTile(), root.get());
    // The search stops at the nearest container, here the tabs, and does not go on to the vertical
    // one around them.
    EXPECT_EQ (FloatingTileContainer::getParentContainer (&inTab), &containerOf (tabsTile));
    EXPECT_EQ (FloatingTileContainer::getParentContainer (&child (*root, 0)), &container);

    container.removeFloatingTile (container.getComponent (0));
    EXPECT_EQ (ids(), "b anonymous");
    // The tiles go with their container's list, so tabsTile and inTab must not be used from here
    // on.
    container.removeAllTiles();
    EXPECT_EQ (container.getNumComponents(), 0);
}

} // namespace vezu
