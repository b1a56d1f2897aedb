// What the module tree sees of its main controller.
//
// The module tree sits below the engine and never includes it. Every service a module needs of
// the instance it belongs to (locks, deferred calls, the console, transport, the kill-state
// gate) goes through this interface, which the main controller implements. Objects above the
// module tree still reach the full main controller through ControlledObject::getMainController().
#pragma once

#include "control/Dispatchable.h"
#include "control/LockHelpers.h"
#include "control/ModuleHostOf.h"
#include "control/RuntimeTargets.h"
#include "control/SafeFunctionCall.h"

#include <atomic>
#include <memory>

namespace juce
{
class UndoManager;
class MidiMessage;
class ValueTree;
template <typename Type> class AudioBuffer;
} // namespace juce

namespace vezu
{

class MainController;
class ControlledObject;
class MidiControllerAutomationHandler;
class EngineModule;
class Processor;
class ModulatorSynthChain;
class MultiChannelAudioBuffer;
class PoolCollection;
class PooledUIUpdater;
class SafeChangeBroadcaster;
class AudioDebugLog;

// The main controller's services, which the areas above the module tree use through their own
// headers.
class KillStateHandler;
class LockFreeDispatcher;
class SampleManager;
class CodeHandler;
class PluginBypassHandler;
class ProcessorChangeHandler;
class ProcessorChangeNotifier;
class JavascriptThreadPool;
class FrontendHandler;
class ExpansionHandler;
class UserPresetHandler;
class DebugLogger;
class ScriptedEngineSettings;
class GlobalSettingManager;
class EventIdHandler;
class UpdateDispatcher;
class MasterClock;
class TempoListener;
class BufferPreviewListener;
class OverlayMessageBroadcaster;
class GlobalScriptCompileBroadcaster;
class FontProvider;
class VezuEvent;
class RLottieManager;

namespace dispatch
{
class RootObject;

namespace library
{
class ProcessorHandler;
}
} // namespace dispatch

/** The thread kinds and states of the kill-state gate (see KillStateHandler). */
struct KillStateTypes
{
    enum TargetThread
    {
        MessageThread = 0,
        SampleLoadingThread = 1,
        AudioThread = 2,
        ScriptingThread = 4,
        UnknownThread = 6,
        Free = 7
    };

    enum State
    {
        Uninitialised = 0,
        Running = 2,
        FadingOut = 3,
        FadingIn = 4,
        Suspended = 5,
        ShutdownRequested = 7,
        ShutdownComplete = 8
    };
};

class ModuleHost
{
public:
    /** The main controller that implements this interface (passed in by its constructor). */
    explicit ModuleHost (MainController* owner) : owner (owner) {}
    virtual ~ModuleHost();

    MainController* asMainController() noexcept { return owner; }
    const MainController* asMainController() const noexcept { return owner; }

    // Shutdown registration ------------------------------------------------------------------

    /** Calls the shutdown hook of every registered object that is still alive, then forgets them. */
    void notifyShutdown();

    void registerControlledObject (ControlledObject* o);
    void unregisterControlledObject (ControlledObject* o);

    // Module destruction ------------------------------------------------------------------------

    /** What a module's destructor reaches: this host while it takes such calls, null from the
        start of its teardown. Modules hold a share, so one that outlives the host finds null. */
    using DestructionHook = std::shared_ptr<std::atomic<ModuleHost*>>;
    const DestructionHook& getModuleDestructionHook() const noexcept { return destructionHook; }

    /** Called from a module's destructor (its own parts are gone, its identity is not) while
        the hook is open. */
    virtual void moduleDestroyed (Processor*) {}

    /** From here on module destructors call nobody. */
    void closeModuleDestructionHook() noexcept { destructionHook->store (nullptr); }

    // The module tree ------------------------------------------------------------------------

