// The script's TransportHandler with the master clock driven by a test play head, block by
// block as a host renders: registration rules, synchronous and coalesced deferred callbacks,
// the clock controls and the bypass callback.

#include "scripting/processor/ScriptTestModule.h"
#include "support/MessageLoop.h"
#include "support/PlayHeadHost.h"

#include "engine/CodeHandler.h"
#include "engine/PluginBypassHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "runtime/clock/MasterClock.h"
#include "scripting/api/engine/ScriptingApiEngine.h"
#include "scripting/api/engine/ScriptingTransportHandler.h"

#include <mutex>
#include <thread>

namespace vezu::test
{
namespace
{
using ScriptingApi::TransportHandler;

/** "Rec.add(name, a, b)" and "Rec.add1(name, a)": what the script callbacks received, on whichever thread. */
class ScriptingTransportHandlerRecorder final : public ApiClass
{
public:
    // The functions turn each call into text, so a test can compare names, values and order in one
    // string.
    ScriptingTransportHandlerRecorder() : ApiClass (0)
    {
        addFunction3 ("add",
                      [] (ApiClass* o, const juce::var& name, const juce::var& a, const juce::var& b)
                      {
                          auto& self = *static_cast<ScriptingTransportHandlerRecorder*> (o);
                          // Synchronous callbacks arrive on the rendering thread and deferred ones
                          // on the message thread, so every access to the list takes the lock.
                          const std::lock_guard<std::mutex> lg (self.mutex);
                          // Values are written as the script received them: a tempo reads 120.0,
                          // and a flag or count reads 0, 1 or 4.
                          self.calls.add (name.toString() + "(" + a.toString() + "," + b.toString() + ")");
                          return juce::var();
                      });
        addFunction2 ("add1",
                      [] (ApiClass* o, const juce::var& name, const juce::var& a)
                      {
                          auto& self = *static_cast<ScriptingTransportHandlerRecorder*> (o);
                          const std::lock_guard<std::mutex> lg (self.mutex);
                          self.calls.add (name.toString() + "(" + a.toString() + ")");
                          return juce::var();
                      });
    }

    juce::Identifier getObjectTypeName() const override { return "Rec"; }

    /** The calls of the names starting with the prefix, in order, and forgets all. */
    juce::String take (const juce::String& prefix = {})
    {
        const std::lock_guard<std::mutex> lg (mutex);
        juce::StringArray matching;

        // The empty default prefix matches every call.
        for (const auto& c : calls)
            if (c.startsWith (prefix))
                matching.add (c);

        // Calls that did not match are dropped too: take ("sync") also forgets any asyncTempo
        // recorded so far.
        calls.clear();
        return matching.joinIntoString (" ");
    }

    // Leaves the list as it is, unlike take(), so it can be polled while waiting for a call and
    // the call can still be taken afterwards.
    int count (const juce::String& prefix)
    {
        const std::lock_guard<std::mutex> lg (mutex);
        int n = 0;

        for (const auto& c : calls)
            n += c.startsWith (prefix) ? 1 : 0;

        return n;
    }

    std::mutex mutex;
    juce::StringArray calls;
};

struct TestPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        // Only tempo, time signature, position in quarters and the playing flag are given. The
        // other entries of the position stay empty.
        PositionInfo p;
        p.setBpm (bpm);
        p.setTimeSignature (TimeSignature{ numerator, denominator });
        p.setPpqPosition (ppq);
        p.setIsPlaying (playing);
        return p;
    }

    // Plain fields: a test changes them between blocks, on the thread that renders. The start is a
    // stopped head at 120 bpm in 4/4.
    double bpm = 120.0, ppq = 0.0;
    int numerator = 4, denominator = 4;
    bool playing = false;
};

class ScriptTransport : public ::testing::Test
{
protected:
    // At this size and rate a block lasts about 11.6 ms.
    static constexpr int blockSize = 512;
    static constexpr double sampleRate = 44100.0;

    ScriptTransport()
    {
        mc.getConsoleHandler().setMessageHandler ([this] (int, EngineModule*, const juce::String& text)
                                                  { consoleLines.add (text); });
    }

    // The hook must be set before the engine is rebuilt, and the script can only create its
    // handler once Engine is registered. Every test finds that handler as the global th.
    void SetUp() override
    {
        mc.prepareToPlay (sampleRate, blockSize);
        module.onRegister = [this] (VezuJavascriptEngine& e)
        {
            e.registerApiClass (new ScriptingApi::Engine (&module));
            // Each rebuild registers the same recorder, so the calls it holds outlast the engine
            // that made them.
            e.registerApiClass (recorder.get());
        };
        module.rebuildEngine();
        execute ("const var th = Engine.createTransportHandler();");
    }

