// The modifier table of sliders: defaults, masks read from a script's modifier object, the
// first action that matches, and what each action does with the slider.

#include "ui/css/ComponentSelectors.h"
#include "ui/css/CSSRootComponent.h"
#include "ui/css/Parser.h"
#include "ui/css/StyleSheetLookAndFeel.h"
#include "ui/widgets/SliderModifiers.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
// Tests a slider's modifier handling in three layers: the lookup that turns key and click flags
// into an action, the effect of performing that action on a live slider, and the look of the text
// box a shift-click opens. Mouse events are built by hand and passed straight to the slider's
// methods, so the result doesn't depend on a real pointer. The last test puts the slider under a
// style-sheet root, because the box takes its size, font and colours from the rule that matches
// the slider.
struct TestSlider final : juce::Slider, SliderWithShiftTextBox
{
    TestSlider()
    {
        setSize (200, 50);
        setRange (0.0, 10.0);
        setDoubleClickReturnValue (true, 3.0);
    }

    juce::Slider& getSlider() override { return *this; }
    // The return value says whether the menu took the event. When it is true, the onContextMenu
    // callback is not called.
    bool showMacroContextMenu (const juce::MouseEvent&) override { return bound; }

    bool bound = false;
};

juce::var modifierObject (std::initializer_list<std::pair<const char*, juce::var>> entries)
{
    // The raw pointer is not leaked: the return converts it to a juce::var, which holds the object
    // by reference count.
    auto* o = new juce::DynamicObject();

    for (const auto& [key, value] : entries)
        o->setProperty (key, value);

    return o;
}

using Mods = juce::ModifierKeys;

juce::MouseEvent eventAt (juce::Component& c, Mods mods, juce::Point<float> down, juce::Point<float> now)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The current position comes before the press position in this constructor. Click count and
    // drag flag stay at 1 and false for all events, so tests pass the double click as an argument
    // of its own.
    return { source,
             now,
             mods,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &c,
             &c,
             juce::Time::getCurrentTime(),
             down,
             juce::Time::getCurrentTime(),
             1,
             false };
}
/** A style-sheet root holding one slider, drawn by the root's sheets when styled. */
struct ShiftBoxCssRoot : juce::Component, simple_css::CSSRootComponent
{
    explicit ShiftBoxCssRoot (const juce::String& code)
    {
        // Stops the animator's own ticking, so style transitions can't change the look while a
        // test compares it.
        animator.stopTimer();
        setSize (300, 100);
        simple_css::Parser p (code);
        // EXPECT rather than ASSERT, since gtest's fatal assertions return from the function and
        // can't be used in a constructor.
        EXPECT_TRUE (p.parse().wasOk()) << code;
        css = p.getCSSValues();
        css.setAnimator (&animator);

        addAndMakeVisible (slider);
        slider.setBounds (0, 0, 200, 50);
        slider.setValue (7.0, juce::dontSendNotification);
        // The class ties the slider to the sheet: a rule for .knob matches it, one for .other does
        // not.
        simple_css::setClassesOfComponent (&slider, juce::StringArray{ ".knob" }, false);
        slider.setLookAndFeel (&laf);
    }

    ~ShiftBoxCssRoot() override { slider.setLookAndFeel (nullptr); }

    // Declared before the slider, so it is built first and destroyed last. The destructor body
    // still detaches it before either member goes.
    simple_css::StyleSheetLookAndFeel laf{ *this };
    TestSlider slider;
};
} // namespace

