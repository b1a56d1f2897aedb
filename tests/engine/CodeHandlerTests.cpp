/*
 * Exercises the console queue from both ends: a thread writes a line with a level and an optional
 * module, and the line waits until the message loop or a direct drainMessages call passes it to
 * the message handler. Most tests set a handler of their own, which takes the place of the one the
 * headless controller installs. The last test leaves the queue aside and checks the undo limit of
 * the console document.
 */
#include "EngineTestSupport.h"
#include "engine/MainController.h"

namespace vezu::test
{

using Console = CodeHandler;

TEST (CodeHandler, MessagesFromAnyThreadReachTheMessageThreadInOrder)
{
    HeadlessMainController mc;
    StandInModule source;

    std::vector<std::tuple<int, EngineModule*, juce::String>> received;
    mc.getConsoleHandler().setMessageHandler ([&] (int level, EngineModule* m, const juce::String& text)
                                              { received.emplace_back (level, m, text); });

    runOnOtherThread (
        [&]
        {
            mc.getConsoleHandler().writeToConsole ("Samplerate: 44100, Buffersize: 512", Console::Normal, &source);
            // The literal is split before the "e" because a hex escape takes in as many hex digits
            // as follow, and "e" is one. No module is passed here, so the handler receives
            // nullptr.
            mc.getConsoleHandler().writeToConsole (juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f"
                                                                                         "e")),
                                                   Console::Error);
        });

    EXPECT_TRUE (runMessageLoopUntil ([&] { return received.size() == 2; }));
    EXPECT_EQ (received[0],
               std::make_tuple (0, (EngineModule*) &source, juce::String ("Samplerate: 44100, Buffersize: 512")));
    // Normal arrived as level 0 above, Error arrives as 1.
    EXPECT_EQ (std::get<0> (received[1]), 1);
    EXPECT_EQ (std::get<1> (received[1]), nullptr);
    EXPECT_EQ (std::get<2> (received[1]), juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f"
                                                                                "e")));
}

// Only the audio-safe form has a fixed slot: there a long text is cut at a character boundary;
// the other threads' messages arrive whole.
TEST (CodeHandler, OnlyTheAudioSafeFormCutsLongMessagesAtACharacterBoundary)
{
    HeadlessMainController mc;
    juce::String text;
    mc.getConsoleHandler().setMessageHandler ([&] (int, EngineModule*, const juce::String& t) { text = t; });

    // Two-byte characters straddle the end of the slot.
    juce::String longText = "x";
    // One byte for the "x" and two for each pass make 2 * maxMessageBytes + 1 bytes, well past the
    // slot.
    for (int i = 0; i < Console::maxMessageBytes; ++i)
        longText << juce::String (juce::CharPointer_UTF8 ("\xc3\xa4"));

    for (const bool audioSafe : { false, true })
    {
        // The argument type picks the form: a const char* takes the audio-safe one, a juce::String
        // the one that keeps the whole text.
        if (audioSafe)
            mc.getConsoleHandler().writeToConsole (longText.toRawUTF8());
        else
            mc.getConsoleHandler().writeToConsole (longText);

        mc.getConsoleHandler().drainMessages();

        if (!audioSafe)
        {
            EXPECT_EQ (text, longText);
            continue;
        }

        EXPECT_LT (text.getNumBytesAsUTF8(), (size_t) Console::maxMessageBytes);
        // Prefix and ending together show that only whole characters were lost; half a character
        // at the cut would fail one of them.
        EXPECT_TRUE (longText.startsWith (text));
        EXPECT_TRUE (text.endsWith (juce::String (juce::CharPointer_UTF8 ("\xc3\xa4"))));
    }
}

TEST (CodeHandler, QueueIsBoundedAndReportsWhatItDropped)
{
    HeadlessMainController mc;
    auto& console = mc.getConsoleHandler();
    juce::StringArray lines;
    console.setMessageHandler ([&] (int, EngineModule*, const juce::String& t) { lines.add (t); });

    const int extra = 100;
    runOnOtherThread (
        [&]
        {
            for (int i = 0; i < Console::queueCapacity + extra; ++i)
                console.writeToConsole ("message");
        });

    EXPECT_EQ (console.getNumPendingMessages(), (size_t) Console::queueCapacity);
    console.drainMessages();

    // The notice about the dropped lines comes on top of a full queue, so it takes no slot from
    // the messages.
    EXPECT_EQ (lines.size(), Console::queueCapacity + 1);
    EXPECT_EQ (lines[lines.size() - 1],
               juce::String (extra) + " console messages were dropped: the console queue was full");
    // Reporting the loss does not reset the count.
    EXPECT_EQ (console.getNumDroppedMessages(), extra);
    EXPECT_EQ (console.getNumPendingMessages(), 0u);
}

TEST (CodeHandler, TheTimerDrainsTheQueueWithoutAHandler)
{
    HeadlessMainController mc;
    auto& console = mc.getConsoleHandler();
    // Lines that no handler takes must still leave the queue, or it would fill up and start
    // dropping.
    console.setMessageHandler (nullptr);

    for (int i = 0; i < 100; ++i)
        console.writeToConsole ("audio thread text");

    EXPECT_TRUE (runMessageLoopUntil ([&] { return console.getNumPendingMessages() == 0; }));
}

TEST (CodeHandler, TheConsoleDocumentStartsEmptyAndKeepsNoUndoHistory)
{
    HeadlessMainController mc;
    auto& doc = mc.getConsoleHandler().getConsoleDocument();
    EXPECT_EQ (doc.getAllContent(), "");
    EXPECT_EQ (doc.getUndoManager().getNumActionsInCurrentTransaction(), 0);
    EXPECT_FALSE (doc.getUndoManager().canUndo());

    // Three edits: only the last one can be taken back, the earlier ones are gone.
    for (auto* text : { "first ", "second ", "third" })
    {
        // Closes the previous edit, so that the insertions cannot merge into one undo step.
        doc.newTransaction();
        doc.insertText (doc.getNumCharacters(), text);
    }

    // The first call removes "third"; the next two find nothing older and change nothing.
    doc.undo();
    doc.undo();
    doc.undo();
    EXPECT_EQ (doc.getAllContent(), "first second ");
}

} // namespace vezu::test
