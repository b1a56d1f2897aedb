/*
 * Paints the engine's default sliders, knobs and toggle buttons, and offers static helpers that
 * draw or style without an instance. The rotary slider takes a ModulationDisplayValue from its
 * properties and, while that is inactive, fills in the value from getSkewedProportion, which also
 * sets the length of the bars. The knob's ring and pointer are member paths built in the
 * constructor and refitted during painting, so drawArcKnob changes state. Arcs, ring and pointer
 * must agree on one sweep: proportions 0 to 1 run clockwise from -0.75π to 0.75π, with twelve
 * o'clock at 0. The styling helpers write straight into the component they are given, so a later
 * call overrides an earlier one.
 */
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "control/InterfaceServices.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "ui/look/CustomColourIds.h"
#include "runtime/gui/PathFactory.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/widgets/MacroControlledObject.h"

#include <cmath>

namespace vezu
{

namespace
{
constexpr float globalVezuLookAndFeelPi = juce::MathConstants<float>::pi;

juce::Font globalVezuLookAndFeelLato (bool bold, float height)
{
    return EmbeddedTypefaces::getUIFont (bold, height);
}

// Insets by d on each side. Width and height stop at 0, so a big inset on a tiny knob gives an
// empty area, not a negative one: 10 wide reduced by 6 becomes 0 wide.
juce::Rectangle<float> reducedBy (juce::Rectangle<float> r, float d)
{
    return { r.getX() + d, r.getY() + d, juce::jmax (r.getWidth() - 2.0f * d, 0.0f),
             juce::jmax (r.getHeight() - 2.0f * d, 0.0f) };
}

// Maps a proportion onto the 270° sweep: 0 gives -0.75π, 0.5 gives 0 (twelve o'clock), 1 gives
// 0.75π. The input isn't limited here, so 1.2 would land past the end of the ring.
float angleOf (double x)
{
    return (float) (x * 4.71238898038469 - 2.356194490192345);
}

// An arc path whose bounds are the unit square, so that fitting it keeps the arc's centre.
juce::Path unitArcPath()
{
    juce::Path p;
    // Two lone points in opposite corners draw no line but stretch the bounds to the full square.
    // Without them a short arc would be scaled up until it filled the knob by itself.
    p.startNewSubPath (0.0f, 0.0f);
    p.startNewSubPath (1.0f, 1.0f);
    return p;
}

void addArc (juce::Path& p, float from, float to)
{
    // The last argument starts a new sub-path; otherwise a line would join the arc to the corner
    // point that unitArcPath leaves as the current position.
    p.addCentredArc (0.5f, 0.5f, 0.5f, 0.5f, 0.0f, from, to, true);
}

double finiteOrZero (double v)
{
    // NaN has to be caught here because jlimit lets it through: both of its comparisons are false
    // for NaN.
    return std::isfinite (v) ? v : 0.0;
}
} // namespace

GlobalVezuLookAndFeel::GlobalVezuLookAndFeel() : knobPointerPath (createKnobPointerPath())
{
    // The ring is open at the bottom, so the arc alone would end above y = 1. This point completes
    // the unit square and keeps the ring's centre at (0.5, 0.5) when the path is fitted to an
    // area.
    knobRingPath.startNewSubPath (0.5f, 1.0f);
    // The ends lie 0.04 rad beyond ±0.75π, so the dark ring shows slightly past a value arc at
    // either limit.
    knobRingPath.addCentredArc (0.5f, 0.5f, 0.5f, 0.5f, 0.0f, -2.3961945f, 2.3961945f, true);

    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff90ffb1));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff252525));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xff999999));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff999999));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff252525));

    comboBoxFont = globalVezuLookAndFeelLato (false, 13.0f);
}

juce::Path GlobalVezuLookAndFeel::createKnobPointerPath()
{
    // A ring around (17.7, 17.7) cut open by a narrow wedge at 0.75π: the gap is the pointer.
    constexpr float c = 17.7f, outer = 17.7f, inner = 12.8f, gap = 0.09f;
    // The wedge is 2 * 0.09 = 0.18 rad wide, about 10°. It lies between the rightmost and lowest
    // points of the circle, so the bounds stay those of the whole circle and rotating about the
    // area's centre doesn't make the ring wobble.
    const float from = 0.75f * globalVezuLookAndFeelPi + gap,
                to = 0.75f * globalVezuLookAndFeelPi + 2.0f * globalVezuLookAndFeelPi - gap;

    juce::Path p;
    p.setUsingNonZeroWinding (true);
    p.addCentredArc (c, c, outer, outer, 0.0f, from, to, true);
    // The inner arc runs backwards and continues the same sub-path, so a straight edge joins the
    // two radii at one side of the wedge and closeSubPath adds the other.
    p.addCentredArc (c, c, inner, inner, 0.0f, to, from, false);
    p.closeSubPath();
    return p;
}

