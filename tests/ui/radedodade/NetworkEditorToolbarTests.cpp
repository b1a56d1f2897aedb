// The network editor's toolbar (its items' places, tooltips, on and enabled states, clicks) and
// the network graph panel on the product's equaliser network, with its picture.

#include "processors/data/ProcessorWithExternalData.h"
#include "processors/effects/EffectProcessorChain.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "support/ModuleHostFixtures.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "support/radedodade/TestNodes.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTilePopup.h"
#include "ui/floatingtiles/JSONEditor.h"
#include "ui/radedodade/ContainerComponent.h"
#include "ui/radedodade/GraphActions.h"
#include "ui/radedodade/NetworkEditorToolbar.h"
#include "ui/radedodade/PropertyEditor.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

// Blocks the calling test for the given number of milliseconds while the message loop runs, so
// that work which components post asynchronously is delivered before the next assertion reads its
// effect. As with other message manager calls, it belongs on the message thread.
void runToolbarLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Builds a single left press at (5, 5) with the component as both target and originator. Tests
// pass it straight to mouseDown, so a click needs neither a window nor a real pointer, and no JUCE
// dispatch stands between the test and the button's own handler.
juce::MouseEvent toolbarClickOn (juce::Component& c)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), { 5.0f, 5.0f },
                             juce::Time::getCurrentTime(), 1, false);
}

// A network of one plain node and one container, shown in a wrapper 900 wide. The member order
// matters: the JUCE initialiser is built first and destroyed last, and the wrapper goes before the
// network whose raw pointer its graph was given.
struct Editor
{
    Editor()
    {
        network = new DspNetwork (testing::makeNetwork (
            "net", { testing::makeNode ("gain1", "core.gain"), testing::makeNode ("chain1", "container.chain") }));
        network->setUndoEnabled (true);
        wrapper = std::make_unique<DspNetworkGraph::WrapperWithMenuBar> (new DspNetworkGraph (network.get()));
        wrapper->setSize (900, 500);
    }

