// The global look-and-feel: proportions that stay drawable, the knob's arcs, toggle buttons,
// slider text boxes, cables and data curves.

#include "ui/look/CustomColourIds.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <limits>

namespace vezu
{
namespace
{

juce::Image globalVezuLookAndFeelPaint (juce::Component& c)
{
    return vezu::test::renderComponent (c);
}

// True as soon as one pixel has any alpha. It is meaningful only for images that start out
// transparent, since a filled background would count as drawing.
bool anyPixel (const juce::Image& img)
{
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (img.getPixelAt (x, y).getAlpha() > 0)
                return true;

    return false;
}

TEST (GlobalVezuLookAndFeel, SkewedProportionIsLimitedAndNaNCountsAsZero)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Slider s;

    // The expected proportion is the linear one raised to the skew: 0.25 to the power of 0.5 is
    // 0.5. At the top of the range it is 1 whatever the skew.
    const struct
    {
        double min, max, value, skew, proportion;
    } cases[] = {
        { 0, 1, 0.25, 1.0, 0.25 },
        { 0, 1, 0.25, 0.5, 0.5 },
        { 0, 10, 10, 1.0, 1.0 },
        { 5, 5, 5, 1.0, 0.0 }, // an empty range: 0 / 0
    };

    for (const auto& c : cases)
    {
        // One slider serves all rows, so each row sets range, skew and value again. The value goes
        // last because it is clipped to the range in force at that moment.
        s.setRange (c.min, c.max);
        s.setSkewFactor (c.skew);
        s.setValue (c.value, juce::dontSendNotification);
        EXPECT_DOUBLE_EQ (c.proportion, GlobalVezuLookAndFeel::getSkewedProportion (s)) << c.min << " " << c.skew;
    }

    // The slider itself keeps values inside its range, so the hostile cases are painted through
    // a range that collapses after the value was set.
    GlobalVezuLookAndFeel laf;

    for (auto style : { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::LinearBar,
                        juce::Slider::LinearBarVertical, juce::Slider::TwoValueHorizontal })
    {
        juce::Slider broken (style, juce::Slider::NoTextBox);
        broken.setLookAndFeel (&laf);
        broken.setSize (128, 48);
        broken.setRange (3.0, 3.0);
        // These put a NaN and an infinity under keys that KnobModulationDisplay reads, on top of
        // the 0 / 0 that the range 3 to 3 produces. The drawing code thus meets bad numbers from
        // both sources in one paint.
        broken.getProperties().set ("valueNormalized", std::numeric_limits<double>::quiet_NaN());
        broken.getProperties().set ("modMinValue", std::numeric_limits<double>::infinity());
        // Asks only that something is painted, in each of the four styles; where the arcs or bars
        // end up is not compared.
        EXPECT_TRUE (anyPixel (globalVezuLookAndFeelPaint (broken))) << style;
        broken.setLookAndFeel (nullptr);
    }
}

TEST (GlobalVezuLookAndFeel, ToggleButtonsShowTextOnlyWithRoom)
{
    juce::ScopedJuceInitialiser_GUI gui;
    GlobalVezuLookAndFeel laf;

    // The first size has room for text, the second is too low at 12 pixels, and the third is too
    // narrow at 36.
    const struct
    {
        int w, h;
        bool text;
    } cases[] = { { 128, 32, true }, { 128, 12, false }, { 36, 32, false } };

    for (const auto& c : cases)
    {
        juce::ToggleButton b ("WWWWWWWWWWWW");
        b.setLookAndFeel (&laf);
        b.setSize (c.w, c.h);
        const auto withText = globalVezuLookAndFeelPaint (b);
        // Clearing the text is the only change between the two paintings, so any differing pixel
        // must come from the text. This detects text without knowing its font, colour or position.
        b.setButtonText ({});
        const auto without = globalVezuLookAndFeelPaint (b);
        b.setLookAndFeel (nullptr);

        bool differs = false;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                differs = differs || withText.getPixelAt (x, y) != without.getPixelAt (x, y);

        EXPECT_EQ (c.text, differs) << c.w << "x" << c.h;
    }
}

TEST (GlobalVezuLookAndFeel, KnobDragHighlightOnlyForStatesOneAndTwo)
{
    juce::ScopedJuceInitialiser_GUI gui;
    GlobalVezuLookAndFeel laf;
    juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    s.setLookAndFeel (&laf);
    s.setSize (128, 48);

    // Paints the knob afresh with the given drag state and returns one fixed pixel. All states are
    // read at the same spot, so differences in the result come from the state alone.
    const auto corner = [&] (int state)
    {
        s.getProperties().set ("modulationDragState", state);
        return globalVezuLookAndFeelPaint (s).getPixelAt (24, 4);
    };

    // State 0 is the baseline. State 3 must look exactly like it, while 1 is brighter and 2
    // brighter still. Only the order is checked, so the highlight's colours can be adjusted
    // without touching this test.
    const auto none = corner (0);
    EXPECT_EQ (none, corner (3));
    EXPECT_GT (corner (1).getBrightness(), none.getBrightness());
    EXPECT_GT (corner (2).getBrightness(), corner (1).getBrightness());
    s.setLookAndFeel (nullptr);
}

TEST (GlobalVezuLookAndFeel, SliderTextBoxAndLayout)
{
    juce::ScopedJuceInitialiser_GUI gui;
    GlobalVezuLookAndFeel laf;

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::TextBoxBelow);
    bar.setColour (juce::Slider::textBoxTextColourId, juce::Colours::orange);

