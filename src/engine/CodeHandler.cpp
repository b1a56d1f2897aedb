/*
 * Turns each write into a ConsoleMessage, queues it and wakes the message thread, where a drain
 * hands the messages to the handler in turn. With an immediate handler set, writes of a
 * juce::String on the message thread skip the queue. Messages that find the queue full are lost
 * but counted: droppedSinceDrain collects them until a drain or discard moves the count into
 * totalDropped.
 */
#include "engine/CodeHandler.h"
#include "control/EngineModule.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstring>

namespace vezu
{

using Console = CodeHandler;

Console::CodeHandler() : consoleDocument (std::make_unique<juce::CodeDocument>())
{
    // A console is read, not edited back: its history is cleared and kept as small as the
    // dependency allows.
    consoleDocument->clearUndoHistory();
    consoleDocument->getUndoManager().setMaxNumberOfStoredUnits (0, 0);
}

Console::~CodeHandler() = default;

void Console::writeToConsole (const juce::String& message, int warningLevel, EngineModule* source)
{
    if (immediateHandler && juce::MessageManager::existsAndIsCurrentThread())
    {
        // What was queued before comes first.
        drainMessages();
        immediateHandler (warningLevel, source, message);
        return;
    }

    ConsoleMessage m;
    m.warningLevel = warningLevel;
    m.source = source;
    m.message = message;
    queueConsoleMessage (std::move (m));
}

void Console::writeToConsole (const char* message, int warningLevel, EngineModule* source) noexcept
{
    ConsoleMessage m;
    m.warningLevel = warningLevel;
    m.source = source;

    if (message != nullptr)
    {
        auto length = std::strlen (message);

        // A 3-byte character at bytes 254 to 256 shows the cut: length starts at 255, a
        // continuation byte, and steps back to 254, the lead byte, so 254 bytes are kept and the
        // terminator still fits.
        if (length >= (size_t) maxMessageBytes)
        {
            // Cut at a character boundary, never inside a UTF-8 sequence.
            length = (size_t) maxMessageBytes - 1;
            while (length > 0 && (((unsigned char) message[length]) & 0xc0) == 0x80)
                --length;
        }

        std::memcpy (m.text, message, length);
        m.text[length] = 0;
    }

    queueConsoleMessage (std::move (m));
}

void Console::queueConsoleMessage (ConsoleMessage&& m) noexcept
{
    if (!queue.tryPush (std::move (m)))
        droppedSinceDrain.fetch_add (1);

    // Also triggered after a failed push, so that the drop gets reported.
    triggerAsyncUpdate();
}

void Console::discardMessages()
{
    ConsoleMessage m;

    while (queue.tryPop (m))
        m = ConsoleMessage();

    totalDropped.fetch_add (droppedSinceDrain.exchange (0));
}

void Console::drainMessages()
{
    JUCE_ASSERT_MESSAGE_THREAD

    cancelPendingUpdate();

    ConsoleMessage m;

    while (queue.tryPop (m))
    {
        // The source is held weakly: a module deleted while its message waited arrives as nullptr.
        if (handler)
            handler (m.warningLevel, static_cast<EngineModule*> (m.source.get()), m.getText());

        m = ConsoleMessage();
    }

    // Reading and zeroing in one step leaves a drop counted meanwhile to the next drain.
    if (const auto dropped = droppedSinceDrain.exchange (0); dropped > 0)
    {
        totalDropped.fetch_add (dropped);

        if (handler)
            handler (Error, nullptr,
                     juce::String (dropped) + " console messages were dropped: the console queue was full");
    }
}

} // namespace vezu
