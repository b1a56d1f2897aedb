// The script panel: its defaults, the roads a repaint takes from each thread to one published
// recording, the audio thread's repaint without allocation (and a full deferred queue that drops
// instead of blocking), painting also while no interface is shown, timers that never queue a
// second call while one waits, popups, child panels and the undoable value.

#include "support/MessageLoop.h"
#include "engine/KillStateHandler.h"
#include "support/AllocationCounter.h"

#include "engine/scripting/JavascriptThreadPool.h"
#include "scripting/api/engine/TimerObject.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/content/ScriptPanel.h"
#include "scripting/engine/ReferenceCheck.h"
#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

#include <thread>

namespace vezu::test
{
namespace
{
using Panel = ScriptingApi::Content::ScriptPanel;
using Pool = JavascriptThreadPool;

// Fills red and frames the panel in blue, 2 px wide.
const char* redPanel = "const var P = Content.addPanel(\"P\", 0, 0);\n"
                       "P.set(\"width\", 20); P.set(\"height\", 10);\n"
                       "var paints = 0;\n"
                       "P.setPaintRoutine(function(g) { paints++; g.fillAll(0xFFFF0000);"
                       " g.setColour(0xFF0000FF); g.drawRect([0, 0, 20, 10], 2); });\n";

// What an open interface is to the content.
struct ShownInterface : ScriptingApi::Content::RebuildListener
{
    // Nothing has to happen on a rebuild: the tests only need a listener that is registered with
    // the content, so that the content counts as shown.
    void contentWasRebuilt() override {}
};

// Shared set-up for the panel tests. A test compiles a script whose onInit creates the panels,
// drives them through eval() or the C++ API, and then compares script counters, flush counts or
// drawn pixels. Work that reaches the scripting thread finishes later, so such tests wait with
// runMessageLoopUntil() instead of checking straight away.
struct PanelFixture : ::testing::Test
{
    // Declared before the module because the module is built from its controller: members are
    // constructed in this order and destroyed in reverse, so the host outlives the module.
    HeadlessModuleHost mc;
    std::unique_ptr<JavascriptMidiProcessor> module =
        std::make_unique<JavascriptMidiProcessor> (mc.controller(), "Script");
    ShownInterface shownInterface;

    /** A new module: the content keeps its property data over recompilations. */
    void renew() { module = std::make_unique<JavascriptMidiProcessor> (mc.controller(), "Script"); }

    /** Compiles with an interface shown, unless told otherwise. */
    void compile (const juce::String& onInit, bool showInterface = true)
    {
        // The listener joins only after the compile, so on a fresh module onInit runs before any
        // interface is registered.
        compileScript (*module, onInit);

        if (showInterface)
            module->getContent()->addRebuildListener (&shownInterface);
    }

    // Runs on the calling thread and takes no lock, so it suits moments when the scripting thread
    // is idle. The engine is fetched anew on each call, which keeps this valid after renew() or
    // another compile.
    juce::var eval (const juce::String& code) { return module->getScriptEngine()->evaluate (code); }

    // For reads while the scripting thread may be running the script's callbacks.
    juce::var evalUnderScriptLock (const juce::String& code)
    {
        // The lock is held until the function returns, so the whole evaluation is covered and not
        // just the engine lookup.
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        return eval (code);
    }

    // The name must belong to a panel the current script created. The check is EXPECT_NE because
    // the fatal ASSERT macros need a function that returns void. Don't keep the reference across
    // renew() or a rebuild of the content, which replace the panels.
    Panel& panel (const char* name = "P")
    {
        auto* c = dynamic_cast<Panel*> (module->getContent()->getComponent (name));
        EXPECT_NE (c, nullptr);
        return *c;
    }

    // Counts the recordings published so far by one panel's draw handler. The count runs on from
    // the panel's creation, so tests that compile with extra calls take a value first and compare
    // the difference.
    juce::uint64 flushes (const char* name = "P") { return panel (name).getDrawActionHandler()->getFlushCount(); }

    /** Queues a job from another thread that holds the scripting thread until released. */
    void blockScriptingThread (juce::WaitableEvent& release, juce::WaitableEvent& started)
    {
        // The job captures both events by reference, so the caller has to keep them alive until
        // the job has ended. It is added from another thread because a job added on the message
        // thread may run at once when no audio runs, and would then block the test itself.
        runOnOtherThread (
            [&]
            {
                mc.getJavascriptThreadPool().addJob (Pool::Task::HighPriorityCallback, module.get(),
                                                     [&] (JavascriptProcessor*)
                                                     {
                                                         // Signalled from inside the job, so once the caller
                                                         // wakes up the scripting thread is known to be
                                                         // occupied and not merely to have a job waiting.
                                                         started.signal();
                                                         // The limit of five seconds lets the thread go on
                                                         // even if a failing test never signals the release.
                                                         release.wait (5000);
                                                         return juce::Result::ok();
                                                     });
            });
        // A failure here only leaves this helper: the calling test goes on, as ASSERT_TRUE returns
        // from the function it stands in.
        ASSERT_TRUE (started.wait (5000));
    }
};

/** Registers the calling thread as a host audio thread for its lifetime. */
struct ScriptPanelAsAudioThread
{
    // Has to be constructed on the thread that is to count as the audio thread, since registration
    // takes no thread argument. The destructor must run on that same thread, which a local
    // variable in the thread's lambda guarantees.
    explicit ScriptPanelAsAudioThread (ModuleHostFixture& m) : mc (m)
    {
        mc.getKillStateHandler().registerAudioThread();
    }
    ~ScriptPanelAsAudioThread() { mc.getKillStateHandler().unregisterAudioThread(); }
    ModuleHostFixture& mc;
};

// Checks an image of the redPanel script at a given scale. The sizes are asserted first, so the
// pixel reads below stay inside the image. A failed assert returns from this helper only, not from
// the test.
void expectRedWithBlueFrame (const juce::Image& image, int scale)
{
    ASSERT_EQ (image.getWidth(), 20 * scale);
    ASSERT_EQ (image.getHeight(), 10 * scale);

    // The frame is 2 logical pixels wide at every scale.
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xFF0000FFu) << "scale " << scale;
    // The last column of the frame. At scale 2 the frame covers x from 0 to 3, and 2 * 2 - 1 = 3
    // is still blue.
    EXPECT_EQ (image.getPixelAt (2 * scale - 1, 5 * scale).getARGB(), 0xFF0000FFu) << "scale " << scale;
    EXPECT_EQ (image.getPixelAt (10 * scale, 5 * scale).getARGB(), 0xFFFF0000u) << "scale " << scale;
    // The first pixel inside the frame on both axes: at scale 2 that is (4, 4). Together with the
    // check at 2 * scale - 1 it pins the edge exactly, so a frame one pixel too wide or too narrow
    // fails.
    EXPECT_EQ (image.getPixelAt (2 * scale, 2 * scale).getARGB(), 0xFFFF0000u) << "scale " << scale;
}
} // namespace

