// The script download object against a small HTTP listener on 127.0.0.1: whole files, missing
// files, resumes by range request (answered as asked, ignored by the server, or already
// complete), a transfer that stalls and is stopped, resumed or aborted, and the same through the
// Server object's thread with a script callback. The server-thread steps are called by the test
// where it drives the download itself.

#include "support/MessageLoop.h"
#include "support/LocalHttpListener.h"

#include "engine/scripting/JavascriptThreadPool.h"
#include "scripting/api/files/ScriptDownloadObject.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

namespace vezu::test
{
namespace
{
using ScriptingObjects::ScriptDownloadObject;

const juce::String content = [] // 100 bytes, no two blocks of ten alike
{
    juce::String s;

    // The characters run from '0' to 'M', all plain ASCII, so string indices, lengths and the byte
    // offsets of a range request are the same numbers.
    for (int i = 0; i < 100; ++i)
        s << juce::String::charToString ((juce::juce_wchar) ('0' + (i % 10) + (i / 10) % 3 * 10));

    return s;
}();

/** How the listener answers a request for the file. */
enum class Mode
{
    ranges,       // 206 with the asked bytes
    ignoreRanges, // always 200 with the whole file
    missing,      // 404
    stallRange    // 206 with 40 of the asked bytes, then silence
};

// A range is cut out of the content with inclusive ends. For "bytes=50-100", first is 50 and last
// is min(100, 99) = 99, so the body is substring(50, 100), 50 bytes, and Content-Range reads
// "bytes 50-99/100".
LocalHttpListener::Response answer (Mode mode, const LocalHttpListener::Request& r)
{
    if (mode == Mode::missing)
        return { 404, "not here", false, {}, -1, {}, false };

    const auto range = r.header ("range");

    // A request without a range header gets the whole file in stallRange mode too; only range
    // requests stall.
    if (range.isEmpty() || mode == Mode::ignoreRanges)
        return { 200, content, false, {}, -1, {}, false };

    const auto from = range.fromFirstOccurrenceOf ("=", false, false).upToFirstOccurrenceOf ("-", false, false);
    const auto to = range.fromFirstOccurrenceOf ("-", false, false);
    const auto first = from.getIntValue(), last = juce::jmin (to.getIntValue(), content.length() - 1);

    LocalHttpListener::Response response{ 206, content.substring (first, last + 1), false, {}, -1, {}, false };
    response.headers.set ("Content-Range", "bytes " + juce::String (first) + "-" + juce::String (last) + "/" +
                                               juce::String (content.length()));

    if (mode == Mode::stallRange)
        response.stallAfterBytes = 40;

    return response;
}

// Polls every 10 ms, testing before the first sleep. Only the sleeps count towards the timeout, so
// a slow condition lengthens the wait. The calling thread sleeps and dispatches no messages, so a
// condition that depends on the message loop needs runMessageLoopUntil instead.
bool waitFor (const std::function<bool()>& f, int timeoutMs = 10000)
{
    for (int waited = 0; waited < timeoutMs; waited += 10, juce::Thread::sleep (10))
        if (f())
            return true;

    return false;
}

struct Download : ::testing::Test
{
    // Declared before the listener, whose handler reads it, so it is constructed first and
    // destroyed last. It is atomic because a test changes it while the listener may be answering.
    std::atomic<Mode> mode{ Mode::ranges };
    // The mode is loaded anew for each request, so a test can change the behaviour between a
    // transfer and its resume.
    LocalHttpListener listener{ [this] (const LocalHttpListener::Request& r) { return answer (mode.load(), r); } };

    // This only picks an unused name; the constructor creates the folder, so each fixture starts
    // with an empty one.
    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("DownloadTest", "");
    const juce::File target = folder.getChildFile ("file.bin");

    Download() { folder.createDirectory(); }
    ~Download() override { folder.deleteRecursively(); }

    // Builds a download with no script processor and no callback. Nothing starts it, so the test
    // must call start(), stopInternal() and flushTemporaryFile() itself.
    juce::ReferenceCountedObjectPtr<ScriptDownloadObject> make()
    {
        return new ScriptDownloadObject (nullptr, nullptr, juce::URL (listener.getBaseURL() + "file.bin"), {}, target,
                                         juce::var());
    }

    // Leaves the first numBytes of the content as a partial file to resume from. A failed ASSERT
    // returns from this helper only, not from the test that called it.
    void writeTarget (int numBytes) { ASSERT_TRUE (target.replaceWithText (content.substring (0, numBytes))); }

