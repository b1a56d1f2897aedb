// The inline editor of send and receive nodes: what it shows unconnected and connected (against
// pictures kept under data/radedodade), which editors a drag may connect, the red outline of a
// spec mismatch, and disconnecting a receive.

#include "support/TestPaths.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/WrapperNode.h"
#include "radedodade/nodes/routing/SendReceive.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/DynamicCableEditor.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/widgets/ZoomableViewport.h"

#include <gtest/gtest.h>

namespace radedodade::cable
{
namespace
{

using Editor = dynamic::editor;

const juce::File referenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade");

// A plain parent that can also run drags. JUCE finds the drag container by walking up from the
// dragged component, so the editors need one above them.
struct Graph : public juce::Component, public juce::DragAndDropContainer
{
};

// Two sends and a receive in a prepared network, with their editors stacked in rows. Every test
// gets a fresh set, so a connection made in one does not reach the next.
struct CableEditors : public ::testing::Test
{
    CableEditors()
    {
        using testing::makeNode;
        // The factory has to be registered before createExtraComponent asks for an editor further
        // down.
        Editor::registerFactory();

        auto receive = makeNode ("r", "routing.receive");
        juce::ValueTree p (PropertyIds::Parameter);
        p.setProperty (PropertyIds::ID, "Feedback", nullptr);
        p.setProperty (PropertyIds::Value, 0.5, nullptr);
        receive.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (p, nullptr);

        network = std::make_unique<DspNetwork> (
            testing::makeNetwork ("net", { makeNode ("s", "routing.send"), makeNode ("s2", "routing.send"), receive }));
        network->setNumChannels (2);
        // These specs matter later: 44100 is one side of the sample rate mismatch, and the
        // processed buffer has the same 64 samples and two channels.
        network->prepareToPlay (44100.0, 64);

        for (auto* id : { "s", "s2", "r" })
        {
            auto* c = dynamic_cast<WrapperNode*> (network->getNodeWithId (id))->createExtraComponent();
            // The array takes ownership, while the graph only holds the editor as a child. The
            // order of the IDs fixes the indices that send(), otherSend() and receive() use.
            editors.add (dynamic_cast<Editor*> (c));
            graph.addAndMakeVisible (c);
        }

        graph.setSize (100, 3 * 18);

        for (int i = 0; i < editors.size(); ++i)
            editors[i]->setTopLeftPosition (0, i * 18);
    }

    juce::Image render()
    {
        // The timer callback is called by hand, so the picture shows the current state without
        // waiting for a timer to fire.
        for (auto* e : editors)
            e->timerCallback();

        auto img = vezu::test::renderComponent (graph, juce::Colour (0xff262626), juce::Image::RGB);
        return img;
    }

    Editor& send() { return *editors[0]; }
    Editor& otherSend() { return *editors[1]; }
    Editor& receive() { return *editors[2]; }

    // Members are destroyed from the bottom up: the editors first, then their parent, then the
    // network whose nodes they show, and JUCE itself last.
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    std::unique_ptr<DspNetwork> network;
    Graph graph;
    juce::OwnedArray<Editor> editors;
};

TEST_F (CableEditors, UnconnectedEditorsAskToBeDraggedAndADropShowsTheMeter)
{
    ASSERT_EQ (editors.size(), 3);
    EXPECT_EQ (send().getWidth(), 100);
    EXPECT_EQ (send().getHeight(), 18);
    EXPECT_FALSE (send().getMeter().isVisible());
    EXPECT_FALSE (receive().getMeter().isVisible());
    vezu::test::expectMatchesReference (render(), referenceFolder, "cable-editors-unconnected", 0.01, 24, 1);

    // A send dropped onto the receive connects them; the receive's meter shows the send's level
    // times its feedback.
    receive().itemDropped ({ juce::var(), &send(), {} });
    EXPECT_TRUE (receive().getMeter().isVisible());
    EXPECT_TRUE (send().getMeter().isVisible());
    // The connection is stored on the send as the ID of the receive, even though the drop happened
    // on the receive.
    EXPECT_EQ (network->getNodeWithId ("s")->getNodeProperty (PropertyIds::Connection).toString(), "r");

    juce::AudioBuffer<float> buffer (2, 64);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), c == 0 ? 0.8f : 0.4f, 64);
    ProcessDataDyn d{ const_cast<float**> (buffer.getArrayOfWritePointers()), nullptr, 64, 0, 2 };
    network->process (d);

    // Has to come before the meter values are read, since render() runs the editors' timer
    // callbacks.
    const auto image = render();
    EXPECT_FLOAT_EQ (receive().getMeter().getLeftValue(), -60.0f);
    EXPECT_FLOAT_EQ (send().getMeter().getLeftValue(), -20.0f);
    vezu::test::expectMatchesReference (image, referenceFolder, "cable-editors-connected", 0.01, 24, 1);
}

