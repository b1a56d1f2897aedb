// The dialog state: "$" expansion, the job thread with stand-in jobs, the log from several
// threads, the file logger, host callbacks and the script engine.

#include "dialogs/multipage/State.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vezu::multipage;

namespace
{
juce::var stateJson (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}

TEST (StateVariables, Expansion)
{
    const auto values = stateJson (R"({"name": "World", "greeting": "Hello $name", "self": "x$self",
        "a": "<$b>", "b": "[$a]", "n": 3, "under_score": "u"})");

    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        { "Hello $name!", "Hello World!" },
        { "Hello $missing!", "Hello !" },
        { "no references", "no references" },
        { "$greeting!", "Hello World!" }, // values are expanded again
        { "cost: $ 5", "cost:  5" },      // a "$" never stays inside the text
        { "${name}", "{name}" },
        { "ends with $", "ends with $" },
        { "$name", "World" }, // the name reaches the end
        { "$n$n", "33" },
        { "$under_score.", "u." },
        { "$self", "x" }, // refers to itself: ends
        { "$a", "<[]>" }, // a cycle through two values ends
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (expandStateVariables (juce::String::fromUTF8 (c.text), values), juce::String::fromUTF8 (c.expected))
            << c.text;
}

TEST (StateVariables, ExponentialValuesStayBounded)
{
    auto* obj = new juce::DynamicObject();
    obj->setProperty ("v0", "xxxxxxxxxxxxxxxx");

    for (int i = 1; i < 40; ++i)
        obj->setProperty ("v" + juce::String (i), "$v" + juce::String (i - 1) + "$v" + juce::String (i - 1));

    const juce::var values (obj);
    const auto expanded = expandStateVariables ("$v39", values);
    EXPECT_LT (expanded.length(), 4 << 20);
}

struct StandInJob : State::Job
{
    StandInJob (State& s, int idNumber, std::vector<int>& order, juce::CriticalSection& l, bool fails = false)
        : Job (s, stateJson (("{\"ID\": " + juce::String (idNumber) + "}").toRawUTF8())), number (idNumber),
          runOrder (order), lock (l), shouldFail (fails)
    {
    }

    juce::Result run() override
    {
        {
            const juce::ScopedLock sl (lock);
            runOrder.push_back (number);
        }

        setMessage ("job " + juce::String (number));

        if (blockUntilExit)
            while (!state.threadShouldExit())
                juce::Thread::sleep (1);

        if (throws)
            throw juce::Result::fail ("thrown");

        return shouldFail ? juce::Result::fail ("failed " + juce::String (number)) : juce::Result::ok();
    }

    int number;
    std::vector<int>& runOrder;
    juce::CriticalSection& lock;
    bool shouldFail;
    bool blockUntilExit = false;
    bool throws = false;
};

struct CountingClient : State::Client
{
    void jobsStarted() override { ++started; }
    void jobsFinished (bool) override { ++finished; }

    int started = 0, finished = 0;
};

struct JobFixture : testing::Test
{
    State::Ptr state{ new State (stateJson ("{}")) };
    std::vector<int> order;
    juce::CriticalSection lock;
    CountingClient client;

    void SetUp() override { state->addDialog (&client); }

    State::Job::Ptr make (int n, bool fails = false) { return new StandInJob (*state, n, order, lock, fails); }

    std::vector<int> ranSoFar()
    {
        const juce::ScopedLock sl (lock);
        return order;
    }

    bool waitForPass (int passes = 1)
    {
        return vezu::test::pumpUntil ([&] { return client.finished >= passes; });
    }
};

TEST_F (JobFixture, JobsRunInOrderAndAFailureDropsTheRest)
{
    auto first = make (1), second = make (2, true), third = make (3);
    state->addJob (first);
    state->addJob (second);
    state->addJob (third);
    ASSERT_TRUE (waitForPass());

    EXPECT_EQ (ranSoFar(), (std::vector<int>{ 1, 2 }));
    EXPECT_TRUE (state->isFinished (first.get()));
    EXPECT_FALSE (state->isFinished (second.get()));
    EXPECT_FALSE (state->isFinished (third.get()));
    EXPECT_EQ (state->getNumPendingJobs(), 0);
    EXPECT_EQ (state->getCurrentJob(), nullptr);
    EXPECT_EQ (client.started, 1);

    // The retry goes first; the finished job is not run again.
    static_cast<StandInJob&> (*second).shouldFail = false;
    state->addJob (first);
    state->addJob (third);
    state->addJob (second, true);
    ASSERT_TRUE (waitForPass (2));

    EXPECT_EQ (ranSoFar(), (std::vector<int>{ 1, 2, 2, 3 }));
    EXPECT_EQ (state->getNumFinishedJobs(), 3);
    EXPECT_EQ (state->getJob (stateJson (R"({"ID": 3})")), third);
    EXPECT_EQ (state->getJob (stateJson (R"({"ID": 9})")), nullptr);
}

