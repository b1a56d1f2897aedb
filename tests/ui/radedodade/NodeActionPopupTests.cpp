// The action popup of a node box: the layout of its buttons and property areas, the menus and
// what a chosen item does, the keys, and the popup drawn as a reference image.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/PropertyIds.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/NodeActionPopup.h"
#include "ui/radedodade/PropertyEditor.h"
#include "ui/widgets/ZoomableViewport.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

using testing::makeNetwork;
using testing::makeNode;

// Keeps the message loop running for the given number of milliseconds, so that clicks and menu
// results posted asynchronously arrive before they are checked.
void runActionPopupLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** A node box that records the commands it is sent. */
struct ActionRecordingNodeBox : public DefaultParameterNodeComponent
{
    using DefaultParameterNodeComponent::DefaultParameterNodeComponent;

    // Replaces the base class's handling, so a command is noted but not carried out: the network
    // stays unchanged, and the list shows both which commands arrived and in what order.
    void handleNodeMenuCommand (int command) override { commands.add (command); }

    juce::Array<int> commands;
};

// One gain node with a comment, in a network with undo enabled. The initialiser is declared before
// the network so that JUCE is still running when the network is released.
struct ActionPopupNetwork
{
    ActionPopupNetwork()
    {
        auto gain = makeNode ("gain2", "core.gain");
        gain.setProperty (PropertyIds::Comment, "Input level", nullptr);
        network = new DspNetwork (makeNetwork ("net", { gain }));
        network->setUndoEnabled (true);
    }

    NodeBase* gain() const { return network->getNodeWithId ("gain2"); }

    juce::ScopedJuceInitialiser_GUI gui;
    DspNetwork::Ptr network;
};

/** A component of a fixed height standing for a property area. */
std::unique_ptr<juce::Component> actionPopupArea (int height)
{
    // The height is the part that counts, since the popup takes a node area's height from it. The
    // width of 10 is replaced by the layout.
    auto c = std::make_unique<juce::Component>();
    c->setSize (10, height);
    return c;
}

TEST (NodeActionPopup, ButtonsOverTheNodeAreaTheTitleAndTheNetworkArea)
{
    ActionPopupNetwork f;
    ActionRecordingNodeBox box (f.gain());

    // The size given to the popup and the bounds expected from it. The buttons are centred in
    // three equal columns of a strip 50 high: at width 300 the first centre is (50, 25), which
    // puts a 32 pixel button at (34, 9). The areas below are cut from what remains, top to bottom,
    // so at height 160 the title gets 10 instead of 28. At 90 x 30 the strip itself shrinks to 30,
    // the first centre is (15, 15) and the button starts at -1.
    struct Case
    {
        int w, h;
        juce::Rectangle<int> wrap, surround, exportButton, nodeArea, title, networkArea;
    };

    // Node area 100 high; the title 28; the network area takes the rest.
    const Case cases[] = {
        { 300,
          300,
          { 34, 9, 32, 32 },
          { 134, 9, 32, 32 },
          { 234, 9, 32, 32 },
          { 0, 50, 300, 100 },
          { 0, 150, 300, 28 },
          { 0, 178, 300, 122 } },
        { 300,
          160,
          { 34, 9, 32, 32 },
          { 134, 9, 32, 32 },
          { 234, 9, 32, 32 },
          { 0, 50, 300, 100 },
          { 0, 150, 300, 10 },
          { 0, 160, 300, 0 } },
        { 90,
          30,
          { -1, -1, 32, 32 },
          { 29, -1, 32, 32 },
          { 59, -1, 32, 32 },
          { 0, 30, 90, 0 },
          { 0, 30, 90, 0 },
          { 0, 30, 90, 0 } },
    };

    for (const auto& c : cases)
    {
        // The network area is passed in 40 high, yet the first case expects 122. Its own height
        // does not count once the popup is resized by hand, as it fills the rest: 300 - 50 - 100 -
        // 28.
        NodeActionPopup popup (&box, actionPopupArea (100), actionPopupArea (40));
        popup.setSize (c.w, c.h);
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));

        EXPECT_EQ (popup.getButton ("wrap").getBounds(), c.wrap);
        EXPECT_EQ (popup.getButton ("surround").getBounds(), c.surround);
        EXPECT_EQ (popup.getButton ("export").getBounds(), c.exportButton);
        // Areas have no accessor and are reached by child index: the three buttons come first, so
        // the node area is child 3 and the network area child 4. Adding a child before them would
        // break this.
        EXPECT_EQ (popup.getChildComponent (3)->getBounds(), c.nodeArea);
        EXPECT_EQ (popup.getTitleArea(), c.title);
        EXPECT_EQ (popup.getChildComponent (4)->getBounds(), c.networkArea);
    }

    // The icons: each name has its own, a web address is kept as it is.
    NodeActionPopup popup (&box, nullptr, nullptr);

    for (auto* name : { "wrap", "surround", "export" })
        EXPECT_FALSE (popup.createPath (name).isEmpty()) << name;

    EXPECT_TRUE (popup.createPath ("other").isEmpty());
    // These two calls are made for their side effect of recording an id, and the paths are not
    // used. An ordinary name is turned to lower case with a hyphen for the space, so "Wrap Icon"
    // is recorded as "wrap-icon".
    popup.createPath ("https://example.org/Wrap Icon");
    popup.createPath ("Wrap Icon");
    EXPECT_TRUE (popup.getIdList().contains ("https://example.org/Wrap Icon"));
    EXPECT_TRUE (popup.getIdList().contains ("wrap-icon"));
}

