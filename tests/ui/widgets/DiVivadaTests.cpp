// The module slider's text in each mode, both ways, and its typed value entry: a shift-click
// opens the box over the slider, return writes the value as one undo step, escape and values
// outside the range write nothing, and a right click does nothing at all.

#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "ui/widgets/DiVivada.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

juce::MouseEvent pressWith (juce::Component& c, juce::ModifierKeys mods, juce::Point<float> at = { 30, 10 })
{
    return test::mouseEventWith (c, mods, at, at, false);
}

} // namespace

TEST (ModuleSlider, ShowsAndReadsTheTextOfEachMode)
{
    struct Case
    {
        int mode;
        double value;
        const char* text;
    };

    // Shown: the value gives the text.
    const Case shown[] = { { DiVivada::Frequency, 29.96, "30.0 Hz" },     { DiVivada::Frequency, 440.0, "440 Hz" },
                           { DiVivada::Frequency, 1500.0, "1.5 kHz" },    { DiVivada::Decibel, -120.0, "-INF dB" },
                           { DiVivada::Decibel, -6.0, "-6.0 dB" },        { DiVivada::Pan, 0.0, "C" },
                           { DiVivada::NormalizedPercentage, 0.5, "50%" } };

    // Read back: the typed text gives the value.
    const Case read[] = { { DiVivada::Frequency, 1500.0, "1.5 kHz" },   { DiVivada::Frequency, 440.0, "440 Hz" },
                          { DiVivada::Decibel, -100.0, "-INF dB" },     { DiVivada::Decibel, -6.5, "-6.5 dB" },
                          { DiVivada::TempoSync, 5.0, "no such note" }, { DiVivada::NormalizedPercentage, 0.5, "50" } };

    DiVivada slider ("Slider");

    for (const auto& c : shown)
    {
        slider.setMode (c.mode, DiVivada::getRangeForMode (c.mode));
        EXPECT_EQ (slider.getTextFromValue (c.value), c.text) << c.mode << " " << c.value;
    }

    for (const auto& c : read)
    {
        slider.setMode (c.mode, DiVivada::getRangeForMode (c.mode));
        EXPECT_DOUBLE_EQ (slider.getValueFromText (c.text), c.value) << c.mode << " " << c.text;
    }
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
    slider.setMode (DiVivada::Linear, { 0.0, 1.0, 0.01 });
    slider.setUseUndoManagerForEvents (true);
    slider.setup (&chain, gain, "Gain");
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

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        slider.mouseDown (shift);
        slider.mouseUp (shift);
        auto* box = slider.getTextBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getParentComponent(), &slider);
        EXPECT_EQ (box->getText(), slider.getTextFromValue (slider.getValue()));

        box->setText (c.typed);

        if (c.escape)
            slider.textEditorEscapeKeyPressed (*box);
        else
            slider.textEditorReturnKeyPressed (*box);

        EXPECT_EQ (slider.getTextBox(), nullptr);
        EXPECT_FLOAT_EQ (chain.getAttribute (gain), c.expected);
        EXPECT_FLOAT_EQ ((float) slider.getValue(), c.expected);
    }

    ASSERT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ (chain.getAttribute (gain), 0.25f);
    EXPECT_FALSE (undo.canUndo());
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
    slider.setMode (DiVivada::Linear, { 0.0, 1.0, 0.01 });
    slider.setUseUndoManagerForEvents (true);
    slider.setup (&chain, gain, "Gain");
    mc.host()->getControlUndoManager()->clearUndoHistory();

    // A left press and drag first, so that a drag the toolkit kept from it could end on release.
    const auto left = pressWith (slider, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    slider.mouseDown (left);
    slider.mouseUp (left);
    mc.host()->getControlUndoManager()->clearUndoHistory();
    const auto before = chain.getAttribute (gain);

    const auto right = pressWith (slider, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    slider.mouseDown (right);
    slider.mouseDrag (right);
    slider.mouseUp (right);

    EXPECT_EQ (slider.getTextBox(), nullptr);
    EXPECT_FLOAT_EQ (chain.getAttribute (gain), before);
    EXPECT_FALSE (mc.host()->getControlUndoManager()->canUndo());
}

} // namespace vezu::test
