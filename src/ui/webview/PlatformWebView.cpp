// The Linux browser: WebKitGTK in a helper process (apps/webview-helper), whose window is
// embedded with XEmbed. The helper is looked up beside the binary this code is linked into (the
// plug-in's bundle), else where ORVALLIS_WEBVIEW_HELPER names it. Without the helper or a display
// there is no browser and the view stays empty.

#include "ui/webview/PlatformWebView.h"

#include "ui/webview/WebViewHelperProtocol.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It stands outside the namespaces so that it names
// the C library's variable.
extern char** environ;

namespace vezu
{

namespace
{
using namespace webviewhelper;

constexpr const char* helperName = "orvallis-webview-helper";

juce::File findHelper()
{
    Dl_info info{};

    // The address of a function in this code leads dladdr to the binary that contains it. In a
    // plug-in, the path of the process would be the host's.
    if (dladdr (reinterpret_cast<void*> (&findHelper), &info) != 0 && info.dli_fname != nullptr)
    {
        const auto beside = juce::File (juce::String (info.dli_fname)).getSiblingFile (helperName);

        if (beside.existsAsFile())
            return beside;
    }

    const auto named = juce::SystemStats::getEnvironmentVariable ("ORVALLIS_WEBVIEW_HELPER", {});

    // The path is tested as text first, because juce::File expects an absolute one.
    if (named.isNotEmpty() && juce::File::isAbsolutePath (named) && juce::File (named).existsAsFile())
        return juce::File (named);

    return {};
}

/** Shows the helper's window once it is known; empty until then. */
class EmbeddedWindow final : public juce::Component
{
public:
    void setWindow (unsigned long id)
    {
        // The component may take the keyboard focus, and the foreign window may not resize it. The
        // bounds were possibly set before the window was known, so they are passed on here.
        embedded = std::make_unique<juce::XEmbedComponent> (id, true, false);
        addAndMakeVisible (*embedded);
        resized();
    }

    void resized() override
    {
        if (embedded != nullptr)
            embedded->setBounds (getLocalBounds());
    }

private:
    std::unique_ptr<juce::XEmbedComponent> embedded;
};

// Owns one helper process and this side's end of its socket. The reader thread decodes what
// arrives, while both it and the callers of the public methods write, under writeLock. functions,
// windowId and window have no lock: posted calls use them on the message thread, so bind and
// createNativeChild belong there too.
class HelperProcessWebView final : public PlatformWebView, private juce::Thread
{
public:
    HelperProcessWebView (Options o, pid_t p, int s)
        : juce::Thread ("WebView Helper"), options (std::move (o)), pid (p), socket (s)
    {
        self = this; // made here: the reader thread only copies it
        startThread();
    }

    ~HelperProcessWebView() override
    {
        // The helper quits when its input closes; the reader then sees the end too.
        ::shutdown (socket, SHUT_RDWR);
        // The shutdown above wakes the reader from a blocking recv; without it this would wait out
        // the two seconds.
        stopThread (2000);

        int status = 0;

        // Gives the helper about a second, 100 tries of 10 ms, to quit by itself. After that it is
        // killed and waited for, so that no zombie process is left in the host.
        for (int i = 0; i < 100; ++i)
        {
            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                // Marks the process as collected. Its number can be given to another process now,
                // so it mustn't be signalled any more.
                pid = -1;
                break;
            }

            juce::Thread::sleep (10);
        }

        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
        }

        ::close (socket);
        // Calls still queued for the message thread find the reference empty and do nothing.
        masterReference.clear();
    }

    static std::unique_ptr<PlatformWebView> start (const Options& options)
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            return nullptr;

        const auto helper = findHelper();

        if (helper == juce::File())
            return nullptr;

        int sockets[2];

        // Close-on-exec keeps this side's end out of the helper. If the helper inherited it, it
        // would hold its own input open and not see the end when this side closes.
        if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
            return nullptr;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // One socket serves as both standard input and standard output. The copies made by dup2
        // don't carry the close-on-exec flag, so they stay open in the helper.
        posix_spawn_file_actions_adddup2 (&actions, sockets[1], 0);
        posix_spawn_file_actions_adddup2 (&actions, sockets[1], 1);

        // XEmbed needs the helper's GTK on X11, whatever the desktop prefers.
        std::vector<std::string> environment{ "GDK_BACKEND=x11",
                                              std::string (parentVariable) + "=" + std::to_string (::getpid()) };
        const auto parentPrefix = std::string (parentVariable) + "=";

        // Inherited entries for the two variables set above are left out, so neither name occurs
        // twice. The prefix includes the "=", so a longer name that merely begins the same is
        // kept.
        for (auto** e = environ; e != nullptr && *e != nullptr; ++e)
            if (std::strncmp (*e, "GDK_BACKEND=", 12) != 0 &&
                std::strncmp (*e, parentPrefix.c_str(), parentPrefix.size()) != 0)
                environment.emplace_back (*e);

        // Collected once environment is complete: a growing vector moves its strings, and pointers
        // taken earlier would dangle.
        std::vector<char*> envp;

        for (auto& e : environment)
            envp.push_back (e.data());

        envp.push_back (nullptr);

        auto path = helper.getFullPathName().toStdString();
        std::string debugFlag ("--debug");
        std::vector<char*> argv{ path.data() };

        if (options.debugMode)
            argv.push_back (debugFlag.data());

        argv.push_back (nullptr);

