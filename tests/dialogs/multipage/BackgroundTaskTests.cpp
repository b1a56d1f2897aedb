// Background tasks driven through a dialog in process: the job's error, retry and stop, the
// wait of "Next" for a submit task, jobs of elements without id, and the kinds' work against
// files made here, a loopback HTTP listener and a helper program. Nothing reaches the network.

#include "dialogs/multipage/ActionDialog.h"
#include "dialogs/multipage/BackgroundTasks.h"

#include "support/LocalHttpListener.h"
#include "support/TestPaths.h"
#include "streaming/archive/ZevuArchiver.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>

namespace
{
using namespace vezu::multipage;
using factory::BackgroundTask;
using vezu::test::ActionDialog;

// Markdown: two blanks before the line break force a new line. The log and the popup are both
// compared with this text character for character.
const juce::String lostConnection = "**Lost connection**.  \nPlease ensure that your internet connection is stable and "
                                    "click the retry button to resume the download process.";

// Until the job thread is idle and what it posted was delivered. A stopped thread leaves its
// jobs queued for a retry.
bool waitForTasks (ActionDialog& d, int timeoutMs = 20000, bool stopped = false)
{
    // With stopped set, the queue is not looked at, because a stopped job stays in it and the wait
    // would run into its time-out. The result is false on a time-out, so callers assert it.
    const auto idle = vezu::test::pumpUntil (
        [&] { return !d.state->isThreadRunning() && (stopped || d.state->getNumPendingJobs() == 0); }, timeoutMs);
    ActionDialog::pump (50);
    return idle;
}

// Takes the progress lines that start with "ERROR: " and strips that prefix, in the order they
// were logged. Errors of an earlier run stay in the list until the log is cleared.
juce::StringArray errors (const ActionDialog& d)
{
    juce::StringArray result;

    for (const auto& l : d.lines (MessageType::Progress))
        if (l.startsWith ("ERROR: "))
            result.add (l.fromFirstOccurrenceOf ("ERROR: ", false, false));

    return result;
}

// Returns a JSON string with its quotes and escapes. Callers that want to add arguments to a
// command cut off the closing quote and put it back at the end.
juce::String quoted (const juce::String& text)
{
    return juce::JSON::toString (text);
}

// The extra text is raw JSON members without a leading comma: task ("DummyWait", "wait",
// R"("NumTodo": 4)") gives { "Type": "DummyWait", "ID": "wait", "NumTodo": 4 }. Results joined
// with a comma stand on one page, while separate list entries of ActionDialog are separate pages.
juce::String task (const juce::String& type, const juce::String& id, const juce::String& extra = {})
{
    return R"({ "Type": ")" + type + R"(", "ID": ")" + id + "\"" + (extra.isEmpty() ? "" : ", " + extra) + " }";
}

// Entry names are written as given, also ones with "../" in them, which the tests on climbing
// entries need. It returns void so that ASSERT can be used, and such an ASSERT leaves only this
// function, not the test that called it.
void writeZip (const juce::File& zipFile, const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries)
{
    juce::ZipFile::Builder builder;

    for (const auto& [name, data] : entries)
        builder.addEntry (new juce::MemoryInputStream (data, true), 9, name, juce::Time::getCurrentTime());

    // A FileOutputStream starts at the end of an existing file, so an old archive has to go first.
    zipFile.deleteFile();
    juce::FileOutputStream out (zipFile);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (builder.writeToStream (out, nullptr));
}

juce::MemoryBlock textBlock (const juce::String& s)
{
    return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8());
}

// Makes 441 samples at 44100 Hz, which is 10 ms of a quiet mono sine in 16 bits. The unzip test
// finds the same 441 samples in the converted file.
juce::MemoryBlock flacBlock()
{
    juce::AudioSampleBuffer b (1, 441);

    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (0, i, 0.25f * std::sin ((float) i * 0.1f));

    juce::MemoryBlock data;
    juce::FlacAudioFormat flac;
    // The writer takes over the stream and deletes it; the stream in turn writes into the block
    // above.
    std::unique_ptr<juce::AudioFormatWriter> w (
        flac.createWriterFor (new juce::MemoryOutputStream (data, false), 44100.0, 1, 16, {}, 0));
    EXPECT_NE (w, nullptr);
    w->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    // Deleting the writer finishes the FLAC data and closes its stream. The block is complete only
    // after this.
    w.reset();
    return data;
}

TEST (MultipageBackgroundTasks, ALostConnectionFailsAtTheSameStepAgainAfterRetry)
{
    ActionDialog d ({ task ("DummyWait", "wait", R"("FailIndex": 5, "NumTodo": 10, "WaitTime": 5)") });
    auto* t = d.find<BackgroundTask> ("wait");
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (t->getDescription(), "Dummy Wait");

    const auto job = t->getJob();
    ASSERT_NE (job, nullptr);

    ASSERT_TRUE (waitForTasks (d));
    EXPECT_EQ (errors (d), juce::StringArray (lostConnection));
    EXPECT_TRUE (job->failed);
    // Ten waits are counted from 0 to 9, so failing at index 5 leaves the progress at 5 / 9, about
    // 0.556.
    EXPECT_NEAR (job->progress.load(), 5.0 / 9.0, 1e-9); // the sixth wait ran, not the seventh
    EXPECT_TRUE (t->getRetryButton().isVisible());
    EXPECT_FALSE (t->getStopButton().isVisible());
    // A failed job makes its element the dialog's current error, with the message in a popup on
    // it.
    EXPECT_EQ (d.dialog->getCurrentErrorElement(), t);
    ASSERT_NE (t->getModalHelp(), nullptr);
    EXPECT_FALSE (t->isFinished());

    EXPECT_EQ (t->getModalHelp()->getDisplay().renderer.getCurrentText(), lostConnection);

    // A popup open when the job fails again gives way to the error.
    t->setModalHelp ({});
    // Puts a popup with another text in place of the error's, so that the check after the retry
    // can't pass on the popup of the first failure.
    t->setModalHelp ("some help");
    ASSERT_NE (t->getModalHelp(), nullptr);
    t->getRetryButton().triggerClick();
    // triggerClick only posts a message. Without this pump the thread may not have started yet,
    // and the wait below could take the state before the retry for the end of it.
    ActionDialog::pump (20);
    ASSERT_TRUE (waitForTasks (d));
    ActionDialog::pump (20);
    // The log keeps the first failure, so the second one makes two equal entries.
    EXPECT_EQ (errors (d), juce::StringArray (lostConnection, lostConnection));
    EXPECT_NEAR (job->progress.load(), 5.0 / 9.0, 1e-9);
    EXPECT_TRUE (t->getRetryButton().isVisible());
    // A failed job leaves the queue but does not count as finished.
    EXPECT_EQ (d.state->getNumFinishedJobs(), 0);
    ASSERT_NE (t->getModalHelp(), nullptr);
    EXPECT_EQ (t->getModalHelp()->getDisplay().renderer.getCurrentText(), lostConnection);
}

