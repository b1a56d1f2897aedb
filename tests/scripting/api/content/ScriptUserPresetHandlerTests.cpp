// The preset conversions a script's pre-load and save hooks see: a control's complex "data" is
// unpacked by its type for the script and packed back, only when the script asked for it.

#include "scripting/api/content/ScriptUserPresetHandler.h"
#include "engine/MainController.h"
#include "engine/ModuleStateManager.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "radedodade/routing/GlobalRoutingManager.h"
#include "scripting/api/core/ValueTreeConverters.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
// A text that does not parse comes back as a void value and no error is raised, so a typo in an
// expected literal shows up only as a failed comparison.
juce::var json (const char* text)
{
    return juce::JSON::parse (text);
}

// Builds an object that carries nothing but a "type", which is all the converters are given here
// to choose a format by. The returned var holds a reference to the new object, so nobody has to
// delete it.
juce::var typed (const char* type)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("type", type);
    return juce::var (o);
}

// Both directions of the conversion run against a handler that a real script created, while the
// preset trees are built by hand, so no preset file is needed.
struct ScriptPresetConversion : ::testing::Test
{
    // Compiles a script that creates the handler, then takes the native object out of the script
    // variable. The reference points to what "uph" holds, so use it before the module is compiled
    // again. The flag is the second argument of the preprocessing call and decides whether "data"
    // is unpacked.
    ScriptUserPresetHandler& handler (bool unpackComplexData)
    {
        compileScript (module, juce::String ("const var uph = Engine.createUserPresetHandler();\n"
                                             "uph.setEnableUserPresetPreprocessing(true, ") +
                                   (unpackComplexData ? "true" : "false") + ");\n");
        auto* h = dynamic_cast<ScriptUserPresetHandler*> (module.getScriptEngine()->evaluate ("uph").getObject());
        EXPECT_NE (h, nullptr);
        return *h;
    }

    // Builds Preset > Content > Control with a single control. The properties keep the order in
    // which they are set, and "type" goes in ahead of "data" because packing back depends on that
    // order. The script from handler() adds no control "C", so the type can be learned only from
    // this tree.
    static juce::ValueTree presetWith (const juce::String& type, const juce::String& data)
    {
        juce::ValueTree preset ("Preset"), content ("Content"), control ("Control");
        control.setProperty ("type", type, nullptr);
        control.setProperty ("id", "C", nullptr);
        control.setProperty ("value", 0, nullptr);
        control.setProperty ("data", data, nullptr);
        content.appendChild (control, nullptr);
        preset.appendChild (content, nullptr);
        return preset;
    }

    // Must stay ahead of the module: members are built in order of declaration and destroyed in
    // reverse, and the module is constructed with this host's controller.
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
};

TEST_F (ScriptPresetConversion, ComplexDataIsUnpackedByTheControlsTypeAndPackedBack)
{
    namespace VTC = ValueTreeConverters;
    // The expected texts come from the converter itself, so the test holds the handler to the same
    // format without spelling out the encoding.
    const auto tableText =
        VTC::convertComponentDataToString (json ("[[0, 0, 0.5], [1, 1, 0.5]]"), typed ("ScriptTable"));
    const auto packText = VTC::convertComponentDataToString (json ("[0.25, 0.5]"), typed ("ScriptSliderPack"));
    // Stops here if the converter yields nothing, since the cases below would otherwise blame the
    // handler.
    ASSERT_TRUE (tableText.isNotEmpty() && packText.isNotEmpty());

    // The table's whole numbers return as 0.0 and 1.0, because unpacking yields floating-point
    // values. A waveform's reference is plain text both ways. A type without complex data, such as
    // the slider, loses its "data" altogether, and so does a table whose text is empty.
    const struct
    {
        const char* type;
        juce::String stored;
        const char* seen; // as JSON; "undefined" for none
        // The "data" text after packing back. A property that is absent from the tree also reads
        // as an empty string, so "" covers a dropped one.
        juce::String written;
    } cases[] = {
        { "ScriptTable", tableText, "[[0.0, 0.0, 0.5], [1.0, 1.0, 0.5]]", tableText },
        { "ScriptSliderPack", packText, "[0.25, 0.5]", packText },
        { "ScriptAudioWaveform", "{PROJECT_FOLDER}a.wav", "\"{PROJECT_FOLDER}a.wav\"", "{PROJECT_FOLDER}a.wav" },
        { "ScriptSlider", "abc", "undefined", "" },
        { "ScriptTable", "", "undefined", "" },
    };

    auto& h = handler (true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type + (": " + c.stored));
        const auto preset = presetWith (c.type, c.stored);
        const auto object = h.convertToJson (preset);
        // "Content" is an array here even for one control, unlike the export of
        // createObjectForSaveInPresetComponents, which wraps a single control in an object.
        const auto seen = object["Content"][0]["data"];
        // A missing property may read as void or as undefined, and both count as "undefined" here.
        // Everything else is compared as single-line JSON, which is why the expected waveform text
        // carries its own quotes.
        EXPECT_EQ (seen.isUndefined() || seen.isVoid() ? juce::String ("undefined") : juce::JSON::toString (seen, true),
                   juce::String (c.seen));

        const auto back = h.convertFromJson (preset, object);
        EXPECT_EQ (back.getChildWithName ("Content").getChild (0)["data"].toString(), c.written);
    }

    // The type must come first: "data" ahead of it has no type to be packed by.
    auto* element = new juce::DynamicObject();
    // A DynamicObject keeps its properties in the order they were set, so these two lines alone
    // make the difference from the slider pack case above.
    element->setProperty ("data", json ("[0.25, 0.5]"));
    element->setProperty ("type", "ScriptSliderPack");
    auto* object = new juce::DynamicObject();
    object->setProperty ("Content", juce::Array<juce::var> ({ juce::var (element) }));
    // The preset passed along still holds the packed text, so the empty result also shows that the
    // stored "data" is not used as a fallback.
    const auto back = h.convertFromJson (presetWith ("ScriptSliderPack", packText), juce::var (object));
    EXPECT_EQ (back.getChildWithName ("Content").getChild (0)["data"].toString(), "");
}

