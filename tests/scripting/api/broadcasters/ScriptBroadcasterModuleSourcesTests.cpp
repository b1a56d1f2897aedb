// Broadcaster sources on modules and the engine, forwarding between broadcasters and the
// module parameter syncer, driven from a script over a real module tree: what each source sends
// when attached, on a change and to a target added later, the attach refusals, and the threads
// the values are made on.

#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "engine/files/FrontendHandler.h"
#include "support/MessageLoop.h"
#include "modules/effects/CurveEq.h"
#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/GainEffect.h"
#include "modules/effects/ShapeFX.h"
#include "modules/sampler/ModulatorSampler.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/modulators/ModulatorChain.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "scripting/api/broadcasters/ScriptBroadcasterForwarding.h"
#include "scripting/api/broadcasters/ScriptBroadcasterModuleSources.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ScriptedInterface.h"

#include <thread>

namespace vezu::test
{

using ScriptingObjects::ScriptBroadcaster;

namespace
{
// A module tree with the effects Input, Output, Shape and Eq and the envelope Env, plus the script
// that attaches to them by these ids. Script and C++ side meet in the script variable "log":
// listener functions push to it, and the tests wait on it and empty it under the script lock.
struct BroadcasterModuleSources : ::testing::Test
{
    BroadcasterModuleSources()
    {
        registerEffectModuleTypes();
        auto* effects = mc.root().getEffectChain()->getHandler();
        // The chain takes over the new module. Members such as shape and eq are borrowed pointers
        // that stay good while the tree in mc lives.
        effects->add (new GainEffect (mc.host(), "Input"), nullptr);
        effects->add (new GainEffect (mc.host(), "Output"), nullptr);
        effects->add (shape = new ShapeFX (mc.host(), "Shape"), nullptr);
        effects->add (eq = new CurveEq (mc.host(), "Eq"), nullptr);
        mc.root().getGainChain()->getHandler()->add (
            envelope = new SimpleEnvelope (mc.host(), "Env", 8, Modulation::GainMode), nullptr);
        script.setOwnerSynth (&mc.root());
    }

    // Runs before the members are destroyed, so queued jobs finish while the script and the
    // modules still exist.
    ~BroadcasterModuleSources() override { drain(); }

    /** The prelude gives a log and recorders of one to three arguments. */
    void compile (const juce::String& onInit)
    {
        drain(); // what the modules queued when they were made
        // The recorders build text from the values as the script sees them. A double 0 is logged
        // as "0.0" and an integer 3 as "3", so the expected lines also check the type that was
        // sent.
        const juce::String prelude ("const var log = [];\n"
                                    "function rec1(a) { log.push(\"\" + a); }\n"
                                    "function rec2(a, b) { log.push(a + \",\" + b); }\n"
                                    "function rec3(a, b, c) { log.push(a + \",\" + b + \",\" + c); }\n");
        compileScript (script, prelude + onInit);
    }

    // Queued jobs run on the scripting thread: the script lock keeps them out meanwhile.
    juce::var eval (const juce::String& code) { return evaluateLocked (script, code); }

    /** The log so far, emptied. */
    juce::String takeLog()
    {
        // One lock covers the reading and the clearing, so an entry pushed by the scripting thread
        // cannot fall between the two and get lost.
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        const auto text = script.getScriptEngine()->evaluate ("log.join(\" | \")").toString();
        script.getScriptEngine()->evaluate ("log.clear()");
        return text;
    }

    // Takes the lock for the one read only, so while waitForLog polls, the scripting thread can
    // get the lock between two looks and add its entries.
    int logSize() { return (int) eval ("log.length"); }

    /** Runs the dispatch ticks and the scripting thread until the log holds n entries. */
    bool waitForLog (int n)
    {
        // At least n entries, not exactly n. A test that must show that nothing more was sent
        // calls drain() after this and then compares the whole log.
        return runMessageLoopUntil ([&] { return logSize() >= n; });
    }

    /** Lets every pending tick and job run. */
    void drain()
    {
        auto& pool = mc.getJavascriptThreadPool();

        // Two rounds, because a job run in the first one can queue a tick or another job.
        for (int i = 0; i < 2; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
            // An empty queue alone would not do: a job already taken off it may still be running,
            // which isBusy() tells.
            runMessageLoopUntil ([&] { return pool.getNumPendingJobs() == 0 && !pool.isBusy(); });
        }
    }

    // Null when the name holds something else, so the callers assert on the result before they use
    // it. The pointer is borrowed from the script's variable.
    ScriptBroadcaster* broadcaster (const juce::String& name)
    {
        return dynamic_cast<ScriptBroadcaster*> (eval (name).getObject());
    }

    Processor* module (const juce::String& id) { return ProcessorHelpers::findProcessorById (&mc.root(), id); }

    // Delivers the console messages waiting so far and returns each as "level:text". The handler
    // is set for this drain alone, as it writes to a local list. Called with the result ignored,
    // it drops the older messages so that the next call sees new ones only.
    juce::StringArray errors()
    {
        juce::StringArray lines;
        mc.getConsoleHandler().setMessageHandler ([&lines] (int level, EngineModule*, const juce::String& text)
                                                  { lines.add (juce::String (level) + ":" + text); });
        mc.getConsoleHandler().drainMessages();
        mc.getConsoleHandler().setMessageHandler ({});
        return lines;
    }

