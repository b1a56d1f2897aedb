// The interface component base: the setter of the connecting properties, default values in
// the tree, member access, values across threads, the control callback path, links, the
// "Control" preset state and the style-sheet state.

#include "runtime/updaters/UpdateDispatcher.h"
#include "support/MessageLoop.h"
#include "engine/KillStateHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"

#include "processors/core/ProcessorHelpers.h"
#include "processors/modulators/Modulator.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/JuceAssertions.h"
#include "support/ScriptedInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <limits>
#include <thread>

namespace vezu::test
{
namespace
{
using Component = ScriptingApi::Content::ScriptComponent;

// The callback half of the test scripts. onControl counts its calls in controls and keeps what it
// was given in lastValue, so a test can tell whether the shared callback ran, how often, and with
// which value. Both start with values that mean "not yet": 0 calls and -1, which these tests do
// not send.
const char* scriptComponentCallbacks = "var controls = 0; var lastValue = -1;\n"
                                       "function onNoteOn() {}\nfunction onNoteOff() {}\nfunction onController() {}\n"
                                       "function onTimer() {}\n"
                                       "function onControl(c, value) { controls++; lastValue = value; }\n";

// The host is declared before the module because the module is built from the host's controller.
// Members are destroyed in reverse order, so the module also goes first at the end.
struct ScriptComponents : ::testing::Test
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };

    // Compiling again builds the script's components anew, so a test that compiles twice has to
    // look its components up again instead of keeping the earlier pointers.
    void compile (const juce::String& onInit) { compileScript (module, onInit, scriptComponentCallbacks); }

    // Returns just the value of the expression. An error in it is not reported here, so code that
    // has to succeed goes through run, or through execute with a check of the result.
    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    void run (const juce::String& code)
    {
        // The assertion ends run, not the test that called it: gtest's ASSERT macros return from
        // the function they stand in. A test goes on after a failed script and may report
        // follow-up failures.
        const auto r = module.getScriptEngine()->execute (code);
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    }

    Component* component (const juce::String& name) { return module.getContent()->getComponent (name); }
};
} // namespace

// One knob goes through a table of property writes. After each write the test reads the two
// connection indices, whether the tree holds the property, and the value that reads back.
TEST_F (ScriptComponents, TheSetterConnectsMacrosParametersAndKeepsDefaultsOutOfTheTree)
{
    compile ("var k = Content.addKnob(\"Knob\", 10, 20);");
    auto* k = component ("Knob");
    ASSERT_NE (k, nullptr);

    // Defaults of a new component, read through get and member access.
    EXPECT_EQ (eval ("k.get(\"text\")").toString(), "Knob");
    EXPECT_EQ (eval ("k.text").toString(), "Knob");
    EXPECT_TRUE ((bool) eval ("k.get(\"visible\")"));
    EXPECT_EQ (eval ("k.get(\"processorId\")").toString(), " ");
    EXPECT_TRUE (eval ("k.get(\"noSuchProperty\")").isVoid());
    EXPECT_FALSE ((bool) eval ("k.get(\"isPluginParameter\")"));
    // An index of -1 means that the id is not among the component's active properties. Linking
    // puts saveInPreset into the same state in LinksFollowTheValueAndRefuseCycles.
    EXPECT_EQ (k->getIndexForKey ("isPluginParameter"), -1);
    // The text reads back as "Knob" above although the tree has no such property: defaults are
    // answered by the component and stay out of the tree.
    EXPECT_FALSE (k->getPropertyValueTree().hasProperty ("text"));

    // The macro index is one less than the number in the name: "Macro 3" gives 2, "Macro 1" gives
    // 0. "No MacroControl" gives -1, and "macro 3", which differs only in case, matches no option
    // and gives -2. The parameter names Intensity, Bypass and Enabled have the fixed indices -2,
    // -3 and -4, while "Gain" stays at -1 because no module is connected here.
    struct Case
    {
        const char* id;
        juce::var value;
        int macroIndex, parameterIndex;
        bool inTree;
    };

    const juce::Identifier bg ("bgColour");

    for (const auto& c :
         { Case{ "macroControl", "Macro 3", 2, -1, true }, Case{ "macroControl", "Macro 1", 0, -1, true },
           Case{ "macroControl", "macro 3", -2, -1, true }, Case{ "macroControl", "No MacroControl", -1, -1, true },
           Case{ "parameterId", "Bypass", -1, -3, true }, Case{ "parameterId", "Enabled", -1, -4, true },
           Case{ "parameterId", "Intensity", -1, -2, true }, Case{ "parameterId", "Gain", -1, -1, true },
           Case{ "bgColour", (juce::int64) 0x12345678, -1, -1, true },
           Case{ "bgColour", (juce::int64) 0x55FFFFFF, -1, -1, false }, Case{ "x", 0, -1, -1, true },
           Case{ "saveInPreset", true, -1, -1, false } })
    {
        // Both indices go back to -1 before each row. Otherwise a row that expects no connection
        // could pass or fail on what the row before it left behind.
        k->macroIndex = -1;
        k->connectedParameterIndex = -1;
        k->setScriptObjectPropertyWithChangeMessage (c.id, c.value, true);

        SCOPED_TRACE (juce::String (c.id) + " " + c.value.toString());
        EXPECT_EQ (k->macroIndex, c.macroIndex);
        EXPECT_EQ (k->connectedParameterIndex, c.parameterIndex);
        // A write that equals the default leaves no entry: bgColour enters the tree with
        // 0x12345678 and leaves it again with 0x55FFFFFF. saveInPreset set to true is not stored
        // either, while x keeps its entry even at 0.
        EXPECT_EQ (k->getPropertyValueTree().hasProperty (c.id), c.inTree);
        // The value has to read back as it was written, except in the row with the unmatched macro
        // name, where the index of -2 lifts this demand.
        EXPECT_TRUE (k->getPropertyValue (c.id) == c.value || c.macroIndex == -2);
    }

    // Unknown ids are ignored by set; member assignment reaches the tree.
    ASSERT_TRUE (
        module.getScriptEngine()->execute ("k.set(\"noSuchProperty\", 5); k.width = 77; k[\"height\"] = 9;").wasOk());
    EXPECT_EQ ((int) k->getPropertyValue ("height"), 9);
    EXPECT_FALSE (k->getPropertyValueTree().hasProperty ("noSuchProperty"));
    EXPECT_EQ ((int) k->getPropertyValue ("width"), 77);
    EXPECT_EQ (k->getOptionsForProperty ("macroControl").size(), 9);
}

TEST_F (ScriptComponents, ParentComponentMovesTheTreeButNeverBelowItself)
{
    compile ("var a = Content.addKnob(\"A\", 0, 0); var b = Content.addKnob(\"B\", 0, 0);");
    auto* a = component ("A");
    auto* b = component ("B");
    // Taken before anything moves, as the place both knobs start from. Two juce::ValueTree objects
    // are equal when they refer to the same node, so the comparisons below are about identity, not
    // about equal content.
    const auto root = module.getContent()->getComponentTree();

    // Naming a parent has two effects that must agree: the knob's own tree becomes a child of the
    // parent's tree, and the parent is found again as a component.
    b->setScriptObjectProperty ("parentComponent", "A");
    EXPECT_EQ (b->getPropertyValueTree().getParent(), a->getPropertyValueTree());
    EXPECT_EQ (b->getParentScriptComponent(), a);

    // A below B, or B below itself, would cut the trees off: nothing changes.
    a->setScriptObjectProperty ("parentComponent", "B");
    b->setScriptObjectProperty ("parentComponent", "B");
    EXPECT_EQ (a->getPropertyValueTree().getParent(), root);
    // A refused parent leaves the old name in the property, so the text still agrees with the
    // tree. A refused link behaves differently: there the new text is kept.
    EXPECT_EQ (b->getPropertyValue ("parentComponent").toString(), "A");

    a->setScriptObjectProperty ("visible", false);
    // With false the answer is about the component's own visibility, with true it includes the
    // parents. B is visible itself but sits inside the hidden A, so the two answers differ.
    EXPECT_TRUE (b->isShowing (false));
    EXPECT_FALSE (b->isShowing (true));

    // An empty name takes the component out of its parent and puts its tree back directly below
    // the root.
    b->setScriptObjectProperty ("parentComponent", "");
    EXPECT_EQ (b->getPropertyValueTree().getParent(), root);
}

