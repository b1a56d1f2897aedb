// The slider pack editor: its drawing against a kept reference image, the flash's opacity, the
// layout with and without a width table, the mouse gestures and what they write into the data
// (interpolated drags, the right-button line as one undo step, step-sequencer toggles, resets,
// values at mouse up), the data's events reaching the editor, and the registered editor.

#include "support/TestPaths.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "ui/complexdata/ComplexDataEditors.h"
#include "ui/complexdata/SliderPack.h"

#include <gtest/gtest.h>

#include <vector>

namespace vezu
{
namespace
{
const juce::File sliderPackReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("complexdata");

// Builds data with one slider for each value. The range and the count come first, so each value is
// written to an existing slider with its final range, and nobody is notified while it is filled.
SliderPackData::Ptr makeData (std::vector<float> values, double lo = 0.0, double hi = 1.0, double step = 0.01)
{
    SliderPackData::Ptr d = new SliderPackData();
    d->setRange (lo, hi, step);
    d->setNumSliders ((int) values.size());

    for (int i = 0; i < (int) values.size(); ++i)
        d->setValue (i, values[(size_t) i], juce::dontSendNotification);

    return d;
}

std::vector<float> valuesOf (const SliderPackData& d)
{
    std::vector<float> v;

    for (int i = 0; i < d.getNumSliders(); ++i)
        v.push_back (d.getValue (i));

    return v;
}

// Gives a pack fixed colours, so the reference picture does not depend on the default ones. It
// reaches the sliders that exist at the time of the call, so the pack must already have its data.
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
    // The sheet has two columns and two rows of 200 x 90 packs with margins of 5 and gaps of 10
    // pixels; the lower right place stays empty.
    juce::Image sheet (juce::Image::ARGB, 420, 200, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff202020));

    // From the bottom: a plain range.
    auto plainData = makeData ({ 0.0f, 0.125f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 0.33f });
    SliderPack plain (plainData.get());
    colour (plain, juce::Colour (0xffcb6c23));
    plain.setBounds (0, 0, 200, 90);

    // Around zero: bars grow up and down from the middle; one slider disabled.
    auto bipolarData = makeData ({ -1.0f, -0.5f, -0.1f, 0.0f, 0.1f, 0.5f, 1.0f, 0.7f }, -1.0, 1.0);
    SliderPack bipolar (bipolarData.get());
    colour (bipolar, juce::Colour (0xff4fa3e0));
    bipolar.getSlider (7)->setEnabled (false);
    bipolar.setBounds (0, 0, 200, 90);

    {
        juce::Graphics::ScopedSaveState s (g);
        g.setOrigin (5, 5);
        // Set after the origin has moved, so the local bounds fit the pack's place and its
        // painting cannot run into a neighbour.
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
    auto overlayData = makeData ({ 0.2f, 0.6f, 0.25f, 0.9f });
    SliderPack overlays (overlayData.get());
    colour (overlays, juce::Colour (0xff7fbf5f));
    overlays.setBounds (0, 0, 200, 90);

    {
        juce::Graphics::ScopedSaveState s (g);
        g.setOrigin (5, 105);
        g.reduceClipRegion (overlays.getLocalBounds());
        overlays.paintEntireComponent (g, true);
        // The overlays are drawn by direct calls, not through the mouse or the timer, so the
        // picture holds a flash at a fixed intensity and not one that is fading.
        auto& m = *overlays.getDrawingMethods();
        // This is the bar of slider 1: 200 / 4 = 50 pixels wide from x 50, and 0.6 * 90 = 54 high,
        // so its top is at 36.
        m.drawSliderPackFlashOverlay (g, overlays, 1, { 50, 36, 50, 54 }, 0.4f);
        m.drawSliderPackRightClickLine (g, overlays, { 10.0f, 80.0f, 190.0f, 20.0f });
        m.drawSliderPackTextPopup (g, overlays, " #2: 0.25 ");
    }

    test::expectMatchesReference (sheet, sliderPackReferenceFolder, "slider-pack", 0.01, 24, 1);
}

TEST (SliderPackDrawing, TheFlashIsAsOpaqueAsItsIntensityWithinItsRange)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto d = makeData ({ 1.0f });
    SliderPack pack (d.get());
    pack.setSize (10, 10);

