// The popup look-and-feel's font, colours and the sizes and places its menus and boxes use.

#include "ui/look/CustomColourIds.h"
#include "ui/look/PopupLookAndFeel.h"
#include "engine/MainController.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// The cleared image has an alpha of 0 throughout, so any alpha above 0 in the tests is something
// the look drew.
juce::Image blank (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true);
}

TEST (PopupLookAndFeel, FontAndColours)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PopupLookAndFeel laf;

    EXPECT_FLOAT_EQ (14.0f, laf.getPopupFont().getHeight());
    EXPECT_TRUE (laf.getPopupFont().getTypefacePtr() != nullptr);
    // The name is cut at the first space, so a style word after the family name does not matter.
    EXPECT_EQ (juce::String ("Lato"), laf.getPopupFont().getTypefaceName().upToFirstOccurrenceOf (" ", false, false));

    const struct
    {
        int id;
        juce::uint32 argb;
    } colours[] = {
        { juce::PopupMenu::highlightedBackgroundColourId, 0xFFAAAAAA }, // the second setting wins
        { juce::PopupMenu::backgroundColourId, 0xFF333333 },
        { juce::PopupMenu::textColourId, 0xFFAAAAAA },
        { juce::PopupMenu::highlightedTextColourId, 0xFF333333 },
        { juce::PopupMenu::headerTextColourId, 0xFFAAAAAA },
    };

    for (const auto& c : colours)
        EXPECT_EQ (juce::Colour (c.argb), laf.findColour (c.id)) << c.id;
}

TEST (PopupLookAndFeel, ASeparatorFillsOneRowAtTheTopPlusHalfItsHeightLessOne)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PopupLookAndFeel laf;

    const struct
    {
        // The half is an integer: 7 / 2 - 1 = 2, and a height of 2 gives row 0. The area starts at
        // y = 5, so a height of 10 puts the line at image row 9.
        int height, row; // relative to the area's top
    } cases[] = { { 10, 4 }, { 7, 2 }, { 2, 0 } };

    for (const auto& c : cases)
    {
        auto img = blank (20, 20);
        {
            juce::Graphics g (img);
            laf.drawPopupMenuItem (g, { 0, 5, 20, c.height }, true, true, false, false, false, {}, {}, nullptr,
                                   nullptr);
        }

        for (int y = 0; y < 20; ++y)
            EXPECT_EQ (y == 5 + c.row, img.getPixelAt (10, y).getAlpha() > 0) << c.height << " row " << y;
    }
}

TEST (PopupLookAndFeel, TheMainLookReceivesEveryNewGlobalFontOnTheMessageThread)
{
    test::BareModuleHost host;
    auto& mc = *host.controller();
    auto owned = std::make_unique<PopupLookAndFeel>();
    // The controller takes the look over below, so this raw pointer is good until the look is
    // replaced. The receiver goes in with the same call and is therefore made first.
    auto* laf = owned.get();
    auto receiver = laf->createGlobalFontReceiver();
    mc.setMainLookAndFeel (std::move (owned), receiver);

    struct Case
    {
        const char* description;
        bool fromOtherThread;
        float height;
        bool bold;
    };

    // The descriptions alternate so that each step really changes the font. Otherwise the check
    // that the old font is still in place before the posted work runs would prove nothing.
    for (const auto& c : { Case{ "Lato Bold", false, 14.0f, true }, Case{ "", false, 13.0f, false },
                           Case{ "Lato Bold", true, 14.0f, true }, Case{ "", true, 13.0f, false } })
    {
        SCOPED_TRACE (juce::String (c.description) + (c.fromOtherThread ? " (other thread)" : ""));
        const auto before = laf->getPopupFont();

        if (c.fromOtherThread)
        {
            test::runOnOtherThread ([&] { mc.changeGlobalFont (c.description); });
            EXPECT_EQ (laf->getPopupFont(), before) << "not while the message thread may paint";
            // Pumping the message loop delivers the posted change; until then the look keeps its
            // old font.
            ASSERT_TRUE (test::pumpPosted());
        }
        else
        {
            mc.changeGlobalFont (c.description);
        }

        EXPECT_EQ (laf->getPopupFont(), mc.getGlobalFont());
        EXPECT_FLOAT_EQ (laf->getPopupFont().getHeight(), c.height);
        EXPECT_EQ (laf->getPopupFont().isBold(), c.bold);
    }

    // A receiver whose look is gone does nothing.
    mc.setMainLookAndFeel (nullptr);
    // laf points to a deleted look from here on and must not be read again. The old receiver is
    // called directly, then the controller changes its font without a look; neither call may reach
    // the deleted one.
    receiver (juce::Font (30.0f));
    mc.changeGlobalFont ("Lato");
}

TEST (PopupLookAndFeel, IdealMenuItemSizes)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PopupLookAndFeel laf;
    laf.setComboBoxFont (laf.getPopupFont().withHeight (14.0f));

    const struct
    {
        bool separator;
        // Standard heights of 12 and 0 both give 18 with the font height of 14, while 30 is taken
        // as it is. A separator is 50 by 10 in either row.
        int standard, width, height; // width -1: depends on the text
    } cases[] = {
        { false, 12, -1, 18 }, { false, 0, -1, 18 }, { false, 30, -1, 30 }, { true, 20, 50, 10 }, { true, 0, 50, 10 },
    };

    for (const auto& c : cases)
    {
        int w = 0, h = 0;
        laf.getIdealPopupMenuItemSize ("Item", c.separator, c.standard, w, h);
        EXPECT_EQ (c.height, h) << c.standard;

        if (c.width >= 0)
            EXPECT_EQ (c.width, w);
        else
            EXPECT_GT (w, 2 * h);
    }
}

