// Script broadcasters: construction from default values, the sending paths and their thread
// rules, targets in priority order, failures, member access, calls as a function, resend,
// bypass, reset, the delayed sends and calls, and the interpreter's bypass statement.

#include "../../processor/ScriptTestModule.h"
#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "scripting/api/broadcasters/ScriptBroadcasterTargets.h"
#include "scripting/api/engine/ScriptingApiEngine.h"
#include "support/AllocationCounter.h"

#include <mutex>
#include <thread>
#include <vector>

namespace vezu::test
{

using ScriptingObjects::BroadcasterMetadata;
using ScriptingObjects::ScriptBroadcaster;

namespace
{
// Void and bools get a spelling of their own, because juce::var turns void into an empty text and
// true into "1". Without that, an unset argument would look like an empty text in the
// expectations, and true like the number 1.
juce::String scriptBroadcasterTextOf (const juce::var& v)
{
    if (v.isVoid())
        return "void";

    if (v.isUndefined())
        return "undefined";

    if (v.isBool())
        return (bool) v ? "true" : "false";

    return v.toString();
}

// Joins with bare commas and no quoting, so {1, void} reads "1,void". An empty list and a list
// holding one empty text both read "".
juce::String join (const juce::Array<juce::var>& values)
{
    juce::StringArray parts;

    for (const auto& v : values)
        parts.add (scriptBroadcasterTextOf (v));

    return parts.joinIntoString (",");
}

// Builds the object form of an item's metadata. The var takes a reference to the raw object, so
// nothing has to delete it. The priority is written even when it is 0.
juce::var metadataFor (const juce::String& id, int priority = 0)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("id", id);
    o->setProperty ("priority", priority);
    return juce::var (o);
}

/** What the native targets write down: "name:values", from any thread. */
struct CallLog
{
    // The entry goes in before the counter goes up. A thread that polls count without the lock and
    // sees N can therefore rely on N entries being there when it calls get().
    void add (const juce::String& entry)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        entries.add (entry);
        count.fetch_add (1);
    }

    // Returns a copy made under the lock, so a test can join and compare the entries while other
    // threads still add to the log.
    juce::StringArray get() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return entries;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        entries.clear();
        count.store (0);
    }

    // Mutable so that the const get() can take it too.
    mutable std::mutex mutex;
    juce::StringArray entries;
    std::atomic<int> count{ 0 };
};

// A native target that writes its arguments down on whichever thread delivers them. It needs no
// script lock, which lets the tests count synchronous deliveries while they hold that lock
// themselves. It keeps a reference to the log, so the log must outlive the target.
class RecordingTarget final : public ScriptBroadcaster::TargetBase
{
public:
    RecordingTarget (CallLog& l, const juce::String& n, int priority = 0, const juce::String& failure = {},
                     bool withNames = true)
        : TargetBase ({}, {}, metadataFor (n, priority)), log (l), name (n), failWith (failure), named (withNames)
    {
    }

    juce::Identifier getItemId() const override { return "Recording"; }

    juce::Result callSync (const juce::Array<juce::var>& args) override
    {
        // Logged before the result is decided, so a target that is told to fail still leaves an
        // entry. That is how a test sees that the failing target was reached and the ones behind
        // it were not.
        log.add (named ? name + ":" + join (args) : join (args));
        return failWith.isEmpty() ? juce::Result::ok() : juce::Result::fail (failWith);
    }

    CallLog& log;
    const juce::String name, failWith;
    const bool named;
};

/** A source standing for a radio group of two buttons, or for a script-call source. */
class StandInSource final : public ScriptBroadcaster::ListenerBase
{
public:
    explicit StandInSource (bool radio) : ListenerBase ("standin"), isRadio (radio) {}

    juce::Identifier getItemId() const override { return "StandIn"; }
    juce::Array<juce::var> createChildArray() const override { return {}; }
    juce::Result callItem (ScriptBroadcaster::TargetBase*) override { return juce::Result::ok(); }

    // Three kinds of answer: -2 when this source is no radio group, -1 from indexOf when the
    // component is none of the buttons, otherwise the button's position. "second" gives 1.
    int getRadioButtonIndex (const juce::var& component) const override
    {
        if (!isRadio)
            return -2;

        return buttons.indexOf (component);
    }

    // Returns -1 when this source keeps no call sites, 0 for a site it already has and 1 for a new
    // one. Name, file and position together form the key, so the same call in another place counts
    // as new.
    int addCallSite (const juce::Identifier& name, const juce::String& file, int position) override
    {
        if (isRadio)
            return -1;

        const auto site = name.toString() + "@" + file + ":" + juce::String (position);

        if (sites.contains (site))
            return 0;

        sites.add (site);
        return 1;
    }

    const bool isRadio;
    juce::Array<juce::var> buttons{ juce::var ("first"), juce::var ("second") };
    juce::StringArray sites;
};

/** A source whose state is a fixed list of initial calls; it keeps the default replay. */
class InitialCallsSource final : public ScriptBroadcaster::ListenerBase
{
public:
    explicit InitialCallsSource (std::vector<juce::Array<juce::var>> c)
        : ListenerBase ("initial"), calls (std::move (c))
    {
    }

    juce::Identifier getItemId() const override { return "InitialCalls"; }
    juce::Array<juce::var> createChildArray() const override { return {}; }
    // callItem is left to the base class, which replays the calls listed here. An index outside
    // the list makes at() throw instead of reading past the end.
    int getNumInitialCalls() const override { return (int) calls.size(); }
    juce::Array<juce::var> getInitialArgs (int index) const override { return calls.at ((size_t) index); }

    const std::vector<juce::Array<juce::var>> calls;
};

// Host, script module and log for one test. Declare it before any broadcaster in the test: locals
// go in reverse order, so the broadcasters and their recorders are gone before the log and the
// module they refer to.
struct BroadcasterFixture
{
    BroadcasterFixture()
    {
        // The hook has to be in place before the engine is rebuilt, so that the new engine gets
        // the Engine class. The scripts below obtain their broadcasters through
        // Engine.createBroadcaster.
        module.onRegister = [this] (VezuJavascriptEngine& e)
        { e.registerApiClass (new ScriptingApi::Engine (&module)); };
        module.rebuildEngine();
    }

    juce::Result execute (const juce::String& code) { return module.getScriptEngine()->execute (code, true); }
    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    // Null when the expression is not a broadcaster. The raw pointer keeps nothing alive: it stays
    // valid as long as the script variable still holds the object.
    ScriptBroadcaster* scriptBroadcaster (const juce::String& name)
    {
        return dynamic_cast<ScriptBroadcaster*> (eval (name).getObject());
    }

    // Creates a broadcaster that no script variable refers to. The returned pointer is the test's
    // own reference, and dropping it is how a test deletes the broadcaster while work is still
    // queued.
    juce::ReferenceCountedObjectPtr<ScriptBroadcaster> make (const juce::var& defaults)
    {
        return new ScriptBroadcaster (&module, defaults);
    }

    RecordingTarget* addRecorder (ScriptBroadcaster& b, const juce::String& name, int priority = 0,
                                  const juce::String& failure = {}, bool initialise = true)
    {
        auto t = std::make_unique<RecordingTarget> (log, name, priority, failure);
        // Taken before the move, because the broadcaster owns the target afterwards. The pointer
        // is good until the target is removed or the broadcaster goes.
        auto* raw = t.get();
        // With initialise set, the new target may be called right here with the current values.
        // Tests that care about later messages clear the log after adding it.
        b.addTarget (std::move (t), initialise);
        return raw;
    }

