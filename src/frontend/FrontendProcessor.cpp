#include "frontend/FrontendProcessor.h"

#include "engine/automation/VezuPluginParameterBase.h"

#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "engine/SampleManager.h"
#include "engine/expansions/ExpansionHandler.h"
#include "streaming/archive/ExpansionArchiveExtraction.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "engine/scripting/GlobalServer.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "frontend/FrontendHostFactory.h"
#include "frontend/FrontendProcessorEditor.h"
#include "runtime/ProjectInfo.h"
#include "runtime/realtime/BlockSplitter.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/modal/AlertHelpers.h"
#include "tools/docs/DocUpdater.h"
#include "ui/markdown/ProjectDocDatabaseHolder.h"
#include "dialogs/multipage/ScriptDialogSupport.h"
#include "ui/markdown/ScriptedMarkdownAction.h"
#include "ui/debug/BroadcasterComponentMapItems.h"
#include "ui/debug/BroadcasterDisplay.h"
#include "ui/debug/ScriptBackgroundTaskViewer.h"
#include "ui/complexdata/ComplexDataEditors.h"
#include "ui/debug/BroadcasterMapItems.h"
#include "ui/debug/ScriptComponentMapItems.h"
#include "ui/modal/AlertWindowDesktop.h"
#include "ui/modal/MessageWithIcon.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/DynamicCableEditor.h"
#include "ui/radedodade/LocalCableEditor.h"
#include "ui/radedodade/NeuralDisplay.h"
#include "ui/radedodade/VoiceManagerEditor.h"
#include "ui/radedodade/displays/CombinedParameterEditors.h"
#include "ui/radedodade/displays/ControlNodeEditors.h"
#include "ui/radedodade/displays/ControlValueEditors.h"
#include "ui/radedodade/displays/GlobalRoutingEditors.h"
#include "ui/radedodade/displays/DataSlotEditor.h"
#include "ui/radedodade/displays/EnvelopeDisplays.h"
#include "ui/radedodade/displays/SimpleVisualisers.h"
#include "engine/files/FrontendHandler.h"
#include "modules/effects/ConvolutionEffect.h"
#include "modules/effects/CurveEq.h"
#include "modules/effects/EffectModuleTypes.h"
#include "modules/midi/MidiModules.h"
#include "modules/modulators/ModulatorModuleTypes.h"
#include "radedodade/routing/GlobalRoutingManager.h"
#include "modules/synths/AudioLooper.h"
#include "modules/synths/SynthModuleTypes.h"
#include "modules/hardcoded/HardcodedEffects.h"
#include "modules/modulators/NetworkModulatorTypes.h"
#include "radedodade/nodes/analyse/AnalyserHelpers.h"
#include "ui/complexdata/ModPlotter.h"
#include "scripting/processor/ScriptModuleTypes.h"
#include "pools/pools/PoolCollection.h"
#include "pools/pools/PoolDataProvider.h"
#include "pools/pools/AudioFormatRegistry.h"
#include "pools/pools/SharedPool.h"
#include "streaming/codec/VezuLosslessAudioFormat.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/effects/EffectProcessor.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "pools/compression/ZCompressor.h"
#include "modules/sampler/ModulatorSampler.h"
#include "processors/state/ModuleStateTree.h"

