// Host parameters of flagged interface controls: ranges and steps by control type, texts both
// ways (normalised for the host), host values applied as the script processor's attribute, and
// host values from the audio thread kept off the script.

#include "support/MessageLoop.h"
#include "engine/KillStateHandler.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "support/AllocationCounter.h"

#include "engine/automation/PluginParameterAudioProcessor.h"
#include "modules/effects/GainEffect.h"
#include "processors/core/ProcessorHelpers.h"
#include "scripting/content/ScriptedControlAudioParameter.h"
#include "processors/midi/MidiProcessorChain.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"
#include "support/StandInProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace vezu::test
{
namespace
{
// Compiles small interface scripts on a headless host and checks the host parameters made from
// their flagged controls. Values cross three scales on the way: the host's 0 to 1, the control's
// own range, and display text. A host value is snapped to the control's step at once and can be
// read back at once, while the script's onControl runs later, so tests pump the message loop
// before they look at script state. Changes from the script processor's side travel the other way
// and reach the host's listeners. The callbacks below count onControl calls, which is how a test
// tells that the script has run.
const char* scriptedControlAudioParameterCallbacks =
    "var controls = 0; var lastValue = -1;\n"
    "function onNoteOn() {}\nfunction onNoteOff() {}\nfunction onController() {}\n"
    "function onTimer() {}\n"
    "function onControl(c, value) { controls++; lastValue = value; }\n";

// Passed to createHostParameters as the plugin; the tests ask nothing else of it.
struct StandInPlugin final : StandInProcessor
{
    StandInPlugin() : StandInProcessor ("Plugin") {}
};

// While one of these lives, setValue calls made on its thread count as coming from the audio
// thread. Construct it on the thread that will call setValue, in the smallest scope that covers
// the call, because the registration ends only with the destructor.
struct ScriptedControlAudioParameterAsAudioThread
{
    explicit ScriptedControlAudioParameterAsAudioThread (ModuleHostFixture& m) : mc (m)
    {
        mc.getKillStateHandler().registerAudioThread();
    }
    ~ScriptedControlAudioParameterAsAudioThread() { mc.getKillStateHandler().unregisterAudioThread(); }
    ModuleHostFixture& mc;
};

// Members are destroyed in reverse order, so the parameters in list go before the script module
// they were made from, and the module goes before the host it was built on. Keep that order when
// adding members.
struct HostParameters : ::testing::Test
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    StandInPlugin plugin;
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> list;

    // Call this once, before parameter() is used. It puts the interface line in front, so tests
    // pass only their controls, and it creates the parameters after the script has run, because
    // the controls and their flags come from that script.
    void compile (const juce::String& onInit)
    {
        compileScript (module, "Content.makeFrontInterface(600, 300);\n" + onInit,
                       scriptedControlAudioParameterCallbacks);
        module.createHostParameters (plugin, list);
    }

    // Looks a parameter up by id, so a test doesn't depend on the order of the list. Entries that
    // are null or of another type fail the cast and are skipped, and an unknown id throws, which
    // fails the test instead of handing back a dangling reference.
    ScriptedControlAudioParameter& parameter (const juce::String& id)
    {
        for (auto& p : list)
            if (auto* s = dynamic_cast<ScriptedControlAudioParameter*> (p.get());
                s != nullptr && s->getParameterID() == id)
                return *s;

        throw std::runtime_error ("no parameter " + id.toStdString());
    }

    // Runs the code straight on the calling thread, without the message loop. It therefore shows
    // the script's variables as they are now, and a callback that is still waiting has not been
    // counted yet.
    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }
};
} // namespace