    // Declared before the script, which is constructed from its controller and has to be destroyed
    // first.
    RootChainHost mc;
    JavascriptMidiProcessor script{ mc.controller(), "Script" };
    ShapeFX* shape = nullptr;
    CurveEq* eq = nullptr;
    SimpleEnvelope* envelope = nullptr;
};

// A curve of two points, from start at x = 0 to end at x = 1. Different ends give tables whose
// exported texts differ, which is what the content checks compare.
juce::Array<Table::CurvePoint> points (float start, float end)
{
    juce::Array<Table::CurvePoint> p;
    p.add ({ 0.0f, start, 0.5f });
    p.add ({ 1.0f, end, 0.5f });
    return p;
}

// An expression without a semicolon, to be put after a variable's name. It has to be joined to a
// juce::String, since two plain literals held in pointers cannot be added.
const char* threeArgs = "Engine.createBroadcaster({\"id\": \"bc\", \"args\": [\"processorId\", \"parameterId\", "
                        "\"value\"]})";
} // namespace

//==============================================================================
TEST_F (BroadcasterModuleSources, AModuleParameterSourceSendsChangesOnlyAndReplaysInTheFormOfItsIds)
{
    // One source is given names and the other an index for the same parameter of Input. byName has
    // a target before its attach and byIndex has none, so the first check shows the calls made by
    // the attach to a target that is present.
    compile (juce::String ("const var byName = ") + threeArgs + ";\n" + "const var byIndex = " + threeArgs +
             ";\n"
             "byName.addListener(\"\", \"early\", rec3);\n"
             "byName.attachToModuleParameter([\"Input\", \"Output\"], [\"Gain\", \"Balance\"], \"names\");\n"
             "byIndex.attachToModuleParameter(\"Input\", [3], \"indexes\");\n");

    // Module by module, parameter by parameter, to the target that was there.
    EXPECT_EQ (takeLog(), "Input,Gain,0.0 | Input,Balance,0.0 | Output,Gain,0.0 | Output,Balance,0.0");

    eval ("byIndex.addListener(\"\", \"late\", rec3);");
    EXPECT_EQ (takeLog(), "Input,Balance,0.0") << "a later target gets the name, though the messages carry the index";

    // Balance is 0 already, so this write changes nothing. The test drains instead of waiting,
    // since it has to prove that no message comes.
    auto* input = module ("Input");
    input->setAttribute (GainEffect::Balance, 0.0f, juce::sendNotificationAsync);
    drain();
    EXPECT_EQ (takeLog(), "") << "an unchanged value sends nothing";

    // Both broadcasters watch Input's Balance, which makes two lines; the Width of Output is in
    // neither list.
    input->setAttribute (GainEffect::Balance, 0.5f, juce::sendNotificationAsync);
    module ("Output")->setAttribute (GainEffect::Width, 50.0f, juce::sendNotificationAsync);
    ASSERT_TRUE (waitForLog (2));
    drain();

    // The lines come from two independent broadcasters, so they are sorted before the comparison
    // and their order is left open. In the sorted text "Input,3" stands before "Input,Balance".
    juce::StringArray sent;
    sent.addTokens (takeLog(), "|", "");
    sent.trim();
    sent.sort (false);
    EXPECT_EQ (sent.joinIntoString (" | "), "Input,3,0.5 | Input,Balance,0.5") << "Width is not watched";

    auto* b = broadcaster ("byName");
    ASSERT_NE (b, nullptr);
    EXPECT_TRUE (b->isQueueEnabled());
    ASSERT_EQ (b->getNumSources(), 1);
    // One child for each module, with the parameter ids in the form in which they were passed.
    const auto children = b->getSource (0)->createChildArray();
    ASSERT_EQ (children.size(), 2);
    EXPECT_EQ (juce::JSON::toString (children[1], true), "{\"processorId\": \"Output\", \"parameterIds\": "
                                                         "[\"Gain\", \"Balance\"]}");
}

TEST_F (BroadcasterModuleSources, IndexesReachTheTargetsPresentAtAttachingAndTheLastValues)
{
    compile (juce::String ("const var bc = ") + threeArgs +
             ";\n"
             "bc.addListener(\"\", \"early\", rec3);\n"
             "bc.attachToModuleParameter(\"Input\", [3], \"indexes\");\n");

    // The target was there at the attach, so it gets the id as it was given, the index 3, and not
    // the name.
    EXPECT_EQ (takeLog(), "Input,3,0.0");

    auto* b = broadcaster ("bc");
    ASSERT_NE (b, nullptr);
    // The attach also leaves its message in the broadcaster, with the index as a whole number and
    // not as text.
    const auto last = b->getLastValues();
    ASSERT_EQ (last.size(), 3);
    EXPECT_TRUE (last[1].isInt()) << last[1].toString();
    EXPECT_EQ ((int) last[1], 3);

    eval ("bc.addListener(\"\", \"late\", rec3);");
    EXPECT_EQ (takeLog(), "Input,Balance,0.0") << "a later target gets the name";
}

TEST_F (BroadcasterModuleSources, ThePseudoParametersFollowTheBypassAndTheIntensity)
{
    // "Enabled" and "Bypassed" are two opposite views of one state: a module that is not bypassed
    // gives 1.0 for the first and 0.0 for the second. "Intensity" belongs to a modulator such as
    // Env.
    compile (juce::String ("const var enabled = ") + threeArgs + ";\nconst var bypassed = " + threeArgs +
             ";\nconst var intensity = " + threeArgs + ";\nconst var current = " + threeArgs +
             ";\n"
             "enabled.attachToModuleParameter(\"Input\", \"Enabled\", \"e\");\n"
             "bypassed.attachToModuleParameter(\"Output\", \"Bypassed\", \"b\");\n"
             "intensity.attachToModuleParameter(\"Env\", \"Intensity\", \"i\");\n"
             "enabled.addListener(\"\", \"e\", rec3);\n"
             "bypassed.addListener(\"\", \"b\", rec3);\n"
             "intensity.addListener(\"\", \"i\", rec3);\n");

    EXPECT_EQ (takeLog(), "Input,Enabled,1.0 | Output,Bypassed,0.0 | Env,Intensity,1.0");

    // Bypassing turns Enabled from 1.0 to 0.0, while the same call on Output below turns Bypassed
    // from 0.0 to 1.0.
    module ("Input")->setBypassed (true, juce::sendNotificationAsync);
    ASSERT_TRUE (waitForLog (1));
    EXPECT_EQ (takeLog(), "Input,Enabled,0.0");

    module ("Output")->setBypassed (true, juce::sendNotificationAsync);
    ASSERT_TRUE (waitForLog (1));
    EXPECT_EQ (takeLog(), "Output,Bypassed,1.0");

    // 0.25 is exact in binary, so it reads the same after passing through a float and needs no
    // rounding in the expected text.
    envelope->setIntensity (0.25f);
    ASSERT_TRUE (waitForLog (1));
    EXPECT_EQ (takeLog(), "Env,Intensity,0.25");

    // The intensity listener hears the current value as it registers: the broadcaster holds it.
    eval ("current.attachToModuleParameter(\"Env\", \"Intensity\", \"c\");");
    drain();
    // This broadcaster has no target. Its values are read as properties named after its arguments.
    EXPECT_EQ (eval ("current.parameterId").toString(), "Intensity");
    EXPECT_EQ ((double) eval ("current.value"), 0.25);
}

TEST_F (BroadcasterModuleSources, AttachesThatDoNotFitAreAcceptedAndFewGuardsRefuseWithoutAReport)
{
    // The smaller count of two modules is a slot of the other one only.
    const auto fewest = juce::jmin (module ("Shape")->getNumParameters(), module ("Input")->getNumParameters());
    // The case with "fewest" needs unequal counts. The smaller count, used as an index, lies one
    // past the last parameter of one module but is a valid one in the other, so a check against
    // only one of the two could let it through.
    ASSERT_NE (module ("Shape")->getNumParameters(), module ("Input")->getNumParameters());
    compile ("const var fx = Synth.getEffect(\"Input\");\n"
             "const var two = Engine.createBroadcaster({\"id\": \"two\", \"args\": [\"a\", \"b\"]});\n"
             "const var fewest = " +
             juce::String (fewest) + ";\n");
    // Drops the messages from setting up, so that the first case starts with an empty console.
    errors();

    // One attach on a new broadcaster "b". The number of sources afterwards tells the outcome: 1
    // when it was accepted, 0 when it was refused.
    struct Case
    {
        int numArguments;
        const char* call; // on "b"
        int sources;      // after the call; 0: refused
    };

    const Case cases[] = {
        // Accepted: counts that do not fit, ids of no module, objects, mixed types, unknown events.
        { 2, "b.attachToModuleParameter(\"Input\", \"Gain\", \"\")", 1 },
        { 3, "b.attachToModuleParameter(\"Nothing\", 0, \"\")", 1 },
        { 3, "b.attachToModuleParameter([fx], [0], \"\")", 1 },
        { 3, "b.attachToModuleParameter([\"Input\", \"Shape\"], 0, \"\")", 1 },
        { 2, "b.attachToRoutingMatrix(\"Env\", \"\")", 1 },
        { 3, "b.attachToRoutingMatrix([\"Input\", \"Nothing\"], \"\")", 1 },
        { 2, "b.attachToEqEvents(\"Input\", \"\", \"\")", 1 },
        { 2, "b.attachToEqEvents(\"Eq\", [\"BandAdded\", \"Wobble\"], \"\")", 1 },
        { 3, "b.attachToComplexData(\"Table\", \"Shape\", 0, \"\")", 1 },
        { 3, "b.attachToComplexData(\"Table.\", \"Shape\", 0, \"\")", 1 },
        { 2, "b.attachToComplexData(\"Table.Content\", \"Shape\", 0, \"\")", 1 },
        { 3, "b.attachToComplexData(\"Table.Content\", \"Input\", 0, \"\")", 1 },
        { 3, "b.attachToComplexData(\"Table.Content\", \"Shape\", [0, 4, -1], \"\")", 1 },
        { 3, "b.attachToOtherBroadcaster([two, 4], 0, false, \"\")", 1 },
        { 3, "b.attachToProcessingSpecs(\"\")", 1 },
        { 3, "b.attachToNonRealtimeChange(\"\")", 1 },
        // Refused: a parameter some module lacks would be read outside its attributes, no type
        // name gives no data type, and forwarding to itself would never end.
        { 3, "b.attachToModuleParameter(\"Input\", [\"Gain\", \"Loudness\"], \"\")", 0 },
        { 3, "b.attachToModuleParameter(\"Input\", [9999], \"\")", 0 },
        { 3, "b.attachToModuleParameter(\"Input\", \"Intensity\", \"\")", 0 },
        { 3, "b.attachToModuleParameter([\"Shape\", \"Input\"], [fewest], \"\")", 0 },
        { 3, "b.attachToComplexData(\".Content\", \"Shape\", 0, \"\")", 0 },
        { 3, "b.attachToOtherBroadcaster([two, b], 0, false, \"\")", 0 },
    };

    for (const auto& c : cases)
    {
        juce::StringArray args;

        for (int i = 0; i < c.numArguments; ++i)
            args.add ("\"a" + juce::String (i) + "\"");

        // A new broadcaster for each case, so the source count is not carried over. It needs var,
        // as the name is declared again and again.
        executeLocked (script, "var b = Engine.createBroadcaster({\"id\": \"b\", \"args\": [" +
                                   args.joinIntoString (", ") + "]});");
        eval (c.call);

        // A listener takes the new source's initial calls.
        eval ("b.addListener(\"\", \"t\", function(a, b, c) { log.push(\"\" + a); });");
        // Gives reports from queued work time to arrive before the console is read.
        drain();
        auto* b = broadcaster ("b");
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (b->getNumSources(), c.sources) << c.call;
        // The listener is added whether or not the attach was accepted, so a refused attach leaves
        // the broadcaster usable.
        EXPECT_EQ (b->getNumTargets(), 1) << c.call;
        const auto lines = errors();
        EXPECT_TRUE (lines.isEmpty()) << c.call << "\n" << lines.joinIntoString ("\n");
        takeLog();
    }

    // Two cases name "two". The accepted one skips the 4, which is no broadcaster, and adds a
    // forwarding target to "two". The refused list [two, b] adds none, so it is turned down as a
    // whole before its first entry is attached; otherwise the count would be 2.
    EXPECT_EQ (broadcaster ("two")->getNumTargets(), 1) << "the forwarding target of the accepted attach";

    // An unknown type name reads as a table, in content mode.
    executeLocked (script, juce::String ("var bc = ") + threeArgs + ";");
    eval ("bc.attachToComplexData(\"Wavetable.Content\", \"Shape\", 0, \"\")");
    EXPECT_EQ (errors().size(), 0);
    ASSERT_EQ (broadcaster ("bc")->getNumSources(), 1);
    // The source keeps the name as it was given, though it reads the data of a table.
    EXPECT_EQ (broadcaster ("bc")->getSource (0)->getItemId().toString(), "Wavetable.Content");
    eval ("bc.addListener(\"\", \"t\", rec3)");
    EXPECT_EQ (takeLog(), "Shape,0," + shape->getTable (0)->toBase64String());
}

//==============================================================================
TEST_F (BroadcasterModuleSources, ASyncerWritesTheLastValueAndZeroForNonFiniteOnes)
{
    // One good call and two that find nothing: a module that does not exist and an index past the
    // parameters. The answers are kept in variables so that they can be checked from outside.
    compile ("const var bc = Engine.createBroadcaster({\"id\": \"bc\", \"args\": [\"value\"]});\n"
             "const var added = bc.addModuleParameterSyncer(\"Input\", \"Balance\", \"sync\");\n"
             "const var missing = bc.addModuleParameterSyncer(\"Nothing\", 0, \"none\");\n"
             "const var outOfRange = bc.addModuleParameterSyncer(\"Input\", 99, \"none\");\n");

    EXPECT_TRUE ((bool) eval ("added"));
    EXPECT_FALSE ((bool) eval ("missing"));
    EXPECT_FALSE ((bool) eval ("outOfRange"));

    auto* b = broadcaster ("bc");
    ASSERT_NE (b, nullptr);
    // Adding the syncer switches the broadcaster to synchronous execution, and the loop below
    // depends on that: it reads the parameter right after each send.
    EXPECT_TRUE (b->isForcingSynchronousExecution());
    EXPECT_EQ (b->getNumTargets(), 1);

    auto* input = module ("Input");
    const auto inf = std::numeric_limits<double>::infinity();

    // A finite value other than 0 goes before each NaN or infinity, so reading 0 afterwards shows
    // that 0 was written and not left over. The last value, 1.0e-40, lies below the smallest
    // normal float of about 1.2e-38 and reads back as 0.
    for (const auto& [sent, expected] : { std::pair<double, float>{ 0.5, 0.5f },
                                          { std::nan (""), 0.0f },
                                          { -0.75, -0.75f },
                                          { inf, 0.0f },
                                          { -0.25, -0.25f },
                                          { -inf, 0.0f },
                                          { 1.0e-40, 0.0f } })
    {
        b->dispatchMessage (sent, false); // forced synchronous: written on this thread
        EXPECT_EQ (input->getAttribute (GainEffect::Balance), expected) << sent;
    }

    // Built directly and called without arguments. The parameter is set to 0.5 first, so that the
    // 0 read afterwards can only come from this call.
    ScriptBroadcaster::ModuleParameterSyncer syncer ("s", input, GainEffect::Balance);
    input->setAttribute (GainEffect::Balance, 0.5f, juce::dontSendNotification);
    EXPECT_TRUE (syncer.callSync ({}).wasOk());
    EXPECT_EQ (input->getAttribute (GainEffect::Balance), 0.0f) << "no values write 0";
}

TEST_F (BroadcasterModuleSources, ASyncerThatFindsNoModuleOrParameterIsNotAddedAndReportsNothing)
{
    compile ("const var bc = Engine.createBroadcaster({\"id\": \"bc\", \"args\": [\"value\"]});\n");
    errors();

    // Both ends of the index range, an unknown name and an unknown module are turned down with
    // false. The last row uses the same broadcaster and succeeds, so the earlier failures do not
    // block it.
    const struct
    {
        const char* arguments;
        bool added;
    } cases[] = {
        { "\"Nothing\", 0", false },          { "\"Input\", 999", false },        { "\"Input\", -1", false },
        { "\"Input\", \"Loudness\"", false }, { "\"Input\", \"Balance\"", true },
    };

    for (const auto& c : cases)
    {
        const auto code = juce::String ("bc.addModuleParameterSyncer(") + c.arguments + ", \"m\")";
        EXPECT_EQ ((bool) eval (code), c.added) << code;
        const auto lines = errors();
        EXPECT_TRUE (lines.isEmpty()) << code << "\n" << lines.joinIntoString ("\n");
    }

    // Only the good row has left a target behind.
    EXPECT_EQ (broadcaster ("bc")->getNumTargets(), 1);
}

TEST_F (BroadcasterModuleSources, ForwardingTransformsOnlyIntoArraysAndDeliversDuringTheSendWhenSynchronous)
{
    // Both listened broadcasters are given values before anything is attached, so that there is
    // something to pass on. The log is cleared after the listeners are added, which leaves only
    // what the attaches send.
    compile ("const var b1 = Engine.createBroadcaster({\"id\": \"b1\", \"args\": [\"a\", \"b\"]});\n"
             "const var other = Engine.createBroadcaster({\"id\": \"other\", \"args\": [\"a\", \"b\"]});\n"
             "const var toArray = Engine.createBroadcaster({\"id\": \"toArray\", \"args\": [\"a\", \"b\"]});\n"
             "const var toNumber = Engine.createBroadcaster({\"id\": \"toNumber\", \"args\": [\"a\", \"b\"]});\n"
             "const var plain = Engine.createBroadcaster({\"id\": \"plain\", \"args\": [\"a\", \"b\"]});\n"
             "b1.sendSyncMessage([1, 2]);\n"
             "other.sendSyncMessage([5, 6]);\n"
             "toArray.addListener(\"\", \"t\", function(a, b) { log.push(\"array:\" + a + \",\" + b); });\n"
             "toNumber.addListener(\"\", \"t\", function(a, b) { log.push(\"number:\" + a + \",\" + b); });\n"
             "plain.addListener(\"\", \"t\", function(a, b) { log.push(\"plain:\" + a + \",\" + b); });\n"
             "log.clear();\n"
             "toArray.attachToOtherBroadcaster(b1, function(a, b) { return [a * 10, b * 10]; }, true, \"x\");\n"
             "toNumber.attachToOtherBroadcaster(b1, function(a, b) { return 99; }, true, \"n\");\n"
             "plain.attachToOtherBroadcaster([b1, other], 0, false, \"p\");\n");

    // The initial messages: each listened broadcaster's values, in the order given, untransformed.
    EXPECT_EQ (takeLog(), "array:1,2 | number:1,2 | plain:1,2 | plain:5,6");

    // The synchronous forwards deliver within the send; the asynchronous one later. A worker
    // thread sends, so that the asynchronous delivery is queued.
    auto* b1 = broadcaster ("b1");
    ASSERT_NE (b1, nullptr);

    {
        // The lock keeps queued jobs off the scripting thread until the log has been read. Without
        // it the asynchronous line from "plain" could already be among the synchronous ones.
        // takeLog() takes the lock again on this same thread.
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        std::thread worker ([b1] { b1->dispatchMessage (juce::var (juce::Array<juce::var>{ 3, 4 }), true); });
        worker.join();
        // The function of toArray turns 3 and 4 into [30, 40], which replaces the values. The one
        // of toNumber returns 99, which is no array, so its result is dropped and 3 and 4 go on as
        // they were.
        EXPECT_EQ (takeLog(), "array:30,40 | number:3,4");
    }

    ASSERT_TRUE (waitForLog (1));
    EXPECT_EQ (takeLog(), "plain:3,4");

    // A forward is a target of the broadcaster listened to and a source of the one that listens.
    // Three broadcasters listen to b1, so it has three targets.
    ASSERT_EQ (b1->getNumTargets(), 3);
    EXPECT_EQ (b1->getTarget (0)->getItemId().toString(), "Other Broadcaster");
    EXPECT_EQ (broadcaster ("plain")->getSource (0)->getItemId().toString(), "BroadcasterSource");
}

TEST_F (BroadcasterModuleSources, AForwardToABroadcasterThatIsGoneAnswersNoBroadcaster)
{
    compile ("const var b1 = Engine.createBroadcaster({\"id\": \"b1\", \"args\": [\"a\"]});\n");
    auto* b1 = broadcaster ("b1");
    ASSERT_NE (b1, nullptr);

    {
        // This pointer holds the only lasting reference, so the broadcaster is deleted at the end
        // of the block, while the forwarding target it placed in b1 stays behind.
        juce::ReferenceCountedObjectPtr<ScriptBroadcaster> gone (new ScriptBroadcaster (&script, juce::var ("v")));
        gone->attachToOtherBroadcaster (juce::var (b1), {}, true, "g");
    }

    ASSERT_EQ (b1->getNumTargets(), 1);
    // The target has to notice that its receiver is gone and answer with an error.
    EXPECT_EQ (b1->getTarget (0)->callSync ({ 1 }).getErrorMessage(), "no broadcaster");
}

//==============================================================================
TEST_F (BroadcasterModuleSources, AComplexDataSourceSendsThePositionOrTheContentByItsMode)
{
    // Posted before any broadcaster exists, so that the later replay has a position other than the
    // start value to show.
    shape->getTable (0)->getUpdater().postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition, 0.25f,
                                                            juce::sendNotificationSync, true);
    compile (juce::String ("const var display = ") + threeArgs + ";\nconst var content = " + threeArgs +
             ";\n"
             "display.attachToComplexData(\"Table.Display\", \"Shape\", 0, \"d\");\n"
             "content.attachToComplexData(\"Table.Content\", \"Shape\", 0, \"c\");\n"
             "display.addListener(\"\", \"d\", function(a, b, c) { log.push(\"display:\" + a + \",\" + b + \",\" + c); "
             "});\n"
             "content.addListener(\"\", \"c\", function(a, b, c) { log.push(\"content:\" + c); });\n");

