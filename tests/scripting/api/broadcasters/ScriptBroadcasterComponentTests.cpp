// Broadcaster items on interface components, seen from native targets: how often and in which
// order sources send, what a component deleted after the attach does to the initial calls and
// the replay, the hooks the mouse and context-menu sources put on components and take away,
// and the component targets' failures, modes and flags.

#include "support/MessageLoop.h"

#include "control/LockHelpers.h"
#include "engine/CodeHandler.h"
#include "scripting/api/broadcasters/ScriptBroadcasterComponentItems.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using ScriptingObjects::ScriptBroadcaster;
using ScriptComponent = ScriptingApi::Content::ScriptComponent;

// Gives one sent argument the text it has in the expected lines. The cases are tested from the
// most specific down: a component would otherwise be written as a plain object, and a bool as 1 or
// 0 where the expectations say true or false.
juce::String scriptBroadcasterComponentTextOf (const juce::var& v)
{
    // getObject() is null for a value that holds no object, and dynamic_cast of null is null, so
    // numbers and strings fall through to the cases below.
    if (auto* c = dynamic_cast<ScriptComponent*> (v.getObject()))
        return c->getName().toString();

    if (v.isVoid())
        return "void";

    if (v.isBool())
        return (bool) v ? "true" : "false";

    return v.toString();
}

// A target that turns each call into one line of the shared log: the arguments K1 and 0.25 become
// "K1,0.25". A call without arguments still adds a line, an empty one. The line is written before
// the result is chosen, so a recorder told to fail logs its call as well.
class ScriptBroadcasterComponentRecorder final : public ScriptBroadcaster::TargetBase
{
public:
    explicit ScriptBroadcasterComponentRecorder (juce::StringArray& l, const juce::String& failure = {})
        : TargetBase ({}, {}, "recorder"), log (l), failWith (failure)
    {
    }

    juce::Identifier getItemId() const override { return "Recorder"; }

    juce::Result callSync (const juce::Array<juce::var>& args) override
    {
        juce::StringArray parts;

        for (const auto& v : args)
            parts.add (scriptBroadcasterComponentTextOf (v));

        log.add (parts.joinIntoString (","));
        return failWith.isEmpty() ? juce::Result::ok() : juce::Result::fail (failWith);
    }

    // Borrowed from the fixture, not owned. Several recorders may write to the same list, so one
    // message to two recorders gives two equal lines.
    juce::StringArray& log;
    // Empty means that callSync succeeds; any other text is returned as its error.
    const juce::String failWith;
};

// Collects the error texts a broadcaster reports. The macro lets a juce::WeakReference point at
// it, which turns null when the report is destroyed.
struct TextReport
{
    juce::StringArray texts;
    JUCE_DECLARE_WEAK_REFERENCEABLE (TextReport)
};

// Holds a headless host, an interface script and the log that the recorders fill. The module is
// constructed from the controller of mc, so mc has to be declared first; it is then also destroyed
// after the module.
struct ComponentBroadcasters : ::testing::Test
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    juce::StringArray log;

    void compile (const juce::String& onInit) { compileScript (module, onInit); }

    // Under the script lock: script callbacks run as scripting-thread work.
    juce::var eval (const juce::String& code) { return evaluateLocked (module, code); }

    // For statements such as declarations and calls whose result nobody reads; eval is for
    // expressions whose value the test needs.
    void run (const juce::String& code) { executeLocked (module, code); }

    // The name must be a variable of the compiled script that holds a broadcaster. The reference
    // is borrowed: the temporary value from eval is gone on return, and the script's own variable
    // keeps the object alive.
    ScriptBroadcaster& broadcaster (const char* name)
    {
        auto* b = dynamic_cast<ScriptBroadcaster*> (eval (name).getObject());
        EXPECT_NE (b, nullptr);
        return *b;
    }

    ScriptComponent* component (const char* name)
    {
        return module.getContent()->getComponent (juce::Identifier (name));
    }

    // Adds a recorder under the script lock. Adding a target also replays the attached sources to
    // it, and the tests read those lines from the log directly afterwards without running the
    // message loop.
    ScriptBroadcasterComponentRecorder* record (ScriptBroadcaster& b, const juce::String& failure = {})
    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        auto r = std::make_unique<ScriptBroadcasterComponentRecorder> (log, failure);
        // Taken before the move, since the unique_ptr is null afterwards. The broadcaster owns the
        // recorder from then on.
        auto* raw = r.get();
        b.addTarget (std::move (r));
        return raw;
    }

    // Reading empties the log, so each expectation sees only what was sent since the one before
    // it.
    juce::StringArray takeLines()
    {
        auto l = log;
        log.clear();
        return l;
    }

    std::string takeLog() { return takeLines().joinIntoString (" | ").toStdString(); }
};

