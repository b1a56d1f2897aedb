// The macro table: its rows follow the connections of the eight macros while the interface
// drives them, the cells name the macro and the attribute, and delete removes a connection.

#include "processors/synth/AudioRoadTestModules.h"
#include "support/ModuleHostFixtures.h"

#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FrontendMacroPanel.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

struct FrontendMacroPanelTest : public ::testing::Test
{
    FrontendMacroPanelTest()
    {
        amp = new AttributeEffect (mc.host(), "Amp");
        mc.root().getEffectChain()->getHandler()->add (amp, nullptr);
        mc.root().setUsingFrontendMacros (true);
        tile.setSize (400, 200);
        panel = dynamic_cast<FrontendMacroPanel*> (tile.getCurrentFloatingPanel());
    }

    /** Runs the message loop until the table shows that many rows (false after 20 s). */
    bool waitForRows (int n)
    {
        return pumpUntil ([this, n] { return panel->getTable().getNumRows() == n; });
    }

    void connect (int macro, int attribute, juce::NormalisableRange<double> range = { 0.0, 10.0 })
    {
        mc.root().getMacroControlData (macro)->setMacroName ("Macro " + juce::String (macro + 1));
        mc.root().addControlledParameter (macro, "Amp", attribute,
                                          amp->getIdentifierForParameterIndex (attribute).toString(), {}, range);
    }

    RootChainHost mc;
    AttributeEffect* amp = nullptr;
    FloatingTile tile{ mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "FrontendMacroPanel"})") };
    FrontendMacroPanel* panel = nullptr;
};

TEST_F (FrontendMacroPanelTest, RowsListTheConnectionsOfEveryMacroInOrder)
{
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getName(), "Macro Edit Table");
    EXPECT_EQ (panel->getTable().getHeader().getColumnName (1), "Source");
    EXPECT_EQ (panel->getTable().getNumRows(), 0);

    connect (2, 0);
    connect (0, 3);
    ASSERT_TRUE (waitForRows (2));

    // Macro order, not connection order.
    const struct
    {
        int row;
        const char *macro, *parameter;
    } cells[] = { { 0, "Macro 1", "Tone" }, { 1, "Macro 3", "Gain" }, { 2, "", "" } };

    for (const auto& c : cells)
    {
        EXPECT_EQ (panel->getCellText (c.row, TableFloatingTileBase::IndexColumn), c.macro) << c.row;
        EXPECT_EQ (panel->getCellText (c.row, TableFloatingTileBase::ParameterColumn), c.parameter) << c.row;
    }

    // Edits reach the connection itself; a row past the end takes none.
    EXPECT_TRUE (panel->setRange (1, { 2.0, 6.0 }));
    panel->setInverted (1, true);
    auto* gain = mc.root().getMacroControlData (2)->getParameter (0);
    EXPECT_DOUBLE_EQ (gain->getParameterRange().start, 2.0);
    EXPECT_DOUBLE_EQ (gain->getParameterRange().end, 6.0);
    EXPECT_TRUE (gain->isInverted());
    EXPECT_DOUBLE_EQ (panel->getFullRange (1).end, 10.0);
    EXPECT_FALSE (panel->setRange (5, { 0.0, 1.0 }));
    EXPECT_FALSE (panel->isInverted (5));

    panel->getTable().selectRow (0);
    panel->deleteKeyPressed (0);
    ASSERT_TRUE (waitForRows (1));
    EXPECT_EQ (mc.root().getMacroControlData (0)->getNumParameters(), 0);
    EXPECT_EQ (mc.root().getMacroControlData (2)->getNumParameters(), 1);
}

TEST_F (FrontendMacroPanelTest, WithoutInterfaceMacrosTheTableIsEmptyAndShowsTheNotice)
{
    ASSERT_NE (panel, nullptr);
    connect (0, 1);
    ASSERT_TRUE (waitForRows (1));

    mc.root().setUsingFrontendMacros (false);
    panel->getTable().updateContent();
    EXPECT_EQ (panel->getTable().getNumRows(), 0);
    EXPECT_EQ (panel->getCellText (0, TableFloatingTileBase::ParameterColumn), "");

    // The notice is drawn in its dark red.
    juce::Image image (juce::Image::ARGB, 400, 200, true);
    juce::Graphics g (image);
    panel->paint (g);

    bool hasNoticeColour = false;
    for (int y = 0; y < image.getHeight() && !hasNoticeColour; ++y)
        for (int x = 0; x < image.getWidth() && !hasNoticeColour; ++x)
            hasNoticeColour = image.getPixelAt (x, y).withAlpha (1.0f) == juce::Colour (0xff682222);

    EXPECT_TRUE (hasNoticeColour);
}

} // namespace
} // namespace vezu::test
