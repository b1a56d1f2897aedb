// The background task: external processes (their lines with CR and LF, the rest without a line
// end, exit codes, a command that cannot start, an abort of a process that hangs, a process that
// writes fast read at a bounded rate), script functions on its thread that are stopped without
// terminating the thread, the finish callback, its properties and progress, and the call with the
// voices killed.

#include "support/TestPaths.h"
#include "engine/SampleManager.h"
#include "support/MessageLoop.h"

#include "scripting/api/engine/ScriptBackgroundTask.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

namespace vezu::test
{
namespace
{
using Task = ScriptingObjects::ScriptBackgroundTask;

struct BackgroundTask : ::testing::Test
{
    HeadlessModuleHost mc;
    std::unique_ptr<JavascriptMidiProcessor> module =
        std::make_unique<JavascriptMidiProcessor> (mc.controller(), "Script");

    BackgroundTask() { compile(); }

    ~BackgroundTask() override
    {
        // The engine goes first: it stops what still runs.
        module = nullptr;
        runMessageLoopUntil ([] { return false; }, 20);
    }

    void compile (const juce::String& extra = {})
    {
        const juce::String helper (VEZU_TEST_TASK_HELPER);
        compileScript (*module,
                       "const var HELPER = \"" + helper +
                           "\";\n"
                           "var calls = [];\nvar finishes = [];\nvar n = 0;\n"
                           "const var T = Engine.createBackgroundTask(\"Worker\");\n"
                           "function log(task, finished, value) { calls.push([task == T, finished, value]); }\n" +
                           extra);
        module->getScriptEngine()->setCallbackTimeLimit (0.3);
    }

    juce::var eval (const juce::String& code) { return module->getScriptEngine()->evaluate (code); }

    void run (const juce::String& code)
    {
        const auto r = module->getScriptEngine()->execute (code);
        EXPECT_TRUE (r.wasOk()) << code << ": " << r.getErrorMessage();
    }

    // For reads while the scripting thread may be running the finish callback.
    juce::var evalUnderScriptLock (const juce::String& code)
    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        return eval (code);
    }

    Task& task()
    {
        auto* t = dynamic_cast<Task*> (eval ("T").getObject());
        EXPECT_NE (t, nullptr);
        return *t;
    }

    /** The run started by the code, to its end; the log calls as text lines. */
    juce::StringArray runToEnd (const juce::String& code)
    {
        if (code.isNotEmpty())
            run (code);

        EXPECT_TRUE (runMessageLoopUntil ([this] { return !task().isThreadRunning(); }, 20000)) << code;

        juce::StringArray lines;

        for (int i = 0; i < (int) eval ("calls.length"); ++i)
        {
            const auto c = "calls[" + juce::String (i) + "]";
            lines.add (juce::String ((bool) eval (c + "[0]") ? "task" : "other") + ", " +
                       ((bool) eval (c + "[1]") ? "true" : "false") + ", " + eval (c + "[2]").toString());
        }

        return lines;
    }
};
} // namespace

TEST_F (BackgroundTask, ProcessLinesEndWithTheirLineEndAndTheRestComesLast)
{
    // Written as the helper exits: the lines read in the loop and the rest read after it make
    // up the whole output, each piece with its line end.
    const auto lines = runToEnd ("T.runProcess(HELPER, [\"lines\"], log);");
    ASSERT_FALSE (lines.isEmpty());
    EXPECT_EQ (lines[lines.size() - 1], "task, true, 0");

    juce::String written;

    for (int i = 0; i < (int) eval ("calls.length") - 1; ++i)
        written << eval ("calls[" + juce::String (i) + "][2]").toString();

    EXPECT_EQ (written, "a\r\nb");
}

TEST_F (BackgroundTask, TheLastCallGivesTheExitCode)
{
    const auto lines = runToEnd ("T.runProcess(HELPER, \"exit 3\", log);");
    EXPECT_EQ (lines, juce::StringArray ({ "task, false, ending\n", "task, true, 3" }));
}

TEST_F (BackgroundTask, ACommandThatCannotStartGivesOneCallWithMinusOne)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto notExecutable = folder.getChildFile ("not-executable.txt");
    ASSERT_TRUE (notExecutable.replaceWithText ("text"));

    for (const auto& command : { juce::String ("/nonexistent/command"), juce::String ("vezu-no-such-command-here"),
                                 folder.getFullPathName(), notExecutable.getFullPathName() })
    {
        run ("calls = [];");
        const auto lines = runToEnd ("T.runProcess(\"" + command + "\", [], log);");
        EXPECT_EQ (lines, juce::StringArray ({ "task, true, -1" })) << command;
    }

    // An empty argument list runs nothing and calls nothing.
    run ("calls = [];");
    EXPECT_TRUE (runToEnd ("T.runProcess(\" \", [\"\", \"  \"], log);").isEmpty());
}

TEST_F (BackgroundTask, AnAbortedProcessEndsWithMinusTwo)
{
    run ("T.runProcess(HELPER, [\"hang\"], log);");
    ASSERT_TRUE (task().isThreadRunning());

    // Blocking: returns once the run has ended, well before the helper's 60 s.
    task().sendAbortSignal (true);
    EXPECT_FALSE (task().isThreadRunning());

    const auto lines = runToEnd ("");
    ASSERT_FALSE (lines.isEmpty());
    EXPECT_EQ (lines[lines.size() - 1], "task, true, -2");
    EXPECT_LE (lines.size(), 2);
}

