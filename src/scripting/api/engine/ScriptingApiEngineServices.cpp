// The Engine's user preset, pool, font, factory, dialog and settings methods, the offline render
// and the buffer preview.

#include "scripting/api/engine/ScriptingApiEngineMethods.h"
#include "scripting/api/data/FixObject.h"
#include "scripting/api/engine/ScriptBackgroundTask.h"
#include "scripting/api/broadcasters/ScriptBroadcaster.h"
#include "scripting/api/data/ScriptComplexDataReference.h"
#include "scripting/api/content/ScriptErrorHandler.h"
#include "scripting/api/data/ScriptFFT.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/api/midi/ScriptMidiList.h"
#include "scripting/api/files/ScriptExpansion.h"
#include "scripting/api/modules/ScriptModulationMatrix.h"
#include "scripting/api/data/ScriptRingBuffer.h"
#include "scripting/api/data/ScriptThreadSafeStorage.h"
#include "scripting/api/data/ScriptUnorderedStack.h"
#include "scripting/api/content/ScriptingAutomationHandlers.h"
#include "scripting/api/modules/ScriptingGlobalRouting.h"
#include "scripting/api/content/ScriptingLookAndFeel.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "scripting/api/engine/ScriptingSettings.h"
#include "scripting/api/engine/ScriptingTransportHandler.h"
#include "scripting/api/engine/TimerObject.h"

#include "engine/KillStateHandler.h"
#include "engine/MainController.h"
#include "engine/ModuleStateManager.h"
#include "engine/SampleManager.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/keyboard/CustomKeyboardState.h"
#include "engine/files/FrontendHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "engine/settings/GlobalSettingManager.h"
#include "engine/settings/ScriptedEngineSettings.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/ModulatorSamplerSoundPool.h"
#include "modules/synths/WavetableSynth.h"
#include "pools/pools/PoolCollection.h"
#include "pools/pools/SharedPool.h"
#include "processors/chains/Chain.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/containers/VariantBuffer.h"
#include "runtime/updaters/UpdateDispatcher.h"
#include "scripting/api/engine/AudioRenderer.h"
#include "scripting/api/engine/ScriptingApiEnginePreview.h"
#include "scripting/api/midi/ScriptingMessageHolder.h"
#include "scripting/api/data/ScriptNeuralNetwork.h"
#include "scripting/api/content/ScriptUserInteraction.h"
#include "scripting/api/content/ScriptUserPresetHandler.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>

