// Sliders, buttons, labels, combo boxes and images of an interface script: the ranges a mode
// gives, styles and the second value pair, normalised values, popup data, label texts, item
// lists and pictures with blend modes.

#include "scripting/content/ScriptControls.h"
#include "scripting/content/ScriptImage.h"
#include "scripting/content/ScriptSlider.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <limits>

namespace vezu::test
{
namespace
{
using ScriptControlsContent = ScriptingApi::Content;

struct ScriptControls : ::testing::Test
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };

    void compile (const juce::String& onInit) { compileScript (module, onInit); }

    juce::var eval (const juce::String& expression) { return module.getScriptEngine()->evaluate (expression); }

    void run (const juce::String& statements)
    {
        const auto r = module.getScriptEngine()->execute (statements);
        lastError = r.failed() ? r.getErrorMessage() : juce::String();
    }

    template <typename T> T* get (const juce::String& name)
    {
        return dynamic_cast<T*> (module.getContent()->getComponent (name));
    }

    juce::String lastError;
};

juce::String describeRange (const juce::var& k)
{
    auto* c = dynamic_cast<ScriptControlsContent::ScriptComponent*> (k.getObject());
    juce::StringArray parts;

    parts.add (c->getPropertyValue ("mode").toString());

    for (const auto* id : { "min", "max", "stepSize" })
        parts.add (juce::String ((double) c->getPropertyValue (id)));

    parts.add (c->getPropertyValue ("suffix").toString());
    parts.add (juce::String (std::round ((double) c->getPropertyValue ("middlePosition") * 100.0) / 100.0));
    return parts.joinIntoString ("|");
}
} // namespace

TEST_F (ScriptControls, SliderModesRewriteOnlyTheRangesTheScriptLeftAtTheirDefaults)
{
    int n = 0;

    struct Case
    {
        const char* calls;
        const char* expected;
    };

    for (const auto& c :
         { Case{ "", "Linear|0|1|0.01||-1" }, Case{ "k.setMode(\"Frequency\");", "Frequency|20|20000|1| Hz|1500" },
           Case{ "k.setMode(\"Decibel\");", "Decibel|-100|0|0.1| dB|-18" },
           Case{ "k.setMode(\"Time\");", "Time|0|20000|1| ms|1000" },
           Case{ "k.setMode(\"NormalizedPercentage\");", "NormalizedPercentage|0|1|0.01|%|0.5" },
           // The script's own range stays.
           Case{ "k.set(\"min\", -60); k.setMode(\"Decibel\");", "Decibel|-60|1|0.01||-1" },
           // The skewed middle of a frequency knob is not a default linear range.
           Case{ "k.setMode(\"Frequency\"); k.setMode(\"Linear\");", "Linear|20|20000|1| Hz|1500" },
           Case{ "k.setMode(\"Unknown\");", "Linear|0|1|0.01||-1" },
           Case{ "k.setValue(0); k.setMode(\"Pan\"); k.setValue(50);", "Pan|-100|100|1|L|0" },
           Case{ "k.setRange(-12, 12, 0.5);", "Linear|-12|12|0.5||-1" } })
    {
        // A fresh name each time: a recompiled knob keeps the properties of its old tree.
        compile ("var k = Content.addKnob(\"K" + juce::String (++n) + "\", 0, 0);");
        run (c.calls);
        EXPECT_EQ (describeRange (eval ("k")), juce::String (c.expected)) << c.calls;
    }

    compile ("var k = Content.addKnob(\"K\", 0, 0); k.setMode(\"Pan\"); Content.addKnob(\"Plain\", 0, 0);");
    EXPECT_EQ (get<ScriptControlsContent::ScriptSlider> ("K")->getModeIndex(), 6);
    run ("k.setMode(\"Unknown\");");
    EXPECT_EQ (get<ScriptControlsContent::ScriptSlider> ("K")->getModeIndex(), 4);
    EXPECT_EQ (eval ("k.get(\"mode\")").toString(), "Pan");
    EXPECT_TRUE (get<ScriptControlsContent::ScriptSlider> ("K")->getValueToTextConverter().active);
    EXPECT_FALSE (get<ScriptControlsContent::ScriptSlider> ("Plain")->getValueToTextConverter().active);
}

