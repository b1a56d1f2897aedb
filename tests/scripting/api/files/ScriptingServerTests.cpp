// The script's Server object against a listener on 127.0.0.1: the URLs its calls request, the
// callbacks' answers, the activity callback, resending, recompilation and the download checks.

#include "support/MessageLoop.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "support/ModuleHostFixtures.h"
#include "scripting/processor/ScriptTestModule.h"
#include "scripting/support/ScriptCallRecorder.h"
#include "support/LocalHttpListener.h"

#include "engine/CodeHandler.h"
#include "engine/scripting/GlobalServer.h"
#include "scripting/api/files/ScriptingApiFileSystem.h"
#include "scripting/api/files/ScriptDownloadObject.h"
#include "scripting/api/files/ScriptingServer.h"

#include <mutex>

namespace vezu::test
{
namespace
{
using ScriptingServerRecorder = ScriptCallRecorder;

// The members are built in order: listener, host, module, recorder. They are destroyed in reverse,
// so the listener outlasts the host whose calls it answers. Scripts report through Rec, which the
// tests read on the C++ side.
class ScriptServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the first rebuild, which calls it. It runs again for a later engine, so a
        // recompiled script gets new Server and FileSystem objects but the same recorder.
        module.onRegister = [this] (VezuJavascriptEngine& e)
        {
            e.registerApiClass (new ScriptingApi::Server (&module));
            e.registerApiClass (new ScriptingApi::FileSystem (&module));
            e.registerApiClass (recorder.get());
        };
        module.rebuildEngine();
        execute ("function answer(status, response) { Rec.add('answer', status, response); }"
                 "Server.setBaseURL('" +
                 listener.getBaseURL() + "');");
    }

    /** Runs code under the script lock: answers run as jobs of the scripting thread meanwhile. */
    void execute (const juce::String& code)
    {
        const juce::ScopedLock sl (mc.getJavascriptThreadPool().getScriptLock());
        const auto r = module.getScriptEngine()->execute (code, true);
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    }

    // Gives the expression's value without an error check, unlike execute(), so a script error
    // shows only as an unexpected value.
    juce::var eval (const juce::String& code)
    {
        const juce::ScopedLock sl (mc.getJavascriptThreadPool().getScriptLock());
        return module.getScriptEngine()->evaluate (code);
    }

    // The count is the total recorded under the name since the test began. Waiting for a second
    // answer therefore takes 2, not 1.
    bool waitFor (const juce::String& name, size_t n)
    {
        return runMessageLoopUntil ([&] { return recorder->get (name).size() >= n; });
    }

    GlobalServer& server() { return mc.getJavascriptThreadPool().getGlobalServer(); }

    // The answer depends on words in the requested target: "plain" gives text that is no JSON,
    // "missing" gives status 404, and both can apply at once. Other targets are echoed as JSON, so
    // that a callback can show which request it belongs to.
    LocalHttpListener listener{ [] (const LocalHttpListener::Request& r)
                                {
                                    LocalHttpListener::Response a;
                                    a.body =
                                        r.target.contains ("plain") ? "just text" : "{\"path\": \"" + r.target + "\"}";
                                    a.status = r.target.contains ("missing") ? 404 : 200;
                                    return a;
                                } };
    HeadlessModuleHost mc;
    ScriptTestModule module{ mc.controller() };
    juce::ReferenceCountedObjectPtr<ScriptingServerRecorder> recorder{ new ScriptingServerRecorder() };
};
} // namespace

