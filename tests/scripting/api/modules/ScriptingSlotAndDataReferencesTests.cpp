// Slot effect, routing matrix, table processor and slider pack processor references: each kind
// on a module that has what it edits and on one that has not, the slot kinds (effect slot and
// network holder), the routing matrix a script clears and resizes, and the table text.

#include "engine/CodeHandler.h"
#include "support/ModuleHostFixtures.h"
#include "modules/effects/ConvolutionEffect.h"
#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/GainEffect.h"
#include "modules/effects/SlotFX.h"
#include "modules/modulators/VoiceStartModulators.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/modulators/ModulatorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "radedodade/core/DspNetwork.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "runtime/scripting/ApiClass.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace vezu::test
{
namespace
{
// Test host with one module of each sort that the reference kinds need, plus a script processor
// outside the chains to evaluate expressions in. A test compiles script that creates references,
// calls them through eval() or runCases(), and compares the results and the console text with what
// the C++ modules hold. State carries on from call to call within a test, so the order of cases
// matters.
struct SlotAndDataReferences : ::testing::Test
{
    SlotAndDataReferences()
    {
        // Slots load their effects by type name, as in setEffect('SimpleGain'), so the types are
        // registered before a slot is built.
        registerEffectModuleTypes();
        auto* fx = mc.root().getEffectChain()->getHandler();
        // A null second argument appends the module; passing an existing one inserts in front of
        // it, which the search order test relies on. "Input" is the effect that is neither a slot
        // nor a network holder, so references that need one of those come out invalid on it.
        fx->add (new GainEffect (mc.host(), "Input"), nullptr);
        fx->add (new SlotFX (mc.host(), "Slot"), nullptr);
        fx->add (new SlotFX (mc.host(), "Slot2"), nullptr);
        fx->add (new JavascriptMasterEffect (mc.controller(), "Net"), nullptr);

        auto* gain = mc.root().getGainChain()->getHandler();
        // The three modulators differ in their data: Vel and Key hold a table, Arr holds a slider
        // pack of 128 values and no table. Vel also serves as the module without a routing matrix.
        gain->add (new VelocityModulator (mc.host(), "Vel", 256, Modulation::GainMode), nullptr);
        gain->add (new KeyModulator (mc.host(), "Key", 256, Modulation::GainMode), nullptr);
        gain->add (new ArrayModulator (mc.host(), "Arr", 256, Modulation::GainMode), nullptr);

        // The script processor is a plain member and sits in no chain, so its owner synth is set
        // by hand. The scripts' Synth calls then look for modules below the root.
        module.setOwnerSynth (&mc.root());
        module.prepareToPlay (48000.0, 512);
        mc.getConsoleHandler().setMessageHandler (
            [this] (int level, EngineModule*, const juce::String& text)
            {
                // Only messages with a level above 0 are collected; the rest are dropped and
                // cannot appear in an expected report.
                if (level > 0)
                    console.add (text);
            });

        // The references' reports reach a development reader only.
        mc.getConsoleHandler().setShowsScriptReports (true);
    }

    // The message handler captures this and appends to console, which is declared last and
    // therefore destroyed first. Taking the handler out here keeps a message sent while module or
    // mc is being destroyed from reaching a dead array.
    ~SlotAndDataReferences() override
    {
        mc.getConsoleHandler().setShowsScriptReports (false);
        mc.getConsoleHandler().setMessageHandler ({});
    }

    void compile (const juce::String& onInit)
    {
        compileScript (module, onInit);
        // Throws away what compiling wrote. The reference script asks for several invalid
        // references on purpose, and their messages would otherwise count towards the first case
        // of the test.
        reports();
    }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }
    // For statements such as "var b = ...": the Result tells whether they ran, where eval() gives
    // the value of an expression.
    juce::Result run (const juce::String& code) { return module.getScriptEngine()->execute (code); }

    // Returns the messages since the previous call, joined with "|", and forgets them, so two
    // messages A and B read "A|B". The queue is drained first because messages reach the handler,
    // and with it console, only once they are delivered.
    juce::String reports()
    {
        mc.getConsoleHandler().drainMessages();
        auto text = console.joinIntoString ("|");
        console.clear();
        return text;
    }

    // The id must name a module that holds a table, as Vel and Key do. The reference is to the
    // module's own table, so it shows later script edits and ends with the module.
    Table& table (const juce::String& id)
    {
        auto* holder = dynamic_cast<diza::ExternalDataHolder*> (ProcessorHelpers::findProcessorById (&mc.root(), id));
        return *holder->getTable (0);
    }

    // The id must name a routable module. The matrix is the live one that script calls change, so
    // a reference taken before a resize can be used to check it afterwards.
    RoutableProcessor::MatrixData& matrixOf (const juce::String& id)
    {
        return dynamic_cast<RoutableProcessor*> (ProcessorHelpers::findProcessorById (&mc.root(), id))->getMatrix();
    }

    // One script call and what it must leave behind. A string result keeps its JSON quotes, so the
    // text Slot is expected as "\"Slot\"", and a call without a result is expected as the bare
    // word undefined.
    struct Case
    {
        const char* call;
        const char* result; // as JSON
        const char* report; // empty: none
    };

    /** "exists:" before an expression asks whether the reference it gives still refers to a
        module: no script method tells. */
    juce::var evalCase (const juce::String& call)
    {
        if (!call.startsWith ("exists:"))
            return eval (call);

        // Cuts at the first colon only, so "exists:slot" evaluates "slot" and further colons in an
        // expression survive. The expression really runs, with its side effects and reports:
        // "exists:noSlot.setEffect('SimpleGain')" gives false and also writes "Invalid Slot". The
        // var keeps the object alive while it is asked.
        const auto reference = eval (call.fromFirstOccurrenceOf (":", false, false));
        auto* o = dynamic_cast<ConstScriptingObject*> (reference.getObject());
        // A result that is no scripting object, such as undefined or a number, counts as not
        // existing.
        return o != nullptr && o->objectExists();
    }

    // Runs the cases in order on the same script state, so a case may build on the one before it.
    // The console is read after every case, which ties a message to the call that caused it.
    void runCases (std::initializer_list<Case> cases)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.call);
            const auto result = evalCase (c.call);
            // An undefined result is spelled out here rather than left to the JSON writer, which
            // keeps it apart from null. The flag true puts arrays on one line, as in "[0, 1]".
            EXPECT_EQ (result.isUndefined() ? juce::String ("undefined") : juce::JSON::toString (result, true),
                       juce::String (c.result));
            EXPECT_EQ (reports(), juce::String (c.report));
        }
    }

    // Declared before module, which is built from its controller, so the host is constructed first
    // and destroyed last.
    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
    juce::StringArray console;
};