// A component joins the child list of the parent component its "parentComponent" names, once,
// and leaves it when it gets another parent or is destroyed.
TEST_F (ScriptComponents, AChildLeavesItsParentsChildListWhenReparentedOrDestroyed)
{
    compile ("var a = Content.addPanel(\"A\", 0, 0); var b = Content.addPanel(\"B\", 0, 0);\n"
             "var k = Content.addKnob(\"K\", 0, 0);");
    auto* a = component ("A");
    auto* b = component ("B");
    auto* k = component ("K");

    // Entries whose component no longer exists are written as "(gone)" instead of being skipped. A
    // dead reference left in the list therefore makes the comparison fail.
    auto childrenOf = [] (Component* parent)
    {
        juce::StringArray names;

        for (const auto& c : parent->getChildReferences())
            names.add (c != nullptr ? c->getName().toString() : "(gone)");

        return names.joinIntoString (",");
    };

    // The rows build on each other. Naming A twice lists K once, B takes K over from A, a name
    // that does not exist leaves K with B, the empty name takes it out of both lists, and A can
    // then take it back.
    struct Case
    {
        const char* parentName;
        const char* childrenOfA;
        const char* childrenOfB;
    };

    for (const auto& c : { Case{ "A", "K", "" }, Case{ "A", "K", "" }, Case{ "B", "", "K" }, Case{ "Missing", "", "K" },
                           Case{ "", "", "" }, Case{ "A", "K", "" } })
    {
        k->setScriptObjectPropertyWithChangeMessage ("parentComponent", c.parentName, true);
        EXPECT_EQ (childrenOf (a), c.childrenOfA) << c.parentName;
        EXPECT_EQ (childrenOf (b), c.childrenOfB) << c.parentName;
    }

    // Built directly instead of by the script and given a tree of its own, so that this pointer
    // decides how long it lives.
    Component::Ptr loose = new Component (*module.getContent(), "ScriptSlider", "Loose", juce::ValueTree ("Component"));
    loose->setScriptObjectPropertyWithChangeMessage ("parentComponent", "A", true);
    EXPECT_EQ (childrenOf (a), "K,Loose");
    // Dropping the pointer has to destroy the component, which shows that the parent's child list
    // does not keep its entries alive. The entry has to go with it, or the list would show
    // "(gone)".
    loose = nullptr;
    EXPECT_EQ (childrenOf (a), "K");

    // Removing a component that is no child changes nothing; removing one drops every entry.
    a->removeChildReference (b);
    EXPECT_EQ (childrenOf (a), "K");
    a->removeChildReference (k);
    EXPECT_EQ (childrenOf (a), "");
}

// B is linked to A and C to B, so a value set on A has to travel along both links. A is then
// offered C and itself as a target, both of which would close a circle.
TEST_F (ScriptComponents, LinksFollowTheValueAndRefuseCycles)
{
    compile ("var a = Content.addKnob(\"A\", 0, 0); var b = Content.addKnob(\"B\", 0, 0);"
             "var c = Content.addKnob(\"C\", 0, 0);");
    auto* a = component ("A");
    auto* b = component ("B");
    auto* c = component ("C");

    // Set before the link exists, so the 0.25 read from B below can only have been taken over at
    // the moment of linking.
    a->setValue (0.25);
    b->setScriptObjectProperty ("linkedTo", "A");
    EXPECT_EQ (b->getLinkedComponent(), a);
    EXPECT_DOUBLE_EQ ((double) b->getValue(), 0.25);
    // While linked, B does not store a value of its own: saveInPreset is deactivated, which gives
    // the index -1, and the component reports itself as not saved.
    EXPECT_EQ (b->getIndexForKey ("saveInPreset"), -1);
    EXPECT_FALSE (b->isSavedInPreset());

    a->setValue (0.5);
    EXPECT_DOUBLE_EQ ((double) b->getValue(), 0.5);

    // Itself, or a link that closes a cycle (A -> B -> A, A -> C -> B -> A): refused, text kept.
    c->setScriptObjectProperty ("linkedTo", "B");
    a->setScriptObjectProperty ("linkedTo", "C");
    EXPECT_EQ (a->getLinkedComponent(), nullptr);
    EXPECT_EQ (a->getPropertyValue ("linkedTo").toString(), "C");
    a->setScriptObjectProperty ("linkedTo", "A");
    EXPECT_EQ (a->getLinkedComponent(), nullptr);
    a->setValue (0.75);
    // C follows A by way of B, so the value has passed two links, and the refused attempts on A
    // have not disturbed the chain.
    EXPECT_DOUBLE_EQ ((double) c->getValue(), 0.75);

    // Unlinking gives the deactivated ids back.
    b->setScriptObjectProperty ("linkedTo", "");
    EXPECT_EQ (b->getLinkedComponent(), nullptr);
    EXPECT_NE (b->getIndexForKey ("saveInPreset"), -1);
    // This id was inactive before the link as well, so unlinking does not activate it. What comes
    // back is what the link had taken away.
    EXPECT_EQ (b->getIndexForKey ("isPluginParameter"), -1);
}

// A control value set by index (a preset restore, the host) goes to the linked control, and a
// control that links nowhere takes it itself without looking up an empty name.
TEST_F (ScriptComponents, ControlValuesByIndexFollowTheLink)
{
    // The index is the order of creation: A is 0 and B is 1 in the calls below.
    compile ("var a = Content.addKnob(\"A\", 0, 0); var b = Content.addKnob(\"B\", 0, 0);");
    auto* a = component ("A");
    auto* b = component ("B");

    EXPECT_EQ (countJuceAssertions ([&] { module.setControlValue (0, 0.25f); }), 0);
    EXPECT_DOUBLE_EQ ((double) a->getValue(), 0.25);

    b->setScriptObjectProperty ("linkedTo", "A");
    // The value is addressed to B but has to land on A, the control B is linked to. B then shows
    // 0.75 because it follows A.
    EXPECT_EQ (countJuceAssertions ([&] { module.setControlValue (1, 0.75f); }), 0);
    EXPECT_DOUBLE_EQ ((double) a->getValue(), 0.75);
    EXPECT_DOUBLE_EQ ((double) b->getValue(), 0.75);
}

