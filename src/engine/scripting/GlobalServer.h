// The engine-wide HTTP service behind the script "Server" object: a base URL, an extra request
// header, a queue of calls (one request each, answered to a script function) and a queue of
// downloads, both worked on "Server Thread".
//
// Design: the service knows calls and downloads only through the interfaces below; the script
// layer implements them (a call answers through its script callback, a download writes a file).
// Both queues are guarded by one lock and the requests run outside it, on the item taken out.
// Each call carries its own copy of the header, so changing the header never touches what the
// thread reads. Nothing is requested before the plug-in has marked the service initialised and
// a script has set a base URL (which starts the thread). Teardown cancels the request in flight
// instead of waiting for its time-out.
#pragma once

#include "control/ControlledObject.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

namespace vezu
{

class GlobalServer : public ControlledObject
{
public:
    static constexpr int requestTimeoutMs = 10000;
    static constexpr int maxRedirects = 5;
    /** A larger answer reaches its call as status 0 and a text that says so. */
    static constexpr juce::int64 maxAnswerBytes = (juce::int64) 16 << 20;
    static constexpr int idleWaitMs = 500;
    static constexpr int initialisationPollMs = 200;

    /** The whole connectivity probe (every endpoint together) takes at most about this long.
        The probe blocks its caller, often the host's message thread in onInit: ten seconds per
        endpoint would freeze an offline host's interface for twenty. */
    static constexpr int onlineProbeTimeoutMs = 4000;

    /** One queued request and what came back. The fields the thread writes (status, times,
        response) are read and written under the queue lock. */
    class PendingCallback : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<PendingCallback>;

        PendingCallback (const juce::URL& requestURL, bool post);
        ~PendingCallback() override;

        /** Any thread: false once the script that made the call was recompiled or deleted. */
        virtual bool isCallbackAlive() const = 0;

        /** Server thread: hands status and response to the script (queued, not waited for). */
        virtual void deliverResponse (int status, const juce::var& response) = 0;

        const juce::URL url;
        const bool isPost;

        /** A content type of this call alone (a JSON body), sent after the service's header. */
        juce::String contentTypeHeader;

        /** The service's header at the time the call was queued (plus the content type). */
        juce::String extraHeader;

        int status = 0;
        juce::uint32 createdTimeMs, requestTimeMs = 0, responseTimeMs = 0;
        juce::var response;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (PendingCallback)
    };

    /** A file download worked step by step by the server thread. Its states belong to it. */
    class Download : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Download>;
        ~Download() override = default;

        virtual bool isWaitingForStart() const = 0;
        virtual bool isAbortRequested() const = 0;
        virtual bool isRunning() const = 0;
        virtual bool isFinished() const = 0;

        /** Server thread. */
        virtual void start() = 0;
        virtual void stop() = 0;
        virtual void requestAbort() = 0;
        virtual void finalise() = 0;

        /** Same address, body and parameters. */
        virtual bool hasSameRequest (const Download& other) const = 0;

        /** Answers to the other's script callback from now on (under the queue lock). */
        virtual void takeCallbackFrom (Download& other) = 0;