TEST_F (PanelFixture, ANewPanelHasItsOwnDefaultsAndTheSixCallbackLevels)
{
    compile ("");

    // Built directly from an empty value tree and not through addPanel, so no script call has set
    // a property and the values read below are the defaults.
    Panel p (*module->getContent(), "Fresh", juce::ValueTree ("Component"));

    struct Case
    {
        const char* id;
        juce::var expected;
    };

    for (const auto& c : { Case{ "x", 4 }, Case{ "y", 5 }, Case{ "width", 100 }, Case{ "height", 50 },
                           Case{ "allowCallbacks", "No Callbacks" }, Case{ "saveInPreset", false },
                           Case{ "borderRadius", 6.0 }, Case{ "opaque", false }, Case{ "selectedPopupIndex", -1 },
                           Case{ "holdIsRightClick", true }, Case{ "textColour", (juce::int64) 0x23FFFFFF } })
        EXPECT_EQ (p.getPropertyValue (c.id), c.expected) << c.id;

    EXPECT_EQ (p.getOptionsForProperty ("allowCallbacks").joinIntoString ("|"),
               "No Callbacks|Context Menu|Clicks Only|Clicks & Hover|Clicks, Hover & Dragging|All Callbacks");
    // Pins the number of property ids, so adding or removing one for panels has to be matched
    // here.
    EXPECT_EQ (p.getNumIds(), 43);
    // An index of -1 means the key was not found among the panel's properties.
    EXPECT_EQ (p.getIndexForKey ("linkedTo"), -1) << "linkedTo is deactivated for panels";
}

TEST_F (PanelFixture, TheDataObjectIsOneObjectThatKeepsWhatScriptsWrite)
{
    compile ("const var P = Content.addPanel(\"P\", 0, 0);\n"
             "P.data.level = 0.5; var same = P.data === P.data;\n"
             "P.setPaintRoutine(function(g) { g.fillAll(0xFF000000); }); P.repaint();");

    // The comparison was made in onInit, reading the constant twice: it is true only if both reads
    // give the same object and not two equal copies.
    EXPECT_TRUE ((bool) eval ("same"));
    // A second repaint after the one in onInit, to show that running the paint routine does not
    // reset the data.
    eval ("P.repaint();");
    EXPECT_EQ ((double) eval ("P.data.level"), 0.5);
    // Compares the pointers, so the C++ side and the script must share one object. Equal contents
    // would not be enough.
    EXPECT_EQ (panel().getDataObject().getDynamicObject(), eval ("P.data").getDynamicObject());
}

// "data" is a constant: assigning it leaves the one object, which the clean-up before a
// recompilation empties, in place.
TEST_F (PanelFixture, AssigningTheDataConstantKeepsTheOneObject)
{
    compile ("const var P = Content.addPanel(\"P\", 0, 0);\n"
             "P.data.level = 0.5; var before = P.data; P.data = {other: 1};");

    // Still 0.5, so the object {other: 1} neither replaced the data nor wiped what was written
    // before.
    EXPECT_EQ ((double) eval ("P.data.level"), 0.5);
    EXPECT_TRUE ((bool) eval ("P.data === before"));
    EXPECT_EQ (panel().getDataObject().getDynamicObject(), eval ("P.data").getDynamicObject());
}

// After the processor handed a connected panel's value on, the panel repaints: off the scripting
// thread through a low-priority job, which runs at once while no audio runs.
TEST_F (PanelFixture, AValueHandedToTheModuleRepaintsThePanel)
{
    compile (redPanel);
    // Both counters get a baseline after the compile, so only the paint caused by the next call is
    // counted.
    eval ("paints = 0;");
    const auto before = flushes();

    panel().repaintAfterValueChange();

    EXPECT_EQ ((int) eval ("paints"), 1);
    EXPECT_EQ ((int) (flushes() - before), 1);
}

