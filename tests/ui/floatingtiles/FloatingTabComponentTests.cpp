// The tab container: its description, tab names, close and add buttons, the forward and back
// selection, and its menu operations (sorting by connected index, closing the other tabs,
// closing all, moving to the front and replacing a tab from JSON text).

#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "support/MouseEvents.h"
#include "support/XServerMouseButtons.h"
#include "ui/floatingtiles/FloatingTabComponent.h"
#include "ui/floatingtiles/FallbackPanels.h"
#include "ui/floatingtiles/PanelWithProcessorConnection.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// These tests build tab containers from JSON descriptions and drive them by menu actions, button
// clicks, made-up mouse events and real X button presses. Two kinds of set-up are used: a Tabs
// object with a module tree, for sorting panels by their connected index, and bare containers
// without a controller for the rest. The titles of the tiles in tab order serve as the readable
// result, and the helper that collects them also checks that the tab bar and the tile list agree.
// Clicks and window events arrive through the message loop, so those tests pump it until the
// expected state is reached.
class IndexPanel final : public PanelWithProcessorConnection
{
public:
    explicit IndexPanel (FloatingTile* t) : PanelWithProcessorConnection (t) {}

    juce::Identifier getIdentifierForBaseClass() const override { return "IndexPanel"; }
    juce::Component* buildContent (int) override { return new juce::Component(); }
    void listSelectableModules (juce::StringArray& ids) override { ids.add (getRootModule()->getId()); }
    void listSelectableIndexes (juce::StringArray& list) override { list.addArray ({ "a", "b", "c" }); }
    bool usesIndexList() const override { return true; }
};

// A container with a given number of plain tabs titled T0, T1 and so on, next to the controller
// whose root module the index panels connect to.
struct Tabs
{
    explicit Tabs (int numTabs)
    {
        juce::StringArray content;

        // The raw string ends inside the title, and the number and the closing quote are added
        // after it, so i = 1 gives {"Type": "Spacer", "Title": "T1"}.
        for (int i = 0; i < numTabs; ++i)
            content.add (R"({"Type": "Spacer", "Title": "T)" + juce::String (i) + "\"}");

        root = std::make_unique<FloatingTile> (
            mc.controller(), nullptr,
            juce::JSON::parse (R"({"Type": "Tabs", "Content": [)" + content.joinIntoString (",") + "]}"));
        root->setSize (400, 300);
    }

    FloatingTabComponent& tabs() { return *dynamic_cast<FloatingTabComponent*> (root->getCurrentFloatingPanel()); }

    // Replaces a tab's content with a panel connected to the root module at the given index, and
    // titles it after that index, so index 2 shows up as I2 in order().
    void connect (int tab, int index)
    {
        auto* tile = tabs().getComponent (tab);
        auto panel = std::make_unique<IndexPanel> (tile);
        // The plain pointer is taken before the move, which leaves the unique_ptr empty. The tile
        // holds the panel from then on.
        auto* p = panel.get();
        tile->setContent (std::move (panel));
        p->setCustomTitle ("I" + juce::String (index));
        p->connectWithUndo (&mc.root(), index);
    }

    // The titles of the tiles in order; each tab must show its own tile.
    juce::String order()
    {
        juce::StringArray titles;
        auto& t = tabs();
        // The container keeps its tiles and its tabs in two lists. An operation that moved or
        // removed an entry in only one of them would be caught here or in the loop below.
        EXPECT_EQ (t.getNumComponents(), t.getNumTabs());

        for (int i = 0; i < t.getNumComponents(); ++i)
        {
            EXPECT_EQ (t.getTabContentComponent (i), t.getComponent (i)) << i;
            titles.add (t.getComponent (i)->getCurrentFloatingPanel()->getBestTitle());
        }

        return titles.joinIntoString (" ");
    }

    // Declared before the tile, so the tile and its panels are destroyed while the controller and
    // its root module still exist.
    test::RootChainHost mc;
    std::unique_ptr<FloatingTile> root;
};

TEST (FloatingTabComponent, SortPutsConnectionPanelsFirstByIndexAndKeepsTheRestInOrder)
{
    // Created first in the test and destroyed last, because components need the message manager
    // for their whole life.
    juce::ScopedJuceInitialiser_GUI gui;
    Tabs t (5);
    t.connect (0, 2);
    t.connect (2, 0);
    t.connect (3, 1);
    t.connect (4, 1); // a tie keeps its order
    ASSERT_EQ (juce::String ("I2 T1 I0 I1 I1"), t.order());

    // The two tied tabs both read I1, so the titles cannot show whether they were swapped.
    // Remembering the tiles themselves can: they have to move from 3 and 4 to 1 and 2 in the same
    // order.
    auto* firstOne = t.tabs().getComponent (3);
    auto* secondOne = t.tabs().getComponent (4);
    t.tabs().performTabMenuAction (FloatingTabComponent::SortTabs, 0);
    EXPECT_EQ (juce::String ("I0 I1 I1 I2 T1"), t.order());
    EXPECT_EQ (firstOne, t.tabs().getComponent (1));
    EXPECT_EQ (secondOne, t.tabs().getComponent (2));
}

