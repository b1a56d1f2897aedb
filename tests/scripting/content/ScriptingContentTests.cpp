// The interface content: its size, unique ids, lookups, creation only during onInit, values
// kept over a recompilation and the macro coupling of a preset restore.

#include "control/ModuleHost.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "support/MessageLoop.h"
#include "engine/KillStateHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "pools/ids/SharedIdentifiers.h"
#include "support/SimulatedAudioThread.h"
#include "support/ScriptedInterface.h"

#include "processors/midi/MidiProcessorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/dispatch/library/Processor.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "scripting/content/ScriptPanel.h"
#include "scripting/content/ValueTreeUpdateWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <limits>

namespace vezu::test
{
namespace
{
// Does not derive from the test class itself, so that fixtures can combine it with different
// hosts. The controller is declared first because the module is built from it and has to be
// destroyed before it.
template <class Controller> struct ContentFixture
{
    Controller mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };

    void compile (const juce::String& onInit)
    {
        // Surrounds the tested code with a prelude in front of it and a set of callbacks, from
        // which the tests read "runs" and "seen" by component name.
        compileScript (module, countingScriptPrelude + onInit, countingScriptCallbacks());
    }

    // No result object is passed, so a failing expression is not reported as such; it can show
    // just as an unexpected value in the caller's check.
    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    void run (const juce::String& code)
    {
        const auto r = module.getScriptEngine()->execute (code);
        // A failed ASSERT in a helper leaves the helper, not the test that called it, so the lines
        // after run() are still executed.
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    }

    ScriptingApi::Content& content() { return *module.getContent(); }
};

struct ScriptingContentContent : ::testing::Test, ContentFixture<HeadlessModuleHost>
{
};
} // namespace

TEST_F (ScriptingContentContent, AFreshContentIs600By50AndLooksUpComponentsByPattern)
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

    // The pattern is searched anywhere in the name: "Knob" also finds "OtherKnob", and "^Knob"
    // does not. An unfinished expression such as "(" finds nothing instead of raising an error.
    for (const auto& c : { Case{ ".*", 3 }, Case{ "Knob", 2 }, Case{ "^Knob", 1 }, Case{ "(", 0 }, Case{ "x", 0 } })
        EXPECT_EQ ((int) eval ("Content.getAllComponents(\"" + juce::String (c.pattern) + "\").length"), c.count)
            << c.pattern;

    EXPECT_TRUE ((bool) eval ("Content.componentExists(\"Panel\")"));
    EXPECT_FALSE ((bool) eval ("Content.componentExists(\"Missing\")"));
    EXPECT_TRUE (eval ("Content.getComponent()").isVoid());
    EXPECT_EQ (content().getComponent ("Panel")->getObjectName().toString(), "ScriptPanel");
}

// A component's place in the list by name and by object, the macro choices of the first
// component (none without components), and a cleared list whose components let go of the script.
TEST_F (ScriptingContentContent, PlacesByNameAndObjectMacroChoicesAndAClearedList)
{
    auto& c = content();
    EXPECT_TRUE (c.getMacroOptionList().isEmpty());

    compile ("const var A = Content.addKnob(\"A\", 0, 0); const var P = Content.addPanel(\"P\", 0, 0);\n"
             "P.setPaintRoutine(function(g) {});");

    EXPECT_EQ (c.getComponentIndex ("A"), 0);
    EXPECT_EQ (c.getComponentIndex ("P"), 1);
    EXPECT_EQ (c.getComponentIndex ("Missing"), -1);
    EXPECT_EQ (c.indexOfComponent (c.getComponent ("P")), 1);
    EXPECT_EQ (c.indexOfComponent (nullptr), -1);

    const auto options = c.getMacroOptionList();
    // The first entry stands for no macro and eight follow, so a macro's number is also its place
    // in the list.
    ASSERT_EQ (options.size(), 9);
    EXPECT_EQ (options[0], "No MacroControl");
    EXPECT_EQ (options[8], "Macro 8");

    // This reference keeps the panel alive after the list lets go of it, so that its paint routine
    // can still be looked at.
    ScriptingApi::Content::ScriptComponent::Ptr held (c.getComponent ("P"));
    c.clearComponents();
    EXPECT_EQ (c.getNumComponents(), 0);
    EXPECT_EQ (c.indexOfComponent (held.get()), -1);
    EXPECT_FALSE (dynamic_cast<ScriptingApi::Content::ScriptPanel&> (*held).hasPaintRoutine());
}

// The fifty methods come in their published order, and one taken off the Content and called
// with another this does nothing.
TEST_F (ScriptingContentContent, TheMethodsComeInTheirOrderAndWorkOnlyOnTheContent)
{
    // Stored in another object, the functions are called with that object as "this", which is what
    // makes them do nothing below.
    compile ("var other = { size: Content.getInterfaceSize, add: Content.addKnob };");
    const auto& methods = content().getProperties();
    ASSERT_EQ (methods.size(), 50);

    struct Case
    {
        int index;
        const char* name;
    };

    // Samples from the start, the middle and the end pin the order: a method inserted or removed
    // in between shifts the later ones.
    for (const auto& c : { Case{ 0, "addButton" }, Case{ 13, "addDynamicContainer" }, Case{ 21, "makeFrontInterface" },
                           Case{ 25, "getComponent" }, Case{ 39, "setKeyPressCallback" }, Case{ 47, "callAfterDelay" },
                           Case{ 49, "refreshDragImage" } })
        EXPECT_EQ (methods.getName (c.index).toString(), c.name) << c.index;

    for (int i = 0; i < methods.size(); ++i)
        EXPECT_TRUE (methods.getValueAt (i).isMethod()) << methods.getName (i).toString();

    EXPECT_TRUE (eval ("other.size()").isVoid());
    EXPECT_TRUE (eval ("other.add(\"Stray\", 0, 0)").isVoid());
    EXPECT_EQ (content().getComponent ("Stray"), nullptr);
    EXPECT_EQ (juce::JSON::toString (eval ("Content.getInterfaceSize()"), true), "[600, 50]");
}

// Content's setColour colours the component it is called on, and nothing on the Content itself.
TEST_F (ScriptingContentContent, SetColourWorksOnTheComponentItIsCalledWith)
{
    compile ("const var k = Content.addKnob(\"Knob\", 0, 0);");
    auto* knob = content().getComponent ("Knob");
    ASSERT_NE (knob, nullptr);
    const auto setColour = content().getProperty ("setColour").getNativeFunction();
    ASSERT_NE (setColour, nullptr);

    struct Case
    {
        juce::var thisObject;
        juce::uint32 expected;
    };

    // Goes through 64 bits because an opaque colour has its top bit set and does not fit a signed
    // 32-bit int; the last conversion then keeps all 32 bits.
    const auto bgColour = [&] { return (juce::uint32) (juce::int64) knob->getPropertyValue ("bgColour"); };
    const auto before = bgColour();

    // The Content comes first, while the knob still has its original colour; after the second case
    // an unwanted change could not be told from a wanted one.
    for (const auto& c : { Case{ juce::var (&content()), before }, Case{ juce::var (knob), 0xFF102030u } })
    {
        // Index 0 addresses the background colour, as the property read back shows.
        const juce::var args[] = { 0, (juce::int64) 0xFF102030 };
        // The native function is called directly so that the test can choose the "this" object,
        // which a script call on the knob would fix.
        setColour (juce::var::NativeFunctionArgs (c.thisObject, args, 2));
        EXPECT_EQ (bgColour(), c.expected);
    }
}

TEST_F (ScriptingContentContent, UniqueIdsTakeTheFirstFreeNumber)
{
    compile ("Content.addKnob(\"Knob3\", 0, 0); Content.addKnob(\"Knob4\", 0, 0); Content.addKnob(\"Panel1\", 0, 0);");

    struct Case
    {
        const char* id;
        const char* expected;
    };

    // The search starts at the id's own number and goes up: "Knob3" finds 3 and 4 taken and gives
    // 5, although 1 and 2 are free. A free id such as "Knob10" is kept. Numbers start at 1, so
    // "Knob0" becomes "Knob1", and "Panel" without a number skips the taken "Panel1".
    for (const auto& c : { Case{ "Knob0", "Knob1" }, Case{ "Knob3", "Knob5" }, Case{ "Knob10", "Knob10" },
                           Case{ "Panel", "Panel2" }, Case{ "Slider7", "Slider7" } })
        EXPECT_EQ (content().createUniqueComponentId (c.id).toString(), c.expected) << c.id;
}