TEST_F (HostParameters, FlaggedControlsBecomeParametersWithRangesStepsAndMetaFlags)
{
    // Eleven controls are made and nine become parameters: NotFlagged lacks the flag, and Label
    // has it but a label can't be automated. The odd ones are here for edge cases: Empty and Stuck
    // have equal ends, Single has one item, and Box has a blank line among its items.
    compile ("var k = Content.addKnob(\"Steps\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Steps\", {isPluginParameter: true, pluginParameterName: \"Output\", min: "
             "0, max: 10,"
             " stepSize: 1, middlePosition: 5, pluginParameterGroup: \"Main\"});\n"
             "var c = Content.addKnob(\"Continuous\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Continuous\", {isPluginParameter: true, min: 0, max: 1, stepSize: 0});\n"
             "var e = Content.addKnob(\"Empty\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Empty\", {isPluginParameter: true, min: 4, max: 4, stepSize: 0.5});\n"
             "var b = Content.addButton(\"Toggle\", 0, 0); b.set(\"isPluginParameter\", true);\n"
             "var r = Content.addButton(\"Radio\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Radio\", {isPluginParameter: true, radioGroup: 3});\n"
             "var box = Content.addComboBox(\"Box\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Box\", {isPluginParameter: true, items: \"One\\nTwo\\n\\nThree\"});\n"
             "var pn = Content.addPanel(\"Pad\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Pad\", {isPluginParameter: true, min: 0, max: 1, stepSize: 0.25});\n"
             "var plain = Content.addKnob(\"NotFlagged\", 0, 0);\n"
             "var label = Content.addLabel(\"Label\", 0, 0); label.set(\"isPluginParameter\", true);\n"
             "var single = Content.addComboBox(\"Single\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Single\", {isPluginParameter: true, items: \"Only\"});\n"
             "var stuck = Content.addButton(\"Stuck\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Stuck\", {isPluginParameter: true, min: 0, max: 0});");

    // Content order; unflagged and unautomatable components make none.
    ASSERT_EQ (list.size(), 9u);

    // One expected row for each parameter. The name falls back to the control's id when no
    // pluginParameterName is set, as for every row but Steps, and meta is true only for the button
    // with a radioGroup.
    struct Case
    {
        const char* id;
        const char* name;
        int numSteps;
        bool meta;
        int parameterIndex;
        bool discrete, boolean;
    };

    // Both ends of a stepped range are steps: 0 ... 10 by 1 is eleven values.
    for (const auto& c :
         { Case{ "Steps", "Output", 11, false, 0, true, false },
           Case{ "Continuous", "Continuous", juce::AudioProcessor::getDefaultNumParameterSteps(), false, 1, false,
                 false },
           Case{ "Empty", "Empty", 0, false, 2, false, false }, Case{ "Toggle", "Toggle", 2, false, 3, true, true },
           Case{ "Radio", "Radio", 2, true, 4, true, true }, Case{ "Box", "Box", 3, false, 5, true, false },
           Case{ "Pad", "Pad", 4, false, 6, false, false },
           // Over an empty range a combo box still has its items and a button its two states.
           Case{ "Single", "Single", 1, false, 7, false, false }, Case{ "Stuck", "Stuck", 2, false, 8, false, false } })
    {
        // Step counts depend on the control type. The Steps knob gives 10 / 1 + 1 = 11, the panel
        // 1 / 0.25 = 4 without the extra one and isn't discrete, and Box gives 3 because its blank
        // line is no item. A step size of 0 gives JUCE's default count, which means continuous.
        auto& p = parameter (c.id);
        EXPECT_EQ (p.getName (100), c.name) << c.id;
        EXPECT_EQ (p.getNumSteps(), c.numSteps) << c.id;
        EXPECT_EQ (p.isDiscrete(), c.discrete) << c.id;
        EXPECT_EQ (p.isBoolean(), c.boolean) << c.id;
        EXPECT_EQ (p.isMetaParameter(), c.meta) << c.id;
        // The qualified call is needed because juce::AudioProcessorParameter has a
        // getParameterIndex of its own. This one is the position among the parameters made, so it
        // counts past controls that got none: Single is 7 although two skipped controls stand
        // before it.
        EXPECT_EQ (p.VezuPluginParameterBase::getParameterIndex(), c.parameterIndex) << c.id;
        // Normalising divides by the length of the range, which is 0 for Empty (4 to 4), Single
        // and Stuck. Both directions must still give a finite number, since a NaN or an infinity
        // would go straight to the host.
        EXPECT_TRUE (std::isfinite (p.getValue())) << c.id;
        EXPECT_TRUE (std::isfinite (p.getValueForText ("3"))) << c.id;
    }

    EXPECT_EQ (parameter ("Steps").getGroupName(), "Main");
    // The middle position 5 is the exact centre of 0 to 10, so the mapping has to stay linear,
    // which is a skew of 1.
    EXPECT_FLOAT_EQ (parameter ("Steps").getRange().skew, 1.0f);
    EXPECT_EQ (parameter ("Empty").getValue(), 0.0f);
}

