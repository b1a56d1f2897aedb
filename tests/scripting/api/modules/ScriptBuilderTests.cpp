// The script's module builder on a small tree (the main synth chain with an interface script in
// its MIDI chain and one gain effect "Input"): its calls with their results and reports, the
// removal of chains' children and of the whole tree while audio may render, the notices of
// flush, and a builder that outlives its script module.

#include "support/MessageLoop.h"
#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "support/SimulatedAudioThread.h"
#include "engine/ProcessorChangeHandler.h"
#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/GainEffect.h"
#include "modules/midi/MidiModules.h"
#include "modules/midi/MidiPlayer.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synths/SynthModuleTypes.h"
#include "modules/modulators/ModulatorModuleTypes.h"
#include "processors/core/ProcessorHelpers.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/midi/MidiProcessorChain.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "processors/synth/ModulatorSynthGroup.h"
#include "scripting/api/midi/ScriptedMidiPlayer.h"
#include "scripting/api/modules/ScriptBuilder.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "scripting/processor/ScriptModuleTypes.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

#include <atomic>

namespace vezu::test
{
namespace
{
// Keeps the kind of each notice in order of arrival, so comparing the whole array with a literal
// proves both which notices came and that none came twice.
struct ChangeRecorder : public ProcessorChangeHandler::Listener
{
    void moduleListChanged (EngineModule*, int eventType) override { kinds.add (eventType); }
    juce::Array<int> kinds;
};

// Takes down the rebuild state changes in order: true when a rebuild starts, false when it ends. A
// lone true therefore means a rebuild is still open.
struct RebuildRecorder : public ScriptingApi::Content::RebuildListener
{
    void contentWasRebuilt() override {}
    void contentRebuildStateChanged (bool isRebuilding) override { states.add (isRebuilding); }
    juce::Array<bool> states;
};

/** Records, for every module a chain lets go, whether the audio was held then. */
struct RemovalRecorder : public Chain::Handler::Listener
{
    explicit RemovalRecorder (ModuleHostFixture& m) : mc (m) {}

    void processorChanged (Chain::Handler::EventType t, Processor*) override
    {
        // Other event types are skipped because a recompiled builder script also adds a module to
        // the watched chain, and that must not raise the count.
        if (t != Chain::Handler::ProcessorDeleted)
            return;

        ++removals;

        // The question is put inside the callback, at the moment the chain lets the module go.
        // Asked later it would say nothing about the removal itself.
        if (mc.getKillStateHandler().voicesAreRunning())
            ++whileAudioRan;
    }

    ModuleHostFixture& mc;
    // Atomic because the callback can run on the scripting thread while the test body reads the
    // counts from the message thread.
    std::atomic<int> removals{ 0 }, whileAudioRan{ 0 };
};

// Sets up the tree, the console capture and the change listener that the tests share. The modules
// belong to the chains they are added to, so the fixture deletes none of them itself.
struct BuilderTest : ::testing::Test
{
    BuilderTest()
    {
        // The builder makes modules by type name, so the types must be registered before a script
        // asks for them. Tests that need further kinds register them at their own start.
        registerEffectModuleTypes();
        registerScriptModuleTypes();
        script = new JavascriptMidiProcessor (mc.controller(), "Interface");
        mc.root().getMidiProcessorChain()->getHandler()->add (script, nullptr);
        fx().getHandler()->add (new GainEffect (mc.host(), "Input"), nullptr);
        // The handler captures this fixture and keeps the text alone. It must be replaced before
        // the fixture's members go.
        mc.getConsoleHandler().setMessageHandler ([this] (int, EngineModule*, const juce::String& text)
                                                  { console.add (text); });
        mc.host()->getProcessorChangeHandler().addProcessorChangeListener (&changes);

        // The builder's reports reach a development reader only.
        mc.getConsoleHandler().setShowsScriptReports (true);
    }

    ~BuilderTest() override
    {
        // The members declared after mc are destroyed before it, so the host must let go of the
        // handler and the change listener here. Otherwise it could call into a dead string list or
        // recorder while it is torn down.
        mc.getConsoleHandler().setShowsScriptReports (false);
        mc.host()->getProcessorChangeHandler().removeProcessorChangeListener (&changes);
        mc.getConsoleHandler().setMessageHandler ({});
    }

