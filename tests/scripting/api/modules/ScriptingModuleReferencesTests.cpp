// Effect references: the shared methods on a live effect, every neutral result of a reference
// to a missing one, attribute indexes the effect does not have, the filter-mode constants, and
// module state as text (a restore never lands inside a block the audio thread renders).

#include "support/MessageLoop.h"
#include "support/SimulatedAudioThread.h"
#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/GainEffect.h"
#include "processors/core/ProcessorHelpers.h"
#include "engine/SampleManager.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "processors/effects/EffectProcessorChain.h"
#include "scripting/api/content/ScriptErrorHandler.h"
#include "scripting/api/data/ScriptNeuralNetwork.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/api/midi/ScriptedMidiPlayer.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

#include "ScriptOverEffects.h"

#include <atomic>
#include <thread>
#include <vector>

namespace vezu::test
{
namespace
{
struct EffectReferences : ScriptOverEffects
{
    EffectReferences()
    {
        const juce::String onInit ("const var fx = Synth.getEffect(\"Input\");\n"
                                   "const var none = Synth.getEffect(\"Nothing\");\n"
                                   "const var eqs = Synth.getEffect(\"UltraEqs\");\n"
                                   "const var knob = Content.addKnob(\"Knob\", 0, 0);\n"
                                   "const var master = Synth.getChildSynth(\"Master Chain\");\n");
        compileScript (module, onInit);
    }
};
} // namespace

TEST_F (EffectReferences, ALiveEffectReadsAndWritesItsAttributes)
{
    auto* gain = mc.root().getEffectChain()->getHandler()->getProcessor (0);
    ASSERT_NE (gain, nullptr);
    const auto index = (int) eval ("fx.getAttributeIndex(\"Gain\")");
    ASSERT_GE (index, 0);

    eval ("fx.setAttribute(" + juce::String (index) + ", 0.1)");
    // The gain keeps its decibels through a linear factor, so the value comes back within a float step or so.
    EXPECT_NEAR ((double) eval ("fx.getAttribute(" + juce::String (index) + ")"), 0.1, 1e-5);
    EXPECT_NEAR (gain->getAttribute (index), 0.1f, 1e-5f);
    EXPECT_EQ (eval ("fx.getAttributeId(" + juce::String (index) + ")").toString(), "Gain");
    EXPECT_EQ ((int) eval ("fx.getNumAttributes()"), gain->getNumAttributes());

    // Indexes the effect has no attribute for write and read nothing.
    const auto before = gain->getAttribute (index);

    for (const auto* bad : { "-1", "9999", "fx.getNumAttributes()" })
    {
        eval (juce::String ("fx.setAttribute(") + bad + ", 0.5)");
        EXPECT_EQ ((double) eval (juce::String ("fx.getAttribute(") + bad + ")"), 0.0) << bad;
        EXPECT_EQ (eval (juce::String ("fx.getAttributeId(") + bad + ")").toString(), "") << bad;
    }

    EXPECT_EQ (gain->getAttribute (index), before);

    eval ("fx.setBypassed(true)");
    EXPECT_TRUE (gain->isBypassed());
    EXPECT_TRUE ((bool) eval ("fx.isBypassed()"));
    EXPECT_EQ ((double) eval ("fx.getCurrentLevel(true)"), 0.0);
}

// A script's bypass change reaches a synchronous bypass listener during the call.
TEST_F (EffectReferences, SetBypassedTellsSynchronousListenersAtOnce)
{
    struct BypassRecorder : public Processor::BypassListener
    {
        using Processor::BypassListener::BypassListener;
        void bypassStateChanged (Processor*, bool b) override { states.push_back (b); }
        std::vector<bool> states;
    };

    auto* gain = mc.root().getEffectChain()->getHandler()->getProcessor (0);
    ASSERT_NE (gain, nullptr);
    BypassRecorder heard (gain->getDispatcher().getManager().getRootObject());
    gain->addBypassListener (&heard, dispatch::sendNotificationSync);

    eval ("fx.setBypassed(true)");
    EXPECT_EQ (heard.states, std::vector<bool> ({ true }));
    eval ("fx.setBypassed(true)");
    eval ("fx.setBypassed(false)");
    EXPECT_EQ (heard.states, std::vector<bool> ({ true, false }));
    gain->removeBypassListener (&heard);
}

// Every script object answers "deleted" as the negation of "exists": references made without
// their module, and objects that only say whether they exist, are deleted while absent.
TEST_F (EffectReferences, EveryObjectIsDeletedExactlyWhenItDoesNotExist)
{
    struct Case
    {
        const char* name;
        juce::var object;
        bool exists;
    };

    const Case cases[] = {
        { "live effect", eval ("fx"), true },
        { "effect made without a module", eval ("none"), false },
        { "sampler made without a sampler", juce::var (new ScriptingApi::Sampler (nullptr, nullptr)), false },
        { "MIDI player made without a player", juce::var (new ScriptingObjects::ScriptedMidiPlayer (nullptr, nullptr)),
          false },
        { "network without a network", juce::var (new ScriptingObjects::ScriptNeuralNetwork (nullptr, nullptr, {})),
          false },
        { "error handler without an instance", juce::var (new ScriptingObjects::ScriptErrorHandler (nullptr)), false },
        { "file", juce::var (new ScriptingObjects::ScriptFile (nullptr, juce::File())), true },
    };

    for (const auto& c : cases)
    {
        auto* o = dynamic_cast<ConstScriptingObject*> (c.object.getObject());
        ASSERT_NE (o, nullptr) << c.name;
        EXPECT_EQ (o->objectExists(), c.exists) << c.name;
        EXPECT_EQ (o->objectDeleted(), !c.exists) << c.name;
        EXPECT_EQ (o->checkValidObject(), c.exists) << c.name;
    }

    // Once the module has gone the live reference turns deleted as well.
    auto* fx = dynamic_cast<ConstScriptingObject*> (cases[0].object.getObject());
    auto* chain = mc.root().getEffectChain()->getHandler();
    chain->remove (chain->getProcessor (0), true);
    EXPECT_FALSE (fx->objectExists());
    EXPECT_TRUE (fx->objectDeleted());
}

TEST_F (EffectReferences, AMissingEffectGivesEveryNeutralResult)
{
    auto* none = dynamic_cast<ScriptingObjects::ScriptingEffect*> (eval ("none").getObject());
    ASSERT_NE (none, nullptr);
    EXPECT_EQ (none->getInstanceName(), "Invalid Effect");
    EXPECT_EQ (none->getNumConstants(), 0);
    EXPECT_FALSE (none->objectExists());

    struct Case
    {
        const char* call;
        juce::var expected;
    };

    for (const auto& c :
         { Case{ "none.getId()", "" }, Case{ "none.setAttribute(0, 1.0)", juce::var() },
           Case{ "none.getAttribute(0)", 0.0 }, Case{ "none.getAttributeId(0)", "" },
           Case{ "none.getAttributeIndex(\"Gain\")", -1 }, Case{ "none.getNumAttributes()", 0 },
           Case{ "none.setBypassed(true)", juce::var() }, Case{ "none.isBypassed()", false },
           Case{ "none.getCurrentLevel(false)", 0.0 }, Case{ "none.isSuspended()", false },
           Case{ "none.exportState()", "" }, Case{ "none.restoreState(fx.exportState())", juce::var() },
           Case{ "none.exportScriptControls()", "" }, Case{ "none.restoreScriptControls(\"1.A\")", juce::var() } })
    {
        const auto result = eval (c.call);
        EXPECT_TRUE (result == c.expected || (result.isUndefined() && c.expected.isVoid())) << c.call;
    }

    // A live reference names each attribute by a constant holding its index.
    auto* fx = dynamic_cast<ScriptingObjects::ScriptingEffect*> (eval ("fx").getObject());
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (fx->getInstanceName(), "Input");
    EXPECT_EQ (fx->getNumConstants(), 1 + GainEffect::numParameters);
    EXPECT_EQ ((int) eval ("fx.Balance"), (int) GainEffect::Balance);
    EXPECT_TRUE (eval ("fx.ScriptParameters").isObject());

    // The var keeps the object alive: nothing else holds it.
    const auto modeList = eval ("Engine.getFilterModeList()");
    auto* modes = dynamic_cast<ScriptingObjects::FilterModeObject*> (modeList.getObject());
    ASSERT_NE (modes, nullptr);
    EXPECT_EQ (modes->getNumConstants(), 18);
    EXPECT_EQ ((int) eval ("Engine.getFilterModeList().LowPass"), 0);
    EXPECT_EQ ((int) eval ("Engine.getFilterModeList().StateVariableNotch"), 12);
    EXPECT_EQ ((int) eval ("Engine.getFilterModeList().RingMod"), 17);
}

// The value passes through the module's 32-bit float unchanged.
TEST_F (EffectReferences, AnAttributeComesBackAsTheFloatItWasStoredAs)
{
    eval ("fx.setAttribute(fx.Balance, 0.1)");
    EXPECT_EQ ((double) eval ("fx.getAttribute(fx.Balance)"), 0.10000000149011612);
}

TEST_F (EffectReferences, StateTextRestoresTheModuleWhichKeepsItsId)
{
    auto* gain = mc.root().getEffectChain()->getHandler()->getProcessor (0);
    eval ("fx.setAttribute(fx.Balance, 0.25)");
    const auto text = eval ("fx.exportState()").toString();
    EXPECT_TRUE (text.upToFirstOccurrenceOf (".", false, false).containsOnly ("0123456789")) << text;

    eval ("fx.setAttribute(fx.Balance, -0.5)");
    eval ("fx.restoreState(\"" + text + "\")");
    EXPECT_EQ (gain->getAttribute (GainEffect::Balance), 0.25f);

    // Another module's state applies its settings under this module's id.
    GainEffect other (mc.host(), "Other");
    other.setAttribute (GainEffect::Balance, 0.75f, juce::dontSendNotification);
    eval ("fx.restoreState(\"" + ProcessorHelpers::getBase64State (other) + "\")");
    EXPECT_EQ (gain->getAttribute (GainEffect::Balance), 0.75f);
    EXPECT_EQ (gain->getId(), "Input");

    // Text that is no state changes nothing and raises nothing.
    for (const auto* bad : { "", "no dot", "12.broken", "5.AAAAA" })
    {
        const auto r = eval (juce::String ("fx.restoreState(\"") + bad + "\")");
        EXPECT_TRUE (r.isUndefined()) << bad;
        EXPECT_EQ (gain->getAttribute (GainEffect::Balance), 0.75f) << bad;
    }
}

// A script module's controls travel as text; modules without controls give and take none.
TEST_F (EffectReferences, ScriptControlsRestoreFromTheirText)
{
    module.getScriptEngine()->registerNativeObject (
        "self", juce::var (new ScriptingObjects::ScriptingMidiProcessor (&module, &module)));
    eval ("knob.setValue(0.25)");
    const auto text = eval ("self.exportScriptControls()").toString();
    ASSERT_TRUE (text.isNotEmpty());

    eval ("knob.setValue(0.75)");
    eval ("self.restoreScriptControls(\"" + text + "\")");
    EXPECT_EQ ((double) eval ("knob.getValue()"), 0.25);
    EXPECT_EQ ((int) eval ("self.ScriptParameters.Knob"), 0);

    EXPECT_EQ (eval ("fx.exportScriptControls()").toString(), "");
    eval ("self.restoreScriptControls(\"nothing\")");
    EXPECT_EQ ((double) eval ("knob.getValue()"), 0.25);
}

// "ScriptParameters" names a script module's components by their indexes, as they were when
// the reference was made; other modules, and script modules without components, give none.
TEST_F (EffectReferences, ScriptParametersNameAScriptModulesComponentsByIndex)
{
    JavascriptMidiProcessor other{ mc.controller(), "Other" };
    other.setOwnerSynth (&mc.root());
    other.prepareToPlay (48000.0, 512);
    compileScript (other, "Content.addKnob(\"A\", 0, 0);\nContent.addButton(\"B\", 0, 50);\n"
                          "Content.addKnob(\"C\", 0, 100);");

    auto* engine = module.getScriptEngine();
    engine->registerNativeObject ("other", juce::var (new ScriptingObjects::ScriptingMidiProcessor (&module, &other)));
    engine->registerNativeObject ("self", juce::var (new ScriptingObjects::ScriptingMidiProcessor (&module, &module)));

    for (const auto& [reference, names] :
         { std::pair{ "other", "{\"A\": 0, \"B\": 1, \"C\": 2}" }, std::pair{ "self", "{\"Knob\": 0}" },
           std::pair{ "fx", "{}" }, std::pair{ "eqs", "{}" } })
        EXPECT_EQ (juce::JSON::toString (eval (juce::String (reference) + ".ScriptParameters"), true), names)
            << reference;
}

// A stand-in for the audio thread holds the audio lock while it "renders" and reads the module
// at both ends of its block: a restore from another thread, which does not wait for the fade,
// must still never land between the two reads.
TEST_F (EffectReferences, ARestoreNeverChangesTheEffectInsideABlock)
{
    auto* gain = mc.root().getEffectChain()->getHandler()->getProcessor (0);
    gain->setAttribute (GainEffect::Balance, 0.5f, juce::dontSendNotification);
    const auto text = ProcessorHelpers::getBase64State (*gain);
    gain->setAttribute (GainEffect::Balance, -0.5f, juce::dontSendNotification);

    auto* fx = dynamic_cast<ScriptingObjects::ScriptingEffect*> (eval ("fx").getObject());
    ASSERT_NE (fx, nullptr);

    juce::WaitableEvent blockStarted, restoreDone (true);
    std::atomic<float> atBlockStart{ 0.0f }, atBlockEnd{ 0.0f };

    std::thread audio (
        [&]
        {
            const juce::ScopedLock sl (mc.host()->getAudioLockWithTrace());
            atBlockStart = gain->getAttribute (GainEffect::Balance);
            blockStarted.signal();

            // Long enough for an unguarded restore to land inside the block.
            restoreDone.wait (200);
            atBlockEnd = gain->getAttribute (GainEffect::Balance);
        });

    ASSERT_TRUE (blockStarted.wait (20000));
    std::thread restorer (
        [&]
        {
            fx->restoreState (text);
            restoreDone.signal();
        });

    audio.join();
    EXPECT_TRUE (restoreDone.wait (20000));
    restorer.join();

    EXPECT_EQ (atBlockStart.load(), -0.5f);
    EXPECT_EQ (atBlockEnd.load(), -0.5f);
    EXPECT_EQ (gain->getAttribute (GainEffect::Balance), 0.5f);
}

// A script effect's band layout is its description: a new one reaches the statistics its
// display already holds. Other effects have none.
TEST_F (EffectReferences, DraggableFilterDataReachesTheStatisticsMadeLast)
{
    auto* eqs = dynamic_cast<JavascriptMasterEffect*> (mc.root().getEffectChain()->getHandler()->getProcessor (1));
    ASSERT_NE (eqs, nullptr);
    const auto stats = eqs->createFilterStatistics();
    EXPECT_EQ (stats->getNumFilterBands(), 1);

    EXPECT_TRUE (eval ("eqs.setDraggableFilterData({\"NumFilterBands\": 3, \"FirstBandOffset\": 10})").isUndefined());
    EXPECT_EQ (stats->getNumFilterBands(), 3);
    EXPECT_EQ ((int) eval ("eqs.getDraggableFilterData().NumFilterBands"), 3);

    // What the script gets is a copy: changing it changes nothing in the effect.
    eval ("eqs.getDraggableFilterData().NumFilterBands = 7");
    EXPECT_EQ ((int) eqs->getFilterDescription()["NumFilterBands"], 3);

    // Undefined from a live module, void without one.
    const struct
    {
        const char* call;
        bool undefined;
    } cases[] = { { "fx.setDraggableFilterData({\"NumFilterBands\": 2})", true },
                  { "fx.getDraggableFilterData()", false },
                  { "none.setDraggableFilterData({\"NumFilterBands\": 2})", false },
                  { "none.getDraggableFilterData()", false } };

    for (const auto& c : cases)
    {
        const auto result = eval (c.call);
        EXPECT_EQ (result.isUndefined(), c.undefined) << c.call;
        EXPECT_EQ (result.isVoid(), !c.undefined) << c.call;
    }
}

// The master chain's five effects: Input, UltraEqs and three more.
TEST_F (EffectReferences, ACustomEffectOrderKeepsTheRangeEndsAndBypassesWhatItLeavesOut)
{
    auto* chain = mc.root().getEffectChain();

    for (const auto* id : { "E2", "E3", "E4" })
        chain->getHandler()->add (new GainEffect (mc.host(), id), nullptr);

    auto renderedIds = [chain]
    {
        juce::StringArray ids;

        for (auto* m : chain->getRenderedMasterEffects())
            ids.add (m->getId());

        return ids.joinIntoString (" ");
    };

    auto bypassedIds = [chain]
    {
        juce::StringArray ids;

        for (auto* m : chain->getMasterEffects())
            if (m->isBypassed())
                ids.add (m->getId());

        return ids.joinIntoString (" ");
    };

    struct Case
    {
        const char* call;
        const char* rendered;
        const char* bypassed;
    };

    // An effect named twice renders once, at its first place. Positions out of range are skipped.
    for (const auto& c : { Case{ "[1, 3], [2, 1]", "Input E2 UltraEqs E3 E4", "" },
                           Case{ "[1, 3], [4, 2]", "Input E4 E2 E3", "UltraEqs" },
                           Case{ "[0, 0], [2, 1, -1, 5]", "E2 UltraEqs", "Input E3 E4" },
                           Case{ "\"nonsense\", [3]", "E3", "Input UltraEqs E2 E4" },
                           // No array: the chain's own order again, bypass states as they were.
                           Case{ "[0, 0], 0", "Input UltraEqs E2 E3 E4", "Input UltraEqs E2 E4" } })
    {
        EXPECT_TRUE (eval (juce::String ("master.setEffectChainOrder(true, ") + c.call + ")").isUndefined()) << c.call;
        EXPECT_EQ (renderedIds(), c.rendered) << c.call;
        EXPECT_EQ (bypassedIds(), c.bypassed) << c.call;
    }
}

TEST_F (EffectReferences, ASoundGeneratorReferenceReachesItsChainsAndChildrenOnlyInOnInit)
{
    auto* master = dynamic_cast<ScriptingObjects::ScriptingSynth*> (eval ("master").getObject());
    ASSERT_NE (master, nullptr);
    EXPECT_TRUE (master->objectExists());
    // Nothing plays: the debugger shows the voices in use, not the voice limit.
    ASSERT_EQ (mc.root().getNumActiveVoices(), 0);
    EXPECT_EQ (master->getDebugValue(), "0 voices");

    eval ("master.setModulationInitialValue(" + juce::String ((int) ModulatorSynth::GainChainIndex) + ", 0.5)");
    EXPECT_EQ (mc.root().getGainChain()->getBaseValue(), 0.5f);
    EXPECT_TRUE (eval ("master.setModulationInitialValue(99, 0.5)").isUndefined());

    eval ("master.setAttribute(master.Balance, 0.1)");
    EXPECT_EQ ((double) eval ("master.getAttribute(master.Balance)"), 0.10000000149011612);

    // Outside onInit a child is never handed out.
    const auto childReference = eval ("master.getChildSynthByIndex(0)");
    auto* child = dynamic_cast<ScriptingObjects::ScriptingSynth*> (childReference.getObject());
    ASSERT_NE (child, nullptr);
    EXPECT_FALSE (child->objectExists());
    EXPECT_EQ (child->getInstanceName(), "Invalid Effect");
    EXPECT_EQ ((double) eval ("master.getChildSynthByIndex(0).getCurrentLevel(true)"), 0.0);
    EXPECT_TRUE (eval ("master.getChildSynthByIndex(0).setEffectChainOrder(true, [0, 0], [1])").isUndefined());
}

TEST_F (EffectReferences, AddingAModuleFindsTheExistingIdOrMakesTheTypeTheChainAccepts)
{
    auto* chain = mc.root().getEffectChain();
    ScriptingObjects::ModuleTreeHelper helper (&mc.root(), &module);

    auto* added = helper.addModule (chain, "SimpleGain", "Added", 0);
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (chain->getHandler()->getProcessor (0), added);

    // The id decides, not the type.
    EXPECT_EQ (helper.addModule (chain, "NoSuchType", "Added"), added);

    for (const auto* type : { "NoSuchType", "" })
    {
        try
        {
            helper.addModule (chain, type, "Other");
            ADD_FAILURE() << type;
        }
        catch (const juce::String& error)
        {
            EXPECT_EQ (error, juce::String ("Module with type ") + type + " could not be generated.");
        }
    }

    EXPECT_TRUE (helper.removeModule (nullptr));
}

// While audio renders an insertion from this thread is queued for the sample-loading thread.
// Its chain goes before the job runs: the job must not touch it, and the module goes too.
TEST_F (EffectReferences, AQueuedInsertionLeavesAChainDeletedMeanwhileAlone)
{
    SimulatedAudioThread audio (*mc.host());
    audio.render (1);
    audio.startFreeRunning();

    auto child = std::make_unique<ModulatorSynthChain> (mc.host(), "Child", 8);
    juce::WaitableEvent blocking, release;
    mc.getSampleManager().addDeferredFunction (&mc.root(),
                                               [&] (Processor*)
                                               {
                                                   blocking.signal();
                                                   release.wait (20000);
                                                   return SafeFunctionCall::OK;
                                               });
    ASSERT_TRUE (blocking.wait (20000));

    ScriptingObjects::ModuleTreeHelper helper (&mc.root(), &module);
    juce::WeakReference<Processor> added (helper.addModule (child->getEffectChain(), "SimpleGain", "Late"));
    ASSERT_NE (added.get(), nullptr);
    EXPECT_EQ (child->getEffectChain()->getHandler()->getNumProcessors(), 0);

    child.reset();

    // Jobs run in order, and each ends (freeing what it owns) before the next starts: once the
    // one behind the insertion runs, the module is gone, and the event orders that for this thread.
    juce::WaitableEvent behind;
    mc.getSampleManager().addDeferredFunction (&mc.root(),
                                               [&] (Processor*)
                                               {
                                                   behind.signal();
                                                   return SafeFunctionCall::OK;
                                               });
    release.signal();
    ASSERT_TRUE (behind.wait (20000));
    EXPECT_EQ (added.get(), nullptr);

    // The loading thread still reads the root's entry after the call; the fixture deletes the root.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !mc.getSampleManager().hasPendingFunction (&mc.root()); }, 20000));
    audio.stopFreeRunning();
}

} // namespace vezu::test