/** The lines as takeLog joins them, so that a failure shows them. */
std::string lines (std::initializer_list<const char*> l)
{
    juce::StringArray a;

    for (auto* s : l)
        a.add (s);

    return a.joinIntoString (" | ").toStdString();
}
} // namespace

//==============================================================================
TEST_F (ComponentBroadcasters, AValueSourceReachesTheTargetsTwiceWhenAttachedAndPassesOverDeletedOnes)
{
    // The values are set before the broadcaster exists, so whatever the log shows later comes from
    // the attach and not from these two calls.
    compile ("const var k1 = Content.addKnob(\"K1\", 0, 0);\n"
             "const var k2 = Content.addKnob(\"K2\", 0, 0);\n"
             "k1.setValue(0.25); k2.setValue(0.5);\n"
             "const var bc = Engine.createBroadcaster({\"id\": \"values\", \"args\": [\"c\", \"v\"]});\n");

    auto& b = broadcaster ("bc");
    record (b);

    // One that is no component of the content goes away after the attach.
    ScriptComponent::Ptr loose =
        new ScriptComponent (*module.getContent(), "ScriptSlider", "Loose", juce::ValueTree ("Component"));
    // The test holds the lasting reference to this component. The array passed to the attach is a
    // temporary, so clearing the pointer further down really deletes the component.
    loose->setValue (0.75);

    {
        // Called from C++ instead of the script because the list mixes names with an object that
        // the script has no variable for.
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        ScriptingObjects::BroadcasterComponents::attachToComponentValue (
            b, juce::Array<juce::var>{ "K1", juce::var (loose.get()), "K2" }, "values");
    }

    // Each component's own notification as it registers, a message like any other, then the
    // initial calls of the attach.
    EXPECT_EQ (takeLog(), lines ({ "K1,0.25", "Loose,0.75", "K2,0.5", "K1,0.25", "Loose,0.75", "K2,0.5" }));

    // A change after the attach sends one line only; the doubling above belongs to registering.
    component ("K2")->setValue (0.125);
    EXPECT_EQ (takeLog(), lines ({ "K2,0.125" }));

    // changed() runs the control callback, then tells the value listener.
    run ("k1.changed();");
    EXPECT_EQ (takeLog(), lines ({ "K1,0.25" }));

    // The source has to notice that its middle component is gone. The new recorder gets the replay
    // of the other two, and the recorder that was there already gets nothing, or each line would
    // appear twice.
    loose = nullptr;
    record (b);
    EXPECT_EQ (takeLog(), lines ({ "K1,0.25", "K2,0.125" }));

    ASSERT_EQ (b.getNumSources(), 1);
    // The count follows the living components: three were attached and two are left.
    EXPECT_EQ (b.getSource (0)->getNumInitialCalls(), 2);

    // Without the source the component calls nobody.
    run ("bc.removeAllSources();");
    // Two recorders are still targets here, so a value listener left on the component would log
    // two lines.
    component ("K1")->setValue (1.0);
    EXPECT_TRUE (takeLines().isEmpty());
}