    // Runs the text as the script's onInit, the time in which the builder's create is allowed. Its
    // top-level names, such as b, stay readable for later eval calls.
    void compile (const juce::String& onInit) { compileScript (*script, onInit); }

    /** "exists:" before an expression asks whether the reference it gives still refers to a
        module: no script method tells. */
    juce::var eval (const juce::String& code)
    {
        if (!code.startsWith ("exists:"))
            return script->getScriptEngine()->evaluate (code);

        // Cuts at the first colon, so "exists:b.get(1, 'SlotFX')" evaluates "b.get(1, 'SlotFX')".
        // The local var keeps the object alive while it is asked below.
        const auto reference = script->getScriptEngine()->evaluate (code.fromFirstOccurrenceOf (":", false, false));
        // A void result or an object of another class fails the cast and yields false, so a
        // missing reference is an ordinary answer here.
        auto* o = dynamic_cast<ConstScriptingObject*> (reference.getObject());
        return o != nullptr && o->objectExists();
    }

    // Gives the reports made since the previous call, joined by "|", and empties the list. Calling
    // it between steps ties a report to the step that caused it.
    juce::String reports()
    {
        // Messages still waiting in the console handler reach the capture first, else the text
        // would lack them and they would turn up in a later call.
        mc.getConsoleHandler().drainMessages();
        auto text = console.joinIntoString ("|");
        console.clear();
        return text;
    }

    EffectProcessorChain& fx() { return *mc.root().getEffectChain(); }

    /** The ids of the chain's modules, joined by spaces. */
    static juce::String ids (Chain& chain)
    {
        juce::StringArray list;

        for (int i = 0; i < chain.getHandler()->getNumProcessors(); ++i)
            list.add (chain.getHandler()->getProcessor (i)->getId());

        return list.joinIntoString (" ");
    }

    // Needs a compiled script that names its builder b. The returned reference outlives the
    // temporary var because the script's own constant still holds the object.
    ScriptingObjects::ScriptBuilder& builder()
    {
        return *dynamic_cast<ScriptingObjects::ScriptBuilder*> (eval ("b").getObject());
    }