TEST (ScriptComponentMacros, AMacroThatDrivesItsOwnComponentSetsItOnceAndTheCallbackStillRuns)
{
    // This test needs the macro controls of a root chain, so it uses its own host and module
    // instead of the fixture's.
    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
    // The knob's maximum of 127 matches the macro range of 0 to 127 below, so 64 stays 64 on its
    // way from the knob to the macro and back.
    compileScript (module, "var k = Content.addKnob(\"Knob\", 0, 0); k.set(\"max\", 127);", scriptComponentCallbacks);
    auto* k = module.getContent()->getComponent ("Knob");
    ASSERT_NE (k, nullptr);
    auto& macro = *mc.root().getMacroControlData (0);

    // Macro 1 drives the knob's own attribute: setting the macro sets the knob, whose dispatch
    // would set the macro again.
    k->setScriptObjectPropertyWithChangeMessage ("macroControl", "Macro 1", true);
    ASSERT_EQ (k->macroIndex, 0);
    // Closes the circle: the knob is already connected to the macro, and now the macro drives the
    // attribute with the knob's index on the same module.
    macro.addParameter (&module, k->getIndex(), "Knob", {}, { 0.0, 127.0 });

    module.setControlValue (k->getIndex(), 64.0f);

    EXPECT_FLOAT_EQ (macro.getCurrentValue(), 64.0f);
    EXPECT_NEAR ((double) k->getValue(), 64.0, 1.0e-4);
    // The mark that stops the circle has to be taken back once the call is over. If it stayed set,
    // it would still be in force for the next value.
    EXPECT_FALSE (k->settingMacro);

    // The call that came back went on to the script's callback.
    const auto eval = [&] (const char* code) { return module.getScriptEngine()->evaluate (code); };
    // One value must give one callback. A count of 0 would mean that the returning call was
    // swallowed, and 2 or more that the circle had gone round again.
    EXPECT_EQ ((int) eval ("controls"), 1);
    EXPECT_NEAR ((double) eval ("lastValue"), 64.0, 1.0e-4);
}

TEST_F (ScriptComponents, ChangedRunsTheCallbackAtOnceOnlyOnTheScriptingThread)
{
    compile ("var k = Content.addKnob(\"Knob\", 0, 0);");
    auto* k = component ("Knob");
    auto& ksh = mc.getKillStateHandler();
    // Kept so that the real scripting thread can be entered again after the first part, which puts
    // another thread in its place.
    const auto poolThread = mc.getJavascriptThreadPool().getThreadId();

    // On the scripting thread the callback has run when changed() returns.
    int countWhenReturned = -1;
    runOnOtherThread (
        [&]
        {
            // Makes the helper thread the scripting thread for the kill state handler. The count
            // is read on that same thread right after changed(), before the message loop has a
            // chance to deliver anything.
            ksh.setScriptingThreadId (juce::Thread::getCurrentThreadId());
            k->setValue (0.9);
            k->changed();
            countWhenReturned = (int) eval ("controls");
        });
    // Has to come before the second part, which is about threads that are not the scripting
    // thread.
    ksh.setScriptingThreadId (poolThread);
    EXPECT_EQ (countWhenReturned, 1);
    EXPECT_DOUBLE_EQ ((double) eval ("lastValue"), 0.9);
    EXPECT_FALSE (k->isControlCallbackPending());

    struct Case
    {
        const char* thread;
        bool audio;
    };

    // Elsewhere (the message thread, the audio thread) it waits for the dispatcher, and calls
    // made meanwhile run it once, with the value current when it runs.
    for (const auto& c : { Case{ "message", false }, Case{ "audio", true } })
    {
        SCOPED_TRACE (c.thread);
        // The counter goes on from one part to the next, so each row compares with its own
        // starting point instead of with a fixed number.
        const auto before = (int) eval ("controls");

        auto twice = [&]
        {
            k->setValue (0.3);
            k->changed();
            k->changed();
            countWhenReturned = (int) eval ("controls");
        };

        if (c.audio)
            runOnOtherThread (
                [&]
                {
                    // The helper thread counts as an audio thread just for the time of the calls,
                    // and it signs off itself before it ends.
                    ksh.registerAudioThread();
                    twice();
                    ksh.unregisterAudioThread();
                });
        else
            twice();

        // Nothing has run when the two calls return, and the component notes that a callback is
        // due.
        EXPECT_EQ (countWhenReturned, before);
        EXPECT_TRUE (k->isControlCallbackPending());
        // Set after both calls to changed(). That lastValue later reads 0.6 and not 0.3 shows that
        // the value is fetched when the callback runs and is not stored with the request.
        k->setValue (0.6);

        ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("controls") > before; }));
        // Keeps the loop going for two more dispatcher intervals after the first callback, so that
        // a second one, queued by the second call, would show up in the count.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2 * UpdateDispatcher::intervalMs + 10);
        EXPECT_EQ ((int) eval ("controls"), before + 1);
        EXPECT_DOUBLE_EQ ((double) eval ("lastValue"), 0.6);
        EXPECT_FALSE (k->isControlCallbackPending());
    }
}

TEST_F (ScriptComponents, ChangedRepaintsAPanelAfterItsCallback)
{
    compile ("var paints = 0; var p = Content.addPanel(\"P\", 0, 0);\n"
             "p.setPaintRoutine(function(g) { paints++; });");
    auto* p = component ("P");
    // Lets the repaint caused by creating the panel and setting its routine happen first. The
    // count taken next is then the base for the repaint that changed() causes.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2 * UpdateDispatcher::intervalMs + 10);
    const auto paintsBefore = (int) eval ("paints");

    p->changed();
    // Waits for the callback first and for the new paint after it. The paint routine only counts,
    // so a rise in paints is the sign of a repaint.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("controls") == 1; }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("paints") > paintsBefore; }));
}

TEST_F (ScriptComponents, ChangedDuringOnInitDoesNothingThenOrLater)
{
    // The call stands inside onInit itself, where the component exists but the script is still
    // being set up.
    compile ("var k = Content.addKnob(\"Knob\", 0, 0); k.changed();");
    EXPECT_EQ ((int) eval ("controls"), 0);

    // Nothing was kept to run once onInit has ended.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * UpdateDispatcher::intervalMs);
    EXPECT_EQ ((int) eval ("controls"), 0);
}

TEST_F (ScriptComponents, OnlyAnInlineFunctionOfTwoParametersBecomesTheControlCallback)
{
    compile ("var k = Content.addKnob(\"Knob\", 0, 0);\n"
             "inline function two(c, v) {}\ninline function one(c) {}\nfunction plain(c, v) {}\n"
             "k.setControlCallback(two);");
    auto* k = component ("Knob");
    ASSERT_NE (k->getCustomControlCallback(), nullptr);
    // The callable is kept as a pointer, so the check after the refused calls can demand the very
    // same function object and not merely some callback.
    auto* two = k->getCustomControlCallback()->getCallable();
    ASSERT_NE (two, nullptr);

    // Three values that are refused: an inline function with one parameter, a function that is not
    // inline, and a number. The script carries on without an error, and the callback set before
    // stays in place.
    ASSERT_TRUE (module.getScriptEngine()
                     ->execute ("k.setControlCallback(one); k.setControlCallback(plain); k.setControlCallback(5);")
                     .wasOk());
    EXPECT_EQ (k->getCustomControlCallback()->getCallable(), two);

    // Undefined is the way to remove the callback. Unlike the refused values above, it does not
    // leave the old one standing.
    eval ("k.setControlCallback(undefined);");
    EXPECT_EQ (k->getCustomControlCallback(), nullptr);
}

TEST_F (ScriptComponents, TheOwnCallbackRunsInsteadOfOnControlUntilARecompile)
{
    compile ("var own = 0; var k = Content.addKnob(\"Knob\", 0, 0);\n"
             "inline function onKnob(c, v) { own = v; }\nk.setControlCallback(onKnob);");
    auto* k = component ("Knob");
    ASSERT_NE (k->getCustomControlCallback(), nullptr);

    module.controlCallback (k, 0.4);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (double) eval ("own") == 0.4; }, 20000));
    // The component's own callback takes the place of onControl, so the shared counter must not
    // move.
    EXPECT_EQ ((int) eval ("controls"), 0);

    // A recompile clears it: onControl hears the component again (the restored value has
    // reached it once already).
    compile ("var k = Content.addKnob(\"Knob\", 0, 0);");
    k = component ("Knob");
    EXPECT_EQ (k->getCustomControlCallback(), nullptr);
    const auto before = (int) eval ("controls");
    module.controlCallback (k, 0.5);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("controls") == before + 1; }, 20000));
    EXPECT_DOUBLE_EQ ((double) eval ("lastValue"), 0.5);
}