// Names starting with "no" ask for something the module lacks. noTables is the special one: Arr
// holds external data, only no table, so that reference exists and refuses per call. pack and
// keyTable are fetched while their modules live, so a test can use them after the modules are
// removed.
const char* references = "const var slot = Synth.getSlotFX('Slot');\n"
                         "const var slot2 = Synth.getSlotFX('Slot2');\n"
                         "const var net = Synth.getSlotFX('Net');\n"
                         "const var noSlot = Synth.getSlotFX('Input');\n"
                         "const var matrix = Synth.getRoutingMatrix('Input');\n"
                         "const var noMatrix = Synth.getRoutingMatrix('Vel');\n"
                         "const var tables = Synth.getTableProcessor('Vel');\n"
                         "const var keyTables = Synth.getTableProcessor('Key');\n"
                         "const var noTables = Synth.getTableProcessor('Arr');\n"
                         "const var packs = Synth.getSliderPackProcessor('Arr');\n"
                         "const var noPacks = Synth.getSliderPackProcessor('Input');\n"
                         "const var pack = packs.getSliderPack(0);\n"
                         "const var keyTable = keyTables.getTable(0);\n";
} // namespace

// A slot registers its own seven methods and nothing else; no kind adds a method of its own to
// ask whether it still refers.
TEST_F (SlotAndDataReferences, TheKindsRegisterOnlyTheirListedMethods)
{
    compile (juce::String (references) + "const var fxRef = Synth.getEffect('Input');\n"
                                         "const var synthRef = Synth.getChildSynth('Master Chain');\n"
                                         "const var modRef = Synth.getModulator('Vel');\n");

    // Returns the registered names in the order the object lists them. An expression that gives no
    // ApiClass yields an empty list, which the callers' checks turn into a failure.
    const auto namesOf = [this] (const char* reference)
    {
        juce::Array<juce::Identifier> names;

        if (auto* o = dynamic_cast<ApiClass*> (eval (reference).getObject()))
            o->collectFunctionNames (names);

        juce::StringArray texts;

        for (const auto& n : names)
            texts.add (n.toString());

        return texts;
    };

    // The whole list is compared as one string, so an added, a missing or a reordered method
    // fails.
    EXPECT_EQ (namesOf ("slot").joinIntoString (" "),
               "clear getCurrentEffect getCurrentEffectId getModuleList getParameterProperties setEffect swap");

    for (const auto* reference : { "slot", "noSlot", "matrix", "tables", "packs", "fxRef", "synthRef", "modRef" })
    {
        const auto names = namesOf (reference);
        // An empty list would pass the check for "exists" below without proving anything, so
        // emptiness is ruled out first.
        EXPECT_FALSE (names.isEmpty()) << reference;
        EXPECT_FALSE (names.contains ("exists")) << reference;
    }
}