TEST (FloatingTabComponent, CloseOthersCloseAllAndMoveToFront)
{
    juce::ScopedJuceInitialiser_GUI gui;
    {
        Tabs t (4);
        // The number is the tab the menu was opened on; this one is kept and the others go.
        t.tabs().performTabMenuAction (FloatingTabComponent::CloseOtherTabs, 2);
        EXPECT_EQ (juce::String ("T2"), t.order());
    }
    {
        Tabs t (3);
        t.tabs().performTabMenuAction (FloatingTabComponent::MoveToFront, 2);
        // Only the chosen tab jumps to the front, and the others keep their order behind it. A
        // plain swap with the first tab would have given T2 T1 T0.
        EXPECT_EQ (juce::String ("T2 T0 T1"), t.order());

        t.tabs().performTabMenuAction (FloatingTabComponent::CloseAllTabs, 0);
        EXPECT_EQ (juce::String(), t.order());

        t.tabs().performTabMenuAction (FloatingTabComponent::CloseOtherTabs, 0); // nothing left to act on
        t.tabs().performTabMenuAction (FloatingTabComponent::MoveToFront, 1);
        EXPECT_EQ (0, t.tabs().getNumTabs());
    }
}

TEST (FloatingTabComponent, ReplacingATabTakesOnlyAJSONObject)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Tabs t (2);

    // Besides text that does not parse, the list holds valid JSON that is not an object. A failed
    // call must also leave the old tab in place, which the order shows.
    for (auto* text : { "not json", "[1, 2]", "3", "null" })
    {
        EXPECT_TRUE (t.tabs().replaceTabWithJSON (1, text).failed()) << text;
        EXPECT_EQ (juce::String ("T0 T1"), t.order()) << text;
    }

    EXPECT_TRUE (t.tabs().replaceTabWithJSON (1, R"({"Type": "Spacer", "Title": "New"})").wasOk());
    EXPECT_EQ (juce::String ("T0 New"), t.order());
    // The text is a valid object this time, so the failure comes from the index: there are only
    // two tabs.
    EXPECT_TRUE (t.tabs().replaceTabWithJSON (5, "{}").failed());

    // From the menu: text that is no panel description changes nothing and opens no window.
    for (auto* text : { "not json", "[1, 2]", R"({"Type": "Spacer", "Title": "Clip"})" })
    {
        // The menu action takes its text from the system clipboard, which therefore has to be
        // filled before the action is performed.
        juce::SystemClipboard::copyTextToClipboard (text);
        t.tabs().performTabMenuAction (FloatingTabComponent::ReplaceTab, 0);
        test::pumpPosted();
        // An error message box would be counted here as a modal component. The check comes after
        // the posted messages have run, so a box opened with a delay is noticed too.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << text;
    }

    // Only the last of the three texts replaced tab 0; the second tab still has the panel from the
    // direct call.
    EXPECT_EQ (juce::String ("Clip New"), t.order());
}

// Builds a root tile without a controller, which is enough for tests that need no modules. Giving
// it a size lays the container out, and the tab names depend on that.
std::unique_ptr<FloatingTile> makeTabs (const juce::String& json, int width = 400, int height = 300)
{
    auto root = std::make_unique<FloatingTile> (nullptr, nullptr, juce::JSON::parse (json));
    root->setSize (width, height);
    return root;
}

FloatingTabComponent& tabsOf (FloatingTile& root)
{
    return *dynamic_cast<FloatingTabComponent*> (root.getCurrentFloatingPanel());
}

TEST (FloatingTabComponent, ANewContainerHasOneEmptyTabNamedAfterItsPanelOnceLaidOut)
{
    juce::ScopedJuceInitialiser_GUI gui;
    FloatingTile root (nullptr, nullptr);
    // Made outside the tile's content at first, so the container can be looked at before any
    // layout has happened.
    auto tabs = std::make_unique<FloatingTabComponent> (&root);

    ASSERT_EQ (tabs->getNumTabs(), 1);
    EXPECT_TRUE (tabs->getComponent (0)->isEmpty());
    EXPECT_EQ (tabs->getTabNames()[0], "Untitled");

    root.setContent (std::move (tabs));
    // Setting the size triggers the layout that replaces the placeholder name with the panel's
    // title.
    root.setSize (300, 200);
    EXPECT_EQ (tabsOf (root).getTabNames()[0], "Empty");
}