    // The image starts black and the flash is white, so the red channel shows its opacity: 0.4 *
    // 255 = 102. Intensities below 0 or above 1 are limited to those ends.
    const struct
    {
        float intensity;
        int white;
    } cases[] = { { -0.5f, 0 }, { 0.0f, 0 }, { 0.4f, 102 }, { 1.0f, 255 }, { 3.0f, 255 } };

    for (const auto& tc : cases)
    {
        juce::Image img (juce::Image::RGB, 10, 10, true);
        juce::Graphics g (img);
        pack.getDrawingMethods()->drawSliderPackFlashOverlay (g, pack, 0, { 0, 0, 10, 10 }, tc.intensity);
        EXPECT_NEAR ((int) img.getPixelAt (5, 5).getRed(), tc.white, 1) << tc.intensity;
    }
}

//==============================================================================
TEST (SliderPackEditor, WithoutDataItShows128SlidersAtOne)
{
    SliderPack pack;
    // A pack built without data makes its own, so getData() can be used straight away. The check
    // is an assertion because the lines below dereference it.
    ASSERT_NE (pack.getData(), nullptr);
    EXPECT_EQ (pack.getNumSliders(), 128);
    EXPECT_EQ (pack.getData()->getNumSliders(), 128);

    for (int i = 0; i < pack.getNumSliders(); ++i)
        ASSERT_EQ (pack.getSlider (i)->getValue(), 1.0) << i;
}

TEST (SliderPackEditor, LaysOutEqualWidthsOrTheWidthTable)
{
    auto d = makeData ({ 0.0f, 0.0f, 0.0f, 0.0f });
    SliderPack pack (d.get());
    pack.setSize (100, 40);

    // Equal widths leave a one-pixel gap between neighbours.
    EXPECT_EQ (pack.getSlider (0)->getBounds(), juce::Rectangle<int> (0, 0, 24, 40));
    // Each slider gets 100 / 4 = 25 pixels and gives up the last one as the gap, which leaves 24.
    EXPECT_EQ (pack.getSlider (1)->getBounds(), juce::Rectangle<int> (25, 0, 24, 40));
    EXPECT_EQ (pack.getSlider (3)->getBounds(), juce::Rectangle<int> (75, 0, 24, 40));
    EXPECT_EQ (pack.getValueDisplayArea(), juce::Rectangle<int> (0, 0, 100, 40));

    // Five boundaries for four sliders: the table; widths below 5 pixels become 5.
    pack.setSliderWidths (juce::Array<juce::var>{ 0.0, 0.5, 0.52, 0.8, 1.0 });
    EXPECT_EQ (pack.getSlider (0)->getBounds(), juce::Rectangle<int> (0, 0, 50, 40));
    // The table's boundaries fall at 50 and 52, but 2 pixels are widened to 5. The next slider
    // starts where this one ends, at 55 and not at 52, so the sliders after it move right and the
    // last one ends at 103, beyond the pack's 100 pixels.
    EXPECT_EQ (pack.getSlider (1)->getBounds(), juce::Rectangle<int> (50, 0, 5, 40));
    EXPECT_EQ (pack.getSlider (2)->getBounds(), juce::Rectangle<int> (55, 0, 28, 40));
    EXPECT_EQ (pack.getSlider (3)->getBounds(), juce::Rectangle<int> (83, 0, 20, 40));

    // The index under the mouse follows the table too.
    const auto at = [&pack] (float x) {
        return pack.getSliderIndexForMouseEvent (test::mouseEventAt (pack, { x, 5.0f }, { x, 5.0f }, false));
    };
    EXPECT_EQ (at (10.0f), 0);
    // This position tells the two layouts apart: with equal widths 51.5 would belong to slider 2.
    EXPECT_EQ (at (51.5f), 1);
    EXPECT_EQ (at (90.0f), 3);

    // Any other table size falls back to equal widths.
    pack.setSliderWidths (juce::Array<juce::var>{ 0.0, 0.5, 1.0 });
    // The table needs one entry more than there are sliders. Three entries for four sliders are
    // not used, and the widths and gaps of the first layout return.
    EXPECT_EQ (pack.getSlider (1)->getBounds(), juce::Rectangle<int> (25, 0, 24, 40));
}