juce::Path GlobalVezuLookAndFeel::createCablePinPath()
{
    // A pointy-topped hexagon 2.27 wide and 2.621 high with a round hole.
    constexpr float r = 1.3105f, cx = 1.135f, cy = 1.3105f;

    juce::Path p;
    // Even-odd filling is what turns the ellipse into a hole; with non-zero winding the result
    // would depend on the directions of the two outlines.
    p.setUsingNonZeroWinding (false);

    for (int i = 0; i < 6; ++i)
    {
        const auto a = (float) i * globalVezuLookAndFeelPi / 3.0f;
        // Angle 0 points up, so the first corner is the top one. The corners at 60° and 120° lie r
        // * sin 60° = 1.135 from the centre, which is why cx is 1.135 and the left edge falls on x
        // = 0.
        const auto x = cx + r * std::sin (a), y = cy - r * std::cos (a);

        if (i == 0)
            p.startNewSubPath (x, y);
        else
            p.lineTo (x, y);
    }

    p.closeSubPath();
    p.addEllipse (cx - 0.55f, cy - 0.55f, 1.1f, 1.1f);
    return p;
}

double GlobalVezuLookAndFeel::getSkewedProportion (const juce::Slider& s)
{
    // A skew below 1 spreads out the lower part of the range: value 25 in 0 to 100 with skew 0.5
    // gives 0.25^0.5 = 0.5, half the track.
    const auto q = std::pow ((s.getValue() - s.getMinimum()) / (s.getMaximum() - s.getMinimum()), s.getSkewFactor());

    if (std::isnan (q))
        return 0.0;

    // Limited to the track: a value outside the range (a script may set one) would draw the
    // arc round past its end and the bar out of the slider's bounds.
    return juce::jlimit (0.0, 1.0, q);
}

// Knobs ----------------------------------------------------------------------------------------

