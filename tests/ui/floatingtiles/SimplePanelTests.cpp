// The structural and list panels: every panel type of this family built from a description
// (what it makes of it and writes back), the note's text, the visibility toggle bar's icons,
// the tooltip strip and the MIDI source and channel lists.

#include "support/TestPaths.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "support/ReferenceImages.h"

#include "ui/floatingtiles/FloatingTileContainer.h"
#include "ui/floatingtiles/MidiListPanels.h"
#include "ui/floatingtiles/SimplePanels.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

const juce::File simplePanelReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("floatingtiles");

juce::Image simplePanelRender (juce::Component& c)
{
    return vezu::test::renderComponent (c);
}

} // namespace

TEST (PanelDescriptions, EachTypeReadsItsDescriptionAndWritesItBack)
{
    RootChainHost mc;

    // Mostly bare descriptions, so the values written back are the panel's defaults, such as 16
    // for the keyboard's "MPEEndChannel". The note's text and the toggle bar's alignment are given
    // and must come back unchanged.
    const struct
    {
        const char* json;
        const char* id;
        int fixedHeight;
        bool titleBar;
        const char* writtenKey; // a key the panel writes back
        // Compared as JSON text, so the kind of value counts too: a string keeps its quotes, and a
        // floating-point zero reads "0.0", not "0".
        const char* writtenJson;
    } cases[] = {
        { R"({"Type": "Keyboard"})", "Keyboard", 72, false, "MPEEndChannel", "16" },
        { R"({"Type": "ActivityLed"})", "ActivityLed", 0, true, "MidiLabel", "\"MIDI\"" },
        { R"({"Type": "PerformanceLabel"})", "PerformanceLabel", 0, false, "Type", "\"PerformanceLabel\"" },
        { R"({"Type": "MatrixPeakMeter"})", "MatrixPeakMeter", 0, true, "SegmentLedSize", "0.0" },
        { R"({"Type": "TooltipPanel"})", "TooltipPanel", 30, false, "Type", "\"TooltipPanel\"" },
        { R"({"Type": "Note", "Text": "abc"})", "Note", 150, true, "Text", "\"abc\"" },
        { R"({"Type": "VisibilityToggleBar", "Alignment": 9})", "VisibilityToggleBar", 26, false, "Alignment", "9" },
        { R"({"Type": "MidiSources"})", "MidiSources", 0, false, "Type", "\"MidiSources\"" },
        { R"({"Type": "MidiChannelList"})", "MidiChannelList", 0, true, "Type", "\"MidiChannelList\"" },
    };

    for (const auto& c : cases)
    {
        FloatingTile tile (mc.controller(), nullptr, juce::JSON::parse (c.json));
        tile.setSize (300, 200);
        auto* panel = tile.getCurrentFloatingPanel();
        // Ends the whole test at the first type that gives no panel, since everything after it
        // uses the pointer.
        ASSERT_NE (panel, nullptr) << c.json;
        EXPECT_EQ (panel->getIdentifierForBaseClass().toString(), c.id) << c.json;
        EXPECT_EQ (panel->getFixedHeight(), c.fixedHeight) << c.json;
        EXPECT_EQ (panel->showTitleInPresentationMode(), c.titleBar) << c.json;
        EXPECT_EQ (juce::JSON::toString (panel->toDynamicObject()[c.writtenKey], true), c.writtenJson) << c.json;

        // Indexes past the panel's own give nothing.
        const auto past = panel->getNumDefaultableProperties();
        // The count itself is the first index outside the valid range. Asking for it must give a
        // void default and a null id, so a caller that runs one too far gets an empty answer.
        EXPECT_TRUE (panel->getDefaultProperty (past).isVoid()) << c.json;
        EXPECT_TRUE (panel->getDefaultablePropertyId (past).isNull()) << c.json;
    }
}