    juce::String targetText() const { return target.loadFileAsString(); }

    // Counts the target together with any temporary file beside it, which is how the tests notice
    // a leftover.
    int numFilesInFolder() const { return folder.getNumberOfChildFiles (juce::File::findFiles); }
};
} // namespace

TEST_F (Download, ANewDownloadWaits)
{
    auto d = make();
    EXPECT_EQ (d->getStatusText(), "Waiting");
    EXPECT_FALSE (d->isRunning());
    EXPECT_EQ (d->getProgress(), 0.0);
    EXPECT_EQ (d->getDownloadSpeed(), 0);
    EXPECT_TRUE (d->isStartRequested());
    EXPECT_EQ (d->getFullURL(), listener.getBaseURL() + "file.bin");

    EXPECT_FALSE (d->stop()) << "nothing runs";
    EXPECT_EQ (d->getStatusText(), "Waiting");
}

TEST_F (Download, AbortingAWaitingDownloadWithdrawsItsStart)
{
    auto d = make();
    // The return value says whether a running transfer was aborted. Here none was, so it is false
    // although the status changes.
    EXPECT_FALSE (d->abort());
    EXPECT_EQ (d->getStatusText(), "Aborted");
    EXPECT_FALSE (d->isStartRequested()) << "the server thread must not start it afterwards";
    EXPECT_FALSE (d->resume());
    EXPECT_EQ (listener.getNumRequests(), 0u);
}

TEST_F (Download, TransfersEndWithTheirOutcome)
{
    const struct
    {
        const char* what;
        Mode mode;
        // Length of the partial file present before the start; 0 means that there is no target
        // file.
        int bytesBefore;
        const char* expectedContent; // null: the whole content
        // The size is that of the full file, even for a resume. Progress is the part of it on
        // disk: 50 of 100 bytes give 0.5 when the range is ignored.
        double size, progress;
        // Requests made by this case alone. A complete file and a missing one cost a single
        // request, the transfers two.
        size_t numRequests;
        // Range header of the last request, empty if it had none. The end asked for is the file
        // size, 100, one past the last index; answer() clamps it to 99.
        const char* range;
    } cases[] = {
        { "a whole file", Mode::ranges, 0, nullptr, 100, 1.0, 2, "" },
        { "a missing file", Mode::missing, 0, "", 0, 0.0, 1, "" },
        { "a resume answered as asked", Mode::ranges, 50, nullptr, 100, 1.0, 2, "bytes=50-100" },
        { "a resume the server ignores", Mode::ignoreRanges, 50, "first half", 100, 0.5, 2, "bytes=50-100" },
        { "a complete file", Mode::ranges, 100, nullptr, 100, 1.0, 1, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        mode = c.mode;
        // Without this, the file left by the previous case would turn the next one into a resume.
        target.deleteFile();
        // The cases share one listener whose request list keeps growing, so each case is measured
        // by the difference.
        const auto numBefore = listener.getNumRequests();

        if (c.bytesBefore > 0)
            writeTarget (c.bytesBefore);

        auto d = make();
        d->start();
        ASSERT_TRUE (waitFor ([&] { return d->isFinished(); }));
        // Must come before the target is read: no server thread is there to do it for a download
        // driven by hand.
        d->flushTemporaryFile();

        // Holds for the 404 and the ignored range as well: this status says that the transfer has
        // ended, and the size, progress and content tell how.
        EXPECT_EQ (d->getStatusText(), "Completed");
        EXPECT_FALSE (d->isRunning());
        EXPECT_EQ (d->getDownloadSize(), c.size);
        EXPECT_EQ (d->getProgress(), c.progress);

        // Null stands for the whole content and "first half" for its first 50 bytes; other text is
        // taken literally. The marker is compared as a juce::String because comparing the char
        // pointers would compare addresses.
        const juce::String expected = c.expectedContent == nullptr                       ? content
                                      : juce::String (c.expectedContent) == "first half" ? content.substring (0, 50)
                                                                                         : c.expectedContent;
        EXPECT_EQ (targetText(), expected) << "the partial file is kept as it was";
        // The bound is 1 rather than an exact count because a missing file may leave no target at
        // all.
        EXPECT_LE (numFilesInFolder(), 1) << "no resume file is left";

        const auto requests = listener.getRequests();
        ASSERT_EQ (requests.size() - numBefore, c.numRequests);
        EXPECT_EQ (requests.back().header ("range"), c.range);
    }
}

TEST_F (Download, AStalledTransferIsStoppedResumedAndCompleted)
{
    // With 50 bytes on disk the range covers the other 50, of which the listener sends 40 before
    // it falls silent.
    writeTarget (50);
    mode = Mode::stallRange;

    auto d = make();
    d->start();
    ASSERT_TRUE (d->isRunning());
    EXPECT_EQ (d->getStatusText(), "Downloading");
    EXPECT_EQ (d->getDownloadSize(), 100.0);

    // The task reports once per block it has read; the stalled block never arrives, so the
    // report of its first 40 bytes is made here.
    d->reportProgress (40, 50);
    // The report counts within the range, and the 50 bytes already on disk are added: (50 + 40) /
    // 100 = 0.9. The speed below counts the 40 new bytes only.
    EXPECT_DOUBLE_EQ (d->getProgress(), 0.9);
    EXPECT_EQ (d->getNumBytesDownloaded(), 90.0);
    EXPECT_EQ (d->getDownloadSize(), 100.0);
    EXPECT_EQ (d->getDownloadSpeed(), 40);
    EXPECT_FALSE (d->resume()) << "it runs";

    // stop() only records the request. The transfer ends in stopInternal(), so the paused state is
    // checked after that call.
    EXPECT_TRUE (d->stop());
    ASSERT_TRUE (d->isStopRequested());
    EXPECT_TRUE (d->stopInternal());
    EXPECT_FALSE (d->isRunning());
    EXPECT_EQ (d->getStatusText(), "Paused");
    EXPECT_EQ (d->getDownloadSpeed(), 0);
    const auto kept = targetText();
    // How many of the 40 bytes had arrived by the stop depends on timing, so only the 50 bytes
    // from before are certain.
    EXPECT_GE (kept.length(), 50);
    EXPECT_EQ (kept, content.substring (0, kept.length())) << "only what the range delivered is appended";
    EXPECT_EQ (numFilesInFolder(), 1);

    // Switched before the restart, or the new range request would stall as well.
    mode = Mode::ranges;
    EXPECT_TRUE (d->resume());
    ASSERT_TRUE (d->isStartRequested());
    d->start();
    ASSERT_TRUE (waitFor ([&] { return d->isFinished(); }));
    d->flushTemporaryFile();

    EXPECT_EQ (d->getStatusText(), "Completed");
    EXPECT_EQ (targetText(), content);
    // The second range starts where the kept file ends: with 90 bytes kept it would be
    // "bytes=90-100".
    EXPECT_EQ (listener.getRequests().back().header ("range"), "bytes=" + juce::String (kept.length()) + "-100");
    EXPECT_FALSE (d->resume()) << "a finished download is not fetched again";
}

TEST_F (Download, AbortingARunningTransferDeletesTheTarget)
{
    writeTarget (50);
    mode = Mode::stallRange;

    auto d = make();
    d->start();
    ASSERT_TRUE (d->isRunning());

    // As with stop(), the request comes first and stopInternal() carries it out. The whole target
    // goes, including the 50 bytes that were there before the transfer.
    EXPECT_TRUE (d->abort());
    EXPECT_TRUE (d->stopInternal());
    EXPECT_EQ (d->getStatusText(), "Aborted");
    EXPECT_TRUE (d->isFinished());
    EXPECT_FALSE (d->isStopRequested());
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (numFilesInFolder(), 0);
}

// Through the Server object ------------------------------------------------------------------------

namespace
{
struct ServerDownload : Download
{
    // Declared before the module, which is built on its controller and so must be destroyed first.
    HeadlessModuleHost mc;
    std::unique_ptr<JavascriptMidiProcessor> module =
        std::make_unique<JavascriptMidiProcessor> (mc.controller(), "Script");

    ServerDownload()
    {
        mc.getJavascriptThreadPool().getGlobalServer().setInitialised();
        // Each callback adds a row of status text, finished, success, bytes downloaded and bytes
        // in total, read from the download as "this". The tests address these columns by index, 0
        // to 4.
        compileScript (*module, "Server.setBaseURL(\"" + listener.getBaseURL() +
                                    "\");\nvar calls = [];\n"
                                    "function record() { calls.push([this.getStatusText(), this.data.finished, "
                                    "this.data.success, this.data.numDownloaded, this.data.numTotal]); }");
    }

    ~ServerDownload() override
    {
        // The server is stopped before the module goes, so that no download is still working for a
        // script that is being destroyed. The message loop then runs for 20 ms to let pending
        // messages out.
        mc.getJavascriptThreadPool().getGlobalServer().stop();
        module = nullptr;
        runMessageLoopUntil ([] { return false; }, 20);
    }

    // Evaluates under the script lock. A script error is thrown as a juce::String; it becomes a
    // test failure and an undefined value, so the caller goes on.
    juce::var eval (const juce::String& code)
    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);

        try
        {
            return module->getScriptEngine()->evaluate (code);
        }
        catch (const juce::String& error)
        {
            ADD_FAILURE() << code << ": " << error;
            return {};
        }
    }

    void run (const juce::String& code) { executeLocked (*module, code); }
};
} // namespace

