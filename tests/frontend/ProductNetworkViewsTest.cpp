// The product's own networks in the network editor: the cables of macro knobs and modulation
// sources hang between their plugs, against a kept picture; an editor opened again shows what
// the first showed.

#include "FrontendTestSupport.h"

#include "processors/core/ProcessorIterator.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/PropertyIds.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "support/radedodade/CableCurves.h"
#include "support/radedodade/KnobFlashes.h"
#include "ui/radedodade/CablePainting.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/GraphActions.h"
#include "ui/radedodade/GraphLookup.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/NetworkEditorToolbar.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/radedodade/ParameterKnobLookAndFeel.h"
#include "ui/radedodade/ParameterSlider.h"

namespace
{

using namespace vezu;
using namespace radedodade;

DspNetwork* findProductNetwork (FrontendProcessor& p, const juce::String& id)
{
    ProcessorIterator<JavascriptMasterEffect> it (&p.getRootChain());

    while (auto* e = it.getNextProcessor())
        if (e->getId() == id)
            return e->getActiveNetwork();

    return nullptr;
}

juce::Image paintEditor (juce::Component& c)
{
    juce::Image img (juce::Image::RGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (img);
    c.paintEntireComponent (g, true);
    return img;
}

struct Cable
{
    juce::String name;
    juce::Rectangle<float> from, to;
    juce::Colour colour;
};

/** Every macro knob and modulation source cable the graph draws, by "source > target". */
juce::Array<Cable> collectCables (DspNetworkGraph& graph)
{
    juce::Array<ParameterSlider*> knobs;
    juce::Array<ModulationSourceBaseComponent*> sources;
    GraphLookup::collectVisibleComponentsOfClass (knobs, &graph);
    GraphLookup::collectVisibleComponentsOfClass (sources, &graph);

    auto findKnob = [&] (const juce::ValueTree& c) -> ParameterSlider*
    {
        for (auto* k : knobs)
            if (k->getNode()->getId() == c[PropertyIds::NodeId].toString() &&
                k->getParameter()->getId() == c[PropertyIds::ParameterId].toString())
                return k;
        return nullptr;
    };

    juce::Array<Cable> cables;

    for (auto* k : knobs)
        if (dynamic_cast<NodeContainer::MacroParameter*> (k->getParameter()) != nullptr)
            for (auto c : k->getParameter()->getTreeData().getChildWithName (PropertyIds::Connections))
                if (auto* target = findKnob (c))
                    cables.add ({ k->getName() + " > " + target->getNode()->getId() + "." + target->getName(),
                                  CablePainting::getCablePlugArea (k, true),
                                  CablePainting::getCablePlugArea (target, true),
                                  CablePainting::getCableColour (target, juce::Colours::white) });

    for (auto* s : sources)
        for (auto c : s->getSourceNodeFromParent()->getValueTree().getChildWithName (PropertyIds::ModulationTargets))
            if (auto* target = findKnob (c))
                cables.add ({ s->getSourceNodeFromParent()->getId() + " > " + target->getNode()->getId() + "." +
                                  target->getName(),
                              CablePainting::getCablePlugArea (s, false),
                              CablePainting::getCablePlugArea (target, true),
                              CablePainting::getCableColour (s, juce::Colour (0xFFBE952C)) });

    return cables;
}

} // namespace

// Zoom to fit of the Preamp as the product hosts it: its mode boxes, curves and cables drawn.
TEST (ProductNetworkViews, TheFittedPreampShowsWhatItsHostGivesIt)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    p->prepareToPlay (48000.0, 512);
    p->editorOpened();

    auto* network = findProductNetwork (*p, "Preamp");
    ASSERT_NE (network, nullptr);

