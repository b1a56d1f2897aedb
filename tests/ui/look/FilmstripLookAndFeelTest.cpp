// Knobs and switches from film strips: which frame, at what size and opacity, and the fallback
// to the global drawing.

#include "support/TestPaths.h"
#include "support/ReferenceImages.h"
#include "ui/look/FilmstripLookAndFeel.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// Built during static initialisation, before any test runs. Only the widget sheet test reads it,
// as the folder of its reference image.
const juce::File filmstripLookAndFeelReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("look");

// Frame i is filled with the grey level 10 × (i + 1), so a pixel tells which frame was drawn.
juce::Image makeStrip (int frames, int size, bool vertical)
{
    // The frames lie along one axis only: 20 frames of 48 pixels make a 48 × 960 image when
    // vertical and 960 × 48 otherwise. The final true clears the image to transparent.
    juce::Image img (juce::Image::ARGB, vertical ? size : size * frames, vertical ? size * frames : size, true);
    juce::Graphics g (img);

    for (int i = 0; i < frames; ++i)
    {
        // Frame 0 gets level 10 and frame 19 level 200. Level 255 is the ceiling, so at most 25
        // frames stay distinguishable (the 25th has 250).
        g.setColour (juce::Colour::greyLevel ((float) (10 * (i + 1)) / 255.0f));
        g.fillRect (vertical ? juce::Rectangle<int> (0, i * size, size, size)
                             : juce::Rectangle<int> (i * size, 0, size, size));
    }

    return img;
}

// Inverts the grey coding of makeStrip: a red value of 200 gives 20 - 1 = 19. Rounding absorbs an
// error of up to four levels. A pixel nothing was drawn on has red 0 and gives -1, so it can't
// pass for frame 0.
int frameAt (const juce::Image& img, int x, int y)
{
    return juce::roundToInt (img.getPixelAt (x, y).getRed() / 10.0) - 1;
}

juce::Image paint (juce::Component& c)
{
    return vezu::test::renderComponent (c);
}

TEST (FilmstripLookAndFeel, SlidersPickTheirFrameWithinTheStrip)
{
    juce::ScopedJuceInitialiser_GUI gui;

    for (bool vertical : { true, false })
    {
        FilmstripLookAndFeel laf;
        laf.setFilmstripImage (makeStrip (20, 48, vertical), 20, vertical);

        juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s.setLookAndFeel (&laf);
        s.setSize (48, 48);

        // The ends of the range must hit the first and last frame. Halfway through the 19 steps is
        // 9.5, and frame 9 is expected, so the fraction is dropped rather than rounded up. The
        // range 3 to 3 has no proportion at all and must give frame 0.
        const struct
        {
            double min, max, value;
            int frame;
        } cases[] = { { 0, 1, 1, 19 }, { 0, 1, 0, 0 }, { 0, 1, 0.5, 9 }, { 3, 3, 3, 0 } };

        for (const auto& c : cases)
        {
            // The range has to come before the value, because a slider clips a value to its
            // current range: 3 would become 1 while the range is still 0 to 1.
            s.setRange (c.min, c.max);
            s.setValue (c.value, juce::dontSendNotification);
            EXPECT_EQ (c.frame, laf.getFrameIndexForSlider (s)) << c.value;
            // The index alone doesn't show that the right part of the strip is copied, so the
            // centre pixel of the painted knob is decoded as well. This is what tells the vertical
            // strip from the horizontal one.
            EXPECT_EQ (c.frame, frameAt (paint (s), 24, 24)) << c.value << " vertical " << vertical;
        }

        s.setLookAndFeel (nullptr);
    }
}

TEST (FilmstripLookAndFeel, ButtonFramesForTwoAndSixFramesAndTheFallbackOtherwise)
{
    juce::ScopedJuceInitialiser_GUI gui;
    FilmstripLookAndFeel laf;

    // With two frames only the toggle state counts. With six, frames 0 and 1 are idle, 2 and 3
    // pressed, 4 and 5 highlighted, the odd one being on. Pressed wins over highlighted: off with
    // both flags set gives 2, not 4. A count of four has no mapping and gives -1.
    const struct
    {
        int frames;
        bool on, highlighted, down;
        int frame;
    } cases[] = {
        { 2, false, true, true, 0 },  { 2, true, false, false, 1 }, { 6, false, false, false, 0 },
        { 6, true, false, false, 1 }, { 6, false, true, true, 2 },  { 6, true, true, true, 3 },
        { 6, false, true, false, 4 }, { 6, true, true, false, 5 },  { 4, true, false, false, -1 },
    };

    for (const auto& c : cases)
    {
        laf.setFilmstripImage (makeStrip (c.frames, 32, true), c.frames, true);
        EXPECT_EQ (c.frame, laf.getFrameIndexForButton (c.on, c.highlighted, c.down)) << c.frames;
    }

    // A 4-frame button draws as the global look-and-feel would.
    GlobalVezuLookAndFeel global;
    juce::ToggleButton b ("Button");
    b.setSize (80, 32);
    laf.setFilmstripImage (makeStrip (4, 32, true), 4, true);
    b.setLookAndFeel (&laf);
    const auto strip = paint (b);
    b.setLookAndFeel (&global);
    const auto plain = paint (b);
    b.setLookAndFeel (nullptr);

    // Samples the middle row at x = 0, 7, ... 77, so the comparison crosses the whole width of the
    // button.
    for (int x = 0; x < 80; x += 7)
        EXPECT_EQ (plain.getPixelAt (x, 16), strip.getPixelAt (x, 16)) << x;
}