    /** Waits until the scripting thread has nothing queued or running. */
    void drainScriptingThread()
    {
        auto& pool = mc.getJavascriptThreadPool();
        // Runs the message loop while waiting, so work meant for the message thread can go on. The
        // result is not checked here, so callers have to assert on what they expect to have
        // arrived.
        runMessageLoopUntil ([&] { return pool.getNumPendingJobs() == 0 && !pool.isBusy(); });
        // A job that has just left the queue but is not yet marked busy passes the wait above. The
        // pause gives it time to show up, and the second wait then sees it through.
        juce::Thread::sleep (20);
        runMessageLoopUntil ([&] { return pool.getNumPendingJobs() == 0 && !pool.isBusy(); });
    }

    // Must stay above the module, which is constructed from this host's controller and has to be
    // destroyed before it.
    HeadlessModuleHost mc;
    ScriptTestModule module{ mc.controller() };
    CallLog log;
};

juce::var twoArgs (const juce::var& a, const juce::var& b)
{
    return juce::Array<juce::var>{ a, b };
}

/** Keeps every text a lambda broadcaster sent. */
struct ScriptBroadcasterTextList
{
    juce::StringArray lines;
    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptBroadcasterTextList)
};

/** Keeps the last text a lambda broadcaster sent. */
struct ScriptBroadcasterTextReport
{
    juce::String text;
    // Kept for comparing its address with a target of the broadcaster; it is not owned and stays
    // null until a report comes in.
    ScriptBroadcaster::ItemBase* item = nullptr;
    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptBroadcasterTextReport)
};

// Properties keep the order of the list, which matters because a broadcaster takes its arguments
// in that order. A repeated key overwrites the earlier value. Callers pass get() on to a var
// within the same expression; the var's own reference keeps the object after the temporary pointer
// is gone.
juce::DynamicObject::Ptr objectOf (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();

    for (const auto& [key, value] : properties)
        o->setProperty (key, value);

    return o;
}
} // namespace