TEST_F (ScriptControls, SliderPropertiesAreLimitedAndTheRangeStyleHasASecondValuePair)
{
    compile ("var k = Content.addKnob(\"K\", 5, 6);");
    auto* k = get<ScriptControlsContent::ScriptSlider> ("K");
    ASSERT_NE (k, nullptr);
    EXPECT_EQ ((int) eval ("k.get(\"width\")"), 128);
    EXPECT_EQ ((int) eval ("k.get(\"height\")"), 48);
    EXPECT_EQ (eval ("k.get(\"filmstripImage\")").toString(), "Use default skin");

    struct Case
    {
        const char* call;
        const char* property;
        double expected;
    };

    for (const auto& c :
         { Case{ "k.setMidPoint(0)", "middlePosition", 0.5 }, Case{ "k.setMidPoint(0.2)", "middlePosition", 0.2 },
           Case{ "k.setMidPoint(1)", "middlePosition", 0.5 }, Case{ "k.setMidPoint(-1)", "middlePosition", -1.0 },
           Case{ "k.set(\"defaultValue\", 5)", "defaultValue", 1.0 },
           Case{ "k.set(\"defaultValue\", -5)", "defaultValue", 0.0 },
           Case{ "k.set(\"defaultValue\", 1e-40)", "defaultValue", 0.0 } })
    {
        run (c.call);
        EXPECT_DOUBLE_EQ ((double) k->getPropertyValue (c.property), c.expected) << c.call;
    }

    // Outside "Range" the pair is fixed at 0..1 and the calls change nothing, quietly.
    EXPECT_FALSE ((bool) eval ("k.contains(0.5)"));
    run ("k.setMinValue(0.3)");
    EXPECT_DOUBLE_EQ ((double) eval ("k.getMinValue()"), 0.0);
    EXPECT_DOUBLE_EQ ((double) eval ("k.getMaxValue()"), 1.0);
    EXPECT_TRUE (mc.drainConsole().isEmpty());
    EXPECT_FALSE (k->getPropertyValueTree().hasProperty ("rangeMin"));
    EXPECT_FALSE (k->exportState().hasProperty ("rangeMin"));

    run ("k.setStyle(\"Round\")");
    EXPECT_EQ (k->getStyleCode(), ScriptControlsContent::ScriptSlider::Knob);
    EXPECT_EQ (k->getPropertyValue ("style").toString(), "Round");

    run ("k.set(\"max\", 10); k.setStyle(\"Range\"); k.setMinValue(2); k.setMaxValue(5);");
    EXPECT_EQ (k->getStyleCode(), ScriptControlsContent::ScriptSlider::Range);

    for (const auto& [x, inside] : { std::pair{ 2.0, true }, { 5.0, true }, { 5.0001, false }, { 1.9, false } })
        EXPECT_EQ ((bool) eval ("k.contains(" + juce::String (x) + ")"), inside) << x;

    const auto state = k->exportState();
    EXPECT_DOUBLE_EQ ((double) state["rangeMin"], 2.0);
    EXPECT_DOUBLE_EQ ((double) state["rangeMax"], 5.0);

    juce::ValueTree plain ("Control");
    plain.setProperty ("value", 0.25, nullptr);
    k->restoreState (plain);
    EXPECT_DOUBLE_EQ (k->getRangeMinValue(), 0.0);
    EXPECT_DOUBLE_EQ (k->getRangeMaxValue(), 1.0);
    k->restoreState (state);
    EXPECT_DOUBLE_EQ (k->getRangeMaxValue(), 5.0);

    // A stored pair lies in the slider's range; a non-number takes that end of it.
    auto hostile = state.createCopy();
    hostile.setProperty ("rangeMin", std::numeric_limits<double>::quiet_NaN(), nullptr);
    hostile.setProperty ("rangeMax", 1.0e9, nullptr);
    k->restoreState (hostile);
    EXPECT_DOUBLE_EQ (k->getRangeMinValue(), 0.0);
    EXPECT_DOUBLE_EQ (k->getRangeMaxValue(), 10.0);

    // Modifiers: the constants, and the entries the wrapper reads.
    run ("var m = k.createModifiers();");
    EXPECT_EQ ((int) eval ("m.cmdDown | m.shiftDown"), 3);
    EXPECT_EQ ((int) eval ("m.ctrlDown | m.shiftDown"), 3);
    EXPECT_EQ (eval ("m.TextInput").toString(), "TextInput");

    // They are constants: a script's write leaves them, and the debugger names the object.
    run ("m.TextInput = \"X\"; m.shiftDown = 9;");
    EXPECT_EQ (eval ("m.TextInput").toString(), "TextInput");
    EXPECT_EQ ((int) eval ("m.shiftDown"), 1);
    auto* modifiers = dynamic_cast<DebugableObjectBase*> (eval ("m").getObject());
    ASSERT_NE (modifiers, nullptr);
    EXPECT_EQ (modifiers->getObjectTypeName().toString(), "Modifiers");

    run ("k.setModifiers(m.ResetToDefault, [m.doubleClick, m.noKeyModifier]);");
    EXPECT_EQ (juce::JSON::toString (k->getModifiers()["ResetToDefault"], true), "[512, 1024]");
}

