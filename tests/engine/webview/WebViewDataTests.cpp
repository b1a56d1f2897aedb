// The web view's resources, page scripts and callbacks, and the registry of the main controller.

#include "engine/webview/WebViewData.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"

#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace vezu
{
namespace
{

// Checks what WebViewData answers for a path when its content comes from a folder, a value tree or
// an HTML text, and how scripts, callbacks and the registry by ID behave. The resource tests share
// a fixture that builds a fresh folder and data object for each test and collects log lines, which
// tell a miss from an empty file. One test lets two reader threads fetch while the main thread
// changes the content. The remaining tests use views that record scripts, call callbacks with JSON
// text and ask module hosts for their data objects.
juce::String webViewDataTextOf (const juce::MemoryBlock& b)
{
    return juce::String::fromUTF8 (static_cast<const char*> (b.getData()), static_cast<int> (b.getSize()));
}

// The served folder lies one level below base, so base can hold files that must stay out of reach.
// GoogleTest makes a new fixture for each test, so links and moved files do not carry over.
class WebViewResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This merely picks an unused name. Creating root below it creates base as well.
        base = juce::File::createTempFile ("webview");
        root = base.getChildFile ("root");
        ASSERT_TRUE (root.createDirectory());
        // The upper-case ending is deliberate input: the type must be found whatever the case of
        // the extension.
        root.getChildFile ("index.HTML").replaceWithText ("<p>index</p>");
        root.getChildFile ("script.js").replaceWithText ("var x;");
        root.getChildFile ("style.css").replaceWithText ("p {}");
        root.getChildFile ("photo.jpg").replaceWithText ("jpg");
        root.getChildFile ("logo.png").replaceWithText ("png");
        root.getChildFile ("font.woff2").replaceWithText ("woff");
        // create() also makes the missing folder sub.
        root.getChildFile ("sub/page.txt").create();
        root.getChildFile ("sub/page.txt").replaceWithText ("sub");
        base.getChildFile ("secret.txt").replaceWithText ("secret");
        data = new WebViewData ({});
        data->setLogFunction ([this] (const juce::String& m) { logged.add (m); });
    }

    void TearDown() override { base.deleteRecursively(); }

    juce::File base, root;
    WebViewData::Ptr data;
    juce::StringArray logged;
};

TEST_F (WebViewResources, RequestsAreAnsweredByModeIndexQueryAndCache)
{
    struct Case
    {
        const char* path;
        const char* mimeType;
        const char* content; // nullptr: not found
    };

    // The query is dropped before the lookup, and ".." is allowed as long as the path ends up
    // inside the root. The icon does not exist on disk, yet it is answered with a type, no bytes
    // and no log line, so a page asking for it causes no complaint. A folder such as "/sub" counts
    // as not found.
    const Case files[] = {
        { "/", "text/html", "<p>index</p>" },
        { "/index.HTML", "text/html", "<p>index</p>" },
        { "/script.js", "text/javascript", "var x;" },
        { "/script.js?v=2", "text/javascript", "var x;" },
        { "/style.css", "text/css", "p {}" },
        { "/photo.jpg", "image/jpg", "jpg" },
        { "/logo.png", "image/png", "png" },
        { "/font.woff2", "text/woff2", "woff" },
        { "/sub/page.txt", "text/txt", "sub" },
        { "/sub/../script.js", "text/javascript", "var x;" },
        { "/favicon.ico", "image", "" },
        { "/missing.js", "", nullptr },
        { "/sub", "", nullptr },
    };

    for (bool cache : { true, false })
    {
        // A new object for each round keeps files cached in the first round from answering in the
        // second. The log function belongs to the object and has to be set again.
        data = new WebViewData ({});
        data->setLogFunction ([this] (const juce::String& m) { logged.add (m); });
        data->setEnableCache (cache);
        data->setRootDirectory (root);
        data->setIndexFile ("/index.HTML");
        ASSERT_EQ (data->getServerMode(), WebViewData::file);

        for (const auto& c : files)
        {
            logged.clear();
            const auto r = data->fetchForWebView (c.path);
            EXPECT_EQ (r.mimeType, juce::String (c.mimeType)) << c.path;

            if (c.content != nullptr)
            {
                EXPECT_EQ (webViewDataTextOf (r.data), juce::String (c.content)) << c.path;
                EXPECT_TRUE (logged.isEmpty()) << c.path;
            }
            else
            {
                EXPECT_EQ (r.data.getSize(), 0u);
                // A miss leaves exactly one line, with the path as it was asked for, including its
                // slash.
                EXPECT_EQ (logged, juce::StringArray ("WebView Resource for " + juce::String (c.path) + " not found"));
            }
        }

        // With the cache on, a file once read stays served after it is gone.
        root.getChildFile ("style.css").moveFileTo (base.getChildFile ("style.css"));
        // The table above has already fetched this file, so with the cache on its bytes are held.
        // With the cache off the disk is asked again and there is nothing to read.
        EXPECT_EQ (webViewDataTextOf (data->fetch ("/style.css").data), cache ? "p {}" : "");
        // Put back for the second round, which expects the file again.
        base.getChildFile ("style.css").moveFileTo (root.getChildFile ("style.css"));
    }
}