TEST_F (ScriptingContentContent, EachNewComponentIsAnAttributeOfItsProcessorAtOnce)
{
    const auto& attributes = *module.getDispatcher().getSlotSender (dispatch::library::Processor::Attributes);
    ASSERT_EQ (attributes.getNumSlots(), 0);

    struct Case
    {
        const char* type;
        const char* name;
        int numSlots;
    };

    // Components can be added just between these two calls, which stand in for a compilation here
    // so that the slots can be counted after each single addition.
    content().beginInitialization();

    for (const auto& c : { Case{ "ScriptSlider", "A", 1 }, Case{ "ScriptButton", "B", 2 },
                           Case{ "ScriptSlider", "A", 2 },   // the same one again
                           Case{ "ScriptSlider", "B", 2 } }) // the name of another class
    {
        content().addComponent (c.type, c.name, 0, 0);
        // Read before endInitialization, since a new component has to count at once and not at the
        // end of the definition.
        EXPECT_EQ (attributes.getNumSlots(), c.numSlots) << c.type << " " << c.name;
    }

    content().endInitialization();
}

TEST_F (ScriptingContentContent, AComponentAddedAfterOnInitIsNullAndChangesNothing)
{
    compile ("Content.addKnob(\"Knob\", 0, 0);");
    // The whole tree as text, so that a stray node or property left behind by a refused call would
    // be noticed.
    const auto treeBefore = content().getComponentTree().toXmlString();

    EXPECT_TRUE (eval ("Content.addKnob(\"Late\", 0, 0)").isVoid());
    EXPECT_EQ (content().addComponent ("ScriptSlider", "Late", 0, 0), nullptr);
    EXPECT_EQ (content().getNumComponents(), 1);
    EXPECT_EQ (content().getComponentTree().toXmlString(), treeBefore);
    EXPECT_TRUE (mc.drainConsole().isEmpty()) << "the refusal shows nothing";
}

TEST_F (ScriptingContentContent, AMissingComponentIsNothingAndShowsNothing)
{
    compile ("Content.addKnob(\"Knob\", 0, 0);");

    EXPECT_TRUE (eval ("Content.getComponent(\"NoSuchComponent\")").isVoid());
    EXPECT_TRUE (mc.drainConsole().isEmpty());
    EXPECT_NE (eval ("Content.getComponent(\"Knob\")").getObject(), nullptr);
}

TEST_F (ScriptingContentContent, MisusedCallsReportTheirTextAndAPanelDragAlwaysSaysTrue)
{
    compile ("const var p = Content.addPanel(\"P\", 0, 0); const var uph = Engine.createUserPresetHandler();");
    // Throws away what compiling wrote, so that the loop sees the output of its own calls.
    mc.drainConsole();

    struct Case
    {
        const char* call;
        const char* message; // null: the console stays empty
    };

    // Neither the Engine's deprecation notice nor the preset handler's refusals show.
    for (const auto& c :
         { Case{ "Engine.getZoomLevel()", nullptr }, Case{ "Engine.setZoomLevel(1.0)", nullptr },
           // A faulty slot is made like the others and says nothing.
           Case{ "uph.setCustomAutomation([{\"ID\": \"a\", \"min\": 0, \"max\": 1}])", nullptr },
           Case{ "uph.resetToDefaultUserPreset()", nullptr }, Case{ "uph.setPluginParameterGroupNames(5)", nullptr } })
    {
        mc.consoleLines().clear();
        run (juce::String (c.call) + ";");
        const auto console = mc.drainConsole();

        if (c.message == nullptr)
            EXPECT_TRUE (console.isEmpty()) << c.call << ": " << console.joinIntoString ("\n");
        else
            EXPECT_TRUE (console.contains ("1:" + juce::String (c.message))) << c.call;
    }

    // Without a shown interface nobody takes the drag; the call still says true.
    EXPECT_TRUE ((bool) eval ("p.startInternalDrag({})"));
}

TEST_F (ScriptingContentContent, ARecompileKeepsTheComponentsOfTheInterfaceDataWithTheirValues)
{
    // The interface data describes the controls; the script only looks them up, as the
    // product's interface script does.
    juce::ValueTree tree ("ContentProperties");

    // The nodes have the position 10, 20 to show later that properties still come from the data,
    // as neither script sets them.
    for (const auto& [type, id] : { std::pair<const char*, const char*>{ "ScriptSlider", "Input" },
                                    { "ScriptButton", "Switch" },
                                    { "ScriptPanel", "Frame" } })
    {
        juce::ValueTree node ("Component");
        node.setProperty ("type", type, nullptr);
        node.setProperty ("id", id, nullptr);
        node.setProperty ("x", 10, nullptr);
        node.setProperty ("y", 20, nullptr);
        tree.appendChild (node, nullptr);
    }

    content().setContentProperties (tree, true);
    const juce::String script = "const var input = Content.getComponent(\"Input\");\n"
                                "const var frame = Content.getComponent(\"Frame\");\n"
                                "frame.data.fromScript = 1; frame.setPaintRoutine(function(g) {});\n"
                                "inline function onInput(c, v) { runs.own = v; }\ninput.setControlCallback(onInput);";
    compile (script);
    auto* input = content().getComponent ("Input");
    ASSERT_NE (input, nullptr);
    // Attributes are numbered in the order of the components: 0 is "Input", 1 is "Switch". They
    // are set without notification, so no callback runs.
    module.setAttribute (0, 0.75f, juce::dontSendNotification);
    module.setAttribute (1, 1.0f, juce::dontSendNotification);

    // The first pass repeats the same script and shows that objects and values survive. The second
    // uses a script that sets nothing, so that what the first script attached has to be gone after
    // the loop.
    for (int pass = 0; pass < 2; ++pass)
    {
        compile (pass == 0 ? script : juce::String ("const var input = Content.getComponent(\"Input\");"));
        ASSERT_EQ (content().getNumComponents(), 3) << pass;
        EXPECT_TRUE ((bool) eval ("Content.componentExists(\"Input\")")) << pass;

        // The same objects, so views and host parameters stay connected, with their values.
        EXPECT_EQ (content().getComponent ("Input"), input) << pass;
        EXPECT_FLOAT_EQ (module.getAttribute (0), 0.75f) << pass;
        EXPECT_FLOAT_EQ (module.getAttribute (1), 1.0f) << pass;
        EXPECT_EQ ((int) content().getComponent ("Switch")->getPropertyValue ("x"), 10) << pass;
    }

    // The second script set no callbacks: the old script's are gone, and so is the panel data.
    EXPECT_EQ (input->getCustomControlCallback(), nullptr);
    auto* frame = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (content().getComponent ("Frame"));
    ASSERT_NE (frame, nullptr);
    EXPECT_FALSE (frame->hasPaintRoutine());
    EXPECT_TRUE (eval ("Content.getComponent(\"Frame\").data.fromScript").isVoid());
}

// A name is any text: a blank, a dot or a letter outside ASCII names a component like any other,
// and its value goes through the saved XML and back.
TEST_F (ScriptingContentContent, AnyTextNamesAComponentAndItsValueSurvivesTheXml)
{
    // The UTF-8 bytes are wrapped explicitly, because a JUCE string made from a plain literal is
    // expected to be ASCII.
    const juce::String names[] = { "Knob 1", "Gain.L", juce::CharPointer_UTF8 ("Gr\xc3\xbcn"), "a/b" };
    juce::String script;

    for (const auto& n : names)
        script << "Content.addKnob(\"" << n << "\", 5, 6);\n";

    compile (script);
    ASSERT_EQ (content().getNumComponents(), 4);

    for (int i = 0; i < 4; ++i)
    {
        const auto& n = names[i];
        const auto q = "\"" + n + "\"";
        EXPECT_TRUE ((bool) eval ("Content.componentExists(" + q + ")")) << n;
        run ("Content.setPropertiesFromJSON(" + q + ", { \"x\": 40 });");
        EXPECT_EQ ((int) eval ("Content.getComponent(" + q + ").get(\"x\")"), 40) << n;
        // Gives the four knobs 0.1 to 0.4, all different, so that values swapped between names
        // would be found.
        run ("Content.getComponent(" + q + ").setValue(" + juce::String (i + 1) + " / 10);");
    }

    // The state is written to text and parsed again. Restoring the tree directly would never put
    // the names through the XML escaping.
    auto xml = juce::parseXML (content().exportAsValueTree().toXmlString());
    ASSERT_NE (xml, nullptr);
    const auto saved = juce::ValueTree::fromXml (*xml);
    // Sets all values to 0 first, so the numbers checked below can come from nothing but the
    // restore.
    run ("for (c in Content.getAllComponents(\".*\")) c.setValue(0);");
    content().restoreFromValueTree (saved);

    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ ((float) content().getComponent (names[i])->getValue(), (float) (i + 1) / 10.0f) << names[i];

    // The interface data names them the same way, and a repeated name makes a second component.
    auto tree = juce::ValueTree::fromXml (*juce::parseXML (content().getComponentTree().toXmlString()));
    auto twin = tree.getChild (0).createCopy();
    twin.setProperty ("x", 70, nullptr);
    twin.appendChild (juce::ValueTree ("Component")
                          .setProperty ("type", "ScriptButton", nullptr)
                          .setProperty ("id", "Inner", nullptr),
                      nullptr);
    tree.appendChild (twin, nullptr);
    content().setContentProperties (tree, true);
    compile ("Content.setPropertiesFromJSON(\"Knob 1\", { \"y\": 90 });");

    // Four knobs, the twin and the button nested in the twin make six. The twin follows the
    // original four, so its index is 4.
    ASSERT_EQ (content().getNumComponents(), 6);
    // With two components of the same name, a lookup by name gives the first.
    EXPECT_EQ (content().getComponent ("Knob 1"), content().getComponentByIndex (0));
    EXPECT_EQ (content().getComponentByIndex (4)->getName().toString(), "Knob 1");
    EXPECT_EQ ((int) content().getComponentByIndex (4)->getPropertyValue ("x"), 70);
    EXPECT_NE (content().getComponent ("Inner"), nullptr);

    // Setting properties by name reaches both components of that name, unlike the lookup.
    for (int i : { 0, 4 })
        EXPECT_EQ ((int) content().getComponentByIndex (i)->getPropertyValue ("y"), 90) << i;

    EXPECT_TRUE (eval ("Content.addKnob(\"\", 0, 0)").isVoid());
}