    // The id must belong to a button the wrapper holds, since the result is dereferenced. A failed
    // lookup is recorded with EXPECT because the ASSERT macros return without a value and cannot
    // be used in a function that returns a reference.
    DspNetworkGraph::ActionButton& button (const char* id)
    {
        auto* b = wrapper->getButton (id);
        EXPECT_NE (b, nullptr) << id;
        return *b;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    DspNetwork::Ptr network;
    std::unique_ptr<DspNetworkGraph::WrapperWithMenuBar> wrapper;
};

TEST (NetworkEditorToolbar, ItemsStandInBarOrderAndTheLastEndsAt677)
{
    Editor e;
    auto& w = *e.wrapper;
    // The fixture's 900 pixels exceed the 677 that the items take, so the positions checked here
    // are the natural ones without squeezing.
    ASSERT_EQ (w.getNumToolbarItems(), 26);
    EXPECT_EQ (w.getToolbarItem (0)->getName(), "zoom");
    EXPECT_EQ (w.getToolbarItem (1), w.getBookmarkBox());
    EXPECT_EQ (w.getToolbarItem (25)->getName(), "properties");
    EXPECT_EQ (w.getToolbarItem (25)->getRight(), 677);
    EXPECT_EQ (w.getToolbarItem (25)->getHeight(), 24);
    EXPECT_EQ (w.getGraph()->getParentComponent(), &w.getCanvas());
    EXPECT_FLOAT_EQ (w.getCanvas().getMaxZoomFactor(), 1.5f);

    juce::StringArray names;

    // The cast leaves out items that are not action buttons. Of the 26 items 18 are named below,
    // so 8 are skipped: the bookmark box at index 1 and seven others. Adding a button means
    // changing both the count and the joined names.
    for (int i = 0; i < w.getNumToolbarItems(); ++i)
        if (auto* b = dynamic_cast<DspNetworkGraph::ActionButton*> (w.getToolbarItem (i)))
            names.add (b->getName());

    EXPECT_EQ (names.joinIntoString (" "), "zoom foldunselected swap-orientation error cable probe signal parameters "
                                           "comment wrap colour profile lock undo redo save eject properties");

    EXPECT_EQ (e.button ("zoom").getTooltip(), "Reset Zoom (Ctrl+Backspace)");
    EXPECT_EQ (e.button ("lock").getTooltip(), "Locks the current container");
    EXPECT_EQ (e.button ("wrap").getTooltip(), "");
}

// A narrower bar squeezes the advance of the last items: x grows by each item's width plus 3
// but never beyond the remaining width, and every item stays shown.
TEST (NetworkEditorToolbar, ANarrowBarSqueezesTheAdvanceOfTheLastItems)
{
    Editor e;
    auto& w = *e.wrapper;

    // 900 leaves room for the whole bar, while 600 and 300 are both less than 677, so the later
    // items run out of space. One editor is resized through all three widths, which also shows
    // that a layout does not depend on the one before.
    for (const auto width : { 900, 600, 300 })
    {
        SCOPED_TRACE (width);
        w.setSize (width, 360);
        int x = 0;

        for (int i = 0; i < w.getNumToolbarItems(); ++i)
        {
            auto* item = w.getToolbarItem (i);
            EXPECT_EQ (item->getPosition(), juce::Point<int> (x, 0)) << i;
            EXPECT_TRUE (item->isVisible()) << i;
            // Repeats the layout rule independently of the toolbar. In a bar 600 wide, an item 24
            // wide at x = 590 advances by min(27, 10) = 10, so the next one stands at 600, and
            // from there the advance is min(width + 3, 0) = 0. Items past that point share the
            // same x.
            x += juce::jmin (item->getWidth() + 3, juce::jmax (0, width - x));
        }

        EXPECT_EQ (w.getNumChildComponents(), w.getNumToolbarItems() + 1) << "no other button";
    }

    // Widening from the last pass's 300 back to 600 must compute the positions anew. The advances
    // before the last item use up the full 600 pixels, so it starts exactly at the right edge.
    w.setSize (600, 300);
    EXPECT_EQ (w.getToolbarItem (25)->getX(), 600);
}

TEST (NetworkEditorToolbar, ButtonsFollowTheSelectionAndIgnoreClicksWhileDisabled)
{
    Editor e;
    auto& selection = e.network->getSelection();
    auto* gain1 = e.network->getNodeWithId ("gain1");
    auto* chain1 = e.network->getNodeWithId ("chain1");

    // Nothing selected: the selection buttons are dimmed to 0.3 and a click changes nothing.
    for (auto id : { "foldunselected", "swap-orientation", "wrap", "colour", "lock" })
    {
        EXPECT_FALSE (e.button (id).isActive()) << id;
        // The opacity 0.3 as an 8-bit alpha: 0.3 * 255 = 76.5, rounded to 77.
        EXPECT_EQ (e.button (id).getIconColour().getAlpha(), 77) << id;
    }

    // This is a copy, not a reference into the tree, so it keeps the old value when the property
    // changes later. If the property is absent it is a void value, which still compares equal as
    // long as nothing is written.
    const auto colourBefore = gain1->getValueTree()[PropertyIds::NodeColour];
    // Calling mouseDown directly means the button itself has to refuse the click. Nothing in
    // JUCE's mouse dispatch can filter it out first.
    e.button ("colour").mouseDown (toolbarClickOn (e.button ("colour")));
    EXPECT_EQ (gain1->getValueTree()[PropertyIds::NodeColour], colourBefore);

    // With gain1 selected the colour button becomes usable, but the lock button stays inactive,
    // because locking applies to containers and gain1 is a core.gain node.
    selection.selectOnly (gain1);
    EXPECT_TRUE (e.button ("colour").isActive());
    EXPECT_FALSE (e.button ("lock").isActive()) << "a plain node";
    EXPECT_TRUE (e.button ("undo").isActive());
    // The idle opacity 0.7 as an 8-bit alpha: 0.7 * 255 = 178.5, rounded to 179.
    EXPECT_EQ (e.button ("colour").getIconColour().getAlpha(), 179);

    auto& colour = e.button ("colour");
    // The same synthetic press that was ignored above now has a selected node to work on, so the
    // stored colour has to differ from the copy taken before.
    colour.mouseDown (toolbarClickOn (colour));
    EXPECT_NE (gain1->getValueTree()[PropertyIds::NodeColour], colourBefore);

    selection.selectOnly (chain1);
    EXPECT_TRUE (e.button ("lock").isActive());
    EXPECT_FALSE (e.button ("lock").isOn());
    // The button's on state is read back from the selected container: it is off before the click
    // and on after it, without a message loop in between.
    e.button ("lock").mouseDown (toolbarClickOn (e.button ("lock")));
    EXPECT_TRUE (e.button ("lock").isOn());

    // Polled states: a change elsewhere is reported once.
    auto& cable = e.button ("cable");
    // Reading the state consumes the report. The first poll gives true although nothing was
    // toggled in this test, and the second gives false, so these two lines cannot be swapped or
    // merged.
    EXPECT_TRUE (cable.hasChanged());
    EXPECT_FALSE (cable.hasChanged());
    // The toggle goes through the action on the graph and not through the button, so the button
    // can learn of it only when it is polled. One toggle leaves the display off, which the next
    // two lines check as a change and as the new state.
    DspNetworkGraph::Actions::toggleCableDisplay (*e.wrapper->getGraph());
    EXPECT_TRUE (cable.hasChanged());
    EXPECT_FALSE (cable.isOn());

    // The error button is red, and only usable while there are errors.
    auto& error = e.button ("error");
    EXPECT_FALSE (error.isActive());
    EXPECT_EQ (error.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFFAA4444));
    // The red is merely the colour for the on state. Without errors the icon keeps the common
    // grey, and the alpha is set to 255 so that dimming does not enter the comparison. The cast is
    // needed because withAlpha has overloads for an 8-bit integer and a float, and a plain int
    // would be ambiguous.
    EXPECT_EQ (error.getIconColour().withAlpha ((juce::uint8) 255), juce::Colour (0xFFAAAAAA));
}

