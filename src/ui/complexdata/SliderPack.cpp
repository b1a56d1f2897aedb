/*
 * An editor that shows an array of values as a row of vertical sliders. The pack handles the mouse
 * itself and sets the sliders; their change callback, or one bulk write on mouse up, carries the
 * values into the SliderPackData. Changes of the data come back through the listener callbacks and
 * are written to the sliders without notification, so the two directions do not feed each other. A
 * change in the number of sliders, or another data object, only sets a flag, and the timer does
 * the rebuild. The same timer fades the flashes of displayed indexes.
 */
#include "ui/complexdata/SliderPack.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/look/ScriptedLookAndFeel.h"

#include <cmath>

namespace vezu
{

SliderPack::LookAndFeelMethods::~LookAndFeelMethods() = default;

void SliderPack::LookAndFeelMethods::drawSliderPackBackground (juce::Graphics& g, SliderPack& pack)
{
    const auto bg = pack.findColour (juce::Slider::backgroundColourId);
    g.setGradientFill (juce::ColourGradient (bg, 0.0f, 0.0f, bg.withMultipliedBrightness (0.8f), 0.0f,
                                             (float) pack.getHeight(), false));
    g.fillRect (pack.getLocalBounds());
    g.setColour (pack.findColour (juce::Slider::textBoxOutlineColourId));
    g.drawRect (pack.getLocalBounds(), 1);
}

void SliderPack::LookAndFeelMethods::drawSliderPackFlashOverlay (juce::Graphics& g, SliderPack&, int,
                                                                 juce::Rectangle<int> sliderBounds, float intensity)
{
    // Intensity 0 to 1 becomes an alpha of 0 to 255, with values outside held at the ends: 0.4
    // gives 102.
    const auto alpha = intensity <= 0.0f ? 0 : (intensity >= 1.0f ? 255 : juce::roundToInt (intensity * 255.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) alpha));
    g.fillRect (sliderBounds);
}

