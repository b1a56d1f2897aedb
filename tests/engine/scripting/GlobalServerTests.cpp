// The engine's HTTP request queue against a listener on 127.0.0.1: request URLs, headers and
// bodies, answers and their absence, the queue's order and notices, downloads, the teardown
// with a request in flight and the bounded connectivity probe.

#include "engine/scripting/GlobalServer.h"
#include "support/LocalHttpListener.h"
#include "support/SleepUntil.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace vezu::test
{
namespace
{
/** A call that records its answer and can be made to look recompiled. */
struct RecordingCall final : GlobalServer::PendingCallback
{
    // Takes the URL and the content type from the built request, so the queued call carries what
    // buildRequestURL decided.
    RecordingCall (const GlobalServer::Request& r, bool post) : PendingCallback (r.url, post)
    {
        contentTypeHeader = r.contentTypeHeader;
    }

    // Atomic, because the test flips the flag while the server's thread may be reading it.
    bool isCallbackAlive() const override { return alive.load(); }

    // Stores the answer under the lock before waking the waiting test, so a woken waiter finds it
    // in the list.
    void deliverResponse (int s, const juce::var& v) override
    {
        const std::lock_guard<std::mutex> lg (mutex);
        answers.push_back ({ s, v });
        answered.notify_all();
    }

    // Counts all answers since the call was made, so a call sent twice is awaited with n = 2.
    // Returns false when the time runs out.
    bool waitForAnswers (size_t n, int timeoutMs = 15000)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return answered.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return answers.size() >= n; });
    }

    // Returns a copy made under the lock. An index without an answer throws, so wait for the
    // answer first.
    std::pair<int, juce::var> answer (size_t i)
    {
        const std::lock_guard<std::mutex> lg (mutex);
        return answers.at (i);
    }

    std::atomic<bool> alive{ true };
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<std::pair<int, juce::var>> answers;
};

// The lock lets the lists be filled on one thread while the test reads them on another.
struct QueueNotices final : GlobalServer::Listener
{
    void queueChanged (int n) override
    {
        const std::lock_guard<std::mutex> lg (mutex);
        calls.add (n);
    }

    void downloadQueueChanged (int n) override
    {
        const std::lock_guard<std::mutex> lg (mutex);
        downloads.add (n);
    }

    // Gives the lengths in the order they were reported, for example "1,2,3,0".
    juce::String getCalls()
    {
        const std::lock_guard<std::mutex> lg (mutex);
        juce::StringArray s;

        for (auto n : calls)
            s.add (juce::String (n));

        return s.joinIntoString (",");
    }

    std::mutex mutex;
    juce::Array<int> calls, downloads;
};

// Each test gets a fresh listener and server. Members are destroyed in reverse order, so the
// server goes first and its requests still have a peer while it shuts down.
struct ServerQueue : ::testing::Test
{
    // Builds, queues and returns a call. The returned pointer keeps it alive, so its answers can
    // be read after the queue has let go of it.
    juce::ReferenceCountedObjectPtr<RecordingCall> call (const juce::String& sub, const juce::var& parameters,
                                                         bool post = false)
    {
        juce::ReferenceCountedObjectPtr<RecordingCall> c (
            new RecordingCall (server.buildRequestURL (sub, parameters), post));
        server.queueCall (c.get());
        return c;
    }

    static juce::var object (const juce::String& json) { return juce::JSON::parse (json); }

    // The path alone decides the answer: "/missing" gives a 404 with plain text, "/silent" never
    // answers, "/flood" sends too much, and anything else echoes its target as JSON.
    LocalHttpListener listener{ [] (const LocalHttpListener::Request& r)
                                {
                                    LocalHttpListener::Response a;

                                    if (r.target.startsWith ("/missing"))
                                        a.status = 404, a.body = "no such thing";
                                    else if (r.target.startsWith ("/silent"))
                                        a.silent = true;
                                    else if (r.target.startsWith ("/flood"))
                                    {
                                        // One byte over the limit, the smallest body that must be
                                        // refused.
                                        a.data.setSize ((size_t) GlobalServer::maxAnswerBytes + 1, true);
                                        // With "undeclared" in the path the length is not
                                        // announced, so the limit has to be noticed while the body
                                        // is being read.
                                        a.withoutLength = r.target.contains ("undeclared");
                                    }
                                    else
                                        a.body = "{\"echo\": \"" + r.target + "\"}";

                                    return a;
                                } };
    GlobalServer server{ nullptr };
};
} // namespace