        /** What scripts see of the download (the queue entry itself unless it stands for another). */
        virtual juce::var getScriptObject() { return juce::var (this); }
    };

    class Listener
    {
    public:
        virtual ~Listener() { masterReference.clear(); }

        /** The calling or the server thread. */
        virtual void queueChanged (int numPendingCalls) = 0;
        virtual void downloadQueueChanged (int numPendingDownloads) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    /** A request URL with what must travel with it. */
    struct Request
    {
        juce::URL url;
        juce::String contentTypeHeader;
    };

    explicit GlobalServer (ModuleHost* host);
    ~GlobalServer() override;

    /** Stops the thread, cancelling the request in flight; queued calls are never answered.
        Waits at most about a second unless the transport ignores the cancel. Safe to call twice. */
    void stop();

    /** The plug-in calls it once its module tree is restored; never reset. */
    void setInitialised() noexcept { initialised.store (true); }
    bool isInitialised() const noexcept { return initialised.load(); }

    /** Sets the base URL and starts the thread (nothing when it runs already). */
    void setBaseURL (const juce::String& url);
    juce::URL getBaseURL() const;

    // The request queue's own description names buildRequestURL, queueCall and queueDownload;
    // the script namespaces' summary calls them getWithParameters, addPendingCallback and addDownload.

    /** The base URL with the sub URL appended as a child path (exactly one "/" between them).
        An object of parameters holding an array or an object becomes a JSON body with its own
        content type (for this request only); otherwise its properties become URL parameters.
        A string becomes the body unchanged. */
    Request buildRequestURL (const juce::String& subURL, const juce::var& parameters) const;

    /** Copies the header into the call, queues it, makes it the last call, wakes the thread
        and tells the listeners. */
    void queueCall (PendingCallback::Ptr call);

    /** Queues the last call again. Empty on success, else the reason. Listeners hear nothing. */
    juce::String resendLastCall();
    bool hasLastCall() const;

    /** A download for a request already queued gives the queued one, which takes over the new
        one's callback; otherwise the new one is queued and returned. */
    juce::var queueDownload (Download::Ptr download);

    juce::var getPendingCalls() const;
    juce::var getPendingDownloads() const;
    int getNumPendingCalls() const;

    void setHttpHeader (const juce::String& header);
    juce::String getHttpHeader() const;

    void setNumAllowedDownloads (int n) noexcept { maxDownloads.store (n); }
    int getNumAllowedDownloads() const noexcept { return maxDownloads.load(); }
    void setTimeoutMessageString (const juce::String& message);
    void cleanFinishedDownloads() noexcept { cleanDownloads.store (true); }
    void setEnforceTrailingSlash (bool shouldAdd) noexcept { enforceTrailingSlash.store (shouldAdd); }
    bool isEnforcingTrailingSlash() const noexcept { return enforceTrailingSlash.load(); }

    /** The time-out of one request; lower only for tests of slow peers. */
    void setRequestTimeout (int milliseconds) noexcept { requestTimeout.store (milliseconds); }
    int getRequestTimeout() const noexcept { return requestTimeout.load(); }

    /** Server thread: connects a download's stream within the request time-out; the teardown
        cancels it meanwhile as it cancels a call. False when it did not connect or the thread
        was asked to exit. */
    bool connectForDownload (juce::WebInputStream& stream);

    void addListener (Listener* l);
    void removeListener (Listener* l);

    bool isThreadRunning() const { return serverThread.isThreadRunning(); }

    /** Whether one of the endpoints answers, within timeoutMs for all of them together (each
        gets an equal share). The milliseconds spent go to spent when given. Any thread; blocks. */
    static bool probeConnectivity (const juce::StringArray& endpoints, int timeoutMs, int* spentMs = nullptr);

    /** The two public endpoints of the script's "isOnline". */
    static juce::StringArray getDefaultProbeEndpoints();

    /** The endpoints the script's probe asks (the defaults unless a test points elsewhere). */
    void setConnectivityEndpoints (const juce::StringArray& endpoints);
    juce::StringArray getConnectivityEndpoints() const;

private:
    struct WebThread final : juce::Thread
    {
        explicit WebThread (GlobalServer& p) : juce::Thread ("Server Thread"), parent (p) {}
        void run() override { parent.run(); }
        GlobalServer& parent;
    };

    void run();
    void runDownloads();
    bool runCalls();
    void notifyListeners (bool downloads);

    /** Server thread: one request; false when the thread was asked to exit meanwhile. */
    bool perform (PendingCallback& call);

    std::atomic<bool> initialised{ false };
    std::atomic<bool> enforceTrailingSlash{ true };
    std::atomic<bool> cleanDownloads{ false };
    std::atomic<int> maxDownloads{ 1 };
    std::atomic<int> requestTimeout{ requestTimeoutMs };

    mutable juce::CriticalSection settingsLock; // base URL and header
    juce::URL baseURL;
    juce::String extraHeader;
    juce::StringArray probeEndpoints{ getDefaultProbeEndpoints() };

    mutable juce::CriticalSection queueLock;
    juce::ReferenceCountedArray<PendingCallback> pendingCalls;
    juce::ReferenceCountedArray<Download> pendingDownloads;
    PendingCallback::Ptr lastCall;
    juce::var timeoutMessage{ "{}" };

    // The stream of the request in flight, for the cancel of the teardown.
    std::mutex inFlightLock;
    juce::WebInputStream* inFlight = nullptr;

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;

    WebThread serverThread{ *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (GlobalServer)
    JUCE_DECLARE_NON_COPYABLE (GlobalServer)
};

} // namespace vezu
