// The module slider's text in each mode, both ways (the decibel mode takes the toolkit's own
// conversions), the converter a macro learns from it, what binding it sets up, and its typed value entry: a shift-click
// opens the box over the slider, return writes the value as one undo step, escape and values
// outside the range write nothing, and a right click does nothing at all.

#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "engine/MainController.h"
#include "ui/look/CustomColourIds.h"
#include "ui/widgets/DiVivada.h"
#include "ui/widgets/HiComboBox.h"
#include "ui/widgets/HiToggleButton.h"

#include <gtest/gtest.h>

#include <utility>

namespace vezu::test
{
namespace
{

// The handlers are called directly, with no hit test, so the point need not lie inside the
// component. The same point is passed twice, which makes a press in place, and one such event
// serves as press, drag and release alike.
juce::MouseEvent pressWith (juce::Component& c, juce::ModifierKeys mods, juce::Point<float> at = { 30, 10 })
{
    return test::mouseEventWith (c, mods, at, at, false);
}

} // namespace

TEST (ModuleSlider, ShowsAndReadsTheTextOfEachMode)
{
    struct Case
    {
        // The list that holds a case decides its direction: in shown the value goes in and the
        // text is expected, in read the text goes in and the value is expected.
        int mode;
        double value;
        const char* text;
    };

    // Shown: the value gives the text.
    const Case shown[] = { { DiVivada::Frequency, 29.96, "30.0 Hz" },
                           { DiVivada::Frequency, 440.0, "440 Hz" },
                           { DiVivada::Frequency, 1500.0, "1.5 kHz" },
                           { DiVivada::Decibel, -120.0, "-120.0 dB" },
                           { DiVivada::Decibel, -6.0, "-6.0 dB" },
                           { DiVivada::Decibel, 0.0, "0.0 dB" },
                           { DiVivada::Pan, 0.0, "C" },
                           { DiVivada::NormalizedPercentage, 0.5, "50%" } };

    // Read back: the typed text gives the value.
    const Case read[] = { { DiVivada::Frequency, 1500.0, "1.5 kHz" },   { DiVivada::Frequency, 440.0, "440 Hz" },
                          { DiVivada::Decibel, 0.0, "-INF dB" },        { DiVivada::Decibel, -6.5, "-6.5 dB" },
                          { DiVivada::TempoSync, 5.0, "no such note" }, { DiVivada::NormalizedPercentage, 0.5, "50" } };

    DiVivada slider ("Slider");

    for (const auto& c : shown)
    {
        // One slider serves all cases, so mode and range are set anew for each. The range matters
        // to the text as well: the toolkit takes its number of decimals from the range's interval,
        // and the decibel cases rely on it for the single decimal of "-6.0 dB".
        slider.setModeWithRange (c.mode, DiVivada::getRangeForMode (c.mode));
        EXPECT_EQ (slider.getTextFromValue (c.value), c.text) << c.mode << " " << c.value;
    }

    for (const auto& c : read)
    {
        slider.setModeWithRange (c.mode, DiVivada::getRangeForMode (c.mode));
        // Unreadable text still gives a value. "-INF dB" has no digits after the minus and reads
        // as 0.0, while "no such note" falls back to 5.0, the index the converter test below shows
        // as "1/4". The percent sign may be left out: "50" gives 0.5.
        EXPECT_DOUBLE_EQ (slider.getValueFromText (c.text), c.value) << c.mode << " " << c.text;
    }
}

TEST (ModuleSlider, HandsAMacroTheConverterOfItsMode)
{
    struct Case
    {
        int mode;
        double value;
        const char* text;
    };

    // The mode's pair where it has one, else the plain number at the range's step with the suffix.
    const Case cases[] = { { DiVivada::Frequency, 1500.0, "1.5 kHz" },
                           { DiVivada::Time, 1500.0, "1.5s" },
                           { DiVivada::TempoSync, 5.0, "1/4" },
                           { DiVivada::Pan, 0.0, "C" },
                           { DiVivada::NormalizedPercentage, 0.5, "50%" },
                           { DiVivada::Decibel, -6.0, "-6.0 dB" },
                           { DiVivada::Linear, 0.25, "0.25" } };

    DiVivada slider ("Slider");

    for (const auto& c : cases)
    {
        slider.setModeWithRange (c.mode, DiVivada::getRangeForMode (c.mode));
        // Asked for again after each mode change, because the converter belongs to the mode the
        // slider has at that moment.
        const auto converter = slider.getValueToTextConverter();
        EXPECT_TRUE (converter.active) << c.mode;
        // Step and suffix have to be the slider's own, since the modes without a pair build their
        // text from these two: Linear's 0.25 has an empty suffix and stays "0.25", while -6.0
        // gains " dB".
        EXPECT_DOUBLE_EQ (converter.stepSize, slider.getInterval()) << c.mode;
        EXPECT_EQ (converter.suffix, slider.getTextValueSuffix()) << c.mode;
        EXPECT_EQ (converter.getTextForValue (c.value), c.text) << c.mode;
    }
}

TEST (ModuleSlider, PanNamesTheSideOfTheValueItLastShowed)
{
    // Zero counts as left: just a balance above it gives "R".
    for (const auto& [balance, side] : { std::pair{ 40.0f, "R" }, std::pair{ -40.0f, "L" }, std::pair{ 0.0f, "L" } })
    {
        SCOPED_TRACE (balance);
        RootChainHost mc;
        auto& chain = mc.root();
        // Set quietly before the slider exists, so the balance can reach the slider through its
        // setup alone and no pending notification is needed for it.
        chain.setAttribute (ModulatorSynth::Balance, balance, juce::dontSendNotification);

        DiVivada slider ("Balance");
        slider.setModeWithRange (DiVivada::Pan, DiVivada::getRangeForMode (DiVivada::Pan));
        EXPECT_EQ (slider.getTextValueSuffix(), "L") << "nothing shown in Pan yet";
        slider.setup (&chain, ModulatorSynth::Balance, "Balance");

        // The side is checked after Pan is entered again, as entering a mode names the suffix from
        // the value that mode last showed. With a balance of 40 the slider showed 40 in Pan, so
        // the way back from Linear gives "R"; with -40 or 0 it gives "L".
        slider.setModeWithRange (DiVivada::Linear, DiVivada::getRangeForMode (DiVivada::Linear));
        slider.setModeWithRange (DiVivada::Pan, DiVivada::getRangeForMode (DiVivada::Pan));
        EXPECT_EQ (slider.getTextValueSuffix(), side);
        // The balance itself has to survive the detour through Linear's range too.
        EXPECT_DOUBLE_EQ (slider.getValue(), balance);
    }
}

TEST (ModuleSlider, EachModeNamesItsSuffix)
{
    struct Case
    {
        int mode;
        float pan;
        const char* suffix;
    };

    // Pan is the mode whose suffix depends on the second argument here: 0.5 gives "R", while 0 and
    // -0.5 share "L", the same boundary as in the slider test above.
    for (const auto& c : { Case{ DiVivada::Frequency, 0.0f, " Hz" }, Case{ DiVivada::Decibel, 0.0f, " dB" },
                           Case{ DiVivada::Time, 0.0f, " ms" }, Case{ DiVivada::Pan, 0.5f, "R" },
                           Case{ DiVivada::Pan, 0.0f, "L" }, Case{ DiVivada::Pan, -0.5f, "L" },
                           Case{ DiVivada::NormalizedPercentage, 0.0f, "%" }, Case{ DiVivada::Linear, 0.0f, "" } })
    {
        SCOPED_TRACE (c.mode);
        EXPECT_EQ (DiVivada::getSuffixForMode (c.mode, c.pan), c.suffix);
    }
}

TEST (ModuleSlider, SetModeBringsTheModesDefaultRangeAndLeavesTheCurrentModeAlone)
{
    struct Case
    {
        int mode;
        juce::Range<double> range;
        double interval;
    };

    // Starting from Linear over 0..5 in steps of 1.
    const auto linear = Case{ DiVivada::Linear, { 0.0, 5.0 }, 1.0 };
    // Splits the mode's range into limits and interval, because the toolkit's slider reports the
    // two separately through getRange() and getInterval().
    const auto defaultOf = [] (int m)
    {
        const auto r = DiVivada::getRangeForMode (m);
        return Case{ m, { r.start, r.end }, r.interval };
    };

    for (const auto& c : { linear, defaultOf (DiVivada::Frequency), defaultOf (DiVivada::Decibel),
                           defaultOf (DiVivada::Pan), defaultOf (DiVivada::TempoSync) })
    {
        SCOPED_TRACE (c.mode);
        // The reference reaches the same mode by the explicit call, so the suffix that setMode()
        // leaves can be compared without spelling it out for each mode.
        DiVivada slider ("Slider"), reference ("Reference");
        slider.setModeWithRange (DiVivada::Linear, { 0.0, 5.0, 1.0 });
        // The Linear case is the one where slider is already in the requested mode. Its 0..5 range
        // in steps of 1 must stay, so the reference gets that range and not Linear's default.
        reference.setModeWithRange (c.mode, c.mode == DiVivada::Linear ? juce::NormalisableRange<double> (0.0, 5.0, 1.0)
                                                                       : DiVivada::getRangeForMode (c.mode));

        slider.setMode (c.mode);
        EXPECT_EQ (slider.getMode(), c.mode);
        EXPECT_EQ (slider.getRange(), c.range);
        EXPECT_DOUBLE_EQ (slider.getInterval(), c.interval);
        EXPECT_EQ (slider.getTextValueSuffix(), reference.getTextValueSuffix());
    }
}

TEST (ModuleSlider, ModeEightIsNoModeAndARangeSliderTakesNoAttributeValue)
{
    DiVivada fresh ("Fresh");
    // Taken before the call, so the comparison holds whatever range a new slider starts with.
    const auto range = fresh.getRange();
    fresh.setMode (8);
    EXPECT_EQ (fresh.getMode(), 8);
    EXPECT_EQ (fresh.getRange(), range) << "the current mode: nothing changes";

    RootChainHost mc;
    auto& chain = mc.root();
    // The attribute's 0.5 differs from the -1.0 put into the slider below, so the value shown at
    // the end tells whether the attribute was taken over.
    chain.setAttribute (ModulatorSynth::Balance, 0.5f, juce::dontSendNotification);

    struct Case
    {
        juce::Slider::SliderStyle style;
        double shown;
    };

    for (const auto& c :
         { Case{ juce::Slider::LinearHorizontal, 0.5 }, Case{ juce::Slider::TwoValueHorizontal, -1.0 } })
    {
        DiVivada slider ("Balance");
        slider.setSliderStyle (c.style);
        slider.setRange (-1.0, 1.0);
        // A starting value at the lower end of the range. The horizontal slider must leave it for
        // 0.5, the two-value slider must keep it through both setup() and updateValue().
        slider.getValueObject() = -1.0;
        slider.setup (&chain, ModulatorSynth::Balance, "Balance");
        slider.updateValue();
        // Read from the value object, because the toolkit's getValue() asserts on a slider with a
        // two-value style.
        EXPECT_DOUBLE_EQ ((double) slider.getValueObject().getValue(), c.shown) << (int) c.style;
        slider.setLookAndFeel (nullptr);
    }
}

TEST (ModuleSlider, SetupTakesTheMainLookTheDefaultColoursAndTheDefaultValueOnDoubleClick)
{
    RootChainHost mc;
    auto& chain = mc.root();
    auto owned = std::make_unique<juce::LookAndFeel_V4>();
    // The plain pointer is kept before ownership moves to the controller; it is needed below to
    // check that the slider uses this very object.
    auto* laf = owned.get();
    mc.controller()->setMainLookAndFeel (std::move (owned));

    DiVivada slider ("Balance");
    // These three colours are there before any setup, so they come with construction.
    EXPECT_EQ (slider.findColour (itemColour1Id), juce::Colour (0x66333333));
    EXPECT_EQ (slider.findColour (itemColour2Id), juce::Colour (0xfb111111));
    EXPECT_EQ (slider.findColour (bgColourId), juce::Colour (0x4cffffff));

    // Red is a marker: finding white after setup() shows that setup sets the colour again, even
    // over one chosen earlier.
    slider.setColour (textColourId, juce::Colours::red);
    slider.setModeWithRange (DiVivada::Pan, DiVivada::getRangeForMode (DiVivada::Pan));
    slider.setup (&chain, ModulatorSynth::Balance, "Balance");

    EXPECT_EQ (&slider.getLookAndFeel(), laf);
    EXPECT_EQ (slider.findColour (textColourId), juce::Colours::white);
    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), (double) chain.getDefaultValue (ModulatorSynth::Balance));

    // The slider lets go of the look first, since the next line takes it from the controller while
    // the slider still exists. The toolkit asserts when a look is deleted that a component still
    // uses.
    slider.setLookAndFeel (nullptr);
    mc.controller()->setMainLookAndFeel (nullptr);
}