// Each kind on a module that has what it edits and on one that has not: the latter answers
// with the neutral results and changes nothing.
TEST_F (SlotAndDataReferences, EachKindAnswersForAModuleWithAndWithoutItsData)
{
    compile (references);

    // Two forms of refusal appear here. An index without data still hands out an object that
    // answers neutrally: tables.getTable(1) has null points and packs.getSliderPack(1) has 0
    // sliders. A processor reference without a module hands out null and reports "Not a valid
    // object". Matrix queries with an array answer element by element, so [0, 1, -1] gives three
    // results.
    runCases ({
        { "exists:slot", "true", "" },
        { "slot.getCurrentEffectId()", "\"No Effect\"", "" },
        { "slot.getModuleList().indexOf('SimpleGain') >= 0", "true", "" },
        { "slot.getModuleList().indexOf('SlotFX')", "-1", "" },
        { "slot.getParameterProperties()", "null", "" },
        { "exists:noSlot", "false", "" },
        { "noSlot.getCurrentEffectId()", "\"\"", "" },
        { "noSlot.getCurrentEffect()", "null", "" },
        { "noSlot.getModuleList()", "[]", "" },
        { "noSlot.getParameterProperties()", "null", "" },
        { "exists:noSlot.setEffect('SimpleGain')", "false", "Invalid Slot" },
        { "noSlot.clear()", "undefined", "Invalid Slot" },
        { "exists:slot.setEffect(undefined)", "false", "Invalid effectName" },

        { "exists:matrix", "true", "" },
        { "matrix.NumInputs", "2", "" },
        { "matrix.NumOutputs", "2", "" },
        { "matrix.getNumSourceChannels()", "2", "" },
        { "matrix.getDestinationChannelForSource([0, 1])", "[0, 1]", "" },
        { "matrix.getSourceChannelsForDestination(0)", "0", "" },
        { "matrix.getSourceChannelsForDestination([0, 1, -1])", "[0, 1, -1]", "" },
        { "matrix.getSourceGainValue(0)", "0.0", "" },
        { "matrix.getSourceGainValue(5)", "0.0", "" },
        { "noMatrix.NumInputs", "-1", "" },
        { "noMatrix.getNumSourceChannels()", "0", "" },
        { "noMatrix.getNumDestinationChannels()", "0", "" },
        { "noMatrix.addConnection(0, 1)", "false", "" },
        { "noMatrix.getDestinationChannelForSource([0, 1])", "[-1, -1]", "" },
        { "noMatrix.getSourceChannelsForDestination(0)", "-1", "" },
        { "noMatrix.setNumChannels(4)", "undefined", "" },
        { "noMatrix.clear()", "undefined", "" },

        { "exists:tables", "true", "" },
        { "tables.exportAsBase64(0)", "\"\"", "" },
        { "tables.exportAsBase64(1)", "\"\"", "No table" },
        { "tables.addTablePoint(3, 0.5, 0.5)", "undefined", "No table" },
        { "exists:noTables", "true", "" },
        { "noTables.exportAsBase64(0)", "\"\"", "No table" },
        { "noTables.addTablePoint(0, 0.5, 0.5)", "undefined", "No table" },
        { "noTables.setTablePoint(0, 0, 0.5, 0.5, 0.5)", "undefined", "No table" },
        { "noTables.reset(0)", "undefined", "No table" },
        { "noTables.restoreFromBase64(0, '')", "undefined", "No table" },

        { "tables.getTable(0).getTablePointsAsArray().length", "2", "" },
        { "tables.getTable(1).getTablePointsAsArray()", "null", "" },
        { "noTables.getTable(0).getTablePointsAsArray()", "null", "" },

        { "exists:packs", "true", "" },
        { "pack.getNumSliders()", "128", "" },
        { "packs.getSliderPack(1).getNumSliders()", "0", "" },
        { "exists:noPacks", "false", "" },
        { "noPacks.getSliderPack(0)", "null", "Not a valid object" },
    });

    auto* invalid = dynamic_cast<ScriptingObjects::ScriptingSlotFX*> (eval ("noSlot").getObject());
    ASSERT_NE (invalid, nullptr);
    EXPECT_EQ (invalid->getInstanceName(), "Invalid Effect");
    EXPECT_EQ (invalid->getNumConstants(), 0);
    EXPECT_EQ (dynamic_cast<ScriptingObjects::ScriptingSlotFX*> (eval ("slot").getObject())->getDebugValue(), "Slot");
    // The debugger names a slot and shows its value by its module, and "Invalid" without one.
    EXPECT_EQ (dynamic_cast<ScriptingObjects::ScriptingSlotFX*> (eval ("slot").getObject())->getDebugName(), "Slot");
    EXPECT_EQ (invalid->getDebugName(), "Invalid");
    EXPECT_EQ (invalid->getDebugValue(), "Invalid");
    // A fresh table has two points, its start and its end. The cases above tried to add points at
    // table index 3 and on Arr, and neither may end up in Vel's table.
    EXPECT_EQ (table ("Vel").getPointsCopy().size(), 2) << "the refused calls added nothing";

    auto* packRef = dynamic_cast<ScriptingObjects::ScriptSliderPackProcessor*> (eval ("packs").getObject());
    ASSERT_NE (packRef, nullptr);
    EXPECT_EQ (packRef->getInstanceName(), "SliderPackProcessor");
    EXPECT_EQ (packRef->getNumConstants(), 0);
    // A data reference has no value text of its own for the debugger; a slot shows its module.
    EXPECT_EQ (packRef->getDebugValue(), "");

    // Once the modules have gone, the processors hand out nothing and the references they
    // handed out before give their neutral results.
    auto* gain = mc.root().getGainChain()->getHandler();
    // The script's constants still hold packs, pack, keyTables and keyTable. Removing the modules
    // under them shows that a reference does not keep its module alive and notices that it has
    // gone: "exists:packs" was true above and is false below.
    gain->remove (ProcessorHelpers::findProcessorById (&mc.root(), "Arr"), true);
    gain->remove (ProcessorHelpers::findProcessorById (&mc.root(), "Key"), true);

    runCases ({
        { "exists:packs", "false", "" },
        { "packs.getSliderPack(0)", "null", "Not a valid object" },
        { "pack.getNumSliders()", "0", "" },
        { "pack.setAllValues(0.5)", "undefined", "" },
        { "pack.getValue(0)", "0.0", "" },
        { "keyTables.getTable(0)", "null", "Not a valid object" },
        { "keyTables.exportAsBase64(0)", "\"\"", "No table" },
        { "keyTable.getTablePointsAsArray()", "null", "" },
    });
}

