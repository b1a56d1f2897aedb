// The global routing viewer and the inline editors of the global cable, send and receive nodes:
// connection counts, the slots each selector offers, the name prompt's answer, the status text,
// the cable's value bar, reading the slots while another thread changes them, and what they
// show against pictures kept under data/radedodade/displays.

#include "support/TestPaths.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/displays/GlobalRoutingEditors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace radedodade::routing
{
namespace
{

using Manager = GlobalRoutingManager;

const juce::File routingFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade/displays");

// Carries one network. Several holders can share a controller, and that is how the tests let nodes
// in separate networks meet in the same routing manager.
struct RoutingHolder final : public DspNetwork::Holder
{
    explicit RoutingHolder (vezu::MainController& c) : mc (c) {}
    vezu::MainController* getHolderMainController() override { return &mc; }
    vezu::MainController& mc;
};

// Builds a node's tree with its slot name already stored as the "Connection" property. The name is
// in place before the tree joins a network, so the node can connect as it is created.
juce::ValueTree routingNode (const juce::String& id, const juce::String& path, const juce::String& slot)
{
    auto t = testing::makeNode (id, path);
    juce::ValueTree props (PropertyIds::Properties);
    juce::ValueTree p (PropertyIds::Property);
    p.setProperty (PropertyIds::ID, "Connection", nullptr);
    p.setProperty (PropertyIds::Value, slot, nullptr);
    props.appendChild (p, nullptr);
    t.appendChild (props, nullptr);
    return t;
}

// Paints on a fixed opaque grey in an image without alpha, so the kept pictures do not depend on
// what would lie behind the component.
juce::Image renderRouting (juce::Component& c)
{
    return vezu::test::renderComponent (c, juce::Colour (0xff333333), juce::Image::RGB);
}

// Fixture for routing across networks: network() makes as many as a test needs, and manager()
// returns the one manager that belongs to their common controller.
struct Routing : public ::testing::Test
{
    DspNetwork* network (const juce::String& id, juce::Array<juce::ValueTree> nodes, int numChannels = 2)
    {
        // A new holder for each call, kept in the fixture's array, so the returned pointer stays
        // usable to the end of the test.
        holders.add (new RoutingHolder (*mc.controller()));
        auto* n = holders.getLast()->getOrCreate (id);
        auto rootNodes = n->getRootNode()->getValueTree().getOrCreateChildWithName (PropertyIds::Nodes, nullptr);

        for (auto& t : nodes)
            rootNodes.appendChild (t, nullptr);

        // The channel count is set before preparing, so the network is prepared with the count
        // that its sends and receives are to work with. A test passes 1 here to get a mono signal.
        n->setNumChannels (numChannels);
        n->prepareToPlay (44100.0, 512);
        return n;
    }

    // Broadcasters without an updater of their own deliver at the shared updater's ticks.
    static void settle()
    {
        // The message loop comes first, so that updates posted earlier have run before the shared
        // ticks are pumped.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        EXPECT_TRUE (vezu::test::pumpSharedTicks());
    }

    Manager::Ptr manager() { return Manager::getOrCreate (mc.controller()); }

    // E has to be the editor type that belongs to the node's kind; otherwise the cast fails and
    // the expectation reports it.
    template <class E> std::unique_ptr<E> editorOf (DspNetwork* n, const juce::String& id)
    {
        std::unique_ptr<juce::Component> c (createGlobalRoutingEditor (n->getNodeWithId (id)));
        auto* e = dynamic_cast<E*> (c.get());
        EXPECT_NE (e, nullptr);
        // The first pointer gives the component up before the second takes it over, so it is
        // deleted once.
        c.release();
        return std::unique_ptr<E> (e);
    }

    // Declared in order of dependence. The holders come last and so are destroyed first, while the
    // controller, the registry and JUCE's message manager are still there.
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    vezu::test::BareModuleHost mc;
    juce::OwnedArray<RoutingHolder> holders;
};

// The viewer is opened before any cable or signal exists, so its lists have to pick up what is
// added later.
TEST_F (Routing, ViewerCountsTheConnectionsOfCablesAndSignals)
{
    Manager::DebugComponent::registerFactory();
    std::unique_ptr<juce::Component> view (Manager::createDebugComponent (mc.controller()));
    auto* viewer = dynamic_cast<Manager::DebugComponent*> (view.get());
    ASSERT_NE (viewer, nullptr);
    EXPECT_EQ (viewer->getName(), "Global Routing Viewer");
    EXPECT_EQ (viewer->getLocalBounds(), juce::Rectangle<int> (0, 0, 500, 300));

    network ("cables", { routingNode ("c", "routing.global_cable", "k") });
    // A cable that no node uses. It is still listed after the returned pointer is gone, with no
    // connection.
    manager()->getCable ("unused");
    settle();

    network ("sender", { routingNode ("s", "routing.global_send", "bus") });
    network ("receivers", { routingNode ("r1", "routing.global_receive", "bus"),
                            routingNode ("r2", "routing.global_receive", "bus") });
    settle();

    // The send counts as a connection along with the receives: one send and two receives make the
    // three of "bus".
    ASSERT_EQ (viewer->getCableItems().size(), 2);
    ASSERT_EQ (viewer->getSignalItems().size(), 1);
    EXPECT_EQ (viewer->getCableItems()[0]->getText(), "k (1 connection)");
    EXPECT_EQ (viewer->getCableItems()[1]->getText(), "unused (no connection)");
    EXPECT_EQ (viewer->getSignalItems()[0]->getText(), "bus (3 connections)");

    // Headers of 24, items of 28, top to bottom.
    EXPECT_EQ (viewer->getCableItems()[1]->getBounds(), juce::Rectangle<int> (0, 52, 500, 28));
    // The first header and the two cable items take 24 + 2 * 28 = 80, and the second header
    // another 24, which puts the first signal at 104.
    EXPECT_EQ (viewer->getSignalItems()[0]->getBounds(), juce::Rectangle<int> (0, 104, 500, 28));

    // Gives the cable a value of 0.5, so its bar in the kept picture is half full.
    manager()->getCable ("k")->sendValue (nullptr, 0.5);
    vezu::test::expectMatchesReference (renderRouting (*viewer), routingFolder, "routing-viewer", 0.01, 24, 1);
}

// Calls static functions alone, so it runs without the fixture and its controller.
TEST (RoutingViewer, ConnectionTextsAndValueBar)
{
    using D = Manager::DebugComponent;
    EXPECT_EQ (D::getConnectionText (0), "(no connection)");
    EXPECT_EQ (D::getConnectionText (1), "(1 connection)");
    EXPECT_EQ (D::getConnectionText (3), "(3 connections)");

    struct Case
    {
        int width, height;
        double value;
        juce::Rectangle<float> outline, bar;
    };

    // The bar is at most 82 wide and ends 9 pixels before the goto button's square.
    const Case cases[] = {
        { 500, 28, 0.0, { 381, 9, 82, 10 }, { 384, 12, 4, 4 } },
        { 500, 28, 0.5, { 381, 9, 82, 10 }, { 384, 12, 38, 4 } },
        { 500, 28, 1.0, { 381, 9, 82, 10 }, { 384, 12, 76, 4 } },
        { 80, 28, 1.0, { 37, 9, 6, 10 }, { 40, 12, 0, 4 } },
        { 40, 28, 1.0, { 37, 9, 0, 10 }, { 40, 12, 0, 4 } },
    };

    for (const auto& c : cases)
    {
        // For 500 x 28 the outline ends at 500 - 28 - 9 = 463 and starts 82 before that, at 381.
        // The bar lies 3 pixels inside: full width is 82 - 6 = 76, half is 38, and a value of 0
        // still shows 4. At a width of 80 the outline may not start left of 28 + 9 = 37, so 43 -
        // 37 = 6 remain and the bar has no width. At 40 the outline is empty as well.
        const auto [outline, bar] = D::CableItem::getValueBar (c.width, c.height, c.value);
        EXPECT_EQ (outline, c.outline) << c.width << " " << c.value;
        EXPECT_EQ (bar, c.bar) << c.width << " " << c.value;
    }
}

// One thread adds and removes targets without pause while this one reads the item's text and
// paints the viewer.
TEST_F (Routing, ViewerReadsTargetsWhileAnotherThreadChangesThem)
{
    // A target that ignores what it receives: being counted is all that matters here.
    struct Target final : public Manager::CableTargetBase
    {
        void sendValue (double) override {}
        juce::String getTargetId() const override { return "t"; }
    };

    // Holds the cable for the whole test, so it outlives the work of the second thread.
    auto cable = manager()->getCable ("busy");
    Manager::DebugComponent viewer (mc.controller());
    settle();
    ASSERT_EQ (viewer.getCableItems().size(), 1);

    std::atomic<bool> done{ false };
    // Declared before the thread that uses them and still alive when it is joined.
    Target targets[4];
    std::thread changer (
        [&]
        {
            // Each target is removed before the next is added, so every round ends with none of
            // them registered on the cable.
            while (!done.load())
                for (auto& t : targets)
                {
                    cable->addTarget (&t);
                    cable->sendValue (nullptr, 0.25);
                    cable->removeTarget (&t);
                }
        });

    for (int i = 0; i < 200; ++i)
    {
        const auto text = viewer.getCableItems()[0]->getText();
        // The count changes all the time, so only the fixed start of the text is checked. It is an
        // EXPECT on purpose of control flow: an early return here would destroy a thread that has
        // not been joined, which ends the program.
        EXPECT_TRUE (text.startsWith ("busy (")) << text;
        renderRouting (viewer);
    }

    // The flag has to be set before the join, or the other thread would loop on and the join would
    // not return.
    done = true;
    changer.join();
}

// Compares what a receive and a send are offered when a one-channel and a two-channel signal
// exist.
TEST_F (Routing, ReceiveSelectorListsOnlySignalsThatFitIt)
{
    network ("monoSend", { routingNode ("m", "routing.global_send", "mono") }, 1);
    network ("stereoSend", { routingNode ("s", "routing.global_send", "stereo") }, 2);
    auto* receivers = network ("receivers", { routingNode ("r", "routing.global_receive", "stereo") }, 2);
    auto* senders = network ("other", { routingNode ("s2", "routing.global_send", "") }, 2);
    settle();

    auto receive = editorOf<GlobalRoutingNodeBase::Editor> (receivers, "r");
    auto send = editorOf<GlobalRoutingNodeBase::Editor> (senders, "s2");
    // The editors exist by now; another round of updates lets their selectors fill before they are
    // read.
    settle();

    EXPECT_EQ (receive->getLocalBounds(), juce::Rectangle<int> (0, 0, 256, 130));
    // A receive can merely choose among existing signals, while a send may also start a new one,
    // so only the send shows the button.
    EXPECT_FALSE (receive->getNewButton().isVisible());
    EXPECT_TRUE (send->getNewButton().isVisible());

    auto& rs = receive->getSelector();
    // The receive runs with two channels, so the one-channel "mono" is left out. The send below
    // lists both, although it also has two channels.
    ASSERT_EQ (rs.getNumItems(), 1);
    EXPECT_EQ (rs.getItemText (0), "stereo");
    EXPECT_EQ (rs.getText(), "stereo");

    auto& ss = send->getSelector();
    ASSERT_EQ (ss.getNumItems(), 2);
    EXPECT_EQ (ss.getItemText (0), "mono");
    EXPECT_EQ (ss.getItemText (1), "stereo");
    // An id of 0 is how a JUCE combo box says that nothing is selected.
    EXPECT_EQ (ss.getSelectedId(), 0);
    EXPECT_EQ (ss.getTextWhenNothingSelected(), "No slot selected");

    EXPECT_EQ (receive->getStatusText(), "Connected to `s`");
}

// Covers the status text for one and for two receives, and the meter once the signal is connected.
TEST_F (Routing, SendStatusNamesItsReceivesAndTheMeterFollowsTheSignal)
{
    auto* sender = network ("sender", { routingNode ("s", "routing.global_send", "bus") });
    auto* receivers = network ("receivers", { routingNode ("r1", "routing.global_receive", "bus"),
                                              routingNode ("r2", "routing.global_receive", "") });
    auto send = editorOf<GlobalRoutingNodeBase::Editor> (sender, "s");
    settle();
    EXPECT_EQ (send->getStatusText(), "Connected to `r1`");

    receivers->getNodeWithId ("r2")->setNodeProperty (PropertyIds::Connection, "bus");
    // Read without settling first, so the text has to follow the change of the receive's property
    // at once. From two receives on it gives a number instead of an id.
    EXPECT_EQ (send->getStatusText(), "Connected to 2 targets");

    // A "Connection" change sets up the meter for the signal's channels.
    send->getSlotValue().setValue ("");
    // Setting "bus" while the value is already "bus" would be no change, so the detour through
    // another value is what triggers the setup.
    send->getSlotValue().setValue ("bus");
    EXPECT_TRUE (send->getMeter().isVisible());
    EXPECT_EQ (send->getMeter().getType(), (int) vezu::VuMeter::StereoHorizontal);

    vezu::test::expectMatchesReference (renderRouting (*send), routingFolder, "routing-send-editor", 0.01, 24, 1);
}

// Checks the meter straight after construction, without settling, for two channels, one channel
// and a signal that nobody receives.
TEST_F (Routing, ASendEditorSetsUpItsMeterForTheSignalWhenItIsBuilt)
{
    struct Case
    {
        const char* slot;
        int channels;
        bool withReceive;
        bool meterShown;
        int meterType;
    };

    const Case cases[] = {
        { "stereoBus", 2, true, true, (int) vezu::VuMeter::StereoHorizontal },
        { "monoBus", 1, true, true, (int) vezu::VuMeter::MonoHorizontal },
        { "lonelyBus", 2, false, false, (int) vezu::VuMeter::StereoHorizontal },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slot);
        // The slot name is part of the network's id, which keeps the ids apart from case to case.
        auto* sender =
            network (juce::String ("send_") + c.slot, { routingNode ("s", "routing.global_send", c.slot) }, c.channels);

        // The receive is added before the editor is built, as the meter is shown only when the
        // signal has one. Without it, "lonelyBus" keeps the meter hidden.
        if (c.withReceive)
            network (juce::String ("receive_") + c.slot, { routingNode ("r", "routing.global_receive", c.slot) },
                     c.channels);

        // No "Connection" change after construction: the editor alone sets the meter up.
        auto send = editorOf<GlobalRoutingNodeBase::Editor> (sender, "s");
        EXPECT_EQ (send->getMeter().isVisible(), c.meterShown);
        EXPECT_EQ (send->getMeter().getType(), c.meterType);
    }
}

// Hands the prompt's answer to the editor directly, so no dialog opens, and follows it from the
// node's property to the selector.
TEST_F (Routing, CancellingTheNamePromptKeepsTheConnection)
{
    auto* n = network ("net", { routingNode ("c", "routing.global_cable", "k") });
    auto cable = editorOf<GlobalCableNode::Editor> (n, "c");
    auto* node = n->getNodeWithId ("c");
    EXPECT_EQ (cable->getLocalBounds(), juce::Rectangle<int> (0, 0, 256, 114));

    cable->applyNewSlotName ({});
    EXPECT_EQ (node->getNodeProperty (PropertyIds::Connection).toString(), "k");

    // A real name reaches the node's property at once; the selector's list is looked at after
    // settling.
    cable->applyNewSlotName ("fresh");
    EXPECT_EQ (node->getNodeProperty (PropertyIds::Connection).toString(), "fresh");
    settle();

    // The new cable is listed and chosen; a change of the property (an undo, a script) shows up.
    auto& s = cable->getSelector();
    EXPECT_EQ (s.getText(), "fresh");
    ASSERT_GE (s.getNumItems(), 1);
    // A combo box can display text that is not one of its items. Reading the text back through the
    // selected index shows that the new name is in the list and selected.
    EXPECT_EQ (s.getItemText (s.getSelectedItemIndex()), "fresh");

    node->setNodeProperty (PropertyIds::Connection, "k");
    // The displayed text follows the property immediately, while the selected item is checked
    // after the updates have run.
    EXPECT_EQ (s.getText(), "k");
    settle();
    EXPECT_EQ (s.getItemText (s.getSelectedItemIndex()), "k");
}

// Reaches the editor through the node's box, the way it is shown in a graph, and drives its timer
// by hand.
TEST_F (Routing, CableEditorIsTheNodesDisplayAndShowsTheCableValue)
{
    auto* n = network ("net", { routingNode ("c", "routing.global_cable", "k") });
    auto box = createNodeComponent (n->getNodeWithId ("c"));
    auto* withKnobs = dynamic_cast<DefaultParameterNodeComponent*> (box.get());
    ASSERT_NE (withKnobs, nullptr);
    auto* editor = dynamic_cast<GlobalCableNode::Editor*> (withKnobs->getExtraComponent());
    ASSERT_NE (editor, nullptr);

    // Fixes the size, so the kept picture does not depend on how the box laid the editor out.
    editor->setSize (256, 114);
    manager()->getCable ("k")->sendValue (nullptr, 0.75);
    // Calling the timer's function directly makes the editor read the cable now, without waiting
    // for the timer.
    editor->timerCallback();
    EXPECT_FLOAT_EQ (editor->getMeter().getLeftValue(), 0.75f);

    vezu::test::expectMatchesReference (renderRouting (*editor), routingFolder, "routing-cable-editor", 0.01, 24, 1);

    // The "Value" knob stands in for the modulation output only while that drives nothing.
    ASSERT_FALSE (withKnobs->getSliders().isEmpty());
    auto* valueKnob = withKnobs->getSliders()[0];
    EXPECT_TRUE (valueKnob->isVisible());

    auto* cableNode = dynamic_cast<GlobalCableNode*> (n->getNodeWithId ("c"));
    juce::ValueTree connection (PropertyIds::Connection);
    // A bare Connection child without any target details is enough for the output to count as in
    // use.
    cableNode->getModulationTargetTree().appendChild (connection, nullptr);
    editor->timerCallback();
    EXPECT_FALSE (valueKnob->isVisible());

    // A ValueTree refers to shared data, so the local variable still names the child that was
    // appended and can be used to remove it.
    cableNode->getModulationTargetTree().removeChild (connection, nullptr);
    editor->timerCallback();
    EXPECT_TRUE (valueKnob->isVisible());
}

} // namespace
} // namespace radedodade::routing