TEST_F (ComponentBroadcasters, ARadioGroupReplaysThePositionOfTheFirstButtonThatIsOn)
{
    // Each row gives the buttons switched on and the index expected in the replay. For "[2, 3]"
    // the button values are 0, 0, 1, 1, and the first one that is on has position 2. With no
    // button on, the joined log is empty.
    const struct
    {
        const char* on; // the buttons of the group that are on
        const char* replayed;
    } cases[] = { { "[1, 2]", "1" }, { "[0, 3]", "0" }, { "[2, 3]", "2" }, { "[1]", "1" }, { "[]", "" } };

    for (const auto& c : cases)
    {
        // The values are set after the buttons join the group and before the attach. The recorder
        // is added last, so its line comes from the replay and not from a button change.
        compile (juce::String ("var buttons = [];\n"
                               "for (i = 0; i < 4; i++) { buttons.push(Content.addButton(\"R\" + i, 0, 0));"
                               " buttons[i].set(\"radioGroup\", 3); }\n"
                               "var on = ") +
                 c.on +
                 ";\nfor (i = 0; i < 4; i++) buttons[i].setValue(on.indexOf(i) != -1 ? 1 : 0);\n"
                 "const var bc = Engine.createBroadcaster({\"id\": \"radio\", \"args\": [\"index\"]});\n"
                 "bc.attachToRadioGroup(3, \"group\");\n");

        record (broadcaster ("bc"));
        EXPECT_EQ (takeLog(), std::string (c.replayed)) << c.on;
    }
}

TEST_F (ComponentBroadcasters, APropertySourceReplaysItsComponentsInOrderAndReadsUndefinedAsTheDefault)
{
    compile ("const var a = Content.addLabel(\"A\", 0, 0);\n"
             "const var b = Content.addLabel(\"B\", 0, 0);\n"
             "a.set(\"text\", \"first\");\n"
             "const var bc = Engine.createBroadcaster({\"id\": \"props\", \"args\": [\"c\", \"p\", \"v\"]});\n"
             "bc.attachToComponentProperties([\"A\", \"B\"], [\"text\", \"visible\"], \"props\");\n");

    auto& b = broadcaster ("bc");
    ASSERT_EQ (b.getNumSources(), 1);
    // Two components times two properties. The properties run fastest: 0 is A with text, 1 is A
    // with visible, 2 is B with text, 3 is B with visible, which is why index 2 names B.
    EXPECT_EQ (b.getSource (0)->getNumInitialCalls(), 4);
    EXPECT_EQ (scriptBroadcasterComponentTextOf (b.getSource (0)->getInitialArgs (2)[0]), "B");

    record (b);
    // The script set only the text of A. The other three values were never set and are read as
    // their defaults, which for the text of B is its name.
    EXPECT_EQ (takeLog(), lines ({ "A,text,first", "A,visible,true", "B,text,B", "B,visible,true" }));

    // A property gone from the tree (set to its default) reports the default text, the name.
    auto tree = component ("A")->getPropertyValueTree();
    // A ValueTree is a handle to shared data, so this edits the component's own properties and its
    // listeners run within the call. That is why the log can be read without a wait.
    tree.setProperty ("text", "second", nullptr);
    tree.removeProperty ("text", nullptr);
    EXPECT_EQ (takeLog(), lines ({ "A,text,second", "A,text,A" }));
}

// A target the broadcaster has before the attach hears every component and property at once.
TEST_F (ComponentBroadcasters, AttachingAPropertySourceReplaysItToTheTargetsThereAlready)
{
    compile ("const var a = Content.addLabel(\"A\", 0, 0);\n"
             "const var b = Content.addLabel(\"B\", 0, 0);\n"
             "a.set(\"text\", \"first\");\n"
             "const var bc = Engine.createBroadcaster({\"id\": \"props\", \"args\": [\"c\", \"p\", \"v\"]});\n");

    // The reverse of the order in the test before: the target comes first, then the source. The
    // same four lines are expected, each once.
    record (broadcaster ("bc"));
    run ("bc.attachToComponentProperties([\"A\", \"B\"], [\"text\", \"visible\"], \"props\");");
    EXPECT_EQ (takeLog(), lines ({ "A,text,first", "A,visible,true", "B,text,B", "B,visible,true" }));
}

