// The search box over a document: plain, case-insensitive, whole-word and regular-expression
// matches, the match label, stepping through the matches and selecting them all.
#include "CodeEditorTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/codeeditor/TextEditor.h"

namespace vezu::test
{
namespace
{

using mcl::SearchBoxComponent;
using mcl::Selection;
using P = juce::Point<int>;

// Runs searches through SearchBoxComponent and reads the outcome from the document, which holds
// the matches and the selections. Typing, button clicks and keys take effect later on the message
// thread, so those tests pump messages until the result is there; search and gotoMatch act at once
// and are checked directly. The listener counts how often the box reports new results, and
// describeMatches turns the matches into a short string to compare.
struct CountingSearchListener : SearchBoxComponent::Listener
{
    void onSearchResultsChanged() override { ++calls; }
    int calls = 0;
};

juce::String describeMatches (const mcl::TextDocument& doc)
{
    juce::StringArray s;

    for (const auto& m : doc.getSearchResults())
        s.add (juce::String (m.head.x) + ":" + juce::String (m.head.y) + "-" + juce::String (m.tail.y));

    return s.joinIntoString (" ");
}

TEST (CodeEditorSearchBox, TypingSearchesAndTheLabelCountsOverlappingMatches)
{
    // "aa" fits at column 0 and at column 1, so the search has to go on one character after a
    // match starts and not behind its end.
    GridDocument g ("aaa");
    SearchBoxComponent box (g.doc, 1.0f);
    CountingSearchListener listener;
    box.addListener (&listener);
    box.addListener (&listener);

    // The field reports typing a moment later, on the message thread.
    box.searchField.setText ("aa", true);
    // Its result is not looked at: if the time runs out, the checks below fail and show what
    // differs.
    pumpUntil ([&] { return box.getMatchLabelText() == "2 matches" && listener.calls >= 1; });
    EXPECT_EQ (describeMatches (g.doc), "0:0-2 0:1-3");
    EXPECT_EQ (box.getMatchLabelText(), "2 matches");
    EXPECT_EQ (listener.calls, 1) << "told once, though added twice";

    // Emptying the field goes the same way as typing and has to remove the old matches.
    box.searchField.setText ("", true);
    pumpUntil ([&] { return g.doc.getSearchResults().size() == 0; });
    EXPECT_EQ (g.doc.getSearchResults().size(), 0);
}

TEST (CodeEditorSearchBox, CaseWholeWordAndRegularExpressionOptions)
{
    GridDocument g ("Foo FOO foo\nfoobar my_foo2 _foo_\nx = foo.y;");
    SearchBoxComponent box (g.doc, 1.0f);

    EXPECT_TRUE (box.caseButton.getToggleState()) << "case-sensitive at start";
    box.search ("foo");
    EXPECT_EQ (describeMatches (g.doc), "0:8-11 1:0-3 1:10-13 1:16-19 2:4-7");

    // Set without a notification, so the button itself sets nothing off and the call to search
    // below reads the new state.
    box.caseButton.setToggleState (false, juce::dontSendNotification);
    box.search ("foo");
    EXPECT_EQ (describeMatches (g.doc), "0:0-3 0:4-7 0:8-11 1:0-3 1:10-13 1:16-19 2:4-7");

    box.caseButton.setToggleState (true, juce::dontSendNotification);
    box.wholeButton.setToggleState (true, juce::dontSendNotification);
    box.search ("foo");
    EXPECT_EQ (describeMatches (g.doc), "0:8-11 1:16-19 2:4-7") << "not in foobar or my_foo2; in _foo_";

    box.regexButton.setToggleState (true, juce::dontSendNotification);
    // The whole-word button is still on, yet "foobar" is found from 0 to 6. The \w* makes matches
    // differ in length: "foo2" ends at 14 and "foo_" at 20.
    box.search ("f[o]+\\w*");
    EXPECT_EQ (describeMatches (g.doc), "0:8-11 1:0-6 1:10-14 1:16-20 2:4-7") << "whole words and case play no part";

    // The five matches of the previous pattern must go as well, not stay behind a pattern that
    // cannot be used.
    box.search ("(unclosed");
    EXPECT_EQ (g.doc.getSearchResults().size(), 0) << "a bad pattern finds nothing";
}

// The literal is split behind the byte escapes because a hex escape takes in all hex digits that
// follow, and "f" and "ab" are such digits. The accented letter takes two bytes but one column, so
// "foo" starts at 1; counted in bytes it would be 2.
TEST (CodeEditorSearchBox, MatchesAreCountedByCharacterAndAWholeWordOnce)
{
    // Columns count characters, not bytes; a whole word at the line's end was found once per
    // character that starts like it.
    GridDocument g (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"
                                                          "foo AB\n\xc3\xa4"
                                                          "ab aa")));
    SearchBoxComponent box (g.doc, 1.0f);
    box.search ("foo");
    EXPECT_EQ (describeMatches (g.doc), "0:1-4");

