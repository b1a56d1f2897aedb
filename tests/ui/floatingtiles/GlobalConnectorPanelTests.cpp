// The sampler's global connector: it connects itself to the first sampler at once and after each
// preset load, and passes its sampler on to the panels of its tile tree that accept samplers.

#include "engine/LockFreeDispatcher.h"
#include "modules/sampler/ModulatorSampler.h"
#include "support/ModuleHostFixtures.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTileContainer.h"
#include "ui/floatingtiles/GlobalConnectorPanel.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

using SamplerConnector = GlobalConnectorPanel<ModulatorSampler>;

/** A panel that accepts one module type; it takes whatever it is handed. */
class GlobalConnectorTargetPanel final : public PanelWithProcessorConnection
{
public:
    // The accepted type is chosen per instance, so the same class can play a panel that takes
    // samplers and one that must be passed over.
    GlobalConnectorTargetPanel (FloatingTile* t, juce::Identifier accepted)
        : PanelWithProcessorConnection (t), type (accepted)
    {
    }

    juce::Identifier getIdentifierForBaseClass() const override { return "TargetPanel"; }
    juce::Identifier getAcceptedModuleType() const override { return type; }
    juce::Component* buildContent (int) override { return new juce::Component(); }
    // The panel offers no modules of its own, so its connections come from the connector or from
    // the test.
    void listSelectableModules (juce::StringArray&) override {}

    const juce::Identifier type;
};

// Builds a host whose tree holds two samplers and offers helpers for a tile layout around the
// connector. The samplers array only points at modules handed to the host's chain, in the order
// they were added, so samplers[0] is the first sampler of the tree.
struct GlobalConnector : ::testing::Test
{
    GlobalConnector()
    {
        for (auto id : { "Sampler1", "Sampler2" })
        {
            auto* s = new ModulatorSampler (mc.host(), id, 2);
            mc.root().getHandler()->add (s, nullptr);
            samplers.add (s);
        }
    }