TEST_F (ComponentBroadcasters, VisibilityFollowsTheParentsAndIgnoresOtherComponents)
{
    compile ("const var p = Content.addPanel(\"Parent\", 0, 0);\n"
             "const var c = Content.addButton(\"Child\", 0, 0);\n"
             "c.set(\"parentComponent\", \"Parent\");\n"
             "const var o = Content.addButton(\"Other\", 0, 0);\n"
             "const var bc = Engine.createBroadcaster({\"id\": \"vis\", \"args\": [\"id\", \"visible\"]});\n"
             "bc.setEnableQueue(true);\n");

    auto& b = broadcaster ("bc");
    record (b);
    run ("bc.attachToComponentVisibility(\"Child\", \"\");");
    EXPECT_EQ (takeLog(), lines ({ "Child,true" }));

    // The child's own flag is still true here; it counts as hidden because its parent is. The
    // check looks for the line among those sent, so the number of messages per change is left
    // open.
    run ("p.set(\"visible\", false);");
    EXPECT_TRUE (takeLines().contains ("Child,false"));

    // Now both flags are false. What this sends is dropped, so that the next step is judged on its
    // own lines.
    run ("c.set(\"visible\", false);");
    takeLines();

    // Shown again, the parent lets the hidden child stay hidden.
    run ("p.set(\"visible\", true);");
    // The parent's change must be announced, hence the check for a non-empty log, but the value
    // has to stay false: parent true and child false give false.
    const auto shown = takeLines();
    EXPECT_FALSE (shown.isEmpty());
    EXPECT_FALSE (shown.contains ("Child,true")) << shown.joinIntoString (" ").toStdString();

    // This button is neither the watched child nor one of its parents, so its change must not send
    // anything.
    run ("o.set(\"visible\", false);");
    EXPECT_TRUE (takeLines().isEmpty());

    run ("c.set(\"visible\", true);");
    EXPECT_TRUE (takeLines().contains ("Child,true"));
}

TEST_F (ComponentBroadcasters, MouseSourcesHookTheComponentsAndLetGoWhenRemoved)
{
    compile ("const var k = Content.addKnob(\"Knob\", 0, 0);\n"
             "const var bc = Engine.createBroadcaster({\"id\": \"mouse\", \"args\": [\"c\", \"e\"]});\n"
             "bc.attachToComponentMouseEvents(\"Knob\", \"Clicks & Hover\", \"mouse\");\n");

    auto& b = broadcaster ("bc");
    auto* knob = component ("Knob");
    ASSERT_EQ (knob->getMouseListeners().size(), 1u);

    // A copy, so it can still be examined after the source has been removed from the knob.
    const auto entry = knob->getMouseListeners().front();
    // These three values are what the attach derives from "Clicks & Hover". The context-menu
    // source in the next test registers with a different level, modifier and delay.
    EXPECT_EQ (entry.callbackLevel, 3);
    EXPECT_EQ (entry.menuModifiers, 32);
    EXPECT_EQ (entry.delayMs, 0);

    record (b);
    EXPECT_TRUE (takeLines().isEmpty()); // nothing to replay

    // The same event object twice: both are sent.
    const juce::var event (new juce::DynamicObject());
    // Component and event are identical in both rounds, so a comparison with the last values would
    // let only the first one through.
    juce::var args[] = { juce::var (knob), event };

    for (int i = 0; i < 2; ++i)
    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        entry.listener->call (module.getScriptEngine(), juce::var::NativeFunctionArgs ({}, args, 2), nullptr);
    }

    EXPECT_EQ (takeLines().size(), 2);

    run ("bc.removeAllSources();");
    EXPECT_TRUE (knob->getMouseListeners().empty());
    // The listener belongs to the source and the entry merely refers to it, so the copy's
    // reference is null once the source is gone.
    EXPECT_EQ (entry.listener.get(), nullptr);
}

