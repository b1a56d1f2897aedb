// The console of a dialog state: what it starts with, what background threads log into it, and
// its own "Clear console" item.

#include "dialogs/multipage/EventConsole.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using vezu::multipage::EventConsole;
using vezu::multipage::MessageType;
using vezu::multipage::State;

TEST (MultipageEventConsole, BackgroundMessagesArriveInOrderEachOnItsOwnLine)
{
    const State::Ptr state (new State (juce::var()));
    // A console starts with the last message logged, so a Clear logged first gives the tests an
    // empty text to compare with.
    state->logMessage (MessageType::Clear, {});
    EventConsole first (*state), second (*state);
    EXPECT_EQ (first.getText(), "") << "a console opened on the Clear message starts empty";

    std::thread t (
        [&state]
        {
            state->logMessage (MessageType::Action, "a");
            state->logMessage (MessageType::Action, "b");
        });
    // Both messages are logged before the message loop runs, so the consoles have to receive them
    // from the queue, in order.
    t.join();

    // The text opens with a line break because each message starts a new line, even in an empty
    // console. Once the second console is complete, the first has to be so without more pumping.
    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return second.getText() == "\na\nb"; })) << second.getText();
    EXPECT_EQ (first.getText(), "\na\nb");
}

TEST (MultipageEventConsole, ALateConsoleStartsWithTheLastMessageOnly)
{
    const State::Ptr state (new State (juce::var()));
    state->logMessage (MessageType::Navigation, "Goto page 1");
    state->logMessage (MessageType::Navigation, "Goto page 2");

    EventConsole late (*state);
    EXPECT_EQ (late.getText(), "\nGoto page 2");

    // From another thread too: what nobody hears is not queued, so none of it is dropped,
    // however much it is.
    for (const int count : { 3, 3 * State::logQueueSize })
    {
        SCOPED_TRACE (count);
        const State::Ptr quiet (new State (juce::var()));

        // Joined at once, so that all logging is over before the console opens. With a count of 3
        // the last message is "m2".
        std::thread (
            [&quiet, count]
            {
                for (int i = 0; i < count; ++i)
                    quiet->logMessage (MessageType::Network, "m" + juce::String (i));
            })
            .join();

        EventConsole opened (*quiet);
        EXPECT_EQ (opened.getText(), "\nm" + juce::String (count - 1));
        EXPECT_EQ (quiet->getNumDroppedLogMessages(), 0);

        // Gives anything still queued 50 milliseconds to arrive, which would add lines to the text
        // checked above.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (opened.getText(), "\nm" + juce::String (count - 1)) << "nothing queued arrives later";
    }
}

TEST (MultipageEventConsole, TheNewestMessageStaysInViewAtTheBottomOfAFullConsole)
{
    const State::Ptr state (new State (juce::var()));
    state->logMessage (MessageType::Clear, {});
    EventConsole console (*state);
    console.setSize (400, 200);
    auto& editor = console.getEditor();
    const auto linesOnScreen = editor.getNumLinesOnScreen();
    // Two messages make three lines, the empty first one included. The first round needs room for
    // them without scrolling.
    ASSERT_GT (linesOnScreen, 3);

    for (const int count : { 2, 3 * linesOnScreen })
    {
        SCOPED_TRACE (count);

        // Calls the console directly, without the state. The second round adds to the lines of the
        // first.
        for (int i = 0; i < count; ++i)
            console.onMessage (MessageType::Action, "m" + juce::String (i));

        const auto lastLine = editor.getDocument().getNumLines() - 1;
        const auto first = editor.getFirstLineOnScreen();
        EXPECT_LE (first, lastLine);
        EXPECT_GT (first + linesOnScreen, lastLine);
        EXPECT_EQ (first, juce::jmax (0, lastLine + 1 - linesOnScreen)) << "the view is full up to the newest line";
    }
}

TEST (MultipageEventConsole, ClearConsoleEmptiesOnlyThatConsole)
{
    const State::Ptr state (new State (juce::var()));
    state->logMessage (MessageType::Clear, {});
    EventConsole first (*state), second (*state);
    state->logMessage (MessageType::Script, "printed");

    juce::PopupMenu menu;
    first.getEditor().addPopupMenuItems (menu, nullptr);
    juce::PopupMenu::MenuItemIterator it (menu);
    // The console's own item has to come first in the menu, ahead of whatever the editor adds.
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().itemID, EventConsole::ConsoleEditor::clearConsoleItemId);
    EXPECT_EQ (it.getItem().text, "Clear console");
    EXPECT_TRUE (it.getItem().isEnabled);
    EXPECT_FALSE (it.getItem().isTicked);

    first.getEditor().performPopupMenuAction (EventConsole::ConsoleEditor::clearConsoleItemId);
    EXPECT_EQ (first.getText(), "");
    // Clearing through the menu works on one editor, unlike a Clear message, which goes through
    // the state to its consoles.
    EXPECT_EQ (second.getText(), "\nprinted");

    // Cleared for good: no undo brings the text back.
    first.getEditor().undo();
    EXPECT_EQ (first.getText(), "");
}

TEST (MultipageEventConsole, TheConsoleFadesItsVerticalScrollBarOnly)
{
    const State::Ptr state (new State (juce::var()));
    EventConsole console (*state);
    auto& editor = console.getEditor();
    int vertical = 0, horizontal = 0;

    for (auto* child : editor.getChildren())
    {
        if (auto* bar = dynamic_cast<juce::ScrollBar*> (child))
        {
            // Compares addresses: a bar counts as faded only if it uses the look and feel object
            // owned by this editor's fader.
            const auto faded = &bar->getLookAndFeel() == &editor.fader.laf;
            (bar->isVertical() ? vertical : horizontal) += faded ? 1 : 0;
        }
    }

    EXPECT_EQ (vertical, 1);
    // Counts faded bars, so zero means that no horizontal bar fades, not that there is none.
    EXPECT_EQ (horizontal, 0);
}

} // namespace