    box.caseButton.setToggleState (false, juce::dontSendNotification);
    box.search ("ab");
    EXPECT_EQ (describeMatches (g.doc), "0:5-7 1:1-3");

    box.wholeButton.setToggleState (true, juce::dontSendNotification);
    box.search ("aa");
    EXPECT_EQ (describeMatches (g.doc), "1:4-6");
}

TEST (CodeEditorSearchBox, ASearchInAVeryLongLineTakesWorkLinearInIt)
{
    // A minified script's one line of 320,000 characters took 25 s for each search.
    const auto line = juce::String::repeatedString ("var a=b;", 40000);
    // Eight characters 40000 times make 320000. The short second line adds one more "var", hence
    // 40001.
    GridDocument g (line + "\nvar");

    struct Case
    {
        const char* text;
        bool caseSensitive, whole;
        // "ar" as a whole word gives 0, since a "v" stands before each one. "a=b" has a blank
        // before it and a semicolon behind, so all 40000 count.
        int matches;
    };

    const Case cases[] = {
        { "var", true, false, 40001 }, { "VAR", false, false, 40001 }, { "a=b", true, true, 40000 },
        { "r a", true, false, 40000 }, { "ar", true, true, 0 },        { "x", true, false, 0 },
    };

    SearchBoxComponent box (g.doc, 1.0f);

    for (const auto& c : cases)
    {
        box.caseButton.setToggleState (c.caseSensitive, juce::dontSendNotification);
        box.wholeButton.setToggleState (c.whole, juce::dontSendNotification);
        // Taken after the document and the box are built, so only the search is timed.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        box.search (c.text);

        // Milliseconds here; a loose bound for a busy machine.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 10000.0) << c.text;
        EXPECT_EQ (g.doc.getSearchResults().size(), c.matches) << c.text;
    }

    EXPECT_EQ (g.doc.getSearchResults().size(), 0);
    box.caseButton.setToggleState (true, juce::dontSendNotification);
    box.wholeButton.setToggleState (false, juce::dontSendNotification);
    box.search ("b;");
    ASSERT_EQ (g.doc.getSearchResults().size(), 40000);
    // The last repeat starts at 39999 * 8 = 319992, and "b;" is at 6 to 8 within it, which gives
    // 319998 to 320000.
    EXPECT_EQ (g.doc.getSearchResults().getLast(), Selection (P (0, 319998), P (0, 320000)));
}

