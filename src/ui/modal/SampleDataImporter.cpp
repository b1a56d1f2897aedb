/*
 * Runs a sample installation from choosing the files to reporting the outcome. The controls are
 * filled by hand or through a chain of message windows and file choosers; the start check then
 * copies their values into the task members, which the worker uses to extract the archive and set
 * the sample location. The worker leaves its outcome in two texts, one for the run and one for
 * errors reported by the archiver, and the finish on the message thread reads both. Progress
 * travels through atomics that are copied into plain values for the progress bars.
 */
#include "ui/modal/SampleDataImporter.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/files/FrontendHandler.h"
#include "runtime/ProjectInfo.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/modal/MessageWithIcon.h"
#include "ui/modal/ModalBaseWindow.h"

namespace vezu
{

namespace
{
constexpr const char* errorTitle = "Error during sample installation";
constexpr const char* locationPrompt = "Please select the location where you want to install the samples";
} // namespace

SampleDataImporter::SampleDataImporter (ModalBaseWindow* w, const juce::File& archive)
    : DialogWindowWithBackgroundThread ("Install Sample Archive"), window (w)
{
    // A folder that cannot be made stays the default all the same; the check at "OK" tells.
    const auto target = getDefaultTargetFolder();
    target.createDirectory();

    // The three flags mean editable, directory and for saving, so this one picks an existing file
    // and the next one a folder.
    archiveChooser = std::make_unique<juce::FilenameComponent> ("Sample Archive Location", archive, true, false, false,
                                                                "*.hr1", juce::String(), "Choose the Sample Archive");
    archiveChooser->setSize (300, 24);
    addCustomComponent (archiveChooser.get());

    folderChooser = std::make_unique<juce::FilenameComponent> (
        "Sample Folder", target, true, true, true, juce::String(), juce::String(), "Choose the Sample location folder");
    folderChooser->setSize (300, 24);
    addCustomComponent (folderChooser.get());

    // The order of the items matters: the selected index is passed on as the overwrite mode, and
    // index 1 of the next box means delete.
    addComboBox ("overwrite", { "Overwrite if newer", "Leave existing files", "Force overwrite" },
                 "Overwrite existing samples");
    addComboBox ("deleteArchive", { "No", "Yes" }, "Delete Sample Archive after extraction");

    // The bar keeps a reference to this plain double, which is why the worker writes a separate
    // atomic instead.
    partProgressBar = std::make_unique<juce::ProgressBar> (shownPartProgress);
    partProgressBar->setName ("Part Progress");
    partProgressBar->setSize (300, 24);
    addCustomComponent (partProgressBar.get());

    totalProgressBar = std::make_unique<juce::ProgressBar> (shownTotalProgress);
    totalProgressBar->setName ("Total Progress");
    totalProgressBar->setSize (300, 24);
    addCustomComponent (totalProgressBar.get());

    addBasicComponents (true);
    showFirstStatus();
}

void SampleDataImporter::updateShownProgress()
{
    DialogWindowWithBackgroundThread::updateShownProgress();
    shownPartProgress = partProgress.load();
    shownTotalProgress = totalProgress.load();
}

void SampleDataImporter::showFirstStatus()
{
    // The archive is asked for first: with both missing, the status names the archive, and the
    // folder only once the archive exists.
    if (getArchiveFile().existsAsFile() && getTargetFolder().isDirectory())
        showStatusMessage ("Press OK to extract the samples");
    else if (getArchiveFile().existsAsFile())
        showStatusMessage ("Please choose the target directory");
    else
        showStatusMessage ("Please choose the Sample Archive file");
}

void SampleDataImporter::askForArchiveAndFolder()
{
    // The dialog may be closed before the message window is answered; the callback then does
    // nothing.
    juce::Component::SafePointer<SampleDataImporter> safe (this);

    AlertHelpers::showMessageWindowAsync ("Choose the Sample Archive", getArchivePrompt(), MessageWithIcon::Information,
                                          [safe]
                                          {
                                              if (auto* d = safe.getComponent())
                                                  d->launchChooser (false);
                                          });
}

void SampleDataImporter::launchChooser (bool forFolder)
{
    using Browser = juce::FileBrowserComponent;

    // Held in a member because an asynchronous chooser must stay alive until it has answered; a
    // local one would be destroyed on return.
    if (forFolder)
        fileChooser =
            std::make_unique<juce::FileChooser> ("Choose the Sample location folder", getDefaultTargetFolder());
    else
        fileChooser = std::make_unique<juce::FileChooser> (
            "Choose the Sample Archive", juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*.hr1");

    const auto flags = Browser::openMode | (forFolder ? Browser::canSelectDirectories : Browser::canSelectFiles);
    juce::Component::SafePointer<SampleDataImporter> safe (this);

    fileChooser->launchAsync (flags,
                              [safe, forFolder] (const juce::FileChooser& chooser)
                              {
                                  if (auto* d = safe.getComponent())
                                      d->chooserAnswered (forFolder, chooser.getResult());
                              });
}

void SampleDataImporter::chooserAnswered (bool forFolder, const juce::File& chosen)
{
    // A cancelled chooser keeps what the dialog holds.
    if (chosen != juce::File())
        (forFolder ? folderChooser : archiveChooser)->setCurrentFile (chosen, false);

    // Refreshed after a cancel too, since the files in the dialog may have been changed by hand
    // meanwhile.
    showFirstStatus();

    // The chain ends with the folder. A cancelled archive chooser still leads on to the folder
    // question.
    if (forFolder)
        return;

    juce::Component::SafePointer<SampleDataImporter> safe (this);

    AlertHelpers::showMessageWindowAsync ("Choose the Sample location folder", locationPrompt,
                                          MessageWithIcon::Information,
                                          [safe]
                                          {
                                              if (auto* d = safe.getComponent())
                                                  d->launchChooser (true);
                                          });
}

SampleDataImporter::~SampleDataImporter()
{
    // The worker writes the members below: it must be gone before they are.
    stopThread();

    // The alert window lays its custom components out again while the base goes; these are ours.
    while (getNumCustomComponents() > 0)
        removeCustomComponent (0);
}

juce::File SampleDataImporter::getDefaultTargetFolder()
{
    // The program files folder of this platform (/usr/share, /opt) is not writable for the
    // user who runs the plug-in, so the samples go to the user's data folder.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".local/share")
        .getChildFile (project::makerName)
        .getChildFile (project::productName)
        .getChildFile ("Samples");
}

juce::String SampleDataImporter::getArchivePrompt()
{
    // The version runs straight into the extension, so the text reads "... Resources 1.0.0.hr1
    // file ...".
    return juce::String ("Please select the ") + project::productName + " Resources " + archiveVersion +
           ".hr1 file that you've downloaded";
}

juce::File SampleDataImporter::getArchiveFile() const
{
    return archiveChooser->getCurrentFile();
}

juce::File SampleDataImporter::getTargetFolder() const
{
    return folderChooser->getCurrentFile();
}

juce::String SampleDataImporter::readLeadingText() const
{
    juce::FileInputStream in (getArchiveFile());
    juce::MemoryOutputStream text;

    // An archive without a zero byte near its start is not read whole: the user picks the file, and
    // a multi-gigabyte archive read into one text would take that much memory.
    if (in.openedOk())
        for (int i = 0; i < maxLeadingText; ++i)
        {
            char c = 0;

            // Stops at the end of the file or at the first zero, which is not kept: the bytes 'a',
            // 'b', 0, 'c' give "ab". A file that can't be opened gives an empty text.
            if (in.read (&c, 1) != 1 || c == 0)
                break;

            text.writeByte (c);
        }

    return text.toUTF8();
}

bool SampleDataImporter::checkConditionsBeforeStartingThread()
{
    const auto archive = getArchiveFile();

    if (archive == juce::File() || !archive.existsAsFile())
    {
        AlertHelpers::showMessageWindowAsync ("No Sample Archive selected", getArchivePrompt(),
                                              MessageWithIcon::Warning);
        return false;
    }

    if (!getTargetFolder().isDirectory())
    {
        AlertHelpers::showMessageWindowAsync ("No Sample Location selected", locationPrompt, MessageWithIcon::Warning);
        return false;
    }

    // Copied only once both checks have passed, and before the worker starts, so later changes to
    // the controls don't reach a running task.
    taskArchive = archive;
    taskTarget = getTargetFolder();
    // A box with no selection answers -1, which becomes mode 0 here; for the deletion below, -1 is
    // not 1, so the archive is kept.
    taskOverwriteMode = juce::jlimit (0, 2, getComboBoxComponent ("overwrite")->getSelectedItemIndex());
    taskDeletesArchive = getComboBoxComponent ("deleteArchive")->getSelectedItemIndex() == 1;
    return true;
}

void SampleDataImporter::run()
{
    // Checked again on the worker, as the folder can disappear after the check at "OK".
    if (!taskTarget.isDirectory())
    {
        result = "You haven't specified a valid target directory";
        return;
    }

    showStatusMessage ("Reading metadata");
    showStatusMessage ("Importing Samples");

    // The dialog is the archiver's listener, so status and error texts arrive through the
    // overrides at the end.
    zevu::ZevuArchiver archiver (getCurrentThread(), this);
    zevu::ZevuArchiver::ExtractionOptions options;
    options.overwriteMode = taskOverwriteMode;
    options.sourceFile = taskArchive;
    options.targetDirectory = taskTarget;
    // The archiver gets pointers into this dialog, which stay valid because the destructor stops
    // the thread before the members go.
    options.progress = &getProgressCounter();
    options.partProgress = &partProgress;
    options.totalProgress = &totalProgress;

    // Without a controller the option keeps its own default.
    if (auto* controller = window != nullptr ? window->getMainController() : nullptr)
        options.maxUnpackedBytes = hostOf (controller)->readMaxUnpackedBytesSetting();

    // A critical error reported by an extraction that still ends well moves the sample location
    // all the same; the finish shows the error and leaves the found flag and the archive alone.
    if (!archiver.extractSampleData (options))
    {
        result = "Something went wrong during extraction";
        return;
    }

    auto* mc = window != nullptr ? window->getMainController() : nullptr;
    auto* handler = mc != nullptr ? hostOf (mc)->getFrontendHandler() : nullptr;

    // The samples are already unpacked at this point. This failure and the next one leave them in
    // the target folder and only report that the location wasn't set.
    if (handler == nullptr)
    {
        result = "No sample location can be set without the plug-in";
        return;
    }

    // Set only after the extraction succeeded, so a failed one leaves the previous sample location
    // in place.
    if (const auto r = handler->setSampleLocation (taskTarget); r.failed())
    {
        result = r.getErrorMessage();
        return;
    }

    // An empty text is what the finish takes for success, so any text left from before must be
    // cleared.
    result = {};
}

void SampleDataImporter::threadFinished()
{
    // Comes before the result, so a reported error is shown even when the run ended with an empty
    // result, and it hides the result's text when both are set.
    if (criticalError.isNotEmpty())
    {
        AlertHelpers::showMessageWindowAsync (errorTitle, criticalError, MessageWithIcon::Information);
        return;
    }

    if (result.isNotEmpty())
    {
        AlertHelpers::showMessageWindowAsync (errorTitle, result, MessageWithIcon::Information);
        return;
    }

    AlertHelpers::showMessageWindowAsync ("Samples imported",
                                          "All samples were imported successfully. Please relaunch the instrument.",
                                          MessageWithIcon::Information);

    if (auto* mc = window != nullptr ? window->getMainController() : nullptr)
        if (auto* handler = hostOf (mc)->getFrontendHandler())
        {
            // The flag is set before availability is applied, so that the handler works from the
            // new state.
            handler->setAllSamplesFound (true);
            handler->applySampleAvailability();
        }

    // Reached only when both texts are empty: after a failure the user still has the archive to
    // try again. The copied task values decide, not what the controls show now.
    if (taskDeletesArchive && taskArchive.existsAsFile())
        taskArchive.deleteFile();
}

void SampleDataImporter::showStatus (const juce::String& text)
{
    showStatusMessage (text);
}

// Details are dropped; the dialog shows status texts only.
void SampleDataImporter::showDetail (const juce::String&) {}

void SampleDataImporter::reportError (const juce::String& text)
{
    showStatusMessage (text);
    // Recording the error doesn't stop the extraction. A later error replaces an earlier one, so
    // the finish shows the last.
    criticalError = text;
}

} // namespace vezu