TEST (NotePanel, KeepsItsTextOnlyWhenItHasOne)
{
    RootChainHost mc;
    FloatingTile tile (mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "Note"})"));
    tile.setSize (200, 150);
    auto* note = dynamic_cast<Note*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (note, nullptr);
    // An empty note leaves the key out altogether instead of writing an empty string.
    EXPECT_FALSE (note->toDynamicObject().hasProperty ("Text"));
    // The editor starts 16 px down, leaving a strip free above the text.
    EXPECT_EQ (note->getEditor().getY(), 16);
    EXPECT_TRUE (note->getEditor().isMultiLine());

    // Typed into the editor directly, so toDynamicObject has to read the editor's current text and
    // not a value kept from loading. The line break must survive as well.
    note->getEditor().setText ("first line\nsecond line");
    const auto written = note->toDynamicObject();
    EXPECT_EQ (written["Text"].toString(), "first line\nsecond line");

    // The written object is handed over as it is, without a trip through JSON text, and the copy
    // must show the same two lines.
    FloatingTile copy (mc.controller(), nullptr, written);
    copy.setSize (200, 150);
    EXPECT_EQ (dynamic_cast<Note*> (copy.getCurrentFloatingPanel())->getEditor().getText(), "first line\nsecond line");

    auto* panel = dynamic_cast<juce::Component*> (note);
    expectMatchesReference (simplePanelRender (*panel), simplePanelReferenceFolder, "note", 0.01, 24, 1);
}

TEST (VisibilityToggleBarPanel, IconsShowAndHideTheTilesOfItsContainer)
{
    RootChainHost mc;
    // The bar is the first of five tiles. The note, the label and the last note, at positions 1, 3
    // and 4, should get icons; they are also the tiles that have an ID.
    FloatingTile root (mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "HorizontalTile", "Content": [
                           {"Type": "VisibilityToggleBar"},
                           {"Type": "Note", "Title": "First", "LayoutData": {"ID": "first"}},
                           {"Type": "Spacer"},
                           {"Type": "PerformanceLabel", "LayoutData": {"ID": "perf"}},
                           {"Type": "Note", "Title": "Last", "LayoutData": {"ID": "last"}}]})"));
    root.setSize (300, 400);

    auto* container = dynamic_cast<FloatingTileContainer*> (root.getCurrentFloatingPanel());
    ASSERT_NE (container, nullptr);
    auto* bar = dynamic_cast<VisibilityToggleBar*> (container->getComponent (0)->getCurrentFloatingPanel());
    ASSERT_NE (bar, nullptr);
    // Has the bar go through the tiles of its container now that all of them are built. The icon
    // checks rely on this call having come first.
    bar->siblingContentChanged();

    // Three icons (not the bar, not the spacer), 26 px, centred in the 300 px bar.
    ASSERT_EQ (bar->getNumIcons(), 3);
    // Neighbouring icons are 31 px apart: 26 for the icon and 5 for the gap, so 111 + 31 = 142 and
    // 142 + 31 = 173.
    const int xs[] = { 111, 142, 173 };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (bar->getIcon (i)->getBounds(), juce::Rectangle<int> (xs[i], 0, 26, 26)) << i;
        EXPECT_TRUE (bar->getIcon (i)->isTileShown());
    }

    auto* icon = bar->getIcon (0);
    EXPECT_EQ (icon->getButton().getTooltip(), "Hide First");
    // triggerClick only posts the click, so nothing has changed when it returns. The loop has to
    // run until the tile's layout data reports it hidden.
    icon->getButton().triggerClick();
    pumpUntil ([&] { return !icon->getTile()->getLayoutData().isVisible(); });
    EXPECT_FALSE (icon->getTile()->getLayoutData().isVisible());
    // The layout data, the icon's state and the tooltip must all change together. The tooltip
    // names what the next click will do, hence "Show" once the tile is hidden.
    EXPECT_FALSE (icon->isTileShown());
    EXPECT_EQ (icon->getButton().getTooltip(), "Show First");

    auto* barComponent = dynamic_cast<juce::Component*> (bar);
    // Rendered after the click, so the reference image holds one icon in its hidden state beside
    // two in the shown state.
    expectMatchesReference (simplePanelRender (*barComponent), simplePanelReferenceFolder, "visibility-toggle-bar",
                            0.01, 24, 1);
}

