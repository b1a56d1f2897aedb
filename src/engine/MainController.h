// The hub of one plug-in instance.
//
// The main controller owns the handlers that sit between the audio thread and everything else
// (kill-state handler, lock-free dispatcher, sample manager, console, scripting thread pool),
// hands out the five ordered locks and is what every ControlledObject points back to. It is
// never created alone: the frontend processor derives from it and supplies the module tree's
// root through getMainSynthChain().
#pragma once

#include "control/ControlledObject.h"
#include "control/Dispatchable.h"
#include "control/FontProvider.h"
#include "control/LockHelpers.h"
#include "control/ModuleHost.h"
#include "engine/MacroManager.h"
#include "engine/OverlayMessageBroadcaster.h"
#include "control/RuntimeTargets.h"
#include "engine/TempoListener.h"
#include "engine/fonts/CustomFontWidthTable.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "engine/processing/LockMissFader.h"
#include "neural/NeuralNetwork.h"
#include "pools/pools/SharedPool.h"

#include "runtime/clock/MasterClock.h"
#include "runtime/dispatch/RootObject.h"
#include "runtime/events/EventIdHandler.h"
#include "runtime/events/FixedEventStack.h"
#include "runtime/events/VezuEventList.h"
#include "runtime/realtime/LinearRamp.h"
#include "runtime/gui/ThreadWithQuasiModalProgressWindow.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/LambdaBroadcaster.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"
#include "runtime/updaters/UpdateDispatcher.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

namespace juce
{
class LookAndFeel;

namespace dsp
{
template <typename SampleType> class Oversampling;
}
} // namespace juce