    // createSliderTextBox returns a new label that belongs to the caller, so the unique_ptrs
    // delete both here.
    std::unique_ptr<juce::Label> k (laf.createSliderTextBox (knob)), b (laf.createSliderTextBox (bar));
    EXPECT_EQ (juce::String ("Textbox"), k->getName());
    EXPECT_FALSE (k->isEditableOnSingleClick() || k->isEditableOnDoubleClick());
    // The knob has no text colour of its own set and gets white at 0x66 / 0xff, which is 40 %
    // opacity. The bar's label follows the orange set on its slider.
    EXPECT_EQ (juce::Colour (0x66ffffff), k->findColour (juce::Label::textColourId));
    EXPECT_EQ (juce::Colours::black, k->findColour (juce::TextEditor::highlightedTextColourId));
    EXPECT_EQ (juce::Colours::orange, b->findColour (juce::Label::textColourId));
    EXPECT_FLOAT_EQ (13.0f, k->getFont().getHeight());

    knob.setLookAndFeel (&laf);
    knob.setSize (128, 80);
    const auto layout = laf.getSliderLayout (knob);
    // The box sits at the bottom with a gap of 3 pixels: in a height of 80, a box 20 high would
    // start at 57. Its height is taken from the layout itself, so only the gap is fixed here.
    EXPECT_EQ (80 - layout.textBoxBounds.getHeight() - 3, layout.textBoxBounds.getY());
    knob.setLookAndFeel (nullptr);
}

TEST (GlobalVezuLookAndFeel, CablesRunDownwardsAndTakeTheCableColourForPinsWhenFaded)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Image img (juce::Image::ARGB, 200, 200, true);
    juce::Graphics g (img);

    // The start is deliberately below the end. Both rectangles are passed by reference and the
    // call swaps them, which the checks after it rely on: a caller must not expect its rectangles
    // to be unchanged.
    juce::Rectangle<float> start (150, 150, 10, 10), end (10, 10, 10, 10);
    const auto mid = GlobalVezuLookAndFeel::drawConnectionCable (g, start, end, juce::Colours::red, 0.5f,
                                                                 juce::Colours::blue, true, false, {});
    EXPECT_EQ (juce::Rectangle<float> (10, 10, 10, 10), start);
    EXPECT_EQ (juce::Rectangle<float> (150, 150, 10, 10), end);
    // The returned point is the middle of the cable: the centres are (15, 15) and (155, 155), so
    // their mean is (85, 85).
    EXPECT_NEAR (85.0f, mid.x, 2.0f);
    EXPECT_NEAR (85.0f, mid.y, 2.0f);

    // The pins' icons take the cable colour: no blue anywhere.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_LT (img.getPixelAt (x, y).getBlue(), 0x40) << x << "," << y;

    // With the two flags reversed, the call returns the origin, even though {3, 4} is passed as
    // the last argument. The rectangles are already in downward order from the first call.
    EXPECT_EQ (juce::Point<float>(),
               GlobalVezuLookAndFeel::drawConnectionCable (g, start, end, juce::Colours::red, 1.0f, juce::Colours::blue,
                                                           false, true, { 3.0f, 4.0f }));
}