// The lookup goes by module and attribute index, not through host parameters: neither knob here is
// flagged, yet both have a name.
TEST_F (HostParameters, APrettyNameIsTheComponentsParameterNameOrTheParameterId)
{
    compile ("var k = Content.addKnob(\"Drive\", 0, 0); k.set(\"pluginParameterName\", \"Input Drive\");\n"
             "var plain = Content.addKnob(\"Tone\", 0, 0);\n");

    GainEffect gain (mc.host(), "Gain");

    struct Case
    {
        const Processor* module;
        int index;
        const char* expected;
    };

    // Index 0 has its own parameter name, and index 1 has none and falls back to the id Tone. The
    // gain effect isn't scripted and answers with its parameter's id, and a null module gives an
    // empty string instead of a crash.
    for (const auto& c : { Case{ &module, 0, "Input Drive" }, Case{ &module, 1, "Tone" }, Case{ &gain, 0, "Gain" },
                           Case{ nullptr, 0, "" } })
        EXPECT_EQ (ProcessorHelpers::getPrettyNameForAutomatedParameter (c.module, c.index), c.expected) << c.expected;
}

TEST_F (HostParameters, ParametersWithAGroupNameGoIntoOneTopLevelGroupPerName)
{
    // Main comes twice with other entries between, so the test shows that D joins the group A
    // opened instead of starting a second Main. The empty names of B and E must leave them at the
    // top level.
    compile ("const var ids = [\"A\", \"B\", \"C\", \"D\", \"E\"];\n"
             "const var groups = [\"Main\", \"\", \"FX\", \"Main\", \"\"];\n"
             "for (i = 0; i < 5; i++) {\n"
             "    var k = Content.addKnob(ids[i], 0, 0);\n"
             "    Content.setPropertiesFromJSON(ids[i], {isPluginParameter: true, pluginParameterGroup: groups[i]});\n"
             "}\n");
    ASSERT_EQ (list.size(), 5u);

    juce::AudioProcessorParameterGroup tree;

    // Ownership moves into the tree, which leaves null entries in list. After this loop the
    // parameters can only be reached through the tree.
    for (auto& p : list)
        PluginParameterAudioProcessor::addParameterToItsGroup (tree, std::move (p));

    // Groups sit where their first parameter came; names and ids are the group name.
    juce::StringArray topLevel;

    // A node of a JUCE group holds either a subgroup or a parameter, so getGroup returning null
    // means getParameter is the one to use. The result is written as one string so that a single
    // comparison covers order, grouping and membership.
    for (const auto* node : tree)
    {
        if (auto* g = node->getGroup())
        {
            juce::StringArray inside;

            for (const auto* child : *g)
                inside.add (dynamic_cast<ScriptedControlAudioParameter*> (child->getParameter())->getParameterID());

            EXPECT_EQ (g->getID(), g->getName());
            EXPECT_EQ (g->getSeparator(), "");
            topLevel.add (g->getName() + "(" + inside.joinIntoString (",") + ")");
        }
        else
        {
            topLevel.add (dynamic_cast<ScriptedControlAudioParameter*> (node->getParameter())->getParameterID());
        }
    }

    EXPECT_EQ (topLevel.joinIntoString (" "), "Main(A,D) B FX(C) E");
}