void SliderPack::LookAndFeelMethods::drawSliderPackRightClickLine (juce::Graphics& g, SliderPack&,
                                                                   juce::Line<float> line)
{
    // Small squares of 4 pixels mark both ends of the line as handles.
    const auto square = [] (juce::Point<float> p) { return juce::Rectangle<float> (4.0f, 4.0f).withCentre (p); };

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    g.drawLine (line, 1.0f);
    g.drawRoundedRectangle (square (line.getStart()), 2.0f, 1.0f);
    g.drawRoundedRectangle (square (line.getEnd()), 2.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (square (line.getStart()), 2.0f);
    g.fillRoundedRectangle (square (line.getEnd()), 2.0f);
}

void SliderPack::LookAndFeelMethods::drawSliderPackTextPopup (juce::Graphics& g, SliderPack& pack,
                                                              const juce::String& text)
{
    const juce::Font f ("Consolas", 14.0f, juce::Font::plain);
    const auto w = (int) std::ceil (f.getStringWidthFloat (text));
    // The box is as wide as the text and sits in the top right corner, so it grows to the left
    // with longer values.
    const juce::Rectangle<int> box (pack.getWidth() - w, 0, w, 18);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
    g.fillRect (box);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    g.drawRect (box, 1);
    g.setColour (juce::Colours::black);
    g.setFont (f);
    g.drawText (text, box, juce::Justification::centredRight, true);
}

juce::Font SliderPack::SliderLookAndFeel::getLabelFont (juce::Label&)
{
    juce::Font f (EmbeddedTypefaces::getUIRegular());
    f.setHeight (13.0f);
    return f;
}

//==============================================================================
namespace
{
// NaN and infinity become 0 before they reach a slider. NaN also compares unequal to itself, so
// the change test in sliderPackChanged would otherwise never settle.
float sanitise (float v) noexcept
{
    return std::isfinite (v) ? v : 0.0f;
}

// The area to repaint for a line drawn in any direction. The 5 pixels on each side cover the
// stroke and the end squares, which reach beyond the end points.
juce::Rectangle<int> lineBox (juce::Line<float> l)
{
    const auto x = juce::jmin (l.getStartX(), l.getEndX()), y = juce::jmin (l.getStartY(), l.getEndY());
    return juce::Rectangle<float> (x - 5.0f, y - 5.0f, std::abs (l.getEndX() - l.getStartX()) + 10.0f,
                                   std::abs (l.getEndY() - l.getStartY()) + 10.0f)
        .getSmallestIntegerContainer();
}
} // namespace

SliderPack::SliderPack (SliderPackData* d) : ownedData (new SliderPackData()), data (d)
{
    setSpecialLookAndFeel (new SliderLookAndFeel(), true);

    // Without data from outside the pack edits its own, with 128 sliders. The count is set before
    // the pack listens, so this does not come back as a change event.
    if (data == nullptr)
    {
        data = ownedData.get();
        ownedData->setNumSliders (128);
    }

    data->addListener (this);

    setRepaintsOnMouseActivity (true);
    setColour (juce::Slider::backgroundColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x22));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    setColour (juce::Slider::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    // Comes after the colours, because the sliders are given copies of them when they are built.
    rebuildSliders();
}

SliderPack::~SliderPack()
{
    stopTimer();

    // The data can outlive the pack or be gone already, so the listener is removed only if the
    // data still exists.
    if (auto* d = data.get())
        d->removeListener (this);

    sliders.clear();
    ownedData = nullptr;
}

// The editor's own description has data events arrive synchronously on the thread that changes
// the data, so a change made on the message thread shows at once; the callbacks' summary says
// editors always post. Only changes from other threads are posted here.
template <typename F> void SliderPack::onMessageThread (F&& f)
{
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
    {
        f (*this);
        return;
    }

    juce::Component::SafePointer<SliderPack> safe (this);
    juce::MessageManager::callAsync (
        [safe, f]() mutable
        {
            // The pack may have been deleted between posting and delivery.
            if (auto* p = safe.getComponent())
                f (*p);
        });
}

// Moves the subscription from the old data to the new. The sliders are not rebuilt here but at the
// next timer tick, so for up to about 30 ms they still show the old values. Passing the current
// data does nothing.
void SliderPack::setSliderPackData (SliderPackData* newData)
{
    if (newData == data.get())
        return;

    if (auto* old = data.get())
        old->removeListener (this);

    data = newData;
    slidersNeedRebuild = true;
    startTimer (30);

    if (newData != nullptr)
        newData->addListener (this);
}

void SliderPack::setComplexDataUIBase (ComplexDataUIBase* newData)
{
    // Null or data of another type is ignored, and the pack keeps what it has.
    if (auto* d = dynamic_cast<SliderPackData*> (newData))
        setSliderPackData (d);
}

void SliderPack::setSpecialLookAndFeel (juce::LookAndFeel* laf, bool takeOwnership)
{
    // The sliders go first: a replaced look-and-feel that was owned is deleted below.
    sliders.clear();
    ComplexDataUIBase::EditorBase::setSpecialLookAndFeel (laf, takeOwnership);
    // The sliders must be created after the switch, because rebuildSliders asks the new
    // look-and-feel whether it is a style sheet.
    rebuildSliders();
}

// Takes an array of rising positions from 0 to 1, with one entry more than there are sliders.
// Example: 0, 0.5, 0.75, 1 in a width of 400 gives three sliders of 200, 100 and 100 pixels.
// resized() spaces the sliders evenly when the count does not match.
void SliderPack::setSliderWidths (const juce::var& widths)
{
    sliderWidths = widths;
    resized();
}

void SliderPack::setFlashActive (bool shouldBeActive)
{
    // The flag lives in the data and not in this component, so it belongs to whichever data is
    // attached at the time of the call.
    if (auto* d = data.get())
        d->setFlashActive (shouldBeActive);
}

void SliderPack::setShowValueOverlay (bool shouldBeShown)
{
    if (auto* d = data.get())
        d->setShowValueOverlay (shouldBeShown);
}

// The sliders hold their own copies of the colours, so setting a colour on the pack alone would
// not change them.
void SliderPack::setColourAndUpdateSliders (int colourId, juce::Colour c)
{
    setColour (colourId, c);
    updateSliderColours();
}

// Registers with the data attached at this moment. setSliderPackData moves only the pack's own
// subscription, not those made here.
void SliderPack::addListener (SliderPackData::Listener* l)
{
    if (auto* d = data.get())
        d->addListener (l);
}

double SliderPack::getValue (int index) const
{
    // The array gives null for an index out of range, so such an index reads as 0.
    if (auto* s = sliders[index])
        return s->getValue();

    return 0.0;
}

// No notification is sent, as it would reach sliderValueChanged and write the values straight back
// into the data.
void SliderPack::updateSliders()
{
    if (auto* d = data.get())
        for (int i = 0; i < sliders.size(); ++i)
            sliders.getUnchecked (i)->setValue ((double) sanitise (d->getValue (i)), juce::dontSendNotification);
}

void SliderPack::update()
{
    updateSliders();

    if (getWidth() != 0)
        resized();
}

// Applies the data's range and step to the existing sliders; rebuildSliders does so only for those
// it creates.
void SliderPack::updateRange()
{
    if (auto* d = data.get())
    {
        const auto r = d->getRange();

        for (int i = 0; i < sliders.size(); ++i)
        {
            auto* s = sliders.getUnchecked (i);
            // A slider needs a range of some length; the data keeps what it was given.
            s->setRange (r.getStart(), juce::jmax (r.getEnd(), r.getStart() + 1.0e-6),
                         juce::jmax (0.0, d->getStepSize()));
            // Setting the range can clamp the slider's value, so the value is read from the data
            // again afterwards.
            s->setValue ((double) sanitise (d->getValue (i)), juce::dontSendNotification);
            s->repaint();
        }
    }

    repaint();
}

// During a drag only the dragged slider has a state, hover and down together; a slider that is
// merely under the mouse gets none. A slider that is not part of this pack gives 0.
int SliderPack::getSliderPseudoState (juce::Slider* s) const
{
    const int index = sliders.indexOf (s);

    if (index < 0)
        return 0;

    if (currentlyDragged)
        return index == currentlyDraggedSlider ? hoverState + downState : 0;

    return index == currentlyHoveredSlider ? hoverState : 0;
}

// Brings the number of sliders in line with the data. Existing sliders are kept, surplus ones are
// removed from the end and the lacking ones are added. Without data nothing changes.
void SliderPack::rebuildSliders()
{
    auto* d = data.get();

    if (d == nullptr)
        return;

    const int num = d->getNumSliders();
    // One flash level per slider, all reset. The count must match the sliders, or
    // paintOverChildren draws nothing.
    displayAlphas.clearQuick();
    displayAlphas.insertMultiple (0, 0.0f, num);

    while (sliders.size() > num)
        sliders.removeLast();

    const auto range = d->getRange();
    const bool styled = simple_css::StyleSheetLookAndFeel::of (getLookAndFeel()) != nullptr;

    for (int created = 0; sliders.size() < num; ++created)
    {
        auto* s = sliders.add (new juce::Slider());
        addAndMakeVisible (s);
        s->setComponentID (juce::String (created));

        if (styled)
            simple_css::setClassesOfComponent (s, { ".packslider" }, true);

        // Clicks pass through to the pack, which is what lets a single drag run across many
        // sliders.
        s->setInterceptsMouseClicks (false, false);
        s->addListener (this);
        s->setSliderStyle (juce::Slider::LinearBarVertical);
        s->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // Equal ends are widened a little, as a slider cannot work with an empty range: 0 to 0
        // becomes 0 to 0.000001.
        s->setRange (range.getStart(), juce::jmax (range.getEnd(), range.getStart() + 1.0e-6),
                     juce::jmax (0.0, d->getStepSize()));
    }

    updateSliderColours();

    for (int i = 0; i < sliders.size(); ++i)
        sliders.getUnchecked (i)->setValue ((double) sanitise (d->getValue (i)), juce::dontSendNotification);

    // A width of 0 means the pack has no layout yet; its first resize will place the sliders.
    if (getWidth() != 0)
        resized();
}

void SliderPack::updateSliderColours()
{
    for (auto* s : sliders)
    {
        for (auto id : { juce::Slider::backgroundColourId, juce::Slider::thumbColourId, juce::Slider::trackColourId })
            s->setColour (id, findColour (id));

        // Hides the sliders' own outlines; the pack's background drawing supplies a single frame
        // for all.
        s->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    }
}

// Works from the horizontal position alone, so a drag above or below the pack still finds a
// slider. The result can be 0 with no sliders at all, so callers check the array.
int SliderPack::getSliderIndexForMouseEvent (const juce::MouseEvent& e) const
{
    if (getWidth() <= 0)
        return 0;

    // The upper limit of 0.999 keeps the right border inside the last slider: with 128 sliders it
    // gives 127.87, thus index 127 and not 128.
    const float x = juce::jlimit (0.0f, 0.999f, getLocalPoint (e.eventComponent, e.position).x / (float) getWidth());

    if (auto* table = sliderWidths.getArray(); table != nullptr && !table->isEmpty())
    {
        // The first slider whose right end is not left of the mouse. With 0, 0.5, 0.75, 1 a
        // position of 0.6 passes 0.5 and stops at 0.75, which is index 1.
        for (int i = 0; i < table->size() - 1; ++i)
            if (x <= (float) (*table)[i + 1])
                return i;

        return 0;
    }

    return (int) ((float) sliders.size() * x);
}

void SliderPack::resized()
{
    const int w = getWidth(), h = getHeight();
    // The corner that is repainted for the value text while dragging or hovering, at most 100 by
    // 40 pixels.
    valueDisplayArea = { w - juce::jmin (w, 100), 0, juce::jmin (w, 100), juce::jmin (h, 40) };

    auto* d = data.get();
    auto* table = sliderWidths.getArray();
    const int numTable = table != nullptr ? table->size() : 0;

    auto entry = [table, numTable] (int i) { return i < numTable ? (double) (*table)[i] : 0.0; };

    // A table is used only when it has one entry more than there are sliders, as each width is the
    // distance between two neighbouring entries.
    if (d == nullptr || numTable == sliders.size() + 1)
    {
        int x = 0;

        for (int i = 0; i < sliders.size(); ++i)
        {
            // At least 5 pixels, so a very narrow slider can still be seen and hit; the row may
            // then become wider than the pack.
            const int sw = juce::jmax (5, juce::roundToInt ((entry (i + 1) - entry (i)) * (double) w));
            sliders.getUnchecked (i)->setBounds (x, 0, sw, h);
            x += sw;
        }

        return;
    }

    const int num = d->getNumSliders();

    if (num <= 0)
        return;

    const float sw = (float) w / (float) num;
    float p = 0.0f;

    for (auto* s : sliders)
    {
        // The lost fraction is carried into the width, so rounding does not add up along the row,
        // and one pixel is left as a gap. With 100 pixels for 8 sliders the step is 12.5: the
        // first is at 0 with width 11, the second at 12 with width 12, the third at 25 with width
        // 11.
        const float fraction = p - std::floor (p);
        s->setBounds ((int) std::floor (p), 0, (int) std::floor (fraction + sw) - 1, h);
        p += sw;
    }
}

// Normally a slider reports at once and sliderValueChanged writes the data during the drag. With
// callbackOnMouseUp the sliders move silently and mouseUp writes the result.
juce::NotificationType SliderPack::getNotification() const noexcept
{
    return callbackOnMouseUp ? juce::dontSendNotification : juce::sendNotificationSync;
}

// The top of the pack is the maximum: in a height of 100, y = 25 is a proportion of 0.75.
// Positions outside are clamped. In step-sequencer mode the height is ignored and the value chosen
// by mouseDown is used.
double SliderPack::getValueForPosition (juce::Slider& s, float y) const
{
    if (stepSequencerMode)
        return stepSequencerValue;

    const float h = (float) juce::jmax (1, getHeight());
    return s.proportionOfLengthToValue (juce::jlimit (0.0, 1.0, (double) ((h - y) / h)));
}

void SliderPack::mouseDown (const juce::MouseEvent& e)
{
    auto* d = data.get();

    if (!isEnabled() || d == nullptr)
        return;

    const auto pos = e.getEventRelativeTo (this).position.roundToInt().toFloat();
    const auto mods = e.mods;

    // The value is chosen once per press and then painted over all sliders the drag touches. For a
    // range of 0 to 1, a plain click turns 0 into 1, 1 into 0 and 0.5 into 1. With a modifier key,
    // 0 becomes 0.5, 0.5 becomes 0 and 1 becomes 0.5.
    if (stepSequencerMode)
    {
        const int index = getSliderIndexForMouseEvent (e);

        if (auto* s = index < d->getNumSliders() ? sliders[index] : nullptr)
        {
            const double lo = s->getMinimum(), hi = juce::jmax (lo, s->getMaximum()), v = s->getValue();
            const double mid = lo + 0.5 * (hi - lo);
            const bool modified = mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown();

            if (v == lo)
                stepSequencerValue = modified ? mid : hi;
            else if ((modified && v == mid) || (!modified && v != mid))
                stepSequencerValue = lo;
            else
                stepSequencerValue = modified ? mid : hi;
        }
    }

    if (mods.isRightButtonDown() || mods.isCommandDown() || mods.isCtrlDown())
    {
        // Starts a line with both ends at the mouse. Values stay as they are until mouseUp applies
        // the line.
        rightClickLine = { pos, pos };
        repaint();
        return;
    }

    // A line that starts at the origin stands for "no line"; mouseDrag and mouseUp use this to
    // tell a value drag from a line drag.
    rightClickLine = {};
    const int index = getSliderIndexForMouseEvent (e);

    if (!callbackOnMouseUp)
        d->setHighlightedIndex (index);

    if (auto* s = sliders[index])
    {
        const double value = getValueForPosition (*s, pos.y);
        currentlyDragged = true;
        currentlyDraggedSlider = index;
        s->setValue (value, getNotification());
        // Read back from the slider, because setValue fits the value to the range and step.
        currentlyDraggedSliderValue = s->getValue();
        // Value and index of this press are the starting point from which mouseDrag fills skipped
        // sliders.
        lastDragValue = (float) currentlyDraggedSliderValue;
        lastDragIndex = index;
        repaint();
    }
}

void SliderPack::mouseDrag (const juce::MouseEvent& e)
{
    if (!isEnabled() || data == nullptr || sliders.isEmpty())
        return;

    auto pos = e.getEventRelativeTo (this).position;
    const auto n = getNotification();
    const float w = (float) getWidth(), h = (float) getHeight();

    if (rightClickLine.getStart().isOrigin())
    {
        pos.y = juce::jlimit (0.0f, h, pos.y);

        const int index = juce::jlimit (0, sliders.size() - 1, getSliderIndexForMouseEvent (e));
        auto* s = sliders.getUnchecked (index);
        const double value = getValueForPosition (*s, pos.y);

        // The slider that was left loses its dragged look, so it needs painting as well as the new
        // one.
        if (auto* previous = sliders[currentlyDraggedSlider])
            repaint (previous->getBounds());

        repaint (valueDisplayArea);
        currentlyDragged = true;
        currentlyDraggedSlider = index;
        s->setValue (value, n);
        currentlyDraggedSliderValue = s->getValue();
        repaint (s->getBounds());
        repaint (valueDisplayArea);

        const float newValue = (float) currentlyDraggedSliderValue;

        // A fast drag skips sliders: fill them along the straight line between the two events.
        if (lastDragIndex >= 0 && std::abs (index - lastDragIndex) > 1)
        {
            // Example: from index 2 at value 0 to index 6 at value 1 the step is 0.25, and sliders
            // 2 to 5 get 0, 0.25, 0.5 and 0.75. The right end of the span is not written here, as
            // it already has its value. Sorting by index makes the fill work in both directions.
            const int a = juce::jmin (index, lastDragIndex), b = juce::jmax (index, lastDragIndex);
            const float valueA = a == lastDragIndex ? lastDragValue : newValue;
            const float valueB = b == lastDragIndex ? lastDragValue : newValue;
            const float step = 1.0f / (float) (b - a);
            float alpha = 0.0f;

            for (int k = 0; k < b - a; ++k)
            {
                if (auto* between = sliders[a + k])
                    between->setValue ((double) (valueA + alpha * (valueB - valueA)), n);

                alpha += step;
            }
        }

        lastDragValue = newValue;
        lastDragIndex = index;
        return;
    }

    pos.x = juce::jlimit (0.0f, w, pos.x);
    pos.y = juce::jlimit (0.0f, h, pos.y);

    // Repainted before and after the change: first the place the old line leaves, then the place
    // the new one takes.
    repaint (lineBox (rightClickLine));
    repaint (valueDisplayArea);
    // Shift keeps the end at the start's height, which gives a level line.
    rightClickLine.setEnd (e.mods.isShiftDown() ? juce::Point<float> (pos.x, rightClickLine.getStartY()) : pos);
    repaint (lineBox (rightClickLine));
    repaint (valueDisplayArea);
}

void SliderPack::mouseUp (const juce::MouseEvent&)
{
    auto* d = data.get();

    if (!isEnabled() || d == nullptr)
        return;

    currentlyDragged = false;

    // A line drag ends by applying the line, and the value path below is skipped.
    if (!rightClickLine.getStart().isOrigin())
    {
        applyRightClickLine();
        return;
    }

    // During the drag the data was not touched in this mode, so the values of all sliders are
    // collected and written in one go.
    if (callbackOnMouseUp)
    {
        juce::Array<float> values;

        for (auto* s : sliders)
            values.add ((float) s->getValue());

        d->setFromFloatArray (values, juce::sendNotificationAsync, true);
    }

    repaint();
}

// Sets the sliders that the line touches to the line's height at their centre. The data takes the
// whole array, so untouched sliders contribute the value they have.
void SliderPack::applyRightClickLine()
{
    auto* d = data.get();

    if (d == nullptr)
        return;

    const auto line = rightClickLine;
    const float h = (float) getHeight();
    juce::Array<float> values;

    for (auto* s : sliders)
    {
        const auto column = juce::Rectangle<float> ((float) s->getX(), 0.0f, (float) s->getWidth(), h);
        const juce::Line<float> edges[] = { { column.getTopLeft(), column.getTopRight() },
                                            { column.getTopRight(), column.getBottomRight() },
                                            { column.getBottomLeft(), column.getBottomRight() },
                                            { column.getTopLeft(), column.getBottomLeft() } };

        // An end point inside the column counts as a hit; the edge tests catch a line that passes
        // through without ending there.
        bool hit = column.contains (line.getStart()) || column.contains (line.getEnd());

        for (const auto& edge : edges)
            hit = hit || line.intersects (edge);

        if (!hit)
        {
            values.add ((float) s->getValue());
            continue;
        }

        // Where the line, extended, crosses the column's centre.
        const float cx = column.getCentreX(), dx = line.getEndX() - line.getStartX();
        // A vertical line has no slope, so its end point decides. Otherwise, a line from (0, 100)
        // to (100, 0) crosses a centre at x = 25 at y = 75, which in a height of 100 is a
        // proportion of 0.25. The crossing may lie beyond the line's ends, hence the clamp below.
        const float y = dx == 0.0f
                            ? line.getEndY()
                            : line.getStartY() + (cx - line.getStartX()) / dx * (line.getEndY() - line.getStartY());
        values.add (
            (float) s->proportionOfLengthToValue (juce::jlimit (0.0, 1.0, (double) ((h - y) / juce::jmax (1.0f, h)))));
    }

    d->setFromFloatArray (values, juce::sendNotificationAsync, true);
    repaint();
    // Back to the "no line" state, otherwise the next drag would be taken for a line.
    rightClickLine = {};
}

void SliderPack::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* d = data.get();

    // Step-sequencer mode is left out, since there each press already toggles a value.
    if (!isEnabled() || stepSequencerMode || d == nullptr || getWidth() <= 0)
        return;

    const float defaultValue = d->getDefaultValue();

    // Shift resets the whole pack to the default value; without it only the slider at the mouse is
    // reset.
    if (e.mods.isShiftDown())
    {
        for (int i = 0; i < d->getNumSliders(); ++i)
            d->setValue (i, defaultValue, juce::sendNotificationAsync, false);

        return;
    }

    const float x = (float) juce::roundToInt (e.getEventRelativeTo (this).position.x);
    const int index = (int) (x / (float) getWidth() * (float) sliders.size());
    d->setValue (index, defaultValue, juce::sendNotificationAsync, false);
}