TEST (PopupLookAndFeel, OnlyAnOxygenFaceIsResizedForMenus)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PopupLookAndFeel laf;

    laf.setComboBoxFont (juce::Font ("Oxygen", 11.0f, juce::Font::plain));
    EXPECT_FLOAT_EQ (16.0f, laf.getPopupMenuFont().getHeight());

    laf.setComboBoxFont (juce::Font ("DejaVu Sans", 11.0f, juce::Font::plain));
    EXPECT_FLOAT_EQ (11.0f, laf.getPopupMenuFont().getHeight());
}

TEST (PopupLookAndFeel, ComboBoxTextAreaAndPopupAlignment)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PopupLookAndFeel laf;
    juce::ComboBox box;
    box.setLookAndFeel (&laf);

    box.setSize (100, 19);
    // A box 19 high loses 2 at the top and at the bottom, one of 20 loses 5, so the text height
    // falls from 15 to 10 between the two. The 20 units to the right of x = 80 stay free of text.
    EXPECT_EQ (juce::Rectangle<int> (5, 2, 75, 15), PopupLookAndFeel::getComboBoxTextArea (box));
    box.setSize (100, 20);
    EXPECT_EQ (juce::Rectangle<int> (5, 5, 75, 10), PopupLookAndFeel::getComboBoxTextArea (box));

    juce::Label label;
    // The target area without the property is the baseline, and the box is now 100 by 20: "right"
    // moves the area by the width, "top" by minus the height, and "left" does not move it.
    const auto plain = laf.getOptionsForComboBoxPopupMenu (box, label).getTargetScreenArea();

    const struct
    {
        const char* alignment;
        int dx, dy;
    } cases[] = { { "bottomRight", 100, 0 }, { "topRight", 100, -20 }, { "top", 0, -20 }, { "left", 0, 0 } };

    for (const auto& c : cases)
    {
        box.getProperties().set ("popupAlignment", c.alignment);
        EXPECT_EQ (plain.translated (c.dx, c.dy), laf.getOptionsForComboBoxPopupMenu (box, label).getTargetScreenArea())
            << c.alignment;
    }

    box.setLookAndFeel (nullptr);
}

TEST (PopupLookAndFeel, PropertyContentLeavesASquareOfTheRowHeight)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PopupLookAndFeel laf;
    juce::BooleanPropertyComponent row (juce::Value(), "Name", "On");

    const struct
    {
        int width, height;
        // For 300 by 20 the label takes a third, 100, and the content is 300 - 100 - 20 - 2 = 178
        // wide. At 900 a third would be 300, but the label stops at 200: 900 - 200 - 24 - 2 = 674.
        // The height is that of the row less 3.
        juce::Rectangle<int> content;
    } cases[] = { { 300, 20, { 100, 1, 178, 17 } }, { 900, 24, { 200, 1, 674, 21 } } };

    for (const auto& c : cases)
    {
        row.setSize (c.width, c.height);
        EXPECT_EQ (c.content, laf.getPropertyComponentContentPosition (row)) << c.width;
    }
}

TEST (PopupLookAndFeel, BackgroundBoxWithoutAComponentUsesTheDefaultColours)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto img = blank (40, 40);
    {
        juce::Graphics g (img);
        PopupLookAndFeel::drawBackgroundBox (g, 0.0f, 0.0f, 40.0f, 40.0f, nullptr, false);
    }

    // A light outline over the gradient, which starts from the upper colour.
    EXPECT_GT (img.getPixelAt (20, 0).getBrightness(), img.getPixelAt (20, 2).getBrightness());
    // Rows 2 and 38 lie inside the outline near the two ends of the gradient, and the alpha must
    // grow by more than 0x30 between them.
    EXPECT_NEAR (0x66, img.getPixelAt (20, 2).getAlpha(), 8);
    EXPECT_GT (img.getPixelAt (20, 38).getAlpha(),
               img.getPixelAt (20, 2).getAlpha() + 0x30); // towards the lower colour

    // With a component, its inherited custom colours are used.
    juce::Component parent, child;
    parent.addAndMakeVisible (child);
    // With both gradient colours red the centre pixel is plain red wherever it falls in the
    // gradient. The colours are set on the parent, so the child passed to the drawing has to
    // inherit them.
    parent.setColour (itemColour1Id, juce::Colours::red);
    parent.setColour (itemColour2Id, juce::Colours::red);
    parent.setColour (bgColourId, juce::Colours::blue);

    auto img2 = blank (40, 40);
    {
        juce::Graphics g (img2);
        PopupLookAndFeel::drawBackgroundBox (g, 0.0f, 0.0f, 40.0f, 40.0f, &child, false);
    }
    EXPECT_EQ (juce::Colours::blue, img2.getPixelAt (20, 0));
    EXPECT_EQ (juce::Colours::red, img2.getPixelAt (20, 20));
}

} // namespace
} // namespace vezu
