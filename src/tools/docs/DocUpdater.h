// The documentation updater's work: fetching "content.dat" and "images.dat" from the
// documentation server when its "hash.json" says they changed, rebuilding them from the local
// markdown repository, and exporting the documentation as a static web site.
//
// What the server sends is data only: a downloaded file must expand to a value tree through
// the bounded reader before it replaces the previous one, the hash file must be a JSON object,
// and the local names are fixed here, never taken from the answer.
//
// It is the "Update documentation" dialog too: interactively the user picks the action, the base
// URL and the folders, "OK" runs it on the dialog's worker and message windows tell the outcome;
// a silent dialog starts the server update at once.
//
// Threads: message thread, except run() and what it calls (the dialog's worker, or the thread of
// startInBackground); a stop request (the worker asked to exit) is polled every 500 ms during
// downloads.
#pragma once

#include "ui/markdown/DatabaseCrawler.h"
#include "ui/markdown/MarkdownHelpButton.h"
#include "ui/modal/DialogWindowWithBackgroundThread.h"

namespace vezu
{

class DocUpdater : public DialogWindowWithBackgroundThread,
                   public MarkdownContentProcessor,
                   public DatabaseCrawler::Logger,
                   public juce::URL::DownloadTaskListener,
                   public juce::ComboBox::Listener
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

    /** Message thread. Registers itself and its crawler as content processors of the holder.
        Interactive: the action box, the base URL, the repository and target folder choosers
        and "OK"; silent: the status and progress only, and the server update starts at once
        unless startAtOnce is false (a caller that runs it on a thread of its own). */
    DocUpdater (MarkdownDatabaseHolder& holder, bool silentMode, bool editingShown, bool startAtOnce = true);
    ~DocUpdater() override;

    /** The silent dialog that fetches the documentation from the server, for the caller to show
        (handed to a modal parent, which then owns it; it closes itself when done). */
    static std::unique_ptr<DocUpdater> createDocUpdater (MarkdownDatabaseHolder& holder);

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
    void run() override;

    /** Message thread, after the task: "Cache was updated" after a local rebuild, then
        "Update finished" with the result's message (outside silent mode). */
    void threadFinished() override;

    /** Takes the chosen action, base URL and target folder from the controls. */
    bool checkConditionsBeforeStartingThread() override;

    /** "Create local HTML offline docs" shows the target directory chooser. */
    void comboBoxChanged (juce::ComboBox* box) override;

    juce::FilenameComponent* getRepositoryChooser() const noexcept { return repositoryChooser.get(); }
    juce::FilenameComponent* getTargetChooser() const noexcept { return targetChooser.get(); }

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

    /** The message windows of the end; by default the alert helpers' windows. */
    std::function<void (const juce::String& title, const juce::String& text, int icon)> messageFunction;

protected:
    void updateShownProgress() override;

private:
    void reportStatus (const juce::String& m);
    bool downloadFile (const juce::String& name);
    bool stopRequested() const;

    std::unique_ptr<MarkdownHelpButton> actionHelp, urlHelp;
    bool silentMode = false;
    bool editingShown = false;
    std::unique_ptr<juce::FilenameComponent> repositoryChooser, targetChooser;
    DatabaseCrawler crawler;
    int result = 0;
    double progressValue = 0.0;
    std::unique_ptr<juce::URL::DownloadTask> currentDownload;
};

} // namespace vezu