void SliderPack::mouseMove (const juce::MouseEvent& e)
{
    const int index = getSliderIndexForMouseEvent (e);
    shiftHoverActive = e.mods.isShiftDown();

    // Holding shift shows a value without a press. It borrows the drag fields because getValueText
    // reads its index and value from them.
    if (shiftHoverActive)
    {
        currentlyDraggedSlider = index;
        currentlyDraggedSliderValue = getValue (index);
        repaint();
    }

    // Only the slider left, the slider entered and the value corner are repainted, and only when
    // the index changes.
    if (index != currentlyHoveredSlider)
    {
        if (auto* old = sliders[currentlyHoveredSlider])
            repaint (old->getBounds());

        repaint (valueDisplayArea);
        currentlyHoveredSlider = index;

        if (auto* s = sliders[index])
            repaint (s->getBounds());

        repaint (valueDisplayArea);
    }
}

void SliderPack::mouseExit (const juce::MouseEvent&)
{
    if (!isEnabled())
        return;

    currentlyDragged = false;
    shiftHoverActive = false;
    // -1 stands for none; looking it up in the array gives null, so the next mouseMove has no old
    // slider to repaint.
    currentlyHoveredSlider = -1;
    repaint();
}

// Reached when a slider is set with a notification, so a drag with callbackOnMouseUp does not come
// here. In step-sequencer mode the chosen value is stored rather than the slider's own.
void SliderPack::sliderValueChanged (juce::Slider* s)
{
    const int index = sliders.indexOf (s);

    if (auto* d = data.get())
    {
        const double v = stepSequencerMode ? stepSequencerValue : s->getValue();
        d->setValue (index, (float) v, getNotification(), !callbackOnMouseUp);
    }
}