TEST_F (HostParameters, TextsReadBothWaysInNormalisedValues)
{
    // Three control types, because each reads text in its own way: a knob by number, a button by
    // its two words, and a combo box by its item names.
    compile ("var k = Content.addKnob(\"Knob\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Knob\", {isPluginParameter: true, min: 0, max: 10, stepSize: 1});\n"
             "var b = Content.addButton(\"Button\", 0, 0); b.set(\"isPluginParameter\", true);\n"
             "var box = Content.addComboBox(\"Box\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Box\", {isPluginParameter: true, items: \"One\\nTwo\\nThree\"});");

    auto& knob = parameter ("Knob");
    auto& button = parameter ("Button");
    auto& box = parameter ("Box");

    struct Case
    {
        ScriptedControlAudioParameter* p;
        const char* text;
        float normalised;
    };

    // Text is read in the control's range and then normalised: "5" of 0 to 10 is 0.5, and "20"
    // lies past the end and is held at 1. For the button, "on?" is not taken as "On" and gives 0.
    for (const auto& c : { Case{ &knob, "5", 0.5f }, Case{ &knob, "20", 1.0f }, Case{ &button, "On", 1.0f },
                           Case{ &button, "Off", 0.0f }, Case{ &button, "on?", 0.0f } })
        EXPECT_FLOAT_EQ (c.p->getValueForText (c.text), c.normalised) << c.text;

    EXPECT_EQ (button.getText (1.0f, 100), "On");
    EXPECT_EQ (button.getText (0.0f, 100), "Off");

    // Every item text maps to a value whose text is that item again.
    for (auto* item : { "One", "Two", "Three" })
        EXPECT_EQ (box.getText (box.getValueForText (item), 100), item);

    // A text that names no item keeps the current value.
    module.setAttribute (box.getComponentIndex(), 2.0f, juce::sendNotificationSync);
    // The comparison is with getValue and not with a fixed number, so it holds wherever the 2 set
    // above lies in the box's range.
    EXPECT_FLOAT_EQ (box.getValueForText ("Four"), box.getValue());
}

// The text of a host value is the value itself, not the step the control would snap to; only
// texts without a converter clamp it to the range.
TEST_F (HostParameters, TextsOfValuesNeitherSnapNorClampUnlessTheTypeSaysSo)
{
    // Each step is coarse enough for a snap to show in the text. The knob at 0.53 must read 5.3
    // and not 5.0. The panel at 0.38 is 3.8, which prints as 3, while snapping to its step of 5
    // would have printed 5.
    compile ("var k = Content.addKnob(\"Knob\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Knob\", {isPluginParameter: true, min: 0, max: 10, stepSize: 1});\n"
             "var d = Content.addKnob(\"Gain\", 0, 0); d.setMode(\"Decibel\");\n"
             "Content.setPropertiesFromJSON(\"Gain\", {isPluginParameter: true, min: -24, max: 0, stepSize: 6, "
             "middlePosition: -12});\n"
             "var pn = Content.addPanel(\"Pad\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Pad\", {isPluginParameter: true, min: 0, max: 10, stepSize: 5});\n"
             "var box = Content.addComboBox(\"Box\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Box\", {isPluginParameter: true, items: \"One\\nTwo\\nThree\"});");

    auto& gain = parameter ("Gain");
    // Builds the expected text from the same converter and the parameter's own range, without
    // snapping. With the middle at -12 the range is linear, so 0.3 is -24 + 0.3 * 24 = -16.8 dB,
    // while the nearest step is -18 dB, which is 0.25.
    const auto decibelText = [&] (float x)
    { return ValueToTextConverter::createForMode ("Decibel").getTextForValue (gain.getRange().convertFrom0to1 (x)); };

    struct Case
    {
        const char* id;
        float x;
        juce::String text;
    };

    for (const auto& c : { Case{ "Knob", 0.53f, "5.3" }, Case{ "Knob", 1.5f, "10.0" }, Case{ "Knob", -1.0f, "0.0" },
                           Case{ "Gain", 0.3f, decibelText (0.3f) }, Case{ "Gain", 1.25f, decibelText (1.25f) },
                           Case{ "Pad", 0.38f, "3" }, Case{ "Box", 0.0f, "One" }, Case{ "Box", 0.5f, "Two" },
                           Case{ "Box", 1.0f, "Three" } })
        EXPECT_EQ (parameter (c.id).getText (c.x, 100), c.text) << c.id << " " << c.x;

    // Off the 6 dB steps.
    EXPECT_NE (decibelText (0.3f), decibelText (0.25f));
}