//==============================================================================
TEST (ScriptBroadcaster, ArgumentsComeFromTheDefaultValuesInTheirOrder)
{
    BroadcasterFixture f;

    const juce::var names (juce::Array<juce::var>{ "a", "b" });
    const juce::var withArgs (objectOf ({ { "id", "bc" }, { "args", names } }).get());
    const juce::var withArgObject (objectOf ({ { "id", "bc" }, { "args", objectOf ({ { "x", 1 } }).get() } }).get());
    // Without an "args" property the object itself is the list of arguments. Its "id" therefore
    // becomes an argument with the value "bc", and the metadata keeps an empty id.
    const juce::var plainObject (objectOf ({ { "id", "bc" }, { "y", 2 } }).get());

    struct Case
    {
        const char* name;
        juce::var defaults;
        juce::String ids, values, metadataId;
    };

    // Arguments given by name have no value yet and read as void, while an object supplies names
    // and values together: {"x": 1} gives the id x and the value 1. A lone 7 becomes one argument
    // whose name reads as empty, and even no default at all leaves one void argument.
    const Case cases[] = {
        { "names in an array", names, "a,b", "void,void", "" },
        { "id with an array of names", withArgs, "a,b", "void,void", "bc" },
        { "id with an object of defaults", withArgObject, "x", "1", "bc" },
        { "an object without args: id is an argument", plainObject, "id,y", "bc,2", "" },
        { "one value", juce::var (7), "", "7", "" },
        { "nothing", juce::var(), "", "void", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto b = f.make (c.defaults);
        juce::StringArray ids;

        for (const auto& id : b->getArgumentIds())
            ids.add (id.toString());

        EXPECT_EQ (ids.joinIntoString (","), c.ids);
        EXPECT_EQ (join (b->getLastValues()), c.values);
        EXPECT_EQ (b->getMetadata().id.toString(), c.metadataId);
        EXPECT_EQ (b->getNumChildElements(), b->getNumArguments());
    }
}

//==============================================================================
// One table of sending cases, run from a worker and from an audio-thread stand-in while the
// test holds the script lock, so that queued deliveries wait until it is released.
namespace
{
// One row of the table. setUp runs on the test's thread before the log is cleared, send runs on
// the sending thread. The expected entries leave out the "t:" prefix of the recorder, which the
// runner adds.
struct SendCase
{
    const char* name;
    std::function<void (ScriptBroadcaster&)> setUp;
    std::function<void (ScriptBroadcaster&)> send;
    juce::StringArray expected;
    // How many deliveries are in the log once the sending thread has ended but the script lock is
    // still held, in other words the synchronous ones.
    int deliveredBeforeScriptingThread;
    // What the broadcaster has stored at the end, which can differ from what was delivered: a
    // bypassed one delivers nothing and still ends at 3,4.
    juce::String lastValues;
};

void sendSync (ScriptBroadcaster& b, const juce::var& v)
{
    b.dispatchMessage (v, true);
}

void sendAsync (ScriptBroadcaster& b, const juce::var& v)
{
    b.dispatchMessage (v, false);
}

// The table is built once and shared by the worker and the audio run. Its functions capture
// nothing and get a fresh broadcaster for each row, so no state passes from one row to the next.
// Each broadcaster starts with a and b at 0, which makes the first message of every row a change.
const std::vector<SendCase>& sendCases()
{
    auto nothing = [] (ScriptBroadcaster&) {};

    static const std::vector<SendCase> cases = {
        { "sync: the same values twice call once",
          nothing,
          [] (ScriptBroadcaster& b)
          {
              // The first message changes 0,0 to 1,2 and goes out. The second finds 1,2 already
              // stored and is dropped.
              sendSync (b, twoArgs (1, 2));
              sendSync (b, twoArgs (1, 2));
          },
          { "1,2" },
          1,
          "1,2" },
        { "sync with the queue: every message",
          [] (ScriptBroadcaster& b) { b.setEnableQueue (true); },
          [] (ScriptBroadcaster& b)
          {
              // The second message equals the first here as well, but with the queue on no
              // comparison holds it back, even for a synchronous send.
              sendSync (b, twoArgs (1, 2));
              sendSync (b, twoArgs (1, 2));
          },
          { "1,2", "1,2" },
          2,
          "1,2" },
        { "sync with always-send: every message",
          [] (ScriptBroadcaster& b) { b.setAlwaysSend (true); },
          [] (ScriptBroadcaster& b)
          {
              sendSync (b, twoArgs (1, 2));
              sendSync (b, twoArgs (1, 2));
          },
          { "1,2", "1,2" },
          2,
          "1,2" },
        { "async: three messages coalesce to the third",
          nothing,
          [] (ScriptBroadcaster& b)
          {
              // Nothing can be delivered while the runner holds the script lock, so all three
              // messages are stored first. The delivery that follows takes the values as they are
              // by then, hence a single 3,3.
              sendAsync (b, twoArgs (1, 1));
              sendAsync (b, twoArgs (2, 2));
              sendAsync (b, twoArgs (3, 3));
          },
          { "3,3" },
          0,
          "3,3" },
        { "async with the queue: three in order",
          [] (ScriptBroadcaster& b) { b.setEnableQueue (true); },
          [] (ScriptBroadcaster& b)
          {
              // With the queue on, each message keeps its own values until it is delivered, so the
              // later ones do not overwrite the earlier ones. The stored values still end at the
              // last message.
              sendAsync (b, twoArgs (1, 1));
              sendAsync (b, twoArgs (2, 2));
              sendAsync (b, twoArgs (3, 3));
          },
          { "1,1", "2,2", "3,3" },
          0,
          "3,3" },
        { "realtime: no comparison, and bypass does not hold it",
          [] (ScriptBroadcaster& b)
          {
              // Both modes are on together. The row expects two early deliveries, which shows that
              // a synchronous realtime send passes the bypass as well as the comparison.
              b.setRealtimeMode (true);
              b.setBypassed (true, false, false);
          },
          [] (ScriptBroadcaster& b)
          {
              sendSync (b, twoArgs (1, 2.5));
              sendSync (b, twoArgs (1, 2.5));
          },
          { "1,2.5", "1,2.5" },
          2,
          "1,2.5" },
        { "realtime with values that own memory",
          [] (ScriptBroadcaster& b) { b.setRealtimeMode (true); },
          [] (ScriptBroadcaster& b) { sendSync (b, twoArgs ("x", true)); },
          { "x,true" },
          1,
          "x,true" },
        { "realtime: an asynchronous message still compares",
          [] (ScriptBroadcaster& b) { b.setRealtimeMode (true); },
          [] (ScriptBroadcaster& b)
          {
              // Realtime mode lifts the comparison for synchronous sends. These two go the
              // asynchronous way, so one delivery of 4,5 is left, and it arrives after the lock is
              // released.
              sendAsync (b, twoArgs (4, 5));
              sendAsync (b, twoArgs (4, 5));
          },
          { "4,5" },
          0,
          "4,5" },
        { "bypassed: values are stored, nothing is delivered",
          [] (ScriptBroadcaster& b) { b.setBypassed (true, false, false); },
          [] (ScriptBroadcaster& b)
          {
              // Neither message goes out, yet each one replaces the stored values: 1,2 first, then
              // 3,4. A later resend would therefore start from 3,4.
              sendSync (b, twoArgs (1, 2));
              sendAsync (b, twoArgs (3, 4));
          },
          {},
          0,
          "3,4" },
        { "forced sync: an asynchronous message is delivered at once",
          [] (ScriptBroadcaster& b) { b.setForceSynchronousExecution (true); },
          [] (ScriptBroadcaster& b) { sendAsync (b, twoArgs (1, 2)); },
          { "1,2" },
          1,
          "1,2" },
        { "a single value stands for both arguments",
          nothing,
          [] (ScriptBroadcaster& b) { sendSync (b, 7); },
          { "7,7" },
          1,
          "7,7" },
        { "an array of three sends its first two",
          nothing,
          [] (ScriptBroadcaster& b) {
              // Wider than the two arguments: the third value is ignored and the first two are
              // sent as if they had come alone.
              sendSync (b, juce::Array<juce::var>{ 1, 2, 3 });
          },
          { "1,2" },
          1,
          "1,2" },
        { "a short array: the missing value is void and nothing goes out",
          nothing,
          [] (ScriptBroadcaster& b) { sendSync (b, juce::Array<juce::var>{ 5 }); },
          {},
          0,
          "5,void" },
        { "a short array in realtime mode",
          [] (ScriptBroadcaster& b) { b.setRealtimeMode (true); },
          [] (ScriptBroadcaster& b) { sendSync (b, juce::Array<juce::var>{ 5 }); },
          {},
          0,
          "5,void" },
    };

    return cases;
}

// The kind of thread a row is sent from. An audio sender registers itself with the kill state
// handler for the time of the send; a worker does not.
enum class Sender
{
    worker,
    audio
};

// Runs each row with its own fixture: set up, send from another thread while the script lock is
// held, count, release the lock, let the scripting thread finish, then compare log and stored
// values.
void runSendCases (Sender sender)
{
    for (const auto& c : sendCases())
    {
        SCOPED_TRACE (c.name);
        BroadcasterFixture f;
        auto b = f.make (juce::var (objectOf ({ { "a", 0 }, { "b", 0 } }).get()));
        f.addRecorder (*b, "t");
        c.setUp (*b);
        // The recorder was called with 0,0 when it was added, because both defaults are defined.
        // Clearing after setUp leaves only what the row itself sends.
        f.log.clear();

        int deliveredEarly = 0;

        {
            // The scripting thread needs this lock to deliver, so asynchronous messages pile up
            // until the end of the block. A send that waited for the lock itself would hang the
            // join below.
            const juce::ScopedLock scriptLock (f.mc.getJavascriptThreadPool().getScriptLock());

            std::thread t (
                [&]
                {
                    // Registration concerns the calling thread, so it has to happen on the sending
                    // thread itself, before the send, and be undone before that thread ends.
                    if (sender == Sender::audio)
                        f.mc.getKillStateHandler().registerAudioThread();

                    c.send (*b);

                    if (sender == Sender::audio)
                        f.mc.getKillStateHandler().unregisterAudioThread();
                });
            t.join();
            // Read while the lock is still held. One line further down the scripting thread could
            // already have added asynchronous deliveries to the count.
            deliveredEarly = f.log.count.load();
        }

        // Waits for at least the expected number, which for a row without deliveries is reached at
        // once. The drain that follows gives any surplus delivery time to land in the log and fail
        // the comparison.
        runMessageLoopUntil ([&] { return f.log.count.load() >= c.expected.size(); });
        f.drainScriptingThread();

        juce::StringArray expected;

        for (const auto& e : c.expected)
            expected.add ("t:" + e);

        EXPECT_EQ (f.log.get().joinIntoString (" | "), expected.joinIntoString (" | "));
        EXPECT_EQ (deliveredEarly, c.deliveredBeforeScriptingThread);
        EXPECT_EQ (join (b->getLastValues()), c.lastValues);
    }
}
} // namespace

TEST (ScriptBroadcaster, SendingCasesFromAWorkerThread)
{
    runSendCases (Sender::worker);
}

TEST (ScriptBroadcaster, SendingCasesFromAnAudioThread)
{
    runSendCases (Sender::audio);
}

TEST (ScriptBroadcaster, RealtimeSendsRaceNoReaderWhileOtherThreadsSendAndDeliver)
{
    BroadcasterFixture f;
    auto b = f.make (juce::var (objectOf ({ { "a", 0 }, { "b", 0 } }).get()));
    // Set before the target is added and the threads start, so every synchronous send of the audio
    // thread takes the realtime path.
    b->setRealtimeMode (true);

    struct CountingTarget final : public ScriptBroadcaster::TargetBase
    {
        CountingTarget() : TargetBase ({}, {}, "counter") {}
        juce::Identifier getItemId() const override { return "Counter"; }
        juce::Result callSync (const juce::Array<juce::var>& args) override
        {
            // Counts a call only if it brings two values and the first has a type that one of the
            // senders uses. A set of values caught half written would tend to fall out of the
            // count and miss the total below.
            if (args.size() == 2 && (args[0].isDouble() || args[0].isInt() || args[0].isString()))
                calls.fetch_add (1);

            return juce::Result::ok();
        }
        std::atomic<int> calls{ 0 };
    };

    auto counter = std::make_unique<CountingTarget>();
    auto* c = counter.get();
    // The new target is called with the current 0,0 here, before any thread runs. That is one
    // reason why the final count is checked as a lower bound.
    b->addTarget (std::move (counter));

    constexpr int rounds = 400;
    std::atomic<bool> done{ false };

    std::thread audio (
        [&]
        {
            f.mc.getKillStateHandler().registerAudioThread();

            // 1600 messages, four times the worker's rounds. Realtime sends are not compared, so
            // each of them has to reach the target.
            for (int i = 0; i < rounds * 4; ++i)
                b->dispatchMessage (twoArgs (i, i * 0.5), true);

            f.mc.getKillStateHandler().unregisterAudioThread();
        });

    std::thread worker (
        [&]
        {
            for (int i = 0; i < rounds; ++i)
            {
                // Texts own memory, unlike the numbers of the audio thread. Replacing them while
                // the other threads store and copy values is what puts the locking to the test.
                b->dispatchMessage (twoArgs (i, "text " + juce::String (i)), false);
                // A second way to write: it replaces the value of b alone and delivers from this
                // thread, between the asynchronous messages.
                b->assignDotProperty ("b", "member " + juce::String (i));
            }
        });

    std::thread reader (
        [&]
        {
            while (!done.load())
            {
                // Copies the values and looks up the child for b while both writers are at work.
                // The number of values must be two at every moment, whichever message was stored
                // last.
                auto values = b->getLastValues();
                auto child = b->getChildElement (1);
                EXPECT_EQ (values.size(), 2);
                EXPECT_TRUE (child != nullptr);
                juce::ignoreUnused (child->getTextForValue());
            }
        });

    audio.join();
    worker.join();
    f.drainScriptingThread();
    // Set after the drain, so the reader also overlaps the deliveries on the scripting thread. It
    // has to come before the join, since the reader loops until it sees the flag.
    done.store (true);
    reader.join();

    // The 1600 audio sends are certain. The worker's messages, its assignments and the first call
    // on adding come on top in a number that depends on timing, so the total has no exact value.
    EXPECT_GE (c->calls.load(), rounds * 4);
    b->dispatchMessage (twoArgs (1, 2), true);
    EXPECT_EQ (join (b->getLastValues()), "1,2");
}

TEST (ScriptBroadcaster, ARealtimeSyncSendToAnInlineFunctionAllocatesNothingOnTheAudioThread)
{
    BroadcasterFixture f;
    ASSERT_TRUE (f.execute ("reg seen = 0;\n"
                            "inline function onValue(a, b) { seen = a + b; }\n"
                            "var bc = Engine.createBroadcaster({\"a\": 0, \"b\": 0});\n"
                            "bc.setRealtimeMode(true);\n"
                            "bc.addListener(0, \"rt\", onValue);")
                     .wasOk());

    auto* b = f.scriptBroadcaster ("bc");
    ASSERT_NE (b, nullptr);
    ASSERT_EQ (b->getNumTargets(), 1);

    // Start at -1 so that the expectation of 0 cannot be met unless the audio thread really
    // reached the counting block.
    int allocations = -1, frees = -1;

    std::thread audio (
        [&]
        {
            f.mc.getKillStateHandler().registerAudioThread();
            const juce::var warmUp (twoArgs (0.5, 0.5));
            // One send outside the count, so that anything set up on the first call from this
            // thread is not charged to the sends that are measured.
            b->dispatchMessage (warmUp, true);

            // Built before the counter starts and destroyed after it has ended, because creating
            // and freeing the array behind the var would otherwise be counted.
            const juce::var message (twoArgs (1.0, 2.0));

            {
                ScopedAllocationCounter counter;
                // The same message twice: realtime mode does not compare, so both sends run the
                // inline function and both have to do without the heap.
                b->dispatchMessage (message, true);
                b->dispatchMessage (message, true);
                allocations = counter.getCount();
                frees = counter.getFreeCount();
            }

            f.mc.getKillStateHandler().unregisterAudioThread();
        });
    audio.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    // 1.0 + 2.0 from the measured message. The warm-up would have left 1.0, so this proves that
    // the counted sends got through to the function.
    EXPECT_EQ ((double) f.eval ("seen"), 3.0);
    EXPECT_EQ (b->getLastResult(), "");
}

//==============================================================================
TEST (ScriptBroadcaster, TargetsAreCalledByDescendingPriority)
{
    BroadcasterFixture f;
    // The argument is given by name and has no value yet, so adding the recorders below calls none
    // of them and the log holds nothing but the message.
    auto b = f.make (juce::var (juce::Array<juce::var>{ "v" }));

    // Added out of order on purpose. The two with priority 5 must stay in the order in which they
    // were added, and a negative priority comes after 0.
    for (auto [name, priority] : { std::pair{ "zero", 0 },
                                   { "ten", 10 },
                                   { "five", 5 },
                                   { "five again", 5 },
                                   { "minus", -3 },
                                   { "eleven", 11 } })
        f.addRecorder (*b, name, priority);

    b->dispatchMessage (1, true);
    EXPECT_EQ (f.log.get().joinIntoString (" | "), "eleven:1 | ten:1 | five:1 | five again:1 | zero:1 | minus:1");

    // The same order through the script method, with the listeners' first call at once.
    ASSERT_TRUE (
        f.execute ("var order = [];\n"
                   "var bc = Engine.createBroadcaster({\"v\": 1});\n"
                   "bc.addListener(0, {\"id\": \"a\", \"priority\": 0}, function(v) { order.push(\"a\" + v); });\n"
                   "bc.addListener(0, {\"id\": \"b\", \"priority\": 10}, function(v) { order.push(\"b\" + v); });\n"
                   "bc.addListener(0, {\"id\": \"c\", \"priority\": 5}, function(v) { order.push(\"c\" + v); });\n"
                   "bc.sendSyncMessage(2);")
            .wasOk());
    // The first calls come at once, in the order of adding: a1, b1, c1. The message 2 then follows
    // the priorities 10, 5 and 0: b2, c2, a2.
    EXPECT_EQ (f.eval ("order.join(\",\")").toString(), "a1,b1,c1,b2,c2,a2");
}

TEST (ScriptBroadcaster, TheCallStatementSendsThroughABroadcasterBeforeAndAfterItsBlock)
{
    BroadcasterFixture f;
    ASSERT_TRUE (f.execute ("var got = [];\n"
                            "var bc = Engine.createBroadcaster({\"v\": 0});\n"
                            "bc.addListener(0, \"l\", function(v) { got.push(v); });\n"
                            "var n = 3; function next() { n += 1; return n; }\n"
                            "function f() { .call(bc, next()); got.push(\"body\"); }\n"
                            "f();")
                     .wasOk());
    // The 0 is the listener's first call. The expression is evaluated anew on each side of the
    // block: next() turns 3 into 4 before "body" and 4 into 5 after it.
    EXPECT_EQ (f.eval ("got.join(\",\")").toString(), "0,4,body,5");
}

TEST (ScriptBroadcaster, ANewTargetGetsTheCurrentValuesOnlyWhenEveryOneIsDefined)
{
    BroadcasterFixture f;
    auto b = f.make (juce::var (juce::Array<juce::var>{ "a", "b" }));

    f.addRecorder (*b, "first");
    // One value for two arguments: 1 is stored for a, b stays void and nothing is delivered. The
    // next step builds on this half-filled state.
    b->dispatchMessage (juce::Array<juce::var>{ 1 }, true);
    EXPECT_TRUE (f.log.get().isEmpty());

    b->setSendMessageForUndefinedArgs (true);
    // With the flag set, a void value no longer holds back the first call. Only the new target is
    // called; "first" does not hear the stored values again.
    f.addRecorder (*b, "forced");
    EXPECT_EQ (f.log.get().joinIntoString (" | "), "forced:1,void");

    b->dispatchMessage (twoArgs (1, 2), true);
    f.log.clear();
    b->setSendMessageForUndefinedArgs (false);
    // The flag is off again, but 1,2 is complete by now, so the new target gets its first call the
    // normal way.
    f.addRecorder (*b, "late");
    EXPECT_EQ (f.log.get().joinIntoString (" | "), "late:1,2");

    // A delayed target is inserted without a first call.
    f.log.clear();
    ASSERT_TRUE (f.execute ("function delayed(a, b) {}").wasOk());
    b->addDelayedListener (50, {}, "delayed", f.eval ("delayed"));
    EXPECT_TRUE (f.log.get().isEmpty());
    // first, forced, late and the delayed one. It counts as a target from the moment it is added,
    // although it has not been called.
    EXPECT_EQ (b->getNumTargets(), 4);
}

TEST (ScriptBroadcaster, AFailingTargetStopsTheDeliveryAndIsReported)
{
    BroadcasterFixture f;
    auto b = f.make (juce::var (objectOf ({ { "id", "bc" }, { "args", juce::Array<juce::var>{ "v" } } }).get()));
    f.addRecorder (*b, "one", 3);
    // Sits between the other two by priority, so the delivery shows both sides of a failure: "one"
    // has been called already and "three" must not be.
    f.addRecorder (*b, "two", 2, "broken");
    f.addRecorder (*b, "three", 1);

    ScriptBroadcasterTextReport report;
    b->errorBroadcaster.addListener (
        &report,
        [] (ScriptBroadcasterTextReport& r, ScriptBroadcaster::ItemBase* item, juce::String text)
        {
            r.item = item;
            r.text = text;
        },
        false);

    // A synchronous failure stays in the last result and the map; an asynchronous one is the
    // failed job's own text, which the processor hears of.
    ScriptBroadcasterTextList processor;
    auto& processorReports = processor.lines;
    f.module.errorBroadcaster.addListener (
        &processor, [] (ScriptBroadcasterTextList& r, juce::String text) { r.lines.add (text); }, false);

    b->dispatchMessage (4, true);

    EXPECT_EQ (f.log.get().joinIntoString (" | "), "one:4 | two:4");
    EXPECT_EQ (b->getLastResult(), "broken");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return report.text.isNotEmpty(); }));
    EXPECT_EQ (report.text, "bc: broken");
    // Targets are indexed in priority order, so index 1 is "two". The report names the target that
    // failed, and its text starts with the broadcaster's id.
    EXPECT_EQ (report.item, b->getTarget (1));
    f.drainScriptingThread();
    // Drained first, so that a report to the processor that was merely late would show up here.
    EXPECT_TRUE (processorReports.isEmpty()) << processorReports.joinIntoString (" | ");

    f.log.clear();
    b->dispatchMessage (5, false);
    EXPECT_TRUE (pumpUntil ([&] { return !processorReports.isEmpty(); }));
    EXPECT_EQ (processorReports.joinIntoString (" | "), "broken");
    EXPECT_EQ (f.log.get().joinIntoString (" | "), "one:5 | two:5");
}