TEST_F (ScriptComponents, TheControlTreeRoundTripsNumbersArraysAndMissingValues)
{
    compile ("var k = Content.addKnob(\"Knob\", 0, 0); var b = Content.addButton(\"Button\", 0, 0);");
    auto* k = component ("Knob");
    auto* b = component ("Button");

    struct Case
    {
        // The value goes through export and restore and has to come out the same. The stored text
        // is filled in just for the array, which is kept as the word JSON followed by its JSON
        // text.
        juce::var value;
        juce::String stored; // empty: stored as it is
    };

    juce::Array<juce::var> list{ 1, 2 };

    for (const auto& c : { Case{ 0.5, {} }, Case{ juce::var (list), "JSON[1, 2]" } })
    {
        k->setValue (c.value);
        const auto state = k->exportState();
        EXPECT_EQ (state.getType().toString(), "Control");
        EXPECT_EQ (state["type"].toString(), "ScriptSlider");
        EXPECT_EQ (state["id"].toString(), "Knob");

        if (c.stored.isNotEmpty())
        {
            // Blanks are taken out on both sides, so the check is about the content and not about
            // how the JSON text is spaced.
            EXPECT_EQ (state["value"].toString().removeCharacters (" "), c.stored.removeCharacters (" "));
        }

        // Overwrites the value between export and restore. Without this the comparison would pass
        // even if restoreState did nothing.
        k->setValue (0);
        k->restoreState (state);
        EXPECT_EQ (juce::JSON::toString (k->getValue()), juce::JSON::toString (c.value));
    }

    // Without "value" the value is 0.0; a number stored as text comes back as a number.
    k->setValue (3);
    k->restoreState (juce::ValueTree ("Control"));
    EXPECT_TRUE (k->getValue().isDouble());
    EXPECT_DOUBLE_EQ ((double) k->getValue(), 0.0);

    juce::ValueTree text ("Control");
    text.setProperty ("value", "0.25", nullptr);
    // A text that reads as a number becomes one: "0.25" in the tree gives the button the value
    // 0.25.
    b->restoreState (text);
    EXPECT_DOUBLE_EQ ((double) b->getValue(), 0.25);
}