    auto* table = shape->getTable (0);
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (takeLog(), "display:Shape,0,0.25 | content:" + table->toBase64String()) << "the stored position";

    auto& updater = table->getUpdater();
    updater.postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition, 0.5f,
                                  juce::sendNotificationSync, true);
    // After the first line the test drains, so that a line from "content" would have time to
    // appear as well. Its absence is the point of the check.
    ASSERT_TRUE (waitForLog (1));
    drain();
    EXPECT_EQ (takeLog(), "display:Shape,0,0.5") << "a position is no content change";

    // Setting points is not part of the general table type, so the concrete type is needed here.
    auto* lookup = dynamic_cast<SampleLookupTable*> (table);
    ASSERT_NE (lookup, nullptr);
    // The opposite case: new points change the exported text but leave the display position alone,
    // so only "content" may speak.
    lookup->setPoints (points (0.2f, 0.9f));
    ASSERT_TRUE (waitForLog (1));
    drain();
    const auto changed = table->toBase64String();
    EXPECT_EQ (takeLog(), "content:" + changed) << "a content change is no position";

    // On the audio thread the event is only marked: nothing is made or allocated there. The
    // edit before it is held back, so the mark is what announces it.
    juce::String changedQuietly;
    // Starts at -1, so the comparison with 0 fails if the thread never gets to the count.
    int allocations = -1;

    {
        // Holds back the table's own announcement of the edit for this block, which leaves the
        // event posted from the audio thread as the one that reports the new content.
        const Table::ScopedUpdateDelayer quiet (*lookup);
        SampleLookupTable other;
        other.setPoints (points (0.7f, 0.1f));
        lookup->restorePoints (other.exportPoints());
        changedQuietly = table->toBase64String();
        // If both texts were equal, the last check could not tell the new content from the old.
        ASSERT_NE (changedQuietly, changed);

        std::thread audio (
            [&]
            {
                // Makes this thread count as the audio thread while the event is posted. It is
                // unregistered again before the thread ends.
                mc.getKillStateHandler().registerAudioThread();

                {
                    // The scope covers the posting alone, so allocations made by registering the
                    // thread or starting it are not counted.
                    ScopedAllocationCounter counter;
                    updater.postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::ContentChanged, 0,
                                                  juce::sendNotificationSync, true);
                    allocations = counter.getCount();
                }

                mc.getKillStateHandler().unregisterAudioThread();
            });
        // Joined before the count is read, and while the delayer is still holding back the edit.
        audio.join();
    }

    EXPECT_EQ (allocations, 0);
    ASSERT_TRUE (waitForLog (1)) << "the timer hands the mark on";
    EXPECT_EQ (takeLog(), "content:" + changedQuietly);
}