namespace vezu
{

class MainControllerXYZHost;

class ModuleStateManager;
class CustomKeyboardState;

class AutoSaver;
class ONNXLoader;
class MarkdownDatabaseHolder;

class MainController : public GlobalScriptCompileBroadcaster,
                       public ModuleHost,
                       public FontProvider,
                       public OverlayMessageBroadcaster,
                       public ThreadWithQuasiModalProgressWindow::Holder,
                       private juce::Timer
{
public:
    // The handlers are classes of their own; these names keep the older spelling working.
    using KillStateHandler = vezu::KillStateHandler;
    using LockFreeDispatcher = vezu::LockFreeDispatcher;
    using SampleManager = vezu::SampleManager;
    using CodeHandler = vezu::CodeHandler;
    using PluginBypassHandler = vezu::PluginBypassHandler;
    using ProcessorChangeHandler = vezu::ProcessorChangeHandler;
    using MacroManager = vezu::MacroManager;

    /** Message thread (the thread that creates the plug-in instance). */
    MainController();
    ~MainController() override;

    // The root of the module tree comes from the frontend processor: getMainSynthChain() and
    // getMainSynthChainModule() of ModuleHost.

    OverlayMessageBroadcaster& getOverlayMessageBroadcaster() noexcept final { return *this; }
    GlobalScriptCompileBroadcaster& getScriptCompileBroadcaster() noexcept final { return *this; }
    const FontProvider& getFontProvider() const noexcept final { return *this; }

    /** The most recently constructed instance, or null once any instance was destroyed after
        it. Any thread; for code that has no other route to a main controller. */
    static MainController* getCurrentInstance();

    // Shutdown (the registration of ControlledObjects is ModuleHost's) ------------------------

    /** Set by the frontend processor's destructor before the module tree is torn down; while set,
        deferred module operations run at once. */
    void setIsBeingShutDown() noexcept { shuttingDown.store (true); }
    bool isBeingShutDown() const noexcept final { return shuttingDown.load(); }

    /** Message thread, first thing in an owner's destructor: shuts every dispatch source down,
        tells the registered objects, marks the shutdown and stops the worker threads before the
        module tree goes. beforeThreadsStop runs once the shutdown is marked, before the scripting
        pool and the sample-loading thread stop. */
    void stopForShutdown (const std::function<void()>& beforeThreadsStop = {});

    /** A module leaves the macros (the macro manager's removeMacroControlsFor). Any thread but
        the audio thread; never once the shutdown began. */
    void moduleDestroyed (Processor* p) override;

    // Locks -----------------------------------------------------------------------------------

    /** The critical section behind a lock kind, without checks. */
    juce::CriticalSection& getLockForKind (LockHelpers::Type t) final;

    /** Checks the lock order and thread rules, then returns the lock; throws
        LockHelpers::BadLockException. */
    juce::CriticalSection& getCheckedLock (LockHelpers::Type t) override;

    bool isLockHeldByCurrentThread (LockHelpers::Type t) const noexcept override;
    void setLockState (LockHelpers::Type t, bool isLocked) noexcept override;

    /** The audio lock, entered and left by the caller (re-entrant for the audio thread). While
        logging, a message-thread caller that finds it free leaves its stack trace in the debug
        log, which shows it when the audio thread later misses the lock. */
    juce::CriticalSection& getAudioLockWithTrace() override;

    /** Whether the calling thread may change the module tree now. Any thread. */
    bool mayChangeModules() const override;

    /** True once audio renders, while no host state restore runs and shutdown is not complete. */
    bool isEngineActive() const;

    // Thread predicates used by the lock guard and the dispatcher --------------------------------

    using ModuleHost::isMessageThread;
    bool isLockHeldByThisThread (LockHelpers::Type t) const final;

    // Handlers --------------------------------------------------------------------------------

    KillStateHandler& getKillStateHandler() noexcept final { return *killStateHandler; }
    const KillStateHandler& getKillStateHandler() const noexcept final { return *killStateHandler; }
    LockFreeDispatcher& getLockFreeDispatcher() noexcept final { return *lockFreeDispatcher; }
    SampleManager& getSampleManager() noexcept final { return *sampleManager; }
    const SampleManager& getSampleManager() const noexcept final { return *sampleManager; }
    CodeHandler& getConsoleHandler() noexcept final { return *codeHandler; }

    /** The ids of the notes scripts generate, and the note-ons stored under them. */
    EventIdHandler& getEventIdHandler() noexcept final { return eventIdHandler; }
    PluginBypassHandler& getPluginBypassHandler() noexcept final { return *bypassHandler; }
    ProcessorChangeHandler& getProcessorChangeHandler() noexcept final { return *processorChangeHandler; }
    ProcessorChangeNotifier& getProcessorChangeNotifier() noexcept final { return *processorChangeNotifier; }
    JavascriptThreadPool& getJavascriptThreadPool() noexcept final { return *javascriptThreadPool; }
    ModuleStateManager& getModuleStateManager() noexcept { return *moduleStateManager; }
    const JavascriptThreadPool& getJavascriptThreadPool() const noexcept final { return *javascriptThreadPool; }

    AutoSaver& getAutoSaver() noexcept { return *autoSaver; }
    DebugLogger& getDebugLogger() noexcept final { return *debugLogger; }
    AudioDebugLog* getAudioDebugLog() noexcept override;
    UserPresetHandler& getUserPresetHandler() noexcept final { return *userPresetHandler; }

    /** The macro chain and MIDI learn, for the instance's whole lifetime. */
    MacroManager& getMacroManager() noexcept { return *macroManager; }

    /** MIDI learn and the MPE settings (the macro manager's). */
    MidiControllerAutomationHandler* getMidiAutomationHandler() noexcept override;

    /** The engine-wide values that scripts set (pitch factor, keyboard, minimum sample rate). */
    ScriptedEngineSettings& getScriptedEngineSettings() noexcept final { return *scriptedEngineSettings; }

    // The script interface's summary calls the member controlUndoManager, as it stays; the data
    // slots' summary calls it controlChangeUndoManager. It records preset loads as well, which the
    // floating tiles' summary reaches as getPresetUndoManager: the controller keeps one for both.
    juce::UndoManager* getControlUndoManager() noexcept final { return &controlUndoManager; }

    /** Message thread: the undo manager of module connections (which module a panel shows),
        kept apart from the control edits that scripts undo; cleared with it on every full
        module-tree load. */
    juce::UndoManager* getModuleUndoManager() noexcept { return &moduleUndoManager; }
    void setAudioFileProvider (MultiChannelAudioBuffer& buffer) override;
    PoolCollection* getCurrentPoolCollection() override;

    /** The sample-map pool of the project's own pools, whichever expansion is current (null
        only while the main controller is being built or torn down). */
    SampleMapPool* getCurrentSampleMapPool() noexcept;
    const SampleMapPool* getCurrentSampleMapPool() const noexcept;

    /** The project's file handler with its pools, and the expansion handler (null only while
        the main controller is being built or torn down). */
    FrontendHandler* getFrontendHandler() noexcept final { return frontendHandler.get(); }
    const FrontendHandler* getFrontendHandler() const noexcept final { return frontendHandler.get(); }
    ExpansionHandler* getExpansionHandler() noexcept final { return expansionHandler.get(); }
    const ExpansionHandler* getExpansionHandler() const noexcept final { return expansionHandler.get(); }

    /** The instance's 30 ms UI update timer. */
    PooledUIUpdater* getGlobalUIUpdater() noexcept final { return pooledUiUpdater.get(); }

    /** Coalesced updates of the interface components (control callbacks, value displays). */
    UpdateDispatcher* getUpdateDispatcher() noexcept final { return updateDispatcher.get(); }

    /** The root of the dispatch library and its source manager "modules". */
    dispatch::RootObject& getRootDispatcher() noexcept final { return *rootDispatcher; }
    dispatch::library::ProcessorHandler& getProcessorHandler() noexcept final { return *processorHandler; }

    /** Any thread. Writes a console message through the code handler (never blocks). */
    void writeToConsole (const juce::String& message, int warningLevel = 0, EngineModule* source = nullptr) override;

    // Module operations (ModuleHost) -----------------------------------------------------------

    void deferModuleOperation (EngineModule* module, ModuleOperation op) override;
    bool killVoicesAndCall (EngineModule* module, const SafeFunctionCall::Function& f,
                            KillStateTypes::TargetThread target) override;
    bool dispatchJob (Dispatchable* d, const Dispatchable::Function& f) override;

    KillStateTypes::State getKillState() const noexcept override;
    KillStateTypes::TargetThread getCurrentThread() const noexcept override;
    bool isCurrentlyExporting() const noexcept override;
    bool isNonRealtime() const noexcept override;

    // Outgoing MIDI ------------------------------------------------------------------------------

    /** Any thread. Inserts the event in timestamp order into the buffer that the audio thread
        writes to the host; false when the buffer is full (the event is dropped). */
    bool addOutgoingMidiEvent (const VezuEvent& e) override;

    /** The audio thread reads the buffer under this lock's read side. */
    SimpleReadWriteLock& getOutgoingMidiLock() noexcept { return outgoingMidiLock; }
    VezuEventList& getOutgoingEventBuffer() noexcept { return *outgoingEventBuffer; }

    // State flags ------------------------------------------------------------------------------

    /** Set while a full module-tree load runs. */
    void setIsLoadingFullTree (bool b) noexcept { fullTreeLoad.store (b); }
    bool isLoadingFullTree() const noexcept final { return fullTreeLoad.load(); }

    /** Set while the main chain restores itself from a tree; module code defers work that needs
        the complete tree while it is set. */
    void setIsRestoringModules (bool b) noexcept { restoringModules.store (b); }
    bool isRestoringModules() const noexcept final { return restoringModules.load(); }

    void setChanged (bool b = true) noexcept { changed.store (b); }

    /** Sets the changed flag of the object's main controller; nothing for no object. */
    static void setChanged (ControlledObject* object) noexcept
    {
        if (auto* host = object != nullptr ? object->getModuleHost() : nullptr)
            host->markStateChanged();
    }

    bool hasChanged() const noexcept { return changed.load(); }
    void markStateChanged() noexcept override { setChanged(); }

    // Keyboard MIDI input ----------------------------------------------------------------------

    /** Adds the message to the keyboard's pending events, stamped with the system millisecond
        counter (the offset is not used); the next rendered block plays what is pending, at its
        start. */
    void addToKeyboardMidiInput (const juce::MidiMessage& m, int sampleOffset) override;

    /** As addToKeyboardMidiInput at that millisecond count: pending events stamped more than
        500 ms before it are dropped first, so notes queued while nothing renders do not play
        late. Not the audio thread. The floating tiles' summary reaches these pending events as
        the queue getKeyboardMidiQueue gives; no queue object stands between. */
    void addToKeyboardPendingEvents (const juce::MidiMessage& m, juce::uint32 millisecondCounter);

    /** Message thread (tests, editors): the queued messages, which stay queued. */
    juce::MidiBuffer getKeyboardMidiInput() const;

    /** The on-screen keyboards' state; its notes go into the keyboard MIDI input. */
    CustomKeyboardState& getKeyboardState() noexcept { return *keyboardState; }

    /** Any thread: whether MIDI input arrived since the last call, clearing the flag. The audio
        thread sets it when a block receives the keyboard's notes (never for host MIDI): the
        keyboard panel's description holds over the note that nothing sets it. */
    bool takeMidiInputFlag() noexcept { return midiInputFlag.exchange (false); }

    /** The pending keyboard events the buffer holds without growing. */
    static constexpr int numPreparedKeyboardEvents = 256;
    static constexpr juce::uint32 maxKeyboardEventAgeMs = 500;

    /** True makes a master effect's bypass change a smooth soft bypass. */
    bool shouldUseSoftBypassRamps() const noexcept final { return softBypassEnabled.load(); }

    /** The sample rate and block size that the host passed to its last prepare (0 before). */
    double getOriginalSamplerate() const noexcept { return hostSampleRate.load(); }
    int getOriginalBufferSize() const noexcept { return hostBlockSize.load(); }

    /** (processing sample rate, internal block size), sent on the preparing thread by every
        preparation; a new listener hears the last pair at once. */
    LambdaBroadcaster<double, int> processingSpecBroadcaster;

    /** The applied non-realtime state, sent on the thread that switches it. */
    LambdaBroadcaster<bool> nonRealtimeBroadcaster;

    /** The sample count of a rendered block whenever it differs from the block before, sent
        from the audio thread and delivered on the message thread. */
    LambdaBroadcaster<int> blockLengthBroadcaster;

    /** Uptime in seconds, tempo (BPM; 0 or less: unknown) and transport of the last block. */
    double getUptime() const noexcept final { return uptime.load(); }
    double getBpm() const noexcept final { return currentTempo.load(); }

    /** Multiplies the speed of every MIDI player; 1.0 until a script sets it. Any thread. */
    double getGlobalPlaybackRatio() const noexcept final { return globalPlaybackRatio.load(); }
    void setGlobalPlaybackRatio (double newRatio) noexcept override { globalPlaybackRatio.store (newRatio); }
    bool isHostPlaying() const noexcept final { return hostIsPlaying.load(); }
    double getPlayPositionInQuarters() const noexcept final { return ppqPosition.load(); }

    // Block processing (engine/processing) -----------------------------------------------------

    /** Host-side preparation; ignored unless both values are above 0. The host's prepare thread. */
    void prepareToPlay (double sampleRate, int samplesPerBlock);

    /** Audio thread (or the offline export thread): renders one block in place. The incoming MIDI
        is not read; the buffer receives the outgoing MIDI of the block. */
    void renderHostBlock (juce::AudioSampleBuffer& buffer, juce::MidiBuffer& midi);

    /** The host block's road into renderHostBlock: a block longer than the chunk length is cut
        into chunks, each rendered with the host MIDI of its samples, moved to its start. */
    class HostBlockSplitter
    {
    public:
        explicit HostBlockSplitter (MainController& owner) noexcept : mc (owner) {}

        /** Audio thread (or the offline export thread): renders one block in place, split into
            chunks when needed; the host MIDI of a split block is left as it came. */
        void processBlock (juce::AudioSampleBuffer& buffer, juce::MidiBuffer& midi);

        /** Makes room for the MIDI of one chunk, so that the audio thread never allocates. */
        void prepareMidiBuffer (size_t numBytes) { chunkMidi.ensureSize (numBytes); }

    private:
        MainController& mc;
        juce::MidiBuffer chunkMidi;
    };

    HostBlockSplitter& getHostBlockSplitter() noexcept { return hostBlockSplitter; }

    /** The peak of the last host block's output on channel 0 or 1 (0 for other channels).
        Any thread: written by the audio thread, read by the meters. */
    float getMainPeakLevel (int channel) const noexcept;

    /** Audio thread: moves the outgoing events due within the block into the host buffer. */
    void sendMidiOutput (juce::MidiBuffer& midi, int numSamples);

    /** The largest chunk the engine renders at the host rate, kept within 16..512. */
    void setMaximumBlockSize (int newBlockSize) noexcept;
    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

    /** The chunk length of the splitter: min(prepared host block size, maximum block size);
        0 before the first prepare. */
    int getChunkLength() const noexcept;

    /** Samples from the start of the host block to the chunk being rendered (0 outside a split). */
    int getChunkOffset() const noexcept { return chunkOffset; }

    int getInternalBlockSize() const noexcept final { return internalBlockSize.load(); }
    int getCurrentChunkLength() const noexcept final { return currentBlockLength.load (std::memory_order_relaxed); }
    double getProcessingSampleRate() const noexcept { return processingSampleRate; }
    float getCpuUsage() const noexcept { return cpuUsage.load(); }

    /** Blocks that found the audio lock held and played a fade instead of rendering. Any thread. */
    int getNumBlocksWithoutAudioLock() const noexcept { return lockMissFader.getNumMissedBlocks(); }

    /** Sizes the multichannel render buffer for the main chain's channel count; nothing before
        the first prepare. Message thread or the prepare thread, under the audio lock. */
    void resizeRenderBuffer (int numChannels) override;
    int getNumRenderBufferChannels() const noexcept { return renderBuffer.getNumChannels(); }

    /** Works out the oversampling factor from the scripts' minimum processing rate and the host
        rate; when it differs, or the oversampler's channels no longer match the render buffer,
        hands the change to the sample-loading thread with the voices killed. True when a change
        was started. Not under the audio lock: the change may run at once and prepares again. */
    bool updateOversamplingFactor();

    /** 1, 2, 4 or 8: the processing rate and the internal block size are the host's times this. */
    int getOversamplingFactor() const noexcept { return oversamplingFactor.load(); }
    int getNumOversamplerChannels() const noexcept { return oversamplerChannels.load(); }

    // Module-tree load and reset (engine/MainControllerModuleTree.cpp) --------------------------

    /** Any thread but the audio thread. A container ("extended_snippet", or a "Processor" tree of
        "Type" "SynthChain") goes in a copy to loadPresetInternal on the sample-loading thread,
        voices killed (at once while no audio runs); an invalid tree shows the "No valid
        container" message; any other tree is ignored. */
    void loadPresetFromValueTree (const juce::ValueTree& tree);

    /** True for a tree loadPresetFromValueTree loads. */
    static bool isContainerTree (const juce::ValueTree& tree);

    /** Sample-loading thread, voices killed: replaces the whole module tree with the "Processor"
        tree (the tree itself or its first such child), compiles the scripts, prepares again and
        applies MIDI learn and the macros. An error ends the load at its step, reported on the
        console; the preload state still ends. */
    void loadPresetInternal (const juce::ValueTree& tree);

    /** Any thread: takes every module out of the tree and resets the controller, voices killed
        (at once while shutting down). */
    void clearModuleTree();

    /** Back to an empty project: MPE data, undo histories, clock, root chain, "Globals", the
        pending object, the script look-and-feel and the external files; prepares again. Runs
        with the dispatch library suspended. Voices killed or shutting down. */
    void resetMainController (int mode = 0);

    /** True hands reapplyBypassStates to the sample-loading thread; false only marks a change. */
    void refreshSynthEffectChains (bool reapply);

    /** Sample-loading thread, voices killed: every sound generator's effect chain takes its
        modules' bypass states again. */
    void reapplyBypassStates();

    // Transport, tempo and preview listeners (engine/processing/Transport.cpp) ------------------

    /** The host's play head; none by default (the frontend processor gives the host's). Audio
        thread. */
    virtual juce::AudioPlayHead* getHostPlayHead() { return nullptr; }

    MasterClock& getMasterClock() noexcept final { return masterClock; }

    /** The transport position of the last block (audio thread; a copy elsewhere may tear). */
    const MasterClock::PositionInfo& getLastPosition() const noexcept { return lastPosition; }

    /** The one host-information object scripts get (Engine.getPlayHead): refreshed here from
        the last block's position, read under the audio lock, with the fields of the host's
        play-head record ("bpm", "ppqPosition", "isPlaying" ...). Any thread but the audio thread. */
    juce::DynamicObject* getHostInfoObject();

    /** Under the audio lock. Adding calls tempoChanged, signatureChanged and transportChanged on
        the listener at once, on the calling thread, outside the lock. */
    void addTempoListener (TempoListener* l) override;
    void removeTempoListener (TempoListener* l) override;
    void addPulseListener (TempoListener* l) override;
    void removePulseListener (TempoListener* l) override;

    /** Audio thread, once per block: tells the listeners what changed against the last block. */
    void sendTransportToListeners (const MasterClock::PositionInfo& info, const MasterClock::GridInfo& grid);

    /** Message thread. Adding tells the listener the current preview state at once. */
    void addBufferPreviewListener (BufferPreviewListener* l) override;
    void removeBufferPreviewListener (BufferPreviewListener* l) override;

    /** Installs a copy of the buffer as the preview (at once for up to 400000 samples or on the
        sample-loading thread, else as a job there with voices killed) and tells the preview
        listeners. The main controller's own description names it so, and the listeners' call
        previewStateChanged; the script namespaces' summary calls them startBufferPreview and
        onPreviewState, the sampler's summary playPreviewBuffer. */
    void setBufferToPreview (const juce::AudioSampleBuffer& buffer, double sampleRate,
                             std::function<void (int)> callback = {}) override;

    /** Starts the fade-out of a running preview; listeners hear of the stop when it ends. */
    void stopBufferPreview() override;

    /** The preview position in samples, -1 while none runs. */
    int getPreviewPosition() const noexcept override { return (int) previewPosition.load(); }
    bool isPreviewFading() const noexcept { return previewFading; }
    const juce::AudioSampleBuffer& getPreviewBuffer() const noexcept { return previewBuffer; }

    /** The global settings whose tempo override the block processing reads. */
    void setGlobalSettings (GlobalSettingManager* s) noexcept { globalSettings = s; }

    /** The global settings the instance was given; null when none were set. */
    GlobalSettingManager* getGlobalSettings() const noexcept final { return globalSettings; }

    // Settings and script services -------------------------------------------------------------

    /** A global setting: the settings data's value, or the built-in default while there is no
        settings data; "Yes" and "No" read as booleans. */
    juce::var getSettingValue (const juce::Identifier& id) const final;

    bool readCallstackSetting() const override;

    /** "CompileTimeout" in seconds, at least 2. */
    double readCompileTimeoutSetting() const override;

    /** The bytes and files an archive or an audio file may unpack to, from the settings
        "MaxUnpackedSize" (megabytes) and "MaxUnpackedFiles"; at least one of each. */
    juce::int64 readMaxUnpackedBytesSetting() const override;
    int readMaxUnpackedFilesSetting() const override;

    /** "CodeFontSize", at least 14. */
    float readCodeFontSizeSetting() const final;

    void setCodeFontSize (float newSize) final;
    float getCodeFontSize() const noexcept final { return codeFontSize.load(); }
    SafeChangeBroadcaster& getCodeFontSizeBroadcaster() noexcept final { return codeFontSizeBroadcaster; }

    /** The documentation tree embedded in the project; an invalid tree is not taken. */
    void setEmbeddedMarkdownDocs (const juce::ValueTree& tree)
    {
        if (tree.isValid())
            embeddedMarkdownDocs = tree;
    }
    const juce::ValueTree& getEmbeddedMarkdownDocs() const noexcept { return embeddedMarkdownDocs; }

    /** The interface layer installs how the project documentation's holder is made (and first
        built); the shared pointer carries its deleter, so this layer never sees the type. */
    using ProjectDocHolderFactory = std::function<std::shared_ptr<MarkdownDatabaseHolder> (MainController*)>;
    void setProjectDocHolderFactory (ProjectDocHolderFactory f) { projectDocHolderFactory = std::move (f); }

    /** Message thread. Made on the first call; null without a factory. */
    MarkdownDatabaseHolder* getProjectDocHolder();

    /** Message thread. The documentation browser shown last (held weakly): the markdown editor
        and the documentation links reach it here. */
    void setCurrentMarkdownPreview (juce::Component* preview) { currentMarkdownPreview = preview; }
    juce::Component* getCurrentMarkdownPreview() const { return currentMarkdownPreview.getComponent(); }

    /** Any thread. The interface layer installs how a message window opens (it may run later,
        on the message thread); without one the message goes to the console. */
    using MessageWindowFunction =
        std::function<void (const juce::String& title, const juce::String& message, int iconType)>;
    void setMessageWindowFunction (MessageWindowFunction f) { messageWindowFunction = std::move (f); }
    void showMessageWindow (const juce::String& title, const juce::String& message, int iconType) override;

    /** The interface layer installs how an OK/Cancel question is asked (message thread only). */
    using OkCancelFunction = std::function<bool (const juce::String& title, const juce::String& message, int iconType)>;
    void setOkCancelFunction (OkCancelFunction f) { okCancelFunction = std::move (f); }
    bool askOkCancel (const juce::String& title, const juce::String& message, int iconType) override
    {
        return okCancelFunction ? okCancelFunction (title, message, iconType) : true;
    }

    /** The embedded include scripts: "Script" children with "FileName" and "Content". */
    void setExternalScriptData (const juce::ValueTree& tree) { externalScriptData = tree; }
    const juce::ValueTree& getExternalScriptData() const noexcept { return externalScriptData; }

    /** The presets interface scripts restore by file name: children with "FileName", each holding
        one "Content" per script processor ("Processor"). Empty until the project sets it. */
    void setPresetCollection (const juce::ValueTree& tree) { presetCollection = tree; }
    const juce::ValueTree& getPresetCollection() const noexcept final { return presetCollection; }

    /** The content of the embedded include script of that name ("{DEVICE}" stands for
        "Desktop"; backslashes in stored names match forward slashes); empty when none. The main
        controller's own description names it so; the script processors' summary calls it
        ScriptFileHelpers::resolveDeviceWildcard. */
    juce::String getEmbeddedScriptContent (const juce::String& fileName) const override;

    /** Writes every file-based script record's document to its file; records whose file is gone
        are dropped. Message thread. */
    void saveExternalScriptFiles();

    /** Clears "Globals", saves the script files, then reloads (when kept in a file) and compiles
        every script module. Message thread. */
    void reloadAllScripts();

    /** Applies "EnableCallstack" to every script module. */
    void updateCallstackSetting();

    /** Modules of the tree that are script modules, depth first. */
    juce::Array<juce::WeakReference<Processor>> collectScriptModules() override;

    bool isCompileAllScriptsEnabled() const noexcept override
    {
        return GlobalScriptCompileBroadcaster::isCompileAllScriptsEnabled();
    }

    /** Tells every module that renders differently offline the new mode, under the audio lock.
        The thread that switches the mode (never the audio thread: the modules are collected). */
    void sendNonRealtimeState (bool isNonRealtime);

    /** 0.5, 0.25 or 0.125 for the voice amount multiplier setting 2, 4 or 8, else 1. The
        controller's own description names it and updateVoiceLimits so; the settings' summaries
        call them getVoiceAmountFactor and rebuildVoiceLimits. */
    float getVoiceAmountMultiplier() const noexcept;

    /** Re-applies every sound generator's voice limit with the current multiplier setting. */
    void updateVoiceLimits();

    // Look-and-feel ------------------------------------------------------------------------------

    /** Gives the main look-and-feel a new global font; the interface layer makes it with the
        look-and-feel, whose type the engine does not know. Message thread. */
    using GlobalFontReceiver = std::function<void (const juce::Font&)>;

    /** Message thread. The look-and-feel of the instance's widgets; the interface layer makes it
        (the engine knows only its base). Replacing it deletes the old one, which no component may
        still use. The receiver (may be empty) is told each later change of the global font. */
    void setMainLookAndFeel (std::unique_ptr<juce::LookAndFeel> laf, GlobalFontReceiver fontReceiver = {});
    juce::LookAndFeel* getGlobalLookAndFeel() const noexcept { return mainLookAndFeel.get(); }

    /** A main look-and-feel with its font receiver (may be empty). */
    struct MainLook
    {
        std::unique_ptr<juce::LookAndFeel> look;
        GlobalFontReceiver fontReceiver;
    };

    /** The interface layer's makers of the looks setCurrentScriptLookAndFeel installs. Without
        them (an engine on its own) the script object is only stored. */
    struct MainLookAndFeelFactory
    {
        std::function<MainLook (MainController&)> createScriptDriven; // draws through the script object
        std::function<MainLook (MainController&)> createDefault;
        std::function<bool (const juce::LookAndFeel&)> isDefault; // whether a look is of the default's kind
        std::function<juce::Component*()> getEditor;              // the open editor, which need not be on the desktop
    };

    void setMainLookAndFeelFactory (MainLookAndFeelFactory factory) { mainLookFactory = std::move (factory); }

    /** Any thread. Stores the object (or releases the stored one) and, on the message thread once
        dispatching is allowed, installs a new script-driven main look-and-feel for an object;
        for null a new default one, unless the main one is of the default's kind already. The
        previous look goes once every component that drew with it draws with the new one. */
    void setCurrentScriptLookAndFeel (juce::ReferenceCountedObject* laf) override;

    // Fonts (engine/MainControllerFonts.cpp) ---------------------------------------------------

    /** Takes the "CustomFonts" tree: each child with a "Data" block becomes a typeface with its
        "FontId" and its width table, in tree order; children without data are skipped. Message
        thread. */
    void loadCustomFonts (const juce::ValueTree& tree);
    const juce::ValueTree& getCustomFontData() const noexcept { return customFontData; }
    int getNumCustomFonts() const noexcept { return customFonts.size(); }

    /** "Default" gives the global font as it is; a custom font id gives that typeface; else the
        name without " Bold" and " Italic" names a custom font or a system font, made bold and
        italic as the description said. */
    juce::Font getFontFromString (const juce::String& description, float height) const override;

    /** A description gives the global font at height 14; an empty one the default typeface at 13.
        The main look-and-feel receives it: at once on the message thread, else through a
        message. The main controller's own description names it so; the look-and-feels' summary
        calls it setGlobalFontFromName. */
    void changeGlobalFont (const juce::String& description);
    juce::Font getGlobalFont() const
    {
        const juce::ScopedLock sl (fontReceiverLock);
        return globalFont;
    }

    /** The width of the text in the custom font of that name (or typeface name), else in the
        default font (the engine's Lato Regular). The main controller's own description names it
        so; the summaries call it getStringWidthInFont and getFontStringWidth. */
    float measureTextWidth (const juce::String& fontName, const juce::String& text, float height,
                            float kerning) const override;

    /** The one text-width function of the width tables (see CustomFontWidthTable). */
    static float getStringWidthFromWidthTable (const CustomFontWidthTable& table, const juce::String& text,
                                               float height, float kerning);

    juce::Typeface::Ptr findCustomTypeface (const juce::String& name) const override;

    /** Appends each custom font's name the list does not hold yet. The main controller's own
        description names it so; the summaries call it collectCustomFontNames and getCustomFontNames. */
    void fillCustomFontNames (juce::StringArray& names) const override;

    // Runtime targets ------------------------------------------------------------------------------

    /** Offers every registered source's targets to the callback; nothing while shutting down. */
    void connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect) override;
    void collectMatrixTargetIds (juce::StringArray& ids, MatrixTargets which) override;
    using ModuleHost::collectMatrixTargetIds;
    int getMatrixTargetIndex (const juce::String& targetId) override;
    void getGlobalModulatorIds (juce::StringArray& ids) override;

