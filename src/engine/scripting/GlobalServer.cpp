/*
 * Runs the HTTP calls and downloads of scripts on one background thread. Callers append to the two
 * queues under queueLock and wake the thread, which in each round first advances the downloads and
 * then empties the call queue, one request at a time. perform carries a call from the connection
 * to the script's callback. The stream being connected or read is published in inFlight, so that
 * stop can cancel it from another thread. Where locks nest, listenerLock is taken before
 * queueLock, and settingsLock guards the base URL, the header and the probe endpoints.
 */
#include "engine/scripting/GlobalServer.h"

#include "runtime/text/BoundedFileRead.h"
#include "runtime/text/JSONReader.h"

namespace vezu
{

namespace
{
// Looks at the direct properties only, which is enough because a nested value has to sit inside
// one of them. {a: 1} gives false, {a: [1]} gives true, and anything without a dynamic object
// gives false.
bool holdsContainer (const juce::var& parameters)
{
    if (auto* o = parameters.getDynamicObject())
        for (const auto& p : o->getProperties())
            if (p.value.isArray() || p.value.isObject())
                return true;

    return false;
}
} // namespace

GlobalServer::PendingCallback::PendingCallback (const juce::URL& requestURL, bool post)
    : url (requestURL), isPost (post), createdTimeMs (juce::Time::getMillisecondCounter())
{
}

GlobalServer::PendingCallback::~PendingCallback()
{
    masterReference.clear();
}

GlobalServer::GlobalServer (ModuleHost* host) : ControlledObject (host) {}

GlobalServer::~GlobalServer()
{
    // The thread uses the queues and the members, so it has to end before they are cleared.
    stop();

    {
        const juce::ScopedLock sl (queueLock);
        pendingCalls.clear();
        pendingDownloads.clear();
        lastCall = nullptr;
    }

    masterReference.clear();
}

void GlobalServer::stop()
{
    // The flag is raised before inFlightLock is taken. A request tests the flag under that lock
    // before it publishes its stream, so either the stream is seen and cancelled here or the
    // request never connects.
    serverThread.signalThreadShouldExit();
    serverThread.notify();

    {
        // A request that waits for a silent peer would hold the teardown for its whole time-out.
        const std::lock_guard<std::mutex> lg (inFlightLock);

        if (inFlight != nullptr)
            inFlight->cancel();
    }

    // After the cancel the thread leaves within a poll of the transport; the time-out is the
    // last resort for one that ignores it.
    serverThread.stopThread (requestTimeoutMs);
}

void GlobalServer::setBaseURL (const juce::String& url)
{
    {
        const juce::ScopedLock sl (settingsLock);
        baseURL = juce::URL (url);
    }

    // The thread starts with the first base URL. The exit flag is tested as well, so a call that
    // arrives after stop does not start it again.
    if (!serverThread.isThreadRunning() && !serverThread.threadShouldExit())
        serverThread.startThread();
}

juce::URL GlobalServer::getBaseURL() const
{
    const juce::ScopedLock sl (settingsLock);
    return baseURL;
}

GlobalServer::Request GlobalServer::buildRequestURL (const juce::String& subURL, const juce::var& parameters) const
{
    // Four cases follow: flat properties such as {a: 1, b: "x"} become the URL parameters a=1 and
    // b=x; an object with a nested array or object becomes a one-line JSON body; a string becomes
    // the body unchanged; any other value leaves the URL bare.
    Request r{ getBaseURL().getChildURL (subURL), {} };

    if (auto* o = parameters.getDynamicObject())
    {
        if (holdsContainer (parameters))
        {
            r.url = r.url.withPOSTData (juce::JSON::toString (parameters, true, 15));
            r.contentTypeHeader = "Content-Type: application/json";
        }
        else
        {
            for (const auto& p : o->getProperties())
                r.url = r.url.withParameter (p.name.toString(), p.value.toString());
        }
    }
    else if (parameters.isString())
    {
        r.url = r.url.withPOSTData (parameters.toString());
    }

    return r;
}

void GlobalServer::queueCall (PendingCallback::Ptr call)
{
    if (call == nullptr)
        return;

    // The header is copied into the call here, so a later setHttpHeader does not change calls that
    // are already queued.
    auto header = getHttpHeader();

    // The script's own content type, if it names one, wins. The JSON type stays with its call:
    // written into the service's header it would drop the script's own header (an
    // authorisation) for every later call, and label a later form-encoded body as JSON.
    if (call->contentTypeHeader.isNotEmpty() && !header.containsIgnoreCase ("Content-Type"))
    {
        // Header lines need a line break between them: "X-A: 1" becomes "X-A: 1", CRLF,
        // "Content-Type: application/json". A header that already ends in a line feed gets no
        // second break.
        if (header.isNotEmpty() && !header.endsWithChar ('\n'))
            header << "\r\n";

        header << call->contentTypeHeader;
    }

    call->extraHeader = header;

    {
        const juce::ScopedLock sl (queueLock);
        pendingCalls.add (call);
        lastCall = call;
    }

    // The queue lock is released by now. notifyListeners takes the listener lock, and taking that
    // while holding the queue lock would reverse the lock order.
    serverThread.notify();
    notifyListeners (false);
}

bool GlobalServer::hasLastCall() const
{
    const juce::ScopedLock sl (queueLock);
    return lastCall != nullptr;
}

// Puts the same call object back at the end of the queue, with the URL and header it was first
// queued with. An empty result means it was queued; otherwise the text says why not.
juce::String GlobalServer::resendLastCall()
{
    {
        const juce::ScopedLock sl (queueLock);

        if (lastCall == nullptr)
            return "Callback was deleted";

        if (!lastCall->isCallbackAlive())
            return "Callback was from previous compilation";

        // Clears the traces of the previous run, so the call does not show an old status or answer
        // while it waits.
        lastCall->requestTimeMs = 0;
        lastCall->responseTimeMs = 0;
        lastCall->response = juce::var();
        lastCall->status = 0;
        pendingCalls.add (lastCall);
    }

    serverThread.notify();
    return {};
}

juce::var GlobalServer::queueDownload (Download::Ptr download)
{
    if (download == nullptr)
        return {};

    {
        const juce::ScopedLock sl (queueLock);

        for (auto* queued : pendingDownloads)
        {
            // A second request for the same download adds no entry. The queued one takes over the
            // new callback, and the caller gets the script object of the queued one, not of the
            // download passed in.
            if (queued->hasSameRequest (*download))
            {
                queued->takeCallbackFrom (*download);
                return queued->getScriptObject();
            }
        }

        pendingDownloads.add (download);
    }

    // Outside the queue lock: a listener's script may queue a call, and the listener lock is
    // always taken before the queue lock.
    serverThread.notify();
    notifyListeners (true);
    return download->getScriptObject();
}

juce::var GlobalServer::getPendingCalls() const
{
    juce::Array<juce::var> list;
    const juce::ScopedLock sl (queueLock);

    for (auto* c : pendingCalls)
        list.add (juce::var (c));

    return list;
}

juce::var GlobalServer::getPendingDownloads() const
{
    juce::Array<juce::var> list;
    const juce::ScopedLock sl (queueLock);

    for (auto* d : pendingDownloads)
        list.add (d->getScriptObject());

    return list;
}

int GlobalServer::getNumPendingCalls() const
{
    const juce::ScopedLock sl (queueLock);
    return pendingCalls.size();
}

void GlobalServer::setHttpHeader (const juce::String& header)
{
    const juce::ScopedLock sl (settingsLock);
    extraHeader = header;
}

juce::String GlobalServer::getHttpHeader() const
{
    const juce::ScopedLock sl (settingsLock);
    return extraHeader;
}

void GlobalServer::setTimeoutMessageString (const juce::String& message)
{
    // Under the queue lock, not the settings lock, because perform reads the message under the
    // queue lock.
    const juce::ScopedLock sl (queueLock);
    timeoutMessage = message;
}

void GlobalServer::addListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);

    if (l != nullptr && !listeners.contains (l))
        listeners.add (l);
}

