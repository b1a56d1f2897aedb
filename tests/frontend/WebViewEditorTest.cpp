// A script web view in the product's editor, on screen (the frontend_editor test's display and
// window manager): the page is WebKitGTK in the helper process, embedded with XEmbed. It calls
// a bound script function and shows the text it returns; the pixels come from the X server,
// since the page is a window of another process.

#include "support/TestPaths.h"
#include "EditorTestSupport.h"
#include "FrontendTestSupport.h"

#include "hosting/EditorCapture.h"
#include "scripting/content/ScriptWebView.h"
#include "support/PixelBytes.h"
#include "support/ReferenceImages.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"
#include "ui/webview/WebViewWrapper.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace vezu::test
{
namespace
{
bool webViewEditorWaitUntil (const std::function<bool()>& condition, int timeoutMs = 30000)
{
    for (int i = 0; i < timeoutMs / 10 && !condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return condition();
}

/** The running processes (not zombies) whose parent is the given one. */
juce::Array<int> childrenOf (int parent, const char* name = nullptr)
{
    juce::Array<int> found;

    for (const auto& d : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto status = d.getFile().getChildFile ("status").loadFileAsString();

        if ((name == nullptr || status.contains (name)) &&
            status.fromFirstOccurrenceOf ("PPid:", false, false).trim().getIntValue() == parent &&
            !status.fromFirstOccurrenceOf ("State:", false, false).trim().startsWith ("Z"))
            found.add (d.getFile().getFileName().getIntValue());
    }

    return found;
}

bool isRunning (int pid)
{
    const auto status = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();
    return status.isNotEmpty() && !status.fromFirstOccurrenceOf ("State:", false, false).trim().startsWith ("Z");
}

/** The helper processes this process started that are still running. */
int countHelpers()
{
    return childrenOf ((int) getpid(), "orvallis-webvie").size();
}

/** The helper's own processes (the browser's page and network processes) with the helper. */
juce::Array<int> helperTree()
{
    juce::Array<int> tree;

    for (auto helper : childrenOf ((int) getpid(), "orvallis-webvie"))
    {
        tree.add (helper);
        tree.addArray (childrenOf (helper));
    }

    return tree;
}
} // namespace

struct WebViewEditor : EditorDisplayTest
{
};

TEST_F (WebViewEditor, APageCallsABoundScriptFunctionAndShowsTheTextItReturns)
{
    if (juce::String (ORVALLIS_WEBVIEW_HELPER_PATH).isEmpty())
        GTEST_SKIP() << "built without WebKitGTK: no web view helper";

    setenv ("ORVALLIS_WEBVIEW_HELPER", ORVALLIS_WEBVIEW_HELPER_PATH, 1);

    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    juce::Array<int> tree;

    auto* interface = replaceInterfaceScript (
        *p, "Content.makeFrontInterface(400, 160);\n"
            "const var page = Content.addWebView(\"Page\", 0, 0);\n"
            "page.set(\"width\", 400); page.set(\"height\", 160);\n"
            "reg asked = \"\"; reg shown = false;\n"
            "page.bindCallback(\"greet\", function(args) { asked = args[0]; return \"Hello from the script\"; });\n"
            "page.bindCallback(\"shown\", function(args) { shown = true; });\n"
            "page.setHtmlContent(\"<html><body style='margin:0;background:#203040;color:#f0f0f0;"
            "font:bold 28px sans-serif'><div id='t' style='padding:50px 20px'>waiting</div><script>"
            "greet('page').then(function(text) { document.getElementById('t').textContent = text;"
            " requestAnimationFrame(function() { setTimeout(function() { shown(); }, 300); }); });"
            "</script></body></html>\");\n");
    ASSERT_NE (interface, nullptr);

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setTopLeftPosition (40, 40);
        editor->setVisible (true);

        WebViewWrapper* view = nullptr;
        ASSERT_TRUE (webViewEditorWaitUntil (
            [&]
            {
                view = findChild<WebViewWrapper> (*editor);
                return view != nullptr && view->isShowing() && view->hasLiveWebView();
            }))
            << "no web view in the editor";

        const auto evaluate = [&] (const char* code)
        {
            LockHelper sl (p.get(), LockHelpers::Type::ScriptLock);
            return interface->getScriptEngine()->evaluate (code);
        };

        ASSERT_TRUE (webViewEditorWaitUntil ([&] { return (bool) evaluate ("shown"); }))
            << "the page never called back (helper or WebKitGTK missing?)";
        EXPECT_EQ (evaluate ("asked").toString(), "page");
        EXPECT_EQ (countHelpers(), 1);
        tree = helperTree();
        EXPECT_GT (tree.size(), 1) << "no page process under the helper";

        // The page's pixels as the X server shows them, once three reads 100 ms apart agree.
        juce::Image shot;
        int agreeing = 0;

        for (int i = 0; i < 100 && agreeing < 2; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            const auto next = vezu::hosting::readFromScreen (*view);
            agreeing = vezu::test::samePixels (next, shot) ? agreeing + 1 : 0;
            shot = next;
        }

        ASSERT_TRUE (shot.isValid());
        writePng (shot, editorArtefacts().getChildFile ("web-view.png"));
        vezu::test::expectMatchesReference (shot, juce::File (VEZU_TEST_DATA_DIR), "web-view", 0.01, 32, 1);
    }

    p->editorBeingDeleted (nullptr);

    // The helper ends with its view, and the browser's processes with the helper.
    EXPECT_TRUE (webViewEditorWaitUntil ([] { return countHelpers() == 0; }));
    EXPECT_TRUE (webViewEditorWaitUntil ([&] { return std::none_of (tree.begin(), tree.end(), isRunning); }))
        << "left running: " << helperTree().size() << " of " << tree.size();
}

TEST_F (WebViewEditor, ThePageTheHelperShowsConnectsToTheWebSocketWithItsOriginAndToken)
{
    if (juce::String (ORVALLIS_WEBVIEW_HELPER_PATH).isEmpty())
        GTEST_SKIP() << "built without WebKitGTK: no web view helper";

    setenv ("ORVALLIS_WEBVIEW_HELPER", ORVALLIS_WEBVIEW_HELPER_PATH, 1);

    // A port that was free a moment ago, for the script to write into its page.
    int port = 0;

    {
        juce::StreamingSocket probe;
        ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
        port = probe.getBoundPort();
    }

    ScopedSettingsFolder settings;
    auto p = createProductProcessor();
    auto* interface = replaceInterfaceScript (
        *p, "Content.makeFrontInterface(400, 160);\n"
            "const var page = Content.addWebView(\"Page\", 0, 0);\n"
            "page.set(\"width\", 400); page.set(\"height\", 160);\n"
            "reg heard = \"\";\n"
            "page.setEnableWebSocket(" +
                juce::String (port) +
                ");\n"
                "page.setWebSocketCallback(function(message) { heard = message; });\n"
                "page.setHtmlContent(\"<html><body><script src='/ridaverodazur-iva.ze'></script><script>"
                "const server = new VezuWebSocketServer(" +
                juce::String (port) +
                "); server.send('hello from the page');"
                "</script></body></html>\");\n");
    ASSERT_NE (interface, nullptr);

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setTopLeftPosition (40, 40);
        editor->setVisible (true);

        const auto evaluate = [&] (const char* code)
        {
            LockHelper sl (p.get(), LockHelpers::Type::ScriptLock);
            return interface->getScriptEngine()->evaluate (code);
        };

        EXPECT_TRUE (webViewEditorWaitUntil ([&] { return evaluate ("heard").toString() == "hello from the page"; }))
            << "the page's message never reached the script: " << evaluate ("heard").toString();

        // Another process on the same machine is refused, though it knows the port.
        juce::StreamingSocket other;
        ASSERT_TRUE (other.connect ("127.0.0.1", port, 20000));
        const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                    "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                    "Sec-WebSocket-Version: 13\r\n\r\n";
        other.write (request.data(), (int) request.size());
        char answer[64] = {};
        ASSERT_EQ (other.waitUntilReady (true, 20000), 1);
        other.read (answer, (int) sizeof (answer) - 1, false);
        EXPECT_TRUE (juce::String (answer).startsWith ("HTTP/1.1 403 ")) << answer;
    }

    p->editorBeingDeleted (nullptr);
    EXPECT_TRUE (webViewEditorWaitUntil ([] { return countHelpers() == 0; }));
}

