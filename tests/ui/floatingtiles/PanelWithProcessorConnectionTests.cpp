// The index selector of a module-connection panel: a short list in the plain menu, a long one
// with its callbacks and "/" paths in submenus whose entries keep the ids of their list
// positions, and "Disconnect", which drops the index but keeps the module; connections undo in
// the module undo manager.

#include "engine/MainController.h"
#include "support/ModuleHostFixtures.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/PanelWithProcessorConnection.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

/** Offers the root module and a given list of indexes; content only while an index is chosen. */
class PanelWithProcessorConnectionIndexPanel final : public PanelWithProcessorConnection
{
public:
    PanelWithProcessorConnectionIndexPanel (FloatingTile* t, const juce::StringArray& e)
        : PanelWithProcessorConnection (t), entries (e)
    {
    }

    juce::Identifier getIdentifierForBaseClass() const override { return "IndexPanel"; }
    juce::Component* buildContent (int) override { return new juce::Component(); }
    void listSelectableModules (juce::StringArray& ids) override { ids.add (getRootModule()->getId()); }
    void listSelectableIndexes (juce::StringArray& list) override { list.addArray (entries); }
    bool usesIndexList() const override { return true; }

    juce::StringArray entries;
};

/** Each entry of the menu as "text=id", submenus as "name[...]", in menu order. */
juce::String panelWithProcessorConnectionDescribe (const juce::PopupMenu& menu)
{
    juce::StringArray parts;

    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();

        if (item.subMenu != nullptr)
            parts.add (item.text + "[" + panelWithProcessorConnectionDescribe (*item.subMenu) + "]");
        else
            parts.add (item.text + "=" + juce::String (item.itemID));
    }

    return parts.joinIntoString (" ");
}

TEST (PanelWithProcessorConnection, ALongIndexListOpensInSubmenusWhoseEntriesKeepTheirListPositions)
{
    test::RootChainHost mc;
    FloatingTile tile (mc.controller(), nullptr);

    struct Case
    {
        juce::StringArray entries;
        const char* menu;
        int chosenId, expectedIndex;
    };

    const Case cases[] = {
        // Six entries and "Disconnect": the plain menu, in list order.
        { { "onNoteOn", "Zeta", "group/beta", "alpha", "onTimer", "Mid" },
          "Disconnect=1 onNoteOn=2 Zeta=3 group/beta=4 alpha=5 onTimer=6 Mid=7",
          4,
          2 },
        // Seven: callbacks first, the rest sorted ignoring case, "/" opening a submenu.
        { { "onNoteOn", "Zeta", "group/beta", "alpha", "onTimer", "group/Alpha", "Mid" },
          "Disconnect=1 Callbacks[onNoteOn=2 onTimer=6] alpha=5 group[Alpha=7 beta=4] Mid=8 Zeta=3",
          4,
          2 },
    };

    for (const auto& c : cases)
    {
        PanelWithProcessorConnectionIndexPanel panel (&tile, c.entries);
        auto& selector = panel.getIndexSelector();
        EXPECT_TRUE (selector.isUsingCustomPopup());

        panel.connectWithUndo (&mc.root(), 0);
        EXPECT_EQ (panelWithProcessorConnectionDescribe (*selector.getRootMenu()), juce::String (c.menu));
        EXPECT_EQ (selector.getSelectedId(), 2);

        // Choosing an entry connects with its list position.
        selector.setSelectedId (c.chosenId, juce::sendNotificationSync);
        EXPECT_EQ (panel.getCurrentIndex(), c.expectedIndex) << c.menu;
        EXPECT_EQ (panel.getConnectedProcessor(), &mc.root());
        EXPECT_NE (panel.getContent(), nullptr);

        // "Disconnect" drops the index and the content, not the module.
        selector.setSelectedId (1, juce::sendNotificationSync);
        EXPECT_EQ (panel.getCurrentIndex(), -1);
        EXPECT_EQ (panel.getContent(), nullptr);
        EXPECT_EQ (panel.getConnectedProcessor(), &mc.root());
    }
}

/** Whether any pixel of the button, painted on black, has the hue of the (green) on colour. */
bool panelWithProcessorConnectionShowsGreen (juce::Button& b)
{
    b.setBounds (0, 0, 24, 24);
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        b.paintEntireComponent (g, true);
    }

    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (const auto c = image.getPixelAt (x, y); c.getGreen() > c.getRed() + 0x30)
                return true;

    return false;
}

TEST (PanelWithProcessorConnection, TheWorkspaceButtonIsAToggledIconThatARestoreRedraws)
{
    test::RootChainHost mc;
    FloatingTile tile (mc.controller(), nullptr);
    PanelWithProcessorConnectionIndexPanel panel (&tile, {});

    PanelWithProcessorConnection::Factory icons;
    EXPECT_FALSE (icons.createPath ("workspace").isEmpty());

    for (const char* name : { "Workspace", "[workspace]", "1 workspace" })
        EXPECT_FALSE (icons.createPath (name).isEmpty()) << name << " asks for the same icon";

    EXPECT_TRUE (icons.createPath ("other").isEmpty());
    EXPECT_EQ (icons.getIdList(), juce::StringArray ("workspace"));

    EXPECT_NE (dynamic_cast<GlobalVezuLookAndFeel*> (&panel.getModuleSelector().getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<GlobalVezuLookAndFeel*> (&panel.getIndexSelector().getLookAndFeel()), nullptr);

    auto& button = panel.getWorkspaceButton();
    EXPECT_TRUE (button.getClickingTogglesState());

    for (const bool follow : { true, false })
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("FollowWorkspace", follow);
        panel.fromDynamicObject (juce::var (o));
        EXPECT_EQ (button.getToggleState(), follow);
        EXPECT_EQ (panelWithProcessorConnectionShowsGreen (button), follow) << follow;
    }
}

TEST (PanelWithProcessorConnection, ConnectionsAreUndoneInTheModuleUndoManagerNotInTheScriptsOne)
{
    test::RootChainHost mc;
    FloatingTile tile (mc.controller(), nullptr);
    auto& modules = *mc.controller()->getModuleUndoManager();
    auto& controls = *mc.host()->getControlUndoManager();
    ASSERT_NE (&modules, &controls);
    controls.clearUndoHistory();

    PanelWithProcessorConnectionIndexPanel panel (&tile, { "first", "second" });
    panel.connectWithUndo (&mc.root(), 0);
    panel.connectWithUndo (&mc.root(), 1);

    EXPECT_FALSE (controls.canUndo()) << "Engine.undo() must not step through panel connections";
    ASSERT_TRUE (modules.canUndo());
    ASSERT_TRUE (modules.undo());
    EXPECT_EQ (panel.getCurrentIndex(), 0);

    // A full module-tree load clears it with the other one.
    mc.resetMainController();
    EXPECT_FALSE (modules.canUndo());
    EXPECT_FALSE (modules.canRedo());
}

} // namespace
} // namespace vezu
