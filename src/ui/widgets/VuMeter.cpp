/*
 * Draws a one- or two-bar level meter from the peaks its owner feeds in. A new peak is turned into
 * a stored level whose unit depends on the type: a plain share for mono, a scale from -100 to 0
 * for stereo. Painting turns either unit into the filled share of a bar and passes it to the
 * look-and-feel, or to the built-in drawing when that offers none. The type therefore has to be
 * right before peaks arrive, because storing and painting both branch on it.
 */
#include "ui/widgets/VuMeter.h"

#include <cmath>

namespace vezu
{

namespace
{
juce::Colour vuMeterWithScaledAlpha (juce::Colour c, float factor)
{
    return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) c.getAlpha() * factor)));
}

float toLevel (float gain, bool linear)
{
    // Linear mode moves the share onto the same -100 to 0 scale the decibels use: 0.25 becomes
    // -75.
    if (linear)
        return gain * 100.0f - 100.0f;

    // A gain of 0.5 gives about -6 dB. Zero and negative gains have no logarithm and count as
    // silence.
    return gain > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
}
} // namespace

// The levels are stored as given, so a stereo meter needs -100 here to start silent; 0 is a full
// bar.
VuMeter::VuMeter (float left, float right, int t) : leftValue (left), rightValue (right), type (t)
{
    colours[outlineColour] = juce::Colour (0x00000000);
    colours[ledColour] = juce::Colour (0x0090bbb8);
    colours[backgroundColour] = juce::Colour (0xff000000);
    // Being opaque obliges the drawing to cover its whole area, which the background fill does
    // first.
    setOpaque (true);
}

void VuMeter::setPeak (float left, float right)
{
    if (type == MonoHorizontal || type == MonoVertical)
    {
        if (left == leftValue)
            return;

        leftValue = juce::jmax (left, 0.0f);
        repaint();
        return;
    }

    // NaN loses every jmax against the floor, so a broken peak only lets the level fall.
    const float leftFloor = leftValue - 3.0f;
    // The floor limits the fall: from -10, a new level of -20 is stored as -13, while a new level
    // of -5 is taken at once.
    const float rightFloor = rightValue - 3.0f;
    const float l = toLevel (left, linearMode), r = toLevel (right, linearMode);
    leftValue = l > leftFloor ? l : leftFloor;
    rightValue = r > rightFloor ? r : rightFloor;
    repaint();
}

void VuMeter::setType (int newType)
{
    type = newType;

    // A change to mono keeps the stored values; a leftover -100 is drawn as an empty bar, since
    // paint() limits mono values to 0 … 1.
    if (type == StereoHorizontal || type == StereoVertical)
    {
        leftValue = -100.0f;
        rightValue = -100.0f;
    }
}

void VuMeter::setColour (int index, juce::Colour c)
{
    jassert (juce::isPositiveAndBelow (index, (int) numColours));

    // An index out of range asserts in debug builds and is otherwise ignored. There is no repaint
    // here, so a new colour shows with the next one.
    if (juce::isPositiveAndBelow (index, (int) numColours))
        colours[index] = c;
}

juce::Colour VuMeter::getColour (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) numColours) ? colours[index] : juce::Colour();
}

void VuMeter::paint (juce::Graphics& g)
{
    auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel());

    if (methods == nullptr)
        methods = &defaultMethods;

    // Stereo levels become shares by shifting: -25 gives (100 - 25) / 100 = 0.75.
    if (type == MonoHorizontal || type == MonoVertical)
        methods->drawMonoMeter (g, *this, type, juce::jlimit (0.0f, 1.0f, leftValue));
    else if (type == StereoHorizontal || type == StereoVertical)
        methods->drawStereoMeter (g, *this, type, juce::jmin ((100.0f + leftValue) / 100.0f, 1.0f),
                                  juce::jmin ((100.0f + rightValue) / 100.0f, 1.0f));
}

static void drawMeterBackground (juce::Graphics& g, VuMeter& m)
{
    g.setColour (m.getColour (VuMeter::backgroundColour));
    g.fillRect (g.getClipBounds());
    g.setColour (m.getColour (VuMeter::outlineColour));
    g.drawRect (0, 0, m.getWidth(), m.getHeight(), 1);
}