TEST_F (JobFixture, AThrownResultIsLoggedAsAnError)
{
    juce::StringArray log;
    struct Owner
    {
        JUCE_DECLARE_WEAK_REFERENCEABLE (Owner)
    } owner;
    state->eventLogger.addListener (
        &owner,
        [&log] (Owner&, MessageType t, juce::String text)
        {
            if (t == MessageType::Progress)
                log.add (text);
        },
        false);

    auto job = make (1);
    static_cast<StandInJob&> (*job).throws = true;
    state->addJob (job);
    state->addJob (make (2));
    ASSERT_TRUE (waitForPass());
    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return log.contains ("ERROR: thrown"); }));

    EXPECT_EQ (ranSoFar(), std::vector<int>{ 1 });
    EXPECT_EQ (log.indexOf ("job 1"), 0) << "the job's message comes before its error";
}

TEST_F (JobFixture, ResetStopsARunningJobWithinTheGraceTime)
{
    auto job = make (1);
    static_cast<StandInJob&> (*job).blockUntilExit = true;
    state->addJob (job);
    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return !ranSoFar().empty(); }));

    const auto start = juce::Time::getMillisecondCounter();
    state->reset (stateJson ("{}"));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
    EXPECT_FALSE (state->isThreadRunning());
    EXPECT_EQ (state->getNumPendingJobs(), 0);
    EXPECT_EQ (state->getNumFinishedJobs(), 0);
}

// The message thread adds jobs while the job thread walks the list (run under ThreadSanitizer).
TEST_F (JobFixture, AddingWhileTheThreadRunsIsSafe)
{
    std::vector<State::Job::Ptr> all;

    for (int i = 0; i < 200; ++i)
    {
        all.push_back (make (i));
        state->addJob (all.back());

        if (i % 7 == 0)
            (void) state->getJob (stateJson (R"({"ID": 3})"));
    }

    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return state->getNumFinishedJobs() == 200; }, 60000));
    EXPECT_EQ (ranSoFar().size(), 200u) << "every job ran once, none was lost when the loop ended";
}

TEST (StateLog, ManyThreadsFeedTheLogWithoutLosingOrReorderingAThreadsMessages)
{
    State::Ptr state (new State (stateJson ("{}")));
    std::map<int, std::vector<int>> received;
    struct Owner
    {
        JUCE_DECLARE_WEAK_REFERENCEABLE (Owner)
    } owner;

    state->eventLogger.addListener (
        &owner,
        [&received] (Owner&, MessageType t, juce::String text)
        {
            if (t == MessageType::Network)
                received[text.upToFirstOccurrenceOf (":", false, false).getIntValue()].push_back (
                    text.fromFirstOccurrenceOf (":", false, false).getIntValue());
        },
        false);

    constexpr int numThreads = 4, perThread = 200; // within the queue's 1024
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (
            [&state, t]
            {
                for (int i = 0; i < perThread; ++i)
                    state->logMessage (MessageType::Network, juce::String (t) + ":" + juce::String (i));
            });

    for (auto& t : threads)
        t.join();

    state->flushLog();
    ASSERT_EQ (received.size(), (size_t) numThreads);

    for (const auto& [t, values] : received)
    {
        ASSERT_EQ (values.size(), (size_t) perThread) << t;
        EXPECT_TRUE (std::is_sorted (values.begin(), values.end())) << t;
    }

    EXPECT_EQ (state->getNumDroppedLogMessages(), 0);
}

TEST (StateLog, AFullQueueDropsAndCountsWithoutGrowing)
{
    State::Ptr state (new State (stateJson ("{}")));
    struct Owner
    {
        JUCE_DECLARE_WEAK_REFERENCEABLE (Owner)
    } owner;
    int received = 0;
    state->eventLogger.addListener (
        &owner, [&received] (Owner&, MessageType, juce::String) { ++received; }, false);

    std::thread (
        [&state]
        {
            for (int i = 0; i < State::logQueueSize + 100; ++i)
                state->logMessage (MessageType::Network, "m");
        })
        .join();

    state->flushLog();
    EXPECT_EQ (received, State::logQueueSize);
    EXPECT_EQ (state->getNumDroppedLogMessages(), 100);
}