// The set-all operations through a slider pack processor: a buffer or an array fills the first
// sliders, a number all of them; only the undoable form goes to the undo manager.
TEST_F (SlotAndDataReferences, ASliderPackTakesAllValuesFromABufferAnArrayOrANumber)
{
    compile (references + juce::String ("const var b = Buffer.create(3);\nb[0] = 0.25; b[1] = 0.5; b[2] = 0.75;\n"));
    auto* holder = dynamic_cast<diza::ExternalDataHolder*> (ProcessorHelpers::findProcessorById (&mc.root(), "Arr"));
    // The same pack that the script's pack refers to, read directly so that the checks do not
    // depend on the script's own getters.
    auto& data = *holder->getSliderPack (0);
    auto* um = mc.host()->getControlUndoManager();
    um->clearUndoHistory();

    struct SetAll
    {
        const char* call;
        float first, fourth, last;
        bool undoable;
    };

    // The cases build on each other. 0.125 fills all 128 sliders; the buffer of 3 then changes
    // only the first three, so the fourth still reads 0.125; the array of 4 sets the fourth to 0.5
    // and leaves the last at 0.125. The values are exact in binary, so the floats can be compared
    // with EXPECT_EQ.
    for (const auto& c : { SetAll{ "pack.setAllValues(0.125)", 0.125f, 0.125f, 0.125f, false },
                           SetAll{ "pack.setAllValues(b)", 0.25f, 0.125f, 0.125f, false },
                           SetAll{ "pack.setAllValues([1, 0, 0, 0.5])", 1.0f, 0.5f, 0.125f, false },
                           SetAll{ "pack.setAllValuesWithUndo(0.0)", 0.0f, 0.0f, 0.0f, true } })
    {
        SCOPED_TRACE (c.call);
        // Clearing before every call makes canUndo() below speak about that call alone.
        um->clearUndoHistory();
        eval (c.call);
        EXPECT_EQ (data.getValue (0), c.first);
        EXPECT_EQ (data.getValue (3), c.fourth);
        EXPECT_EQ (data.getValue (data.getNumSliders() - 1), c.last);
        EXPECT_EQ (um->canUndo(), c.undoable);
    }

    // The history holds just the last call, so one undo brings back the state the array left: 1.0
    // in the first slider and 0.5 in the fourth.
    um->undo();
    EXPECT_EQ (data.getValue (0), 1.0f);
    EXPECT_EQ (data.getValue (3), 0.5f);
    EXPECT_EQ (data.getNumSliders(), 128);
}