void VuMeter::LookAndFeelMethods::drawMonoMeter (juce::Graphics& g, VuMeter& m, int t, float value)
{
    drawMeterBackground (g, m);

    const auto led = m.getColour (ledColour);
    const float w = (float) m.getWidth(), h = (float) m.getHeight();

    if (t == MonoHorizontal)
    {
        g.setGradientFill (juce::ColourGradient (vuMeterWithScaledAlpha (led, 0.5f), 0.0f, 0.0f,
                                                 vuMeterWithScaledAlpha (led, 0.2f), 0.0f, h, false));
        // A 2 px margin stays on each side. At width 104 and value 0.5 the bar is 50 px wide; it
        // starts at 2, or at 104 - 50 - 2 = 52 when reversed.
        const float width = (w - 4.0f) * value;
        g.fillRect (m.isReversed() ? w - width - 2.0f : 2.0f, 2.0f, width, h - 4.0f);
    }
    else if (t == MonoVertical)
    {
        // The bar hangs from its top edge down to the bottom: at height 100 and value 0.25 it
        // starts at 75 and is 25 high.
        const juce::Rectangle<int> bar (2, (int) ((1.0f - value) * h), (int) w - 4, (int) (h * value));

        if (m.getWidth() >= 16)
            juce::DropShadow (juce::Colours::white.withAlpha ((juce::uint8) 0x33), 5, {}).drawForRectangle (g, bar);

        g.setGradientFill (juce::ColourGradient (led, 0.0f, 0.0f, vuMeterWithScaledAlpha (led, 0.5f), 0.0f, h, false));
        g.fillRect (bar);
    }
}

void VuMeter::LookAndFeelMethods::drawStereoMeter (juce::Graphics& g, VuMeter& m, int t, float left, float right)
{
    drawMeterBackground (g, m);

    const auto led = m.getColour (ledColour);
    const float w = (float) m.getWidth(), h = (float) m.getHeight();

    // Two faint tracks come first and show the full length of both bars; the lit lines go on top.
    g.setGradientFill (juce::ColourGradient (led.withAlpha ((juce::uint8) 0x33), 0.0f, 0.0f,
                                             led.withAlpha ((juce::uint8) 0x0d), 0.0f, h, false));

    if (t == StereoHorizontal)
    {
        g.fillRect (2.0f, 2.0f, w - 4.0f, h / 2.0f - 3.0f);
        g.fillRect (2.0f, h / 2.0f + 1.0f, w - 4.0f, h / 2.0f - 3.0f);
    }
    else
    {
        g.fillRect (2.0f, 2.0f, w / 2.0f - 3.0f, h - 4.0f);
        g.fillRect (w / 2.0f + 1.0f, 2.0f, w / 2.0f - 3.0f, h - 4.0f);
    }

    // Both ends of the gradient keep the LED's hue and saturation, with brightness times 1.4 (at
    // most 1) at the top and times 0.7 at the bottom.
    const auto dark = juce::Colour::fromHSV (led.getHue(), led.getSaturation(),
                                             juce::jmin (1.0f, led.getBrightness() * 0.7f), led.getFloatAlpha());
    const auto bright =
        juce::Colour::fromHSV (led.getHue(), led.getSaturation(), juce::jmin (1.0f, led.getBrightness() * 1.4f), 1.0f);
    g.setGradientFill (juce::ColourGradient (bright, 0.0f, 0.0f, dark, 0.0f, h, false));

    if (t == StereoHorizontal)
    {
        const float l = juce::jmin (w * left, w), r = juce::jmin (w * right, w);

        // One line every 3 px up to the level: at width 100 and a share of 0.5, lines run from x =
        // 3 to x = 48.
        for (float x = 3.0f; x < l; x += 3.0f)
            g.drawLine (x, 2.0f, x, h / 2.0f - 1.0f);

        for (float x = 3.0f; x < r; x += 3.0f)
            g.drawLine (x, h / 2.0f + 1.0f, x, h - 2.0f);
    }
    else
    {
        // Here l and r are y positions, so a louder level is a smaller number. At height 100 and a
        // share of 0.75, lines climb from y = 96 while they stay below the limit of 25.
        const float l = juce::jmin (h - h * left, h), r = juce::jmin (h - h * right, h);

        for (float y = h - 4.0f; y > l; y -= 3.0f)
            g.drawLine (2.0f, y, w / 2.0f - 1.0f, y);

        for (float y = h - 4.0f; y > r; y -= 3.0f)
            g.drawLine (w / 2.0f + 1.0f, y, w - 2.0f, y);
    }
}

} // namespace vezu