namespace vezu::ScriptingApi
{

// User presets -------------------------------------------------------------------------------------

juce::File Engine::resolvePresetFile (const juce::var& fileOrName) const
{
    auto* m = getMainController();

    if (m == nullptr)
        return {};

    // A File object gives its full path, so it is taken as it is.
    const auto text = ScriptingObjects::ScriptFile::getPathFromVar (fileOrName);

    if (text.isEmpty())
        return {};

    if (juce::File::isAbsolutePath (text))
        return juce::File (text);

    auto& handler = m->getUserPresetHandler();
    auto file = handler.getUserPresetFolder().getChildFile (text.replaceCharacter ('\\', '/'));

    // Appended, not swapped in: "Lead v1.2" names "Lead v1.2.preset", as a save writes it.
    if (!file.hasFileExtension (UserPresetHandler::fileExtension))
        file = file.getSiblingFile (file.getFileName() + UserPresetHandler::fileExtension);

    return file;
}

namespace
{
juce::String missingPresetText (const juce::File& f)
{
    return "User preset " + f.getFullPathName() + " doesn't exist";
}

/** A relative name that leads out of the preset folder names no preset. */
bool isOutsidePresetFolder (UserPresetHandler& handler, const juce::var& nameOrFile, const juce::File& f)
{
    return nameOrFile.isString() && !juce::File::isAbsolutePath (nameOrFile.toString()) &&
           !handler.isInsidePresetFolder (f);
}
} // namespace

juce::var EngineMethods::loadUserPreset (ApiClass* o, const juce::var& file)
{
    auto& e = self (o);
    auto* m = mc (o);

    if (m == nullptr)
        return juce::var::undefined();

    auto& handler = m->getUserPresetHandler();
    const auto f = e.resolvePresetFile (file);

    if (f == juce::File() || !f.existsAsFile() || isOutsidePresetFolder (handler, file, f))
    {
        e.reportScriptError (missingPresetText (f));
        return juce::var::undefined();
    }

    const auto state = m->getKillStateHandler().getState();

    if (state == KillStateTypes::Uninitialised || state == KillStateTypes::Suspended ||
        state == KillStateTypes::ShutdownComplete)
        e.reportScriptError ("Do not load user presets at startup.");

    // The handler reports its own failures.
    handler.loadUserPreset (f);
    return juce::var::undefined();
}

juce::var EngineMethods::saveUserPreset (ApiClass* o, const juce::var& nameOrFile)
{
    auto& e = self (o);
    auto* m = mc (o);

    if (m == nullptr)
        return juce::var::undefined();

    auto& handler = m->getUserPresetHandler();

    // A file object is written at once, wherever it points; the handler reports its own
    // failures, here and for a save by name.
    if (auto* file = dynamic_cast<ScriptingObjects::ScriptFile*> (nameOrFile.getObject()))
    {
        handler.saveUserPresetToFile (file->getFile(), true);
        return juce::var::undefined();
    }

    const auto name = nameOrFile.toString();

    // A name with "../" would write the preset wherever it leads.
    if (!handler.isInsidePresetFolder (
            handler.getUserPresetFolder().getChildFile (name + UserPresetHandler::fileExtension)))
    {
        e.reportFailure ("The user preset name \"" + name +
                         "\" leads outside the user preset folder: nothing was saved");
        return juce::var::undefined();
    }

    // The save runs 300 ms later and a later call replaces a pending one, so a name left to the
    // handler's own check could be refused with no report at all (two saves in one callback, or a
    // run that ends first). The handler still checks and reports on its save; a name it would
    // refuse is refused here too, where the report gives the line. An empty name saves the
    // current file again.
    if (juce::File target; name.isNotEmpty())
        if (const auto r = handler.getSaveTarget (name, target); r.failed())
        {
            e.reportFailure (r.getErrorMessage());
            return juce::var::undefined();
        }

    handler.savePresetLater (name);
    return juce::var::undefined();
}

juce::var EngineMethods::loadNextUserPreset (ApiClass* o, const juce::var& stayInDirectory)
{
    if (auto* m = mc (o))
        m->getUserPresetHandler().incPreset (true, (bool) stayInDirectory);

    return juce::var::undefined();
}

juce::var EngineMethods::loadPreviousUserPreset (ApiClass* o, const juce::var& stayInDirectory)
{
    if (auto* m = mc (o))
        m->getUserPresetHandler().incPreset (false, (bool) stayInDirectory);

    return juce::var::undefined();
}

juce::var EngineMethods::isUserPresetReadOnly (ApiClass*, const juce::var&)
{
    return false;
}

juce::var EngineMethods::setUserPresetTagList (ApiClass* o, const juce::var& list)
{
    if (auto* m = mc (o))
    {
        if (auto* a = list.getArray())
        {
            juce::StringArray tags;

            for (const auto& t : *a)
                tags.add (t.toString());

            m->getUserPresetHandler().setTagList (tags);
        }
    }

    return juce::var::undefined();
}

juce::var EngineMethods::getCurrentUserPresetName (ApiClass* o)
{
    if (auto* m = mc (o))
    {
        const auto f = m->getUserPresetHandler().getCurrentlyLoadedFile();

        if (f != juce::File())
            return Engine::getPresetNameFromPath (f.getFullPathName());
    }

    return juce::String();
}

juce::var EngineMethods::getUserPresetList (ApiClass* o)
{
    juce::Array<juce::var> names;

    if (auto* m = mc (o))
    {
        const auto folder = m->getUserPresetHandler().getUserPresetFolder();

        for (const auto& f : m->getUserPresetHandler().getPresetFiles())
        {
            const auto relative = f.getRelativePathFrom (folder);
            names.add (relative.upToFirstOccurrenceOf (UserPresetHandler::fileExtension, false, false)
                           .replaceCharacter ('\\', '/'));
        }
    }

    return names;
}

juce::var EngineMethods::addModuleStateToUserPreset (ApiClass* o, const juce::var& idOrJson)
{
    auto& e = self (o);
    auto* m = mc (o);

    if (m == nullptr)
        return juce::var::undefined();

    auto& states = m->getModuleStateManager();
    juce::String id;

    if (idOrJson.isString())
    {
        id = idOrJson.toString();

        if (id.isEmpty())
        {
            states.clearModules();
            return juce::var::undefined();
        }
    }
    else
    {
        id = idOrJson.getProperty ("ID", "").toString();

        if (id.isEmpty())
        {
            e.reportScriptError ("Invalid ID");
            return juce::var::undefined();
        }
    }

    auto* rootModule = m->getMainSynthChainModule();
    auto* root = rootModule != nullptr ? rootModule->getProcessor() : nullptr;
    auto* module = root != nullptr ? ProcessorHelpers::findProcessorById (root, id) : nullptr;

    if (module == nullptr)
    {
        e.reportScriptError ("Can't find processor ", id);
        return juce::var::undefined();
    }

    ProcessorIterator<Processor> it (module);

    while (auto* p = it.getNextProcessor())
    {
        if (p != module && dynamic_cast<Chain*> (p) != nullptr)
        {
            e.reportScriptError ("Can't store modules with child modules");
            return juce::var::undefined();
        }
    }

    states.removeModule (id);
    states.addModule (new ModuleStateManager::StoredModuleData (idOrJson, module));
    return juce::var::undefined();
}

// Pools, fonts and samples --------------------------------------------------------------------------

namespace
{
AudioSampleBufferPool* getAudioPool (MainController* m)
{
    auto* fh = m != nullptr ? m->getFrontendHandler() : nullptr;
    auto* pools = fh != nullptr ? fh->getPoolCollection() : nullptr;
    return pools != nullptr ? pools->getAudioSampleBufferPool() : nullptr;
}
} // namespace

juce::var EngineMethods::loadAudioFilesIntoPool (ApiClass* o)
{
    juce::Array<juce::var> references;

    if (auto* pool = getAudioPool (mc (o)))
        for (const auto& r : pool->getAllReferences())
            references.add (r.getReferenceString());

    return references;
}

juce::var EngineMethods::loadAudioFileIntoBufferArray (ApiClass* o, const juce::var& reference)
{
    const auto text = reference.toString();
    auto* pool = getAudioPool (mc (o));
    Expansion* expansion = nullptr;

    // A reference that names an expansion loads through that expansion's pool.
    if (auto* handler = mc (o) != nullptr ? mc (o)->getExpansionHandler() : nullptr)
        expansion = handler->getExpansionForWildcardReference (text);

    if (expansion != nullptr)
        pool = expansion->getPoolCollection() != nullptr ? expansion->getPoolCollection()->getAudioSampleBufferPool()
                                                         : nullptr;

    if (pool != nullptr && text.isNotEmpty())
    {
        // A full path or an expansion's reference is read from its file; other names from the
        // embedded pool.
        const auto ref = isAbsolutePathString (text) || expansion != nullptr
                             ? PoolEntryReference (mc (o)->getFrontendHandler()->getReferenceResolver(), text,
                                                   FileHandlerBase::AudioFiles)
                             : PoolEntryReference (pool, text, FileHandlerBase::AudioFiles);
        auto handle = pool->loadEntryFromReference (ref, PoolLoadMode::LoadStrong);

        if (auto* data = handle.getData(); data != nullptr && data->getNumChannels() > 0)
        {
            juce::Array<juce::var> channels;

            for (int c = 0; c < data->getNumChannels(); ++c)
                channels.add (new VariantBuffer (data->getWritePointer (c), data->getNumSamples()));

            return channels;
        }
    }

    self (o).reportScriptError ("Can't load audio file ", text);
    return juce::var();
}

juce::var EngineMethods::loadImageIntoPool (ApiClass*, const juce::var&)
{
    return juce::var::undefined();
}
juce::var EngineMethods::loadFont (ApiClass*, const juce::var&)
{
    return juce::var::undefined();
}
juce::var EngineMethods::loadFontAs (ApiClass*, const juce::var&, const juce::var&)
{
    return juce::var::undefined();
}
juce::var EngineMethods::clearMidiFilePool (ApiClass*)
{
    return juce::var::undefined();
}
juce::var EngineMethods::clearSampleMapPool (ApiClass*)
{
    return juce::var::undefined();
}
juce::var EngineMethods::rebuildCachedPools (ApiClass*)
{
    return juce::var::undefined();
}
juce::var EngineMethods::getSampleFilesFromDirectory (ApiClass*, const juce::var&, const juce::var&)
{
    return juce::var();
}

juce::var EngineMethods::setGlobalFont (ApiClass* o, const juce::var& fontName)
{
    if (auto* m = mc (o))
        m->changeGlobalFont (fontName.toString());

    return juce::var::undefined();
}

juce::var EngineMethods::getStringWidth (ApiClass* o, const juce::var& text, const juce::var& fontName,
                                         const juce::var& fontSize, const juce::var& fontSpacing)
{
    if (auto* m = mc (o))
        return (double) m->measureTextWidth (fontName.toString(), text.toString(), (float) (double) fontSize,
                                             (float) (double) fontSpacing);

    return 0.0;
}

juce::var EngineMethods::getWavetableList (ApiClass* o)
{
    auto* m = mc (o);
    ProcessorIterator<WavetableSynth> it (m != nullptr ? m->getMainSynthChain() : nullptr);

    if (auto* synth = it.getNextProcessor())
    {
        juce::Array<juce::var> names;

        for (const auto& name : synth->getWavetableList())
            names.add (name);

        return names;
    }

    self (o).reportScriptError ("You need at least one Wavetable synthesiser in your signal chain for this method");
    return juce::var();
}

juce::var EngineMethods::setAllowDuplicateSamples (ApiClass* o, const juce::var& shouldAllow)
{
    if (auto* m = mc (o))
        if (auto* pool = ModulatorSamplerSoundPool::of (m->getFrontendHandler()))
            pool->setAllowDuplicateSamples ((bool) shouldAllow);

    return juce::var::undefined();
}

juce::var EngineMethods::reloadAllSamples (ApiClass* o)
{
    auto* m = mc (o);

    if (m == nullptr)
        return juce::var::undefined();

    // The check runs in the call (its overlay message is posted); then one task with the voices
    // killed gives every sampler of the tree its map again.
    if (auto* fh = m->getFrontendHandler())
        fh->checkAllSamplesFound();

    m->killVoicesAndCall (
        m->getMainSynthChain(),
        [] (Processor* root)
        {
            ProcessorIterator<ModulatorSampler> it (root);

            while (auto* sampler = it.getNextProcessor())
                sampler->reloadSampleMap();

            return SafeFunctionCall::OK;
        },
        KillStateTypes::SampleLoadingThread);

    return juce::var::undefined();
}

juce::var EngineMethods::getPreloadProgress (ApiClass* o)
{
    return mc (o) != nullptr ? mc (o)->getSampleManager().getPreloadProgress() : 0.0;
}

juce::var EngineMethods::getPreloadMessage (ApiClass* o)
{
    return mc (o) != nullptr ? mc (o)->getSampleManager().getPreloadMessage() : juce::String();
}

juce::var EngineMethods::setPreloadMessage (ApiClass* o, const juce::var& message)
{
    if (auto* m = mc (o))
        m->getSampleManager().setPreloadMessage (message.toString());

    return juce::var::undefined();
}

juce::var EngineMethods::getMemoryUsage (ApiClass* o)
{
    auto* m = mc (o);

    if (m == nullptr)
        return 0.0;

    return (double) ModulatorSamplerSoundPool::getMemoryUsageOfAllPools (*hostOf (m)) / 1024.0 / 1024.0;
}

// Object factories ------------------------------------------------------------------------------------
// Each makes its object for the calling script processor; getLorisManager and createNKSManager
// give an empty value, as neither service is offered here.

juce::var EngineMethods::createThreadSafeStorage (ApiClass* o)
{
    return juce::var (new ScriptingObjects::ScriptThreadSafeStorage (self (o).getScriptProcessor()));
}
juce::var EngineMethods::createUserPresetHandler (ApiClass* o)
{
    auto* p = self (o).getScriptProcessor();

    if (p == nullptr || p->getScriptMainController() == nullptr)
        return {};

    return juce::var (new ScriptUserPresetHandler (p));
}
juce::var EngineMethods::createMidiAutomationHandler (ApiClass* o)
{
    return new ScriptingObjects::ScriptedMidiAutomationHandler (self (o).getScriptProcessor());
}
juce::var EngineMethods::createMacroHandler (ApiClass* o)
{
    return new ScriptingObjects::ScriptedMacroHandler (self (o).getScriptProcessor());
}
juce::var EngineMethods::createMidiList (ApiClass* o)
{
    return juce::var (new ScriptingObjects::MidiList (self (o).getScriptProcessor()));
}
juce::var EngineMethods::createUnorderedStack (ApiClass* o)
{
    return juce::var (new ScriptingObjects::ScriptUnorderedStack (self (o).getScriptProcessor()));
}
juce::var EngineMethods::createBackgroundTask (ApiClass* o, const juce::var& name)
{
    return juce::var (new ScriptingObjects::ScriptBackgroundTask (self (o).getScriptProcessor(), name.toString()));
}
juce::var EngineMethods::createFFT (ApiClass* o)
{
    return juce::var (new ScriptingObjects::ScriptFFT (self (o).getScriptProcessor()));
}
juce::var EngineMethods::createNeuralNetwork (ApiClass* o, const juce::var& id)
{
    return juce::var (new ScriptingObjects::ScriptNeuralNetwork (self (o).getScriptProcessor(), mc (o), id.toString()));
}
juce::var EngineMethods::createBroadcaster (ApiClass* o, const juce::var& defaultValues)
{
    return new ScriptingObjects::ScriptBroadcaster (self (o).getScriptProcessor(), defaultValues);
}
juce::var EngineMethods::getPlayHead (ApiClass* o)
{
    auto* m = mc (o);
    return m != nullptr ? juce::var (m->getHostInfoObject()) : juce::var();
}
juce::var EngineMethods::getFilterModeList (ApiClass* o)
{
    return juce::var (new ScriptingObjects::FilterModeObject (self (o).getScriptProcessor()));
}
juce::var EngineMethods::createGlobalScriptLookAndFeel (ApiClass* o)
{
    auto* c = mc (o);

    if (c == nullptr)
        return juce::var();

    if (auto* existing = dynamic_cast<ScriptingObjects::ScriptedLookAndFeel*> (c->getCurrentScriptLookAndFeel()))
    {
        // A recompiled script starts from what it registers now, not from its earlier run:
        // the shared object outlives the compilation, and a function the script no longer
        // registers would go on drawing with the earlier run's code and variables.
        if (auto* p = self (o).getScriptProcessor(); p != nullptr && existing->getScriptProcessor() == p)
            existing->beginCompilation (p->getNumCompilations());

        return juce::var (existing);
    }

    return juce::var (new ScriptingObjects::ScriptedLookAndFeel (self (o).getScriptProcessor(), true));
}
juce::var EngineMethods::createTimerObject (ApiClass* o)
{
    return new ScriptingObjects::TimerObject (self (o).getScriptProcessor());
}
juce::var EngineMethods::createMessageHolder (ApiClass* o)
{
    return new ScriptingObjects::ScriptingMessageHolder (self (o).getScriptProcessor());
}
// The script processor's own data objects: asking it for the index creates the object.
juce::var EngineMethods::createAndRegisterSliderPackData (ApiClass* o, const juce::var& index)
{
    return new ScriptingObjects::ScriptSliderPackData (self (o).getScriptProcessor(), (int) index);
}
juce::var EngineMethods::createAndRegisterTableData (ApiClass* o, const juce::var& index)
{
    return new ScriptingObjects::ScriptTableData (self (o).getScriptProcessor(), (int) index);
}
juce::var EngineMethods::createAndRegisterAudioFile (ApiClass* o, const juce::var& index)
{
    return new ScriptingObjects::ScriptAudioFile (self (o).getScriptProcessor(), (int) index);
}
juce::var EngineMethods::createAndRegisterRingBuffer (ApiClass* o, const juce::var& index)
{
    return new ScriptingObjects::ScriptRingBuffer (self (o).getScriptProcessor(), (int) index);
}
juce::var EngineMethods::getGlobalRoutingManager (ApiClass* o)
{
    return new ScriptingObjects::GlobalRoutingManagerReference (self (o).getScriptProcessor());
}
juce::var EngineMethods::getLorisManager (ApiClass*)
{
    return juce::var();
}
juce::var EngineMethods::createFixObjectFactory (ApiClass* o, const juce::var& prototype)
{
    return juce::var (new fixobj::Factory (self (o).getScriptProcessor(), prototype));
}
juce::var EngineMethods::createTransportHandler (ApiClass* o)
{
    return new ScriptingApi::TransportHandler (self (o).getScriptProcessor());
}
juce::var EngineMethods::createErrorHandler (ApiClass* o)
{
    return new ScriptingObjects::ScriptErrorHandler (self (o).getScriptProcessor());
}
juce::var EngineMethods::createExpansionHandler (ApiClass* o)
{
    return new ScriptExpansionHandler (self (o).getScriptProcessor());
}
juce::var EngineMethods::createModulationMatrix (ApiClass* o, const juce::var& containerId)
{
    return new ScriptingObjects::ScriptModulationMatrix (self (o).getScriptProcessor(), containerId);
}

juce::var EngineMethods::createNKSManager (ApiClass* o)
{
    self (o).reportScriptError ("NKS support is not enabled");
    return juce::var();
}

juce::var EngineMethods::createDspNetwork (ApiClass* o, const juce::var& id)
{
    if (auto* holder = dynamic_cast<radedodade::DspNetwork::Holder*> (self (o).getScriptProcessor()))
        if (auto* network = holder->getOrCreate (id.toString()))
            return juce::var (network);

    self (o).reportScriptError ("Not available on this script processor");
    return juce::var();
}

juce::var EngineMethods::setCurrentExpansion (ApiClass* o, const juce::var& name)
{
    if (auto* m = mc (o))
        if (auto* handler = m->getExpansionHandler())
            return handler->setCurrentExpansion (name.toString());

    return false;
}

// Dialogs, messages, website and clipboard -------------------------------------------------------------

juce::var EngineMethods::showYesNoWindow (ApiClass* o, const juce::var& title, const juce::var& message,
                                          const juce::var& callback)
{
    auto* processor = self (o).getScriptProcessor();

    if (processor == nullptr)
        return juce::var::undefined();

    juce::WeakReference<JavascriptProcessor> safeProcessor (processor);
    juce::WeakReference<VezuJavascriptEngine> safeEngine (processor->getScriptEngine());
    const auto titleText = title.toString();
    const auto messageText = message.toString();

    // The answer runs as a job of the scripting thread, and only in the engine that asked. It is
    // queued there itself: a callback holder's call runs at once on the message thread while no
    // audio runs, where the script's callbacks never run. Like a click, the answer is user input
    // and queued with the mouse callbacks, at high priority.
    auto answer = [safeProcessor, safeEngine, callback] (bool ok)
    {
        auto* p = safeProcessor.get();

        if (p == nullptr)
            return;

        auto job = [safeEngine, callback, ok] (JavascriptProcessor* jp)
        {
            auto* engine = jp->getScriptEngine();

            if (engine == nullptr || engine != safeEngine.get())
                return juce::Result::ok();

            juce::var args[1] = { ok };
            auto r = juce::Result::ok();
            engine->callExternalFunction (callback, juce::var::NativeFunctionArgs ({}, args, 1), &r);
            return r;
        };

        p->getScriptMainController()->getJavascriptThreadPool().enqueue (
            JavascriptThreadPool::Task (JavascriptThreadPool::Task::HighPriorityCallback, p, job));
    };

    ScriptUserInteraction::postToMessageThread (processor->getScriptMainController(),
                                                [titleText, messageText, answer] (ScriptUserInteraction::Desktop& d)
                                                { d.askOkCancel (titleText, messageText, answer); });
    return juce::var::undefined();
}

juce::var EngineMethods::showMessageBox (ApiClass* o, const juce::var& title, const juce::var& message,
                                         const juce::var& type)
{
    const auto titleText = title.toString();
    const auto messageText = message.toString();
    const auto iconType = (int) type;

    if (auto* m = mc (o))
        ScriptUserInteraction::postToMessageThread (m, [titleText, messageText, iconType] (auto& d)
                                                    { d.showMessageBox (titleText, messageText, iconType); });

    return juce::var::undefined();
}

juce::var EngineMethods::showMessage (ApiClass* o, const juce::var& message)
{
    if (auto* m = mc (o))
        m->postOverlayMessage (OverlayMessageBroadcaster::CustomInformation, message.toString());

    return juce::var::undefined();
}

juce::var EngineMethods::showErrorMessage (ApiClass* o, const juce::var& message, const juce::var& isCritical)
{
    if (auto* m = mc (o))
        m->postOverlayMessage ((bool) isCritical ? OverlayMessageBroadcaster::CriticalCustomErrorMessage
                                                 : OverlayMessageBroadcaster::CustomErrorMessage,
                               message.toString());

    return juce::var::undefined();
}

juce::var EngineMethods::openWebsite (ApiClass* o, const juce::var& url)
{
    if (!ScriptUserInteraction::openWebsiteLater (mc (o), url.toString()))
        self (o).reportScriptError ("not a valid URL");

    return juce::var::undefined();
}

juce::var EngineMethods::getClipboardContent (ApiClass*)
{
    return ScriptUserInteraction::getDesktop().getClipboardText();
}

juce::var EngineMethods::copyToClipboard (ApiClass*, const juce::var& text)
{
    ScriptUserInteraction::getDesktop().copyToClipboard (text.toString());
    return juce::var::undefined();
}

// Engine settings ----------------------------------------------------------------------------------------

namespace
{
// The zoom and disk mode live in Settings now; Engine's forms still work but say so.
void reportDeprecated (ApiClass* o, const char* method)
{
    EngineMethods::self (o).reportScriptError ("Engine.", method, "() is deprecated. Use Settings.", method,
                                               "() instead.");
}
} // namespace

juce::var EngineMethods::getZoomLevel (ApiClass* o)
{
    reportDeprecated (o, "getZoomLevel");

    if (auto* m = mc (o))
        if (auto* settings = m->getGlobalSettings())
            return Settings::roundZoomLevel (settings->getGlobalScaleFactor());

    return 1.0;
}

juce::var EngineMethods::setZoomLevel (ApiClass* o, const juce::var& level)
{
    reportDeprecated (o, "setZoomLevel");

    if (auto* m = mc (o))
        if (auto* settings = m->getGlobalSettings())
            settings->setGlobalScaleFactor (Settings::limitZoomLevel ((double) level), juce::sendNotificationAsync);

    return juce::var::undefined();
}

juce::var EngineMethods::setDiskMode (ApiClass* o, const juce::var& mode)
{
    reportDeprecated (o, "setDiskMode");

    // As Settings.setDiskMode: the setting is stored too, so it is read back and saved.
    if (auto* m = mc (o))
    {
        if (auto* settings = m->getGlobalSettings())
        {
            settings->setDiskMode ((int) mode);
            m->getSampleManager().setDiskMode (settings->getDiskMode());
        }
        else
        {
            m->getSampleManager().setDiskMode ((int) mode);
        }
    }

    return juce::var::undefined();
}

juce::var EngineMethods::setKeyColour (ApiClass* o, const juce::var& key, const juce::var& colour)
{
    if (auto* m = mc (o))
        m->getKeyboardState().setColourForSingleKey ((int) key, juce::Colour ((juce::uint32) (juce::int64) colour));

    return juce::var::undefined();
}

juce::var EngineMethods::setLowestKeyToDisplay (ApiClass* o, const juce::var& key)
{
    if (auto* m = mc (o))
        m->getKeyboardState().setLowestKey ((int) key);

    return juce::var::undefined();
}

juce::var EngineMethods::setLatencySamples (ApiClass* o, const juce::var& latency)
{
    if (auto* processor = dynamic_cast<juce::AudioProcessor*> (mc (o)))
        if (processor->getLatencySamples() != (int) latency)
            processor->setLatencySamples ((int) latency);

    return juce::var::undefined();
}

juce::var EngineMethods::getLatencySamples (ApiClass* o)
{
    if (auto* processor = dynamic_cast<juce::AudioProcessor*> (mc (o)))
        return processor->getLatencySamples();

    return 0;
}

juce::var EngineMethods::getSettingsWindowObject (ApiClass* o)
{
    self (o).reportScriptError ("Deprecated");
    return juce::var();
}

// Sorting ------------------------------------------------------------------------------------------------------

juce::var EngineMethods::sortWithFunction (ApiClass* o, const juce::var& array, const juce::var& function)
{
    auto* a = array.getArray();
    auto* p = self (o).getScriptProcessor();
    auto* engine = p != nullptr ? p->getScriptEngine() : nullptr;

    // Only a script function can compare: anything else leaves the array as it is.
    if (a == nullptr || engine == nullptr ||
        dynamic_cast<WeakCallbackHolder::CallableObject*> (function.getObject()) == nullptr)
        return false;

    auto ok = juce::Result::ok();
    std::vector<juce::var> elements (a->begin(), a->end());

    std::stable_sort (elements.begin(), elements.end(),
                      [&] (const juce::var& x, const juce::var& y)
                      {
                          if (ok.failed())
                              return false;

                          juce::var args[2] = { x, y };
                          return (int) engine->callExternalFunction (
                                     function, juce::var::NativeFunctionArgs ({}, args, 2), &ok) < 0;
                      });

    if (ok.failed())
    {
        self (o).reportScriptError (ok.getErrorMessage());
        return false;
    }

    for (int i = 0; i < (int) elements.size(); ++i)
        a->set (i, elements[(size_t) i]);

    return true;
}

juce::var EngineMethods::setFrontendMacros (ApiClass* o, const juce::var& nameList)
{
    auto* m = mc (o);
    auto* chain = m != nullptr ? m->getMainSynthChain() : nullptr;

    if (chain == nullptr)
        return {};

    if (auto* list = nameList.getArray())
    {
        chain->setUsingFrontendMacros (!list->isEmpty());

        for (int i = 0; i < MacroControlBroadcaster::numMacros; ++i)
            chain->getMacroControlData (i)->setMacroName (list->size() > i ? (*list)[i].toString() : juce::String());

        return {};
    }

    chain->setUsingFrontendMacros (false);
    self (o).reportScriptError ("Expected an Array of Strings");
    return {};
}

// DSP networks; buffer preview and offline rendering ------------------------------------------------------

juce::var EngineMethods::getDspNetworkReference (ApiClass* o, const juce::var& processorId, const juce::var& networkId)
{
    auto& e = self (o);
    auto* m = mc (o);
    auto* rootModule = m != nullptr ? m->getMainSynthChainModule() : nullptr;
    auto* root = rootModule != nullptr ? rootModule->getProcessor() : nullptr;

    if (root == nullptr)
        return juce::var();

    const auto wantedModule = processorId.toString();
    const auto wantedNetwork = networkId.toString();
    ProcessorIterator<Processor> it (root);

    while (auto* p = it.getNextProcessor())
    {
        auto* holder = dynamic_cast<radedodade::DspNetwork::Holder*> (p);

        if (holder == nullptr || p->getId() != wantedModule)
            continue;

        // Looked up, never made or selected: a reference must not change which network plays.
        for (int i = 0; i < holder->getNumNetworks(); ++i)
            if (auto* n = holder->getNetwork (i); n != nullptr && n->getId() == wantedNetwork)
                return juce::var (n);

        e.reportScriptError ("Can't find DSP network with given ID");
    }

    return juce::var();
}

juce::var EngineMethods::renderAudio (ApiClass* o, const juce::var& events, const juce::var& callback)
{
    auto& e = self (o);

    // The old render stops (and its queued reports are dropped) before the new one takes the
    // engine.
    e.activeRenderer.reset();
    e.activeRenderer = std::make_unique<AudioRenderer> (e.getScriptProcessor(), events, callback);
    return juce::var::undefined();
}

juce::var EngineMethods::playBuffer (ApiClass* o, const juce::var& buffers, const juce::var& callback,
                                     const juce::var& sampleRate)
{
    auto& e = self (o);

    if (e.getMainController() == nullptr)
        return juce::var::undefined();

    auto rate = (double) sampleRate;

    if (!(rate > 0.0))
        rate = e.getSampleRate();

    if (e.bufferPreviewer == nullptr)
        e.bufferPreviewer = std::make_unique<Engine::PreviewHandler> (e.getScriptProcessor());

    e.bufferPreviewer->playScriptBuffer (buffers, callback, rate);
    return juce::var::undefined();
}

} // namespace vezu::ScriptingApi
