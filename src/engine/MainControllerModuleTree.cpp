// Replacing the whole module tree: the load that runs on the sample-loading thread, the reset
// that empties the controller before it and the bypass refresh after it.
#include "control/RuntimeTargets.h"
#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "engine/LockFreeDispatcher.h"
#include "engine/MainController.h"
#include "engine/ProcessorChangeHandler.h"
#include "engine/SampleManager.h"
#include "engine/keyboard/CustomKeyboardState.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/state/ModuleStateTree.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/dispatch/RootObject.h"

#include <memory>

namespace vezu
{

namespace
{
// The frontend gives the root as an engine module; a controller that only owns a chain has it there.
EngineModule* rootModule (MainController& mc)
{
    if (auto* chain = mc.getMainSynthChain())
        return chain;

    return mc.getMainSynthChainModule();
}

const juce::Identifier processorType ("Processor");
const juce::Identifier idProperty ("ID");
const juce::String defaultMainChainId ("MainSynthChain");
} // namespace

bool MainController::isContainerTree (const juce::ValueTree& tree)
{
    return tree.hasType ("extended_snippet") ||
           (tree.hasType (processorType) && tree.getProperty ("Type").toString() == "SynthChain");
}

void MainController::loadPresetFromValueTree (const juce::ValueTree& tree)
{
    if (!tree.isValid())
    {
        showMessageWindow ("No valid container", "This preset is not a container file", 3);
        return;
    }

    if (!isContainerTree (tree))
        return;

    auto* root = rootModule (*this);

    if (root == nullptr)
        return;

    auto job = [this, copy = tree.createCopy()] (Processor*)
    {
        loadPresetInternal (copy);
        return SafeFunctionCall::OK;
    };

    killVoicesAndCall (root, job, KillStateTypes::SampleLoadingThread);
}

void MainController::loadPresetInternal (const juce::ValueTree& tree)
{
    auto& samples = getSampleManager();
    auto* chain = getMainSynthChain();

    if (chain == nullptr)
        return;

    samples.setPreloadPending();

    // Ends the load on every way out, an error included: otherwise the preload state and the
    // deferred preload refresh would stay on until some later load.
    struct LoadEnd
    {
        ~LoadEnd()
        {
            mc.setIsRestoringModules (false);
            mc.setIsLoadingFullTree (false);
            mc.getSampleManager().setPreloadMessage ({});

            if (failed || !mc.isEngineActive())
            {
                mc.getSampleManager().refreshPendingPreloads();
                mc.getSampleManager().clearPreloadPending();
            }
        }

        MainController& mc;
        bool failed = true;
    } end{ *this };

    try
    {
        samples.setPreloadMessage ("Closing...");
        clearModuleTree();
        samples.setDeferPreloadRefresh (true);

        const auto v = tree.hasType (processorType) ? tree : tree.getChildWithName (processorType);
        chain->setId (v.getProperty (idProperty, defaultMainChainId).toString());

        setIsLoadingFullTree (true);
        setIsRestoringModules (true);
        samples.setPreloadMessage ("Building modules...");

        // The restore writes every entry it could not build to the console itself.
        ModuleStateTree::restore (*chain, v);

        setIsRestoringModules (false);
        samples.setPreloadMessage ("Compiling scripts...");

        auto* automation = getMidiAutomationHandler();
        automation->setPendingTree (v.getChildWithName (MidiControllerAutomationHandler::typeId).createCopy());

        {
            LockHelper scriptLock (this, LockHelpers::Type::ScriptLock);
            chain->compileAllScripts();
        }

        if (getProcessingSampleRate() > 0.0)
        {
            samples.setPreloadMessage ("Initialising audio...");
            prepareToPlay (getOriginalSamplerate(), getOriginalBufferSize());
        }

        automation->applyPendingAutomationData();
        chain->loadMacrosFromValueTree (v, true);
        setIsLoadingFullTree (false);

        if (!isEngineActive())
            samples.clearPreloadPending();

        refreshSynthEffectChains (true);
        getUserPresetHandler().initDefaultPresetManager ({});
        end.failed = false;
    }
    // Reported: a load that stops half way, keeping what it built, would otherwise leave the
    // instance half built with no word of why.
    catch (const std::exception& e)
    {
        writeToConsole (juce::String ("Loading the module tree failed: ") + e.what(), CodeHandler::Error);
    }
    catch (...)
    {
        writeToConsole ("Loading the module tree failed", CodeHandler::Error);
    }
}

void MainController::clearModuleTree()
{
    auto* root = rootModule (*this);

    if (root == nullptr)
        return;

    auto modules = std::make_shared<ProcessorIterator<>> (dynamic_cast<Processor*> (root));

    getProcessorChangeHandler().sendProcessorChangeMessage (root, ProcessorChangeHandler::TreeCleared,
                                                            isMessageThread());

    // Cables and modulator connections go with the tree, not later with the modules; with the
    // voices killed no block reads what a disconnect releases.
    auto clear = [this, modules] (Processor*)
    {
        while (auto* p = modules->getNextProcessor())
            if (auto* holder = dynamic_cast<RuntimeTargetHolder*> (p))
                holder->disconnectAllRuntimeTargets (p);

        resetMainController (0);
        return SafeFunctionCall::OK;
    };

    if (isBeingShutDown())
    {
        clear (nullptr);
        return;
    }

    killVoicesAndCall (root, clear, KillStateTypes::SampleLoadingThread);
}

void MainController::resetMainController (int)
{
    const dispatch::ScopedGlobalSuspender suspender (getRootDispatcher(), "reset main controller");

    if (auto* automation = getMidiAutomationHandler())
        automation->getMPEData().reset();

    if (auto* edits = getScriptComponentEditBroadcaster())
        edits->getUndoManager().clearUndoHistory();

    controlUndoManager.clearUndoHistory();
    moduleUndoManager.clearUndoHistory();
    masterClock.reset();

    // Views that still show keep their data objects; new ones start from nothing.
    clearWebViewData();

    if (auto* chain = getMainSynthChain())
        chain->resetRootChain();

    if (auto* globals = getGlobalVariableObject())
        globals->clear();

    // Released on the message thread: it may own interface objects.
    if (auto* pending = getPendingObject())
    {
        lockFreeDispatcher->releaseOnMessageThread (juce::var (pending));
        setPendingObject (nullptr);
    }

    for (int i = 0; i < CustomKeyboardState::numKeys; ++i)
        keyboardState->setColourForSingleKey (i, juce::Colour());

    setCurrentScriptLookAndFeel (nullptr);
    clearExternalScriptFiles();

    // With the block size the host prepared, not the last block's: a short last block (the end
    // of a loop, a partial buffer) would shrink every later chunk to its length.
    prepareToPlay (getOriginalSamplerate(), getOriginalBufferSize());

    if (auto* root = rootModule (*this))
        getProcessorChangeHandler().sendProcessorChangeMessage (root, ProcessorChangeHandler::ProcessorCreated, false);
}

void MainController::refreshSynthEffectChains (bool reapply)
{
    if (!reapply)
    {
        setChanged();
        return;
    }

    if (auto* root = rootModule (*this))
        killVoicesAndCall (
            root,
            [this] (Processor*)
            {
                reapplyBypassStates();
                return SafeFunctionCall::OK;
            },
            KillStateTypes::SampleLoadingThread);
}

void MainController::moduleDestroyed (Processor* p)
{
    if (macroManager != nullptr)
        macroManager->removeMacroControlsFor (p);
}

void MainController::reapplyBypassStates()
{
    if (auto* chain = getMainSynthChain())
    {
        ProcessorIterator<ModulatorSynth> it (chain);

        // Each synth's render flag and its master effects' soft bypass follow the flags again.
        while (auto* synth = it.getNextProcessor())
            synth->refreshBypassState();
    }

    setChanged();
}

} // namespace vezu
