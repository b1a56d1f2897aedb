// The value popup of a dragged slider: opened by the drag in the interface's look, filled by the
// slider's popup function, placed by "showValuePopup" and gone after the drag.

#include "support/TestPaths.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"

#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ReferenceImages.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"
#include "ui/scriptcomponents/ValuePopup.h"
#include "support/ScriptedInterface.h"
#include "support/HeldLock.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace ScriptCreatedComponentWrappers;
using Popup = ScriptCreatedComponentWrapper::ValuePopup;

const juce::File valuePopupReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("scriptcomponents");

// Order of use: `compile` first, since `ui` is null until then, then `sliderWrapper`, then pairs
// of `pressAndDrag` and `release`. The interface is declared after the module it points to and is
// destroyed before it.
struct ValuePopups : ::testing::Test
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    std::unique_ptr<ScriptContentComponent> ui;

    // A second call replaces the interface, which invalidates every wrapper, slider and popup
    // pointer taken from the first.
    void compile (const juce::String& onInit)
    {
        compileScript (module, onInit);
        ui = std::make_unique<ScriptContentComponent> (&module);
        ui->setSize (300, 200);
    }

    void TearDown() override { ui = nullptr; }

    // Gives null when the component's wrapper is not a slider wrapper, so callers check the result
    // before using it.
    SliderWrapper* sliderWrapper (const char* name) { return dynamic_cast<SliderWrapper*> (ui->getWrapperFor (name)); }

    /** Presses, drags up by dy and leaves the button down. */
    void pressAndDrag (juce::Slider& s, float dy)
    {
        const auto start = s.getLocalBounds().getCentre().toFloat();
        s.mouseDown (test::mouseEventAt (s, start, start, false));
        s.mouseDrag (test::mouseEventAt (s, start.translated (0.0f, -dy), start, true));
    }

    // Pass the same `dy` as to `pressAndDrag`, so that the button comes up where the drag ended.
    // The popup does not have to be gone on return; the tests pump messages until it is.
    void release (juce::Slider& s, float dy)
    {
        const auto start = s.getLocalBounds().getCentre().toFloat();
        s.mouseUp (test::mouseEventAt (s, start.translated (0.0f, -dy), start, true));
    }
};

// The expected numbers in the tests come from here: margin 3 on both sides gives the 6 in width
// and height, font size 14 gives a height of 20, and the knob covers x 100 to 160 and y 80 to 140.
// A value of 0.25 reads "Gain 25%".
const char* lookAndKnob = "Content.setValuePopupData({ \"fontSize\": 14, \"margin\": 3, \"borderSize\": 2,\n"
                          "  \"borderRadius\": 4, \"bgColour\": 0xFFFFCC00, \"itemColour\": 0xFF202020,\n"
                          "  \"itemColour2\": 0xFF606060, \"textColour\": 0xFFFFFFFF });\n"
                          "const k = Content.addKnob(\"Knob\", 100, 80);\n"
                          "k.set(\"width\", 60); k.set(\"height\", 60);\n"
                          "k.set(\"showValuePopup\", \"Above\");\n"
                          "inline function popupText(value) { return \"Gain \" + Math.round(value * 100) + \"%\"; }\n"
                          "k.setValuePopupFunction(popupText);\n";
} // namespace