TEST_F (ComponentBroadcasters, AContextMenuAsksTheStateFunctionAndSendsTheChosenItem)
{
    // The state function answers three questions by type: the text of an item, whether it is
    // ticked ("active"), and, for the remaining type, whether it is enabled. It logs each
    // question, which lets the test see when it is asked.
    compile ("const var k = Content.addKnob(\"Knob\", 0, 0);\n"
             "var calls = [];\n"
             "var checked = 1;\n"
             "const var bc = Engine.createBroadcaster({\"id\": \"menu\", \"args\": [\"c\", \"index\"]});\n"
             "bc.attachToContextMenu(\"Knob\", function(type, index) {\n"
             "    calls.push(type + index);\n"
             "    if (type == \"text\") return \"item \" + index;\n"
             "    if (type == \"active\") return index == checked;\n"
             "    return index != 0;\n"
             "}, [\"One\", \"Two {DYNAMIC}\"], \"menu\", true);\n");

    auto& b = broadcaster ("bc");
    EXPECT_TRUE (b.isQueueEnabled());
    // The attach asks for the three states of each item in turn, so two items make six calls,
    // before a menu is ever opened.
    EXPECT_EQ (eval ("calls.join(\" \")").toString(), "active0 enabled0 text0 active1 enabled1 text1");

    auto* knob = component ("Knob");
    ASSERT_EQ (knob->getMouseListeners().size(), 1u);
    const auto entry = knob->getMouseListeners().front();
    EXPECT_EQ (entry.callbackLevel, 1);
    EXPECT_EQ (entry.menuModifiers, 16);
    EXPECT_EQ (entry.delayMs, 60);
    // The item list keeps the placeholder as it was written; the text to show comes from
    // textFunction.
    EXPECT_EQ (entry.itemsFunction(), juce::StringArray ({ "One", "Two {DYNAMIC}" }));
    EXPECT_EQ (entry.textFunction (1).toString(), "item 1");
    // An index past the last item gives an empty text and, below for 7, a disabled item. The
    // script function itself would answer "item 5" and true, so the answers come from stored
    // states and not from a new call.
    EXPECT_EQ (entry.textFunction (5).toString(), "");
    EXPECT_FALSE (entry.enabledFunction (0));
    EXPECT_TRUE (entry.enabledFunction (1));
    EXPECT_FALSE (entry.enabledFunction (7));
    EXPECT_TRUE (entry.tickedFunction (1));

    record (b);

    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        // What the component passes on when the second item is chosen: itself and the item's
        // index.
        juce::var args[] = { juce::var (knob), 1 };
        entry.listener->call (module.getScriptEngine(), juce::var::NativeFunctionArgs ({}, args, 2), nullptr);
    }

    EXPECT_EQ (takeLog(), lines ({ "Knob,1" }));

    // The states follow the script on request (and after every message).
    run ("checked = 0; bc.refreshContextMenuState();");
    // With checked at 0, item 0 compares equal and item 1 no longer does. The entry was copied
    // before the refresh, so its functions read states shared with the source.
    EXPECT_TRUE (entry.tickedFunction (0));
    EXPECT_FALSE (entry.tickedFunction (1));

    run ("bc.removeAllSources();");
    EXPECT_TRUE (knob->getMouseListeners().empty());

    // A menu built from a copied entry still reads the last states.
    EXPECT_EQ (entry.textFunction (0).toString(), "item 0");
}

TEST_F (ComponentBroadcasters, TheInterfaceSizeSourceReplaysTheLastSizeItWasSent)
{
    compile ("Content.setWidth(600); Content.setHeight(400);\n"
             "const var bc = Engine.createBroadcaster({\"id\": \"size\", \"args\": [\"w\", \"h\"]});\n");

    auto& b = broadcaster ("bc");
    record (b);
    takeLines();

    // The recorder is there before the attach, so it gets the size the interface has at that
    // moment.
    run ("bc.attachToInterfaceSize(\"size\");");
    EXPECT_EQ (takeLog(), lines ({ "600,400" }));

    record (b);
    EXPECT_EQ (takeLog(), lines ({ "" })); // no resize yet

    run ("Content.setWidth(700);");
    // The resize arrives through the message loop, and with two recorders one message makes two
    // lines.
    runMessageLoopUntil ([&] { return log.size() >= 2; });
    EXPECT_EQ (takeLog(), lines ({ "700,400", "700,400" }));

    // Only the third recorder gets the replay, now with the size last sent; the earlier two stay
    // silent.
    record (b);
    EXPECT_EQ (takeLog(), lines ({ "700,400" }));
}

