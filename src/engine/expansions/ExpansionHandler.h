// The main controller's list of expansions, the current one and its listeners. Whether
// expansions exist at all is the project's expansion type: "FilesOnly" makes a file-based
// expansion for every pack folder, "Disabled" (this product) makes none: the handler still
// scans and answers lookups, and every reference resolves through the project's handler.
//
// The lists are changed by the message thread or the scripting thread (callers serialise);
// the listener list has its own lock, which is never held while a listener runs.
#pragma once

#include "control/ControlledObject.h"
#include "pools/pools/SharedPool.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace vezu
{

class Expansion;
class FileHandlerBase;

// Not an archive listener itself, as the expansions' description has it: the archive reader lives
// in the streaming area above the engine, so an extraction reports through the callbacks of its
// ArchiveExtraction instead (a status as the sample manager's status text and a message that is
// not critical, an error as a critical one, verbose text not at all).
class ExpansionHandler : public ControlledObject
{
public:
    // The expansions' own description names these notifications so; the user presets' summary
    // calls them onExpansionListChanged, onCurrentExpansionChanged, onExpansionInstalled,
    // onInstallStarted and onExpansionMessage.
    class Listener
    {
    public:
        virtual ~Listener();

        virtual void expansionPackCreated (Expansion* e) { expansionPackLoaded (e); }
        virtual void expansionPackLoaded (Expansion*) {}
        virtual void expansionInstalled (Expansion*) {}
        virtual void expansionInstallStarted (const juce::File&, const juce::File&, const juce::File&) {}
        virtual void logMessage (const juce::String&, bool /*isCritical*/) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    /** The marker type of a project without expansions. */
    class Disabled
    {
    public:
        virtual ~Disabled() = default;
    };

    using CreationFunction = std::function<std::unique_ptr<Expansion> (const juce::File&)>;

    explicit ExpansionHandler (MainController* mc);
    ~ExpansionHandler() override;

    /** Applies the project's expansion type: "FilesOnly" or "Disabled" (anything else is
        "Disabled"). Message thread, before the first scan. */
    void setExpansionType (const juce::String& typeName);

    /** "FilesOnly" or "Disabled". */
    juce::String getExpansionTypeName() const;

    bool isEnabled() const noexcept { return enabled; }
    void setCreationFunction (CreationFunction f) { creationFunction = std::move (f); }

    /** The settings folder's "Expansions" (created when missing), or its link file's target. */
    juce::File getExpansionFolder();

    int getNumExpansions() const;
    Expansion* getExpansion (int index) const;
    // The expansions' own description names it so; the user presets' summary calls it getExpansionFromRootFolder.
    Expansion* getExpansionFromRootFile (const juce::File& folder) const;

    /** The expansion a "{EXP::name}" prefix names (the name runs to the last "}"), or none. */
    Expansion* getExpansionForWildcardReference (const juce::String& reference) const;

    /** The expansion a reference names, else the project's handler. */
    FileHandlerBase* getFileHandler (const juce::String& reference) const;
    static FileHandlerBase* getProjectFileHandler (MainController* mc);

    PoolEntryHandle<juce::Image> loadImageFromReference (const PoolEntryReference& reference, PoolLoadMode mode);

    /** The expansions' own description names this overload so; the script namespaces' summary
        calls it setCurrentExpansionByName. */
    bool setCurrentExpansion (const juce::String& name);
    /** The current expansion when nothing changes, else null. */
    Expansion* setCurrentExpansion (Expansion* e, juce::NotificationType n);
    Expansion* getCurrentExpansion() const { return currentExpansion.get(); }

    /** Scans the expansions folder; true when the list changed. Only a changed list is sorted
        and announced: at once on the message thread, else through the notifier. */
    bool createAvailableExpansions();

    /** One that failed to initialise stays with the handler (uninitialised); one that
        initialised must be added to the active list by the caller. */
    Expansion* createExpansionForFile (const juce::File& folder);
    void createNewExpansion (const juce::File& folder);
    static bool isExpansionFolder (const juce::File& folder);
    void removeExpansion (Expansion* e);

    // The expansions' own description names it so; the user presets' summary calls it setAllowedExpansions.
    bool setAllowedExpansionTypes (const juce::Array<int>& types);
    juce::Array<int> getAllowedExpansionTypes() const { return allowedTypes; }

    /** The name and error of each expansion that failed to initialise, in the order they failed. */
    juce::Array<std::pair<juce::String, juce::String>> getInitialisationErrors() const;

    /** The names of the active expansions in list order. */
    juce::var getListOfAvailableExpansions() const;

    void addListener (Listener* l);
    void removeListener (Listener* l);
    void notifyListeners (const juce::String& message, bool isCritical);

    /** An archive extraction's status line: shown as the sample manager's status text and sent
        to the listeners as not critical. Any thread. */
    void archiveStatusMessage (const juce::String& text);

    /** An archive extraction's error: sent to the listeners as critical. Any thread. */
    void archiveCriticalError (const juce::String& text);

    /** What listeners hear; pending requests merge to the larger kind. */
    enum NotificationKind : int
    {
        NoNotification = 0,
        CurrentExpansionChanged = 1,
        ExpansionListChanged = 2
    };

    void requestNotification (int kind, juce::NotificationType n);

    /** Whether a version text is newer than the engine's "4.1.0". */
    static bool isNewerThanEngine (const juce::String& version);

    /** The first active expansion whose name is exactly this one, or none. The controller's
        description names it so; the user presets' summary calls it getExpansionFromName. */
    Expansion* findExpansionWithName (const juce::String& name) const;

    /** Expansions a script took out of the active list; kept alive here. */
    int getNumUnloadedExpansions() const { return removedExpansions.size(); }

    // Installation from packages ----------------------------------------------------------------

    /** What a sample archive extraction is asked to do. The progress values are 0 to 1. */
    struct ArchiveExtraction
    {
        juce::File source, target;
        bool overwriteExisting = true;
        bool fullDynamics = false;
        std::atomic<double>* partProgress = nullptr;
        std::atomic<double>* totalProgress = nullptr;

        /** What the extraction reports while it runs, on its thread: status lines and errors
            (verbose detail is not passed on). Either may be empty. */
        std::function<void (const juce::String&)> showStatus, reportError;
    };

    /** Extracts a package's archive into the target folder, its header as "header.dat". */
    using ArchiveExtractor = std::function<juce::Result (const ArchiveExtraction&)>;
    void setArchiveExtractor (ArchiveExtractor f) { archiveExtractor = std::move (f); }

    void setInstallFullDynamics (bool b) noexcept { installFullDynamics.store (b); }
    bool isInstallFullDynamics() const noexcept { return installFullDynamics.load(); }
    double getTotalProgress() const noexcept { return totalProgress.load(); }

    /** The longest metadata text a package may carry. */
    static constexpr int maxPackageMetadataSize = 1 << 20;

    /** The package's metadata block (a 32-bit 0, a zero-terminated JSON text, a 32-bit 1), or
        void when the file does not begin with a complete one. */
    static juce::var readPackageMetadata (const juce::File& package);

    /** The child of the expansion folder that the package's "HxiName" names; an empty path
        when the package has no metadata, or when the name would leave the expansion folder
        (empty, absolute, "..", a separator): then *unsafeName holds it. */
    juce::File getTargetFolderForPackage (const juce::File& package, juce::String* unsafeName = nullptr);

    /** False when the package names no folder (an unsafe name is also reported to the
        listeners); else the installation runs with the audio suspended on the sample-loading
        thread (or at once) and the result is true. */
    bool installFromPackage (const juce::File& package, const juce::File& sampleFolder);

    /** The installation itself: folders, the samples' redirect, the start notice, the archive,
        the metadata file, the rescan and the finish notice. */
    void runPackageInstallation (const juce::File& targetFolder, const juce::File& package,
                                 const juce::File& sampleFolder);

private:
    struct Notifier : public juce::AsyncUpdater
    {
        explicit Notifier (ExpansionHandler& h) : handler (h) {}
        ~Notifier() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;

        ExpansionHandler& handler;
        bool enabledFlag = true;
        std::atomic<int> pending{ 0 };
    };

    juce::String checkAllowedType (const juce::String& result, const Expansion& e) const;
    bool checkAllowedExpansions();
    void tellListeners (int kind);
    void forEachListener (const std::function<void (Listener&)>& f);

    juce::Array<std::pair<juce::WeakReference<Expansion>, juce::String>> initialisationErrors;
    juce::File expansionFolder;
    juce::Array<int> allowedTypes;
    bool enabled = true;
    CreationFunction creationFunction;
    Notifier notifier{ *this };

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;

    ArchiveExtractor archiveExtractor;
    std::atomic<bool> installFullDynamics{ false };
    std::atomic<double> totalProgress{ 0.0 };
    std::atomic<bool> archiveErrorReported{ false };

    juce::OwnedArray<Expansion> expansions, uninitialisedExpansions, removedExpansions;
    juce::WeakReference<Expansion> currentExpansion;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExpansionHandler)
    JUCE_DECLARE_NON_COPYABLE (ExpansionHandler)
};

} // namespace vezu
