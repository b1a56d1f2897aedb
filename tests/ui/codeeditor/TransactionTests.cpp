// Edits as transactions: the reverse each returns, where the other carets end (always before
// the characters they stood before), and the undo step that swaps the pair.

#include "CodeEditorTestSupport.h"

#include "ui/codeeditor/Transaction.h"

namespace vezu::test
{
namespace
{
using mcl::Selection;
using mcl::Transaction;
using P = juce::Point<int>;

// Checks edits by applying a Transaction to a small document and comparing the text, the
// transaction that comes back and the carets. The returned transaction selects what was inserted
// and holds what was removed, so applying it restores the text and yields the edit again. The
// direction tells the two apart: 0 is the edit, 1 its reverse. A Selection's four numbers are line
// and column of its head, then of its tail, and the head may lie behind the tail.
Transaction makeTransaction (Selection s, const juce::String& content)
{
    Transaction t;
    t.selection = s;
    t.content = content;
    return t;
}

// As the whole content of a transaction this character is a command and is not inserted: it
// removes the selection or, with a bare caret, the character before it, which at column 0 is the
// line break.
const juce::String backspaceText = juce::String::charToString (Transaction::backspaceKey);
// The counterpart for the character behind a bare caret; at the end of the text it removes
// nothing.
const juce::String deleteText = juce::String::charToString (Transaction::deleteKey);

TEST (CodeEditorTransactions, EditsReturnTheirReverse)
{
    // Has to outlive the table below, because two cases keep a raw pointer into its characters.
    const juce::String text = "line zero\nline one\nline two\nline three";

    struct Case
    {
        const char* name;
        Selection selection;
        juce::String content;
        Selection reverseSelection;
        const char* reverseContent;
        const char* after;
    } cases[] = {
        { "typing", Selection (P (2, 5)), "a", { 2, 5, 2, 6 }, "", "line zero\nline one\nline atwo\nline three" },
        { "pasting three lines",
          Selection (P (0, 7)),
          "x\ny\nabcd",
          { 0, 7, 2, 4 },
          "",
          "line zex\ny\nabcdro\nline one\nline two\nline three" },
        { "replacing backwards",
          { 1, 8, 1, 5 },
          "1",
          { 1, 5, 1, 6 },
          "one",
          "line zero\nline 1\nline two\nline three" },
        { "deleting over lines", { 0, 4, 2, 4 }, "", { 0, 4, 0, 4 }, " zero\nline one\nline", "line two\nline three" },
        { "backspaceText joins lines",
          Selection (P (3, 0)),
          backspaceText,
          { 2, 8, 2, 8 },
          "\n",
          "line zero\nline one\nline twoline three" },
        { "backspaceText at the start", Selection (P (0, 0)), backspaceText, {}, "", text.toRawUTF8() },
        { "backspaceText removes a selection",
          { 0, 0, 0, 5 },
          backspaceText,
          {},
          "line ",
          "zero\nline one\nline two\nline three" },
        { "backspaceText removes a selection over lines whose ends share a column",
          { 1, 3, 3, 3 },
          backspaceText,
          { 1, 3, 1, 3 },
          "e one\nline two\nlin",
          "line zero\nline three" },
        { "delete", Selection (P (1, 4)), deleteText, { 1, 4, 1, 4 }, " ", "line zero\nlineone\nline two\nline three" },
        { "delete at the end", Selection (P (3, 10)), deleteText, { 3, 10, 3, 10 }, "", text.toRawUTF8() },
    };

    for (const auto& c : cases)
    {
        // A new document for each case, since the edits below leave the text changed.
        GridDocument g (text);
        const auto reverse = g.doc.applyTransaction (makeTransaction (c.selection, c.content));

        EXPECT_EQ (reverse.selection, c.reverseSelection) << c.name;
        EXPECT_EQ (reverse.content, c.reverseContent) << c.name;
        EXPECT_EQ (reverse.direction, 1) << c.name;
        EXPECT_EQ (g.code.getAllContent(), c.after) << c.name;

        // The reverse restores the text and returns the edit again.
        const auto again = g.doc.applyTransaction (reverse);
        EXPECT_EQ (g.code.getAllContent(), text) << c.name;
        EXPECT_EQ (again.direction, 0) << c.name;
        // Applies the edit a second time from what the reverse returned, so a lost selection or
        // content would show in the text.
        g.doc.applyTransaction (again);
        EXPECT_EQ (g.code.getAllContent(), c.after) << c.name;
    }
}

// Every position of the text as a caret, and what follows it.
struct CaretsEverywhere
{
    explicit CaretsEverywhere (GridDocument& g)
    {
        // The inner loop includes the column behind the last character, so line ends and empty
        // lines get a caret too.
        for (int line = 0; line < g.doc.getNumLines(); ++line)
            for (int column = 0; column <= g.doc.getColumnCount (line); ++column)
                carets.add (Selection (P (line, column)));

        g.doc.setSelections (carets, false);

        for (const auto& c : carets)
            following.add (
                g.code.getTextBetween (g.doc.createPosition (c.head), { g.code, g.code.getNumCharacters() }));
    }

