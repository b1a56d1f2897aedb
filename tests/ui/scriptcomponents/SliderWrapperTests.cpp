// The slider wrapper's widget under the mouse: the fine-tune keys a script gives its slider are
// the keys that make a drag slow. Its style, text box, style-sheet class and mode come from the
// script slider's own codes.

#include "support/MessageLoop.h"
#include "support/MouseEvents.h"

#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/widgets/DiVivada.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{

// The same 40-pixel drag runs three times, with no key, with shift and with ctrl, and the
// distances the value travels are compared. Shift must give a much shorter distance than the plain
// drag, ctrl the same one.
TEST (SliderWrapperDrag, HoldingTheScriptsFineTuneKeysDragsSlowlyAndTheToolkitsOwnKeysNoLonger)
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    // The fine step of 0.001 matters: with a coarse step a slow drag could snap back to its start
    // value and look like no movement at all. FineTune gets two flags joined by "or", and the
    // drags below use the shift one.
    compileScript (module, "const k = Content.addKnob(\"Knob\", 0, 0);\n"
                           "k.set(\"width\", 100); k.set(\"height\", 100); k.set(\"stepSize\", 0.001);\n"
                           "const m = k.createModifiers();\n"
                           "k.setModifiers(m.FineTune, m.shiftDown | m.doubleClick);\n"
                           "k.setModifiers(m.TextInput, m.disabled);");

    auto ui = std::make_unique<ScriptContentComponent> (&module);
    ui->setSize (200, 200);
    // A component counts as showing only when it is visible and sits in a window, so the interface
    // needs a desktop window of its own before it can pass the wait below.
    ui->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    ui->setVisible (true);

    auto* w = dynamic_cast<ScriptCreatedComponentWrappers::SliderWrapper*> (ui->getWrapperFor ("Knob"));
    ASSERT_NE (w, nullptr);
    auto& slider = *w->getSlider();
    ASSERT_TRUE (pumpUntil ([&] { return slider.isShowing(); }));

    // Up by 40 pixels in four moves, as a hand drags, from the same value each time.
    const auto dragUp = [&] (juce::ModifierKeys::Flags keys)
    {
        // Starting at 0.2 leaves room above: a plain drag ends near 0.36, so the end of the range
        // never cuts a distance short.
        slider.setValue (0.2, juce::sendNotificationSync);
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | keys);
        const juce::Point<float> start (50.0f, 50.0f);
        slider.mouseDown (mouseEventWith (slider, mods, start, start, false));

        // Every position is measured from the press point, not from the previous move: 10, 20, 30,
        // then 40 pixels up. The y axis points down, hence the minus sign.
        for (int i = 1; i <= 4; ++i)
            slider.mouseDrag (mouseEventWith (slider, mods, start.translated (0.0f, -10.0f * (float) i), start, true));

        slider.mouseUp (mouseEventWith (slider, mods, start.translated (0.0f, -40.0f), start, true));
        return slider.getValue() - 0.2;
    };

    const auto plain = dragUp (juce::ModifierKeys::noModifiers);
    // JUCE's slider covers its whole range in 250 pixels by default, so 40 pixels on a range of 0
    // to 1 give 0.16. The tolerance is two steps of the slider.
    EXPECT_NEAR (plain, 40.0 / 250.0, 0.002) << "a plain drag follows the mouse";

    struct Case
    {
        const char* what;
        juce::ModifierKeys::Flags keys;
        bool fine;
    };

    for (const auto& c : { Case{ "shift, the script's fine-tune key", juce::ModifierKeys::shiftModifier, true },
                           Case{ "ctrl, a swap key of the toolkit's own", juce::ModifierKeys::ctrlModifier, false } })
    {
        const auto moved = dragUp (c.keys);

        if (c.fine)
        {
            EXPECT_GT (moved, 0.0) << c.what;
            // With a plain distance of about 0.16 the slow drag must stay below about 0.04. The
            // check above it rules out a drag that was simply ignored.
            EXPECT_LT (moved, plain / 4.0) << c.what;
        }
        else
        {
            // Ctrl is among the keys that switch a JUCE slider to velocity dragging by default; an
            // equal distance shows that this switch no longer happens.
            EXPECT_NEAR (moved, plain, 0.002) << c.what;
        }
    }

    // The interface goes while its module is still alive; `w` and `slider` dangle from here on.
    ui = nullptr;
}

TEST (SliderWrapperStyle, TheWidgetFollowsTheSlidersStyleAndModeCodes)
{
    struct Case
    {
        const char* script;
        juce::Slider::SliderStyle style;
        juce::Slider::TextEntryBoxPosition textBox;
        bool linearClass;
        int mode;
    };

    // Each row starts from a fresh knob, so it lists the full expected state, including what its
    // script leaves alone: a rotary style, the text box above and mode 4.
    const Case cases[] = {
        { "k.setStyle(\"Horizontal\");", juce::Slider::LinearBar, juce::Slider::TextBoxAbove, true, 4 },
        { "k.setStyle(\"Vertical\"); k.set(\"showTextBox\", false);", juce::Slider::LinearBarVertical,
          juce::Slider::NoTextBox, true, 4 },
        // A style text it does not know keeps the code it had.
        { "k.setStyle(\"Horizontal\"); k.setStyle(\"Round\");", juce::Slider::LinearBar, juce::Slider::TextBoxAbove,
          true, 4 },
        { "k.setStyle(\"Range\");", juce::Slider::TwoValueHorizontal, juce::Slider::TextBoxAbove, false, 4 },
        { "k.setStyle(\"Range\"); k.set(\"showTextBox\", false);", juce::Slider::TwoValueHorizontal,
          juce::Slider::NoTextBox, false, 4 },
        { "k.set(\"dragDirection\", \"Vertical\");", juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxAbove,
          false, 4 },
        // A mode text it does not know leaves the mode at "Linear", whatever the text says.
        { "k.setMode(\"Frequency\"); k.setMode(\"Unknown\");", juce::Slider::RotaryHorizontalVerticalDrag,
          juce::Slider::TextBoxAbove, false, 4 },
        { "k.setMode(\"Decibel\");", juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxAbove, false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.script);
        HeadlessModuleHost mc;
        JavascriptMidiProcessor module{ mc.controller(), "Interface" };
        // The script runs before the interface is built, so the widget is checked as it is
        // created, with no later property change to wait for.
        compileScript (module, juce::String ("const k = Content.addKnob(\"Knob\", 0, 0);\n") + c.script);

        auto ui = std::make_unique<ScriptContentComponent> (&module);
        ui->setSize (200, 200);

        auto* w = dynamic_cast<ScriptCreatedComponentWrappers::SliderWrapper*> (ui->getWrapperFor ("Knob"));
        ASSERT_NE (w, nullptr);
        auto* slider = dynamic_cast<DiVivada*> (w->getSlider());
        ASSERT_NE (slider, nullptr);

        EXPECT_EQ (slider->getSliderStyle(), c.style);
        EXPECT_EQ (slider->getTextBoxPosition(), c.textBox);
        EXPECT_EQ (slider->getMode(), c.mode);

        // Counting instead of searching also catches a class that was added twice.
        int linearClasses = 0;

        for (const auto& cls : simple_css::getClassSelectorsOfComponent (slider))
            linearClasses += cls.name == "linear-slider" ? 1 : 0;

        EXPECT_EQ (linearClasses, c.linearClass ? 1 : 0);
        ui = nullptr;
    }
}

} // namespace vezu::test