TEST_F (ScriptServer, CallsRequestTheirSubURLWithASlashOnlyForPostAndTheirParametersAsQuery)
{
    server().setInitialised();

    struct Case
    {
        const char* code;
        const char* target;
    };

    // The rows share one Server object, so the row that turns the trailing slash off comes last.
    // Only POST adds the slash, and not to a name like "file.json" or to one that already ends in
    // it. A leading slash isn't doubled.
    const Case cases[] = {
        { "Server.callWithPOST('api', {}, answer);", "/api/" },
        { "Server.callWithPOST('file.json', {}, answer);", "/file.json" },
        { "Server.callWithPOST('api/', {}, answer);", "/api/" },
        { "Server.callWithGET('api', {}, answer);", "/api" },
        { "Server.callWithGET('api', {\"a\": 1, \"b\": \"x\"}, answer);", "/api?a=1&b=x" },
        { "Server.callWithGET('/api', {}, answer);", "/api" },
        { "Server.setEnforceTrailingSlash(false); Server.callWithPOST('api', {}, answer);", "/api" },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].code);
        execute (cases[i].code);
        ASSERT_TRUE (waitFor ("answer", i + 1));
        EXPECT_EQ (listener.getRequests().at (i).target, cases[i].target);

        const auto a = recorder->get ("answer").at (i);
        EXPECT_EQ ((int) a.a, 200);
        EXPECT_EQ (a.b["path"].toString(), cases[i].target) << "a JSON answer arrives parsed";
    }

    // No function, no call.
    execute ("Server.callWithGET('api', {}, 42); Server.callWithPOST('api', {}, 'answer');");
    // The condition is never true, so the loop runs for its whole time and a request sent by
    // mistake would arrive before the count is checked.
    runMessageLoopUntil ([] { return false; }, 700);
    EXPECT_EQ (listener.getNumRequests(), std::size (cases));

    execute ("Server.callWithGET('plain/missing', {}, answer);");
    ASSERT_TRUE (waitFor ("answer", std::size (cases) + 1));
    // An error status still reaches the callback, and a body that doesn't parse as JSON is passed
    // on as text.
    const auto plain = recorder->get ("answer").back();
    EXPECT_EQ ((int) plain.a, (int) eval ("Server.StatusNotFound"));
    EXPECT_EQ (plain.b.toString(), "just text");
}

TEST_F (ScriptServer, TheServerCallbackHearsBusyOnceAndIdleWhenTheQueueEmpties)
{
    // Both calls are made before the service is marked initialised, so they wait in the queue and
    // the pending count is exactly 2.
    execute ("Server.setServerCallback(function(busy) { Rec.add('busy', busy, 0); });"
             "Server.callWithGET('one', {}, answer);"
             "Server.callWithGET('two', {}, answer);");
    EXPECT_EQ (eval ("Server.getPendingCalls().length").toString(), "2");

    server().setInitialised();
    ASSERT_TRUE (waitFor ("answer", 2));
    ASSERT_TRUE (waitFor ("busy", 2));
    // Leaves time for a further busy message, which the exact count below would reveal.
    runMessageLoopUntil ([] { return false; }, 200);

    const auto busy = recorder->get ("busy");
    ASSERT_EQ (busy.size(), 2u);
    EXPECT_TRUE ((bool) busy[0].a);
    EXPECT_FALSE ((bool) busy[1].a);
}

TEST_F (ScriptServer, TheLastCallIsSentAgainOnlyWhileItsScriptLives)
{
    EXPECT_FALSE ((bool) eval ("Server.resendLastCall()")) << "no call yet";

    server().setInitialised();
    // The base URL ends in a slash, so this gives "/probe". The listener answers it like other
    // targets, which makes the service count as online.
    server().setConnectivityEndpoints ({ listener.getBaseURL() + "probe" });
    execute ("Server.callWithGET('again', {\"n\": 2}, answer);");
    ASSERT_TRUE (waitFor ("answer", 1));

    EXPECT_TRUE ((bool) eval ("Server.resendLastCall()"));
    ASSERT_TRUE (waitFor ("answer", 2));

    const auto targets = [this]
    {
        juce::StringArray s;

        for (const auto& r : listener.getRequests())
            s.add (r.target);

        return s.joinIntoString (" ");
    };

    // The connection is probed once, before the resend and not before the first call. The repeated
    // request carries the same query.
    EXPECT_EQ (targets(), "/again?n=2 /probe /again?n=2");
    EXPECT_TRUE ((bool) eval ("Server.isOnline()"));

    // A new engine (a recompilation) ends the old script's calls.
    module.rebuildEngine();
    execute ("");
    EXPECT_FALSE ((bool) eval ("Server.resendLastCall()"));
}

