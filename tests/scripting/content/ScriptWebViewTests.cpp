// A script web view configures the main controller's web view data of its name: properties,
// index files and HTML, bound functions, page calls kept for later views, and the views closed
// before the script objects go. No platform view is needed: a stand-in view registers instead.

#include "support/MessageLoop.h"

#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "scripting/content/ScriptWebView.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"
#include "support/SleepUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace vezu::test
{
namespace
{
using WebView = ScriptingApi::Content::ScriptWebView;

/** Registers like an on-screen view and records what reaches it. */
struct StandInView final : public juce::Component, public WebViewData::View
{
    bool hasLiveWebView() const override { return true; }
    void evaluateInWebView (const juce::String& script) override { evaluated.add (script); }
    void clear() override { ++clears; }

    juce::StringArray evaluated;
    std::atomic<int> clears{ 0 };
};

struct WebViewScript : ::testing::Test
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    juce::TemporaryFile folder;

    void compile (JavascriptMidiProcessor& m, const juce::String& onInit) { compileScript (m, onInit); }

    void run (const juce::String& code)
    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        const auto r = module.getScriptEngine()->execute (code);
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    }

    juce::var eval (const juce::String& code) { return evaluateLocked (module, code); }

    WebView* webView (JavascriptMidiProcessor& m, const char* name = "WV")
    {
        return dynamic_cast<WebView*> (m.getContent()->getComponent (name));
    }

    WebViewData& data() { return mc.host()->getScriptCompileBroadcaster().findOrAddWebViewData ("WV"); }

    /** Runs the posted evaluations. */
    static void flushMessages() { pumpPosted(); }
};

} // namespace

