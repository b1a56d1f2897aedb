// The documentation updater's work: fetching "content.dat" and "images.dat" from the
// documentation server when its "hash.json" says they changed, rebuilding them from the local
// markdown repository, and exporting the documentation as a static web site.
//
// What the server sends is data only: a downloaded file must expand to a value tree through
// the bounded reader before it replaces the previous one, the hash file must be a JSON object,
// and the local names are fixed here, never taken from the answer.
//
// Threads: every operation runs on the calling thread, normally the updater's worker; a stop
// request (the worker asked to exit) is polled every 500 ms during downloads.
#pragma once

#include "ui/markdown/DatabaseCrawler.h"

namespace vezu
{

class DocUpdater : public MarkdownContentProcessor,
                   public DatabaseCrawler::Logger,
                   public juce::URL::DownloadTaskListener
{
public:
    enum ResultBits
    {
        imagesUpdated = 1,
        contentUpdated = 2,
        serverAnswered = 4,
        errorBit = 8,
        abortedBit = 16
    };

    enum Action
    {
        updateLocalCache = 1,
        updateFromServer,
        createHtmlDocs,
        createSnippetDatabase
    };

    /** Registers itself and its crawler as content processors of the holder. */
    DocUpdater (MarkdownDatabaseHolder& holder, bool silentMode, bool editingShown);
    ~DocUpdater() override;

    /** The text shown when the work ends with that result code; empty for others. */
    static juce::String getResultMessage (int code);

    /** "file:///" and the folder's path with forward slashes, ending with "/". */
    static juce::String getLocalBaseUrl (const juce::File& targetFolder);

    /** True when one of the probe sites (a setting) answers within 2 s; each is tried twice. */
    static bool isOnline();
    static bool canConnectTo (const juce::String& address);

    /** A started worker that runs an updater for the holder and deletes it when it goes. */
    static std::unique_ptr<juce::Thread> startInBackground (MarkdownDatabaseHolder& holder, bool silentMode,
                                                            bool editingShown);

    /** The thread body: in silent mode the server update around the online check, otherwise
        the chosen action. */
    void run();

    void updateDocsFromServer();
    void rebuildLocalCache();
    void createLocalHtmlFiles();

    void logMessage (const juce::String& message) override { showStatusMessage (message); }
    void progress (juce::URL::DownloadTask*, juce::int64 downloaded, juce::int64 total) override;
    void finished (juce::URL::DownloadTask*, bool) override {}

    int getResult() const noexcept { return result; }
    double& getProgress() noexcept { return progressValue; }

    Action action = updateLocalCache;
    juce::String baseURL;
    juce::File targetDirectory;

    /** Status texts; the dialog shows them, tests collect them. Called on the working thread. */
    std::function<void (const juce::String&)> statusFunction;

private:
    void showStatusMessage (const juce::String& m);
    bool downloadFile (const juce::String& name);
    bool stopRequested() const;

    bool silentMode = false;
    bool editingShown = false;
    DatabaseCrawler crawler;
    int result = 0;
    double progressValue = 0.0;
    std::unique_ptr<juce::URL::DownloadTask> currentDownload;
};

} // namespace vezu