TEST_F (WebViewResources, AnIndexFileMapsOnlyTheBareRoot)
{
    // The second entry has no data property. It is still found, with its type and no bytes,
    // whereas a miss has an empty type.
    const juce::ValueTree tree (
        "WebViewResources", {},
        { juce::ValueTree ("File", { { "path", "/index.html" },
                                     { "mime-type", "text/html" },
                                     { "data", juce::var (juce::MemoryBlock ("<b>", 3)) } }),
          juce::ValueTree ("File", { { "path", "/empty.txt" }, { "mime-type", "text/txt" } }) });

    // Copies of a ValueTree share their content, so a plain assignment would put the index file
    // into tree too and spoil the check without "IndexFile" further down.
    juce::ValueTree withIndex = tree.createCopy();
    withIndex.setProperty ("IndexFile", "/index.html", nullptr);
    data->restoreFromValueTree (withIndex);
    EXPECT_EQ (data->getServerMode(), WebViewData::embedded);
    EXPECT_EQ (data->fetch ("/").mimeType, "text/html");
    EXPECT_EQ (webViewDataTextOf (data->fetch ("/").data), "<b>");
    EXPECT_EQ (data->fetch ("/empty.txt").mimeType, "text/txt");

    // With embedded content in place, setting a folder does not change the mode, and files that
    // exist on disk stay unknown.
    data->setRootDirectory (root);
    EXPECT_EQ (data->getServerMode(), WebViewData::embedded);
    EXPECT_EQ (data->fetch ("/script.js").mimeType, "");

    // In this mode the cache switch decides whether the entry has any data at all, while in file
    // mode it decides whether the disk is read again.
    data->setEnableCache (false);
    EXPECT_EQ (data->fetch ("/index.html").data.getSize(), 0u);

    // Without "IndexFile" "/" stays "/".
    WebViewData::Ptr other = new WebViewData ({});
    other->restoreFromValueTree (tree);
    EXPECT_EQ (other->getIndexFile(), "/");

    // HTML mode: the explicit entry is compared with its query, and only "/" is mapped.
    const juce::String html = juce::CharPointer_UTF8 ("<p>gr\xc3\xbc\xc3\x9f</p>");
    data->setHtmlContent (html);
    EXPECT_EQ (data->getServerMode(), WebViewData::html);
    EXPECT_EQ (data->fetch ("/").mimeType, "text/html");
    // The size counts UTF-8 bytes without a closing zero: 13 bytes for 11 characters, as the two
    // special letters take two bytes each.
    EXPECT_EQ (data->fetch ("/").data.getSize(), static_cast<size_t> (html.getNumBytesAsUTF8()));
    logged.clear();
    EXPECT_EQ (data->fetch ("/?x=1").mimeType, "");
    // The lookup failed because of the query, but the log line names the path without it.
    EXPECT_EQ (logged, juce::StringArray ("WebView Resource for / not found"));

    // A new object serves nothing at all, not even its icon.
    WebViewData::Ptr fresh = new WebViewData ({});
    EXPECT_EQ (fresh->fetchForWebView ("/favicon.ico").mimeType, "");
}