void GlobalVezuLookAndFeel::drawArcKnob (juce::Graphics& g, juce::Rectangle<float> area, bool bipolar, bool isOver,
                                         bool isDown, bool isEnabled, const ModulationDisplayValue& d)
{
    const auto v = finiteOrZero (d.normalisedValue);
    const auto w = area.getWidth();
    // Stroke widths and insets below are mostly multiples of t, a sixteenth of the width: a knob
    // 48 wide has t = 3.
    const auto t = w * 0.0625f;

    // How far the value is from rest, used for brightness: from the centre when bipolar (0.25
    // gives 0.5, 0 and 1 both give 1), otherwise from the start.
    auto o = (float) (bipolar ? std::abs (v - 0.5) * 2.0 : v);
    o = juce::jlimit (0.0f, 1.0f, o);

    g.setColour (juce::Colour (0x33000000));
    g.fillEllipse (reducedBy (area, t));

    // The alpha runs from 0.3 to 0.6 and reaches at most 0.8 under the mouse, so it stays within
    // the 0 to 1 that withAlpha expects.
    const auto bodyAlpha = 0.3f * o + 0.3f + (isOver ? 0.2f : 0.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x666666).withAlpha (bodyAlpha), 0.0f, 0.0f,
                                             juce::Colour (0xff111111), 0.0f, area.getHeight(), false));
    g.fillEllipse (reducedBy (area, 2.0f * t));

    // r carries the value or the modulation range, s the scaled value, and p the stretch that the
    // added value contributes.
    auto r = unitArcPath(), s = unitArcPath(), p = unitArcPath();

    // Equal limits mean there is no range to show, so the arcs start at a fixed origin. Otherwise
    // r spans the range itself and s runs from the value to the modulated result.
    if (d.modulationMin == d.modulationMax)
    {
        auto a0 = -0.75f * globalVezuLookAndFeelPi;
        auto av = angleOf (v);
        auto as = angleOf (d.scaleValue);
        auto at = d.active ? angleOf (juce::jlimit (0.0, 1.0, d.scaleValue + d.addValue))
                           : angleOf (juce::jlimit (0.0, 1.0, v));

        if (bipolar)
        {
            // A bipolar knob at its exact centre would have an arc of no length, so a tick of 0.08
            // rad around twelve o'clock stands in. Setting as and at alike also keeps p without an
            // arc.
            if (v == 0.5)
            {
                a0 = -0.04f;
                av = as = at = 0.04f;
            }
            else
            {
                // Off centre, a bipolar arc starts at twelve o'clock and grows to either side; v =
                // 0.25 runs from 0 back to -0.375π.
                a0 = 0.0f;
            }
        }

        addArc (r, a0, av);

        if (d.active)
        {
            addArc (s, a0, as);

            if (as != at)
                addArc (p, as, at);
        }
    }
    else
    {
        addArc (r, angleOf (d.modulationMin), angleOf (d.modulationMax));
        addArc (s, angleOf (v), angleOf (d.scaleValue + d.addValue));
        // The range display has no separate arc for the added value, so p is emptied before the
        // shared drawing code below reaches it.
        p.clear();
    }

    const auto ringArea = reducedBy (area, t);

    g.setColour (juce::Colour (0xff111118));
    PathFactory::scalePathToArea (knobRingPath, ringArea);
    // A stroke 2t wide on an outline inset by t covers the band from the area's edge to 2t inside,
    // which is just where the body ellipse begins.
    g.strokePath (knobRingPath, juce::PathStrokeType (2.0f * t));

    const auto valueColour = juce::Colour (isDown ? 0xff9099aa : 0xff808899);
    const auto k = isDown ? t * 1.55f : t * 1.4f;
    const auto shown = valueColour.withAlpha (0.5f * o + 0.5f);

    g.setColour (valueColour.withAlpha ((juce::uint8) 26));
    PathFactory::scalePathToArea (r, ringArea);
    g.strokePath (r, juce::PathStrokeType (k));

    // With active modulation the plain value steps back to dark grey and s takes the bright
    // colour. r was already fitted for the faint pass above, so it is stroked again as it is.
    g.setColour (d.active ? juce::Colour (0xff444444) : shown);
    g.strokePath (r, juce::PathStrokeType (k));

    if (d.active)
    {
        g.setColour (shown);
        PathFactory::scalePathToArea (s, ringArea);
        g.strokePath (s, juce::PathStrokeType (3.8f));

        if (d.addValue != 0.0)
        {
            // Tells whether the addition pushes away from the origin. At or below the centre of a
            // bipolar knob that means a negative amount: with v = 0.3, adding -0.1 draws bright
            // and adding 0.1 draws dark grey.
            const bool positive = (bipolar && v <= 0.5) ? d.addValue < 0.0 : d.addValue > 0.0;
            g.setColour ((positive ? shown : juce::Colour (0xff444444)).withMultipliedBrightness (1.3f));
            PathFactory::scalePathToArea (p, ringArea);
            g.strokePath (p, juce::PathStrokeType (3.8f));
        }
    }

    if (isEnabled)
    {
        g.setColour (juce::Colour::greyLevel (isOver ? (float) 0xb2 / 255.0f : (float) 0xaa / 255.0f));
        // The inset follows k, so the pointer ring shrinks a little while the knob is pressed.
        PathFactory::scalePathToArea (knobPointerPath, reducedBy (area, k));
        const auto centre = area.getCentre();
        // The wedge is built at 0.75π, the position of value 1, so full value needs no rotation.
        // Value 0 turns it back by 1.5π to -0.75π, and 0.5 by 0.75π to twelve o'clock, matching
        // angleOf.
        g.fillPath (knobPointerPath,
                    juce::AffineTransform::rotation ((float) (-(1.0 - v) * 1.5 * juce::MathConstants<double>::pi),
                                                     centre.x, centre.y));
    }
    else
    {
        g.setColour (juce::Colour (0xff888888));
        g.drawEllipse (reducedBy (area, 2.9f * t), 1.6f * t);
    }
}

void GlobalVezuLookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                              juce::Slider& slider)
{
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 28);

    if (!slider.isEnabled())
        g.setOpacity (0.4f);

    const int width = slider.getWidth(), height = slider.getHeight();
    drawBackgroundBox (g, 12.0f, 10.0f, (float) width - 12.0f, 30.0f, &slider, false);

    // Only a range mirrored exactly around zero counts as bipolar: -12 to 12 does, -12 to 6
    // doesn't.
    const bool bipolar = slider.getMaximum() == -slider.getMinimum();
    auto display = ModulationDisplayValue::fromProperties (slider.getProperties());

    // While modulation is active the value stored in the properties is kept, and the slider's own
    // position isn't consulted.
    if (!display.active)
        display.normalisedValue = getSkewedProportion (slider);

    const bool over = slider.isMouseOverOrDragging (true);
    // Hovering counts the slider's children, such as its text box, but pressing doesn't, so a
    // click in the text box leaves the knob in its unpressed look.
    const bool down = slider.isMouseButtonDown (false) && slider.isMouseOver (false);
    const auto knobArea = juce::Rectangle<int> (0, 2, juce::jmin (width, height), height).toFloat();

    drawArcKnob (g, knobArea, bipolar, over, down, slider.isEnabled(), display);

    // A missing property converts to 0, which draws no highlight; state 2 is twice as opaque as
    // state 1.
    const int dragState = (int) slider.getProperties()["modulationDragState"];

    if (dragState == 1 || dragState == 2)
    {
        g.setColour (juce::Colours::white.withAlpha (dragState == 1 ? 0.2f : 0.4f));
        g.fillRoundedRectangle (knobArea, (float) juce::jmin (width, height) * 0.5f);
    }

    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.setFont (globalVezuLookAndFeelLato (true, 14.0f));
    // The name's width follows the slider: at 128 wide it is 10 + 69 = 79, so the text spans x =
    // 45 to 124.
    g.drawText (slider.getName(), 45, 13, 10 + (int) (0.5391 * (double) width), 12, juce::Justification::centred, true);
}

// Linear sliders -------------------------------------------------------------------------------

void GlobalVezuLookAndFeel::drawLinearSlider (juce::Graphics& g, int, int, int width, int height, float,
                                              float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                              juce::Slider& slider)
{
    const auto w = (float) width, h = (float) height;

    if (style == juce::Slider::TwoValueHorizontal)
    {
        g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        // The fill reaches one pixel beyond both thumbs and beyond the top and bottom. Limiting
        // the width at 0 covers a maximum position that lies left of the minimum.
        g.fillRect (minSliderPos - 1.0f, -1.0f, juce::jmax (maxSliderPos - minSliderPos + 2.0f, 0.0f),
                    juce::jmax (h + 2.0f, 0.0f));

        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.drawRect (0, 0, width, height, 1);
        g.drawVerticalLine ((int) minSliderPos, 0.0f, h);
        g.drawVerticalLine ((int) maxSliderPos, 0.0f, h);

        // A continuous slider (interval 0) would ask for endless decimals.
        const auto interval = slider.getInterval();
        // Decimals follow the step size: 0.01 gives 2, while a step of 10 gives -1, which is
        // raised to 0. The upper limit of 10 holds for tiny steps.
        const auto digits = interval > 0.0 ? juce::jlimit (0, 10, (int) -std::log10 (interval)) : 0;

        g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
        g.setFont (globalVezuLookAndFeelLato (false, 13.0f));
        g.drawText (juce::String (slider.getMinValue(), digits) + " - " + juce::String (slider.getMaxValue(), digits),
                    0, 0, width, height, juce::Justification::centred, false);
        return;
    }

    if (!slider.isEnabled())
        g.setOpacity (0.4f);

    // The fill uses the slider's value and skew rather than the pixel positions passed in. A
    // vertical bar grows from the bottom: q = 0.25 at height 100 fills y = 75 to 100. Styles other
    // than the two bars get just background and frame.
    const auto q = (float) getSkewedProportion (slider);

    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));
    g.setColour (slider.findColour (juce::Slider::thumbColourId));

    if (style == juce::Slider::LinearBar)
        g.fillRect (0.0f, 0.0f, q * w, h);
    else if (style == juce::Slider::LinearBarVertical)
        g.fillRect (0.0f, (1.0f - q) * h, w, h * q);

    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.drawRect (0, 0, width, height, 1);
}

juce::Label* GlobalVezuLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The caller takes ownership of the label; a juce::Slider deletes its text box itself.
    auto* l = new juce::Label ("Textbox");
    l->setFont (globalVezuLookAndFeelLato (false, 13.0f));
    l->setEditable (false, false, false);
    l->setJustificationType (juce::Justification::centred);

    const bool rotary = slider.getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag;
    const auto text = rotary ? juce::Colour (0x66ffffff) : slider.findColour (juce::Slider::textBoxTextColourId);
    // Selected text is drawn on a highlight of the text colour, so it needs a colour of its own to
    // stay readable.
    const auto highlighted = rotary ? juce::Colours::black : text.contrasting (1.0f);

    l->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    l->setColour (juce::Label::textColourId, text);
    l->setColour (juce::Label::textWhenEditingColourId, text);
    l->setColour (juce::TextEditor::highlightColourId, text);
    l->setColour (juce::TextEditor::focusedOutlineColourId, text);
    l->setColour (juce::TextEditor::highlightedTextColourId, highlighted);
    return l;
}

