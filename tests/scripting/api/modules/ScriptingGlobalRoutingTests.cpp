// Global cables from a script: the routing manager object, cable values through a script range,
// value and data callbacks, event data, and interface components that send to a cable.

#include "control/LockHelpers.h"
#include "support/MessageLoop.h"

#include "../../../processors/modulators/TestModulators.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "radedodade/routing/GlobalRoutingManager.h"
#include "radedodade/routing/OSCBridge.h"
#include "scripting/api/modules/ScriptingGlobalRouting.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>
#include <juce_osc/juce_osc.h>

#include <atomic>
#include <thread>

namespace vezu::test
{
namespace
{
using radedodade::routing::GlobalRoutingManager;

// Tests the global cables from both ends: a script is compiled into a module of a headless host,
// and the C++ side reaches the same cables by id through the manager of that host's controller. A
// test compiles its onInit code first, then sends from one side and checks what arrives on the
// other. Synchronous results are checked straight after a send, while asynchronous callbacks, data
// and OSC messages are awaited by running the message loop. A second fixture further down uses a
// root chain instead, so that cables can drive macros, module parameters and take values from
// global modulators.
struct ScriptCables : ::testing::Test
{
    // Declared before the module, which takes its controller from it. Members are destroyed in
    // reverse order, so the host outlives the module.
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };

    void compile (const juce::String& onInit) { compileScript (module, onInit); }

    // Under the script lock: the callbacks' jobs change the script's values on the scripting
    // thread while the test reads them.
    juce::var eval (const juce::String& code) { return evaluateLocked (module, code); }

    // Returns the engine's result instead of asserting on it, so that tests can also check the
    // error message of code that is meant to fail.
    juce::Result execute (const juce::String& code)
    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        return module.getScriptEngine()->execute (code);
    }

    // For statements that must succeed. ASSERT_TRUE needs a void function and leaves only this
    // helper when it fails, so the calling test goes on with its next line.
    void run (const juce::String& code)
    {
        const auto r = execute (code);
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    }

    // Looks the cable up by id on each call, so a test gets the same cable that the script's
    // reference of that id sends to.
    GlobalRoutingManager::Cable::Ptr cable (const juce::String& id)
    {
        return GlobalRoutingManager::getOrCreate (mc.controller())->getCable (id);
    }
};

// Records the last raw value of a cable, before any script range is applied. It registers itself
// by plain pointer and takes itself off in the destructor; the counted cable pointer keeps the
// cable alive until then.
struct Listener final : GlobalRoutingManager::CableTargetBase
{
    // The parameter is moved from in the initialiser list, so the body has to go through the
    // member. By then last is initialised too, so a value sent during addTarget would already have
    // a place to go.
    explicit Listener (GlobalRoutingManager::Cable::Ptr c) : cable (std::move (c)) { cable->addTarget (this); }
    ~Listener() override { cable->removeTarget (this); }
    juce::String getTargetId() const override { return "Listener"; }
    void sendValue (double v) override { last = v; }

    GlobalRoutingManager::Cable::Ptr cable;
    // Starts at -1, outside the cable's 0 to 1, so a listener that heard nothing can't be mistaken
    // for one that heard 0. Atomic because a cable may be sent to from another thread.
    std::atomic<double> last{ -1.0 };
};
} // namespace

