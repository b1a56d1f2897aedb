// The runtime state behind one multipage dialog: the global value object every element writes
// into, the page index, the assets, the "Tasks" thread that runs queued jobs, the log, the
// hosting code's callbacks and the script engine. Dialogs register weakly, so the
// state never keeps one alive.
#pragma once

#include "dialogs/multipage/Asset.h"
#include "runtime/containers/MultithreadedLockfreeQueue.h"
#include "runtime/updaters/LambdaBroadcaster.h"
#include "scripting/api/core/ApiProviderBase.h"
#include "streaming/archive/ZevuArchiver.h"
#include "ui/css/StyleSheetCollection.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace vezu::multipage
{

// The state and its log belong to the dialog framework, whose description names the kinds
// Action, Archive, Progress and Script; the message log's own description calls them
// ActionEvent, ArchiverMessage, JobStatus and ScriptOutput. The values are the same.
enum class MessageType
{
    Clear = 0,
    ValueChange = 1,
    Navigation = 2,
    Action = 4,
    Network = 8,
    Archive = 15,
    Progress = 16,
    FileOperation = 32,
    Script = 64
};

class State : public juce::Thread,
              public ApiProviderBase::Holder,
              public juce::ReferenceCountedObject,
              public zevu::ZevuArchiver::Listener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<State>;
    using NativeFunction = std::function<juce::var (const juce::var::NativeFunctionArgs&)>;
    using LogEntry = std::tuple<MessageType, juce::String>;

    /** What the state asks of the dialogs built on it; every call is made on the message thread. */
    struct Client
    {
        virtual ~Client() = default;

        /** Jobs start: clear the error element and disable the navigation buttons. */
        virtual void jobsStarted() {}

        /** Jobs ended; navigate forward when asked to. */
        virtual void jobsFinished (bool /*navigate*/) {}

        virtual void jobProgressChanged() {}

        /** The pending finish callback, called once when the state is cleared. */
        virtual void cancelled() {}

        /** The dialog's current description; void for a client that shows none. */
        virtual juce::var exportAsJSON() const { return {}; }

        JUCE_DECLARE_WEAK_REFERENCEABLE (Client)
    };

    struct Job : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<Job>;

        Job (State& s, const juce::var& infoObject) : state (s), info (infoObject) {}
        ~Job() override = default;

        /** Ignored while reportsProgress is off; else always queued for the log. */
        virtual void setMessage (const juce::String& text);

        /** The work; fails by returning or throwing a failed result. */
        virtual juce::Result run() = 0;

        /** Runs the job; the error text, empty on success. */
        juce::String runJob();

        std::atomic<double>& getProgress() noexcept { return reportsProgress ? progress : hiddenProgress; }

        /** The jobs' infos have equal, non-empty "ID" values, or are the same description. */
        bool matches (const juce::var& otherInfo) const;

        juce::String getMessage() const;

        std::atomic<bool> reportsProgress{ true };
        State& state;
        std::atomic<double> progress{ 0.0 };
        std::atomic<double> hiddenProgress{ 0.0 };
        juce::var info;

    private:
        mutable juce::SpinLock messageLock;
        juce::String message;
    };

    static constexpr int logQueueSize = 1024;

    State (const juce::var& description, const juce::File& rootDirectory = {});
    ~State() override;

    /** Empties and reloads the state from a description (void empties it). Message thread. */
    void reset (const juce::var& description);

    /** Stops the thread, drops the jobs and tells the host and the dialogs. */
    void cancelAndClear();

    /** Stops the job thread (up to stopTimeoutMs) and drops every job, running or waiting. */
    void stopJobs();

    // Jobs --------------------------------------------------------------------------------

    /** Message thread. A finished job is not added again until the lists are cleared. */
    void addJob (Job::Ptr job, bool addFirst = false);

    /** The first pending, else finished, job whose info matches. */
    Job::Ptr getJob (const juce::var& info) const;

    Job::Ptr getCurrentJob() const;
    int getNumPendingJobs() const;
    int getNumFinishedJobs() const;
    bool isFinished (const Job* job) const;

    // Log ---------------------------------------------------------------------------------

    /** Delivered at once on the message thread, queued from anywhere else. */
    void logMessage (MessageType type, const juce::String& text);

    /** Delivered on the message thread later, also when called there. */
    void logMessageAsync (MessageType type, const juce::String& text);

    /** Delivers what other threads queued. Message thread. */
    void flushLog();

    /** Messages lost because the queue was full. */
    int getNumDroppedLogMessages() const noexcept { return numDroppedLog.load(); }

    /** Only the first call sets a file; its content is replaced by a header. The state's own
        description names it so; the dialog services' summary calls it setLogFile. */
    void addFileLogger (const juce::File& file);

    juce::File getLogFile() const { return logFile; }

    // Host callbacks ----------------------------------------------------------------------

    /** An empty function removes the name. The state belongs to the dialog framework, whose
        description names these the native functions (hasNativeFunction, callNativeFunction);
        the page services' description calls them custom callbacks (hasCustomCallback), and the
        dialog services' summary setCustomCallback and callCustomCallback. */
    void setNativeFunction (const juce::String& name, NativeFunction f);
    bool hasNativeFunction (const juce::String& name) const;

    /** False (and logged) when nothing is stored under the name. */
    bool callNativeFunction (const juce::String& name, const juce::var::NativeFunctionArgs& args,
                             juce::var* result = nullptr);

    /** Made on first use, with "Console", "document" and the global object as "state". */
    juce::JavascriptEngine& getJavascriptEngine();

    // Event listeners of dialog scripts ---------------------------------------------------

    void setCurrentEventGroup (const juce::String& group);
    void addEventListener (const juce::String& eventName, const juce::var& callback);
    void removeEventListener (const juce::String& eventName, const juce::var& callback);
    int getNumEventListeners (const juce::String& group) const;

    void addCreatedFile (const juce::File& f, bool flag) { createdFiles.push_back ({ f, flag }); }
    void keepTemporaryFile (std::unique_ptr<juce::TemporaryFile> f) { keptTemporaryFiles.push_back (std::move (f)); }

    void addDialog (Client* c) { dialogs.add (c); }

    /** The dialogs built on the state. Message thread (or with it held). */
    const juce::Array<juce::WeakReference<Client>>& getDialogs() const noexcept { return dialogs; }

    // Assets ------------------------------------------------------------------------------

    /** The first asset whose id the element's "Source" names as "${id}". The assets' own
        description names it so; the tasks' summary of the page services says getAssetFromSource. */
    Asset::Ptr findAssetFromSource (const juce::var& description) const;

    juce::var getAssetListAsJSON() const;

    // The assets' own description names these loadImage and loadText; the dialog services'
    // summary calls them getImageForUrl and getTextForUrl.
    juce::Image loadImage (const juce::String& reference) const;

    /** Plain text that names no asset comes back as it is. */
    juce::String loadText (const juce::String& reference, bool reloadFromDisk = false) const;
    juce::Font loadFont (const juce::String& reference) const;

    /** A "${id}" of a style-sheet or text asset gives that sheet, a built-in look's name the
        look, each with the extra code appended; anything else an empty collection. */
    simple_css::StyleSheet::Collection loadStyleSheet (const juce::String& reference,
                                                       const juce::String& extraCode = {}) const;

    /** "None" and "${id}" of every asset of the type, one a line. */
    juce::String getAssetReferenceList (Asset::Type t) const;

    /** Writes the description (without its state and asset list) and the assets of this system
        as a compressed bundle; the error text, empty on success. The assets' own description
        names it so; the dialog services' summary calls it writeDialogMonolith. */
    juce::String exportAsMonolith (juce::OutputStream& output, const juce::var& description) const;

    /** The same with the current description of the first dialog built on the state. */
    juce::String exportAsMonolith (juce::OutputStream& output) const;

    /** Reads the description block of a bundle (void when the stream is not at one). Throws the
        error text for a size past the stream's end or the cap, short data or bad JSON. */
    static juce::var readDescriptionFromMonolith (juce::InputStream& input);

    static constexpr juce::int64 maxDescriptionBytes = (juce::int64) 16 << 20;

    Asset::List assets;

    // ApiProviderBase::Holder
    ApiProviderBase* getProvider() override { return apiProvider.get(); }

    // zevu::ZevuArchiver::Listener
    void showStatus (const juce::String& text) override { logMessage (MessageType::Archive, text); }
    void showDetail (const juce::String& text) override { logMessage (MessageType::Archive, text); }
    void reportError (const juce::String& text) override { logMessage (MessageType::Archive, text); }

    /** Makes the component a placeholder hosts, for its "ContentType". */
    std::function<juce::Component*(const juce::String&)> placeholderContentCreator;
    std::unique_ptr<ApiProviderBase> apiProvider;

    juce::File rootDirectory;
    std::atomic<bool> navigateOnFinish{ false };
    juce::var globalState;
    int currentPageIndex = 0;

    LambdaBroadcaster<MessageType, juce::String> eventLogger;

