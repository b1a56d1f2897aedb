// The tab container's menu operations: sorting by connected index, closing the other tabs,
// closing all, moving to the front and replacing a tab from JSON text.

#include "support/ControllerFixtures.h"
#include "ui/floatingtiles/FloatingTileContainer.h"
#include "ui/floatingtiles/PanelWithProcessorConnection.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

class IndexPanel final : public PanelWithProcessorConnection
{
public:
    explicit IndexPanel (FloatingTile* t) : PanelWithProcessorConnection (t) {}

    juce::Identifier getIdentifierForBaseClass() const override { return "IndexPanel"; }
    juce::Component* buildContent (int) override { return new juce::Component(); }
    void listSelectableModules (juce::StringArray& ids) override { ids.add (getRootModule()->getId()); }
    void listSelectableIndexes (juce::StringArray& list) override { list.addArray ({ "a", "b", "c" }); }
    bool usesIndexList() const override { return true; }
};

struct Tabs
{
    explicit Tabs (int numTabs)
    {
        juce::StringArray content;

        for (int i = 0; i < numTabs; ++i)
            content.add (R"({"Type": "Spacer", "Title": "T)" + juce::String (i) + "\"}");

        root = std::make_unique<FloatingTile> (
            &mc, nullptr, juce::JSON::parse (R"({"Type": "Tabs", "Content": [)" + content.joinIntoString (",") + "]}"));
        root->setSize (400, 300);
    }

    FloatingTabComponent& tabs() { return *dynamic_cast<FloatingTabComponent*> (root->getCurrentFloatingPanel()); }

    void connect (int tab, int index)
    {
        auto* tile = tabs().getComponent (tab);
        auto panel = std::make_unique<IndexPanel> (tile);
        auto* p = panel.get();
        tile->setContent (std::move (panel));
        p->setCustomTitle ("I" + juce::String (index));
        p->connectWithUndo (&mc.root(), index);
    }

    // The titles of the tiles in order; each tab must show its own tile.
    juce::String order()
    {
        juce::StringArray titles;
        auto& t = tabs();
        EXPECT_EQ (t.getNumComponents(), t.getNumTabs());

        for (int i = 0; i < t.getNumComponents(); ++i)
        {
            EXPECT_EQ (t.getTabContentComponent (i), t.getComponent (i)) << i;
            titles.add (t.getComponent (i)->getCurrentFloatingPanel()->getBestTitle());
        }

        return titles.joinIntoString (" ");
    }

    test::RootChainController mc;
    std::unique_ptr<FloatingTile> root;
};

TEST (FloatingTabComponent, SortPutsConnectionPanelsFirstByIndexAndKeepsTheRestInOrder)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Tabs t (5);
    t.connect (0, 2);
    t.connect (2, 0);
    t.connect (3, 1);
    t.connect (4, 1); // a tie keeps its order
    ASSERT_EQ (juce::String ("I2 T1 I0 I1 I1"), t.order());

    auto* firstOne = t.tabs().getComponent (3);
    auto* secondOne = t.tabs().getComponent (4);
    t.tabs().performTabMenuAction (FloatingTabComponent::SortTabs, 0);
    EXPECT_EQ (juce::String ("I0 I1 I1 I2 T1"), t.order());
    EXPECT_EQ (firstOne, t.tabs().getComponent (1));
    EXPECT_EQ (secondOne, t.tabs().getComponent (2));
}

TEST (FloatingTabComponent, CloseOthersCloseAllAndMoveToFront)
{
    juce::ScopedJuceInitialiser_GUI gui;
    {
        Tabs t (4);
        t.tabs().performTabMenuAction (FloatingTabComponent::CloseOtherTabs, 2);
        EXPECT_EQ (juce::String ("T2"), t.order());
    }
    {
        Tabs t (3);
        t.tabs().performTabMenuAction (FloatingTabComponent::MoveToFront, 2);
        EXPECT_EQ (juce::String ("T2 T0 T1"), t.order());

        t.tabs().performTabMenuAction (FloatingTabComponent::CloseAllTabs, 0);
        EXPECT_EQ (juce::String(), t.order());

        t.tabs().performTabMenuAction (FloatingTabComponent::CloseOtherTabs, 0); // nothing left to act on
        t.tabs().performTabMenuAction (FloatingTabComponent::MoveToFront, 1);
        EXPECT_EQ (0, t.tabs().getNumTabs());
    }
}

TEST (FloatingTabComponent, ReplacingATabTakesOnlyAJSONObject)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Tabs t (2);

    for (auto* text : { "not json", "[1, 2]", "3", "null" })
    {
        EXPECT_TRUE (t.tabs().replaceTabWithJSON (1, text).failed()) << text;
        EXPECT_EQ (juce::String ("T0 T1"), t.order()) << text;
    }

    EXPECT_TRUE (t.tabs().replaceTabWithJSON (1, R"({"Type": "Spacer", "Title": "New"})").wasOk());
    EXPECT_EQ (juce::String ("T0 New"), t.order());
    EXPECT_TRUE (t.tabs().replaceTabWithJSON (5, "{}").failed());
}

} // namespace
} // namespace vezu