namespace vezu
{

namespace
{

// Before any pool exists: every audio-file pool reads the lossless sample format.
const bool losslessFormatRegistered = []
{
    AudioFormatRegistry::add ("ZEVU", [] { return std::make_unique<zevu::VezuLosslessAudioFormat>(); });
    // The sampler's sound pool takes the samples slot of every pool collection built afterwards.
    ModulatorSamplerSoundPool::install();
    return true;
}();

/** The one place where each area registers its module types; the root chain is the first
    module built, so it builds through here. */
std::unique_ptr<ModulatorSynthChain> createRootChain (MainController* mc)
{
    registerAudioRoadModuleTypes();
    registerEffectModuleTypes();
    registerSynthModuleTypes();
    ModulatorSampler::registerModuleType();
    registerMidiModuleTypes();
    registerModulatorModuleTypes();
    registerScriptModuleTypes();
    registerNetworkModulatorTypes();
    registerHardcodedModuleTypes();
    radedodade::dll::setProjectLibraryCreator ([] { return std::make_unique<::project::Factory>(); });
    radedodade::routing::GlobalRoutingManager::registerEventDataStorage();
    radedodade::analyse::Helpers::registerPropertyObjectTypes();
    ModPlotter::registerPropertyObjectType();
    FrontendHostFactory::registerFamily();
    return std::make_unique<ModulatorSynthChain> (mc, "Master Chain", 256);
}

// Draws through the global script look-and-feel, and by default while there is none.
MainController::MainLook createScriptDrivenLook (MainController& mc)
{
    auto look = std::make_unique<ScriptingObjects::ScriptedLookAndFeel::Laf> (&mc);
    auto receiver = look->createGlobalFontReceiver();
    return { std::move (look), std::move (receiver) };
}

} // namespace

FrontendProcessor::FrontendProcessor (const juce::ValueTree& moduleTree, std::unique_ptr<juce::InputStream> imageData,
                                      std::unique_ptr<juce::InputStream> audioFileData,
                                      std::unique_ptr<juce::InputStream> sampleMapData,
                                      std::unique_ptr<juce::InputStream> midiFileData,
                                      const juce::ValueTree* externalFiles)
    : PluginParameterAudioProcessor (project::productName), rootChain (createRootChain (this))
{
    setOwnerController (this);
    setGlobalSettings (this);
    // Before any host parameter exists: the message thread reads this list whenever a
    // parameter tells the host, and this may be the host's thread.
    addListener (&getUserPresetHandler());
    getFrontendHandler()->setSampleReferenceChecker (
        [this] (const juce::ValueTree& map, const juce::File& folder, const juce::Array<juce::File>& files)
        { return ModulatorSampler::checkSampleMapFiles (map, folder, files, this); });
    // Draws by default until the interface script makes a global script look-and-feel.
    auto mainLook = createScriptDrivenLook (*this);
    setMainLookAndFeel (std::move (mainLook.look), std::move (mainLook.fontReceiver));
    setMainLookAndFeelFactory ({ &createScriptDrivenLook,
                                 [] (MainController&)
                                 {
                                     auto look = std::make_unique<GlobalVezuLookAndFeel>();
                                     auto receiver = look->createGlobalFontReceiver();
                                     return MainLook{ std::move (look), std::move (receiver) };
                                 },
                                 [] (const juce::LookAndFeel& l)
                                 { return dynamic_cast<const GlobalVezuLookAndFeel*> (&l) != nullptr; },
                                 [this]() -> juce::Component* { return getActiveEditor(); } });
    AlertHelpers::setMainController (this);
    // No modal loop inside the host: the caller goes on and the window opens on the message thread.
    setMessageWindowFunction (
        [] (const juce::String& title, const juce::String& message, int iconType)
        {
            juce::MessageManager::callAsync ([title, message, iconType]
                                             { AlertHelpers::showMessageWindowAsync (title, message, iconType); });
        });
    setOkCancelFunction (&AlertHelpers::showOkCancelWindow);
    setProjectDocHolderFactory (&ProjectDocDatabaseHolder::create);
    ProjectDocDatabaseHolder::setUpdaterFactory (&DocUpdater::startInBackground);
    ProjectDocDatabaseHolder::setUpdateDialogFactory (
        [] (MarkdownDatabaseHolder& holder, bool editingShown) -> std::unique_ptr<juce::Component>
        { return std::make_unique<DocUpdater> (holder, false, editingShown); });
    ScriptUserInteraction::setDefaultDesktopFactory (&AlertWindowDesktop::create);
    ScriptedMarkdownAction::registerFactory();
    multipage::installScriptDialogSupport();
    radedodade::envelope::voice_manager_base::editor::registerFactory();
    radedodade::math::neural_base::display::registerFactory();
    radedodade::routing::local_cable_base::editor::registerFactory();
    radedodade::cable::dynamic::editor::registerFactory();
    radedodade::DspNetworkGraph::registerFactories();
    radedodade::registerSimpleVisualisers();
    radedodade::data::ui::pimpl::registerDataSlotEditors();
    radedodade::envelope::dynamic::registerEnvelopeDisplays();
    radedodade::control::registerCombinedParameterEditors();
    radedodade::control::registerControlNodeEditors();
    radedodade::control::registerControlValueEditors();
    radedodade::routing::GlobalRoutingManager::DebugComponent::registerFactory();
    ScriptingObjects::ScriptBroadcaster::Display::registerFactory();
    ScriptingObjects::ScriptBackgroundTask::TaskViewer::registerFactory();
    ScriptingObjects::installScriptComponentMapItems();
    ScriptingObjects::installBroadcasterMapItems();
    ScriptingObjects::installBroadcasterComponentMapItems();
    ComplexDataEditors::install();

    // Only a save on the message thread asks; one from a script or worker thread overwrites.
    getUserPresetHandler().setOverwriteCheck (
        [] (const juce::File&)
        {
            if (!isMessageThread())
                return true;

            return AlertHelpers::showOkCancelWindow (
                "Confirm overwrite", "Do you want to overwrite the preset (Press cancel to create a new user preset?",
                MessageWithIcon::Question);
        });

    initialiseSettingsData (this);
    readGlobalSettingsFile (false);

    poolStreams[0] = std::move (imageData);
    poolStreams[1] = std::move (audioFileData);
    poolStreams[2] = std::move (sampleMapData);
    poolStreams[3] = std::move (midiFileData);

    static const char* poolFileNames[] = { "ImageResources.dat", "AudioResources.dat", "SampleMapResources.dat",
                                           "MidiFilesResources.dat" };

    for (int i = 0; i < 4; ++i)
    {
        if (poolStreams[i] != nullptr)
            continue;

        const auto file = getSettingsDirectory().getChildFile (poolFileNames[i]);

        if (file.existsAsFile())
            poolStreams[i] = std::make_unique<juce::FileInputStream> (file);
        else
            postOverlayMessage (CriticalCustomErrorMessage, "The file " + file.getFullPathName() + " can't be found.");
    }

    // Each pool's data provider takes its stream over and serves the entries from it.
    if (auto* handler = getFrontendHandler())
    {
        auto* pools = handler->getPoolCollection();
        PoolBase* targets[4] = { pools->getImagePool(), pools->getAudioSampleBufferPool(), pools->getSampleMapPool(),
                                 pools->getMidiFilePool() };

        for (int i = 0; i < 4; ++i)
            if (targets[i] != nullptr && poolStreams[i] != nullptr)
                targets[i]->getDataProvider()->restorePool (std::move (poolStreams[i]));
    }

    // The project's expansion type decides whether packs exist at all; the scan then runs with it.
    getExpansionHandler()->setExpansionType (project::expansionType);
    getExpansionHandler()->setArchiveExtractor (zevu::extractExpansionArchive);
    getExpansionHandler()->createAvailableExpansions();

    if (externalFiles != nullptr)
    {
        networks = externalFiles->getChildWithName ("Networks");
        externalScripts = externalFiles->getChildWithName ("ExternalScripts");
        setExternalScriptData (externalScripts);
        customFonts = externalFiles->getChildWithName ("CustomFonts");
        loadCustomFonts (customFonts);

        if (auto docs = externalFiles->getChildWithName ("MarkdownDocs"); docs.isValid())
        {
            markdownDocs = docs;
            setEmbeddedMarkdownDocs (docs);
        }

        webViewResources = externalFiles->getChildWithName ("WebViewResources");
        loadWebViewResources (webViewResources);
        defaultPreset = externalFiles->getChildWithName ("DefaultPreset").getChild (0);
        getUserPresetHandler().initDefaultPresetManager (defaultPreset);

        if (auto* handler = getFrontendHandler())
        {
            handler->setNetworkData (networks);
            handler->setCompiledNetworkIds ({ "script_fx1" });
        }
    }

    getMacroManager().setMacroChain (rootChain.get());
    rootChain->setId (moduleTree.isValid() ? moduleTree[ModuleStateTree::Ids::ID].toString() : juce::String());
    restoreModuleTree (moduleTree);
    updateVoiceLimits();

    // The scripts' HTTP calls wait until the project stands.
    getJavascriptThreadPool().getGlobalServer().setInitialised();

    // The default preset's values are the start state the host reads, not edits: telling the
    // host of them would also call it from the engine's message thread while it sets us up.
    for (auto* parameter : getParameters())
        if (auto* p = dynamic_cast<VezuPluginParameterBase*> (parameter))
            p->takeCurrentValueSilently();

    hostJumps.takeCurrentValues();
    addListener (&hostJumps);

    // A duck ends once the host values it waits for went to the interface script.
    getKillStateHandler().setDuckSettledCheck (
        [this]
        {
            for (auto* parameter : getParameters())
                if (auto* p = dynamic_cast<VezuPluginParameterBase*> (parameter);
                    p != nullptr && p->isHostValueWaiting())
                    return false;

            return true;
        });

    stereoWorkBuffer.setSize (2, 0);

    // Built off the message thread, the interface ticks were still until now (the main
    // controller stopped them); the suspender's first call comes after this.
    if (!isMessageThread())
        getGlobalUIUpdater()->suspendTimer (false);

    // The interface timers of an instance whose editor never opens pause shortly after it starts.
    suspender.suspended = true;
    suspender.startTimer (500);

    updateHostReports();
    hostReporter.startTimer (reportIntervalMs);
}

FrontendProcessor::~FrontendProcessor()
{
    AlertHelpers::clearMainController (this);
    removeListener (&getUserPresetHandler());
    removeListener (&hostJumps);
    getKillStateHandler().setDuckSettledCheck ({});
    suspender.stopTimer();
    hostReporter.stopTimer();
    disconnectHostParameters();
    stopForShutdown ([this] { takeSamplesFoundState(); });
    takeChannelMaskState();

    // Runtime targets and cables are let go while every module still exists, and the reset runs
    // at once: the threads are stopped.
    clearModuleTree();
    getMacroManager().setMacroChain (nullptr);
    rootChain = nullptr;

    // Deferred deletions of the torn-down tree run while the dispatcher still exists. A host that
    // destroys the instance on its own thread gets no last console lines: the handler belongs to
    // the message thread.
    if (isMessageThread())
        getConsoleHandler().drainMessages();
    else
        getConsoleHandler().discardMessages();
}

EngineModule* FrontendProcessor::getMainSynthChainModule()
{
    return rootChain.get();
}

int FrontendProcessor::getNumPoolStreams() const noexcept
{
    int n = 0;

    for (const auto& s : poolStreams)
        n += s != nullptr ? 1 : 0;

    return n;
}

void FrontendProcessor::restoreModuleTree (const juce::ValueTree& moduleTree)
{
    getSampleManager().setDeferPreloadRefresh (true);
    ScopedSoftBypassDisabler sbd (this);

    if (moduleTree.isValid())
    {
        // The restore writes every entry it could not build to the console itself.
        setIsRestoringModules (true);
        const auto result = ModuleStateTree::restore (*rootChain, moduleTree);
        setIsRestoringModules (false);

        if (result.failed())
            unbuiltModules = juce::StringArray::fromLines (result.getErrorMessage());

        unbuiltModules.removeEmptyStrings();

        // Shown, not only logged: the instance would otherwise play without those modules as if
        // it were whole.
        if (!unbuiltModules.isEmpty())
            postOverlayMessage (CustomErrorMessage, juce::String (unbuiltModules.size()) +
                                                        " modules of the project could not be built: " +
                                                        unbuiltModules.joinIntoString (", "));

        // Before the first audio block the compilations run at once on this thread.
        {
            LockHelper scriptLock (this, LockHelpers::Type::ScriptLock);
            rootChain->compileAllScripts();
        }

        // Assignments name the interface's controls, which exist once its script ran.
        if (const auto automation = moduleTree.getChildWithName (MidiControllerAutomationHandler::typeId);
            automation.isValid())
            getMidiAutomationHandler()->restoreFromValueTree (automation);

        // The connections find their modules by id; true applies the stored values as well.
        rootChain->loadMacrosFromValueTree (moduleTree, true);
    }

    // The interface starts from the default preset stored above, now that its script exists;
    // the current file stays empty.
    getUserPresetHandler().initDefaultPresetManager ({});

    setupParameters();

    // At the engine's rate and block size: both grow with its oversampling factor.
    if (getSampleRate() > 0.0 && getProcessingSampleRate() > 0.0)
        rootChain->prepareToPlay (getProcessingSampleRate(), getInternalBlockSize());
}

void FrontendProcessor::updateHostReports()
{
    auto isActive = [] (const Processor* p)
    {
        for (; p != nullptr; p = p->getParentProcessor())
            if (p->isBypassed())
                return false;

        return true;
    };

    // The host hears of the effects' tails: reported as 0, it would cut a reverb or delay off at
    // the end of a bounce or when it stops calling the plug-in.
    int latency = 0;
    double tail = 0.0;

    {
        ProcessorIterator<EffectProcessor> it (rootChain.get());

        while (auto* fx = it.getNextProcessor())
        {
            if (isActive (fx))
            {
                latency += fx->getLatencySamples();
                tail += fx->getTailLengthSeconds();
            }
        }
    }

    tailSeconds.store (tail);

    if (latency != lastChainLatency)
    {
        lastChainLatency = latency;
        setLatencySamples (latency);
    }

    // The audio thread only raises the flag: the report is written here.
    if (rootChain != nullptr && rootChain->takeNonFiniteOutputReport())
        writeToConsole ("The output held samples that were not finite numbers (NaN or infinity): they were "
                        "replaced by silence",
                        1);
}

juce::AudioProcessorEditor* FrontendProcessor::createEditor()
{
    return new FrontendProcessorEditor (*this);
}

void FrontendProcessor::editorOpened()
{
    if (openEditorCount <= 0)
    {
        suspender.suspended = false;
        updateSuspendState();
    }

    ++openEditorCount;
}

void FrontendProcessor::editorClosed()
{
    openEditorCount = juce::jmax (openEditorCount - 1, 0);

    if (openEditorCount == 0)
    {
        suspender.suspended = true;
        suspender.startTimer (500);
    }
}

void FrontendProcessor::updateSuspendState()
{
    auto* updater = getGlobalUIUpdater();

    if (updater == nullptr || suspender.suspended == updater->isSuspended())
        return;

    juce::Array<juce::WeakReference<Processor>> managers;

    {
        ProcessorIterator<Processor> it (rootChain.get());

        while (auto* p = it.getNextProcessor())
            if (dynamic_cast<SuspendableTimer::Manager*> (p) != nullptr)
                managers.add (p);
    }

    for (auto& m : managers)
        if (auto* p = m.get())
            if (auto* manager = dynamic_cast<SuspendableTimer::Manager*> (p))
                manager->suspendStateChanged (suspender.suspended);

    updater->suspendTimer (suspender.suspended);
}

void FrontendProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    MainController::prepareToPlay (sampleRate, juce::jmin (samplesPerBlock, getMaximumBlockSize()));
    updateBypassDelays (sampleRate);