TEST_F (ScriptControls, ASliderValueThatIsNoFiniteNumberBecomesTheDefault)
{
    compile ("var k = Content.addKnob(\"K\", 0, 0); k.set(\"max\", 10); k.set(\"defaultValue\", 2.5);"
             "var l = Content.addLabel(\"L\", 0, 0);");

    // A text that reads whole as a number is that number (limited to the range); any other
    // text is none, as a number that is not finite.
    for (const auto& [value, expected] : { std::pair{ "\"abc\"", 2.5 },
                                           { "\"7.5\"", 7.5 },
                                           { "\" 1e0 \"", 1.0 },
                                           { "\"40\"", 10.0 },
                                           { "\"1x\"", 2.5 },
                                           { "\"\"", 2.5 },
                                           { "\"inf\"", 2.5 },
                                           { "Math.sqrt(-1)", 2.5 },
                                           { "true", 1.0 } })
    {
        run ("k.setValue(0.5); k.setValue(" + juce::String (value) + ");");
        const auto v = eval ("k.getValue()");
        EXPECT_TRUE (v.isDouble() || v.isInt() || v.isBool()) << value;
        EXPECT_DOUBLE_EQ ((double) v, expected) << value;
    }

    // Data a script keeps in a knob stays; a control without a range keeps any text.
    run ("k.setValue([1, 2]); l.setValue(\"abc\");");
    EXPECT_EQ (juce::JSON::toString (eval ("k.getValue()"), true), "[1, 2]");
    EXPECT_EQ (eval ("l.getValue()").toString(), "abc");
}