TEST_F (WebViewResources, NothingOutsideTheRootFolderIsServed)
{
    data->setRootDirectory (root);
    // createSymbolicLink is called on the target and is given the link to make. This one stays
    // inside the root, the next leads to a file outside, and "up" leads to the whole parent
    // folder.
    ASSERT_TRUE (root.getChildFile ("style.css").createSymbolicLink (root.getChildFile ("inside.txt"), true));
    ASSERT_TRUE (base.getChildFile ("secret.txt").createSymbolicLink (root.getChildFile ("outside.txt"), true));
    ASSERT_TRUE (base.createSymbolicLink (root.getChildFile ("up"), true));

    EXPECT_EQ (webViewDataTextOf (data->fetch ("/inside.txt").data), "p {}");

    // The paths climb with "..", follow a link to a file or through a folder, or name the file by
    // its absolute path, which after the added slash starts with two. The last one passes through
    // the root folder's own name before leaving it, so a check that merely looks for that name
    // would be misled.
    const juce::String escapes[] = { "/../secret.txt",
                                     "/sub/../../secret.txt",
                                     "/outside.txt",
                                     "/up/secret.txt",
                                     "/" + base.getChildFile ("secret.txt").getFullPathName(),
                                     "/..",
                                     "/../root/../secret.txt" };

    for (const auto& path : escapes)
    {
        logged.clear();
        const auto r = data->fetch (path);
        EXPECT_EQ (r.data.getSize(), 0u) << path;
        // Each refused path looks like an ordinary miss: no data and a single "not found" line.
        EXPECT_EQ (logged.size(), 1) << path;
        EXPECT_TRUE (logged[0].endsWith (" not found")) << path;
    }
}

TEST_F (WebViewResources, AFileThatCannotBeReadWholeIsNotServed)
{
    // A kernel attribute file states 4096 bytes and yields a few: no zeros stand in for the rest.
    const juce::File kernelFolder ("/sys/devices/system/cpu");

    // Skipping leaves the whole test, so the check of the locked file below does not run on such a
    // system either.
    if (!kernelFolder.getChildFile ("online").existsAsFile())
        GTEST_SKIP() << "no kernel attribute files here";

    data->setRootDirectory (kernelFolder);
    EXPECT_EQ (data->fetch ("/online").data.getSize(), 0u);
    EXPECT_EQ (logged, juce::StringArray ("WebView Resource for /online not found"));

    // A file without the right to read it (not testable as a user who may read anything).
    data->setRootDirectory (root);
    const auto f = root.getChildFile ("locked.txt");
    f.replaceWithText ("locked");
    ASSERT_EQ (chmod (f.getFullPathName().toRawUTF8(), 0), 0);

    // Opening the file here tells whether the permission has any effect for the current user,
    // since an administrator can read it regardless.
    if (!juce::FileInputStream (f).openedOk())
    {
        EXPECT_EQ (data->fetch ("/locked.txt").mimeType, "");
    }
}

TEST_F (WebViewResources, ChangingTheContentDropsTheFilesTheCacheHeld)
{
    // Both folders have a script of the same name but with different text, so the answer shows
    // which folder it came from.
    const auto other = base.getChildFile ("other");
    ASSERT_TRUE (other.createDirectory());
    other.getChildFile ("script.js").replaceWithText ("var y;");

    struct Step
    {
        const char* name;
        std::function<void()> change;
        const char* script; // what "/script.js" answers afterwards
    };

    // The steps run in this order on one object, and each starts from what the previous one left.
    // Every fetch may fill the cache, so a change that kept old entries would show up as the
    // previous script. After the HTML text the answer is empty, because files are not served in
    // that mode.
    const Step steps[] = {
        { "first folder", [&] { data->setRootDirectory (root); }, "var x;" },
        { "same folder again", [&] { data->setRootDirectory (root); }, "var x;" },
        { "another folder", [&] { data->setRootDirectory (other); }, "var y;" },
        { "HTML text", [&] { data->setHtmlContent ("<p>text</p>"); }, "" },
        { "the first folder after the text", [&] { data->setRootDirectory (root); }, "var x;" },
        { "cache off", [&] { data->setEnableCache (false); }, "var x;" },
    };

    for (const auto& step : steps)
    {
        step.change();
        EXPECT_EQ (webViewDataTextOf (data->fetch ("/script.js").data), juce::String (step.script)) << step.name;
    }

    // The cache kept the first folder's file across "same folder again": gone from disk, still served.
    data->setEnableCache (true);
    // This fetch fills the cache and must come before the file is moved away.
    EXPECT_EQ (webViewDataTextOf (data->fetch ("/script.js").data), "var x;");
    root.getChildFile ("script.js").moveFileTo (base.getChildFile ("script.js"));
    EXPECT_EQ (webViewDataTextOf (data->fetch ("/script.js").data), "var x;");
    base.getChildFile ("script.js").moveFileTo (root.getChildFile ("script.js"));
}