    void addRuntimeTargetSource (RuntimeTargetSource* s) override;
    void removeRuntimeTargetSource (RuntimeTargetSource* s);

    /** The neural networks of this instance by id; each is offered to runtime targets. Message
        or scripting thread. */
    NeuralNetwork::Holder& getNeuralNetworks() noexcept { return neuralNetworks; }

    /** A new ONNX model loader for the application-data folder (the runtime library lives
        there). Scripting thread. */
    juce::ReferenceCountedObjectPtr<ONNXLoader> makeOnnxModelLoader() const;

    /** The slot of the global routing manager: the routing layer owns the type and fills it on
        first use. Message or scripting thread. */
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> getGlobalRoutingObject() const override;
    void setGlobalRoutingObject (juce::ReferenceCountedObject* o) override;
    juce::CriticalSection& getGlobalRoutingLock() const noexcept final { return globalRoutingLock; }

    /** The scripts' shared preprocessor: made on the first call with what make gives, then the
        same object (the scripting layer owns the type and so passes its maker). Threads that
        compile scripts. */
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject>
    obtainScriptPreprocessor (const std::function<juce::ReferenceCountedObject*()>& make) override;

    /** Drops the web views' data, then restores one data object per child of a
        "WebViewResources" tree (its "ID"). The controller's own description names it
        loadWebViewResources; the web view's summary calls it restoreWebViewResources. */
    void loadWebViewResources (const juce::ValueTree& webViewResources);