TEST_F (ScriptControls, NormalisedValuesUseTheMiddleOfTheRangeWhenNoneIsSet)
{
    compile ("var k = Content.addKnob(\"K\", 0, 0); k.setRange(0, 10, 0.01);");

    // Without a middle position both directions read the plain proportion.
    run ("k.setValue(2.5)");
    EXPECT_NEAR ((double) eval ("k.getValueNormalized()"), 0.25, 1e-9);
    run ("k.setValueNormalized(0.5)");
    EXPECT_NEAR ((double) eval ("k.getValue()"), 5.0, 1e-9);

    // A value between two steps reads its own proportion, not that of the nearest step.
    run ("k.setRange(0, 10, 1); k.setValue(2.5)");
    EXPECT_NEAR ((double) eval ("k.getValueNormalized()"), 0.25, 1e-9);

    // A skewed middle: 0.5 gives the middle position and reads back as 0.5.
    compile ("var k = Content.addKnob(\"F\", 0, 0); k.setMode(\"Frequency\");");
    run ("k.setValueNormalized(0.5)");
    EXPECT_NEAR ((double) eval ("k.getValue()"), 1500.0, 1.0);
    EXPECT_NEAR ((double) eval ("k.getValueNormalized()"), 0.5, 1e-3);

    // No range at all: nothing to normalise against, and the one value there is.
    run ("k.setRange(3, 3, 0.1); k.setValue(7); k.setValueNormalized(0.2)");
    EXPECT_DOUBLE_EQ ((double) eval ("k.getValue()"), 3.0);
    EXPECT_DOUBLE_EQ ((double) eval ("k.getValueNormalized()"), 0.0);
}

TEST_F (ScriptControls, ButtonsKeepTheirPopupDataAndRefuseMalformedPositions)
{
    compile ("var b = Content.addButton(\"B\", 0, 0);");
    auto* b = get<ScriptControlsContent::ScriptButton> ("B");
    ASSERT_NE (b, nullptr);

    EXPECT_EQ ((int) eval ("b.get(\"height\")"), 28);
    EXPECT_EQ (eval ("b.get(\"numStrips\")").toString(), "2");
    EXPECT_EQ (eval ("b.get(\"mouseCursor\")").toString(), "ParentCursor");
    const auto all = juce::JSON::toString (eval ("b.getAllProperties()"), true);
    EXPECT_FALSE (all.contains ("\"min\"") || all.contains ("\"max\"") || all.contains ("isPluginParameter"));
    EXPECT_EQ (b->getValueToTextConverter().getTextForValue (1.0), "On");
    EXPECT_EQ (b->getValueToTextConverter().getTextForValue (0.0), "Off");

    struct Case
    {
        const char* position;
        juce::Rectangle<int> expected;
        bool fails;
    };

    for (const auto& c : { Case{ "[10, 10, 200.7, 100.2]", { 10, 10, 200, 100 }, false }, Case{ "5", {}, true },
                           Case{ "[1, 2, 3]", {}, true } })
    {
        run ("b.setPopupData({\"a\": 1}, [4, 4, 4, 4]);");
        run (juce::String ("b.setPopupData({\"a\": 2}, ") + c.position + ");");
        EXPECT_EQ (lastError.contains ("position must be an array with this structure: [x, y, w, h]"), c.fails)
            << c.position;
        EXPECT_EQ (b->getPopupPosition(), c.expected) << c.position;
        EXPECT_EQ ((int) b->getPopupData()["a"], 2) << c.position;
    }

    // The button keeps a copy: the script's object changing later changes nothing.
    run ("var popup = {\"a\": 3}; b.setPopupData(popup, [0, 0, 10, 10]); popup.a = 4;");
    EXPECT_EQ ((int) b->getPopupData()["a"], 3);

    for (const auto& [set, stored] : { std::pair{ "Use default skin", "Use default skin" }, std::pair{ "", "" } })
    {
        run (juce::String ("b.set(\"filmstripImage\", \"") + set + "\");");
        EXPECT_EQ (b->getPropertyValue ("filmstripImage").toString(), stored);
        EXPECT_FALSE (b->getLoadedImage().isValid());
    }

    run ("b.set(\"defaultValue\", 1.7); b.setValue(0);");
    b->resetValueToDefault();
    EXPECT_EQ ((int) b->getValue(), 1);
}