TEST_F (ScriptCables, ValuesPassThroughTheScriptRange)
{
    compile ("const var rm = Engine.getGlobalRoutingManager();\nconst var c = rm.getCable(\"Freq\");");
    // An empty id gives void instead of a cable without a name.
    EXPECT_EQ (eval ("rm.getCable(\"\")").isVoid(), true);
    EXPECT_EQ (eval ("typeof c").toString(), "object");

    // Sees the normalised value on the cable itself, so each case checks the conversion into the
    // range and the conversion back separately.
    Listener l (cable ("Freq"));

    struct Case
    {
        const char* range;
        const char* set;
        double normalised, readBack;
    };

    // Worked examples: 150 in 100 to 200 is (150 - 100) / 100 = 0.5, and 500 would be 4.0 but is
    // limited to 1.0, which reads back as 200. With a step of 2, the value 5 lies halfway between
    // 4 and 6 and lands on 4, so 0.4 is sent. The third argument of setRangeWithSkew is the value
    // that sits at the middle, so 25 gives 0.5.
    const Case cases[] = {
        { "c.setRange(0, 1)", "c.setValue(0.3)", 0.3, 0.3 },
        { "c.setRange(100, 200)", "c.setValue(150)", 0.5, 150.0 },
        { "c.setRange(100, 200)", "c.setValue(500)", 1.0, 200.0 }, // the cable limits
        { "c.setRangeWithStep(0, 10, 2)", "c.setValue(5)", 0.4, 4.0 },
        { "c.setRangeWithStep(0, 1, 0.1)", "c.setValue(0.37)", 0.37, 0.37 }, // identity: no step
        { "c.setRangeWithSkew(0, 100, 25)", "c.setValue(25)", 0.5, 25.0 },
        { "c.setRange(0, 10)", "c.setValueNormalised(-2)", 0.0, 0.0 },
    };

    for (const auto& cs : cases)
    {
        SCOPED_TRACE (juce::String (cs.range) + "; " + cs.set);
        // Range and value are set in one go on the same reference. Each case sets its own range
        // first, so the range left over from the case before has no effect.
        run (juce::String (cs.range) + ";" + cs.set + ";");
        EXPECT_NEAR (l.last.load(), cs.normalised, 1e-9);
        EXPECT_NEAR ((double) eval ("c.getValueNormalised()"), cs.normalised, 1e-9);
        EXPECT_NEAR ((double) eval ("c.getValue()"), cs.readBack, 1e-9);
    }

    // Another sender's value reads back through the range too.
    run ("c.setRange(-1, 1);");
    // Sent past the script, straight into the cable: 0.75 in -1 to 1 reads as -1 + 0.75 * 2 = 0.5.
    cable ("Freq")->sendValue (nullptr, 0.75);
    EXPECT_DOUBLE_EQ ((double) eval ("c.getValue()"), 0.5);
}

// The value and data callbacks on a cable keep where their functions were defined.
TEST_F (ScriptCables, CallbackTargetsKeepWhereTheirFunctionsWereDefined)
{
    // Covers three ways to define a function: inline, plain, and an anonymous one held by a const.
    // All of them come after the first statement, so none is defined at character 0.
    compile ("const var c = Engine.getGlobalRoutingManager().getCable(\"x\");\n"
             "inline function onSync(v) { }\n"
             "function onAsync(v) { }\n"
             "const var onData = function(d) { };\n"
             "c.registerCallback(onSync, SyncNotification);\n"
             "c.registerCallback(onAsync, AsyncNotification);\n"
             "c.registerDataCallback(onData);");

    juce::Array<DebugableObjectBase::Location> kept;

    // The cast picks out the targets that belong to script callbacks, both value and data ones,
    // and skips other kinds as well as empty entries.
    for (auto& t : cable ("x")->getCableTargets())
        if (auto* f = dynamic_cast<ScriptingObjects::GlobalCableReference::FunctionTarget*> (t.get()))
            kept.add (f->getDefinitionLocation());

    EXPECT_EQ (kept.size(), 3);

    for (const auto* function : { "onSync", "onAsync", "onData" })
    {
        auto* d = dynamic_cast<DebugableObjectBase*> (eval (function).getObject());
        ASSERT_NE (d, nullptr) << function;
        const auto where = d->getLocation();
        // Rules out a location that was left at its start value. Without this, an unset location
        // on the function and an unset one on the target would match and the next check would pass
        // for nothing.
        EXPECT_GT (where.charNumber, 0) << function;
        EXPECT_TRUE (kept.contains (where)) << function << " at " << where.charNumber;
    }
}

