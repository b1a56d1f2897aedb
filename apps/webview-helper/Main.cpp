// The web view helper process: a WebKitGTK view in a GtkPlug that the plug-in embeds with
// XEmbed. GTK runs here and never in the host, which may run a GTK of its own. The plug-in talks
// to it over the socket on standard input and output (src/ui/webview/WebViewHelperProtocol.h):
// it sends scripts, bindings and resources, and hears of calls and resource requests. The helper
// ends when that socket closes or the process that started it ends.
//
// Usage: orvallis-webview-helper [--debug]

#include "ui/webview/WebViewHelperProtocol.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using namespace vezu::webviewhelper;

const char* handlerName = "vezu";

// Promises of the page's calls of bound functions, resolved by the plug-in's answers.
const char* bridgeScript = R"JS(window.__vezu = window.__vezu || {
    next: 0,
    pending: {},
    call: function(name, args) {
        const id = ++this.next;
        return new Promise((resolve) => {
            this.pending[id] = resolve;
            window.webkit.messageHandlers.vezu.postMessage({ name: name, id: id, args: JSON.stringify(args) });
        });
    },
    resolve: function(id, value) {
        const r = this.pending[id];
        delete this.pending[id];
        if (r) r(value);
    }
};)JS";

struct Helper
{
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::vector<std::pair<std::string, std::string>> scripts; // key, text
    std::map<uint32_t, WebKitURISchemeRequest*> requests;
    uint32_t nextRequest = 0;
    std::string input;
    bool bridgeAdded = false;
};

Helper helper;

void send (const Message& m)
{
    const auto bytes = encode (m);
    size_t written = 0;

    while (written < bytes.size())
    {
        const auto n = ::write (1, bytes.data() + written, bytes.size() - written);

        if (n <= 0)
        {
            gtk_main_quit();
            return;
        }

        written += (size_t) n;
    }
}