TEST_F (CableEditors, OnlyASendAndAReceiveConnectAndAMismatchOnlyColoursTheOutline)
{
    const juce::DragAndDropTarget::SourceDetails fromSend{ juce::var(), &send(), {} };
    const juce::DragAndDropTarget::SourceDetails fromReceive{ juce::var(), &receive(), {} };

    // A send refuses another send and also itself; a send and a receive accept each other
    // whichever of them is dragged.
    EXPECT_FALSE (otherSend().isInterestedInDragSource (fromSend));
    EXPECT_FALSE (send().isInterestedInDragSource (fromSend));
    EXPECT_TRUE (receive().isInterestedInDragSource (fromSend));
    EXPECT_TRUE (send().isInterestedInDragSource (fromReceive));

    // The send's cable holds a receive side that differs: the outline turns red, and the drop
    // connects all the same.
    auto& cable =
        static_cast<routing::send1*> (dynamic_cast<WrapperNode*> (network->getNodeWithId ("s"))->getWrappedObject())
            ->getDynamicCable();
    // A copy of the network's specs in which only the sample rate differs, so the rate is the one
    // mismatch that can be reported.
    auto other = network->getCurrentSpecs();
    other.sampleRate = 48000.0;
    cable.setReceiveSpecs (other);

    send().itemDragEnter (fromReceive);
    // The network's own 44100 comes first and the receive side's 48000 second.
    EXPECT_EQ (send().getDragError(), (Error{ Error::SampleRateMismatch, 44100, 48000 }));
    send().itemDropped (fromReceive);
    EXPECT_TRUE (receive().isConnected());

    // A right click on the receive disconnects it; a double click does nothing more.
    receive().mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {},
                                           juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                           &receive(), &receive(), juce::Time::getCurrentTime(), {},
                                           juce::Time::getCurrentTime(), 1, false));
    EXPECT_FALSE (receive().isConnected());
    EXPECT_FALSE (receive().getMeter().isVisible());
    // The link is kept on the send, so disconnecting at the receive has to clear the property
    // there.
    EXPECT_EQ (network->getNodeWithId ("s")->getNodeProperty (PropertyIds::Connection).toString(), "");
}

TEST_F (CableEditors, ADragRunsThroughTheOutermostNodeBoxThatDragsNotTheGraphAroundIt)
{
    // The graph runs drags too, but a drag belongs to the root node box inside it: only the
    // editors below that box are partners to highlight.
    struct RootBox : public NodeComponent, public juce::DragAndDropContainer
    {
        using NodeComponent::NodeComponent;
    };

    // Both this component and the root box inside it can run a drag, so the test can tell which of
    // the two the editor picks.
    Graph outer;
    RootBox root (network->getRootNode());
    outer.setSize (200, 200);
    root.setBounds (0, 0, 200, 100);
    outer.addAndMakeVisible (root);

    const auto press = [this] (bool down)
    {
        const auto e = vezu::test::mouseEventAt (send(), { 5.0f, 5.0f }, { 5.0f, 5.0f }, false);

        if (down)
            send().mouseDown (e);
        else
            send().mouseUp (e);
    };

    // The send is in the box both times and only the receive moves. Inside the box it lights up on
    // the press; beside it, though still within the outer graph, it stays dark.
    for (const bool receiveInBox : { true, false })
    {
        SCOPED_TRACE (receiveInBox ? "receive in the box" : "receive beside the box");
        // Adding a component to a new parent removes it from the old one, so the second round
        // needs no clean-up.
        root.addAndMakeVisible (send());
        (receiveInBox ? static_cast<juce::Component&> (root) : outer).addAndMakeVisible (receive());

        press (true);
        EXPECT_EQ (receive().isHighlighted(), receiveInBox);
        press (false);
        EXPECT_FALSE (receive().isHighlighted());
    }

    // The editors belong to the fixture and outlive the two local parents, so they are detached
    // before those are destroyed.
    for (auto* e : editors)
        if (auto* p = e->getParentComponent())
            p->removeChildComponent (e);
}

TEST_F (CableEditors, ADragScrollsTheEnclosingViewportNearItsEdgeUntilTheMouseGoesUp)
{
    auto* host = new Graph();
    host->setSize (400, 300);
    host->addAndMakeVisible (send());
    // The editor is 100 by 18, so its centre lies at about (200, 149), the middle of the 400 by
    // 300 viewport.
    send().setTopLeftPosition (150, 140);
    vezu::ZoomableViewport viewport (host);
    viewport.setSize (400, 300);
    ASSERT_TRUE (vezu::test::pumpPosted());

    auto& bar = viewport.getHorizontalScrollBar();
    const auto dragAt = [&] (juce::Point<float> inViewport, bool up)
    {
        // Mouse events are given relative to the editor, and scrolling moves the editor. The point
        // is therefore converted anew on each call, which keeps it fixed within the viewport.
        const auto p = send().getLocalPoint (&viewport, inViewport);
        const auto e = vezu::test::mouseEventAt (send(), p, p, true);

        if (up)
            send().mouseUp (e);
        else
            send().mouseDrag (e);
    };

    const juce::Point<float> middle (200.0f, 150.0f), rightEdge (395.0f, 150.0f);
    const auto start = bar.getCurrentRangeStart();
    // The drag starts inside, because the edge counts only after the mouse has been away from it.
    dragAt (middle, false);
    dragAt (rightEdge, false);
    // No further drag events are sent while this waits, so the scrolling has to go on by itself
    // with the mouse at rest.
    EXPECT_TRUE (vezu::test::pumpUntil ([&] { return bar.getCurrentRangeStart() > start + 0.01; }, 2000));

    // The end of the drag reaches the viewport: a new drag at the edge has to come inside first.
    dragAt (rightEdge, true);
    const auto stopped = bar.getCurrentRangeStart();
    dragAt (rightEdge, false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    // The drag at the edge began there without a visit to the middle, so the bar has to stay where
    // the release left it.
    EXPECT_NEAR (bar.getCurrentRangeStart(), stopped, 0.02);

    // The host goes with the viewport, but the send belongs to the fixture and is taken out first.
    host->removeChildComponent (&send());
}

} // namespace
} // namespace radedodade::cable