TEST (FloatingTabComponent, TheDescriptionKeepsTheSelectedTabAndTheCycleKeyAndUnfoldsEveryTile)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The first tile asks to be folded. Inside a tab container that has to be undone, since a
    // folded tile would leave its tab without visible content.
    const juce::String two =
        R"({"Type": "Spacer", "Title": "A", "LayoutData": {"Folded": 1}}, {"Type": "Spacer", "Title": "B"})";

    struct Case
    {
        juce::String extra;
        int selected;
    };

    // Covers a valid index, a missing one and one beyond the two tabs. The last two end at -1,
    // which in a juce::TabbedComponent means that no tab is selected.
    for (const auto& c : { Case{ R"(, "CurrentTab": 1)", 1 }, Case{ "", -1 }, Case{ R"(, "CurrentTab": 7)", -1 } })
    {
        auto root = makeTabs (R"({"Type": "Tabs", "Content": [)" + two + "]" + c.extra + "}");
        auto& tabs = tabsOf (*root);
        EXPECT_EQ (tabs.getCurrentTabIndex(), c.selected) << c.extra;
        EXPECT_FALSE (tabs.getComponent (0)->isFolded()) << c.extra;
        // The flag must be cleared in the stored layout data as well and not just ignored on
        // display, or it would come back with the next save.
        EXPECT_EQ ((int) tabs.getComponent (0)->getLayoutData().get (FloatingTile::LayoutData::Folded), 0);
    }

    // The extra empty object adds a third tab, so that index 2 can be selected and a value other
    // than the earlier ones is written.
    auto root = makeTabs (R"({"Type": "Tabs", "CycleKeyPress": "next-tab", "Content": [)" + two + R"(, {}]})");
    auto& tabs = tabsOf (*root);
    tabs.setCurrentTabIndex (2);
    auto written = tabs.toDynamicObject();
    EXPECT_EQ ((int) written["CurrentTab"], 2);
    EXPECT_EQ (written["CycleKeyPress"].toString(), "next-tab");

    // An empty key keeps the one there is; a container without one still writes the key.
    tabs.fromDynamicObject (juce::JSON::parse (R"({"Type": "Tabs", "CycleKeyPress": ""})"));
    EXPECT_EQ (tabs.getCycleKeyPress().toString(), "next-tab");

    auto plain = makeTabs (R"({"Type": "Tabs"})");
    EXPECT_TRUE (tabsOf (*plain).toDynamicObject().getDynamicObject()->hasProperty ("CycleKeyPress"));
}

TEST (FloatingTabComponent, TabsShowTheBestTitleAndARenameThatIsClearedFallsBackToIt)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Covers the three sources of a name: a title of its own, the panel type where there is none,
    // and the title of the panel inside a nested container.
    auto root = makeTabs (R"({"Type": "Tabs", "Content": [{"Type": "Spacer", "Title": "Custom"}, {"Type": "Spacer"},
                              {"Type": "HorizontalTile", "Content": [{"Type": "Spacer", "Title": "Inner"}]}]})");
    auto& tabs = tabsOf (*root);
    EXPECT_EQ (tabs.getTabNames().joinIntoString ("|"), "Custom|Spacer|Inner");

    tabs.getComponent (0)->getCurrentFloatingPanel()->setCustomTitle ({});
    // Names are refreshed during layout, so clearing the title shows in the tab only after this
    // call.
    tabs.resized();
    EXPECT_EQ (tabs.getTabNames()[0], "Spacer");
}

TEST (FloatingTabComponent, ForwardAndBackWrapRound)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto root = makeTabs (R"({"Type": "Tabs", "CurrentTab": 0, "Content": [{}, {}, {}]})");
    auto& tabs = tabsOf (*root);
    juce::Array<int> seen;

    // Starting at tab 0, three steps forward give 1, 2 and, past the end, 0. The single step back
    // after the loop wraps from 0 to 2.
    for (int i = 0; i < 3; ++i)
    {
        tabs.selectAdjacentTab (true);
        seen.add (tabs.getCurrentTabIndex());
    }

    tabs.selectAdjacentTab (false);
    seen.add (tabs.getCurrentTabIndex());
    EXPECT_EQ (seen, juce::Array<int> ({ 1, 2, 0, 2 }));

    auto single = makeTabs (R"({"Type": "Tabs", "CurrentTab": 0, "Content": [{}]})");
    // With one tab the next tab is the same one, so the selection stays at 0 and does not become
    // invalid.
    tabsOf (*single).selectAdjacentTab (true);
    EXPECT_EQ (tabsOf (*single).getCurrentTabIndex(), 0);
}

