// A file download started by a script through the Server object. Three threads share it: the
// server thread starts, stops and finishes transfers by the flags the script methods set; a
// download task ("DownloadTask thread") moves the bytes and reports progress and completion; the
// script callback and the "data" object it reads live on the scripting thread. The flags and
// counters are atomics; "data" is written on the scripting thread only, just before each call.
//
// A stopped download resumes with a range request into a sibling file that is appended to the
// target; only an answer 206 of the asked length is appended, so a server that ignores the
// range cannot corrupt the target.
#pragma once

#include "engine/scripting/GlobalServer.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace vezu
{
class MainController;
class ScriptJobTarget;
} // namespace vezu

namespace vezu::ScriptingObjects
{

class ScriptDownloadObject final : public ConstScriptingObject, private juce::URL::DownloadTaskListener
{
public:
    static constexpr int requestTimeoutMs = 10000;
    static constexpr juce::uint32 callbackIntervalMs = 100;
    static constexpr juce::uint32 speedWindowMs = 1000;

    /** Scripting thread. A null server leaves the probes to the request time-out alone. */
    ScriptDownloadObject (JavascriptProcessor* p, GlobalServer* server, const juce::URL& url,
                          const juce::String& extraHeaders, const juce::File& target, const juce::var& callback);
    ~ScriptDownloadObject() override;

    VEZU_SCRIPT_OBJECT_TYPE (ScriptDownloadObject)
    bool objectExists() const override { return true; }
    juce::String getDebugValue() const override { return getStatusText(); }

    // Script methods ------------------------------------------------------------------------------

    bool resume();
    bool stop();
    bool abort();
    bool isRunning() const noexcept { return running.load(); }
    double getProgress() const noexcept;
    juce::String getFullURL() const { return url.toString (false); }
    juce::String getStatusText() const;
    int getDownloadSpeed() const noexcept;
    double getNumBytesDownloaded() const noexcept
    {
        return (double) (bytesBeforeResume.load() + bytesDownloaded.load());
    }
    double getDownloadSize() const noexcept { return (double) (bytesBeforeResume.load() + transferSize.load()); }

    const juce::File& getTargetFile() const noexcept { return targetFile; }
    const juce::URL& getURL() const noexcept { return url; }

    // Server thread steps -------------------------------------------------------------------------

    /** Starts or resumes the transfer (a target that holds bytes is resumed). */
    void start();

    /** Ends a running or aborted transfer; false when there was none. */
    bool stopInternal();

    /** Appends a finished resume file to the target and lets a finished task go. */
    void flushTemporaryFile();

    /** The task's progress report of the current transfer (its thread): counters, speed,
        "data", and a callback at most every 100 ms. A report of fewer bytes than the last one
        changes nothing. */
    void reportProgress (juce::int64 downloaded, juce::int64 total);

    bool isStartRequested() const noexcept { return startRequested.load(); }
    bool isStopRequested() const noexcept { return stopRequested.load(); }
    bool isFinished() const noexcept { return done.load(); }
    bool isAborted() const noexcept { return abortedFlag.load(); }
    void requestStop() noexcept { stopRequested.store (true); }

    /** Scripting thread, under the server's queue lock: this download answers to the other's
        callback from now on. */
    void takeCallbackFrom (ScriptDownloadObject& other);

    /** The server queue's entry for this download; it keeps the download alive while queued. */
    GlobalServer::Download::Ptr createQueueEntry();

private:
    struct QueueEntry;

    /** What the "data" object shows, kept by the worker threads and copied into the object on
        the scripting thread. Shared with queued calls, which may outlive the download. */
    struct DataState
    {
        void set (juce::int64 total, juce::int64 downloaded, bool isFinished, bool wasSuccessful, bool wasAborted);
        void syncInto (juce::DynamicObject& data) const;

        // The fields change together: a callback must not see "finished" beside the counts of
        // an earlier progress report. The atomics stay for lone reads (the progress fraction).
        mutable std::mutex lock;
        std::atomic<bool> valid{ false }, finished{ false }, success{ false }, aborted{ false };
        std::atomic<juce::int64> numTotal{ 0 }, numDownloaded{ 0 };
    };

    void setData (juce::int64 total, juce::int64 downloaded, bool isFinished, bool wasSuccessful);

    /** Any thread: queues the script callback (after "data" is brought up to date). */
    void callCallback();

    void resumeInternal();
    int getProbeTimeout (int wanted) const;

    /** Whether a task's answer may go into the target: any answer of a fresh transfer, only a
        206 of the asked length for a resumed one. */
    bool isAcceptedRange (const juce::URL::DownloadTask& t) const noexcept;

    /** Under fileLock: the resume file's bytes go to the end of the target. */
    void appendResumeFile();

    void progress (juce::URL::DownloadTask*, juce::int64 downloaded, juce::int64 total) override;
    void finished (juce::URL::DownloadTask*, bool success) override;

    std::atomic<bool> stopRequested{ false }, startRequested{ true }, running{ false }, done{ false },
        abortedFlag{ false };

    std::atomic<juce::int64> bytesInLastSecond{ 0 }, bytesInCurrentSecond{ 0 }, lastByteCount{ 0 },
        bytesDownloaded{ 0 }, transferSize{ 0 }, bytesBeforeResume{ 0 }, askedRangeBytes{ 0 };
    std::atomic<juce::uint32> lastCallbackTime{ 0 }, lastSpeedTime{ 0 };
    std::mutex progressLock;

    std::mutex fileLock;
    juce::File resumeFile;

    const std::shared_ptr<DataState> dataState = std::make_shared<DataState>();
    juce::var data;

    const juce::URL url;
    const juce::File targetFile;
    const juce::String extraHeaders;

    std::mutex callbackLock;
    WeakCallbackHolder callback;

    std::unique_ptr<juce::URL::DownloadTask> task;

    GlobalServer* const server;
    MainController* const mc;
    const juce::WeakReference<ScriptJobTarget> jobTarget;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptDownloadObject)
};

} // namespace vezu::ScriptingObjects