TEST (CodeEditorSearchBox, NextAndPreviousWrapAroundAndSelectAllTakesEveryMatch)
{
    GridDocument g ("ab\nxab ab");
    SearchBoxComponent box (g.doc, 1.0f);
    box.search ("ab");
    ASSERT_EQ (g.doc.getSearchResults().size(), 3);

    // The first click lands on the second match, not on the one at the very start of the text; the
    // third click wraps round to that one.
    const juce::Array<Selection> expected[] = { { Selection (P (1, 1), P (1, 3)) },
                                                { Selection (P (1, 4), P (1, 6)) },
                                                { Selection (P (0, 0), P (0, 2)) } };

    for (const auto& e : expected)
    {
        // triggerClick only posts the click, so the selection changes once messages are pumped.
        box.nextButton.triggerClick();
        pumpUntil ([&] { return g.doc.getSelections() == e; });
        EXPECT_EQ (g.doc.getSelections(), e) << "after the last match comes the first";
    }

    box.gotoMatch (false);
    EXPECT_EQ (g.doc.getSelections(), juce::Array<Selection> ({ Selection (P (1, 4), P (1, 6)) }))
        << "before the first match comes the last";

    // Each step is an undoable selection change.
    g.doc.getUndoManager().beginNewTransaction();
    // Turns the matches into selections and clears them, which is why the label then reads 0. The
    // transaction begun just before keeps this step apart from the earlier ones, so a single undo
    // returns to the match selected before.
    box.selectAllMatches();
    EXPECT_EQ (g.doc.getNumSelections(), 3);
    EXPECT_EQ (box.getMatchLabelText(), "0 matches");
    g.doc.getUndoManager().undo();
    EXPECT_EQ (g.doc.getSelections(), juce::Array<Selection> ({ Selection (P (1, 4), P (1, 6)) }));

    // Without matches the caret goes to the start.
    box.search ("zz");
    box.gotoMatch (true);
    EXPECT_EQ (g.doc.getSelections(), juce::Array<Selection> ({ Selection (P (0, 0)) }));
}

TEST (CodeEditorSearchBox, TheEditorOpensItAndEscapeFromTheBoxClosesItLater)
{
    GridDocument g ("alpha beta alpha");
    mcl::TextEditor editor (g.doc);
    editor.setSize (400, 200);
    // The head lies behind the tail: a selection made backwards has to give the same search text.
    g.doc.setSelections ({ Selection (P (0, 5), P (0, 0)) }, false);

    // The reference is good only while the editor keeps its box. Once Escape has been handled
    // further down, getSearchBox returns null and box must not be used.
    auto& box = editor.openSearchBox();
    EXPECT_EQ (box.searchField.getText(), "alpha") << "the selected text is searched";
    EXPECT_EQ (g.doc.getSearchResults().size(), 2);
    EXPECT_EQ (box.getBottom(), 200);
    EXPECT_GT (box.getWidth(), 138);

    // Every button sits inside its slot.
    for (auto* b : { &box.caseButton, &box.regexButton, &box.wholeButton, &box.prevButton, &box.nextButton,
                     &box.selectAllButton, &box.closeButton })
    {
        EXPECT_TRUE (box.getLocalBounds().contains (b->getBounds())) << b->getName();
        // An empty rectangle could pass the check above, so a button that was never laid out is
        // caught here.
        EXPECT_FALSE (b->getBounds().isEmpty()) << b->getName();
    }

    // Return steps to the next match, a moment later.
    g.doc.setSelections ({ Selection (P (0, 0)) }, false);
    // Called directly with the field as the source, so no keyboard focus is needed. True means the
    // key was used up, false that it goes on to the field.
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &box.searchField));
    pumpUntil ([&] { return g.doc.getSelections() == juce::Array<Selection> ({ Selection (P (0, 11), P (0, 16)) }); });
    EXPECT_EQ (g.doc.getSelections(), juce::Array<Selection> ({ Selection (P (0, 11), P (0, 16)) }));
    EXPECT_FALSE (box.keyPressed (juce::KeyPress ('a'), &box.searchField)) << "typing goes to the field";

    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &box.searchField));
    // The box is still inside its own key handler at this time, and deleting it there would pull
    // the object from under the running call. The closing therefore waits for the message loop.
    EXPECT_NE (editor.getSearchBox(), nullptr) << "not while the key is handled";
    pumpUntil ([&] { return editor.getSearchBox() == nullptr; });
    EXPECT_EQ (editor.getSearchBox(), nullptr);
    EXPECT_EQ (g.doc.getSearchResults().size(), 0) << "the matches go with the box";
}

} // namespace
} // namespace vezu::test