TEST (SliderModifiers, TheTablePicksTheFirstMatchingAction)
{
    using S = SliderWithShiftTextBox;
    const auto shift = (juce::int64) Mods::shiftModifier, alt = (juce::int64) Mods::altModifier,
               ctrl = (juce::int64) Mods::ctrlModifier, right = (juce::int64) Mods::rightButtonModifier;

    struct Case
    {
        // An empty var loads the table without a script object, so those rows test the defaults.
        juce::var modifiers;
        bool doubleClick;
        juce::int64 mods;
        S::Action expected;
    };

    // The last rows hold alt, shift and right button together and peel actions away. TextInput
    // wins first; a mask of 0 switches it off and FineTune wins; with FineTune and ContextMenu
    // also 0 it is ResetToDefault; with that at 0 too, ScaleModulation is reached.
    const Case cases[] = {
        { {}, false, shift, S::TextInput },
        { {}, false, shift | alt, S::TextInput }, // text input is looked at first
        { {}, false, ctrl, S::FineTune },
        { {}, true, 0, S::ResetToDefault },
        { {}, true, alt, S::FineTune }, // a double click with a key held does not reset
        { {}, false, right, S::ContextMenu },
        { {}, false, 0, S::None },
        { modifierObject ({ { "TextInput", 0 } }), false, shift, S::None },
        { modifierObject ({ { "ResetToDefault", juce::Array<juce::var>{ 512, 1024 } } }), true, 0, S::ResetToDefault },
        { modifierObject ({ { "ResetToDefault", juce::Array<juce::var>{ 512, 1024 } }, { "FineTune", 0 } }), true, alt,
          S::None },
        { modifierObject ({ { "ScaleModulation", juce::Array<juce::var>{ 4, 1, 32 } } }), false, alt | shift | right,
          S::TextInput },
        { modifierObject ({ { "TextInput", 0 }, { "ScaleModulation", juce::Array<juce::var>{ 4, 1, 32 } } }), false,
          alt | shift | right, S::FineTune },
        // A key the object leaves out gets its first default only (reset then takes alt too).
        { modifierObject ({ { "TextInput", 0 },
                            { "FineTune", 0 },
                            { "ContextMenu", 0 },
                            { "ScaleModulation", juce::Array<juce::var>{ 4, 1, 32 } } }),
          false, alt | shift | right, S::ResetToDefault },
        { modifierObject ({ { "TextInput", 0 },
                            { "FineTune", 0 },
                            { "ContextMenu", 0 },
                            { "ResetToDefault", 0 },
                            { "ScaleModulation", juce::Array<juce::var>{ 4, 1, 32 } } }),
          false, alt | shift | right, S::ScaleModulation },
    };

    for (const auto& c : cases)
    {
        // A fresh table for each row, so no mask from an earlier row can affect the next one.
        S::ModifierTable table;
        table.loadModifiers (c.modifiers);
        EXPECT_EQ (table.getAction (S::getFlags (Mods ((int) c.mods), c.doubleClick)), c.expected)
            << juce::JSON::toString (c.modifiers, true) << " " << c.mods << " " << c.doubleClick;
    }
}

// The steps share one slider and depend on their order: the reset leaves the value at 3.0, and the
// rejected text input is later checked against that same 3.0.
TEST (SliderModifiers, ActionsResetOpenTheTextBoxAndAskTheCallbacks)
{
    TestSlider slider;
    slider.setValue (7.0);

    // Dragging (perform clear) never resets; a click does.
    const auto plain = eventAt (slider, Mods(), { 10, 10 }, { 10, 10 });
    EXPECT_FALSE (slider.performModifierAction (plain, true, false));
    EXPECT_DOUBLE_EQ (slider.getValue(), 7.0);
    // The value falls from 7.0 to 3.0, the double-click return value set in the constructor of
    // TestSlider.
    EXPECT_TRUE (slider.performModifierAction (plain, true, true));
    EXPECT_DOUBLE_EQ (slider.getValue(), 3.0);

    // A right click goes to the module's menu when the slider is bound, else to the callback.
    int menus = 0;
    slider.onContextMenu = [&menus] (const juce::MouseEvent&) { ++menus; };
    const auto right = eventAt (slider, Mods (Mods::rightButtonModifier), { 0, 0 }, { 0, 0 });
    // While bound, the event counts as handled but the callback count stays 0. Unbound, the same
    // event reaches the callback and the count becomes 1.
    slider.bound = true;
    EXPECT_TRUE (slider.performModifierAction (right, false, true));
    EXPECT_EQ (menus, 0);
    slider.bound = false;
    EXPECT_TRUE (slider.performModifierAction (right, false, true));
    EXPECT_EQ (menus, 1);

    // Shift-click opens the box; a value outside the range is dropped on commit.
    EXPECT_TRUE (slider.performModifierAction (eventAt (slider, Mods (Mods::shiftModifier), {}, {}), false, true));
    ASSERT_NE (slider.getTextBox(), nullptr);
    // 42 lies outside the range of 0 to 10, so the commit closes the box and leaves the value
    // alone.
    slider.getTextBox()->setText ("42");
    // The commit removes the box, so a pointer to it must be fetched again afterwards and not kept
    // across this call.
    slider.textEditorReturnKeyPressed (*slider.getTextBox());
    EXPECT_EQ (slider.getTextBox(), nullptr);
    EXPECT_DOUBLE_EQ (slider.getValue(), 3.0);

    // With the flag off the click is reported as not handled.
    slider.enableShiftTextInput = false;
    EXPECT_FALSE (slider.onShiftClick (plain));

    // The scale drag: 30 px right and 10 px down on a 200 px slider.
    slider.setModifiers (modifierObject (
        { { "ScaleModulation", (int) Mods::altModifier }, { "FineTune", 0 }, { "ResetToDefault", 0 } }));
    float amount = 0.0f;
    // The callback's false comes back as the result of performModifierAction below.
    slider.onScaleModulation = [&amount] (bool, float a)
    {
        amount = a;
        return false;
    };
    // Alt alone would match FineTune or the reset before ScaleModulation, which is why both were
    // set to 0 above.
    const auto drag = eventAt (slider, Mods (Mods::altModifier), { 50, 20 }, { 80, 30 });
    EXPECT_FALSE (slider.performModifierAction (drag, false, false));
    // The amount is (30 - 10) / 200 = 0.1: movement to the right adds, movement down subtracts,
    // and the slider's width is the scale.
    EXPECT_FLOAT_EQ (amount, 0.1f);
}

