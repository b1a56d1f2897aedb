// The data editors inside the graph editor of the product's own networks: the equaliser bands of
// "UltraEqs" edit the effect's three external filters and are framed and numbered, the peak
// display of "Preamp" uses its own buffer and is not; both drawn against kept pictures.

#include "FrontendTestSupport.h"

#include "processors/core/ProcessorIterator.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeBase.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "support/radedodade/KnobFlashes.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/radedodade/displays/DataSlotEditor.h"

namespace
{

using namespace vezu;
using radedodade::data::ui::pimpl::slot_editor;

JavascriptMasterEffect* findEffectForGraph (FrontendProcessor& p, const juce::String& id)
{
    ProcessorIterator<JavascriptMasterEffect> it (&p.getRootChain());

    while (auto* e = it.getNextProcessor())
        if (e->getId() == id)
            return e;

    return nullptr;
}

void collectSlotEditors (juce::Component& c, juce::Array<slot_editor*>& found)
{
    for (auto* child : c.getChildren())
    {
        if (auto* e = dynamic_cast<slot_editor*> (child))
            found.add (e);

        collectSlotEditors (*child, found);
    }
}

/** "<node id> #<n>" for a framed editor, "<node id>" for an unframed one. */
juce::StringArray describeSlotEditors (const juce::Array<slot_editor*>& editors)
{
    juce::StringArray texts;

    for (auto* e : editors)
    {
        auto* slot = e->getObject();

        if (slot == nullptr)
        {
            texts.add ("(no slot)");
            continue;
        }
        const int index = slot->readIndexProperty();
        texts.add (slot->getOwnerNode()->getId() + (index != -1 ? " #" + juce::String (index + 1) : juce::String()) +
                   (e->getDragSource() != nullptr ? " +drag" : ""));
        EXPECT_EQ (e->getSlotButton().getToggleState(), index != -1) << texts[texts.size() - 1];
    }

    return texts;
}

juce::Image renderGraph (juce::Component& graph)
{
    return vezu::test::renderComponent (graph, std::nullopt, juce::Image::RGB);
}

} // namespace

TEST (NodeDataEditors, TheProductsNetworksShowTheirDataSlotsInTheGraph)
{
    struct Case
    {
        const char* effect;
        const char* expected;
        const char* reference;
    };

    const Case cases[] = {
        { "UltraEqs", "ultra_low_eq #1, ultra_high_eq #2, mid_scoop_eq #3", "graph-ultraeqs" },
        // The filters and the peak display use their own data; the peak is a modulation source.
        { "Preamp", "input_hp, dc_block, tone_lp, peak +drag", "graph-preamp" },
    };

    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    p->prepareToPlay (48000.0, 512);

    // As with the plug-in's window open: an instance without one pauses the updater's ticks
    // shortly after it starts, and curves not published by then would never arrive.
    p->editorOpened();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.effect);
        auto* e = findEffectForGraph (*p, c.effect);
        ASSERT_NE (e, nullptr);
        auto* network = e->getActiveNetwork();
        ASSERT_NE (network, nullptr);

        // Shown, as a user sees it: a graph that is not showing draws no cables.
        radedodade::DspNetworkGraph graph (network);
        ASSERT_GT (graph.getWidth(), 0);
        graph.addToDesktop (0);
        graph.setVisible (true);

        // The filters publish their curves to the editors through the message loop, on the
        // updater's ticks: on a busy machine they can come late.
        const juce::File references (VEZU_TEST_DATA_DIR);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        EXPECT_TRUE (test::pumpUntilKnobFlashesFade (graph));
        test::runMessageLoopUntil (
            [&] { return test::matchesReference (renderGraph (graph), references, c.reference, 0.02, 24, 1); });

        juce::Array<slot_editor*> editors;
        collectSlotEditors (graph, editors);
        const auto texts = describeSlotEditors (editors).joinIntoString (", ");

        EXPECT_EQ (texts, c.expected);

        test::expectMatchesReference (renderGraph (graph), references, c.reference, 0.02, 24, 1);
        graph.removeFromDesktop();
    }
}