TEST_F (ValuePopups, ADragShowsTheFunctionsTextAboveTheKnobAndTheReleaseRemovesIt)
{
    compile (lookAndKnob);
    auto* w = sliderWrapper ("Knob");
    ASSERT_NE (w, nullptr);
    auto* s = w->getSlider();
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (w->getValuePopup(), nullptr);

    pressAndDrag (*s, 30.0f);
    auto* popup = w->getValuePopup();
    ASSERT_NE (popup, nullptr);
    // The popup is a child of the whole interface, not of the knob, so its bounds can be compared
    // directly with the positions given in the script.
    EXPECT_EQ (popup->getParentComponent(), ui.get());
    EXPECT_TRUE (popup->isAlwaysOnTop());
    // Kept because the width follows the text: once the text changes, the current width no longer
    // tells how the popup was centred when it opened.
    const auto opened = popup->getBounds();

    // The text follows the value while the drag goes on (the popup reads it every 30 ms).
    const auto expected = "Gain " + juce::String (juce::roundToInt (s->getValue() * 100.0)) + "%";
    // The popup refreshes itself on the message thread, so messages have to be pumped here; a
    // plain loop would wait for ever.
    ASSERT_TRUE (pumpUntil ([&] { return popup->getText() == expected; })) << popup->getText();
    EXPECT_GT (s->getValue(), 0.0);

    // Width: two margins, the text and 5; height: two margins and the font's height.
    auto* look = ui->getValuePopupProperties();
    ASSERT_NE (look, nullptr);
    // The text width is rounded up before the margins are added, so a text 50.3 wide gives 6 + 51
    // + 5 = 62.
    EXPECT_EQ (popup->getWidth(), 6 + (int) std::ceil (look->font.getStringWidthFloat (expected)) + 5);
    EXPECT_EQ (popup->getHeight(), 6 + (int) look->font.getHeight());

    // "Above": centred over the knob, 25 above its top, as it opened; a new text keeps the place.
    EXPECT_EQ (opened.getX(), 100 + 30 - opened.getWidth() / 2);
    // Only the position is compared, as the size may have changed with the text. With an opening
    // width of 61 the x stays at 130 - 30 = 100, even if the popup grows later.
    EXPECT_EQ (popup->getPosition(), opened.getPosition());
    EXPECT_EQ (popup->getY(), 80 - 25);

    // What the user sees: the popup drawn in the look the script set, over the knob.
    const auto shot = ui->createComponentSnapshot (popup->getBounds().expanded (4), true, 1.0f);
    expectMatchesReference (shot, valuePopupReferenceFolder, "value-popup", 0.02, 24, 1);

    release (*s, 30.0f);
    ASSERT_TRUE (pumpUntil ([&] { return w->getValuePopup() == nullptr; }));
    // The wrapper's null pointer alone would not show that the component has left the interface,
    // so the children are searched too.
    for (auto* child : ui->getChildren())
        EXPECT_EQ (dynamic_cast<Popup*> (child), nullptr);
}

// Both a rotary knob and a flat horizontal fader go through each place, because "Below" puts a
// different gap under each of them.
TEST_F (ValuePopups, ThePlaceFollowsShowValuePopupAndNoneOpensForNo)
{
    compile ("const k = Content.addKnob(\"Knob\", 100, 80);\nk.set(\"width\", 60); k.set(\"height\", 60);\n"
             "const h = Content.addKnob(\"Fader\", 100, 150);\nh.set(\"width\", 100); h.set(\"height\", 20);\n"
             "h.set(\"style\", \"Horizontal\");\n");
    auto* w = sliderWrapper ("Knob");
    auto* fader = sliderWrapper ("Fader");
    ASSERT_NE (w, nullptr);
    ASSERT_NE (fader, nullptr);

    // The default is "No": a drag opens nothing.
    pressAndDrag (*w->getSlider(), 10.0f);
    EXPECT_EQ (w->getValuePopup(), nullptr);
    release (*w->getSlider(), 10.0f);

    // These repeat the positions and sizes in the script above and must change along with it.
    const juce::Rectangle<int> knob (100, 80, 60, 60), bar (100, 150, 100, 20);

    // "Elsewhere" is no known place; it is expected to end up where "Below" does.
    for (const auto* where : { "Above", "Below", "Left", "Right", "Elsewhere" })
    {
        for (auto* wrapper : { w, fader })
        {
            auto* sc = wrapper->getScriptComponent();
            sc->setScriptObjectProperty ("showValuePopup", where);
            // The new property reaches the wrapper as a pending change. A drag started before the
            // count is back at zero could still open the popup at the previous place.
            ASSERT_TRUE (pumpUntil ([&] { return wrapper->getNumPendingChanges() == 0; }));

            pressAndDrag (*wrapper->getSlider(), 5.0f);
            auto* popup = wrapper->getValuePopup();
            ASSERT_NE (popup, nullptr) << where;

            // Without a popup function the text is the slider's own.
            auto* slider = wrapper->getSlider();
            EXPECT_TRUE (pumpUntil ([&] { return popup->getText() == slider->getTextFromValue (slider->getValue()); }))
                << popup->getText();

            const auto b = wrapper == w ? knob : bar;
            // The popup's size depends on its text and font, so the expected place is worked out
            // from the actual size.
            const auto pw = popup->getWidth(), ph = popup->getHeight();
            const juce::String place (where);
            juce::Point<int> expected;

            // For the fader, "Above" gives y 150 - 25 = 125, "Right" gives x 200 + 10 = 210, and
            // "Below" gives y 170 + 10 = 180. Under the knob there is no gap, so y is 140. Halves
            // are whole-number divisions and have to round as the popup's own placing does.
            if (place == "Above")
                expected = { b.getX() + b.getWidth() / 2 - pw / 2, b.getY() - 25 };
            else if (place == "Left")
                expected = { b.getX() - pw - 10, b.getY() + b.getHeight() / 2 - ph / 2 };
            else if (place == "Right")
                expected = { b.getRight() + 10, b.getY() + b.getHeight() / 2 - ph / 2 };
            else
                expected = { b.getX() + b.getWidth() / 2 - pw / 2, b.getBottom() + (wrapper == fader ? 10 : 0) };

            EXPECT_EQ (popup->getPosition(), expected) << where << (wrapper == w ? " knob" : " fader");
            release (*wrapper->getSlider(), 5.0f);
            // The old popup must be gone before the next round, or that round could pick it up and
            // check the wrong place.
            ASSERT_TRUE (pumpUntil ([&] { return wrapper->getValuePopup() == nullptr; }));
        }
    }
}