TEST_F (ScriptCables, CallbacksHearTheCableSynchronouslyOrOncePerTick)
{
    // The range is set before the callbacks are registered, so the value heard on joining has
    // already gone through it. syncValue starts at -1 to tell a call with 0 from no call at all.
    compile ("const var c = Engine.getGlobalRoutingManager().getCable(\"x\");\n"
             "reg syncCalls = 0; reg syncValue = -1; var asyncValues = [];\n"
             "inline function onSync(v) { syncCalls = syncCalls + 1; syncValue = v; }\n"
             "function onAsync(v) { asyncValues.push(v); }\n"
             "c.setRange(0, 10);\n"
             "c.registerCallback(onSync, SyncNotification);\n"
             "c.registerCallback(onAsync, AsyncNotification);");

    // A synchronous callback hears the current value when it joins.
    EXPECT_EQ ((int) eval ("syncCalls"), 1);
    EXPECT_EQ ((double) eval ("syncValue"), 0.0);

    auto x = cable ("x");
    x->sendValue (nullptr, 0.5);
    EXPECT_EQ ((int) eval ("syncCalls"), 2);
    // The callback has run by the time sendValue returns, without the message loop, and gets the
    // value through the range: 0.5 * 10 = 5.
    EXPECT_EQ ((double) eval ("syncValue"), 5.0);

    // Values between two ticks reach the asynchronous callback as the last one only.
    x->sendValue (nullptr, 0.1);
    x->sendValue (nullptr, 0.2);
    // Up to here the message loop has not been run by the test, so 0.5, 0.1 and 0.2 are all
    // waiting as one pending update.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("asyncValues.length") >= 1; }, 20000));
    // The condition is never true, so this just lets the loop run on for a while. A surplus second
    // call would arrive here and show up in the length check below.
    runMessageLoopUntil ([] { return false; }, 150);
    EXPECT_EQ (eval ("asyncValues.length").toString(), "1");
    EXPECT_NEAR ((double) eval ("asyncValues[0]"), 2.0, 1e-6);

    // One call on joining, one for 0.5, and one each for 0.1 and 0.2: the synchronous callback
    // misses none of them.
    EXPECT_EQ ((int) eval ("syncCalls"), 4);
    EXPECT_TRUE ((bool) eval ("c.deregisterCallback(onSync)"));
    // The first call removed the target, so the second finds nothing to remove and says so by
    // returning false.
    EXPECT_FALSE ((bool) eval ("c.deregisterCallback(onSync)"));
    x->sendValue (nullptr, 0.9);
    EXPECT_EQ ((int) eval ("syncCalls"), 4);
}

// A synchronous callback runs on the sender's thread (the audio thread for a network or a
// global modulator) while the script sets the range: each call sees one whole range.
TEST_F (ScriptCables, ASynchronousCallbackReadsAWholeRangeWhileTheScriptSetsIt)
{
    // The two ranges used below are far apart, which makes a mixed one visible. With 0.5 on the
    // cable, whole ranges give 5 or 105, while a start of 0 with an end of 110 would give 55,
    // which falls into the gap that counts as torn.
    compile ("const var c = Engine.getGlobalRoutingManager().getCable(\"r\");\n"
             "reg calls = 0; reg torn = 0; reg last = -1;\n"
             "inline function onSync(v) { calls = calls + 1; last = v;"
             " if ((v > 10 && v < 100) || v > 110) torn = torn + 1; }\n"
             "c.setRange(0, 10);\n"
             "c.registerCallback(onSync, SyncNotification);");

    // The range is set through the C++ object and not through eval, which would hold the script
    // lock around each change. The script's const keeps the object alive while the raw pointer is
    // in use.
    auto* ref = dynamic_cast<ScriptingObjects::GlobalCableReference*> (eval ("c").getObject());
    ASSERT_NE (ref, nullptr);

    auto x = cable ("r");
    std::atomic<bool> done{ false };

    // Sends at least 100 values even if the loop below finishes first. With the call on joining
    // and the final send after the join, that makes 102, so the check for more than 100 calls does
    // not depend on timing.
    std::thread sender (
        [&]
        {
            for (int i = 0; !done.load() || i < 100; ++i)
                x->sendValue (nullptr, (i % 2) == 0 ? 0.5 : 0.25);
        });

    // The last pass has the odd index 1999 and therefore leaves the range at 0 to 10, which the
    // final value relies on.
    for (int i = 0; i < 2000; ++i)
        (i % 2) == 0 ? ref->setRange (100.0, 110.0) : ref->setRange (0.0, 10.0);

    done.store (true);
    // The sender must have ended before the last value goes out, or one of its values could arrive
    // after it and change what the script holds in last.
    sender.join();
    x->sendValue (nullptr, 1.0);

    EXPECT_EQ ((int) eval ("torn"), 0);
    EXPECT_GT ((int) eval ("calls"), 100);
    EXPECT_DOUBLE_EQ ((double) eval ("last"), 10.0); // through the last range, 0 ... 10
}