TEST (ModuleSlider, TheButtonAndTheComboBoxTakeTheMainLookAndTheDefaultColoursAtSetup)
{
    RootChainHost mc;
    auto& chain = mc.root();
    auto owned = std::make_unique<juce::LookAndFeel_V4>();
    auto* laf = owned.get();
    mc.controller()->setMainLookAndFeel (std::move (owned));

    HiToggleButton button ("Button");
    HiComboBox box ("Box");
    // Both start from red, so white after setup cannot be a colour they had all along.
    button.setColour (textColourId, juce::Colours::red);
    box.setColour (textColourId, juce::Colours::red);
    button.setup (&chain, ModulatorSynth::Gain, "Button");
    box.setup (&chain, ModulatorSynth::Gain, "Box");

    // The casts give the two widget types one pointer type, without which the braced list has no
    // common element type.
    for (juce::Component* c : { (juce::Component*) &button, (juce::Component*) &box })
    {
        EXPECT_EQ (&c->getLookAndFeel(), laf) << c->getName();
        EXPECT_EQ (c->findColour (textColourId), juce::Colours::white) << c->getName();
        // Each widget drops the look inside the loop, before the controller gives it up below.
        c->setLookAndFeel (nullptr);
    }

    mc.controller()->setMainLookAndFeel (nullptr);
}

