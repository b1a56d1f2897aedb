/*
 * Moves a file from a URL to the target in steps that the server queue triggers through
 * QueueEntry. resume(), stop() and abort() only set flags; start() probes the URL and begins a
 * fresh transfer, or goes to resumeInternal() when the target already holds bytes. The download
 * task answers through progress() and finished(), which update the counters and DataState.
 * callCallback() then queues a job that copies DataState into "data" and runs the script function.
 * The running flag and the byte counts must be set before a task is created, as its reports may
 * arrive at once.
 */
#include "scripting/api/files/ScriptDownloadObject.h"

#include "control/ModuleHost.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "engine/scripting/ScriptJobTarget.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "runtime/text/UrlComparison.h"

namespace vezu::ScriptingObjects
{

namespace
{
MainController* scriptDownloadObjectMainControllerOf (JavascriptProcessor* p)
{
    return p != nullptr ? p->getScriptMainController() : nullptr;
}

ScriptJobTarget* jobTargetOf (JavascriptProcessor* p)
{
    return p;
}
} // namespace

/** The server's handle on the download: the steps and flags the server thread uses. */
struct ScriptDownloadObject::QueueEntry final : GlobalServer::Download
{
    explicit QueueEntry (ScriptDownloadObject& d) : download (d), owner (&d) {}

    // The flag starts out true, so a new download waits for its start without a call to resume().
    bool isWaitingForStart() const override { return download.isStartRequested(); }
    bool isAbortRequested() const override { return download.isStopRequested(); }
    bool isRunning() const override { return download.isRunning(); }

    // An aborted download that never ran has nothing left to do either.
    bool isFinished() const override
    {
        return download.isFinished() || (download.isAborted() && !download.isRunning());
    }

    void start() override { download.start(); }
    void stop() override { download.stopInternal(); }
    void requestAbort() override { download.requestStop(); }
    void finalise() override { download.flushTemporaryFile(); }

    bool hasSameRequest (const Download& other) const override
    {
        auto* o = dynamic_cast<const QueueEntry*> (&other);
        return o != nullptr && isSameRequest (o->download.getURL(), download.getURL());
    }

    void takeCallbackFrom (Download& other) override
    {
        if (auto* o = dynamic_cast<QueueEntry*> (&other))
            download.takeCallbackFrom (o->download);
    }

    juce::var getScriptObject() override { return owner; }

    ScriptDownloadObject& download;
    const juce::var owner; // keeps the download alive while it is queued
};

ScriptDownloadObject::ScriptDownloadObject (JavascriptProcessor* p, GlobalServer* s, const juce::URL& u,
                                            const juce::String& headers, const juce::File& target, const juce::var& f)
    : ConstScriptingObject (p, 3), data (new juce::DynamicObject()), url (u), targetFile (target),
      extraHeaders (headers), callback (p, this, f, 0), server (s), mc (scriptDownloadObjectMainControllerOf (p)),
      jobTarget (jobTargetOf (p))
{
    callback.incRefCount();
    callback.setThisObject (this);

    // The script and the queued calls share this one object, so a reference the script keeps shows
    // later updates too.
    addConstant ("data", data);

    addFunction0 ("resume", [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptDownloadObject> (o).resume()); });
    addFunction0 ("stop", [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptDownloadObject> (o).stop()); });
    addFunction0 ("abort", [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptDownloadObject> (o).abort()); });
    addFunction0 ("isRunning",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptDownloadObject> (o).isRunning()); });
    addFunction0 ("getProgress",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptDownloadObject> (o).getProgress()); });
    addFunction0 ("getFullURL",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptDownloadObject> (o).getFullURL()); });
    addFunction0 ("getStatusText",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptDownloadObject> (o).getStatusText()); });
    addFunction0 ("getDownloadedTarget",
                  [] (ApiClass* o)
                  {
                      return juce::var (new ScriptFile (ApiClass::as<ScriptDownloadObject> (o).getScriptProcessor(),
                                                        ApiClass::as<ScriptDownloadObject> (o).getTargetFile()));
                  });
    addFunction0 ("getDownloadSpeed",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptDownloadObject> (o).getDownloadSpeed()); });
    addFunction0 ("getNumBytesDownloaded", [] (ApiClass* o)
                  { return juce::var (ApiClass::as<ScriptDownloadObject> (o).getNumBytesDownloaded()); });
    addFunction0 ("getDownloadSize",
                  [] (ApiClass* o) { return juce::var (ApiClass::as<ScriptDownloadObject> (o).getDownloadSize()); });
}