TEST_F (ScriptCables, DataReachesEveryOtherReferenceButNotTheSender)
{
    // Two references to one cable, each with its own data callback, so that the sending reference
    // can be told apart from the other one.
    compile ("const var rm = Engine.getGlobalRoutingManager();\n"
             "const var a = rm.getCable(\"d\"); const var b = rm.getCable(\"d\");\n"
             "var heardA = []; var heardB = [];\n"
             "a.registerDataCallback(function(d) { heardA.push(d); });\n"
             "b.registerDataCallback(function(d) { heardB.push(d); });\n"
             "a.sendData({\"n\": 3, \"list\": [1, \"two\"]});");

    // The data arrives through the message loop. Waiting for b first gives meaning to the check
    // that a heard nothing: by then the data has been handed out.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("heardB.length") == 1; }, 20000));
    EXPECT_EQ (eval ("heardB[0].n").toString(), "3");
    EXPECT_EQ (eval ("heardB[0].list[1]").toString(), "two");
    EXPECT_EQ ((int) eval ("heardA.length"), 0);
}

TEST_F (ScriptCables, EventDataIsKeptPerEventAndSlot)
{
    // Events 1 and 1025 are 1024 apart and share one place, so the second write replaces the
    // first. Event 0 is not stored at all.
    compile ("const var rm = Engine.getGlobalRoutingManager();\n"
             "rm.setEventData(1, 3, 0.5); rm.setEventData(1025, 3, 0.25); rm.setEventData(0, 1, 9);");

    // Event 1 reads void instead of the 0.25 that now sits in its place, so a reader can't get the
    // data of another event by mistake.
    EXPECT_TRUE (eval ("rm.getEventData(1, 3)").isVoid());
    EXPECT_EQ ((double) eval ("rm.getEventData(1025, 3)"), 0.25);
    EXPECT_TRUE (eval ("rm.getEventData(0, 1)").isVoid());

    // Every call gives a new object on the same manager.
    EXPECT_EQ ((double) eval ("Engine.getGlobalRoutingManager().getEventData(1025, 19)"), 0.25);
    // Slot 19 above reads what was written to slot 3, sixteen below it. This send returns false
    // because no OSC connection was made in this test.
    EXPECT_FALSE ((bool) eval ("rm.sendOSCMessage(\"/x\", 1)"));
}

// Source and target on one loopback port: what the script sends comes back to its own cables.
TEST_F (ScriptCables, OSCMessagesFromTheScriptComeBackToItsCablesAndErrorsToItsFunction)
{
    // Binding to port 0 makes the system pick a free port. The probe lets go of it again before
    // the script connects, since the receiver has to bind the same port.
    juce::DatagramSocket probe (false);
    probe.bindToPort (0, "127.0.0.1");
    const auto port = juce::String (probe.getBoundPort());
    probe.shutdown();

    // Cables that take elements of a list are named by address and index: element 0 of a message
    // to /xy goes to the cable /xy[0], element 1 to /xy[1].
    compile ("const var rm = Engine.getGlobalRoutingManager();\n"
             "const var a = rm.getCable(\"/xy[0]\"); const var b = rm.getCable(\"/xy[1]\");\n"
             "var errors = [];\n"
             "function onError(message) { errors.push(message); }");

    EXPECT_TRUE (
        (bool) eval ("rm.connectToOSC({\"SourcePort\": " + port + ", \"TargetPort\": " + port + "}, onError)"));
    EXPECT_TRUE ((bool) eval ("rm.sendOSCMessage(\"/xy\", [0.25, 0.5])"));
    // Waits on the last element of the list, so the first one can be checked right after without a
    // wait of its own.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return cable ("/xy[1]")->getLastValue() == 0.5; }));
    EXPECT_EQ (cable ("/xy[0]")->getLastValue(), 0.25);
    EXPECT_DOUBLE_EQ ((double) eval ("a.getValue()"), 0.25);

    // Sending succeeds even though 1.2 is out of range. The value is refused on the receiving
    // side, so the error reaches the script's function later and the cable keeps its 0.25.
    EXPECT_TRUE ((bool) eval ("rm.sendOSCMessage(\"/xy[0]\", 1.2)"));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("errors.length") >= 1; }));
    EXPECT_EQ (eval ("errors[0]").toString(), "OSC value outside the 0...1 range");
    EXPECT_EQ (cable ("/xy[0]")->getLastValue(), 0.25);

    // An object can't be turned into OSC arguments. This is a script error at the call itself and
    // does not go through onError, hence execute and its result.
    const auto r = execute ("rm.sendOSCMessage(\"/obj\", {\"a\": 1});");
    EXPECT_TRUE (r.getErrorMessage().contains ("illegal var type for OSC data")) << r.getErrorMessage();
}

