// The user presets of one instance: the preset folder, the current preset file, the tag list
// and the registered state managers; loading a preset file, stepping through the folder and
// saving the current state by name or to a file.
//
// A preset file is XML: a "Preset" root with one child per state manager that had a state,
// under the manager's id. Loading restores each registered manager from its child (a manager
// without one returns to its default), then hands the whole tree to the module loader when
// one is set. While the audio runs, the restore waits for the voices to be killed and runs on
// the sample-loading thread.
#pragma once

#include "control/ControlledObject.h"
#include "engine/userpresets/UserPresetStateManager.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace vezu
{

class UserPresetHandler : public ControlledObject
{
public:
    static constexpr const char* fileExtension = ".preset";

    /** Told on the message thread after a preset was loaded or saved as the current one. */
    class Listener
    {
    public:
        virtual ~Listener();
        virtual void presetChanged (const juce::File& newPreset) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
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

    /** Every ".preset" file below the preset folder, sorted by path. */
    juce::Array<juce::File> getPresetFiles() const;

    // Tags and state managers ------------------------------------------------------------------

    void setTagList (const juce::StringArray& tags);
    juce::StringArray getTagList() const;

    /** Registers a manager weakly (once). Message thread. */
    void addStateManager (UserPresetStateManager* m);
    void removeStateManager (UserPresetStateManager* m);
    int getNumStateManagers() const;

    // Loading -----------------------------------------------------------------------------------

    /** Applies the module part of a loaded preset tree (the frontend sets it). */
    using ModuleLoader = std::function<void (const juce::ValueTree& preset)>;
    void setModuleLoader (ModuleLoader f) { moduleLoader = std::move (f); }

    /** Parses the file and loads it; a file that cannot be read or parsed is an error and
        nothing changes. The file becomes the current one at once. */
    juce::Result loadUserPreset (const juce::File& presetFile);

    /** Loads an already parsed preset tree, as coming from the file. */
    void loadUserPresetFromValueTree (const juce::ValueTree& preset, const juce::File& presetFile);

    /** Loads the preset after (or before) the current one in the sorted list, wrapping round;
        with stayInFolder only the current file's folder is listed. Without a current file the
        first preset is loaded. An error when there is nothing to load. */
    juce::Result stepPreset (bool next, bool stayInFolder);

    /** The number of preset trees applied so far (any thread). */
    int getNumLoadsApplied() const noexcept { return loadsApplied.load(); }

    // Saving -----------------------------------------------------------------------------------

    /** The current state as a preset tree. */
    juce::ValueTree createPresetTree() const;

    /** Writes the current state to a file named after the preset in the preset folder. A name
        that would leave the folder is an error and nothing is written. */
    juce::Result savePreset (const juce::String& presetName);

    /** Writes the current state to the file, keeping the notes and tags an existing file has.
        With makeCurrent the file becomes the current preset and the listeners hear of it. */
    juce::Result saveUserPresetToFile (const juce::File& file, bool makeCurrent);

    /** Asked before an existing file is replaced; none means yes. */
    using OverwriteCheck = std::function<bool (const juce::File& existing)>;
    void setOverwriteCheck (OverwriteCheck f) { overwriteCheck = std::move (f); }

    void addListener (Listener* l);
    void removeListener (Listener* l);

    // Host state --------------------------------------------------------------------------------

    /** Appends the export of every registered manager with that id to the tree. */
    void exportStateManagers (juce::ValueTree& target, const juce::Identifier& id) const;

    /** Hands each registered manager with that id the child of its type, or resets it when the
        tree has none. */
    void restoreStateManagers (const juce::ValueTree& source, const juce::Identifier& id);

    /** Tells the listeners on the message thread that the current file changed. */
    void sendPresetChangeMessage() { notifyListenersAsync (getCurrentlyLoadedFile()); }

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
    void applyPreset (const juce::ValueTree& preset);
    void notifyListenersAsync (const juce::File& f);

    mutable juce::CriticalSection lock;
    juce::File folderOverride;
    juce::File currentFile;
    juce::StringArray tagList;
    juce::Array<juce::WeakReference<UserPresetStateManager>> stateManagers;
    juce::Array<juce::WeakReference<Listener>> listeners;
    ModuleLoader moduleLoader;
    OverwriteCheck overwriteCheck;
    std::atomic<int> loadsApplied{ 0 };
    std::atomic<bool> internalPresetLoad{ false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (UserPresetHandler)
    JUCE_DECLARE_NON_COPYABLE (UserPresetHandler)
};

} // namespace vezu
