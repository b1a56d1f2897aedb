// The editor of a node's list of outputs: handles follow the output count, the add and delete
// buttons keep it within 0 ... 8, the handles' hues, labels, layout and drag description, the
// connection popups (never an empty one), and a picture against the reference under
// data/radedodade.

#include "support/MessageLoop.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "support/ModuleHostFixtures.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/MultiConnectionEditor.h"
#include "ui/radedodade/MultiOutputEditor.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/widgets/ZoomableViewport.h"

#include <gtest/gtest.h>

namespace radedodade::parameter::ui
{
namespace
{

struct ListHolder final : public DspNetwork::Holder
{
    explicit ListHolder (vezu::MainController& c) : mc (c) {}
    vezu::MainController* getHolderMainController() override { return &mc; }
    vezu::MainController& mc;
};

struct MultiOutputEditor : public ::testing::Test
{
    MultiOutputEditor()
    {
        network = holder.getOrCreate ("lists");
        auto nodes = network->getRootNode()->getValueTree().getOrCreateChildWithName (PropertyIds::Nodes, nullptr);
        nodes.appendChild (testing::makeNode ("multi", "control.minmax"), nullptr);
        nodes.appendChild (testing::makeNode ("target", "control.minmax"), nullptr);
        node = network->getNodeWithId ("multi");
        list.initialise (node);
        box = std::make_unique<NodeComponent> (node);
        editor = std::make_unique<dynamic_list_editor> (&list, nullptr);
        editor->setSize (300, 80);
        box->addAndMakeVisible (*editor);
    }

    void connect (int output, const juce::String& parameterId)
    {
        juce::ValueTree c (PropertyIds::Connection);
        c.setProperty (PropertyIds::NodeId, "target", nullptr);
        c.setProperty (PropertyIds::ParameterId, parameterId, nullptr);
        node->getValueTree()
            .getChildWithName (PropertyIds::SwitchTargets)
            .getChild (output)
            .getChildWithName (PropertyIds::Connections)
            .appendChild (c, nullptr);
    }

