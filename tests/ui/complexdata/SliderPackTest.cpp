// The slider pack's drawing: bars from the bottom and, for a range around zero, from the middle,
// the background, the flash of a step, the right-drag line and the value text, against a kept
// reference image; and the flash's opacity at the ends of its range.

#include "support/ReferenceImages.h"
#include "ui/complexdata/SliderPack.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{
const juce::File referenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("complexdata");

void setValues (SliderPack& pack, std::initializer_list<double> values)
{
    int i = 0;

    for (auto v : values)
        pack.getSlider (i++)->setValue (v, juce::dontSendNotification);
}

void colour (SliderPack& pack, juce::Colour thumb)
{
    pack.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff303236));
    pack.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff606060));

    for (int i = 0; i < pack.getNumSliders(); ++i)
    {
        auto* s = pack.getSlider (i);
        s->setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
        s->setColour (juce::Slider::thumbColourId, thumb);
        s->setColour (juce::Slider::trackColourId, juce::Colour (0x40ffffff));
    }
}
} // namespace

TEST (SliderPackDrawing, MatchesItsReference)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Image sheet (juce::Image::ARGB, 420, 200, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff202020));

    // From the bottom: a plain range.
    SliderPack plain (8);
    colour (plain, juce::Colour (0xffcb6c23));
    setValues (plain, { 0.0, 0.125, 0.25, 0.5, 0.75, 0.9, 1.0, 0.33 });
    plain.setBounds (0, 0, 200, 90);

    // Around zero: bars grow up and down from the middle; one slider disabled.
    SliderPack bipolar (8);
    bipolar.setRange (-1.0, 1.0, 0.01);
    colour (bipolar, juce::Colour (0xff4fa3e0));
    setValues (bipolar, { -1.0, -0.5, -0.1, 0.0, 0.1, 0.5, 1.0, 0.7 });
    bipolar.getSlider (7)->setEnabled (false);
    bipolar.setBounds (0, 0, 200, 90);

    {
        juce::Graphics::ScopedSaveState s (g);
        g.setOrigin (5, 5);
        g.reduceClipRegion (plain.getLocalBounds());
        plain.paintEntireComponent (g, true);
    }

    {
        juce::Graphics::ScopedSaveState s (g);
        g.setOrigin (215, 5);
        g.reduceClipRegion (bipolar.getLocalBounds());
        bipolar.paintEntireComponent (g, true);
    }

    // The overlays, drawn over a third pack as the pack does over its sliders.
    SliderPack overlays (4);
    colour (overlays, juce::Colour (0xff7fbf5f));
    setValues (overlays, { 0.2, 0.6, 0.25, 0.9 });
    overlays.setBounds (0, 0, 200, 90);

    {
        juce::Graphics::ScopedSaveState s (g);
        g.setOrigin (5, 105);
        g.reduceClipRegion (overlays.getLocalBounds());
        overlays.paintEntireComponent (g, true);
        auto& m = overlays.getDrawingMethods();
        m.drawSliderPackFlashOverlay (g, overlays, 1, { 50, 36, 50, 54 }, 0.4f);
        m.drawSliderPackRightClickLine (g, overlays, { 10.0f, 80.0f, 190.0f, 20.0f });
        m.drawSliderPackTextPopup (g, overlays, " #2: 0.25 ");
    }

    test::expectMatchesReference (sheet, referenceFolder, "slider-pack", 0.01, 24, 1);
}

TEST (SliderPackDrawing, TheFlashIsAsOpaqueAsItsIntensityWithinItsRange)
{
    juce::ScopedJuceInitialiser_GUI gui;
    SliderPack pack (1);
    pack.setSize (10, 10);

    const struct
    {
        float intensity;
        int white;
    } cases[] = { { -0.5f, 0 }, { 0.0f, 0 }, { 0.4f, 102 }, { 1.0f, 255 }, { 3.0f, 255 } };

    for (const auto& tc : cases)
    {
        juce::Image img (juce::Image::RGB, 10, 10, true);
        juce::Graphics g (img);
        pack.getDrawingMethods().drawSliderPackFlashOverlay (g, pack, 0, { 0, 0, 10, 10 }, tc.intensity);
        EXPECT_NEAR ((int) img.getPixelAt (5, 5).getRed(), tc.white, 1) << tc.intensity;
    }
}

TEST (SliderPackDrawing, TheSlidersShareTheWidthAndTakeTheRange)
{
    juce::ScopedJuceInitialiser_GUI gui;
    SliderPack pack (3);
    pack.setSize (100, 40);
    pack.setRange (-1.0, 1.0, 0.5);
    pack.getSlider (0)->setValue (5.0);

    EXPECT_EQ (pack.getSlider (0)->getBounds(), juce::Rectangle<int> (0, 0, 33, 40));
    EXPECT_EQ (pack.getSlider (1)->getBounds(), juce::Rectangle<int> (33, 0, 34, 40));
    EXPECT_EQ (pack.getSlider (2)->getRight(), 100);
    EXPECT_EQ (pack.getSlider (0)->getValue(), 1.0);
    EXPECT_EQ (pack.getSlider (1)->getValue(), 1.0);
}

} // namespace vezu