    if (samplesPerBlock > 0 && samplesPerBlock > stereoWorkBuffer.getNumSamples())
    {
        stereoWorkBuffer.setSize (2, samplesPerBlock, true, false, false);
        stereoWorkBuffer.clear();
    }

    const auto channels = juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels());

    if (samplesPerBlock > 0 && (samplesPerBlock > dryBuffer.getNumSamples() || channels > dryBuffer.getNumChannels()))
        dryBuffer.setSize (channels, juce::jmax (samplesPerBlock, dryBuffer.getNumSamples()), false, true, false);

    // The first block after a prepare takes its state as it comes: there was no sound to fade from.
    hostBypassKnown = false;
    hostBypassMix.setRampLength ((int) (sampleRate * hostBypassFadeSeconds));

    pieceMidi.ensureSize (4096);
}

void FrontendProcessor::reset()
{
    if (rootChain == nullptr)
        return;

    LockHelper audioLock (this, LockHelpers::Type::AudioLock);
    rootChain->resetAllVoices();
    MasterEffectProcessor::clearAudioStateBelow (*rootChain);
}

void FrontendProcessor::HostJumpWatcher::takeCurrentValues()
{
    const auto& parameters = owner.getParameters();
    numWatched = juce::jmin (maxWatched, parameters.size());

    for (int i = 0; i < numWatched; ++i)
        lastValues[i].store (parameters[i]->getValue(), std::memory_order_relaxed);
}