TEST (SliderPackEditor, GesturesWriteTheDataAsTheMouseDoes)
{
    using Mods = juce::ModifierKeys;
    const auto left = Mods (Mods::leftButtonModifier), right = Mods (Mods::rightButtonModifier),
               rightShift = Mods (Mods::rightButtonModifier | Mods::shiftModifier);

    // One mouse event of a gesture. The place where the button went down is not stored here; the
    // loop below works it out.
    struct Step
    {
        enum Kind
        {
            down,
            drag,
            up,
            doubleClick
        } kind;
        juce::Point<float> pos;
        juce::ModifierKeys mods;
    };

    // A ramp read at the centre of each 9-pixel slider of a 160-pixel pack.
    std::vector<float> ramp, flat (16, 0.0f), filled (16, 0.0f);

    // Each of the 16 sliders has 10 pixels, 9 of them drawn, so slider i has its centre at i * 10
    // + 4.5. The line rises from 0 to 1 over 160 pixels, so slider 0 gets 4.5 / 160 = 0.028 and
    // slider 15 gets 154.5 / 160 = 0.966.
    for (int i = 0; i < 16; ++i)
        ramp.push_back ((float) (i * 10 + 4.5) / 160.0f);

    // The drag ends at 0.2 on slider 2 and 0.9 on slider 9; the straight line between them adds
    // 0.1 for each slider.
    for (int i = 2; i <= 9; ++i)
        filled[(size_t) i] = 0.1f * (float) i;

    // Takes the vector by value and returns the changed copy, so calls can be nested to change two
    // sliders and the shared flat vector stays as it is.
    auto withOne = [] (std::vector<float> v, int index, float value)
    {
        v[(size_t) index] = value;
        return v;
    };

    // The expected list covers the whole pack, so a gesture that also changes a slider it should
    // leave alone fails too.
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<float> expected;
        bool stepSequencer = false;
    };

    // Heights count from the top of a 100-pixel pack: y 80 is 0.2, y 10 is 0.9, and y -40 is
    // limited to 1. In step sequencer mode the height does not matter: a click at y 90 gives 1 and
    // not 0.1, and the next click on the same slider takes it back to 0.
    const std::vector<Case> cases = {
        { "a click sets the value under the mouse",
          { { Step::down, { 25, 80 }, left }, { Step::up, { 25, 80 }, left } },
          withOne (flat, 2, 0.2f) },
        { "a drag from 2 to 9 in one event fills 3 to 8",
          { { Step::down, { 25, 80 }, left }, { Step::drag, { 95, 10 }, left }, { Step::up, { 95, 10 }, left } },
          filled },
        { "a drag back from 9 to 2 fills them from the new value up",
          { { Step::down, { 95, 10 }, left }, { Step::drag, { 25, 80 }, left }, { Step::up, { 25, 80 }, left } },
          filled },
        { "a drag outside the pack is limited to its height",
          { { Step::down, { 5, 50 }, left }, { Step::drag, { 15, -40 }, left } },
          withOne (withOne (flat, 0, 0.5f), 1, 1.0f) },
        { "a right-button line over the pack sets a ramp",
          { { Step::down, { 0, 100 }, right }, { Step::drag, { 160, 0 }, right }, { Step::up, { 160, 0 }, right } },
          ramp },
        { "shift keeps the line horizontal",
          { { Step::down, { 0, 50 }, right }, { Step::drag, { 300, 0 }, rightShift }, { Step::up, { 300, 0 }, right } },
          std::vector<float> (16, 0.5f) },
        { "step sequencer: a click at the minimum sets the maximum",
          { { Step::down, { 35, 90 }, left } },
          withOne (flat, 3, 1.0f),
          true },
        { "step sequencer: shift sets the middle",
          { { Step::down, { 35, 10 }, Mods (Mods::leftButtonModifier | Mods::shiftModifier) } },
          withOne (flat, 3, 0.5f),
          true },
        { "step sequencer: a second click the minimum",
          { { Step::down, { 35, 90 }, left }, { Step::up, { 35, 90 }, left }, { Step::down, { 35, 90 }, left } },
          flat,
          true },
        { "shift and a double click reset every value",
          { { Step::doubleClick, { 35, 90 }, Mods (Mods::leftButtonModifier | Mods::shiftModifier) } },
          std::vector<float> (16, 0.75f) },
        { "a double click resets the slider under it",
          { { Step::doubleClick, { 35, 90 }, left } },
          withOne (flat, 3, 0.75f) },
        { "no double click in step sequencer mode", { { Step::doubleClick, { 35, 90 }, left } }, flat, true },
    };

    for (const auto& c : cases)
    {
        // New data and a new pack for each case, so no value or half-finished gesture carries
        // over; some cases end without a mouse up.
        auto d = makeData (flat);
        // The reset value differs from the flat 0 and from the minimum, middle and maximum that
        // the step sequencer sets, so a reset cannot be mistaken for something else.
        d->setDefaultValue (0.75);
        SliderPack pack (d.get());
        pack.setSize (160, 100);
        pack.setStepSequencerMode (c.stepSequencer);
        juce::Point<float> downPos;

        for (const auto& s : c.steps)
        {
            // Drags and mouse ups keep the last down position, as real mouse events do; the
            // right-button line needs it as its starting point.
            if (s.kind == Step::down || s.kind == Step::doubleClick)
                downPos = s.pos;

            const auto e = test::mouseEventWith (pack, s.mods, s.pos, downPos, s.kind == Step::drag,
                                                 s.kind == Step::doubleClick ? 2 : 1);

            switch (s.kind)
            {
            case Step::down:
                pack.mouseDown (e);
                break;
            case Step::drag:
                pack.mouseDrag (e);
                break;
            case Step::up:
                pack.mouseUp (e);
                break;
            case Step::doubleClick:
                pack.mouseDoubleClick (e);
                break;
            }
        }

        const auto actual = valuesOf (*d);

        // The tolerance is just over half the data's step of 0.01, so a value passes whether or
        // not it was rounded to the nearest step.
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR (actual[i], c.expected[i], 0.0051f) << c.name << ", slider " << i;
    }
}