TEST (GlobalVezuLookAndFeel, DataPathsWithNonFiniteBoundsDrawNothing)
{
    juce::ScopedJuceInitialiser_GUI gui;

    // Fills a triangle of which only the apex height varies. At 5 it lies wholly inside the 40 ×
    // 40 image; with NaN or infinity a single bad point must suppress the whole fill.
    const auto draw = [] (float y)
    {
        juce::Path p;
        p.startNewSubPath (2, 30);
        p.lineTo (20, y);
        p.lineTo (38, 30);
        p.closeSubPath();

        juce::Image img (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (img);
        GlobalVezuLookAndFeel::fillDataPath (g, p);
        return anyPixel (img);
    };

    EXPECT_TRUE (draw (5.0f));
    EXPECT_FALSE (draw (std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE (draw (std::numeric_limits<float>::infinity()));
}

TEST (GlobalVezuLookAndFeel, DefaultColoursAndTextEditorStyle)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component c;
    GlobalVezuLookAndFeel::setDefaultColours (c);

    const struct
    {
        int id;
        juce::uint32 argb;
    } colours[] = { { panelColourId, 0x00000000 },
                    { itemColour1Id, 0x66333333 },
                    { itemColour2Id, 0xfb111111 },
                    { bgColourId, 0x4cffffff },
                    { textColourId, 0xffffffff } };

    for (const auto& k : colours)
        EXPECT_EQ (juce::Colour (k.argb), c.findColour (k.id)) << std::hex << k.id;

    // With the flag, every component below gets them too; without it only the one given.
    for (const bool recursive : { false, true })
    {
        // Fresh components on each pass, so colours set by one pass can't leak into the next. They
        // are declared parent first and therefore destroyed child first.
        juce::Component root, child, grandChild;
        root.addChildComponent (child);
        child.addChildComponent (grandChild);
        GlobalVezuLookAndFeel::setDefaultColours (root, recursive);

        for (auto* component : { &root, &child, &grandChild })
            for (const auto& k : colours)
            {
                const bool expected = recursive || component == &root;
                // findColour would answer even for a colour that was never set, by falling back to
                // the look-and-feel. isColourSpecified looks at the component alone, so it shows
                // whether the call reached it.
                EXPECT_EQ (component->isColourSpecified (k.id), expected) << std::hex << k.id;

                if (expected)
                {
                    EXPECT_EQ (juce::Colour (k.argb), component->findColour (k.id)) << std::hex << k.id;
                }
            }
    }

    juce::TextEditor e;
    GlobalVezuLookAndFeel::applyTextEditorStyle (e);
    EXPECT_EQ (juce::Colour (0x73ffffff), e.findColour (juce::TextEditor::backgroundColourId));
    EXPECT_EQ (juce::Colour (0xcc000000), e.findColour (juce::TextEditor::outlineColourId));
    EXPECT_FLOAT_EQ (14.0f, e.getFont().getHeight());

    GlobalVezuLookAndFeel laf;
    // No setup call precedes this: the popup colours and font have to be in place once the
    // look-and-feel is constructed.
    EXPECT_EQ (juce::Colour (0xff999999), laf.findColour (juce::PopupMenu::highlightedBackgroundColourId));
    EXPECT_FLOAT_EQ (13.0f, laf.getPopupFont().getHeight());
}

} // namespace
} // namespace vezu
