/*
 * Paints the keyboard background and single keys in one of two styles, chosen on each call by
 * useFlatStyle. Flat keys share one helper, while shaded keys are built up from overlapping layers
 * whose order decides what stays visible. In the shaded style the colour that the keyboard state
 * defines for a key comes last, over all other layers; a null state leaves that layer out.
 */
#include "ui/keyboard/CustomKeyboardLookAndFeel.h"

namespace vezu
{

using LookAndFeelBase = CustomKeyboardState::LookAndFeelBase;

namespace
{
/** A flat-style key: its fill, its outline, and the pressed tint over both. */
void drawFlatKey (juce::Graphics& g, juce::Rectangle<float> area, float r, juce::Colour fill, juce::Colour outline,
                  juce::Colour pressed, bool isDown)
{
    g.setColour (fill);
    g.fillRoundedRectangle (area, r);
    g.setColour (outline);
    g.drawRoundedRectangle (area, r, 1.0f);

    if (isDown)
    {
        g.setColour (pressed);
        g.fillRoundedRectangle (area, r);
    }
}
} // namespace

void LookAndFeelBase::drawKeyboardBackground (juce::Graphics& g, juce::Component*, int width, int height)
{
    // Flat keys stand on whatever lies behind the component, so nothing is painted here.
    if (useFlatStyle)
        return;

    const auto w = (float) width;
    const auto shadow = juce::Colours::black.withAlpha ((juce::uint8) 0x7d);

    // Both gradient points share the same y, so the shadow fades sideways only. It is fully
    // transparent from x = 5 on, and the rest of the 16-pixel strip shows no change. The right
    // edge mirrors this.
    g.setGradientFill (juce::ColourGradient (shadow, 0.0f, 80.0f, shadow.withAlpha (0.0f), 5.0f, 80.0f, false));
    g.fillRect (0, 0, 16, height);

    g.setGradientFill (juce::ColourGradient (shadow, w, 80.0f, shadow.withAlpha (0.0f), w - 5.0f, 80.0f, false));
    g.fillRect (width - 16, 0, 16, height);
}

juce::Rectangle<float> LookAndFeelBase::getShadedWhiteKeyArea (float x, float y, float w, float h, bool isDown) noexcept
{
    const auto r = getShadedCornerSize (w);
    // A released key is shorter by a twentieth of its height in whole pixels: 72 gives 72 - 3 =
    // 69, while a pressed one keeps 72 and seems to move down. Below 20 pixels both are equal.
    const auto k = isDown ? h : h - (float) ((int) h / 20);
    // The area starts r above the key and is r taller, so its bottom stays at y + k while the
    // rounded top corners fall outside the key.
    return { x + 1.0f, y - r, w - 2.0f, k + r };
}

void LookAndFeelBase::drawWhiteNote (CustomKeyboardState* state, juce::Component*, int midiNoteNumber,
                                     juce::Graphics& g, int xi, int yi, int wi, int hi, bool isDown, bool isOver,
                                     juce::Colour, juce::Colour)
{
    const auto x = (float) xi, y = (float) yi, w = (float) wi, h = (float) hi;

    if (useFlatStyle)
    {
        const auto k = juce::jmax (h - 2.0f, 0.0f);
        // The top gap shrinks with the key so that k - m cannot go negative. A height of 80 gives
        // k = 78, m = 4 and an area 74 high; a height of 5 gives 3, 3 and 0.
        const auto m = juce::jmin (k, 4.0f);
        const auto r = (float) juce::roundToInt (w * 0.05f);
        const juce::Rectangle<float> area (x + 2.0f, y + m + 1.0f, juce::jmax (w - 4.0f, 0.0f), k - m);

        drawFlatKey (g, area, r, whiteKeyColour, outlineColour, pressedColour, isDown);

        return;
    }

    const auto r = getShadedCornerSize (w);
    const auto area = getShadedWhiteKeyArea (x, y, w, h, isDown);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffeeeeee), 0.0f, 0.0f,
                                             juce::Colour (isDown ? 0xffaaaaaa : 0xffcccccc), 0.0f, area.getBottom(),
                                             false));
    g.fillRoundedRectangle (area, r);

    // The hover tint goes on before the top shadow and the line, which therefore stay visible
    // above it.
    if (isOver)
    {
        g.setColour (outlineColour);
        g.fillRoundedRectangle (area, r);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0x33), 0.0f, 0.0f,
                                             juce::Colours::transparentBlack, 0.0f, 8.0f, false));
    g.fillRect (x, y, w, 8.0f);

    g.setColour (juce::Colour (0xff646464));
    g.drawLine (x, y, x + w, y, 2.0f);

    if (state != nullptr && state->isColourDefinedForKey (midiNoteNumber))
    {
        g.setColour (state->getColourForSingleKey (midiNoteNumber));
        // This fills the whole key, so the shading below shows through only if the colour is
        // translucent.
        g.fillRoundedRectangle (area, r);
    }
}