    /** The Lottie manager of this instance, made and initialised on first request (an error it
        reports then is posted as an overlay message); it lives as long as the instance.
        Message or scripting thread. The main controller's own description names it so; the
        code editor's summary calls it getRLottieManager. */
    juce::WeakReference<RLottieManager> obtainLottieManager() override;

    // Host state -------------------------------------------------------------------------------

    /** The largest chunk read back; anything longer is refused before parsing. */
    static constexpr size_t maxStateChunkSize = 64u * 1024u * 1024u;

    /** The "ControlData" tree the host saves: expansion, module states, MIDI automation, the
        interface values (or the custom data model), channel filter, program, tempo override,
        the current user preset, the version, MPE data and the macros. */
    juce::ValueTree createStateChunk (int programNumber);

    /** Writes the chunk into the block, replacing its content. */
    void saveStateToStream (juce::MemoryBlock& destData, int programNumber);

    /** Reads a chunk and applies it. Bytes that are too long, hold no value tree or no
        "ControlData" tree change nothing and fail. */
    juce::Result restoreStateFromChunk (const void* data, size_t numBytes, int& programNumber);

    /** Applies a "ControlData" tree in the reader's order (the caller holds the state-load flag). */
    void restoreStateFromValueTree (const juce::ValueTree& state, int& programNumber);

