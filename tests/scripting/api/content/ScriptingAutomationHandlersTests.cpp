// The script handlers of MIDI learn and of the macro connections: objects in, objects out and
// the console reports, in one table each, the update callbacks, and the MIDI learn options.

#include "support/MessageLoop.h"
#include "engine/CodeHandler.h"

#include "processors/midi/MidiControllerAutomationHandler.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
// Runs scripts in a Javascript MIDI module under a root chain host and checks both what the script
// reads back and what the native handlers hold afterwards. Each test calls compile() first, which
// declares the script variables that eval() and json() then use by name. Console text gathers in
// one shared list; reports() drains the pending messages, returns the joined text and empties the
// list, so a call covers just what came since the one before. State carries over between eval()
// calls, and so from one table row to the next.
struct AutomationHandlers : ::testing::Test
{
    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
    juce::StringArray console;

    AutomationHandlers()
    {
        mc.getConsoleHandler().setMessageHandler ([this] (int, EngineModule*, const juce::String& text)
                                                  { console.add (text); });
    }

    void compile (const juce::String& onInit) { compileScript (module, onInit); }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    // The JSON is written on one line and compared as text, so the order of the properties and the
    // number format are part of what the tests expect.
    juce::String json (const juce::String& code) { return juce::JSON::toString (eval (code), true); }

    juce::String reports()
    {
        // Queued messages have to be delivered before the list is read, or they would turn up in
        // the report of a later step.
        mc.getConsoleHandler().drainMessages();
        auto text = console.joinIntoString ("|");
        console.clear();
        return text;
    }
};

TEST_F (AutomationHandlers, MacroConnectionsInAndOut)
{
    compile ("const var mh = Engine.createMacroHandler();\n"
             "var heard = []; function onUpdate(list) { heard.push(list.length); }");

    // The object is left open on purpose: each use appends further properties or just the closing
    // brace.
    const juce::String gain = R"({"MacroIndex": 0, "Processor": "Master Chain", "Attribute": "Gain")";

    struct Case
    {
        const char* what;
        juce::String data, expected, report;
    };

    // The rows run in order on the same macros. The last one needs the empty list of the row
    // before it: 5 is not a list and leaves the connections alone, which reads back as "[]". In
    // the second row Start 0.8 lies above End 0.2, so both are dropped for the full range 0 to 2.
    // In the skipping rows one valid element comes last, which shows that a bad one does not end
    // the loop.
    const Case cases[] = {
        { "a connection with its range", "[" + gain + R"(, "Start": 0.2, "End": 0.6, "Inverted": true}])",
          R"([{"MacroIndex": 0, "Processor": "Master Chain", "Attribute": "Gain", "FullStart": 0.0, "FullEnd": 1.0, "Inverted": true, "Interval": 0.0, "Skew": 1.0, "Start": 0.2, "End": 0.6}])",
          "" },
        { "start above end keeps the full range",
          "[" + gain + R"(, "FullStart": 0, "FullEnd": 2, "Start": 0.8, "End": 0.2}])",
          R"([{"MacroIndex": 0, "Processor": "Master Chain", "Attribute": "Gain", "FullStart": 0.0, "FullEnd": 2.0, "Inverted": false, "Interval": 0.0, "Skew": 1.0, "Start": 0.0, "End": 2.0}])",
          "" },
        { "bad elements are skipped and nothing is shown",
          R"([{"MacroIndex": 8, "Processor": "Master Chain", "Attribute": "Gain"},
              {"MacroIndex": 1, "Processor": "Nope", "Attribute": "Gain"},
              {"MacroIndex": 1, "Processor": "Master Chain"}, 5,
              {"MacroIndex": 2, "Processor": "Master Chain", "Attribute": "Gain"}])",
          R"([{"MacroIndex": 2, "Processor": "Master Chain", "Attribute": "Gain", "FullStart": 0.0, "FullEnd": 1.0, "Inverted": false, "Interval": 0.0, "Skew": 1.0, "Start": 0.0, "End": 1.0}])",
          "" },
        { "an attribute the module does not have is skipped",
          R"([{"MacroIndex": 1, "Processor": "Master Chain", "Attribute": "Gainn"},
              {"MacroIndex": 1, "Processor": "Master Chain", "Attribute": 99},
              {"MacroIndex": 1, "Processor": "Master Chain", "Attribute": -1},
              {"MacroIndex": 1, "Processor": "Master Chain", "Attribute": ""},
              {"MacroIndex": 2, "Processor": "Master Chain", "Attribute": "Gain"}])",
          R"([{"MacroIndex": 2, "Processor": "Master Chain", "Attribute": "Gain", "FullStart": 0.0, "FullEnd": 1.0, "Inverted": false, "Interval": 0.0, "Skew": 1.0, "Start": 0.0, "End": 1.0}])",
          "" },
        { "an empty list removes every connection", "[]", "[]", "" },
        { "no list changes nothing", "5", "[]", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Throws away earlier messages, so that the report checked below belongs to this row
        // alone.
        reports();
        eval ("mh.setMacroDataFromObject(" + c.data + ")");
        EXPECT_EQ (json ("mh.getMacroDataObject()"), c.expected);
        EXPECT_EQ (reports(), c.report);

        // Handing the list back reproduces it.
        eval ("mh.setMacroDataFromObject(mh.getMacroDataObject())");
        EXPECT_EQ (json ("mh.getMacroDataObject()"), c.expected);
    }

    // The update callback: once at once, then asynchronously after a change.
    eval ("mh.setMacroDataFromObject([" + gain + "}, " + gain + "}])");
    // The same connection was set twice just before and both copies are kept, hence the length 2
    // that the first call hears.
    eval ("mh.setUpdateCallback(onUpdate)");
    EXPECT_EQ (json ("heard"), "[2]");
    // A value that cannot be called does not unset the callback: the wait below ends only because
    // onUpdate still hears the next change.
    eval ("mh.setUpdateCallback(5)");
    eval ("mh.setMacroDataFromObject([])");
    // The asynchronous call needs a running message loop. The test waits for more than one entry
    // and then reads the last, so it does not depend on how many calls a change causes.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("heard.length") > 1; }));
    EXPECT_EQ ((int) eval ("heard[heard.length - 1]"), 0);

    eval ("mh.setExclusiveMode(true)");
    EXPECT_TRUE (mc.root().isMacroExclusiveMode());
}

