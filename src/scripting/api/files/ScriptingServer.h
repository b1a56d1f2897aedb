// The "Server" API class: HTTP calls with a script callback through the engine's one request
// queue (GlobalServer), its settings, a connectivity test and an activity callback.
#pragma once

#include "engine/scripting/GlobalServer.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/api/core/ScriptReports.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <atomic>
#include <memory>

namespace vezu::ScriptingApi
{

class Server final : public ScriptingObject, public ApiClass, public GlobalServer::Listener
{
public:
    enum StatusCodes
    {
        StatusNoConnection = 0,
        StatusOK = 200,
        StatusNotFound = 404,
        StatusServerError = 500,
        StatusAuthenticationFail = 403
    };

    explicit Server (JavascriptProcessor* processor);
    ~Server() override;

    juce::Identifier getObjectTypeName() const override;

    /** Queues a GET or POST call answered to f (status, response); nothing when f is no function. */
    void call (const juce::String& subURL, const juce::var& parameters, const juce::var& f, bool isPost);

    /** The URL the global server builds for the sub URL and the parameters. */
    GlobalServer::Request getRequestURL (const juce::String& subURL, const juce::var& parameters) const;

    bool isOnline();
    bool resendLastCall();
    void setServerCallback (const juce::var& f);
    juce::var downloadFile (const juce::String& subURL, const juce::var& parameters, const juce::var& target,
                            const juce::var& f);

    /** An at sign after the first character, the last "." two or more after it, none at the end. */
    static bool isEmailAddress (const juce::String& text);

    /** The server thread or the calling thread: 1 tells the script true, 0 false. */
    void queueChanged (int numPendingCalls) override;
    void downloadQueueChanged (int) override {}

    GlobalServer* getGlobalServer() const noexcept { return server; }

private:
    void registerMethods();
    /** A report of the script's mistake: the parts are joined and shown only to a development
        reader, never built on the audio thread. */
    template <typename... Parts> void reportScriptError (const Parts&... parts) const
    {
        ScriptReports::report (getScriptProcessor(), parts...);
    }

    GlobalServer* server = nullptr;

    // Replaced by the script while the server thread may be telling it of the queue.
    juce::CriticalSection callbackLock;
    WeakCallbackHolder serverCallback;

    // Cleared when the object goes with its script: calls made by it are dropped from then on.
    std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_WEAK_REFERENCEABLE (Server)
};

} // namespace vezu::ScriptingApi