TEST_F (WebViewScript, ScriptCallsSetTheDataObjectOfTheComponentsName)
{
    const auto web = folder.getFile().getChildFile ("web");
    ASSERT_TRUE (web.createDirectory());
    const auto index = web.getChildFile ("index.html");
    ASSERT_TRUE (index.replaceWithText ("<p>file</p>"));

    compile (module, "const wv = Content.addWebView(\"WV\", 10, 20);");
    auto* wv = webView (module);
    ASSERT_NE (wv, nullptr);
    EXPECT_EQ (&wv->getData(), &data());
    EXPECT_EQ (wv->getPosition(), juce::Rectangle<int> (10, 20, 200, 100));

    // A new data object caches although the property reads false until it is set.
    EXPECT_FALSE ((bool) eval ("wv.get(\"enableCache\")"));
    EXPECT_TRUE (data().isCacheEnabled());

    struct Case
    {
        juce::String code;
        std::function<void (WebViewData&)> check;
    };

    const Case cases[] = {
        { "wv.set(\"enablePersistence\", false);", [] (WebViewData& d) { EXPECT_FALSE (d.isPersistent()); } },
        { "wv.set(\"enablePersistence\", 1);", [] (WebViewData& d) { EXPECT_TRUE (d.isPersistent()); } },
        { "wv.set(\"scaleFactorToZoom\", false);",
          [] (WebViewData& d) { EXPECT_FALSE (d.shouldScaleFactorBeZoom()); } },
        { "wv.set(\"enableDebugMode\", true);", [] (WebViewData& d) { EXPECT_TRUE (d.debugMode); } },
        { "wv.setIndexFile(FileSystem.fromAbsolutePath(\"" + index.getFullPathName() + "\"));",
          [&] (WebViewData& d)
          {
              EXPECT_EQ (d.getIndexFile(), "/index.html");
              EXPECT_EQ (d.getRootDirectory(), web);
              EXPECT_EQ (d.getServerMode(), (int) WebViewData::file);
              EXPECT_EQ (d.fetch ("/").mimeType, "text/html");
          } },
        // A text is no file: nothing changes.
        { "wv.setIndexFile(\"/somewhere/else.html\");",
          [&] (WebViewData& d)
          {
              EXPECT_EQ (d.getIndexFile(), "/index.html");
              EXPECT_EQ (d.getRootDirectory(), web);
          } },
        // The file read above is cached; turning the cache off empties it.
        { "wv.set(\"enableCache\", false);",
          [&] (WebViewData& d)
          {
              EXPECT_FALSE (d.isCacheEnabled());
              ASSERT_TRUE (index.deleteFile());
              EXPECT_EQ (d.fetch ("/").data.getSize(), 0u);
          } },
        { juce::String::fromUTF8 ("wv.setHtmlContent(\"<p>\xc3\xbcn\xc3\xaf</p>\");"),
          [] (WebViewData& d)
          {
              EXPECT_EQ (d.getServerMode(), (int) WebViewData::html);
              EXPECT_EQ (d.getRootDirectory(), juce::File());
              const auto r = d.fetch ("/");
              EXPECT_EQ (r.mimeType, "text/html");
              const char utf8[] = "<p>\xc3\xbcn\xc3\xaf</p>";
              EXPECT_EQ (r.data, juce::MemoryBlock (utf8, sizeof (utf8) - 1));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        run (c.code);
        c.check (data());
    }

    EXPECT_TRUE ((bool) eval ("wv.get(\"enableDebugMode\")"));
    EXPECT_FALSE ((bool) eval ("wv.get(\"scaleFactorToZoom\")"));
    // A refused index file shows nothing; the data's own log names the resource it lacks.
    EXPECT_EQ (mc.drainConsole().joinIntoString ("|"), "1:WebView Resource for /index.html not found");

    // The properties a web view has no use for are not listed.
    for (const auto* id : { "saveInPreset", "text", "tooltip", "min", "max", "processorId", "automationID" })
        EXPECT_TRUE (wv->isDeactivated (id)) << id;
    EXPECT_FALSE (wv->isDeactivated ("enableCache"));
}

TEST_F (WebViewScript, ResetEmptiesTheDataOnlyWhileTheCacheIsOff)
{
    compile (module, "const wv = Content.addWebView(\"WV\", 0, 0);\n"
                     "wv.bindCallback(\"f\", function(args) { return 1; });\n"
                     "wv.evaluate(\"init\", \"start();\");");
    flushMessages();
    data().getStartupScripts().add ("boot();");

    run ("wv.reset();"); // the data caches by default
    EXPECT_EQ (data().getCallbacks().size(), 1);
    EXPECT_EQ (data().getPersistentCalls().size(), 1);
    EXPECT_EQ (data().getStartupScripts().size(), 1);

    run ("wv.set(\"enableCache\", false); wv.reset();");
    EXPECT_EQ (data().getCallbacks().size(), 0);
    EXPECT_EQ (data().getPersistentCalls().size(), 0);
    EXPECT_EQ (data().getStartupScripts().size(), 0);
}

TEST_F (WebViewScript, TheScriptChangesThePageWhileTheBrowserAsksForIt)
{
    // The browser's reader thread asks while the script thread sets new content.
    const auto web = folder.getFile().getChildFile ("web");
    ASSERT_TRUE (web.createDirectory());
    const auto index = web.getChildFile ("index.html");
    ASSERT_TRUE (index.replaceWithText ("<p>file</p>"));

    compile (module, "const wv = Content.addWebView(\"WV\", 0, 0);\nreg index = FileSystem.fromAbsolutePath(\"" +
                         index.getFullPathName() + "\");");

    std::atomic<bool> changing{ true };
    std::atomic<int> answers{ 0 }, torn{ 0 };
    std::thread reader (
        [&]
        {
            while (changing.load())
            {
                for (const auto* path : { "/", "/index.html" })
                {
                    const auto r = data().fetchForWebView (path);
                    const auto text = r.data.toString();

                    if (r.mimeType.isNotEmpty() && (r.mimeType != "text/html" || !text.startsWith ("<p>")))
                        ++torn;

                    ++answers;
                }
            }
        });

    sleepUntil ([&] { return answers.load() >= 8; });

    run ("for (i = 0; i < 300; i++) { wv.setHtmlContent(\"<p>\" + i + \"</p>\"); wv.setIndexFile(index);"
         " wv.set(\"enableCache\", i % 2 == 0); }");
    changing = false;
    reader.join();

    EXPECT_GT (answers.load(), 8);
    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (data().fetch ("/index.html").data.toString(), "<p>file</p>");
    mc.drainConsole();
}

TEST_F (WebViewScript, PageCallsReachTheOpenViewsOnTheMessageThreadAndTheLastOneOfEachNamePersists)
{
    compile (module, "const wv = Content.addWebView(\"WV\", 0, 0);");
    StandInView view;
    data().registerWebView (&view);

    run ("wv.callFunction(\"update\", 1); wv.callFunction(\"update\", 2);\n"
         "wv.callFunction(\"show\", \"a \\\"quoted\\\" text\");\n"
         "wv.callFunction(\"list\", [1, 2.5]);\n"
         "wv.callFunction(\"obj\", { \"a\": 1 });\n"
         "wv.evaluate(\"code\", \"let x = 1;\");");

    // Nothing runs in the page before the message thread does it.
    EXPECT_TRUE (view.evaluated.isEmpty());
    flushMessages();

    const auto listText = juce::JSON::toString (juce::Array<juce::var>{ 1, 2.5 }, false, 15);
    auto object = juce::var (new juce::DynamicObject());
    object.getDynamicObject()->setProperty ("a", 1);
    const auto objectText = juce::JSON::toString (object, false, 15);

    juce::StringArray expected{ "update(1);", "update(2);", "show(\"a \\\"quoted\\\" text\");" };
    expected.add ("list(" + listText + ");");
    expected.add ("obj(" + objectText + ");");
    expected.add ("let x = 1;");
    EXPECT_EQ (view.evaluated, expected);
    EXPECT_TRUE (listText.contains ("\n")); // arrays and objects over several lines

    // Later views replay only the call with 2.
    const auto& calls = data().getPersistentCalls();
    EXPECT_EQ (calls.size(), 5);
    EXPECT_EQ (calls["update"], "update(2);");
    EXPECT_EQ (calls["code"], "let x = 1;");

    data().deregisterWebView (&view);
}

TEST_F (WebViewScript, ComponentsOfTheSameNameShareOneDataObjectAndItsBoundFunctions)
{
    JavascriptMidiProcessor other{ mc.controller(), "Other" };
    compile (module, "const wv = Content.addWebView(\"WV\", 0, 0);\n"
                     "wv.bindCallback(\"twice\", function(args) { return args[0] * 2; });\n"
                     "wv.bindCallback(\"name\", function(args) { return \"seen \" + args.length; });");
    compile (other, "const wv = Content.addWebView(\"WV\", 0, 0);");

    auto* first = webView (module);
    auto* second = webView (other);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    ASSERT_EQ (&first->getData(), &second->getData());

    // The page of the second component calls what the first bound, on the message thread.
    const auto& functions = second->getData().getCallbacks();
    ASSERT_EQ (functions.size(), 2);
    EXPECT_EQ (functions[0]->name, "twice");
    EXPECT_EQ ((int) functions[0]->call ("[21]"), 42);
    EXPECT_EQ (functions[1]->call ("[1, 2, 3]").toString(), "seen 3");

    // Binding the name again replaces the function.
    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        ASSERT_TRUE (
            other.getScriptEngine()->execute ("wv.bindCallback(\"twice\", function(args) { return 0; });").wasOk());
    }
    ASSERT_EQ (functions.size(), 2);
    EXPECT_EQ ((int) functions[0]->call ("[21]"), 0);

    // A function whose script was compiled again no longer answers.
    compile (other, "const wv = Content.addWebView(\"WV\", 0, 0);");
    EXPECT_TRUE (functions[0]->call ("[21]").isVoid());
}

TEST_F (WebViewScript, CancellingClosesTheViewsAtOnceOnTheMessageThreadAndWaitsElsewhere)
{
    compile (module, "const wv = Content.addWebView(\"WV\", 0, 0);");
    auto* wv = webView (module);
    ASSERT_NE (wv, nullptr);

    StandInView view;
    data().registerWebView (&view);

    // On the message thread the views close before the call returns (a posted close would wait
    // for this thread).
    wv->cancelPendingCallbacks();
    EXPECT_EQ (view.clears.load(), 1);
    EXPECT_FALSE (data().hasWebViews());

    // Elsewhere the caller waits until the message thread has closed them.
    data().registerWebView (&view);
    std::atomic<bool> returned{ false };
    std::atomic<int> clearsWhenReturned{ -1 };
    std::thread script (
        [&]
        {
            wv->cancelPendingCallbacks();
            clearsWhenReturned = view.clears.load();
            returned = true;
        });

    EXPECT_TRUE (pumpUntil ([&] { return returned.load(); }));
    script.join();
    EXPECT_EQ (clearsWhenReturned.load(), 2);
    EXPECT_FALSE (data().hasWebViews());

    // Without views nothing is posted and nothing waits.
    runOnOtherThread ([&] { wv->cancelPendingCallbacks(); });
    EXPECT_EQ (view.clears.load(), 2);
}

TEST_F (WebViewScript, WebSocketCallsWithoutAServerAreIgnoredAndTheCallbackAsksForOne)
{
    compile (module, "const wv = Content.addWebView(\"WV\", 0, 0);\n"
                     "wv.sendToWebSocket(\"id\", \"text\");\n"
                     "wv.addBufferToWebSocket(1, Buffer.create(16));\n"
                     "wv.updateBuffer(1);\n"
                     "wv.setWebSocketCallback(function(message) {});");

    EXPECT_EQ (data().getServer(), nullptr);
    EXPECT_TRUE (mc.drainConsole().isEmpty()) << "the callback waits for a server without a word";
}

} // namespace vezu::test