    /** The current preset file as the chunk stores it: relative to the preset folder with "/",
        else the full path; empty when there is none. */
    juce::String getUserPresetStateText();

    /** The file a chunk's "UserPreset" names, or none when it resolves outside the preset
        folder (or the current expansion's). */
    juce::File resolveUserPresetStateText (const juce::String& text);

    /** The product version the chunk and presets carry (not read back). */
    juce::String getStateVersion() const override { return {}; }

protected:
    /** Stores what the host passed to its prepare call; the block processing calls it. */
    void setHostProcessingSpec (double sampleRate, int blockSize) noexcept;

private:
    friend class ScopedSoftBypassDisabler;

    /** Audio thread, under the audio lock: position, clock, listeners and tempo of one block. */
    void updateTransport (int numSamples);
    void initialiseDefaultFont();
    void installPreview (const juce::AudioSampleBuffer& buffer, double sampleRate, std::function<void (int)> callback);
    void sendPreviewState (bool isPlaying);

    /** Audio thread, under the audio lock: adds the running preview to the first two output
        channels, fades it out once stopped and hands its end to the message thread. */
    void renderPreview (juce::AudioSampleBuffer& buffer) noexcept;

    void timerCallback() override;

    /** Message thread: the install step of setCurrentScriptLookAndFeel. */
    void installMainLookAndFeel();