    /** root: [connector, target, [target, target]] with the targets set in afterwards. */
    std::unique_ptr<FloatingTile> makeLayout()
    {
        // Child 0 is the connector, child 1 a placeholder and child 2 a nested container with two
        // more placeholders. The connector therefore exists, and has already connected itself,
        // before putTarget() swaps in any target.
        auto root = std::make_unique<FloatingTile> (mc.controller(), nullptr, juce::JSON::parse (R"(
            {"Type": "VerticalTile", "Content": [
                {"Type": "GlobalConnectorStreamingSampler"},
                {"Type": "Spacer"},
                {"Type": "HorizontalTile", "Content": [{"Type": "Spacer"}, {"Type": "Spacer"}]}]})"));
        root->setSize (600, 400);
        return root;
    }

    static FloatingTileContainer& containerOf (FloatingTile& t)
    {
        // Only for tiles that hold a container: the cast result is dereferenced directly.
        return *dynamic_cast<FloatingTileContainer*> (t.getCurrentFloatingPanel());
    }

    static GlobalConnectorTargetPanel* putTarget (FloatingTile& tile, const juce::Identifier& type)
    {
        auto panel = std::make_unique<GlobalConnectorTargetPanel> (&tile, type);
        // The raw pointer is taken before the move because panel is empty afterwards. It stays
        // usable only while the tile keeps this content.
        auto* p = panel.get();
        tile.setContent (std::move (panel));
        return p;
    }

    test::RootChainHost mc;
    juce::Array<ModulatorSampler*> samplers;
};

TEST_F (GlobalConnector, IsAThinPanelThatConnectsToTheFirstSamplerAtOnce)
{
    auto root = makeLayout();
    auto* connector = dynamic_cast<SamplerConnector*> (containerOf (*root).getComponent (0)->getCurrentFloatingPanel());
    ASSERT_NE (connector, nullptr);

    EXPECT_EQ (connector->getIdentifierForBaseClass().toString(), "GlobalConnectorStreamingSampler");
    EXPECT_FALSE (connector->showTitleInPresentationMode());
    EXPECT_EQ (connector->getFixedHeight(), 18);
    EXPECT_EQ (connector->getAcceptedModuleType().toString(), "Skip");

    // No preset load has been sent at this point, so the connection comes from building the panel.
    EXPECT_EQ (connector->getConnectedProcessor(), samplers[0]);
    // The connector holds a sampler without an index, and its content is a component with no
    // children.
    EXPECT_EQ (connector->getCurrentIndex(), -1);
    ASSERT_NE (connector->getContent(), nullptr);
    EXPECT_EQ (connector->getContent()->getNumChildComponents(), 0);

    connector->refreshModuleSelector();
    const auto& selector = connector->getModuleSelector();
    // Two samplers give three items, as they start at position 1 behind a leading entry.
    ASSERT_EQ (selector.getNumItems(), 3);
    EXPECT_EQ (selector.getItemText (1), "Sampler1");
    EXPECT_EQ (selector.getItemText (2), "Sampler2");

    // It follows workspace samplers only, and only while its button is on.
    EXPECT_FALSE (connector->followsWorkspaceModule (samplers[1], "StreamingSampler"));
    connector->fromDynamicObject (juce::JSON::parse (R"({"FollowWorkspace": true})"));
    // The type name passed in does not decide: a sampler is followed even under "anything", while
    // the root chain is refused in the next check although it is announced as "StreamingSampler".
    EXPECT_TRUE (connector->followsWorkspaceModule (samplers[1], "anything"));
    EXPECT_FALSE (connector->followsWorkspaceModule (&mc.root(), "StreamingSampler"));
}

TEST_F (GlobalConnector, HandsItsSamplerToThePanelsThatAcceptSamplers)
{
    auto root = makeLayout();
    auto& outer = containerOf (*root);
    auto* connector = dynamic_cast<SamplerConnector*> (outer.getComponent (0)->getCurrentFloatingPanel());
    auto& inner = containerOf (*outer.getComponent (2));

    // One row per target panel. An index of -1 in indexBefore means the panel is left unconnected
    // at the start, and handedOn says whether the connector's sampler should reach it.
    struct Target
    {
        FloatingTile* tile;
        const char* type;
        int indexBefore;
        bool handedOn;
        int indexAfter;
    };

    const Target targets[] = {
        { outer.getComponent (1), "StreamingSampler", -1, true, 0 }, // no index: the first
        { inner.getComponent (0), "StreamingSampler", 2, true, 2 },  // nested, keeps its index
        { inner.getComponent (1), "ScriptProcessor", -1, false, -1 },
    };

    juce::Array<GlobalConnectorTargetPanel*> panels;

    for (const auto& t : targets)
    {
        // The target replaces the Spacer that the layout put in this tile.
        auto* p = putTarget (*t.tile, t.type);

        if (t.indexBefore != -1)
            p->connectWithUndo (&mc.root(), t.indexBefore);

        panels.add (p);
    }

    // Holds for all three rounds, since an index settles after the first: the panel that began at
    // -1 stays at 0 and the nested one stays at 2. The "ScriptProcessor" panel must keep -1 and
    // never get the sampler.
    const auto check = [&] (ModulatorSampler* expected, const char* when)
    {
        EXPECT_EQ (connector->getConnectedProcessor(), expected) << when;

        for (int i = 0; i < panels.size(); ++i)
        {
            const auto& t = targets[i];
            EXPECT_EQ (panels[i]->getCurrentIndex(), t.handedOn ? t.indexAfter : t.indexBefore) << when << " " << i;

            if (t.handedOn)
                EXPECT_EQ (panels[i]->getConnectedProcessor(), expected) << when << " " << i;
            else
                EXPECT_NE (panels[i]->getConnectedProcessor(), expected) << when << " " << i;
        }
    };

    // The check follows directly, with no message loop run in between, so the connector has to
    // pass its sampler on before this call returns.
    mc.host()->getLockFreeDispatcher().sendPresetLoadMessage();
    check (samplers[0], "after a preset load");

    // A connection chosen for the connector goes on as well.
    connector->connectWithUndo (samplers[1], -1);
    // The connector was given index -1 here, yet the targets keep their own indices of 0 and 2;
    // only the module changes.
    check (samplers[1], "after a connection by hand");

    // The next preset load goes back to the first sampler of the tree.
    mc.host()->getLockFreeDispatcher().sendPresetLoadMessage();
    // A choice made by hand lasts only until the next load, which puts samplers[0] back
    // everywhere.
    check (samplers[0], "after the second preset load");
}

TEST_F (GlobalConnector, OutsideAContainerItOnlyConnectsItselfAndWithoutSamplersNothing)
{
    // The connector sits directly in the root tile, so there is no surrounding container to search
    // for other panels, and connecting itself must still work.
    FloatingTile alone (mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "GlobalConnectorStreamingSampler"})"));
    auto* connector = dynamic_cast<SamplerConnector*> (alone.getCurrentFloatingPanel());
    ASSERT_NE (connector, nullptr);
    EXPECT_EQ (connector->getConnectedProcessor(), samplers[0]);

    // A second host without samplers, declared before its tile so that it outlives it.
    test::RootChainHost empty;
    FloatingTile none (empty.controller(), nullptr,
                       juce::JSON::parse (R"({"Type": "GlobalConnectorStreamingSampler"})"));
    auto* idle = dynamic_cast<SamplerConnector*> (none.getCurrentFloatingPanel());
    ASSERT_NE (idle, nullptr);
    // A load that finds no sampler must leave the connector unconnected, and without a connection
    // no content is built either.
    empty.host()->getLockFreeDispatcher().sendPresetLoadMessage();
    EXPECT_EQ (idle->getConnectedProcessor(), nullptr);
    EXPECT_EQ (idle->getContent(), nullptr);
}

} // namespace
} // namespace vezu