TEST_F (WebViewResources, PageRequestsRaceContentChangesAndGetWholeAnswers)
{
    // The browser asks on its reader thread while the script changes what is served.
    const auto other = base.getChildFile ("other");
    ASSERT_TRUE (other.createDirectory());
    other.getChildFile ("index.HTML").replaceWithText ("<p>other</p>");
    other.getChildFile ("script.js").replaceWithText ("var y;");

    // The log function is called on the reader threads here, so it counts with an atomic instead
    // of adding to the fixture's list, which has no lock. It is set before the readers start.
    std::atomic<int> notFound{ 0 };
    data->setLogFunction ([&notFound] (const juce::String&) { ++notFound; });
    data->setRootDirectory (root);
    data->setIndexFile ("/index.HTML");

    std::atomic<bool> changing{ true };
    std::atomic<int> answers{ 0 }, torn{ 0 };

    // An answer is whole when type and text belong together, whichever content was active. A miss
    // with no bytes counts too, since the script is not found while HTML text is served. A type
    // with the wrong text, or bytes without a type, is a mix of two states.
    const auto isWhole = [] (const juce::String& path, const WebViewData::Resource& r)
    {
        const auto text = webViewDataTextOf (r.data);

        if (r.mimeType.isEmpty())
            return r.data.getSize() == 0;

        if (path.startsWith ("/script.js"))
            return r.mimeType == "text/javascript" && (text == "var x;" || text == "var y;");

        return r.mimeType == "text/html" && (text == "<p>index</p>" || text == "<p>other</p>" ||
                                             (text.startsWith ("<p>html ") && text.endsWith ("</p>")));
    };

    std::vector<std::thread> readers;

    for (int t = 0; t < 2; ++t)
    {
        // The lambda refers to locals of the test, which is sound because the threads are joined
        // before these go out of scope.
        readers.emplace_back (
            [&]
            {
                const juce::String paths[] = { "/", "/index.HTML", "/script.js?v=1", "/script.js" };

                // The flag is looked at between rounds, so a round once begun still asks for all
                // four paths.
                while (changing.load())
                {
                    for (const auto& path : paths)
                    {
                        if (!isWhole (path, data->fetchForWebView (path)))
                            ++torn;

                        ++answers;
                    }
                }
            });
    }

    // The changes begin once both readers ask, and go on until they have asked a few hundred times.
    for (int waited = 0; answers.load() < 8 && waited < 5000; ++waited)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // At least 600 changes are made, and more until 800 answers have been counted. The upper limit
    // ends the loop even if the readers stall, and the count check after the join then reports it.
    for (int i = 0; i < 600 || (answers.load() < 800 && i < 200000); ++i)
    {
        switch (i % 5)
        {
        case 0:
            data->setHtmlContent ("<p>html " + juce::String (i) + "</p>");
            break;
        case 1:
            data->setRootDirectory (root);
            break;
        case 2:
            // i / 5 numbers the rounds of five changes, so the cache is on in even rounds and off
            // in odd ones: on at i = 2, off at i = 7, on at i = 12.
            data->setEnableCache ((i / 5) % 2 == 0);
            break;
        case 3:
            data->setRootDirectory (other);
            break;
        default:
            data->setIndexFile ("/index.HTML");
            break;
        }
    }

    // The loop may have ended with the cache off, and the final fetches would then read the disk
    // and tell nothing about stale entries. The readers are stopped only after the last folder
    // change, so that reads already under way can overlap with it.
    data->setEnableCache (true);
    data->setRootDirectory (other);
    changing = false;

    for (auto& r : readers)
        r.join();

    EXPECT_GE (answers.load(), 800);
    EXPECT_EQ (torn.load(), 0);

    // No read begun for the first folder landed in the cache after the last change.
    EXPECT_EQ (webViewDataTextOf (data->fetch ("/script.js").data), "var y;");
    EXPECT_EQ (webViewDataTextOf (data->fetch ("/index.HTML").data), "<p>other</p>");
}