TEST (BroadcasterComplexDataTypes, EachTypeNameGivesItsTypeTheEmptyNameTypeFiveAndAnUnknownNameATable)
{
    using DT = diza::ExternalData::DataType;
    using CDL = ScriptingObjects::ScriptBroadcaster::ComplexDataListener;

    // The names are the part of an attach string before the dot: "Table.Content" asks for "Table".
    // For ".Content" that part is empty, and the result without a real type is why that attach is
    // refused above, while an unknown name is read as a table.
    const std::pair<const char*, DT> cases[] = {
        { "Table", DT::Table },
        { "SliderPack", DT::SliderPack },
        { "AudioFile", DT::AudioFile },
        { "Filter", DT::Filter },
        { "DisplayBuffer", DT::DisplayBuffer },
        { "ConstantLookup", DT::ConstantLookup },
        { "Unknown", DT::Table },
        { "", DT::numDataTypes }, // type 5, the one without a name
    };

    for (const auto& [name, type] : cases)
        EXPECT_EQ ((int) CDL::getDataTypeForName (name), (int) type) << name;
}

TEST_F (BroadcasterModuleSources, RoutingMatrixAndEqSourcesSendTheirModulesEvents)
{
    // The matrix listener is added before its attach, the two EQ listeners after theirs. A replay
    // from an EQ source would therefore show up in the first check. Of the matrix only the type is
    // logged, since it is sent as an object.
    compile ("const var matrix = Engine.createBroadcaster({\"id\": \"m\", \"args\": [\"processorId\", "
             "\"matrix\"]});\n"
             "const var all = Engine.createBroadcaster({\"id\": \"all\", \"args\": [\"eventType\", \"value\"]});\n"
             "const var added = Engine.createBroadcaster({\"id\": \"added\", \"args\": [\"eventType\", "
             "\"value\"]});\n"
             "matrix.addListener(\"\", \"m\", function(id, m) { log.push(\"matrix:\" + id + \",\" + "
             "(typeof m)); });\n"
             "matrix.attachToRoutingMatrix(\"Input\", \"m\");\n"
             "all.attachToEqEvents(\"Eq\", [], \"all\");\n"
             "added.attachToEqEvents(\"Eq\", \"BandAdded\", \"added\");\n"
             "all.addListener(\"\", \"all\", function(a, b) { log.push(\"all:\" + a + \",\" + b); });\n"
             "added.addListener(\"\", \"added\", function(a, b) { log.push(\"added:\" + a + \",\" + b); });\n");

    EXPECT_EQ (takeLog(), "matrix:Input,object") << "EQ sources replay nothing";

    auto* input = module ("Input");
    // Renamed after the attach, to show that the id is looked up for each message and not stored.
    input->setId ("GainIn");
    dynamic_cast<RoutableProcessor*> (input)->getMatrix().sendChangeMessage();
    ASSERT_TRUE (waitForLog (1));
    EXPECT_EQ (takeLog(), "matrix:GainIn,object") << "the module's id as it is now";

    // The pointer is asked for after the script has run, because the EQ has its statistics only
    // once something wants its events.
    auto* statistics = eq->getFilterStatistics();
    ASSERT_NE (statistics, nullptr) << "the attach made the statistics";
    statistics->eventBroadcaster.sendMessage (juce::sendNotificationSync, "BandSelected", 2);
    // Waiting here fixes the order in the log: BandSelected is in before BandAdded is sent. The
    // log is not emptied in between, so the next wait counts all three lines, one from this event
    // and two from the other.
    ASSERT_TRUE (waitForLog (1));
    statistics->eventBroadcaster.sendMessage (juce::sendNotificationSync, "BandAdded", 3);
    ASSERT_TRUE (waitForLog (3));
    drain();
    EXPECT_EQ (takeLog(), "all:BandSelected,2 | all:BandAdded,3 | added:BandAdded,3");
}