TEST_F (ComponentBroadcasters, AValueFunctionThatReturnsNothingStopsAtThatComponent)
{
    // The listener function returns undefined for each component, so there is no value to write.
    compile ("const var k1 = Content.addKnob(\"K1\", 0, 0);\n"
             "const var k2 = Content.addKnob(\"K2\", 0, 0);\n"
             "const var bc = Engine.createBroadcaster({\"id\": \"values\", \"args\": [\"v\"]});\n"
             "bc.addComponentValueListener([\"K1\", \"K2\"], \"t\", function(index, v) { return; });\n");

    TextReport report;
    auto& b = broadcaster ("bc");
    b.errorBroadcaster.addListener (
        &report, [] (TextReport& r, ScriptBroadcaster::ItemBase*, const juce::String& t) { r.texts.add (t); }, false);

    component ("K1")->setValue (0.25);
    run ("bc.sendSyncMessage(0.5);");
    // The report arrives through the message loop, so the test waits for it instead of reading it
    // after the send.
    runMessageLoopUntil ([&] { return !report.texts.isEmpty(); });

    // One text for two components shows that K2 was not tried after K1 failed. The prefix is the
    // broadcaster's id.
    EXPECT_EQ (report.texts, juce::StringArray ("values: You need to return a value"));
    // Neither the message's 0.5 nor an empty result was written over the earlier value.
    EXPECT_EQ ((double) component ("K1")->getValue(), 0.25);
}

TEST_F (ComponentBroadcasters, PropertyTargetsSkipTheSenderStopAtAMissingPropertyAndHonourTheEnabledFlag)
{
    compile ("const var a = Content.addLabel(\"A\", 0, 0);\n"
             "const var k = Content.addKnob(\"Knob\", 0, 0);\n"
             "const var bc = Engine.createBroadcaster({\"id\": \"p\", \"args\": [\"c\", \"p\", \"v\"]});\n");

    auto& b = broadcaster ("bc");
    auto* a = component ("A");
    auto* knob = component ("Knob");
    const juce::var both (juce::Array<juce::var>{ juce::var (a), juce::var (knob) });

    // "mode" is a knob's, not a label's.
    ScriptBroadcaster::ComponentPropertyItem item (b, both, { "tooltip", "mode" }, {}, "item");
    // The knob is the sender and is left alone. The label takes the tooltip and then fails at
    // "mode", and what was written before the failure stays.
    const auto r = item.callSync ({ juce::var (knob), "tooltip", "tip" });
    EXPECT_EQ (r.getErrorMessage(), "illegal property mode");
    EXPECT_EQ (a->getPropertyValue ("tooltip").toString(), "tip");
    EXPECT_EQ (knob->getPropertyValue ("tooltip").toString(), ""); // the sender

    // A disabled item reports success and writes nothing, so the tooltip keeps the earlier text.
    item.enabled.store (false);
    EXPECT_TRUE (item.callSync ({ juce::var (knob), "tooltip", "other" }).wasOk());
    EXPECT_EQ (a->getPropertyValue ("tooltip").toString(), "tip");
}

TEST_F (ComponentBroadcasters, RefreshModesAreMatchedExactlyAndEveryRefreshIsStamped)
{
    using Item = ScriptBroadcaster::ComponentRefreshItem;

    // The names are compared with their case: "resetValueToDefault" is a mode, while the same word
    // with a capital R is Unknown.
    const std::pair<const char*, Item::RefreshMode> modes[] = {
        { "repaint", Item::Repaint },
        { "changed", Item::Changed },
        { "updateValueFromProcessorConnection", Item::UpdateValueFromProcessorConnection },
        { "loseFocus", Item::LoseFocus },
        { "resetValueToDefault", Item::ResetValueToDefault },
        { "ResetValueToDefault", Item::Unknown },
        { "", Item::Unknown },
    };

    for (const auto& [text, mode] : modes)
        EXPECT_EQ (Item::getModeFor (text), mode) << text;

    compile ("const var k = Content.addKnob(\"Knob\", 0, 0);\n"
             "k.set(\"defaultValue\", 0.5);\n");

    auto* knob = component ("Knob");
    knob->setValue (0.125);
    const juce::var list (juce::Array<juce::var>{ juce::var (knob) });

    // The capital letter makes this an unknown mode. The call still succeeds and stamps the time,
    // but leaves the knob's value as it was.
    Item unknown (list, "Repaint", "unknown");
    EXPECT_TRUE (unknown.callSync ({}).wasOk());
    auto* time = dynamic_cast<Item::RefCountedTime*> (unknown.createChildArray()[0][1].getObject());
    ASSERT_NE (time, nullptr);
    EXPECT_NE (time->lastTime.load(), 0u);
    EXPECT_EQ ((double) knob->getValue(), 0.125);

    // The script set the default to 0.5 and the test moved the knob to 0.125, so reading 0.5
    // proves the reset.
    Item reset (list, "resetValueToDefault", "reset");
    EXPECT_TRUE (reset.callSync ({}).wasOk());
    EXPECT_EQ ((double) knob->getValue(), 0.5);
}

