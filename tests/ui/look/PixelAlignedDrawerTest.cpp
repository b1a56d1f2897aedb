// Lines snapped to the device's pixel grid.

#include "ui/look/PixelAlignedDrawer.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

TEST (PixelAlignedDrawer, SnapsToThePhysicalGridWithEitherScaleSource)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component c;
    c.setBounds (0, 0, 100, 100);

    const struct
    {
        float physical;
        bool fromTransforms;
        // At a scale of 0.5 a device pixel is two units wide, yet the thickness stays at 1; in the
        // other rows it is 1 / scale.
        float thickness;
    } cases[] = {
        { 1.5f, true, 1.0f / 1.5f },
        { 1.5f, false, 1.0f / 1.5f },
        { 2.0f, true, 0.5f },
        { 0.5f, false, 1.0f },
    };

    for (const auto& k : cases)
    {
        juce::Image img (juce::Image::ARGB, 200, 200, true);
        juce::Graphics g (img);
        g.addTransform (juce::AffineTransform::scale (k.physical));
        PixelAlignedDrawer d (g, &c, k.fromTransforms);

        EXPECT_NEAR (k.thickness, d.getPixelSize(), 1e-5f) << k.physical;

        const auto step = 1.0f / k.physical;
        for (float x : { 0.3f, 1.1f, 7.77f })
        {
            // Dividing by the step gives device pixels: at 1.5, x = 1.1 is 1.65 pixels, snaps to 2
            // and comes back as 1.333, a move of 0.233, within half a step.
            const auto n = d.snapX (x) / step;
            EXPECT_NEAR (std::round (n), n, 1e-4f) << x;
            EXPECT_LE (std::abs (d.snapX (x) - x), step * 0.5f + 1e-5f);
        }
    }
}

TEST (PixelAlignedDrawer, ALineFillsWholeDevicePixels)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component c;
    c.setBounds (0, 0, 20, 20);

    juce::Image img (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (img);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.setColour (juce::Colours::white);
        PixelAlignedDrawer d (g, &c);
        d.drawHorizontalLine (5.3f, 1.0f, 10.0f); // snaps to y 5.5, one device row
    }

    // In device pixels 5.3 is 10.6 and rounds to row 11. Half a unit thick at a scale of 2, the
    // line fills that row and leaves its neighbours clear.
    EXPECT_EQ (0xff, img.getPixelAt (10, 11).getAlpha());
    EXPECT_EQ (0, img.getPixelAt (10, 10).getAlpha());
    EXPECT_EQ (0, img.getPixelAt (10, 12).getAlpha());
}

} // namespace
} // namespace vezu
