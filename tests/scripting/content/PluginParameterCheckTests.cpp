// The interface's plug-in parameter checks: names that are missing or taken, and controls that
// move other plug-in parameters without being meta parameters.

#include "scripting/content/PluginParameterCheck.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

// A, B and C are plug-in parameters: A and B share the name "Drive", C has none, and moving A
// makes the control callback set B. The combo boxes One and Three hold one and three items.
struct PluginParameterCheckTest : ::testing::Test
{
    PluginParameterCheckTest()
    {
        const auto script = "var a = Content.addKnob(\"A\", 0, 0);\n"
                            "var b = Content.addKnob(\"B\", 0, 0);\n"
                            "var c = Content.addButton(\"C\", 0, 0);\n"
                            "var one = Content.addComboBox(\"One\", 0, 0); one.set(\"items\", \"x\");\n"
                            "var three = Content.addComboBox(\"Three\", 0, 0); three.set(\"items\", \"x\\ny\\nz\");\n"
                            "for (k in [a, b, c]) k.set(\"isPluginParameter\", true);\n"
                            "a.set(\"pluginParameterName\", \"Drive\");\n"
                            "b.set(\"pluginParameterName\", \"Drive\");\n"
                            "function onNoteOn() {}\nfunction onNoteOff() {}\nfunction onController() {}\n"
                            "function onTimer() {}\n"
                            "function onControl(number, value) { if (number == a) b.setValue(value); }\n";

        EXPECT_TRUE (module.splitScriptIntoCallbacks (script));
        module.compileScript();
        EXPECT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
    }

    ScriptingApi::Content& content() { return *module.getContent(); }
    // Dereferences the lookup unchecked, so the name must be one the script has created.
    ScriptingApi::Content::ScriptComponent& component (const char* name) { return *content().getComponent (name); }

    // Declared before the module, which is built from its controller and has to be destroyed
    // first.
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
};

} // namespace

TEST_F (PluginParameterCheckTest, NamesMustBeSetAndUnique)
{
    // Shared by the cases, so their order matters: A enters "Drive" and passes, then B finds it
    // taken.
    juce::StringArray names;
    const std::pair<const char*, const char*> cases[] = {
        { "A", "" },
        { "B", "B has a duplicate plugin parameter ID" },
        { "C", "C has undefined pluginParameterName property but is defined as plugin parameter" },
    };

    for (const auto& [name, error] : cases)
        EXPECT_EQ (PluginParameterCheck::checkParameterName (names, component (name)).getErrorMessage(), error) << name;

    // Neither failing component has added a name.
    EXPECT_EQ (names, juce::StringArray ("Drive"));
}

TEST_F (PluginParameterCheckTest, AControlThatMovesAnotherPluginParameterMustBeAMetaParameter)
{
    // The check moves A for real, the script's onControl runs, and the change of B gives the
    // error.
    EXPECT_EQ (PluginParameterCheck::checkMetaParameter (content(), component ("A")).getErrorMessage(),
               "A changed B without being marked as meta parameter");

    // The script still moves B; the property alone turns the failure into a pass.
    component ("A").setScriptObjectProperty ("isMetaParameter", true);
    EXPECT_TRUE (PluginParameterCheck::checkMetaParameter (content(), component ("A")).wasOk());

    // A button that touches nothing passes and is left toggled.
    EXPECT_TRUE (PluginParameterCheck::checkMetaParameter (content(), component ("C")).wasOk());
    EXPECT_DOUBLE_EQ ((double) component ("C").getValue(), 1.0);
}

TEST_F (PluginParameterCheckTest, ComboBoxesGetAnItemBelowTheirLast)
{
    // The fixed seed makes the run repeatable.
    juce::Random r (7);

    for (int i = 0; i < 20; ++i)
    {
        // With a single item there is nothing below the last, so the result stays at 1. With three
        // items it is 1 or 2 and not 3.
        EXPECT_DOUBLE_EQ (PluginParameterCheck::createRandomValue (component ("One"), r), 1.0);
        const auto v = PluginParameterCheck::createRandomValue (component ("Three"), r);
        EXPECT_TRUE (v == 1.0 || v == 2.0) << v;
    }
}

} // namespace vezu::test