// The look is built with no module and no interface, from an empty script object alone.
TEST (ValuePopupLook, AnEmptyObjectGivesTheDefaultsAndGivenKeysReplaceOnlyThemselves)
{
    Popup::Properties look (nullptr, juce::var (new juce::DynamicObject()));

    const std::pair<Popup::Properties::Id, double> numbers[] = {
        { Popup::Properties::fontSize, 14.0 },
        { Popup::Properties::borderSize, 2.0 },
        { Popup::Properties::borderRadius, 2.0 },
        { Popup::Properties::margin, 3.0 },
    };

    for (const auto& [id, value] : numbers)
        EXPECT_EQ (look.get (id), value) << look.getDefaultablePropertyId (id).toString();

    EXPECT_EQ (look.getColour (Popup::Properties::bgColour), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (look.getColour (Popup::Properties::itemColour), juce::Colour (0xAA222222));
    EXPECT_EQ (look.getColour (Popup::Properties::itemColour2), juce::Colour (0xAA222222));
    EXPECT_EQ (look.getColour (Popup::Properties::textColour), juce::Colour (0xFFFFFFFF));
    // The font is a separate member, so it is checked against the font size of 14 as well.
    EXPECT_EQ (look.font.getHeight(), 14.0f);

    // Written back, nothing differs from the defaults.
    EXPECT_EQ (look.toDynamicObject().getDynamicObject()->getProperties().size(), 0);

    auto* data = new juce::DynamicObject();
    data->setProperty ("margin", 5.0);
    // The colour does not fit a signed 32-bit integer, and `juce::var` has no unsigned type, so it
    // is passed as a 64-bit one.
    data->setProperty ("textColour", (juce::int64) 0xFF00FF00);
    // The `var` takes shared ownership of the raw object, which is why nothing deletes `data`.
    look.fromDynamicObject (juce::var (data));
    EXPECT_EQ (look.get (Popup::Properties::margin), 5.0);
    EXPECT_EQ (look.getColour (Popup::Properties::textColour), juce::Colour (0xFF00FF00));
    // The border size is not among the given keys and must still be 2, not zero.
    EXPECT_EQ (look.get (Popup::Properties::borderSize), 2.0);
}

namespace
{
/** A style sheet that gives the popup a fixed size and paints it plain green. */
struct SheetLook : simple_css::StyleSheetLookAndFeel
{
    juce::Rectangle<float> getValuePopupSize (juce::Component&, const juce::String&) override { return size; }

    bool drawValuePopup (juce::Graphics& g, juce::Component&, const juce::String& t) override
    {
        ++draws;
        drawnText = t;
        g.fillAll (juce::Colours::green);
        return true;
    }

    // Empty until a test sets it, which stands for a sheet that has no size for the popup.
    juce::Rectangle<float> size;
    int draws = 0;
    juce::String drawnText;
};
} // namespace

TEST_F (ValuePopups, AStyleSheetLookSizesAndDrawsThePopupWithoutShadow)
{
    compile (lookAndKnob);
    auto* w = sliderWrapper ("Knob");
    ASSERT_NE (w, nullptr);
    auto* s = w->getSlider();
    SheetLook sheet;
    // The fractions tell cutting from rounding: 80.7 must become 80, where rounding would give 81.
    sheet.size = { 0.0f, 0.0f, 80.7f, 24.2f };
    s->setLookAndFeel (&sheet);

    pressAndDrag (*s, 30.0f);
    auto* popup = w->getValuePopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getWidth(), 80);
    EXPECT_EQ (popup->getHeight(), 24);
    EXPECT_FALSE (popup->hasShadow());
    // The sheet changes the look only; the text still comes from the script's popup function.
    EXPECT_TRUE (popup->getText().startsWith ("Gain "));

    // Taking the snapshot paints the popup at once, so the draw count and the text can be read
    // without pumping messages.
    const auto shot = popup->createComponentSnapshot (popup->getLocalBounds(), true, 1.0f);
    EXPECT_GT (sheet.draws, 0);
    EXPECT_EQ (sheet.drawnText, popup->getText());
    // The middle of the 80 by 24 popup.
    EXPECT_EQ (shot.getPixelAt (40, 12), juce::Colours::green);
    release (*s, 30.0f);
    ASSERT_TRUE (pumpUntil ([&] { return w->getValuePopup() == nullptr; }));

    // A sheet without a size for the popup leaves the size and shadow to the interface's look.
    sheet.size = {};
    pressAndDrag (*s, 30.0f);
    popup = w->getValuePopup();
    ASSERT_NE (popup, nullptr);
    auto* look = ui->getValuePopupProperties();
    ASSERT_NE (look, nullptr);
    // Margins of 6 and a font height of 14 give 20, which cannot be mistaken for the 24 of the
    // sheet.
    EXPECT_EQ (popup->getHeight(), 6 + (int) look->font.getHeight());
    EXPECT_TRUE (popup->hasShadow());
    release (*s, 30.0f);
    ASSERT_TRUE (pumpUntil ([&] { return w->getValuePopup() == nullptr; }));
    // The sheet is a local and dies before `TearDown` destroys the slider, so the slider has to
    // let go of it here.
    s->setLookAndFeel (nullptr);
}