TEST (NetworkEditorToolbar, TheHostApplicationsButtonsAreAlwaysUsableAndAClickChangesNothing)
{
    Editor e;
    auto& w = *e.wrapper;

    // Two of them are known to the toolbar but not placed on it.
    w.addButton ("export");
    w.addButton ("debug");

    struct Case
    {
        const char* id;
        const char* tooltip;
    };

    const Case cases[] = {
        { "profile", "Activate CPU profiling" },
        { "save", "" },
        { "eject", "Unload this Network" },
        { "export", "Export the node and all references DIZA files as snippet" },
        { "debug", "Debug this network" },
    };

    // The whole tree is kept as text, so a click that altered a property of either node or of the
    // network would show up in the comparisons below, whichever button caused it.
    const auto before = e.network->getValueTree().toXmlString();

    for (const auto& c : cases)
    {
        auto& b = e.button (c.id);
        EXPECT_EQ (b.getTooltip(), c.tooltip) << c.id;

        // Nothing selected, and then a plain node: usable either way, at the idle opacity 0.7.
        for (auto* selected : { (NodeBase*) nullptr, e.network->getNodeWithId ("gain1") })
        {
            if (selected != nullptr)
                e.network->getSelection().selectOnly (selected);
            else
                e.network->getSelection().deselectAll();

            EXPECT_TRUE (b.isActive()) << c.id;
            EXPECT_FALSE (b.isOn()) << c.id;
            EXPECT_EQ (b.getIconColour().getAlpha(), 179) << c.id;

            // The click is repeated for both selections, and the tree must equal the text taken
            // before the first case, so changes cannot add up unnoticed from one button to the
            // next.
            b.mouseDown (toolbarClickOn (b));
            EXPECT_EQ (e.network->getValueTree().toXmlString(), before) << c.id;
        }
    }
}