// Keeps the text of each script instead of running it, so a test can compare what a page would
// have been given, and in which order.
struct RecordingView : public juce::Component, public WebViewData::View
{
    // Views that answer false here stay registered but are given no scripts.
    bool hasLiveWebView() const override { return live; }
    void evaluateInWebView (const juce::String& s) override { evaluated.add (s); }
    void clear() override { ++clears; }

    bool live = true;
    juce::StringArray evaluated;
    int clears = 0;
};

TEST (WebViewData, ScriptsReachLiveViewsAndPersistPerIdentifier)
{
    WebViewData::Ptr data = new WebViewData ({});
    RecordingView a, b, dead;
    dead.live = false;
    data->registerWebView (&a);
    // Registering a view a second time must not make it receive each script twice; the list of two
    // scripts below would show it.
    data->registerWebView (&a);
    data->registerWebView (&dead);

    {
        RecordingView gone;
        // This view is destroyed while still registered. The later scripts must pass over it, so
        // the data object may not rely on views to sign off.
        data->registerWebView (&gone);
    }

    data->registerWebView (&b);
    data->evaluate ("a", "first()");
    // Identifiers are compared without regard to case: this script replaces the stored one of "a"
    // instead of adding a second. Both are still sent to the views, as replacing concerns what is
    // kept.
    data->evaluate ("A", "second()");
    EXPECT_EQ (data->getPersistentCalls().size(), 1);
    EXPECT_EQ (data->getPersistentCalls()["a"], "second()");
    EXPECT_EQ (a.evaluated, juce::StringArray ("first()", "second()"));
    EXPECT_EQ (b.evaluated, a.evaluated);
    EXPECT_TRUE (dead.evaluated.isEmpty());

    data->callFunction ("update", juce::Array<juce::var> (1, 2));
    // The array is passed as one argument, giving a call with a single list and not two numbers.
    EXPECT_EQ (a.evaluated[2], "update(" + juce::JSON::toString (juce::Array<juce::var> (1, 2), false, 15) + ");");

    // A quote in a text argument stays inside the string: the page receives the same text.
    data->callFunction ("show", "x\"); alert(\"owned");
    const auto call = a.evaluated[3];
    EXPECT_EQ (call, "show(\"x\\\"); alert(\\\"owned\");");
    // Takes the text between the first parenthesis and the closing ");" and parses it back, which
    // shows that the escaped argument still means the same string.
    EXPECT_EQ (juce::JSON::fromString (call.fromFirstOccurrenceOf ("(", false, false).dropLastCharacters (2)),
               juce::var ("x\"); alert(\"owned"));

    data->callFunction ("n", 3);
    EXPECT_EQ (a.evaluated[4], "n(3);");

    // From here scripts still go to the live views but are no longer kept.
    data->setEnablePersistence (false);
    data->evaluate ("late", "x()");
    EXPECT_FALSE (data->getPersistentCalls().containsKey ("late"));

    data->deregisterWebView (&b);
    // Clears the registered views and also drops them from the list. The second view was taken out
    // just before and so is left alone.
    data->closeAllWebViews();
    EXPECT_EQ (a.clears, 1);
    EXPECT_EQ (b.clears, 0);
    data->evaluate ("after", "y()");
    // Six scripts in all: first, second, update, show, n and the one sent with persistence off.
    // The one sent after closing does not arrive.
    EXPECT_EQ (a.evaluated.size(), 6);
}

