// The main controller's console: any thread, the audio thread included, hands it a message with
// a warning level and the module that wrote it. Messages go into a bounded queue (no allocation
// when writing, no unbounded growth) that the message thread drains every 30 ms.
#pragma once

#include "control/Dispatchable.h"
#include "runtime/realtime/BoundedQueue.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"

#include <memory>

namespace juce
{
class CodeDocument;
}

namespace vezu
{

class EngineModule;
class MainController;

class CodeHandler : public Dispatchable, private LockfreeAsyncUpdater
{
public:
    static constexpr int queueCapacity = 8192;
    static constexpr int maxMessageBytes = 256;

    enum WarningLevel
    {
        Normal = 0,
        Error = 1
    };

    /** The text of a message from the audio thread sits in the fixed slot (cut to fit); other
        threads hand over the whole text. */
    struct ConsoleMessage
    {
        int warningLevel = 0;
        juce::WeakReference<Dispatchable> source;
        juce::String message;
        char text[maxMessageBytes] = {};

        juce::String getText() const { return message.isNotEmpty() ? message : juce::String::fromUTF8 (text); }
    };

    using MessageHandler = std::function<void (int warningLevel, EngineModule* source, const juce::String& text)>;

    CodeHandler();
    ~CodeHandler() override;

    /** Any thread but the audio thread; never blocks. The text is kept whole. */
    void writeToConsole (const juce::String& message, int warningLevel = Normal, EngineModule* source = nullptr);

    /** Audio-safe form: copies the text into the queue without allocating; a text longer than
        the message slot is cut. */
    void writeToConsole (const char* message, int warningLevel = Normal, EngineModule* source = nullptr) noexcept;

    /** Message thread. Passes every queued message to the handler (or discards them) and reports
        how many were dropped because the queue was full. */
    void drainMessages();

    /** Message thread. Where drained messages go; without one they are discarded. */
    void setMessageHandler (MessageHandler h) { handler = std::move (h); }

    /** Message thread, before messages are written. Messages written on the message thread go
        to this handler at once, uncut, in order with what the caller does around them (a
        command-line runner prints them where they happen); others still queue. */
    void setImmediateHandler (MessageHandler h) { immediateHandler = std::move (h); }

    /** Any thread, for teardown off the message thread: drops every queued message without
        calling the handler (a host may destroy the instance on its own thread). */
    void discardMessages();

    /** Any thread. A development reader (a command-line runner) wants the reports of script
        calls that named a mistake; without one the scripts build no text for them. */
    void setShowsScriptReports (bool shouldShow) noexcept { scriptReports.store (shouldShow); }
    bool showsScriptReports() const noexcept { return scriptReports.load(); }

    /** Message thread. The console's text document, for a view that shows the console; nothing
        writes to it in the plug-in. Its edits keep no undo history beyond the last one (the
        dependency's undo manager holds at least one transaction). */
    juce::CodeDocument& getConsoleDocument() noexcept { return *consoleDocument; }

    size_t getNumPendingMessages() const noexcept { return queue.approximateSize(); }
    int getNumDroppedMessages() const noexcept { return totalDropped.load(); }

private:
    void handleAsyncUpdate() override { drainMessages(); }
    void queueConsoleMessage (ConsoleMessage&& m) noexcept;

    BoundedQueue<ConsoleMessage> queue{ queueCapacity };
    std::atomic<int> droppedSinceDrain{ 0 };
    std::atomic<int> totalDropped{ 0 };
    MessageHandler handler, immediateHandler;
    std::atomic<bool> scriptReports{ false };
    std::unique_ptr<juce::CodeDocument> consoleDocument;

    JUCE_DECLARE_NON_COPYABLE (CodeHandler)
};

} // namespace vezu