TEST_F (ScriptingContentContent, ACompilationRunsWithTheExecutingFlagRaisedAndLowersItOnEveryEnd)
{
    auto* globals = mc.host()->getScriptCompileBroadcaster().getGlobalVariableObject();
    ASSERT_NE (globals, nullptr);
    bool seen = false;
    // A method on the global object lets the script call back into the test in the middle of its
    // own onInit, the one moment at which the flag can be seen raised.
    globals->setMethod ("probe",
                        [&] (const juce::var::NativeFunctionArgs&)
                        {
                            seen = module.isExecuting();
                            return juce::var();
                        });

    compile ("Globals.probe();");
    EXPECT_TRUE (seen);
    EXPECT_FALSE (module.isExecuting());

    // A failing compilation lowers it too.
    seen = false;
    // Loads the callbacks directly and compiles by hand because this script is meant to fail: the
    // probe runs first, then the call to the unknown function ends the compilation.
    ASSERT_TRUE (module.splitScriptIntoCallbacks (juce::String (countingScriptPrelude) +
                                                  "Globals.probe(); missing();\n" + countingScriptCallbacks()));
    module.compileScript();
    EXPECT_FALSE (module.wasLastCompileOk());
    EXPECT_TRUE (seen);
    EXPECT_FALSE (module.isExecuting());
    // The method captures locals of this test by reference, and the global object belongs to the
    // host, which lives longer; left in place, it could be called after they are gone.
    globals->removeProperty ("probe");
}

TEST_F (ScriptingContentContent, TheCustomDataOfTheFrontInterfaceTravelsWithItsStateOnlyWhenPersistent)
{
    // Both cases follow the same steps. The data is set to 7 and the script compiled again, whose
    // "var data" starts at 0: persistent data returns to 7, other data stays 0. Then 3 goes into
    // the saved state and 1 is set afterwards: a persistent restore brings back 3, otherwise the 1
    // remains.
    struct Case
    {
        bool persistent;
        int afterRecompile, afterRestore;
    };

    for (const auto& c : { Case{ true, 7, 3 }, Case{ false, 0, 1 } })
    {
        // Each case gets its own host, so that data kept by the first cannot leak into the second.
        HeadlessModuleHost host;
        JavascriptMidiProcessor front (host.controller(), "Interface");
        // The module is made the front interface and its save function returns "data" itself, so
        // assigning data.v from outside is enough to change what gets saved.
        const auto script = juce::String ("Content.makeFrontInterface(600, 300);\n"
                                          "const var uph = Engine.createUserPresetHandler();\n"
                                          "var data = { v: 0 };\n"
                                          "uph.setUseCustomUserPresetModel(function(d) { data = d; },\n"
                                          "                                function(n) { return data; }, ") +
                            (c.persistent ? "true" : "false") + ");\nContent.addKnob(\"K\", 0, 0);";
        const auto evalFront = [&] (const juce::String& code) { return front.getScriptEngine()->evaluate (code); };

        compileScript (front, script, countingScriptCallbacks());
        ASSERT_TRUE (front.usesCustomDataModel());

        // A recompilation keeps the custom data when it persists.
        evalFront ("data.v = 7");
        compileScript (front, script, countingScriptCallbacks());
        EXPECT_EQ ((int) evalFront ("data.v"), c.afterRecompile) << c.persistent;

        // The module state carries "CustomJSON": restored from it only when persistent; its
        // "Content" is never read.
        evalFront ("data.v = 3");
        auto state = front.exportAsValueTree();
        // Adds the custom data to the module's exported state before the value is changed to 1, so
        // that the state holds the 3.
        host.host()->getUserPresetHandler().saveStateManager (state, UserPresetIds::CustomJSON);
        evalFront ("data.v = 1");
        front.setAttribute (0, 0.5f, juce::dontSendNotification);
        front.restoreContent (state.createCopy());
        EXPECT_EQ ((int) evalFront ("data.v"), c.afterRestore) << c.persistent;
    }
}

TEST_F (ScriptingContentContent, PreparedForARecompileTheComponentsLetGoOfTheScriptAndTheInterfaceRebuilds)
{
    compile ("const var k = Content.addKnob(\"K\", 0, 0);\n"
             "inline function onK(c, v) {}\nk.setControlCallback(onK);");
    auto* knob = content().getComponent ("K");
    ASSERT_NE (knob, nullptr);
    ASSERT_NE (knob->getCustomControlCallback(), nullptr);

    // Counts notices on the calling thread; the check straight after the call then shows that none
    // was put off.
    struct Counting final : ScriptingApi::Content::RebuildListener
    {
        void contentWasRebuilt() override { ++rebuilds; }
        int rebuilds = 0;
    } screen;

    content().addRebuildListener (&screen);
    ASSERT_FALSE (content().isInitialising());

    // No script follows here. The content stays in its initialising state, waiting for a
    // compilation, which the last check confirms.
    content().prepareForRecompile();
    EXPECT_EQ (screen.rebuilds, 1) << "at once on the message thread";
    EXPECT_EQ (knob->getCustomControlCallback(), nullptr);
    EXPECT_EQ (content().getComponent ("K"), knob) << "kept for the next script";
    EXPECT_TRUE (content().isInitialising());

    // The listener is a local object, so it is taken off before it goes out of scope.
    content().removeRebuildListener (&screen);
}

TEST_F (ScriptingContentContent, ARecompileKeepsSavedValuesAndRunsEachCallbackOnceWithIt)
{
    const juce::String script = "var a = Content.addKnob(\"A\", 0, 0); var b = Content.addButton(\"B\", 0, 0);\n"
                                "var n = Content.addKnob(\"NotSaved\", 0, 0); n.set(\"saveInPreset\", false);";
    compile (script);
    // Set without notification, so the runs counted below come from compiling and not from these
    // lines.
    module.setAttribute (0, 0.25f, juce::dontSendNotification);
    module.setAttribute (1, 1.0f, juce::dontSendNotification);
    module.setAttribute (2, 0.5f, juce::dontSendNotification);

    compile (script);
    EXPECT_FLOAT_EQ (module.getAttribute (0), 0.25f);
    EXPECT_FLOAT_EQ (module.getAttribute (1), 1.0f);

    // The component not saved in presets is the same object: it keeps its value, but no
    // restore runs its callback.
    EXPECT_FLOAT_EQ (module.getAttribute (2), 0.5f);
    EXPECT_EQ ((int) eval ("runs.A"), 1);
    EXPECT_EQ ((int) eval ("runs.B"), 1);
    // Not just the number of runs matters: the callback has to be given the kept value, 0.25, and
    // not the default.
    EXPECT_DOUBLE_EQ ((double) eval ("seen.A"), 0.25);
    EXPECT_TRUE (eval ("runs.NotSaved").isVoid());
}

TEST_F (ScriptingContentContent, AHostRestoreWinsOverACallbackStillQueuedForAnEarlierValue)
{
    compile ("var a = Content.addKnob(\"A\", 0, 0); a.set(\"max\", 1);");
    SimulatedAudioThread audio (*mc.host());
    audio.render (4);
    // The case needs callbacks that are queued, which takes running audio; without this check the
    // test could pass for the wrong reason.
    ASSERT_TRUE (mc.getKillStateHandler().isAudioRunning());

    // The form of a saved interface: one "Control" node per component with its type, id and value.
    // Nothing is set up for other components.
    juce::ValueTree preset ("Content");
    juce::ValueTree control ("Control");
    control.setProperty ("type", "ScriptSlider", nullptr);
    control.setProperty ("id", "A", nullptr);
    control.setProperty ("value", 0.25, nullptr);
    preset.appendChild (control, nullptr);

    {
        // The scripting thread waits for the lock: the host's value stays queued while the
        // restore runs its callbacks at once.
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        // Order matters inside the lock: first the host's 0.75, whose callback is left waiting,
        // then the restore to 0.25 that must win over it.
        module.setAttribute (0, 0.75f, juce::sendNotificationSync);
        module.restoreAllControlsFromPreset (preset);
    }

    // Jobs run in order: once this one has run, the queued callback has had its turn.
    std::atomic<bool> drained{ false };
    mc.getJavascriptThreadPool().addJob (JavascriptThreadPool::Task::HighPriorityCallback, &module,
                                         [&] (JavascriptProcessor*)
                                         {
                                             drained = true;
                                             return juce::Result::ok();
                                         });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return drained.load(); }));

    EXPECT_FLOAT_EQ (module.getAttribute (0), 0.25f);
    // A queued callback that still carried the earlier value would run after the restore and leave
    // 0.75 here, although the attribute itself is right.
    EXPECT_DOUBLE_EQ ((double) eval ("seen.A"), 0.25);
}