    void setCount (int n)
    {
        node->setNodeProperty (PropertyIds::NumParameters, n);
        editor->updateHandles();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    vezu::test::BareModuleHost mc;
    ListHolder holder{ *mc.controller() };
    DspNetwork* network = nullptr;
    NodeBase* node = nullptr;
    dynamic_list list;
    std::unique_ptr<NodeComponent> box;
    std::unique_ptr<dynamic_list_editor> editor;
};

TEST_F (MultiOutputEditor, AddAndDeleteKeepTheCountWithinZeroToEight)
{
    EXPECT_EQ (editor->getNumHandles(), 0);

    editor->addButton.triggerClick();
    vezu::test::pumpUntil ([&] { return list.getNumOutputs() == 1; });
    editor->updateHandles();
    EXPECT_EQ (list.getNumOutputs(), 1);
    EXPECT_EQ (editor->getNumHandles(), 1);

    setCount (8);
    editor->buttonClicked (&editor->addButton);
    editor->updateHandles();
    EXPECT_EQ (list.getNumOutputs(), 8) << "add at 8 keeps 8";
    EXPECT_EQ (editor->getNumHandles(), 8);

    setCount (1);
    EXPECT_FALSE (editor->updateHandles()) << "already recreated";
    editor->buttonClicked (&editor->deleteButton);
    EXPECT_TRUE (editor->updateHandles());
    EXPECT_EQ (list.getNumOutputs(), 0);
    EXPECT_EQ (editor->getNumHandles(), 0) << "no handles left";

    editor->buttonClicked (&editor->deleteButton);
    EXPECT_EQ (list.getNumOutputs(), 0);
}

TEST_F (MultiOutputEditor, AddAndDeleteWriteTheCountOfTheListsOwnNode)
{
    // Outside any node box (a popup), and inside the box of another node: the list's node counts.
    juce::Component outside;
    outside.addAndMakeVisible (*editor);
    editor->buttonClicked (&editor->addButton);
    EXPECT_EQ (list.getNumOutputs(), 1) << "shown outside a node box";

    NodeComponent otherBox (network->getNodeWithId ("target"));
    otherBox.addAndMakeVisible (*editor);
    editor->buttonClicked (&editor->addButton);
    EXPECT_EQ (list.getNumOutputs(), 2) << "inside another node's box";
    EXPECT_FALSE (network->getNodeWithId ("target")
                      ->getValueTree()
                      .getChildWithName (PropertyIds::Properties)
                      .getChildWithProperty (PropertyIds::ID, PropertyIds::NumParameters.toString())
                      .isValid())
        << "the box's node is not written";

    editor->buttonClicked (&editor->deleteButton);
    EXPECT_EQ (list.getNumOutputs(), 1);
    box->addAndMakeVisible (*editor);
}

TEST_F (MultiOutputEditor, HandlesTakeTheirHueLabelAndColumn)
{
    setCount (3);
    ASSERT_EQ (editor->getNumHandles(), 3);

    const float hues[] = { 0.2f, 0.4f, 0.6f };

    for (int i = 0; i < 3; ++i)
    {
        auto* h = editor->getHandle (i);
        EXPECT_NEAR (h->getColour (0.5f).getHue(), hues[i], 0.005f) << i;
        EXPECT_EQ (h->getColour (0.5f).getAlpha(), 128);
        EXPECT_EQ (h->textFunction (h->getOutputIndex()), juce::String (i + 1));
        // Below a 22-pixel button row and a 5-pixel gap; 100-pixel columns.
        EXPECT_EQ (h->getBounds(), juce::Rectangle<int> (100 * i, 32, 100, 38)) << i;
    }

    EXPECT_EQ (editor->getHandle (0)->textArea, juce::Rectangle<float> (40.0f, 9.0f, 50.0f, 20.0f))
        << "landscape: right of the icon";
    EXPECT_DOUBLE_EQ ((double) editor->getHandle (0)->getProperties()["circleOffsetX"], -30.0);
    EXPECT_DOUBLE_EQ ((double) editor->getHandle (0)->getProperties()["circleOffsetY"], -22.0);

    editor->textFunctions.add ([] (int i) { return "out " + juce::String (i); });
    editor->updateHandles();
    EXPECT_EQ (editor->getHandle (0)->textFunction (0), "out 0");
    EXPECT_EQ (editor->getHandle (1)->textFunction (1), "2") << "no function for it: its own";

    auto d = editor->getHandle (2)->createDragDescription();
    EXPECT_EQ (d[PropertyIds::ID].toString(), "multi");
    EXPECT_EQ ((int) d[PropertyIds::ParameterId], 2);
    EXPECT_TRUE ((bool) d[PropertyIds::SwitchTarget]);

    auto* target = network->getNodeWithId ("target")->getParameterFromIndex (1);
    EXPECT_FALSE (editor->getHandle (1)->isConnectedTo (target));
    juce::ValueTree c (PropertyIds::Connection);
    c.setProperty (PropertyIds::NodeId, "target", nullptr);
    c.setProperty (PropertyIds::ParameterId, target->getId(), nullptr);
    node->getValueTree()
        .getChildWithName (PropertyIds::SwitchTargets)
        .getChild (1)
        .getChildWithName (PropertyIds::Connections)
        .appendChild (c, nullptr);
    EXPECT_TRUE (editor->getHandle (1)->isConnectedTo (target));
    EXPECT_FALSE (editor->getHandle (0)->isConnectedTo (target));

    // A handle outside any node box still knows the list's node and its connections.
    dynamic_list_editor::DragComponent loose (&list, 1);
    EXPECT_EQ (loose.getNode(), node);
    EXPECT_TRUE (loose.isConnectedTo (target));
    EXPECT_EQ (loose.createDragDescription()[PropertyIds::ID].toString(), "multi");
    EXPECT_FALSE (dynamic_list_editor::DragComponent (&list, 3).isConnectedTo (target)) << "past the outputs";

    // Portrait: the label goes under the icon.
    auto* h = editor->getHandle (0);
    h->setSize (30, 80);
    EXPECT_EQ (h->textArea, juce::Rectangle<float> (5.0f, 56.0f, 20.0f, 20.0f));
}

TEST_F (MultiOutputEditor, ConnectionPopupsOpenOnlyWithConnectionsToList)
{
    using Popup = dynamic_list_editor::MultiConnectionEditor;

    // The viewport deletes only its content: the fixture owns the node box inside it.
    auto* content = new juce::Component();
    content->setSize (600, 400);
    content->addAndMakeVisible (*box);
    box->setBounds (10, 10, 320, 120);
    vezu::ZoomableViewport viewport (content);
    viewport.setSize (900, 700);

    const auto rightClick = [] (juce::Component& c) {
        c.mouseDown (vezu::test::mouseEventAt (c, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false, true));
    };

    setCount (3);
    EXPECT_EQ (Popup (&list).getWidth(), 0) << "no output has a connection";
    editor->buttonClicked (&editor->editButton);
    EXPECT_EQ (viewport.getOverlayPopup(), nullptr) << "no empty popup";
    rightClick (*editor->getHandle (1));
    EXPECT_EQ (viewport.getOverlayPopup(), nullptr);

    connect (1, "Minimum");
    connect (1, "Maximum");
    connect (2, "Value");

    editor->buttonClicked (&editor->editButton);
    ASSERT_NE (viewport.getOverlayPopup(), nullptr);
    auto* popup = dynamic_cast<Popup*> (viewport.getOverlayPopup()->getContent());
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getName(), "Edit Connections");
    ASSERT_EQ (popup->getNumColumns(), 2) << "the first output has no connections";
    EXPECT_EQ (popup->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 832, 48));
    EXPECT_EQ (popup->getColumn (0)->getName(), "Output 2");
    EXPECT_EQ (popup->getColumn (1)->getName(), "Output 3");
    EXPECT_EQ (popup->getColumn (1)->getBounds(), juce::Rectangle<int> (416, 0, 416, 48));
    EXPECT_EQ (popup->getColumn (0)->getOutputEditor()->getNumRows(), 2);