TEST (MultipageBackgroundTasks, AFailedTaskThatIsNotCalledOnDemandKeepsNextOff)
{
    // An empty trigger lets the task start with its page, and "OnSubmit" holds it back until Next
    // is pressed. A failure has to block the way forward in both cases.
    for (const juce::String trigger : { "", "OnSubmit" })
    {
        const auto props = R"("FailIndex": 1, "NumTodo": 4, "WaitTime": 5)" +
                           (trigger.isEmpty() ? juce::String() : R"(, "EventTrigger": ")" + trigger + "\"");
        ActionDialog d ({ task ("DummyWait", "wait", props), R"({ "Type": "MarkdownText", "Text": "second" })" });
        auto* t = d.find<BackgroundTask> ("wait");
        ASSERT_NE (t, nullptr);

        // The return value is not looked at here; the call is only needed to start the submit
        // task.
        if (trigger == "OnSubmit")
            d.dialog->navigate (true);

        ASSERT_TRUE (waitForTasks (d)) << trigger;
        ASSERT_EQ (d.dialog->getCurrentErrorElement(), t) << trigger;
        EXPECT_FALSE (d.dialog->getNextButton().isEnabled()) << trigger;
        EXPECT_EQ (d.currentPageIndex(), 0) << trigger;
    }
}

TEST (MultipageBackgroundTasks, ASucceededTaskIsFinishedAndNotQueuedAgainWhenItsPageIsShownAgain)
{
    ActionDialog d ({ task ("DummyWait", "wait", R"("NumTodo": 4, "WaitTime": 5, "Text": "Counting")") });
    auto* t = d.find<BackgroundTask> ("wait");
    ASSERT_NE (t, nullptr);
    ASSERT_TRUE (waitForTasks (d));

    EXPECT_TRUE (errors (d).isEmpty());
    EXPECT_TRUE (t->isFinished());
    // The last of the four waits has index 3, and 3 / 3 is exactly 1.
    EXPECT_DOUBLE_EQ (t->getJob()->progress.load(), 1.0);
    EXPECT_FALSE (t->getRetryButton().isVisible());
    EXPECT_FALSE (t->getStopButton().isVisible());
    EXPECT_TRUE (d.lines (MessageType::Action).contains ("Background task: Dummy Wait"));

    const auto job = t->getJob();
    d.dialog->refreshCurrentPage();
    // Looked up again, because showing the page again may build new elements; the old pointer is
    // not used after the refresh.
    auto* again = d.find<BackgroundTask> ("wait");
    ASSERT_NE (again, nullptr);
    // The element gets the job that already ran back from the state, and with it the finished
    // mark. A new job here would run the work a second time.
    EXPECT_EQ (again->getJob(), job);
    EXPECT_TRUE (again->isFinished());
    EXPECT_FALSE (d.state->isThreadRunning());
    EXPECT_EQ (d.state->getNumPendingJobs(), 0);
}

TEST (MultipageBackgroundTasks, TasksWithoutIdEachRunAJobOfTheirOwn)
{
    const auto noId = R"({ "Type": "DummyWait", "NumTodo": 2, "WaitTime": 5 })";
    ActionDialog d ({ juce::String (noId) + ", " + noId });

    const auto tasks = d.all<BackgroundTask>();

    ASSERT_EQ (tasks.size(), 2u);
    // Both elements have no id. If the state told jobs apart by the id alone, the second element
    // would be given the job of the first and only one would run.
    EXPECT_NE (tasks[0]->getJob(), tasks[1]->getJob());
    ASSERT_TRUE (waitForTasks (d));
    EXPECT_EQ (d.state->getNumFinishedJobs(), 2);
    EXPECT_TRUE (tasks[0]->isFinished());
    EXPECT_TRUE (tasks[1]->isFinished());
}

TEST (MultipageBackgroundTasks, StopEndsTheWaitAndLeavesTheRetryButton)
{
    // 1000 waits of 20 ms take about 20 seconds, so the run can't end by itself before the stop.
    ActionDialog d ({ task ("DummyWait", "wait", R"("NumTodo": 1000, "WaitTime": 20)") });
    auto* t = d.find<BackgroundTask> ("wait");
    ASSERT_NE (t, nullptr);
    // The stop button shows only while the job runs, so this also waits for the thread to get to
    // work.
    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return t->getStopButton().isVisible(); }));

    t->getStopButton().triggerClick();
    ActionDialog::pump (20);
    // The stopped job stays queued for a retry, hence the last argument. The limit of 5 seconds is
    // far below the full run, so a stop that is ignored fails here.
    ASSERT_TRUE (waitForTasks (d, 5000, true));

    // One stop leaves two entries, in this order.
    EXPECT_EQ (errors (d), juce::StringArray ("aborted", "This action was cancelled by the user"));
    EXPECT_TRUE (t->getRetryButton().isVisible());
    EXPECT_FALSE (t->getStopButton().isVisible());
}

TEST (MultipageBackgroundTasks, NextWaitsForASubmitTaskAndMovesOnWhenItSucceeds)
{
    ActionDialog d ({ task ("DummyWait", "wait", R"("NumTodo": 3, "WaitTime": 5, "EventTrigger": "OnSubmit")"),
                      R"({ "Type": "MarkdownText", "Text": "second" })" });
    auto* t = d.find<BackgroundTask> ("wait");
    ASSERT_NE (t, nullptr);
    EXPECT_TRUE (t->isPendingOnSubmit());

    // The answer is false because the submit task has to run first. The dialog remembers the
    // request: once the job succeeds it moves on by itself, without a second call.
    EXPECT_FALSE (d.dialog->navigate (true));
    EXPECT_FALSE (d.dialog->getNextButton().isEnabled());
    // Both buttons are off during the run, so the page can't be left while its job is at work.
    EXPECT_FALSE (d.dialog->getPrevButton().isEnabled());

    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return d.currentPageIndex() == 1; }));
    EXPECT_TRUE (errors (d).isEmpty());
}

TEST (MultipageBackgroundTasks, ATaskFindsItsElementInADialogReopenedOnTheSameState)
{
    ActionDialog d ({ task ("DummyWait", "wait", R"("NumTodo": 2, "WaitTime": 5, "EventTrigger": "OnSubmit")"),
                      R"({ "Type": "MarkdownText", "Text": "second" })" });

    // Closing and showing the dialog again leaves the closed one first among the state's dialogs.
    d.dialog = std::make_unique<vezu::multipage::Dialog> (d.description, *d.state);
    d.dialog->animator.stopTimer();
    d.dialog->refreshCurrentPage();
    // Belongs to the new dialog; the elements of the closed one are gone.
    auto* t = d.find<BackgroundTask> ("wait");
    ASSERT_NE (t, nullptr);

    d.dialog->navigate (true);
    // The page changes only if the job's result reaches the element of the dialog that is open
    // now, and not the first one the state ever knew.
    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return d.currentPageIndex() == 1; }));
    EXPECT_TRUE (d.lines (MessageType::Action).contains ("Background task: Dummy Wait"));
}

