/*
 * Compares the server's hashes with the cached ones, downloads the data files that differ,
 * rebuilds the cache from markdown or exports HTML pages, depending on mode and action. Controls
 * are copied into plain members before the worker starts; run() then works from those members and
 * collects its outcome as bits in the result, which threadFinished() turns into a message. One
 * progress value is shared by the holder, the crawler and the downloads. A data file goes through
 * a temporary file and a check before it replaces the cached one, and the hash file is written
 * last, so an interrupted update is repeated next time.
 */
#include "tools/docs/DocUpdater.h"

#include "engine/settings/DocumentationSettings.h"
#include "runtime/text/JSONReader.h"
#include "ui/modal/AlertHelpers.h"

namespace vezu
{

namespace
{
// A hash file is a few lines; an answer beyond this is no hash file.
constexpr int maxHashFileBytes = 1 << 20;

// Runs an updater on a thread that is not the dialog's own worker. The updater is built with
// startAtOnce false, because otherwise the dialog's worker would run the same update a second
// time.
struct DocUpdateThread : juce::Thread
{
    DocUpdateThread (MarkdownDatabaseHolder& h, bool silent, bool editing)
        : juce::Thread ("Update documentation"), updater (h, silent, editing, false)
    {
    }

    // The thread has to end here, before the updater member is destroyed, since run() is still
    // using it. Deleting this object can therefore block the caller for up to 6 s.
    ~DocUpdateThread() override { stopThread (6000); }

    void run() override { updater.run(); }

