/*
 * Holds what a web view page can load and the ways engine and page call each other. fetch looks a
 * path up in the explicit resources, then in the cache and, in file mode only, in the root folder;
 * setHtmlContent, setRootDirectory and restoreFromValueTree choose the mode. Script calls go
 * through evaluate to the registered views, while the WebSocket calls are passed to the server and
 * have no effect before startServer has created it. resourceLock guards the resource lists, mode,
 * folder and index file; the origin and the log function have locks of their own.
 */
#include "engine/webview/WebViewData.h"

#include "engine/webview/WebViewServer.h"
#include "runtime/text/JSONReader.h"

#include <filesystem>
#include <random>

namespace vezu
{

namespace
{

/** 128 bits from the system's entropy source, as hex. juce::Random is seeded from the clock and
    could be guessed. */
juce::String drawToken()
{
    // Four 32-bit words give 32 hex digits without separators. All of them match the character set
    // that findToken in the client script accepts, and none needs escaping in a URL.
    std::random_device entropy;
    uint32_t words[4];

    for (auto& w : words)
        w = entropy();

    return juce::String::toHexString (words, static_cast<int> (sizeof (words)), 0);
}

} // namespace

WebViewData::WebViewData (const juce::String& root) : projectRoot (root), pageToken (drawToken())
{
    // Browsers ask for this icon unprompted. The empty entry answers them, where fetch would
    // otherwise log a missing resource.
    explicitResources.add (new ResourceEntry{ "/favicon.ico", "image", {} });
}

WebViewData::~WebViewData()
{
    // The server's threads call back into this object: they end before the lists go.
    server.reset();
}

// Resources ----------------------------------------------------------------------------------

WebViewData::ResourceEntry* WebViewData::findEntry (const juce::OwnedArray<ResourceEntry>& list,
                                                    const juce::String& path)
{
    // The comparison is exact, including case. The entry belongs to the list, so the callers hold
    // resourceLock for as long as they use the pointer.
    for (auto* e : list)
        if (e->path == path)
            return e;

    return nullptr;
}

void WebViewData::addResource (const juce::String& path, const juce::String& mimeType, const juce::String& content)
{
    // Converted and copied before the lock is taken, so that a large text does not hold up a fetch
    // on another thread.
    const auto bytes = content.toStdString();
    juce::MemoryBlock data (bytes.data(), bytes.size());
    const juce::ScopedLock sl (resourceLock);

    // A known path is overwritten in place, so the list has one entry per path and the latest
    // content wins.
    if (auto* e = findEntry (explicitResources, path))
    {
        e->mimeType = mimeType;
        e->data = std::move (data);
        return;
    }

    explicitResources.add (new ResourceEntry{ path, mimeType, std::move (data) });
}

juce::String WebViewData::getMimeType (const juce::File& f)
{
    // "app.js" gives "text/javascript" and "logo.PNG" gives "image/png".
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

bool WebViewData::readFileInRoot (const juce::File& rootDirectory, const juce::String& path, juce::MemoryBlock& data,
                                  juce::File& file)
{
    // An empty root means that no folder is set; it must not be resolved as a path.
    if (rootDirectory == juce::File())
        return false;

    // The request names a file below the root folder, nothing else: "..", absolute paths and
    // links that lead out of it are not found.
    std::error_code ec;
    // The root is resolved as well, because the file's path is compared with it below: a root that
    // is itself reached through a link would otherwise never match its own files.
    const auto root = std::filesystem::canonical (rootDirectory.getFullPathName().toStdString(), ec);

    if (ec)
        return false;

    // substring (1) drops the leading "/" of the request, and relative_path() drops any further
    // root, since appending an absolute path with "/" would replace the root folder altogether.
    const auto requested =
        (root / std::filesystem::path (path.substring (1).toStdString()).relative_path()).lexically_normal();
    // Follows links and fails for a path that does not exist, so missing files end here.
    const auto resolved = std::filesystem::canonical (requested, ec);

    if (ec)
        return false;

    // Compares whole path components, not characters: with the root "/a/web", the file "/a/web2/x"
    // gives "../web2/x" and is refused, although the two texts start alike.
    const auto relative = resolved.lexically_relative (root);

    if (relative.empty() || *relative.begin() == ".." || path.substring (1).startsWithChar ('/'))
        return false;

    file = juce::File (juce::String (resolved.string()));

    // A folder passes the checks above, the root itself included (its relative path is "."), and
    // is turned away here.
    if (!file.existsAsFile())
        return false;

    // A file that cannot be read whole is not served: zeros in place of the unread bytes would
    // reach the page as the file, a failed read answered as a success.
    return file.loadFileAsData (data) && static_cast<juce::int64> (data.getSize()) == file.getSize();
}

WebViewData::Resource WebViewData::fetch (const juce::String& requestPath)
{
    // The query is cut off for the cache and the disk, so "/app.js?v=2" finds "/app.js". Explicit
    // resources are compared with the request as it came.
    auto path = requestPath.upToFirstOccurrenceOf ("?", false, false);
    juce::File root;
    uint64_t generation = 0;

    {
        const juce::ScopedLock sl (resourceLock);

        if (auto* e = findEntry (explicitResources, requestPath))
            return { e->mimeType, e->data };

        // Only the bare "/" is mapped to the index file. An explicit "/" entry, as setHtmlContent
        // adds, has already answered by now.
        if (requestPath == "/")
            path = indexFile;

        if (auto* e = findEntry (cacheList, path))
            return { e->mimeType, e->data };

        // In the other modes root stays empty, which skips the disk below. Folder and generation
        // are copied under the same lock, so they belong together when the file is read without
        // it.
        if (serverMode == file)
        {
            root = rootDirectory;
            generation = cacheGeneration;
        }
    }

    juce::MemoryBlock data;
    juce::File f;

    if (root != juce::File() && readFileInRoot (root, path, data, f))
    {
        // Takes its data before the block is moved into the cache.
        Resource r{ getMimeType (f), data };
        // Locked again after the read. If the generation was 4 at the start and setRootDirectory
        // has raised it to 5, the file is not cached. The search catches a second request for the
        // same path that finished first, so no duplicate is added.
        const juce::ScopedLock sl (resourceLock);

        // A read begun before the content changed may belong to another folder: served, not kept.
        if (cacheEnabled && generation == cacheGeneration && findEntry (cacheList, path) == nullptr)
            cacheList.add (new ResourceEntry{ path, r.mimeType, std::move (data) });

        return r;
    }

    log ("WebView Resource for " + path + " not found");
    return {};
}

WebViewData::Resource WebViewData::fetchForWebView (const juce::String& path)
{
    // Without any content the view gets an empty resource, and no message is logged.
    if (getServerMode() == none)
        return {};

    return fetch (path);
}

// The caller must hold resourceLock. The new generation keeps reads that are already under way
// from refilling the emptied cache.
void WebViewData::dropCache()
{
    cacheList.clear();
    ++cacheGeneration;
}

void WebViewData::restoreFromValueTree (const juce::ValueTree& tree)
{
    if (!tree.hasType ("WebViewResources"))
        return;

    juce::File folder;

    // juce::File expects an absolute path, so any other project root counts as none. If the root
    // is not an existing folder, folder stays empty and the current root directory is kept.
    if (const juce::File root (juce::File::isAbsolutePath (projectRoot) ? juce::File (projectRoot) : juce::File());
        root.isDirectory())
        folder = root.getChildFile (tree.getProperty ("RelativePath").toString());

    // Built without the lock, so fetches are blocked only while the finished entries are handed
    // over.
    juce::OwnedArray<ResourceEntry> entries;

    for (const auto& child : tree)
    {
        juce::MemoryBlock data;

        if (const auto* block = child.getProperty ("data").getBinaryData())
            data = *block;

        entries.add (new ResourceEntry{ child.getProperty ("path").toString(),
                                        child.getProperty ("mime-type").toString(), std::move (data) });
    }

    const juce::ScopedLock sl (resourceLock);
    // In embedded mode fetch never reads the disk, so the cache is the only place these entries
    // live. Enabling it also makes reset leave them alone, while setEnableCache (false) would drop
    // them for good.
    serverMode = embedded;
    cacheEnabled = true;

    if (folder != juce::File())
        rootDirectory = folder;

    indexFile = tree.getProperty ("IndexFile", "/").toString();
    ++cacheGeneration;
    // addArray copies only the pointers. Clearing without deleting gives up this array's
    // ownership; otherwise both arrays would delete the same entries.
    cacheList.addArray (entries);
    entries.clearQuick (false);
}

void WebViewData::setHtmlContent (const juce::String& html)
{
    {
        // html mode and the empty root keep fetch off the disk, so the page has to come from the
        // "/" entry added below.
        const juce::ScopedLock sl (resourceLock);
        dropCache();
        indexFile = {};
        rootDirectory = juce::File();
        serverMode = WebViewData::html;
    }

    addResource ("/", "text/html", html);
}

void WebViewData::setRootDirectory (const juce::File& folder)
{
    const juce::ScopedLock sl (resourceLock);

    // While embedded resources are in use, the call changes neither the folder nor the mode.
    if (serverMode == embedded)
        return;

    // The cache holds the files of the folder they were read from.
    if (folder != rootDirectory)
        dropCache();

    rootDirectory = folder;
    serverMode = file;
}

void WebViewData::setIndexFile (const juce::String& path)
{
    const juce::ScopedLock sl (resourceLock);
    // Should start with "/": the path is compared with cache keys that do, and readFileInRoot cuts
    // off the first character, so "/index.html" is read as "index.html" in the root folder.
    indexFile = path;
}

void WebViewData::setEnableCache (bool shouldCache)
{
    const juce::ScopedLock sl (resourceLock);
    cacheEnabled = shouldCache;

    // The files are read from disk again on each request from here on, so edits show up at the
    // next load.
    if (!shouldCache)
        dropCache();
}

void WebViewData::reset()
{
    {
        const juce::ScopedLock sl (resourceLock);

        // With the cache enabled nothing at all is reset: the callbacks, persistent calls and
        // startup scripts below stay too.
        if (cacheEnabled)
            return;

        dropCache();
    }

    callbacks.clear();
    persistentCalls.clear();
    startupScripts.clear();
}

int WebViewData::getServerMode() const
{
    const juce::ScopedLock sl (resourceLock);
    return serverMode;
}

juce::File WebViewData::getRootDirectory() const
{
    const juce::ScopedLock sl (resourceLock);
    return rootDirectory;
}

juce::String WebViewData::getIndexFile() const
{
    const juce::ScopedLock sl (resourceLock);
    return indexFile;
}

bool WebViewData::isCacheEnabled() const
{
    const juce::ScopedLock sl (resourceLock);
    return cacheEnabled;
}

void WebViewData::setResourceOrigin (const juce::String& origin)
{
    // A lock of its own, so reading the origin never waits for work on the resources.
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

    // An item without a function answers with a void value.
    const auto result = function != nullptr ? function (arguments) : juce::var();

    // Strings and numbers are returned directly, which spares doubles the rounding to 15 decimal
    // places in the JSON text below.
    if (result.isString())
        return result.toString();

    if (result.isDouble())
        return static_cast<double> (result);

    if (result.isInt() || result.isInt64())
        return static_cast<juce::int64> (result);

    // Other results pass through JSON text, so the caller gets a detached copy and not the
    // script's own array or object.
    return juce::JSON::fromString (juce::JSON::toString (result, false, 15));
}

void WebViewData::evaluate (const juce::String& identifier, const juce::String& script)
{
    // Stored under its identifier even when no view is live.
    if (persistence)
        persistentCalls.set (identifier, script);

    // The registered pointers may have become null or may point to components that are not a View;
    // the cast skips both.
    for (auto& c : registeredWebViews)
        if (auto* v = dynamic_cast<View*> (c.get()); v != nullptr && v->hasLiveWebView())
            v->evaluateInWebView (script);
}

juce::String WebViewData::createFunctionCall (const juce::String& functionName, const juce::var& argument)
{
    juce::String argumentText;

    // Arrays and objects become JSON literals. For a function f, the number 5 gives f(5); and a
    // void value gives f(); with no argument.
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
    // The function name serves as the identifier of the stored call.
    evaluate (functionName, createFunctionCall (functionName, argument));
}

void WebViewData::addCallback (const juce::String& name, Callback function)
{
    for (auto* c : callbacks)
    {
        if (c->name == name)
        {
            // Replaces only the function, so the item keeps its address and its place in the list.
            c->function = std::move (function);
            return;
        }
    }

    callbacks.add (new CallbackItem{ name, std::move (function) });
}

void WebViewData::setLogFunction (LogFunction f)
{
    const juce::ScopedLock sl (logLock);
    logFunction = std::move (f);
}

void WebViewData::log (const juce::String& message) const
{
    LogFunction f;

    {
        const juce::ScopedLock sl (logLock);
        // Copied, so that setLogFunction can replace the function while a message is still being
        // written with the old one.
        f = logFunction;
    }

    // Outside the lock: the function may write to a console that takes locks of its own.
    if (f != nullptr)
        f (message);
}

void WebViewData::registerWebView (juce::Component* c)
{
    // Registering a view twice has no effect, so evaluate runs a script once per view.
    for (auto& r : registeredWebViews)
        if (r.get() == c)
            return;

    registeredWebViews.add (c);
    // Kept equal to the list's size after every change to the list.
    numWebViews = registeredWebViews.size();
}

void WebViewData::deregisterWebView (juce::Component* c)
{
    // Runs backwards, because removing an entry shifts the later ones down.
    for (int i = registeredWebViews.size(); --i >= 0;)
        if (registeredWebViews.getReference (i).get() == c)
            registeredWebViews.remove (i);

    numWebViews = registeredWebViews.size();
}

void WebViewData::closeAllWebViews()
{
    // Loops over a copy, so a view that deregisters itself while being cleared does not change the
    // list under the loop.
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
    // A running server is kept, so a second call with another port changes nothing.
    if (server != nullptr)
        return;

    server = std::make_unique<TCPServer> (*this, port);
    server->bindToPort();
    // As an explicit resource the script is found before the cache and the root folder.
    addResource (clientScriptPath, "text/js", getClientScript());
}

void WebViewData::sendToWebSocket (const juce::String& id, const juce::String& text)
{
    if (server != nullptr)
        server->sendText (id, text);
}

void WebViewData::sendToWebSocket (const juce::String& id, const float* samples, size_t numBytes)
{
    // The size is in bytes, not in samples: 512 floats are passed as 2048.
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
    // The callback is not remembered for later, so it must be set after startServer; false tells
    // the caller that it was dropped.
    if (server == nullptr)
        return false;

    server->setMessageCallback (std::move (f));
    return true;
}

juce::String WebViewData::getClientScript()
{
    // The message offsets mirror WebViewSocketMessage::writeTo. For the id "abc", idLength is 4
    // with its zero byte, the id starts at 3, the data size at 7 and the data at 11. The data is
    // sliced out because a Float32Array needs an offset divisible by 4, which depends on the id's
    // length; the slice starts at 0.
    return R"JS(class VezuWebSocketServer
{
    constructor(port)
    {
        this.port = port;
        this.token = VezuWebSocketServer.findToken();
        this.eventListeners = [];
        this.initQueue = [];
        this.socket = null;
        window.addEventListener("load", () => this.initialise());
        window.addEventListener("beforeunload", () => this.onUnload());
    }

    // The plug-in opens the page with its token in the URL's fragment; the server refuses a
    // connection without it. Kept for the session, so that pages the first one opens find it.
    static findToken()
    {
        const match = /(?:^#|&)token=([0-9A-Za-z_-]+)/.exec(window.location.hash);

        try
        {
            if (match)
                window.sessionStorage.setItem("vezuToken", match[1]);
            else
                return window.sessionStorage.getItem("vezuToken") || "";
        }
        catch (e) {}

        return match ? match[1] : "";
    }

    initialise()
    {
        console.log("PORT: " + this.port);
        this.socket = new WebSocket("ws://127.0.0.1:" + this.port + "/?token=" + this.token);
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
        // Until the connection opens, messages wait (a socket still connecting throws on send).
        if (this.socket && this.socket.readyState === WebSocket.OPEN)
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