// Sends of any width, listeners that are no function or not realtime-safe: taken as they come,
// with nothing on the console.
TEST (ScriptBroadcaster, ScriptCallsThatDoNotFitAreAcceptedWithoutAConsoleLine)
{
    BroadcasterFixture f;
    juce::StringArray console;
    f.mc.getConsoleHandler().setMessageHandler ([&console] (int, EngineModule*, const juce::String& text)
                                                { console.add (text); });

    ASSERT_TRUE (f.execute ("var got = [];\n"
                            "var bc = Engine.createBroadcaster({\"id\": \"bc\", \"args\": [\"a\", \"b\"]});\n"
                            "bc.addListener(0, \"l\", function(a, b) { got.push(a + \"/\" + b); });")
                     .wasOk());

    // The rows run in order on one broadcaster and build on each other. [4] leaves b void, so [5,
    // 6] is needed to make the values complete again. The realtime row then gives its new listener
    // the stored 5 as a first call, before addListener returns 1. Listeners that are no function
    // count as targets but write nothing.
    const struct
    {
        const char* call;
        const char* got; // what the listeners wrote down since the last row
        int targets;
    } cases[] = {
        { "bc.sendSyncMessage(7);", "7/7", 1 },
        { "bc.sendSyncMessage([1, 2, 3]);", "1/2", 1 },
        { "bc.sendMessage([4], true);", "", 1 }, // b is void now: stored, not delivered
        { "bc.sendSyncMessage([5, 6]);", "5/6", 1 },
        { "var r = bc.addListener(0, \"none\", 5); got.push(r);", "1", 2 },
        { "var r = bc.addDelayedListener(10, 0, \"none later\", 5); got.push(r);", "1", 3 },
        { "bc.setRealtimeMode(true);\n"
          "var r = bc.addListener(0, \"slow\", function(a, b) { got.push(\"slow \" + a); }); got.push(r);",
          "slow 5,1", 4 },
        { "bc.sendSyncMessage([8, 9]);", "8/9,slow 8", 4 },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (f.execute (juce::String ("got = [];\n") + c.call).wasOk()) << c.call;
        EXPECT_EQ (f.eval ("got.join(\",\")").toString(), c.got) << c.call;
        EXPECT_EQ (f.scriptBroadcaster ("bc")->getNumTargets(), c.targets) << c.call;
    }

    // Longer than the 10 ms of the delayed listener, so its turn has passed before the console is
    // drained and checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    f.mc.getConsoleHandler().drainMessages();
    EXPECT_TRUE (console.isEmpty()) << console.joinIntoString ("\n");
    // The handler refers to the local list, which is destroyed before the host, so it has to be
    // taken out before the test ends.
    f.mc.getConsoleHandler().setMessageHandler ({});
}