    DspNetworkGraph::WrapperWithMenuBar editor (new DspNetworkGraph (network));
    editor.setSize (1100, 700);
    editor.addToDesktop (0);
    editor.setVisible (true);
    test::runMessageLoopUntil ([&] { return editor.getGraph()->getRootComponent() != nullptr; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    auto& graph = *editor.getGraph();
    auto& view = editor.getCanvas();
    EXPECT_TRUE (DspNetworkGraph::Actions::resetZoom (graph));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (600);
    auto* root = graph.getRootComponent();
    ASSERT_NE (root, nullptr);

    // The fit animates and can end late on a busy machine.
    for (int i = 0; i < 50; ++i)
    {
        const auto before = view.getLocalArea (root, root->getLocalBounds().toFloat());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        if (view.getLocalArea (root, root->getLocalBounds().toFloat()) == before)
            break;
    }

    // The filter curves arrive on the updater's ticks.
    const juce::File references (VEZU_TEST_DATA_DIR);
    auto shot = [&] { return test::renderComponent (editor, juce::Colours::black, juce::Image::RGB); };
    test::runMessageLoopUntil (
        [&] { return test::matchesReference (shot(), references, "network-editor-preamp-fitted", 0.01, 24, 1); });
    const auto img = shot();
    editor.removeFromDesktop();
    test::expectMatchesReference (img, references, "network-editor-preamp-fitted", 0.01, 24, 1);
}

TEST (ProductNetworkViews, ThePreampsCablesHangBetweenTheirPlugs)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    p->prepareToPlay (48000.0, 512);

    // As with the plug-in's window open, so that the updater keeps ticking (the filter curves).
    p->editorOpened();

    auto* network = findProductNetwork (*p, "Preamp");
    ASSERT_NE (network, nullptr);
    // The root's macro knobs "Drive" and "Level" drive the two smoothers.
    network->getRootNode()->getValueTree().setProperty (PropertyIds::ShowParameters, true, nullptr);

    DspNetworkGraph::WrapperWithMenuBar editor (new DspNetworkGraph (network));
    editor.setSize (640, 2420);
    editor.addToDesktop (0);
    editor.setVisible (true);
    test::runMessageLoopUntil ([&] { return editor.getGraph()->getRootComponent() != nullptr; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    auto& graph = *editor.getGraph();
    const auto cables = collectCables (graph);
    juce::StringArray names;

    for (const auto& c : cables)
        names.add (c.name);

    EXPECT_EQ (names.joinIntoString (", "),
               "Drive > drive_smoother.Value, Level > level_smoother.Value, drive_smoother > drive.Gain, "
               "level_smoother > level.Gain");

    // A knob's plug sits 64 pixels below its top.
    juce::Array<ParameterSlider*> knobs;
    GraphLookup::collectVisibleComponentsOfClass (knobs, &graph);
    ASSERT_GT (knobs.size(), 10);

    for (auto* k : knobs)
        EXPECT_FLOAT_EQ (CablePainting::getCablePlugArea (k, true).getY(),
                         graph.getLocalPoint (k, juce::Point<float>()).y + 64.0f +
                             (float) k->getProperties()["circleOffsetY"])
            << k->getNode()->getId() << "." << k->getName();

    // The filter curves arrive on the updater's ticks: on a busy machine they can come late.
    const juce::File references (VEZU_TEST_DATA_DIR);
    EXPECT_TRUE (test::pumpUntilKnobFlashesFade (graph));
    auto shot = [&] { return paintEditor (editor).getClippedImage ({ 0, 0, 640, 900 }); };
    test::runMessageLoopUntil (
        [&] { return test::matchesReference (shot(), references, "editor-preamp-cables", 0.01, 24, 1); });
    const auto img = shot();
    editor.removeFromDesktop();
    test::expectMatchesReference (img, references, "editor-preamp-cables", 0.01, 24, 1);

    // Each cable hangs from plug to plug: its colour lies around the middle of the sagging curve.
    for (const auto& c : cables)
    {
        const auto middle = graph.localPointToGlobal (test::hangingCableMiddle (c.from, c.to)) -
                            editor.localPointToGlobal (juce::Point<float>());

        if (img.getBounds().toFloat().contains (middle))
        {
            EXPECT_TRUE (test::hasColourNear (img, middle, c.colour, 2, 40)) << c.name << " at " << middle.toString();
        }
    }
}

// A graph editor opened while the instance shows no window (its interface ticks paused) reads
// every choice box as the first opening did, the smoothers' "Linear Ramp" among them.
TEST (ProductNetworkViews, AGraphEditorOpenedAgainShowsTheChoiceTextsOfTheFirstOpening)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    p->prepareToPlay (48000.0, 512);
    auto* updater = p->getGlobalUIUpdater();
    ASSERT_NE (updater, nullptr);

    // "node: text" of every choice box the editor shows, in child order.
    auto openAndRead = [&] (DspNetwork* network)
    {
        DspNetworkGraph::WrapperWithMenuBar editor (new DspNetworkGraph (network));
        editor.setSize (900, 2400);
        editor.addToDesktop (0);
        editor.setVisible (true);
        test::runMessageLoopUntil ([&] { return editor.getGraph()->getRootComponent() != nullptr; });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

        juce::Array<juce::ComboBox*> boxes;
        GraphLookup::collectVisibleComponentsOfClass (boxes, &editor);
        juce::StringArray texts;

        for (auto* b : boxes)
        {
            auto* nc = b->findParentComponentOfClass<NodeComponent>();
            texts.add ((nc != nullptr && nc->getNode() != nullptr ? nc->getNode()->getId() : juce::String ("toolbar")) +
                       ": " + (b->getText().isNotEmpty() ? b->getText() : b->getTextWhenNothingSelected()));
        }

        editor.removeFromDesktop();
        return texts;
    };

    auto* network = findProductNetwork (*p, "Preamp");
    ASSERT_NE (network, nullptr);

    // First with the plug-in window open, so the interface ticks run; then with it closed, once
    // the instance has paused them.
    p->editorOpened();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return !updater->isSuspended(); }));
    const auto first = openAndRead (network);
    p->editorClosed();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return updater->isSuspended(); }));

    const auto expected = first.joinIntoString ("\n");
    EXPECT_TRUE (first.contains ("drive_smoother: Linear Ramp")) << expected;
    EXPECT_TRUE (first.contains ("level_smoother: Linear Ramp")) << expected;
    EXPECT_TRUE (first.contains ("toolbar: ")) << expected;

    for (int again = 1; again <= 2; ++again)
        EXPECT_EQ (openAndRead (network).joinIntoString ("\n"), expected) << "opening " << again + 1;
}