//==============================================================================
void SliderPack::sliderPackChanged (SliderPackData*, int)
{
    // The index is not used: the sliders are compared with the data one by one, and only those
    // that differ are set, again without notification.
    onMessageThread (
        [] (SliderPack& p)
        {
            if (auto* d = p.data.get())
            {
                // The counts can differ until the timer has rebuilt the sliders, so the smaller
                // one is the limit.
                for (int i = 0; i < juce::jmin (p.sliders.size(), d->getNumSliders()); ++i)
                {
                    const auto v = (double) sanitise (d->getValue (i));
                    auto* s = p.sliders.getUnchecked (i);

                    if (s->getValue() != v)
                        s->setValue (v, juce::dontSendNotification);
                }
            }
        });
}

void SliderPack::sliderAmountChanged (SliderPackData*)
{
    onMessageThread (
        [] (SliderPack& p)
        {
            // The rebuild waits for the timer, so several count changes in quick succession lead
            // to one rebuild.
            p.slidersNeedRebuild = true;
            p.startTimer (30);
        });
}

void SliderPack::displayedIndexChanged (SliderPackData*, int index)
{
    // Always later on the message thread: the index may come from the audio thread's tick.
    juce::Component::SafePointer<SliderPack> safe (this);
    juce::MessageManager::callAsync (
        [safe, index]
        {
            auto* p = safe.getComponent();

            if (p == nullptr)
                return;

            p->updateSliders();

            // A repeated index does not restart the flash; only a move to another index does.
            if (index != p->lastDisplayedIndex)
            {
                p->lastDisplayedIndex = index;

                if (juce::isPositiveAndBelow (index, p->displayAlphas.size()))
                {
                    // Starts at 0.4 and loses 0.05 at each 30 ms tick, so a flash lasts about a
                    // quarter of a second.
                    p->displayAlphas.set (index, 0.4f);
                    p->startTimer (30);
                }
            }
        });
}