void rebuildScripts()
{
    webkit_user_content_manager_remove_all_scripts (helper.content);

    for (const auto& [key, text] : helper.scripts)
    {
        auto* script = webkit_user_script_new (text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script (helper.content, script);
        webkit_user_script_unref (script);
    }
}

void addScript (const std::string& key, const std::string& text)
{
    if (!key.empty())
    {
        for (auto& s : helper.scripts)
        {
            if (s.first == key)
            {
                s.second = text;
                rebuildScripts();
                return;
            }
        }
    }

    helper.scripts.emplace_back (key, text);
    rebuildScripts();
}

void evaluate (const std::string& script)
{
    webkit_web_view_evaluate_javascript (helper.view, script.c_str(), (gssize) script.size(), nullptr, nullptr, nullptr,
                                         nullptr, nullptr);
}

std::string quoted (const std::string& name)
{
    std::string out = "\"";

    for (const auto c : name)
    {
        if (c == '"' || c == '\\')
            out.push_back ('\\');

        if ((unsigned char) c >= 0x20)
            out.push_back (c);
    }

    return out + "\"";
}

void bind (const std::string& name)
{
    if (!helper.bridgeAdded)
    {
        helper.bridgeAdded = true;
        addScript ("vezu:bridge", bridgeScript);
    }

    const auto q = quoted (name);
    addScript ("vezu:bind:" + name,
               "window[" + q + "] = function(...args) { return window.__vezu.call(" + q + ", args); };");
}

void answerRequest (const Message& m)
{
    const auto it = helper.requests.find (m.number);

    if (it == helper.requests.end())
        return;

    auto* request = it->second;
    helper.requests.erase (it);

    auto* bytes = g_bytes_new (m.b.data(), m.b.size());
    auto* stream = g_memory_input_stream_new_from_bytes (bytes);
    webkit_uri_scheme_request_finish (request, stream, (gint64) m.b.size(), m.a.empty() ? nullptr : m.a.c_str());
    g_object_unref (stream);
    g_bytes_unref (bytes);
    g_object_unref (request);
}

/** The root's URL with the fragment the plug-in gives (the page's WebSocket token); a fragment
    of other characters is left out rather than let into the URL. */
std::string rootUri (const std::string& fragment)
{
    auto uri = std::string (resourceOrigin) + "/";
    const bool plain = std::all_of (fragment.begin(), fragment.end(),
                                    [] (char c)
                                    {
                                        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                               (c >= '0' && c <= '9') || (c != 0 && std::strchr ("=&_-", c) != nullptr);
                                    });

    if (!fragment.empty() && plain)
        uri += "#" + fragment;

    return uri;
}

void handle (const Message& m)
{
    switch (m.kind)
    {
    case Kind::addScript:
        addScript (m.a, m.b);
        break;
    case Kind::evaluate:
        evaluate (m.a);
        break;
    case Kind::bind:
        bind (m.a);
        break;
    case Kind::navigate:
        webkit_web_view_load_uri (helper.view, rootUri (m.a).c_str());
        break;
    case Kind::callResult:
        evaluate ("window.__vezu.resolve(" + std::to_string (m.number) + ", " +
                  (m.a.empty() ? std::string ("undefined") : m.a) + ");");
        break;
    case Kind::resource:
        answerRequest (m);
        break;
    default:
        break;
    }
}

gboolean onInput (GIOChannel*, GIOCondition, gpointer)
{
    char buffer[65536];
    const auto n = ::read (0, buffer, sizeof (buffer));

    if (n <= 0)
    {
        gtk_main_quit();
        return FALSE;
    }

    helper.input.append (buffer, (size_t) n);
    Message m;

    for (;;)
    {
        const auto r = decode (helper.input, m);

        if (r == DecodeResult::needMore)
            break;

        if (r == DecodeResult::broken)
        {
            gtk_main_quit();
            return FALSE;
        }

        handle (m);
    }

    return TRUE;
}

void onSchemeRequest (WebKitURISchemeRequest* request, gpointer)
{
    // The path with its query: the plug-in's resources are looked up by both. A fragment is the
    // page's own and never part of a resource's name.
    std::string uri = webkit_uri_scheme_request_get_uri (request);
    uri = uri.substr (0, uri.find ('#'));
    const std::string origin (resourceOrigin);
    auto path = uri.compare (0, origin.size(), origin) == 0 ? uri.substr (origin.size()) : std::string ("/");

    if (path.empty() || path[0] != '/')
        path = "/" + path;

    const auto id = ++helper.nextRequest;
    helper.requests[id] = WEBKIT_URI_SCHEME_REQUEST (g_object_ref (request));
    send ({ Kind::request, id, path, {} });
}

std::string stringProperty (JSCValue* object, const char* name)
{
    auto* v = jsc_value_object_get_property (object, name);
    auto* text = jsc_value_to_string (v);
    std::string s = text != nullptr ? text : "";
    g_free (text);
    g_object_unref (v);
    return s;
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void onScriptMessage (WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer)
{
    auto* value = webkit_javascript_result_get_js_value (result);

    if (!jsc_value_is_object (value))
        return;

    auto* idValue = jsc_value_object_get_property (value, "id");
    const auto id = (uint32_t) jsc_value_to_int32 (idValue);
    g_object_unref (idValue);

    send ({ Kind::call, id, stringProperty (value, "name"), stringProperty (value, "args") });
}
G_GNUC_END_IGNORE_DEPRECATIONS

} // namespace

int main (int argc, char** argv)
{
    // Ends with the plug-in, also when the plug-in's process dies without closing the socket.
    // A plug-in that died before this line left the helper to init or to a subreaper (as a
    // desktop's user manager is): the parent it names must still be the parent.
    prctl (PR_SET_PDEATHSIG, SIGTERM);

    const auto* parent = std::getenv (parentVariable);
    const auto expected = parent != nullptr ? std::atol (parent) : 0L;

    if (getppid() == 1 || (expected > 0 && (long) getppid() != expected))
        return 1;

    const bool debug = argc > 1 && std::strcmp (argv[1], "--debug") == 0;

    if (!gtk_init_check (&argc, &argv))
        return 1;

    auto* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme (context, "vezu", onSchemeRequest, nullptr, nullptr);

    helper.content = webkit_user_content_manager_new();
    g_signal_connect (helper.content, (std::string ("script-message-received::") + handlerName).c_str(),
                      G_CALLBACK (onScriptMessage), nullptr);
    webkit_user_content_manager_register_script_message_handler (helper.content, handlerName);

    helper.view = WEBKIT_WEB_VIEW (webkit_web_view_new_with_user_content_manager (helper.content));
    webkit_settings_set_enable_developer_extras (webkit_web_view_get_settings (helper.view), debug);

    auto* plug = gtk_plug_new (0);
    gtk_container_add (GTK_CONTAINER (plug), GTK_WIDGET (helper.view));
    gtk_widget_show_all (plug);
    g_signal_connect (plug, "destroy", G_CALLBACK (gtk_main_quit), nullptr);

    auto* channel = g_io_channel_unix_new (0);
    g_io_add_watch (channel, (GIOCondition) (G_IO_IN | G_IO_HUP | G_IO_ERR), onInput, nullptr);

    send ({ Kind::window, (uint32_t) gtk_plug_get_id (GTK_PLUG (plug)), {}, {} });

    gtk_main();
    return 0;
}