TEST (ScriptBroadcaster, AJobQueuedForADeletedBroadcasterFailsAsDangling)
{
    BroadcasterFixture f;
    ScriptBroadcasterTextReport failure;
    f.module.errorBroadcaster.addListener (
        &failure, [] (ScriptBroadcasterTextReport& r, juce::String text) { r.text = text; }, false);

    {
        auto b = f.make (juce::var (juce::Array<juce::var>{ "v" }));
        f.addRecorder (*b, "t");
        const juce::ScopedLock scriptLock (f.mc.getJavascriptThreadPool().getScriptLock());
        // Queues the job from another thread while this one holds the script lock. The job then
        // waits with a broadcaster that is about to go.
        runOnOtherThread ([&] { b->dispatchMessage (1, false); });

        // Gone before the lock is released: the scripting thread must not get to the job first.
        b = nullptr;
    }

    f.drainScriptingThread();
    EXPECT_TRUE (pumpUntil ([&] { return failure.text.isNotEmpty(); }));
    // The recorder must not hear the message: the job notices that its broadcaster is gone and
    // fails with a text instead of calling into it.
    EXPECT_TRUE (f.log.get().isEmpty());
    EXPECT_EQ (failure.text, "dangling listener");
}

//==============================================================================
TEST (ScriptBroadcaster, MetadataIsReadFromTextsAndObjects)
{
    const juce::var withColour (objectOf ({ { "id", "same" }, { "colour", -1 } }).get());
    const juce::var withColourToo (objectOf ({ { "id", "same" }, { "colour", -1 }, { "priority", 4 } }).get());
    const juce::var hexColour (objectOf ({ { "id", "hex" }, { "colour", "0xff112233" } }).get());
    const juce::var tagged (objectOf ({ { "id", "t" },
                                        { "comment", "c" },
                                        { "tags", juce::Array<juce::var>{ "x", "y", "x" } },
                                        { "visible", false } })
                                .get());

    struct Case
    {
        const char* name;
        juce::var value;
        bool check;
        juce::String error;
        juce::uint32 colour;
    };

    // Without the check the result has no error text, but the colour is the same either way. The
    // grey depends on the form of the value: a text gives 0xff808080, while nothing at all or an
    // object without an id gives 0xffd3d3d3.
    const Case cases[] = {
        { "a text", "id", true, "", 0xff808080 },
        { "an empty text", "", true, "metadata string must not be empty", 0xff808080 },
        { "an empty text, unchecked", "", false, "", 0xff808080 },
        { "nothing", juce::var(), true, "metadata must be a JSON object with `id`, [`commment` and `colour`]",
          0xffd3d3d3 },
        { "nothing, unchecked", juce::var(), false, "", 0xffd3d3d3 },
        { "an object without an id", juce::var (objectOf ({ { "comment", "x" } }).get()), true,
          "metadata must have at least a id property", 0xffd3d3d3 },
        { "a hexadecimal colour", hexColour, true, "", 0xff112233 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto m = BroadcasterMetadata::fromVar (c.value, c.check);
        EXPECT_EQ (m.result.getErrorMessage(), c.error);
        EXPECT_EQ (m.colour.getARGB(), c.colour);
    }

    const auto a = BroadcasterMetadata::fromVar (withColour, true);
    const auto b = BroadcasterMetadata::fromVar (withColourToo, true);
    // A colour of -1 asks for one derived from the id, so equal ids give equal colours whatever
    // the priority. Taken literally, -1 would be opaque white, which the next line rules out.
    EXPECT_EQ (a.colour, b.colour);
    EXPECT_NE (a.colour.getARGB(), 0xffffffffu);
    EXPECT_EQ (b.priority, 4);
    // Equality goes by the id: this one was read from a plain text and has no derived colour, yet
    // it counts as the same item.
    EXPECT_TRUE (a == BroadcasterMetadata::fromVar ("same", true));
    EXPECT_EQ (a.hash, juce::String ("same").hashCode64());

    const auto t = BroadcasterMetadata::fromVar (tagged, true);
    EXPECT_FALSE (t.visible);
    // Tags are a plain list, so the repeated "x" stays and the three entries keep their order.
    EXPECT_EQ (t.tags.size(), 3);
    // Priority and visibility are not written. The colour appears as an unsigned number:
    // 4292072403 is 0xffd3d3d3, the grey used when an object names no colour.
    EXPECT_EQ (juce::JSON::toString (t.toJsonObject(), true),
               "{\"id\": \"t\", \"comment\": \"c\", \"colour\": 4292072403, \"tags\": [\"x\", \"y\", \"x\"]}");
}

TEST (ScriptBroadcaster, MetadataWrittenAsJsonReadsBack)
{
    EXPECT_EQ (juce::JSON::toString (BroadcasterMetadata().toJsonObject(), true),
               "{\"id\": \"\", \"comment\": \"\", \"colour\": 0, \"tags\": []}");

    auto m = BroadcasterMetadata::fromVar (
        juce::var (
            objectOf (
                { { "id", "x" }, { "comment", "note" }, { "colour", (juce::int64) 0xff102030 }, { "priority", 9 } })
                .get()),
        true);
    const auto back = BroadcasterMetadata::fromVar (m.toJsonObject(), true);
    EXPECT_EQ (back.id, m.id);
    EXPECT_EQ (back.comment, "note");
    EXPECT_EQ (back.colour, m.colour);
    // The priority is not part of the written form, so the 9 is lost and the copy falls back to 0.
    // Code that stores metadata this way has to keep the priority elsewhere.
    EXPECT_EQ (back.priority, 0);
    EXPECT_EQ (back.hash, m.hash);

    // Opaque white is written as 4294967295, which reads back as the request for a derived colour.
    m.colour = juce::Colours::white;
    EXPECT_EQ ((juce::int64) m.toJsonObject()["colour"], (juce::int64) 4294967295);
    EXPECT_NE (BroadcasterMetadata::fromVar (m.toJsonObject(), true).colour, juce::Colours::white);

    m.id = {};
    // The id is still written, as an empty text, and an empty id in an object is treated like a
    // missing one.
    EXPECT_EQ (BroadcasterMetadata::fromVar (m.toJsonObject(), true).result.getErrorMessage(),
               "metadata must have at least a id property");
}

TEST (ScriptBroadcaster, ItemsAreRemovedByTheirIdInEitherForm)
{
    BroadcasterFixture f;
    auto b = f.make (juce::var (juce::Array<juce::var>{ "v" }));
    f.addRecorder (*b, "keep");
    f.addRecorder (*b, "drop");

    EXPECT_FALSE (b->removeTarget ("nobody"));
    // Either form is matched by its id: an object removes "drop" here and a plain text removes
    // "keep" on the next line. An unknown id gives false and changes nothing.
    EXPECT_TRUE (b->removeTarget (metadataFor ("drop")));
    EXPECT_TRUE (b->removeTarget ("keep"));
    EXPECT_EQ (b->getNumTargets(), 0);

    b->addSource (std::make_unique<StandInSource> (true));
    EXPECT_TRUE (b->removeSource ("standin"));
    // The first removal took the source out, so the same id finds nothing now.
    EXPECT_FALSE (b->removeSource ("standin"));
}

TEST (ScriptBroadcaster, ATargetRemovedDuringADeliveryLeavesEveryOtherOneHearingIt)
{
    // The target removing itself is still running when it goes: it must stay allocated until
    // the delivery ends (the sanitizer build catches a read of the freed target).
    struct Case
    {
        const char* name;
        const char* removal;
        const char* expected;
    };

    // The removal runs once, inside the first delivery, as "one" sets done. Removing itself does
    // not cost "two" and "three" their first message. A target removed before its turn misses even
    // the message under way, so there is no three1. After removing all of them, one1 is the last
    // thing heard.
    for (const auto& c :
         { Case{ "itself", "b.removeListener({\"id\": \"one\", \"priority\": 3});", "one1,two1,three1,two2,three2" },
           Case{ "a later one", "b.removeListener({\"id\": \"three\", \"priority\": 1});", "one1,two1,one2,two2" },
           Case{ "all of them", "b.removeAllListeners();", "one1" } })
    {
        SCOPED_TRACE (c.name);
        BroadcasterFixture f;
        const auto code =
            juce::String ("var heard = [];\n"
                          "var b = Engine.createBroadcaster({\"id\": \"b\", \"args\": [\"v\"]});\n"
                          "var done = false;\n"
                          "b.addListener(0, {\"id\": \"one\", \"priority\": 3}, function(v) {\n"
                          "    heard.push(\"one\" + v);\n"
                          "    if (!done) { done = true; ") +
            c.removal +
            " }\n"
            "});\n"
            "b.addListener(0, {\"id\": \"two\", \"priority\": 2}, function(v) { heard.push(\"two\" + v); });\n"
            "b.addListener(0, {\"id\": \"three\", \"priority\": 1}, function(v) { heard.push(\"three\" + v); });\n"
            "b.sendSyncMessage(1);\n"
            "b.sendSyncMessage(2);\n";

        ASSERT_TRUE (f.execute (code).wasOk()) << f.module.getScriptEngine()->getLastErrorText();
        EXPECT_EQ (f.eval ("heard.join(\",\")").toString(), c.expected);
    }
}

//==============================================================================
TEST (ScriptBroadcaster, MemberAccessReadsAndAssignsNamedArguments)
{
    BroadcasterFixture f;
    auto b = f.make (juce::var (objectOf ({ { "x", 1 }, { "y", "a" } }).get()));
    f.addRecorder (*b, "t");
    f.log.clear();
    b->setBypassed (true, false, false);

    EXPECT_EQ (scriptBroadcasterTextOf (b->getDotProperty ("y")), "a");
    EXPECT_TRUE (b->getDotProperty ("z").isVoid());
    // An unknown name is refused: reading it gives void, and assigning to it gives false without
    // creating a new argument.
    EXPECT_FALSE (b->assignDotProperty ("z", 3));

    // Assignment delivers a changed value even while bypassed, and nothing for the same value.
    EXPECT_TRUE (b->assignDotProperty ("x", 2));
    EXPECT_TRUE (b->assignDotProperty ("x", 2));
    EXPECT_TRUE (b->assignDotProperty ("y", "text"));
    // Each entry holds the complete set of arguments, not just the assigned one: x goes from 1 to
    // 2 while y is still "a", then y changes while x stays 2. The repeated x = 2 leaves no entry.
    EXPECT_EQ (f.log.get().joinIntoString (" | "), "t:2,a | t:2,text");
    EXPECT_EQ ((int) b->getDotProperty ("x"), 2);

    // Through the interpreter's member syntax.
    ASSERT_TRUE (f.execute ("var seen = [];\n"
                            "var bc = Engine.createBroadcaster({\"id\": \"m\", \"args\": {\"value\": 0}});\n"
                            "bc.addListener(0, \"l\", function(v) { seen.push(v); });\n"
                            "bc.value = 5;\n"
                            "var r = bc.value + bc.other;")
                     .wasOk());
    // The 0 is the first call on adding, the 5 comes from the assignment. Reading the unknown
    // bc.other did not stop the script.
    EXPECT_EQ (f.eval ("seen.join(\",\")").toString(), "0,5");
}

TEST (ScriptBroadcaster, AssigningAFirstValueThatReadsAsNothingStillDelivers)
{
    // Arguments given by name start with no value; 0, false and "" compare equal to it as vars.
    struct Case
    {
        juce::var first, second;
        juce::String expected;
    };

    // In the first row, assigning 0 replaces "no value" and delivers t:0; assigning 0 again finds
    // a real 0 and delivers nothing. In the last row both assignments are changes, so two entries
    // are expected.
    const Case cases[] = {
        { 0, 0, "t:0" },
        { false, false, "t:false" },
        { "", "", "t:" },
        { 0, 1, "t:0 | t:1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        BroadcasterFixture f;
        auto b = f.make (juce::var (juce::Array<juce::var>{ "a" }));
        // Added without a first call, so the argument is still without a value when the first
        // assignment comes.
        f.addRecorder (*b, "t", 0, {}, false);
        f.log.clear();

        EXPECT_TRUE (b->assignDotProperty ("a", c.first));
        EXPECT_TRUE (b->assignDotProperty ("a", c.second));
        EXPECT_EQ (f.log.get().joinIntoString (" | "), c.expected);
    }
}

TEST (ScriptBroadcaster, ACallAsAFunctionChecksItsArgumentsAndNeverReadsPastThem)
{
    BroadcasterFixture f;
    auto b =
        f.make (juce::var (objectOf ({ { "id", "named" }, { "args", juce::Array<juce::var>{ "a", "b" } } }).get()));
    f.addRecorder (*b, "t");

    // Named variables, because NativeFunctionArgs holds just a pointer and a count. The values
    // must live for the whole call.
    const juce::var one (1);
    const juce::var two[] = { 1, 2 };
    auto r = b->call (nullptr, juce::var::NativeFunctionArgs ({}, &one, 1), nullptr);
    // One value for two arguments is refused here, whereas a sent message would have used it for
    // both. Nothing is delivered, as the log further down holds the second call alone.
    EXPECT_EQ (r.getErrorMessage(), "named - argument amount mismatch for connected callback. Expected: 2");

    r = b->call (nullptr, juce::var::NativeFunctionArgs ({}, two, 2), nullptr);
    EXPECT_TRUE (r.wasOk());
    EXPECT_EQ (f.log.get().joinIntoString (" | "), "t:1,2");

    // With a radio group: a missing flag is false, a missing component is none of the buttons.
    auto radio = f.make (juce::var (juce::Array<juce::var>{ "index" }));
    radio->addSource (std::make_unique<StandInSource> (true));
    f.addRecorder (*radio, "radio");
    f.log.clear();

    const juce::var second ("second");
    const juce::var secondOn[] = { "second", true };
    const juce::var secondOff[] = { "second", false };

    // No component, no flag, and a flag that is false. Each call succeeds without sending
    // anything, because none of them reports a button being switched on. The counts of 0 and 1
    // also show that a value which was not passed is not read.
    for (const auto& args :
         { juce::var::NativeFunctionArgs ({}, nullptr, 0), juce::var::NativeFunctionArgs ({}, &second, 1),
           juce::var::NativeFunctionArgs ({}, secondOff, 2) })
        EXPECT_TRUE (radio->call (nullptr, args, nullptr).wasOk());

    EXPECT_TRUE (f.log.get().isEmpty());

    // The button's position goes out asynchronously.
    runOnOtherThread ([&] { radio->call (nullptr, juce::var::NativeFunctionArgs ({}, secondOn, 2), nullptr); });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return f.log.count.load() == 1; }));
    // "second" is at position 1 of the group, and that position is what is sent, not the
    // component.
    EXPECT_EQ (f.log.get().joinIntoString (" | "), "radio:1");
    f.drainScriptingThread(); // the job ends before the broadcaster goes
}