TEST_F (BroadcasterModuleSources, EngineStateSourcesSendTheSpecsAndTheNonRealtimeSwitch)
{
    // Prepared before the script is compiled, so that the specs are known when the source
    // attaches.
    mc.prepareToPlay (48000.0, 256);
    compile ("const var specs = Engine.createBroadcaster({\"id\": \"specs\", \"args\": [\"sampleRate\", "
             "\"blockSize\"]});\n"
             "const var offline = Engine.createBroadcaster({\"id\": \"offline\", \"args\": [\"isNonRealtime\"]});\n"
             "specs.attachToProcessingSpecs(\"s\");\n"
             "offline.attachToNonRealtimeChange(\"o\");\n"
             "inline function onOffline(x) { log.push(\"\" + x); }\n");
    drain();

    // The attach sent the current pair (to no target yet); a new target gets the last pair.
    eval ("specs.addListener(\"\", \"s\", rec2);");
    // The rate may be written with or without ".0"; the replacement accepts both.
    EXPECT_EQ (takeLog().replace ("48000.0", "48000"), "48000,256") << "the specs stored by the preparation";

    mc.prepareToPlay (44100.0, 128);
    ASSERT_TRUE (waitForLog (1));
    EXPECT_EQ (takeLog().replace ("44100.0", "44100"), "44100,128");

    auto* specs = broadcaster ("specs");
    ASSERT_NE (specs, nullptr);
    // The specs source leaves the queue off, and the source for the non-realtime switch turns on
    // the realtime mode instead.
    EXPECT_FALSE (specs->isQueueEnabled());

    auto* offline = broadcaster ("offline");
    ASSERT_NE (offline, nullptr);
    EXPECT_TRUE (offline->isRealtimeModeEnabled());
    eval ("offline.addListener(\"\", \"o\", onOffline);");
    EXPECT_EQ (takeLog(), "0") << "a new target gets the current state";

    {
        // Delivered on the switching thread, during the switch.
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        // The script lock is held during the switch and the log is read right afterwards with no
        // wait, so a message left to a queued job would be missing.
        mc.sendNonRealtimeState (true);
    }

    EXPECT_EQ (takeLog(), "1");
}