    void storeMainPeaks (const juce::AudioSampleBuffer& buffer) noexcept;

    std::atomic<bool> softBypassEnabled{ true };
    std::atomic<float> mainPeaks[2] = { 0.0f, 0.0f };
    juce::CriticalSection audioLock;
    juce::CriticalSection iteratorLock;
    juce::UndoManager controlUndoManager{ 30000, 30 };
    juce::UndoManager moduleUndoManager{ 30000, 30 };

    // Declared early so that it goes last: every other member may hold widgets drawn by it.
    std::unique_ptr<juce::LookAndFeel> mainLookAndFeel;
    // Guards the receiver and the global font: font changes come from any thread, a new look
    // takes the receiver on the message thread.
    mutable juce::CriticalSection fontReceiverLock;
    GlobalFontReceiver globalFontReceiver;
    MainLookAndFeelFactory mainLookFactory;
    // The target of the install jobs: a job queued for a controller that is gone does nothing.
    Dispatchable mainLookTarget;
    std::atomic<bool> globalFontChanged{ false };

    std::unique_ptr<PooledUIUpdater> pooledUiUpdater;
    std::unique_ptr<UpdateDispatcher> updateDispatcher;
    std::unique_ptr<dispatch::RootObject> rootDispatcher;
    std::unique_ptr<dispatch::library::ProcessorHandler> processorHandler;
    std::unique_ptr<JavascriptThreadPool> javascriptThreadPool;
    std::unique_ptr<CodeHandler> codeHandler;
    FixedEventStack eventStack; // cleared as it goes, before the code handler
    EventIdHandler eventIdHandler;
    std::unique_ptr<LockFreeDispatcher> lockFreeDispatcher;
    std::unique_ptr<ModuleStateManager> moduleStateManager;
    std::unique_ptr<ProcessorChangeHandler> processorChangeHandler;
    std::unique_ptr<ProcessorChangeNotifier> processorChangeNotifier;
    std::unique_ptr<SampleManager> sampleManager;
    std::unique_ptr<KillStateHandler> killStateHandler;
    std::unique_ptr<PluginBypassHandler> bypassHandler;
    std::unique_ptr<MainControllerXYZHost> xyzHost; // the audio-file buffers' XYZ providers are made for it
    std::unique_ptr<FrontendHandler> frontendHandler;
    std::unique_ptr<ExpansionHandler> expansionHandler;
    std::unique_ptr<AutoSaver> autoSaver;
    std::unique_ptr<DebugLogger> debugLogger;
    std::unique_ptr<UserPresetHandler> userPresetHandler;
    std::unique_ptr<MacroManager> macroManager;
    std::unique_ptr<ScriptedEngineSettings> scriptedEngineSettings;