void LookAndFeelBase::drawBlackNote (CustomKeyboardState* state, juce::Component*, int midiNoteNumber,
                                     juce::Graphics& g, int xi, int yi, int wi, int hi, bool isDown, bool isOver,
                                     juce::Colour, juce::Colour)
{
    const auto x = (float) xi, y = (float) yi, w = (float) wi, h = (float) hi;

    if (useFlatStyle)
    {
        const auto r = (float) juce::roundToInt (w * 0.09f);
        // The one-pixel margin is limited at zero, so a key narrower or lower than two pixels
        // gives an empty area, not a negative size.
        const juce::Rectangle<float> area (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f),
                                           juce::jmax (h - 2.0f, 0.0f));

        drawFlatKey (g, area, r, blackKeyColour, outlineColour, pressedColour, isDown);

        return;
    }

    const auto r = getShadedCornerSize (w);
    const auto inset = w * 0.22f;
    const auto top = y - r;
    // The body ends short of the key's height. With h = 50 and r = 2 it is 43.2 high and, starting
    // 2 above y, ends at y + 41.2.
    const auto body = (h - r) * 0.9f;
    const auto bevel = getShadedBlackKeyBevel (h, isDown);
    const juce::Rectangle<float> outer (x, top, w, body);

    g.setColour (juce::Colour (0xff333333));
    g.fillRoundedRectangle (outer, r);

    // When pressed, both gradient ends equal the body colour, so the raised centre disappears and
    // the key looks flat.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff333333), 0.0f, 0.0f,
                                             juce::Colour (isDown ? 0xff333333 : 0xff505050), 0.0f, h, false));
    g.fillRect (x + inset, top + bevel, juce::jmax (w - 2.0f * inset, 0.0f), juce::jmax (body - 2.0f * bevel, 0.0f));

    if (isOver)
    {
        g.setColour (outlineColour);
        g.fillRoundedRectangle (outer, r);
    }

    // The front face is a trapezoid: full width at the bottom of the body, narrowed by the inset
    // one bevel higher, where it meets the lower corners of the centre. Its white highlight fades
    // out downwards.
    juce::Path p;
    p.startNewSubPath (x, top + body);
    p.lineTo (x + inset, top + body - bevel);
    p.lineTo (x + w - inset, top + body - bevel);
    p.lineTo (x + w, top + body);
    p.closeSubPath();

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x36), 0.0f,
                                             top + body - bevel, juce::Colours::transparentWhite, 0.0f, top + body,
                                             false));
    g.fillPath (p);

    if (state != nullptr && state->isColourDefinedForKey (midiNoteNumber))
    {
        g.setColour (state->getColourForSingleKey (midiNoteNumber));
        // The fill covers the outer shape, including the front face and any hover tint.
        g.fillRoundedRectangle (outer, r);
    }
}

} // namespace vezu