ScriptDownloadObject::~ScriptDownloadObject()
{
    // The task's thread reports to this object: it ends first.
    task = nullptr;

    {
        // Bytes of a resumed part that are still in the sibling file go into the target, so a
        // later download to the same file can go on from there.
        const std::lock_guard<std::mutex> lg (fileLock);
        appendResumeFile();
    }

    {
        const std::lock_guard<std::mutex> lg (callbackLock);
        callback.clear();
    }

    masterReference.clear();
}

GlobalServer::Download::Ptr ScriptDownloadObject::createQueueEntry()
{
    return new QueueEntry (*this);
}

// Script methods ----------------------------------------------------------------------------------

bool ScriptDownloadObject::resume()
{
    // A stopped download passes, because stopInternal() leaves done false; a completed or aborted
    // one cannot be started again.
    if (running.load() || done.load() || abortedFlag.load())
        return false;

    startRequested.store (true);
    return true;
}

bool ScriptDownloadObject::stop()
{
    if (!running.load())
        return false;

    stopRequested.store (true);
    return true;
}

bool ScriptDownloadObject::abort()
{
    // Nothing clears this flag, so resume() refuses from here on. The return value tells whether a
    // transfer was running: it is false for a waiting download, though that one is aborted as
    // well.
    abortedFlag.store (true);

    // A download that waits must not be started afterwards: the server thread would fetch what
    // the script has just called off.
    startRequested.store (false);

    if (!running.load())
        return false;

    stopRequested.store (true);
    return true;
}

double ScriptDownloadObject::getProgress() const noexcept
{
    const auto total = dataState->numTotal.load();
    // Both counts include the bytes from before a resume: 400 on disk plus 200 of the remaining
    // 600 gives 600 / 1000 = 0.6. While the total is still 0 the result is 0.
    return total != 0 ? (double) dataState->numDownloaded.load() / (double) total : 0.0;
}

juce::String ScriptDownloadObject::getStatusText() const
{
    // The order decides where flags overlap. An aborted transfer reads "Downloading" until it has
    // ended, and "Aborted" is tested before "Completed" because stopInternal() sets done for an
    // abort too. stopRequested stays set after a stop, which gives "Paused" until the next
    // transfer begins.
    if (running.load())
        return "Downloading";

    if (abortedFlag.load())
        return "Aborted";

    if (done.load())
        return "Completed";

    if (stopRequested.load())
        return "Paused";

    return "Waiting";
}

int ScriptDownloadObject::getDownloadSpeed() const noexcept
{
    if (!running.load())
        return 0;

    // The current window reads low right after it opens, so the last full one stands in until it
    // is passed: with 800 bytes in the last and 900 so far in this one, the answer is 900.
    return juce::jmax ((int) bytesInLastSecond.load(), (int) bytesInCurrentSecond.load());
}

// Callbacks ---------------------------------------------------------------------------------------

void ScriptDownloadObject::DataState::syncInto (juce::DynamicObject& object) const
{
    const std::lock_guard<std::mutex> lg (lock);

    if (!valid.load())
        return;

    object.setProperty ("numTotal", numTotal.load());
    object.setProperty ("numDownloaded", numDownloaded.load());
    object.setProperty ("finished", finished.load());
    object.setProperty ("success", success.load());
    object.setProperty ("aborted", aborted.load());
}