TEST (ScriptBroadcaster, CallSitesAreKeptForSendMessageAndTheArgumentNamesOnly)
{
    BroadcasterFixture f;
    auto b = f.make (juce::var (juce::Array<juce::var>{ "value" }));

    // The first source that keeps call sites answers for the broadcaster.
    auto source = std::make_unique<StandInSource> (false);
    auto* s = source.get();
    b->addSource (std::move (source));

    // The source's answer decides the result: 1 for a new site becomes true, 0 for the repeated
    // one becomes false. "value" is accepted because it is the name of an argument. "addListener"
    // is turned away before it reaches the source, so the list ends with two sites.
    EXPECT_TRUE (b->registerCallSite ("sendMessage", "f.js", 3));
    EXPECT_FALSE (b->registerCallSite ("sendMessage", "f.js", 3));
    EXPECT_TRUE (b->registerCallSite ("value", "f.js", 9));
    EXPECT_FALSE (b->registerCallSite ("addListener", "f.js", 12));
    EXPECT_EQ (s->sites.joinIntoString (" "), "sendMessage@f.js:3 value@f.js:9");
}

TEST (ScriptBroadcaster, ASourceReplaysItsInitialCallsToANewTargetPassingOverEmptyOnesAndStoppingAtAFailure)
{
    const std::vector<juce::Array<juce::var>> calls{ { 1, 2 }, {}, { 3, 4 }, { 5, 6 } };

    BroadcasterFixture f;
    auto b = f.make (juce::var (juce::Array<juce::var>{ "a", "b" }));
    // Added before the target, so the target's first calls come from the source. The stored values
    // are both void and would not have led to a call.
    b->addSource (std::make_unique<InitialCallsSource> (calls));
    f.addRecorder (*b, "late");
    // The empty second entry is passed over and does not end the replay.
    EXPECT_EQ (f.log.get().joinIntoString (" | "), "late:1,2 | late:3,4 | late:5,6");

    f.log.clear();
    InitialCallsSource source (calls);
    RecordingTarget failing (f.log, "fails", 0, "refused");
    // Called directly on the source, without a broadcaster in between. The first call fails, so
    // its error is returned and 3,4 and 5,6 are not tried.
    EXPECT_EQ (source.callItem (&failing).getErrorMessage(), "refused");
    EXPECT_EQ (f.log.get().joinIntoString (" | "), "fails:1,2");
}