TEST (VisibilityToggleBarPanel, NamedTilesWaitUntilAllOfThemExist)
{
    RootChainHost mc;
    FloatingTile root (mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "HorizontalTile", "Content": [
                           {"Type": "VisibilityToggleBar", "IconIds": ["first", "later"]},
                           {"Type": "Note", "LayoutData": {"ID": "first"}},
                           {"Type": "Note", "LayoutData": {"ID": "other"}}]})"));
    root.setSize (300, 400);
    auto* container = dynamic_cast<FloatingTileContainer*> (root.getCurrentFloatingPanel());
    auto* bar = dynamic_cast<VisibilityToggleBar*> (container->getComponent (0)->getCurrentFloatingPanel());
    ASSERT_NE (bar, nullptr);

    // "later" has no tile yet, so the bar falls back to an icon for each of the two notes. Both
    // ids stay pending, even "first", whose tile already exists: the named list takes effect as a
    // whole or not at all.
    bar->siblingContentChanged();
    EXPECT_EQ (bar->getNumIcons(), 2) << "all tiles of the container meanwhile";
    EXPECT_EQ (bar->getPendingIconIds().size(), 2);

    // The new tile is built with the container as its parent and then added to it. The bar is told
    // afterwards, because it can only resolve "later" once the tile is among its siblings.
    container->addFloatingTile (new FloatingTile (
        mc.controller(), container, juce::JSON::parse (R"({"Type": "Note", "LayoutData": {"ID": "later"}})")));
    bar->siblingContentChanged();
    // The count is 2 before and after, so it proves little by itself. The empty pending list and
    // the id of the second icon show that "later" has taken the place of "other".
    ASSERT_EQ (bar->getNumIcons(), 2);
    EXPECT_TRUE (bar->getPendingIconIds().isEmpty());
    EXPECT_EQ (bar->getIcon (1)->getTile()->getLayoutData().getID(), "later");
    // The ids are written in the order they were given, so a reload asks for the same icons.
    EXPECT_EQ (juce::JSON::toString (bar->toDynamicObject()["IconIds"], true), R"(["first", "later"])");
}

TEST (TooltipPanelTest, TakesThePanelsColoursAndShowsATooltip)
{
    RootChainHost mc;
    FloatingTile tile (mc.controller(), nullptr,
                       juce::JSON::parse (R"({"Type": "TooltipPanel", "ColourData": {"bgColour": "ff202830"}})"));
    tile.setSize (240, 30);
    auto* panel = dynamic_cast<TooltipPanel*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (panel, nullptr);
    auto& bar = panel->getTooltipBar();
    // The panel's bgColour must reach the bar under the bar's own colour id, which is where its
    // painting looks it up.
    EXPECT_EQ (bar.findColour (TooltipBar::backgroundColour).getARGB(), 0xff202830u);
    EXPECT_EQ (bar.getBounds(), dynamic_cast<juce::Component*> (panel)->getLocalBounds());

    // Sets the text directly, so the image depends on neither the mouse position nor a hover
    // delay.
    bar.updateText ("Turns the gain up");
    expectMatchesReference (simplePanelRender (bar), simplePanelReferenceFolder, "tooltip-panel", 0.01, 24, 1);
}

TEST (MidiListPanelsTest, TheChannelListFollowsTheChannelFilterFlagByFlag)
{
    RootChainHost mc;
    // The flags are set before the tile exists, so the list has to read them from the root module
    // when it is built.
    mc.root().setAllChannelsEnabled (true);
    mc.root().setMidiChannelEnabled (3, true);
    mc.root().setMidiChannelEnabled (5, true);

    FloatingTile tile (mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "MidiChannelList"})"));
    tile.setSize (200, 300);
    auto* panel = dynamic_cast<MidiChannelPanel*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (panel, nullptr);
    auto& list = panel->getList();
    // One button for all channels and sixteen for the single ones, so a button's index equals its
    // channel number and 0 stands for all.
    ASSERT_EQ (list.getNumButtons(), 17);
    EXPECT_EQ (list.getButton (0)->getButtonText(), "All Channels");
    EXPECT_EQ (list.getButton (16)->getButtonText(), "Channel 16");

    // Channels 3 and 5 stay ticked beside "All Channels", and the others stay off: the list shows
    // each stored flag, not which channels would pass.
    for (int i = 0; i <= 16; ++i)
        EXPECT_EQ (list.getButton (i)->getToggleState(), i == 0 || i == 3 || i == 5) << i;

    const auto before = mc.root().exportChannelsToBits();
    // Calls the list's callback directly with index 5 and the new state, so the effect can be read
    // at once without running the message loop.
    panel->toggleButtonWasClicked (&list, 5, false);
    // The mask clears only the bit worth 32 and keeps the rest, so a panel that rewrote the whole
    // filter or dropped the "all" flag would fail.
    EXPECT_EQ (mc.root().exportChannelsToBits(), before & ~(1 << 5)) << "only channel 5 changed";
}

