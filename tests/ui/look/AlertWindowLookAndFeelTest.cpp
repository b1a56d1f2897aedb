// The alert look-and-feel: progress bars, dialog buttons and fonts.

#include "ui/look/AlertWindowLookAndFeel.h"
#include "ui/look/CustomColourIds.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/modal/AlertHelpers.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// Draws parts of the alert look-and-feel into small images and checks single pixels, then its
// fonts and colours, and last which look the factory function returns. The drawing tests call the
// look-and-feel's methods directly, so no dialog is opened. The factory test works on state
// outside its own scope, the current main controller and the host's script look, and therefore
// undoes both.
const juce::Colour dark (0xff252525), bright (0xffaaaaaa);

TEST (AlertWindowLookAndFeel, ProgressBarShowsAFillOnlyForAKnownUnfinishedAmount)
{
    // JUCE has to be initialised before components and look-and-feels are made, and shut down
    // after they are gone, so this is declared first.
    juce::ScopedJuceInitialiser_GUI gui;
    AlertWindowLookAndFeel laf;
    double progress = 0.0;
    // The bar keeps a reference to the variable, which must outlive it. The amounts under test do
    // not go through it; they are passed to the draw call.
    juce::ProgressBar bar (progress);

    const struct
    {
        double progress;
        // The bar is 104 wide with 2 pixels kept free on each side, which leaves 100 to fill: 0.5
        // fills x = 2 to 51. An amount of 0.0 still has its outline, whereas 1.0 and anything
        // outside 0 to 1 leave only the background.
        int filledWidth; // -1: only the dark background
    } cases[] = { { 1.0, -1 }, { -1.0, -1 }, { 1.5, -1 }, { 0.5, 50 }, { 0.0, 0 } };

    for (const auto& c : cases)
    {
        juce::Image img (juce::Image::ARGB, 104, 20, true);
        {
            juce::Graphics g (img);
            laf.drawProgressBar (g, bar, 104, 20, c.progress, {});
        }

        if (c.filledWidth < 0)
        {
            for (int x = 0; x < 104; ++x)
                ASSERT_EQ (dark, img.getPixelAt (x, 10)) << c.progress << " at " << x;
            continue;
        }

        EXPECT_EQ (bright, img.getPixelAt (0, 10)) << "outline";
        EXPECT_EQ (dark, img.getPixelAt (1, 10));

        for (int x = 2; x < 102; ++x)
            EXPECT_EQ (x<2 + c.filledWidth, img.getPixelAt (x, 3).getRed()> 0x80) << c.progress << " at " << x;
    }
}

TEST (AlertWindowLookAndFeel, DialogButtonsUseTheirOwnPanelColourAndDimWhenDisabled)
{
    juce::ScopedJuceInitialiser_GUI gui;
    AlertWindowLookAndFeel laf;

    // The green passed in is a decoy: the test on the red button expects no green at all in the
    // result. The image starts transparent, so the alpha read back is that of the button's own
    // paint.
    const auto centreOf = [&] (juce::TextButton& b)
    {
        juce::Image img (juce::Image::ARGB, 40, 20, true);
        juce::Graphics g (img);
        laf.drawButtonBackground (g, b, juce::Colours::green, false, false);
        return img.getPixelAt (20, 10);
    };

    juce::TextButton plain ("OK");
    plain.setSize (40, 20);
    // Only the alpha is compared, about 230 (255 * 0.9); the brightness factor has no effect on
    // it.
    const auto expected = bright.withMultipliedBrightness (0.9f).withMultipliedAlpha (0.9f);
    EXPECT_NEAR (expected.getAlpha(), centreOf (plain).getAlpha(), 1);

    juce::TextButton own ("OK");
    own.setSize (40, 20);
    own.setColour (panelColourId, juce::Colours::red);
    EXPECT_GT (centreOf (own).getRed(), 0xc0);
    EXPECT_EQ (0, centreOf (own).getGreen());

    own.setEnabled (false);
    EXPECT_NEAR (juce::roundToInt (255 * 0.5f), centreOf (own).getAlpha(), 1);
}

TEST (AlertWindowLookAndFeel, FontsAndColours)
{
    juce::ScopedJuceInitialiser_GUI gui;
    AlertWindowLookAndFeel laf;
    juce::ComboBox box;

    const struct
    {
        juce::Font font;
        float height;
        bool bold;
    } fonts[] = {
        { laf.getAlertWindowTitleFont(), 17.0f, true }, { laf.getAlertWindowMessageFont(), 14.0f, true },
        { laf.getAlertWindowFont(), 14.0f, true },      { laf.getPopupMenuFont(), 14.0f, true },
        { laf.getComboBoxFont (box), 13.0f, false },
    };

    for (const auto& f : fonts)
    {
        EXPECT_FLOAT_EQ (f.height, f.font.getHeight());
        EXPECT_EQ (f.bold, f.font.getTypefaceStyle().contains ("Bold")) << f.font.getTypefaceStyle();
    }

    EXPECT_EQ (juce::Colour (0xff252525), laf.findColour (juce::PopupMenu::headerTextColourId));
    EXPECT_EQ (juce::Colour (0x8090ffb1), laf.findColour (juce::TextEditor::highlightColourId));
    // The pointer is used while the returned temporary is still alive, so the cast is valid.
    // Nothing is passed, so the result also depends on no current controller with a script look
    // being set.
    EXPECT_NE (nullptr, dynamic_cast<AlertWindowLookAndFeel*> (createAlertWindowLookAndFeel().get()));
}

// Empty on purpose: the test needs an object that is present, not one that can draw.
struct AlertScriptLookObject : juce::ReferenceCountedObject
{
};

TEST (AlertWindowLookAndFeelTest, TheScriptedLookComesOnlyFromAControllerThatHoldsAScriptLookObject)
{
    test::BareModuleHost mc;
    auto& broadcaster = mc.host()->getScriptCompileBroadcaster();

    const auto isScripted = [] (MainController* passed)
    {
        // Owns the new look only until the lambda returns, so no look from one row is left for the
        // next.
        auto laf = createAlertWindowLookAndFeel (passed);
        return dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::Laf*> (laf.get()) != nullptr;
    };

    const struct
    {
        // A passed controller is enough by itself, as the last row shows; the current one is read
        // only when null is passed.
        bool current, scriptLook, passControllerIn, scripted;
    } rows[] = {
        { false, true, false, false }, // no controller at all
        { true, false, false, false }, // the current one has no script look
        { true, true, false, true },   // nothing passed: the current one is read
        { false, false, true, false }, // a controller passed without a script look
        { false, true, true, true },
    };

    for (const auto& row : rows)
    {
        broadcaster.setCurrentScriptLookAndFeel (row.scriptLook ? new AlertScriptLookObject() : nullptr);

        if (row.current)
            AlertHelpers::setMainController (mc.controller());

        EXPECT_EQ (isScripted (row.passControllerIn ? mc.controller() : nullptr), row.scripted)
            << row.current << row.scriptLook << row.passControllerIn;

        // The current controller is global. If it stayed set, the rows after the third would not
        // run without one as they claim, and it would still be set when the host is destroyed.
        AlertHelpers::clearMainController (mc.controller());
    }

    // The last row leaves an object set, so it is taken out before the host goes.
    broadcaster.setCurrentScriptLookAndFeel (nullptr);
}

} // namespace
} // namespace vezu