//==============================================================================
TEST (ScriptBroadcaster, ResendBypassAndResetFollowTheirSendModes)
{
    BroadcasterFixture f;
    auto b = f.make (juce::var (juce::Array<juce::var>{ "v" }));
    b->dispatchMessage (3, true);
    f.addRecorder (*b, "t");
    f.log.clear();

    // A bypassed broadcaster resends what it stored when enabled again, synchronously.
    b->setBypassed (true, false, false);
    b->dispatchMessage (4, true);
    b->setBypassed (false, true, true);
    EXPECT_EQ (f.log.get().joinIntoString (" | "), "t:4");
    // It is already enabled, so this is no change of state and there is no second resend.
    b->setBypassed (false, true, true);
    EXPECT_EQ (f.log.count.load(), 1);

    // Reset delivers the defaults (void: nothing) and keeps the values.
    auto withDefaults = f.make (juce::var (objectOf ({ { "v", 10 } }).get()));
    f.addRecorder (*withDefaults, "d");
    withDefaults->dispatchMessage (11, true);
    f.log.clear();
    withDefaults->reset();
    withDefaults->resendLastMessage (true);
    // Two deliveries from one state: reset sends the default 10 without storing it, so the resend
    // after it still finds 11.
    EXPECT_EQ (f.log.get().joinIntoString (" | "), "d:10 | d:11");

    struct Mode
    {
        juce::var isSync;
        bool synchronous;
    };

    // 911 and true are synchronous, 912, 913 and false are not. The stored 11 does not change
    // between the rows, yet each resend must deliver it, so a resend is not compared with what
    // went out before.
    for (const auto& m :
         { Mode{ 911, true }, Mode{ true, true }, Mode{ 912, false }, Mode{ 913, false }, Mode{ false, false } })
    {
        SCOPED_TRACE (scriptBroadcasterTextOf (m.isSync));
        f.log.clear();

        {
            const juce::ScopedLock scriptLock (f.mc.getJavascriptThreadPool().getScriptLock());
            // Sent from another thread while this one holds the script lock, so what the count
            // shows inside the block can only be a synchronous delivery.
            runOnOtherThread ([&] { withDefaults->resendLastMessage (m.isSync); });
            EXPECT_EQ (f.log.count.load(), m.synchronous ? 1 : 0);
        }

        // An asynchronous resend arrives once the scripting thread gets the lock (the pool may
        // have taken the job without being busy yet); draining here keeps it out of the next
        // case's count.
        runMessageLoopUntil ([&] { return f.log.count.load() > 0; });
        f.drainScriptingThread();
        EXPECT_EQ (f.log.count.load(), 1);
    }

    f.drainScriptingThread();
}