TEST_F (ScriptingContentContent, ARestoreHandsADeferredOwnCallbackToTheScriptingThread)
{
    // C's member syntax writes the tree only, which does not make its callback deferred.
    compile ("var own = {};\n"
             "inline function onOwn(c, v) { own[c.getId()] = v; }\n"
             "var a = Content.addKnob(\"A\", 0, 0); a.set(\"deferControlCallback\", true);\n"
             "var b = Content.addKnob(\"B\", 0, 0);\n"
             "var c = Content.addKnob(\"C\", 0, 0); c.deferControlCallback = true;\n"
             "for (k in [a, b, c]) k.setControlCallback(onOwn);");
    SimulatedAudioThread audio (*mc.host());
    audio.render (4);
    ASSERT_TRUE (mc.getKillStateHandler().isAudioRunning());
    // The property does read as true for C, so its immediate callback below is not due to a
    // missing value.
    ASSERT_TRUE ((bool) eval ("c.get(\"deferControlCallback\")"));

    juce::ValueTree preset ("Content");

    for (const auto* id : { "A", "B", "C" })
    {
        juce::ValueTree control ("Control");
        control.setProperty ("type", "ScriptSlider", nullptr);
        control.setProperty ("id", id, nullptr);
        control.setProperty ("value", 0.5, nullptr);
        preset.appendChild (control, nullptr);
    }

    {
        // The scripting thread waits for the lock while the restore runs.
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        // All three controls get the same value 0.5; what differs is when their callback runs and
        // on which thread.
        module.restoreAllControlsFromPreset (preset);
    }

    // "own" is filled by the callback alone, so a missing entry means it has not run: B and C ran
    // inside the restore, and A is still to come.
    EXPECT_TRUE (eval ("own.A").isVoid());
    EXPECT_DOUBLE_EQ ((double) eval ("own.B"), 0.5);
    EXPECT_DOUBLE_EQ ((double) eval ("own.C"), 0.5);
    // A's callback needs the scripting thread, which could not proceed while the lock was held;
    // the loop gives it time to arrive.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !eval ("own.A").isVoid(); }));
    EXPECT_DOUBLE_EQ ((double) eval ("own.A"), 0.5);
}

// Uses a host with a root chain, because macro controls live on that chain and the other fixture's
// tests never ask for one.
struct ContentWithMacros : ::testing::Test, ContentFixture<RootChainHost>
{
};

TEST_F (ContentWithMacros, APresetRestoreSetsCoupledMacrosFromTheNormalisedValue)
{
    compile ("var k = Content.addKnob(\"Knob\", 0, 0); k.set(\"macroControl\", \"Macro 2\");\n"
             "k.set(\"min\", 0); k.set(\"max\", 10);\n"
             "var f = Content.addKnob(\"Flat\", 0, 0); f.set(\"macroControl\", \"Macro 3\");\n"
             "f.set(\"min\", 4); f.set(\"max\", 4);");
    // Macros are numbered from 0 here and from 1 in the script: "Macro 2" is index 1 and "Macro 3"
    // is index 2.
    auto* macro = mc.root().getMacroControlData (1);
    auto* flatMacro = mc.root().getMacroControlData (2);
    auto* other = mc.root().getDispatcher().getSlotSender (2);
    ASSERT_NE (other, nullptr);
    // Looks at the change that is still waiting to be sent asynchronously, so a test can see that
    // one was raised without adding a listener.
    const auto macroChangePending = [other]
    { return other->getPending (dispatch::sendNotificationAsync).isSet (Processor::MacroChange); };
    // Compiling may already have raised a change; it has to be gone first, or the check in the
    // loop would prove nothing.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !macroChangePending(); }));
    ASSERT_NE (macro, nullptr);
    ASSERT_NE (flatMacro, nullptr);

    struct Case
    {
        double value;
        float macroValue;
    };

    // The value is normalised in the range 0 to 10 and scaled to 127: 5 gives 0.5 * 127 = 63.5,
    // while 20 and -3 are held to the ends and give 127 and 0.
    for (const auto& c : { Case{ 5.0, 63.5f }, Case{ 20.0, 127.0f }, Case{ -3.0, 0.0f } })
    {
        // A value that none of the cases produces, so the 4 expected at the end has to be set anew
        // in each pass.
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

        // The macro chain's listeners hear of the change.
        EXPECT_TRUE (macroChangePending()) << c.value;
        // Lets the change be delivered, so that the next pass starts with nothing pending.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return !macroChangePending(); }));

        // min == max has no normalised value: the coupling leaves the macro where the control
        // dispatch put it (the value, held to the slider's range of 4 alone), never a non-number.
        EXPECT_FLOAT_EQ (flatMacro->getCurrentValue(), 4.0f);
    }
}

} // namespace vezu::test

#include "scripting/content/TextInputData.h"

namespace vezu::test
{

TEST_F (ScriptingContentContent, SizeNoticesQueriesAndSmallBindings)
{
    // The knob is added without a position, which gives 0, 0. The variable called "mouse" holds
    // the result of callAfterDelay.
    compile ("var k = Content.addKnob(\"K\");\n"
             "Content.setValuePopupData({fontSize: 14});\n"
             "var mouse = Content.callAfterDelay(10, function() { runs.delayed = 1; });\n"
             "Content.setSuspendTimerCallback(5);");

    struct Case
    {
        const char* expression;
        const char* json;
    };

    // Results are compared as JSON text, which also shows their type. Names are case sensitive, a
    // surplus argument to getComponent gives no component, and the drag queries have nothing to
    // report as long as no listener is there.
    for (const auto& c :
         { Case{ "[k.get(\"x\"), k.get(\"y\")]", "[0, 0]" }, Case{ "mouse", "0" },
           Case{ "Content.getComponent(\"K\", 1)", "null" }, Case{ "Content.componentExists(\"k\")", "false" },
           Case{ "typeof Content.getComponentUnderDrag()", "\"void\"" }, Case{ "Content.refreshDragImage()", "false" },
           Case{ "Content.isMouseDown()", "0" } })
        EXPECT_EQ (juce::JSON::toString (eval (c.expression), true), c.json) << c.expression;

    EXPECT_EQ ((int) content().getValuePopupData()["fontSize"], 14);
    // The delayed function was due 10 ms after compiling, but it needs a running message loop to
    // be called.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("runs.delayed") == 1; }));

    // Size changes reach the listeners once both sides are set.
    struct Sizes
    {
        juce::StringArray heard;
        JUCE_DECLARE_WEAK_REFERENCEABLE (Sizes)
    } sizes;

    content().interfaceSizeBroadcaster.addListener (
        &sizes, [] (Sizes& s, int w, int h) { s.heard.add (juce::String (w) + "x" + juce::String (h)); }, false);
    // A height of 0 leaves the size incomplete, so the width of 300 alone raises no notice. The
    // first height of 200 completes 300x200, and repeating it changes nothing.
    eval ("Content.setHeight(0)");
    eval ("Content.setWidth(300)");
    eval ("Content.setHeight(200)");
    eval ("Content.setHeight(200)");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !sizes.heard.isEmpty(); }));
    // Runs the loop a little longer, so that a surplus notice would arrive before the texts are
    // compared.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (sizes.heard.joinIntoString (" "), "300x200");

    // The first listener that answers a query gives the result.
    struct Answering final : ScriptingApi::Content::RebuildListener
    {
        explicit Answering (juce::var a) : answer (a) {}
        void contentWasRebuilt() override {}
        bool onDragAction (int, ScriptingApi::Content::ScriptComponent*, juce::var& data) override
        {
            // An undefined answer makes the listener decline: it returns false and leaves the data
            // alone, so the next listener is asked.
            if (answer.isUndefined())
                return false;

            data = answer;
            return true;
        }
        juce::var answer;
    } silent (juce::var::undefined()), first ("Knob"), second ("Other");

    // The order of registration decides: the first listener declines, the second answers "Knob",
    // and the answer "Other" of the third is never used.
    content().addRebuildListener (&silent);
    content().addRebuildListener (&first);
    content().addRebuildListener (&second);
    EXPECT_EQ (eval ("Content.getComponentUnderDrag()").toString(), "Knob");
    EXPECT_TRUE ((bool) eval ("Content.refreshDragImage()"));
    content().removeRebuildListener (&silent);
    content().removeRebuildListener (&first);
    content().removeRebuildListener (&second);

    eval ("Content.clear()");
    // Clearing goes beyond the components: the Content loses its script methods too, so this has
    // to be the last step of the test.
    EXPECT_FALSE (content().hasMethod ("addKnob"));
}