TEST_F (ScriptCables, OSCCallbacksHearMessagesThatMatchTheirAddress)
{
    // The callbacks are added before there is a connection and without the domain. Connecting with
    // the domain /d makes the full address /d/a.
    compile ("const var rm = Engine.getGlobalRoutingManager();\n"
             "var heard = [];\n"
             "function onA(address, value) { heard.push([address, value]); }\n"
             "rm.addOSCCallback(\"/a\", onA);\n"
             "rm.addOSCCallback(\"/wild/*\", onA);");

    // Port 0: the receiver's socket picks a free one, read back here.
    EXPECT_TRUE ((bool) eval ("rm.connectToOSC({\"Domain\": \"/d\", \"SourcePort\": 0}, 0)"));
    const auto manager = GlobalRoutingManager::getOrCreate (mc.controller());
    EXPECT_TRUE (manager->getScriptOSCAddresses().contains ("/d/a"));
    auto* receiver = dynamic_cast<radedodade::routing::VezuOSCReceiver*> (manager->getOSCReceiver().get());
    ASSERT_NE (receiver, nullptr);
    const int port = receiver->getBoundPort();
    ASSERT_GT (port, 0);

    // Each message goes out through a sender of its own, with the port copied into the lambda. The
    // result covers connecting and sending, not whether the script heard it.
    auto send = [port] (juce::OSCMessage m)
    {
        juce::OSCSender s;
        return s.connect ("127.0.0.1", port) && s.send (m);
    };

    juce::OSCMessage empty (juce::OSCAddressPattern ("/d/a"));
    ASSERT_TRUE (send (empty)); // no arguments: no call

    // A single argument reaches the callback as the plain value, not as a list of one. 0.5 is
    // exact as a float, so it can be compared without a tolerance.
    juce::OSCMessage one (juce::OSCAddressPattern ("/d/a"));
    one.addFloat32 (0.5f);
    ASSERT_TRUE (send (one));

    // Two arguments reach the callback as one list, in the order they were added and each with its
    // own type.
    juce::OSCMessage two (juce::OSCAddressPattern ("/d/wild/x"));
    two.addInt32 (3);
    two.addString ("s");
    ASSERT_TRUE (send (two));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) eval ("heard.length") >= 2; }));
    // Leaves time for a third call, which the message without arguments would cause if it were
    // passed on.
    runMessageLoopUntil ([] { return false; }, 100);
    EXPECT_EQ ((int) eval ("heard.length"), 2);
    EXPECT_EQ (eval ("heard[0][0]").toString(), "/a");
    EXPECT_TRUE (eval ("heard[0][1]").isDouble());
    EXPECT_EQ ((double) eval ("heard[0][1]"), 0.5);
    EXPECT_EQ (eval ("heard[1][0]").toString(), "/wild/*");
    EXPECT_EQ ((int) eval ("heard[1][1][0]"), 3);
    EXPECT_EQ (eval ("heard[1][1][1]").toString(), "s");

    EXPECT_TRUE ((bool) eval ("rm.removeOSCCallback(\"/a\")"));
    EXPECT_FALSE ((bool) eval ("rm.removeOSCCallback(\"/a\")"));
    // A space is not allowed in an OSC address, so registering it fails as a script error.
    const auto r = execute ("rm.addOSCCallback(\"/bad address\", onA);");
    EXPECT_FALSE (r.wasOk());
}