TEST (NodeActionPopup, MenusSendTheChosenCommandToTheBoxAndCloseTheModalWindow)
{
    struct Case
    {
        const char* button;
        const char* header;
        juce::StringArray items;
    };

    // Items are written as command id and text, in menu order. That order is not numeric: clone
    // (16) stands before nomidi (15). The ids are what the box receives, so they must not be
    // renumbered to match the positions.
    const Case cases[] = {
        { "export",
          "Export Node",
          { "1 Export as custom CPP class", "2 Export as project CPP class", "3 Export as Base64 snippet",
            "4 Export as template", "5 Create screenshot" } },
        { "wrap",
          "Move into container",
          { "9 Wrap into chain", "10 Wrap into split", "11 Wrap into multi", "12 Wrap into frame", "13 Wrap into fix32",
            "14 Wrap into midichain", "16 Wrap into clone", "15 Wrap into nomidi", "17 Wrap into soft bypass",
            "18 Wrap into oversample4" } },
        { "surround", "Surround with Node pair", { "19 Surround with feedback", "20 Surround with M/S" } },
    };

    for (const auto& c : cases)
    {
        // The menu is kept in a variable because the iterator refers to it and does not own it.
        auto m = NodeActionPopup::createMenu (c.button);
        juce::PopupMenu::MenuItemIterator it (m);
        ASSERT_TRUE (it.next());
        EXPECT_TRUE (it.getItem().isSectionHeader);
        EXPECT_EQ (it.getItem().text, c.header);

        juce::StringArray items;

        while (it.next())
            items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);

        EXPECT_EQ (items, c.items) << c.button;
    }

    // An unknown button name gives an empty menu, without even a header.
    EXPECT_EQ (NodeActionPopup::createMenu ("other").getNumItems(), 0);

    // A chosen item reaches the box and closes the popup shown as the viewport's modal window.
    ActionPopupNetwork f;
    auto* box = new ActionRecordingNodeBox (f.gain());
    vezu::ZoomableViewport viewport (box);
    viewport.setSize (800, 600);
    auto popup = NodeActionPopup::createFor (*box);
    ASSERT_NE (popup, nullptr);
    // The popup is released to the viewport on the next line and is deleted when the overlay
    // closes. A weak reference turns null at that moment, which the last check of this test uses.
    juce::WeakReference<NodeActionPopup> shown (popup.get());
    viewport.showInOverlay (popup.release(), { 0, 0, 10, 10 });

    // Zero is the result a JUCE menu gives when it is closed without a choice. It must not reach
    // the box, and the popup has to stay open for another try.
    shown->performMenuCommand (0); // dismissed
    EXPECT_TRUE (box->commands.isEmpty());
    ASSERT_NE (viewport.getOverlayPopup(), nullptr);

    // Command 10 is forwarded once, and the popup closes and deletes itself within this call: the
    // checks below run no message loop. The caller therefore must not touch the popup afterwards.
    shown->performMenuCommand (10);
    EXPECT_EQ (box->commands, juce::Array<int> ({ 10 }));
    EXPECT_EQ (viewport.getOverlayPopup(), nullptr);
    EXPECT_EQ (shown.get(), nullptr);
}

// Notes the name of each clicked button, so that the order of the clicks can be checked as well as
// their number.
struct ActionClickCounter : public juce::Button::Listener
{
    void buttonClicked (juce::Button* b) override { clicked.add (b->getName()); }
    juce::StringArray clicked;
};