// A stored number that is not finite restores as 0, whatever the control's default.
TEST_F (ScriptComponents, AStoredValueThatIsNotFiniteRestoresAsZero)
{
    // The default of 0.5, the value of 0.75 set before each restore and the expected 0 all differ,
    // so the result tells whether the control fell back to its default, kept its value or was set
    // to 0.
    compile ("var k = Content.addKnob(\"Knob\", 0, 0); k.set(\"defaultValue\", 0.5);");
    auto* k = component ("Knob");

    for (const auto stored : { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
    {
        k->setValue (0.75);
        juce::ValueTree state ("Control");
        state.setProperty ("value", stored, nullptr);
        k->restoreState (state);
        EXPECT_DOUBLE_EQ ((double) k->getValue(), 0.0) << stored;
    }
}

// Only the empty text and the single blank mean "no module" and rewrite the parameter.
TEST_F (ScriptComponents, OnlyAnEmptyOrSingleBlankProcessorIdClearsTheParameter)
{
    compile ("var k = Content.addKnob(\"Knob\", 0, 0);");
    auto* k = component ("Knob");

    // One blank and the empty text clear the parameter; two blanks or a tab are taken as names of
    // modules that do not exist, so "Gain" stays. In all four rows no processor ends up connected.
    for (const auto& [processorId, parameterCleared] :
         { std::pair<const char*, bool>{ " ", true }, { "", true }, { "  ", false }, { "\t", false } })
    {
        // Written anew in each pass, because the rows that clear the parameter leave nothing for
        // the following row to test.
        k->setScriptObjectPropertyWithChangeMessage ("parameterId", "Gain", true);
        k->setScriptObjectPropertyWithChangeMessage ("processorId", processorId, true);
        EXPECT_EQ (k->getPropertyValue ("parameterId").toString().isEmpty(), parameterCleared)
            << "\"" << processorId << "\"";
        EXPECT_EQ (k->connectedProcessor.get(), nullptr);
    }
}

// 100,000 brackets once overflowed the stack of the host restoring the state.
TEST_F (ScriptComponents, AStoredJsonValueThatIsRefusedKeepsTheValueAndSaysWhy)
{
    compile ("var k = Content.addKnob(\"Knob\", 0, 0);");
    auto* k = component ("Knob");
    // The value that has to survive each refusal. It is an array, like the kind of value the
    // stored texts pretend to hold.
    k->setValue (juce::Array<juce::var>{ 7 });

    // The first two texts nest far too deeply, one from the start and one inside an object. The
    // third is merely cut off before its closing bracket. All three have to end in the same kind
    // of report.
    for (const auto& stored : { "JSON" + juce::String::repeatedString ("[", 100000),
                                "JSON{\"a\":" + juce::String::repeatedString ("[", 60000), juce::String ("JSON[1, 2") })
    {
        // Cuts the label to its first 12 characters, since a failure message would otherwise carry
        // the whole run of brackets.
        SCOPED_TRACE (stored.substring (0, 12));
        juce::ValueTree state ("Control");
        state.setProperty ("value", stored, nullptr);
        // Empties the console before the restore, so the text found afterwards comes from this
        // row. The column in the message is left open because it differs with the text.
        mc.consoleLines().clear();

        k->restoreState (state);

        EXPECT_EQ (juce::JSON::toString (k->getValue(), true), "[7]");
        const auto console = mc.drainConsole().joinIntoString ("\n");
        EXPECT_TRUE (console.contains ("Knob: the stored value is refused (line 1, column")) << console;
    }
}

// A slider pack writes its buffer as "JSONbuffer[N]", which is no JSON: its values come back from
// "data", and nothing failed that a report would explain.
TEST_F (ScriptComponents, ASliderPackComesBackFromItsDataWithoutAReport)
{
    compile ("var p = Content.addSliderPack(\"Pack\", 0, 0);\np.set(\"sliderAmount\", 4);");
    auto* p = component ("Pack");
    eval ("p.setSliderAtIndex(2, 0.5);");
    const auto state = p->exportState();
    // Secures the premise of the test: if the pack were stored in another form, the checks below
    // would say nothing about the buffer text.
    ASSERT_TRUE (state["value"].toString().startsWith ("JSONbuffer")) << state["value"].toString();

    // Moves the slider away from the exported 0.5, so that value can come back only through the
    // restore.
    eval ("p.setSliderAtIndex(2, 0.1);");
    mc.consoleLines().clear();
    p->restoreState (state);

    EXPECT_DOUBLE_EQ ((double) eval ("p.getSliderValueAt(2)"), 0.5);
    EXPECT_EQ (mc.drainConsole().joinIntoString ("\n"), "");
}

TEST_F (ScriptComponents, StyleSheetPseudoStatesAndClasses)
{
    compile ("var k = Content.addKnob(\"Knob\", 0, 0);");
    auto* k = component ("Knob");

    struct Case
    {
        const char* states;
        int bits;
    };

    // The states are combined as bits: ":hover:focus" gives 40, which is 8 | 32, and the last row
    // gives 1 | 4 | 64 = 69. Names may follow each other directly or with blanks between them. The
    // rows share one knob, so the empty text also shows that the earlier bits are cleared.
    for (const auto& c : { Case{ ":hover:focus", 40 }, Case{ ":checked", 256 }, Case{ "", 0 },
                           Case{ ":first-child :root :disabled", 1 | 4 | 64 } })
    {
        k->setStyleSheetPseudoState (c.states);
        EXPECT_EQ (k->getStyleSheetPseudoState(), c.bits) << c.states;
    }

    const auto r =
        module.getScriptEngine()->execute ("k.setStyleSheetClass(\"big\");\n"
                                           "k.setStyleSheetProperty(\"accent\", 0xFF00FF00, \"color\");\n"
                                           "k.setStyleSheetProperty(\"fromText\", \"0xFF112233\", \"color\");\n"
                                           "const var p = Content.createPath(); p.addRectangle([1, 2, 3, 4]);\n"
                                           "k.setStyleSheetProperty(\"shape\", p, \"path\");\n"
                                           "k.setStyleSheetProperty(\"size\", 12, \"px\");");
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    // The class given by the script is added behind the component's own class, not put in its
    // place.
    EXPECT_EQ (k->getStyleSheetProperties()["class"].toString(), ".scriptslider big");

    juce::Path expectedShape;
    expectedShape.addRectangle (1.0f, 2.0f, 3.0f, 4.0f);

    struct Stored
    {
        const char* id;
        juce::var value;
    };

    // Each type decides the stored form. A colour becomes "#" and eight hex digits whether it came
    // as a number or as text, a path becomes its juce text form, and a size in px stays the plain
    // number 12.
    for (const auto& c : { Stored{ "accent", "#FF00FF00" }, Stored{ "fromText", "#FF112233" },
                           Stored{ "shape", expectedShape.toString() }, Stored{ "size", 12 } })
        EXPECT_EQ (k->getStyleSheetProperties()[c.id].toString(), c.value.toString()) << c.id;
}

TEST_F (ScriptComponents, ValuesCanBeReadWhileAnotherThreadReplacesThem)
{
    compile ("var k = Content.addKnob(\"Knob\", 0, 0);");
    auto* k = component ("Knob");
    std::atomic<bool> stop{ false };
    std::atomic<int> badReads{ 0 };

    // A read counts as bad when it gives something the writer cannot have set: a text with another
    // beginning, or a value that is neither text nor int nor double. The result is a count, so the
    // reader threads need no assertions of their own.
    auto reader = [&]
    {
        while (!stop.load())
        {
            const auto v = k->getValue();

            if (v.isString() ? !v.toString().startsWith ("text") : !(v.isDouble() || v.isInt()))
                ++badReads;
        }
    };

    std::thread r1 (reader), r2 (reader);

    // Text and numbers take turns, so each write replaces a value of the other kind. For example,
    // 4 gives a text, 3 gives the int 3 and 5 gives the double 2.5.
    for (int i = 0; i < 20000; ++i)
    {
        if (i % 2 == 0)
            k->setValue ("text number " + juce::String (i));
        else
            k->setValue (i % 3 == 0 ? juce::var (i) : juce::var (i * 0.5));
    }

    // The readers loop until they see this flag, so it has to be set before the joins, or the
    // joins would wait without end.
    stop = true;
    r1.join();
    r2.join();
    EXPECT_EQ (badReads.load(), 0);
}

} // namespace vezu::test

namespace vezu::test
{
namespace
{
// Writes each notice down as a short text, such as "z2" for a level or "+K" for an added child, so
// that a test can compare kind, content and order in one string.
struct ScriptComponentListener final : Component::ZLevelListener, Component::SubComponentListener
{
    void zLevelChanged (int newLevel) override { events.add ("z" + juce::String (newLevel)); }
    void wantsToGrabFocus() override { events.add ("grab"); }
    void wantsToLoseFocus() override { events.add ("lose"); }
    void subComponentAdded (Component* c) override { events.add ("+" + c->getName().toString()); }
    void subComponentRemoved (Component* c) override { events.add ("-" + c->getName().toString()); }

    juce::StringArray events;
};

struct Heard
{
    juce::StringArray h;
    // Gives the object a master reference, so weak references to it become null when it is
    // destroyed.
    JUCE_DECLARE_WEAK_REFERENCEABLE (Heard)
};
} // namespace

// The position of a method in the component's property set is what this test fixes. A method added
// between two of these, or moved, changes the index of those behind it and makes the test fail.
TEST_F (ScriptComponents, EveryComponentStartsWithTheSameThirtyFourMethodsInTheirOrder)
{
    compile ("Content.addKnob(\"Knob\", 0, 0); Content.addButton(\"Button\", 0, 0);\n"
             "Content.addPanel(\"Panel\", 0, 0); Content.addLabel(\"Label\", 0, 0);");

    const juce::StringArray expected{ "set",
                                      "get",
                                      "getId",
                                      "getValue",
                                      "setValue",
                                      "setValueNormalized",
                                      "setValueWithUndo",
                                      "getValueNormalized",
                                      "setColour",
                                      "setPosition",
                                      "setTooltip",
                                      "showControl",
                                      "addToMacroControl",
                                      "getWidth",
                                      "getHeight",
                                      "getLocalBounds",
                                      "getChildComponents",
                                      "changed",
                                      "getGlobalPositionX",
                                      "getGlobalPositionY",
                                      "setControlCallback",
                                      "getAllProperties",
                                      "setZLevel",
                                      "setKeyPressCallback",
                                      "setConsumedKeyPresses",
                                      "loseFocus",
                                      "grabFocus",
                                      "setLocalLookAndFeel",
                                      "sendRepaintMessage",
                                      "fadeComponent",
                                      "updateValueFromProcessorConnection",
                                      "setStyleSheetProperty",
                                      "setStyleSheetClass",
                                      "setStyleSheetPseudoState" };
    ASSERT_EQ (expected.size(), 34);

    for (const auto* name : { "Knob", "Button", "Panel", "Label" })
    {
        auto* c = component (name);
        ASSERT_NE (c, nullptr) << name;
        const auto& methods = c->getProperties();
        // A type may have further methods behind the shared ones, so more than 34 are accepted.
        // The check also makes sure that the loop below does not ask for an index that is not
        // there.
        ASSERT_GE (methods.size(), expected.size()) << name;

        juce::StringArray first;

        for (int i = 0; i < expected.size(); ++i)
            first.add (methods.getName (i).toString());

        EXPECT_EQ (first, expected) << name;
        EXPECT_FALSE (methods.contains ("setPropertiesFromJSON")) << name << ": only the Content has it";
    }
}

TEST_F (ScriptComponents, EveryComponentShowsItsNameValueAndPlaceOfCreationToTheDebugger)
{
    // The image gets both a value of 3 and a file name, so the table can show which of the two the
    // debugger is given: for an image it is the file name.
    const juce::String code = "var k = Content.addKnob(\"Knob\", 0, 0);\n"
                              "var i = Content.addImage(\"Img\", 0, 0);\n"
                              "k.setValue(0.25); i.setValue(3); i.set(\"fileName\", \"pic.png\");";
    compile (code);

    const struct
    {
        const char* name;
        const char* value;
        // An offset into the onInit text, counted from 0. In the first line "var k =
        // Content.addKnob" takes up the places 0 to 22, so the parenthesis of the knob's call is
        // at 23.
        int position;
    } cases[] = {
        // The call's place is its opening parenthesis.
        { "Knob", "0.25", code.indexOf ("(\"Knob\"") },
        { "Img", "pic.png", code.indexOf ("(\"Img\"") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* d = dynamic_cast<DebugableObjectBase*> (component (c.name));
        ASSERT_NE (d, nullptr);
        EXPECT_EQ (d->getDebugName(), c.name);
        EXPECT_EQ (d->getDebugValue(), c.value);
        EXPECT_EQ (d->getLocation().charNumber, c.position);
    }
}

TEST_F (ScriptComponents, GeometryColoursAndChildrenThroughTheScriptMethods)
{
    // The panel is at 10, 20 and the knob at 5, 6 inside it, so the knob's global position is 15,
    // 26. Its size of 15 by 100 is chosen so that a margin of 10 on both sides is wider than the
    // knob.
    compile ("var p = Content.addPanel(\"P\", 0, 0); var k = Content.addKnob(\"K\", 0, 0);\n"
             "var other = Content.addKnob(\"Other\", 0, 0);\n"
             "k.set(\"parentComponent\", \"P\"); p.setPosition(10, 20, 200, 100); k.setPosition(5, 6, 15, 100);\n"
             "k.setColour(3, 0xFF000000); k.setColour(4, 0x12345678); k.setTooltip(\"tip\");");

    struct Case
    {
        const char* expression;
        const char* json;
    };

    // Taking 10 off each side leaves a height of 80, while the width would be 15 - 20 = -5 and is
    // held at 0. Colour index 3 is the text colour, and 0xFF000000 reads as -16777216 when taken
    // as a signed 32-bit number. Index 4 touches nothing that is read here: bgColour keeps its
    // default.
    for (const auto& c :
         { Case{ "k.getGlobalPositionX()", "15" }, Case{ "k.getGlobalPositionY()", "26" },
           Case{ "p.getGlobalPositionX()", "10" }, Case{ "k.getLocalBounds(10)", "[10.0, 10.0, 0.0, 80.0]" },
           Case{ "k.getWidth()", "15" }, Case{ "k.getHeight()", "100" }, Case{ "k.get(\"textColour\")", "-16777216" },
           Case{ "k.get(\"tooltip\")", "\"tip\"" }, Case{ "k.get(\"bgColour\") == 0x55FFFFFF", "true" },
           Case{ "p.getChildComponents().length", "1" }, Case{ "p.getChildComponents()[0].getId()", "\"K\"" },
           Case{ "k.getChildComponents().length", "0" } })
        EXPECT_EQ (juce::JSON::toString (eval (c.expression), true), c.json) << c.expression;

    // The colour reads back as the same ARGB colour.
    EXPECT_EQ (juce::Colour ((juce::uint32) (juce::int64) component ("K")->getPropertyValue ("textColour")),
               juce::Colours::black);
}

TEST_F (ScriptComponents, KeyModesDecideWhichKeysReachTheCallbackAndWhichAreConsumed)
{
    compile ("var k = Content.addKnob(\"K\", 0, 0); var keys = []; var owners = [];\n"
             "k.setKeyPressCallback(function(e) { owners.push(this.getId());\n"
             "                                   keys.push(e.isFocusChange ? \"focus\" : e.character); });");
    auto* k = component ("K");
    EXPECT_TRUE (mc.drainConsole().isEmpty()) << "the callback is installed all the same, without a word";
    EXPECT_EQ (k->getKeyMode(), Component::AllKeys);

    // Two separate questions for each key: does the callback hear it, and does handleKeyPress
    // report it as used up. With "all_nonexclusive" the first is true and the second false. With a
    // list or a single key other keys do neither, and a text that names no key lets nothing
    // through.
    struct Case
    {
        const char* consumed; // script text given to setConsumedKeyPresses; empty keeps the mode
        char key;
        bool reachesCallback, isConsumed;
    };

    int expectedCalls = 0;
    juce::String expectedKeys;

    for (const auto& c : { Case{ "", 'a', true, true }, Case{ "\"all_nonexclusive\"", 'b', true, false },
                           Case{ "[\"c\", \"d\"]", 'd', true, true }, Case{ "[\"c\", \"d\"]", 'e', false, false },
                           Case{ "\"all\"", 'f', true, true }, Case{ "\"g\"", 'g', true, true },
                           Case{ "\"g\"", 'h', false, false }, Case{ "\"not a key at all\"", 'h', false, false } })
    {
        if (juce::String (c.consumed).isNotEmpty())
            eval ("k.setConsumedKeyPresses(" + juce::String (c.consumed) + ");");

        // The return value is there at once, while the callback's part is checked after the loop,
        // once the message thread has delivered the calls.
        EXPECT_EQ (k->handleKeyPress (juce::KeyPress (c.key, {}, (juce::juce_wchar) c.key)), c.isConsumed)
            << c.consumed << " " << c.key;

        if (c.reachesCallback)
        {
            ++expectedCalls;
            // Builds the JSON text that the script's array should have at the end, in order. The
            // keys a, b, d, f and g get through, which makes five calls.
            expectedKeys << (expectedKeys.isEmpty() ? "[" : ", ") << "\"" << c.key << "\"";
        }
    }

    expectedKeys << "]";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("keys.length") >= expectedCalls; }));
    // A little more time after the expected number is reached, so that a call for a key that
    // should have been held back would still land in the array.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (juce::JSON::toString (eval ("keys"), true), expectedKeys);

    // Focus changes arrive at once, on the calling thread.
    k->handleFocusChange (true);
    EXPECT_EQ (eval ("keys[keys.length - 1]").toString(), "focus");

    // The component is the callback's this, for keys and focus changes alike.
    juce::StringArray owners;

    // One more than the number of keys, because the focus change is an entry too: five keys and
    // one focus change give six times "K".
    for (int i = 0; i <= expectedCalls; ++i)
        owners.add ("K");

    EXPECT_EQ (eval ("owners.join(\",\")").toString(), owners.joinIntoString (","));
}