void GlobalServer::removeListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeAllInstancesOf (l);
}

void GlobalServer::notifyListeners (bool downloads)
{
    // The count is taken first and the queue lock released before the listener lock is taken.
    // Listeners therefore get the size at that moment, which another thread may have changed by
    // the time they run.
    int count;

    {
        const juce::ScopedLock sl (queueLock);
        count = downloads ? pendingDownloads.size() : pendingCalls.size();
    }

    // Held while calling: a listener leaves the list in its destructor, so none is called
    // while it goes away.
    const juce::ScopedLock sl (listenerLock);

    for (const auto& w : listeners)
    {
        if (auto* l = w.get())
        {
            if (downloads)
                l->downloadQueueChanged (count);
            else
                l->queueChanged (count);
        }
    }
}

// The thread --------------------------------------------------------------------------------------

void GlobalServer::run()
{
    while (!serverThread.threadShouldExit())
    {
        // Nothing is sent until initialised is set. Calls and downloads queued earlier stay in
        // their queues and are handled in the first full round.
        if (!initialised.load())
        {
            serverThread.wait (initialisationPollMs);
            continue;
        }

        runDownloads();

        if (serverThread.threadShouldExit())
            return;

        if (runCalls())
            notifyListeners (false);

        if (serverThread.threadShouldExit())
            return;

        // Bounds the pause between rounds. Queueing notifies the thread, which ends the wait
        // early.
        serverThread.wait (idleWaitMs);
    }
}