TEST (MultipageBackgroundTasks, FinishedJobsEnablePreviousWhichOnTheFirstPageOnlyShowsItAgain)
{
    ActionDialog d ({ task ("DummyWait", "wait", R"("NumTodo": 3, "WaitTime": 5)"),
                      R"({ "Type": "MarkdownText", "Text": "second" })" });
    ASSERT_TRUE (waitForTasks (d));
    // Unlike a submit task, a task that started with its page does not turn the page when it ends.
    EXPECT_EQ (d.currentPageIndex(), 0);
    EXPECT_TRUE (d.dialog->getPrevButton().isEnabled());

    d.dialog->getPrevButton().triggerClick();
    ActionDialog::pump (50);
    EXPECT_EQ (d.currentPageIndex(), 0);
    // Showing the first page again puts the button back to its usual state there, as no page comes
    // before it.
    EXPECT_FALSE (d.dialog->getPrevButton().isEnabled());
    EXPECT_EQ (d.state->getNumFinishedJobs(), 1); // the finished task is not run again
    EXPECT_TRUE (errors (d).isEmpty());
    // The page was built again by the click, so the element is fetched anew for each check.
    ASSERT_NE (d.find<BackgroundTask> ("wait"), nullptr);
    EXPECT_TRUE (d.find<BackgroundTask> ("wait")->isFinished());

    // The finished task is not pending any more, so the first call already moves on.
    EXPECT_TRUE (d.dialog->navigate (true));
    EXPECT_EQ (d.currentPageIndex(), 1);
}

TEST (MultipageBackgroundTasks, LambdaAndCombinedTasksWriteTheStateFromTheJobThread)
{
    // Both write the global state while the message thread reads it; a ThreadSanitizer run
    // checks that the job thread never touches it unguarded.
    ActionDialog d (
        { task ("LambdaTask", "answer", R"("Function": "compute")") + ", " +
          task ("CoallascatedTask", "all",
                R"("Children": [ { "Type": "LambdaTask", "ID": "inner", "Function": "compute", "Text": "one" },
                                             { "Type": "DummyWait", "ID": "skipped", "NumTodo": 2 },
                                             { "Type": "JavascriptFunction", "ID": "script", "Code": "state.fromScript = 7;" } ])") },
        R"({ "skipped": false })");

    // A plain int is enough: the jobs run one after the other on the state's thread, and the count
    // is read only after that thread has ended.
    int calls = 0;
    d.state->setNativeFunction ("compute",
                                [&calls] (const juce::var::NativeFunctionArgs&)
                                {
                                    ++calls;
                                    return juce::var (42);
                                });
    d.dialog->refreshCurrentPage();

    auto* all = d.find<factory::CoallascatedTask> ("all");
    ASSERT_NE (all, nullptr);
    // The switched-off child is still built and listed. It is left out only when the task runs,
    // which the log shows below.
    EXPECT_EQ (all->getChildActions().size(), 3u);

    // The message thread keeps reading while the tasks run.
    const auto idle = vezu::test::pumpUntil (
        [&]
        {
            (void) d.value ("answer");
            (void) d.value ("inner");
            // The same condition as in waitForTasks, written out here because the reads above have
            // to happen on each turn of the loop.
            return !d.state->isThreadRunning() && d.state->getNumPendingJobs() == 0;
        });

    ASSERT_TRUE (idle);
    ActionDialog::pump (50);
    EXPECT_TRUE (errors (d).isEmpty());
    EXPECT_EQ ((int) d.value ("answer"), 42);
    EXPECT_EQ ((int) d.value ("inner"), 42);
    // Set by the script of the third child, so a script run on the job thread reaches the same
    // global state that the message thread reads.
    EXPECT_EQ ((int) d.value ("fromScript"), 7);
    // One call for "answer" and one for "inner".
    EXPECT_EQ (calls, 2);
    EXPECT_TRUE (d.lines (MessageType::Action).contains ("Skip child action skipped"));
    EXPECT_TRUE (d.lines (MessageType::Action).contains ("Perform child action inner"));
    EXPECT_TRUE (all->isFinished());
}

// HTTP --------------------------------------------------------------------------------------

TEST (MultipageBackgroundTasks, AnHttpRequestWithoutResponseFunctionFailsBeforeAnyRequest)
{
    vezu::test::LocalHttpListener server;
    // The code is a valid script that just lacks the function, so the error comes from the check
    // for it and not from a syntax error. The server counts its requests to prove that the check
    // comes first.
    ActionDialog d ({ task ("HttpRequest", "req",
                            "\"Source\": " + quoted (server.getBaseURL() + "api") + R"(, "Code": "var x = 1;")") });
    ASSERT_TRUE (waitForTasks (d));

    EXPECT_EQ (errors (d), juce::StringArray ("no `onResponse()` function found"));
    EXPECT_EQ (server.getNumRequests(), 0u);
}

