// Custom automation slots made by an interface script in the real frontend: they become host
// parameters ahead of the flagged controls, the host drives modules through them, values
// change as one undoable step, a script function orders the host parameters, gestures go both
// ways, and a switch's edit stands against the host's answer to its gesture.

#include "FrontendTestSupport.h"

#include "engine/MainController.h"
#include "engine/automation/CustomAutomationData.h"
#include "engine/automation/PluginParameterAudioProcessor.h"
#include "engine/automation/VezuPluginParameterBase.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "modules/midi/MidiModules.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/midi/MidiProcessorChain.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/widgets/DiVivada.h"
#include "ui/widgets/HiToggleButton.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"

namespace
{

using namespace vezu;

// Two flagged knobs and three slots: one on the root chain's gain, one without connections
// and a faulty one kept from the host.
JavascriptMidiProcessor* useAutomationInterface (FrontendProcessor& p, const juce::String& extra = {})
{
    // The id is read from the running product and spliced into the script text, so Alpha's
    // connection finds the root chain whatever it is called.
    const auto root = p.getRootChain().getId();
    return test::replaceInterfaceScript (
        p, "Content.makeFrontInterface(1000, 600);\n"
           "const var k1 = Content.addKnob(\"Drive\", 0, 0);\n"
           "k1.set(\"isPluginParameter\", true);\n"
           "const var k2 = Content.addKnob(\"Input\", 0, 50);\n"
           "k2.set(\"isPluginParameter\", true);\n"
           "const var uph = Engine.createUserPresetHandler();\n"
           "uph.setUseCustomUserPresetModel(function(d) {}, function(n) { return {}; }, false);\n"
           "uph.setCustomAutomation([\n"
           "  {\"ID\": \"Alpha\", \"connections\": [{\"processorId\": \"" +
               root +
               "\", \"parameterId\": \"Gain\"}]},\n"
               "  {\"ID\": \"Beta\", \"min\": 0, \"max\": 10, \"stepSize\": 1, \"connections\": []},\n"
               "  {\"ID\": \"Gamma\", \"allowHostAutomation\": false}]);\n" +
               extra);
}

// The ids stand in the order of the host's list, so one string comparison checks both which
// parameters exist and where they are. A parameter without an id is left out of the string.
juce::String hostParameterIds (FrontendProcessor& p)
{
    juce::StringArray ids;

    for (auto* parameter : p.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->getParameterID());

    return ids.joinIntoString (" ");
}

// A missing slot gives -100, which lies outside the ranges used here (0 to 1, 0 to 10, -24 to 24).
// A lost slot therefore fails the comparison with a readable number instead of crashing on null.
float slotValue (FrontendProcessor& p, const juce::String& id)
{
    auto slot = p.getUserPresetHandler().getCustomAutomationData (id);
    return slot != nullptr ? slot->getLastValue() : -100.0f;
}

// Reads the module itself and not the slot, so a test can tell a value that reached the connection
// from one that stayed in the slot.
float rootGain (FrontendProcessor& p)
{
    auto& root = p.getRootChain();
    return root.getAttribute (root.getParameterIndexForIdentifier ("Gain"));
}

} // namespace