/** A point where a press lands on the tabbed component itself, not on one of its children. */
std::optional<juce::Point<int>> tabsOwnPoint (FloatingTabComponent& tabs)
{
    // The hit test starts at the top-level component, as a real press does, so anything lying over
    // the container is taken into account.
    auto* top = tabs.getTopLevelComponent();

    // Goes through the container row by row until the topmost component under a point is the
    // container itself. There is no result if its children cover it completely.
    for (int y = 0; y < tabs.getHeight(); ++y)
        for (int x = 0; x < tabs.getWidth(); ++x)
            if (top->getComponentAt (top->getLocalPoint (&tabs, juce::Point<int> (x, y))) == &tabs)
                return juce::Point<int> (x, y);

    return std::nullopt;
}

TEST (FloatingTabComponent, TheForwardAndBackButtonsSwitchTabsOnlyOnTheTabbedComponentItself)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto root = makeTabs (R"({"Type": "Tabs", "CurrentTab": 0, "Content": [{}, {}, {}]})");
    auto& tabs = tabsOf (*root);

    struct Case
    {
        int flags;
        bool onChild;
        int expected;
    };

    // The cases build on one another, because the selection carries over: forward takes 0 to 1, 2
    // and round to 0, back takes it to 2 and then 1. The last three must leave it at 1. A held
    // shift key does not stop the back button from working.
    const Case cases[] = {
        { FloatingTabComponent::forwardButtonFlag, false, 1 },
        { FloatingTabComponent::forwardButtonFlag, false, 2 },
        { FloatingTabComponent::forwardButtonFlag, false, 0 },
        { FloatingTabComponent::backButtonFlag, false, 2 },
        { FloatingTabComponent::backButtonFlag | juce::ModifierKeys::shiftModifier, false, 1 },
        { juce::ModifierKeys::leftButtonModifier, false, 1 },
        { juce::ModifierKeys::rightButtonModifier, false, 1 },
        { FloatingTabComponent::forwardButtonFlag, true, 1 }, // a press on the tab bar
    };

    for (const auto& c : cases)
    {
        // The container receives the call in any case; only the component named in the event
        // differs, which is how a press on a child can be told from one on the container.
        juce::Component* eventComponent = &tabs;

        if (c.onChild)
            eventComponent = &tabs.getTabbedButtonBar();

        tabs.mouseDown (test::mouseEventWith (*eventComponent, juce::ModifierKeys (c.flags), {}, {}, false));
        EXPECT_EQ (tabs.getCurrentTabIndex(), c.expected) << c.flags << (c.onChild ? " on a child" : "");
    }
}

TEST (FloatingTabComponent, TheMousesBackAndForwardButtonsReachItThroughTheWindowSystem)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto root = makeTabs (R"({"Type": "Tabs", "CurrentTab": 0, "Content": [{}, {}, {}]})");
    // A real window is needed here, because the presses are sent through the X server and not by
    // calling mouseDown.
    root->addToDesktop (0);
    root->setVisible (true);
    auto& tabs = tabsOf (*root);

    const auto point = tabsOwnPoint (tabs);
    ASSERT_TRUE (point.has_value()) << "the tab bar and the tab cover the whole container";

    // The window's first paints go through the display connection too: let them finish, so that
    // no round trip of theirs takes the press into Xlib's queue unseen.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    // X buttons: 9 forward, 8 back; the middle button (2) is no tab switch.
    const std::pair<unsigned int, int> presses[] = { { 9, 1 }, { 9, 2 }, { 8, 1 }, { 2, 1 }, { 8, 0 }, { 8, 2 } };

    // The expected tabs build on one another as well: 9 gives 1 and 2, 8 gives 1, the middle
    // button stays at 1, and 8 then gives 0 and wraps to 2.
    for (const auto& press : presses)
    {
        const auto button = press.first;
        const auto expected = press.second;
        ASSERT_TRUE (test::pressXMouseButton (tabs, *point, button)) << "no X display";
        // The press comes back as a window event at some later time, so the loop runs until the
        // tab is right or two seconds have passed.
        EXPECT_TRUE (test::pumpUntil ([&] { return tabs.getCurrentTabIndex() == expected; }, 2000))
            << "button " << button << ": tab " << tabs.getCurrentTabIndex() << ", expected " << expected;
    }

    root->removeFromDesktop();
}