//==============================================================================
TEST_F (BroadcasterModuleSources, ASampleMapSourceParsesItsEventsAndSendsTheWantedOnes)
{
    using SML = ScriptBroadcaster::SamplemapListener;

    // Writes each parsed event as its kind, with "=" and the property where there is one. In these
    // texts 0 is a map change, 1 a changed number of samples and 2 a sample property.
    auto parsed = [] (const juce::var& v)
    {
        juce::StringArray kinds;

        for (const auto& e : SML::parseEventList (v))
            kinds.add (juce::String (e.kind) + (e.propertyId.isNotEmpty() ? "=" + e.propertyId : juce::String()));

        return kinds.joinIntoString (" ");
    };

    // Whole numbers are positions in the list of sample properties: 0 is ID and 7 is RRGroup. The
    // result has the property event first, though names and numbers may be mixed in the list.
    EXPECT_EQ (parsed (juce::Array<juce::var>{ 0, "SampleMapChanged" }), "2=ID 0");
    EXPECT_EQ (parsed ("SamplesAddedOrRemoved"), "1");
    EXPECT_EQ (parsed (7), "2=RRGroup");
    EXPECT_EQ (parsed (juce::Array<juce::var>{ "SampleMapChanged", "Wobble" }), "") << "one unknown: no event at all";
    EXPECT_EQ (parsed (juce::Array<juce::var>{ 25 }), "") << "past the property list";
    // A fractional number is neither a position nor a name, and gives no event.
    EXPECT_EQ (parsed (1.5), "");

    // The data of a property event is an object with id and value, logged as "7:2"; for the other
    // events the data itself is logged.
    compile (juce::String ("const var bc = Engine.createBroadcaster({\"id\": \"bc\", \"args\": [\"eventType\", "
                           "\"samplerId\", \"data\"]});\n"
                           "function recSample(a, b, c) { log.push(a + \",\" + b + \",\" + (typeof c == \"object\" ? "
                           "c.id + \":\" + c.value : c)); }\n"));
    auto* b = broadcaster ("bc");
    ASSERT_NE (b, nullptr);

    // The first sampler plays a map file without samples, the second none.
    juce::TemporaryFile mapFile (".xml");
    ASSERT_TRUE (mapFile.getFile().replaceWithText ("<samplemap ID=\"one\"/>"));
    const auto mapPath = mapFile.getFile().getFullPathName();
    // These samplers are locals and not part of the module tree, so an attach by id is not used;
    // the source is built from their sample maps and added by hand.
    ModulatorSampler firstSampler (mc.host(), "Sampler1", 1), secondSampler (mc.host(), "Sampler2", 1);
    firstSampler.loadSampleMap (PoolEntryReference (mc.getFrontendHandler(), mapPath, FileHandlerBase::SampleMaps));
    auto& first = *firstSampler.getSampleMap();
    auto& second = *secondSampler.getSampleMap();
    drain();

    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        b->addSource (std::make_unique<SML> (
            b, juce::Array<SampleMap*>{ &first, &second },
            SML::parseEventList (juce::Array<juce::var>{ "SampleMapChanged", "SamplesAddedOrRemoved", 7 }), "maps"));
        // Two samplers times the two events that have a current state to report. A sample property
        // has none, so the 7 in the list adds no initial call.
        ASSERT_EQ (b->getSource (0)->getNumInitialCalls(), 4);
        b->setEnableQueue (true); // as the attach does for two samplers
    }

    eval ("bc.addListener(\"\", \"t\", recSample);");
    EXPECT_EQ (takeLog(), "SampleMapChanged,Sampler1," + mapPath +
                              " | SamplesAddedOrRemoved,Sampler1,0 | "
                              "SampleMapChanged,Sampler2, | SamplesAddedOrRemoved,Sampler2,0")
        << "a later target: the map first, then the count";
    // The order within one sampler depends on the way of asking: the first initial call is the
    // count, whereas the replay to a later target above starts with the map.
    EXPECT_EQ (juce::JSON::toString (juce::var (b->getSource (0)->getInitialArgs (0)), true),
               "[\"SamplesAddedOrRemoved\", \"Sampler1\", 0]")
        << "an attach: the count first";

    // The listeners are called directly, as the map would do on an edit. Four notifications are
    // made, and the one for Volume must be filtered out, which leaves three lines.
    for (auto* l : first.getListeners())
    {
        l->samplePropertyWasChanged ("sound", "Volume", -3.0);
        l->samplePropertyWasChanged ("sound", "RRGroup", 2);
        l->sampleAmountChanged();
        l->sampleMapCleared();
    }

    ASSERT_TRUE (waitForLog (3));
    drain();
    EXPECT_EQ (takeLog(), "SampleChanged,Sampler1,7:2 | SamplesAddedOrRemoved,Sampler1,0 | "
                          "SampleMapChanged,Sampler1,")
        << "a property that is not watched sends nothing";

    // The listener must leave the map here, because the samplers go at the end of this test while
    // the fixture's broadcaster lives on.
    b->removeAllSources();
    EXPECT_TRUE (first.getListeners().isEmpty());
}