// The host letting its content go lets the panels go of the script: a panel a view still
// holds keeps no paint routine, no data and no running timer.
TEST_F (PanelFixture, APanelHeldPastItsHostsContentKeepsNothingOfTheScript)
{
    compile (juce::String (redPanel) + "P.data.level = 1; P.setTimerCallback(function() {}); P.startTimer(1000);");
    // These two pointers keep the content and the panel alive after the module lets go of them,
    // which is what allows the reads after releaseContent().
    ScriptingApi::Content::Ptr heldContent (module->getContent());
    Panel::Ptr held (&panel());
    // Shows the routine was there to begin with; otherwise the check for its absence below would
    // prove nothing.
    ASSERT_TRUE (held->hasPaintRoutine());

    module->releaseContent();

    EXPECT_EQ (heldContent->getNumComponents(), 0);
    EXPECT_FALSE (held->hasPaintRoutine());
    // The data object itself is still there and is dereferenced here: the release empties it and
    // does not remove it.
    EXPECT_FALSE (held->getDataObject().getDynamicObject()->hasProperty ("level"));
    EXPECT_FALSE (held->isTimerRunning());
}

// The popup menu's items are the lines of "popupMenuItems" without the empty ones; a line of
// spaces stays an item, so the results after it keep their numbers.
TEST_F (PanelFixture, PopupMenuItemsDropOnlyEmptyLines)
{
    // One panel serves all the rows, because each row overwrites the whole popupMenuItems
    // property.
    compile ("const var P = Content.addPanel(\"P\", 0, 0);");

    struct Case
    {
        const char* text;
        juce::StringArray expected;
    };

    // The doubled backslashes keep the escapes intact through C++, so the script parser is what
    // turns them into line breaks and tabs. In the fourth row the expected "\t" is a real tab: a
    // line holding just a tab is an item too, like the line of spaces.
    for (const auto& c :
         { Case{ "one\\ntwo", { "one", "two" } }, Case{ "one\\n\\ntwo\\n", { "one", "two" } },
           Case{ "one\\n  \\ntwo", { "one", "  ", "two" } }, Case{ "\\t\\nA", { "\t", "A" } }, Case{ "", {} } })
    {
        eval ("P.set(\"popupMenuItems\", \"" + juce::String (c.text) + "\");");
        EXPECT_EQ (panel().getPopupMenuItems(), c.expected) << c.text;
    }
}

// Each row adds one condition to the same red panel and states how many recordings and how many
// runs of the routine a repaint may cause. The two numbers agree in every row: either the routine
// runs and is published once, or neither happens.
TEST_F (PanelFixture, RepaintOnTheMessageThreadRecordsOnlyWhenThereIsSomethingToShow)
{
    struct Case
    {
        const char* name;
        const char* script;
        int expectedFlushes;
        int expectedPaints;
    };

    const Case cases[] = {
        { "paint routine", "", 1, 1 },
        { "no routine yet", "P.setPaintRoutine(0);", 0, 0 },
        { "width 0", "P.set(\"width\", 0);", 0, 0 },
        { "invisible", "P.set(\"visible\", false);", 0, 0 },
        { "popup panel not shown", "P.set(\"isPopupPanel\", true);", 0, 0 },
        { "popup panel shown", "P.set(\"isPopupPanel\", true); P.showAsPopup(false);", 1, 1 },
        { "invisible parent",
          "const var Q = Content.addPanel(\"Q\", 0, 0); Q.set(\"visible\", false);"
          "P.set(\"parentComponent\", \"Q\");",
          0, 0 },
        // setImage publishes its one drawing and ends painting for good.
        { "fixed image", "P.setImage(\"none\", 0, 0); P.setPaintRoutine(function(g) { paints++; });", 0, 0 },
    };

    for (const auto& c : cases)
    {
        // A fresh module per row, since property data survives a recompilation: without it the
        // width of 0 from the third row would still hold in the fourth and hide what that row
        // tests.
        renew();
        compile (juce::String (redPanel) + c.script);
        // Taken after the compile, because some rows already publish in onInit: setImage publishes
        // its one drawing there, which must not count as a result of the repaint below.
        const auto before = flushes();
        eval ("paints = 0;");

        // With no audio running, the message thread runs the paint job at once.
        eval ("P.repaintImmediately();");

        // The subtraction is done on unsigned counts and then cast, so it compares with the signed
        // number in the table.
        EXPECT_EQ ((int) (flushes() - before), c.expectedFlushes) << c.name;
        EXPECT_EQ ((int) eval ("paints"), c.expectedPaints) << c.name;
    }
}

TEST_F (PanelFixture, ARepaintFromAnyThreadIsPublishedByOneFlushAndReplaysAtEveryScale)
{
    compile (redPanel);
    // Setting the routine in onInit publishes nothing by itself, so the single flush expected
    // below can only come from the repaint.
    ASSERT_EQ (flushes(), 0u);

    // A thread of no known kind hands the request to the scripting thread.
    runOnOtherThread ([&] { panel().repaint(); });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return flushes() == 1; }));
    // Reaching one flush does not show that no second one follows. The pause gives a stray
    // recording time to appear before the count is read again.
    juce::Thread::sleep (20);
    EXPECT_EQ (flushes(), 1u);
    EXPECT_EQ ((int) eval ("paints"), 1);

    for (int scale : { 1, 2 })
        expectRedWithBlueFrame (panel().getDrawActionHandler()->drawToImage (20, 10, (float) scale), scale);
}

// A tool that paints a panel records on its own thread while the scripting thread may record the
// same routine for a repaint: the two take turns, and the published list is one whole recording.
TEST_F (PanelFixture, TwoThreadsRecordingTheRoutineAtOnceTakeTurns)
{
    // Both threads below record directly instead of asking for a repaint, so no request can be
    // merged or dropped and the totals are exact.
    compile (redPanel);
    constexpr int recordsPerThread = 40;
    // Looked up once before the threads start, so neither thread searches the content while the
    // other one records.
    auto& p = panel();
    auto record = [&p]
    {
        for (int i = 0; i < recordsPerThread; ++i)
        {
            // Each thread has its own error string, so the two share nothing but the panel.
            juce::String error;
            p.recordPaintRoutine (true, error);
        }
    };

    std::thread first (record), second (record);
    first.join();
    second.join();

    // 40 recordings on each of 2 threads make 80. The script's paints++ is a read followed by a
    // write, so recordings that overlapped could lose an increment and leave the count short.
    EXPECT_EQ ((int) evalUnderScriptLock ("paints"), 2 * recordsPerThread);
    EXPECT_EQ (flushes(), (juce::uint64) (2 * recordsPerThread));
    expectRedWithBlueFrame (p.getDrawActionHandler()->drawToImage (20, 10), 1);
}