    /** The root of the module tree, "Master Chain"; null while none exists. */
    virtual ModulatorSynthChain* getMainSynthChain() = 0;
    virtual const ModulatorSynthChain* getMainSynthChain() const = 0;

    /** The same root seen by the engine (voice state, live flag); null while none exists. */
    virtual EngineModule* getMainSynthChainModule() { return nullptr; }

    enum ModuleOperation
    {
        DeleteModule = 0,
        ModuleAdded = 1
    };

    /** Finishes the removal or insertion of a module (see ProcessorChangeNotifier). Any thread.
        The main controller's own description does this in ProcessorChangeNotifier::sendChange;
        the effect modules' summary calls the deletion deleteModuleLater. */
    virtual void deferModuleOperation (EngineModule* module, ModuleOperation op) = 0;

    /** Any thread. Runs f for the module at once when it can, else queues it for the target
        thread once the audio is suspended; true when f ran on the calling thread. */
    virtual bool killVoicesAndCall (EngineModule* module, const SafeFunctionCall::Function& f,
                                    KillStateTypes::TargetThread target) = 0;

    /** Any thread. Runs the job on the message thread (at once when it can); true when it ran. */
    virtual bool dispatchJob (Dispatchable* d, const Dispatchable::Function& f) = 0;

    /** Any thread. Writes a console message (never blocks). */
    virtual void writeToConsole (const juce::String& message, int warningLevel = 0, EngineModule* source = nullptr) = 0;

    /** Any thread. Shows a message window (it may open later, on the message thread); without
        an interface the message goes to the console. */
    virtual void showMessageWindow (const juce::String& title, const juce::String& message, int iconType)
    {
        writeToConsole (title + ": " + message, iconType);
    }

    /** Message thread only (it may run a modal loop): true for OK. Without an interface there
        is nobody to ask, and the answer is OK. */
    virtual bool askOkCancel (const juce::String& /*title*/, const juce::String& /*message*/, int /*iconType*/)
    {
        return true;
    }

    // Locks -------------------------------------------------------------------------------------

    /** The critical section behind a lock kind, without checks. */
    virtual juce::CriticalSection& getLockForKind (LockHelpers::Type t) = 0;

    /** Checks the lock order and thread rules, then returns the lock; throws
        LockHelpers::BadLockException. */
    virtual juce::CriticalSection& getCheckedLock (LockHelpers::Type t) = 0;

    /** Whether the calling thread itself holds the lock kind. Any thread (audio-safe). */
    virtual bool isLockHeldByCurrentThread (LockHelpers::Type t) const noexcept = 0;

    /** The same, except that the message lock counts as held on the message thread and under
        the message manager's lock. */
    virtual bool isLockHeldByThisThread (LockHelpers::Type t) const = 0;

    /** The audio lock, entered and left by the caller (re-entrant for the audio thread). */
    virtual juce::CriticalSection& getAudioLockWithTrace() = 0;

    /** Records the calling thread kind as the holder of the lock kind (or frees it). */
    virtual void setLockState (LockHelpers::Type t, bool isLocked) noexcept = 0;

    // State (any thread, audio-safe) ------------------------------------------------------------

    /** Whether the calling thread is the message thread (false while there is no message
        manager). */
    static bool isMessageThread();

    virtual KillStateTypes::State getKillState() const noexcept = 0;
    virtual KillStateTypes::TargetThread getCurrentThread() const noexcept = 0;
    virtual bool isBeingShutDown() const noexcept = 0;

    /** Whether module structures may change without the audio lock now (shutting down, loading,
        audio not running or held). */
    virtual bool mayChangeModules() const = 0;
    virtual bool isCurrentlyExporting() const noexcept = 0;
    virtual bool isNonRealtime() const noexcept = 0;
    virtual bool isLoadingFullTree() const noexcept = 0;

    /** Set while the main chain restores itself from a tree: the restore compiles every script
        once at its end. */
    virtual bool isRestoringModules() const noexcept = 0;

