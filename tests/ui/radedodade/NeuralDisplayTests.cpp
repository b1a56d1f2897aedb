// The display of the math.neural node: built as the node's inline component with the main
// controller's pooled updater, it follows the network "Model" names and the model loaded in it.

#include "neural/DynamicModel.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/core/WrapperNode.h"
#include "support/ModuleHostFixtures.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/NeuralDisplay.h"
#include "ui/radedodade/displays/NeuralComp.h"

#include <gtest/gtest.h>

#include <memory>

namespace radedodade::math
{
namespace
{

// A holder with a fixed voice mode, so that the same test can run on a mono and on a polyphonic
// network. It keeps a reference to the controller, whose host has to outlive it.
struct Holder final : public DspNetwork::Holder
{
    Holder (vezu::MainController& c, bool poly) : mc (c), polyphonic (poly) {}
    vezu::MainController* getHolderMainController() override { return &mc; }
    bool isPolyphonic() const override { return polyphonic; }
    vezu::MainController& mc;
    bool polyphonic;
};

TEST (NeuralDisplay, IsTheNodesExtraComponentAndShowsTheConnectedModel)
{
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    vezu::test::BareModuleHost mc;
    // Comes before the first node is asked for its extra component, so that the display's factory
    // is known by then.
    neural_base::display::registerFactory();

    for (bool polyphonic : { false, true })
    {
        SCOPED_TRACE (polyphonic ? "poly" : "mono");
        // Held by pointer so that the test can destroy the holder, and with it the network, while
        // the display still exists.
        auto holder = std::make_unique<Holder> (*mc.controller(), polyphonic);
        auto* network = holder->getOrCreate ("net");

        auto node = testing::makeNodeTree ("nn", "math.neural");
        juce::ValueTree props (PropertyIds::Properties);
        // A ValueTree is a handle to shared data. Once this property is appended below the node,
        // and the node below the live root, writing through this variable changes the network's
        // own "Model" property, which the later steps rely on.
        juce::ValueTree model (PropertyIds::Property);
        model.setProperty (PropertyIds::ID, "Model", nullptr);
        model.setProperty (PropertyIds::Value, "amp", nullptr);
        props.appendChild (model, nullptr);
        node.appendChild (props, nullptr);
        network->getRootNode()
            ->getValueTree()
            .getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
            .appendChild (node, nullptr);
        network->setNumChannels (2);
        network->prepareToPlay (44100.0, 64);

        auto* wrapper = dynamic_cast<WrapperNode*> (network->getNodeWithId ("nn"));
        ASSERT_NE (wrapper, nullptr);
        std::unique_ptr<juce::Component> c (wrapper->createExtraComponent());
        auto* d = dynamic_cast<neural_base::display*> (c.get());
        ASSERT_NE (d, nullptr);
        EXPECT_EQ (d->getUpdater(), mc.host()->getGlobalUIUpdater());
        EXPECT_EQ (wrapper->getExtraComponentBounds(), juce::Rectangle<int> (0, 0, 256, 42));

        auto amp = mc.getNeuralNetworks().getOrCreate ("amp");
        // The controller outlives the loop, so in the polyphonic pass "amp" still has the model
        // built in the mono pass. Clearing it gives both passes the same start.
        amp->clearModel();
        // The timer callback is called by hand, so each new state is picked up at once and the
        // test does not depend on the updater's timing.
        d->timerCallback();
        EXPECT_EQ (d->getText(), "amp: no model loaded");

        // Two linear layers, 1 to 4 and 4 to 1. The inner size 4 does not appear in the text: the
        // display gives the ends of the whole chain, so "1 in, 1 out".
        juce::Array<juce::var> layers{
            vezu::DynamicModel::LayerDescription{ "Linear", "0", 1, 4, false }.toVar(),
            vezu::DynamicModel::LayerDescription{ "Linear", "1", 4, 1, false }.toVar(),
        };
        ASSERT_TRUE (amp->build (layers).wasOk());
        d->timerCallback();
        EXPECT_EQ (d->getText(), "amp: 1 in, 1 out");

        model.setProperty (PropertyIds::Value, "", nullptr);
        d->timerCallback();
        EXPECT_EQ (d->getText(), "No network");

        // Naming the model again brings back the same text without another build, because the
        // model stays with the controller's networks while the node points elsewhere.
        model.setProperty (PropertyIds::Value, "amp", nullptr);
        d->timerCallback();
        EXPECT_EQ (d->getText(), "amp: 1 in, 1 out");
        EXPECT_TRUE (d->createComponentSnapshot (d->getLocalBounds()).isValid());

        // The node goes first: the display then shows no network and never reads a freed one.
        holder.reset();
        d->timerCallback();
        EXPECT_EQ (d->getText(), "No network");
    }
}

TEST (NeuralDisplay, ItsModelSelectorListsTheControllersNetworksAndWritesModel)
{
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    vezu::test::BareModuleHost mc;
    neural_base::display::registerFactory();
    // Both models are created before the component, so the selector can list them when it is
    // built.
    mc.getNeuralNetworks().getOrCreate ("amp");
    mc.getNeuralNetworks().getOrCreate ("cab");

    Holder holder (*mc.controller(), false);
    auto* network = holder.getOrCreate ("net");
    network->getRootNode()
        ->getValueTree()
        .getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
        .appendChild (testing::makeNodeTree ("nn", "math.neural"), nullptr);

    auto* wrapper = dynamic_cast<WrapperNode*> (network->getNodeWithId ("nn"));
    ASSERT_NE (wrapper, nullptr);
    std::unique_ptr<juce::Component> c (wrapper->createExtraComponent());
    auto* d = dynamic_cast<neural_base::display*> (c.get());
    ASSERT_NE (d, nullptr);

    auto* comp = dynamic_cast<NeuralComp*> (d->getModelSelector());
    ASSERT_NE (comp, nullptr);
    EXPECT_EQ (comp->getBounds(), juce::Rectangle<int> (0, 0, 128, 22));

    auto& box = comp->getSelector();
    ASSERT_EQ (box.getNumItems(), 2);
    juce::StringArray ids{ box.getItemText (0), box.getItemText (1) };
    // Sorting makes the check independent of the order in which the controller hands out its
    // names.
    ids.sort (false);
    EXPECT_EQ (ids.joinIntoString (","), "amp,cab");

    // The synchronous notification runs the selector's handler within this call, so the property
    // can be read on the next line without a message loop.
    box.setText ("cab", juce::sendNotificationSync);
    EXPECT_EQ (comp->getSelector().getModeProperty().getValue(), "cab");
}

} // namespace
} // namespace radedodade::math
