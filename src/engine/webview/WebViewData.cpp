#include "engine/webview/WebViewData.h"

#include "engine/webview/WebViewServer.h"
#include "runtime/text/JSONReader.h"

#include <filesystem>

namespace vezu
{

WebViewData::WebViewData (const juce::String& root) : projectRoot (root)
{
    explicitResources.add (new ResourceEntry{ "/favicon.ico", "image", {} });
}

WebViewData::~WebViewData()
{
    // The server's threads call back into this object: they end before the lists go.
    server.reset();
}

// Resources ----------------------------------------------------------------------------------

WebViewData::ResourceEntry* WebViewData::findEntry (juce::OwnedArray<ResourceEntry>& list,
                                                    const juce::String& path) const
{
    for (auto* e : list)
        if (e->path == path)
            return e;

    return nullptr;
}

void WebViewData::addResource (const juce::String& path, const juce::String& mimeType, const juce::String& content)
{
    const auto bytes = content.toStdString();

    if (auto* e = findEntry (explicitResources, path))
    {
        e->mimeType = mimeType;
        e->data = juce::MemoryBlock (bytes.data(), bytes.size());
        return;
    }

    explicitResources.add (new ResourceEntry{ path, mimeType, juce::MemoryBlock (bytes.data(), bytes.size()) });
}

juce::String WebViewData::getMimeType (const juce::File& f)
{
    const auto name = f.getFileName();
    const auto dot = name.lastIndexOfChar ('.');
    auto extension = dot >= 0 ? name.substring (dot + 1).toLowerCase() : juce::String();

    if (extension == "js")
        extension = "javascript";

    const bool isImage =
        dot >= 0 && (juce::PNGImageFormat().usesFileExtension (f) || juce::JPEGImageFormat().usesFileExtension (f) ||
                     juce::GIFImageFormat().usesFileExtension (f));

    return (isImage ? "image/" : "text/") + extension;
}

bool WebViewData::readFileInRoot (const juce::String& path, juce::MemoryBlock& data, juce::File& file) const
{
    if (rootDirectory == juce::File())
        return false;

    // The request names a file below the root folder, nothing else: "..", absolute paths and
    // links that lead out of it are not found.
    std::error_code ec;
    const auto root = std::filesystem::canonical (rootDirectory.getFullPathName().toStdString(), ec);

    if (ec)
        return false;

    const auto requested =
        (root / std::filesystem::path (path.substring (1).toStdString()).relative_path()).lexically_normal();
    const auto resolved = std::filesystem::canonical (requested, ec);

    if (ec)
        return false;

    const auto relative = resolved.lexically_relative (root);

    if (relative.empty() || *relative.begin() == ".." || path.substring (1).startsWithChar ('/'))
        return false;

    file = juce::File (juce::String (resolved.string()));

    if (!file.existsAsFile())
        return false;

    // A file that cannot be read whole is not served in part.
    return file.loadFileAsData (data) && static_cast<juce::int64> (data.getSize()) == file.getSize();
}

WebViewData::Resource WebViewData::fetch (const juce::String& requestPath)
{
    if (auto* e = findEntry (explicitResources, requestPath))
        return { e->mimeType, e->data };

    auto path = requestPath.upToFirstOccurrenceOf ("?", false, false);

    if (requestPath == "/")
        path = indexFile;

    if (auto* e = findEntry (cacheList, path))
        return { e->mimeType, e->data };

    if (serverMode == file)
    {
        juce::MemoryBlock data;
        juce::File f;

        if (readFileInRoot (path, data, f))
        {
            Resource r{ getMimeType (f), data };

            if (cacheEnabled)
                cacheList.add (new ResourceEntry{ path, r.mimeType, std::move (data) });

            return r;
        }
    }

    log ("WebView Resource for " + path + " not found");
    return {};
}

WebViewData::Resource WebViewData::fetchForWebView (const juce::String& path)
{
    if (serverMode == none)
        return {};

    return fetch (path);
}

void WebViewData::restoreFromValueTree (const juce::ValueTree& tree)
{
    if (!tree.hasType ("WebViewResources"))
        return;

    serverMode = embedded;
    cacheEnabled = true;

    if (const juce::File root (juce::File::isAbsolutePath (projectRoot) ? juce::File (projectRoot) : juce::File());
        root.isDirectory())
        rootDirectory = root.getChildFile (tree.getProperty ("RelativePath").toString());

    indexFile = tree.getProperty ("IndexFile", "/").toString();

    for (const auto& child : tree)
    {
        juce::MemoryBlock data;

        if (const auto* block = child.getProperty ("data").getBinaryData())
            data = *block;

        cacheList.add (new ResourceEntry{ child.getProperty ("path").toString(),
                                          child.getProperty ("mime-type").toString(), std::move (data) });
    }
}

void WebViewData::setHtmlContent (const juce::String& html)
{
    cacheList.clear();
    indexFile = {};
    rootDirectory = juce::File();
    serverMode = WebViewData::html;
    addResource ("/", "text/html", html);
}

void WebViewData::setRootDirectory (const juce::File& folder)
{
    if (serverMode == embedded)
        return;

    rootDirectory = folder;
    serverMode = file;
}

void WebViewData::setEnableCache (bool shouldCache)
{
    cacheEnabled = shouldCache;

    if (!shouldCache)
        cacheList.clear();
}

void WebViewData::reset()
{
    if (cacheEnabled)
        return;

    cacheList.clear();
    callbacks.clear();
    persistentCalls.clear();
    startupScripts.clear();
}

void WebViewData::setResourceOrigin (const juce::String& origin)
{
    const juce::ScopedLock sl (originLock);
    resourceOrigin = origin;
}

juce::String WebViewData::getResourceOrigin() const
{
    const juce::ScopedLock sl (originLock);
    return resourceOrigin;
}

// Page scripts -------------------------------------------------------------------------------

juce::var WebViewData::CallbackItem::call (const juce::String& argumentsAsJson) const
{
    juce::var arguments;
    JSONReader::parseAnyValue (argumentsAsJson, arguments); // refused arguments are void

    const auto result = function != nullptr ? function (arguments) : juce::var();

    if (result.isString())
        return result.toString();

    if (result.isDouble())
        return static_cast<double> (result);

    if (result.isInt() || result.isInt64())
        return static_cast<juce::int64> (result);

    return juce::JSON::fromString (juce::JSON::toString (result, false, 15));
}

void WebViewData::evaluate (const juce::String& identifier, const juce::String& script)
{
    if (persistence)
        persistentCalls.set (identifier, script);

    for (auto& c : registeredWebViews)
        if (auto* v = dynamic_cast<View*> (c.get()); v != nullptr && v->hasLiveWebView())
            v->evaluateInWebView (script);
}

juce::String WebViewData::createFunctionCall (const juce::String& functionName, const juce::var& argument)
{
    juce::String argumentText;

    if (argument.isArray() || argument.isObject())
        argumentText = juce::JSON::toString (argument, false, 15);
    else if (argument.isString())
        argumentText = juce::JSON::toString (argument); // quotes and escapes: the text stays data
    else
        argumentText = argument.toString();

    return functionName + "(" + argumentText + ");";
}

void WebViewData::callFunction (const juce::String& functionName, const juce::var& argument)
{
    evaluate (functionName, createFunctionCall (functionName, argument));
}

void WebViewData::addCallback (const juce::String& name, Callback function)
{
    for (auto* c : callbacks)
    {
        if (c->name == name)
        {
            c->function = std::move (function);
            return;
        }
    }

    callbacks.add (new CallbackItem{ name, std::move (function) });
}

void WebViewData::log (const juce::String& message) const
{
    if (logFunction != nullptr)
        logFunction (message);
}

void WebViewData::registerWebView (juce::Component* c)
{
    for (auto& r : registeredWebViews)
        if (r.get() == c)
            return;

    registeredWebViews.add (c);
    numWebViews = registeredWebViews.size();
}

void WebViewData::deregisterWebView (juce::Component* c)
{
    for (int i = registeredWebViews.size(); --i >= 0;)
        if (registeredWebViews.getReference (i).get() == c)
            registeredWebViews.remove (i);

    numWebViews = registeredWebViews.size();
}

void WebViewData::closeAllWebViews()
{
    const auto views = registeredWebViews;

    for (auto& c : views)
        if (auto* v = dynamic_cast<View*> (c.get()))
            v->clear();

    registeredWebViews.clear();
    numWebViews = 0;
}

// WebSocket server ---------------------------------------------------------------------------

void WebViewData::startServer (int port)
{
    if (server != nullptr)
        return;

    server = std::make_unique<TCPServer> (*this, port);
    server->bindToPort();
    addResource (clientScriptPath, "text/js", getClientScript());
}

void WebViewData::sendToWebSocket (const juce::String& id, const juce::String& text)
{
    if (server != nullptr)
        server->sendText (id, text);
}

void WebViewData::sendToWebSocket (const juce::String& id, const float* samples, size_t numBytes)
{
    if (server != nullptr)
        server->sendFloats (id, samples, numBytes);
}

void WebViewData::addBufferToWebSocket (uint8_t index, VariantBuffer::Ptr buffer)
{
    if (server != nullptr)
        server->registerBuffer (index, std::move (buffer));
}

void WebViewData::updateBuffer (uint8_t index)
{
    if (server != nullptr)
        server->markBufferDirty (index);
}

bool WebViewData::setWebSocketCallback (Callback f)
{
    if (server == nullptr)
        return false;

    server->setMessageCallback (std::move (f));
    return true;
}

juce::String WebViewData::getClientScript()
{
    return R"JS(class VezuWebSocketServer
{
    constructor(port)
    {
        this.port = port;
        this.eventListeners = [];
        this.initQueue = [];
        this.socket = null;
        window.addEventListener("load", () => this.initialise());
        window.addEventListener("beforeunload", () => this.onUnload());
    }

    initialise()
    {
        console.log("PORT: " + this.port);
        this.socket = new WebSocket("ws://127.0.0.1:" + this.port);
        this.socket.onmessage = (event) => this.onMessage(event);
        this.socket.onopen = () => this.sendInitMessages();
    }

    onUnload()
    {
        if (this.socket)
            this.socket.close();
    }

    parseWebSocketMessage(buffer)
    {
        const view = new DataView(buffer);
        const isText = view.getUint8(0) === 1;
        const idLength = view.getUint16(1, true);
        const id = new TextDecoder().decode(new Uint8Array(buffer, 3, idLength - 1));
        const dataSize = view.getUint32(3 + idLength, true);
        const dataStart = 7 + idLength;
        const bytes = buffer.slice(dataStart, dataStart + dataSize);
        const data = isText ? new TextDecoder().decode(bytes) : new Float32Array(bytes);
        return { id: id, data: data };
    }

    onMessage(event)
    {
        event.data.arrayBuffer().then((buffer) => {
            const message = this.parseWebSocketMessage(buffer);
            for (let i = 0; i < this.eventListeners.length; i++)
                this.eventListeners[i](message.id, message.data);
        });
    }

    addEventListener(f)
    {
        this.eventListeners.push(f);
    }

    send(message)
    {
        if (this.socket)
            this.socket.send(message);
        else
            this.initQueue.push(message);
    }

    sendInitMessages()
    {
        for (let i = 0; i < this.initQueue.length; i++)
        {
            console.log("send init message" + this.initQueue[i]);
            this.socket.send(this.initQueue[i]);
        }
        this.initQueue = [];
    }
}
)JS";
}

} // namespace vezu
