// The interface content: its size, unique ids, lookups, creation only during onInit, values
// kept over a recompilation and the macro coupling of a preset restore.

#include "engine/EngineTestSupport.h"
#include "support/ControllerFixtures.h"

#include "scripting/processor/JavascriptMidiProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu::test
{
namespace
{
const char* countingCallbacks = "function onNoteOn() {}\nfunction onNoteOff() {}\nfunction onController() {}\n"
                                "function onTimer() {}\n"
                                "function onControl(c, value) { runs[c.getId()] = (runs[c.getId()] ? "
                                "runs[c.getId()] : 0) + 1; seen[c.getId()] = value; }\n";

template <class Controller> struct ContentFixture
{
    Controller mc;
    JavascriptMidiProcessor module{ &mc, "Script" };

    void compile (const juce::String& onInit)
    {
        ASSERT_TRUE (
            module.splitScriptIntoCallbacks ("var runs = {}; var seen = {};\n" + onInit + "\n" + countingCallbacks));
        module.compileScript();
        ASSERT_TRUE (module.getLastResult().wasOk()) << module.getLastResult().getErrorMessage();
    }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }
    ScriptingApi::Content& content() { return *module.getScriptingContent(); }
};

struct Content : ::testing::Test, ContentFixture<HeadlessMainController>
{
};
} // namespace

TEST_F (Content, AFreshContentIs600By50AndLooksUpComponentsByPattern)
{
    compile ("var size = Content.getInterfaceSize();\n"
             "Content.addKnob(\"Knob1\", 0, 0); Content.addKnob(\"OtherKnob\", 0, 0);\n"
             "Content.addPanel(\"Panel\");");
    EXPECT_EQ (juce::JSON::toString (eval ("size"), true), "[600, 50]");

    struct Case
    {
        const char* pattern;
        int count;
    };

    for (const auto& c : { Case{ ".*", 3 }, Case{ "Knob", 2 }, Case{ "^Knob", 1 }, Case{ "(", 0 }, Case{ "x", 0 } })
        EXPECT_EQ ((int) eval ("Content.getAllComponents(\"" + juce::String (c.pattern) + "\").length"), c.count)
            << c.pattern;

    EXPECT_TRUE ((bool) eval ("Content.componentExists(\"Panel\")"));
    EXPECT_FALSE ((bool) eval ("Content.componentExists(\"Missing\")"));
    EXPECT_TRUE (eval ("Content.getComponent()").isVoid());
    EXPECT_EQ (content().getComponentWithName ("Panel")->getObjectName().toString(), "ScriptPanel");
}

TEST_F (Content, UniqueIdsTakeTheFirstFreeNumber)
{
    compile ("Content.addKnob(\"Knob3\", 0, 0); Content.addKnob(\"Knob4\", 0, 0); Content.addKnob(\"Panel1\", 0, 0);");

    struct Case
    {
        const char* id;
        const char* expected;
    };

    for (const auto& c : { Case{ "Knob0", "Knob1" }, Case{ "Knob3", "Knob5" }, Case{ "Knob10", "Knob10" },
                           Case{ "Panel", "Panel2" }, Case{ "Slider7", "Slider7" } })
        EXPECT_EQ (content().createUniqueComponentId (c.id).toString(), c.expected) << c.id;
}

TEST_F (Content, AComponentAddedAfterOnInitIsNullAndChangesNothing)
{
    compile ("Content.addKnob(\"Knob\", 0, 0);");
    const auto treeBefore = content().getContentProperties().toXmlString();

    EXPECT_TRUE (eval ("Content.addKnob(\"Late\", 0, 0)").isVoid());
    EXPECT_EQ (content().addComponent ("ScriptSlider", "Late", 0, 0), nullptr);
    EXPECT_EQ (content().getNumComponents(), 1);
    EXPECT_EQ (content().getContentProperties().toXmlString(), treeBefore);
}

TEST_F (Content, ARecompileKeepsSavedValuesAndRunsEachCallbackOnceWithIt)
{
    const juce::String script = "var a = Content.addKnob(\"A\", 0, 0); var b = Content.addButton(\"B\", 0, 0);\n"
                                "var n = Content.addKnob(\"NotSaved\", 0, 0); n.set(\"saveInPreset\", false);";
    compile (script);
    module.setAttribute (0, 0.25f, juce::dontSendNotification);
    module.setAttribute (1, 1.0f, juce::dontSendNotification);
    module.setAttribute (2, 0.5f, juce::dontSendNotification);

    compile (script);
    EXPECT_FLOAT_EQ (module.getAttribute (0), 0.25f);
    EXPECT_FLOAT_EQ (module.getAttribute (1), 1.0f);
    EXPECT_FLOAT_EQ (module.getAttribute (2), 0.0f);
    EXPECT_EQ ((int) eval ("runs.A"), 1);
    EXPECT_EQ ((int) eval ("runs.B"), 1);
    EXPECT_DOUBLE_EQ ((double) eval ("seen.A"), 0.25);
    EXPECT_TRUE (eval ("runs.NotSaved").isVoid());
}

struct ContentWithMacros : ::testing::Test, ContentFixture<RootChainController>
{
};

TEST_F (ContentWithMacros, APresetRestoreSetsCoupledMacrosFromTheNormalisedValue)
{
    compile ("var k = Content.addKnob(\"Knob\", 0, 0); k.set(\"macroControl\", \"Macro 2\");\n"
             "k.set(\"min\", 0); k.set(\"max\", 10);\n"
             "var f = Content.addKnob(\"Flat\", 0, 0); f.set(\"macroControl\", \"Macro 3\");\n"
             "f.set(\"min\", 4); f.set(\"max\", 4);");
    auto* macro = mc.root().getMacroControlData (1);
    auto* flatMacro = mc.root().getMacroControlData (2);
    ASSERT_NE (macro, nullptr);
    ASSERT_NE (flatMacro, nullptr);

    struct Case
    {
        double value;
        float macroValue;
    };

    for (const auto& c : { Case{ 5.0, 63.5f }, Case{ 20.0, 127.0f }, Case{ -3.0, 0.0f } })
    {
        flatMacro->setValue (33.0f);
        juce::ValueTree preset ("Content");

        for (const char* id : { "Knob", "Flat" })
        {
            juce::ValueTree control ("Control");
            control.setProperty ("type", "ScriptSlider", nullptr);
            control.setProperty ("id", id, nullptr);
            control.setProperty ("value", c.value, nullptr);
            preset.appendChild (control, nullptr);
        }

        content().restoreAllControlsFromPreset (preset);
        EXPECT_FLOAT_EQ (macro->getCurrentValue(), c.macroValue) << c.value;

        // min == max has no normalised value: the coupling leaves the macro where the control
        // dispatch put it (the value itself, held to 0..127), never a non-number.
        EXPECT_FLOAT_EQ (flatMacro->getCurrentValue(), (float) juce::jlimit (0.0, 127.0, c.value));
    }
}

} // namespace vezu::test
