/*
 * Paints bar sliders and a few stand-alone slider parts straight from the slider's present state.
 * Nothing is kept between calls, so a repaint after a value change is enough to show it. The
 * vertical bar picks one of two layouts by whether the range spans zero. Its one-sided layout and
 * the film-strip knob share the same skewed, limited proportion.
 */
#include "ui/look/BiPolarSliderLookAndFeel.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "ui/look/HiPropertyPanelLookAndFeel.h"

#include <cmath>

namespace vezu
{

namespace
{
// The skewed proportion, limited to 0 … 1; NaN (an empty range) counts as 0.
double proportionOf (const juce::Slider& s)
{
    // The skew bends the linear position: in a range of 0 to 100 with skew 0.5, the value 25 gives
    // 0.25 ^ 0.5 = 0.5.
    const auto p = std::pow ((s.getValue() - s.getMinimum()) / (s.getMaximum() - s.getMinimum()), s.getSkewFactor());
    return std::isnan (p) ? 0.0 : juce::jlimit (0.0, 1.0, p);
}

bool isAroundZero (const juce::Slider& s)
{
    return s.getMinimum() < 0.0 && s.getMaximum() > 0.0;
}
} // namespace

void BiPolarSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int, int, int width, int height, float, float,
                                                 float, juce::Slider::SliderStyle style, juce::Slider& s)
{
    const auto w = (float) width, h = (float) height;
    const bool enabled = s.isEnabled();

    if (style == juce::Slider::LinearBarVertical)
    {
        g.fillAll (s.findColour (juce::Slider::backgroundColourId));

        float top, barHeight;

        if (isAroundZero (s))
        {
            // The value is negated because y grows downwards. In a range of -1 to 1, the value 0.5
            // gives q = 0.25, a bar from 0.25 h to the middle; -0.5 gives q = 0.75, a bar from the
            // middle to 0.75 h.
            const auto q = (float) ((-s.getValue() - s.getMinimum()) / (s.getMaximum() - s.getMinimum()));
            barHeight = std::abs (0.5f - q) * h;
            top = q < 0.5f ? h * q : h * 0.5f;
        }
        else
        {
            barHeight = (float) proportionOf (s) * h;
            top = h - barHeight;
        }

        const auto t = s.findColour (juce::Slider::thumbColourId);
        // The extra pixel keeps a line visible at the centre when the value is zero and the bar
        // has no height of its own.
        const juce::Rectangle<float> bar (0.0f, top, w + 1.0f, barHeight + 1.0f);
        // The gradient spans the full height, not the bar, so a given y keeps its shade while the
        // bar moves.
        g.setGradientFill (juce::ColourGradient (
            t.withMultipliedAlpha (enabled ? 1.0f : 0.4f), 0.0f, 0.0f,
            t.withMultipliedAlpha (enabled ? 1.0f : 0.3f).withMultipliedBrightness (0.9f), 0.0f, h, false));
        g.fillRect (bar);

        if (width >= 5)
        {
            g.setColour (s.findColour (juce::Slider::trackColourId));
            g.drawRect (bar, 1.0f);
        }

        return;
    }

    g.fillAll (juce::Colour (0xfb333333));

    const auto bar = getBarExtent (s, width);
    const auto alpha = enabled ? 0.8f : 0.4f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff888888).withAlpha (alpha), 0.0f, 0.0f,
                                             juce::Colour (0xff666666).withAlpha (alpha), 0.0f, h, false));
    // Starting two pixels down with a height of h - 2 makes the bar end exactly at the bottom
    // edge.
    g.fillRect (bar.getStart(), 2.0f, juce::jmax (0.0f, bar.getLength()), h - 2.0f);
}

juce::Label* createDefaultTextBoxLabel()
{
    auto* l = new juce::Label ("Textbox");
    juce::Font f (EmbeddedTypefaces::getUIRegular());
    f.setHeight (13.0f);
    l->setFont (f);
    l->setEditable (false, false);
    l->setColour (juce::Label::textColourId, juce::Colours::black);
    l->setJustificationType (juce::Justification::centred);
    return l;
}

void drawBipolarKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                      juce::Slider& s)
{
    const bool down = s.isMouseButtonDown (false);
    // Up to three pixels stay free under the knob, and a height below three gives 0 instead of a
    // negative size.
    const int base = height - juce::jmin (height, 3);
    const int d = juce::jmin (width, base) - (down ? 1 : 0);
    const juce::Rectangle<float> square ((float) (x + (width - d) / 2), (float) (y + (base - d) / 2), (float) d,
                                         (float) d);

    auto alpha = s.isMouseOverOrDragging() ? 0.8f : 0.5f;

    if (s.isMouseButtonDown (true))
        alpha += 0.2f;

    juce::Path background;
    background.addPieSegment (square, -2.7f, 2.7f, 0.6f);
    g.setColour (juce::Colours::black.withAlpha (sliderPos == 0.5f ? 0.15f : 0.3f));
    g.fillPath (background);

    juce::Path value;
    // Angles run clockwise from the top, so the pie grows from the centre: position 0.75 ends at
    // 1.35, 0.25 at -1.35, and 0.5 leaves it empty.
    value.addPieSegment (square, 0.0f, sliderPos * 5.4f - 2.7f, 0.6f);
    // The colour literal has no alpha byte and is fully transparent until withAlpha sets one.
    g.setColour (juce::Colour (0x111111).withAlpha (alpha));
    g.fillPath (value);
}

void drawFilmstripKnob (juce::Graphics& g, const FilmstripKnobImages& images, juce::Slider& s)
{
    const int n = images.numFrames;

    if (n <= 0 || !images.first.isValid())
        return;

    // Frames are square, so the height of one serves as its width too.
    const int f = images.first.getHeight() / n;
    const auto p = proportionOf (s);
    // The cast cuts off the fraction: with 5 frames, 0.74 gives 2.96 and so frame 2, and the last
    // frame appears only at 1.0.
    const int index = juce::jlimit (0, n - 1, (int) (p * (double) (n - 1)));
    const juce::Rectangle<int> frame (0, index * f, f, f);

    if (images.plainDrawing)
    {
        // The last argument fills the image's alpha channel with the current brush, so the caller
        // has to set the colour first.
        g.drawImage (images.first, 0, 0, f, f, frame.getX(), frame.getY(), f, f, true);
        return;
    }

    // The frame position comes from the first image, so the second must have the same frame
    // layout.
    const auto& img = s.getName() == "Volume" || !images.second.isValid() ? images.first : images.second;
    const auto opacity = s.isMouseButtonDown (false) ? 1.0f : s.isMouseOver (false) ? 0.8f : 0.5f;
    // Only the alpha of this colour matters here: it sets the opacity of the image.
    g.setColour (juce::Colours::black.withAlpha (opacity));
    g.drawImage (img, 0, 0, f, f, frame.getX(), frame.getY(), f, f);
}

} // namespace vezu
