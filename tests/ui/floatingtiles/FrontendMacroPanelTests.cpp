// The macro table: its rows follow the connections of the eight macros while the interface
// drives them, the cells name the macro and the attribute, and delete removes a connection.

#include "processors/synth/AudioRoadTestModules.h"
#include "support/ModuleHostFixtures.h"

#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FrontendMacroPanel.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "ui/css/CSSRootComponent.h"
#include "ui/css/Parser.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

// Each test gets a fresh host with one effect, its interface macros switched on, and a 400 by 200
// tile that builds the panel from JSON. Member order matters: the tile takes the controller of mc,
// so mc has to be built first and destroyed last.
struct FrontendMacroPanelTest : public ::testing::Test
{
    FrontendMacroPanelTest()
    {
        // The effect goes to the chain's handler as a raw pointer and the fixture never deletes
        // it; amp is kept only to look up parameter identifiers.
        amp = new AttributeEffect (mc.host(), "Amp");
        mc.root().getEffectChain()->getHandler()->add (amp, nullptr);
        // The table lists connections only while this flag is on; the second test clears it and
        // the row count drops to zero.
        mc.root().setUsingFrontendMacros (true);
        tile.setSize (400, 200);
        // The cast gives null if the tile built some other panel, which is why each test asserts
        // the pointer before using it.
        panel = dynamic_cast<FrontendMacroPanel*> (tile.getCurrentFloatingPanel());
    }

    /** Runs the message loop until the table shows that many rows (false after 20 s). */
    bool waitForRows (int n)
    {
        // Row changes are waited for with the message loop running, so callers wrap this in
        // ASSERT_TRUE and stop before reading rows that never came.
        return pumpUntil ([this, n] { return panel->getTable().getNumRows() == n; });
    }