TEST (ScriptAutomation, SlotsBecomeHostParametersThatDriveModules)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    // The extra lines are appended after setCustomAutomation, so Beta already exists when the
    // callback is attached to it.
    auto* ui = useAutomationInterface (*p, "var heard = -1;\n"
                                           "uph.attachAutomationCallback(\"Beta\", function(i, v) { heard = v; }, "
                                           "SyncNotification);\n"
                                           "Content.addPanel(\"Pad\", 0, 100).set(\"isPluginParameter\", true);\n");
    ASSERT_NE (ui, nullptr);

    // The faulty description is installed; the plug-in's console does not hear of it.
    const auto console = test::drainConsole (*p).joinIntoString ("\n");
    EXPECT_FALSE (console.contains ("Gamma") || console.contains ("No connections")) << console;
    // Gamma counts here although the host never sees it: positions run over all installed slots, 0
    // for Alpha, 1 for Beta and 2 for Gamma.
    EXPECT_EQ (ui->getScriptEngine()->evaluate ("uph.createObjectForAutomationValues().length").toString(), "3");
    EXPECT_EQ (ui->getScriptEngine()->evaluate ("uph.getAutomationIndex(\"Beta\")").toString(), "1");

    p->setupParameters();
    // Gamma is absent, and the flagged controls follow the slots in the order the script created
    // them. The host index of a control is therefore its place among the flagged ones plus two.
    EXPECT_EQ (hostParameterIds (*p), "Alpha Beta Drive Input Pad");

    // The interface's widgets name their host parameters by the host's index, after the slots.
    {
        ScriptContentComponent shown (ui);
        // A missing widget and a widget without the property both give -9, which can't be mistaken
        // for a host index.
        const auto indexOf = [&] (const char* name)
        {
            auto* w = shown.getWrapperFor (name);
            return w != nullptr
                       ? (int) w->getComponent()->getProperties().getWithDefault ("AAXPluginParameterIndex", -9)
                       : -9;
        };
        EXPECT_EQ (indexOf ("Drive"), 2);
        EXPECT_EQ (indexOf ("Input"), 3);
        EXPECT_EQ (indexOf ("Pad"), 4) << "a flagged panel is a host parameter too";
    }

    auto* alpha = p->getParameters()[0];
    // The host speaks in normalised values. Alpha is described without a range and 0.5 arrives as
    // 0.5 in the slot, and the same value goes on to the root chain's gain through its connection.
    alpha->setValueNotifyingHost (0.5f);
    EXPECT_FLOAT_EQ (slotValue (*p, "Alpha"), 0.5f);
    EXPECT_FLOAT_EQ (rootGain (*p), 0.5f);

    // A script change reaches the host parameter; the position is checked.
    auto* engine = ui->getScriptEngine();
    // Beta's step size of 1 turns 6.4 into 6. On its range of 0 to 10 the host then reads 6 / 10 =
    // 0.6, and the script's callback hears the rounded 6 as well.
    EXPECT_EQ (engine->evaluate ("uph.setAutomationValue(1, 6.4)").toString(), "1");
    EXPECT_FLOAT_EQ (slotValue (*p, "Beta"), 6.0f);
    EXPECT_NEAR (p->getParameters()[1]->getValue(), 0.6f, 1.0e-6f);
    // No message loop is run before this check: the callback was attached with SyncNotification,
    // so it has been called by the time setAutomationValue returns.
    EXPECT_EQ ((double) engine->evaluate ("heard"), 6.0);

    // A non-function detaches the callback.
    engine->evaluate ("uph.attachAutomationCallback(\"Beta\", 0, SyncNotification)");
    engine->evaluate ("uph.setAutomationValue(1, 2)");
    // The slot has moved on to 2, so a callback still attached would have left 2 here instead of
    // the earlier 6.
    EXPECT_EQ ((double) engine->evaluate ("heard"), 6.0);
    // With three slots the valid positions are 0 to 2. One step outside at either end is refused
    // with 0, where an accepted call gave 1.
    EXPECT_EQ (engine->evaluate ("uph.setAutomationValue(-1, 0.5)").toString(), "0");
    EXPECT_EQ (engine->evaluate ("uph.setAutomationValue(3, 0.5)").toString(), "0");
}

TEST (ScriptAutomation, AHostStateRestoreGivesEachSlotTheValueOfItsRestoredModule)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();

    // A module the state can store (one without chains of its own), driven by a slot.
    auto* transposer = new Transposer (p.get(), "T");
    // The interface script below refers to this module by its id "T", in the slot's connection and
    // in the preset's module list, so the module joins the chain before the script is compiled.
    p->getRootChain().getMidiProcessorChain()->getHandler()->add (transposer, nullptr);
    auto* ui = test::replaceInterfaceScript (
        *p, "Content.makeFrontInterface(1000, 600);\n"
            "const var uph = Engine.createUserPresetHandler();\n"
            "uph.setUseCustomUserPresetModel(function(d) {}, function(n) { return {}; }, false);\n"
            "uph.setCustomAutomation([{\"ID\": \"Shift\", \"min\": -24, \"max\": 24, \"stepSize\": 1, "
            "\"connections\": [{\"processorId\": \"T\", \"parameterId\": \"TransposeAmount\"}]}]);\n"
            "Engine.addModuleStateToUserPreset(\"T\");\n");
    ASSERT_NE (ui, nullptr);
    // An empty console shows that neither the connection to "T" nor the request to store its state
    // was complained about. Otherwise a later mismatch could come from the setup.
    ASSERT_EQ (test::drainConsole (*p).joinIntoString ("\n"), "");

    const auto amount = [transposer] { return transposer->getAttribute (Transposer::TransposeAmount); };
    // The module is set directly, so the state is taken with 5 in the module itself and not by way
    // of the slot.
    transposer->setAttribute (Transposer::TransposeAmount, 5.0f, juce::sendNotificationSync);
    juce::MemoryBlock state;
    p->getStateInformation (state);

    auto slot = p->getUserPresetHandler().getCustomAutomationData ("Shift");
    ASSERT_NE (slot, nullptr);
    // Moves slot and module away from the stored value. Without this step the checks for 5 could
    // pass on values that were never restored.
    slot->setValueAndCallConnections (-3.0f, dispatch::sendNotificationSync);
    ASSERT_EQ (amount(), -3.0f);

    p->setStateInformation (state.getData(), (int) state.getSize());
    // The restore may finish after setStateInformation has returned, so messages are pumped until
    // the module shows the stored value. The check after it reports a wait that ended without it.
    test::pumpUntil ([&] { return amount() == 5.0f; });
    EXPECT_EQ (amount(), 5.0f);
    EXPECT_EQ (slotValue (*p, "Shift"), 5.0f) << "the slot took its value back from the module";
}