// What follows the "JSON" prefix of a stored value is parsed: "JSON[1, 2]" gives an array of two
// numbers. With the bracket left open, or with nothing after the prefix, the script sees undefined
// and the console stays empty.
TEST_F (ScriptPresetConversion, JsonTaggedValuesAreParsedAndDamagedOnesBecomeUndefinedSilently)
{
    const struct
    {
        const char* stored;
        const char* seen; // as JSON; "undefined" for none
    } cases[] = { { "JSON[1, 2]", "[1, 2]" }, { "JSON[1, 2", "undefined" }, { "JSON", "undefined" } };

    auto& h = handler (true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        auto preset = presetWith ("ScriptSlider", "");
        // A ValueTree is a handle to shared data, so the edits made through this copy reach the
        // preset that is converted below.
        auto control = preset.getChildWithName ("Content").getChild (0);
        control.removeProperty ("data", nullptr);
        control.setProperty ("value", c.stored, nullptr);
        mc.consoleLines().clear();

        const auto seen = h.convertToJson (preset)["Content"][0]["value"];
        EXPECT_EQ (seen.isUndefined() || seen.isVoid() ? juce::String ("undefined") : juce::JSON::toString (seen, true),
                   juce::String (c.seen));
        EXPECT_EQ (mc.drainConsole().joinIntoString ("\n"), "");
    }
}

// With the flag off, the packed text is neither decoded on the way to the script nor encoded again
// on the way back, so it must match exactly at both ends.
TEST_F (ScriptPresetConversion, WithoutUnpackingTheDataTextPassesThrough)
{
    const auto packText =
        ValueTreeConverters::convertComponentDataToString (json ("[0.25, 0.5]"), typed ("ScriptSliderPack"));
    auto& h = handler (false);
    const auto preset = presetWith ("ScriptSliderPack", packText);
    const auto object = h.convertToJson (preset);
    EXPECT_EQ (object["Content"][0]["data"].toString(), packText);
    EXPECT_EQ (h.convertFromJson (preset, object).getChildWithName ("Content").getChild (0)["data"].toString(),
               packText);
}