void SliderPack::timerCallback()
{
    auto* d = data.get();

    if (d == nullptr)
        return;

    // The flag is set from several places and cleared only here, after the rebuild has read the
    // current data.
    if (slidersNeedRebuild)
    {
        rebuildSliders();
        slidersNeedRebuild = false;
        stopTimer();
    }

    if (d->isFlashActive())
    {
        // Stays true on the tick in which the last level reaches zero. That gives one more repaint
        // to clear the flash, and the timer stops on the tick after it.
        bool any = false;

        for (auto& a : displayAlphas)
        {
            if (a > 0.0f)
            {
                a -= 0.05f;
                any = true;
            }
        }

        if (any)
            repaint();
        else
            stopTimer();
    }
}

//==============================================================================
SliderPack::LookAndFeelMethods* SliderPack::getDrawingMethods()
{
    // Null when the special look-and-feel does not implement the drawing methods; background and
    // overlays are then not drawn.
    return getSpecialLookAndFeel<LookAndFeelMethods> (this);
}

juce::String SliderPack::getValueText() const
{
    auto* d = data.get();
    const double step = d != nullptr ? d->getStepSize() : 0.01;
    // Decimal places follow the step size: 0.01 gives 2, 1 gives 0 and thus a whole number. A step
    // of 0 or less has no logarithm to use and falls back to 2.
    const int places = step > 0.0 ? juce::jlimit (0, 12, -juce::roundToInt (std::log10 (step))) : 2;
    const auto value = places > 0 ? juce::String (currentlyDraggedSliderValue, places)
                                  : juce::String (juce::roundToInt (currentlyDraggedSliderValue));

    return " #" + juce::String (currentlyDraggedSlider) + ": " + value + " ";
}