TEST_F (PanelFixture, WithNoInterfaceShownRepaintsStillRunThePaintRoutine)
{
    // A timer that repaints, as a meter does, with no interface open.
    compile (juce::String (redPanel) + "var level = 0; var shownLevel = -1; P.data.level = 0;\n"
                                       "P.setTimerCallback(function() { P.data.level = ++level; P.repaint(); });",
             false);
    auto* content = module->getContent();
    // Confirms the condition the test depends on: compile() was told not to register the listener.
    ASSERT_FALSE (content->hasShownInterface());
    // The new routine also notes the level it sees while painting, which ties a recording to the
    // timer tick whose data it shows.
    evalUnderScriptLock ("P.setPaintRoutine(function(g) { paints++; g.fillAll(0xFFFF0000); g.setColour(0xFF0000FF);"
                         " g.drawRect([0, 0, 20, 10], 2); shownLevel = P.data.level; });");
    // No repaint is requested here: replacing the routine after onInit is expected to lead to a
    // recording by itself. Waiting for it keeps it apart from the ticks that follow.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return flushes() >= 1; }));

    for (int i = 0; i < 3; ++i)
        panel().timerCallback();

    // Waits for the last level to be painted and not for a number of paints, so the result does
    // not depend on whether neighbouring repaints are merged.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) evalUnderScriptLock ("shownLevel") == 3; }));
    // Exactly 3, so each of the three ticks ran the callback once and none was swallowed.
    EXPECT_EQ ((int) evalUnderScriptLock ("level"), 3);
    expectRedWithBlueFrame (panel().getDrawActionHandler()->drawToImage (20, 10), 1);

    // The counter is read as a baseline, as the number of paints up to here is not fixed.
    const auto before = (int) evalUnderScriptLock ("paints");
    eval ("P.repaintImmediately();");
    EXPECT_EQ ((int) evalUnderScriptLock ("paints"), before + 1);
}

TEST_F (PanelFixture, AnAudioThreadRepaintAllocatesNothingAndAFullQueueDropsTheRestCounted)
{
    compile (redPanel);
    auto& pool = mc.getJavascriptThreadPool();
    juce::WaitableEvent release, started;
    // The scripting thread has to be held first. Otherwise it would empty the queue while the
    // audio thread fills it, and the number of refused pushes would vary.
    blockScriptingThread (release, started);

    const int extra = 7;
    // Starting at -1 makes the checks for 0 fail if the lambda never gets as far as reading the
    // counter.
    int allocations = -1, frees = -1;

    runOnOtherThread (
        [&]
        {
            // Registration comes before the counter, so whatever it allocates is not counted
            // against the repaints.
            ScriptPanelAsAudioThread audio (mc);
            ScopedAllocationCounter counter;

            for (int i = 0; i < Pool::deferredPaintRoom + extra; ++i)
                panel().repaint();

            // Read while the counter is still in scope and right after the loop, so the numbers
            // cover the repaints and nothing of the thread's clean-up.
            allocations = counter.getCount();
            frees = counter.getFreeCount();
        });

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    // The loop pushes deferredPaintRoom + 7 requests into an empty queue that nobody drains: the
    // first deferredPaintRoom fit and the remaining 7 are refused. The exact match also shows that
    // each repaint makes a push of its own.
    EXPECT_EQ (pool.getNumRefusedAudioThreadPushes (Pool::Task::DeferredPaint), extra);
    EXPECT_EQ (flushes(), 0u) << "nothing runs while the scripting thread is busy";

    release.signal();
    // Asks for at least one flush, as the point is that the panel still gets painted after the
    // overflow, not how many of the queued requests lead to a recording.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return flushes() >= 1; }));
    expectRedWithBlueFrame (panel().getDrawActionHandler()->drawToImage (20, 10), 1);
}

TEST_F (PanelFixture, ATimerWhoseCallHasNotRunQueuesNoSecondOne)
{
    // The timer object's callback stores its own "this" in self, which is compared with T at the
    // end. Neither timer is started: the test calls the ticks by hand, so the counts are exact.
    compile ("const var P = Content.addPanel(\"P\", 0, 0);\n"
             "var panelTicks = 0; var timerTicks = 0; var self = undefined;\n"
             "P.setTimerCallback(function() { panelTicks++; });\n"
             "const var T = Engine.createTimerObject();\n"
             "T.setTimerCallback(function() { timerTicks++; self = this; });");

    // The raw pointer stays valid because the script's constant T keeps the object alive for as
    // long as nothing is recompiled.
    auto* timer = dynamic_cast<ScriptingObjects::TimerObject*> (eval ("T").getObject());
    ASSERT_NE (timer, nullptr);

    struct Case
    {
        const char* name;
        std::function<void()> tick;
        const char* counter;
    };

    const Case cases[] = { { "panel", [&] { panel().timerCallback(); }, "panelTicks" },
                           { "timer object", [&] { timer->tick(); }, "timerTicks" } };

    for (const auto& c : cases)
    {
        auto& pool = mc.getJavascriptThreadPool();
        juce::WaitableEvent release, started;
        blockScriptingThread (release, started);

        // Taken once the blocking job is running, so that job cannot distort the difference,
        // whether or not the pool counts it as pending.
        const auto pendingBefore = pool.getNumPendingJobs();
        runOnOtherThread (
            [&]
            {
                for (int i = 0; i < 5; ++i)
                    c.tick();
            });

        // Five ticks, one waiting call: the first tick queues it and the other four find it still
        // waiting.
        EXPECT_EQ (pool.getNumPendingJobs() - pendingBefore, 1) << c.name;
        release.signal();
        // Reaching 1 shows that the waiting call has run, which is the condition for the next tick
        // to queue again.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) evalUnderScriptLock (c.counter) == 1; })) << c.name;

        // Once the call has run, the next tick queues again.
        runOnOtherThread ([&] { c.tick(); });
        ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) evalUnderScriptLock (c.counter) == 2; })) << c.name;
    }

    EXPECT_TRUE (eval ("self === T")) << "this is the timer object inside its callback";
}