TEST_F (HostParameters, HostValuesSetTheControlAndScriptChangesReachTheHost)
{
    compile ("var k = Content.addKnob(\"Knob\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Knob\", {isPluginParameter: true, min: 0, max: 10, stepSize: 1});");
    auto& p = parameter ("Knob");
    auto* knob = module.getContent()->getComponent ("Knob");

    // Stands for the host. It records the normalised values it is told, in order, so a test can
    // check both how many notifications came and what they carried.
    struct HostListener final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float v) override { values.add (v); }
        void parameterGestureChanged (int, bool) override {}
        juce::Array<float> values;
    } hostSide;

    p.addListener (&hostSide);

    // From the host (message thread): the callback runs, nothing echoes.
    p.setValue (0.4f);
    // 0.4 of 0 to 10 is 4, which lies on a step, so the host already holds the right value and
    // needs no notification.
    EXPECT_DOUBLE_EQ ((double) knob->getValue(), 4.0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("controls") == 1; }));
    // The predicate never holds, so this is a plain wait. It gives a late echo time to arrive;
    // without it the check for an empty list could pass too early.
    runMessageLoopUntil ([] { return false; }, 100);
    EXPECT_TRUE (hostSide.values.isEmpty());

    // A value between steps: the control and getValue take the step at once, and the host,
    // which holds what it set, is told the step.
    p.setValue (0.58f);
    // 0.58 is 5.8, which snaps to 6. The control and getValue are checked before the loop is
    // pumped, because both must be right at once; only the notice to the host may come later.
    EXPECT_DOUBLE_EQ ((double) knob->getValue(), 6.0);
    EXPECT_FLOAT_EQ (p.getValue(), 0.6f);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return hostSide.values.size() == 1; }));
    EXPECT_FLOAT_EQ (hostSide.values[0], 0.6f);
    // Starts the record afresh, so the counts and indexes below refer only to the changes that
    // follow.
    hostSide.values.clear();

    // From the script processor's side: the host is told.
    module.setAttribute (p.getComponentIndex(), 7.0f, juce::sendNotificationSync);
    // The synchronous notification has reached the listener by the time setAttribute returns, so
    // no message loop is needed. The script's own change below does need it.
    ASSERT_EQ (hostSide.values.size(), 1);
    EXPECT_FLOAT_EQ (hostSide.values[0], 0.7f);

    // A script's own change and its callback reach the host too.
    const auto r = module.getScriptEngine()->execute ("k.setValue(2); k.changed();");
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return hostSide.values.size() == 2; }));
    EXPECT_FLOAT_EQ (hostSide.values[1], 0.2f);

    // The parameter belongs to the fixture and outlives hostSide, which is a local, so its pointer
    // must not stay registered.
    p.removeListener (&hostSide);
}

// While the ignore flag is up the host's values change nothing, from either thread; the next
// value change of the control takes it down.
TEST_F (HostParameters, WhileTheIgnoreFlagIsUpHostValuesAreTurnedAway)
{
    compile ("var b = Content.addButton(\"Switch\", 0, 0); b.set(\"isPluginParameter\", true);");
    auto& p = parameter ("Switch");
    const auto index = p.getComponentIndex();

    // The rows form a sequence and share one button, so their order matters. The flag is raised
    // only in the first row and has to last through the second. The third takes it down by
    // changing the control, and the fourth shows that host values count again. One expected number
    // serves both checks because the button's value is the same on both scales.
    struct Step
    {
        const char* what;
        bool raise;
        float hostValue; // -1: the control changes to 1 instead
        bool fromAudioThread;
        float expected;
        bool flagAfter;
    };

    for (const auto& s : { Step{ "message thread", true, 1.0f, false, 0.0f, true },
                           Step{ "audio thread", false, 1.0f, true, 0.0f, true },
                           Step{ "the control changes", false, -1.0f, false, 1.0f, false },
                           Step{ "heard again", false, 0.0f, false, 0.0f, false } })
    {
        if (s.raise)
            p.setIgnoreHostValue (true);

        if (s.hostValue < 0.0f)
            module.setAttribute (index, 1.0f, juce::sendNotificationSync);
        else if (s.fromAudioThread)
        {
            // No second thread is needed: the current thread is registered as the audio thread
            // just for this block. The registration is gone again before the checks below read the
            // values.
            const ScriptedControlAudioParameterAsAudioThread audio (mc);
            p.setValue (s.hostValue);
        }
        else
            p.setValue (s.hostValue);

        EXPECT_FLOAT_EQ (p.getValue(), s.expected) << s.what;
        EXPECT_FLOAT_EQ (module.getAttribute (index), s.expected) << s.what;
        EXPECT_EQ (p.isIgnoringHostValue(), s.flagAfter) << s.what;
    }
}

