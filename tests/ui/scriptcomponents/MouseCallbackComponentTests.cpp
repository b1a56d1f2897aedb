// The mouse-callback surface of panels and images: what each callback level reports, popup
// menus, file drops and dragging inside bounds.

#include "ui/scriptcomponents/MouseCallbackComponent.h"
#include "support/MouseEvents.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTilePopup.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

using Action = MouseCallbackComponent::Action;

// Events are kept as one-line JSON text, so a test reads what the object held at the moment of the
// call, whatever happens to it later. Mouse events and file drops arrive through two callbacks and
// stay in two lists, so their counts cannot mix.
struct Recorder : MouseCallbackComponent::Listener
{
    void mouseCallback (const juce::var& e) override { events.add (juce::JSON::toString (e, true)); }
    void fileDropCallback (const juce::var& e) override { drops.add (juce::JSON::toString (e, true)); }

    juce::StringArray events, drops;
};

/** Answers the popup menu with a fixed choice and keeps the look it was built with. */
struct Surface : MouseCallbackComponent
{
    Surface() { setSize (100, 50); }

    // Returns the preset choice instead of opening a menu, so a test runs through without a user.
    // The look and the item count are read here, while the menu is at hand. getNumItems counts
    // top-level entries, so a sub-menu adds one, whatever it holds.
    int runPopupMenu (juce::PopupMenu& menu, const juce::MouseEvent&) override
    {
        ++menusShown;
        menuLook = &getPopupLookAndFeel();
        itemsInMenu = menu.getNumItems();
        return choice;
    }

    int choice = 0, menusShown = 0, itemsInMenu = 0;
    juce::LookAndFeel* menuLook = nullptr;
};

// A press position that differs from the current one marks the event as dragged. A press passes
// the same point twice; a move from (10, 10) to (13, 10) gets the flag without the caller asking
// for it.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> pos, juce::Point<float> down, bool right = false,
                          int clicks = 1)
{
    return test::mouseEventAt (c, pos, down, pos != down, right, clicks);
}

} // namespace

// Each row gets a new component and a new recorder, runs its gesture, then compares the number of
// events and the content of the last one. Earlier events are covered by the count alone.
TEST (MouseCallbackComponent, EachLevelReportsItsEventsWithTheirKeys)
{
    struct Case
    {
        const char* level;
        std::function<void (Surface&)> act;
        // A subset: further properties of the event do not fail the row.
        std::vector<std::pair<const char*, juce::var>> expected; // of the last event
        int numEvents;
        // Whether the last event has a hover property at all, whatever its value.
        bool hasHover;
    };

    const juce::Point<float> at (10.0f, 10.0f);

    const Case cases[] = {
        { "Clicks Only",
          [&] (Surface& s)
          {
              // Five calls give three events: the press, the release and the double click.
              // Entering and leaving are not reported at this level.
              s.mouseEnter (eventAt (s, at, at));
              s.mouseDown (eventAt (s, at, at));
              s.mouseUp (eventAt (s, at, at));
              s.mouseExit (eventAt (s, at, at));
              s.mouseDoubleClick (eventAt (s, at, at, false, 2));
          },
          { { "doubleClick", true }, { "clicked", false }, { "x", 10 }, { "mouseDownY", 10 } },
          3,
          false },
        { "Clicks & Hover",
          [&] (Surface& s)
          {
              // The exit lies at x = 120, beyond the width of 100, and is reported with that
              // position, not one clamped to the edge.
              s.mouseEnter (eventAt (s, at, at));
              s.mouseExit (eventAt (s, { 120.0f, 10.0f }, at));
          },
          { { "hover", false }, { "clicked", false }, { "x", 120 } },
          2,
          true },
        { "Clicks, Hover & Dragging",
          [&] (Surface& s)
          {
              // The press is the first event and the drag the second: dragX is 13 - 10 = 3.
              s.mouseDown (eventAt (s, at, at));
              s.mouseDrag (eventAt (s, { 13.0f, 10.0f }, at));
          },
          { { "dragX", 3 }, { "dragY", 0 }, { "isDragOnly", true }, { "drag", true }, { "insideDrag", 1 } },
          2,
          true },
        { "Clicks, Hover & Dragging",
          [&] (Surface& s)
          {
              // Half a pixel left of the edge still counts as inside, as -0.5 cut to a whole pixel
              // is 0. The distance of -10.5 is expected as -10.
              s.mouseDown (eventAt (s, at, at));
              s.mouseDrag (eventAt (s, { -0.5f, 10.0f }, at));
          },
          { { "insideDrag", 1 }, { "dragX", -10 } },
          2,
          true },
        { "Clicks, Hover & Dragging",
          [&] (Surface& s) {
              // With a width of 100 the last column inside is 99, so x = 100 is the first one
              // outside. No press comes before it, hence a single event.
              s.mouseDrag (eventAt (s, { 100.0f, 10.0f }, at));
          },
          { { "insideDrag", 0 } },
          1,
          true },
        { "No Callbacks",
          [&] (Surface& s)
          {
              s.mouseDown (eventAt (s, at, at));
              s.mouseUp (eventAt (s, at, at));
          },
          {},
          0,
          false },
        { "All Callbacks", [&] (Surface& s) { s.mouseMove (eventAt (s, at, at)); }, { { "hover", true } }, 1, true },
        { "Not a level", [&] (Surface& s) { s.mouseDown (eventAt (s, at, at)); }, {}, 0, false },
    };

    for (const auto& c : cases)
    {
        Surface s;
        Recorder r;
        s.addMouseCallbackListener (&r);
        // Adding the same listener again must have no effect. If it were held twice, a row
        // expecting 3 events would get 6.
        s.addMouseCallbackListener (&r);
        s.setCallbackLevel (c.level);
        c.act (s);

        ASSERT_EQ (r.events.size(), c.numEvents) << c.level << ": " << r.events.joinIntoString ("\n");

        if (c.numEvents == 0)
            continue;

        const auto last = juce::JSON::parse (r.events[r.events.size() - 1]);

        // Values are compared as text. A juce::var holding a bool turns into "1" or "0", so a flag
        // sent as true and one sent as 1 both match.
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ (last[key].toString(), value.toString()) << c.level << " " << key;

        EXPECT_EQ (last.hasProperty ("hover"), c.hasHover) << c.level;
    }
}