TEST (MultipageBackgroundTasks, AnHttpRequestPassesItsParametersAndLogsOnlyTheirNames)
{
    // An empty error stands for success: joining an empty list of errors gives an empty string as
    // well.
    struct Case
    {
        int status;
        const char* error;
    };

    for (const auto& c : { Case{ 200, "" }, Case{ 404, "some error" } })
    {
        vezu::test::LocalHttpListener server (
            [&c] (const vezu::test::LocalHttpListener::Request&)
            {
                vezu::test::LocalHttpListener::Response r;
                r.status = c.status;
                // Seven characters but eight bytes, as the accented letter takes two bytes in
                // UTF-8. The length in the log line below tells the two counts apart.
                r.body = juce::String::fromUTF8 ("{\"\xc3\xa9\":1}");
                return r;
            });

        // The parameters are a JSON text inside a JSON string, hence the escaped quotes. "$name"
        // is filled in from the global state, so the server sees "bob".
        ActionDialog d ({ task ("HttpRequest", "req",
                                "\"Source\": " + quoted (server.getBaseURL() + "api") +
                                    R"(, "Parameters": "{ \"token\": \"s3cr3tT0ken\", \"user\": \"$name\" }")") },
                        R"({ "name": "bob" })");
        ASSERT_TRUE (waitForTasks (d));

        EXPECT_EQ (errors (d).joinIntoString ("|"), c.error) << c.status;
        ASSERT_EQ (server.getNumRequests(), 1u);
        // The request must carry the real values, while the log, checked next, may show only the
        // parameter names.
        const auto target = server.getRequests()[0].target;
        EXPECT_TRUE (target.contains ("token=s3cr3tT0ken")) << target;
        EXPECT_TRUE (target.contains ("user=bob")) << target;

        const auto network = d.lines (MessageType::Network);
        EXPECT_FALSE (network.joinIntoString ("\n").contains ("s3cr3tT0ken")) << network.joinIntoString ("\n");
        EXPECT_TRUE (network.joinIntoString ("\n").contains ("?token&user"));
        EXPECT_TRUE (
            network.joinIntoString ("\n").contains ("HTTP Return code " + juce::String (c.status) + ": 7bytes"))
            << "characters, not bytes: the answer has a two-byte letter";
    }
}

TEST (MultipageBackgroundTasks, HostileHttpAnswersFailTheTaskWithTheirReason)
{
    using Response = vezu::test::LocalHttpListener::Response;

    // With declared false the server leaves out the length of its answer, so the client can't know
    // the size before it reads.
    const auto sized = [] (const juce::String& text, bool declared)
    {
        Response r;
        r.body = text;
        r.withoutLength = !declared;
        return r;
    };

    const auto oversized = [] (bool declared)
    {
        Response r;
        // One byte over the limit, filled with zeros. The limit is taken from the class, so this
        // follows when it changes, unlike the "16 MB" in the expected messages.
        r.data.setSize ((size_t) factory::HttpRequest::maxAnswerBytes + 1, true);
        r.withoutLength = !declared;
        return r;
    };

    // The size limit is tried in both ways: with a declared length the answer can be refused at
    // once, without one the client has to count while it reads. The brackets open 50000 levels and
    // must end in a message about the depth, not in a recursion that uses up the stack.
    const struct
    {
        const char* name;
        Response response;
        const char* error;
    } cases[] = {
        { "50 kB of brackets", sized (juce::String::repeatedString ("[", 50000), true), "nests deeper than" },
        { "an object cut short", sized ("{ \"a\": ", false), "line 1, column" },
        { "a declared answer over the limit", oversized (true), "The answer is larger than 16 MB" },
        { "an undeclared answer over the limit", oversized (false), "The answer is larger than 16 MB" },
    };

    for (const auto& c : cases)
    {
        vezu::test::LocalHttpListener server ([&c] (const vezu::test::LocalHttpListener::Request&)
                                              { return c.response; });
        ActionDialog d ({ task ("HttpRequest", "req",
                                "\"Source\": " + quoted (server.getBaseURL() + "api") + R"(, "ParseJSON": true)") });
        ASSERT_TRUE (waitForTasks (d)) << c.name;

        const auto e = errors (d);
        // Exactly one error: a refused answer must not set off a second one, for example from
        // parsing what had arrived so far.
        ASSERT_EQ (e.size(), 1) << c.name << ": " << e.joinIntoString ("|");
        EXPECT_TRUE (e[0].contains (c.error)) << c.name << ": " << e[0];
    }
}

TEST (MultipageBackgroundTasks, StopEndsAnHttpRequestWhoseServerFallsSilent)
{
    vezu::test::LocalHttpListener server (
        [] (const vezu::test::LocalHttpListener::Request&)
        {
            vezu::test::LocalHttpListener::Response r;
            // 100000 characters are announced but the server stops after 10 bytes, so the client
            // goes on waiting for the rest.
            r.body = juce::String::repeatedString ("x", 100000);
            r.stallAfterBytes = 10;
            return r;
        });

    ActionDialog d ({ task ("HttpRequest", "req", "\"Source\": " + quoted (server.getBaseURL() + "api")) });
    // The stop has to meet a request that is already under way, not a job that has yet to start.
    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return server.getNumRequests() == 1; }));
    juce::Thread::sleep (200); // the head and the first bytes arrive, then nothing

    // The server's silence would hold the read for the connection's 5 s time-out; a stop
    // cancels it, so the thread ends without being killed (JUCE's transfer notices the cancel
    // when its wait of up to a second for the socket ends).
    EXPECT_TRUE (d.state->stopThread (3000));
    EXPECT_TRUE (d.lines (MessageType::Network).joinIntoString ("\n").contains ("Calling"));
}

// Downloads ---------------------------------------------------------------------------------

