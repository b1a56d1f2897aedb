#include "AudioRoadTestModules.h"

#include "control/CompilableScript.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{

namespace
{

/** A master effect standing in for a script module that also holds runtime targets. */
class StandInScriptEffect : public LinearMasterEffect, public CompilableScript, public RuntimeTargetHolder
{
public:
    StandInScriptEffect (ModuleHost* mc, const juce::String& id, juce::StringArray& l)
        : LinearMasterEffect (mc, id), log (l)
    {
    }

    void compileScriptAgain() override { log.add (getId() + ":compile"); }
    void prepareForFullRecompile() override { log.add (getId() + ":hold"); }
    void fullRecompileFinished() override { log.add (getId() + ":release"); }
    void setCallStackEnabled (bool b) override { log.add (getId() + ":callstack=" + juce::String ((int) b)); }
    bool refersToExternalFile() const override { return external; }
    void reloadFromExternalFile() override { log.add (getId() + ":reload"); }

    // Logs the id of the processor passed in, not this effect's own, so the expected
    // "A:disconnect" also proves that each holder is handed itself.
    void disconnectAllRuntimeTargets (Processor* p) override { log.add (p->getId() + ":disconnect"); }
    void connectToRuntimeTargets (Processor* p) override { log.add (p->getId() + ":connect"); }

    juce::StringArray& log;
    bool external = false;
};

/** Only holds runtime targets. */
class TargetHolderEffect : public LinearMasterEffect, public RuntimeTargetHolder
{
public:
    TargetHolderEffect (ModuleHost* mc, const juce::String& id, juce::StringArray& l)
        : LinearMasterEffect (mc, id), log (l)
    {
    }

    void disconnectAllRuntimeTargets (Processor* p) override { log.add (p->getId() + ":disconnect"); }
    void connectToRuntimeTargets (Processor* p) override { log.add (p->getId() + ":connect"); }

    juce::StringArray& log;
};

struct CompileAllScripts : public ::testing::Test
{
    // T needs a constructor taking host, id and log. The chain takes the raw pointer and the test
    // never deletes it, so the result must not be used after the chain is cleared.
    template <class T> T* add (const juce::String& id)
    {
        auto* fx = new T (mc.host(), id, log);
        mc.root().getEffectChain()->getHandler()->add (fx, nullptr);
        return fx;
    }

    RootChainHost mc;
    juce::StringArray log;
};

} // namespace

TEST_F (CompileAllScripts, CompilesEveryScriptThenReconnectsEveryTargetHolder)
{
    add<StandInScriptEffect> ("A");
    // Placed between the two scripts, so the log shows that reconnecting follows the chain order
    // and doesn't take scripts first.
    add<TargetHolderEffect> ("T");
    add<StandInScriptEffect> ("B");

    // Each script compiles once as it joins the chain.
    EXPECT_EQ (log.joinIntoString (" "), "A:compile B:compile");
    log.clear();

    mc.root().compileAllScripts();

    // Two passes: each script is held, compiled and released before the next one starts, and only
    // after the last release are the targets reconnected. T is no script, so it is missing from
    // the first pass.
    EXPECT_EQ (log.joinIntoString (" "), "A:hold A:compile A:release B:hold B:compile B:release "
                                         "A:disconnect A:connect T:disconnect T:connect B:disconnect B:connect");
}

TEST_F (CompileAllScripts, DoesNothingWhileSwitchedOffAndStillReconnectsWithoutScripts)
{
    add<StandInScriptEffect> ("A");
    log.clear();
    mc.host()->getScriptCompileBroadcaster().setEnableCompileAllScripts (false);
    mc.root().compileAllScripts();
    // The switch stops the reconnecting pass too, not just the compiling.
    EXPECT_TRUE (log.isEmpty());

    mc.host()->getScriptCompileBroadcaster().setEnableCompileAllScripts (true);
    mc.root().getEffectChain()->getHandler()->clear();
    add<TargetHolderEffect> ("T");
    mc.root().compileAllScripts();
    EXPECT_EQ (log.joinIntoString (" "), "T:disconnect T:connect");
}

TEST_F (CompileAllScripts, ReloadAllScriptsReloadsExternalOnesAndClearsGlobals)
{
    auto* a = add<StandInScriptEffect> ("A");
    add<StandInScriptEffect> ("B");
    a->external = true;
    log.clear();

    auto* globals = mc.host()->getScriptCompileBroadcaster().getGlobalVariableObject();
    globals->setProperty ("x", 12);

    // Shows that no preset manager exists beforehand, so the one found after the reload must come
    // from it.
    ASSERT_EQ (mc.getUserPresetHandler().getDefaultPresetManager(), nullptr);
    mc.reloadAllScripts();
    // Only A refers to an external file, so only A reloads, and it does so before it compiles.
    // This path logs no hold, release or reconnect, unlike compileAllScripts.
    EXPECT_EQ (log.joinIntoString (" "), "A:reload A:compile B:compile");
    EXPECT_NE (mc.getUserPresetHandler().getDefaultPresetManager(), nullptr)
        << "the default preset is taken up again after the scripts";
    // The object fetched before the reload is still the live one: "x" keeps its name and loses
    // only its value.
    ASSERT_TRUE (globals->hasProperty ("x"));
    EXPECT_TRUE (globals->getProperty ("x").isUndefined());

    log.clear();
    mc.updateCallstackSetting();
    EXPECT_EQ (log.joinIntoString (" "), "A:callstack=0 B:callstack=0");
}

TEST_F (CompileAllScripts, ModulesOfferTheMainControllersRuntimeTargetsByDefault)
{
    struct Source : public RuntimeTargetSource, public runtime_target::source_base
    {
        void offerRuntimeTargets (const RuntimeTargetCallback& cb, bool connect) override
        {
            cb (connect, createConnection());
        }

        int getRuntimeHash() const override { return 12; }
        int getType() const override { return 1; }
    };

    Source source;
    mc.host()->addRuntimeTargetSource (&source);
    // Registered twice on purpose; the single "12+" below shows that it is offered once.
    mc.host()->addRuntimeTargetSource (&source);

    juce::StringArray offers;
    mc.root().connectRuntimeTargets ([&] (bool c, const runtime_target::connection& r)
                                     { offers.add (juce::String (r.getHash()) + (c ? "+" : "-")); },
                                     true);
    EXPECT_EQ (offers.joinIntoString (" "), "12+");

    // The source is a local object that dies before the fixture, so it has to be taken out here.
    // The callback then never runs again, which leaves the one earlier offer.
    mc.removeRuntimeTargetSource (&source);
    mc.root().connectRuntimeTargets ([&] (bool, const runtime_target::connection&) { offers.add ("late"); }, false);
    EXPECT_EQ (offers.size(), 1);
}

} // namespace vezu::test
