// Replacing the whole module tree: the load, the reset that runs before it and what each leaves.
#include "EngineTestSupport.h"
#include "support/ControllerFixtures.h"

#include "control/RuntimeTargets.h"
#include "engine/ProcessorChangeHandler.h"
#include "engine/SampleManager.h"
#include "processors/midi/MidiControllerAutomationHandler.h"

#include <stdexcept>

namespace vezu::test
{
namespace
{

struct ModuleTreeTest : public ::testing::Test
{
    ModuleTreeTest()
    {
        mc.getConsoleHandler().setMessageHandler ([this] (int, EngineModule*, const juce::String& text)
                                                  { console.add (text); });
    }

    ModulatorSynthChain& root() { return mc.root(); }

    void addChildSynth (const juce::String& id)
    {
        root().getHandler()->add (new ModulatorSynthChain (&mc, id, 16), nullptr);
    }

    juce::StringArray consoleText()
    {
        mc.getConsoleHandler().drainMessages();
        return console;
    }

    // Before the controller: its teardown may still write console lines here.
    juce::StringArray console;
    RootChainController mc;
};

struct ThrowingChangeListener : public ProcessorChangeHandler::Listener
{
    void moduleListChanged (EngineModule*, int eventType) override
    {
        if (eventType == ProcessorChangeHandler::TreeCleared)
            throw std::runtime_error ("no clearing today");
    }
};

/** A child synth that holds runtime connections: it counts the calls that drop them. */
struct ConnectedChildSynth : public ModulatorSynthChain, public RuntimeTargetHolder
{
    ConnectedChildSynth (MainController* mc, int& disconnects)
        : ModulatorSynthChain (mc, "Connected", 16), count (disconnects)
    {
    }

    void disconnectAllRuntimeTargets (Processor* owner) override
    {
        EXPECT_EQ (owner, this);
        ++count;
    }

    void connectToRuntimeTargets (Processor*) override {}