TEST (WebViewData, CallbacksGiveTheirResultInThePagesForm)
{
    WebViewData::Ptr data = new WebViewData ({});
    juce::var received;
    data->addCallback ("f",
                       [&] (const juce::var& v)
                       {
                           received = v;
                           return juce::var (true);
                       });
    // Adding a name again replaces the callback and keeps its place, so six additions make five
    // entries and the first one returns 3.5 and not true.
    data->addCallback ("f",
                       [&] (const juce::var& v)
                       {
                           received = v;
                           return juce::var (3.5);
                       });
    data->addCallback ("s", [] (const juce::var&) { return juce::var ("abc"); });
    data->addCallback ("i", [] (const juce::var&) { return juce::var (7); });
    data->addCallback ("b", [] (const juce::var&) { return juce::var (true); });
    data->addCallback ("o", [] (const juce::var&) { return juce::JSON::parse ("{\"x\": [1, 2]}"); });
    ASSERT_EQ (data->getCallbacks().size(), 5);

    // The argument arrives as JSON text and is parsed before the function sees it; the whole array
    // is handed over as one value.
    const auto r = data->getCallbacks()[0]->call ("[1, \"two\"]");
    EXPECT_TRUE (r.isDouble());
    EXPECT_EQ (static_cast<double> (r), 3.5);
    EXPECT_EQ (received[1], juce::var ("two"));
    EXPECT_EQ (data->getCallbacks()[1]->call ("null"), juce::var ("abc"));
    // The callback returned a plain int, but the result is a 64-bit integer, so code testing it
    // with isInt() would not recognise it.
    EXPECT_TRUE (data->getCallbacks()[2]->call ("null").isInt64());
    EXPECT_TRUE (data->getCallbacks()[3]->call ("null").isBool());
    EXPECT_EQ (data->getCallbacks()[4]->call ("null")["x"][1], juce::var (2));

    data->setEnableCache (false);
    data->getStartupScripts().add ("init()");
    // A reset drops the callbacks and startup scripts, so they have to be added again afterwards.
    data->reset();
    EXPECT_EQ (data->getCallbacks().size(), 0);
    EXPECT_TRUE (data->getStartupScripts().isEmpty());
}

TEST (WebViewData, TheMainControllerKeepsOneDataObjectPerId)
{
    test::HeadlessModuleHost mc;
    // The references are compared by address, which shows that the same ID leads to the same
    // object and not to an equal copy.
    auto& first = mc.host()->getScriptCompileBroadcaster().findOrAddWebViewData ("view");
    EXPECT_EQ (&mc.host()->getScriptCompileBroadcaster().findOrAddWebViewData ("view"), &first);
    EXPECT_NE (&mc.host()->getScriptCompileBroadcaster().findOrAddWebViewData ("other"), &first);

    // The outer tree holds one child for each data object. The child has the same type name and is
    // matched by its ID property, so an object whose ID is not listed stays as it was.
    const juce::ValueTree resources (
        "WebViewResources", {},
        { juce::ValueTree ("WebViewResources", { { "ID", "view" }, { "IndexFile", "/a.html" } },
                           { juce::ValueTree ("File", { { "path", "/a.html" }, { "mime-type", "text/html" } }) }) });
    mc.loadWebViewResources (resources);
    // Asked for again by ID, so the test does not depend on loading having kept the earlier
    // object.
    auto& restored = mc.host()->getScriptCompileBroadcaster().findOrAddWebViewData ("view");
    EXPECT_EQ (restored.getServerMode(), WebViewData::embedded);
    EXPECT_EQ (restored.fetch ("/").mimeType, "text/html");
    EXPECT_EQ (mc.host()->getScriptCompileBroadcaster().findOrAddWebViewData ("other").getServerMode(),
               WebViewData::none);

    test::HeadlessModuleHost second;
    // The registry belongs to one host: the same ID in a second host finds a new object without
    // content.
    EXPECT_EQ (second.host()->getScriptCompileBroadcaster().findOrAddWebViewData ("view").getServerMode(),
               WebViewData::none);

    // A reset empties the list; a view that still holds its object keeps it.
    WebViewData::Ptr held (&restored);
    // The counted pointer has to be taken before this call. It keeps the object alive once the
    // registry lets go of it, and the content it was loaded with stays available to the holder.
    mc.resetMainController();
    EXPECT_EQ (mc.host()->getScriptCompileBroadcaster().findOrAddWebViewData ("view").getServerMode(),
               WebViewData::none);
    EXPECT_EQ (held->fetch ("/").mimeType, "text/html");
}

} // namespace
} // namespace vezu