// The shape depends on the count: none gives {}, one gives an object with a "Control" entry, two
// give an array. A script that reads the export has to cope with all three.
TEST_F (ScriptPresetConversion, SavedControlsAreAnArrayFromTwoOnAndAnObjectForOneOrNone)
{
    const struct
    {
        const char* controls;
        const char* exported; // as compact JSON
    } cases[] = {
        { "", "{}" },
        { "Content.addKnob('A', 0, 0).setValue(0.5);", R"({"Control": {"id": "A", "value": 0.5}})" },
        { "Content.addKnob('A', 0, 0).setValue(0.5); Content.addKnob('B', 0, 0).setValue(0.25);",
          R"([{"id": "A", "value": 0.5}, {"id": "B", "value": 0.25}])" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.controls);
        compileScript (module, juce::String ("const var uph = Engine.createUserPresetHandler();\n") + c.controls);
        auto* engine = module.getScriptEngine();
        const auto exported = engine->evaluate ("uph.createObjectForSaveInPresetComponents()");
        // The expected text is parsed and printed again so that spacing and number formatting are
        // the same on both sides.
        EXPECT_EQ (juce::JSON::toString (exported, true), juce::JSON::toString (json (c.exported), true));

        // Whatever its form, the export reads back into the controls.
        engine->evaluate ("Content.getComponent('A') == undefined || Content.getComponent('A').setValue(0)");
        // The export is pasted into the script as a literal. "A" was set to 0 just before, so the
        // 0.5 read below can come only from this call. Without controls it is handed {} and merely
        // has to run.
        engine->execute ("var x = " + juce::JSON::toString (exported, true) + "; uph.updateSaveInPresetComponents(x);");

        if (juce::String (c.controls).isNotEmpty())
        {
            EXPECT_EQ (engine->evaluate ("Content.getComponent('A').getValue()").toString(), "0.5");
        }
    }
}
} // namespace
TEST_F (ScriptPresetConversion, WithoutAFileThePostLoadAndPostSaveCallbacksGetUndefined)
{
    // The callbacks store the type of their argument and not the argument itself, so one join at
    // the end shows what all three calls received.
    compileScript (module, "const var uph = Engine.createUserPresetHandler();\n"
                           "var loaded = []; var saved = [];\n"
                           "uph.setPostCallback(function(f) { loaded.push(typeof f); });\n"
                           "uph.setPostSaveCallback(function(f) { saved.push(typeof f); });\n");
    auto* engine = module.getScriptEngine();
    auto* h = dynamic_cast<ScriptUserPresetHandler*> (engine->evaluate ("uph").getObject());
    ASSERT_NE (h, nullptr);

    // TemporaryFile only picks an unused path. Creating a directory there gives a path that exists
    // and yet is not a file.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    // Three ways of having no file: an empty File, a path that does not exist and a folder. Only
    // the last would pass a plain check for existence.
    for (const auto& f : { juce::File(), juce::File ("/nonexistent/x.preset"), folder.getFile() })
    {
        h->presetChanged (f);
        h->presetSaved (f);
    }

    // The callbacks may arrive later through the message loop, so the test waits for three loads
    // plus three saves, 6 in all, before it looks at the contents.
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return engine->evaluate ("loaded.length + saved.length").toString() == "6"; }));
    EXPECT_EQ (engine->evaluate ("loaded.join(',')").toString(), "undefined,undefined,undefined");
    EXPECT_EQ (engine->evaluate ("saved.join(',')").toString(), "undefined,undefined,undefined");
}

// A missing slot, data of the wrong kind and the other refused calls show nothing: the
// calls only return.
TEST_F (ScriptPresetConversion, RefusedCallsShowNothingOnTheConsole)
{
    // The custom model is set first because slots are kept only with it, as the test on dropped
    // slots below shows. "Alpha" has no connections, and "Nope" is never defined.
    compileScript (module, "const var uph = Engine.createUserPresetHandler();\n"
                           "uph.setUseCustomUserPresetModel(function(d) {}, function(n) { return {}; }, false);\n"
                           "uph.setCustomAutomation([{\"ID\": \"Alpha\", \"connections\": []}]);\n");

    // The console hears of each line on the message thread.
    const auto consoleAfterCall = [this]
    {
        // The condition is never true, so the loop runs for its full limit and late lines still
        // get delivered before the console is read.
        runMessageLoopUntil ([] { return false; }, 50);
        mc.drainConsole();
        const auto text = mc.consoleLines().joinIntoString ("\n");
        mc.consoleLines().clear();
        return text;
    };

    // Discards whatever compiling printed, so the first call in the list is not charged with it.
    consoleAfterCall();

    for (const auto* call :
         { "uph.attachAutomationCallback(\"Nope\", function(i, v) {}, SyncNotification)",
           "uph.attachAutomationCallback(\"Alpha\", function(i, v) {}, SyncNotification)",
           "uph.updateAutomationValues(\"Alpha\", SyncNotification, false)",
           "uph.updateAutomationValues({\"id\": \"Alpha\"}, SyncNotification, false)",
           "uph.updateAutomationValues([{\"id\": \"Alpha\", \"value\": 0.5}], SyncNotification, false)",
           "uph.updateAutomationValues(0, SyncNotification, false)", "uph.setPluginParameterGroupNames([\"A\", 5])",
           "uph.resetToDefaultUserPreset()" })
    {
        module.getScriptEngine()->evaluate (call);
        const auto console = consoleAfterCall();
        EXPECT_TRUE (console.isEmpty()) << call << ": " << console;
    }
}

TEST_F (ScriptPresetConversion, WithoutTheDataModelTheSlotsAreDroppedButTheirCablesStay)
{
    compileScript (module, "const var uph = Engine.createUserPresetHandler();\n"
                           "uph.setCustomAutomation([{\"ID\": \"Alpha\", \"min\": 0, \"max\": 1,\n"
                           "                          \"connections\": [{\"cableId\": \"Wire\"}]}]);\n");
    // Without this check a script that failed to compile would also leave zero slots, and the next
    // expectation would pass for the wrong reason.
    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();

    EXPECT_EQ (mc.getUserPresetHandler().getNumCustomAutomationData(), 0);

    juce::StringArray cables;

    // The cable is looked up in the controller's routing manager, not in the preset handler, since
    // it exists there although its slot was dropped.
    for (auto* cable : radedodade::routing::GlobalRoutingManager::getOrCreate (mc.controller())->getCables())
        cables.add (cable->id.toString());

    EXPECT_TRUE (cables.contains ("Wire")) << cables.joinIntoString (",");
}