    int& count;
};

} // namespace

// Its runtime connections are dropped by the clear itself, before the modules go.
TEST_F (ModuleTreeTest, TheClearDisconnectsEveryRuntimeTargetHolderOfTheTree)
{
    int disconnects = 0;
    root().getHandler()->add (new ConnectedChildSynth (&mc, disconnects), nullptr);

    mc.clearModuleTree();

    EXPECT_EQ (disconnects, 1);
    EXPECT_EQ (root().getHandler()->getNumProcessors(), 0);
}

// The reset leaves an empty project behind: no child synths, default attributes and routing, an
// idle clock and nothing the scripts shared.
TEST_F (ModuleTreeTest, TheResetEmptiesTheTreeAndWhatTheScriptsShared)
{
    addChildSynth ("Inner");
    root().setAttribute (ModulatorSynth::Gain, 0.25f, juce::dontSendNotification);
    root().getMatrix().setNumSourceChannels (4);
    mc.getMasterClock().setSyncMode (MasterClock::SyncModes::InternalOnly);
    mc.getGlobalVariableObject()->setProperty ("kept", 1);
    mc.findOrAddExternalScriptFile (juce::File::getCurrentWorkingDirectory().getChildFile ("a.js"));
    juce::ValueTree edited ("Edited");
    edited.setProperty ("x", 1, mc.getControlUndoManager());
    ASSERT_TRUE (mc.getControlUndoManager()->canUndo());

    mc.clearModuleTree();

    EXPECT_EQ (root().getHandler()->getNumProcessors(), 0);
    EXPECT_EQ (root().getAttribute (ModulatorSynth::Gain), root().getDefaultValue (ModulatorSynth::Gain));
    EXPECT_EQ (root().getMatrix().getNumSourceChannels(), 2);
    EXPECT_EQ (mc.getMasterClock().getSyncMode(), MasterClock::SyncModes::Inactive);
    EXPECT_FALSE (mc.getMasterClock().isGridEnabled());
    EXPECT_EQ (mc.getGlobalVariableObject()->getProperties().size(), 0);
    EXPECT_EQ (mc.getNumExternalScriptFiles(), 0);
    EXPECT_FALSE (mc.getControlUndoManager()->canUndo());
}

// A bare "Processor" tree gives the root the default id, a wrapped one is found as the child,
// and a controller never prepared is not prepared by the load.
TEST_F (ModuleTreeTest, TheLoadRebuildsTheRootFromTheProcessorTreeItFinds)
{
    addChildSynth ("Inner");
    root().setAttribute (ModulatorSynth::Gain, 0.5f, juce::dontSendNotification);
    auto saved = root().exportAsValueTree();
    saved.removeProperty ("ID", nullptr);

    juce::ValueTree wrapped ("Preset");
    wrapped.addChild (saved.createCopy().setProperty ("ID", "Loaded", nullptr), -1, nullptr);

    const struct
    {
        const char* what;
        juce::ValueTree tree;
        const char* id;
    } cases[] = { { "bare", saved, "MainSynthChain" }, { "wrapped", wrapped, "Loaded" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        mc.clearModuleTree();
        ASSERT_EQ (root().getHandler()->getNumProcessors(), 0);

        mc.loadPresetInternal (c.tree);

        EXPECT_EQ (root().getId(), c.id);
        ASSERT_EQ (root().getHandler()->getNumProcessors(), 1);
        EXPECT_EQ (root().getHandler()->getProcessor (0)->getId(), "Inner");
        EXPECT_FLOAT_EQ (root().getAttribute (ModulatorSynth::Gain), 0.5f);
        EXPECT_LE (mc.getProcessingSampleRate(), 0.0) << "never prepared: the load prepares nothing";
        EXPECT_FALSE (mc.isRestoringModules());
        EXPECT_FALSE (mc.isLoadingFullTree());
        EXPECT_FALSE (mc.getSampleManager().isPreloading());
        EXPECT_FALSE (mc.getSampleManager().isPreloadRefreshDeferred());
        EXPECT_FALSE (mc.getMidiAutomationHandler()->hasPendingState());
    }
}

// The assignments wait for the scripts; the MPE state is restored with the tree.
TEST_F (ModuleTreeTest, TheLoadRestoresTheMpeStateOfTheTree)
{
    auto& mpe = mc.getMidiAutomationHandler()->getMPEData();
    mpe.setMpeMode (true);
    const auto saved = root().exportAsValueTree();
    mpe.setMpeMode (false);

    mc.loadPresetInternal (saved);

    EXPECT_TRUE (mpe.isMpeEnabled());
}

// A prepared controller prepares the rebuilt tree at its rates.
TEST_F (ModuleTreeTest, ThePreparedLoadPreparesTheNewTree)
{
    mc.prepareToPlay (48000.0, 256);
    addChildSynth ("Inner");
    const auto saved = root().exportAsValueTree();
    mc.clearModuleTree();

    mc.loadPresetInternal (saved);

    ASSERT_EQ (root().getHandler()->getNumProcessors(), 1);
    EXPECT_EQ (root().getHandler()->getProcessor (0)->getSampleRate(), 48000.0);
}

// An error ends the load at its step with a report, and the preload state ends all the same.
TEST_F (ModuleTreeTest, AnErrorEndsTheLoadWithAReportAndEndsThePreloadState)
{
    addChildSynth ("Inner");
    const auto saved = root().exportAsValueTree();

    ThrowingChangeListener thrower;
    mc.getProcessorChangeHandler().addProcessorChangeListener (&thrower);
    mc.loadPresetInternal (saved);
    mc.getProcessorChangeHandler().removeProcessorChangeListener (&thrower);

    EXPECT_TRUE (consoleText().joinIntoString ("\n").contains ("Loading the module tree failed: no clearing today"));
    EXPECT_FALSE (mc.getSampleManager().isPreloading());
    EXPECT_FALSE (mc.getSampleManager().isPreloadRefreshDeferred());
    EXPECT_FALSE (mc.isRestoringModules());
}

} // namespace vezu::test

namespace vezu::test
{

// Only a container replaces the tree: a snippet or a synth chain loads, another module's tree is
// ignored without a word, and an invalid tree says so in a message window.
TEST_F (ModuleTreeTest, OnlyAContainerTreeIsLoadedAndAnInvalidOneIsReported)
{
    juce::StringArray shown;
    mc.setMessageWindowFunction ([&] (const juce::String& title, const juce::String& message, int icon)
                                 { shown.add (title + "|" + message + "|" + juce::String (icon)); });

    addChildSynth ("Inner");
    const auto chain = root().exportAsValueTree();
    ASSERT_EQ (chain["Type"].toString(), "SynthChain");

    juce::ValueTree snippet ("extended_snippet");
    snippet.addChild (chain.createCopy(), -1, nullptr);
    auto script = chain.createCopy();
    script.setProperty ("Type", "ScriptProcessor", nullptr);

    const struct
    {
        const char* what;
        juce::ValueTree tree;
        bool loads;
        const char* message;
    } cases[] = { { "snippet", snippet, true, "" },
                  { "synth chain", chain, true, "" },
                  { "script module", script, false, "" },
                  { "invalid", {}, false, "No valid container|This preset is not a container file|3" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        shown.clear();
        mc.clearModuleTree();
        ASSERT_EQ (root().getHandler()->getNumProcessors(), 0);

        mc.loadPresetFromValueTree (c.tree);

        EXPECT_EQ (root().getHandler()->getNumProcessors(), c.loads ? 1 : 0);
        EXPECT_EQ (shown.joinIntoString (";"), c.message);
    }
}

// A flag stored past the synth's own routine is passed through it again: the render flag follows.
TEST_F (ModuleTreeTest, ReapplyingTheBypassStatesRunsEachSynthsOwnBypassRoutine)
{
    addChildSynth ("Inner");
    auto* inner = dynamic_cast<ModulatorSynth*> (root().getHandler()->getProcessor (0));
    ASSERT_NE (inner, nullptr);

    inner->Processor::setBypassed (true);
    ASSERT_FALSE (inner->isBypassedForRendering());

    mc.reapplyBypassStates();

    EXPECT_TRUE (inner->isBypassedForRendering());
    EXPECT_TRUE (inner->isBypassed());
}

} // namespace vezu::test