void GlobalServer::runDownloads()
{
    // The loop works on a copy that holds references, so downloads can be started, stopped and
    // finalised without the queue lock while other threads go on adding to the queue.
    juce::ReferenceCountedArray<Download> snapshot;

    {
        const juce::ScopedLock sl (queueLock);
        snapshot = pendingDownloads;
    }

    int running = 0;
    bool changed = false;
    // Read once, so that the limit stays the same for the whole pass even if it is changed
    // meanwhile.
    const auto allowed = maxDownloads.load();

    for (auto* d : snapshot)
    {
        if (d->isWaitingForStart() && running < allowed)
        {
            d->start();
            changed = true;
        }

        if (serverThread.threadShouldExit())
            return;

        if (d->isAbortRequested())
            d->stop();

        if (serverThread.threadShouldExit())
            return;

        // Queue order decides who keeps a slot. With a limit of 2 and three running downloads, the
        // first two are counted and the third is asked to abort; the abort test above acts on that
        // in a later pass.
        if (d->isRunning())
        {
            if (running < allowed)
                ++running;
            else
                d->requestAbort();
        }

        if (d->isFinished())
            d->finalise();

        if (serverThread.threadShouldExit())
            return;

        // Finished downloads stay listed until a cleanup is asked for. Removing one from the queue
        // does not disturb the loop, which walks the snapshot.
        if (cleanDownloads.load() && d->isFinished())
        {
            const juce::ScopedLock sl (queueLock);
            pendingDownloads.removeObject (d);
            changed = true;
        }
    }

    cleanDownloads.store (false);

    if (changed)
        notifyListeners (true);
}

// Returns whether at least one call was performed, which tells run whether listeners need the new
// queue size.
bool GlobalServer::runCalls()
{
    bool executed = false;

    for (;;)
    {
        PendingCallback::Ptr call;

        {
            const juce::ScopedLock sl (queueLock);

            if (pendingCalls.isEmpty())
                break;

            // Taken out before the request starts, so a running call no longer counts as pending.
            // The lock covers only the removal, and calls queued during a request are picked up by
            // this same loop.
            call = pendingCalls.removeAndReturn (0);
        }

        // A call of a recompiled script is dropped without a request.
        if (!call->isCallbackAlive())
            continue;

        // False means that the thread has to leave, not that the request failed; the calls still
        // queued are left there.
        if (!perform (*call))
            return executed;

        executed = true;
    }

    return executed;
}

// Connects a download's stream under the same cancel protocol as perform. It returns false when
// the connection fails and also when the thread is to exit, even if the connection was made.
bool GlobalServer::connectForDownload (juce::WebInputStream& stream)
{
    stream.withConnectionTimeout (requestTimeout.load()).withNumRedirectsToFollow (maxRedirects);

    {
        const std::lock_guard<std::mutex> lg (inFlightLock);

        if (serverThread.threadShouldExit())
            return false;

        inFlight = &stream;
    }

    const auto connected = stream.connect (nullptr);

    {
        // Withdrawn under the lock before the caller gets its stream back, so stop cannot reach a
        // stream that has since been destroyed.
        const std::lock_guard<std::mutex> lg (inFlightLock);
        inFlight = nullptr;
    }

    return connected && !serverThread.threadShouldExit();
}