TEST (SliderPackEditor, ALineIsOneUndoStepAndAClickIsOneMore)
{
    auto d = makeData (std::vector<float> (16, 0.0f));
    juce::UndoManager um;
    d->setUndoManager (&um);
    SliderPack pack (d.get());
    pack.setSize (160, 100);

    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    // The line and the later click each get their own transaction, so each undo() below takes back
    // exactly one gesture.
    um.beginNewTransaction();
    pack.mouseDown (test::mouseEventWith (pack, right, { 0, 100 }, { 0, 100 }, false));
    pack.mouseDrag (test::mouseEventWith (pack, right, { 160, 0 }, { 0, 100 }, true));
    pack.mouseUp (test::mouseEventWith (pack, right, { 160, 0 }, { 0, 100 }, true));
    // The line began at y 100, so a start at the origin shows that the mouse up cleared it.
    EXPECT_TRUE (pack.getRightClickLine().getStart().isOrigin());
    EXPECT_NEAR (d->getValue (15), 154.5f / 160.0f, 1.0e-4f);
    // Sixteen sliders changed, yet the undo manager holds one action for them all.
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), 1);

    um.beginNewTransaction();
    pack.mouseDown (test::mouseEventAt (pack, { 5, 50 }, { 5, 50 }, false));
    pack.mouseUp (test::mouseEventAt (pack, { 5, 50 }, { 5, 50 }, false));
    EXPECT_NEAR (d->getValue (0), 0.5f, 1.0e-4f);

    ASSERT_TRUE (um.undo());
    // The first undo takes back the click alone: slider 0 returns to what the line gave it, not to
    // 0.
    EXPECT_NEAR (d->getValue (0), 4.5f / 160.0f, 1.0e-4f);
    ASSERT_TRUE (um.undo());

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (d->getValue (i), 0.0f) << i;
}