TEST_F (ScriptCables, ComponentsOnACableSendTheirValuesToIt)
{
    compile ("var k = Content.addKnob(\"K\", 0, 0);\n"
             "k.set(\"processorId\", \"GlobalCable\");\n"
             "k.set(\"parameterId\", \"Drive\");\n"
             "const var c = Engine.getGlobalRoutingManager().getCable(\"Drive\");");

    auto* k = module.getContent()->getComponent ("K");
    ASSERT_NE (k, nullptr);
    EXPECT_EQ (k->getConnectedCableId(), "Drive");
    EXPECT_TRUE (k->getOptionsForProperty ("parameterId").contains ("Drive"));

    Listener l (cable ("Drive"));
    // Stands for the user moving the knob. The value goes to the cable from here, without any
    // script callback that passes it on.
    module.controlCallback (k, 0.25);
    EXPECT_EQ (l.last.load(), 0.25);
    EXPECT_EQ ((double) eval ("c.getValueNormalised()"), 0.25);

    // The component does not follow the cable back.
    const auto shown = (double) k->getValue();
    // Compared with the value shown just before the send, so the check holds whatever the knob's
    // value was at that point.
    cable ("Drive")->sendValue (nullptr, 0.8);
    EXPECT_EQ ((double) k->getValue(), shown);

    // On the cable the component shows the parameter icon.
    const auto parameterIcon = GlobalRoutingManager::CableTargetBase::getParameterIcon().toString();
    int componentTargets = 0;

    // The id of a component's target ends with the component's name. The test's own listener is on
    // this cable too, but its id does not match and it is not counted.
    for (auto& t : cable ("Drive")->getCableTargets())
        if (t != nullptr && t->getTargetId().endsWith (".K"))
        {
            ++componentTargets;
            EXPECT_EQ (t->getTargetIcon().toString(), parameterIcon);
        }

    EXPECT_EQ (componentTargets, 1);

    // Leaving the cable takes the component off it.
    const auto before = cable ("Drive")->getNumTargets();
    // Changing processorId alone is enough to leave the cable; parameterId still says Drive.
    run ("k.set(\"processorId\", \" \");");
    EXPECT_EQ (k->getConnectedCableId(), "");
    EXPECT_EQ (cable ("Drive")->getNumTargets(), before - 1);
}

} // namespace vezu::test

namespace vezu::test
{
namespace
{
// Uses a host with a root chain, because macros, the Gain parameter and the container all hang on
// it. It has no listener on the cable: the tests read the driven module right after a send, so the
// targets must have been reached when send returns.
struct ScriptCablesInATree : ::testing::Test
{
    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };

    void compile (const juce::String& onInit) { compileScript (module, onInit); }

    void run (const juce::String& code)
    {
        const auto r = module.getScriptEngine()->execute (code);
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    }

    void send (double v)
    {
        GlobalRoutingManager::getOrCreate (mc.controller())->getCable ("m")->sendValue (nullptr, v);
    }
};
} // namespace