    juce::SpinLock keyboardMidiLock;
    // Stamped in milliseconds since keyboardEpoch (the counter when the buffer was last empty),
    // which keeps the stamps small and in order across a wrap of the counter.
    juce::MidiBuffer keyboardMidiInput;
    juce::uint32 keyboardEpoch = 0;
    std::unique_ptr<CustomKeyboardState> keyboardState; // after the input its notes go to
    std::atomic<bool> midiInputFlag{ false };

    SimpleReadWriteLock outgoingMidiLock;
    std::unique_ptr<VezuEventList> outgoingEventBuffer{ std::make_unique<VezuEventList>() };

    std::atomic<bool> shuttingDown{ false };
    std::atomic<bool> fullTreeLoad{ false };
    std::atomic<bool> restoringModules{ false };
    std::atomic<bool> changed{ false };
    std::atomic<double> hostSampleRate{ 0.0 };
    std::atomic<int> hostBlockSize{ 0 };
    std::atomic<double> uptime{ 0.0 };
    std::atomic<double> currentTempo{ 120.0 };
    std::atomic<double> globalPlaybackRatio{ 1.0 };
    std::atomic<bool> hostIsPlaying{ false };
    std::atomic<double> ppqPosition{ 0.0 };

    /** The sample-loading thread, voices killed: builds the oversampler for the factor, swaps it
        in under the audio lock and prepares again. */
    void applyOversamplingFactor (int factor);
    void renderChunk (juce::AudioSampleBuffer& buffer);