// While the mouse is down the new values live in the pack's sliders alone; the mouse up then
// writes them into the data as one edit with one event.
TEST (SliderPackEditor, WithCallbackOnMouseUpTheDataTakesTheValuesOnceAtTheEnd)
{
    // Declared before the data, which is given its address, so the updater is still there when the
    // data is released.
    PooledUIUpdater updater;
    auto d = makeData (std::vector<float> (8, 0.0f));
    d->setGlobalUIUpdater (&updater);
    juce::UndoManager um;
    d->setUndoManager (&um);
    SliderPack pack (d.get());
    pack.setSize (80, 100);
    pack.setCallbackOnMouseUp (true);

    struct Counter : public SliderPackData::Listener
    {
        void sliderPackChanged (SliderPackData*, int index) override { indexes.push_back (index); }
        std::vector<int> indexes;
    } counter;

    d->addListener (&counter);

    pack.mouseDown (test::mouseEventAt (pack, { 5, 50 }, { 5, 50 }, false));
    pack.mouseDrag (test::mouseEventAt (pack, { 75, 20 }, { 5, 50 }, true));
    // Slider 7 already shows the 0.8 that belongs to y 20 of 100, while the data still has its old
    // 0.
    EXPECT_NEAR (pack.getSlider (7)->getValue(), 0.8, 1.0e-9);
    EXPECT_EQ (d->getValue (7), 0.0f);
    EXPECT_EQ (d->getHighlightedIndex(), -1); // no highlight while the values wait

    // Opened just before the mouse up, so the count below covers that step alone.
    um.beginNewTransaction();
    pack.mouseUp (test::mouseEventAt (pack, { 75, 20 }, { 5, 50 }, true));
    EXPECT_NEAR (d->getValue (0), 0.5f, 1.0e-6f);
    EXPECT_NEAR (d->getValue (7), 0.8f, 1.0e-6f);
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), 1);

    // The event arrives through the message loop, so the test has to pump before it can look at
    // the listener.
    ASSERT_TRUE (test::pumpUntil ([&counter] { return !counter.indexes.empty(); }));
    // One event for all eight sliders; the index -1 stands for a change of more than a single
    // slider.
    EXPECT_EQ (counter.indexes, std::vector<int>{ -1 });
    // The counter is destroyed before the data, so it has to be unregistered first.
    d->removeListener (&counter);
}

TEST (SliderPackEditor, FollowsTheDataItsCountAndItsHighlight)
{
    auto d = makeData (std::vector<float> (4, 0.0f));
    SliderPack pack (d.get());
    pack.setSize (100, 50);

    // A change elsewhere shows without coming back as an edit.
    juce::UndoManager um;
    d->setUndoManager (&um);
    d->setValue (2, 0.6f, juce::sendNotificationSync);
    EXPECT_NEAR (pack.getSlider (2)->getValue(), 0.6, 1.0e-6);
    // The slider has taken over the new value by now. Had it sent the value back as an edit of its
    // own, the undo manager would hold an action.
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), 0);

    // A new count rebuilds on the timer, not at once.
    d->setNumSliders (6);
    // Right after the change the pack still has its four old sliders, so the slider count of the
    // pack and that of the data can differ until the timer has run.
    EXPECT_EQ (pack.getNumSliders(), 4);
    ASSERT_TRUE (test::pumpUntil ([&pack] { return pack.getNumSliders() == 6; }));
    EXPECT_EQ (pack.getSlider (5)->getValue(), 1.0); // the data's default

    // The highlighted index flashes its slider and fades.
    pack.displayedIndexChanged (d.get(), 3);
    ASSERT_TRUE (test::pumpUntil ([&pack] { return pack.getFlashIntensity (3) > 0.0f; }));
    // The flash starts at 0.4 at most, well below full opacity, and the next wait ends when it has
    // faded to nothing.
    EXPECT_LE (pack.getFlashIntensity (3), 0.4f);
    ASSERT_TRUE (test::pumpUntil ([&pack] { return pack.getFlashIntensity (3) <= 0.0f; }));

    // Another pack: the sliders follow it on the next tick.
    auto other = makeData ({ 0.3f, 0.4f });
    pack.setComplexDataUIBase (other.get());
    ASSERT_TRUE (test::pumpUntil ([&pack] { return pack.getNumSliders() == 2; }));
    EXPECT_NEAR (pack.getSlider (1)->getValue(), 0.4, 1.0e-6);
    // The old data changes after the switch, and with a synchronous notification. If the pack
    // still listened to it, slider 0 would show 0.9 by the next line.
    d->setValue (0, 0.9f, juce::sendNotificationSync);
    EXPECT_NEAR (pack.getSlider (0)->getValue(), 0.3, 1.0e-6);
}