    DocUpdater updater;
};

JSONReader::Limits hashFileLimits()
{
    JSONReader::Limits limits;
    limits.maxBytes = (size_t) maxHashFileBytes;
    return limits;
}

// The server's answer and the cached copy alike: JUCE's parser recurses once per bracket.
juce::var readDocHashJson (const juce::String& text)
{
    // An array, a plain number or text that does not parse all become a void value, so callers
    // need a single isVoid() test.
    const auto v = JSONReader::parse (text, hashFileLimits());
    return v.isObject() ? v : juce::var();
}

juce::var readDocHashFile (const juce::File& file)
{
    // A missing or damaged file gives a void value. Its keys then read as empty text, which
    // differs from any real hash of the server, so the data files are fetched again.
    juce::var v;
    return JSONReader::parseFile (file, v, hashFileLimits()).wasOk() && v.isObject() ? v : juce::var();
}
} // namespace

DocUpdater::DocUpdater (MarkdownDatabaseHolder& h, bool silent, bool editing, bool startAtOnce)
    : DialogWindowWithBackgroundThread ("Update documentation"), MarkdownContentProcessor (h), silentMode (silent),
      editingShown (editing), crawler (h)
{
    // The holder is given plain pointers to this object, the crawler and the progress value. The
    // destructor has to take back each of them.
    holder.addContentProcessor (this);
    holder.addContentProcessor (&crawler);
    holder.setProgressCounter (&progressValue);
    crawler.progressCounter = &progressValue;
    crawler.setLogger (this, false);

    baseURL = holder.getBaseURL().toString (false);
    targetDirectory = holder.getDatabaseRootDirectory().getSiblingFile ("html_build");

    if (!editingShown)
        action = updateFromServer;

    // The dialog goes once its task ended: the windows must not wait on it.
    messageFunction = [] (const juce::String& title, const juce::String& text, int icon)
    { AlertHelpers::showMessageWindowAsync (title, text, icon); };

    // Silent mode builds no action box, URL field or choosers, so those pointers stay null and
    // every later use of them is guarded. Starting the worker is the last step, after the members
    // it reads have been set.
    if (silentMode)
    {
        addBasicComponents (false);

        if (startAtOnce)
            runThread();

        return;
    }

    // The order of the items must match the Action enum, which starts at 1: the selected id is
    // cast straight to an Action. A new action needs its entry at the same place in both.
    addComboBox ("action",
                 { "Update local cached file", "Update docs from server", "Create local HTML offline docs",
                   "Create Snippet database files" },
                 "Action");
    auto* actionBox = getComboBoxComponent ("action");
    // Selected before the listener is attached and without notification, as comboBoxChanged()
    // needs the target chooser, which does not exist yet.
    actionBox->setSelectedId (editingShown ? updateLocalCache : updateFromServer, juce::dontSendNotification);
    actionBox->addListener (this);
    actionHelp = MarkdownHelpButton::createAndAttach (
        actionBox, "### Update documentation\n"
                   "- **Update local cached file**: rebuilds the cached content and images from the markdown "
                   "repository.\n"
                   "- **Update docs from server**: fetches the cached files from the documentation server when "
                   "they changed.\n"
                   "- **Create local HTML offline docs**: writes the documentation as HTML pages into the target "
                   "directory.\n"
                   "- **Create Snippet database files**: nothing to do in this product.");

    addTextEditor ("baseURL", baseURL, "Base URL");
    urlHelp = MarkdownHelpButton::createAndAttach (
        getTextEditor ("baseURL"),
        "### Base URL\nThe address every link of the exported pages starts with. It must end with a slash "
        "(`/`); empty, the target directory is used as a local address.\n\n"
        "The template's header must contain the wildcard `{BASE_URL}` inside this line:\n\n"
        "```\n<base href=\"{BASE_URL}\"/>\n```");

    const auto root = holder.getDatabaseRootDirectory();
    repositoryChooser =
        std::make_unique<juce::FilenameComponent> ("Markdown Repository", root, false, true, false, juce::String(),
                                                   juce::String(), "No markdown repository specified");
    repositoryChooser->setSize (400, 32);
    addCustomComponent (repositoryChooser.get());

    targetChooser =
        std::make_unique<juce::FilenameComponent> ("Target directory", targetDirectory, true, true, true,
                                                   juce::String(), juce::String(), "Select a HTML target directory");
    targetChooser->setSize (400, 32);
    addCustomComponent (targetChooser.get());
    // Hidden at first because neither possible initial action exports HTML; comboBoxChanged()
    // shows it when that action is picked.
    targetChooser->setVisible (false);

    addBasicComponents (true);
}

DocUpdater::~DocUpdater()
{
    // The worker calls into this object: it ends before anything goes.
    stopThread();
    // Only dropped after the worker has ended, because the worker polls this pointer in
    // downloadFile().
    currentDownload.reset();

    // The alert window lays its custom components out again while the base goes; these are ours.
    while (getNumCustomComponents() > 0)
        removeCustomComponent (0);

    actionHelp = nullptr;
    urlHelp = nullptr;

    holder.clearProgressCounter (&progressValue);

    // Both processors leave the holder while they are still alive; the crawler is a member and is
    // destroyed right after this body.
    holder.removeContentProcessor (this);
    holder.removeContentProcessor (&crawler);
}

std::unique_ptr<DocUpdater> DocUpdater::createDocUpdater (MarkdownDatabaseHolder& h)
{
    // The default startAtOnce applies, so the update is already started when the caller receives
    // the dialog.
    return std::make_unique<DocUpdater> (h, true, false);
}

void DocUpdater::comboBoxChanged (juce::ComboBox* box)
{
    if (box == getComboBoxComponent ("action") && targetChooser != nullptr)
    {
        targetChooser->setVisible (box->getSelectedId() == createHtmlDocs);
        resized();
    }
}

// Copies the controls on the message thread so that the worker never has to touch a component.
// Where a control is missing, the value set by the constructor stays. The limit turns id 0,
// nothing selected, into updateLocalCache.
bool DocUpdater::checkConditionsBeforeStartingThread()
{
    if (auto* box = getComboBoxComponent ("action"))
        action = (Action) juce::jlimit ((int) updateLocalCache, (int) createSnippetDatabase, box->getSelectedId());

    if (auto* editor = getTextEditor ("baseURL"))
        baseURL = editor->getText();

    if (targetChooser != nullptr)
        targetDirectory = targetChooser->getCurrentFile();

    return true;
}

void DocUpdater::updateShownProgress()
{
    setProgress (progressValue);
    DialogWindowWithBackgroundThread::updateShownProgress();
}

void DocUpdater::threadFinished()
{
    // Forcing the cached data again undoes the switch that rebuildLocalCache() made before
    // crawling.
    if (!silentMode && action == updateLocalCache)
    {
        messageFunction ("Cache was updated", "Press OK to rebuild the indexes", 0);
        holder.setForceCachedDataUse (true);
    }

    // A result of 0 means that no server update ran and no error was noted, so no closing window
    // appears.
    if (result != 0 && !silentMode)
        messageFunction ("Update finished", getResultMessage (result), (result & errorBit) != 0 ? 3 : 0);
}

std::unique_ptr<juce::Thread> DocUpdater::startInBackground (MarkdownDatabaseHolder& h, bool silent, bool editing)
{
    auto t = std::make_unique<DocUpdateThread> (h, silent, editing);
    t->startThread();
    return t;
}

// The codes are sums of ResultBits. For example 6 is serverAnswered 4 plus contentUpdated 2, and
// 14 is the same with errorBit 8 added: content.dat was fetched but failed its check. 24 is
// errorBit 8 plus abortedBit 16.
juce::String DocUpdater::getResultMessage (int code)
{
    switch (code)
    {
    case 4:
        return "Everything is up to date";
    case 5:
        return "Updated Image blob";
    case 6:
        return "Updated Content blob";
    case 7:
        return "Updated Content and Image blob";
    case 8:
        return "Can't connect to server";
    case 13:
        return "The Image.dat file is corrupt";
    case 14:
        return "The Content.dat file is corrupt";
    case 24:
        return "Operation aborted by user";
    default:
        return {};
    }
}

juce::String DocUpdater::getLocalBaseUrl (const juce::File& targetFolder)
{
    auto path = targetFolder.getFullPathName().replaceCharacter ('\\', '/');

    // "file:///" already carries the slash that starts an absolute path.
    while (path.startsWithChar ('/'))
        path = path.substring (1);

    if (!path.endsWithChar ('/'))
        path << "/";

    return "file:///" + path;
}

bool DocUpdater::canConnectTo (const juce::String& address)
{
    const auto options =
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress).withConnectionTimeoutMs (2000);
    // Only whether a stream opens counts; nothing is read from it.
    return juce::URL (address).createInputStream (options) != nullptr;
}