    // For scripts that must succeed. The ASSERT leaves only this helper, so after a failure the
    // calling test still goes on.
    void execute (const juce::String& code)
    {
        const auto r = run (code);
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    }

    // Holds the script lock while the code runs, because another thread may be rendering and
    // calling into the same script. It returns the result unchecked, for scripts that are meant to
    // fail.
    juce::Result run (const juce::String& code)
    {
        const juce::ScopedLock sl (mc.getJavascriptThreadPool().getScriptLock());
        return module.getScriptEngine()->execute (code, true);
    }

    // The reference stays valid after the lock is released because the script's constant th keeps
    // the object alive, but only until the engine is rebuilt.
    TransportHandler& handler()
    {
        const juce::ScopedLock sl (mc.getJavascriptThreadPool().getScriptLock());
        auto* h = dynamic_cast<TransportHandler*> (module.getScriptEngine()->evaluate ("th").getObject());
        jassert (h != nullptr);
        return *h;
    }

    /** One host block on this thread (the audio thread meanwhile); a playing head moves on. */
    void renderBlock()
    {
        juce::AudioSampleBuffer buffer (2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        mc.renderHostBlock (buffer, midi);

        // Moves after the block is rendered, so the block sees the position at its start. At 120
        // bpm the step is 512 / 44100 * 120 / 60, about 0.023 quarters.
        if (head.playing)
            head.ppq += blockSize / sampleRate * head.bpm / 60.0;
    }

    // Returns all lines since the fixture was built, not just the new ones, so a caller must
    // compare the count from before and after.
    juce::StringArray drainConsole()
    {
        mc.getConsoleHandler().drainMessages();
        return consoleLines;
    }

    // The condition is never met, so the message loop runs for the full time. It gives late or
    // surplus callbacks a chance to arrive.
    void idle (int ms)
    {
        runMessageLoopUntil ([] { return false; }, ms);
    }

    // The controller reads its transport from the head; both outlive it (the controller drains
    // the console as it goes).
    TestPlayHead head;
    // Declared before the controller, whose message handler writes into it, so it is still there
    // while the controller shuts down.
    juce::StringArray consoleLines;
    PlayHeadHost mc{ head };
    ScriptTestModule module{ mc.controller() };
    juce::ReferenceCountedObjectPtr<ScriptingTransportHandlerRecorder> recorder{
        new ScriptingTransportHandlerRecorder()
    };
};
} // namespace