void SliderPack::paint (juce::Graphics& g)
{
    if (auto* m = getDrawingMethods())
        m->drawSliderPackBackground (g, *this);
}

void SliderPack::paintOverChildren (juce::Graphics& g)
{
    auto* d = data.get();
    auto* m = getDrawingMethods();

    // Between a change of the data and the rebuild the flash levels may not match the sliders, so
    // nothing is drawn over them.
    if (d == nullptr || m == nullptr || displayAlphas.size() != sliders.size())
        return;

    if (isTimerRunning() && d->isFlashActive())
    {
        for (int i = 0; i < sliders.size(); ++i)
        {
            const float intensity = displayAlphas[i];

            if (intensity <= 0.0f)
                continue;

            auto* s = sliders.getUnchecked (i);
            const float half = (float) s->getHeight() * 0.5f;
            const float p = (float) s->getPositionOfValue (s->getValue());
            float top, height;

            // A range that goes below zero has its bar drawn from half the height, others from the
            // bottom. In a height of 100, a value at y = 25 gives a bar from 25 to 50 in the first
            // case and from 25 to 100 in the second.
            if (s->getMinimum() < 0.0)
            {
                top = juce::jmin (p, half);
                height = std::abs (p - half);
            }
            else
            {
                top = p;
                height = (float) s->getHeight() - p;
            }

            const auto bar = juce::Rectangle<float> ((float) s->getX(), top, (float) s->getWidth(), height);
            m->drawSliderPackFlashOverlay (g, *this, i, bar.toNearestInt(), intensity);
        }
    }

    // The line takes precedence over the value text. A line of no length, as right after the
    // press, is not drawn.
    if (rightClickLine.getLength() > 0.0f)
        m->drawSliderPackRightClickLine (g, *this, rightClickLine);
    else if ((currentlyDragged || shiftHoverActive) && d->isValueOverlayShown())
        m->drawSliderPackTextPopup (g, *this, getValueText());
}

} // namespace vezu