bool DocUpdater::isOnline()
{
    // All sites are tried once before the second pass begins. With three sites that do not answer,
    // that is six tries of up to 2 s each, about 12 s. A stop request also enters the return,
    // which then gives false.
    const auto sites = DocumentationSettings::getProbeSites();

    // A stop request ends the probing between two tries.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& s : sites)
            if (juce::Thread::currentThreadShouldExit() || canConnectTo (s))
                return !juce::Thread::currentThreadShouldExit();

    return false;
}

bool DocUpdater::stopRequested() const
{
    // Asks the thread that is running the code, not the dialog's worker, so the same check works
    // under startInBackground(). On the message thread it is false.
    return juce::Thread::currentThreadShouldExit();
}

void DocUpdater::reportStatus (const juce::String& m)
{
    if (statusFunction)
        statusFunction (m);

    // The status field takes the message lock: only from the dialog's own worker (which gives
    // the lock up when asked to exit) or the message thread, never from a thread of another
    // owner that the message thread may be waiting for.
    const auto* worker = getCurrentThread();

    // The null test matters: a thread not created by JUCE has no current Thread object, and two
    // null pointers would compare equal.
    if ((worker != nullptr && juce::Thread::getCurrentThread() == worker) ||
        juce::MessageManager::getInstance()->isThisTheMessageThread())
        DialogWindowWithBackgroundThread::showStatusMessage (m);
}