// A slot of an id wins over a network holder of the same id, even one met first; the holder
// is found when no slot has the id. A module of the id without display buffers is named so.
TEST_F (SlotAndDataReferences, SlotsAreSearchedBeforeNetworkHoldersAndMissingBuffersAreNamed)
{
    auto* fx = mc.root().getEffectChain()->getHandler();
    // Inserted in front of the first effect while the slot of the same id is appended at the end.
    // A search that took the first match of either kind would return this holder.
    fx->add (new JavascriptMasterEffect (mc.controller(), "Twin"), fx->getProcessor (0));
    auto* slot = new SlotFX (mc.host(), "Twin");
    fx->add (slot, nullptr);
    compile ("const var twin = Synth.getSlotFX('Twin');\n"
             "const var net = Synth.getSlotFX('Net');\n");

    struct Case
    {
        const char* name;
        const char* id;
    };

    for (const auto& c : { Case{ "twin", "Twin" }, Case{ "net", "Net" } })
    {
        auto* ref = dynamic_cast<ScriptingObjects::ScriptingSlotFX*> (eval (c.name).getObject());
        ASSERT_NE (ref, nullptr) << c.name;
        ASSERT_NE (ref->getModule(), nullptr) << c.name;
        EXPECT_EQ (ref->getModule()->getId(), c.id);
    }

    // Both modules have the id "Twin", so the id check above cannot tell them apart; only the
    // pointer shows that the slot was chosen.
    EXPECT_EQ (dynamic_cast<ScriptingObjects::ScriptingSlotFX*> (eval ("twin").getObject())->getModule(),
               static_cast<Processor*> (slot));

    mc.getConsoleHandler().setShowsScriptReports (false);
    // Calls compileScript() directly because compile() would read and discard the very messages
    // that the next check is about.
    compileScript (module, "const var none = Synth.getDisplayBufferSource('Input');\n"
                           "const var nothing = Synth.getDisplayBufferSource('Nowhere');\n");
    EXPECT_EQ (reports(), "") << "the Synth's refusals show nothing";
}

// An audio sample processor reads and narrows its file's range (never inverted), hands out the
// audio file of a slot and names its attributes; without a module it answers neutrally.
TEST_F (SlotAndDataReferences, AnAudioSampleProcessorNarrowsItsRangeAndHandsOutItsFile)
{
    auto* conv = new ConvolutionEffect (mc.host(), "Conv");
    mc.root().getEffectChain()->getHandler()->add (conv, nullptr);
    // Only the length matters to this test. AudioBuffer does not initialise its samples, so they
    // are cleared to have defined content. The file is loaded before the script runs, and the
    // range then starts out as all 2000 samples.
    juce::AudioBuffer<float> samples (1, 2000);
    samples.clear();
    conv->getBuffer().loadBuffer (samples, 48000.0);

    compile ("const var asp = Synth.getAudioSampleProcessor('Conv');\n"
             "const var none = Synth.getAudioSampleProcessor('Input');\n");

    // The second argument of setSampleRange is an end, not a length: (100, 600) gives a length of
    // 500. An end before the start collapses to an empty range at the start, so (1000, 500) reads
    // as start 1000 and length 0. The audio file object counts the samples of the range, 500, not
    // the 2000 loaded.
    runCases ({
        { "asp.getSampleStart()", "0", "" },
        { "asp.getSampleLength()", "2000", "" },
        { "asp.setSampleRange(1000, 500)", "undefined", "" },
        { "asp.getSampleStart()", "1000", "" },
        { "asp.getSampleLength()", "0", "" },
        { "asp.setSampleRange(100, 600)", "undefined", "" },
        { "[asp.getSampleStart(), asp.getSampleLength()]", "[100, 500]", "" },
        { "asp.getAudioFile(0).getNumSamples()", "500", "" },
        { "[asp.DryGain, asp.HiCut, asp.getAttributeIndex('HiCut')]", "[0, 7, 7]", "" },
        { "none.getSampleStart()", "0", "" },
        { "none.getSampleLength()", "0", "" },
        { "none.setSampleRange(0, 10)", "undefined", "" },
        { "none.getAudioFile(0)", "null", "Not a valid object" },
    });

    auto* ref = dynamic_cast<ScriptingObjects::ScriptingAudioSampleProcessor*> (eval ("asp").getObject());
    ASSERT_NE (ref, nullptr);
    // The constants are exactly the effect's parameters, so one extra entry would make the count
    // differ.
    EXPECT_EQ (ref->getNumConstants(), ConvolutionEffect::numParameters) << "no \"ScriptParameters\"";

    auto* invalid = dynamic_cast<ScriptingObjects::ScriptingAudioSampleProcessor*> (eval ("none").getObject());
    ASSERT_NE (invalid, nullptr);
    EXPECT_EQ (invalid->getInstanceName(), "Invalid Processor");
    EXPECT_EQ (invalid->getNumConstants(), 0);
}