// Checks two sides of one promise: the audio thread stores the value without allocating and reads
// it back at once, and the control and its callback follow only when the message loop runs.
TEST_F (HostParameters, AHostValueFromTheAudioThreadIsStoredAndAppliedOnTheScriptingThread)
{
    compile ("var k = Content.addKnob(\"Knob\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Knob\", {isPluginParameter: true, min: 0, max: 10, stepSize: 1});");
    auto& p = parameter ("Knob");
    auto* knob = module.getContent()->getComponent ("Knob");

    // Both start at values the checks reject, so a lambda that never ran can't pass as zero
    // allocations.
    int allocationCount = -1;
    float reported = -1.0f;

    runOnOtherThread (
        [&]
        {
            // The counter starts after the registration, so allocations made while registering
            // aren't charged to setValue. The count is taken before any check runs, since a check
            // may allocate too.
            ScriptedControlAudioParameterAsAudioThread audio (mc);
            ScopedAllocationCounter allocations;
            p.setValue (0.3f);
            reported = p.getValue();
            allocationCount = allocations.getCount();
        });

    EXPECT_EQ (allocationCount, 0);
    EXPECT_FLOAT_EQ (reported, 0.3f);

    // Nothing of the script ran on the audio thread.
    EXPECT_DOUBLE_EQ ((double) knob->getValue(), 0.0);
    // getValue already reports 0.3 while the knob still stands at 0 and no callback has run. This
    // gap is intended, and code that reads the control must not expect it to agree with the
    // parameter before the scripting thread has caught up.
    EXPECT_EQ ((int) eval ("controls"), 0);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("controls") == 1; }));
    EXPECT_DOUBLE_EQ ((double) knob->getValue(), 3.0);
    EXPECT_FLOAT_EQ (p.getValue(), 0.3f);
}

// A validator moves a parameter, then hands the state back: the restored value is what the host
// reads at once, and the moved value that still waited for the scripting thread never lands.
TEST_F (HostParameters, ARestoreWinsOverAHostValueThatWaitsForTheScriptingThread)
{
    compile ("var k = Content.addKnob(\"Knob\", 0, 0);\n"
             "Content.setPropertiesFromJSON(\"Knob\", {isPluginParameter: true, min: 0, max: 10, stepSize: 1});");
    auto& p = parameter ("Knob");
    auto* knob = module.getContent()->getComponent ("Knob");
    // The state is exported while the knob is untouched and then edited to 3, so the restored
    // value differs both from the knob's start at 0 and from the 8 the host sets next.
    auto preset = module.getContent()->exportAsValueTree();
    preset.getChildWithProperty ("id", "Knob").setProperty ("value", 3.0, nullptr);

    // The value steps at once also off the message thread: 0.83 is 8.
    runOnOtherThread (
        [&]
        {
            ScriptedControlAudioParameterAsAudioThread audio (mc);
            p.setValue (0.83f);
        });
    EXPECT_FLOAT_EQ (p.getValue(), 0.8f);

    // The message loop has not run since the host's 0.83, so the 8 is still waiting here. The
    // restore has to replace the stored value and also drop the waiting one.
    module.restoreInterfaceState (preset);
    EXPECT_FLOAT_EQ (p.getValue(), 0.3f);

    // Gives the dropped value time to arrive if it were still queued. It would move the knob from
    // 3 to 8.
    runMessageLoopUntil ([] { return false; }, 200);
    EXPECT_DOUBLE_EQ ((double) knob->getValue(), 3.0);
    EXPECT_FLOAT_EQ (p.getValue(), 0.3f);

    // A host value after the restore is taken as before.
    runOnOtherThread (
        [&]
        {
            ScriptedControlAudioParameterAsAudioThread audio (mc);
            p.setValue (0.5f);
        });
    // 0.5 is 5 on the knob. The restore must cancel only the value that was waiting at that
    // moment, not those that come after it.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (double) knob->getValue() == 5.0; }));
}

