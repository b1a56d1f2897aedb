/*
 * Links a script's web view component to page data that can outlive it, turning script calls into
 * work on that data. The constructor looks the data up by component name, routes its messages to
 * the console and registers the methods a script may call; these forward to the data, directly or
 * through a post to the message thread. Calls come back in two ways: a bound function runs under
 * the script lock and hands its result to the page, while a WebSocket message is only queued and
 * gets an empty answer. When the script engine goes, cancelPendingCallbacks closes the open views.
 */
#include "scripting/content/ScriptWebView.h"

#include "control/LockHelpers.h"
#include "engine/CodeHandler.h"
#include "control/ModuleHost.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/content/ScriptControlHelpers.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace vezu::ScriptingApi
{

using namespace ScriptControlHelpers;
using WebView = Content::ScriptWebView;

namespace
{
ModuleHost* moduleHostOf (const Content& c)
{
    auto* host = c.getScriptProcessor();
    return host != nullptr ? hostOf (host->getMainControllerOfContent()) : nullptr;
}

// Without a host the component gets data of its own that no other component can find. Either way
// the pointer is never null, so the methods below use it unchecked.
WebViewData::Ptr dataFor (const Content& c, const juce::Identifier& name)
{
    if (auto* host = moduleHostOf (c))
        return &host->getScriptCompileBroadcaster().findOrAddWebViewData (name.toString());

    return new WebViewData ({});
}

// A number, string or undefined has no object, so the cast starts from null and the answer is
// false.
bool isScriptFunction (const juce::var& f)
{
    return dynamic_cast<WeakCallbackHolder::CallableObject*> (f.getObject()) != nullptr;
}
} // namespace

juce::var WebView::ZidiDoredoCallback::operator() (const juce::var& arguments)
{
    // The host is held weakly because the data can keep this callback longer than the host lives.
    // Both checks come before the lock, which needs a live host.
    if (callback == nullptr || host == nullptr)
        return {};

    // The page calls on the message thread; the engine is the one the scripting thread runs.
    LockHelper sl (host.get(), LockHelpers::Type::ScriptLock);

    juce::var result;

    // One argument is passed whatever the page sent: a page call with 3 and "a" reaches the
    // function as a single array of two elements.
    if (callback->callSyncWithArgs (&arguments, 1, &result).failed())
        return {};

    return result;
}

WebView::ScriptWebView (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ScriptComponent (c, "ScriptWebView", n, properties), data (dataFor (c, n))
{
    // A failed resource lookup and the server's errors reach the console.
    data->setLogFunction (
        [mc = juce::WeakReference<ModuleHost> (moduleHostOf (c))] (const juce::String& message)
        {
            // Looked up again for each message, as the data holding this function may still log
            // after the host is gone.
            if (auto* m = mc.get())
                m->writeToConsole (message, CodeHandler::Error, m->getMainSynthChainModule());
        });

    // Same order as the Properties enum, whose values count on from the base properties; a new
    // property belongs at the same place in both.
    addPropertyIds ({ { "enableCache", false },
                      { "enablePersistence", true },
                      { "scaleFactorToZoom", true },
                      { "enableDebugMode", false } });

    setDefaultValue (width, 200);
    setDefaultValue (height, 100);
    setDefaultValue (saveInPreset, false);
    collectDeactivatedProperties();
    addScriptMethods();
}

WebView::~ScriptWebView() = default;

JavascriptProcessor* WebView::getProcessor() const
{
    return dynamic_cast<JavascriptProcessor*> (getContent().getScriptProcessor());
}

// Clears the list first, so a repeated call builds it anew instead of adding to it.
void WebView::collectDeactivatedProperties()
{
    clearDeactivatedIds();

    for (const auto index :
         { (int) saveInPreset, (int) macroControl, (int) isPluginParameter, (int) min, (int) max, (int) defaultValue,
           (int) pluginParameterName, (int) text, (int) tooltip, (int) useUndoManager, (int) processorId,
           (int) parameterId, (int) isMetaParameter, (int) linkedTo, (int) automationID })
        addDeactivatedId (getBaseId (index));
}

void WebView::addScriptMethods()
{
    // clang-format off
    setMethod ("setIndexFile", [this] (const Args& a) -> juce::var { setIndexFile (arg (a, 0)); return juce::var::undefined(); });
    setMethod ("bindCallback", [this] (const Args& a) -> juce::var { bindCallback (arg (a, 0).toString(), arg (a, 1)); return juce::var::undefined(); });
    setMethod ("callFunction", [this] (const Args& a) -> juce::var { callFunction (arg (a, 0).toString(), arg (a, 1)); return juce::var::undefined(); });
    setMethod ("evaluate", [this] (const Args& a) -> juce::var { evaluate (arg (a, 0).toString(), arg (a, 1).toString()); return juce::var::undefined(); });
    setMethod ("reset", [this] (const Args&) -> juce::var { reset(); return juce::var::undefined(); });
    setMethod ("setHtmlContent", [this] (const Args& a) -> juce::var { setHtmlContent (arg (a, 0).toString()); return juce::var::undefined(); });
    setMethod ("setEnableWebSocket", [this] (const Args& a) -> juce::var { setEnableWebSocket ((int) arg (a, 0)); return juce::var::undefined(); });
    setMethod ("sendToWebSocket", [this] (const Args& a) -> juce::var { sendToWebSocket (arg (a, 0).toString(), arg (a, 1)); return juce::var::undefined(); });
    setMethod ("addBufferToWebSocket", [this] (const Args& a) -> juce::var { addBufferToWebSocket ((int) arg (a, 0), arg (a, 1)); return juce::var::undefined(); });
    setMethod ("updateBuffer", [this] (const Args& a) -> juce::var { updateBuffer ((int) arg (a, 0)); return juce::var::undefined(); });
    setMethod ("setWebSocketCallback", [this] (const Args& a) -> juce::var { setWebSocketCallback (arg (a, 0)); return juce::var::undefined(); });
    // clang-format on
}

// The four web view properties go to the shared data first; then each id, known here or not,
// continues to the base class. Since the data is shared by name, the last component to set a
// property decides it for all of them.
void WebView::setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v, bool notify)
{
    const auto name = id.toString();
    const bool on = (bool) v;

    if (name == "enableCache")
        data->setEnableCache (on);
    else if (name == "enablePersistence")
        data->setEnablePersistence (on);
    else if (name == "scaleFactorToZoom")
        data->setScaleFactorToZoom (on);
    else if (name == "enableDebugMode")
        data->debugMode = on;

    ScriptComponent::setScriptObjectPropertyWithChangeMessage (id, v, notify);
}

// Page content ---------------------------------------------------------------------------------

void WebView::setIndexFile (const juce::var& file)
{
    const auto* sf = ScriptingObjects::ScriptFile::fromVar (file);

    if (sf == nullptr)
    {
        reportError (getContent(), "setIndexFile must be called with a file object");
        return;
    }

    const auto& f = sf->getFile();
    // A file /ui/index.html gives the root /ui and the index "/index.html", a path relative to
    // that root. The index is set even when the root is refused.
    data->setRootDirectory (f.getParentDirectory()); // refused while the embedded resources serve
    data->setIndexFile ("/" + f.getFileName());
}

void WebView::setHtmlContent (const juce::String& html)
{
    data->setHtmlContent (html);
}

void WebView::reset()
{
    data->reset();
}

// Page scripts ---------------------------------------------------------------------------------

void WebView::bindCallback (const juce::String& callbackId, const juce::var& functionToCall)
{
    // Shared ownership lets copies of the callback struct use one holder.
    auto holder = std::make_shared<WeakCallbackHolder> (getProcessor(), nullptr, functionToCall, 1);
    holder->incRefCount();
    holder->setThisObject (this);

    data->addCallback (callbackId, ZidiDoredoCallback{ std::move (holder), moduleHostOf (getContent()) });
}

void WebView::callFunction (const juce::String& functionName, const juce::var& argument)
{
    // Captures the data pointer rather than this, so the posted call stays valid if the component
    // is deleted before it runs.
    juce::MessageManager::callAsync ([d = data, functionName, argument] { d->callFunction (functionName, argument); });
}

void WebView::evaluate (const juce::String& identifier, const juce::String& code)
{
    juce::MessageManager::callAsync ([d = data, identifier, code] { d->evaluate (identifier, code); });
}

// WebSocket ------------------------------------------------------------------------------------

void WebView::setEnableWebSocket (int port)
{
    data->startServer (port);
}

void WebView::sendToWebSocket (const juce::String& id, const juce::var& value)
{
    // The value's type picks the form: a buffer goes as raw float bytes (512 samples make 2048
    // bytes), a string as text, an object as JSON on one line with up to 15 decimals. A number,
    // bool or array matches no branch and sends nothing.
    if (auto* b = VariantBuffer::fromVar (value))
        data->sendToWebSocket (id, b->getReadPointer(), sizeof (float) * (size_t) b->size());
    else if (value.isString())
        data->sendToWebSocket (id, value.toString());
    else if (value.getDynamicObject() != nullptr)
        data->sendToWebSocket (id, juce::JSON::toString (value, true, 15));
}

void WebView::addBufferToWebSocket (int bufferIndex, const juce::var& buffer)
{
    // Indices run from 0 to 255, since the cast keeps only the low byte: 256 would land on 0.
    // updateBuffer casts the same way, so both name the same slot.
    if (auto* b = VariantBuffer::fromVar (buffer))
        data->addBufferToWebSocket ((uint8_t) bufferIndex, b);
}

void WebView::updateBuffer (int bufferIndex)
{
    data->updateBuffer ((uint8_t) bufferIndex);
}

void WebView::setWebSocketCallback (const juce::var& function)
{
    // Anything but a function leaves the callback set earlier in place.
    if (!isScriptFunction (function))
        return;

    webSocketCallback = std::make_shared<WeakCallbackHolder> (getProcessor(), nullptr, function, 1);
    webSocketCallback->incRefCount();

    // The server's message thread only queues the call for the scripting thread.
    const bool connected = data->setWebSocketCallback (
        [holder = webSocketCallback] (const juce::var& message)
        {
            holder->callWithVar (message);
            return juce::var();
        });

    if (!connected)
        reportError (getContent(), "You have to enable the WebSocket before calling this method");
}

// Lifetime -------------------------------------------------------------------------------------

void WebView::cancelPendingCallbacks()
{
    // The base drops a queued value callback and the look: both belong to the script engine
    // that is going, and the callback would otherwise still run on it.
    ScriptComponent::cancelPendingCallbacks();

    if (!data->hasWebViews())
        return;

    // On the message thread a posted close would wait for itself.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        data->closeAllWebViews();
        return;
    }

    // Shared with the posted call, because the wait below can give up first; an event on this
    // stack would then be gone when signal() runs.
    auto done = std::make_shared<juce::WaitableEvent>();

    // If the message could not be posted, nothing would ever signal the event, so there is no
    // waiting.
    if (!juce::MessageManager::callAsync (
            [d = data, done]
            {
                // Signals only after closing, so a caller woken by the event finds the views
                // closed.
                d->closeAllWebViews();
                done->signal();
            }))
        return;

    // Waits in slices of 10 ms to notice a request to stop this thread. Otherwise a message thread
    // waiting for this thread to end would never reach the posted close, and both would hang.
    while (!done->wait (10))
        if (juce::Thread::currentThreadShouldExit())
            return;
}

} // namespace vezu::ScriptingApi