TEST_F (ScriptCablesInATree, CablesDriveMacrosAndModuleParametersWithoutScriptCode)
{
    // The macro spans 0 to 127, so 0.5 gives 63.5. The parameter spans the range given here: 0.2 +
    // 0.5 * (0.6 - 0.2) = 0.4.
    compile ("const var c = Engine.getGlobalRoutingManager().getCable(\"m\");\n"
             "c.connectToMacroControl(1, true, true);\n"
             "c.connectToModuleParameter(\"Master Chain\", \"Gain\", {\"MinValue\": 0.2, \"MaxValue\": 0.6});");

    auto* macro = mc.root().getMacroControlData (1);
    const auto gain = mc.root().getParameterIndexForIdentifier ("Gain");
    ASSERT_NE (gain, -1);

    send (0.5);
    EXPECT_FLOAT_EQ (macro->getCurrentValue(), 63.5f);
    EXPECT_NEAR (mc.root().getAttribute (gain), 0.4f, 1e-6f);

    // The module parameter shows the parameter icon.
    int parameterTargets = 0;

    for (auto& t : GlobalRoutingManager::getOrCreate (mc.controller())->getCable ("m")->getCableTargets())
        if (t != nullptr && t->getTargetId().endsWith ("::Gain"))
        {
            ++parameterTargets;
            EXPECT_EQ (t->getTargetIcon().toString(),
                       GlobalRoutingManager::CableTargetBase::getParameterIcon().toString());
        }

    EXPECT_EQ (parameterTargets, 1);

    // Connecting the same attribute again replaces the connection; an inverted range drives it
    // the other way.
    run ("c.connectToModuleParameter(\"Master Chain\", \"Gain\", {\"MinValue\": 1, \"MaxValue\": 0});");
    // The range now runs from 1 down to 0, so 0.25 gives 1 - 0.25 = 0.75. The macro was not
    // reconnected and follows as before with 31.75.
    send (0.25);
    EXPECT_NEAR (mc.root().getAttribute (gain), 0.75f, 1e-6f);
    EXPECT_FLOAT_EQ (macro->getCurrentValue(), 127.0f * 0.25f);

    // Index -1 takes every connection of its kind off the cable; a false target flag changes nothing.
    const auto targets = GlobalRoutingManager::getOrCreate (mc.controller())->getCable ("m")->getNumTargets();
    // One macro and one parameter connection go, hence two targets fewer. Macro 3 was not
    // connected, and its false flag neither adds nor removes a target.
    run ("c.connectToMacroControl(-1, true, false); c.connectToModuleParameter(\"\", -1, {});"
         "c.connectToMacroControl(3, false, false);");
    EXPECT_EQ (GlobalRoutingManager::getOrCreate (mc.controller())->getCable ("m")->getNumTargets(), targets - 2);
    // With the connections still in place, this would move the parameter to 0 and the macro to
    // 127.
    send (1.0);
    EXPECT_NEAR (mc.root().getAttribute (gain), 0.75f, 1e-6f);
    EXPECT_FLOAT_EQ (macro->getCurrentValue(), 127.0f * 0.25f);

    // The index is read with the value's own conversion: the text "-1" removes them as well.
    run ("c.connectToModuleParameter(\"Master Chain\", \"Gain\", {});");
    EXPECT_EQ (GlobalRoutingManager::getOrCreate (mc.controller())->getCable ("m")->getNumTargets(), targets - 1);
    run ("c.connectToModuleParameter(\"\", \"-1\", {});");
    EXPECT_EQ (GlobalRoutingManager::getOrCreate (mc.controller())->getCable ("m")->getNumTargets(), targets - 2);
}

// Each value the cable sends is one step of the smoothing, at the module's block rate; the module
// gets the value before the step. A negative time smooths nothing (it used to hold the module at 0).
TEST_F (ScriptCablesInATree, ModuleParametersGlideByTheirSmoothingTimeAtTheBlockRate)
{
    // 44100 / 441 gives 100 blocks a second, so one step of the smoothing stands for 10 ms.
    mc.root().prepareToPlay (44100.0, 441); // 100 blocks a second
    const auto gain = mc.root().getParameterIndexForIdentifier ("Gain");
    ASSERT_NE (gain, -1);

    compile ("const var c = Engine.getGlobalRoutingManager().getCable(\"m\");\n"
             "c.connectToModuleParameter(\"Master Chain\", \"Gain\", "
             "{\"MinValue\": 0, \"MaxValue\": 1, \"SmoothingTime\": -50});");
    send (0.5);
    EXPECT_FLOAT_EQ (mc.root().getAttribute (gain), 0.5f);

    // 20 ms are two steps, and each value sent starts a glide of two steps from where the last
    // one got. Connecting sends the cable's value (0.5), from the new target's start at 0.
    run ("c.connectToModuleParameter(\"Master Chain\", \"Gain\", "
         "{\"MinValue\": 0, \"MaxValue\": 1, \"SmoothingTime\": 20});");
    EXPECT_FLOAT_EQ (mc.root().getAttribute (gain), 0.0f);

    // Connecting gave the module 0 and moved the glide on to 0.25, half of the way to 0.5. The
    // first 1.0 hands out 0.25 and steps by (1 - 0.25) / 2 to 0.625; the second hands out 0.625
    // and steps to 0.8125, which the third hands out.
    for (const float expected : { 0.25f, 0.625f, 0.8125f })
    {
        send (1.0);
        EXPECT_FLOAT_EQ (mc.root().getAttribute (gain), expected);
    }
}

