// The breakpoint record and its listeners, the code document listeners that report every edit
// as a character range, and the closing-character test.

#include "ui/codeeditor/BreakpointManager.h"
#include "runtime/text/CodeDocumentListeners.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
// Each notification appends a snapshot of the breakpoint lines, so a test can compare the whole
// sequence of states and not just the last one. The tests then cover listeners and managers that
// are destroyed first, edits reported to several document listeners at once, and the
// closing-character test.
struct BreakpointCounter : mcl::BreakpointManager::Listener
{
    void breakpointsChanged (mcl::BreakpointManager& m) override
    {
        seen.add (juce::Array<int> (m.getBreakpointLines()));
    }

    juce::Array<juce::Array<int>> seen;
};

TEST (CodeEditorBreakpoints, ListenersHearEachChangeOnce)
{
    mcl::BreakpointManager manager;
    BreakpointCounter counter;
    manager.addListener (&counter);

    EXPECT_TRUE (manager.addBreakpoint (7));
    EXPECT_TRUE (manager.addBreakpoint (2));
    EXPECT_FALSE (manager.addBreakpoint (7)); // already there: nothing to tell
    EXPECT_FALSE (manager.addBreakpoint (-1));
    EXPECT_TRUE (manager.toggleBreakpoint (7));
    EXPECT_FALSE (manager.removeBreakpoint (9));
    EXPECT_TRUE (manager.clear());
    EXPECT_FALSE (manager.clear());

    // Of the eight calls above, four return true and four return false, and only the true ones may
    // add a snapshot. Stopping here on a wrong count keeps the indexing below valid.
    ASSERT_EQ (counter.seen.size(), 4);
    EXPECT_EQ (counter.seen[0], juce::Array<int> (7));
    // Lines come back in ascending order, although 7 was added before 2.
    EXPECT_EQ (counter.seen[1], juce::Array<int> (2, 7));
    EXPECT_EQ (counter.seen[2], juce::Array<int> (2));
    EXPECT_TRUE (counter.seen[3].isEmpty());
}

TEST (CodeEditorBreakpoints, ListenersAndManagersMayGoFirst)
{
    auto manager = std::make_unique<mcl::BreakpointManager>();
    const juce::WeakReference<mcl::BreakpointManager> weak (manager.get());

    {
        BreakpointCounter gone;
        manager->addListener (&gone);
    }

    BreakpointCounter counter;
    manager->addListener (&counter);
    manager->addBreakpoint (1); // the destroyed listener is skipped
    EXPECT_EQ (counter.seen.size(), 1);

    manager.reset();
    EXPECT_EQ (weak.get(), nullptr);
}

TEST (CodeEditorListeners, EditsArriveAsCharacterRanges)
{
    juce::CodeDocument doc;
    doc.replaceAllContent ("start");
    juce::StringArray first, second;
    // The returned lambda keeps a reference to its array, so both arrays are declared before the
    // listeners and outlive them.
    auto record = [] (juce::StringArray& into)
    {
        return [&into] (bool inserted, int s, int e)
        { into.add ((inserted ? "+" : "-") + juce::String (s) + ":" + juce::String (e)); };
    };

    mcl::LambdaCodeDocumentListener a (doc, record (first));
    mcl::LambdaCodeDocumentListener b (doc, record (second));
    mcl::LambdaCodeDocumentListener silent (doc);

    // The six bytes hold three characters, so inserting at 5 reports 5 to 8 with the end
    // exclusive. Counting bytes would give 5 to 11.
    doc.insertText (5,
                    juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xe2\x82\xac!"))); // two- and three-byte characters
    doc.deleteSection (1, 3);

    const juce::StringArray expected{ "+5:8", "-1:3" };
    EXPECT_EQ (first, expected);
    EXPECT_EQ (second, expected);
}

TEST (CodeEditorListeners, ClosingCharacters)
{
    for (juce::juce_wchar c : { '"', ')', '}', ']', '>' })
        EXPECT_TRUE (mcl::isClosingCharacter (c)) << (char) c;

    for (juce::juce_wchar c : { '(', '<', '\'', ' ', '[', '{', 'a' })
        EXPECT_FALSE (mcl::isClosingCharacter (c)) << (char) c;

    EXPECT_FALSE (mcl::isClosingCharacter (0));
}

} // namespace
} // namespace vezu::test