TEST (MidiListPanelsTest, TheSourceListSwitchesDevicesByTheirShownNames)
{
    RootChainHost mc;
    FloatingTile tile (mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "MidiSources"})"));
    tile.setSize (200, 300);
    auto* panel = dynamic_cast<MidiSourcePanel*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getList().getNumButtons(), 0) << "the plug-in offers no devices";
    // Calls the check by hand, so the test needn't wait for a timer. With no devices the list must
    // stay empty.
    panel->periodicCheckCallback (&panel->getList());
    EXPECT_EQ (panel->getList().getNumButtons(), 0);

    // A list that differs from the system's order: the button's own name is switched.
    juce::StringArray switched;
    // Both device functions can be replaced, so the test runs without MIDI hardware. The names are
    // deliberately out of alphabetical order: index 1 is "Keys A" here, but would be "Keys B" in a
    // sorted list.
    panel->listDevices = [] { return juce::StringArray ("Keys B", "Keys A"); };
    panel->switchDevice = [&] (const juce::String& name, bool on) { switched.add (name + (on ? " on" : " off")); };
    // The check notices that the offered names have changed and rebuilds the buttons, which is why
    // there are two afterwards.
    panel->periodicCheckCallback (&panel->getList());
    ASSERT_EQ (panel->getList().getNumButtons(), 2);

    // The click arrives through the message loop, so the next line waits until the replaced
    // function has recorded something.
    panel->getList().getButton (1)->triggerClick();
    pumpUntil ([&] { return !switched.isEmpty(); });
    // The joined text also shows that there was exactly one call, since a second would add a "|"
    // and another name.
    EXPECT_EQ (switched.joinIntoString ("|"), "Keys A on");
}

TEST (MidiListPanelsTest, TheButtonsTakeThePanelsTextColourAndFont)
{
    RootChainHost mc;

    // Builds a channel list with red text at the given font size and counts the clearly red pixels
    // of its first button. Each call has its own tile, so the two sizes can't affect each other.
    const auto redPixelsOfAButton = [&] (int fontSize)
    {
        const auto json = R"({"Type": "MidiChannelList", "ColourData": {"textColour": "0xFFFF0000"}, "FontSize": )" +
                          juce::String (fontSize) + "}";
        FloatingTile tile (mc.controller(), nullptr, juce::JSON::parse (json));
        tile.setSize (200, 300);
        auto* panel = dynamic_cast<MidiChannelPanel*> (tile.getCurrentFloatingPanel());
        // ASSERT_NE wouldn't compile here, as the lambda returns a number and that macro returns
        // nothing.
        EXPECT_NE (panel, nullptr);
        auto& button = *panel->getList().getButton (0);
        EXPECT_EQ (button.findColour (juce::ToggleButton::textColourId), juce::Colours::red);

        const auto img = renderComponent (button);
        // Only columns from 24 on are counted, and only pixels that are strongly red, low in green
        // and more than about a quarter opaque, so the faintest edges of the letters are left out.
        int n = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 24; x < img.getWidth(); ++x)
                if (const auto c = img.getPixelAt (x, y);
                    c.getAlpha() > 0x40 && c.getRed() > 0xc0 && c.getGreen() < 0x40)
                    ++n;
        return n;
    };

    // The two runs differ only in font size, so a difference in the counts must come from the
    // font.
    const auto small = redPixelsOfAButton (11), large = redPixelsOfAButton (20);
    EXPECT_GT (small, 0) << "the text is drawn in the panel's text colour";
    // Asks for more than one and a half times as many pixels: if the small text had 100, the large
    // one would need at least 151. A font size that was ignored would give equal counts and fail.
    EXPECT_GT (large, small + small / 2) << "and in the panel's font";
}

} // namespace vezu::test