// What used to be refused is attached or added, reports nothing on the console and survives a
// message of the broadcaster's own width.
TEST_F (ComponentBroadcasters, ComponentAttachesAndAddsThatDoNotFitAreAcceptedWithoutAConsoleLine)
{
    compile ("const var k1 = Content.addKnob(\"K1\", 0, 0);\n"
             "const var l = Content.addLabel(\"L\", 0, 0);\n");

    juce::StringArray console;
    mc.getConsoleHandler().setMessageHandler ([&console] (int, EngineModule*, const juce::String& text)
                                              { console.add (text); });

    // Each row is run on a new broadcaster with the given number of arguments. An attach answers
    // undefined and adds a source; an add answers 1 and adds a target.
    const struct
    {
        int numArguments;
        const char* call; // on "b"
        const char* answer;
        int sources, targets;
    } cases[] = {
        { 3, "b.attachToComponentValue(\"K1\", \"v\")", "undefined", 1, 0 }, // the map names the count
        { 3, "b.attachToComponentMouseEvents(\"K1\", \"All Callbacks\", \"m\")", "undefined", 1, 0 },
        { 2, "b.attachToComponentMouseEvents(\"K1\", \"all callbacks\", \"m\")", "undefined", 1, 0 },
        { 1, "b.attachToRadioGroup(0, \"r\")", "undefined", 1, 0 },
        { 1, "b.attachToRadioGroup(9, \"r\")", "undefined", 1, 0 },
        { 3, "b.attachToContextMenu(\"K1\", function(t, i) { return false; }, [\"a\"], \"c\", false)", "undefined", 1,
          0 },
        { 2, "b.attachToComponentProperties(\"L\", \"text\", \"p\")", "undefined", 1, 0 },
        { 2, "b.addComponentPropertyListener(\"L\", \"text\", \"p\", 0)", "1", 0, 1 },
        { 3, "b.addComponentPropertyListener([\"L\", \"K1\"], \"mode\", \"p\", 0)", "1", 0, 1 },
        { 2, "b.addComponentRefreshListener([], \"repaint\", \"r\")", "1", 0, 1 },
        { 2, "b.addComponentRefreshListener(\"K1\", \"wobble\", \"r\")", "1", 0, 1 },
        { 6, "b.addComponentValueListener(\"K1\", \"v\", function(i, a, b, c, d, e, f) { return f; })", "1", 0, 1 },
    };

    for (const auto& c : cases)
    {
        juce::StringArray names, values;

        for (int i = 0; i < c.numArguments; ++i)
        {
            names.add ("\"a" + juce::String (i) + "\"");
            // Argument i gets 0.1 * (i + 1), so a broadcaster of six arguments is sent 0.1 to 0.6.
            values.add (juce::String (0.1 * (i + 1)));
        }

        // Declared with var, because the same name is declared again for each row.
        run ("var b = Engine.createBroadcaster({\"id\": \"b\", \"args\": [" + names.joinIntoString (", ") + "]});");
        const auto answer = eval (c.call);
        EXPECT_EQ (answer.isUndefined() ? juce::String ("undefined") : answer.toString(), c.answer) << c.call;
        EXPECT_EQ (broadcaster ("b").getNumSources(), c.sources) << c.call;
        EXPECT_EQ (broadcaster ("b").getNumTargets(), c.targets) << c.call;

        run ("b.sendSyncMessage([" + values.joinIntoString (", ") + "]);");
        // The condition is never true, so the loop runs for its whole time and gives late reports
        // a chance to arrive before the console is drained.
        runMessageLoopUntil ([] { return false; }, 20);
        mc.getConsoleHandler().drainMessages();
        EXPECT_TRUE (console.isEmpty()) << c.call << "\n" << console.joinIntoString ("\n");
        console.clear();
    }

    // The value function got all six values: the last one is the knob's value.
    EXPECT_NEAR ((double) component ("K1")->getValue(), 0.6, 1.0e-9);
    // The handler refers to the local list above, so it has to be taken off before the test
    // returns.
    mc.getConsoleHandler().setMessageHandler ({});
}

} // namespace vezu::test