void DocUpdater::progress (juce::URL::DownloadTask*, juce::int64 downloaded, juce::int64 total)
{
    // A download of unknown length reports -1 (or 0): the quotient would be negative or not a
    // number, so the bar keeps its last value.
    if (total > 0)
        progressValue = (double) downloaded / (double) total;
}

void DocUpdater::run()
{
    // After the opening notification, every path sends exactly one closing one with false as its
    // first argument: here when offline, otherwise inside updateDocsFromServer(). A new early
    // return there must keep this, or listeners are left waiting for the end.
    if (silentMode)
    {
        holder.notifyUpdateListeners (true, false);

        if (isOnline())
        {
            updateDocsFromServer();
            holder.setForceCachedDataUse (!editingShown);
        }
        else
        {
            if (editingShown)
                holder.setForceCachedDataUse (false);

            holder.notifyUpdateListeners (false, false);
        }

        return;
    }

    switch (action)
    {
    case updateLocalCache:
        rebuildLocalCache();
        break;
    case updateFromServer:
        updateDocsFromServer();
        break;
    case createHtmlDocs:
        createLocalHtmlFiles();
        break;
    case createSnippetDatabase:
        break;
    }
}

void DocUpdater::updateDocsFromServer()
{
    if (!silentMode)
        reportStatus ("Fetching hash from server");

    juce::String answer;
    const auto options =
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress).withConnectionTimeoutMs (6000);

    // The timeout is lifted for the fetch, as in downloadFile(), and has to be restored before any
    // return.
    setTimeoutMs (-1);

    if (auto stream = juce::URL (baseURL + "cache/hash.json").createInputStream (options))
    {
        juce::MemoryOutputStream text;
        // Reading stops at 1,048,576 bytes, so an endless answer cannot fill the memory.
        text.writeFromInputStream (*stream, maxHashFileBytes);
        answer = text.toString();
    }

    setTimeoutMs (6000);

    if (stopRequested())
    {
        holder.notifyUpdateListeners (false, false);
        result = errorBit | abortedBit;
        return;
    }

    const auto serverHash = readDocHashJson (answer);

    // No answer, or one that is not a hash object: nothing from this server is used.
    if (serverHash.isVoid())
    {
        holder.notifyUpdateListeners (false, false);
        result = errorBit;
        return;
    }

    // Assigned rather than added, which clears the bits of an earlier run. If both files match,
    // the result stays 4, "Everything is up to date".
    result = serverAnswered;

    const auto cache = holder.getCachedDocFolder();
    const auto localHash = readDocHashFile (cache.getChildFile ("hash.json"));

    for (auto [name, key] : { std::pair<const char*, const char*>{ "content.dat", "content-hash" },
                              std::pair<const char*, const char*>{ "images.dat", "image-hash" } })
    {
        // The file must exist as well: a matching hash alone would leave a deleted data file
        // missing for good.
        if (serverHash[key].toString() == localHash[key].toString() && cache.getChildFile (name).existsAsFile())
            continue;

        // False means a stop request only. The result is overwritten with 24 and hash.json is not
        // written, so a content.dat already replaced in this run is fetched again next time.
        if (!downloadFile (name))
        {
            holder.notifyUpdateListeners (false, false);
            result = errorBit | abortedBit;
            return;
        }
    }

    // After a damaged download the old hash stays, so the next update tries again.
    if ((result & errorBit) == 0)
        cache.getChildFile ("hash.json").replaceWithText (juce::JSON::toString (serverHash, false, 15));

    if (!silentMode)
        reportStatus ("Rebuilding indexes");

    holder.rebuildDatabase();
    holder.notifyUpdateListeners (false, true);
}