// The popup is redrawn during a drag on the message thread: it never runs the engine while the
// scripting thread holds it, it shows the slider's own text instead.
TEST_F (ValuePopups, ABusyScriptLeavesThePopupTheSlidersOwnText)
{
    compile (lookAndKnob);
    auto* w = sliderWrapper ("Knob");
    ASSERT_NE (w, nullptr);
    auto* s = w->getSlider();
    ASSERT_NE (s, nullptr);
    // Set without a notification, as only the value matters: the text is asked for directly, with
    // no drag and no popup.
    s->setValue (0.25, juce::dontSendNotification);
    EXPECT_EQ (w->getTextForValuePopup(), "Gain 25%");

    // The lock has to be held by another thread: JUCE's critical section lets its own holder in
    // again, so a lock taken on this thread would not look busy.
    HeldElsewhere<juce::ScopedLock> busy (mc.getJavascriptThreadPool().getLock());
    // The call has to return while the lock is still held, so it may not wait for the script.
    EXPECT_EQ (w->getTextForValuePopup(), s->getTextFromValue (0.25));
    busy.release();
    // Once the lock is free the script's text is back, so the fallback is chosen anew on each call
    // and does not stick.
    EXPECT_EQ (w->getTextForValuePopup(), "Gain 25%");
}

} // namespace vezu::test