juce::Slider::SliderLayout GlobalVezuLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    auto layout = juce::LookAndFeel_V2::getSliderLayout (slider);

    // Rotary sliders have their text box moved to 3 pixels above the bottom edge, whatever height
    // the base layout chose: in a slider 48 high, a box 28 high starts at y = 17.
    if (slider.getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag)
        layout.textBoxBounds.setY (slider.getHeight() - layout.textBoxBounds.getHeight() - 3);

    return layout;
}

// Toggle buttons -------------------------------------------------------------------------------

void GlobalVezuLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool isHighlighted, bool)
{
    const int width = b.getWidth(), height = b.getHeight();
    const bool on = b.getToggleState();

    drawBackgroundBox (g, 0.0f, 0.0f, (float) width, (float) height - 2.0f, &b, isHighlighted);

    g.setColour (juce::Colours::white.withAlpha (on ? 0.9f : 0.4f));
    g.setFont (globalVezuLookAndFeelLato (false, 13.0f));

    // Below these sizes the text rectangle, 36 narrower and 12 lower than the button, would be
    // empty or negative.
    if (height > 12 && width > 36)
        g.drawText (b.getButtonText(), 30, 6, width - 36, height - 12, juce::Justification::centredLeft, true);

    // Centres a 16 pixel cell in the square at the left end, with a margin of 1 around the 14
    // pixel disc. A button of 128 by 32 gets x0 = 9, so the disc ends at 23, before the text at
    // 30.
    const auto x0 = (float) ((juce::jmin (width, height) - 16) / 2 + 1);
    const auto y0 = (float) ((height - 16) / 2 + 1);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (x0, y0, 14.0f, 14.0f);
    g.setColour (juce::Colours::white.withAlpha (on ? 0.8f : 0.2f));
    g.fillEllipse (x0 + 3.0f, y0 + 3.0f, 8.0f, 8.0f);
}

// Static painters ------------------------------------------------------------------------------

juce::Point<float> GlobalVezuLookAndFeel::drawConnectionCable (juce::Graphics& g, juce::Rectangle<float>& start,
                                                               juce::Rectangle<float>& end, juce::Colour colour,
                                                               float alpha, juce::Colour pinColour, bool returnMidPoint,
                                                               bool hanging, juce::Point<float> offset)
{
    // Both rectangles are references, so the swap is visible to the caller. Pins are the same at
    // either end, but the hanging curve relies on end being the lower one.
    if (start.getCentreY() > end.getCentreY())
        std::swap (start, end);

    // The pin colour applies only at an alpha of exactly 1; any fainter cable has pins in its own
    // colour.
    const auto pin = alpha == 1.0f ? pinColour : colour;
    auto icon = createCablePinPath();

    PathFactory::scalePathToArea (icon, start.expanded (1.5f));
    g.setColour (juce::Colours::black.withAlpha (alpha));
    g.fillEllipse (start);
    g.setColour (pin);
    g.fillPath (icon);

    g.setColour (juce::Colours::black.withAlpha (alpha));
    g.fillEllipse (end);
    g.setColour (pin);
    PathFactory::scalePathToArea (icon, end.expanded (1.5f));
    g.fillPath (icon);

    const auto s = start.getCentre(), e = end.getCentre();
    juce::Path cable;
    cable.startNewSubPath (s);

    if (hanging)
    {
        // The control point hangs up to 100 below the lower pin, less 4 for each pixel of offset
        // length. An offset of (3, 4) has length 5 and leaves 80; from 25 on nothing is left.
        const auto len = std::hypot (offset.x, offset.y);
        cable.quadraticTo ((end.getX() - start.getX()) * 0.5f + start.getX(),
                           end.getY() + 100.0f - juce::jmin (4.0f * len, 100.0f), e.x, e.y);
    }
    else
    {
        const auto dx = e.x - s.x;
        const juce::Point<float> mid (std::abs (dx) * 0.5f + juce::jmin (s.x, e.x),
                                      std::abs (s.y - e.y) * 0.5f + juce::jmin (s.y, e.y));
        // Two curves meet at mid. Their control points take the offset with opposite signs, so mid
        // stays halfway between them for every offset and the cable passes through it without a
        // kink.
        cable.quadraticTo (s.x + 0.2f * dx - offset.x, s.y - offset.y, mid.x, mid.y);
        cable.quadraticTo (s.x + 0.8f * dx + offset.x, e.y + offset.y, e.x, e.y);
    }

    const juce::PathStrokeType stroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // The black stroke is one pixel wider than the coloured one drawn over it, which leaves a thin
    // outline of half a pixel on each side.
    g.setColour (juce::Colours::black.withMultipliedAlpha (alpha));
    g.strokePath (cable, stroke);
    g.setColour (colour.withMultipliedAlpha (alpha));
    g.strokePath (cable, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (!returnMidPoint)
        return {};

    const juce::AffineTransform identity;
    // Half of the measured length works for both shapes, whereas mid exists only for the one that
    // isn't hanging. Both calls use the same flattening tolerance, so the length matches the walk
    // along the path.
    return cable.getPointAlongPath (cable.getLength (identity, 0.6f) * 0.5f, identity, 0.6f);
}

void GlobalVezuLookAndFeel::fillDataPath (juce::Graphics& g, const juce::Path& p)
{
    // Has to come first: the bounds feed the frame and the gradient, and non-finite coordinates
    // would spoil both.
    if (!PathFactory::canScalePath (p, {}))
        return;

    const auto b = p.getBounds();
    const juce::Colour base (0xffd3d3d3);

    g.setColour (base.withAlpha (0.8f));
    g.strokePath (p, juce::PathStrokeType (1.0f));
    g.setColour (base.withAlpha (0.1f));
    g.drawRect (b.expanded (1.0f), 1.0f);

    // The fill fades from the top of the curve's bounds to their bottom, so it follows the curve's
    // own height, not the component's.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x88ffffff), b.getX(), b.getY(), juce::Colour (0x11ffffff),
                                             b.getX(), b.getBottom(), false));
    g.fillPath (p);

    juce::DropShadow (juce::Colours::white.withAlpha (0.2f), 5, {}).drawForPath (g, p);
}

