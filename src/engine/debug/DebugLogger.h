// The main controller's optional diagnostic log: entries collected from any thread are appended
// as Markdown to "Debuglog.txt" in the log folder by a 200 ms timer. It stops taking entries
// once 200 errors were written, until logging starts again. The log panel of the editor shows
// its state and listens to it.
//
// Threads: start, stop, listeners and the flush on the message thread. The audio-thread entries
// (failures, bursts, priority inversions, performance warnings, audio settings) go into fixed
// lock-free rooms of 256 (16 audio setting changes) that the flush drains; an entry that finds
// its room full is dropped. Text messages and parameter changes take a lock and are not for the
// audio thread.
#pragma once

#include "runtime/realtime/BoundedQueue.h"
#include "processors/debug/AudioDebugLog.h"
#include "runtime/events/VezuEvent.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace vezu
{

class MainController;
class Processor;

class DebugLogger : public AudioDebugLog, private juce::Timer
{
public:
    static constexpr int maxErrors = 200;
    static constexpr int roomPerKind = 256;
    static constexpr int roomForAudioSettings = 16;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void loggingStarted() {}
        virtual void loggingStopped() {}
        /** A flush wrote failures or performance warnings. */
        virtual void errorDetected() {}
        virtual void recordStateChanged (int) {}

        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    // Records -------------------------------------------------------------------------------------

    /** The base of every entry: toString (-1) is what the log file gets. */
    struct Message
    {
        Message() = default;
        Message (const Message&) = default;
        Message (Message&&) noexcept = default;
        Message& operator= (const Message&) = default;
        Message& operator= (Message&&) noexcept = default;
        virtual ~Message() = default;

        virtual bool wantsStackTrace() const { return false; }
        virtual juce::String toString (int /*index*/) const { return {}; }

        /** "- Time: **t**   / CallbackIndex: **n**  " and a line feed. */
        juce::String getTimeLine() const;

        /** "- Location: `id::text::name`  " and a line feed; the processor id and the text are
            left out when there is none. */
        juce::String getLocationLine() const;

        int number = 0;
        int callbackIndex = 0;
        double time = 0.0;
        juce::Identifier locationText;
        juce::WeakReference<Processor> processor;
        int location = 0;
    };

    struct StringMessage final : Message
    {
        juce::String toString (int index) const override;
        juce::String text;
    };

    struct Event final : Message
    {
        juce::String toString (int index) const override;
        VezuEvent event;
    };

    struct AudioSettingChange final : Message
    {
        juce::String toString (int index) const override;
        int failureType = SampleRateChange;
        double oldValue = 0.0, newValue = 0.0;
    };

    struct PerformanceWarning final : Message
    {
        juce::String toString (int index) const override;
        int voiceAmount = 0;
        double entryTime = 0.0;
        float peak = 0.0f, average = 0.0f, limit = 0.0f;
    };

    struct ParameterChange final : Message
    {
        juce::String toString (int index) const override;
        juce::var value;
    };

    struct Failure final : Message
    {
        bool wantsStackTrace() const override { return failureType == PriorityInversion; }
        juce::String toString (int index) const override;
        int failureType = Empty;
        double additionalInfo = 0.0;
    };

    // Life cycle ----------------------------------------------------------------------------------

    explicit DebugLogger (MainController* mc);
    ~DebugLogger() override;

    /** Opens a new file (Debuglog (2).txt and so on when the name is taken) and tells listeners. */
    void startLogging();
    void stopLogging();
    void restartLogging();

    /** On and fewer than maxErrors errors written. Any thread. */
    bool isLogging() const noexcept override
    {
        return logging.load (std::memory_order_relaxed) && errorCount.load (std::memory_order_relaxed) < maxErrors;
    }

    /** Cleared by every flush; nothing in the engine raises it. Any thread. */
    bool getFlushFlag() const noexcept { return flushFlag.load (std::memory_order_relaxed); }

    /** "VEZU/Logs/" in the user's application-data folder, created when missing. */
    static juce::File getLogFolder();
    void revealLogFolder() const;
    juce::File getLogFile() const { return logFile; }

    /** The header and the system text that start every log file. */
    static juce::String getHeaderText();
    static juce::String getSystemText();

    // Entries from any thread but the audio thread ------------------------------------------------

    /** Taken even while not logging: it waits for the first flush after a start. */
    void logMessage (const juce::String& text);

    /** The interface script's control changes, at most one pending entry per control. Other
        processors than the front interface are ignored. */
    void logParameterChange (Processor* p, const juce::Identifier& componentName, const juce::var& value);

    /** Replaces the trace of the last thread that held the audio lock outside the audio thread. */
    void setPendingStackTrace (const juce::String& trace);

    // Entries from any thread, the audio thread included (no lock, no allocation) ----------------

    /** An assertion-type failure, while logging and unless suppressed. */
    void logFailure (Processor* p, int location, bool suppress, double additionalInfo) noexcept;

    /** Logs a click (one sample) or a burst (more) of values beyond +-32. True when there was none. */
    bool checkSampleDataForBursts (Processor* p, int location, bool isLeftChannel, const float* data, int numSamples,
                                   const juce::Identifier& locationText = {}) noexcept override;

    /** Logs a priority inversion when another thread holds the lock; never waits. */
    void checkPriorityInversion (juce::CriticalSection& lock) noexcept;

    /** Logs a priority inversion at the location when another thread holds the spin lock;
        never waits. */
    void checkPriorityInversion (juce::SpinLock& lock, Processor* p, int location,
                                 const juce::Identifier& locationText) noexcept;

    /** Logs a priority inversion when the flag is already set (another thread renders the node). */
    void checkNodePriorityInversion (std::atomic<int>& flag, Processor* p,
                                     const juce::Identifier& locationText) noexcept;

    /** Once per audio callback: counts it and logs a changed sample rate or block size. */
    void checkAudioSettings (double sampleRate, int blockSize) noexcept;

    void logPerformanceWarning (const PerformanceWarningData& data) noexcept override;

    /** Copies of ready entries, without any test; false when the room is full. */
    bool addPerformanceWarning (const PerformanceWarning& w) noexcept;
    bool addFailure (const Failure& f) noexcept;

    // Settings --------------------------------------------------------------------------------------

    /** Logs the change and stores the level (1 low, 2 mid, 3 high). */
    void setWarningLevel (int level);
    int getWarningLevel() const noexcept { return warningLevel.load(); }
    /** Multiplies every scope's share of a block: level 0 3.0, level 1 2.0, else 1.0. */
    double getWarningFactor() const noexcept override;

    juce::String getErrorSummary() const;
    int getErrorCount() const noexcept { return errorCount.load(); }
    int getCallbackCount() const noexcept { return callbackCount.load(); }

    MainController* getMainController() const noexcept { return mc; }

    void addListener (Listener* l);
    void removeListener (Listener* l);

    /** Writes what is pending now instead of at the next tick. */
    void flush();

private:
    void timerCallback() override { flush(); }

    /** Stamps number, callback index and time. */
    void stamp (Message& m, Processor* p, int location, const juce::Identifier& text) noexcept;
    void pushFailure (int type, Processor* p, int location, double info, const juce::Identifier& text,
                      int callbackIndex) noexcept;
    double getSecondsSinceStart() const noexcept;

    template <typename F> void callListeners (F&& f)
    {
        for (int i = listeners.size(); --i >= 0;)
            if (i < listeners.size())
                if (auto* l = listeners.getReference (i).get())
                    f (*l);
    }

    MainController* mc;

    // The audio thread copies the pending trace into the next inversion's only while the
    // latter is empty, so it never frees text.
    juce::SpinLock traceLock;
    juce::String pendingStackTrace, stackTrace;

    juce::String lastErrorType;
    std::atomic<int> errorCount{ 0 }, callbackCount{ 0 }, entryNumber{ 0 };
    std::atomic<double> lastSampleRate{ -1.0 };
    std::atomic<int> lastBlockSize{ -1 };
    std::atomic<int> lastLocation{ 0 };

    BoundedQueue<Failure> failures{ roomPerKind };
    BoundedQueue<PerformanceWarning> performanceWarnings{ roomPerKind };
    BoundedQueue<AudioSettingChange> audioSettingChanges{ roomForAudioSettings };
    std::vector<StringMessage> textMessages;
    std::vector<ParameterChange> parameterChanges;

    juce::Array<juce::WeakReference<Listener>> listeners;
    juce::CriticalSection entryLock, messageLock;
    juce::File logFile;
    std::atomic<bool> logging{ false }, flushFlag{ false };
    std::atomic<double> startTime{ 0.0 };
    std::atomic<int> warningLevel{ 2 };

    JUCE_DECLARE_NON_COPYABLE (DebugLogger)
};

} // namespace vezu