    /** True makes a master effect's bypass change a smooth soft bypass. */
    virtual bool shouldUseSoftBypassRamps() const noexcept = 0;

    /** Uptime in seconds, tempo (BPM; 0 or less: unknown) and transport of the last block. */
    virtual double getUptime() const noexcept = 0;
    virtual double getBpm() const noexcept = 0;
    virtual bool isHostPlaying() const noexcept = 0;
    virtual double getPlayPositionInQuarters() const noexcept = 0;

    // Shared services --------------------------------------------------------------------------

    /** The instance's 30 ms UI update timer. */
    virtual PooledUIUpdater* getGlobalUIUpdater() noexcept = 0;

    /** The instance's MIDI learn and MPE state; null while none exists. */
    virtual MidiControllerAutomationHandler* getMidiAutomationHandler() noexcept { return nullptr; }

    /** Any thread but the audio thread. Queues a message for the engine's keyboard MIDI input
        (a bounded queue: messages beyond its size are dropped). */
    virtual void addToKeyboardMidiInput (const juce::MidiMessage&, int /*sampleOffset*/) {}

    /** The instance's debug logger as the module tree records into it; null while none exists. */
    virtual AudioDebugLog* getAudioDebugLog() noexcept { return nullptr; }

    /** Marks the instance's state as changed since the last save. */
    virtual void markStateChanged() noexcept {}

    /** The dispatch library's source manager "modules". */
    virtual dispatch::library::ProcessorHandler& getProcessorHandler() noexcept = 0;

    /** The undo manager of control changes (complex data edits among them). */
    virtual juce::UndoManager* getControlUndoManager() noexcept = 0;

    /** The macro that the next edit of a module-bound widget connects its attribute to; -1 when
        no macro learns. Message thread. */
    void setMacroLearnMode (int macroIndex) noexcept { macroLearnIndex = macroIndex; }
    int getMacroLearnIndex() const noexcept { return macroLearnIndex; }

    /** Set while a script component's changed() runs its control callback: a host parameter
        the callback moves tells the host afterwards, from the message loop. Any thread. */
    void setChangedCallbackRunning (bool isInside) noexcept { changedCallbackRunning.store (isInside); }
    bool isChangedCallbackRunning() const noexcept { return changedCallbackRunning.load(); }

    /** True except while host-parameter changes, MIDI-controller automation or the macro
        modulation source apply their values. Any thread (audio-safe). */
    bool isHostParameterFeedbackEnabled() const noexcept { return hostParameterFeedback.load(); }

    /** Sets the flag and returns the value it had. */
    bool setHostParameterFeedback (bool enabled) noexcept { return hostParameterFeedback.exchange (enabled); }

    /** Clears the flag for its lifetime, then puts back the value it found. */
    class ScopedHostParameterFeedbackOff
    {
    public:
        explicit ScopedHostParameterFeedbackOff (ModuleHost* h) noexcept
            : host (h), previous (h != nullptr && h->setHostParameterFeedback (false))
        {
        }

        ~ScopedHostParameterFeedbackOff()
        {
            if (host != nullptr)
                host->setHostParameterFeedback (previous);
        }

        ScopedHostParameterFeedbackOff (const ScopedHostParameterFeedbackOff&) = delete;
        ScopedHostParameterFeedbackOff& operator= (const ScopedHostParameterFeedbackOff&) = delete;

    private:
        ModuleHost* host;
        bool previous;
    };

    /** Gives an audio-file buffer of a module's complex data the instance's pooled file source. */
    virtual void setAudioFileProvider (MultiChannelAudioBuffer& buffer) = 0;

    /** Sizes the multichannel render buffer for the main chain's channel count. */
    virtual void resizeRenderBuffer (int numChannels) = 0;

    /** The pools of the current expansion, else of the project; null while there are none. */
    virtual PoolCollection* getCurrentPoolCollection() = 0;

    // Scripts and runtime targets ------------------------------------------------------------------

