// The dialog that installs the product's sample archive (".hr1", ".hr2" ...) into a folder: the
// worker extracts it there, and on success the folder becomes the sample location and the samples
// count as found.
//
// Threads: message thread, except run() and the listener calls (worker).
#pragma once

#include "streaming/archive/ZevuArchiver.h"
#include "ui/modal/DialogWindowWithBackgroundThread.h"

namespace vezu
{

class ModalBaseWindow;

class SampleDataImporter : public DialogWindowWithBackgroundThread, public zevu::ZevuArchiver::Listener
{
public:
    /** The window the dialog is opened on (not owned; may be null). The archive may be empty. */
    explicit SampleDataImporter (ModalBaseWindow* window, const juce::File& archive = {});
    ~SampleDataImporter() override;

    /** Once shown: asks for the archive and then the folder, each a message window followed
        by a file chooser; a confirmed choice goes into the dialog's chooser. Returns at once. */
    void askForArchiveAndFolder();

    // The overrides keep their bases' names: the dialog's and the archive listener's own
    // descriptions name them so; the importer's calls them canStartTask, taskFinished,
    // reportStatus, reportVerbose and reportCriticalError.
    bool checkConditionsBeforeStartingThread() override;
    void run() override;
    void threadFinished() override;

    void showStatus (const juce::String& text) override;
    void showDetail (const juce::String& text) override;
    void reportError (const juce::String& text) override;

    /** Empty after a successful extraction, else what went wrong. */
    const juce::String& getResult() const noexcept { return result; }
    const juce::String& getCriticalError() const noexcept { return criticalError; }
    ModalBaseWindow* getWindow() const noexcept { return window; }

    juce::File getArchiveFile() const;
    juce::File getTargetFolder() const;

    /** The zero-ended text at the start of the archive, read no further than maxLeadingText bytes. */
    juce::String readLeadingText() const;
    static constexpr int maxLeadingText = 65536;

    static juce::File getDefaultTargetFolder();
    static juce::String getArchivePrompt();
    static constexpr const char* archiveVersion = "1.0.0";

    double getPartProgress() const noexcept { return partProgress.load(); }
    double getTotalProgress() const noexcept { return totalProgress.load(); }

protected:
    void updateShownProgress() override;

private:
    void showFirstStatus();
    void launchChooser (bool forFolder);
    void chooserAnswered (bool forFolder, const juce::File& chosen);

    ModalBaseWindow* window;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::String result, criticalError;
    std::unique_ptr<juce::FilenameComponent> archiveChooser, folderChooser;
    std::unique_ptr<juce::ProgressBar> partProgressBar, totalProgressBar;
    std::atomic<double> partProgress{ 0.0 }, totalProgress{ 0.0 }; // written by the worker
    double shownPartProgress = 0.0, shownTotalProgress = 0.0;

    // What the controls held at "OK": the worker never reads the controls themselves.
    juce::File taskArchive, taskTarget;
    int taskOverwriteMode = 0;
    bool taskDeletesArchive = false;
};

} // namespace vezu