// Any module with an audio file is one: here a script effect that holds one.
TEST_F (SlotAndDataReferences, AScriptModuleWithAnAudioFileIsAnAudioSampleProcessor)
{
    auto* net = dynamic_cast<JavascriptMasterEffect*> (ProcessorHelpers::findProcessorById (&mc.root(), "Net"));
    ASSERT_NE (net, nullptr);
    // The script effect gets its audio file slot by restoring a saved count of 1. The property
    // name comes from getNumIdentifier() so that it is the key that belongs to this data type.
    juce::ValueTree counts ("Processor");
    counts.setProperty (diza::ExternalData::getNumIdentifier (diza::ExternalData::DataType::AudioFile), 1, nullptr);
    ProcessorWithExternalData::restoreDataCounts (*net, counts, diza::ExternalData::DataType::AudioFile);
    // Stops the test here if the slot was not created, since getAudioFile (0) is dereferenced
    // below.
    ASSERT_EQ (net->getNumDataObjects (diza::ExternalData::DataType::AudioFile), 1);

    juce::AudioBuffer<float> samples (1, 300);
    samples.clear();
    net->getAudioFile (0)->loadBuffer (samples, 48000.0);

    compile ("const var asp = Synth.getAudioSampleProcessor('Net');\n");

    // The narrowed range works as on the convolution effect: 100 to 250 leaves 150 samples, and
    // the file object reports the same number.
    runCases ({
        { "asp.getSampleLength()", "300", "" },
        { "asp.setSampleRange(100, 250)", "undefined", "" },
        { "[asp.getSampleStart(), asp.getSampleLength()]", "[100, 150]", "" },
        { "asp.getAudioFile(0).getNumSamples()", "150", "" },
    });

    auto* ref = dynamic_cast<ScriptingObjects::ScriptingAudioSampleProcessor*> (eval ("asp").getObject());
    ASSERT_NE (ref, nullptr);
    EXPECT_EQ (ref->getInstanceName(), "Net");
}

// One continuous run of loading, reloading, swapping and clearing. An effect's id is the slot's
// id, an underscore and the type, as in "Slot_SimpleGain", and it keeps that id when swapped into
// Slot2. A swap target that is no slot reference, like 5 or matrix, "does not exist"; noSlot is a
// slot reference without a module and "is invalid".
TEST_F (SlotAndDataReferences, AnEffectSlotLoadsClearsAndSwapsItsEffect)
{
    compile (references);

    runCases ({
        { "slot.setEffect('SimpleGain').getId()", "\"Slot_SimpleGain\"", "" },
        { "slot.getCurrentEffectId()", "\"SimpleGain\"", "" },
        { "slot.getCurrentEffect().getId()", "\"Slot_SimpleGain\"", "" },
        { "slot.setEffect('SimpleGain').getId()", "\"Slot_SimpleGain\"", "" },
        { "slot.swap(5)", "false", "Target Slot does not exist" },
        { "slot.swap(matrix)", "false", "Target Slot does not exist" },
        { "slot.swap(noSlot)", "false", "Target Slot is invalid" },
        { "noSlot.swap(slot)", "false", "Source Slot is invalid" },
        { "slot.swap(slot2)", "true", "" },
        { "slot.getCurrentEffectId()", "\"No Effect\"", "" },
        { "slot2.getCurrentEffect().getId()", "\"Slot_SimpleGain\"", "" },
        { "slot2.clear()", "undefined", "" },
        { "slot2.getCurrentEffectId()", "\"No Effect\"", "" },
        { "slot.setEffect('SimpleGain').getId()", "\"Slot_SimpleGain\"", "" },
        // A name outside the list clears the slot.
        { "slot.setEffect('NoSuchEffect').getId()", "\"Slot_Empty\"", "" },
        { "slot.getCurrentEffectId()", "\"No Effect\"", "" },
    });

    auto* slotFx = dynamic_cast<SlotFX*> (ProcessorHelpers::findProcessorById (&mc.root(), "Slot"));
    ASSERT_NE (slotFx, nullptr);
    // Confirms on the module itself that the unknown name emptied the slot, beyond what the script
    // reference reports.
    EXPECT_TRUE (slotFx->isEmpty());
}