TEST (MouseCallbackComponent, APopupTileIsNamedAfterItsContentsBestTitle)
{
    const juce::Point<float> at (5.0f, 5.0f);
    // The surface needs a floating tile around it, which hosts the popup. It is taken out again at
    // the end, before both go out of scope.
    FloatingTile root (nullptr, nullptr);
    root.setSize (600, 400);
    Surface s;
    root.addAndMakeVisible (s);
    s.setCallbackLevel ("Clicks Only");
    s.setPopupData (juce::JSON::parse (R"({"Type": "Note", "Title": "Tips"})"), { 5, 40, 200, 100 });

    s.mouseDown (eventAt (s, at, at));
    auto* popup = s.getCurrentPopup();
    // Both pointers are asserted, not just expected, because the lines below dereference them.
    ASSERT_NE (popup, nullptr);
    ASSERT_NE (popup->getComponent(), nullptr);
    EXPECT_EQ (popup->getComponent()->getName(), "Tips");
    EXPECT_TRUE (popup->hasTitle()) << "so the popup shows its title bar";

    s.mouseDown (eventAt (s, at, at));
    root.removeChildComponent (&s);
}

TEST (MouseCallbackComponent, PopupMenusReportTheirChoiceAndUseTheDefaultLookWithoutAnInstance)
{
    const juce::Point<float> at (5.0f, 5.0f);
    Surface s;
    Recorder r;
    s.addMouseCallbackListener (&r);
    s.setCallbackLevel ("Context Menu");
    // Results number the items from 1 in the order of this list, so a choice of 2 is "Two". The
    // text before "::" names a sub-menu.
    s.setPopupMenuItems ({ "One", "Two", "Group::Three" });
    s.choice = 2;

    // A left click reports nothing at this level; a right click opens the menu.
    s.mouseDown (eventAt (s, at, at));
    EXPECT_EQ (s.menusShown, 0);
    EXPECT_TRUE (r.events.isEmpty());

    s.mouseDown (eventAt (s, at, at, true));
    ASSERT_EQ (r.events.size(), 1);
    EXPECT_EQ (s.menuLook, &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_EQ (s.itemsInMenu, 3); // the third item lives in a sub-menu
    const auto chosen = juce::JSON::parse (r.events[0]);
    EXPECT_EQ ((int) chosen["result"], 2);
    EXPECT_EQ (chosen["itemText"].toString(), "Two");
    EXPECT_TRUE ((bool) chosen["rightClick"]);
    EXPECT_FALSE (chosen.hasProperty ("clicked"));

    // A menu that returns 0, JUCE's value for a dismissed menu, still sends an event: the count of
    // three further down includes it.
    s.choice = 0;
    s.mouseDown (eventAt (s, at, at, true));
    EXPECT_EQ (juce::JSON::parse (r.events[1])["itemText"].toString(), "");

    // With the menu on the left button, a right click is an ordinary click.
    s.setCallbackLevel ("Clicks Only");
    s.setPopupOnRightClick (false);
    s.mouseDown (eventAt (s, at, at, true));
    // Two menu results and this click make three. The menu counter stays at 2, so the right click
    // opened nothing.
    ASSERT_EQ (r.events.size(), 3);
    EXPECT_TRUE ((bool) juce::JSON::parse (r.events[2])["clicked"]);
    EXPECT_TRUE ((bool) juce::JSON::parse (r.events[2])["rightClick"]);
    EXPECT_EQ (s.menusShown, 2);
}

TEST (MouseCallbackComponent, FileDropsMatchEveryFileAndReportByTheirLevel)
{
    // TemporaryFile supplies an unused path, made a directory here: the {FOLDER} row that expects
    // interest needs a path that really is a folder.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto dir = folder.getFile().getFullPathName();

    struct Case
    {
        const char* level;
        const char* wildcards;
        juce::StringArray files;
        bool interested;
        // How many of the four calls below are reported; the level decides which ones.
        int numMessages; // enter, move, exit and drop sent
        // The expected JSON text of the fileName property, or null to skip the comparison.
        const char* lastFileName;
    };

    // One file is reported as a plain string, several as an array. Patterns may be quoted, are
    // separated by semicolons and ignore case, so "kick.WAV" matches "*.wav". One file that
    // matches nothing makes the whole drag uninteresting, yet a drop sent directly is still
    // reported.
    const Case cases[] = {
        { "Drop Only", "*.wav", { "/a/kick.wav" }, true, 1, "\"/a/kick.wav\"" },
        { "Drop Only", "'*.wav'; *.aif", { "/a/kick.WAV", "/a/b.aif" }, true, 1, "[\"/a/kick.WAV\", \"/a/b.aif\"]" },
        { "Drop Only", "*.wav", { "/a/kick.wav", "/a/notes.txt" }, false, 1, nullptr },
        { "Drop & Hover", "*.wav", { "/a/kick.wav" }, true, 3, "\"/a/kick.wav\"" },
        { "All Callbacks", "*.wav", { "/a/kick.wav" }, true, 4, "\"/a/kick.wav\"" },
        { "Drop Only", "{FOLDER}", { dir }, true, 1, nullptr },
        { "Drop Only", "{FOLDER}", { "/a/kick.wav" }, false, 1, nullptr },
        { "Drop Only", "", { "/a/kick.wav" }, false, 0, nullptr },
        { "Not a level", "*.wav", { "/a/kick.wav" }, false, 0, nullptr },
    };

    for (const auto& c : cases)
    {
        Surface s;
        Recorder r;
        s.addMouseCallbackListener (&r);
        s.setFileCallbackLevel (c.level, c.wildcards);
        EXPECT_EQ (s.isInterestedInFileDrag (c.files), c.interested) << c.level << " " << c.wildcards;

        s.fileDragEnter (c.files, 1, 2);
        s.fileDragMove (c.files, 3, 4);
        s.fileDragExit (c.files);
        s.filesDropped (c.files, 5, 6);
        ASSERT_EQ (r.drops.size(), c.numMessages) << c.level << " " << c.wildcards;

        if (c.numMessages == 0)
            continue;

        // The drop is sent last, so the last message is the drop, and its x of 5 tells it from the
        // calls at 1 and 3.
        const auto drop = juce::JSON::parse (r.drops[r.drops.size() - 1]);
        EXPECT_TRUE ((bool) drop["drop"]);
        EXPECT_TRUE ((bool) drop["hover"]);
        EXPECT_EQ ((int) drop["x"], 5);

        if (c.lastFileName != nullptr)
        {
            EXPECT_EQ (juce::JSON::toString (drop["fileName"], true), c.lastFileName);
        }
    }
}

TEST (MouseCallbackComponent, DraggingStaysInsideItsAreaAndReportsTheBounds)
{
    struct Bounds : MouseCallbackComponent::RectangleConstrainer::Listener
    {
        void boundsChanged (const juce::Rectangle<int>& b) override { last = b; }
        juce::Rectangle<int> last;
    };

    struct Case
    {
        juce::Rectangle<int> area, proposed, expected;
    };

    // A right edge at 95 + 20 = 115 is pulled back to 100, giving x = 80. A rectangle larger than
    // its area is aligned to the right and bottom edges: 40 - 50 = -10. An area without size
    // constrains nothing.
    for (const auto& c : { Case{ { 0, 0, 100, 50 }, { 95, 45, 20, 20 }, { 80, 30, 20, 20 } },
                           Case{ { 0, 0, 100, 50 }, { -10, -5, 20, 20 }, { 0, 0, 20, 20 } },
                           Case{ { 10, 10, 30, 30 }, { 0, 0, 50, 50 }, { -10, -10, 50, 50 } },
                           Case{ {}, { 500, 500, 20, 20 }, { 500, 500, 20, 20 } } })
    {
        MouseCallbackComponent m;
        Bounds listener;
        m.setDraggingBounds (c.area, &listener);
        auto b = c.proposed;
        // The rectangle goes in as proposed and comes out corrected. The four false flags say that
        // no edge is being stretched, so this is a move and the size stays.
        m.getConstrainer().checkBounds (b, {}, {}, false, false, false, false);
        EXPECT_EQ (b, c.expected) << c.area.toString();
        EXPECT_EQ (listener.last, c.expected);
    }

    // A real drag moves the component through the constrainer.
    juce::Component parent;
    parent.setSize (200, 200);
    MouseCallbackComponent m;
    parent.addAndMakeVisible (m);
    m.setBounds (0, 0, 20, 20);
    m.setDraggingEnabled (true);
    m.setDraggingBounds ({ 0, 0, 100, 50 }, nullptr);
    m.mouseDown (eventAt (m, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    // The drag covers 95 pixels each way, to (95, 95). Inside 100 x 50 a 20 x 20 component can go
    // no further than (80, 30).
    m.mouseDrag (eventAt (m, { 100.0f, 100.0f }, { 5.0f, 5.0f }));
    EXPECT_EQ (m.getPosition(), juce::Point<int> (80, 30));
}

TEST (MouseCallbackComponent, EventKindsAndCallbackLevelsHaveNamesAndAnIndexOutsideHasNone)
{
    struct Case
    {
        int index;
        const char *kind, *level;
    };

    // Kinds run from 0 to 10 and levels from 0 to 5, so from 6 on an index has a kind but no
    // level. The rows with -1 and 11 lie just outside both lists.
    for (const auto& c : { Case{ -1, "", "" }, Case{ 0, "Moved", "NoCallbacks" }, Case{ 1, "Dragged", "PopupMenuOnly" },
                           Case{ 2, "Clicked", "ClicksOnly" }, Case{ 3, "DoubleClicked", "ClicksAndEnter" },
                           Case{ 4, "MouseUp", "Drag" }, Case{ 5, "Entered", "AllCallbacks" },
                           Case{ 6, "FileMove", "" }, Case{ 7, "FileEnter", "" }, Case{ 8, "FileExit", "" },
                           Case{ 9, "FileDrop", "" }, Case{ 10, "Nothing", "" }, Case{ 11, "", "" } })
    {
        SCOPED_TRACE (c.index);
        EXPECT_EQ (MouseCallbackComponent::getEventKindName (c.index).toString(), c.kind);
        EXPECT_EQ (MouseCallbackComponent::getCallbackLevelName (c.index).toString(), c.level);
    }
}

} // namespace vezu