bool FrontendProcessor::HostJumpWatcher::takeSnapshotAt (int index, juce::uint32 now) noexcept
{
    // 0 stands for "never": a counter that reads 0 counts as 1 ms later.
    now = juce::jmax ((juce::uint32) 1, now);
    lastJumpMs[index].store (now, std::memory_order_relaxed);

    int together = 0;

    for (int i = 0; i < numWatched; ++i)
        if (const auto then = lastJumpMs[i].load (std::memory_order_relaxed); then != 0 && now - then <= togetherMs)
            ++together;

    if (together < juce::jmin (snapshotJumps, juce::jmax (2, numWatched)))
        return false;

    auto lastDuck = lastDuckMs.load (std::memory_order_relaxed);

    if (lastDuck != 0 && now - lastDuck < holdOffMs)
        return false;

    // Several threads may tell the same snapshot at once: one of them ducks.
    return lastDuckMs.compare_exchange_strong (lastDuck, now, std::memory_order_relaxed);
}

void FrontendProcessor::HostJumpWatcher::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    if (!juce::isPositiveAndBelow (index, numWatched))
        return;

    // Every change moves the reference, those the interface tells the host of too; only the
    // host's own count.
    const auto previous = lastValues[index].exchange (value, std::memory_order_relaxed);

    if (std::abs (value - previous) <= jumpSize || VezuPluginParameterBase::isTellingHostOnThisThread())
        return;

    if (!takeSnapshotAt (index, (juce::uint32) juce::Time::getMillisecondCounterHiRes()))
        return;

    // On the message thread the interface takes a host value at once while no audio plays: it
    // may be in place before the next block, which then must not play it. Elsewhere, and while
    // the audio plays, the values wait for the interface script, which the duck waits for.
    auto& ksh = owner.getKillStateHandler();

    if (ksh.getCurrentThread() == KillStateTypes::MessageThread)
        ksh.requestDuckAfterChange();
    else
        ksh.requestDuck();
}

void FrontendProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processHostBlock (buffer, midi, false);
}

void FrontendProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processHostBlock (buffer, midi, true);
}

void FrontendProcessor::processHostBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    const KillStateHandler::ScopedAudioBlock audioThread (getKillStateHandler());
    const auto n = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    // A block longer than prepared has no room for the dry path: it switches at once, as before.
    if (n > dryBuffer.getNumSamples() || numChannels > dryBuffer.getNumChannels())
    {
        hostBypassed = bypassed;
        hostBypassMix.setValueWithoutRamp (bypassed ? 1.0f : 0.0f);

        if (bypassed)
            processBypassDelays (buffer);
        else
        {
            processChain (buffer, midi);
        }

        return;
    }

    if (!hostBypassKnown)
    {
        hostBypassKnown = true;
        hostBypassed = bypassed;
        hostBypassMix.setValueWithoutRamp (bypassed ? 1.0f : 0.0f);
    }
    else if (bypassed != hostBypassed)
    {
        // A chain that stood still while bypassed comes back from rest, not from the audio it
        // heard before.
        if (!bypassed && !hostBypassMix.isRamping())
            getKillStateHandler().requestFreshStart();

        hostBypassed = bypassed;
        hostBypassMix.setTarget (bypassed ? 1.0f : 0.0f);
    }

    // Without a fade or a bypass the dry path is only kept when it is late: the delay lines hear
    // the input all the time, so that a bypass starts with what they hold.
    if (!bypassed && !hostBypassMix.isRamping() && getLastLatency() == 0)
    {
        processChain (buffer, midi);
        return;
    }

    for (int c = 0; c < numChannels; ++c)
        dryBuffer.copyFrom (c, 0, buffer, c, 0, n);

    juce::AudioBuffer<float> dry (dryBuffer.getArrayOfWritePointers(), numChannels, n);
    processBypassDelays (dry);

    if (!hostBypassMix.isRamping() && bypassed)
    {
        for (int c = 0; c < numChannels; ++c)
            buffer.copyFrom (c, 0, dry, c, 0, n);

        return;
    }

    processChain (buffer, midi);

    if (!hostBypassMix.isRamping())
        return;

    auto* const* out = buffer.getArrayOfWritePointers();
    const auto* const* in = dry.getArrayOfReadPointers();

    for (int i = 0; i < n; ++i)
    {
        const auto g = hostBypassMix.advance();

        for (int c = 0; c < numChannels; ++c)
            out[c][i] += g * (in[c][i] - out[c][i]);
    }
}