void ScriptDownloadObject::setData (juce::int64 total, juce::int64 downloaded, bool isFinished, bool wasSuccessful)
{
    dataState->set (total, downloaded, isFinished, wasSuccessful, abortedFlag.load());
}

void ScriptDownloadObject::DataState::set (juce::int64 total, juce::int64 downloaded, bool isFinished,
                                           bool wasSuccessful, bool wasAborted)
{
    const std::lock_guard<std::mutex> lg (lock);
    numTotal.store (total);
    numDownloaded.store (downloaded);
    finished.store (isFinished);
    success.store (wasSuccessful);
    aborted.store (wasAborted);
    valid.store (true);
}

void ScriptDownloadObject::callCallback()
{
    auto* target = jobTarget.get();

    if (mc == nullptr || target == nullptr)
        return;

    // takeCallbackFrom() may replace the holder on another thread, so the job gets a copy made
    // under the lock.
    WeakCallbackHolder copy = [this]
    {
        const std::lock_guard<std::mutex> lg (callbackLock);
        return callback;
    }();

    // "data" is the script's: it changes on the scripting thread, right before the call.
    hostOf (mc)->getJavascriptThreadPool().addJob (
        JavascriptThreadPool::Task::LowPriorityCallback, target,
        [state = dataState, object = data, copy = std::move (copy)] (JavascriptProcessor* p) mutable
        {
            // The state is read when the job runs, not when it was queued: a job queued at 300
            // bytes shows 500 if set() has stored that meanwhile. The update comes before the
            // validity test, so "data" stays current even without a script function.
            if (auto* d = object.getDynamicObject())
                state->syncInto (*d);

            if (!copy.isValid())
                return juce::Result::ok();

            return copy.runAsJob (p);
        });
}

void ScriptDownloadObject::takeCallbackFrom (ScriptDownloadObject& other)
{
    // The two locks are held one after the other, not together, so two downloads that take from
    // each other cannot deadlock.
    WeakCallbackHolder taken = [&other]
    {
        const std::lock_guard<std::mutex> lg (other.callbackLock);
        return other.callback;
    }();

    taken.setThisObject (this);

    const std::lock_guard<std::mutex> lg (callbackLock);
    callback = std::move (taken);
}

void ScriptDownloadObject::progress (juce::URL::DownloadTask* t, juce::int64 downloaded, juce::int64 total)
{
    // An answer that is not the asked range is dropped at once; it counts for nothing.
    if (isAcceptedRange (*t))
        reportProgress (downloaded, total);
}

void ScriptDownloadObject::reportProgress (juce::int64 downloaded, juce::int64 total)
{
    // One report at a time, and none that counts back: a late report of fewer bytes would undo
    // the count and the speed of a newer one.
    const std::lock_guard<std::mutex> lg (progressLock);

    if (downloaded < bytesDownloaded.load())
        return;

    bytesDownloaded.store (downloaded);
    transferSize.store (total);
    const auto now = juce::Time::getMillisecondCounter();
    const auto before = bytesBeforeResume.load();

    // lastByteCount includes the bytes from before a resume, so they do not count as speed: with
    // 400 before, a first report of 100 adds 500 - 400 = 100.
    bytesInCurrentSecond += (before + downloaded) - lastByteCount.load();
    lastByteCount.store (before + downloaded);

    // Unsigned subtraction stays right when the millisecond counter wraps. The window closes with
    // the first report after more than 1000 ms, so it can span longer than a second.
    if (now - lastSpeedTime.load() > speedWindowMs)
    {
        bytesInLastSecond.store (bytesInCurrentSecond.load());
        bytesInCurrentSecond.store (0);
        lastSpeedTime.store (now);
    }

    setData (total + before, downloaded + before, false, false);

    if (now - lastCallbackTime.load() > callbackIntervalMs)
    {
        callCallback();
        lastCallbackTime.store (now);
    }
}