TEST (ModuleSlider, AShiftClickTypesAValueThatIsOneUndoStep)
{
    RootChainHost mc;
    auto& chain = mc.root();
    constexpr int gain = ModulatorSynth::Gain;
    auto& undo = *mc.host()->getControlUndoManager();
    chain.setAttribute (gain, 0.25f, juce::dontSendNotification);

    DiVivada slider ("Gain");
    slider.setBounds (0, 0, 80, 40);
    slider.setModeWithRange (DiVivada::Linear, { 0.0, 1.0, 0.01 });
    slider.setUseUndoManagerForEvents (true);
    slider.setup (&chain, gain, "Gain");
    // Cleared after setup, so that the history holds nothing but what the typed entries record.
    // The canUndo() check at the end depends on this.
    undo.clearUndoHistory();

    const auto shift = pressWith (
        slider, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier));

    struct Case
    {
        const char* typed;
        bool escape;
        float expected;
    };

    // Escape and a value beyond the range keep the old one; return takes a value in range.
    const Case cases[] = { { "0.7", true, 0.25f }, { "1.5", false, 0.25f }, { "0.7", false, 0.7f } };

    // The order counts, as each case starts from the value the one before it left. The two refused
    // entries come first and must leave 0.25; the accepted 0.7 comes last, so one undo leads
    // straight back to 0.25.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        slider.mouseDown (shift);
        slider.mouseUp (shift);
        auto* box = slider.getTextBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getParentComponent(), &slider);
        // The box opens with the current value in the mode's own text, not empty.
        EXPECT_EQ (box->getText(), slider.getTextFromValue (slider.getValue()));

        box->setText (c.typed);

        if (c.escape)
            slider.textEditorEscapeKeyPressed (*box);
        else
            slider.textEditorReturnKeyPressed (*box);

        // Either key closes the box, also when the value was refused, so the next case's click has
        // to open a new one.
        EXPECT_EQ (slider.getTextBox(), nullptr);
        EXPECT_FLOAT_EQ (chain.getAttribute (gain), c.expected);
        EXPECT_FLOAT_EQ ((float) slider.getValue(), c.expected);
    }

    // Three entries were typed but a single step exists: escape and the out-of-range 1.5 recorded
    // nothing. One undo therefore restores 0.25 and leaves the history empty.
    ASSERT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ (chain.getAttribute (gain), 0.25f);
    EXPECT_FALSE (undo.canUndo());
    // The attribute is back at once, but the slider follows through a notification that needs the
    // message loop. Comparing with == works because 0.25 is exact as a float and as a double.
    EXPECT_TRUE (pumpUntil ([&] { return slider.getValue() == (double) 0.25f; }));

    // Too narrow for a box: none opens.
    slider.setBounds (0, 0, 20, 40);
    slider.mouseDown (shift);
    slider.mouseUp (shift);
    EXPECT_EQ (slider.getTextBox(), nullptr);
}