TEST_F (ScriptComponents, ZLevelFocusAndSubComponentNoticesReachTheLiveListeners)
{
    compile ("var k = Content.addKnob(\"K\", 0, 0); var p = Content.addPanel(\"P\", 0, 0);");
    auto* k = component ("K");
    auto* p = component ("P");

    ScriptComponentListener first, second;
    // This listener is registered first and destroyed before any notice, without signing off. The
    // calls below must pass over it and still reach the others.
    auto gone = std::make_unique<ScriptComponentListener>();
    k->addZLevelListener (gone.get());
    k->addZLevelListener (&first);
    // The second registration of the same listener must not count, or first would hear each notice
    // twice.
    k->addZLevelListener (&first);
    k->addZLevelListener (&second);
    gone.reset();

    run ("k.setZLevel(\"Front\"); k.setZLevel(\"Front\"); k.setZLevel(\"front\"); k.grabFocus(); k.loseFocus();");
    // Setting "Front" again sends nothing, since the level is already 2. The text "front" is not
    // recognised and gives -1. Grabbing the focus is told to the first living listener alone,
    // while losing it is told to both.
    EXPECT_EQ (first.events.joinIntoString (" "), "z2 z-1 grab lose");
    EXPECT_EQ (second.events.joinIntoString (" "), "z2 z-1 lose");
    EXPECT_EQ (k->getZLevel(), -1);

    // A child added and removed before the message thread runs gives both notices, in order.
    ScriptComponentListener panelListener;
    p->addSubComponentListener (&panelListener);
    p->addSubComponentChange (k, true);
    p->addSubComponentChange (k, false);
    // The notices wait for the message thread, so the list is still empty straight after the
    // calls.
    EXPECT_TRUE (panelListener.events.isEmpty());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panelListener.events.size() == 2; }));
    EXPECT_EQ (panelListener.events.joinIntoString (" "), "+K -K");
}