TEST (SliderPackEditor, TheValueTextAndThePseudoStates)
{
    // The step decides the number of decimals: 0.001 gives three, hence 0.250, and the step of 1
    // further down gives none, hence 3.
    auto d = makeData ({ 0.0f, 0.0f, 0.0f, 0.25f }, 0.0, 1.0, 0.001);
    SliderPack pack (d.get());
    pack.setSize (40, 100);

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // Four sliders share 40 pixels, so x 35 is over slider 3. The mouse is moved, not pressed,
    // which gives the hover state alone.
    pack.mouseMove (test::mouseEventWith (pack, shift, { 35, 50 }, { 35, 50 }, false));
    EXPECT_EQ (pack.getValueText(), " #3: 0.250 ");
    EXPECT_EQ (pack.getSliderPseudoState (pack.getSlider (3)), SliderPack::hoverState);
    EXPECT_EQ (pack.getSliderPseudoState (pack.getSlider (0)), 0);

    pack.mouseDown (test::mouseEventAt (pack, { 5, 50 }, { 5, 50 }, false));
    // The states add up: the pressed slider is hovered and down at once, and slider 3 loses its
    // hover state because the mouse has moved on.
    EXPECT_EQ (pack.getSliderPseudoState (pack.getSlider (0)), SliderPack::hoverState + SliderPack::downState);
    EXPECT_EQ (pack.getSliderPseudoState (pack.getSlider (3)), 0);
    pack.mouseUp (test::mouseEventAt (pack, { 5, 50 }, { 5, 50 }, false));
    pack.mouseExit (test::mouseEventAt (pack, { 5, 50 }, { 5, 50 }, false));
    // -1 means that no slider is under the mouse; it is checked after the exit, which follows the
    // mouse up as it would in real use.
    EXPECT_EQ (pack.getCurrentlyHoveredSliderIndex(), -1);

    auto coarse = makeData ({ 3.0f }, 0.0, 10.0, 1.0);
    SliderPack whole (coarse.get());
    // This pack was never given a size, and the first slider is still the one found at the origin.
    whole.mouseMove (test::mouseEventWith (whole, shift, { 0, 0 }, { 0, 0 }, false));
    EXPECT_EQ (whole.getValueText(), " #0: 3 ");
}

TEST (SliderPackEditor, IsTheRegisteredEditorOfSliderPacks)
{
    auto d = makeData ({ 0.5f, 0.25f });
    // The caller owns the editor. It comes back as a plain component, so the cast below is what
    // proves that a slider pack was registered for this type of data.
    std::unique_ptr<juce::Component> editor (ComplexDataEditors::createEditorFor (d.get()));
    auto* pack = dynamic_cast<SliderPack*> (editor.get());
    ASSERT_NE (pack, nullptr);
    // The editor works on the very object it was created for, not on a copy, and has its sliders
    // and values at once, without waiting for a timer.
    EXPECT_EQ (pack->getData(), d.get());
    EXPECT_EQ (pack->getNumSliders(), 2);
    EXPECT_EQ (pack->getSlider (1)->getValue(), 0.25);
}

} // namespace vezu