TEST (SliderModifiers, ASliderDrawnFromAStyleSheetGetsATextBoxOfItsSizeStyledByTheSheet)
{
    const juce::String inputRule =
        "input { background-color: #0000ff; color: #ffff00; font-size: 22px; padding: 5px; }";

    struct Case
    {
        const char* name;
        juce::String code;
        juce::Rectangle<int> bounds;
        juce::Colour text, background; // background: the pixel drawn at the box's centre line
        float fontHeight;
        int topBorder;
    };

    // The unstyled box is 20 high and centred in the slider's 50, so its top is (50 - 20) / 2 =
    // 15. The styled box fills the slider, and the rule's padding of 5 shows up as its top border.
    const Case cases[] = {
        // No rule for the slider: the fixed box across the middle.
        { "unstyled",
          ".other { background-color: #ff0000; }",
          { 0, 15, 200, 20 },
          juce::Colours::white.withAlpha ((juce::uint8) 0xcc),
          juce::Colours::black.withAlpha ((juce::uint8) 0x99),
          14.0f,
          1 },
        { "styled",
          ".knob { background-color: #ff0000; } " + inputRule,
          { 0, 0, 200, 50 },
          juce::Colour (0xffffff00),
          juce::Colour (0xff0000ff),
          22.0f,
          5 },
    };

    for (const auto& c : cases)
    {
        ShiftBoxCssRoot root (c.code);
        auto& slider = root.slider;
        ASSERT_TRUE (slider.onShiftClick (eventAt (slider, Mods (Mods::shiftModifier), {}, {}))) << c.name;

        auto* box = slider.getTextBox();
        ASSERT_NE (box, nullptr) << c.name;
        EXPECT_EQ (box->getBounds(), c.bounds) << c.name;
        EXPECT_EQ (box->findColour (juce::TextEditor::textColourId), c.text) << c.name;
        EXPECT_NEAR (box->getFont().getHeight(), c.fontHeight, 0.5f) << c.name;
        EXPECT_EQ (box->getBorder().getTop(), c.topBorder) << c.name;
        EXPECT_EQ (box->getText(), slider.getTextFromValue (7.0)) << c.name;

        // Starts fully transparent, so the half-transparent background of the unstyled box is read
        // back as its own colour and not as a blend.
        juce::Image img (juce::Image::ARGB, box->getWidth(), box->getHeight(), true);
        {
            // The inner scope ends the Graphics before the pixel is read, so all drawing has
            // reached the image.
            juce::Graphics g (img);
            // Calls the background method alone, so neither the text nor the outline can cover the
            // sampled pixel.
            box->getLookAndFeel().fillTextEditorBackground (g, box->getWidth(), box->getHeight(), *box);
        }
        EXPECT_EQ (img.getPixelAt (box->getWidth() - 3, box->getHeight() / 2), c.background) << c.name;
    }
}

} // namespace vezu::test