// A script effect that hosts networks: the network of the active id stays as it is, another id
// discards all networks first.
TEST_F (SlotAndDataReferences, ANetworkHolderKeepsTheActiveNetworkOfTheSameName)
{
    compile (references + juce::String ("var a = net.setEffect('a');\n"));
    // A dynamic_cast of a null pointer gives null, so the one assertion below covers a module not
    // found, a wrong type and a module that holds no networks.
    auto* holder = dynamic_cast<radedodade::DspNetwork::Holder*> (
        dynamic_cast<JavascriptMasterEffect*> (ProcessorHelpers::findProcessorById (&mc.root(), "Net")));
    ASSERT_NE (holder, nullptr);
    auto* first = holder->getActiveNetwork();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (eval ("a").getObject(), first);

    // Asking again for the active id must return the same object, which the pointer and the
    // unchanged count of 1 prove.
    ASSERT_TRUE (run ("var again = net.setEffect('a');").wasOk());
    EXPECT_EQ (eval ("again").getObject(), first) << "not rebuilt";
    EXPECT_EQ (holder->getNumNetworks(), 1);

    // A holder is no effect slot: its module list is empty and it cannot be the source of a swap,
    // although its module exists. An active network without parameters gives [] for the
    // properties, while the cases after clear() expect null because no network is left.
    runCases ({
        { "net.getCurrentEffectId()", "\"a\"", "" },
        { "net.getModuleList()", "[]", "" },
        { "net.getParameterProperties()", "[]", "" },
        { "net.swap(slot)", "false", "Source Slot is invalid" },
    });
    EXPECT_EQ (eval ("net.getCurrentEffect()").getObject(), first);

    ASSERT_TRUE (run ("var b = net.setEffect('b');").wasOk());
    EXPECT_EQ (holder->getNumNetworks(), 1);
    EXPECT_EQ (holder->getIdList(), juce::StringArray ("b"));
    // The script's variable a still holds the first network, so its address cannot have been
    // reused and a different pointer means a new object.
    EXPECT_NE (holder->getActiveNetwork(), first);
    EXPECT_EQ (eval ("b").getObject(), holder->getActiveNetwork());

    runCases ({
        { "net.clear()", "undefined", "" },
        { "net.getCurrentEffectId()", "\"\"", "" },
        { "net.getCurrentEffect()", "null", "" },
        { "net.getParameterProperties()", "null", "" },
    });
    EXPECT_EQ (holder->getNumNetworks(), 0);
}

// In the plug-in (no development reader) the references write none of their reports.
TEST_F (SlotAndDataReferences, WithoutADevelopmentReaderTheReportsStayOffTheConsole)
{
    compile (references);
    // Switched off only after compiling. With reports on, noPacks.getSliderPack(0) writes "Not a
    // valid object" and resizing this matrix writes "Can't resize this matrix", so silence here
    // comes from the switch.
    mc.getConsoleHandler().setShowsScriptReports (false);

    for (const auto* call : { "noPacks.getSliderPack(0)", "keyTables.getTable(0)", "matrix.setNumChannels(17)",
                              "matrix.setNumChannels(4)" })
    {
        eval (call);
        EXPECT_EQ (reports(), "") << call;
    }
}

// Works in two stages on the matrix of Input: first with resizing not allowed, where a valid
// amount is refused, then with it allowed, where only amounts out of range are.
TEST_F (SlotAndDataReferences, AScriptClearsAndResizesTheMatrix)
{
    compile (references);
    auto& matrix = matrixOf ("Input");

    // The default stereo matrix: the pair rule undoes both removals of clear().
    runCases ({
        { "matrix.addSendConnection(0, 1)", "true", "" },
        { "matrix.clear()", "undefined", "" },
        { "matrix.getDestinationChannelForSource([0, 1])", "[0, 1]", "" },
        { "matrix.setNumChannels(4)", "undefined", "Can't resize this matrix" },
        { "matrix.getNumSourceChannels()", "2", "" },
    });
    // Source 0 was sent to 1 by the first case. clear() removes that send for good even in the
    // stereo matrix, where the normal connections come back.
    EXPECT_EQ (matrix.getSendForSourceChannel (0), -1) << "sends cleared";

    matrix.setAllowResizing();

    // After the resize to 4, sources 0 and 2 go to destination 0, source 1 to 1, and source 3
    // nowhere. A destination with several sources therefore answers with an array, [0, 2], one
    // with a single source with a plain number, and -1 finds the unconnected source 3. NumInputs
    // stays 2 because it is a constant of the reference, not a live count. With four channels
    // clear() really leaves every source at -1.
    runCases ({
        { "matrix.setNumChannels(17)", "undefined", "illegal channel amount: 17" },
        { "matrix.setNumChannels(-1)", "undefined", "illegal channel amount: -1" },
        { "matrix.getNumSourceChannels()", "2", "" },
        { "matrix.setNumChannels(4)", "undefined", "" },
        { "matrix.getNumSourceChannels()", "4", "" },
        { "matrix.NumInputs", "2", "" },
        { "matrix.addConnection(0, 0)", "true", "" },
        { "matrix.addConnection(2, 0)", "true", "" },
        { "matrix.getSourceChannelsForDestination(0)", "[0, 2]", "" },
        { "matrix.getSourceChannelsForDestination(-1)", "3", "" },
        { "matrix.getSourceChannelsForDestination([0, 1])", "[[0, 2], 1]", "" },
        { "matrix.clear()", "undefined", "" },
        { "matrix.getDestinationChannelForSource([0, 1, 2, 3])", "[-1, -1, -1, -1]", "" },
        { "matrix.removeSendConnection(0, 0)", "true", "" },
        { "matrix.setNumChannels(1)", "undefined", "" },
        { "matrix.getNumSourceChannels()", "1", "" },
    });
}