TEST_F (ServerQueue, RequestsCarryTheirPathQueryBodyAndHeaderAndAnswersAreParsed)
{
    struct Case
    {
        const char* subURL;
        const char* parameters; // JSON, or a plain string when it is no JSON
        bool post;
        const char* method;
        const char* target;
        const char* body;
        const char* contentType;
    };

    // A flat object becomes the query of a GET, or a form body when post is set. An array or
    // object among the values turns the call into a POST with a JSON body, even with post false.
    // Plain text is posted as it stands. A leading slash in the sub-URL makes no difference.
    const Case cases[] = {
        { "api", "{\"a\": 1, \"b\": \"x\"}", false, "GET", "/api?a=1&b=x", "", "" },
        { "/api", "{}", false, "GET", "/api", "", "" },
        { "api", "{\"a\": [1, 2]}", false, "POST", "/api", "{\"a\": [1, 2]}", "application/json" },
        { "api", "{\"a\": {\"b\": 0.5}}", true, "POST", "/api", "{\"a\": {\"b\": 0.5}}", "application/json" },
        { "api", "{\"a\": 1}", true, "POST", "/api", "a=1", "application/x-www-form-urlencoded" },
        { "text", "raw body, not json", false, "POST", "/text", "raw body, not json", "" },
    };

    server.setInitialised();
    server.setBaseURL (listener.getBaseURL());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.subURL) + " " + c.parameters);
        // The listener keeps the requests of earlier rows, so the count taken before the call is
        // the index of this row's request.
        const auto before = listener.getNumRequests();
        auto parsed = juce::JSON::parse (c.parameters);
        // Text that does not parse to an object is passed on as a plain string, which is how the
        // last row gets its raw body.
        const auto parameters = parsed.isObject() ? parsed : juce::var (c.parameters);
        auto made = call (c.subURL, parameters, c.post);
        ASSERT_TRUE (made->waitForAnswers (1));

        const auto r = listener.getRequests().at (before);
        EXPECT_EQ (r.method, c.method);
        EXPECT_EQ (r.target, c.target);
        EXPECT_EQ (r.body, c.body);

        // An empty content type in the table means that the header is not checked for that row.
        if (juce::String (c.contentType).isNotEmpty())
        {
            EXPECT_EQ (r.header ("content-type"), c.contentType);
        }

        EXPECT_EQ (made->answer (0).first, 200);
        // Reading a property works only if the answer arrived as a parsed object rather than as
        // text.
        EXPECT_EQ (made->answer (0).second["echo"].toString(), c.target);
    }

    // A body that is no JSON reaches the callback as its text, with the status.
    auto missing = call ("missing", {});
    ASSERT_TRUE (missing->waitForAnswers (1));
    EXPECT_EQ (missing->answer (0).first, 404);
    EXPECT_EQ (missing->answer (0).second.toString(), "no such thing");
}