// Numbers are accepted as names and turned into their text: 2 becomes "2" and 0.5 becomes "0.5".
TEST_F (ScriptPresetConversion, TheGroupNamesAreTheTextsOfTheElements)
{
    compileScript (module, "const var uph = Engine.createUserPresetHandler();\n"
                           "uph.setPluginParameterGroupNames([\"Tone\", 2, 0.5]);\n");
    EXPECT_EQ (mc.getUserPresetHandler().getPluginParameterGroupNames().joinIntoString (","), "Tone,2,0.5");
}
// The first call installs a valid pair; the next three each spoil one argument, with an object for
// the load function, then an array and a number for the save function. Had any of them been taken,
// even halfway, the recorded calls or the returned 7 would change.
TEST_F (ScriptPresetConversion, ACustomModelCallWithAnythingButTwoFunctionsKeepsTheEarlierPair)
{
    compileScript (module,
                   "const var uph = Engine.createUserPresetHandler();\n"
                   "var calls = [];\n"
                   "uph.setUseCustomUserPresetModel(function(d) { calls.push('load'); },\n"
                   "                                function(n) { calls.push('save ' + n); return 7; }, false);\n"
                   "uph.setUseCustomUserPresetModel({}, function(n) { return 1; }, false);\n"
                   "uph.setUseCustomUserPresetModel(function(d) {}, [1, 2], false);\n"
                   "uph.setUseCustomUserPresetModel(function(d) {}, 5, false);\n");
    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
    auto* engine = module.getScriptEngine();
    auto* h = dynamic_cast<ScriptUserPresetHandler*> (engine->evaluate ("uph").getObject());
    ASSERT_NE (h, nullptr);

    // Only the first save function returns 7, so the result tells which one is installed. This
    // call also adds "save First" to the record checked below.
    EXPECT_EQ (h->saveCustomUserPreset ("First").toString(), "7");

    // The self-test runs save, load and save again, and shows nothing, a recorded module state
    // neither.
    mc.controller()->getModuleStateManager().addModule (new ModuleStateManager::StoredModuleData ("Missing", nullptr));
    // Empties both the pending and the collected lines, so that what is found after the self-test
    // was printed by it.
    mc.drainConsole();
    mc.consoleLines().clear();
    engine->evaluate ("uph.runTest()");
    // "save First" stems from the direct call above; the other three entries are the self-test's
    // own, made under the name "test_save".
    EXPECT_EQ (engine->evaluate ("calls.join(',')").toString(), "save First,save test_save,load,save test_save");
    runMessageLoopUntil ([] { return false; }, 50);
    EXPECT_TRUE (mc.drainConsole().isEmpty());
}
} // namespace vezu::test

namespace vezu::test
{
// Setters and the other methods without a result answer undefined, refused or not.
TEST_F (ScriptPresetConversion, MethodsWithoutAResultAnswerUndefined)
{
    compileScript (module, "const var uph = Engine.createUserPresetHandler();\n");
    ASSERT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();

    // The list mixes accepted calls with refused ones, such as a callback of 0 or the unknown slot
    // "Nope". isUndefined() is strict: a void value would fail here, whereas the conversion tests
    // above treat the two alike.
    for (const auto* call :
         { "uph.setPreCallback(function(f) {})", "uph.setPostCallback(0)", "uph.setPostSaveCallback(function(f) {})",
           "uph.setEnableUserPresetPreprocessing(false, false)", "uph.setUseCustomUserPresetModel(0, 0, false)",
           "uph.setUseUndoForPresetLoading(false)",
           "uph.updateSaveInPresetComponents(uph.createObjectForSaveInPresetComponents())",
           "uph.updateConnectedComponentsFromModuleState()", "uph.resetToDefaultUserPreset()", "uph.runTest()",
           "uph.setCustomAutomation([])", "uph.attachAutomationCallback(\"Nope\", function(i, v) {}, SyncNotification)",
           "uph.clearAttachedCallbacks()", "uph.updateAutomationValues(0, SyncNotification, false)",
           "uph.setParameterGestureCallback(function(t, i, s) {})", "uph.setPluginParameterGroupNames([\"A\"])",
           "uph.setPluginParameterSortFunction(0)" })
        EXPECT_TRUE (module.getScriptEngine()->evaluate (call).isUndefined()) << call;
}
} // namespace vezu::test