TEST_F (ScriptComponents, RepaintFadeAndUndoableValues)
{
    compile ("var k = Content.addKnob(\"K\", 0, 0);");
    auto* k = component ("K");

    Heard heard;
    k->repaintBroadcaster.addListener (
        &heard, [] (Heard& r, bool) { r.h.add ("repaint"); }, false);
    k->fadeBroadcaster.addListener (
        &heard,
        [] (Heard& r, bool show, int ms) { r.h.add ("fade " + juce::String ((int) show) + " " + juce::String (ms)); },
        false);

    // Fading to the state it is in sends nothing; fading out hides it in the model at once.
    run ("k.fadeComponent(true, 300); k.fadeComponent(false, 200); k.sendRepaintMessage();");
    // Checked before the message loop runs: the property changes at once, while the fade and the
    // repaint are still waiting to be delivered.
    EXPECT_FALSE ((bool) k->getPropertyValue ("visible"));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return heard.h.size() == 2; }));
    heard.h.sort (false); // two broadcasters: each delivers at its own place in the tick
    EXPECT_EQ (heard.h.joinIntoString (", "), "fade 0 200, repaint");

    // Each step of an undoable value runs the callback with the value it sets; the controller's
    // transaction window (here opened by hand) makes the steps. The module's attribute follows.
    auto* um = mc.host()->getControlUndoManager();
    // Opens a new transaction before each value, which makes 0.25 and 0.75 two separate undo
    // steps.
    um->beginNewTransaction();
    run ("k.setValueWithUndo(0.25);");
    um->beginNewTransaction();
    run ("k.setValueWithUndo(0.75);");
    EXPECT_DOUBLE_EQ ((double) k->getValue(), 0.75);
    EXPECT_FLOAT_EQ (module.getAttribute (k->getIndex()), 0.75f);
    ASSERT_TRUE (um->undo());
    // Undo goes back to the value of the step before, not to the value the knob started with. The
    // script's callback hears the 0.25 as well, though it arrives through the message loop.
    EXPECT_DOUBLE_EQ ((double) k->getValue(), 0.25);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (double) eval ("lastValue") == 0.25; }));
    ASSERT_TRUE (um->redo());
    EXPECT_DOUBLE_EQ ((double) k->getValue(), 0.75);

    // Within one window the calls are one step.
    um->beginNewTransaction();
    run ("k.setValueWithUndo(0.1); k.setValueWithUndo(0.2);");
    ASSERT_TRUE (um->undo());
    // The 0.1 and the 0.2 share one transaction, so a single undo takes both back and lands on the
    // 0.75 from before the window.
    EXPECT_DOUBLE_EQ ((double) k->getValue(), 0.75);
}

} // namespace vezu::test

namespace vezu::test
{
namespace
{
// Stands in for the managers of custom automation slots and global cables.
struct RecordingConnections final : ScriptingApi::Content::ConnectionProvider
{
    juce::StringArray getCustomAutomationIds() const override { return { "Slot1", "Slot2" }; }
    juce::StringArray getCableIds() const override { return { "Cable A" }; }

    void setCustomAutomationValue (const juce::String& id, float v) override
    {
        calls.add ("slot " + id + " " + juce::String (v));
    }

    void addCustomAutomationListener (const juce::String& id, Component& c) override
    {
        calls.add ("listen " + id + " " + c.getName().toString());
    }

    void removeCustomAutomationListener (const juce::String& id, Component& c) override
    {
        calls.add ("forget " + id + " " + c.getName().toString());
    }

    // Connecting is not recorded, and neither is dropping the link; only sent values are. The link
    // keeps a reference to this object, so it must not be used after the provider has gone.
    std::unique_ptr<CableLink> connectToCable (const juce::String& id, Component& c) override
    {
        struct Link final : CableLink
        {
            Link (RecordingConnections& o, juce::String t) : owner (o), text (std::move (t)) {}
            void send (double v) override { owner.calls.add (text + " " + juce::String (v) + " from " + from); }
            RecordingConnections& owner;
            juce::String text, from;
        };

        auto link = std::make_unique<Link> (*this, "cable " + id);
        link->from = c.getName().toString();
        return link;
    }

    // Hands out what has been recorded and empties the list, so each check sees the calls made
    // since the one before.
    juce::String take()
    {
        auto s = calls.joinIntoString (", ");
        calls.clear();
        return s;
    }

    juce::StringArray calls;
};

struct Notices final : SafeChangeListener
{
    void changeListenerCallback (SafeChangeBroadcaster*) override
    {
        // A notice has to arrive on the message thread even when the value was set on another one.
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        ++count;
    }

    std::atomic<int> count{ 0 };
};
} // namespace

TEST_F (ScriptComponents, SlotsAndCablesTakeTheControlledValueInTheirTurn)
{
    // A local of the test, so it is gone before the fixture's module is. This is why the content
    // is told to forget it at the end.
    RecordingConnections connections;
    module.getContent()->setConnectionProvider (&connections);
    compile ("var own = -1; var k = Content.addKnob(\"K\", 0, 0);\ninline function onK(c, v) { own = v; }");
    auto* k = component ("K");

    // The first entry is empty: it is the choice of having no slot.
    EXPECT_EQ (k->getOptionsForProperty ("automationID").joinIntoString ("|"), "|Slot1|Slot2");

    struct Step
    {
        const char* id;
        const char* value;
        const char* heard;
        const char* slot;
        const char* cable;
    };

    // The steps build on each other. A slot that is not in the list ends the old connection and
    // makes no new one, though its text is kept. The cable needs both properties: "GlobalCable"
    // alone connects nothing until parameterId names the cable, and a blank processorId ends it.
    for (const auto& step :
         { Step{ "automationID", "Slot1", "listen Slot1 K", "Slot1", "" },
           Step{ "automationID", "Nowhere", "forget Slot1 K", "", "" },
           Step{ "automationID", "Slot2", "listen Slot2 K", "Slot2", "" },
           Step{ "automationID", "", "forget Slot2 K", "", "" }, Step{ "processorId", "GlobalCable", "", "", "" },
           Step{ "parameterId", "Cable A", "", "", "Cable A" }, Step{ "processorId", " ", "", "", "" } })
    {
        SCOPED_TRACE (juce::String (step.id) + " = " + step.value);
        k->setScriptObjectProperty (step.id, step.value);
        EXPECT_EQ (connections.take(), step.heard);
        EXPECT_EQ (k->getCustomAutomationId(), step.slot);
        EXPECT_EQ (k->getConnectedCableId(), step.cable);
        EXPECT_EQ (k->getPropertyValue (step.id).toString(), step.value);
    }

    // A slot comes before the component's own callback, the callback before a cable, and a
    // cable before onControl; a cable gets a non-finite value as 0.
    k->setScriptObjectProperty ("automationID", "Slot1");
    // Throws away the note about listening to the slot, so the next check sees nothing but the
    // value.
    connections.take();
    module.controlCallback (k, 0.25);
    EXPECT_EQ (connections.take(), "slot Slot1 0.25");

    k->setScriptObjectProperty ("automationID", "");
    k->setScriptObjectProperty ("processorId", "GlobalCable");
    k->setScriptObjectProperty ("parameterId", "Cable A");
    EXPECT_EQ (k->getOptionsForProperty ("parameterId").joinIntoString ("|"), "Cable A");
    connections.take();
    // With the slot cleared and no callback of its own yet, the component sends its values to the
    // cable. The NaN arrives there as 0 and the 0.5 unchanged.
    module.controlCallback (k, std::numeric_limits<double>::quiet_NaN());
    module.controlCallback (k, 0.5);
    EXPECT_EQ (connections.take(), "cable Cable A 0 from K, cable Cable A 0.5 from K");

    run ("k.setControlCallback(onK);");
    module.controlCallback (k, 0.75);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (double) eval ("own") == 0.75; }, 20000));
    EXPECT_EQ (connections.take(), "");
    // Still 0 after four controlled values: each was taken by the slot, the cable or the
    // component's own callback, so none got as far as onControl.
    EXPECT_EQ ((int) eval ("controls"), 0);

    // The module and its content live longer than the local provider, so the pointer has to be
    // taken back before this function ends.
    module.getContent()->setConnectionProvider (nullptr);
}