TEST_F (ServerQueue, AJsonBodysContentTypeGoesWithThatCallOnlyAndKeepsTheScriptsHeader)
{
    server.setInitialised();
    server.setBaseURL (listener.getBaseURL());
    server.setHttpHeader ("Authorization: Bearer abc");

    // Both calls are queued before either is awaited. They go out in order, so request 0 is the
    // JSON one and request 1 the flat one.
    auto json = call ("a", object ("{\"list\": [1]}"));
    auto flat = call ("b", object ("{\"x\": 2}"));
    ASSERT_TRUE (json->waitForAnswers (1));
    ASSERT_TRUE (flat->waitForAnswers (1));

    const auto requests = listener.getRequests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].header ("authorization"), "Bearer abc");
    EXPECT_EQ (requests[0].header ("content-type"), "application/json");
    EXPECT_EQ (requests[1].header ("authorization"), "Bearer abc");
    EXPECT_EQ (requests[1].header ("content-type"), "") << "a later call keeps no content type of an earlier one";
    // The content type added for the JSON call does not leak into the header the script has set.
    EXPECT_EQ (server.getHttpHeader(), "Authorization: Bearer abc");

    // A content type the script names itself is not overridden.
    server.setHttpHeader ("Content-Type: text/plain");
    // The same kind of body as the first call, which would otherwise bring application/json with
    // it. This is the third request, hence index 2.
    auto own = call ("c", object ("{\"list\": [1]}"));
    ASSERT_TRUE (own->waitForAnswers (1));
    EXPECT_EQ (listener.getRequests().at (2).header ("content-type"), "text/plain");
}

TEST_F (ServerQueue, WithoutAnAnswerTheCallbackGetsStatusZeroAndTheTimeoutMessage)
{
    server.setInitialised();
    // One second, so that the silent case ends well within the wait for an answer.
    server.setRequestTimeout (1000);

    // Nothing listens on the port of a listener that has gone.
    juce::String closedBase;
    {
        // The listener lives just long enough to be given a port; at the end of the block the port
        // is closed and connections to it fail.
        LocalHttpListener gone;
        closedBase = gone.getBaseURL();
    }

    struct Case
    {
        juce::String base, sub, timeoutMessage;
        bool parsedAsObject;
    };

    // The timeout message is parsed where it is JSON: "{}" arrives as an object, "offline" as its
    // text. Refused connections and a silent peer are reported alike.
    const Case cases[] = {
        { closedBase, "refused", "{}", true },
        { closedBase, "refused", "offline", false },
        { listener.getBaseURL(), "silent", "{\"down\": true}", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sub + " " + c.timeoutMessage);
        server.setBaseURL (c.base);
        server.setTimeoutMessageString (c.timeoutMessage);
        auto made = call (c.sub, {});
        ASSERT_TRUE (made->waitForAnswers (1));
        EXPECT_EQ (made->answer (0).first, 0);
        EXPECT_EQ (made->answer (0).second.isObject(), c.parsedAsObject);
        // Objects are compared after printing both sides the same way, so spacing in the table's
        // JSON does not matter.
        EXPECT_EQ (c.parsedAsObject ? juce::JSON::toString (made->answer (0).second, true)
                                    : made->answer (0).second.toString(),
                   c.parsedAsObject ? juce::JSON::toString (juce::JSON::parse (c.timeoutMessage), true)
                                    : c.timeoutMessage);
    }
}

TEST_F (ServerQueue, AnAnswerPastTheLimitReachesTheCallAsStatusZeroAndItsReason)
{
    server.setInitialised();
    server.setBaseURL (listener.getBaseURL());

    // The first answer announces its length and the second does not; both must end in the same
    // status and message.
    for (const auto* sub : { "flood", "flood-undeclared" })
    {
        SCOPED_TRACE (sub);
        auto made = call (sub, {});
        ASSERT_TRUE (made->waitForAnswers (1));
        EXPECT_EQ (made->answer (0).first, 0);
        EXPECT_EQ (made->answer (0).second.toString(), "The answer is larger than 16 MB");
    }
}