namespace vezu::test
{
// Each reference kind has its own method order; a method's slot in the table of its argument
// count follows that order, and no other method is registered.
TEST (ModuleReferenceMethods, EachKindRegistersItsMethodsInItsOwnOrder)
{
    using namespace ScriptingObjects;

    const ScriptingEffect effect (nullptr, nullptr);
    const ScriptingModulator modulator (nullptr, nullptr);
    const ScriptingSynth synth (nullptr, nullptr);
    const ScriptingMidiProcessor midi (nullptr, nullptr);

    const struct
    {
        const char* kind;
        const ApiClass& api;
        std::vector<const char*> order;
    } kinds[] = {
        { "effect",
          effect,
          { "getId",
            "setAttribute",
            "setBypassed",
            "getAttribute",
            "getAttributeId",
            "getAttributeIndex",
            "isBypassed",
            "isSuspended",
            "getCurrentLevel",
            "exportState",
            "restoreState",
            "restoreScriptControls",
            "exportScriptControls",
            "getNumAttributes",
            "addModulator",
            "getModulatorChain",
            "addGlobalModulator",
            "addStaticGlobalModulator",
            "setDraggableFilterData",
            "getDraggableFilterData" } },
        { "modulator",
          modulator,
          { "getId",
            "getType",
            "setAttribute",
            "setBypassed",
            "isBypassed",
            "setIntensity",
            "getIntensity",
            "setIsBipolar",
            "isBipolar",
            "getAttribute",
            "getAttributeId",
            "getAttributeIndex",
            "getCurrentLevel",
            "exportState",
            "restoreState",
            "getNumAttributes",
            "restoreScriptControls",
            "exportScriptControls",
            "addModulator",
            "getModulatorChain",
            "addGlobalModulator",
            "addStaticGlobalModulator",
            "asTableProcessor",
            "connectToGlobalModulator",
            "getGlobalModulatorId",
            "setMatrixProperties" } },
        { "sound generator",
          synth,
          { "getId",
            "setAttribute",
            "getAttribute",
            "getAttributeId",
            "getAttributeIndex",
            "setBypassed",
            "isBypassed",
            "getChildSynthByIndex",
            "getCurrentLevel",
            "exportState",
            "restoreState",
            "getNumAttributes",
            "addModulator",
            "getModulatorChain",
            "addGlobalModulator",
            "addStaticGlobalModulator",
            "asSampler",
            "getRoutingMatrix",
            "setModulationInitialValue",
            "setEffectChainOrder" } },
        { "MIDI processor",
          midi,
          { "setAttribute", "getAttribute", "setBypassed", "isBypassed", "exportState", "restoreState", "getId",
            "restoreScriptControls", "exportScriptControls", "getNumAttributes", "getAttributeId", "getAttributeIndex",
            "asMidiPlayer" } },
    };

    for (const auto& k : kinds)
    {
        std::vector<std::vector<juce::String>> expected (ApiClass::maxArguments + 1);

        for (const auto* name : k.order)
        {
            int slot = -1, numArguments = -1;
            ASSERT_TRUE (k.api.findFunction (name, slot, numArguments)) << k.kind << ": " << name;
            expected[(size_t) numArguments].push_back (name);
        }

        for (int args = 0; args <= ApiClass::maxArguments; ++args)
        {
            std::vector<juce::String> registered;

            for (int slot = 0; slot < ApiClass::numSlots; ++slot)
                if (const auto name = k.api.getFunctionName (args, slot); !name.isNull())
                    registered.push_back (name.toString());

            EXPECT_EQ (registered, expected[(size_t) args]) << k.kind << ", " << args << " arguments";
        }
    }
}
} // namespace vezu::test