TEST_F (PanelFixture, TheTimerObjectRefusesTenMillisecondsAndStopsWithoutACallback)
{
    // This script is meant to fail, so it is split and compiled by hand and the error text is read
    // from the module's last result. The empty callbacks are appended because the splitter takes
    // the whole script and not just onInit.
    module->splitScriptIntoCallbacks (juce::String ("const var T = Engine.createTimerObject(); T.startTimer(10);\n") +
                                      emptyScriptCallbacks);
    module->compileScript();
    EXPECT_TRUE (module->getLastResult().getErrorMessage().contains ("Go easy on the timer"))
        << module->getLastResult().getErrorMessage();

    // The limit lies between the two scripts: 10 ms is refused and 11 ms is accepted.
    compile ("const var T = Engine.createTimerObject(); T.startTimer(11); var running = T.isTimerRunning();");
    EXPECT_TRUE ((bool) eval ("running"));

    // No callback: the first tick stops it.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !(bool) eval ("T.isTimerRunning()"); }));

    eval ("T.resetCounter();");
    // Sleeping 15 ms while asking for only 10 leaves room for coarse clocks.
    juce::Thread::sleep (15);
    EXPECT_GE ((int) eval ("T.getMilliSecondsSinceCounterReset()"), 10);
}

TEST_F (PanelFixture, PopupsChildPanelsAndAnimationDataFollowTheirCalls)
{
    compile ("const var A = Content.addPanel(\"A\", 0, 0); const var B = Content.addPanel(\"B\", 0, 0);\n"
             "const var C1 = A.addChildPanel(); const var C2 = A.addChildPanel();");

    // With false as the argument a popup leaves the others open, so A and B are visible together.
    // Only the later call with true closes B.
    eval ("B.showAsPopup(false)");
    eval ("A.showAsPopup(false)");
    EXPECT_TRUE ((bool) eval ("A.isVisibleAsPopup() && B.isVisibleAsPopup()"));
    eval ("A.showAsPopup(true);");
    EXPECT_FALSE ((bool) eval ("B.isVisibleAsPopup()")) << "closing the other popups";
    eval ("A.closeAsPopup();");
    EXPECT_FALSE ((bool) eval ("A.isVisibleAsPopup()"));

    // The list keeps the order of creation, so index 1 is C2. The children are compared by
    // identity, and the parent is reached back from the child.
    EXPECT_EQ ((int) eval ("A.getChildPanelList().length"), 2);
    EXPECT_TRUE ((bool) eval ("C1 !== C2 && A.getChildPanelList()[1] === C2 && C1.getParentPanel() === A"));
    EXPECT_TRUE ((bool) eval ("C1.removeFromParent()"));
    // The second removal answers false, because the first one has already left C1 without a
    // parent.
    EXPECT_FALSE ((bool) eval ("C1.removeFromParent()"));
    EXPECT_FALSE ((bool) eval ("A.removeFromParent()")) << "a panel of the content has no parent";
    EXPECT_EQ ((int) eval ("A.getChildPanelList().length"), 1);
    // Only A and B count. C1 and C2 belong to their parent panel and are not found through the
    // content.
    EXPECT_EQ (module->getContent()->getNumComponents(), 2) << "children are not content components";

    // Compared as one line of JSON, so the names and the order of the members are pinned along
    // with their values.
    EXPECT_EQ (juce::JSON::toString (eval ("A.getAnimationData()"), true),
               "{\"active\": false, \"currentFrame\": 0, \"numFrames\": 0, \"frameRate\": 0}");

    // A minimal animation of 31 frames.
    eval ("A.setAnimation('{\"v\":\"5.5.2\",\"fr\":30,\"ip\":0,\"op\":30,\"w\":10,\"h\":10,\"layers\":[]}');");
    const auto d = eval ("A.getAnimationData()");
    EXPECT_TRUE ((bool) d["active"]);
    // Read from the panel and reused below as the upper limit, so the clamping check does not
    // depend on how the renderer counts frames.
    const auto numFrames = (int) d["numFrames"];
    EXPECT_GT (numFrames, 0);

    // Frames are clamped to the range from 0 to numFrames, both included: -5 becomes 0, 3 stays 3
    // and 1000 becomes numFrames itself, not numFrames - 1.
    for (const auto& [frame, expected] : { std::pair<int, int>{ -5, 0 }, { 3, 3 }, { 1000, numFrames } })
    {
        eval ("A.setAnimationFrame(" + juce::String (frame) + ");");
        EXPECT_EQ ((int) eval ("A.getAnimationData().currentFrame"), expected) << frame;
    }

    // Text that cannot be read also removes the animation loaded before, so the panel ends
    // inactive instead of keeping the old one.
    eval ("A.setAnimation('not an animation');");
    EXPECT_FALSE ((bool) eval ("A.getAnimationData().active"));
}