// The smallest holder the debug test needs: it supplies the main controller and leaves the rest to
// the base class. It keeps only a reference, so the host of the controller has to outlive it,
// which the test ensures by declaring the host first.
struct ToolbarDebugHolder final : public DspNetwork::Holder
{
    explicit ToolbarDebugHolder (vezu::MainController& c) : mc (c) {}
    vezu::MainController* getHolderMainController() override { return &mc; }
    vezu::MainController& mc;
};

TEST (NetworkEditorToolbar, TheDebugButtonIsOnWhileTheHolderRunsTheShownNetwork)
{
    juce::ScopedJuceInitialiser_GUI gui;
    vezu::test::BareModuleHost mc;
    ToolbarDebugHolder holder (*mc.controller());
    auto* shown = holder.getOrCreate ("shown");
    auto* other = holder.getOrCreate ("other");
    // Creating a network also makes it the active one, so after two creations the second is
    // active. The steps below start from this state, with the shown network not being debugged.
    ASSERT_EQ (holder.getActiveNetwork(), other);

    // Declared after the holder and therefore destroyed before it, so the graph is gone before the
    // networks that the holder created.
    DspNetworkGraph::WrapperWithMenuBar w (new DspNetworkGraph (shown));
    w.addButton ("debug");
    auto* debug = w.getButton ("debug");
    ASSERT_NE (debug, nullptr);

    struct Step
    {
        DspNetwork* active;
        bool on;
    };

    // Each switch elsewhere is seen once by the polled state, and the colour follows.
    const Step steps[] = { { other, false }, { shown, true }, { nullptr, false }, { shown, true }, { other, false } };

    for (const auto& step : steps)
    {
        // The old state has to be read before the switch, because isOn answers from the holder's
        // current state and would already give the new value afterwards.
        const bool wasOn = debug->isOn();
        holder.selectActiveNetwork (step.active);
        EXPECT_EQ (shown->isBeingDebugged(), step.on);
        EXPECT_EQ (other->isBeingDebugged(), step.active == other);
        EXPECT_EQ (debug->isOn(), step.on);
        // A change is due exactly when the on state differs from the previous step. In the first
        // step it is off before and after, so even the first poll of this button reports nothing.
        // The poll that follows must be false in every step, since the report was consumed here.
        EXPECT_EQ (debug->hasChanged(), step.on != wasOn);
        EXPECT_FALSE (debug->hasChanged());
        // Only the colour is compared, with the alpha forced to 255: green 90FFB1 while on and the
        // grey of an idle icon while off.
        EXPECT_EQ (debug->getIconColour().withAlpha ((juce::uint8) 255),
                   juce::Colour (step.on ? 0xFF90FFB1 : 0xFFAAAAAA));
        EXPECT_TRUE (debug->isActive());
    }

    // A network of no holder is never the one being debugged.
    DspNetwork::Ptr loose = new DspNetwork (testing::makeNetwork ("loose", { testing::makeNode ("g", "core.gain") }));
    EXPECT_FALSE (loose->isBeingDebugged());
}

TEST (NetworkEditorToolbar, TheChooserAddsAndAppliesBookmarks)
{
    Editor e;
    auto* box = e.wrapper->getBookmarkBox();
    ASSERT_NE (box, nullptr);
    e.network->getSelection().selectOnly (e.network->getNodeWithId ("chain1"));

    // The prompt for a name is a replaceable static function. The original is saved and put back
    // right after use, since the replacement would otherwise stay in place for the tests that run
    // later in the same process.
    const auto ask = ContainerComponent::askForName;
    ContainerComponent::askForName = [] (const juce::String&, const juce::String&) { return juce::String ("mark"); };
    // The last entry of the chooser is the one that adds a bookmark. The synchronous notification
    // makes the handler run inside this call, while the replaced prompt still answers "mark". With
    // an asynchronous one the original prompt would already be back.
    box->setSelectedItemIndex (box->getNumItems() - 1, juce::sendNotificationSync);
    ContainerComponent::askForName = ask;
    runToolbarLoop (50);

    // The new bookmark stands at index 0, ahead of the last entry, and has become the chosen item.
    ASSERT_EQ (box->getNumItems(), 2);
    EXPECT_EQ (box->getItemText (0), "mark");
    EXPECT_EQ (box->getSelectedItemIndex(), 0);

    e.network->getSelection().deselectAll();
    // A JUCE combo box sends no notification when the item it already shows is selected again.
    // Index 0 is current at this point, so it is cleared silently first, and the next line then
    // counts as a real change.
    box->setSelectedItemIndex (-1, juce::dontSendNotification);
    box->setSelectedItemIndex (0, juce::sendNotificationSync);
    ASSERT_EQ (e.network->getSelection().getNumSelected(), 1);
    EXPECT_EQ (e.network->getSelection().getSelectedItem (0)->getId(), "chain1");
}