private:
    void run() override;
    void onJobsFinished();
    void forEachDialog (std::function<void (Client&)> f);

    struct LogDrain : public juce::AsyncUpdater
    {
        explicit LogDrain (State& s) : state (s) {}
        void handleAsyncUpdate() override { state.flushLog(); }
        State& state;
    };

    juce::File logFile;
    // Every dialog built on the state, reached through the Client interface it implements (so a
    // test can stand in for one).
    juce::Array<juce::WeakReference<Client>> dialogs;

    // Held only around list accesses, never while a job runs.
    juce::CriticalSection jobLock;
    juce::ReferenceCountedArray<Job> jobs, finishedJobs;
    Job::Ptr currentJob;
    bool loopEnded = true;

    MultithreadedLockfreeQueue<LogEntry> logQueue{ logQueueSize, 16 };
    juce::SpinLock unheardLock;
    std::optional<LogEntry> unheard; // the last message sent while nobody listened
    std::atomic<int> numDroppedLog{ 0 };
    LogDrain logDrain{ *this };

    juce::CriticalSection engineLock;
    std::unique_ptr<juce::JavascriptEngine> javascriptEngine;

    std::map<juce::String, NativeFunction> nativeFunctions;

    juce::String currentEventGroup;
    std::map<juce::String, std::vector<std::pair<juce::String, juce::var>>> eventListeners;

    std::vector<std::pair<juce::File, bool>> createdFiles;
    std::vector<std::unique_ptr<juce::TemporaryFile>> keptTemporaryFiles;

    JUCE_DECLARE_WEAK_REFERENCEABLE (State)
    JUCE_DECLARE_NON_COPYABLE (State)
};

/** Replaces every "$name" by the text of that value in the state's global object, expanding
    the value again. A name already being expanded (a value that refers back to itself) and
    references past a depth or length limit expand to nothing. */
juce::String expandStateVariables (const juce::String& text, const State& state);

/** The same over a plain object. */
juce::String expandStateVariables (const juce::String& text, const juce::var& values);

} // namespace vezu::multipage