TEST_F (ScriptServer, CallsOfARecompiledScriptAreDroppedUnsent)
{
    execute ("Server.callWithGET('old', {}, answer);");
    module.rebuildEngine();
    // The callback has to be defined again for the new engine, but the base URL isn't set again:
    // it outlives the script.
    execute ("function answer(status, response) { Rec.add('answer', status, response); }"
             "Server.callWithGET('new', {}, answer);");

    server().setInitialised();
    ASSERT_TRUE (waitFor ("answer", 1));
    // Extra time in which the old call would show up if it were still queued.
    runMessageLoopUntil ([] { return false; }, 300);

    ASSERT_EQ (listener.getNumRequests(), 1u);
    EXPECT_EQ (listener.getRequests()[0].target, "/new");
    EXPECT_EQ (recorder->get ("answer").size(), 1u);
}

TEST_F (ScriptServer, DownloadsCheckTheirTargetAndTakeTheirParametersFromTheQuery)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // Forward slashes let the path stand in a script's string literal, where a backslash would
    // start an escape.
    const auto target = folder.getChildFile ("download-target.bin").getFullPathName().replace ("\\", "/");

    struct Case
    {
        juce::String code, report;
    };

    const Case cases[] = {
        { "Server.downloadFile('f.zip', {}, '" + target + "', answer)", "target file is not a file object" },
        { "Server.downloadFile('f.zip', {}, FileSystem.fromAbsolutePath('" + folder.getFullPathName() + "'), answer)",
          "target file is a directory" },
    };

    // A development reader sees the reports; the plug-in shows none.
    mc.getConsoleHandler().setShowsScriptReports (true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        mc.consoleLines().clear();
        // A refused download returns void, not a download object.
        EXPECT_TRUE (eval (c.code).isVoid());
        const auto lines = mc.drainConsole();
        ASSERT_FALSE (lines.isEmpty());
        // The report is expected as the last console line, and only its end is compared, so text
        // in front of it doesn't matter.
        EXPECT_TRUE (lines[lines.size() - 1].endsWith (c.report)) << lines.joinIntoString ("\n");
    }

    mc.getConsoleHandler().setShowsScriptReports (false);
    // Neither refused call may leave an entry in the queue.
    EXPECT_EQ (eval ("Server.getPendingDownloads().length").toString(), "0");

    // Not started: the service is not marked initialised here.
    const auto queued =
        eval ("Server.downloadFile('f.zip?a=1&b=&c', {}, FileSystem.fromAbsolutePath('" + target + "'), answer)");
    // The pointer is valid as long as the var above holds the object.
    auto* download = dynamic_cast<ScriptingObjects::ScriptDownloadObject*> (queued.getObject());
    ASSERT_NE (download, nullptr);
    // The query is cut from the URL and its parts become parameters. Of "a=1&b=&c" only "a"
    // remains, since "b" has an empty value and "c" has none.
    EXPECT_EQ (download->getFullURL(), listener.getBaseURL() + "f.zip");
    EXPECT_EQ (download->getURL().getParameterNames(), juce::StringArray ({ "a" }));
    EXPECT_EQ (download->getURL().getParameterValues(), juce::StringArray ({ "1" }));
    EXPECT_EQ (eval ("Server.getPendingDownloads().length").toString(), "1");
}

TEST (ScriptServerHelpers, EmailAddressesNeedTextBeforeTheAtAndADotTwoAfterIt)
{
    struct Case
    {
        const char* text;
        bool ok;
    };

    const Case cases[] = {
        { "a@bc.de", true }, { "name@host.com", true }, { "@host.com", false }, { "a@.com", false },  { "a@b.c", true },
        { "a@b.", false },   { "a.b@c", false },        { "plain", false },     { "a@b@c.de", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ScriptingApi::Server::isEmailAddress (c.text), c.ok) << c.text;
}

} // namespace vezu::test