    // Both indices count from zero while the macro's name counts from one: connect (2, 0) gives
    // "Macro 3" and the effect's first parameter. The default range of 0 to 10 is what
    // getFullRange() is compared with later.
    void connect (int macro, int attribute, juce::NormalisableRange<double> range = { 0.0, 10.0 })
    {
        mc.root().getMacroControlData (macro)->setMacroName ("Macro " + juce::String (macro + 1));
        // The connection refers to the effect by its id, so "Amp" has to match the id given in the
        // constructor, and it carries the parameter's index and identifier together.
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

    // The higher macro is connected first, so a table that listed connections by age would show
    // "Macro 3" in row 0 and fail.
    connect (2, 0);
    connect (0, 3);
    ASSERT_TRUE (waitForRows (2));

    // Macro order, not connection order.
    const struct
    {
        int row;
        // The third entry is one past the last row and expects empty text in both columns.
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
    // Row 1 is the only connection of the macro with index 2, so the edits made through the panel
    // have to show up in this object.
    auto* gain = mc.root().getMacroControlData (2)->getParameter (0);
    EXPECT_DOUBLE_EQ (gain->getParameterRange().start, 2.0);
    EXPECT_DOUBLE_EQ (gain->getParameterRange().end, 6.0);
    EXPECT_TRUE (gain->isInverted());
    // Narrowing the connection to 2 to 6 leaves its full range alone, which still ends at the 10
    // set by connect().
    EXPECT_DOUBLE_EQ (panel->getFullRange (1).end, 10.0);
    EXPECT_FALSE (panel->setRange (5, { 0.0, 1.0 }));
    EXPECT_FALSE (panel->isInverted (5));

    // Row 0 is the "Tone" connection of macro index 0. Selection and argument name the same row,
    // so that macro must end with no connections while macro index 2 keeps its one.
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
    // One row has to be there first; otherwise the empty table below could just mean that the
    // connection had not arrived yet.
    ASSERT_TRUE (waitForRows (1));

    mc.root().setUsingFrontendMacros (false);
    // The connection itself is not removed here, so the zero rows come from the flag alone.
    panel->getTable().updateContent();
    EXPECT_EQ (panel->getTable().getNumRows(), 0);
    EXPECT_EQ (panel->getCellText (0, TableFloatingTileBase::ParameterColumn), "");

    // The notice is drawn in its dark red.
    juce::Image image (juce::Image::ARGB, 400, 200, true);
    juce::Graphics g (image);
    panel->paint (g);

    bool hasNoticeColour = false;
    // The image starts out transparent, so pixels at the edge of a letter can be translucent.
    // Forcing the alpha to full compares only red, green and blue, and both loops stop at the
    // first match.
    for (int y = 0; y < image.getHeight() && !hasNoticeColour; ++y)
        for (int x = 0; x < image.getWidth() && !hasNoticeColour; ++x)
            hasNoticeColour = image.getPixelAt (x, y).withAlpha (1.0f) == juce::Colour (0xff682222);

    EXPECT_TRUE (hasNoticeColour);
}

/** A style-sheet root around the tile, as a scripted interface is. */
struct StyledRoot : juce::Component, simple_css::CSSRootComponent
{
    void install (const juce::String& code)
    {
        simple_css::Parser p (code);
        // A failed ASSERT leaves only this method, not the calling test, and css then keeps its
        // earlier value.
        ASSERT_TRUE (p.parse().wasOk()) << code;
        css = p.getCSSValues();
        css.setAnimator (&animator);
        // With the timer stopped, no animation tick can alter the drawing between the test's
        // steps.
        animator.stopTimer();
    }
};

bool anyPixel (const juce::Image& image, juce::Colour colour)
{
    // The comparison includes alpha, so a pixel counts only when the colour covers it completely,
    // unlike the looser search for the notice.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                return true;

    return false;
}

// Inside a style sheet each rule takes over its part of the table; without one the plain
// drawing and layout stay.
TEST_F (FrontendMacroPanelTest, AStyleSheetDrawsAndSizesTheTableByItsRules)
{
    ASSERT_NE (panel, nullptr);
    connect (0, 1);
    ASSERT_TRUE (waitForRows (1));

    auto& header = panel->getTable().getHeader();
    // The height is copied before the sheet exists, whereas header is a reference and shows the
    // later column widths.
    const auto plainRowHeight = panel->getTable().getRowHeight();

    struct Drawn
    {
        juce::Image row, cell, background;
    };

    // Calls the paint methods directly on three transparent images, so no window or repaint is
    // needed. Row and cell are drawn as selected, which brings in the selection colour and the
    // "td:checked" rule.
    auto draw = [this]
    {
        Drawn d{ juce::Image (juce::Image::ARGB, 60, 20, true), juce::Image (juce::Image::ARGB, 60, 20, true),
                 juce::Image (juce::Image::ARGB, 400, 200, true) };
        {
            // Each graphics context lives in its own block, so drawing into an image has ended
            // before its pixels are read.
            juce::Graphics g (d.row);
            panel->paintRowBackground (g, 0, 60, 20, true);
        }
        {
            juce::Graphics g (d.cell);
            panel->paintCell (g, 0, TableFloatingTileBase::IndexColumn, 60, 20, true);
        }
        {
            juce::Graphics g (d.background);
            panel->paint (g);
        }
        return d;
    };

    // Without a sheet: the white selection, the text colour, the table over the whole panel.
    auto plain = draw();
    EXPECT_EQ (plain.row.getPixelAt (30, 10), juce::Colours::white.withAlpha (0.2f));
    // Proves that the blue found later comes from the "table" rule.
    EXPECT_FALSE (anyPixel (plain.background, juce::Colour (0xff0000ff)));
    EXPECT_EQ (panel->getTable().getBounds(), panel->getLocalBounds());

    StyledRoot root;
    root.setSize (400, 200);
    root.addAndMakeVisible (tile);
    root.install ("table { background: #0000ff; margin: 10px; padding: 5px; }"
                  "tr { background: #ff0000; }"
                  "td { color: #00ff00; font-size: 30px; }"
                  "td:checked { color: #00ff00; }"
                  "th { font-size: 16px; padding: 0px 12px; }");
    // Neither adding the tile nor installing the sheet changes the panel's size, so the layout is
    // run again by hand.
    panel->resized();

    auto styled = draw();
    EXPECT_EQ (styled.row.getPixelAt (30, 10), juce::Colour (0xffff0000)) << "the selected row by \"tr\"";
    EXPECT_TRUE (anyPixel (styled.cell, juce::Colour (0xff00ff00))) << "the cell text by \"td\"";
    EXPECT_EQ (styled.background.getPixelAt (200, 100), juce::Colour (0xff0000ff)) << "the panel by \"table\"";

    // Margin 10 plus padding 5 takes 15 off each side: 400 - 30 = 370 wide and 200 - 30 = 170
    // high.
    EXPECT_EQ (panel->getTable().getBounds(), juce::Rectangle<int> (15, 15, 370, 170)) << "margin, then padding";
    EXPECT_GT (panel->getTable().getRowHeight(), plainRowHeight) << "the height of an \"M\" under \"td\"";

    // The columns from the third on are as wide as their header text under "th", and fixed.
    for (int i = 2; i < header.getNumColumns (true); ++i)
    {
        // Header widths are looked up by column id, not by position, so the visible index is
        // converted first.
        const auto id = header.getColumnIdOfIndex (i, true);
        SCOPED_TRACE (header.getColumnName (id));
        EXPECT_NE (header.getColumnWidth (id), 70);
        EXPECT_EQ (header.getColumnWidth (id) > 0, true);
    }

    // The tile belongs to the fixture and outlives this local root, so it is detached before the
    // root is destroyed.
    root.removeChildComponent (&tile);
}

} // namespace
} // namespace vezu::test