// A popup opening or closing repaints the panels placed below it, a pseudo-state change runs the
// paint routine again, and high-resolution panels record at twice the scale.
TEST_F (PanelFixture, PopupsAndPseudoStatesRunThePaintRoutinesTheyConcern)
{
    // The panels form a chain, with C inside B and B inside A, and each has its own paint counter,
    // so a row can tell which of them was painted again.
    compile ("const var A = Content.addPanel(\"A\", 0, 0); A.set(\"width\", 20); A.set(\"height\", 10);\n"
             "const var B = Content.addPanel(\"B\", 0, 0); B.set(\"parentComponent\", \"A\");\n"
             "B.set(\"width\", 10); B.set(\"height\", 10);\n"
             "const var C = Content.addPanel(\"C\", 0, 0); C.set(\"parentComponent\", \"B\");\n"
             "C.set(\"width\", 5); C.set(\"height\", 5);\n"
             "var paintsA = 0; var paintsB = 0; var paintsC = 0;\n"
             "A.setPaintRoutine(function(g) { paintsA++; g.fillAll(0xFF00FF00); });\n"
             "B.setPaintRoutine(function(g) { paintsB++; g.fillAll(0xFF0000FF); });\n"
             "C.setPaintRoutine(function(g) { paintsC++; g.fillAll(0xFFFF0000); });");

    struct Case
    {
        const char* call;
        const char* repainted;
    };

    // The panels below reach down the whole parent chain, not only the direct children.
    for (const auto& c : { Case{ "A.showAsPopup(false);", "paintsB" }, Case{ "A.closeAsPopup();", "paintsB" },
                           Case{ "A.showAsPopup(false);", "paintsC" }, Case{ "A.closeAsPopup();", "paintsC" },
                           Case{ "A.setStyleSheetPseudoState(\":hover\");", "paintsA" } })
    {
        // The rows build on each other: every closing row needs the popup opened by the row before
        // it. Each row therefore takes its own baseline and asks for more paints, not for an exact
        // number.
        const auto before = (int) evalUnderScriptLock (c.repainted);
        eval (c.call);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return (int) evalUnderScriptLock (c.repainted) > before; })) << c.call;
    }

    EXPECT_FLOAT_EQ (panel ("A").getCanvasScale(), 1.0f);
    eval ("Content.setUseHighResolutionForPanels(true);");
    EXPECT_FLOAT_EQ (panel ("A").getCanvasScale(), 2.0f);
    // Panel A is 20 by 10, so a scale of 2 gives a canvas of 40 by 20.
    EXPECT_EQ (panel ("A").getCanvasBounds(), juce::Rectangle<int> (0, 0, 40, 20));
}

TEST_F (PanelFixture, AnAnimationTheRendererMustNotBeHandedIsReportedAndShowsNothing)
{
    compile ("const var P = Content.addPanel(\"P\", 0, 0);");

    // A repeater of ten million copies aborted the host in the renderer.
    const juce::String copies =
        R"({"v":"5.5.2","fr":30,"ip":0,"op":30,"w":10,"h":10,"layers":[{"ty":4,"ip":0,"op":30,"st":0,"shapes":[)"
        R"({"ty":"rc","d":1,"s":{"a":0,"k":[2,2]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0}},)"
        R"({"ty":"rp","c":{"a":0,"k":10000000},"o":{"a":0,"k":0}}]}]})";

    struct Case
    {
        juce::String data;
        const char* error;
    };

    // The first animation asks for 10,000,000 copies against a limit of 100,000 shapes. The second
    // is JSON cut off after a key, so it fails before any shape can be counted.
    for (const auto& c : { Case{ copies, "setAnimation: The animation would draw more than 100000 shapes" },
                           Case{ "{\"v\": ", "setAnimation: The animation is no JSON it can read" } })
    {
        // The JSON stands in single quotes in the script because it is full of double quotes, so
        // the data must not contain a single quote itself.
        eval ("P.setAnimation('" + c.data + "');");
        // Only the start of the message is compared, which leaves room for details after it.
        EXPECT_TRUE (panel().getLastReportedError().startsWith (c.error)) << panel().getLastReportedError();
        EXPECT_FALSE ((bool) eval ("P.getAnimationData().active"));
    }
}

TEST_F (PanelFixture, TheDebuggerSeesTheSetMembersBelowThePanelAndTheirCurrentValues)
{
    compile ("const var P = Content.addPanel(\"P\", 0, 0); const var E = Content.addPanel(\"E\", 0, 0);\n"
             "P.data.level = 3; const var C = P.addChildPanel();\n"
             "P.setPaintRoutine(function(g) {});\n"
             "P.setTimerCallback(function() {}); P.setMouseCallback(function(event) {});");

    // Joins the names of the child elements in their listed order, so the comparisons below check
    // the order as well as the members.
    auto names = [] (Panel& p)
    {
        juce::StringArray s;

        for (int i = 0; i < p.getNumChildElements(); ++i)
            s.add (p.getChildElement (i)->getTextForName());

        return s.joinIntoString (" ");
    };

    EXPECT_EQ (names (panel()), "%PARENT%.data %PARENT%.childPanels %PARENT%.paintRoutine %PARENT%.timerCallback "
                                "%PARENT%.mouseCallback");
    // E has empty data, no children and no callbacks, so nothing is listed: a member shows up only
    // once it holds something.
    EXPECT_EQ (names (panel ("E")), "");
    // An index past the end gives a null pointer and not an error; P lists five members here.
    EXPECT_EQ (panel().getChildElement (9), nullptr);

    // The views read the current values.
    auto data = panel().getChildElement (0);
    // The element was fetched before this change, so reading 7 afterwards shows that it looks the
    // value up each time and holds no copy from the time it was made.
    eval ("P.data.level = 7;");
    EXPECT_EQ (data->getVariantCopy()["level"].toString(), "7");
    EXPECT_EQ (panel().getChildElement (1)->getVariantCopy().size(), 1);

    // Once the callbacks are cancelled the list is made anew, without them.
    panel().cancelPendingCallbacks();
    // Cancelling removes the timer and mouse callbacks, while the paint routine, the data and the
    // child panels stay.
    EXPECT_EQ (names (panel()), "%PARENT%.data %PARENT%.childPanels %PARENT%.paintRoutine");
}