    /** Off: compiling every script of a restored tree does nothing. */
    virtual bool isCompileAllScriptsEnabled() const noexcept = 0;

    /** The front-interface script module of an instance without a module tree (a script run
        on its own); null where the tree holds it. Message thread. */
    virtual Processor* getFrontInterfaceOutsideTree() { return nullptr; }

    /** Modules of the tree that are script modules, depth first. */
    virtual juce::Array<juce::WeakReference<Processor>> collectScriptModules() = 0;

    /** Offers every registered source's targets to the callback; nothing while shutting down. */
    virtual void connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect) = 0;

    /** Which targets collectMatrixTargetIds lists. */
    enum class MatrixTargets
    {
        All,
        Modulators,
        Sliders
    };

    /** Appends the target ids of the modulation matrix not yet listed: every matrix modulator's
        (its custom id, else its module id) and every "matrixTargetId" of the interface script's
        components, or only one of the two; then sorts the list, "No connection" first when it
        is there. */
    virtual void collectMatrixTargetIds (juce::StringArray& ids, MatrixTargets which) = 0;
    void collectMatrixTargetIds (juce::StringArray& ids) { collectMatrixTargetIds (ids, MatrixTargets::All); }

    /** 0 for an empty id, 1 when a matrix modulator of the tree answers to it (its custom id,
        else its module id), 2 for any other id. The controller's own description names it so;
        the matrix's and the script objects' summaries call it getMatrixTargetKind. */
    virtual int getMatrixTargetIndex (const juce::String& targetId) = 0;

    /** Appends the ids of the modulators of the first global modulator container's modulator
        chain, in chain order and without checking for duplicates; nothing without a container. */
    virtual void getGlobalModulatorIds (juce::StringArray& ids) = 0;

    // The main controller's services ----------------------------------------------------------

    virtual KillStateHandler& getKillStateHandler() noexcept = 0;
    virtual const KillStateHandler& getKillStateHandler() const noexcept = 0;
    virtual LockFreeDispatcher& getLockFreeDispatcher() noexcept = 0;
    virtual SampleManager& getSampleManager() noexcept = 0;
    virtual const SampleManager& getSampleManager() const noexcept = 0;
    virtual CodeHandler& getConsoleHandler() noexcept = 0;
    virtual EventIdHandler& getEventIdHandler() noexcept = 0;
    virtual PluginBypassHandler& getPluginBypassHandler() noexcept = 0;
    virtual ProcessorChangeHandler& getProcessorChangeHandler() noexcept = 0;
    virtual ProcessorChangeNotifier& getProcessorChangeNotifier() noexcept = 0;
    virtual JavascriptThreadPool& getJavascriptThreadPool() noexcept = 0;
    virtual const JavascriptThreadPool& getJavascriptThreadPool() const noexcept = 0;
    virtual DebugLogger& getDebugLogger() noexcept = 0;
    virtual UserPresetHandler& getUserPresetHandler() noexcept = 0;
    virtual ScriptedEngineSettings& getScriptedEngineSettings() noexcept = 0;
    virtual FrontendHandler* getFrontendHandler() noexcept = 0;
    virtual const FrontendHandler* getFrontendHandler() const noexcept = 0;
    virtual ExpansionHandler* getExpansionHandler() noexcept = 0;
    virtual const ExpansionHandler* getExpansionHandler() const noexcept = 0;
    virtual UpdateDispatcher* getUpdateDispatcher() noexcept = 0;
    virtual dispatch::RootObject& getRootDispatcher() noexcept = 0;
    virtual GlobalSettingManager* getGlobalSettings() const noexcept = 0;

    // Transport listeners ----------------------------------------------------------------------

    virtual MasterClock& getMasterClock() noexcept = 0;
    virtual void addTempoListener (TempoListener* l) = 0;
    virtual void removeTempoListener (TempoListener* l) = 0;
    virtual void addPulseListener (TempoListener* l) = 0;
    virtual void removePulseListener (TempoListener* l) = 0;