TEST (ScriptBroadcaster, TheBypassStatementBypassesForItsBlockAndResendsAfterIt)
{
    BroadcasterFixture f;
    ASSERT_TRUE (f.execute ("var seen = [];\n"
                            "var bc = Engine.createBroadcaster({\"v\": 1});\n"
                            "bc.addListener(0, \"l\", function(v) { seen.push(v); });\n"
                            "function withResend(r) {\n"
                            "  .bypass(bc, r);\n"
                            "  seen.push(bc.isBypassed());\n"
                            "  bc.sendSyncMessage(seen.length + 10);\n"
                            "}\n"
                            "withResend(true);\n"
                            "withResend(false);\n"
                            "bc.setBypassed(true, false, false);\n"
                            "withResend(true);\n"
                            "var after = bc.isBypassed();")
                     .wasOk());

    // Inside: bypassed, nothing delivered; after: one resend, only with a true expression; an
    // already bypassed broadcaster stays so and sends nothing.
    EXPECT_EQ (f.eval ("seen.join(\",\")").toString(), "1,1,12,1,1");
    EXPECT_TRUE ((bool) f.eval ("after"));

    const auto r = f.execute ("function g() { .bypass(5, true); return 1; }\ng();");
    EXPECT_TRUE (r.getErrorMessage().contains ("expression is not a broadcaster"));
}

//==============================================================================
TEST (ScriptBroadcaster, DelayedSendsAndCallsKeepOnlyTheLastRequest)
{
    BroadcasterFixture f;
    auto b = f.make (juce::var (juce::Array<juce::var>{ "v" }));
    f.addRecorder (*b, "t");

    b->sendMessageWithDelay (1, 30);
    b->sendMessageWithDelay (2, 30);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return f.log.count.load() > 0; }));
    // Well beyond the 30 ms of both requests, so a first request that had not been replaced would
    // have fired by now and left a second entry.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (80);
    EXPECT_EQ (f.log.get().joinIntoString (" | "), "t:2");

    b->setForceSynchronousExecution (true);
    b->sendMessageWithDelay (3, 1000);
    // With forced synchronous execution the delay of 1000 ms is not waited for: the count goes
    // from 1 to 2 before the call returns.
    EXPECT_EQ (f.log.count.load(), 2);

    ASSERT_TRUE (f.execute ("var calls = [];\n"
                            "var bc = Engine.createBroadcaster({\"v\": 1});\n"
                            "bc.callWithDelay(20, [1], function(a) { calls.push(\"first\" + a); });\n"
                            "bc.callWithDelay(20, [2], function(a) { calls.push(\"second\" + a); });\n")
                     .wasOk());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return (int) f.eval ("calls.length") > 0; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    EXPECT_EQ (f.eval ("calls.join(\",\")").toString(), "second2");

    // A non-array or a non-function only cancels the pending call; the script goes on.
    for (const auto* unusable :
         { "bc.callWithDelay(20, 5, function(a) { calls.push(\"fourth\"); });", "bc.callWithDelay(20, [5], 5);" })
    {
        // "third" is pending when the unusable request arrives in the same script, and that
        // request cancels it. After 80 ms neither has run, while the line behind them has, so the
        // bad argument raised no script error.
        const auto r =
            f.execute (juce::String ("bc.callWithDelay(20, [3], function(a) { calls.push(\"third\" + a); });\n") +
                       unusable + "\ncalls.push(\"went on\");");
        EXPECT_TRUE (r.wasOk()) << unusable << ": " << r.getErrorMessage();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (80);
        EXPECT_EQ (f.eval ("calls.join(\",\")").toString(), "second2,went on") << unusable;
        // Puts the list back to its state before the round, so that the next round can expect the
        // same text.
        ASSERT_TRUE (f.execute ("calls = [\"second2\"];").wasOk());
    }

    // A bypassed broadcaster runs no delayed call.
    ASSERT_TRUE (f.execute ("bc.callWithDelay(10, [4], function(a) { calls.push(\"fifth\" + a); });\n"
                            "bc.setBypassed(true, false, false);")
                     .wasOk());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (f.eval ("calls.join(\",\")").toString(), "second2");
}

TEST (ScriptBroadcaster, ADelayedListenerCallsOnceWithTheLastValuesEvenWhenSentFromAnotherThread)
{
    BroadcasterFixture f;
    ASSERT_TRUE (f.execute ("var calls = [];\n"
                            "var bc = Engine.createBroadcaster({\"v\": 0});\n"
                            "bc.addDelayedListener(40, 0, \"later\", function(v) { calls.push(v); });\n"
                            "bc.sendSyncMessage(1); bc.sendSyncMessage(2); bc.sendSyncMessage(3);")
                     .wasOk());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return (int) f.eval ("calls.length") > 0; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    // The timer starts again with every message, and the call that finally comes reads the values
    // at that time. The starting 0 is missing because a delayed listener gets no first call.
    EXPECT_EQ (f.eval ("calls.join(\",\")").toString(), "3");

    // Replacing the pending call on a worker while the message thread's timers fire.
    auto* b = f.scriptBroadcaster ("bc");
    ASSERT_NE (b, nullptr);
    // Removes the 40 ms listener first, so that the list is filled by the 1 ms one alone.
    ASSERT_TRUE (f.execute ("bc.removeAllListeners(); calls = [];\n"
                            "bc.addDelayedListener(1, 0, \"fast\", function(v) { calls.push(v); });")
                     .wasOk());

    std::atomic<bool> sending{ true };
    std::thread worker (
        [&]
        {
            for (int i = 1; i <= 300; ++i)
            {
                // 101 to 400, each different from the one before, so the comparison drops none of
                // them and each send replaces the pending call.
                b->dispatchMessage (100 + i, true);

                // A short pause after every ten messages lets the 1 ms timer run out now and then,
                // so that calls fire in between and do not all wait for the end.
                if (i % 10 == 0)
                    juce::Thread::sleep (1);
            }

            sending.store (false);
        });

    runMessageLoopUntil ([&] { return !sending.load(); }, 20000);
    worker.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    const auto calls = f.eval ("calls");
    ASSERT_TRUE (calls.isArray());
    ASSERT_GT (calls.size(), 0);
    // How many calls got through depends on timing, so the number is left open. The last one is
    // not: whatever was replaced on the way, the call after the final message must carry 400.
    EXPECT_EQ ((int) calls[calls.size() - 1], 400);
}

} // namespace vezu::test