TEST_F (WebViewEditor, TheHelperEndsWithTheProcessThatStartedItThoughItsInputStaysOpen)
{
    if (juce::String (ORVALLIS_WEBVIEW_HELPER_PATH).isEmpty())
        GTEST_SKIP() << "built without WebKitGTK: no web view helper";

    // A stand-in for a host that dies at once: a shell starts the helper, whose input is a pipe
    // this test keeps open, so only the shell's death can end it.
    juce::TemporaryFile fifoFile;
    const auto fifo = fifoFile.getFile().getFullPathName();
    ASSERT_EQ (::mkfifo (fifo.toRawUTF8(), 0600), 0);
    const int keepOpen = ::open (fifo.toRawUTF8(), O_RDWR);
    ASSERT_GE (keepOpen, 0);

    juce::TemporaryFile pidFile;
    juce::ChildProcess host;
    ASSERT_TRUE (
        host.start (juce::StringArray{ "/bin/sh", "-c",
                                       "ORVALLIS_WEBVIEW_PARENT=$$ \"$0\" <\"$1\" >/dev/null 2>&1 & "
                                       "echo $! >\"$2\"; exec sleep 60",
                                       ORVALLIS_WEBVIEW_HELPER_PATH, fifo, pidFile.getFile().getFullPathName() },
                    0));

    juce::String line;
    webViewEditorWaitUntil ([&] { return (line = pidFile.getFile().loadFileAsString()).containsChar ('\n'); });
    const auto helper = line.trim().getIntValue();
    ASSERT_GT (helper, 0);

    // Running its window, not ended on its own; then the host dies without closing anything.
    juce::Thread::sleep (1500);
    ASSERT_TRUE (isRunning (helper)) << "the helper did not start";
    auto tree = childrenOf (helper);
    tree.add (helper);

    ASSERT_TRUE (host.kill());
    EXPECT_TRUE (webViewEditorWaitUntil ([&] { return std::none_of (tree.begin(), tree.end(), isRunning); }));

    ::close (keepOpen);
}

} // namespace vezu::test