TEST_F (ScriptingContentContent, TextInputCommitsOrCancelsOnceAndGoesQuietlyOnAnyThread)
{
    compile ("var answers = [];\n"
             "function answer(ok, text) { answers.push((ok ? \"ok:\" : \"cancel:\") + text); }\n"
             "Content.makeFrontInterface(600, 300);");
    juce::Component host;
    host.setSize (300, 100);

    // Asking for an input and showing it are two steps: the content keeps the request, and the
    // editor appears once show() is given a parent. The plain pointer returned does not keep the
    // input alive.
    auto open = [&] (const juce::String& properties)
    {
        eval ("Content.showModalTextInput(" + properties + ", answer)");
        auto* input = dynamic_cast<TextInputData*> (content().getCurrentTextInput().get());
        EXPECT_NE (input, nullptr);
        input->show (host);
        return input;
    };

    // Defaults: across the top of the host, centred, the text selected.
    auto* first = open ("{text: \"first\", alignment: \"sideways\"}");
    ASSERT_NE (first->getEditor(), nullptr);
    // Without a position the editor spans the host's width of 300 at a height of 20. The unknown
    // alignment name "sideways" falls back to centred.
    EXPECT_EQ (first->getEditor()->getBounds(), juce::Rectangle<int> (0, 0, 300, 20));
    EXPECT_EQ (first->getAlignment(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (first->getEditor()->getHighlightedText(), "first");

    // A second request removes the first editor without its callback.
    auto* second = open ("{text: \"second\", x: 10, y: 20, width: 100, height: 30, alignment: \"left\"}");
    // Still one child after the second request, so the first editor has been taken out of the
    // host.
    EXPECT_EQ (host.getNumChildComponents(), 1);
    EXPECT_EQ (second->getEditor()->getBounds(), juce::Rectangle<int> (10, 20, 100, 30));

    second->getEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The key is handled at once, but the answer reaches the script later, so it has to be waited
    // for.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("answers.length") == 1; }));
    EXPECT_EQ (eval ("answers[0]").toString(), "ok:second");
    EXPECT_EQ (host.getNumChildComponents(), 0);
    // Closing again after the commit must send nothing: the next answer to arrive is the third
    // input's, at index 1.
    second->close (false);

    auto* third = open ("{text: \"third\"}");
    third->getEditor()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("answers.length") == 2; }));
    EXPECT_EQ (eval ("answers[1]").toString(), "cancel:third");

    // The last reference dropped off the message thread (which waits here, as it would for the
    // script lock) neither blocks nor calls back; the editor goes on the message thread.
    auto* fourth = open ("{text: \"fourth\"}");
    ASSERT_NE (fourth->getEditor(), nullptr);
    // Takes a second reference before the next request replaces the content's own, so that this
    // variable becomes the last owner and can be cleared on another thread.
    auto last = content().getCurrentTextInput();
    eval ("Content.showModalTextInput({text: \"unshown\"}, answer)");
    runOnOtherThread ([&] { last = nullptr; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return host.getNumChildComponents() == 0; }));
    // Gives a wrongly sent callback time to arrive; without it the unchanged count would prove
    // little.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ ((int) eval ("answers.length"), 2);
}

TEST_F (ScriptingContentContent, TextInputTakesAProjectFontBeforeASystemFontOfThatName)
{
    // A project font is a "Font" node that carries the file's bytes and the id scripts use for it.
    juce::ValueTree fonts ("CustomFonts"), font ("Font");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (juce::File ("/usr/share/fonts/truetype/lato/Lato-Regular.ttf").loadFileAsData (bytes));
    font.setProperty ("Data", bytes, nullptr);
    // The id differs from the name inside the font file, so a result of "Lato" for "ProjectFace"
    // shows that the project's font was taken.
    font.setProperty ("FontId", "ProjectFace", nullptr);
    fonts.appendChild (font, nullptr);
    mc.loadCustomFonts (fonts);

    compile ("function answer(ok, text) {}");
    juce::Component host;
    host.setSize (300, 100);

    struct Case
    {
        const char* properties;
        const char* typefaceName;
        float height;
    };

    // An unknown name is kept and passed on as a system font name. A size without a font name has
    // no effect: the height is 14, not 30.
    for (const auto& c : { Case{ "{fontName: \"ProjectFace\", fontSize: 20}", "Lato", 20.0f },
                           Case{ "{fontName: \"NoSuchFace\", fontSize: 18}", "NoSuchFace", 18.0f },
                           Case{ "{fontSize: 30}", nullptr, 14.0f } })
    {
        eval ("Content.showModalTextInput(" + juce::String (c.properties) + ", answer)");
        auto* input = dynamic_cast<TextInputData*> (content().getCurrentTextInput().get());
        ASSERT_NE (input, nullptr) << c.properties;
        input->show (host);

        if (c.typefaceName != nullptr)
        {
            EXPECT_EQ (input->getFont().getTypefaceName(), juce::String (c.typefaceName)) << c.properties;
        }

        EXPECT_FLOAT_EQ (input->getFont().getHeight(), c.height) << c.properties;
    }
}

} // namespace vezu::test

namespace vezu::test
{
namespace
{
// Writes each call into one list in the order it comes, so that a single text comparison checks
// the calls, their arguments and their sequence.
struct RecordingScreens final : ScriptingApi::Content::ScreenshotListener
{
    void makeScreenshot (const juce::File& target, juce::Rectangle<float> area) override
    {
        // Records the file's name without its folder, because the test's temporary folder has a
        // different path in each run.
        calls.add ("make " + target.getFileName() + " " + area.toString());
    }

    void prepareScreenshot() override { calls.add ("prepare"); }
    void waitForScreenshot() override { calls.add ("wait"); }
    void visualGuidesChanged() override { calls.add ("guides"); }

    // Empties the list as it reads it, so each check sees the calls made since the one before.
    juce::String take()
    {
        auto s = calls.joinIntoString (", ");
        calls.clear();
        return s;
    }

    juce::StringArray calls;
};
} // namespace

TEST_F (ScriptingContentContent, KeyCallbacksAreOnePerKeyAndConsumeTheirKey)
{
    compile ("var keys = []; function onA(e) { keys.push(e.keyCode); } function onB(e) { keys.push(-1); }\n"
             "Content.setKeyPressCallback(\"a\", onB); Content.setKeyPressCallback(\"A\", onA);\n"
             "Content.setKeyPressCallback(\"F5\", onA); Content.setKeyPressCallback(\"F5\", undefined);");
    // Four calls leave one entry: "a" and "A" are the same key, where the later function replaces
    // the earlier, and passing undefined removes the one for F5.
    EXPECT_EQ (content().getNumKeyPressCallbacks(), 1);

    // The return value says whether the key was consumed. F5 has lost its function, and with shift
    // held the same letter counts as another key.
    EXPECT_TRUE (content().handleKeyPress (juce::KeyPress ('a')));
    EXPECT_FALSE (content().handleKeyPress (juce::KeyPress (juce::KeyPress::F5Key)));
    EXPECT_FALSE (content().handleKeyPress (juce::KeyPress ('a', juce::ModifierKeys::shiftModifier, 0)));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("keys.length") == 1; }, 20000));
    // onA pushes the key code and onB would push -1, so this also shows which of the two functions
    // stayed.
    EXPECT_EQ ((int) eval ("keys[0]"), (int) 'a');

    // A recompile starts without key callbacks.
    compile ("");
    EXPECT_EQ (content().getNumKeyPressCallbacks(), 0);
}