//==============================================================================
TEST (ParameterList, SwitchingTheModeOffEditsTheListedValuesAndApplyingWritesThem)
{
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    vezu::test::RootChainHost mc;
    using GA = DspNetworkGraph::Actions;

    DspNetwork::Ptr network = new DspNetwork (testing::makeNetwork (
        "net", { testing::makeNode ("gain1", "core.gain"), testing::makeNode ("gain2", "core.gain") }));

    // With no parameter listed the script is still a complete object, just an empty one. Line
    // endings are normalised so that the expected text holds whichever kind the script is written
    // with.
    EXPECT_EQ (GA::createParameterListScript (*network).replace ("\r\n", "\n"),
               "// Set the properties of this object to the parameter values\nvar data = {\n};");

    // One parameter name in two nodes: two properties, each under its node's id.
    network->getNodeWithId ("gain2")->getParameterFromName ("Gain")->setInParameterList (true);
    // gain2 was listed before gain1 on purpose: the script must still name gain1 first, which
    // shows that the order comes from the network and not from the order of listing.
    network->getNodeWithId ("gain1")->getParameterFromName ("Gain")->setInParameterList (true);
    network->getNodeWithId ("gain1")->getParameterFromName ("Gain")->setValueProperty (-6.5);
    juce::var listed;
    // The generated script is evaluated again instead of being compared as text, so the check
    // covers the round trip: names and values that come out must be those of the parameters, such
    // as gain1.Gain at -6.5.
    ASSERT_TRUE (GA::evaluateParameterListScript (GA::createParameterListScript (*network), listed).wasOk());
    ASSERT_NE (listed.getDynamicObject(), nullptr);
    const auto& props = listed.getDynamicObject()->getProperties();
    ASSERT_EQ (props.size(), 2);
    EXPECT_EQ (props.getName (0).toString(), "gain1.Gain") << "network order";
    EXPECT_EQ ((double) props.getValueAt (0), -6.5);
    EXPECT_EQ (props.getName (1).toString(), "gain2.Gain");

    vezu::FloatingTile root (mc.controller(), nullptr, {});
    root.setSize (900, 600);
    // The tile deletes only its own content: the test owns the wrapper.
    auto wrapper = std::make_unique<DspNetworkGraph::WrapperWithMenuBar> (new DspNetworkGraph (network.get()));
    // The wrapper is declared after the root tile and so destroyed before it. The root is its
    // ancestor, and the popup that the editor opens is looked up there.
    root.addAndMakeVisible (*wrapper);
    wrapper->setBounds (0, 0, 900, 600);
    auto& graph = *wrapper->getGraph();
    auto* probe = wrapper->getButton ("probe");
    ASSERT_NE (probe, nullptr);

    EXPECT_TRUE (GA::toggleParameterListMode (graph));
    EXPECT_TRUE (probe->isOn());
    EXPECT_EQ (root.getCurrentPopup(), nullptr);

    // This call also returns true although the mode is now off, so the return value is not the
    // mode. Use isParameterListMode for that, as the next line does.
    EXPECT_TRUE (GA::toggleParameterListMode (graph));
    EXPECT_FALSE (graph.isParameterListMode());
    auto* popup = root.getCurrentPopup();
    ASSERT_NE (popup, nullptr);
    // The popup hangs on the item at index 3 and not on the probe button, which comes after the
    // zoom button, the bookmark box and four more buttons and so has an index of at least 6.
    EXPECT_EQ (popup->getAttachedComponent(), wrapper->getToolbarItem (3));
    auto* editor = dynamic_cast<vezu::JSONEditor*> (popup->getComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "Edit Parameter List");
    EXPECT_EQ (editor->getWidth(), 600);
    EXPECT_TRUE (editor->getDocument().getAllContent().contains ("\"gain2.Gain\""));

    // Applied values are written and listed; an endless script is refused in time.
    editor->getDocument().replaceAllContent ("var data = { \"gain2.Gain\": -12.0 };");
    // Applies the text at once, so the value can be read from the tree right after. The object
    // names just one of the two listed parameters, which is enough for it to be written.
    editor->executeCallback();
    EXPECT_EQ (
        (double) network->getNodeWithId ("gain2")->getParameterFromName ("Gain")->getTreeData()[PropertyIds::Value],
        -12.0);

    juce::String shownError;
    // The replaced handler stores the message in a local variable instead of showing it, so the
    // test can check that the refusal was reported.
    editor->showError = [&] (const juce::String&, const juce::String& message) { shownError = message; };
    // The evaluation has to give up by itself. It runs inside executeCallback on this thread, so a
    // script without a time limit would hang the test here.
    editor->getDocument().replaceAllContent ("for (;;) {}");
    editor->executeCallback();
    EXPECT_TRUE (shownError.isNotEmpty());

    // While the root shows a popup, switching off opens no second editor.
    GA::toggleParameterListMode (graph);
    GA::toggleParameterListMode (graph);
    EXPECT_EQ (root.getCurrentPopup(), popup);
    // The popup is attached to an item of the wrapper, which is destroyed before the root, so it
    // is cleared while both still exist.
    root.showPopupForComponent (nullptr, nullptr, {});
}