TEST (StateLog, FileLoggerWritesAHeaderThenEveryMessage)
{
    juce::TemporaryFile tmp (".txt");
    tmp.getFile().replaceWithText ("old content");

    State::Ptr state (new State (stateJson ("{}")));
    state->addFileLogger (tmp.getFile());
    state->addFileLogger (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("never.txt"));
    state->logMessage (MessageType::Action, "second");

    const auto lines = juce::StringArray::fromLines (tmp.getFile().loadFileAsString());
    ASSERT_GE (lines.size(), 4);
    EXPECT_TRUE (lines[0].startsWith ("Logfile "));
    EXPECT_TRUE (lines[1].isEmpty());
    EXPECT_EQ (lines[2], "Added file logger " + tmp.getFile().getFullPathName());
    EXPECT_EQ (lines[3], "second");
    EXPECT_EQ (state->getLogFile(), tmp.getFile());
}

TEST (StateHost, NativeFunctionsAndTheMissingCallbackLog)
{
    State::Ptr state (new State (stateJson (R"({"GlobalState": {"x": 1}})")));
    juce::StringArray log;
    struct Owner
    {
        JUCE_DECLARE_WEAK_REFERENCEABLE (Owner)
    } owner;
    state->eventLogger.addListener (
        &owner, [&log] (Owner&, MessageType, juce::String text) { log.add (text); }, false);

    juce::Array<juce::var> args{ false, state->globalState };
    const juce::var::NativeFunctionArgs a (juce::var(), args.begin(), args.size());

    EXPECT_FALSE (state->callNativeFunction ("onFinish", a));
    EXPECT_EQ (log.strings.getLast(), "Firing custom callback: onFinish - args: false, {\"x\": 1}");

    state->setNativeFunction ("f", [] (const juce::var::NativeFunctionArgs& x) { return juce::var (x.numArguments); });
    juce::var result;
    EXPECT_TRUE (state->callNativeFunction ("f", a, &result));
    EXPECT_EQ ((int) result, 2);
    state->setNativeFunction ("f", {});
    EXPECT_FALSE (state->hasNativeFunction ("f"));
}

TEST (StateHost, GlobalStateIsADeepCopyAndTheEngineIsMadeOnce)
{
    const auto description = stateJson (R"({"GlobalState": {"inner": {"v": 1}}})");
    State::Ptr state (new State (description));
    state->globalState["inner"].getDynamicObject()->setProperty ("v", 2);
    EXPECT_EQ ((int) description["GlobalState"]["inner"]["v"], 1);

    int prepared = 0;
    struct Owner
    {
        JUCE_DECLARE_WEAK_REFERENCEABLE (Owner)
    } owner;
    state->eventLogger.addListener (
        &owner,
        [&prepared] (Owner&, MessageType t, juce::String text)
        { prepared += (t == MessageType::Script && text == "Prepare Javascript execution..."); },
        false);

    auto& engine = state->getJavascriptEngine();
    EXPECT_EQ (&engine, &state->getJavascriptEngine());
    EXPECT_EQ (prepared, 1);
    EXPECT_EQ ((int) engine.evaluate ("state.inner.v"), 2);

    State::Ptr empty (new State (juce::var()));
    EXPECT_NE (empty->globalState.getDynamicObject(), nullptr);
    EXPECT_EQ (empty->globalState.getDynamicObject()->getProperties().size(), 0);
}

TEST (StateHost, EventListenersByGroup)
{
    State::Ptr state (new State (stateJson ("{}")));
    const juce::var cb ("callback");
    state->setCurrentEventGroup ("page1");
    state->addEventListener ("click", cb);
    state->addEventListener ("click", cb);
    state->addEventListener ("change", cb);
    EXPECT_EQ (state->getNumEventListeners ("page1"), 2);
    state->removeEventListener ("click", cb);
    EXPECT_EQ (state->getNumEventListeners ("page1"), 1);
    state->setCurrentEventGroup ("page1");
    EXPECT_EQ (state->getNumEventListeners ("page1"), 0);
}

} // namespace