TEST_F (ScriptingContentContent, VisualGuidesAndScreenshotsReachTheListenersInOrder)
{
    RecordingScreens screens;
    content().addScreenshotListener (&screens);
    compile ("var p = Content.addPanel(\"P\", 100, 100); var k = Content.addKnob(\"K\", 10, 10);\n"
             "k.set(\"parentComponent\", \"P\");");

    // A guide with one 0 is a line across the whole 600 by 50 interface: [0, 100] lies at y = 100
    // and is 600 wide, [200, 0] stands at x = 200 and is 50 high. Two numbers without a 0 give an
    // empty area, four numbers give a rectangle, and undefined removes all guides. The cases build
    // on each other, so the count grows from 1 to 4 before it drops to 0.
    struct Case
    {
        const char* data;
        int count, kind;
        juce::Rectangle<float> area;
    };

    for (const auto& c :
         { Case{ "[0, 100]", 1, 0, { 0, 100, 600, 1 } }, Case{ "[200, 0]", 2, 1, { 200, 0, 1, 50 } },
           Case{ "[10, 20]", 3, 0, {} }, Case{ "[1, 2, 3, 4]", 4, 2, { 1, 2, 3, 4 } }, Case{ "undefined", 0, -1, {} } })
    {
        SCOPED_TRACE (c.data);
        run ("Content.addVisualGuide(" + juce::String (c.data) + ", 0xFFFF0000)");
        const auto& guides = content().getVisualGuides();
        ASSERT_EQ (guides.size(), c.count);
        // Each call gives exactly one notice, the clearing one included.
        EXPECT_EQ (screens.take(), "guides");

        if (c.count > 0)
        {
            EXPECT_EQ (guides.getLast().kind, c.kind);
            EXPECT_EQ (guides.getLast().area, c.area);
            EXPECT_EQ (guides.getLast().colour, 0xFFFF0000u);
        }
    }

    // A component is captured at its global position; a folder that is no file object gives
    // nothing.
    juce::TemporaryFile folder;
    run ("Content.createScreenshot(k, FileSystem.fromAbsolutePath(\"" + folder.getFile().getFullPathName() +
         "\"), \"shot\")");
    // The knob at 10, 10 sits in a panel at 100, 100, which makes 110, 110 on the interface; 128
    // by 48 is the knob's default size. The listeners are prepared and waited for before the
    // picture is taken, and the name gets its ".png".
    EXPECT_EQ (screens.take(), "prepare, wait, make shot.png 110 110 128 48");
    // Nothing existed at this path before: the call creates the folder, so the test has to remove
    // it.
    EXPECT_TRUE (folder.getFile().isDirectory());
    run ("Content.createScreenshot([0, 0, 10, 10], \"/tmp\", \"shot\")");
    // The refusal comes before anything else, so the listeners are not even told to prepare.
    EXPECT_EQ (screens.take(), "");
    folder.getFile().deleteRecursively();

    content().removeScreenshotListener (&screens);
}

TEST_F (ScriptingContentContent, ControlsAreStoredAndRestoredByFileName)
{
    juce::TemporaryFile file (".xml");
    const auto path = file.getFile().getFullPathName();
    // The label is switched to be saved explicitly, as its value is expected in the file and after
    // the restore.
    compile ("var k = Content.addKnob(\"K\", 0, 0); var l = Content.addLabel(\"L\", 0, 0);\n"
             "l.set(\"saveInPreset\", true);");

    // Twice for the same processor leaves one node holding the second call's values.
    run ("k.setValue(0.25); Content.storeAllControlsAsPreset(\"" + path + "\");");
    run ("k.setValue(0.75); l.setValue(\"text\"); Content.storeAllControlsAsPreset(\"" + path + "\");");
    auto xml = juce::XmlDocument::parse (file.getFile());
    ASSERT_NE (xml, nullptr);
    const auto preset = juce::ValueTree::fromXml (*xml);
    EXPECT_TRUE (preset.hasType ("Preset"));
    ASSERT_EQ (preset.getNumChildren(), 1);
    EXPECT_EQ (preset.getChild (0)["Processor"].toString(), "Script");
    // The stored file holds one node per processor, named by it, with the controls below; 0.75 is
    // from the second call, so the 0.25 was replaced and not kept beside it.
    EXPECT_DOUBLE_EQ ((double) preset.getChild (0).getChildWithProperty ("id", "K")["value"], 0.75);

    // A file that is no XML stays as it was.
    juce::TemporaryFile broken (".xml");
    ASSERT_TRUE (broken.getFile().replaceWithText ("not xml"));
    run ("Content.storeAllControlsAsPreset(\"" + broken.getFile().getFullPathName() + "\");");
    EXPECT_EQ (broken.getFile().loadFileAsString(), "not xml");

    // The last entry of the file name that holds this processor is restored.
    juce::ValueTree collection ("Presets");

    // Both entries are named "One" and hold this processor, with 0.1 first and 0.6 second, so the
    // result tells which one was used.
    for (const auto value : { 0.1, 0.6 })
    {
        juce::ValueTree entry ("Entry");
        entry.setProperty ("FileName", "One", nullptr);
        // Copied because a tree node can have just one parent, and the stored one is needed again
        // for the second entry.
        auto c = preset.getChild (0).createCopy();
        c.getChildWithProperty ("id", "K").setProperty ("value", value, nullptr);
        entry.appendChild (c, nullptr);
        collection.appendChild (entry, nullptr);
    }

    mc.setPresetCollection (collection);
    run ("Content.restoreAllControlsFromPreset(\"One\");");
    EXPECT_FLOAT_EQ ((float) content().getComponent ("K")->getValue(), 0.6f);
    EXPECT_EQ (content().getComponent ("L")->getValue().toString(), "text");
    // No entry has this name, so the call changes nothing and the 0.6 stays.
    run ("Content.restoreAllControlsFromPreset(\"Two\");");
    EXPECT_FLOAT_EQ ((float) content().getComponent ("K")->getValue(), 0.6f);
}

TEST_F (ScriptingContentContent, PopupsAndFactoriesWithoutTheirClasses)
{
    compile ("var a = Content.addPanel(\"A\", 0, 0); var b = Content.addPanel(\"B\", 0, 0);\n"
             "var c = Content.addKnob(\"C\", 0, 0);");

    // A panel shown twice is listed twice, since passing false leaves the open popups as they are.
    run ("a.showAsPopup(false); a.showAsPopup(false);");
    EXPECT_EQ (content().getOpenPopups().size(), 2);
    // Passing true closes the others first: both entries of A go and B is the single one left.
    run ("b.showAsPopup(true);");
    ASSERT_EQ (content().getOpenPopups().size(), 1);
    EXPECT_EQ (content().getOpenPopups()[0]->getName().toString(), "B");
    EXPECT_FALSE (dynamic_cast<ScriptingApi::Content::ScriptPanel*> (content().getComponent ("A"))->isShownAsPopup());

    // The markdown renderer comes from the interface layer, which this test does not register.
    auto typeName = [] (const juce::var& v)
    {
        auto* o = dynamic_cast<DebugableObjectBase*> (v.getObject());
        return o != nullptr ? o->getObjectTypeName().toString() : juce::String();
    };
    EXPECT_EQ (typeName (eval ("Content.createShader(\"\")")), "ScriptShader");
    EXPECT_EQ (typeName (eval ("Content.createSVG(\"\")")), "SVG");
    EXPECT_TRUE (eval ("Content.createMarkdownRenderer()").isUndefined());
}

// A preset's stored value reaches the control as a 32-bit float, with 0 for a number that is
// none; a "JSON" text that does not parse gives the void value, not the control's old one.
TEST_F (ScriptingContentContent, APresetValueIsAFloatZeroForNoNumberAndVoidForBrokenJson)
{
    // The limits leave room for negative numbers and the default is 3, so a result of 0 is neither
    // the lower end nor the default.
    compile ("var k = Content.addKnob(\"K\", 0, 0);\n"
             "k.set(\"min\", -10); k.set(\"max\", 10); k.set(\"defaultValue\", 3);\n"
             "var l = Content.addLabel(\"L\", 0, 0); l.set(\"saveInPreset\", true);\n"
             "var got = 1; inline function onL(c, v) { got = v; } l.setControlCallback(onL);");

    struct Case
    {
        const char* what;
        juce::var stored;
        double expected;
    };

    // 1.0e-40 is below the smallest normal float of about 1.2e-38 and becomes 0. Text that reads
    // as a number is taken as one, 40 is held to the maximum of 10, and the void value from the
    // broken JSON reads as 0.
    for (const auto& c :
         { Case{ "nan", std::numeric_limits<double>::quiet_NaN(), 0.0 },
           Case{ "inf", std::numeric_limits<double>::infinity(), 0.0 }, Case{ "denormal", 1.0e-40, 0.0 },
           Case{ "text", "0.5", 0.5 }, Case{ "broken json", "JSON{", 0.0 }, Case{ "past max", 40.0, 10.0 } })
    {
        // Puts back a value that no case expects, so a restore that did nothing would show as 7.
        run ("k.setValue(7);");
        juce::ValueTree preset ("Content");
        preset.appendChild (juce::ValueTree ("Control")
                                .setProperty ("type", "ScriptSlider", nullptr)
                                .setProperty ("id", "K", nullptr)
                                .setProperty ("value", c.stored, nullptr),
                            nullptr);
        content().restoreAllControlsFromPreset (preset);
        EXPECT_EQ ((double) content().getComponent ("K")->getValue(), c.expected) << c.what;
    }

    juce::ValueTree preset ("Content");
    preset.appendChild (juce::ValueTree ("Control")
                            .setProperty ("type", "ScriptLabel", nullptr)
                            .setProperty ("id", "L", nullptr)
                            .setProperty ("value", "JSON[1,", nullptr),
                        nullptr);
    content().restoreAllControlsFromPreset (preset);
    // "got" starts at 1, so a void value here proves that the callback ran and was handed void.
    EXPECT_TRUE (eval ("got").isVoid()) << eval ("got").toString();
}