TEST (FilmstripLookAndFeel, ScaleAndDisabledOpacity)
{
    juce::ScopedJuceInitialiser_GUI gui;
    FilmstripLookAndFeel laf;
    laf.setFilmstripImage (makeStrip (20, 48, true), 20, true);
    // Half scale turns the 48 pixel frame into 24 × 24, so (12, 12) is the centre of the drawn
    // frame and (30, 30) lies outside it.
    laf.setScaleFactor (0.5f);

    juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    s.setLookAndFeel (&laf);
    s.setSize (48, 48);
    s.setValue (s.getMaximum(), juce::dontSendNotification);

    auto img = paint (s);
    EXPECT_EQ (19, frameAt (img, 12, 12));
    EXPECT_EQ (0, img.getPixelAt (30, 30).getAlpha()) << "a 24 × 24 frame at the top left";

    s.setEnabled (false);
    img = paint (s);
    // Half opacity is about 128 of 255; the tolerance of 2 leaves room for rounding.
    EXPECT_NEAR (128, img.getPixelAt (12, 12).getAlpha(), 2);
    s.setLookAndFeel (nullptr);
}

TEST (FilmstripWidgetSheet, MatchesItsReference)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Knobs sit in a row at y = 4, switches in one at y = 70. The eighth switch starts at 4 + 7 ×
    // 48 = 340 and ends at 380, still inside the 400 pixels.
    juce::Image sheet (juce::Image::ARGB, 400, 120, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff202020));

    // A 48-frame knob: a pointer turning with the frame.
    juce::Image knobStrip (juce::Image::ARGB, 48, 48 * 48, true);
    {
        juce::Graphics k (knobStrip);
        for (int i = 0; i < 48; ++i)
        {
            const auto c = juce::Point<float> (24.0f, 24.0f + 48.0f * (float) i);
            k.setColour (juce::Colour (0xff3a3a3a));
            k.fillEllipse (c.x - 20, c.y - 20, 40, 40);
            // Dividing by 47, not 48, makes the last frame reach +2.4 radians, as far right of the
            // top as frame 0 is left of it. The value 0.3 lands on frame 14, at about -0.97.
            const auto a = -2.4f + 4.8f * (float) i / 47.0f;
            k.setColour (juce::Colour (0xff90ffb1));
            k.drawLine ({ c, c.getPointOnCircumference (18.0f, a) }, 3.0f);
        }
    }

    FilmstripLookAndFeel knobLaf;
    knobLaf.setFilmstripImage (knobStrip, 48, true);
    int x = 4;

    for (double v : { 0.0, 0.3, 0.7, 1.0 })
    {
        juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s.setLookAndFeel (&knobLaf);
        s.setSize (48, 48);
        s.setRange (0.0, 1.0);
        s.setValue (v, juce::dontSendNotification);
        // setOrigin adds to the current origin. Without restoring it after each pass, the second
        // knob would land at x = 64 instead of 60 and also slip down by 4.
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (x, 4);
        s.paintEntireComponent (g, true);
        s.setLookAndFeel (nullptr);
        x += 56;
    }

    // 2- and 6-frame switches in each state.
    const auto switchStrip = [] (int frames)
    {
        juce::Image img (juce::Image::ARGB, 40, 24 * frames, true);
        juce::Graphics sg (img);
        for (int i = 0; i < frames; ++i)
        {
            const bool on = i % 2 == 1;
            const auto r = juce::Rectangle<float> (2.0f, 2.0f + 24.0f * (float) i, 36.0f, 20.0f);
            // The shades follow the frame order that getFrameIndexForButton expects: idle,
            // pressed, then highlighted, two frames each.
            sg.setColour (juce::Colour (i >= 4 ? 0xff505050 : i >= 2 ? 0xff101010 : 0xff303030));
            sg.fillRoundedRectangle (r, 10.0f);
            sg.setColour (on ? juce::Colour (0xff90ffb1) : juce::Colour (0xff888888));
            sg.fillEllipse (on ? r.getRight() - 18.0f : r.getX() + 2.0f, r.getY() + 2.0f, 16.0f, 16.0f);
        }
        return img;
    };

    FilmstripLookAndFeel two, six;
    two.setFilmstripImage (switchStrip (2), 2, true);
    six.setFilmstripImage (switchStrip (6), 6, true);

    x = 4;
    const struct
    {
        FilmstripLookAndFeel* laf;
        bool on, highlighted, down;
    } states[] = { { &two, false, false, false }, { &two, true, false, false }, { &six, false, false, false },
                   { &six, true, false, false },  { &six, false, false, true }, { &six, true, false, true },
                   { &six, false, true, false },  { &six, true, true, false } };

    for (const auto& st : states)
    {
        juce::ToggleButton b;
        b.setSize (40, 24);
        b.setToggleState (st.on, juce::dontSendNotification);
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (x, 70);
        // Called directly because highlighted and pressed are arguments here, so no mouse has to
        // be simulated. Only the toggle state is read from the button itself.
        st.laf->drawToggleButton (g, b, st.highlighted, st.down);
        x += 48;
    }

    test::expectMatchesReference (sheet, filmstripLookAndFeelReferenceFolder, "filmstrip-widgets");
}

} // namespace
} // namespace vezu