// Returns false only when stopped. A failed or damaged download returns true with errorBit set, so
// the loop still handles the other file.
bool DocUpdater::downloadFile (const juce::String& name)
{
    if (!silentMode)
        reportStatus ("Downloading " + name);

    const auto cache = holder.getCachedDocFolder();

    if (!cache.isDirectory())
        cache.createDirectory();

    const auto temp = cache.getChildFile ("temp.dat");
    // Removes what an interrupted earlier run may have left behind.
    temp.deleteFile();

    // A stop waits for the download as long as it runs; the usual timeout is back after it.
    setTimeoutMs (-1);

    currentDownload = juce::URL (baseURL + "cache/" + name)
                          .downloadToFile (temp, juce::URL::DownloadTaskOptions().withListener (this));

    while (currentDownload != nullptr && !currentDownload->isFinished() && !stopRequested())
        juce::Thread::sleep (500);

    setTimeoutMs (6000);

    // The state is read before the task is released, since its error flag and status code go with
    // it.
    const bool stopped = stopRequested();
    const bool failed =
        currentDownload == nullptr || currentDownload->hadError() || currentDownload->statusCode() != 200;
    currentDownload.reset();

    if (stopped)
    {
        temp.deleteFile();
        return false;
    }

    if (!silentMode)
        reportStatus ("Check file integrity");

    juce::ValueTree check;

    // Any status other than 200 counts as a failure, and so does a file that does not expand to a
    // tree. In both cases the previous cached file stays untouched.
    if (failed || MarkdownDataBase::readCachedTree (temp, check).failed())
        result |= errorBit;
    else
        temp.moveFileTo (cache.getChildFile (name));

    temp.deleteFile();
    result |= (name == "content.dat" ? contentUpdated : imagesUpdated) | serverAnswered;
    return true;
}

void DocUpdater::rebuildLocalCache()
{
    reportStatus ("Rebuilding index");
    // Switched off before the crawl, so that the new cache is built from the markdown and not from
    // the old cache.
    holder.setForceCachedDataUse (false);

    reportStatus ("Create Content cache");
    // The crawler lives as long as the dialog, so trees of an earlier run are emptied first.
    crawler.clearContentTree();
    crawler.clearImageTree();
    crawler.createContentTree();

    reportStatus ("Create Image cache");
    crawler.createImageTree();

    const auto cache = holder.getCachedDocFolder();
    cache.createDirectory();
    const auto r = crawler.writeDataFiles (cache);

    if (r.failed())
    {
        reportStatus (r.getErrorMessage());
        result |= errorBit;
    }
}

void DocUpdater::createLocalHtmlFiles()
{
    reportStatus ("Create local HTML files");

    auto base = baseURL.isEmpty() ? getLocalBaseUrl (targetDirectory) : baseURL;

    if (!base.endsWith ("/"))
    {
        reportStatus ("The base URL needs to end with a slash!");
        return;
    }

    // The template is copied into the target and only the copy is edited. The repository's header
    // keeps its wildcard, and each export starts from a fresh one with the base URL chosen this
    // time.
    const auto templateFolder = targetDirectory.getChildFile ("template");
    holder.getDatabaseRootDirectory().getChildFile ("template").copyDirectoryTo (templateFolder);

    const auto header = templateFolder.getChildFile ("header.html");
    const auto text = header.loadFileAsString();

    if (!text.contains ("{BASE_URL}"))
    {
        reportStatus ("Your header file doesn't contain the {BASE_URL} wildcard");
        return;
    }

    // Removing the carriage returns and writing with "\n" gives the header the same line endings
    // on every platform.
    header.replaceWithText (text.replace ("{BASE_URL}", base).removeCharacters ("\r"), false, false, "\n");

    DatabaseCrawler::createImagesInHtmlFolder (targetDirectory, holder, this, &progressValue);
    DatabaseCrawler::createHtmlDocumentation (targetDirectory, holder, this, &progressValue);
}

} // namespace vezu