TEST (ModuleSlider, ARightClickChangesNothing)
{
    RootChainHost mc;
    auto& chain = mc.root();
    constexpr int gain = ModulatorSynth::Gain;
    chain.setAttribute (gain, 0.25f, juce::dontSendNotification);

    DiVivada slider ("Gain");
    slider.setBounds (0, 0, 80, 80);
    slider.setModeWithRange (DiVivada::Linear, { 0.0, 1.0, 0.01 });
    slider.setUseUndoManagerForEvents (true);
    slider.setup (&chain, gain, "Gain");
    mc.host()->getControlUndoManager()->clearUndoHistory();

    // A left press and drag first, so that a drag the toolkit kept from it could end on release.
    const auto left = pressWith (slider, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    slider.mouseDown (left);
    slider.mouseUp (left);
    // The left press may have moved the value and recorded a step. Clearing the history here and
    // reading the attribute afterwards leaves the right click as the sole possible cause of a
    // difference.
    mc.host()->getControlUndoManager()->clearUndoHistory();
    const auto before = chain.getAttribute (gain);

    const auto right = pressWith (slider, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    slider.mouseDown (right);
    // The whole gesture is sent, because a drag or a release could change the value just as a
    // press could.
    slider.mouseDrag (right);
    slider.mouseUp (right);

    EXPECT_EQ (slider.getTextBox(), nullptr);
    EXPECT_FLOAT_EQ (chain.getAttribute (gain), before);
    EXPECT_FALSE (mc.host()->getControlUndoManager()->canUndo());
}

TEST (ModuleSlider, EverySliderBelowAComponentIsVisitedParentFirstUntilOneAnswersTrue)
{
    // No module host is created in this test, so the toolkit is initialised here. Declared first,
    // it is destroyed after the components.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component root, group, other;
    DiVivada outer ("Outer"), inner ("Inner"), last ("Last");
    juce::Slider plain ("Plain");

    // outer holds inner; group holds outer and a plain slider; last follows the group.
    outer.addChildComponent (inner);
    // addChildComponent() does not make a child visible, so the walk has to find sliders whether
    // or not they show.
    group.addChildComponent (outer);
    group.addChildComponent (plain);
    root.addChildComponent (group);
    root.addChildComponent (last);

    juce::StringArray visited;
    // Answering false means go on, so this callback sees the complete walk.
    auto record = [&] (DiVivada& s)
    {
        visited.add (s.juce::Component::getName());
        return false;
    };

    EXPECT_FALSE (callForEachSliderRecursive (&root, record));
    // Outer comes before the Inner it holds, and the whole group before Last. The plain toolkit
    // slider is passed over, as it is no DiVivada.
    EXPECT_EQ (visited.joinIntoString (" "), "Outer Inner Last");

    visited.clear();
    EXPECT_TRUE (callForEachSliderRecursive (&root,
                                             [&] (DiVivada& s)
                                             {
                                                 visited.add (s.juce::Component::getName());
                                                 // True at Inner, one level below Outer, must end the
                                                 // walk at every level above too: Last is not visited
                                                 // and the outermost call returns true.
                                                 return &s == &inner;
                                             }));
    EXPECT_EQ (visited.joinIntoString (" "), "Outer Inner");

    // With no slider to visit, or no component at all, no callback can answer true, so the result
    // is false.
    EXPECT_FALSE (callForEachSliderRecursive (&other, record));
    EXPECT_FALSE (callForEachSliderRecursive (nullptr, record));
}

TEST (ModuleSlider, AChangeIsTheModesRememberedValueBeforeTheAttributeAnswers)
{
    RootChainHost mc;
    auto& chain = mc.root();
    constexpr int gain = ModulatorSynth::Gain;
    chain.setAttribute (gain, 0.25f, juce::dontSendNotification);

    DiVivada slider ("Gain");
    slider.setModeWithRange (DiVivada::Linear, { 0.0, 1.0, 0.01 });
    slider.setup (&chain, gain, "Gain");
    // Setup reads the attribute immediately; this pins the old value that a wrong answer below
    // would show.
    ASSERT_DOUBLE_EQ (slider.getValue(), 0.25);

    // Switched away and back before the attribute's notification is delivered.
    slider.setValue (0.7, juce::sendNotificationSync);
    slider.setMode (DiVivada::Frequency);
    slider.setMode (DiVivada::Linear);

    // The message loop has not run since the edit, so 0.7 has to come from what the slider
    // remembered for Linear when it left that mode. An answer of 0.25 would mean the edit was lost
    // on the way.
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.7);
    slider.setLookAndFeel (nullptr);
}

} // namespace vezu::test