// An object value's undo event holds copies of both values and the panel weakly: it sets
// them with changed, and answers false once the panel is gone.
TEST_F (PanelFixture, TheObjectUndoEventSetsCopiesAndFailsWithoutItsPanel)
{
    compile ("const var P = Content.addPanel(\"P\", 0, 0);\n"
             "var oldValue = {a: 1}; var newValue = {a: 2};");

    PanelComplexDataUndoEvent event (panel(), 0, eval ("oldValue"), eval ("newValue"));
    EXPECT_EQ (event.getIndex(), 0);
    // Changes the originals after the event was made. If the event shared them, perform() would
    // set 20 and undo() would set 10 instead of 2 and 1.
    eval ("oldValue.a = 10; newValue.a = 20;");

    ASSERT_TRUE (event.perform());
    EXPECT_EQ ((int) eval ("P.getValue().a"), 2);
    ASSERT_TRUE (event.undo());
    EXPECT_EQ ((int) eval ("P.getValue().a"), 1);

    // Destroys the module and with it the panel, while the event lives on as a local variable.
    // Both calls below must notice that the panel is gone and must not touch it.
    module = nullptr;
    EXPECT_FALSE (event.perform());
    EXPECT_FALSE (event.undo());
}

TEST_F (PanelFixture, TheUndoableValueRestoresNumbersAndObjects)
{
    compile ("const var P = Content.addPanel(\"P\", 0, 0);");
    auto* undo = mc.host()->getControlUndoManager();

    eval ("P.setValue(0.2)");
    // The arguments are the old value, the new value and the index. The undo returns to the old
    // value passed here, which is why it matches the 0.2 set before.
    eval ("P.setPanelValueWithUndo(0.2, 0.8, 0)");
    EXPECT_FLOAT_EQ ((float) (double) eval ("P.getValue()"), 0.8f);
    undo->undo();
    EXPECT_FLOAT_EQ ((float) (double) eval ("P.getValue()"), 0.2f);

    // Objects take another way than numbers: they need an event that holds both objects, as an
    // attribute is a plain number.
    eval ("P.setPanelValueWithUndo({a: 1}, {a: 2}, 0);");
    EXPECT_EQ ((int) eval ("P.getValue().a"), 2);
    undo->undo();
    EXPECT_EQ ((int) eval ("P.getValue().a"), 1);

    // A number goes through the processor's attribute: its undo reaches the control of that
    // index also once the panel that asked for it was made anew.
    undo->beginNewTransaction();
    eval ("P.setPanelValueWithUndo(0.3, 0.6, 0)");
    // Closes the transaction opened before the call, so the undo below takes back just the change
    // from 0.3 to 0.6 and nothing from the steps above.
    undo->beginNewTransaction();
    auto& content = *module->getContent();
    // Makes the components anew, so the panel in the content is no longer the one that asked for
    // the change.
    content.rebuildComponentListFromValueTree();
    ASSERT_TRUE (undo->undo());
    // Read through the content's index and not through the script's P, because P may still refer
    // to the panel from before the rebuild.
    EXPECT_FLOAT_EQ ((float) (double) content.getComponentByIndex (0)->getValue(), 0.3f);
}

TEST_F (PanelFixture, AnUnknownCursorNameGivesTheNormalCursor)
{
    compile ("const var P = Content.addPanel(\"P\", 0, 0);");

    eval ("P.setMouseCursor(\"PointingHandCursor\", 0, 0);");
    // The cursor type is the position of its name in the list of cursor names, so the order of
    // that list matters.
    EXPECT_EQ (panel().getMouseCursor().type, VarConversions::getCursorNames().indexOf ("PointingHandCursor"));

    // The pointing hand was set just before, so the unknown name has to change the cursor
    // actively: leaving the old one in place would fail.
    eval ("P.setMouseCursor(\"NoSuchCursor\", 0, 0);");
    EXPECT_EQ (panel().getMouseCursor().type, 2) << "NormalCursor, not ParentCursor";
}