TEST (FloatingTabComponent, CloseButtonsAndTheAddButton)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto root = makeTabs (R"({"Type": "Tabs", "Content": [{}, {"Type": "Spacer"}, {}]})");
    auto& tabs = tabsOf (*root);

    for (int i = 0; i < 3; ++i)
        EXPECT_NE (tabs.getCloseButton (i), nullptr) << i;

    // A vital tile keeps its tab; an empty tab closes without a question.
    tabs.getComponent (1)->setVital (true);
    // The close buttons are brought up to date during layout, so the change to a vital tile takes
    // effect with this call.
    tabs.resized();
    EXPECT_EQ (tabs.getCloseButton (1), nullptr);

    tabs.getCloseButton (2)->triggerClick();
    // triggerClick only posts the click, so the tab goes away while messages are pumped. The check
    // after it reports a timeout.
    test::pumpUntil ([&] { return tabs.getNumTabs() == 2; });
    EXPECT_EQ (tabs.getNumTabs(), 2);

    // The add button sits 4 pixels after the last tab, the bar beside the tile's fold button;
    // by default it adds an empty tab.
    auto& bar = tabs.getTabbedButtonBar();
    const auto foldOffset = root->showsFoldButton() ? 16 : 0;
    EXPECT_EQ (bar.getX(), foldOffset);
    // The tab's right edge is measured within the bar and the button's bounds within the
    // container, so the bar's offset is added. With a fold button and a last tab ending at 120,
    // the add button starts at 16 + 120 + 4 = 140.
    EXPECT_EQ (tabs.getAddButton().getBounds(),
               juce::Rectangle<int> (foldOffset + bar.getTabButton (1)->getRight() + 4, 2, 16, 16));
    tabs.getAddButton().triggerClick();
    test::pumpUntil ([&] { return tabs.getNumTabs() == 3; });
    EXPECT_EQ (tabs.getNumTabs(), 3);
    // The new tab is put at the end and is selected straight away.
    EXPECT_EQ (tabs.getCurrentTabIndex(), 2);

    int calls = 0;
    // A callback replaces the default action and does not add to it: the count goes up while the
    // number of tabs stays at 3.
    tabs.setAddButtonCallback ([&calls] { ++calls; });
    tabs.getAddButton().triggerClick();
    test::pumpUntil ([&] { return calls == 1; });
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (tabs.getNumTabs(), 3);

    // An empty callback brings the default action back, so the next click adds a tab again.
    tabs.setAddButtonCallback ({});
    tabs.getAddButton().triggerClick();
    test::pumpUntil ([&] { return tabs.getNumTabs() == 4; });
    EXPECT_EQ (tabs.getNumTabs(), 4);

    // A fixed container offers neither.
    auto fixed = makeTabs (R"({"Type": "Tabs", "Dynamic": false, "Content": [{}, {}]})");
    EXPECT_EQ (tabsOf (*fixed).getCloseButton (0), nullptr);
    EXPECT_FALSE (tabsOf (*fixed).getAddButton().isVisible());
}

TEST (FloatingTabComponent, TheTabLookAndFeelSizesTabsByTheirText)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto root = makeTabs (R"({"Type": "Tabs", "Content": [{"Type": "Spacer", "Title": "Presets"}]})");
    auto& tabs = tabsOf (*root);
    auto* b = tabs.getTabbedButtonBar().getTabButton (0);
    auto& laf = dynamic_cast<FloatingTabComponent::LookAndFeel&> (tabs.getTabbedButtonBar().getLookAndFeel());

    // The width is that of the text in a 14 point font plus 48 pixels, cut to a whole number. The
    // font is measured here too, so the test does not depend on the installed typeface.
    EXPECT_EQ (laf.getTabButtonBestWidth (*b, 24), (int) (juce::Font (14.0f).getStringWidthFloat ("Presets") + 48.0f));
    juce::Rectangle<int> text;
    juce::Component extra;
    // The close button is 16 pixels wide and ends 2 pixels before the tab's right edge, hence the
    // 18. In a tab 100 pixels wide it would start at 82.
    EXPECT_EQ (laf.getTabButtonExtraComponentBounds (*b, text, extra),
               juce::Rectangle<int> (b->getWidth() - 18, 2, 16, 16));
    // The tab bar takes the top 24 of the 300 pixels, which leaves 276 for the content.
    EXPECT_EQ (tabs.getContainerBounds(), juce::Rectangle<int> (0, 24, 400, 276));
}

} // namespace
} // namespace vezu
