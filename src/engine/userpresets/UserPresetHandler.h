// The user presets of one instance: the preset folder, the current preset file, the tag list
// and the registered state managers; loading a preset file, stepping through the folder and
// saving the current state by name or to a file; the default preset and the custom data model.
//
// A preset is a "Preset" tree: "Content" (the interface's values, or "CustomJSON" with the
// custom data model), then one child per further state manager under the manager's id.
// Loading hands the tree to the listeners for rewriting, then applies it on the sample-loading
// thread once the voices are killed (at once while no audio runs); the listeners hear of it on
// the message thread. A load can go through the undo manager.
#pragma once

#include "control/ControlledObject.h"
#include "control/Dispatchable.h"
#include "engine/userpresets/PresetTagDatabase.h"
#include "processors/core/UserPresetStateManager.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "runtime/updaters/LambdaBroadcaster.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace vezu
{

namespace dispatch::library
{
class CustomAutomationSourceManager;
}

class UserPresetHandler : public Dispatchable, public ControlledObject, public juce::AudioProcessorListener
{
public:
    static constexpr const char* fileExtension = ".preset";

    class Listener
    {
    public:
        virtual ~Listener();

        /** Message thread, after a preset was applied (the file is empty for a tree without one). */
        virtual void presetChanged (const juce::File& newPreset) = 0;

        /** The saving thread, after every save (also a refused one) with the current file. */
        virtual void presetSaved (const juce::File&) {}

        /** Message thread: the list of preset files changed. Every listener answers it, so none
            forgets to. */
        virtual void presetListUpdated() = 0;

        /** The loading caller's thread: returns the tree to apply in place of the given one. */
        virtual juce::ValueTree prePresetLoad (const juce::ValueTree& preset, const juce::File&) { return preset; }

        /** Custom data model: the data a preset holds, as an object or array. */
        virtual void loadCustomUserPreset (const juce::var&) {}

        /** Custom data model: the data to store; a non-object asks the next listener. */
        virtual juce::var saveCustomUserPreset (const juce::String&) { return {}; }

        /** A host gesture on a parameter began (true) or ended. The preset handler's own
            description names this slot parameterGestureChanged; the undoable load's description
            and the main controller's summary call it pluginParameterChanged. */
        virtual void parameterGestureChanged (bool, int) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    /** A preset load through the undo manager: undo loads the state and file it replaced. */
    class UndoableUserPresetLoad : public ControlledObject, public juce::UndoableAction
    {
    public:
        /** Without a valid old preset, the current state is captured now. */
        UndoableUserPresetLoad (MainController* mc, const juce::File& oldFile, const juce::File& newFile,
                                const juce::ValueTree& newPreset, const juce::ValueTree& oldPreset = {});

        bool perform() override;
        bool undo() override;
        juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override;

        juce::ValueTree oldPreset, newPreset;
        juce::File oldFile, newFile;
    };

    /** The project's default preset: applied once at start-up, and the source of each
        control's default value. */
    class DefaultPresetManager : public ControlledObject
    {
    public:
        explicit DefaultPresetManager (MainController* mc);

        /** Takes a valid tree as the default and loads the default (without undo). Nothing when
            the project names no default preset. */
        void init (const juce::ValueTree& defaultPreset);

        /** The "value" of the control with that id in the default's "Content"; void without. */
        juce::var getDefaultValue (const juce::String& controlId) const;

        /** The default of the interface control at that index; void when the interface
            script is gone or has no control there. Message thread. */
        juce::var getDefaultValue (int controlIndex) const;

        const juce::ValueTree& getDefaultPreset() const noexcept { return defaultPreset; }

    private:
        Processor* getInterfaceProcessor() const;

        juce::ValueTree defaultPreset;

        // Found lazily: the interface script may be built after the default preset.
        mutable juce::WeakReference<Processor> interfaceProcessor;
    };

    explicit UserPresetHandler (MainController* mc);
    ~UserPresetHandler() override;

    // Folder and current file ---------------------------------------------------------------------

    /** The project's "User Presets" folder, or the folder set in its place. */
    juce::File getUserPresetFolder() const;

    /** Points the presets at another folder; an empty file returns to the project's. */
    void setUserPresetFolder (const juce::File& folder);

    /** Whether the file lies below the preset folder (the folder itself does not count). */
    bool isInsidePresetFolder (const juce::File& file) const;

    /** The file last loaded or saved as the current preset; empty before any. Any thread. */
    juce::File getCurrentlyLoadedFile() const;
    void setCurrentlyLoadedFile (const juce::File& f);

    /** Every ".preset" file below the preset folder, in the order the folder search gives. */
    juce::Array<juce::File> getPresetFiles() const;

    // Tags and state managers ------------------------------------------------------------------

    /** The tag names the project declares; kept in the process-wide tag cache, so every
        handler of the process and every tag bar sees the same list. */
    void setTagList (const juce::StringArray& tags);
    juce::StringArray getTagList() const;

    /** Registers a manager weakly (once). Message thread. */
    void addStateManager (UserPresetStateManager* m);
    void removeStateManager (UserPresetStateManager* m);

    /** The registered managers that still exist. */
    int getNumStateManagers() const;

    /** Drops the entries of managers that no longer exist, then, for each manager with that id
        (the additional states id stands for every manager whose id is not a core state's):
        saving appends its export to the preset root, restoring hands it the root's child of its
        type or resets it when there is none. */
    bool processStateManagers (bool save, juce::ValueTree presetRoot, const juce::Identifier& id) const;

    // Loading -----------------------------------------------------------------------------------

    /** Applies the module part of a loaded preset tree (the frontend sets it). */
    using ModuleLoader = std::function<void (const juce::ValueTree& preset)>;
    void setModuleLoader (ModuleLoader f) { moduleLoader = std::move (f); }

    /** Parses the file and loads it (undoable when undo is on); a file that cannot be read or
        parsed is an error (also written to the console) and nothing changes. The file becomes the current one at once.
     */
    juce::Result loadUserPreset (const juce::File& presetFile);

    /** Loads an already parsed preset tree, as coming from the file (no undo). */
    void loadUserPresetFromValueTree (const juce::ValueTree& preset, const juce::File& presetFile);

    /** The load road: with undo asked for and on, a new undo transaction performs the load;
        otherwise newFile becomes current, the listeners may rewrite the tree, and it is applied
        on the sample-loading thread with the audio suspended (at once where the kill state
        allows). Returns whether it was applied on the calling thread. */
    bool loadPresetTree (const juce::ValueTree& preset, const juce::File& previousFile, const juce::File& newFile,
                         bool useUndo);

    void setUseUndoForPresetLoading (bool shouldUse) noexcept { useUndoForPresetLoad = shouldUse; }
    bool isUsingUndoForPresetLoading() const noexcept { return useUndoForPresetLoad; }

    /** True on the thread that is applying a preset right now. */
    bool isCurrentlyLoadingPreset() const noexcept;

    double getSecondsSinceLastPresetLoad() const noexcept;

    // Default preset and custom data model ------------------------------------------------------

    /** Creates the default preset manager once, then initialises it with the tree. */
    void initDefaultPresetManager (const juce::ValueTree& defaultPresetTree);
    DefaultPresetManager* getDefaultPresetManager() const noexcept { return defaultPresetManager.get(); }

    /** The default preset's value of that control; void without a default preset or entry. */
    juce::var getDefaultValue (const juce::String& controlId) const;

    /** False without a default preset, the value left alone. Otherwise true, and the value is
        the default preset's value of the interface control at that index, 0 when there is no
        such control or entry. Message thread. */
    bool getDefaultValueFromPreset (int componentIndex, float& value) const;

    /** True for a tree of type "ControlData", the form script data takes in a preset. */
    static bool isControlDataTree (const juce::ValueTree& v);

    /** Presets then carry "CustomJSON" from the listeners in place of the interface's values.
        Stays on; later calls only change the persistent flag. */
    void setUseCustomDataModel (bool usePersistentObject);
    bool isUsingCustomDataModel() const noexcept { return customStateManager != nullptr; }
    bool isUsingPersistentObject() const noexcept { return usePersistentObject; }

    /** How the custom data turns into a tree and back (the scripting layer sets its converters);
        without them the data is stored as one JSON text. */
    using VarToTree = std::function<juce::ValueTree (const juce::var&, const juce::Identifier&)>;
    using TreeToVar = std::function<juce::var (const juce::ValueTree&)>;
    void setCustomDataConverters (VarToTree toTree, TreeToVar toVar);

    // Custom automation slots and host parameter groups ------------------------------------------

    class CustomAutomationData;
    using CustomAutomationPtr = juce::ReferenceCountedObjectPtr<CustomAutomationData>;

    /** Only with the custom data model: replaces the whole slot list (the old slots go once
        nothing else holds them), under the audio lock, as MIDI learn reads the list from the
        render, tells the broadcaster and answers true. Without it the list given is emptied, the
        slots stay as they are, and the answer is false. */
    bool setCustomAutomationData (juce::ReferenceCountedArray<CustomAutomationData>& newList);

    /** The slot at the index, or the first with that id; null without. Not on the audio thread. */
    CustomAutomationPtr getCustomAutomationDataAt (int index) const;
    CustomAutomationPtr getCustomAutomationData (const juce::String& id) const;
    int getCustomAutomationIndex (const juce::String& id) const;
    int getNumCustomAutomationData() const;
    juce::StringArray getCustomAutomationIds() const;

    /** The dispatch manager of the slots' value sources ("automation"). */
    dispatch::library::CustomAutomationSourceManager& getCustomAutomationSourceManager() noexcept
    {
        return *customAutomationSources;
    }

    /** The slots as MIDI learn sees them (the main controller hands it to its handler). */
    MidiControllerAutomationHandler::CustomAutomationTarget* getCustomAutomationTarget() noexcept;

    /** Called after each new slot list (message or scripting thread). */
    void setCustomAutomationChangeCallback (std::function<void()> f) { customAutomationChanged = std::move (f); }

    /** Sent (synchronously) after each new slot list: components whose "automationID" named a
        slot before any slot existed look it up again. */
    LambdaBroadcaster<bool> customAutomationDeferredConnect;

    void setPluginParameterGroupNames (const juce::StringArray& names);
    juce::StringArray getPluginParameterGroupNames() const;

    /** Loads the preset after (or before) the current one in the list of valid presets sorted by
        path ignoring case, wrapping round; with stayInFolder only the current file's folder is
        listed, without it the installed expansions' presets follow, each expansion in turn. A
        current file that is not listed (or none) gives the first preset going forward and the
        last going back; a list of only the current preset loads nothing. A preset inside an
        expansion makes that expansion the current one; leaving the expansions clears it. An
        error when there is nothing to load. */
    juce::Result incPreset (bool next, bool stayInFolder);

    /** The number of preset trees applied so far (any thread). */
    int getNumLoadsApplied() const noexcept { return loadsApplied.load(); }

    // Saving -----------------------------------------------------------------------------------

    /** The current state as a preset tree: "Version", then "Content" or "CustomJSON",
        "Modules", "MidiAutomation", "MPEData" and every further manager's state. */
    juce::ValueTree createPresetTree() const;

    /** Saves under a plain file name in the current file's folder (the preset folder without
        one), or under a path of plain names ("Bank/Warm") in the user preset folder; the empty
        name overwrites the current file. A name with a backslash, "..", a control character or
        an empty part is an error. */
    juce::Result savePreset (const juce::String& presetName);

    /** savePreset on the message thread, 300 ms from now (nothing once the handler is gone). */
    void savePresetLater (const juce::String& presetName);
    static constexpr int savePresetDelayMs = 300;

    /** The file savePreset writes for the name, or the reason it refuses the name. */
    juce::Result getSaveTarget (const juce::String& presetName, juce::File& target) const;

    /** Writes the current state to the file, keeping the notes and tags an existing file has;
        a failed write keeps the old file. With makeCurrent the file becomes the current preset
        and the list-updated message goes out; every listener hears presetSaved. */
    juce::Result saveUserPresetToFile (const juce::File& file, bool makeCurrent);

    /** Asked before an existing file is replaced; none means yes. */
    using OverwriteCheck = std::function<bool (const juce::File& existing)>;
    void setOverwriteCheck (OverwriteCheck f) { overwriteCheck = std::move (f); }

    void addListener (Listener* l);
    void removeListener (Listener* l);

    // Host state --------------------------------------------------------------------------------

    /** Appends the export of every registered manager with that id to the tree. */
    void saveStateManager (juce::ValueTree& target, const juce::Identifier& id) const;

    /** Hands each registered manager with that id the child of its type, or resets it when the
        tree has none. The preset handler's own description names it restoreStateManager; the
        preset load's summary calls it restoreStateManagerFromTree and gives way. */
    void restoreStateManager (const juce::ValueTree& source, const juce::Identifier& id);

    /** Each listener's prePresetLoad in turn, with the current file; its result replaces the
        tree. The host state restore runs it too. */
    juce::ValueTree preprocessPresetTree (const juce::ValueTree& preset);

    /** Tells the listeners on the message thread that the current file changed. */
    void postPresetLoadedNotification();

    /** Tells the listeners on the message thread that the preset list changed. */
    void sendRebuildMessage();

    // Host parameter gestures (the plug-in adds the handler to its listeners) ---------------------

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    /** Set while a host state restore applies values, so scripts can tell it from a user load. */
    bool isInternalPresetLoad() const noexcept { return internalPresetLoad.load(); }

    /** Sets the internal-load flag for its lifetime, then restores the earlier value. */
    struct ScopedInternalPresetLoadSetter
    {
        explicit ScopedInternalPresetLoadSetter (UserPresetHandler& h)
            : handler (h), previous (h.internalPresetLoad.exchange (true))
        {
        }

        ~ScopedInternalPresetLoadSetter() { handler.internalPresetLoad.store (previous); }

        UserPresetHandler& handler;
        const bool previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedInternalPresetLoadSetter)
    };

private:
    class CustomStateManager;
    struct MidiTarget;

    /** A failed result goes to the console as an error; the result is handed back. */
    juce::Result reportFailure (const juce::Result& r);

    void applyPresetOnLoadingThread();
    void restoreInterface (const juce::ValueTree& preset);
    juce::Array<juce::WeakReference<UserPresetStateManager>> getManagers() const;

    juce::Array<juce::WeakReference<Listener>> getListeners() const;

    mutable juce::CriticalSection lock;
    juce::ValueTree pendingPreset;
    bool useUndoForPresetLoad = false;
    std::atomic<bool> lastLoadRanSynchronously{ false };
    bool usePersistentObject = false;
    std::atomic<juce::Thread::ThreadID> loadingThread{ nullptr };
    std::atomic<juce::uint32> timeOfLastPresetLoad{ juce::Time::getMillisecondCounter() };
    std::unique_ptr<DefaultPresetManager> defaultPresetManager;
    std::unique_ptr<CustomStateManager> customStateManager;
    VarToTree customToTree;
    TreeToVar customToVar;

    std::unique_ptr<dispatch::library::CustomAutomationSourceManager> customAutomationSources;
    std::unique_ptr<MidiTarget> midiTarget;
    juce::ReferenceCountedArray<CustomAutomationData> customAutomationData;
    std::function<void()> customAutomationChanged;
    juce::StringArray parameterGroupNames;

    juce::File folderOverride;
    juce::File currentFile;
    // The one tag cache of the process, with the tag names the project declares.
    juce::SharedResourcePointer<PresetTagDatabase> tagDatabase;
    mutable juce::Array<juce::WeakReference<UserPresetStateManager>> stateManagers;
    juce::Array<juce::WeakReference<Listener>> listeners;
    ModuleLoader moduleLoader;
    OverwriteCheck overwriteCheck;
    std::atomic<int> loadsApplied{ 0 };
    std::atomic<bool> internalPresetLoad{ false };

    // Delayed saves are the handler's own timers, so one still waiting when the handler (or the
    // program) ends is stopped and freed with it. Message thread only.
    struct PendingSave final : private juce::Timer
    {
        PendingSave (UserPresetHandler& h, const juce::String& name) : owner (h), presetName (name)
        {
            startTimer (savePresetDelayMs);
        }

        void timerCallback() override;

        UserPresetHandler& owner;
        juce::String presetName;
    };

    juce::OwnedArray<PendingSave> pendingSaves;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UserPresetHandler)
    JUCE_DECLARE_NON_COPYABLE (UserPresetHandler)
};

} // namespace vezu
