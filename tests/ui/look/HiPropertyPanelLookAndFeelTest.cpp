// Property panel rows: the label column and the bar slider's extent.

#include "ui/look/HiPropertyPanelLookAndFeel.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

TEST (HiPropertyPanelLookAndFeel, LabelColumnIsAThirdOfTheRowUpToTheLabelWidth)
{
    juce::ScopedJuceInitialiser_GUI gui;
    HiPropertyPanelLookAndFeel laf;
    juce::BooleanPropertyComponent row (juce::Value(), "Name", "On");

    // A third of the width is capped at 110, or at 190 with wide labels: 300 gives 100, 450 gives
    // 110 instead of 150, and 900 gives 190 instead of 300.
    const struct
    {
        int width;
        bool wide;
        int contentX;
    } cases[] = { { 300, false, 100 }, { 450, false, 110 }, { 900, true, 190 }, { 12, false, 4 } };

    for (const auto& c : cases)
    {
        // The setting stays on for the rows after it. The last one is unaffected, as 12 / 3 = 4 is
        // below either limit.
        if (c.wide)
            laf.setWideLabels();

        row.setSize (c.width, 24);
        const auto content = laf.getPropertyComponentContentPosition (row);
        EXPECT_EQ (juce::Rectangle<int> (c.contentX, 1, c.width - c.contentX - 1, 21), content) << c.width;
    }

    // A label column of 8 pixels or less leaves the name undrawn.
    juce::Image img (juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g (img);
        // 24 / 3 is exactly 8, the widest column that still hides the name.
        row.setSize (24, 24);
        laf.drawPropertyComponentLabel (g, 24, 24, row);
    }
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ (0, img.getPixelAt (x, y).getAlpha());
}

TEST (HiPropertyPanelLookAndFeel, BarsGrowFromTheCentreForARangeAroundZero)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Slider s;

    // At a width of 102 the full bar is 100 pixels, starting at x = 2. Around zero it grows from
    // the centre, 52: 0.5 adds 25 to the right, and -1 runs back from 52 to 2. From 0 to 1 it
    // grows from the left edge.
    const struct
    {
        double min, max, value;
        float start, length;
    } cases[] = {
        { -1, 1, 0, 52, 0 },  { -1, 1, 0.5, 52, 25 }, { -1, 1, -1, 2, 50 },
        { 0, 1, 0.5, 2, 50 }, { 2, 2, 2, 2, 0 }, // an empty range draws no bar
    };

    for (const auto& c : cases)
    {
        s.setRange (c.min, c.max);
        s.setValue (c.value, juce::dontSendNotification);
        const auto bar = getBarExtent (s, 102);
        EXPECT_FLOAT_EQ (c.start, bar.getStart()) << c.min << " " << c.value;
        EXPECT_FLOAT_EQ (c.length, bar.getLength()) << c.min << " " << c.value;
    }
}

} // namespace
} // namespace vezu