// The table text: three points give a text that starts with the byte count, which restores
// into another table bit for bit; a reset table gives the empty text.
TEST_F (SlotAndDataReferences, ATablesTextRestoresBitForBitAndRefusesBadPoints)
{
    compile (references);

    eval ("tables.addTablePoint(0, 0.3, 0.7)");
    // The added point lies between the two end points and so has index 1. This call keeps its
    // position and gives it the curve 0.25, a value the restored copy must carry too.
    eval ("tables.setTablePoint(0, 1, 0.3, 0.7, 0.25)");
    auto& velocity = table ("Vel");
    ASSERT_EQ (velocity.getPointsCopy().size(), 3);

    const auto text = eval ("tables.exportAsBase64(0)").toString();
    // Three points of three 4-byte floats (x, y and curve) make 3 x 12 = 36 bytes.
    EXPECT_TRUE (text.startsWith ("36.")) << text;

    eval ("keyTables.restoreFromBase64(0, '" + text + "')");
    const auto a = velocity.getPointsCopy(), b = table ("Key").getPointsCopy();
    ASSERT_EQ (b.size(), 3);

    // Compares the bytes, which is stricter than comparing floats: 0.3 and 0.7 have no exact
    // binary form, so a detour through decimal text could show here.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (std::memcmp (&a.getReference (i), &b.getReference (i), sizeof (Table::CurvePoint)), 0) << i;

    EXPECT_EQ (eval ("keyTables.exportAsBase64(0)").toString(), text);

    // Points from script text: a coordinate that is not finite refuses the text, others are
    // kept within 0 ... 1 and sorted.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // Encoding accepts the NaN, so it is the restore that has to catch it. One bad coordinate in
    // the middle point refuses the whole text, including its two good points.
    const auto withNaN = Table::base64FromPointsVar (juce::Array<juce::var>{ juce::Array<juce::var>{ 0.0, 0.0, 0.5 },
                                                                             juce::Array<juce::var>{ 0.5, nan, 0.5 },
                                                                             juce::Array<juce::var>{ 1.0, 1.0, 0.5 } });
    eval ("keyTables.restoreFromBase64(0, '" + withNaN + "')");
    EXPECT_EQ (reports(), "Invalid table data");
    EXPECT_EQ (eval ("keyTables.exportAsBase64(0)").toString(), text) << "unchanged";

    // The points are out of order as well as out of range. (1.5, 2.0) becomes (1, 1) and moves to
    // the end, (-1.0, -0.5) becomes (0, 0) and moves to the front, and the middle point has its
    // curve cut from 3 to 1.
    const auto outside = Table::base64FromPointsVar (
        juce::Array<juce::var>{ juce::Array<juce::var>{ 1.5, 2.0, 0.5 }, juce::Array<juce::var>{ -1.0, -0.5, 0.5 },
                                juce::Array<juce::var>{ 0.5, 0.25, 3.0 } });
    eval ("keyTables.restoreFromBase64(0, '" + outside + "')");
    EXPECT_EQ (reports(), "");
    const auto clamped = table ("Key").getPointsCopy();
    ASSERT_EQ (clamped.size(), 3);
    EXPECT_EQ (clamped[0].x, 0.0f);
    EXPECT_EQ (clamped[0].y, 0.0f);
    EXPECT_EQ (clamped[1].x, 0.5f);
    EXPECT_EQ (clamped[1].curve, 1.0f);
    EXPECT_EQ (clamped[2].x, 1.0f);
    EXPECT_EQ (clamped[2].y, 1.0f);

    // Text that decodes to nothing leaves the table; the empty text and reset give the line.
    eval ("keyTables.restoreFromBase64(0, 'not base 64 at all')");
    EXPECT_EQ (table ("Key").getPointsCopy().size(), 3);
    eval ("keyTables.restoreFromBase64(0, '')");
    // The empty text stands for the default line in both directions: restoring it resets the
    // table, and a table in that state exports it again.
    EXPECT_EQ (eval ("keyTables.exportAsBase64(0)").toString(), "");
    eval ("tables.reset(0)");
    EXPECT_EQ (eval ("tables.exportAsBase64(0)").toString(), "");

    // Points added from scripts stay in the unit square.
    eval ("tables.addTablePoint(0, 2.0, -1.0)");
    eval ("tables.addTablePoint(0, Math.sqrt(-1), 0.5)");
    // This covers everything since the previous reports() call, so it also shows that the
    // undecodable text, the resets and the out-of-range point wrote nothing.
    EXPECT_EQ (reports(), "Invalid table point");
    const auto added = velocity.getPointsCopy();
    // Two points from the reset plus the one accepted; the refused one is not there.
    ASSERT_EQ (added.size(), 3);

    // A NaN fails every one of these comparisons, so the check would also catch one that had
    // slipped into the table.
    for (const auto& p : added)
        EXPECT_TRUE (p.x >= 0.0f && p.x <= 1.0f && p.y >= 0.0f && p.y <= 1.0f) << p.x << " " << p.y;
}

} // namespace vezu::test