TEST (MultipageBackgroundTasks, ADownloadStoresItsTargetAMissingServerFailsAndNoWebSourceSimulates)
{
    vezu::test::LocalHttpListener server (
        [] (const vezu::test::LocalHttpListener::Request&)
        {
            vezu::test::LocalHttpListener::Response r;
            r.body = "payload of the download";
            return r;
        });

    {
        // The target lies in a folder "sub" that does not exist yet; the task has to make it. The
        // query value "s3cr3t" is there to be searched for in the log.
        ActionDialog d ({ task ("DownloadTask", "file1",
                                "\"Source\": " + quoted (server.getBaseURL() + "f.bin?key=s3cr3t&part=2") +
                                    R"(, "Target": "$dir/sub/f.bin")") });
        ASSERT_TRUE (waitForTasks (d));
        EXPECT_TRUE (errors (d).isEmpty()) << errors (d).joinIntoString ("|");
        const auto network = d.lines (MessageType::Network);
        // The query is logged by its names alone: "?key=s3cr3t&part=2" becomes "?key&part".
        EXPECT_TRUE (network.contains ("Download " + server.getBaseURL() + "f.bin?key&part"))
            << network.joinIntoString ("\n");
        EXPECT_FALSE (network.joinIntoString ("\n").contains ("s3cr3t"));
        const auto target = d.folder.getChildFile ("sub/f.bin");
        EXPECT_EQ (target.loadFileAsString(), "payload of the download");
        // On success the task stores the full path of the target under its own id. The failed and
        // the simulated downloads below leave the id unset, so other code can tell by it whether a
        // file is there.
        EXPECT_EQ (d.value ("file1").toString(), target.getFullPathName());
        EXPECT_TRUE (d.lines (MessageType::Network).contains ("Download complete"));
    }

    // A server that is not there.
    {
        // Nothing is expected to listen on this loopback port, so the connection fails without
        // leaving the machine.
        ActionDialog d ({ task ("DownloadTask", "file2", R"("Source": "http://127.0.0.1:1/nothing")") });
        ASSERT_TRUE (waitForTasks (d));
        EXPECT_EQ (errors (d), juce::StringArray ("Download failed"));
        EXPECT_FALSE (d.hasValue ("file2"));
    }

    // An empty source, or a text that is no web address, only shows a simulated run.
    for (const juce::String extra : { "", R"("Source": "just-a-word", "Target": "$dir/w.bin")" })
    {
        ActionDialog d ({ task ("DownloadTask", "file3", extra) });
        ASSERT_TRUE (waitForTasks (d));
        EXPECT_TRUE (errors (d).isEmpty()) << extra << ": " << errors (d).joinIntoString ("|");
        // A simulated run ends as finished but leaves no trace: no value, no file and no line
        // about the network.
        EXPECT_FALSE (d.hasValue ("file3")) << extra;
        EXPECT_TRUE (d.find<BackgroundTask> ("file3")->isFinished()) << extra;
        EXPECT_FALSE (d.folder.getChildFile ("w.bin").exists()) << extra;
        EXPECT_TRUE (d.lines (MessageType::Network).isEmpty()) << extra;
    }
}

// Archives ----------------------------------------------------------------------------------

TEST (MultipageBackgroundTasks, UnzipExtractsNestedFoldersAndConvertsLowerCaseFlacOnly)
{
    // The function at the end fills the folder before the dialog starts. The task has no trigger
    // and runs with its page, so an archive written after this line could come too late.
    ActionDialog d (
        { task ("UnzipTask", "unzip",
                R"("Source": "$dir/a.zip", "Target": "$dir/out", "SkipFirstFolder": true, "DecodeFlac": true)") },
        "{}", ActionDialog::defaultProperties(),
        [] (const juce::File& folder)
        {
            // With the first folder skipped, "top/deep/er/b.txt" lands in "out/deep/er/b.txt".
            // "toplevel.txt" lies in no folder, so nothing would be left of its path, and it is
            // dropped.
            writeZip (folder.getChildFile ("a.zip"), { { "top/readme.txt", textBlock ("hello") },
                                                       { "top/deep/er/b.txt", textBlock ("bee") },
                                                       { "top/s/one.flac", flacBlock() },
                                                       { "top/s/TWO.FLAC", flacBlock() },
                                                       { "toplevel.txt", textBlock ("dropped") } });
        });
    ASSERT_TRUE (waitForTasks (d));
    EXPECT_TRUE (errors (d).isEmpty()) << errors (d).joinIntoString ("|");

    const auto out = d.folder.getChildFile ("out");
    EXPECT_EQ (out.getChildFile ("readme.txt").loadFileAsString(), "hello");
    EXPECT_EQ (out.getChildFile ("deep/er/b.txt").loadFileAsString(), "bee");
    // The conversion replaces "one.flac" by "one.wav". It goes by the lower-case ending, so
    // "TWO.FLAC" is extracted as it is.
    EXPECT_FALSE (out.getChildFile ("s/one.flac").exists());
    EXPECT_TRUE (out.getChildFile ("s/TWO.FLAC").existsAsFile());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::FileInputStream (out.getChildFile ("s/one.wav")), true));
    ASSERT_NE (reader, nullptr);
    // The same length as flacBlock wrote, so no sample was lost or added.
    EXPECT_EQ (reader->lengthInSamples, 441);
    EXPECT_FALSE (out.getChildFile ("toplevel.txt").exists());
    // Counts the entries of the archive, including the dropped "toplevel.txt", and not the files
    // that were written.
    EXPECT_TRUE (d.lines (MessageType::FileOperation).contains ("Unzip operation complete (5 files)"));
}

TEST (MultipageBackgroundTasks, UnzipFailsOnAClimbingEntryOrAnEntryThatCannotBeWritten)
{
    {
        ActionDialog d ({ task ("UnzipTask", "unzip", R"("Source": "$dir/a.zip", "Target": "$dir/out")") }, "{}",
                        ActionDialog::defaultProperties(),
                        [] (const juce::File& folder)
                        {
                            // The good entry comes first, so the task gets as far as extracting
                            // before it meets the bad one. The third name starts inside the target
                            // and still leads out of it: "out/sub/../../evil2.txt" is "evil2.txt"
                            // beside "out".
                            writeZip (folder.getChildFile ("a.zip"), { { "fine.txt", textBlock ("ok") },
                                                                       { "../evil.txt", textBlock ("evil") },
                                                                       { "sub/../../evil2.txt", textBlock ("evil") } });
                        });
        ASSERT_TRUE (waitForTasks (d));
        // The task ends at the first climbing entry, so there is one error and it names that
        // entry.
        ASSERT_EQ (errors (d).size(), 1);
        EXPECT_TRUE (errors (d)[0].contains ("../evil.txt")) << errors (d)[0];
        EXPECT_FALSE (d.folder.getChildFile ("evil.txt").exists());
        EXPECT_FALSE (d.folder.getChildFile ("evil2.txt").exists());
        EXPECT_TRUE (d.find<BackgroundTask> ("unzip")->getRetryButton().isVisible());
    }

    // A folder where the entry's file must go: the entry fails, and so does the task.
    ActionDialog d ({ task ("UnzipTask", "unzip", R"("Source": "$dir/a.zip", "Target": "$dir/out")") }, "{}",
                    ActionDialog::defaultProperties(),
                    [] (const juce::File& folder)
                    {
                        writeZip (folder.getChildFile ("a.zip"), { { "blocked.txt", textBlock ("x") } });
                        // create also makes the missing parent folders, which turns "blocked.txt"
                        // into a folder that is not empty.
                        folder.getChildFile ("out/blocked.txt/inside").create();
                    });
    ASSERT_TRUE (waitForTasks (d));
    EXPECT_EQ (errors (d), juce::StringArray ("Can't extract blocked.txt"));
}

TEST (MultipageBackgroundTasks, UnzipRefusesAPathTooLongOrThroughALinkBeforeMakingAFolder)
{
    // 32,000 folders in a 64 kB name, and a name through a link in the target to a folder beside it.
    const auto deep = juce::String::repeatedString ("a/", 32000) + "x.txt";

    // The long name has 2 * 32000 + 5 = 64005 characters, which still fits the 16-bit name length
    // of a zip entry but is far over the limit of 4096.
    const struct
    {
        const char* name;
        juce::String entry;
        const char* error;
    } cases[] = {
        { "a name of 32,000 folders", deep, "has a path longer than 4096 characters" },
        { "a name through a link", "linked/x.txt", "through a link in the target folder: linked/x.txt" },
    };

    for (const auto& c : cases)
    {
        ActionDialog d ({ task ("UnzipTask", "unzip", R"("Source": "$dir/a.zip", "Target": "$dir/out")") }, "{}",
                        ActionDialog::defaultProperties(),
                        [&c] (const juce::File& folder)
                        {
                            writeZip (folder.getChildFile ("a.zip"), { { c.entry, textBlock ("x") } });
                            ASSERT_TRUE (folder.getChildFile ("elsewhere").createDirectory().wasOk());
                            ASSERT_TRUE (folder.getChildFile ("out").createDirectory().wasOk());
                            // The link text is relative to the folder of the link, so "out/linked"
                            // leads to "elsewhere". Extracting "linked/x.txt" through it would put
                            // a file outside the target without any ".." in the entry's name.
                            ASSERT_TRUE (juce::File::createSymbolicLink (folder.getChildFile ("out/linked"),
                                                                         "../elsewhere", false));
                        });
        ASSERT_TRUE (waitForTasks (d)) << c.name;
        ASSERT_EQ (errors (d).size(), 1) << c.name;
        // The message may contain the whole name of 64005 characters, so a failed check prints
        // only its start.
        EXPECT_TRUE (errors (d)[0].contains (c.error)) << c.name << ": " << errors (d)[0].substring (0, 200);
        // Not even the first folder of the long path may exist: the name is checked before
        // anything is made.
        EXPECT_FALSE (d.folder.getChildFile ("out/a").exists()) << c.name;
        EXPECT_EQ (d.folder.getChildFile ("elsewhere").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
            << c.name;
    }
}

TEST (MultipageBackgroundTasks, ZevuCleanupDeletesOnlyTheArchiveParts)
{
    ActionDialog d (
        { task ("ZevuDecoder", "zevu", R"("Source": "$dir/Archive.hr1", "Target": "$dir/out", "Cleanup": true)") },
        "{}", ActionDialog::defaultProperties(),
        [] (const juce::File& folder)
        {
            // An archive of its metadata alone.
            juce::MemoryOutputStream out;
            out.writeInt ((int) zevu::ArchiveFlag::BeginMetadata);
            // Three bytes: the two brackets and the terminating zero of the literal.
            out.write ("{}", 3);
            out.writeInt ((int) zevu::ArchiveFlag::EndMetadata);
            out.writeInt ((int) zevu::ArchiveFlag::EndOfArchive);
            folder.getChildFile ("Archive.hr1").replaceWithData (out.getData(), out.getDataSize());
            // Plain text and no real archive data. It is deleted for its name, which has the
            // ending of a second part.
            folder.getChildFile ("Archive.hr2").replaceWithText ("a second part");
            // Starts like a part but ends in ".txt". A cleanup that matched only the start of the
            // name, or ".hr" anywhere in it, would delete these notes as well.
            folder.getChildFile ("Archive.hr2.txt").replaceWithText ("notes on it");
            folder.getChildFile ("Archive.txt").replaceWithText ("notes");
            folder.getChildFile ("Archive.wav").replaceWithText ("a sample");
        });
    ASSERT_TRUE (waitForTasks (d));
    ASSERT_TRUE (errors (d).isEmpty()) << errors (d).joinIntoString ("|");

    EXPECT_FALSE (d.folder.getChildFile ("Archive.hr1").exists());
    EXPECT_FALSE (d.folder.getChildFile ("Archive.hr2").exists());
    EXPECT_TRUE (d.folder.getChildFile ("Archive.hr2.txt").existsAsFile());
    EXPECT_TRUE (d.folder.getChildFile ("Archive.txt").existsAsFile());
    EXPECT_TRUE (d.folder.getChildFile ("Archive.wav").existsAsFile());
}

// Command lines -----------------------------------------------------------------------------

TEST (MultipageBackgroundTasks, ACommandThatFailsFailsWithItsOutputAndNoShellReadsTheLine)
{
    // A path in JSON quotes. Below, the closing quote is cut off, the arguments are added and the
    // quote is put back, so path and arguments form one command line.
    const auto helper = quoted (juce::String (vezu::test::paths::taskHelper()));

    {
        ActionDialog d (
            { task ("CommandLineTask", "cmd", R"("Code": )" + helper.dropLastCharacters (1) + " exit 1\"") });
        ASSERT_TRUE (waitForTasks (d));
        // The error of a failed command is what the program printed, here "ending" with its line
        // break, and not its exit code.
        EXPECT_EQ (errors (d), juce::StringArray ("ending\n")) << d.lines (MessageType::Action).joinIntoString ("|");
    }

    // Shell syntax is an argument like any other: nothing is created.
    ActionDialog d ({ task ("CommandLineTask", "cmd", R"("Code": "echo hi; touch $dir/made")") });
    ASSERT_TRUE (waitForTasks (d));
    EXPECT_TRUE (errors (d).isEmpty());
    EXPECT_FALSE (d.folder.getChildFile ("made").exists());
    EXPECT_TRUE (d.lines (MessageType::Action).contains ("hi; touch " + d.folder.getFullPathName() + "/made\n"));
}

TEST (MultipageBackgroundTasks, AnEmptyCommandAndOneOfBlanksFailEachWithItsReason)
{
    // Only the truly empty text is caught as empty. Three blanks pass that check and then fail for
    // want of a program to start.
    const std::pair<const char*, const char*> cases[] = {
        { R"("Code": "")", "Command is empty" },
        { R"("Code": "   ")", "command wasn't found" },
    };

    for (const auto& [code, error] : cases)
    {
        ActionDialog d ({ task ("CommandLineTask", "cmd", code) });
        ASSERT_TRUE (waitForTasks (d)) << code;
        EXPECT_EQ (errors (d), juce::StringArray (error)) << code;
    }
}

TEST (MultipageBackgroundTasks, StopEndsARunningCommand)
{
    const auto helper = quoted (juce::String (vezu::test::paths::taskHelper()));
    ActionDialog d (
        { task ("CommandLineTask", "cmd", R"("Code": )" + helper.dropLastCharacters (1) + " hang $dir/started\"") });
    auto* t = d.find<BackgroundTask> ("cmd");
    ASSERT_NE (t, nullptr);
    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return t->getStopButton().isVisible(); }));
    // The helper runs: the stop now ends the program, not a job that has yet to start it.
    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return d.folder.getChildFile ("started").existsAsFile(); }));

    // Taken before the click, so that the limit below covers the whole way from the button to the
    // end of the program.
    const auto start = juce::Time::getMillisecondCounter();
    t->getStopButton().triggerClick();
    // No pump is needed after the click: the helper still keeps the thread running, so this wait
    // can't end too early.
    ASSERT_TRUE (waitForTasks (d, 5000, true));
    // The counter is an unsigned 32-bit number, so the difference stays right when it wraps around
    // to zero between the two readings.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u);
    // This kind of task writes "Aborted" with a capital letter, while DummyWait writes "aborted".
    EXPECT_EQ (errors (d), juce::StringArray ("Aborted", "This action was cancelled by the user"));
}

} // namespace