TEST (ScriptAutomation, AnUndoableValueChangeIsUndoneAsAWhole)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto* ui = useAutomationInterface (*p);
    ASSERT_NE (ui, nullptr);
    auto* engine = ui->getScriptEngine();

    // Gives both slots a known start, Alpha 0.2 and Beta 3, which is where the undo below has to
    // lead back to.
    engine->evaluate ("uph.setAutomationValue(0, 0.2)");
    engine->evaluate ("uph.setAutomationValue(1, 3)");
    // The entries are matched by id: Beta comes before Alpha here although its slot is second, and
    // the unknown "Nobody" does not keep the others from being set. The last argument asks for an
    // undoable change.
    engine->evaluate ("uph.updateAutomationValues([{\"id\": \"Beta\", \"value\": 7}, {\"id\": \"Alpha\", \"value\": "
                      "0.9}, {\"id\": \"Nobody\", \"value\": 1}], SyncNotification, true)");
    EXPECT_FLOAT_EQ (slotValue (*p, "Alpha"), 0.9f);
    EXPECT_FLOAT_EQ (slotValue (*p, "Beta"), 7.0f);
    EXPECT_FLOAT_EQ (rootGain (*p), 0.9f);

    // A single undo takes back both values, 0.9 to 0.2 and 7 to 3, and the gain follows its slot.
    // One undo step per slot would leave one of them at its new value.
    ASSERT_TRUE (p->getControlUndoManager()->undo());
    EXPECT_FLOAT_EQ (slotValue (*p, "Alpha"), 0.2f);
    EXPECT_FLOAT_EQ (slotValue (*p, "Beta"), 3.0f);
    EXPECT_FLOAT_EQ (rootGain (*p), 0.2f);

    ASSERT_TRUE (p->getControlUndoManager()->redo());
    EXPECT_FLOAT_EQ (slotValue (*p, "Beta"), 7.0f);

    // The object form keyed by id is undoable too; a refresh takes each slot's connection value.
    engine->evaluate ("uph.updateAutomationValues({\"Beta\": 2}, SyncNotification, true)");
    EXPECT_FLOAT_EQ (slotValue (*p, "Beta"), 2.0f);
    ASSERT_TRUE (p->getControlUndoManager()->undo());
    // The undo leads to 7, the value brought back by the redo, and not to the older 3: the object
    // form has made a step of its own.
    EXPECT_FLOAT_EQ (slotValue (*p, "Beta"), 7.0f);

    auto& root = p->getRootChain();
    // Changes the gain behind the slot's back, so Alpha and its connection may differ until the
    // refresh.
    root.setAttribute (root.getParameterIndexForIdentifier ("Gain"), 0.4f, juce::sendNotificationSync);
    // The first argument is a number, neither a list nor an object, and so carries no values to
    // set. Alpha reads 0.4 back from the root chain's gain.
    engine->evaluate ("uph.updateAutomationValues(5, false, false)");
    EXPECT_FLOAT_EQ (slotValue (*p, "Alpha"), 0.4f);
}