    // Declared first and so destroyed last, after the console list and the recorder that it calls
    // into.
    RootChainHost mc;
    // Owned by the MIDI chain once added there. A test that removes the module must set this to
    // null, and compile and eval cannot be used after that.
    JavascriptMidiProcessor* script = nullptr;
    juce::StringArray console;
    ChangeRecorder changes;
};
} // namespace

// In the plug-in (no development reader) the builder writes none of its reports.
TEST_F (BuilderTest, WithoutADevelopmentReaderTheReportsStayOffTheConsole)
{
    mc.getConsoleHandler().setShowsScriptReports (false);
    // These calls fail in different ways: an unknown type, an unknown parent index, an id not in
    // the tree and an illegal chain index. Such calls do report when script reports are shown.
    compile ("const var b = Synth.createBuilder();\n"
             "b.create('NoSuchType', 'X', 0, 3);\n"
             "b.create('NoSuchType', 'Y', 99, 3);\n"
             "b.getExisting('Nowhere');\n"
             "b.clearChildren(0, 9);");
    EXPECT_EQ (reports(), "");
}

// The rows build on each other, as modules are addressed by index. Index 0 is the main chain; a
// successful create takes the next one even if it finds the module already there: the second 'G1'
// gives 2 and 'Input' gives 3, though the chain gains no module. Failed calls use up no index, so
// after 'G2' at 5 'Interface' gets 6. Unlike create, getExisting gives a known module its old
// index again: 'G1' stays 1, 'Interface' stays 6.
TEST_F (BuilderTest, CallsGiveTheirResultsAndReports)
{
    struct Case
    {
        const char* call;
        const char* result; // the result as JSON
        // An empty text means that the call must report nothing.
        const char* report;
    };

    // In onInit; 0 is the main synth chain.
    const Case inOnInit[] = {
        { "b.create('SimpleGain', 'G1', 0, b.ChainIndexes.FX)", "1", "" },
        { "b.create('SimpleGain', 'G1', 0, b.ChainIndexes.FX)", "2", "" },
        { "b.create('Delay', 'Input', 0, b.ChainIndexes.FX)", "3", "" },
        { "b.create('SynthChain', 'Child', 0, b.ChainIndexes.Direct)", "4", "" },
        { "b.create('SimpleGain', 'G2', 4, b.ChainIndexes.FX)", "5", "" },
        { "b.create('SimpleGain', 'X', 17, b.ChainIndexes.FX)", "-1", "Couldn't find parent module with index 17" },
        { "b.create('SimpleGain', 'X', -1, b.ChainIndexes.FX)", "-1", "Couldn't find parent module with index -1" },
        { "b.create('NoSuchType', 'X', 0, b.ChainIndexes.FX)", "-1", "Couldn't create module with ID X" },
        { "b.create('SimpleGain', 'X', 0, 9)", "-1", "Couldn't create module with ID X" },
        { "b.create('SimpleGain', 'X', 0, b.ChainIndexes.Midi)", "-1", "Couldn't create module with ID X" },
        { "b.create('SimpleGain', 'X', 1, b.ChainIndexes.Direct)", "-1", "Couldn't create module with ID X" },
        { "b.getExisting('G1')", "1", "" },
        { "b.getExisting('Interface')", "6", "" },
        { "b.getExisting('Interface')", "6", "" },
        { "b.getExisting('Nope')", "-1", "Can't find processor with ID Nope" },
        { "b.get(1, b.InterfaceTypes.Effect).getId()", "\"G1\"", "" },
        { "b.get(4, 'ChildSynth').getId()", "\"Child\"", "" },
        { "b.get(6, 'MidiProcessor').getId()", "\"Interface\"", "" },
        { "exists:b.get(1, 'SlotFX')", "true", "" },
        { "exists:b.get(1, 'RoutingMatrix')", "true", "" },
        { "b.get(1, 'Modulator')", "null", "" },
        { "b.get(6, 'Effect')", "null", "" },
        { "b.get(1, 'Sampler')", "null", "" },
        { "b.get(1, 'MidiPlayer')", "null", "" },
        { "b.get(1, 'Nothing')", "null", "" },
        { "b.get(99, 'Effect')", "null", "" },
        { "b.setAttributes(1, {'Gain': -12.0})", "undefined", "" },
        { "b.get(1, 'Effect').getAttribute(0)", "-12.0", "" },
        { "b.setAttributes(1, {})", "undefined", "" },
        { "b.setAttributes(1, {'Nope': 3, 'Gain': 3})", "undefined", "Can't find attribute Nope" },
        { "b.get(1, 'Effect').getAttribute(0)", "-12.0", "" },
        { "b.setAttributes(1, {'Gain': Math.sqrt(-1)})", "undefined", "" },
        { "b.get(1, 'Effect').getAttribute(0)", "0.0", "" },
        { "b.Effects.SimpleGain", "\"SimpleGain\"", "" },
        { "b.SoundGenerators.SynthChain", "\"SynthChain\"", "" },
        { "b.MidiProcessors.ScriptProcessor", "\"ScriptProcessor\"", "" },
        { "b.Modulators.SimpleEnvelope", "\"SimpleEnvelope\"", "" },
        { "b.ChainIndexes.GlobalMod", "1", "" },
    };

    // The rows go into one onInit as consecutive results.push calls, since create is refused
    // afterwards. The array carries the results over to the checks below.
    juce::String onInit ("const var b = Synth.createBuilder();\nvar results = [];\n");
    juce::StringArray expectedReports;

    // An "exists:" case keeps the reference; whether it refers is asked afterwards.
    const auto existsCase = [] (const char* call) { return juce::String (call).startsWith ("exists:"); };

    for (const auto& c : inOnInit)
    {
        const juce::String call (c.call);
        // The "exists:" mark is no script syntax, so it is cut off here and the reference itself
        // is pushed.
        onInit << "results.push(" << (existsCase (c.call) ? call.fromFirstOccurrenceOf (":", false, false) : call)
               << ");\n";

        // Rows without a report add no entry, as an empty one would leave a stray "|" in the
        // joined text.
        if (*c.report != 0)
            expectedReports.add (c.report);
    }

    // A second script module gives the later clearChildren on the MIDI chain something to remove,
    // so that the running script's survival there is a real distinction.
    mc.root().getMidiProcessorChain()->getHandler()->add (new JavascriptMidiProcessor (mc.controller(), "Other"),
                                                          nullptr);
    compile (onInit);
    EXPECT_EQ (reports(), expectedReports.joinIntoString ("|"));

    // Row 18, an "exists:" row, is read as "exists:results[18]"; row 0 as "results[0]". JSON text
    // keeps a void reference ("null"), a call without a result ("undefined") and a quoted string
    // apart. The attribute rows show that an unknown name spoils the whole call: with 'Nope' in
    // the object, Gain stays at -12 and does not become 3. A Gain that is not a number ends up as
    // 0.
    for (int i = 0; i < (int) std::size (inOnInit); ++i)
        EXPECT_EQ (
            juce::JSON::toString (
                eval ((existsCase (inOnInit[i].call) ? "exists:results[" : "results[") + juce::String (i) + "]"), true),
            juce::String (inOnInit[i].result))
            << inOnInit[i].call;

    // What the tree holds now: one "G1", the child chain with its own "G2".
    EXPECT_EQ (ids (fx()), "Input G1");
    // Fatal on failure, because the next line takes the first element.
    ASSERT_EQ (mc.root().getHandler()->getNumProcessors(), 1);
    // Still used after the clearing below. That is allowed because the rows empty the child's
    // effect chain and leave the child itself in place.
    auto* child = dynamic_cast<ModulatorSynthChain*> (mc.root().getHandler()->getProcessor (0));
    ASSERT_NE (child, nullptr);
    EXPECT_EQ (child->getId(), "Child");
    EXPECT_EQ (ids (*child->getEffectChain()), "G2");
    // The script made modules without calling flush, so the builder still has changes to announce.
    EXPECT_FALSE (builder().isFlushed());

    // After onInit.
    const Case afterOnInit[] = {
        { "b.create('SimpleGain', 'Late', 0, b.ChainIndexes.FX)", "-1",
          "You can't use this method after the onInit callback!" },
        { "b.clearChildren(99, b.ChainIndexes.FX)", "undefined", "Can't find parent module with index 99" },
        { "b.clearChildren(1, 9)", "undefined", "Illegal chain index for the module G1" },
        { "b.clearChildren(1, b.ChainIndexes.Direct)", "undefined", "Illegal chain index for the module G1" },
        { "b.connectToScript(1, 'Nothing.js')", "undefined", "" },
        { "b.clearChildren(4, b.ChainIndexes.FX)", "undefined", "" },
        { "b.clearChildren(0, b.ChainIndexes.Midi)", "undefined", "" },
        { "b.get(5, 'Effect')", "null", "" },
        { "b.getExisting('G2')", "-1", "Can't find processor with ID G2" },
    };

    // Evaluated one at a time, so each report is matched to its call. The order counts: clearing
    // the effects of module 4 removes 'G2', after which its index 5 gives no reference and its id
    // is not found. Clearing works after onInit, while create does not.
    for (const auto& c : afterOnInit)
    {
        SCOPED_TRACE (c.call);
        EXPECT_EQ (juce::JSON::toString (eval (c.call), true), juce::String (c.result));
        EXPECT_EQ (reports(), juce::String (c.report));
    }

    // The two clears refused for module 1 must not have touched the chain that holds it.
    EXPECT_EQ (ids (fx()), "Input G1");
    EXPECT_EQ (ids (*child->getEffectChain()), "");
    EXPECT_EQ (ids (*mc.root().getMidiProcessorChain()), "Interface") << "the running script stays";
}

// What get hands out for each kind is the working reference of that kind.
TEST_F (BuilderTest, GetHandsOutTheTypedReferenceOfEachKind)
{
    registerModulatorModuleTypes();
    compile ("const var b = Synth.createBuilder();\n"
             "const var slot = b.create('SlotFX', 'Slot', 0, b.ChainIndexes.FX);\n"
             "const var vel = b.create('Velocity', 'Vel', 0, b.ChainIndexes.Gain);\n"
             "const var arr = b.create('ArrayModulator', 'Arr', 0, b.ChainIndexes.Gain);\n"
             "const var input = b.getExisting('Input');\n");
    // Throws away what the compilation reported, so the check after the loop covers the get calls
    // alone.
    reports();

    struct Case
    {
        const char* call;
        const char* result; // as JSON
    };

    // The first row loads an effect into the slot and the second reads it back, so their order
    // matters. The loaded effect's id joins the slot's id and the type: 'Slot' and 'SimpleGain'
    // give "Slot_SimpleGain".
    const Case cases[] = {
        { "b.get(slot, 'SlotFX').setEffect('SimpleGain').getId()", "\"Slot_SimpleGain\"" },
        { "b.get(slot, 'SlotFX').getCurrentEffectId()", "\"SimpleGain\"" },
        { "b.get(input, 'SlotFX').getCurrentEffectId()", "\"\"" },
        { "b.get(vel, 'SlotFX')", "null" },
        { "b.get(0, 'RoutingMatrix').getDestinationChannelForSource([0, 1])", "[0, 1]" },
        { "b.get(input, 'RoutingMatrix').NumInputs", "2" },
        { "b.get(vel, 'RoutingMatrix').getNumSourceChannels()", "0" },
        { "b.get(vel, 'TableProcessor').exportAsBase64(0)", "\"\"" },
        { "b.get(vel, 'Modulator').asTableProcessor().exportAsBase64(0)", "\"\"" },
        { "b.get(input, 'TableProcessor')", "null" },
        { "exists:b.get(arr, 'SliderPackProcessor')", "true" },
        { "b.get(input, 'SliderPackProcessor')", "null" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (juce::JSON::toString (eval (c.call), true), juce::String (c.result)) << c.call;

    // Asking for a kind that does not fit the module gives void without a report.
    EXPECT_EQ (reports(), "");

    eval ("b.get(vel, 'TableProcessor').addTablePoint(0, 0.5, 0.25)");
    // Reads the table from the module itself, found through the tree, to prove that the script
    // reference changed the module's own data and not a copy.
    auto* vel = dynamic_cast<diza::ExternalDataHolder*> (ProcessorHelpers::findProcessorById (&mc.root(), "Vel"));
    ASSERT_NE (vel, nullptr);
    // The two points the table starts with and the one added by the script.
    EXPECT_EQ (vel->getTable (0)->getPointsCopy().size(), 3);
}

// A sampler and a MIDI player get their script objects; a new sound generator gets the default
// gain envelope unless it goes into a synth group.
TEST_F (BuilderTest, SamplersAndPlayersGetTheirObjectsAndGroupMembersNoEnvelope)
{
    registerSynthModuleTypes();
    registerMidiModuleTypes();
    ModulatorSampler::registerModuleType();
    compile ("const var b = Synth.createBuilder();\n"
             "const var sampler = b.create('StreamingSampler', 'Sampler1', 0, b.ChainIndexes.Direct);\n"
             "const var player = b.create('MidiPlayer', 'Player1', 0, b.ChainIndexes.Midi);\n"
             "const var sine = b.create('SineSynth', 'Sine', 0, b.ChainIndexes.Direct);\n"
             "const var group = b.create('SynthGroup', 'Group', 0, b.ChainIndexes.Direct);\n"
             "const var member = b.create('SineSynth', 'Member', group, b.ChainIndexes.Direct);\n"
             "const var input = b.getExisting('Input');\n");
    EXPECT_EQ (reports(), "");

    // Found by id in the tree, independently of the builder, so the comparisons below prove that
    // the script objects wrap these very modules.
    auto* samplerModule = ProcessorHelpers::findProcessorById (&mc.root(), "Sampler1");
    auto* playerModule = ProcessorHelpers::findProcessorById (&mc.root(), "Player1");
    ASSERT_NE (samplerModule, nullptr);
    ASSERT_NE (playerModule, nullptr);

    // The script stores this reference nowhere, so the local var must hold it. Without it the
    // object would be freed and the raw pointer below would dangle.
    const auto samplerObject = eval ("b.get(sampler, 'Sampler')");
    auto* sampler = dynamic_cast<ScriptingApi::Sampler*> (samplerObject.getObject());
    ASSERT_NE (sampler, nullptr);
    EXPECT_EQ (sampler->getSampler(), samplerModule);

    const auto playerObject = eval ("b.get(player, 'MidiPlayer')");
    auto* player = dynamic_cast<ScriptingObjects::ScriptedMidiPlayer*> (playerObject.getObject());
    ASSERT_NE (player, nullptr);
    EXPECT_EQ (player->getPlayer(), playerModule);

    // Includes a sound generator that is no sampler and a sampler asked for as a player: being a
    // module of a related kind is not enough.
    for (auto* call : { "b.get(input, 'Sampler')", "b.get(sine, 'Sampler')", "b.get(input, 'MidiPlayer')",
                        "b.get(sampler, 'MidiPlayer')" })
        EXPECT_TRUE (eval (call).isVoid()) << call;

    struct Case
    {
        const char* id;
        const char* gainChain;
    };

    // Each envelope gets an id of its own in the tree.
    const Case envelopes[] = {
        { "Sampler1", "DefaultEnvelope1" },
        { "Sine", "DefaultEnvelope2" },
        { "Group", "DefaultEnvelope" },
        { "Member", "" },
    };

    // The plain "DefaultEnvelope" ends up with the generator made last outside a group, Group,
    // while the earlier ones carry numbers in order of creation: Sampler1 has 1 and Sine has 2.
    for (const auto& c : envelopes)
    {
        auto* synth = dynamic_cast<ModulatorSynth*> (ProcessorHelpers::findProcessorById (&mc.root(), c.id));
        ASSERT_NE (synth, nullptr) << c.id;
        EXPECT_EQ (ids (*synth->getGainChain()), juce::String (c.gainChain)) << c.id;
    }

    // Confirms that the index returned for the group worked as the parent, and that the missing
    // envelope comes from a real group member.
    auto* member = ProcessorHelpers::findProcessorById (&mc.root(), "Member");
    EXPECT_NE (dynamic_cast<ModulatorSynthGroup*> (member->getParentProcessor()), nullptr);
}

// Each sound generator the builder makes brings its own gain envelope; the envelopes get ids
// unique in the tree while every created module keeps the id the script asked for.
TEST_F (BuilderTest, CreatedModulesKeepTheirIdsAndTheModulesInsideThemGetUniqueOnes)
{
    registerSynthModuleTypes();
    compile ("const var b = Synth.createBuilder();\n"
             "b.create('SineSynth', 'Sine', 0, b.ChainIndexes.Direct);\n"
             "b.create('SineSynth', 'Sine2', 0, b.ChainIndexes.Direct);\n"
             "b.create('SineSynth', 'Lead', 0, b.ChainIndexes.Direct);\n");
    EXPECT_EQ (reports(), "");

    juce::StringArray envelopeIds;

    for (auto* id : { "Sine", "Sine2", "Lead" })
    {
        auto* synth = dynamic_cast<ModulatorSynth*> (ProcessorHelpers::findProcessorById (&mc.root(), id));
        ASSERT_NE (synth, nullptr) << id;
        // 'Sine2' looks like a numbered copy of 'Sine' but was asked for by name, so it must come
        // through unchanged.
        EXPECT_EQ (synth->getId(), juce::String (id));
        // Fatal on failure, since the next line reads the first envelope.
        ASSERT_EQ (synth->getGainChain()->getHandler()->getNumProcessors(), 1) << id;
        envelopeIds.add (synth->getGainChain()->getHandler()->getProcessor (0)->getId());
    }

    // Works on a copy so that the failure message can show the ids as collected. The comparison is
    // case-sensitive, and three left over means that none was shared.
    auto unique = envelopeIds;
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), 3) << envelopeIds.joinIntoString (" ");

    for (const auto& id : envelopeIds)
        EXPECT_TRUE (id.startsWith ("DefaultEnvelope")) << id;
}

TEST_F (BuilderTest, ClearKeepsOnlyTheBuildersScriptModuleAndFlushTellsOnce)
{
    // 'Other' is a script module too, which separates keeping the builder's own script from
    // keeping scripts in general. The knob shows whether clearing modules touches the interface.
    compile ("const var b = Synth.createBuilder();\n"
             "b.create('SimpleGain', 'G1', 0, b.ChainIndexes.FX);\n"
             "b.create('SynthChain', 'Child', 0, b.ChainIndexes.Direct);\n"
             "b.create('ScriptProcessor', 'Other', 0, b.ChainIndexes.Midi);\n"
             "const var knob = Content.addKnob('Knob', 0, 0);\n");
    // Added directly, not through the builder, as is "Input": clear has to empty the tree of
    // modules the builder never made.
    mc.root().getGainChain()->getHandler()->add (new SimpleEnvelope (mc.host(), "Env", 256, Modulation::GainMode),
                                                 nullptr);
    ASSERT_EQ (ids (*mc.root().getMidiProcessorChain()), "Interface Other");

    RebuildRecorder rebuilds;
    script->getContent()->addRebuildListener (&rebuilds);
    // "Input" sits at 0, so 'G1' is at 1. The weak reference turns null on deletion, which tells a
    // deleted module from one that was just taken out.
    juce::WeakReference<Processor> g1 (fx().getHandler()->getProcessor (1));
    // Lets notices left over from the setup arrive before the list is emptied, or they would be
    // counted as the work of clear.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    changes.kinds.clear();

    eval ("b.clear()");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (ids (*mc.root().getMidiProcessorChain()), "Interface");
    EXPECT_EQ (ids (fx()), "");
    EXPECT_EQ (ids (*mc.root().getGainChain()), "");
    EXPECT_EQ (mc.root().getHandler()->getNumProcessors(), 0);
    EXPECT_EQ (g1.get(), nullptr) << "deleted once taken out";
    EXPECT_EQ (script->getContent()->getNumComponents(), 1) << "the interface stays";
    // Index 0 still leads to the main chain, so a script can go on building after clear.
    EXPECT_TRUE ((bool) eval ("exists:b.get(0, 'ChildSynth')"));
    // One notice stands for the whole removal, however many modules went.
    EXPECT_EQ (changes.kinds, juce::Array<int> ({ ProcessorChangeHandler::TreeCleared }));
    // The rebuild opened by clear has no end yet; flush closes it below.
    EXPECT_EQ (rebuilds.states, juce::Array<bool> ({ true }));
    EXPECT_FALSE (builder().isFlushed());

    changes.kinds.clear();
    // Called twice on purpose: the second call has nothing new to announce, so one notice and one
    // closing false are expected.
    eval ("b.flush()");
    eval ("b.flush()");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (changes.kinds, juce::Array<int> ({ ProcessorChangeHandler::ProcessorCreated }));
    EXPECT_EQ (rebuilds.states, juce::Array<bool> ({ true, false }));
    EXPECT_TRUE (builder().isFlushed());
    EXPECT_EQ (reports(), "");

    // The recorder is local while the script's content lives on in the fixture, so it must be
    // unhooked before the test returns.
    script->getContent()->removeRebuildListener (&rebuilds);
}

// A builder script recompiled while audio renders: its clear takes the old modules out while the
// audio is held, before its create looks for them, so the module it then makes is a new one.
TEST_F (BuilderTest, ClearWhileAudioRendersHoldsTheAudioAndTheScriptGoesOnWithoutTheModules)
{
    // The same text takes two paths. On the first run there is no 'G1', so old is -1. On the
    // second run old is 1, the first index after the main chain, and the clear that follows takes
    // that module away before its index is looked up again.
    const juce::String onInit ("const var b = Synth.createBuilder();\n"
                               "const var old = b.getExisting('G1');\n"
                               "b.clear();\n"
                               "const var oldAfterClear = b.get(old, 'Effect');\n"
                               "const var index = b.create('SimpleGain', 'G1', 0, b.ChainIndexes.FX);\n"
                               "b.setAttributes(index, {'Gain': -6});\n"
                               "b.flush();\n");
    compile (onInit);
    ASSERT_EQ (ids (fx()), "G1");
    juce::WeakReference<Processor> first (fx().getHandler()->getProcessor (0));

    RemovalRecorder removals (mc);
    // Attached after the first compilation, so the removal of "Input" by that run is not counted
    // and the recompilation accounts for exactly one.
    fx().getHandler()->addListener (&removals);

    SimulatedAudioThread audio (*mc.host());
    audio.render (2);
    audio.startFreeRunning();

    // Taken before the recompile is requested, because the wait below recognises the new run by a
    // higher count.
    const int compilations = script->getNumCompilations();
    script->compileScript();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return script->getNumCompilations() > compilations; }, 20000));
    // Deletion comes later than removal and needs the message loop, so the end of the compilation
    // alone does not mean that the old module is gone.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return first.get() == nullptr; }, 20000));
    audio.stopFreeRunning();

    EXPECT_TRUE (script->wasLastCompileOk()) << script->getLastResult().getErrorMessage();
    ASSERT_EQ (ids (fx()), "G1");
    EXPECT_NE (fx().getHandler()->getProcessor (0), first.get());
    // A fresh gain module starts at 0, so -6 shows that the index from create led setAttributes to
    // the new module.
    EXPECT_EQ (fx().getHandler()->getProcessor (0)->getAttribute (GainEffect::Gain), -6.0f);
    EXPECT_EQ (removals.removals.load(), 1);
    EXPECT_EQ (removals.whileAudioRan.load(), 0);

    // Taken out but not yet deleted while onInit ran: gone for the builder all the same.
    EXPECT_EQ ((int) eval ("old"), 1);
    // The index stays known to the builder, but a module already taken out gives no reference,
    // even before it is deleted.
    EXPECT_TRUE (eval ("oldAfterClear").isVoid());

    // Called from the message thread while audio renders, the removal is handed to the
    // scripting thread, which holds the audio for it.
    // The chain is read once the module is deleted, which the message thread does after the
    // scripting thread took it out.
    juce::WeakReference<Processor> second (fx().getHandler()->getProcessor (0));
    audio.startFreeRunning();
    eval ("b.clear()");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return second.get() == nullptr; }, 20000));
    audio.stopFreeRunning();
    EXPECT_EQ (fx().getHandler()->getNumProcessors(), 0);
    // The count runs on from the recompilation, so zero here covers both removals.
    EXPECT_EQ (removals.whileAudioRan.load(), 0);
    EXPECT_EQ (ids (*mc.root().getMidiProcessorChain()), "Interface");

    // The recorder is local and the chain outlives it, so it must be removed before the test
    // returns.
    fx().getHandler()->removeListener (&removals);
}