void GlobalVezuLookAndFeel::applyTextEditorStyle (juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white.withAlpha (0.45f));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff90ffb1));
    editor.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0xff90ffb1));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::black.withAlpha (0.8f));
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff90ffb1));
    // In a juce::TextEditor this font applies to text inserted afterwards, so style the editor
    // before giving it its content.
    editor.setFont (globalVezuLookAndFeelLato (true, 14.0f));
    editor.setSelectAllWhenFocused (true);
}

// Colours set on a component take precedence over those of its look-and-feel. Custom values for
// these five ids must therefore be set after this call, or they are overwritten.
void GlobalVezuLookAndFeel::setDefaultColours (juce::Component& c)
{
    c.setColour (panelColourId, juce::Colour (0x00000000));
    c.setColour (itemColour1Id, juce::Colour (0x66333333));
    c.setColour (itemColour2Id, juce::Colour (0xfb111111));
    c.setColour (bgColourId, juce::Colour (0x4cffffff));
    c.setColour (textColourId, juce::Colours::white);
}

void GlobalVezuLookAndFeel::setDefaultColours (juce::Component& c, bool recursive)
{
    setDefaultColours (c);

    if (recursive)
        for (auto* child : c.getChildren())
            setDefaultColours (*child, true);
}

// Without a controller or a main look only the colours are set. A component that already inherits
// the main look isn't given it explicitly, so it goes on following its parent.
void GlobalVezuLookAndFeel::applyMainLookAndFeel (MainController* mc, juce::Component& c)
{
    // setLookAndFeel tells the children itself.
    if (auto* laf = mc != nullptr ? mainLookAndFeelOf (*mc) : nullptr; laf != nullptr && &c.getLookAndFeel() != laf)
        c.setLookAndFeel (laf);

    setDefaultColours (c);
}

void GlobalVezuLookAndFeel::applyScriptLookAndFeel (MainController* mc, juce::Component& c)
{
    // Taken before anything changes: once applyMainLookAndFeel has run, getLookAndFeel would
    // return the main look and the script look would be lost. The component doesn't own the look
    // it is given.
    auto& scriptLook = c.getLookAndFeel();

    if (dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::LafBase*> (&scriptLook) == nullptr)
        return;

    if (dynamic_cast<MacroControlledObject*> (&c) != nullptr)
        applyMainLookAndFeel (mc, c);

    // An inherited script look becomes the component's own (setting its own again does nothing).
    c.setLookAndFeel (&scriptLook);
}

} // namespace vezu