void FrontendProcessor::processChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (buffer.getNumChannels() != 1)
    {
        getHostBlockSplitter().processBlock (buffer, midi);
        return;
    }

    // Mono hosts: the engine renders two identical channels; the left one goes back. A block
    // longer than the prepared work buffer goes through in pieces of the buffer's size.
    const auto capacity = stereoWorkBuffer.getNumSamples();
    const auto total = buffer.getNumSamples();

    if (capacity == 0)
    {
        buffer.clear();
        midi.clear();
        return;
    }

    if (total == 0)
        return;

    auto* host = buffer.getWritePointer (0);
    const bool needsPieces = total > capacity;

    BlockSplitter::forEachMidiPiece (
        midi, pieceMidi, total, capacity,
        [&] (int offset, int n, juce::MidiBuffer& midiOfPiece)
        {
            stereoWorkBuffer.copyFrom (0, 0, host + offset, n);
            stereoWorkBuffer.copyFrom (1, 0, host + offset, n);

            float* channels[2] = { stereoWorkBuffer.getWritePointer (0), stereoWorkBuffer.getWritePointer (1) };
            juce::AudioBuffer<float> view (channels, 2, n);
            getHostBlockSplitter().processBlock (view, midiOfPiece);

            juce::FloatVectorOperations::copy (host + offset, stereoWorkBuffer.getReadPointer (0), n);
        });

    if (needsPieces)
        midi.clear();
}

void FrontendProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    saveStateToStream (destData, programNumber);
}

void FrontendProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The interface timers run while the restore applies its values (a closed editor has them
    // suspended), and are suspended again a while after it. The switch belongs to the message
    // thread: a host that restores on another thread gets the restore without it.
    const auto liftedSuspension = suspender.suspended && juce::MessageManager::existsAndIsCurrentThread();

    if (liftedSuspension)
    {
        suspender.suspended = false;
        updateSuspendState();
    }

    // Bytes that are not a state of ours change nothing; the host is not told, so say it here.
    lastStateRestore = restoreStateFromChunk (data, sizeInBytes > 0 ? (size_t) sizeInBytes : 0u, programNumber);

    if (lastStateRestore.failed())
        writeToConsole (lastStateRestore.getErrorMessage(), 1);

    if (liftedSuspension)
    {
        suspender.suspended = true;
        suspender.startTimer (500);
    }
}

juce::String FrontendProcessor::getStateVersion() const
{
    return project::productVersion;
}

} // namespace vezu