TEST (ScriptAutomation, AScriptSortFunctionOrdersTheHostParameters)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto* ui = useAutomationInterface (*p);
    ASSERT_NE (ui, nullptr);
    auto* engine = ui->getScriptEngine();

    // The source text of a sort function, or of something that is none, with the host's list
    // expected after it.
    struct Case
    {
        const char* sortFunction;
        const char* order;
    };

    // Before sorting the indexes are Alpha 0, Beta 1, Drive 2, Input 3, so b - a lists them
    // backwards. In the second row the flagged controls have the higher type and come first, each
    // type keeping its own order. The last two rows give no usable comparison, a function without
    // a result and a plain number, and the unsorted order comes back.
    const Case cases[] = {
        { "function(a, b) { return b.parameterIndex - a.parameterIndex; }", "Input Drive Beta Alpha" },
        { "function(a, b) { return a.type != b.type ? b.type - a.type : a.typeIndex - b.typeIndex; }",
          "Drive Input Alpha Beta" },
        { "function(a, b) { return a.name < b.name ? -1 : (a.name > b.name ? 1 : 0); }", "Alpha Beta Drive Input" },
        { "function(a, b) { }", "Alpha Beta Drive Input" },
        { "5", "Alpha Beta Drive Input" },
    };

    // Handed each finished group once.
    struct TreeListener : PluginParameterAudioProcessor::ParameterTreeListener
    {
        void parameterTreeCreated (juce::AudioProcessorParameterGroup& g) override
        {
            // Passing true counts parameters in nested groups too, so the number does not depend
            // on how the tree is divided.
            sizes.add (g.getParameters (true).size());
        }

        juce::Array<int> sizes;
    } listener;

    p->addParameterTreeListener (&listener);

    for (const auto& c : cases)
    {
        // The sort function takes effect when the parameters are built, so setupParameters has to
        // follow it in each turn. The same processor is used throughout, which also shows that a
        // rebuild does not keep the order of the turn before.
        engine->evaluate (juce::String ("uph.setPluginParameterSortFunction(") + c.sortFunction + ")");
        p->setupParameters();
        EXPECT_EQ (hostParameterIds (*p), c.order) << c.sortFunction;

        // Each parameter's own index is its place in the host's list, sorted or not.
        for (auto* parameter : p->getParameters())
        {
            // The host's list is typed by the JUCE base class. The index kept by the product's own
            // base class has to be reached by a cast, and parameters of another kind are passed
            // over.
            if (auto* v = dynamic_cast<VezuPluginParameterBase*> (parameter))
            {
                EXPECT_EQ (v->getParameterIndex(), parameter->getParameterIndex()) << c.sortFunction;
            }
        }
    }

    // Five cases give five calls, each with a tree of four parameters: Alpha, Beta, Drive and
    // Input. A second call for one setup would lengthen the list.
    EXPECT_EQ (listener.sizes, juce::Array<int> ({ 4, 4, 4, 4, 4 }));
}

TEST (ScriptAutomation, GesturesGoBothWaysAndGroupNamesStay)
{
    // Anything but a function given later leaves the gesture callback in place.
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto* ui = useAutomationInterface (*p, "var gestures = [];\n"
                                           "uph.setParameterGestureCallback(function(type, index, start) {\n"
                                           "  gestures.push([type, index, start]); });\n"
                                           "uph.setParameterGestureCallback({});\n"
                                           "uph.setParameterGestureCallback([1]);\n"
                                           "uph.setPluginParameterGroupNames([\"A\", \"B\"]);\n"
                                           "uph.setPluginParameterGroupNames(5);\n");
    ASSERT_NE (ui, nullptr);
    p->setupParameters();
    auto* engine = ui->getScriptEngine();

    // The later call with 5 is not a list of names and leaves the earlier two in place.
    EXPECT_EQ (p->getUserPresetHandler().getPluginParameterGroupNames().joinIntoString (","), "A,B");
    // The first argument is the parameter's type and the second its index within that type, so 1,
    // 0 is Alpha. The result tells whether a parameter was found: the call with type 3 gives 0.
    EXPECT_EQ (engine->evaluate ("uph.sendParameterGesture(1, 0, true)").toString(), "1");
    EXPECT_EQ (engine->evaluate ("uph.sendParameterGesture(1, 0, false)").toString(), "1");
    EXPECT_EQ (engine->evaluate ("uph.sendParameterGesture(3, 0, true)").toString(), "0");

    // The host's gesture on the second flagged knob.
    p->getParameters()[3]->beginChangeGesture();
    // Whitespace is removed so that the layout of the JSON text does not matter. The list has
    // three entries: the refused gesture of type 3 never reached the callback.
    EXPECT_EQ (engine->evaluate ("JSON.stringify(gestures)").toString().removeCharacters (" \t\r\n").toStdString(),
               "[[1,0,true],[1,0,false],[2,1,true]]");
}