TEST_F (PanelFixture, CursorAndImageChecksReportTheirTextsAndGoOn)
{
    compile ("const var P = Content.addPanel(\"P\", 0, 0);");

    struct Case
    {
        const char* call;
        const char* error;
    };

    // The hit point includes the lower edges and excludes the upper ones: 0.0 and 0.99 pass, while
    // 1.0, 1.01 and -0.01 are refused on either axis. An empty error text marks a call that must
    // report nothing.
    for (const auto& c :
         { Case{ "P.setMouseCursor(\"PointingHandCursor\", 0, 0);", "" },
           Case{ "P.setMouseCursor(\"NoSuchCursor\", 0, 0);", "Unknown Cursor name. Use the JUCE enum as string" },
           Case{ "P.setMouseCursor(5, 0, 0);", "pathIcon is not a path" },
           Case{ "P.setMouseCursor(Content.createPath(), 0xFFFFFFFF, [0.99, 0.99]);", "" },
           Case{ "P.setMouseCursor(Content.createPath(), 0xFFFFFFFF, [1.0, 0.5]);",
                 "hitPoint must be within [0, 0, 1, 1] area" },
           Case{ "P.setMouseCursor(Content.createPath(), 0xFFFFFFFF, [0.5, 1.0]);",
                 "hitPoint must be within [0, 0, 1, 1] area" },
           Case{ "P.setMouseCursor(Content.createPath(), 0xFFFFFFFF, [0.0, 0.0]);", "" },
           Case{ "P.setMouseCursor(Content.createPath(), 0xFFFFFFFF, [1.01, 0.5]);",
                 "hitPoint must be within [0, 0, 1, 1] area" },
           Case{ "P.setMouseCursor(Content.createPath(), 0xFFFFFFFF, [0.5, -0.01]);",
                 "hitPoint must be within [0, 0, 1, 1] area" },
           Case{ "P.setImage(\"x\", 3, 4);", "Can't offset both dimensions. Either x or y must be 0" },
           Case{ "P.loadImage(\"{PROJECT_FOLDER}missing.png\", \"m\");",
                 "Image {PROJECT_FOLDER}missing.png not found. " } })
    {
        eval ("P.setMouseCursor(\"NormalCursor\", 0, 0);");
        auto& p = panel();
        // The last error stays in place after a call that succeeds, so the rows without an error
        // compare with this earlier text and not with an empty one.
        const auto before = p.getLastReportedError();
        eval (c.call);

        if (juce::String (c.error).isEmpty())
            EXPECT_EQ (p.getLastReportedError(), before) << c.call;
        else
            EXPECT_EQ (p.getLastReportedError(), c.error) << c.call;
    }

    // After all the refused calls a valid one still takes effect, so a reported error does not
    // leave the panel stuck.
    eval ("P.setMouseCursor(\"PointingHandCursor\", 0, 0);");
    EXPECT_EQ (panel().getMouseCursor().type, VarConversions::getCursorNames().indexOf ("PointingHandCursor"));
    // The failed load must not leave an entry under the name it was given.
    EXPECT_FALSE ((bool) eval ("P.isImageLoaded(\"m\")"));
}

TEST_F (PanelFixture, ASuspensionStopsThePanelTimersAndTheResumeRestartsThoseThatRan)
{
    // Three states before the suspension: a timer that runs, one that was started and stopped
    // again, and one that was never started. Only the first may run after the resume.
    compile ("const var Running = Content.addPanel(\"Running\", 0, 0);\n"
             "Running.setTimerCallback(function() {}); Running.startTimer(250);\n"
             "const var Stopped = Content.addPanel(\"Stopped\", 0, 0);\n"
             "Stopped.setTimerCallback(function() {}); Stopped.startTimer(100); Stopped.stopTimer();\n"
             "const var Never = Content.addPanel(\"Never\", 0, 0);\n"
             "var flags = [];\n"
             "Content.setSuspendTimerCallback(function(isSuspended) { flags.push(isSuspended); });");

    struct Case
    {
        const char* panel;
        bool runsAfterResume;
        int interval;
    };

    const Case cases[] = { { "Running", true, 250 }, { "Stopped", false, -1 }, { "Never", false, -1 } };
    // The module is addressed as the timer manager, the role in which it is told about a
    // suspension and passes it on to its panels.
    auto& manager = static_cast<SuspendableTimer::Manager&> (*module);

    manager.suspendStateChanged (true);

    for (const auto& c : cases)
    {
        EXPECT_FALSE (panel (c.panel).isTimerRunning()) << c.panel << " while suspended";
        // Every panel counts as suspended, also those whose timer was not running, so the flag
        // says nothing about whether the timer will restart.
        EXPECT_TRUE (panel (c.panel).isSuspended()) << c.panel;
    }

    manager.suspendStateChanged (false);

    for (const auto& c : cases)
    {
        EXPECT_EQ (panel (c.panel).isTimerRunning(), c.runsAfterResume) << c.panel << " after the resume";
        // The interval of 250 survives the suspension. The stopped panel gives -1 and not its
        // former 100, because a timer that is not running has no interval.
        EXPECT_EQ (panel (c.panel).getTimerInterval(), c.interval) << c.panel;
    }

    // The script's callback may run later on the scripting thread, so the test waits for both
    // calls. The order of the flags then shows the suspension first and the resume second.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (int) evalUnderScriptLock ("flags.length") == 2; }));
    EXPECT_TRUE ((bool) evalUnderScriptLock ("flags[0]"));
    EXPECT_FALSE ((bool) evalUnderScriptLock ("flags[1]"));
}

// The reference check walks a panel's data as the panel's own child, named by the panel.
TEST_F (PanelFixture, TheReferenceCheckFindsAPanelThatItsDataHolds)
{
    compile ("const var P = Content.addPanel(\"P\", 0, 0);\nP.data.owner = P;\n");

    ReferenceCheckState state;
    // The answer is false when a cycle is found, and the state then carries the text that names
    // it.
    EXPECT_FALSE (CyclicReferenceCheck::collectRoot (*module->getScriptEngine()->getRootObject(), state));
    // The path starts at the root namespace and goes through the panel's data to the property that
    // points back at the panel.
    EXPECT_EQ (state.cycleText, "Reference: P -> rootNamespace.P.data.owner");

    // Emptying the data object removes the reference back to the panel and thereby breaks the
    // cycle.
    panel().getDataObject().getDynamicObject()->clear();
    // A second state, because the first one still holds the cycle found before.
    ReferenceCheckState second;
    EXPECT_TRUE (CyclicReferenceCheck::collectRoot (*module->getScriptEngine()->getRootObject(), second))
        << second.cycleText;
}

} // namespace vezu::test