    // Block processing state (engine/processing).
    int maximumBlockSize = 512;
    std::atomic<int> internalBlockSize{ -1 };
    double processingSampleRate = -1.0;
    int lastBlockSize = 0;
    int chunkOffset = 0;
    // Written by the rendering thread; read by the chains it renders (relaxed: no other thread needs it).
    std::atomic<int> currentBlockLength{ 0 };
    std::atomic<float> cpuUsage{ 0.0f };
    VezuEventList eventBuffer;
    HostBlockSplitter hostBlockSplitter{ *this };
    juce::AudioSampleBuffer renderBuffer;
    std::atomic<int> oversamplingFactor{ 1 };
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler; // null at factor 1
    std::atomic<int> oversamplerChannels{ 0 };
    int oversamplerBlockSize = 0;
    LockMissFader lockMissFader;
    LinearRamp<float> freshStartFade; // 0 to 1 after a preset load started the effects afresh
    GlobalSettingManager* globalSettings = nullptr;

    MasterClock masterClock;
    MasterClock::PositionInfo lastPosition;
    std::atomic<float> codeFontSize{ 17.0f };
    SafeChangeBroadcaster codeFontSizeBroadcaster;
    juce::DynamicObject::Ptr hostInfo{ new juce::DynamicObject() };
    juce::Array<juce::WeakReference<TempoListener>> tempoListeners, pulseListeners;
    juce::Array<juce::WeakReference<BufferPreviewListener>> previewListeners;
    juce::AudioSampleBuffer previewBuffer;
    std::atomic<double> previewPosition{ -1.0 };
    double previewRateRatio = 1.0;
    float previewGain = 1.0f;
    bool previewFading = false;
    std::function<void (int)> previewCallback;

    /** Tells the preview's end (reached or faded out) to its callback and listeners. */
    struct PreviewEndNotifier final : LockfreeAsyncUpdater
    {
        explicit PreviewEndNotifier (MainController& m) : mc (m) {}
        void handleAsyncUpdate() override;
        MainController& mc;
    } previewEndNotifier{ *this };

    juce::ValueTree externalScriptData;
    juce::ValueTree presetCollection;
    juce::ValueTree embeddedMarkdownDocs;
    ProjectDocHolderFactory projectDocHolderFactory;
    std::shared_ptr<MarkdownDatabaseHolder> projectDocHolder;
    juce::Component::SafePointer<juce::Component> currentMarkdownPreview;
    MessageWindowFunction messageWindowFunction;
    OkCancelFunction okCancelFunction;
    juce::ValueTree customFontData;
    juce::OwnedArray<CustomFontWidthTable> customFonts;
    std::unique_ptr<CustomFontWidthTable> defaultFontTable;
    juce::Font globalFont{ 13.0f };
    juce::Array<juce::WeakReference<RuntimeTargetSource>> runtimeTargetSources;
    NeuralNetwork::Holder neuralNetworks;
    mutable juce::CriticalSection globalRoutingLock;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> globalRoutingObject;
    // The node property registry, shared by every instance, lives at least as long as this one.
    SharedNodePropertyRegistry::Ptr nodePropertyRegistry;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> scriptPreprocessorSlot;
    juce::CriticalSection rlottieManagerLock;
    std::unique_ptr<RLottieManager> rlottieManager;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainController)
    JUCE_DECLARE_NON_COPYABLE (MainController)
};

/** Clears the soft-bypass flag for its lifetime and restores the value it found. */
class ScopedSoftBypassDisabler : public ControlledObject
{
public:
    explicit ScopedSoftBypassDisabler (MainController* mc);
    ~ScopedSoftBypassDisabler() override;

private:
    const bool previousState;
};

} // namespace vezu