TEST_F (BackgroundTask, LinesComeOneByOneWhileTheProcessRunsAndWhatIsLeftComesInOneCall)
{
    run ("var texts = [];"
         "function collect(task, finished, value) { if (!finished) texts.push(value); }");
    runToEnd ("T.runProcess(HELPER, [\"paced\", \"2000\"], collect);");

    juce::String flood;

    for (int i = 0; i < 2000; ++i)
        flood << "line " << i << "\n";

    const int numTexts = (int) eval ("texts.length");
    ASSERT_GE (numTexts, 2);
    EXPECT_EQ (eval ("texts[0]").toString(), "first\n") << "the blank line is dropped";

    juce::String rest;

    for (int i = 1; i < numTexts; ++i)
        rest << eval ("texts[" + juce::String (i) + "]").toString();

    EXPECT_EQ (rest, flood) << "nothing lost";
    EXPECT_LT (numTexts, 500) << "read a byte per pass, the lines written before the exit arrive together";
}

TEST_F (BackgroundTask, ArgumentListsAreSplitCleanedAndTrimmed)
{
    struct Case
    {
        juce::var args;
        juce::StringArray expected;
    };

    const Case cases[] = {
        { "-x \"a b\" c", { "cmd", "-x", "a b", "c" } },
        { "'one two'  three", { "cmd", "one two", "three" } },
        { juce::Array<juce::var>{ " padded ", 5, "", "  " }, { "cmd", "padded", "5" } },
        { 12, { "cmd" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Task::buildArgumentList ("cmd", c.args), c.expected) << c.args.toString();

    EXPECT_TRUE (Task::buildArgumentList ("", juce::var()).isEmpty());
}

TEST_F (BackgroundTask, AStopWaitsForTheRunInsteadOfTerminatingTheThread)
{
    // The first function polls and ends; the second ignores the signal and ends by the engine's
    // time limit. Neither thread is terminated: the finish callback hears both ends.
    compile ("T.setFinishCallback(function(finished, cancelled) { finishes.push([finished, cancelled]); });");

    for (const auto* body : { "while (!t.shouldAbort()) { n++; }", "while (true) { n++; }" })
    {
        {
            LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
            run ("finishes = [];");
        }
        run (juce::String ("T.callOnBackgroundThread(function(t) { ") + body + " });");
        ASSERT_TRUE (task().isThreadRunning()) << body;

        task().sendAbortSignal (true);
        EXPECT_FALSE (task().isThreadRunning()) << body;

        ASSERT_TRUE (runMessageLoopUntil ([this] { return (int) evalUnderScriptLock ("finishes.length") == 2; }))
            << body;
        EXPECT_EQ (ObjectWithJSONConverter::toJSONString (evalUnderScriptLock ("finishes")),
                   "[[false, false], [true, true]]")
            << body;
    }
}

TEST_F (BackgroundTask, ARecompilationEndsARunawayRunBeforeTheEngineGoes)
{
    run ("T.callOnBackgroundThread(function(t) { while (true) { n++; } });");
    const juce::WeakReference<Task> old (&task());
    ASSERT_TRUE (old->isThreadRunning());

    compile();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return old.get() == nullptr; }));
}

TEST_F (BackgroundTask, ATaskNoScriptHoldsLivesUntilItsRunEnds)
{
    // Its run keeps it; the last reference goes at the run's end (the task is then deleted on the
    // message thread, never on its own).
    run ("var loose = Engine.createBackgroundTask(\"Loose\"); loose.runProcess(HELPER, [\"lines\"], log);");
    const juce::WeakReference<Task> loose (dynamic_cast<Task*> (eval ("loose").getObject()));
    ASSERT_NE (loose.get(), nullptr);
    run ("loose = undefined;");

    ASSERT_TRUE (runMessageLoopUntil ([&] { return loose.get() == nullptr; }, 20000));
    EXPECT_GE ((int) eval ("calls.length"), 2);
    EXPECT_TRUE (eval ("calls[0][2]").toString().startsWith ("a\r"));
    EXPECT_FALSE ((bool) eval ("calls[0][0]")) << "the loose task is not T";
}

TEST_F (BackgroundTask, PropertiesProgressAndStatus)
{
    EXPECT_TRUE (eval ("T.getProperty(\"never\")").isVoid());
    run ("T.setProperty(\"k\", [1, 2]);");
    EXPECT_EQ ((int) eval ("T.getProperty(\"k\")[1]"), 2);

    run ("T.setProgress(1.5);");
    EXPECT_EQ ((double) eval ("T.getProgress()"), 1.0);
    run ("T.setProgress(-1);");
    EXPECT_EQ ((double) eval ("T.getProgress()"), 0.0);

    run ("T.setForwardStatusToLoadingThread(true); T.setProgress(1.5); T.setStatusMessage(\"half\");");
    EXPECT_EQ (mc.getSampleManager().getPreloadProgress(), 1.5);
    EXPECT_EQ (mc.getSampleManager().getPreloadMessage(), "half");
    EXPECT_EQ (eval ("T.getStatusMessage()").toString(), "half");

    // Not running: an abort does nothing; a non-function starts nothing.
    run ("T.sendAbortSignal(false); T.callOnBackgroundThread(5); T.runProcess(HELPER, [], 5);");
    EXPECT_FALSE (task().isThreadRunning());
    EXPECT_FALSE ((bool) eval ("T.killVoicesAndCall(5)"));
}

TEST_F (BackgroundTask, KillVoicesAndCallRunsTheFunctionOnce)
{
    run ("var killed = 0;");
    const auto ranAtOnce = (bool) eval ("T.killVoicesAndCall(function() { killed++; })");

    if (ranAtOnce)
    {
        EXPECT_EQ ((int) eval ("killed"), 1);
    }

    EXPECT_TRUE (runMessageLoopUntil ([this] { return (int) evalUnderScriptLock ("killed") == 1; }));
}

} // namespace vezu::test