// Held past the life of its script module (here by the test, as a script of another module
// could hold it), a builder changes nothing.
TEST_F (BuilderTest, ABuilderWhoseScriptModuleHasGoneDoesNothing)
{
    compile ("const var b = Synth.createBuilder();\n"
             "b.create('SimpleGain', 'G1', 0, b.ChainIndexes.FX);\n");

    // This var keeps the builder alive once the script engine has gone; the raw pointer below is
    // valid only as long as it exists.
    const juce::var kept = eval ("b");
    auto* b = dynamic_cast<ScriptingObjects::ScriptBuilder*> (kept.getObject());
    ASSERT_NE (b, nullptr);
    EXPECT_TRUE (b->objectExists());

    // The second argument has the chain delete the module as well as take it out.
    mc.root().getMidiProcessorChain()->getHandler()->remove (script, true);
    script = nullptr;

    EXPECT_FALSE (b->objectExists());
    // Called directly in C++ from here on, as there is no script engine left to evaluate calls.
    EXPECT_EQ (b->create ("SimpleGain", "G2", 0, 3), -1);
    // 'G1' is still in the tree at that index, so void comes from the missing script module and
    // not from a missing effect.
    EXPECT_TRUE (b->get (1, "Effect").isVoid());
    EXPECT_EQ (b->getExisting ("Input"), -1);
    b->setAttributes (1, juce::JSON::parse ("{\"Gain\": -20}"));
    b->clearChildren (0, 3);
    b->clear();
    b->flush();
    // Gives work that a call might have put off the chance to run, so the checks below would catch
    // a delayed change too.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (ids (fx()), "Input G1");
    // The value from before the refused call: had setAttributes got through, this would read -20.
    EXPECT_EQ (fx().getHandler()->getProcessor (1)->getAttribute (GainEffect::Gain), 0.0f);
    EXPECT_EQ (reports(), "");
}

} // namespace vezu::test