TEST (NodeActionPopup, LettersClickTheirButtonAndTabFocusesTheFirstButton)
{
    ActionPopupNetwork f;
    ActionRecordingNodeBox box (f.gain());
    NodeActionPopup popup (&box, actionPopupArea (20), actionPopupArea (20));
    popup.setSize (300, 200);
    // Keyboard focus needs a component with a window, so the popup is put on the desktop here and
    // taken off at the end of the test.
    popup.addToDesktop (0);
    popup.setVisible (true);
    ActionClickCounter counter;

    for (auto* name : { "wrap", "surround", "export" })
        popup.getButton (name).addListener (&counter);

    EXPECT_TRUE (popup.keyPressed (juce::KeyPress ('w', {}, 'w')));
    // The upper case letter with shift has to work like the plain one, so the case of the key does
    // not matter.
    EXPECT_TRUE (popup.keyPressed (juce::KeyPress ('S', juce::ModifierKeys::shiftModifier, 'S')));
    EXPECT_TRUE (popup.keyPressed (juce::KeyPress ('e', {}, 'e')));
    // A key without a button is left unhandled, so it can travel on to other components. The same
    // goes for tab with shift on the next line.
    EXPECT_FALSE (popup.keyPressed (juce::KeyPress ('x', {}, 'x')));
    EXPECT_FALSE (popup.keyPressed (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)));
    // The key press returns before its click is delivered, so the names are compared only after
    // the loop has run.
    runActionPopupLoop (50);
    EXPECT_EQ (counter.clicked, juce::StringArray ({ "wrap", "surround", "export" }));
    // The return value is true only if a menu was open, which makes closing them a check at the
    // same time. The loop that follows delivers the results of the closed menus, and none of them
    // may become a command.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()); // each click opened its menu
    runActionPopupLoop (50);
    EXPECT_TRUE (box.commands.isEmpty());

    // The counter is declared after the popup and destroyed first, so it is removed from the
    // buttons while both exist.
    for (auto* name : { "wrap", "surround", "export" })
        popup.getButton (name).removeListener (&counter);

    // Tab hands the focus to the first button (where the display gives focus at all).
    popup.grabKeyboardFocus();

    // Waits up to 2000 ms for the focus. On a display that grants none the tab check is skipped,
    // and the test does not fail for that.
    if (vezu::test::pumpUntil ([&] { return popup.hasKeyboardFocus (false); }, 2000))
    {
        EXPECT_TRUE (popup.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
        EXPECT_TRUE (popup.getButton ("wrap").hasKeyboardFocus (false));
    }

    popup.removeFromDesktop();
}

TEST (NodeActionPopup, ThePopupOfANodeIsDrawnAsItsReferenceImage)
{
    ActionPopupNetwork f;
    ActionRecordingNodeBox box (f.gain());
    auto popup = NodeActionPopup::createFor (box);
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getWidth(), 400);

    // The node's rows (without ID, FactoryPath, Bypassed), then the network's (without ID, FactoryPath).
    auto* nodeEditor = dynamic_cast<PropertyEditor*> (popup->getChildComponent (3));
    auto* networkEditor = dynamic_cast<PropertyEditor*> (popup->getChildComponent (4));
    ASSERT_NE (nodeEditor, nullptr);
    ASSERT_NE (networkEditor, nullptr);
    // createFor sizes the popup to fit its parts exactly: the strip of 50, the node's editor, the
    // title of 28 and the network's editor. Editors of 100 and 122 would give 50 + 100 + 28 + 122
    // = 300, with nothing cut off and no gap below.
    EXPECT_EQ (popup->getHeight(), 50 + nodeEditor->getHeight() + 28 + networkEditor->getHeight());
    EXPECT_EQ (networkEditor->getBounds().getBottom(), popup->getHeight());

    for (auto* e : { nodeEditor, networkEditor })
        for (int i = 0; i < e->getPanel().getNumRows(); ++i)
            for (auto* hidden : { "ID", "FactoryPath" })
                EXPECT_NE (e->getPanel().getRow (i)->getName(), hidden);

    // The RGB image has no alpha channel, so an opaque background is supplied. Its colour is part
    // of the reference picture.
    auto img = vezu::test::renderComponent (*popup, juce::Colour (0xff333333), juce::Image::RGB);

    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade");
    vezu::test::expectMatchesReference (img, folder, "node-action-popup", 0.01, 24, 1);
}

} // namespace
} // namespace radedodade