TEST (ScriptAutomation, ALearnedSlotHearsNoHostControllers)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    ASSERT_NE (useAutomationInterface (*p), nullptr);

    auto automation = test::interfaceMidiAutomation ("Beta");

    auto& learn = *p->getMidiAutomationHandler();
    // The assignment names its target by the slot's id. Restoring it turns the name into the
    // slot's position, which is 1 for Beta.
    learn.restoreFromValueTree (automation);
    ASSERT_EQ (learn.getNumActiveConnections(), 1);
    EXPECT_EQ (learn.getDataFromIndex (0).attribute, 1);
    EXPECT_EQ (MidiControllerAutomationHandler::getPrettyNameForAutomatedParameter (learn.getDataFromIndex (0)),
               "Beta");

    // The engine reads no MIDI from the host: its controllers reach no assignment (the MIDI
    // player is their source), and the activity display stays dark.
    p->prepareToPlay (44100.0, 512);
    // Beta's value is taken before any block is played, so the first block is covered by the
    // comparison as well.
    const auto before = slotValue (*p, "Beta");
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;

    // A first block plays what the engine queued itself (the MPE reset of the preset load).
    p->processBlock (buffer, midi);
    // The result is thrown away on purpose: the call clears what the first block may have left in
    // the flag, and the check at the end then speaks for the second block alone.
    p->takeMidiInputFlag();
    // A controller at its full value of 127 would be expected to take Beta to 10, the top of its
    // range. That is why the test also makes sure that the value did not start at 10.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 127), 10);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 20);
    p->processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (slotValue (*p, "Beta"), before);
    EXPECT_NE (before, 10.0f);
    EXPECT_FALSE (p->takeMidiInputFlag());

    // The state names the slot, not its index.
    EXPECT_EQ (learn.exportAsValueTree().getChild (0)["Attribute"].toString(), "Beta");
    p->releaseResources();
}

TEST (ScriptAutomation, AComponentBoundToASlotSetsItAndFollowsIt)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    // The knob's maximum is raised to Beta's 10 before the two are linked, so knob and slot speak
    // of the same values.
    auto* ui = useAutomationInterface (*p, "k2.set(\"max\", 10);\nk2.set(\"automationID\", \"Beta\");\n");
    ASSERT_NE (ui, nullptr);
    auto* knob = ui->getContent()->getComponent ("Input");
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->getCustomAutomationId(), "Beta");

    ui->getScriptEngine()->evaluate ("uph.setAutomationValue(1, 4)");

    // The knob follows the slot through the message loop and not within the script call, so its
    // value is waited for.
    test::pumpUntil ([&] { return (double) knob->getValue() == 4.0; });
    EXPECT_EQ ((double) knob->getValue(), 4.0);

    // The other direction: this is the path of a user's edit, and the slot has the new value as
    // soon as the call returns.
    ui->controlCallback (knob, 7.0);
    EXPECT_FLOAT_EQ (slotValue (*p, "Beta"), 7.0f);

    // A component connected later takes the slot's value as it connects.
    auto* drive = ui->getContent()->getComponent ("Drive");
    ASSERT_NE (drive, nullptr);
    // The range comes first again: Beta stands at 7, and the knob takes that value at the moment
    // its automationID is set.
    ui->getScriptEngine()->evaluate ("k1.set(\"max\", 10)");
    ui->getScriptEngine()->evaluate ("k1.set(\"automationID\", \"Beta\")");
    // No messages are pumped here, so the value must have been taken during the connection itself.
    EXPECT_EQ ((double) drive->getValue(), 7.0);
}