bool ScriptDownloadObject::isAcceptedRange (const juce::URL::DownloadTask& t) const noexcept
{
    // 0 marks a fresh transfer, which takes any answer. With 600 bytes asked, a 206 of 600 passes,
    // while a 200 with the whole 1000 is refused, since appending it would repeat the first 400.
    const auto asked = askedRangeBytes.load();
    return asked == 0 || (t.statusCode() == 206 && t.getTotalLength() == asked);
}

void ScriptDownloadObject::finished (juce::URL::DownloadTask* t, bool success)
{
    const auto accepted = isAcceptedRange (*t);

    {
        const std::lock_guard<std::mutex> lg (fileLock);

        // After an accepted answer that failed, neither branch runs: the sibling file stays for
        // flushTemporaryFile() or the destructor to append, so the received bytes are not lost.
        if (!accepted)
        {
            success = false;
            resumeFile.deleteFile();
            resumeFile = juce::File();
        }
        else if (success)
        {
            // A complete range goes into the target before the script hears of it.
            appendResumeFile();
        }
    }

    const auto before = bytesBeforeResume.load();

    // A task without a known length reports -1, which is raised to 0 so that it cannot lower the
    // total.
    if (accepted)
        setData (before + juce::jmax ((juce::int64) 0, t->getTotalLength()), before + t->getLengthDownloaded(), true,
                 success);
    else
        setData (before + askedRangeBytes.load(), before, true, false);

    // The final state is stored before done is set, so whoever sees the download as finished finds
    // the final counts.
    running.store (false);
    done.store (true);
    callCallback();
}

// Server thread -----------------------------------------------------------------------------------

int ScriptDownloadObject::getProbeTimeout (int wanted) const
{
    return server != nullptr ? juce::jmin (wanted, server->getRequestTimeout()) : wanted;
}

void ScriptDownloadObject::start()
{
    startRequested.store (false);

    if (targetFile.existsAsFile() && targetFile.getSize() > 0)
    {
        resumeInternal();
        return;
    }

    juce::WebInputStream probe (url, false);
    probe.withExtraHeaders (extraHeaders).withConnectionTimeout (getProbeTimeout (requestTimeoutMs));
    const auto connected = server != nullptr ? server->connectForDownload (probe) : probe.connect (nullptr);

    // The probe can block for the whole time-out. When the thread has been told to end meanwhile,
    // no transfer is begun and no state is reported.
    if (juce::Thread::currentThreadShouldExit())
        return;

    const auto status = connected ? probe.getStatusCode() : 0;

    // A count left from an earlier resume would make isAcceptedRange() refuse the full answer of
    // this fresh transfer.
    askedRangeBytes.store (0);
    bytesBeforeResume.store (0);
    bytesDownloaded.store (0);
    transferSize.store (0);
    lastByteCount.store (0);

    if (status == 200)
    {
        // A fresh transfer after a pause must not be paused again at once.
        stopRequested.store (false);
        // Set before the task exists: a short transfer may finish on its own thread before
        // downloadToFile() returns, and setting the flag later would undo the false from
        // finished().
        running.store (true);
        setData (0, 0, false, false);
        task = juce::URL (url).downloadToFile (targetFile, juce::URL::DownloadTaskOptions().withListener (this));

        if (task == nullptr)
        {
            running.store (false);
            done.store (true);
            setData (0, 0, true, false);
        }
    }
    else
    {
        done.store (true);
        setData (0, 0, true, false);
    }

    callCallback();
}

