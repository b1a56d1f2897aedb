/*
 * Passes a script's HTTP calls, downloads and server settings on to the global server, which is
 * reached through the host's thread pool. A call wraps the script's function in a ScriptCall and
 * queues it; the answer comes back through deliverResponse. The server pointer is null when there
 * is no processor or no main controller, so it is tested before use. Queued calls share an atomic
 * flag with the Server object that made them, and the destructor clears it before anything else,
 * so later answers find their script gone.
 */
#include "scripting/api/files/ScriptingServer.h"

#include "control/ModuleHost.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "scripting/api/files/ScriptDownloadObject.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingApi
{

namespace
{
using V = const juce::var&;

GlobalServer* serverOf (JavascriptProcessor* p)
{
    auto* mc = p != nullptr ? p->getScriptMainController() : nullptr;
    return mc != nullptr ? &hostOf (mc)->getJavascriptThreadPool().getGlobalServer() : nullptr;
}

/** A call of a script: answers through its function unless the script has gone since. */
class ScriptCall final : public GlobalServer::PendingCallback
{
public:
    // The flag is the Server's own, shared and not copied by value: clearing it there reaches
    // calls that are still queued, and it stays readable after the Server object is deleted.
    ScriptCall (const GlobalServer::Request& r, bool post, WeakCallbackHolder f,
                std::shared_ptr<std::atomic<bool>> scriptLive)
        : PendingCallback (r.url, post), callback (std::move (f)), live (std::move (scriptLive))
    {
        contentTypeHeader = r.contentTypeHeader;
    }

    // The function itself is held by the call; only its script can go.
    bool isCallbackAlive() const override { return live->load(); }

    void deliverResponse (int status, const juce::var& value) override
    {
        const juce::var args[2] = { status, value };
        callback.callWhileLive (juce::var::NativeFunctionArgs (juce::var(), args, 2), live);
    }

private:
    WeakCallbackHolder callback;
    std::shared_ptr<std::atomic<bool>> live;
};

/** "a=1&b" as an object of the complete pairs. */
juce::var parametersFromQuery (const juce::String& query)
{
    auto* o = new juce::DynamicObject();
    const juce::var result (o);

    for (const auto& piece : juce::StringArray::fromTokens (query, "&", {}))
    {
        // For "a=1&b" the first piece sets a to "1"; the second has no equals sign, so its value
        // is empty and the pair is dropped. Only the first equals sign splits, so "a=b=c" sets a
        // to "b=c". A repeated key keeps its last value.
        const auto key = piece.upToFirstOccurrenceOf ("=", false, false);
        const auto value = piece.fromFirstOccurrenceOf ("=", false, false);

        if (key.isNotEmpty() && value.isNotEmpty())
            o->setProperty (key, value);
    }

    return result;
}
} // namespace

Server::Server (JavascriptProcessor* p)
    : ScriptingObject (p), ApiClass (5), server (serverOf (p)), serverCallback (p, nullptr, juce::var(), 1)
{
    addConstant ("StatusNoConnection", StatusNoConnection);
    addConstant ("StatusOK", StatusOK);
    addConstant ("StatusNotFound", StatusNotFound);
    addConstant ("StatusServerError", StatusServerError);
    addConstant ("StatusAuthenticationFail", StatusAuthenticationFail);

    registerMethods();

    // Registered last, since queueChanged may come from the server thread from here on and needs
    // the callback holder and the flag.
    if (server != nullptr)
        server->addListener (this);
}

Server::~Server()
{
    // Cleared first, so an answer or a queue notice that arrives during the teardown is no longer
    // passed to the script.
    live->store (false);

    // Before the callback goes: the server thread may be telling this object of its queue.
    if (server != nullptr)
        server->removeListener (this);

    {
        // queueChanged holds this lock while it calls the function, so clearing waits for a call
        // in progress.
        const juce::ScopedLock sl (callbackLock);
        serverCallback.clear();
    }

    masterReference.clear();
}

juce::Identifier Server::getObjectTypeName() const
{
    static const juce::Identifier id ("Server");
    return id;
}

GlobalServer::Request Server::getRequestURL (const juce::String& subURL, const juce::var& parameters) const
{
    if (server == nullptr)
        return {};

    return server->buildRequestURL (subURL, parameters);
}

void Server::call (const juce::String& subURL, const juce::var& parameters, const juce::var& f, bool isPost)
{
    // A var that holds no object gives null here, and dynamic_cast passes null through, so a
    // number or undefined ends the call just as a wrong object does.
    if (server == nullptr || dynamic_cast<WeakCallbackHolder::CallableObject*> (f.getObject()) == nullptr)
        return;

    // Two arguments, as deliverResponse passes them. The added reference keeps the function alive
    // while the call waits, even when the script wrote it inline and holds it nowhere else.
    WeakCallbackHolder holder (getScriptProcessor(), this, f, 2);
    holder.setHighPriority (true);
    holder.incRefCount();

    auto sub = subURL;

    // Only POST calls get the slash, and a dot anywhere in the sub URL turns it off: with the
    // setting on, "users/add" becomes "users/add/", while "users/add.php" stays as it is.
    if (isPost && server->isEnforcingTrailingSlash() && !sub.containsChar ('.') && !sub.endsWithChar ('/'))
        sub << "/";

    server->queueCall (new ScriptCall (getRequestURL (sub, parameters), isPost, std::move (holder), live));
}

bool Server::isOnline()
{
    int spent = 0;
    const auto online =
        server != nullptr && GlobalServer::probeConnectivity (server->getConnectivityEndpoints(),
                                                              GlobalServer::onlineProbeTimeoutMs, &spent);

    // The wait does not count against the script's running time.
    if (auto* p = getScriptProcessor())
        if (auto* engine = p->getScriptEngine())
            engine->extendTimeout (spent);

    return online;
}

bool Server::resendLastCall()
{
    // The probe in isOnline can block, so it comes last and runs only when there is a call to send
    // again.
    if (server == nullptr || !server->hasLastCall() || !isOnline())
        return false;

    return server->resendLastCall().isEmpty();
}

void Server::setServerCallback (const juce::var& f)
{
    // Built before the lock is taken, so the server thread waits for no more than the move.
    WeakCallbackHolder holder (getScriptProcessor(), this, f, 1);
    holder.incRefCount();

    const juce::ScopedLock sl (callbackLock);
    serverCallback = std::move (holder);
}

void Server::queueChanged (int numPendingCalls)
{
    // Counts of 1, 2, 1 and 0 in a row tell the script true, nothing, true and false, so it may
    // hear true more than once before the queue is empty. Larger counts return without taking the
    // lock.
    if (numPendingCalls > 1)
        return;

    const juce::ScopedLock sl (callbackLock);

    if (serverCallback.getCallable() != nullptr && live->load())
    {
        const juce::var arg (numPendingCalls == 1);
        serverCallback.callWhileLive (juce::var::NativeFunctionArgs (juce::var(), &arg, 1), live);
    }
}

juce::var Server::downloadFile (const juce::String& subURL, const juce::var& parameters, const juce::var& target,
                                const juce::var& f)
{
    auto* file = dynamic_cast<ScriptingObjects::ScriptFile*> (target.getObject());

    if (file == nullptr)
    {
        reportScriptError ("target file is not a file object");
        return {};
    }

    auto sub = subURL;
    auto params = parameters;

    // A query written into the sub URL moves to the parameters only when those are an empty
    // object: "get?id=3" with {} becomes "get" with id set to "3". If any parameter is given, the
    // sub URL keeps its query and nothing is merged.
    if (auto* o = parameters.getDynamicObject(); o != nullptr && o->getProperties().isEmpty() && sub.containsChar ('?'))
    {
        params = parametersFromQuery (sub.fromFirstOccurrenceOf ("?", false, false));
        sub = sub.upToFirstOccurrenceOf ("?", false, false);
    }

    if (file->getFile().isDirectory())
    {
        reportScriptError ("target file is a directory");
        return {};
    }

    const auto request = getRequestURL (sub, params);

    // No callback is needed: the script can follow the download through the object returned.
    if (request.url.isEmpty() || server == nullptr)
        return {};

    auto* download = new ScriptingObjects::ScriptDownloadObject (getScriptProcessor(), server, request.url,
                                                                 server->getHttpHeader(), file->getFile(), f);
    // The new object has no owner yet; this var holds it while the queue entry is made and handed
    // over, and lets go on return.
    const juce::var keep (download);
    return server->queueDownload (download->createQueueEntry());
}

bool Server::isEmailAddress (const juce::String& text)
{
    const auto at = text.indexOfChar ('@');
    const auto dot = text.lastIndexOfChar ('.');
    return at > 0 && dot >= at + 2 && !text.endsWithChar ('.');
}

void Server::registerMethods()
{
    // Settings such as this one live in the global server and not in this object, so they apply to
    // whatever else sends through the same server. Without a server the setters do nothing and the
    // script still gets undefined.
    addFunction1 ("setBaseURL",
                  [] (ApiClass* o, V url)
                  {
                      if (auto* s = ApiClass::as<Server> (o).getGlobalServer())
                          s->setBaseURL (url.toString());

                      return juce::var::undefined();
                  });
    addFunction3 ("callWithPOST",
                  [] (ApiClass* o, V sub, V parameters, V f)
                  {
                      ApiClass::as<Server> (o).call (sub.toString(), parameters, f, true);
                      return juce::var::undefined();
                  });
    addFunction3 ("callWithGET",
                  [] (ApiClass* o, V sub, V parameters, V f)
                  {
                      ApiClass::as<Server> (o).call (sub.toString(), parameters, f, false);
                      return juce::var::undefined();
                  });
    addFunction1 ("setHttpHeader",
                  [] (ApiClass* o, V header)
                  {
                      if (auto* s = ApiClass::as<Server> (o).getGlobalServer())
                          s->setHttpHeader (header.toString());

                      return juce::var::undefined();
                  });
    addFunction4 ("downloadFile", [] (ApiClass* o, V sub, V parameters, V target, V f)
                  { return ApiClass::as<Server> (o).downloadFile (sub.toString(), parameters, target, f); });
    addFunction0 ("getPendingDownloads",
                  [] (ApiClass* o)
                  {
                      auto* s = ApiClass::as<Server> (o).getGlobalServer();
                      // An empty array stands in when there is no server, so a script can loop
                      // over the result without a test.
                      return s != nullptr ? s->getPendingDownloads() : juce::var (juce::Array<juce::var>());
                  });
    addFunction0 ("getPendingCalls",
                  [] (ApiClass* o)
                  {
                      auto* s = ApiClass::as<Server> (o).getGlobalServer();
                      return s != nullptr ? s->getPendingCalls() : juce::var (juce::Array<juce::var>());
                  });
    addFunction0 ("isOnline", [] (ApiClass* o) { return juce::var (ApiClass::as<Server> (o).isOnline()); });
    addFunction0 ("resendLastCall", [] (ApiClass* o) { return juce::var (ApiClass::as<Server> (o).resendLastCall()); });
    addFunction1 ("setNumAllowedDownloads",
                  [] (ApiClass* o, V n)
                  {
                      if (auto* s = ApiClass::as<Server> (o).getGlobalServer())
                          s->setNumAllowedDownloads ((int) n);

                      return juce::var::undefined();
                  });
    addFunction1 ("setServerCallback",
                  [] (ApiClass* o, V f)
                  {
                      ApiClass::as<Server> (o).setServerCallback (f);
                      return juce::var::undefined();
                  });
    addFunction0 ("cleanFinishedDownloads",
                  [] (ApiClass* o)
                  {
                      if (auto* s = ApiClass::as<Server> (o).getGlobalServer())
                          s->cleanFinishedDownloads();

                      return juce::var::undefined();
                  });
    addFunction1 ("isEmailAddress", [] (ApiClass*, V text) { return juce::var (isEmailAddress (text.toString())); });
    addFunction1 ("setTimeoutMessageString",
                  [] (ApiClass* o, V message)
                  {
                      if (auto* s = ApiClass::as<Server> (o).getGlobalServer())
                          s->setTimeoutMessageString (message.toString());

                      return juce::var::undefined();
                  });
    addFunction1 ("setEnforceTrailingSlash",
                  [] (ApiClass* o, V shouldAdd)
                  {
                      if (auto* s = ApiClass::as<Server> (o).getGlobalServer())
                          s->setEnforceTrailingSlash ((bool) shouldAdd);

                      return juce::var::undefined();
                  });
}

} // namespace vezu::ScriptingApi