// The update watcher watches the component tree between initialisations only: it goes when
// one starts and comes back at its end, after a replaced tree and after a recompile of the tree.
TEST (ScriptingContentTree, TheUpdateWatcherIsGoneWhileTheScriptInitialises)
{
    RootChainHost mc;
    auto* module = new JavascriptMidiProcessor (mc.controller(), "Interface");
    // The module has to be part of the chain, because the last case compiles all scripts starting
    // from the root.
    mc.root().getMidiProcessorChain()->getHandler()->add (module, nullptr);
    compileScript (*module, "Content.addKnob(\"A\", 0, 0);");
    auto& content = *module->getContent();

    // Each step goes on from the state the one before left, so the cases cannot be reordered or
    // run alone.
    struct Case
    {
        const char* step;
        std::function<void()> run;
        bool watching;
    };

    const Case cases[] = {
        { "compiled", [] {}, true },
        { "initialising", [&] { content.beginInitialization(); }, false },
        { "structure changed meanwhile",
          [&] { content.getComponentTree().appendChild (juce::ValueTree ("Component"), nullptr); }, false },
        { "initialised", [&] { content.endInitialization(); }, true },
        { "tree replaced", [&] { content.setContentProperties (juce::ValueTree ("ContentProperties"), true); }, true },
        { "whole tree recompiled", [&] { mc.root().compileAllScripts(); }, true },
    };

    for (const auto& c : cases)
    {
        c.run();
        EXPECT_EQ (content.isWatchingComponentTree(), c.watching) << c.step;
    }
}

TEST (ScriptingContentRestore, OnlyTheNumericPropertiesBecome32BitFloats)
{
    struct Case
    {
        const char* id;
        juce::var stored;
        juce::var restored;
    };

    const auto inf = std::numeric_limits<double>::infinity();
    // Numbers end up as doubles that hold a float's value: 0.1 becomes about 0.10000000149, the
    // int 13 becomes 13.0 and true becomes 1.0. What a float cannot hold, such as 1.0e40 against a
    // limit of about 3.4e38, becomes 0. Ids outside the numeric set keep value and type, so the
    // text "12" stays a text under "text" and becomes a number under "x".
    const Case cases[] = {
        { "text", "12", "12" }, // a label's text stays text
        { "items", "1\n2", "1\n2" },
        { "tooltip", 0.1, 0.1 }, // not a numeric id: untouched
        { "x", "12", 12.0 },
        { "min", "-0.5", -0.5 },
        { "width", 0.1, (double) 0.1f }, // the float's value, not the double's
        { "FontSize", 13, 13.0 },
        { "fontSize", true, 1.0 },
        { "max", inf, 0.0 },
        { "defaultValue", std::nan (""), 0.0 },
        { "alpha", 1.0e-40, 0.0 }, // denormal as a float
        { "height", 1.0e40, 0.0 }, // beyond a float
        { "borderRadius", "abc", 0.0 },
    };

    // Three levels, each with all the properties, show that the root itself and nodes below other
    // nodes are treated alike.
    juce::ValueTree root ("ContentProperties");
    juce::ValueTree child ("Component");
    juce::ValueTree grandChild ("Component");
    child.appendChild (grandChild, nullptr);
    root.appendChild (child, nullptr);

    // The loop variable is a copy, but copies of a ValueTree share the same node, so the
    // properties land in the tree under root.
    for (auto tree : { root, child, grandChild })
        for (const auto& c : cases)
            tree.setProperty (c.id, c.stored, nullptr);

    ScriptingApi::Content::sanitizeNumberProperties (root);

    for (auto tree : { root, child, grandChild })
        for (const auto& c : cases)
        {
            const auto v = tree[c.id];
            // An ordinary comparison would accept the text "12" or the int 12 for 12.0; the type
            // has to match as well.
            EXPECT_TRUE (v.equalsWithSameType (c.restored))
                << tree.getType().toString() << " " << c.id << ": " << v.toString() << " for " << c.stored.toString();
        }

    EXPECT_EQ (ScriptingApi::Content::ScriptComponent::getNumericPropertyIds().size(), 21);
}

TEST (ValueTreeUpdateWatcher, DelaysSuspendsAndNeverNotifiesItsOwnChanges)
{
    // The listener changes the watched tree from inside its own call. If such a change were
    // reported, it would call itself again and the counts below would not hold.
    struct Counter final : ValueTreeUpdateWatcher::Listener
    {
        void valueTreeNeedsUpdate() override
        {
            ++calls;
            tree.setProperty ("id", "changed by the listener", nullptr);
        }

        juce::ValueTree tree;
        int calls = 0;
    };

    Counter counter;
    counter.tree = juce::ValueTree ("ContentProperties");
    // Both hold the same tree: copying a ValueTree copies a handle, so changes made through the
    // counter's member are the ones the watcher sees.
    ValueTreeUpdateWatcher watcher (counter.tree, &counter);

    // A text is no change of structure and is not reported, while a new parent is.
    counter.tree.setProperty ("text", "x", nullptr);
    EXPECT_EQ (counter.calls, 0);
    counter.tree.setProperty ("parentComponent", "P", nullptr);
    EXPECT_EQ (counter.calls, 1);

    {
        // Three additions inside the scope are held back and reported as one when it ends, which
        // takes the count from 1 to 2.
        ValueTreeUpdateWatcher::ScopedDelayer delay (&watcher);

        for (int i = 0; i < 3; ++i)
            counter.tree.appendChild (juce::ValueTree ("Component"), nullptr);

        EXPECT_EQ (counter.calls, 1);
    }

    EXPECT_EQ (counter.calls, 2);

    {
        // Suspending differs from delaying: the change made here is dropped and not reported
        // afterwards.
        ValueTreeUpdateWatcher::ScopedSuspender suspend (&watcher);
        counter.tree.removeChild (0, nullptr);
    }

    EXPECT_EQ (counter.calls, 2);
}

TEST_F (ScriptingContentContent, ScriptCallsRecordTheirPropertiesAndASearchedPropertyStopsTheScript)
{
    juce::ValueTree tree ("ContentProperties");
    juce::ValueTree node ("Component");
    node.setProperty ("type", "ScriptSlider", nullptr);
    node.setProperty ("id", "Input", nullptr);
    node.setProperty ("tooltip", "From the tree", nullptr);
    tree.appendChild (node, nullptr);
    content().setContentProperties (tree, true);

    // addKnob finds the component from the data and just sets its position, which counts as the
    // script's doing. "text" is set twice but recorded once, and the unknown property is not
    // recorded.
    compile ("const var i = Content.getComponent(\"Input\");\n"
             "Content.addKnob(\"Input\", 5, 6);\n"
             "i.set(\"text\", \"Drive\"); i.set(\"text\", \"Drive\"); i.set(\"noSuchProperty\", 1);\n"
             "Content.setPropertiesFromJSON(\"Input\", {max: 5});");
    auto* input = content().getComponent ("Input");
    ASSERT_NE (input, nullptr);

    juce::StringArray recorded;

    for (const auto& id : input->getScriptChangedProperties())
        recorded.add (id.toString());

    EXPECT_EQ (recorded.joinIntoString ("|"), "x|y|text|max") << "the tree's tooltip is not the script's";

    // A development tool asks where "text" is set: that call stops the script, unset.
    input->setSearchedProperty ("text");
    // The first call still takes effect, the second one ends the script before it sets anything:
    // "min" becomes 1 and "text" stays "Drive".
    const auto r = module.getScriptEngine()->execute ("i.set(\"min\", 1); i.set(\"text\", \"Other\");");
    EXPECT_TRUE (r.getErrorMessage().contains ("Here...")) << r.getErrorMessage();
    EXPECT_EQ (input->getPropertyValue ("text").toString(), "Drive");
    EXPECT_DOUBLE_EQ ((double) input->getPropertyValue ("min"), 1.0);
    EXPECT_EQ (input->getScriptChangedProperties().size(), 4) << "nothing is recorded while a property is searched";
    // The search is switched off again, or it would still be in force for the script compiled
    // next.
    input->setSearchedProperty ({});

    // A recompile starts a fresh record.
    compile ("const var i = Content.getComponent(\"Input\");");
    // Looked up again, so that the record read belongs to the component the new script works with.
    input = content().getComponent ("Input");
    ASSERT_NE (input, nullptr);
    EXPECT_TRUE (input->getScriptChangedProperties().isEmpty());
}