namespace
{
TEST (MultipageBackgroundTasks, AnInactiveTaskIsNeverPendingAndSaysSoOnItsBar)
{
    ActionDialog d ({ task ("DummyWait", "off", R"("EventTrigger": "OnSubmit", "Text": "Step")") + ", " +
                      task ("DummyWait", "later", R"("EventTrigger": "OnCall", "EmptyText": "Waiting...")") },
                    R"({ "off": false })");
    auto* off = d.find<BackgroundTask> ("off");
    auto* later = d.find<BackgroundTask> ("later");
    ASSERT_NE (off, nullptr);
    ASSERT_NE (later, nullptr);

    // A task that waits to be called shows its EmptyText until it runs.
    EXPECT_EQ (later->getProgressText(), "Waiting...");
    // Still pending, although the state already says false for its id: the switch is looked at
    // when the task is performed.
    EXPECT_TRUE (off->isPendingOnSubmit());

    // Finds the switch off and marks the element inactive without queuing a job. Were it still
    // pending after this, Next would wait for a job that never comes.
    off->perform();
    EXPECT_FALSE (off->isActive());
    EXPECT_FALSE (off->isPendingOnSubmit());
    EXPECT_EQ (off->getProgressText(), "This step is inactive");
    EXPECT_FALSE (off->getProgressBar().isEnabled());
    EXPECT_EQ (d.state->getNumPendingJobs(), 0);
}

TEST (MultipageBackgroundTasks, AssetsAreCopiedIntoTheTargetAndArchiveAssetsExtractedFromMemory)
{
    // All three tasks wait to be called, because the assets they refer to are added only after the
    // dialog exists.
    ActionDialog d (
        { task ("CopyAsset", "copy", R"("EventTrigger": "OnCall", "Source": "${doc}", "Target": "$dir/assets")") +
          ", " +
          task ("CopyAsset", "climb", R"("EventTrigger": "OnCall", "Source": "${bad}", "Target": "$dir/assets")") +
          ", " +
          task ("UnzipTask", "unzip",
                R"("EventTrigger": "OnCall", "Source": "${zip}", "Target": "$dir/unzipped", "Cleanup": true)") });

    const auto addAsset =
        [&d] (const juce::String& id, const juce::String& filename, Asset::Type type, const juce::MemoryBlock& data)
    {
        Asset::Ptr a (new Asset());
        a->id = id;
        a->filename = filename;
        a->type = type;
        a->data = data;
        d.state->assets.add (a);
    };

    const auto zipFile = d.folder.getChildFile ("made.zip");
    writeZip (zipFile, { { "inner/x.txt", textBlock ("from memory") } });
    juce::MemoryBlock zipData;
    ASSERT_TRUE (zipFile.loadFileAsData (zipData));
    // With the file gone, the extraction below can only work from the bytes in the asset.
    ASSERT_TRUE (zipFile.deleteFile());

    // Only the last part of this path is used for the copy, which ends up as "assets/readme.txt".
    addAsset ("doc", "/somewhere/readme.txt", Asset::Text, textBlock ("asset text"));
    // Joined to the target as it stands, this name would lead to "outside.txt" beside "assets".
    // The task has to fail instead.
    addAsset ("bad", "../outside.txt", Asset::Text, textBlock ("nope"));
    addAsset ("zip", "archive.zip", Asset::Archive, zipData);

    for (const auto* id : { "copy", "climb", "unzip" })
    {
        // Run one at a time with a fresh log, so that the expected error of "climb" is not counted
        // against "unzip".
        d.clearLog();
        d.find<BackgroundTask> (id)->perform();
        ASSERT_TRUE (waitForTasks (d)) << id;

        if (juce::String (id) == "climb")
            EXPECT_EQ (errors (d).size(), 1) << id;
        else
            EXPECT_TRUE (errors (d).isEmpty()) << id << ": " << errors (d).joinIntoString ("|");
    }

    EXPECT_EQ (d.folder.getChildFile ("assets/readme.txt").loadFileAsString(), "asset text");
    EXPECT_FALSE (d.folder.getChildFile ("outside.txt").exists());
    EXPECT_EQ (d.folder.getChildFile ("unzipped/inner/x.txt").loadFileAsString(), "from memory");
    // The cleanup asked for by "unzip" does not take its source asset out of the state.
    EXPECT_EQ (d.state->assets.size(), 3);
}

TEST (MultipageBackgroundTasks, ASiblingFolderIsCopiedAsASubFolderOfTheTarget)
{
    ActionDialog d ({ task ("CopySiblingFile", "copy", R"("Source": "$dir/src", "Target": "$dir/dest")") }, "{}",
                    ActionDialog::defaultProperties(),
                    [] (const juce::File& folder)
                    {
                        for (const auto* name : { "src/a.txt", "src/deep/b.txt" })
                        {
                            const auto f = folder.getChildFile (name);
                            ASSERT_TRUE (f.create());
                            // The content is the name without its ending, so "b.txt" holds "b" and
                            // a mix-up of files would show.
                            ASSERT_TRUE (f.replaceWithText (f.getFileNameWithoutExtension()));
                        }

                        // The target exists already, and the source goes into it under its own
                        // name, as "dest/src", instead of its files being spread over "dest".
                        folder.getChildFile ("dest").createDirectory();
                    });
    ASSERT_TRUE (waitForTasks (d));
    EXPECT_TRUE (errors (d).isEmpty()) << errors (d).joinIntoString ("|");
    EXPECT_EQ (d.folder.getChildFile ("dest/src/a.txt").loadFileAsString(), "a");
    EXPECT_EQ (d.folder.getChildFile ("dest/src/deep/b.txt").loadFileAsString(), "b");
}

TEST (MultipageBackgroundTasks, ASiblingFolderCopyFollowsNoLinkAndSkipsWhatIsNoFile)
{
    // Sets up the ways in which a folder copy can go astray: links that lead in circles, links
    // that lead outside, a pipe, and links already standing in the target.
    ActionDialog d (
        { task ("CopySiblingFile", "copy", R"("Source": "$dir/src", "Target": "$dir/dest")") }, "{}",
        ActionDialog::defaultProperties(),
        [] (const juce::File& folder)
        {
            const auto src = folder.getChildFile ("src");
            ASSERT_TRUE (src.getChildFile ("deep").createDirectory().wasOk());
            ASSERT_TRUE (src.getChildFile ("a.txt").replaceWithText ("a"));
            ASSERT_TRUE (src.getChildFile ("deep/b.txt").replaceWithText ("b"));
            folder.getChildFile ("secret.txt").replaceWithText ("outside");

            // A link text counts from the folder of the link. "again" leads back to src, so a copy
            // that followed it would never end, and "up" leads to the file beside src. "deep/back"
            // also leads to src, but by way of "..", and this one is expected to be skipped.
            for (const auto& [name, linkText] : { std::pair<const char*, const char*>{ "again", "." },
                                                  { "more", "." },
                                                  { "deep/back", ".." },
                                                  { "up", "../secret.txt" },
                                                  { "etc", "/etc" },
                                                  { "b-link", "deep/b.txt" } })
                ASSERT_TRUE (juce::File::createSymbolicLink (src.getChildFile (name), linkText, false));

            // Opening a pipe for reading blocks until somebody writes to it, so a copy that
            // treated it as a file would hang.
            ASSERT_EQ (::mkfifo (src.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0);

            // A copy made before left links; one now stands where a file goes.
            ASSERT_TRUE (folder.getChildFile ("dest/src").createDirectory().wasOk());
            ASSERT_TRUE (juce::File::createSymbolicLink (folder.getChildFile ("dest/src/again"), ".", false));
            // The link points to a file that does not exist. Writing "a.txt" through it would
            // create "victim.txt" outside the copy, so the link itself has to be replaced.
            ASSERT_TRUE (juce::File::createSymbolicLink (folder.getChildFile ("dest/src/a.txt"),
                                                         folder.getChildFile ("victim.txt").getFullPathName(), false));
        });
    ASSERT_TRUE (waitForTasks (d));
    EXPECT_TRUE (errors (d).isEmpty()) << errors (d).joinIntoString ("|");

    const auto copy = d.folder.getChildFile ("dest/src");
    EXPECT_EQ (copy.getChildFile ("a.txt").loadFileAsString(), "a");
    EXPECT_EQ (copy.getChildFile ("deep/b.txt").loadFileAsString(), "b");

    // Links into the folder's own tree are copied as links, the others and the pipe not at all.
    for (const auto& [name, linkText] :
         { std::pair<const char*, const char*>{ "again", "." }, { "more", "." }, { "b-link", "deep/b.txt" } })
    {
        EXPECT_TRUE (copy.getChildFile (name).isSymbolicLink()) << name;
        // Compares the stored text of the link and not the path it resolves to, so a link
        // rewritten to an absolute path would fail.
        EXPECT_EQ (copy.getChildFile (name).getNativeLinkedTarget(), linkText) << name;
    }

    const auto log = d.lines (MessageType::FileOperation).joinIntoString ("\n");

    for (const juce::String name : { "deep/back", "up", "etc", "pipe" })
    {
        // exists follows a link and is false when the link leads nowhere, so the link itself is
        // asked for as well.
        EXPECT_FALSE (copy.getChildFile (name).exists() || copy.getChildFile (name).isSymbolicLink()) << name;
        const auto skipped =
            (name == "pipe" ? "Skip " : "Skip link ") + d.folder.getChildFile ("src/" + name).getFullPathName();
        EXPECT_TRUE (log.contains (skipped)) << name << "\n" << log;
    }

    // Seen from the copy, the text "../secret.txt" would mean this place.
    EXPECT_FALSE (d.folder.getChildFile ("dest/secret.txt").exists());
    // The link that stood here was replaced by a regular file with the copied content.
    EXPECT_FALSE (copy.getChildFile ("a.txt").isSymbolicLink());
    EXPECT_FALSE (d.folder.getChildFile ("victim.txt").exists());
}

TEST (MultipageBackgroundTasks, StopEndsASiblingFolderCopyBetweenFiles)
{
    // Enough files for the copy to be still at work when the stop comes. Being constexpr, the
    // number can be used in the lambda below without a capture.
    constexpr int numFiles = 20000;

    ActionDialog d ({ task ("CopySiblingFile", "copy", R"("Source": "$dir/src", "Target": "$dir/dest")") }, "{}",
                    ActionDialog::defaultProperties(),
                    [] (const juce::File& folder)
                    {
                        const auto src = folder.getChildFile ("src");
                        ASSERT_TRUE (src.createDirectory().wasOk());

                        for (int i = 0; i < numFiles; ++i)
                            ASSERT_TRUE (src.getChildFile (juce::String (i) + ".txt").replaceWithText ("x"));

                        folder.getChildFile ("dest").createDirectory();
                    });

    const auto copy = d.folder.getChildFile ("dest/src");
    // Waits for the first copied file, so the stop hits the copy itself and not the time before
    // it.
    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return copy.getNumberOfChildFiles (juce::File::findFiles) > 0; }));
    EXPECT_TRUE (d.state->stopThread (5000));
    // Fewer files than in the source: the job looked for the stop between files instead of
    // finishing the folder first.
    EXPECT_LT (copy.getNumberOfChildFiles (juce::File::findFiles), numFiles);
}