TEST_F (ScriptControls, LabelsHoldTheirTextAsValue)
{
    compile ("var l = Content.addLabel(\"L\", 0, 0); l.setEditable(false);");
    auto* l = get<ScriptControlsContent::ScriptLabel> ("L");
    ASSERT_NE (l, nullptr);

    EXPECT_EQ (eval ("l.getValue()").toString(), "L");
    EXPECT_EQ (l->ScriptComponent::getValue().toString(), "internal"); // the base's storage
    EXPECT_FALSE ((bool) eval ("l.get(\"saveInPreset\")"));
    EXPECT_FALSE (l->isEnabled());

    // After the init the call is ignored; the property itself can still be set.
    run ("l.setEditable(true)");
    EXPECT_FALSE (l->isEnabled());
    run ("l.set(\"editable\", true)");
    EXPECT_TRUE (l->isEnabled());

    struct Case
    {
        const char* call;
        juce::var text;
    };

    // set() keeps the type it is given; setValue takes strings only.
    for (const auto& c : { Case{ "l.setValue(5)", "L" }, Case{ "l.setValue(\"5\")", "5" },
                           Case{ "l.set(\"text\", 42)", 42 }, Case{ "l.set(\"text\", \"42\")", "42" } })
    {
        run ("l.setValue(\"L\");");
        run (c.call);
        EXPECT_TRUE (l->getPropertyValue ("text") == c.text) << c.call;
        EXPECT_EQ (eval ("typeof l.get(\"text\")").toString(), c.text.isString() ? "string" : "number") << c.call;
    }

    run ("l.setValue(\"hello\")");
    EXPECT_EQ (l->exportState()["value"].toString(), "hello");
    l->restoreState (juce::ValueTree ("Control"));
    EXPECT_EQ (l->getValue().toString(), "");

    const auto all = juce::JSON::toString (eval ("l.getAllProperties()"), true);

    for (const auto* hidden : { "defaultValue", "\"min\"", "\"max\"", "automationID", "isPluginParameter" })
        EXPECT_FALSE (all.contains (hidden)) << hidden;
}

TEST_F (ScriptControls, ComboBoxItemsSetTheRangeAndNameTheSelection)
{
    compile ("var c = Content.addComboBox(\"C\", 0, 0);");
    auto* c = get<ScriptControlsContent::ScriptComboBox> ("C");
    ASSERT_NE (c, nullptr);

    EXPECT_EQ ((int) c->getPropertyValue ("max"), 0);
    EXPECT_DOUBLE_EQ ((double) c->getPropertyValue ("min"), 1.0);
    EXPECT_EQ ((int) c->getPropertyValue ("defaultValue"), 1);
    EXPECT_EQ (c->getItemText(), "");

    run ("c.addItem(\"A\"); c.addItem(\"B\");");
    EXPECT_EQ (c->getPropertyValue ("items").toString(), "\nA\nB");
    EXPECT_EQ ((int) c->getPropertyValue ("max"), 2);
    EXPECT_EQ (c->getValueToTextConverter().getTextForValue (1.0), "B");

    run ("c.addItem(\"" + juce::String::repeatedString ("x", 200) + "\");");
    EXPECT_EQ (c->getItemList().getReference (2).length(), 128);

    run ("c.set(\"items\", \"one\\n\\ntwo\\n\\nthree\");");
    EXPECT_EQ ((int) c->getPropertyValue ("max"), 3);

    const char* lines = "**Heading**\\nBank::Clean\\n___\\nPlain";

    struct Case
    {
        bool customPopup;
        int value;
        const char* text;
    };

    for (const auto& t : { Case{ true, 1, "Clean" }, Case{ true, 2, "Plain" }, Case{ true, 3, "No options" },
                           Case{ false, 1, "**Heading**" }, Case{ false, 4, "Plain" }, Case{ false, 0, "" },
                           Case{ false, -1, "No options" } })
    {
        run (juce::String ("c.set(\"items\", \"") + lines + "\"); c.set(\"useCustomPopup\", " +
             (t.customPopup ? "true" : "false") + "); c.setValue(" + juce::String (t.value) + ");");
        EXPECT_EQ (eval ("c.getItemText()").toString(), t.text) << t.customPopup << " " << t.value;
    }
}

