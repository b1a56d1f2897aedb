// The main controller's optional diagnostic log: entries collected from any caller are appended
// as Markdown to "Debuglog.txt" in the log folder by a 200 ms timer. It stops taking entries
// once 200 errors were written, until logging starts again. The log panel of the editor shows
// its state and listens to it.
//
// Threads: start, stop, listeners and the flush on the message thread; the adders take a lock
// and are not for the audio thread.
#pragma once

#include <juce_events/juce_events.h>

#include <vector>

namespace vezu
{

class MainController;
class Processor;

class DebugLogger : private juce::Timer
{
public:
    static constexpr int maxErrors = 200;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void loggingStarted() {}
        virtual void loggingStopped() {}
        /** A flush wrote failures. */
        virtual void errorDetected() {}
        virtual void recordStateChanged (int) {}

        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    explicit DebugLogger (MainController* mc);
    ~DebugLogger() override;

    /** Opens a new file (Debuglog (2).txt and so on when the name is taken) and tells listeners. */
    void startLogging();
    void stopLogging();
    void restartLogging();

    /** On and fewer than maxErrors errors written. */
    bool isLogging() const noexcept { return logging && errorCount < maxErrors; }

    /** "VEZU/Logs/" in the user's application-data folder, created when missing. */
    static juce::File getLogFolder();
    void revealLogFolder() const;
    juce::File getLogFile() const { return logFile; }

    /** Taken even while not logging: it waits for the first flush after a start. */
    void logMessage (const juce::String& text);

    /** An assertion-type failure, while logging and unless suppressed. */
    void logFailure (Processor* p, int location, bool suppress, float additionalInfo);

    /** Logs the change and stores the level (1 low, 2 mid, 3 high). */
    void setWarningLevel (int level);
    int getWarningLevel() const noexcept { return warningLevel; }
    /** Multiplies every scope's share of a block: level 0 3.0, level 1 2.0, else 1.0. */
    double getWarningFactor() const noexcept;

    juce::String getErrorSummary() const;
    int getErrorCount() const noexcept { return errorCount; }

    MainController* getMainController() const noexcept { return mc; }

    void addListener (Listener* l);
    void removeListener (Listener* l);

    /** Writes what is pending now instead of at the next tick. */
    void flush();

private:
    struct Entry
    {
        bool isFailure = false;
        juce::String text;
    };

    void timerCallback() override { flush(); }
    Entry makeFailure (Processor* p, int location, float info);
    juce::String getTimeLine() const;
    juce::String getHeaderText() const;

    template <typename F> void callListeners (F&& f)
    {
        for (int i = listeners.size(); --i >= 0;)
            if (i < listeners.size())
                if (auto* l = listeners.getReference (i).get())
                    f (*l);
    }

    MainController* mc;
    juce::String lastErrorType;
    int errorCount = 0, callbackCount = 0, entryNumber = 0;
    std::vector<Entry> failures, textMessages;
    juce::Array<juce::WeakReference<Listener>> listeners;
    juce::CriticalSection entryLock, messageLock;
    juce::File logFile;
    bool logging = false;
    double startTime = 0.0;
    int warningLevel = 2;

    JUCE_DECLARE_NON_COPYABLE (DebugLogger)
};

} // namespace vezu