    viewport.showInOverlay (nullptr, {});
    rightClick (*editor->getHandle (2));
    ASSERT_NE (viewport.getOverlayPopup(), nullptr);
    auto* column = dynamic_cast<Popup::WrappedOutputEditor*> (viewport.getOverlayPopup()->getContent());
    ASSERT_NE (column, nullptr);
    EXPECT_EQ (column->getName(), "Output 3");
    EXPECT_EQ (column->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 416, 24));
    viewport.showInOverlay (nullptr, {});

    // A long list stops at 500 pixels and scrolls.
    for (int i = 0; i < 30; ++i)
        connect (0, "Value");

    Popup::WrappedOutputEditor longColumn (list.getSlot (0));
    EXPECT_TRUE (longColumn.hasConnections());
    EXPECT_EQ (longColumn.getHeight(), 500);
    EXPECT_EQ (longColumn.getOutputEditor()->getHeight(), 720);
    EXPECT_TRUE (longColumn.getViewport().canScrollVertically());
    EXPECT_FALSE (Popup::WrappedOutputEditor (nullptr).hasConnections());
}

TEST_F (MultiOutputEditor, MatchesItsPicture)
{
    setCount (3);
    auto img = vezu::test::renderComponent (*editor, juce::Colour (0xff333333), juce::Image::RGB);
    vezu::test::expectMatchesReference (img, juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade"),
                                        "multi-output-editor", 0.01, 24, 1);
}

} // namespace
} // namespace radedodade::parameter::ui