TEST_F (ScriptControls, ImagesBlendTheirPictureAndDropItWithTheFile)
{
    juce::TemporaryFile file (".png");
    {
        juce::Image picture (juce::Image::ARGB, 200, 100, true);
        picture.clear (picture.getBounds(), juce::Colour (0xff804020));
        juce::FileOutputStream out (file.getFile());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    compile ("var i = Content.addImage(\"I\", 0, 0);");
    auto* image = get<ScriptControlsContent::ScriptImage> ("I");
    ASSERT_NE (image, nullptr);

    // The placeholder is the pool's picture of a missing image, of the component's size, until a
    // file loads.
    const auto isMissingImage = [] (const juce::Image& shown, int w, int h)
    {
        const auto expected = ImagePool::createMissingImage (w, h);

        if (shown.getBounds() != expected.getBounds())
            return false;

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (shown.getPixelAt (x, y) != expected.getPixelAt (x, y))
                    return false;

        return true;
    };

    EXPECT_TRUE (isMissingImage (image->getImage(), 50, 50));
    run ("i.set(\"width\", 120); i.set(\"height\", 30);");
    EXPECT_TRUE (isMissingImage (image->getImage(), 120, 30)) << "the grey \"Missing\" picture";
    run ("i.set(\"width\", 50); i.set(\"height\", 50);");
    const auto all = juce::JSON::toString (eval ("i.getAllProperties()"), true);
    EXPECT_TRUE (all.contains ("isPluginParameter"));
    EXPECT_FALSE (all.contains ("bgColour"));

    run ("i.setImageFile(\"" + file.getFile().getFullPathName() + "\", true);");
    ASSERT_TRUE (image->hasImage());
    EXPECT_EQ (image->getImage().getWidth(), 200);

    struct Case
    {
        const char* mode;
        int index;
        std::vector<int> bytes; // blue, green, red, alpha
    };

    // The blended copy starts cleared: over nothing, every mode shows the picture as it is.
    for (const auto& c :
         { Case{ "Multiply", 3, { 0x20, 0x40, 0x80, 0xff } }, Case{ "Normal", 0, { 0x20, 0x40, 0x80, 0xff } },
           Case{ "Screen", 9, { 0x20, 0x40, 0x80, 0xff } }, Case{ "NoSuchMode", 0, { 0x20, 0x40, 0x80, 0xff } } })
    {
        run (juce::String ("i.set(\"blendMode\", \"") + c.mode + "\");");
        EXPECT_EQ (image->getBlendModeIndex(), c.index) << c.mode;
        EXPECT_EQ (image->getPropertyValue ("blendMode").toString(), c.mode);

        const auto shown = image->getImage();
        EXPECT_EQ (shown.getWidth(), 200) << c.mode;
        const juce::Image::BitmapData d (shown, juce::Image::BitmapData::readOnly);
        const auto* p = d.getPixelPointer (10, 10);
        EXPECT_EQ (std::vector<int> (p, p + 4), c.bytes) << c.mode;
    }

    // Clearing the file drops the blended copy too: the placeholder shows.
    run ("i.set(\"blendMode\", \"Multiply\"); i.set(\"fileName\", \"\");");
    EXPECT_FALSE (image->hasImage());
    EXPECT_TRUE (isMissingImage (image->getImage(), 50, 50));

    run ("i.setAlpha(2.0); i.set(\"popupMenuItems\", \"one\\n\\n  \\ntwo\\n\");");
    EXPECT_DOUBLE_EQ ((double) image->getPropertyValue ("alpha"), 2.0);
    EXPECT_EQ (image->getPopupMenuItems(), juce::StringArray ({ "one", "two" }));
    EXPECT_EQ (image->getOptionsForProperty ("fileName")[0], "Load new File");
}

} // namespace vezu::test
