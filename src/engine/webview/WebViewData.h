// The shared state behind one script web view: the page's resources (an embedded tree, a folder
// on disk or one HTML text), the script texts kept for replay, the callbacks the page may call,
// and the optional local WebSocket server (WebViewServer.h).

#pragma once

#include "runtime/containers/VariantBuffer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace vezu
{

class WebViewData : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<WebViewData>;
    using Callback = std::function<juce::var (const juce::var&)>;
    using LogFunction = std::function<void (const juce::String&)>;

    class TCPServer;

    enum ServerMode
    {
        none = 0,
        file = 1,
        embedded = 2,
        html = 3
    };

    struct ResourceEntry
    {
        juce::String path, mimeType;
        juce::MemoryBlock data;
    };

    /** What the resource callback answers: an empty type and no bytes when nothing is found. */
    struct Resource
    {
        juce::String mimeType;
        juce::MemoryBlock data;
    };

    struct CallbackItem
    {
        /** Calls the function with the page's arguments (as JSON text) and gives the result in
            the form the page receives: strings, doubles and 64-bit integers as they are,
            everything else through its JSON text. */
        juce::var call (const juce::String& argumentsAsJson) const;

        juce::String name;
        Callback function;
    };

    /** An on-screen web view that registers with the data; the component implements it. */
    class View
    {
    public:
        virtual ~View() = default;
        virtual bool hasLiveWebView() const = 0;
        /** Runs the text in the page without waiting for a result. Message thread. */
        virtual void evaluateInWebView (const juce::String& script) = 0;
        virtual void clear() = 0;
    };

    explicit WebViewData (const juce::String& projectRoot);
    ~WebViewData() override;

    // Resources (any thread: the browser's requests come on a reader thread of their own) --------

    void addResource (const juce::String& path, const juce::String& mimeType, const juce::String& content);
    Resource fetch (const juce::String& path);
    /** The answer given to the web view: nothing at all in mode none. Any thread. */
    Resource fetchForWebView (const juce::String& path);

    void restoreFromValueTree (const juce::ValueTree& tree);
    void setHtmlContent (const juce::String& html);
    void setRootDirectory (const juce::File& folder);
    /** The path "/" stands for, e.g. "/" + the file name of an index file in the root folder. */
    void setIndexFile (const juce::String& path);
    // The web view data's own description names it so; the interface summary, setCacheEnabled.
    void setEnableCache (bool shouldCache);
    void setScaleFactorToZoom (bool shouldZoom) { scaleFactorToZoom = shouldZoom; }
    void setEnablePersistence (bool shouldPersist) { persistence = shouldPersist; }
    void reset();

    int getServerMode() const;
    juce::File getRootDirectory() const;
    juce::String getIndexFile() const;
    bool isCacheEnabled() const;
    bool shouldScaleFactorBeZoom() const noexcept { return scaleFactorToZoom; }
    bool isPersistent() const noexcept { return persistence; }

    /** The origin of the pages this data serves; a WebSocket handshake from another origin is
        refused. Set by the component that knows the web view's resource address. */
    void setResourceOrigin (const juce::String& origin);
    juce::String getResourceOrigin() const;

    /** A random token drawn for this data: the view's URL carries it, and a WebSocket handshake
        that does not present it is refused. Any thread. */
    const juce::String& getPageToken() const noexcept { return pageToken; }
    /** The fragment of the URL the view loads (without "#"): "token=" and the token. */
    juce::String getPageFragment() const { return "token=" + pageToken; }

    // Page scripts (message thread) ----------------------------------------------------------

    void evaluate (const juce::String& identifier, const juce::String& script);
    void callFunction (const juce::String& functionName, const juce::var& argument);
    /** The text callFunction evaluates: the name, "(", the argument and ");". */
    static juce::String createFunctionCall (const juce::String& functionName, const juce::var& argument);

    const juce::StringPairArray& getPersistentCalls() const noexcept { return persistentCalls; }
    juce::StringArray& getStartupScripts() noexcept { return startupScripts; }

    void addCallback (const juce::String& name, Callback function);
    const juce::OwnedArray<CallbackItem>& getCallbacks() const noexcept { return callbacks; }

    /** Any thread: the browser's reader and the server's threads log while a script sets it. */
    void setLogFunction (LogFunction f);
    void log (const juce::String& message) const;

    void registerWebView (juce::Component* c);
    void deregisterWebView (juce::Component* c);
    void closeAllWebViews();
    /** Whether a web view component is registered. Any thread. */
    bool hasWebViews() const noexcept { return numWebViews.load() > 0; }

    std::atomic<bool> debugMode{ false };

    // WebSocket server (forwarding operations from any thread) ------------------------------------

    void startServer (int port);
    TCPServer* getServer() const noexcept { return server.get(); }
    void sendToWebSocket (const juce::String& id, const juce::String& text);
    void sendToWebSocket (const juce::String& id, const float* samples, size_t numBytes);
    void addBufferToWebSocket (uint8_t index, VariantBuffer::Ptr buffer);
    void updateBuffer (uint8_t index);
    bool setWebSocketCallback (Callback f);

    /** The name under which the client script is served. */
    static constexpr const char* clientScriptPath = "/ridaverodazur-iva.ze";
    static juce::String getClientScript();

    /** The MIME type of a file: "image/" for the image formats, "text/" otherwise. */
    static juce::String getMimeType (const juce::File& f);

private:
    static ResourceEntry* findEntry (const juce::OwnedArray<ResourceEntry>& list, const juce::String& path);
    static bool readFileInRoot (const juce::File& root, const juce::String& path, juce::MemoryBlock& data,
                                juce::File& file);
    /** Empties the cache and makes reads begun before it unfit for the cache. Under resourceLock. */
    void dropCache();

    std::unique_ptr<TCPServer> server;
    juce::String projectRoot;
    const juce::String pageToken;
    std::atomic<bool> scaleFactorToZoom{ true };
    std::atomic<bool> persistence{ true };
    juce::StringPairArray persistentCalls{ true };
    juce::Array<juce::WeakReference<juce::Component>> registeredWebViews;
    std::atomic<int> numWebViews{ 0 };
    juce::StringArray startupScripts;
    juce::OwnedArray<CallbackItem> callbacks;

    // What the page is served from; files are read outside the lock, so that a slow disk never
    // holds the script that changes the content.
    mutable juce::CriticalSection resourceLock;
    bool cacheEnabled = true;
    int serverMode = none;
    juce::File rootDirectory;
    juce::String indexFile{ "/" };
    juce::OwnedArray<ResourceEntry> cacheList;
    juce::OwnedArray<ResourceEntry> explicitResources;
    uint64_t cacheGeneration = 0;

    juce::CriticalSection originLock;
    juce::String resourceOrigin;

    juce::CriticalSection logLock;
    LogFunction logFunction;

    JUCE_DECLARE_NON_COPYABLE (WebViewData)
};

} // namespace vezu