    // The index links the two lists: following[i] is the text from carets[i] to the end. Each
    // caret has a rest of another length, so this text identifies its place even after lines were
    // joined or split.
    juce::Array<Selection> carets;
    juce::StringArray following;
};

TEST (CodeEditorTransactions, OtherCaretsStayBeforeTheirCharacters)
{
    const juce::String text = "ab\ncdefg\nhij\nklmn\nopq";

    struct Case
    {
        const char* name;
        Selection selection;
        const char* content;
    } cases[] = {
        { "delete over three lines", { 1, 2, 3, 1 }, "" },
        { "delete backwards over three lines", { 3, 3, 1, 1 }, "" },
        { "delete within a line", { 1, 1, 1, 4 }, "" },
        { "insert lines", Selection (P (1, 3)), "X\nYY\nZ" },
        { "replace lines by lines", { 0, 1, 2, 2 }, "1\n22" },
        { "replace lines by a word", { 2, 1, 4, 1 }, "word" },
    };

    for (const auto& c : cases)
    {
        GridDocument g (text);
        // Has to be built before the edit, because it sets the carets and reads the text behind
        // them in its old state.
        CaretsEverywhere before (g);
        // Puts the start into head and the end into tail, so the comparisons below also hold for
        // the case selected backwards.
        const auto range = c.selection.oriented();
        g.doc.applyTransaction (makeTransaction (c.selection, c.content));
        const auto& moved = g.doc.getSelections();
        // Carets that end in the same place must not be merged: the loop pairs old and new ones by
        // index.
        ASSERT_EQ (moved.size(), before.carets.size());

        for (int i = 0; i < moved.size(); ++i)
        {
            const auto old = before.carets[i].head;
            const auto now = moved[i].head;
            const auto trace = juce::String (c.name) + " " + describe (old) + " -> " + describe (now);
            EXPECT_EQ (moved[i].head, moved[i].tail) << trace;
            EXPECT_GE (now.y, 0) << trace;
            EXPECT_LE (now.y, g.doc.getColumnCount (now.x)) << trace;

            const auto after =
                g.code.getTextBetween (g.doc.createPosition (now), { g.code, g.code.getNumCharacters() });

            // Removing { 1, 2, 3, 1 } turns "cdefg" to "klmn" into "cdlmn". The caret at (3, 2)
            // stood before "mn" and ends at (1, 3), the one at (2, 1) lay inside and ends at (1,
            // 2), and the one at (1, 1) stays. A caret exactly at an insertion takes this first
            // branch and ends behind the new text.
            if (!Selection::isBefore (old, range.tail))
                EXPECT_EQ (after, before.following[i]) << trace; // after the edit: before the same text
            else if (!Selection::isBefore (old, range.head))
                EXPECT_EQ (now, range.head) << trace; // inside a removed range: its start
            else
                EXPECT_EQ (now, old) << trace; // before the edit: unmoved
        }
    }
}

TEST (CodeEditorTransactions, SelectionsOutsideTheTextAreClamped)
{
    GridDocument g ("ab\ncd");
    const auto reverse = g.doc.applyTransaction (makeTransaction (Selection (-2, -1, 99, 3), "x"));
    EXPECT_EQ (g.code.getAllContent(), "x");
    EXPECT_EQ (reverse.content, "ab\ncd");
    EXPECT_EQ (reverse.selection, Selection (0, 0, 0, 1));

    g.doc.applyTransaction (reverse);
    EXPECT_EQ (g.code.getAllContent(), "ab\ncd");
}

TEST (CodeEditorTransactions, AnEditClearsTheSearchResults)
{
    GridDocument g ("find me");
    // Covers "find". The letter inserted in front of it shifts the text, so the stored range would
    // no longer fit the word.
    g.doc.setSearchResults ({ Selection (0, 0, 0, 4) });
    g.doc.applyTransaction (makeTransaction (Selection (P (0, 0)), "x"));
    EXPECT_TRUE (g.doc.getSearchResults().isEmpty());
}

TEST (CodeEditorTransactions, TheUndoStepSwapsForwardAndReverse)
{
    GridDocument g ("one\ntwo");
    juce::Array<Transaction> reported;
    // The callback gets the transaction that takes back the call just made, on perform() as on
    // undo(). The list is captured by reference and so has to be declared before the step.
    auto step =
        makeTransaction (Selection (0, 1, 1, 1), "X\nY").on (g.doc, [&] (const Transaction& t) { reported.add (t); });

    step->perform();
    const auto afterFirst = g.code.getAllContent();
    EXPECT_EQ (afterFirst, "oX\nYwo");
    step->undo();
    EXPECT_EQ (g.code.getAllContent(), "one\ntwo");
    // Gives the second perform() its own undo transaction in the code document, so the undo() at
    // the end takes back just this one.
    g.code.getUndoManager().beginNewTransaction();
    step->perform();
    EXPECT_EQ (g.code.getAllContent(), afterFirst);

    ASSERT_EQ (reported.size(), 3);
    EXPECT_EQ (reported[0].selection, Selection (0, 1, 1, 1)); // the inserted text, to undo
    EXPECT_EQ (reported[0].direction, 1);
    // The same numbers as in the first report, since "X\nY" and the "ne\nt" it replaced both run
    // from (0, 1) to (1, 1). Content and direction tell the two reports apart.
    EXPECT_EQ (reported[1].selection, Selection (0, 1, 1, 1)); // the restored text, to redo
    EXPECT_EQ (reported[1].content, "X\nY");
    EXPECT_EQ (reported[1].direction, 0);
    EXPECT_EQ (reported[2].selection, reported[0].selection);

    // The code document recorded the text edits: its undo restores the text too.
    g.code.getUndoManager().undo();
    EXPECT_EQ (g.code.getAllContent(), "one\ntwo");
}

} // namespace
} // namespace vezu::test