TEST (ScriptAutomation, AWidgetWhoseAutomationIdLosesItsSlotTellsTheHostOfTheLostLink)
{
    struct InfoListener final : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
        {
            // A notice to the host can carry several kinds of change. Counting just this flag
            // keeps other notices out of the total.
            if (d.parameterInfoChanged)
                ++infoChanges;
        }

        int infoChanges = 0;
    };

    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto* ui = useAutomationInterface (*p);
    ASSERT_NE (ui, nullptr);
    p->setupParameters();

    DiVivada slider ("Input");
    // Control 1 is Input, the second one the script creates.
    slider.setup (ui, 1, "Input");
    InfoListener listener;
    // Added after the widget's setup, so the count starts with the first step of the loop.
    p->addListener (&listener);

    struct Step
    {
        const char* id;
        bool linked;
        int infoChanges;
    };

    // The last number is a running total. Linking to Alpha gives one notice, and repeating the id
    // none; the unknown id drops the link and gives the second, and repeating it again adds
    // nothing.
    for (const auto& s : { Step{ "Alpha", true, 1 }, Step{ "Alpha", true, 1 }, Step{ "Nowhere", false, 2 },
                           Step{ "Nowhere", false, 2 } })
    {
        slider.setCustomAutomationId (s.id);
        slider.updateHostParameter();
        EXPECT_EQ (slider.getConnectedHostParameter() != nullptr, s.linked) << s.id;
        EXPECT_EQ (listener.infoChanges, s.infoChanges) << s.id;
    }

    // The processor keeps a plain pointer, and the listener, declared later, is destroyed first.
    p->removeListener (&listener);
}

// A host that sets the parameter in answer to a gesture call (some write their automation back
// there) does not overrule the switch's edit next to that call: the end after a normal switch's
// click, the begin before a momentary one's press. Outside the calls the host is heard again.
TEST (ScriptAutomation, TheHostsAnswerToASwitchsGestureDoesNotOverruleItsEdit)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto* ui = test::replaceInterfaceScript (*p, "Content.makeFrontInterface(1000, 600);\n"
                                                 "const var b = Content.addButton(\"Switch\", 0, 0);\n"
                                                 "b.set(\"isPluginParameter\", true);\n");
    ASSERT_NE (ui, nullptr);
    p->setupParameters();

    struct Answer final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override
        {
            // Answers one of the two gesture calls and lets the other pass, so each case tests the
            // call that stands next to the switch's edit.
            if (starting != onStart)
                return;

            // Sets the value from inside the gesture call and reads it back at once, which shows
            // whether the write was ignored there and then and not merely overwritten later by the
            // edit.
            parameter->setValue (value);
            valueAfterAnswer = parameter->getValue();
        }

        juce::AudioProcessorParameter* parameter = nullptr;
        bool onStart = false;
        // The -1 lies outside the normalised range, so a gesture call that never came fails the
        // check.
        float value = 0.0f, valueAfterAnswer = -1.0f;
    };

    struct Case
    {
        bool momentary;
        float answer; // what the host sets in answer to the gesture call
        float valueAfterAnswer, valueAfterRelease;
    };

    const juce::Point<float> inside (10.0f, 10.0f);

    // The normal switch goes from 0 to 1 on the click; the host answers the end with 0 and still
    // reads 1. The momentary one is at 0 when the begin is answered with 1, still reads 0, and is
    // back at 0 after the release.
    for (const auto& c : { Case{ false, 0.0f, 1.0f, 1.0f }, Case{ true, 1.0f, 0.0f, 0.0f } })
    {
        SCOPED_TRACE (c.momentary ? "momentary" : "normal");
        // Both cases share one interface and start with the switch off, whatever the case before
        // left behind.
        ui->setAttribute (0, 0.0f, juce::sendNotificationSync);

        HiToggleButton button ("Switch");
        button.setBounds (0, 0, 40, 20);
        button.setVisible (true);
        button.setIsMomentary (c.momentary);
        button.setup (ui, 0, "Switch");
        button.updateHostParameter();
        auto* hostParameter = dynamic_cast<juce::AudioProcessorParameter*> (button.getConnectedHostParameter());
        ASSERT_NE (hostParameter, nullptr);

        Answer answer;
        answer.parameter = hostParameter;
        answer.onStart = c.momentary;
        answer.value = c.answer;
        hostParameter->addListener (&answer);
        button.mouseDown (test::mouseEventAt (button, inside, inside, false));
        button.mouseUp (test::mouseEventAt (button, inside, inside, true));
        // The listener lives for one turn of the loop, while the parameter outlives it, so it is
        // taken off before the turn ends. It also must not answer the write below.
        hostParameter->removeListener (&answer);

        EXPECT_FLOAT_EQ (answer.valueAfterAnswer, c.valueAfterAnswer);
        EXPECT_FLOAT_EQ (ui->getAttribute (0), c.valueAfterRelease);

        // The opposite of the value after the release, 0 for the normal switch and 1 for the
        // momentary one, so a write that was still ignored would show.
        hostParameter->setValue (1.0f - c.valueAfterRelease);
        EXPECT_FLOAT_EQ (ui->getAttribute (0), 1.0f - c.valueAfterRelease);
    }
}