TEST_F (AutomationHandlers, ACustomAutomationConnectionWhoseModuleWentStillSaysSo)
{
    compile ("const var mh = Engine.createMacroHandler();");

    // A module of another host: its going does not reach this host's macros, as in a teardown.
    RootChainHost elsewhere;
    // The module uses the controller of the other host, so it has to be gone before that host is;
    // the reset below sees to that.
    auto gone = std::make_unique<JavascriptMidiProcessor> (elsewhere.controller(), "Gone");
    // Of the two flags at the end, the last one differs between these connections, and it alone
    // decides whether CustomAutomation is still reported once the module has gone.
    mc.root().getMacroControlData (3)->addParameter (gone.get(), 0, "Slot", {}, { 0.0, 1.0 }, true, true);
    mc.root().getMacroControlData (4)->addParameter (gone.get(), 0, "Plain", {}, { 0.0, 1.0 }, true, false);
    gone.reset();

    // Both connections stay in the list. With no module left to ask, Processor, Attribute and the
    // range are missing and the macro index remains.
    EXPECT_EQ (json ("mh.getMacroDataObject()"), R"([{"MacroIndex": 3, "CustomAutomation": true}, {"MacroIndex": 4}])");
}

TEST_F (AutomationHandlers, MidiLearnAssignmentsInAndOutAndItsOptions)
{
    compile ("const var ah = Engine.createMidiAutomationHandler();\n"
             "var heard = []; function onUpdate(list) { heard.push(list); }");

    auto* handler = mc.host()->getMidiAutomationHandler();
    // The handler is dereferenced further down, so a null one has to end the test here.
    ASSERT_NE (handler, nullptr);

    struct Case
    {
        const char* what;
        juce::String data, controllers;
    };

    // Each call replaces the whole list. The row with the missing module therefore expects nothing
    // at all, not the assignment for controller 3 from the row before.
    const Case cases[] = {
        { "any channel", R"([{"Controller": 7, "Channel": -1, "Processor": "Master Chain", "Attribute": "Gain"}])",
          "7/-1/Master Chain/Gain" },
        { "channel one", R"([{"Controller": 3, "Channel": 1, "Processor": "Master Chain", "Attribute": "Gain"}])",
          "3/1/Master Chain/Gain" },
        { "a missing module is left out",
          R"([{"Controller": 4, "Channel": -1, "Processor": "Later", "Attribute": "Gain"}])", "" },
        { "an empty list", "[]", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        eval ("ah.setAutomationDataFromObject(" + c.data + ")");
        juce::StringArray described;

        const auto assignments = eval ("ah.getAutomationDataObject()");

        // Just the four fields that the rows name are compared. A result that is no array adds
        // nothing and reads like an empty list.
        if (auto* list = assignments.getArray())
            for (auto& a : *list)
                described.add (a["Controller"].toString() + "/" + a["Channel"].toString() + "/" +
                               a["Processor"].toString() + "/" + a["Attribute"].toString());

        EXPECT_EQ (described.joinIntoString ("|"), c.controllers);

        // Handing the list back changes nothing.
        const auto before = json ("ah.getAutomationDataObject()");
        // Comparing the full JSON before and after also covers the fields that the table leaves
        // out.
        eval ("ah.setAutomationDataFromObject(ah.getAutomationDataObject())");
        EXPECT_EQ (json ("ah.getAutomationDataObject()"), before);
    }

    // The update callback: once before it returns, then an empty list asynchronously.
    eval (R"(ah.setAutomationDataFromObject([{"Controller": 7, "Processor": "Master Chain", "Attribute": "Gain"}]))");
    // The assignment set just before has no Channel and is accepted all the same, so the first
    // call hears a list of one.
    eval ("ah.setUpdateCallback(onUpdate)");
    EXPECT_EQ ((int) eval ("heard.length"), 1);
    EXPECT_EQ ((int) eval ("heard[0].length"), 1);
    // As with the macro handler, 5 does not take the callback away; onUpdate still hears the empty
    // list below.
    eval ("ah.setUpdateCallback(5)");
    eval ("ah.setAutomationDataFromObject([])");
    ASSERT_TRUE (runMessageLoopUntil (
        [&] { return (int) eval ("heard.length") > 1 && (int) eval ("heard[heard.length - 1].length") == 0; }));

    // 200 has no bit in the set: skipped like a negative number, the call goes on.
    eval ("ah.setControllerNumbersInPopup([-1, 200, 3])");
    EXPECT_TRUE (handler->isControllerNumberAllowed (3));
    EXPECT_FALSE (handler->isControllerNumberAllowed (4));
    // A value that is no list lifts the restriction, so controller 4, refused a moment ago, is
    // allowed again.
    eval ("ah.setControllerNumbersInPopup(0)");
    EXPECT_TRUE (handler->isControllerNumberAllowed (4));

    // The list names controllers from 0 upwards. It holds one name here, so controller 0 is "A"
    // and controller 5 falls back to "CC#5"; the first argument becomes the name of the handler.
    eval ("ah.setControllerNumberNames(\"Knob\", [\"A\"])");
    EXPECT_EQ (handler->getControllerName (0), "A");
    EXPECT_EQ (handler->getControllerName (5), "CC#5");
    EXPECT_EQ (handler->getHandlerName(), "Knob");

    eval ("ah.setExclusiveMode(true)");
    eval ("ah.setConsumeAutomatedControllers(false)");
    EXPECT_TRUE (handler->isExclusiveMode());
    EXPECT_FALSE (handler->shouldConsumeAutomatedControllers());
}

// Unknown modules and parameters connect nothing and a skew without a middle stays linear; none
// of them shows anything.
TEST_F (AutomationHandlers, CableSkipsUnknownModulesParametersAndSkewsSilently)
{
    compile ("const var c = Engine.getGlobalRoutingManager().getCable(\"m\");");
    // Drops whatever compiling reported, so that the check below sees only the three connection
    // attempts.
    reports();
    eval ("c.connectToModuleParameter(\"Nope\", \"Gain\", {})");
    eval ("c.connectToModuleParameter(\"Master Chain\", \"Nothing\", {})");
    eval ("c.connectToModuleParameter(\"\", -1, {})");
    EXPECT_EQ (reports(), "");

    // The middle 20 lies outside 0 to 10, so no skew can be worked out from it. The range stays
    // linear, and 0.5 becomes 0 + 0.5 * 10 = 5 below.
    eval ("c.setRangeWithSkew(0, 10, 20)");
    eval ("c.registerCallback(function(v) {}, true)");
    EXPECT_EQ (reports(), "");
    eval ("c.setValueNormalised(0.5)");
    EXPECT_DOUBLE_EQ ((double) eval ("c.getValue()"), 5.0);
}

} // namespace
} // namespace vezu::test