// The default preset decides the defaults once the project has one: a control it does not
// hold starts at 0, not at the control's own default. The preset belongs to the module tree's
// front interface.
TEST (HostParameterDefaults, DefaultsComeFromTheDefaultPresetWhichGivesZeroForAControlItLacks)
{
    RootChainHost mc;
    StandInPlugin plugin;
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> list;

    // Built by hand because the fixture's module isn't placed in a module tree, and the default
    // preset is looked up through the tree's front interface. The name has to match the Processor
    // attribute in the preset below.
    auto* ui = new JavascriptMidiProcessor (mc.controller(), "Interface");
    mc.root().getMidiProcessorChain()->getHandler()->add (ui, nullptr);
    compileScript (
        *ui,
        "Content.makeFrontInterface(600, 300);\n"
        "var d = Content.addKnob(\"Drive\", 0, 0);\n"
        "Content.setPropertiesFromJSON(\"Drive\", {isPluginParameter: true, min: 0, max: 10, defaultValue: 5});\n"
        "var h = Content.addKnob(\"Held\", 0, 0);\n"
        "Content.setPropertiesFromJSON(\"Held\", {isPluginParameter: true, min: 0, max: 10, defaultValue: 5});",
        scriptedControlAudioParameterCallbacks);
    ui->createHostParameters (plugin, list);
    ASSERT_EQ (list.size(), 2u);

    // 5 of 0 to 10 is 0.5. Asking before and after the preset is set shows that the default is
    // worked out at each call and not fixed when the parameter is made.
    EXPECT_FLOAT_EQ (list[0]->getDefaultValue(), 0.5f) << "no default preset: the knob's default";

    mc.host()->getUserPresetHandler().initDefaultPresetManager (juce::ValueTree::fromXml (
        "<Preset><Content Processor=\"Interface\"><Control type=\"ScriptSlider\" id=\"Held\" value=\"2.0\"/>"
        "</Content></Preset>"));

    // Held is in the preset with 2.0, which is 0.2. Drive is missing from it and must give 0,
    // although its own default of 5 gave 0.5 a moment ago.
    EXPECT_FLOAT_EQ (list[1]->getDefaultValue(), 0.2f);
    EXPECT_FLOAT_EQ (list[0]->getDefaultValue(), 0.0f);
}

TEST_F (HostParameters, AGoneScriptProcessorGivesZeroAndTakesNothing)
{
    // Uses a module of its own, since the test has to destroy it while the parameters in the
    // fixture's list live on. compile() works on the fixture's module, so its steps are repeated
    // here.
    auto owned = std::make_unique<JavascriptMidiProcessor> (mc.controller(), "Gone");
    ASSERT_TRUE (owned->splitScriptIntoCallbacks (
        "Content.makeFrontInterface(600, 300);\nvar k = Content.addKnob(\"Knob\", 0, 0);\n"
        "Content.setPropertiesFromJSON(\"Knob\", {isPluginParameter: true, min: 0, max: 10});\n" +
        juce::String (scriptedControlAudioParameterCallbacks)));
    owned->compileScript();
    owned->createHostParameters (plugin, list);
    ASSERT_EQ (list.size(), 1u);
    owned->setAttribute (0, 5.0f, juce::sendNotificationSync);

    auto& p = parameter ("Knob");
    // Shows that the parameter was connected and had a value other than 0; otherwise the zeros
    // below would prove nothing.
    EXPECT_FLOAT_EQ (p.getValue(), 0.5f);
    owned.reset();

    EXPECT_EQ (p.getValue(), 0.0f);
    // With the module gone there is nothing to apply the value to, so the call must return without
    // touching it. The default can't be looked up either and reads 0.
    p.setValue (1.0f);
    EXPECT_EQ (p.getDefaultValue(), 0.0f);
}

} // namespace vezu::test
