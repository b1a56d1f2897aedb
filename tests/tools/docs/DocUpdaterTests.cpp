// The documentation updater's work against a loopback server: the hash check, downloads that
// must expand to a value tree before they replace a file, the results it reports, and the
// local web site export with its base URL.

#include "tools/docs/DocUpdater.h"
#include "engine/settings/DocumentationSettings.h"
#include "pools/compression/ZCompressor.h"

#include "support/ModuleHostFixtures.h"
#include "support/LocalHttpListener.h"
#include "support/ScopedTemporaryHome.h"
#include "ui/markdown/ProjectDocDatabaseHolder.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace vezu
{

namespace
{
// A documentation holder on a folder of its own, emptied before and removed after the test. It
// registers no processors or generators, so the database that the tests look at comes from the
// content.dat in the cache.
struct UpdaterDocHolder : public MarkdownDatabaseHolder
{
    UpdaterDocHolder()
    {
        // The members below are already set up when this runs, so the paths are valid here.
        base.deleteRecursively();
        cache.createDirectory();
        sources.createDirectory();
    }

    ~UpdaterDocHolder() override { base.deleteRecursively(); }

    void registerContentProcessor (MarkdownContentProcessor*) override {}
    void registerItemGenerators() override {}
    juce::File getDatabaseRootDirectory() const override { return sources; }
    juce::File getCachedDocFolder() const override { return cache; }

    // The random part of the name keeps test processes that run at the same time out of each
    // other's files.
    juce::File base =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("vezu-docupdate-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    // Made from base, so base has to stay declared before these two.
    juce::File cache = base.getChildFile ("cache");
    juce::File sources = base.getChildFile ("sources");
};

// Writes down the holder's notifications in the order in which they arrive, so a missing start or
// a doubled end shows up in one comparison.
struct UpdateRecorder : MarkdownDatabaseHolder::ServerUpdateListener
{
    void serverUpdateStarted() override { events.add ("started"); }
    void serverUpdateFinished (bool ok) override { events.add (ok ? "ok" : "failed"); }
    juce::StringArray events;
};

// A compressed value tree like the server's files: a root with one page. The title ends up as the
// first child's tocString in the database, which tells the tests which file was loaded.
juce::MemoryBlock updaterTestBlob (const juce::String& title)
{
    juce::ValueTree v ("Item");
    v.setProperty ("URL", "/", nullptr);
    v.setProperty ("LinkType", 4, nullptr);
    juce::ValueTree child ("Item");
    child.setProperty ("URL", "/page", nullptr);
    child.setProperty ("LinkType", 3, nullptr);
    child.setProperty ("TocString", title, nullptr);
    v.appendChild (child, nullptr);

    juce::MemoryBlock mb;
    // Compressed without a dictionary, as a plain frame.
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> comp;
    comp.compress (v, mb);
    return mb;
}

// The server's files by name; a missing one answers 404.
struct DocServer
{
    // The handler holds this object's address, so a DocServer must stay where it was made.
    test::LocalHttpListener listener{ [this] (const test::LocalHttpListener::Request& r)
                                      {
                                          test::LocalHttpListener::Response response;
                                          // Only the last part of the path counts, so the files
                                          // are found under whatever folders the updater asks for.
                                          const auto name = r.target.fromLastOccurrenceOf ("/", false, false);

                                          // Runs before the answer is sent, while the client is
                                          // still waiting for it.
                                          if (onRequest)
                                              onRequest (name);

                                          // The hash is always answered, even when it is empty or
                                          // no JSON; the bad answers are tested that way.
                                          if (name == "hash.json")
                                              response.body = hash;
                                          else if (files.count (name) > 0)
                                              response.data = files[name];
                                          else
                                              response.status = 404;

                                          return response;
                                      } };
    juce::String hash;
    std::map<juce::String, juce::MemoryBlock> files;
    std::function<void (const juce::String& name)> onRequest; // on the listener's thread
};

// Lists the file names in the order of the requests, repeated ones included.
juce::StringArray requestedDocFiles (const test::LocalHttpListener& l)
{
    juce::StringArray s;

    for (const auto& r : l.getRequests())
        s.add (r.target.fromLastOccurrenceOf ("/", false, false));

    return s;
}
/** A dialog leaves its focus call on the message loop for 200 ms: the loop runs it before the
    test ends, or it would be left over at exit. */
struct DocUpdaterDelayedCalls
{
    // Each test declares this object first, so it is destroyed last, after the updaters are gone.
    // The 300 ms cover the 200 ms of the delayed call.
    ~DocUpdaterDelayedCalls() { juce::MessageManager::getInstance()->runDispatchLoopUntil (300); }
};
} // namespace

TEST (DocUpdater, AServerHashEqualToTheLocalOneIsUpToDateAndDownloadsNothing)
{
    const DocUpdaterDelayedCalls delayedCalls;
    DocServer server;
    // The cached copy below gets the same text, so neither file counts as changed.
    server.hash = "{\"content-hash\": \"c1\", \"image-hash\": \"i1\"}";
    UpdaterDocHolder holder;
    holder.cache.getChildFile ("hash.json").replaceWithText (server.hash);
    holder.cache.getChildFile ("content.dat")
        .replaceWithData (updaterTestBlob ("Old").getData(), updaterTestBlob ("Old").getSize());
    // This isn't a compressed tree. It only has to be there, as an unchanged image file isn't
    // fetched again.
    holder.cache.getChildFile ("images.dat").replaceWithText ("kept");

    // The address is a setting for the whole process, so it is put back for the other tests.
    const auto previousAddress = DocumentationSettings::getBaseAddress();
    DocumentationSettings::setBaseAddress (server.listener.getBaseURL());

    UpdateRecorder updates;
    holder.addUpdateListener (&updates);
    DocUpdater updater (holder, false, false);
    // Can be restored before the run, because the updater took the address when it was
    // constructed, as the next check shows.
    DocumentationSettings::setBaseAddress (previousAddress);

    EXPECT_EQ (updater.baseURL, server.listener.getBaseURL());
    EXPECT_EQ (updater.action, DocUpdater::updateFromServer);
    juce::StringArray status;
    updater.statusFunction = [&] (const juce::String& s) { status.add (s); };
    // Called directly, so the work is done on this thread and is finished when the call returns.
    updater.run();

    EXPECT_EQ (updater.getResult(), 4);
    EXPECT_EQ (DocUpdater::getResultMessage (updater.getResult()), "Everything is up to date");
    EXPECT_EQ (requestedDocFiles (server.listener).joinIntoString ("|"), "hash.json");
    EXPECT_EQ (status.joinIntoString ("|"), "Fetching hash from server|Rebuilding indexes");
    // Only the end is reported; a start is heard in silent mode, as the offline case further down
    // shows.
    EXPECT_EQ (updates.events.joinIntoString ("|"), "ok");
    // The index is rebuilt even without a download, from the content file that was already there.
    EXPECT_EQ (holder.getDatabase().rootItem.children[0].tocString, "Old");
}

TEST (DocUpdater, ChangedFilesAreDownloadedAndADamagedOneLeavesThePreviousFile)
{
    const DocUpdaterDelayedCalls delayedCalls;
    DocServer server;
    server.hash = "{\"content-hash\": \"c2\", \"image-hash\": \"i2\"}";
    server.files["content.dat"] = updaterTestBlob ("New");
    // Eleven bytes of text that arrive without an error but can't be expanded.
    server.files["images.dat"] = juce::MemoryBlock ("not a frame", 11);

    UpdaterDocHolder holder;
    // Both hashes differ from the server's, so both files are requested.
    const auto oldHash = juce::String ("{\"content-hash\": \"c1\", \"image-hash\": \"i1\"}");
    holder.cache.getChildFile ("hash.json").replaceWithText (oldHash);
    holder.cache.getChildFile ("images.dat").replaceWithText ("previous images");

    DocUpdater updater (holder, false, false);
    updater.baseURL = server.listener.getBaseURL();
    updater.run();

    // 15 stands for new content together with damaged images; the steps below give 13 for damaged
    // images alone and 5 for good ones.
    EXPECT_EQ (updater.getResult(), 15);
    EXPECT_EQ (requestedDocFiles (server.listener).joinIntoString ("|"), "hash.json|content.dat|images.dat");
    // A download replaces the cached file only after it could be expanded, so the old images
    // survive.
    EXPECT_EQ (holder.cache.getChildFile ("images.dat").loadFileAsString(), "previous images");
    // Nothing half finished may stay behind in the cache after the failure.
    EXPECT_FALSE (holder.cache.getChildFile ("temp.dat").exists());
    EXPECT_EQ (holder.cache.getChildFile ("hash.json").loadFileAsString(), oldHash); // tried again next time
    // The good half of the update counts: the new content is in use although the images failed.
    EXPECT_EQ (holder.getDatabase().rootItem.children[0].tocString, "New");

    // Only the images changed, and they are damaged.
    server.hash = "{\"content-hash\": \"c2\", \"image-hash\": \"i3\"}";
    // The content hash now equals the server's, so this run is about the image file only.
    holder.cache.getChildFile ("hash.json").replaceWithText ("{\"content-hash\": \"c2\", \"image-hash\": \"i1\"}");
    DocUpdater second (holder, false, false);
    second.baseURL = server.listener.getBaseURL();
    second.run();
    EXPECT_EQ (second.getResult(), 13);
    EXPECT_EQ (DocUpdater::getResultMessage (13), "The Image.dat file is corrupt");

    // A good image file replaces the old one and the server's hash is kept.
    server.files["images.dat"] = updaterTestBlob ("Pictures");
    // The second run failed and left the cached image hash at i1, so this one sees a difference
    // and fetches the images again.
    DocUpdater third (holder, false, false);
    third.baseURL = server.listener.getBaseURL();
    third.run();
    EXPECT_EQ (third.getResult(), 5);
    // Parsed and not compared as text, so the spacing of the stored file doesn't matter.
    EXPECT_EQ (juce::JSON::parse (holder.cache.getChildFile ("hash.json").loadFileAsString())["image-hash"], "i3");
}

// A stop waits for the hash request and each download as long as they run (timeout -1); the
// usual 6000 ms are back after each.
TEST (DocUpdater, TheStopTimeoutIsOffWhileTheHashAndEachBlobAreFetched)
{
    const DocUpdaterDelayedCalls delayedCalls;
    DocServer server;
    server.hash = "{\"content-hash\": \"c2\", \"image-hash\": \"i2\"}";
    server.files["content.dat"] = updaterTestBlob ("New");
    server.files["images.dat"] = updaterTestBlob ("Pictures");

    UpdaterDocHolder holder;
    DocUpdater updater (holder, false, false);
    updater.baseURL = server.listener.getBaseURL();

    // The handler writes on the listener's thread while the test runs on its own, so the map needs
    // the lock.
    std::mutex lock;
    std::map<juce::String, int> timeouts;
    server.onRequest = [&] (const juce::String& name)
    {
        const std::lock_guard<std::mutex> sl (lock);
        // Read while the updater waits for this very answer, which is the moment at which a stop
        // would have to wait.
        timeouts[name] = updater.getTimeoutMs();
    };

    updater.run();
    // Both files were fetched and were good, so all three requests took place.
    EXPECT_EQ (updater.getResult(), 7);

    for (const auto* name : { "hash.json", "content.dat", "images.dat" })
    {
        const std::lock_guard<std::mutex> sl (lock);
        // Looked up by count first, since reading a missing name with [] would add it with 0.
        ASSERT_EQ (timeouts.count (name), 1u) << name;
        EXPECT_EQ (timeouts[name], -1) << name;
    }

    EXPECT_EQ (updater.getTimeoutMs(), 6000);
    // The handler refers to locals that are destroyed before the server, so it is taken away
    // first.
    server.onRequest = nullptr;
}

TEST (DocUpdater, NoUsableAnswerIsCantConnect)
{
    const DocUpdaterDelayedCalls delayedCalls;
    UpdaterDocHolder holder;
    juce::String deadAddress;

    {
        // Opened only to get an address and closed again at once, so nobody answers there
        // afterwards.
        test::LocalHttpListener gone;
        deadAddress = gone.getBaseURL();
    }

    DocServer notJson;
    notJson.hash = "<html>a proxy page</html>";

    // A refused connection and an answer that isn't JSON must lead to the same result.
    for (const auto& address : { deadAddress, notJson.listener.getBaseURL() })
    {
        UpdateRecorder updates;
        holder.addUpdateListener (&updates);
        DocUpdater updater (holder, false, false);
        updater.baseURL = address;
        updater.run();
        EXPECT_EQ (updater.getResult(), 8) << address;
        EXPECT_EQ (DocUpdater::getResultMessage (8), "Can't connect to server");
        EXPECT_EQ (updates.events.joinIntoString ("|"), "failed");
        // The useless answer must not be stored, or it would pass for a cached hash next time.
        EXPECT_FALSE (holder.cache.getChildFile ("hash.json").exists());
    }

    // Offline in silent mode: the listeners hear of the start and of the failure.
    const auto previous = DocumentationSettings::getProbeSites();
    // The updater asks these sites whether it is online; with only the dead address it takes
    // itself to be offline.
    DocumentationSettings::setProbeSites ({ deadAddress });
    UpdateRecorder updates;
    holder.addUpdateListener (&updates);
    DocUpdater silent (holder, true, false, false);
    silent.run();
    DocumentationSettings::setProbeSites (previous);
    // The start is reported before the connection is known, so the failure has to follow it, or a
    // listener would wait for an end that doesn't come.
    EXPECT_EQ (updates.events.joinIntoString ("|"), "started|failed");
}

TEST (DocUpdater, DeepOrEndlessHashFilesCountAsNoHash)
{
    const DocUpdaterDelayedCalls delayedCalls;
    // The server's: no usable answer.
    {
        UpdaterDocHolder holder;
        DocServer deep;
        // 50000 open brackets: a parser that calls itself for each level would run out of stack,
        // so the depth must be limited before parsing.
        deep.hash = juce::String::repeatedString ("[", 50000);
        DocUpdater updater (holder, false, false);
        updater.baseURL = deep.listener.getBaseURL();
        updater.run();
        EXPECT_EQ (updater.getResult(), 8);
    }

    // The cached copy's: both files are fetched again, as without a copy.
    DocServer server;
    server.hash = "{\"content-hash\": \"c1\", \"image-hash\": \"i1\"}";
    server.files["content.dat"] = updaterTestBlob ("New");
    server.files["images.dat"] = updaterTestBlob ("Pictures");

    // "deep" is the bracket file again, as a local copy. /dev/zero delivers bytes without end, so
    // the file may not simply be read until it stops.
    for (const auto* local : { "deep", "/dev/zero" })
    {
        UpdaterDocHolder holder;
        const auto hashFile = holder.cache.getChildFile ("hash.json");

        if (juce::String (local) == "deep")
            hashFile.replaceWithText (juce::String::repeatedString ("[", 100000));
        else
            ASSERT_TRUE (juce::File (local).createSymbolicLink (hashFile, true));

        // Both files exist, so a fetch can't be explained by a missing file, only by the
        // unreadable hash.
        holder.cache.getChildFile ("content.dat").replaceWithText ("old");
        holder.cache.getChildFile ("images.dat").replaceWithText ("old");

        DocUpdater updater (holder, false, false);
        updater.baseURL = server.listener.getBaseURL();
        updater.run();
        // The server is shared by both rounds, so its list still has the requests of the first
        // one. Cutting at the last "hash.json|" leaves this round's.
        EXPECT_EQ (
            requestedDocFiles (server.listener).joinIntoString ("|").fromLastOccurrenceOf ("hash.json|", true, false),
            "hash.json|content.dat|images.dat")
            << local;
    }
}

TEST (DocUpdater, TheLocalBaseUrlHasThreeSlashesAndTheHeaderNeedsItsWildcard)
{
    const DocUpdaterDelayedCalls delayedCalls;
    EXPECT_EQ (DocUpdater::getLocalBaseUrl (juce::File ("/home/u/site")), "file:///home/u/site/");
    EXPECT_EQ (DocUpdater::getLocalBaseUrl (juce::File ("/home/u/site/")), "file:///home/u/site/");

    UpdaterDocHolder holder;
    const auto templ = holder.sources.getChildFile ("template");
    // Also creates the template folder, which the writes below need.
    templ.getChildFile ("header.html").create();
    // Has no {BASE_URL} on purpose, for the second bad case below.
    templ.getChildFile ("header.html").replaceWithText ("<head></head>\n");
    templ.getChildFile ("footer.html").replaceWithText ("</html>\n");

    juce::ValueTree content ("Item");
    content.setProperty ("URL", "/", nullptr);
    juce::ValueTree page ("Item");
    page.setProperty ("URL", "/page", nullptr);
    page.setProperty ("LinkType", 3, nullptr);
    page.setProperty ("TocString", "Page", nullptr);
    // The page's text starts with a header between dashes, followed by the part that is shown.
    page.setProperty ("Content", "---\nkeywords: Page\n---\nText.\n", nullptr);
    content.appendChild (page, nullptr);
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> comp;
    ASSERT_TRUE (comp.compress (content, holder.cache.getChildFile ("content.dat")).wasOk());
    // Has to follow the writing of content.dat, since the page gets into the database from there.
    holder.rebuildDatabase();

    const auto target = holder.base.getChildFile ("out");
    DocUpdater updater (holder, false, true);
    updater.action = DocUpdater::createHtmlDocs;
    updater.targetDirectory = target;
    juce::StringArray status;
    updater.statusFunction = [&] (const juce::String& s) { status.add (s); };

    // The first address fails for its missing slash. The empty one is accepted, and the run then
    // fails at the header without a wildcard.
    for (const auto* badBase : { "https://docs.example", "" })
    {
        updater.baseURL = badBase;
        status.clear();
        updater.run();
        EXPECT_FALSE (target.getChildFile ("page.html").exists()) << badBase;
        // Entry 0 is the message before the check, entry 1 the reason for stopping.
        EXPECT_EQ (status[1],
                   juce::String (*badBase != 0 ? "The base URL needs to end with a slash!"
                                               : "Your header file doesn't contain the {BASE_URL} wildcard"));
    }

    templ.getChildFile ("header.html").replaceWithText ("<base href=\"{BASE_URL}\"/>\r\n");
    // An empty address stands for the target folder itself, as a file URL.
    updater.baseURL = {};
    updater.run();
    // The wildcard is replaced, and the line end written as \r\n comes out as \n.
    EXPECT_EQ (target.getChildFile ("template/header.html").loadFileAsString(),
               "<base href=\"" + DocUpdater::getLocalBaseUrl (target) + "\"/>\n");
    // The exported header stands at the top of the page with its address filled in.
    EXPECT_TRUE (target.getChildFile ("page.html").loadFileAsString().startsWith ("<base href=\"file:///"));
    // A script that sets a variable rather than plain JSON, so a page opened from disk can load it
    // with a script tag.
    EXPECT_TRUE (target.getChildFile ("template/scripts/toc.json").loadFileAsString().startsWith ("var rootDb = "));
}

TEST (DocUpdater, TheDialogOffersTheActionsAndRunsTheChosenOneFromOK)
{
    const DocUpdaterDelayedCalls delayedCalls;
    DocServer server;
    server.hash = "{\"content-hash\": \"c\", \"image-hash\": \"i\"}";
    UpdaterDocHolder holder;
    holder.cache.getChildFile ("hash.json").replaceWithText (server.hash);
    holder.cache.getChildFile ("content.dat")
        .replaceWithData (updaterTestBlob ("Old").getData(), updaterTestBlob ("Old").getSize());
    holder.cache.getChildFile ("images.dat").replaceWithText ("kept");

    // With editing shown the first action is chosen, else the server update.
    for (const bool editing : { true, false })
    {
        DocUpdater dialog (holder, false, editing);
        EXPECT_EQ (dialog.getName(), "Update documentation");
        auto* box = dialog.getComboBoxComponent ("action");
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getNumItems(), 4);
        EXPECT_EQ (box->getItemText (2), "Create local HTML offline docs");
        EXPECT_EQ (box->getSelectedId(), editing ? 1 : 2);
        ASSERT_NE (dialog.getTextEditor ("baseURL"), nullptr);
        ASSERT_NE (dialog.getRepositoryChooser(), nullptr);
        EXPECT_EQ (dialog.getRepositoryChooser()->getCurrentFile(), holder.sources);
        ASSERT_NE (dialog.getTargetChooser(), nullptr);
        // The export goes next to the sources by default, not into them.
        EXPECT_EQ (dialog.getTargetChooser()->getCurrentFile(), holder.sources.getSiblingFile ("html_build"));
        EXPECT_NE (dialog.getButton ("OK"), nullptr);

        // The target directory shows only for the HTML export.
        EXPECT_FALSE (dialog.getTargetChooser()->isVisible());
        // The synchronous notification makes the dialog react before the next line looks at it.
        box->setSelectedId (3, juce::sendNotificationSync);
        EXPECT_TRUE (dialog.getTargetChooser()->isVisible());
        box->setSelectedId (1, juce::sendNotificationSync);
        EXPECT_FALSE (dialog.getTargetChooser()->isVisible());
    }

    // "Update docs from server" chosen, the address typed: OK runs it on the dialog's worker,
    // and the end tells the result.
    auto* dialog = new DocUpdater (holder, false, true);
    // The test reads the action and the result after the end, so the dialog must not go away by
    // itself.
    dialog->destroyWhenFinished = false;
    juce::StringArray windows;
    // Collects the windows as text, so none opens during the test. The number in brackets is the
    // icon.
    dialog->messageFunction = [&] (const juce::String& title, const juce::String& text, int icon)
    { windows.add (title + ": " + text + " (" + juce::String (icon) + ")"); };
    dialog->getComboBoxComponent ("action")->setSelectedId (2, juce::sendNotificationSync);
    dialog->getTextEditor ("baseURL")->setText (server.listener.getBaseURL());
    bool finished = false;
    dialog->finishCallback = [&finished] { finished = true; };
    // The click is only posted; it takes effect once the message loop below runs.
    dialog->getButton ("OK")->triggerClick();

    // The worker needs some time, but after 20 seconds the loop gives up and the check on finished
    // fails.
    const auto end = juce::Time::getMillisecondCounter() + 20000;

    while (!finished && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_TRUE (finished);
    EXPECT_EQ (dialog->action, DocUpdater::updateFromServer);
    EXPECT_EQ (dialog->getResult(), 4);
    EXPECT_EQ (windows.joinIntoString ("|"), "Update finished: Everything is up to date (0)");
    // The hashes were equal, so the worker asked for nothing else.
    EXPECT_EQ (requestedDocFiles (server.listener).joinIntoString ("|"), "hash.json");
    delete dialog;
}

TEST (DocUpdater, TheEndWindowsFollowTheActionAndTheResult)
{
    const DocUpdaterDelayedCalls delayedCalls;
    UpdaterDocHolder holder;

    // Online, but the server's answer is no hash: result 8.
    DocServer notJson;
    notJson.hash = "<html>a proxy page</html>";
    const auto previousSites = DocumentationSettings::getProbeSites();
    // The online check also goes to the loopback server, so the test needs no network.
    DocumentationSettings::setProbeSites ({ notJson.listener.getBaseURL() + "probe" });

    // The third row is never run and keeps result 0, for which no window opens. The last has the
    // same result as the second, but silent mode shows nothing.
    const struct
    {
        bool silent;
        DocUpdater::Action action;
        int result;
        const char* windows;
    } cases[] = {
        { false, DocUpdater::updateLocalCache, 0, "Cache was updated: Press OK to rebuild the indexes (0)" },
        { false, DocUpdater::updateFromServer, 8, "Update finished: Can't connect to server (3)" },
        { false, DocUpdater::updateFromServer, 0, "" },
        { true, DocUpdater::updateFromServer, 8, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.windows);
        DocUpdater dialog (holder, c.silent, true, false);
        juce::StringArray windows;
        dialog.messageFunction = [&] (const juce::String& title, const juce::String& text, int icon)
        { windows.add (title + ": " + text + " (" + juce::String (icon) + ")"); };
        dialog.action = c.action;

        // A local rebuild of an empty repository gives 0.
        if (c.result == 8)
            dialog.baseURL = notJson.listener.getBaseURL();

        // Only the rows that need a result from the work are run; the others test the end by
        // itself.
        if (c.action == DocUpdater::updateLocalCache || c.result == 8)
            dialog.run();

        // The windows depend on the result, so a wrong one here would make the next check
        // misleading.
        ASSERT_EQ (dialog.getResult(), c.result);
        // Called by hand, as run was called directly and no thread ended that would have led here.
        dialog.threadFinished();
        EXPECT_EQ (windows.joinIntoString ("|"), c.windows);

        if (c.action == DocUpdater::updateLocalCache)
        {
            EXPECT_TRUE (holder.isForcingCachedData()) << "the cache is used again";
        }
    }

    DocumentationSettings::setProbeSites (previousSites);
}

TEST (DocUpdater, TheSilentDialogHasNoOKAndFetchesAtOnce)
{
    const DocUpdaterDelayedCalls delayedCalls;
    DocServer server;
    server.hash = "{\"content-hash\": \"c\", \"image-hash\": \"i\"}";
    UpdaterDocHolder holder;
    const auto previousSites = DocumentationSettings::getProbeSites();
    const auto previousAddress = DocumentationSettings::getBaseAddress();
    // Both settings point to the loopback server, so the check and the fetch stay on this machine.
    DocumentationSettings::setProbeSites ({ server.listener.getBaseURL() + "probe" });
    DocumentationSettings::setBaseAddress (server.listener.getBaseURL());

    {
        auto dialog = DocUpdater::createDocUpdater (holder);
        ASSERT_NE (dialog, nullptr);
        // The unique owner here deletes the dialog, so it must not do that itself.
        dialog->destroyWhenFinished = false;
        EXPECT_EQ (dialog->getButton ("OK"), nullptr);
        EXPECT_NE (dialog->getButton ("Cancel"), nullptr);
        EXPECT_EQ (dialog->getComboBoxComponent ("action"), nullptr);

        const auto end = juce::Time::getMillisecondCounter() + 20000;

        // Nothing is clicked: the request can only come from a worker that started with the
        // dialog. The loop stops at the first sign of it, without waiting for the end.
        while (requestedDocFiles (server.listener).indexOf ("hash.json") < 0 &&
               juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    DocumentationSettings::setProbeSites (previousSites);
    DocumentationSettings::setBaseAddress (previousAddress);
    EXPECT_GE (requestedDocFiles (server.listener).indexOf ("hash.json"), 0);
}

TEST (DocUpdater, EachNewDocumentationSourceOrBaseAddressStartsOneSilentUpdate)
{
    const DocUpdaterDelayedCalls delayedCalls;
    // Keeps the files and settings below the home folder in a temporary one.
    const test::ScopedTemporaryHome home;
    test::BareModuleHost mc;
    DocServer server;
    server.hash = "{\"content-hash\": \"c\", \"image-hash\": \"i\"}";

    const auto previousSites = DocumentationSettings::getProbeSites();
    const auto previousAddress = DocumentationSettings::getBaseAddress();
    DocumentationSettings::setProbeSites ({ server.listener.getBaseURL() + "probe" });

    juce::StringArray started;
    // The factory is shared by all holders. This one notes how it was called and then starts a
    // real update, so both the calls and the requests can be checked.
    ProjectDocDatabaseHolder::setUpdaterFactory (
        [&] (MarkdownDatabaseHolder& h, bool silent, bool editing)
        {
            started.add (juce::String (silent ? "silent" : "shown") + (editing ? "+editing" : ""));
            return DocUpdater::startInBackground (h, silent, editing);
        });

    {
        ProjectDocDatabaseHolder holder (mc.controller());
        // Of these four calls the second and the fourth repeat a value that is already known. Only
        // the other two start an update.
        holder.setBaseURL (server.listener.getBaseURL());
        holder.setBaseURL (server.listener.getBaseURL());
        holder.addDocumentationSource ("https://docs.example/one");
        holder.addDocumentationSource ("https://docs.example/one");
        EXPECT_EQ (started.joinIntoString ("|"), "silent|silent");
        EXPECT_EQ (holder.getDocumentationSources().size(), 1);

        // The holder stops its workers when it goes, finished or not.
        const auto end = juce::Time::getMillisecondCounter() + 20000;

        // The workers report their end through the message loop, so it has to run while the test
        // waits.
        while (holder.getNumRunningUpdates() > 0 && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        EXPECT_EQ (holder.getNumRunningUpdates(), 0);
    }

    // The factory refers to the local list of starts, so it is removed before that list goes.
    ProjectDocDatabaseHolder::setUpdaterFactory ({});
    DocumentationSettings::setProbeSites (previousSites);
    DocumentationSettings::setBaseAddress (previousAddress);

    // Both asked the loopback server for its hash after the probe; nothing reached further.
    EXPECT_GE (requestedDocFiles (server.listener).indexOf ("hash.json"), 0);
}

} // namespace vezu