        pid_t pid = -1;
        // posix_spawn returns the error number itself. The helper's end is closed here whatever
        // the result, because a copy left open would keep the reader from seeing the helper's
        // exit.
        const auto result = ::posix_spawn (&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy (&actions);
        ::close (sockets[1]);

        if (result != 0)
        {
            ::close (sockets[0]);
            return nullptr;
        }

        return std::make_unique<HelperProcessWebView> (options, pid, sockets[0]);
    }

    void addDocumentCreationScript (const juce::String& script, const juce::String& key) override
    {
        send ({ Kind::addScript, 0, key.toStdString(), script.toStdString() });
    }

    void evaluate (const juce::String& script) override { send ({ Kind::evaluate, 0, script.toStdString(), {} }); }

    void bind (const juce::String& name, BoundFunction f) override
    {
        // Stored before the helper hears of the name, so a call from the page finds its function.
        functions[name] = std::move (f);
        send ({ Kind::bind, 0, name.toStdString(), {} });
    }

    void navigateToRoot (const juce::String& fragment) override
    {
        send ({ Kind::navigate, 0, fragment.toStdString(), {} });
    }

    juce::String getResourceOrigin() const override { return resourceOrigin; }

    std::unique_ptr<juce::Component> createNativeChild() override
    {
        auto child = std::make_unique<EmbeddedWindow>();
        // The window id may arrive before or after this call. A known id is used at once;
        // otherwise handle passes it to the child remembered here. The caller owns the child, and
        // the pointer turns null when it is deleted.
        window = child.get();

        if (windowId != 0)
            child->setWindow (windowId);

        return child;
    }

private:
    void send (const Message& m)
    {
        const auto bytes = encode (m);
        // Held for the whole message, because the socket may take it in several pieces and a
        // resource answer from the reader thread mustn't land between them.
        const std::lock_guard<std::mutex> sl (writeLock);
        size_t written = 0;

        while (written < bytes.size())
        {
            // MSG_NOSIGNAL turns a write to a closed socket into an error; the SIGPIPE it would
            // raise otherwise ends the host process by default.
            const auto n = ::send (socket, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);

            if (n <= 0)
                return; // the helper has gone: the view stays as it is

            written += (size_t) n;
        }
    }

    void run() override
    {
        std::string buffer;
        char chunk[65536];
        Message m;

        while (!threadShouldExit())
        {
            // Blocks until data comes. Zero means that the helper has closed its end or that the
            // destructor has shut the socket down.
            const auto n = ::recv (socket, chunk, sizeof (chunk), 0);

            if (n <= 0)
                return;

            buffer.append (chunk, (size_t) n);

            for (;;)
            {
                // A stream keeps no message borders. If one and a half messages have arrived, the
                // first is handled and the half stays in buffer until the next recv completes it.
                const auto r = decode (buffer, m);

                // After a broken message the start of the next one can't be found, so reading ends
                // for good.
                if (r == DecodeResult::broken)
                    return;

                if (r == DecodeResult::needMore)
                    break;

                handle (m);
            }
        }
    }

    /** Reader thread. Resources are answered here; the rest goes to the message thread. */
    void handle (const Message& m)
    {
        if (m.kind == Kind::request)
        {
            // fetchResource runs on the reader thread and must allow for that. Without one, an
            // empty resource goes back, so the request still gets its answer under the same
            // number.
            const auto r = options.fetchResource != nullptr
                               ? options.fetchResource (juce::String::fromUTF8 (m.a.data(), (int) m.a.size()))
                               : WebViewData::Resource();
            send ({ Kind::resource, m.number, r.mimeType.toStdString(),
                    std::string (static_cast<const char*> (r.data.getData()), r.data.getSize()) });
            return;
        }

        // The posted calls may run after this object is gone, so they capture the weak reference
        // and not this.
        const auto safe = self;

        if (m.kind == Kind::window)
        {
            juce::MessageManager::callAsync (
                [safe, id = (unsigned long) m.number]
                {
                    if (auto* v = safe.get())
                    {
                        v->windowId = id;

                        if (v->window != nullptr)
                            v->window->setWindow (id);
                    }
                });
        }
        else if (m.kind == Kind::call)
        {
            // The message is captured by copy, because run decodes the next one into the same
            // object.
            juce::MessageManager::callAsync (
                [safe, m]
                {
                    if (auto* v = safe.get())
                        v->answerCall (m);
                });
        }
    }

    /** Message thread: the bound function runs and its result resolves the page's promise. */
    void answerCall (const Message& m)
    {
        // Stays void if no function has this name. The answer is then an empty string under the
        // call's number, so the page isn't left waiting.
        juce::var result;

        if (auto it = functions.find (juce::String::fromUTF8 (m.a.data(), (int) m.a.size())); it != functions.end())
            result = it->second (juce::String::fromUTF8 (m.b.data(), (int) m.b.size()));

        const auto json =
            result.isVoid() || result.isUndefined() ? juce::String() : juce::JSON::toString (result, true, 15);
        send ({ Kind::callResult, m.number, json.toStdString(), {} });
    }

    Options options;
    pid_t pid;
    int socket;
    std::mutex writeLock;
    std::map<juce::String, BoundFunction> functions;
    unsigned long windowId = 0;
    juce::Component::SafePointer<EmbeddedWindow> window;
    juce::WeakReference<HelperProcessWebView> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HelperProcessWebView)
};

} // namespace

// Null without a display or a helper, or if the helper can't be started.
std::unique_ptr<PlatformWebView> PlatformWebView::create (const Options& options)
{
    return HelperProcessWebView::start (options);
}

} // namespace vezu