    /** Multiplies the speed of every MIDI player. Any thread. */
    virtual double getGlobalPlaybackRatio() const noexcept = 0;
    virtual void setGlobalPlaybackRatio (double newRatio) noexcept = 0;
    virtual int getInternalBlockSize() const noexcept = 0;

    /** Audio thread: the samples of the block being rendered; 0 outside the block processing. */
    virtual int getCurrentChunkLength() const noexcept { return 0; }

    /** Any thread; false when the outgoing buffer is full (the event is dropped). */
    virtual bool addOutgoingMidiEvent (const VezuEvent& e) = 0;

    // Buffer preview -----------------------------------------------------------------------------

    virtual void addBufferPreviewListener (BufferPreviewListener* l) = 0;
    virtual void removeBufferPreviewListener (BufferPreviewListener* l) = 0;
    virtual void setBufferToPreview (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                     std::function<void (int)> callback = {}) = 0;
    virtual void stopBufferPreview() = 0;
    virtual int getPreviewPosition() const noexcept = 0;

    // The main controller's broadcasters, fonts and project resources --------------------------

    virtual OverlayMessageBroadcaster& getOverlayMessageBroadcaster() noexcept = 0;
    virtual GlobalScriptCompileBroadcaster& getScriptCompileBroadcaster() noexcept = 0;
    virtual const FontProvider& getFontProvider() const noexcept = 0;

    virtual juce::String getEmbeddedScriptContent (const juce::String& fileName) const = 0;
    virtual const juce::ValueTree& getPresetCollection() const noexcept = 0;
    virtual juce::String getStateVersion() const = 0;

    /** A global setting: the settings data's value, or the built-in default while there is no
        settings data; "Yes" and "No" read as booleans. */
    virtual juce::var getSettingValue (const juce::Identifier& id) const = 0;

    virtual bool readCallstackSetting() const = 0;
    virtual double readCompileTimeoutSetting() const = 0;
    virtual juce::int64 readMaxUnpackedBytesSetting() const = 0;
    virtual int readMaxUnpackedFilesSetting() const = 0;
    virtual float readCodeFontSizeSetting() const = 0;

    /** The code editors' font size, set when the "CodeFontSize" setting changes, and what tells
        them of a change (synchronously on the message thread, asynchronously elsewhere). */
    virtual void setCodeFontSize (float newSize) = 0;
    virtual float getCodeFontSize() const noexcept = 0;
    virtual SafeChangeBroadcaster& getCodeFontSizeBroadcaster() noexcept = 0;

    virtual void addRuntimeTargetSource (RuntimeTargetSource* s) = 0;
    virtual juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> getGlobalRoutingObject() const = 0;
    virtual void setGlobalRoutingObject (juce::ReferenceCountedObject* o) = 0;
    virtual juce::CriticalSection& getGlobalRoutingLock() const noexcept = 0;
    virtual juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject>
    obtainScriptPreprocessor (const std::function<juce::ReferenceCountedObject*()>& make) = 0;
    virtual juce::WeakReference<RLottieManager> obtainLottieManager() = 0;

protected:
    /** The implementing destructor calls this first, so objects torn down with it no longer
        unregister from a half-destroyed host. */
    void clearRegistrations() { masterReference.clear(); }

private:
    MainController* const owner;
    DestructionHook destructionHook = std::make_shared<std::atomic<ModuleHost*>> (this);
    int macroLearnIndex = -1;
    std::atomic<bool> changedCallbackRunning{ false };
    std::atomic<bool> hostParameterFeedback{ true };

    juce::CriticalSection registeredObjectLock;
    juce::Array<juce::WeakReference<ControlledObject>> registeredObjects;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModuleHost)
    JUCE_DECLARE_NON_COPYABLE (ModuleHost)
};

} // namespace vezu