TEST_F (ServerDownload, TheServerThreadRunsTheDownloadAndTheScriptHearsTheEnd)
{
    const auto fileExpression = "FileSystem.fromAbsolutePath(\"" + target.getFullPathName() + "\")";
    run ("var d = Server.downloadFile(\"file.bin\", {}, " + fileExpression + ", record);");
    run ("var again = Server.downloadFile(\"file.bin\", {}, " + fileExpression + ", record);");

    EXPECT_TRUE ((bool) eval ("d == again")) << "the queued download answers for the same URL";
    EXPECT_EQ (eval ("typeof d.data").toString(), "object");

    // Progress calls add rows too, so the newest row is the one examined. Each poll takes and
    // releases the script lock, which leaves the callback room to run.
    ASSERT_TRUE (runMessageLoopUntil (
        [this]
        { return (bool) eval ("calls.length > 0 && calls[calls.length - 1][1] && calls[calls.length - 1][2]"); }));

    EXPECT_EQ (targetText(), content);
    EXPECT_EQ (eval ("calls[calls.length - 1][0]").toString(), "Completed");
    EXPECT_EQ ((int) eval ("calls[calls.length - 1][3]"), 100);
    EXPECT_EQ ((int) eval ("calls[calls.length - 1][4]"), 100);
    EXPECT_EQ (eval ("d.getDownloadedTarget().toString(0)").toString(), target.getFullPathName());
    // One entry for two downloadFile calls, and the finished download is still listed.
    EXPECT_EQ ((int) eval ("Server.getPendingDownloads().length"), 1);
    EXPECT_TRUE ((bool) eval ("Server.getPendingDownloads()[0] == d"));
}