// An editing view applies a value per selected component: each component's node is replaced in
// place by one built from the value, undoably, and the component reads the new node. A rebuilt
// content drops the selection.
TEST_F (ScriptingContentContent, ValuesForTheSelectionReplaceTheComponentNodesInPlace)
{
    compile ("Content.addKnob(\"A\", 0, 0); Content.addKnob(\"B\", 0, 0); Content.addPanel(\"P\", 0, 0);");
    auto* edits = hostOf (mc.controller())->getScriptCompileBroadcaster().getScriptComponentEditBroadcaster();
    ASSERT_NE (edits, nullptr);

    auto* a = content().getComponent ("A");
    auto* b = content().getComponent ("B");
    // The order counts: the values applied below are matched to the selected components by
    // position.
    edits->setSelection (juce::Array<EditableScriptComponent*>{ a, b });

    auto object = [] (const juce::String& json) { return juce::JSON::parse (json); };
    // Each value carries type and id because the node is built from it and not merged with the old
    // one.
    edits->applyValuesToSelection (
        juce::Array<juce::var>{ object ("{\"type\": \"ScriptSlider\", \"id\": \"A\", \"x\": 100, \"text\": \"Alpha\"}"),
                                object ("{\"type\": \"ScriptSlider\", \"id\": \"B\", \"y\": 7}") });

    const auto tree = content().getComponentTree();
    // Still three nodes, in the same order and with "P" untouched: the nodes were replaced where
    // they stood, not removed and added at the end.
    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_EQ (tree.getChild (0)["id"].toString(), "A");
    EXPECT_EQ (tree.getChild (1)["id"].toString(), "B");
    EXPECT_EQ (tree.getChild (2)["id"].toString(), "P");
    EXPECT_EQ (tree.getChild (0)["text"].toString(), "Alpha");

    EXPECT_EQ ((int) a->getPropertyValue ("x"), 100);
    EXPECT_EQ (a->getPropertyValue ("text").toString(), "Alpha");
    EXPECT_EQ ((int) b->getPropertyValue ("y"), 7);
    EXPECT_TRUE (edits->getUndoManager().canUndo());

    content().sendRebuildMessage();
    EXPECT_EQ (edits->getNumSelected(), 0);
}

} // namespace vezu::test

namespace vezu::test
{
namespace
{
// Builds a node of the kind the interface data consists of, with just what a component needs: its
// class, its name and a position.
juce::ValueTree componentNode (const char* type, const char* id)
{
    juce::ValueTree node ("Component");
    node.setProperty ("type", type, nullptr);
    node.setProperty ("id", id, nullptr);
    node.setProperty ("x", 0, nullptr);
    node.setProperty ("y", 0, nullptr);
    return node;
}
} // namespace

// New interface data outside a compilation makes its list at once: components of removed nodes
// go, new and nested nodes get theirs. Without the rebuild the list is empty until the next
// compilation. A rebuild of the list from its own data keeps the values of the names.
TEST_F (ScriptingContentContent, NewInterfaceDataRebuildsTheComponentListAtOnce)
{
    compile ("Content.addKnob(\"Keep\", 0, 0); Content.addKnob(\"Drop\", 0, 0);");
    run ("Content.getComponent(\"Keep\").setValue(0.25);");

    // "Keep" is in the old list and the new data, "Drop" is missing from the data, and "Inner"
    // sits one level down, so one call covers a kept, a removed and a nested component.
    juce::ValueTree tree ("ContentProperties");
    tree.appendChild (componentNode ("ScriptSlider", "Keep"), nullptr);
    auto frame = componentNode ("ScriptPanel", "Frame");
    frame.appendChild (componentNode ("ScriptButton", "Inner"), nullptr);
    tree.appendChild (frame, nullptr);

    struct Counting final : ScriptingApi::Content::RebuildListener
    {
        void contentWasRebuilt() override { ++rebuilds; }
        int rebuilds = 0;
    } screen;

    content().addRebuildListener (&screen);
    content().setContentProperties (tree, true);
    content().removeRebuildListener (&screen);

    juce::StringArray names;

    for (int i = 0; i < content().getNumComponents(); ++i)
        names.add (content().getComponentByIndex (i)->getName().toString());

    // The list follows the tree with a parent before its children, which puts "Inner" right behind
    // "Frame".
    EXPECT_EQ (names.joinIntoString ("|"), "Keep|Frame|Inner");
    EXPECT_EQ (screen.rebuilds, 1);

    // Holding the old component does more than keep it readable: its memory cannot be reused, so a
    // different address below really means a new object.
    ScriptingApi::Content::ScriptComponent::Ptr keep (content().getComponent ("Keep"));
    keep->setValue (0.25);
    content().rebuildComponentListFromValueTree();
    ASSERT_EQ (content().getNumComponents(), 3);
    EXPECT_NE (content().getComponent ("Keep"), keep.get()) << "made anew";
    EXPECT_FLOAT_EQ ((float) content().getComponent ("Keep")->getValue(), 0.25f);

    // With false the old components go but none are made; the following compilation builds them
    // from the data, although its script names none.
    content().setContentProperties (tree.createCopy(), false);
    EXPECT_EQ (content().getNumComponents(), 0);
    compile ("");
    EXPECT_EQ (content().getNumComponents(), 3);
}

// A node's own "parentComponent" wins over where it sits, also for a node directly under the
// root, and a node it moves is made once.
TEST_F (ScriptingContentContent, ANodesOwnParentWinsOverTheNesting)
{
    // "Moved" names a parent that comes after it in the tree, so the parent cannot be expected to
    // exist yet when this node is read.
    juce::ValueTree tree ("ContentProperties");
    auto moved = componentNode ("ScriptButton", "Moved");
    moved.setProperty ("parentComponent", "Frame", nullptr);
    tree.appendChild (moved, nullptr);
    tree.appendChild (componentNode ("ScriptPanel", "Frame"), nullptr);
    auto nested = componentNode ("ScriptButton", "Nested");
    // An empty parent is a statement too: it takes the node out of the panel it is nested in and
    // puts it under the root.
    nested.setProperty ("parentComponent", "", nullptr);
    tree.getChild (1).appendChild (nested, nullptr);
    tree.appendChild (componentNode ("ScriptButton", "Plain"), nullptr);

    content().setContentProperties (tree, true);

    // Four nodes give four components; one made at its old and again at its new place would raise
    // the count.
    ASSERT_EQ (content().getNumComponents(), 4);
    const auto root = content().getComponentTree();
    EXPECT_EQ (root.getChildWithProperty ("id", "Frame").getChildWithProperty ("id", "Moved").isValid(), true);
    EXPECT_EQ (root.getChildWithProperty ("id", "Nested").isValid(), true);
    // A node that never named a parent must not be given the property while the others are moved.
    EXPECT_FALSE (root.getChildWithProperty ("id", "Plain").hasProperty ("parentComponent"));
}
} // namespace vezu::test

namespace vezu::test
{
// A rebuild from the tree (as a compile-all starts with) drops the old components, which the old
// script may still hold: they no longer reach its functions, looks, data or timers, and the
// content is not ready again before the next definition ends.
TEST_F (ScriptingContentContent, ARebuildDetachesTheComponentsItDrops)
{
    compile ("const var P = Content.addPanel(\"P\", 0, 0);\n"
             "const var K = Content.addKnob(\"K\", 0, 0);\n"
             "const var laf = Content.createLocalLookAndFeel();\n"
             "P.data.level = 3;\n"
             "P.setPaintRoutine(function(g) { g.fillAll(0xFF000000); });\n"
             "P.setTimerCallback(function() {});\n"
             "P.startTimer(1000);\n"
             "P.setLocalLookAndFeel(laf); K.setLocalLookAndFeel(laf);\n"
             "K.set(\"text\", \"Drive\");\n"
             "K.setControlCallback(function(c, v) {});");
    ASSERT_TRUE (content().isReady());

    // These references play the part of the old script, which may hold its components longer than
    // the content's list does.
    ScriptingApi::Content::ScriptComponent::Ptr oldPanel (content().getComponent ("P"));
    ScriptingApi::Content::ScriptComponent::Ptr oldKnob (content().getComponent ("K"));
    auto* panel = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (oldPanel.get());
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (oldKnob, nullptr);
    // The checks before the rebuild make sure that each of these was set; otherwise "released"
    // could be true for something that never existed.
    ASSERT_TRUE (panel->isTimerRunning());
    ASSERT_TRUE (panel->hasPaintRoutine());
    ASSERT_FALSE (oldKnob->getScriptChangedProperties().isEmpty());

    // Called outside a compilation, so nothing defines the interface anew until the compile at the
    // end of the test.
    content().rebuildComponentListFromValueTree();
    ASSERT_NE (content().getComponent ("P"), oldPanel.get()) << "made anew";
    EXPECT_FALSE (content().isReady());

    struct Case
    {
        const char* what;
        bool released;
    };

    auto* data = panel->getDataObject().getDynamicObject();

    // The conditions are worked out while this list is built, after the rebuild. Data counts as
    // released when it is missing or empty, and a callback when it is gone or no longer valid.
    for (const auto& c :
         { Case{ "panel timer", !panel->isTimerRunning() }, Case{ "paint routine", !panel->hasPaintRoutine() },
           Case{ "panel data", data == nullptr || data->getProperties().isEmpty() },
           Case{ "panel look", panel->getLocalLookAndFeel().getObject() == nullptr },
           Case{ "knob look", oldKnob->getLocalLookAndFeel().getObject() == nullptr },
           Case{ "knob's script-set properties", oldKnob->getScriptChangedProperties().isEmpty() },
           Case{ "control callback",
                 oldKnob->getCustomControlCallback() == nullptr || !oldKnob->getCustomControlCallback()->isValid() } })
        EXPECT_TRUE (c.released) << c.what;

    // An empty script is enough: it is the end of the definition that makes the content ready, not
    // what the script contains.
    compile ("");
    EXPECT_TRUE (content().isReady());
}
} // namespace vezu::test