TEST_F (ServerQueue, CallsWaitForTheInitialisationGoInOrderAndTheListenersHearBusyAndIdle)
{
    QueueNotices notices;
    // Registered twice on purpose of the later count: a double entry would show up as repeated
    // numbers in the notices.
    server.addListener (&notices);
    server.addListener (&notices);
    server.setBaseURL (listener.getBaseURL());

    auto first = call ("one", {});
    auto dropped = call ("two", {});
    auto third = call ("three", {});
    // The dead call stays in the queue and still counts towards its length of 3. It is passed over
    // only when its turn comes.
    dropped->alive = false; // its script was recompiled meanwhile

    // Leaves the server's thread time to send something too early, which the next check would
    // catch.
    juce::Thread::sleep (300);
    EXPECT_EQ (listener.getNumRequests(), 0u) << "nothing goes out before the plug-in stands";
    EXPECT_EQ (server.getPendingCalls().size(), 3);

    server.setInitialised();
    // Calls are handled in order, so an answer to the third means the first two have been dealt
    // with.
    ASSERT_TRUE (third->waitForAnswers (1));

    const auto requests = listener.getRequests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].target, "/one");
    EXPECT_EQ (requests[1].target, "/three");
    EXPECT_TRUE (dropped->answers.empty());

    // Listed once; told of every new length and of the empty queue after the pass.
    for (int i = 0; i < 1000 && !notices.getCalls().endsWith (",0"); ++i)
        juce::Thread::sleep (20);

    // One notice for each queued call, then a single 0 after the pass: the lengths in between, 2
    // and 1, are not reported on the way down.
    EXPECT_EQ (notices.getCalls(), "1,2,3,0");
    // The notices object is local and goes before the fixture's server, so it has to be taken off
    // the list here.
    server.removeListener (&notices);
}

TEST_F (ServerQueue, TheLastCallCanBeSentAgainWhileItsScriptLives)
{
    // Nothing has been sent yet, so there is no call to repeat.
    EXPECT_EQ (server.resendLastCall(), "Callback was deleted");

    server.setInitialised();
    server.setBaseURL (listener.getBaseURL());
    auto made = call ("again", object ("{\"n\": 1}"));
    ASSERT_TRUE (made->waitForAnswers (1));

    EXPECT_EQ (server.resendLastCall(), "");
    // The same call object is used again, so its second answer is added to the first.
    ASSERT_TRUE (made->waitForAnswers (2));
    // The repeated request keeps its query, as the URL was fixed when the call was built.
    EXPECT_EQ (listener.getRequests().at (1).target, "/again?n=1");

    // The object still exists, but its script no longer counts as alive, which gives a different
    // message from a call that is gone.
    made->alive = false;
    EXPECT_EQ (server.resendLastCall(), "Callback was from previous compilation");
}

TEST_F (ServerQueue, TeardownCancelsARequestThatWaitsForASilentPeer)
{
    // A server of its own rather than the fixture's, so that the test can destroy it and time
    // that.
    auto owned = std::make_unique<GlobalServer> (nullptr);
    owned->setInitialised();
    owned->setBaseURL (listener.getBaseURL());

    juce::ReferenceCountedObjectPtr<RecordingCall> c (new RecordingCall (owned->buildRequestURL ("silent", {}), false));
    owned->queueCall (c.get());

    // Waits until the request has reached the peer; otherwise the teardown might meet a call that
    // was still queued and prove nothing about one in flight.
    sleepUntil ([&] { return listener.getNumRequests() != 0; });
    ASSERT_EQ (listener.getNumRequests(), 1u);

    // The request's own time-out is ten seconds; the teardown does not wait for it.
    const auto start = juce::Time::getMillisecondCounter();
    owned = nullptr;
    // The unsigned difference stays right even if the millisecond counter wraps between the two
    // readings.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u);
    // Read without the lock, as the server that could have added an answer no longer exists.
    EXPECT_TRUE (c->answers.empty()) << "a cancelled call is never answered";
}

TEST_F (ServerQueue, TheConnectivityProbeKeepsToItsWholeBudget)
{
    LocalHttpListener silent ([] (const LocalHttpListener::Request&)
                              { return LocalHttpListener::Response{ 200, {}, true, {}, -1, {}, false }; });
    const auto address = silent.getBaseURL() + "generate_204";

    // Receives the time the probe took. With a budget of 2000 ms, the bound of 5000 leaves slack
    // for a slow machine but is far below two full time-outs.
    int spent = 0;
    EXPECT_FALSE (GlobalServer::probeConnectivity ({ address, address }, 2000, &spent));
    EXPECT_LT (spent, 5000) << "two silent endpoints share one budget instead of ten seconds each";

    EXPECT_TRUE (GlobalServer::probeConnectivity ({ listener.getBaseURL() }, 2000));
}