/** The product's equaliser network, held by a script effect "UltraEqs" of the root chain. */
struct EqualiserHost
{
    EqualiserHost()
    {
        fx = new vezu::JavascriptMasterEffect (mc.controller(), "UltraEqs");
        mc.root().getEffectChain()->getHandler()->add (fx, nullptr);

        juce::ValueTree counts ("Processor");
        counts.setProperty (diza::ExternalData::getNumIdentifier (diza::ExternalData::DataType::Filter), 3, nullptr);
        vezu::ProcessorWithExternalData::restoreDataCounts (*fx, counts, diza::ExternalData::DataType::Filter);

        const auto file = juce::File (VEZU_PRODUCT_DIR).getChildFile ("Networks/script_fx1.xml");
        const auto xml = juce::parseXML (file);
        // A constructor cannot use the ASSERT macros, so the failure is recorded and the
        // constructor returns early. The holder then has no networks, and the id list check at the
        // start of each test using this host stops it.
        EXPECT_NE (xml, nullptr) << file.getFullPathName();

        if (xml == nullptr)
            return;

        // Rebuilds the nesting that restoreNetworks is given: a "Processor" tree with a "Networks"
        // child, and the network read from the file inside it.
        juce::ValueTree state ("Processor"), networks ("Networks");
        networks.appendChild (juce::ValueTree::fromXml (*xml), nullptr);
        state.appendChild (networks, nullptr);
        holder().restoreNetworks (state);
    }

    DspNetwork::Holder& holder() { return static_cast<DspNetwork::Holder&> (*fx); }

    // The initialiser and the node property registry are built before the module host and
    // destroyed after it, so both are there for as long as the effect and its network live in the
    // host.
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    vezu::test::RootChainHost mc;
    vezu::JavascriptMasterEffect* fx = nullptr;
};