TEST (MultipageBackgroundTasks, ASiblingFolderIsNotCopiedIntoItself)
{
    // The copy would go to "src/inner/src", inside the tree that is being read, and could keep
    // finding its own output.
    ActionDialog d ({ task ("CopySiblingFile", "copy", R"("Source": "$dir/src", "Target": "$dir/src/inner")") }, "{}",
                    ActionDialog::defaultProperties(),
                    [] (const juce::File& folder)
                    {
                        ASSERT_TRUE (folder.getChildFile ("src/inner").createDirectory().wasOk());
                        ASSERT_TRUE (folder.getChildFile ("src/a.txt").replaceWithText ("a"));
                    });
    ASSERT_TRUE (waitForTasks (d));
    ASSERT_EQ (errors (d).size(), 1);
    EXPECT_TRUE (errors (d)[0].contains ("lies inside the source folder")) << errors (d)[0];
    // The check comes before the first folder is made, so the source is left as it was.
    EXPECT_FALSE (d.folder.getChildFile ("src/inner/src").exists());
}
} // namespace

namespace
{
TEST (MultipageBackgroundTasks, AJobWhoseSwitchTurnedOffWhileQueuedIsSkippedAndCountsAsDone)
{
    // The first job takes about 10 * 20 = 200 ms, which leaves time to turn the second one off
    // while it waits in the queue.
    ActionDialog d ({ task ("DummyWait", "first", R"("NumTodo": 10, "WaitTime": 20)") + ", " +
                      task ("DummyWait", "myId", R"("NumTodo": 2, "WaitTime": 5)") },
                    R"({ "myId": true })");
    // A running job counts as pending until it ends, so both are still in the number here.
    ASSERT_EQ (d.state->getNumPendingJobs(), 2);

    // Switched off on the message thread while the first job still runs.
    d.state->globalState.getDynamicObject()->setProperty ("myId", false);
    ASSERT_TRUE (waitForTasks (d));

    EXPECT_TRUE (
        d.lines (MessageType::Action).contains ("skip deactivated background task: Dummy Wait (myId == false)"));
    const auto actions = d.lines (MessageType::Action);
    EXPECT_EQ (std::count (actions.begin(), actions.end(), "Background task: Dummy Wait"), 1); // only the first ran
    // The skipped job is counted too; otherwise a dialog that waits for all its jobs would never
    // see the last one done.
    EXPECT_EQ (d.state->getNumFinishedJobs(), 2);
}
} // namespace