TEST_F (ScriptTransport, SynchronousCallbacksMustBeInlineFunctionsOfTheEventsParameterCount)
{
    execute ("inline function one(a) { Rec.add1('one', a); }\n"
             "inline function two(a, b) {}\n"
             "inline function three(a, b, c) {}\n"
             "function plain(a) {}\n"
             "th.setOnTempoChange(SyncNotification, one);");
    // Registering calls the function once with the current tempo. That call is dropped here.
    recorder->take();

    struct Case
    {
        const char* code;
        const char* error; // empty: accepted
    };

    // SyncNotification and true select the synchronous slot, AsyncNotification and false the
    // deferred one. The last case passes three parameters for an event of two, which only the
    // deferred slot accepts.
    const Case cases[] = {
        { "th.setOnTempoChange(SyncNotification, plain);", "Must use inline functions for synchronous callback" },
        { "th.setOnTempoChange(SyncNotification, two);", "Parameter amount mismatch for callback. Expected 1" },
        { "th.setOnSignatureChange(SyncNotification, one);", "Parameter amount mismatch for callback. Expected 2" },
        { "th.setOnGridChange(SyncNotification, two);", "Parameter amount mismatch for callback. Expected 3" },
        { "th.setOnBeatChange(true, plain);", "Must use inline functions for synchronous callback" },
        { "th.setOnGridChange(SyncNotification, three);", "" },
        { "th.setOnBeatChange(AsyncNotification, plain);", "" }, // deferred takes any function
        { "th.setOnSignatureChange(false, three);", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        // Uses run and not execute, since most of these scripts must fail.
        const auto r = run (c.code);

        if (juce::String (c.error).isEmpty())
        {
            EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();
        }
        else
        {
            // Only a part is compared, as the message may carry more than this text.
            EXPECT_TRUE (r.getErrorMessage().contains (c.error)) << r.getErrorMessage();
        }
    }

    // The failed registrations left the tempo slot as it was.
    EXPECT_TRUE (handler().hasCallback (TransportHandler::Tempo, true));
    // The tempo must differ from the 120 bpm the clock already has, otherwise there is no change
    // to report.
    head.bpm = 90.0;
    renderBlock();
    EXPECT_EQ (recorder->take ("one"), "one(90.0)");
}

TEST_F (ScriptTransport, TempoTransportAndSignatureCallbacksHearTheCurrentStateAtOnce)
{
    // All functions record under the same name, so the expected string also fixes the order of the
    // calls. No message loop runs before the check, so even these deferred registrations must have
    // called directly.
    execute ("function one(a) { Rec.add1('f', a); }\n"
             "function two(a, b) { Rec.add('f', a, b); }\n"
             "function three(a, b, c) { Rec.add('f', a, b); }\n"
             "th.setOnTempoChange(AsyncNotification, one);\n"
             "th.setOnTransportChange(AsyncNotification, one);\n"
             "th.setOnSignatureChange(AsyncNotification, two);\n"
             "th.setOnBeatChange(AsyncNotification, two);\n"
             "th.setOnGridChange(AsyncNotification, three);");

    // At once, on the registering thread; beats and grid wait for the clock.
    EXPECT_EQ (recorder->take(), "f(120.0) f(0) f(4,4)");
}

TEST_F (ScriptTransport, ClockEventsReachSynchronousCallbacksInTheBlockAndDeferredOnesOncePerTick)
{
    execute ("inline function onTempo(bpm) { Rec.add1('syncTempo', bpm); }\n"
             "inline function onPlay(p) { Rec.add1('syncPlay', p); }\n"
             "inline function onSig(n, d) { Rec.add('syncSig', n, d); }\n"
             "inline function onBeat(i, bar) { Rec.add('syncBeat', i, bar); }\n"
             "function later(bpm) { Rec.add1('asyncTempo', bpm); }\n"
             "th.setOnTempoChange(SyncNotification, onTempo);\n"
             "th.setOnTempoChange(AsyncNotification, later);\n"
             "th.setOnTransportChange(SyncNotification, onPlay);\n"
             "th.setOnSignatureChange(SyncNotification, onSig);\n"
             "th.setOnBeatChange(SyncNotification, onBeat);");
    // Drops the calls made while registering, so that only events of the clock are counted from
    // here on.
    recorder->take();

    // Two tempo changes before the updater ticks: both synchronously, the latest deferred.
    head.bpm = 100.0;
    // The message loop is not running between the two blocks, so the deferred call for 100 bpm is
    // still pending when 110 replaces it.
    renderBlock();
    EXPECT_EQ (recorder->take ("sync"), "syncTempo(100.0)");
    head.bpm = 110.0;
    renderBlock();
    EXPECT_EQ (recorder->take ("sync"), "syncTempo(110.0)");

    ASSERT_TRUE (runMessageLoopUntil ([&] { return recorder->count ("asyncTempo") > 0; }));
    // Waits on after the first deferred call, so that a second one, for the skipped 100 bpm, would
    // be caught by the check.
    idle (150);
    EXPECT_EQ (recorder->take ("async"), "asyncTempo(110.0)");

    // Start, new signature and a position just before beat 1 all reach the clock in a single
    // block. The tempo stays at 110 and is not reported again.
    head.playing = true;
    head.numerator = 3;
    head.ppq = 0.99;
    renderBlock();
    EXPECT_EQ (recorder->take ("sync"), "syncPlay(1) syncSig(3,4)");

    // A block moves on by 0.02 quarters at 110 bpm: the beat after ppq 0.99 comes in the next one.
    renderBlock();
    // This block starts at about ppq 1.011, that is 0.99 plus 512 / 44100 * 110 / 60. Beat 1 of
    // bar 0 is therefore due.
    EXPECT_EQ (recorder->take ("syncBeat"), "syncBeat(1,0)");

    // Without a function for beats the handler stops listening to beats and grid ticks.
    execute ("th.setOnBeatChange(SyncNotification, undefined);");

    // Plays past beat 2, which would have been recorded with the callback still in place.
    while (head.ppq < 2.5)
        renderBlock();

    EXPECT_EQ (recorder->take ("syncBeat"), "");
}

TEST_F (ScriptTransport, DeferredCallbacksFollowAClockOnAnotherThreadWhileTheScriptReplacesThem)
{
    execute ("function later(bpm) { Rec.add1('asyncTempo', bpm); }\n"
             "inline function now(bpm) {}\n"
             "th.setOnTempoChange(AsyncNotification, later);");

    // The host's audio thread changes the tempo every block; the message thread delivers.
    std::atomic<bool> stop{ false };
    // While this thread runs, it alone touches the play head. The test's thread only registers
    // callbacks and runs the message loop.
    std::thread audio (
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                // Alternates between 100 and 101 bpm, so every block brings a change.
                head.bpm = 100.0 + (i % 2);
                renderBlock();
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    for (int i = 0; i < 20; ++i)
    {
        // Even rounds replace the deferred function, odd ones the synchronous one, so both slots
        // change while the clock is using them.
        execute (i % 2 == 0 ? "th.setOnTempoChange(AsyncNotification, later);"
                            : "th.setOnTempoChange(SyncNotification, now);");
        // Deferred calls are delivered only while the message loop runs, so each round leaves some
        // time for it.
        idle (20);
    }

    stop.store (true);
    // The thread uses the fixture's head and controller and must have ended before they are
    // destroyed. Nothing above returns early: a failed script leaves only execute.
    audio.join();
    idle (100);
    EXPECT_GT (recorder->count ("asyncTempo"), 1);
}

TEST_F (ScriptTransport, AFunctionLivesInOneSlotOfAnEventOnly)
{
    // The second registration moves g from the deferred slot to the synchronous one. Left in both,
    // it would be called twice for each grid tick.
    execute ("inline function g(i, t, first) {}\n"
             "th.setOnGridChange(AsyncNotification, g);\n"
             "th.setOnGridChange(SyncNotification, g);");
    EXPECT_TRUE (handler().hasCallback (TransportHandler::Grid, true));
    EXPECT_FALSE (handler().hasCallback (TransportHandler::Grid, false));

    execute ("th.setOnGridChange(AsyncNotification, g);");
    EXPECT_FALSE (handler().hasCallback (TransportHandler::Grid, true));
    EXPECT_TRUE (handler().hasCallback (TransportHandler::Grid, false));

    // Another function keeps the other slot's.
    execute ("inline function h(i, t, first) {}\nth.setOnGridChange(SyncNotification, h);");
    // g is still deferred and h is synchronous, which makes two.
    EXPECT_EQ (handler().getNumCallbacks(), 2);
}

TEST_F (ScriptTransport, TheGridTakesTempoFactorsOfTheTableOnly)
{
    auto& clock = mc.host()->getMasterClock();

    struct Case
    {
        const char* code;
        // Whether the call writes a report, and whether the grid is on afterwards.
        bool reported, enabled;
    };

    // The order counts, as all cases share one clock: the refused 400 finds the grid switched on
    // by the case before and must leave it so. The first two find it off.
    const Case cases[] = {
        { "th.setEnableGrid(true, 19);", true, false },
        { "th.setEnableGrid(true, -1);", true, false },
        { "th.setEnableGrid(true, 0);", false, true },
        { "th.setEnableGrid(true, 400);", true, true }, // changes nothing: still on
        { "th.setEnableGrid(false, 18);", false, false },
    };

    // A development reader sees the report; the plug-in shows none.
    mc.getConsoleHandler().setShowsScriptReports (true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        drainConsole();
        // The list keeps the lines of earlier cases. Without this count, an old report at its end
        // would be taken for a new one.
        const auto before = consoleLines.size();
        execute (c.code);
        const auto lines = drainConsole();
        const auto reported =
            lines.size() > before && lines[lines.size() - 1].endsWith ("Illegal tempo value. Use 1-18");
        EXPECT_EQ (reported, c.reported);
        EXPECT_EQ (clock.isGridEnabled(), c.enabled);
    }

    mc.getConsoleHandler().setShowsScriptReports (false);
    // Factor 0 stands for four quarters of half a second each, so a grid step is 88200 samples,
    // far more than one block.
    execute ("th.setEnableGrid(true, 0);");
    EXPECT_GT (clock.getSamplesPerGrid(), blockSize) << "a whole note at 120 bpm";
}

TEST_F (ScriptTransport, TheInternalClockRunsOnlyInASyncModeThatHasOne)
{
    // The script's first start happens before any sync mode is set, so it must have no effect. The
    // grid callback records its index and first flag, and leaves out the time.
    execute ("inline function onPlay(p) { Rec.add1('play', p); }\n"
             "inline function onGrid(i, t, first) { Rec.add('grid', i, first); }\n"
             "th.setOnTransportChange(SyncNotification, onPlay);\n"
             "th.setOnGridChange(SyncNotification, onGrid);\n"
             "th.setEnableGrid(true, 8);\n"
             "th.startInternalClock(0);");
    recorder->take();
    renderBlock();
    EXPECT_EQ (recorder->take(), "") << "the clock is inactive";
    EXPECT_FALSE (mc.host()->getMasterClock().isPlaying());

    // The mode is set first, then the clock is started again: the refused start from before is not
    // made up for.
    execute ("th.setSyncMode(th.InternalOnly); th.startInternalClock(0);");
    renderBlock();
    // The first block reports the start and, at its beginning, grid index 0 marked as the first.
    EXPECT_EQ (recorder->take(), "play(1) grid(0,1)");
    EXPECT_TRUE (mc.host()->getMasterClock().isPlaying());

    execute ("th.stopInternalClock(0);");
    renderBlock();
    // Only the transport is compared, so a grid tick in the same block would not matter.
    EXPECT_EQ (recorder->take ("play"), "play(0)");
    EXPECT_FALSE ((bool) module.getScriptEngine()->evaluate ("th.isNonRealtime()"));
}

TEST_F (ScriptTransport, RegisteringABypassCallbackAgainReplacesItAndListensOnce)
{
    execute ("function first(b) { Rec.add1('first', b); }\n"
             "function second(b) { Rec.add1('second', b); }\n"
             "th.setOnBypass(first);\n"
             "th.setOnBypass(second);");
    // Registering calls each function at once with the current state, 0 for not bypassed, so first
    // is heard before it is replaced.
    EXPECT_EQ (recorder->take(), "first(0) second(0)") << "each hears the state as it joins";

    auto& broadcaster = mc.host()->getPluginBypassHandler().bypassBroadcaster;
    EXPECT_EQ (broadcaster.getNumListeners(), 1);

    // Sent synchronously, so the listeners have been called when sendMessage returns and no
    // message loop is needed.
    broadcaster.sendMessage (juce::sendNotificationSync, true);
    broadcaster.sendMessage (juce::sendNotificationSync, false);
    EXPECT_EQ (recorder->take(), "second(1) second(0)");
}

TEST_F (ScriptTransport, AGoneHandlerHearsNothingAndLeavesNoListener)
{
    execute ("inline function onTempo(bpm) { Rec.add1('tempo', bpm); }\n"
             "th.setOnTempoChange(SyncNotification, onTempo);\n"
             "th.setOnBypass(function(b) { Rec.add1('bypass', b); });");
    recorder->take();

    // The new engine gets the recorder again but creates no handler, so nothing but a leftover of
    // the old one could record a call.
    module.rebuildEngine();
    EXPECT_EQ (mc.host()->getPluginBypassHandler().bypassBroadcaster.getNumListeners(), 0);
    // Differs from the 120 bpm the clock had, so a remaining tempo callback would be called.
    head.bpm = 133.0;
    renderBlock();
    // Gives a deferred call from the old handler time to arrive before the check.
    idle (100);
    EXPECT_EQ (recorder->take(), "");
}

TEST_F (ScriptTransport, ThePlayHeadObjectIsOneObjectWithTheHostsLastPosition)
{
    // Kept from before the first block, to be compared with what later calls return.
    execute ("const var ph = Engine.getPlayHead();");

    struct Case
    {
        double bpm, ppq;
        int numerator, denominator;
        bool playing;
    };

    // Each step changes several values at once, and the last one stops the head again, so a value
    // left over from the step before would show.
    const Case cases[] = {
        { 120.0, 0.0, 4, 4, false }, { 90.0, 8.0, 3, 4, true }, { 140.0, 2.5, 7, 8, true }, { 60.0, 4.0, 4, 4, false }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        head.bpm = c.bpm;
        head.ppq = c.ppq;
        head.numerator = c.numerator;
        head.denominator = c.denominator;
        head.playing = c.playing;
        renderBlock();

        execute ("var now = Engine.getPlayHead();");
        // execute takes the script lock by itself, but the direct evaluations below do not, so it
        // is held for the rest of the round.
        const juce::ScopedLock sl (mc.getJavascriptThreadPool().getScriptLock());
        auto* engine = module.getScriptEngine();
        // Compares identity: a script may keep the object once and read fresh values from it after
        // every block.
        EXPECT_TRUE ((bool) engine->evaluate ("now === ph"));
        EXPECT_DOUBLE_EQ ((double) engine->evaluate ("now.bpm"), c.bpm);
        // Compared with the case and not with the head, which has already moved on by one block if
        // it is playing.
        EXPECT_DOUBLE_EQ ((double) engine->evaluate ("now.ppqPosition"), c.ppq);
        EXPECT_EQ ((int) engine->evaluate ("now.timeSigNumerator"), c.numerator);
        EXPECT_EQ ((int) engine->evaluate ("now.timeSigDenominator"), c.denominator);
        EXPECT_EQ ((bool) engine->evaluate ("now.isPlaying"), c.playing);
    }
}

} // namespace vezu::test