void ScriptDownloadObject::resumeInternal()
{
    if (running.load())
        return;

    const auto before = targetFile.getSize();
    bytesBeforeResume.store (before);
    bytesDownloaded.store (0);
    lastByteCount.store (before);

    juce::WebInputStream probe (url, false);
    probe.withExtraHeaders (extraHeaders).withConnectionTimeout (getProbeTimeout (requestTimeoutMs));
    const auto connected = server != nullptr ? server->connectForDownload (probe) : probe.connect (nullptr);

    if (juce::Thread::currentThreadShouldExit())
        return;

    const auto length = connected ? juce::jmax ((juce::int64) 0, probe.getTotalLength()) : (juce::int64) 0;
    const auto status = connected ? probe.getStatusCode() : 0;

    if (length < 1)
    {
        stopInternal();
        return;
    }

    if (length == before)
    {
        done.store (true);
        running.store (false);
        setData (length, before, true, true);
        callCallback();
        return;
    }

    // A target longer than the server's file cannot be its beginning, so there is no rest to ask
    // for.
    if (status != 200 || before > length)
    {
        stopInternal();
        return;
    }

    {
        const std::lock_guard<std::mutex> lg (fileLock);
        resumeFile = targetFile.getNonexistentSibling (true);
    }

    running.store (true);
    stopRequested.store (false);
    transferSize.store (length - before);
    // Needed before the task starts, as its reports are checked against this count. With 400 of
    // 1000 bytes on disk it is 600.
    askedRangeBytes.store (length - before);
    setData (length, before, false, false);

    const auto range = "Range: bytes=" + juce::String (before) + "-" + juce::String (length);
    task = juce::URL (url).downloadToFile (
        resumeFile, juce::URL::DownloadTaskOptions().withExtraHeaders (range).withListener (this));

    // Only the asked range may be appended: a server that ignores it sends the whole file. The
    // task may have ended already (its completion then said so); otherwise it ends here.
    if (task == nullptr || !isAcceptedRange (*task))
    {
        task = nullptr;

        {
            const std::lock_guard<std::mutex> lg (fileLock);
            resumeFile.deleteFile();
            resumeFile = juce::File();
        }

        running.store (false);

        // finished() may have set done already and told the script; the exchange lets just one of
        // the two report the end.
        if (!done.exchange (true))
        {
            setData (length, before, true, false);
            callCallback();
        }
    }
}

bool ScriptDownloadObject::stopInternal()
{
    // An aborted download passes even when it does not run, so that its target is deleted and the
    // script is told.
    if (!running.load() && !abortedFlag.load())
        return false;

    // The task goes first: after that its thread no longer writes the sibling file, and the bytes
    // can be appended.
    task = nullptr;
    flushTemporaryFile();

    running.store (false);
    // A false done is what lets resume() accept a stopped download.
    done.store (false);

    if (abortedFlag.load())
    {
        stopRequested.store (false);
        done.store (true);
        // Deleted after the flush above, which could otherwise create the target again.
        targetFile.deleteFile();
    }

    setData (dataState->numTotal.load(), dataState->numDownloaded.load(), true, false);
    callCallback();
    return true;
}

void ScriptDownloadObject::flushTemporaryFile()
{
    {
        const std::lock_guard<std::mutex> lg (fileLock);
        appendResumeFile();
    }

    if (task != nullptr && task->isFinished())
        task = nullptr;
}

void ScriptDownloadObject::appendResumeFile()
{
    // A fresh transfer has no sibling file, and an earlier append has cleared the name, so a
    // second call does nothing.
    if (!resumeFile.existsAsFile())
    {
        resumeFile = juce::File();
        return;
    }

    {
        // The inner scope closes both streams before the file is deleted, which Windows refuses
        // while it is open.
        juce::FileInputStream in (resumeFile);
        // The stream opens an existing file at its end, so the part follows the bytes already
        // there.
        juce::FileOutputStream out (targetFile, 16384);

        if (in.openedOk() && out.openedOk())
        {
            out.writeFromInputStream (in, -1);
            out.flush();
        }
    }

    resumeFile.deleteFile();
    resumeFile = juce::File();
}

} // namespace vezu::ScriptingObjects