TEST_F (BroadcasterModuleSources, ASamplerOfTheModuleTreeCanBeAttachedTo)
{
    auto* sampler = new ModulatorSampler (mc.host(), "Sampler1", 2);
    // The handler takes over the sampler. It has to be in the tree before the script is compiled,
    // since the attach looks it up by its id.
    mc.root().getHandler()->add (sampler, nullptr);

    compile ("const var bc = Engine.createBroadcaster({\"id\": \"bc\", \"args\": [\"eventType\", \"samplerId\", "
             "\"data\"]});\n"
             "bc.attachToSampleMap(\"Sampler1\", [\"SampleMapChanged\", \"SamplesAddedOrRemoved\"], \"\");\n"
             "bc.addListener(\"\", \"t\", rec3);\n");
    ASSERT_NE (broadcaster ("bc"), nullptr);
    drain();
    // Drops the replay, so that the next wait is met by the loading and not by lines already
    // there.
    takeLog();

    juce::ValueTree map ("samplemap");
    map.setProperty ("ID", "Empty", nullptr);
    sampler->loadEmbeddedSampleMap (map);
    ASSERT_TRUE (waitForLog (1));
    drain();
    // Checks the start of the line alone, so neither the data of the event nor further lines
    // matter.
    EXPECT_TRUE (takeLog().contains ("SampleMapChanged,Sampler1,"));
}