// The first macro without filtering follows every value, a repeated one too; the filtering one
// drops a value it sent last, even after the macro moved elsewhere.
TEST_F (ScriptCablesInATree, MacroTargetsFilterRepetitionsOnlyWhenAsked)
{
    compile ("const var c = Engine.getGlobalRoutingManager().getCable(\"m\");\n"
             "c.connectToMacroControl(0, true, false);\n"
             "c.connectToMacroControl(1, true, true);");

    struct Case
    {
        int macro;
        float afterRepeat;
    };

    const Case cases[] = { { 0, 63.5f }, { 1, 10.0f } };

    send (0.5);

    for (const auto& cs : cases)
        EXPECT_FLOAT_EQ (mc.root().getMacroControlData (cs.macro)->getCurrentValue(), 63.5f) << cs.macro;

    // Moves both macros behind the cable's back, so that a repeated 0.5 that is passed on can be
    // told from one that is dropped.
    for (const auto& cs : cases)
        mc.root().getMacroControlData (cs.macro)->setValue (10.0f);

    send (0.5);

    for (const auto& cs : cases)
        EXPECT_FLOAT_EQ (mc.root().getMacroControlData (cs.macro)->getCurrentValue(), cs.afterRepeat) << cs.macro;
}

TEST_F (ScriptCablesInATree, AGlobalModulatorSendsIntoACableAScriptConnectedItTo)
{
    // The handlers take the new modules over, so the test deletes none of them. The modulator is
    // added before the container is prepared, so that it is part of what gets prepared.
    auto* container = new GlobalModulatorContainer (mc.host(), "gmc", 4);
    mc.root().getHandler()->add (container, nullptr);
    auto* lfo = new TestTimeVariantModulator (mc.host(), "lfo", Modulation::GainMode, 0.5f);
    container->getGainChain()->getHandler()->add (lfo, nullptr);
    container->prepareToPlay (1000.0, 16);

    // Renders 20 blocks of 16 samples, 320 in all. The container sends the modulator's value to
    // the cable as it renders, so the cable has to be read after this.
    auto render = [&]
    {
        juce::AudioSampleBuffer out (2, 16);
        VezuEventList events;

        for (int i = 0; i < 20; ++i)
            container->renderNextBlock (out, events);
    };

    // Modules outside a container, and unknown ids, connect nothing.
    compile ("const var c = Engine.getGlobalRoutingManager().getCable(\"m\");\n"
             "c.connectToGlobalModulator(\"Master Chain\", true); c.connectToGlobalModulator(\"none\", true);");
    EXPECT_EQ (container->getNumCableConnections(), 0);

    run ("c.connectToGlobalModulator(\"lfo\", true);");
    EXPECT_EQ (container->getNumCableConnections(), 1);
    render();
    auto cable = GlobalRoutingManager::getOrCreate (mc.controller())->getCable ("m");
    EXPECT_NEAR (cable->getLastValue(), 0.5, 1e-4);

    run ("c.connectToGlobalModulator(\"lfo\", false);");
    EXPECT_EQ (container->getNumCableConnections(), 0);
    // The modulator's value has to change before rendering again. If it stayed at 0.5, a
    // connection that was still in place would look the same as a removed one.
    lfo->value = 0.25f;
    render();
    EXPECT_NEAR (cable->getLastValue(), 0.5, 1e-4);
}

} // namespace vezu::test
