// The cables the graph draws out of the handles of a node with several outputs: one per
// connected knob in the hue of its output, and the bypass cable of a node switched by an output,
// each on a way of its own, against a reference picture under data/radedodade.

#include "support/MessageLoop.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/control/PackNodes.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "support/radedodade/CableCurves.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/CablePainting.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/GraphLookup.h"
#include "ui/radedodade/MultiOutputEditor.h"
#include "ui/radedodade/ParameterSlider.h"
#include "ui/radedodade/displays/ControlValueEditors.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

using testing::makeNetwork;
using testing::makeNode;

struct CableGraphOnDesktop
{
    explicit CableGraphOnDesktop (juce::Component& c) : component (c)
    {
        c.setVisible (true);
        c.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    }

    ~CableGraphOnDesktop() { component.removeFromDesktop(); }

    juce::Component& component;
};

/** Pixels within a small distance of the colour. */
int countPixelsNear (const juce::Image& img, juce::Colour c)
{
    int n = 0;

    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
        {
            const auto p = img.getPixelAt (x, y);
            n += std::abs (p.getRed() - c.getRed()) + std::abs (p.getGreen() - c.getGreen()) +
                             std::abs (p.getBlue() - c.getBlue()) <
                         12
                     ? 1
                     : 0;
        }

    return n;
}

TEST (MultiOutputCables, EachOutputDrawsItsCablesInItsHue)
{
    juce::ScopedJuceInitialiser_GUI gui;

    // Installed for this test only: other tests' node boxes keep their sizes.
    using BankEditor = control::pimpl::editor_factory<control::sliderbank, control::sliderbank_pack>;

    struct ScopedSliderbankEditor
    {
        ScopedSliderbankEditor()
        {
            BankEditor::function = [] (control::sliderbank_pack* pack, vezu::PooledUIUpdater* u) -> juce::Component*
            { return new control::sliderbank_editor (pack, u); };
        }

        ~ScopedSliderbankEditor() { BankEditor::function = nullptr; }
    } editors;

    DspNetwork::Ptr network = new DspNetwork (
        makeNetwork ("net", { makeNode ("bank", "control.sliderbank"), makeNode ("g1", "core.gain"),
                              makeNode ("g2", "core.gain"), makeNode ("soft", "container.soft_bypass") }));
    network->setNumChannels (2);
    network->prepareToPlay (44100.0, 512);

    auto* bank = network->getNodeWithId ("bank");
    ASSERT_NE (bank, nullptr);
    bank->setNodeProperty (PropertyIds::NumParameters, 2);

    const auto connect = [&] (int output, const juce::String& nodeId, const juce::String& parameterId)
    {
        juce::ValueTree c (PropertyIds::Connection);
        c.setProperty (PropertyIds::NodeId, nodeId, nullptr);
        c.setProperty (PropertyIds::ParameterId, parameterId, nullptr);
        bank->getValueTree()
            .getChildWithName (PropertyIds::SwitchTargets)
            .getChild (output)
            .getOrCreateChildWithName (PropertyIds::Connections, nullptr)
            .appendChild (c, nullptr);
    };

    connect (0, "g1", "Gain");
    connect (1, "g2", "Gain");
    connect (1, "soft", PropertyIds::Bypassed.toString());
    EXPECT_EQ (network->getNodeWithId ("soft")->getDynamicBypassSource (true), "bank[1]");

    DspNetworkGraph graph (network.get());
    CableGraphOnDesktop shown (graph);
    vezu::test::pumpUntil (
        [&]
        {
            juce::Array<parameter::ui::dynamic_list_editor::DragComponent*> found;
            GraphLookup::collectVisibleComponentsOfClass (found, &graph);
            return found.size() >= 2;
        });

    juce::Array<parameter::ui::dynamic_list_editor::DragComponent*> handles;
    GraphLookup::collectVisibleComponentsOfClass (handles, &graph);
    ASSERT_EQ (handles.size(), 2) << "the slider bank's editor shows its outputs";

    auto img = vezu::test::renderComponent (graph, std::nullopt, juce::Image::RGB);

    const auto first = juce::Colour::fromHSV (0.2f, 0.3f, 1.0f, 1.0f);
    const auto second = juce::Colour::fromHSV (0.5f, 0.3f, 1.0f, 1.0f);
    EXPECT_GT (countPixelsNear (img, first), 40) << "output 1's cable";
    EXPECT_GT (countPixelsNear (img, second), 40) << "output 2's cable";

    // Each knob's cable hangs from its output's handle, in that output's hue.
    juce::Array<ParameterSlider*> knobs;
    GraphLookup::collectVisibleComponentsOfClass (knobs, &graph);

    for (auto [index, nodeId] : { std::pair{ 0, "g1" }, std::pair{ 1, "g2" } })
    {
        SCOPED_TRACE (nodeId);
        ParameterSlider* knob = nullptr;

        for (auto* k : knobs)
            if (k->getNode()->getId() == nodeId && k->getName() == "Gain")
                knob = k;

        ASSERT_NE (knob, nullptr);
        auto* handle = handles[0]->getOutputIndex() == index ? handles[0] : handles[1];
        const auto middle = vezu::test::hangingCableMiddle (CablePainting::getCablePlugArea (handle, false),
                                                            CablePainting::getCablePlugArea (knob, true));
        EXPECT_TRUE (vezu::test::hasColourNear (img, middle, index == 0 ? first : second)) << middle.toString();
    }

    vezu::test::expectMatchesReference (img, juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade"),
                                        "multi-output-cables", 0.01, 24, 1);
}

} // namespace
} // namespace radedodade