// A sampler list or event list that is wrong ends the call with its message and attaches
// nothing; a good one queues for several samplers, several events or a sample property.
TEST_F (BroadcasterModuleSources, ASampleMapSourceSkipsNonSamplersListensToKnownEventsAndQueuesForSeveral)
{
    for (auto* id : { "Sampler1", "Sampler2" })
        mc.root().getHandler()->add (new ModulatorSampler (mc.host(), id, 2), nullptr);

    // The queue is on afterwards if several samplers were found, several events are wanted or a
    // sample property is among them. Names that are no samplers do not count: "Sampler1" with
    // "Nothing" and "Shape" is one sampler, so the queue is off.
    const struct
    {
        const char *samplers, *events;
        bool queued;
        // The samplers actually found, one child for each. It can be 0 and the source is added all
        // the same.
        int items;
    } cases[] = {
        { "\"Sampler1\"", "\"SampleMapChanged\"", false, 1 },
        { "[\"Sampler1\"]", "[\"SamplesAddedOrRemoved\"]", false, 1 },
        { "[\"Sampler1\", \"Sampler2\"]", "\"SampleMapChanged\"", true, 2 },
        { "\"Sampler1\"", "[\"SampleMapChanged\", \"SamplesAddedOrRemoved\"]", true, 1 },
        { "\"Sampler1\"", "7", true, 1 },
        { "\"Sampler1\"", "[0]", true, 1 },
        { "[\"Sampler1\", \"Nothing\", \"Shape\"]", "\"SampleMapChanged\"", false, 1 },
        { "[\"Nothing\", \"Sampler1\", \"Sampler2\"]", "\"SampleMapChanged\"", true, 2 },
        { "\"Shape\"", "[\"SampleMapChanged\", \"SamplesAddedOrRemoved\"]", true, 0 },
        { "\"Sampler1\"", "\"Wobble\"", false, 1 }, // listens to nothing
        { "\"Sampler1\"", "[\"SampleMapChanged\", \"Wobble\"]", false, 1 },
        { "\"Sampler1\"", "[]", false, 1 },
    };

    for (int i = 0; i < juce::numElementsInArray (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (juce::String (c.samplers) + " " + c.events);
        const auto name = "bc" + juce::String (i);
        // The queue is switched on first, so the rows that expect false show that the attach sets
        // the flag both ways and does not merely turn it on.
        compile ("const var " + name + " = Engine.createBroadcaster({\"id\": \"" + name +
                 "\", \"args\": [\"eventType\", \"samplerId\", \"data\"]});\n" + name + ".setEnableQueue(true);\n");
        eval (name + ".attachToSampleMap(" + c.samplers + ", " + c.events + ", \"\")");

        const auto lines = errors();
        auto* b = broadcaster (name);
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (b->isQueueEnabled(), c.queued);
        EXPECT_EQ (lines.size(), 0) << lines.joinIntoString ("\n");
        // Holds for each row, including those with no sampler or no event.
        ASSERT_EQ (b->getNumSources(), 1);
        EXPECT_EQ (b->getSource (0)->createChildArray().size(), c.items);
    }
}

//==============================================================================
TEST_F (BroadcasterModuleSources, TheScriptsSendsAndArgumentAssignmentsBecomeCallSites)
{
    // The three sites are the send in the body, the assignment to the argument "value" and the
    // send inside later(). That function is never called here, so a site is recorded without being
    // run.
    compile ("const var bc = Engine.createBroadcaster({\"id\": \"bc\", \"args\": [\"value\"]});\n"
             "const var quiet = Engine.createBroadcaster({\"id\": \"quiet\", \"args\": [\"value\"]});\n"
             "bc.sendMessage([1], false);\n"
             "bc.value = 2;\n"
             "quiet.addListener(\"\", \"q\", rec1);\n"
             "quiet.other = 3;\n"
             "function later() { bc.sendMessage([3], false); }\n");

    auto* b = broadcaster ("bc");
    ASSERT_NE (b, nullptr);
    ASSERT_EQ (b->getNumSources(), 1);
    EXPECT_EQ (b->getSource (0)->getItemId().toString(), "ScriptFunctionCalls");
    EXPECT_EQ (b->getSource (0)->createChildArray().size(), 3) << "two sends and one assignment";
    EXPECT_EQ (b->getSource (0)->metadata.colour.getARGB(), ScriptBroadcaster::ScriptCallListener::colour);
    EXPECT_EQ (ScriptBroadcaster::ScriptCallListener::colour, 0xFFC65638u);

    // Neither another method nor a name that is no argument is a call site.
    auto* q = broadcaster ("quiet");
    ASSERT_NE (q, nullptr);

    // The broadcaster may have no source at all or one of another kind; the test rules out this
    // one kind only.
    for (int i = 0; i < q->getNumSources(); ++i)
        EXPECT_NE (q->getSource (i)->getItemId().toString(), "ScriptFunctionCalls");
}

TEST_F (BroadcasterModuleSources, CallSitesAndCallingObjectsAreRecordedOnce)
{
    // relay is passed as the function of a delayed listener, so each message to bc ends in a call
    // of relay, which passes it on to the log.
    compile ("const var bc = Engine.createBroadcaster({\"id\": \"bc\", \"args\": [\"value\"]});\n"
             "const var relay = Engine.createBroadcaster({\"id\": \"relay\", \"args\": [\"value\"]});\n"
             "bc.addDelayedListener(5, \"\", \"d\", relay);\n"
             "relay.addListener(\"\", \"r\", rec1);\n");

    auto* b = broadcaster ("bc");
    auto* relay = broadcaster ("relay");
    ASSERT_NE (b, nullptr);
    ASSERT_NE (relay, nullptr);

    // The answer tells whether a site was added. The same name, file and line a second time is
    // refused, and so is "addListener", which does not send. An argument's name is accepted
    // because assigning to it sends. Two of the four calls are kept.
    EXPECT_TRUE (b->registerCallSite ("sendMessage", "f.js", 3));
    EXPECT_FALSE (b->registerCallSite ("sendMessage", "f.js", 3));
    EXPECT_TRUE (b->registerCallSite ("value", "f.js", 9));
    EXPECT_FALSE (b->registerCallSite ("addListener", "f.js", 12));
    ASSERT_EQ (b->getNumSources(), 1);
    EXPECT_EQ (b->getSource (0)->getItemId().toString(), "ScriptFunctionCalls");
    EXPECT_EQ (b->getSource (0)->createChildArray().size(), 2);

    // Every delayed message calls the relay through a new holder: it keeps one source for them.
    for (int i = 1; i <= 3; ++i)
    {
        b->dispatchMessage (i, false);
        // Waits for each message to come through before the next is sent, so that the three
        // delayed calls are made one by one.
        ASSERT_TRUE (waitForLog (i));
    }

    EXPECT_EQ (takeLog(), "1 | 2 | 3");
    // Three calls through three holders must not pile up as three sources.
    ASSERT_EQ (relay->getNumSources(), 1);
    EXPECT_EQ (relay->getSource (0)->getItemId().toString(), "delayedFunction");
}

} // namespace vezu::test
