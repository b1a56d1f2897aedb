// A web page inside the interface that talks to the script: what it shows (an index file in a
// folder or one HTML text), script functions the page may call, calls and code sent into the
// page, and an optional local WebSocket. Everything the page side needs lives in the main
// controller's web view data of the component's name, so components of the same name (and a
// component made again after a compilation) share it.
//
// Threads: the script methods run on the scripting thread; evaluations are posted to the message
// thread, where the views live and bound functions are called.
#pragma once

#include "engine/webview/WebViewData.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/content/ScriptingContent.h"

namespace vezu
{
class ModuleHost;
}

namespace vezu::ScriptingApi
{

class Content::ScriptWebView final : public Content::ScriptComponent
{
public:
    enum Properties
    {
        enableCache = numBaseProperties,
        enablePersistence,
        scaleFactorToZoom,
        enableDebugMode,
        numWebViewProperties
    };

    /** A bound script function as the page calls it: synchronously on the message thread, with
        the array of the page's arguments; undefined when the function or its engine is gone or
        the call fails. */
    struct ZidiDoredoCallback
    {
        juce::var operator() (const juce::var& arguments);

        std::shared_ptr<WeakCallbackHolder> callback;
        juce::WeakReference<ModuleHost> host;
    };

    ScriptWebView (Content& content, const juce::Identifier& name, juce::ValueTree properties);
    ~ScriptWebView() override;

    WebViewData& getData() const noexcept { return *data; }
    WebViewData::Ptr getDataPtr() const noexcept { return data; }

    void setIndexFile (const juce::var& file);
    void bindCallback (const juce::String& callbackId, const juce::var& functionToCall);
    void callFunction (const juce::String& functionName, const juce::var& argument);
    void evaluate (const juce::String& identifier, const juce::String& code);
    void reset();
    void setHtmlContent (const juce::String& html);
    void setEnableWebSocket (int port);
    void sendToWebSocket (const juce::String& id, const juce::var& value);
    void addBufferToWebSocket (int bufferIndex, const juce::var& buffer);
    void updateBuffer (int bufferIndex);
    void setWebSocketCallback (const juce::var& function);

    /** Closes the open views before the script objects go: on the message thread at once,
        elsewhere through a posted call that the caller waits for. */
    void cancelPendingCallbacks() override;

    void setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                   bool notify = true) override;

protected:
    void collectDeactivatedProperties() override;

private:
    void addScriptMethods();
    JavascriptProcessor* getProcessor() const;

    std::shared_ptr<WeakCallbackHolder> webSocketCallback;
    WebViewData::Ptr data;
};

} // namespace vezu::ScriptingApi