namespace
{
/** A download whose steps only change its state, as the server thread drives them. */
struct FakeDownload final : GlobalServer::Download
{
    explicit FakeDownload (juce::String u) : url (std::move (u)) {}

    // The four predicates exclude one another. A download asked to abort no longer counts as
    // running and is not finished either; it gets there when stop is called.
    bool isWaitingForStart() const override { return state == Waiting; }
    bool isAbortRequested() const override { return state == AbortRequested; }
    bool isRunning() const override { return state == Running; }
    bool isFinished() const override { return state == Finished; }
    void start() override { state = Running; }
    void stop() override { state = Finished; }
    void requestAbort() override { state = AbortRequested; }
    // Counts the calls instead of setting a flag; the test asks for at least one.
    void finalise() override { ++finalised; }
    bool hasSameRequest (const Download& other) const override
    {
        // The cast holds because this fixture's queue is given nothing but FakeDownloads.
        return url == static_cast<const FakeDownload&> (other).url;
    }
    // Notes whose callback was taken over: after the duplicate of "a" is queued, the first
    // download holds "a'".
    void takeCallbackFrom (Download& other) override { callbackOwner = static_cast<FakeDownload&> (other).url + "'"; }

    enum State
    {
        Waiting,
        Running,
        AbortRequested,
        Finished
    };

    const juce::String url;
    // Atomic, since the test sets and polls the state while the server's thread drives it.
    std::atomic<State> state{ Waiting };
    std::atomic<int> finalised{ 0 };
    juce::String callbackOwner;
};

bool waitFor (const std::function<bool()>& f)
{
    return sleepUntil (f);
}
} // namespace

TEST_F (ServerQueue, DownloadsRunAsManyAtATimeAsAllowedAndADuplicateJoinsTheQueuedOne)
{
    juce::ReferenceCountedObjectPtr<FakeDownload> a (new FakeDownload ("a")), b (new FakeDownload ("b")),
        c (new FakeDownload ("c")), again (new FakeDownload ("a"));

    // A new download is returned as it was passed in. Nothing starts yet, because the server has
    // not been initialised.
    EXPECT_EQ (server.queueDownload (a.get()).getObject(), a.get());
    server.queueDownload (b.get());
    server.queueDownload (c.get());
    EXPECT_EQ (server.queueDownload (again.get()).getObject(), a.get()) << "the queued one answers instead";
    EXPECT_EQ (a->callbackOwner, "a'");
    // Four were handed in, three are listed: the duplicate was merged, not appended.
    EXPECT_EQ (server.getPendingDownloads().size(), 3);

    server.setInitialised();
    server.setBaseURL (listener.getBaseURL());

    ASSERT_TRUE (waitFor ([&] { return a->isRunning(); }));
    // Gives the server time to start a second download wrongly before checking that the others
    // still wait. One at a time is the limit until the test raises it.
    juce::Thread::sleep (100);
    EXPECT_TRUE (b->isWaitingForStart());
    EXPECT_TRUE (c->isWaitingForStart());

    // The second starts once the first has stopped running.
    a->state = FakeDownload::Finished;
    ASSERT_TRUE (waitFor ([&] { return b->isRunning(); }));
    // The freed place went to b, the next in line, so c has to wait on.
    EXPECT_TRUE (c->isWaitingForStart());

    // Two running with room for one: the second is asked to abort, then stopped.
    server.setNumAllowedDownloads (2);
    ASSERT_TRUE (waitFor ([&] { return c->isRunning(); }));
    server.setNumAllowedDownloads (1);
    ASSERT_TRUE (waitFor ([&] { return c->isFinished(); }));
    // Lowering the limit ends the later download and leaves the earlier one untouched.
    EXPECT_TRUE (b->isRunning());

    server.cleanFinishedDownloads();
    // Finished downloads a and c leave the list and b remains. The test polls, as the cleaning
    // need not be done when the call returns.
    ASSERT_TRUE (waitFor ([&] { return server.getPendingDownloads().size() == 1; }));
    EXPECT_GE (a->finalised.load(), 1);
}

} // namespace vezu::test