// A script may follow a download through the object alone: without a function it still runs.
TEST_F (ServerDownload, ADownloadWithoutACallbackStillRuns)
{
    const auto fileExpression = "FileSystem.fromAbsolutePath(\"" + target.getFullPathName() + "\")";
    run ("var d = Server.downloadFile(\"file.bin\", {}, " + fileExpression + ", undefined);");

    ASSERT_EQ (eval ("typeof d").toString(), "object");
    ASSERT_TRUE (runMessageLoopUntil ([this] { return (bool) eval ("d.data.finished && d.data.success"); }));
    EXPECT_EQ (targetText(), content);
    EXPECT_EQ (eval ("d.getStatusText()").toString(), "Completed");
}

} // namespace vezu::test

namespace vezu::test
{
TEST_F (ServerDownload, ProgressCallsComeAtMostEveryHundredMilliseconds)
{
    run ("var reports = 0;\nfunction count() { reports++; }");
    const auto f = eval ("count");

    // Built directly and never started, so the reports made in the loop below are the only source
    // of calls.
    juce::ReferenceCountedObjectPtr<ScriptDownloadObject> d (new ScriptDownloadObject (
        module.get(), nullptr, juce::URL (listener.getBaseURL() + "file.bin"), {}, target, f));

    constexpr int numReports = 12;
    const auto startMs = juce::Time::getMillisecondCounter();

    for (int i = 0; i < numReports; ++i)
    {
        d->reportProgress (i, numReports);

        if (i < numReports - 1)
            juce::Thread::sleep (30);
    }

    // Calls are more than 100 ms apart: with 30 ms between reports, at most every fourth one.
    const auto elapsedMs = (int) (juce::Time::getMillisecondCounter() - startMs);

    // The calls run on the scripting thread: wait for the first, then give late ones a while.
    runMessageLoopUntil ([this] { return (int) eval ("reports") >= 1; });
    // The condition is never true, so this pumps messages for the full 300 ms.
    runMessageLoopUntil ([] { return false; }, 300);
    const auto calls = (int) eval ("reports");
    EXPECT_GE (calls, 1);
    // Eleven sleeps of 30 ms take at least 330 ms, which allows 1 + 3 = 4 calls. Using the
    // measured time widens the bound on a slow machine.
    EXPECT_LE (calls, 1 + elapsedMs / 100) << elapsedMs << " ms";
}
} // namespace vezu::test