// Returns false only when the thread is to exit. A time-out, an oversized answer or a vanished
// callback returns true, so the next call in the queue still gets its turn.
bool GlobalServer::perform (PendingCallback& call)
{
    {
        const juce::ScopedLock sl (queueLock);
        call.requestTimeMs = juce::Time::getMillisecondCounter();
    }

    // A body turns the request into a POST: JUCE's stream does that itself.
    juce::WebInputStream stream (call.url, call.isPost);
    stream.withExtraHeaders (call.extraHeader)
        .withConnectionTimeout (requestTimeout.load())
        .withNumRedirectsToFollow (maxRedirects);

    {
        const std::lock_guard<std::mutex> lg (inFlightLock);

        if (serverThread.threadShouldExit())
            return false;

        inFlight = &stream;
    }

    // A transfer that timed out still "connects", without a status: no answer either.
    const auto connected = stream.connect (nullptr);
    // Status 0 stands for no answer throughout; a negative code is folded into it.
    auto status = connected ? juce::jmax (0, stream.getStatusCode()) : 0;
    const auto answered = status > 0 && !serverThread.threadShouldExit();
    juce::String text;
    bool tooLarge = false;

    if (answered)
    {
        juce::MemoryBlock bytes;
        // The stream is still published as inFlight during the read, so stop can cancel a body
        // that stalls. The lambda lets the read end when the thread is asked to leave.
        const auto read = BoundedFileRead::readStream (stream, bytes, maxAnswerBytes,
                                                       [this] { return serverThread.threadShouldExit(); });
        text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
        tooLarge = read == BoundedFileRead::Outcome::tooLarge;
    }

    {
        // The stream lives on this stack frame, so the pointer has to be cleared before the
        // function can return.
        const std::lock_guard<std::mutex> lg (inFlightLock);
        inFlight = nullptr;
    }

    if (serverThread.threadShouldExit())
        return false;

    juce::var value;

    {
        const juce::ScopedLock sl (queueLock);

        // The time-out message takes the place of the body and goes through the same parsing
        // below, so a message that is valid JSON reaches the callback as a parsed value.
        if (!answered)
            text = timeoutMessage.toString();
    }

    // An answer past the limit is no answer: the call hears why, without a status to trust.
    // Read whole, a peer could make this process hold as much memory as it cares to send.
    if (tooLarge)
    {
        status = 0;
        text = "The answer is larger than " + BoundedFileRead::describeSize (maxAnswerBytes);
    }

    // A response that is no JSON the reader takes (also one past its limits) arrives as text.
    if (text.isEmpty() || JSONReader::parse (text, value).failed())
        value = text;

    // Checked again because the script may have been recompiled while the request was running.
    if (!call.isCallbackAlive())
        return true;

    {
        // Written under the lock that resendLastCall holds while it resets these fields.
        const juce::ScopedLock sl (queueLock);
        call.status = status;
        call.responseTimeMs = juce::Time::getMillisecondCounter();
        call.response = value;
    }

    // Called without the queue lock, so the script's callback can queue further calls.
    call.deliverResponse (status, value);
    return true;
}

// The connectivity probe ------------------------------------------------------------------------

juce::StringArray GlobalServer::getDefaultProbeEndpoints()
{
    return { "http://connectivitycheck.gstatic.com/generate_204", "https://example.com/" };
}

void GlobalServer::setConnectivityEndpoints (const juce::StringArray& endpoints)
{
    const juce::ScopedLock sl (settingsLock);
    probeEndpoints = endpoints;
}

juce::StringArray GlobalServer::getConnectivityEndpoints() const
{
    const juce::ScopedLock sl (settingsLock);
    return probeEndpoints;
}

bool GlobalServer::probeConnectivity (const juce::StringArray& endpoints, int timeoutMs, int* spentMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    // The unsigned subtraction stays correct when the 32-bit millisecond counter wraps between the
    // two readings.
    auto elapsed = [start] { return (int) (juce::Time::getMillisecondCounter() - start); };
    bool online = false;

    // An equal share each, in whole seconds: the transport counts its time-outs in seconds.
    const auto share = endpoints.isEmpty() ? 0 : (timeoutMs / endpoints.size()) / 1000 * 1000;

    // With 5000 ms and two endpoints each gets 2500, cut to 2000. With 1500 ms the share of 750 is
    // cut to 0, so nothing is probed and the result is offline, as it is for an empty list.
    for (int i = 0; i < endpoints.size() && !online && share > 0; ++i)
    {
        juce::WebInputStream stream (juce::URL (endpoints[i]), false);
        stream.withConnectionTimeout (share);
        // Any status counts as online, an error such as 404 included, since it proves that a
        // server answered. The first success ends the loop.
        online = stream.connect (nullptr) && stream.getStatusCode() > 0;
    }

    if (spentMs != nullptr)
        *spentMs = elapsed();

    return online;
}

} // namespace vezu