TEST (NetworkGraphPanel, TheEqualiserNetworkOfTheProductMatchesItsReferenceImage)
{
    EqualiserHost host;
    auto& mc = host.mc;
    auto* fx = host.fx;
    auto& holder = host.holder();
    ASSERT_EQ (holder.getIdList(), juce::StringArray ("script_fx1"));

    // No layout names the network panels: they are made directly.
    vezu::FloatingTile tile (mc.controller(), nullptr);
    auto made = std::make_unique<DspNetworkGraphPanel> (&tile);
    // The raw pointer is taken before ownership moves into the tile. After the move the unique
    // pointer is empty, and the panel is valid as long as the tile keeps it as its content.
    auto* panel = made.get();
    tile.setContent (std::unique_ptr<juce::Component> (std::move (made)));
    panel->fromDynamicObject (juce::JSON::parse (R"({"ProcessorId": "UltraEqs", "Index": 0})"));
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getConnectedProcessor(), fx);

    juce::StringArray modules, indexes;
    panel->listSelectableModules (modules);
    panel->listSelectableIndexes (indexes);
    EXPECT_TRUE (modules.contains ("UltraEqs"));
    EXPECT_EQ (indexes, juce::StringArray ("script_fx1"));
    // The holder has one network, so index 0 is the last valid one and index 1 must give no
    // content.
    EXPECT_EQ (panel->buildContent (1), nullptr) << "past the holder's networks";

    tile.setSize (900, 560);
    tile.addToDesktop (0);
    tile.setVisible (true);
    runToolbarLoop (100);

    auto* editor = panel->getContent<DspNetworkGraph::WrapperWithMenuBar>();
    ASSERT_NE (editor, nullptr);
    auto* network = holder.getNetwork (0);
    ASSERT_NE (network, nullptr);
    // The selection is part of the picture: it decides which nodes are marked and which toolbar
    // buttons are dimmed, so another node here needs another reference image.
    network->getSelection().selectOnly (network->getNodeWithId ("ultra_low_eq"));
    DspNetworkGraph::Actions::zoomToFitRoot (*editor->getGraph());
    // Gives the zoom and the repaint time to settle before the editor is rendered. Rendering
    // straight away could catch an intermediate state.
    runToolbarLoop (300);

    auto img = vezu::test::renderComponent (*editor, std::nullopt, juce::Image::RGB);

    tile.removeFromDesktop();
    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade");
    vezu::test::expectMatchesReference (img, folder, "network-editor-ultraeqs", 0.01, 24, 1);
}

TEST (NetworkPropertyPanel, ShowsTheEditorsOfTheSelectedNodesOfTheChosenNetwork)
{
    EqualiserHost host;
    ASSERT_EQ (host.holder().getIdList(), juce::StringArray ("script_fx1"));

    // No layout names the network panels: they are made directly.
    vezu::FloatingTile tile (host.mc.controller(), nullptr);
    auto made = std::make_unique<DspNetworkPropertyPanel> (&tile);
    auto* panel = made.get();
    tile.setContent (std::unique_ptr<juce::Component> (std::move (made)));
    panel->fromDynamicObject (juce::JSON::parse (R"({"ProcessorId": "UltraEqs", "Index": 0})"));
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getConnectedProcessor(), host.fx);

    juce::StringArray modules, indexes;
    panel->listSelectableModules (modules);
    panel->listSelectableIndexes (indexes);
    EXPECT_TRUE (modules.contains ("UltraEqs"));
    EXPECT_EQ (indexes, juce::StringArray ("script_fx1"));
    EXPECT_EQ (panel->buildContent (1), nullptr) << "past the holder's networks";

    tile.setSize (400, 600);
    runToolbarLoop (100);
    auto* content = panel->getContent<NodePropertyContent>();
    ASSERT_NE (content, nullptr);
    // The content exists as soon as the panel is connected, but it holds no editors while nothing
    // is selected. This is the baseline for the count of 1 below.
    EXPECT_EQ (content->getNumEditors(), 0);

    auto* network = host.holder().getNetwork (0);
    ASSERT_NE (network, nullptr);
    network->getSelection().selectOnly (network->getNodeWithId ("ultra_low_eq"));
    // The editors are checked only after the loop has run, which leaves time for a rebuild that
    // the selection change triggers asynchronously.
    runToolbarLoop (100);
    ASSERT_EQ (content->getNumEditors(), 1);
    EXPECT_GT (content->getEditor (0)->getHeight(), 0);
}

} // namespace
} // namespace radedodade