TEST_F (ScriptComponents, EverySetValueTellsTheShownWidgetOnceAtTheNextTick)
{
    compile ("var k = Content.addKnob(\"K\", 0, 0);");
    auto* k = component ("K");
    Notices notices;
    k->addChangeListener (&notices);

    // Until the script makes the content the front interface, its dispatcher delivers nothing.
    k->setValue (0.1);
    // Waits for four intervals to show that the notice is really held back and not just late.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (4 * UpdateDispatcher::intervalMs);
    EXPECT_EQ (notices.count.load(), 0);
    eval ("Content.makeFrontInterface(600, 400)");

    // Repeated values from the message thread and from another thread coalesce into one notice
    // on the message thread; no control callback runs.
    k->setValue (0.2);
    // The two values come from different threads within one tick and still have to end up as one
    // notice. The count is 0 straight after, so neither call delivers by itself.
    runOnOtherThread ([&] { k->setValue (0.3); });
    EXPECT_EQ (notices.count.load(), 0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return notices.count.load() > 0; }, 20000));
    // After the first notice the loop runs on for two intervals, which gives a second one the time
    // to appear.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2 * UpdateDispatcher::intervalMs + 10);
    EXPECT_EQ (notices.count.load(), 1);

    // Followers tell their own widgets.
    compile ("var k = Content.addKnob(\"K\", 0, 0); var f = Content.addKnob(\"F\", 0, 0);"
             "f.set(\"linkedTo\", \"K\"); Content.makeFrontInterface(600, 400);");
    Notices followerNotices;
    component ("F")->addChangeListener (&followerNotices);
    // Read after the recompile, because compiling may already have run the callback. What matters
    // is that setting the value adds nothing to it.
    const auto before = (int) eval ("controls");
    // The value is set on K, but the listener is on F, which follows K. So F has to send a notice
    // for a value it got through the link.
    component ("K")->setValue (0.5);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return followerNotices.count.load() == 1; }, 20000));
    EXPECT_EQ ((int) eval ("controls"), before);
    // The listener is a local of this test and the component lives on in the fixture's module, so
    // it has to be taken off before it is destroyed.
    component ("F")->removeChangeListener (&followerNotices);
}

} // namespace vezu::test

namespace vezu::test
{

// The interface data may name a slot before the script defines the slots: the component
// connects once they exist, and a slot still missing then stays unconnected.
TEST_F (ScriptComponents, AnAutomationIdSetBeforeTheSlotsConnectsWhenTheyAreDefined)
{
    // The order inside the script is the point: both knobs get their automationID while no slot
    // exists, and setCustomAutomation comes last. It defines "Alpha" but not "Missing".
    compile ("const var uph = Engine.createUserPresetHandler();\n"
             "uph.setUseCustomUserPresetModel(function(d) {}, function(n) { return {}; }, false);\n"
             "const var k = Content.addKnob(\"K\", 0, 0); k.set(\"automationID\", \"Alpha\");\n"
             "const var m = Content.addKnob(\"M\", 0, 0); m.set(\"automationID\", \"Missing\");\n"
             "uph.setCustomAutomation([{\"ID\": \"Alpha\", \"min\": 0, \"max\": 1, \"connections\": []}]);");

    EXPECT_EQ (component ("K")->getCustomAutomationId(), "Alpha");
    EXPECT_EQ (component ("M")->getCustomAutomationId(), "");

    // Index 0 is the one slot defined above. Its list of connections is empty, so the 0.5 can
    // reach the knob only because the knob itself listens to the slot.
    run ("uph.setAutomationValue(0, 0.5);");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return (double) component ("K")->getValue() == 0.5; }))
        << "the slot's value reaches the component";
}

} // namespace vezu::test

namespace vezu::test
{

namespace
{
// A module tree with modulators: the root chain's own chains.
struct ComponentOptions : ::testing::Test
{
    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };

    void compile (const juce::String& onInit) { compileScript (module, onInit, scriptComponentCallbacks); }

    Component* component (const juce::String& name) { return module.getContent()->getComponent (name); }
};
} // namespace

TEST_F (ComponentOptions, OptionListsOfGroupsModulesAndAModulatorsParameters)
{
    compile ("const var uph = Engine.createUserPresetHandler();\n"
             "uph.setPluginParameterGroupNames([\"Tone\", \"Amp\"]);\n"
             "const var k = Content.addKnob(\"K\", 0, 0);");
    auto* k = component ("K");

    EXPECT_EQ (k->getOptionsForProperty ("pluginParameterGroup").joinIntoString ("|"), "Tone|Amp");

    juce::StringArray modules;

    // The expected list is collected by walking the module tree, so the options have to come in
    // the same order, with the cable entry behind the last module.
    for (auto& m : ProcessorHelpers::getListOfAllProcessors (&mc.root()))
        modules.add (m->getId());

    modules.add ("GlobalCable");
    EXPECT_EQ (k->getOptionsForProperty ("processorId"), modules);

    auto* modulator = ProcessorHelpers::collectProcessorsOfType<Modulator> (&mc.root()).getFirst().get();
    ASSERT_NE (modulator, nullptr);

    struct Case
    {
        juce::String processor;
        bool intensity;
    };

    for (const auto& c : { Case{ modulator->getId(), true }, Case{ mc.root().getId(), false } })
    {
        k->setScriptObjectProperty ("processorId", c.processor);
        const auto options = k->getOptionsForProperty ("parameterId");
        ASSERT_GE (options.size(), 2) << c.processor;
        // Intensity has its place at index 2 for a modulator and is missing for any other module.
        // When there are just two options, index 2 is still fine to read: a juce::StringArray
        // gives an empty string for an index out of range.
        EXPECT_EQ (options[2] == "Intensity", c.intensity) << c.processor;
        EXPECT_EQ (options.contains ("Intensity"), c.intensity) << c.processor;
    }

    // Clearing the module clears the parameter with a change message, whatever the caller asked.
    struct Heard final : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
        {
            ids.add (id.toString());
        }
        juce::StringArray ids;
    } heard;

    k->setScriptObjectProperty ("processorId", mc.root().getId());
    // Kept in a variable because juce registers a listener with the ValueTree object it is called
    // on, not with the shared node. A temporary would take the registration away with it.
    auto tree = k->getPropertyValueTree();
    tree.addListener (&heard);
    // The false asks for no change message, yet the listener has to hear of parameterId, since the
    // clearing of the parameter sends its own.
    k->setScriptObjectPropertyWithChangeMessage ("processorId", " ", false);
    tree.removeListener (&heard);
    EXPECT_EQ (k->getPropertyValue ("parameterId").toString(), "");
    EXPECT_TRUE (heard.ids.contains ("parameterId")) << heard.ids.joinIntoString ("|");
}

} // namespace vezu::test
