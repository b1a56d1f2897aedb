// The code editor's keyboard table as one table: a starting text with its carets and selections,
// a sequence of key presses, and the text, carets and clipboard that result. In the texts "¦" is
// a caret, "«" the fixed end of a selection and "»" the end that moves.
#include "CodeEditorTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/codeeditor/TextEditor.h"

namespace vezu::test
{
namespace
{

using mcl::Selection;
using mcl::TextEditor;
using P = juce::Point<int>;

// The marks are single code points from Latin-1, so a marked text must be decoded with utf8()
// before its characters can be compared with these.
const juce::juce_wchar caretMark = 0xa6, tailMark = 0xab, headMark = 0xbb;

// A marked text taken apart: the plain text, and the selections in the order in which their marks
// were completed.
struct MarkedEditorText
{
    juce::String text;
    juce::Array<Selection> selections;
};

// Walks the text once while p holds the line (x) and column (y) in the text without marks, so a
// mark never moves p. For example "a«b\nc»d" gives the text "ab\ncd" and one selection with its
// tail at (0, 1) and its head at (1, 1).
MarkedEditorText parseMarked (const juce::String& marked)
{
    MarkedEditorText result;
    P p;
    // The first end of an open selection, and whether it is the head.
    P openPoint;
    bool openIsHead = false, isOpen = false;

    for (auto c : marked)
    {
        if (c == caretMark)
        {
            result.selections.add (Selection (p));
        }
        else if (c == tailMark || c == headMark)
        {
            // Either end may come first, which is how a backwards selection is written. The second
            // mark closes the selection whatever its kind, so marks must come in pairs; one left
            // open adds no selection.
            if (!isOpen)
            {
                openPoint = p;
                openIsHead = c == headMark;
                isOpen = true;
            }
            else
            {
                // Selection takes the head first and the tail second. "«ab»" opens with the tail
                // at (0, 0) and so becomes Selection ({ 0, 2 }, { 0, 0 }).
                result.selections.add (openIsHead ? Selection (openPoint, p) : Selection (p, openPoint));
                isOpen = false;
            }
        }
        else
        {
            result.text << juce::String::charToString (c);

            if (c == '\n')
                p = { p.x + 1, 0 };
            else
                ++p.y;
        }
    }

    return result;
}

// The reverse of parseMarked: it writes carets and selection ends back into the text, so that one
// string comparison covers the text, the positions and the direction of each selection.
juce::String markSelections (const juce::String& text, const juce::Array<Selection>& selections)
{
    // Marks go in from the end, so that earlier positions stay where they are.
    juce::Array<std::pair<P, juce::juce_wchar>> marks;

    for (const auto& s : selections)
    {
        if (s.isSingular())
        {
            marks.add ({ s.head, caretMark });
        }
        else
        {
            marks.add ({ s.head, headMark });
            marks.add ({ s.tail, tailMark });
        }
    }

    // An empty text gives no lines at all, and a caret in it is then not drawn.
    auto lines = juce::StringArray::fromTokens (text, "\n", "");
    std::sort (marks.begin(), marks.end(),
               [] (const auto& a, const auto& b) { return Selection::isBefore (b.first, a.first); });

    // A mark beyond the last line is dropped, and a column past the end of its line is drawn at
    // the end. An expected text therefore can't tell a caret at the line's end from one further
    // right.
    for (const auto& [p, c] : marks)
        if (p.x < lines.size())
            lines.set (p.x, lines[p.x].replaceSection (juce::jmin (p.y, lines[p.x].length()), 0,
                                                       juce::String::charToString (c)));

    return lines.joinIntoString ("\n");
}

// Turns one word of a key sequence, such as "a", "home" or "ctrl+shift+z", into the key press the
// editor would receive.
juce::KeyPress keyFrom (const juce::String& description)
{
    // A single character is its own key, without modifiers. Handling it first also lets "+" be
    // typed, since further down it is the separator; for the same reason "+" can't be combined
    // with a modifier here.
    if (description.length() == 1)
        return juce::KeyPress ((int) description[0], {}, description[0]);

    auto parts = juce::StringArray::fromTokens (description, "+", "");
    const auto name = parts[parts.size() - 1];
    parts.remove (parts.size() - 1);
    int mods = 0;

    // "ctrl" becomes JUCE's command modifier, which is Ctrl on Linux and Windows and Cmd on macOS.
    // An unknown modifier adds nothing and raises no error.
    for (const auto& m : parts)
        mods |= m == "ctrl"    ? juce::ModifierKeys::commandModifier
                : m == "shift" ? juce::ModifierKeys::shiftModifier
                : m == "alt"   ? juce::ModifierKeys::altModifier
                               : 0;

    static const std::map<juce::String, int> named{
        { "up", juce::KeyPress::upKey },
        { "down", juce::KeyPress::downKey },
        { "left", juce::KeyPress::leftKey },
        { "right", juce::KeyPress::rightKey },
        { "home", juce::KeyPress::homeKey },
        { "end", juce::KeyPress::endKey },
        { "tab", juce::KeyPress::tabKey },
        { "return", juce::KeyPress::returnKey },
        { "backspace", juce::KeyPress::backspaceKey },
        { "delete", juce::KeyPress::deleteKey },
        { "escape", juce::KeyPress::escapeKey },
    };

    // Tab and Return carry the character they type; the other named keys carry 0, meaning no text.
    if (auto it = named.find (name); it != named.end())
    {
        const auto c = it->second == juce::KeyPress::tabKey ? '\t' : it->second == juce::KeyPress::returnKey ? '\r' : 0;
        return juce::KeyPress (it->second, juce::ModifierKeys (mods), (juce::juce_wchar) c);
    }

    // What is left is taken by its first character, so a misspelt key name silently presses a
    // letter. The key code is upper case, and with ctrl there is no text character: "ctrl+d" is
    // code 'D' with text 0, while "shift+d" keeps 'd' as its text.
    const auto c = name[0];
    const auto withCtrl = (mods & juce::ModifierKeys::commandModifier) != 0;
    return juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase (c), juce::ModifierKeys (mods),
                           withCtrl ? (juce::juce_wchar) 0 : c);
}

// One row of the table. Rows are filled by position, so a row that sets a later field must also
// give those before it, with nullptr for a clipboard that is not checked.
struct KeyCase
{
    // Becomes part of the test's name, so GoogleTest needs it to be unique and made of letters,
    // digits or underscores only.
    const char* name;
    const char* before;
    const char* keys; // space separated; "pause" is a pause in typing, "space" a space
    const char* after;
    const char* clipboard = nullptr; // expected afterwards, when not null
    const char* clipboardBefore = "";
    bool lastKeyConsumed = true;
};

// Decodes the table's literals, in which each mark takes two bytes, into strings where it is one
// character.
juce::String utf8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}

class CodeEditorKeys : public ::testing::TestWithParam<KeyCase>
{
};

// Builds a fresh document and editor for each row, plays the keys and compares the outcome, so no
// undo history or clipboard passes from one row to the next.
TEST_P (CodeEditorKeys, TextCaretsAndClipboardAfterTheKeys)
{
    const auto& c = GetParam();
    const auto start = parseMarked (utf8 (c.before));

    juce::CodeDocument code;
    code.replaceAllContent (start.text);
    mcl::TextDocument doc (code);
    TextEditor editor (doc);
    editor.setSize (600, 300);
    // The selections are positions in start.text, so the document must hold that text before they
    // are set.
    doc.setSelections (start.selections, false);
    // A clipboard of the test's own: shards side by side share one X display and its clipboard.
    auto clipboardText = utf8 (c.clipboardBefore);
    // Both functions work on the same local string, so a paste later in the row sees what an
    // earlier copy wrote. ThreeSelectionsPasteOneTextEach ends with only "x" in it although "y"
    // and "z" are pasted too: the texts of the other selections don't travel through this string.
    editor.clipboard.write = [&] (const juce::String& t) { clipboardText = t; };
    editor.clipboard.read = [&] { return clipboardText; };

    bool consumed = false;

    // Keys are split at blanks, which is why the space key has to be spelled out as a word.
    for (const auto& k : juce::StringArray::fromTokens (c.keys, " ", ""))
    {
        // The tick is called directly, so a pause takes no real time. It leaves consumed as it
        // was, so the value checked at the end belongs to the last real key.
        if (k == "pause")
            editor.timerCallback();
        else
            consumed = editor.keyPressed (k == "space" ? juce::KeyPress (' ', {}, ' ') : keyFrom (k));
    }

    // Line breaks are shown as a visible \n on both sides, which keeps a failure message on one
    // line.
    EXPECT_EQ (markSelections (code.getAllContent(), doc.getSelections()).replace ("\n", "\\n"),
               utf8 (c.after).replace ("\n", "\\n"))
        << c.name;
    EXPECT_EQ (consumed, c.lastKeyConsumed);

    // Null means the row doesn't care, whereas "" would demand an empty clipboard.
    // CutOfBlanksKeepsTheClipboard starts with "kept" and expects "kept" to show that nothing was
    // written.
    if (c.clipboard != nullptr)
    {
        EXPECT_EQ (clipboardText, utf8 (c.clipboard));
    }
}

// clang-format off
const KeyCase keyCases[] = {
    // Brackets and quotes.
    { "OpeningBracketBeforeBalancedText", "¦foo(a)", "(", "(¦)foo(a)" },
    { "ClosingBracketStepsOverItsTwin", "¦foo", "( )", "()¦foo" },
    { "OpeningBracketAfterAnUnbalancedOne", "(¦", "(", "((¦" },
    { "ClosingBracketOnABalancedLineStepsOver", "(a¦)", ")", "(a)¦" },
    { "ClosingBracketWithOneMissingIsInserted", "((a¦)", ")", "((a)¦)" },
    { "QuoteAfterAnEvenNumberInsertsAPair", "\"a\" ¦x", "\"", "\"a\" \"¦\"x" },
    { "QuoteAfterAnOddNumberStepsOverOne", "\"ab¦\"", "\"", "\"ab\"¦" },
    { "QuoteAfterAnOddNumberInsertsOne", "\"ab¦", "\"", "\"ab\"¦" },
    { "BracketAroundASelectedWord", "«foo» bar", "[", "[foo¦] bar" },
    { "AngleBracketIsNeverPaired", "a¦", "<", "a<¦" },
    { "BackspaceBetweenAPairDeletesBoth", "x¦", "( backspace", "x¦" },
    { "BackspaceAfterMovingAwayDeletesOne", "¦", "( left right backspace", "¦)" },
    { "DeleteBetweenAFreshPairDeletesOnlyTheCloser", "x¦", "( delete", "x(¦" },
    { "BackspaceBetweenSingleQuotesDeletesOne", "'¦'", "backspace", "¦'" },
    { "BackspaceWithASelectionOutsideAPairDeletesIt", "«ab»c", "backspace", "¦c" },
    { "BracketsAtThreeCarets", "a¦\nb¦\nc¦", "[", "a[¦]\nb[¦]\nc[¦]" },

    // Clipboard.
    { "CopyWithACaretTakesTheWholeLine", "one\ntw¦o\nthree", "ctrl+c", "one\ntw¦o\nthree", "\ntwo" },
    { "CopyOnTheFirstLine", "o¦ne\ntwo", "ctrl+c", "o¦ne\ntwo", "one" },
    { "ThreeSelectionsPasteOneTextEach", "«x»1\n«y»2\n«z»3", "ctrl+c end ctrl+v", "x1x¦\ny2y¦\nz3z¦", "x" },
    { "OneSelectionPastesTheClipboard", "a¦", "ctrl+v", "aclip¦", "clip", "clip" },
    { "PasteReindentsAfterLeadingBlanks", "\t\t¦", "ctrl+v", "\t\ta\n\t\tb¦", nullptr, "    a\n    b" },
    { "CutWithACaretTakesTheWholeLine", "a\nb¦\nc", "ctrl+x", "a\n¦c", "\nb" },
    { "CutOfBlanksKeepsTheClipboard", "a «  » b", "ctrl+x", "a ¦ b", "kept", "kept" },

    // Navigation and selection.
    { "ShiftExtendsTheSelection", "a¦bc", "shift+right shift+right", "a«bc»" },
    { "HomeAndEnd", "  ab¦cd", "end home", "  ¦abcd" },
    { "DownOntoALineEndingBeforeTheVisualColumnGoesToItsEnd", "\t\t¦x\nabcde", "down", "\t\tx\nabcde¦" },
    { "AltUpAddsACaretAbove", "ab\ncd¦", "alt+up", "ab¦\ncd¦" },
    { "CtrlAltDownAddsACaretBelow", "a¦b\ncd", "ctrl+alt+down", "a¦b\nc¦d" },
    { "CtrlDSelectsTheNextOccurrence", "«ab» xab", "ctrl+d", "«ab» x«ab»" },
    { "CtrlLSelectsTheLine", "one\nt¦wo\nthree", "ctrl+l", "one\n«two»\nthree" },
    { "CtrlASelectsAll", "a¦b\ncd", "ctrl+a", "«ab\ncd»" },
    { "CtrlBackspaceDeletesAWord", "foo bar¦", "ctrl+backspace", "foo ¦" },
    { "CtrlRightOverTrailingBlanksGoesToTheNextLine", "foo¦   \nbar", "ctrl+right", "foo   \n¦bar" },
    { "CtrlDeleteOverTrailingBlanksJoinsTheLines", "foo¦   \nbar", "ctrl+delete", "foo¦bar" },

    // Line moves.
    { "CtrlShiftUpMovesTheLineUp", "a\nb¦", "ctrl+shift+up", "b¦\na" },
    { "CtrlShiftDownMovesTheLineDown", "a¦\nb\nc", "ctrl+shift+down", "b\na¦\nc" },
    { "CtrlShiftDownOnTheLastLineKeepsTheText", "a\nb¦c", "ctrl+shift+down", "a\nb¦c" },

    // Return and Tab.
    { "ReturnKeepsTheIndentation", "  a¦", "return", "  a\n  ¦" },
    { "ReturnAfterABraceOpensABlock", "{¦", "return", "{\n\t¦\n" },
    { "ShiftReturnEndsTheStatement", "a¦b", "shift+return", "ab;\n¦" },
    { "CtrlReturnAddsABlockBelow", "a¦b", "ctrl+return", "ab\n{\n\t¦\n}" },
    { "TabIndentsTheSelectedLines", "a«b\nc»d", "tab", "\ta«b\n\tc»d" },
    { "ShiftTabOutdents", "\ta«b\n\tc»d", "shift+tab", "a«b\nc»d" },
    { "ShiftTabOnLinesStartingWithTextRemovesNothing", "«ab\ncd»", "shift+tab", "«ab\ncd»" },
    { "ShiftTabKeepsTheFirstCharacterOfALineStartingWithText", "\ta«b\ncd»", "shift+tab", "a«b\ncd»" },
    { "PlainTabIsNotConsumed", "a¦", "tab", "a¦", nullptr, "", false },
    { "ShiftBackspaceIsNotConsumed", "ab¦", "shift+backspace", "ab¦", nullptr, "", false },

    // Undo grouping: a pause and every command of its own start a new undo step.
    { "UndoTakesBackTypingUpToThePause", "¦", "a b pause c d ctrl+z", "ab¦" },
    { "UndoTakesBackAPasteAlone", "¦", "a b ctrl+v ctrl+z", "ab¦", nullptr, "XY" },
    { "UndoTakesBackALineMoveAlone", "a\nb¦", "x ctrl+shift+up ctrl+z", "a\nbx¦" },
    { "RedoAfterUndo", "¦", "a pause b ctrl+z ctrl+shift+z", "ab¦" },
    { "TypingAtThreeCarets", "¦\n¦\n¦", "x space", "x ¦\nx ¦\nx ¦" },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P (Table, CodeEditorKeys, ::testing::ValuesIn (keyCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (CodeEditorKeyHandling, AKeyFunctionThatTakesTheKeyStopsEverythingElse)
{
    GridDocument g ("ab");
    TextEditor editor (g.doc);
    int calls = 0;
    // Counts the call and returns true each time, which claims the key; the 'x' then never reaches
    // the text.
    editor.keyPressFunctions.add ([&] (const juce::KeyPress&) { return ++calls > 0; });
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('x', {}, 'x')));
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (g.code.getAllContent(), "ab");
}

TEST (CodeEditorKeyHandling, TypingStartsTheUndoPauseTimerAndItsTickStartsANewStep)
{
    GridDocument g ("");
    TextEditor editor (g.doc);
    EXPECT_FALSE (editor.isTimerRunning());
    editor.keyPressed (juce::KeyPress ('a', {}, 'a'));
    EXPECT_TRUE (editor.isTimerRunning()) << "nothing else would ever end the typing's undo step";
    editor.timerCallback();
    EXPECT_FALSE (editor.isTimerRunning());
    editor.keyPressed (juce::KeyPress ('b', {}, 'b'));
    // One undo takes back only the "b", because the tick closed the step that held the "a".
    // Without a tick both letters would share a step, as "c d" do in
    // UndoTakesBackTypingUpToThePause.
    g.code.getUndoManager().undo();
    EXPECT_EQ (g.code.getAllContent(), "a");
}

TEST (CodeEditorKeyHandling, EscapeClosesAnOpenSearchBoxWithoutAKeyMappingWindow)
{
    GridDocument g ("ab");
    TextEditor editor (g.doc);
    editor.setSize (400, 200);
    editor.setSearchBox (std::make_unique<juce::Component>());
    ASSERT_NE (editor.getSearchBox(), nullptr);
    // The editor is 200 high, so a bottom edge at 200 means the box ends flush with it.
    EXPECT_EQ (editor.getSearchBox()->getBottom(), 200) << "the search box takes the bottom strip";

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (editor.getSearchBox(), nullptr);
    EXPECT_EQ (g.code.getAllContent(), "ab");
}

TEST (CodeEditorKeyHandling, CtrlESelectsTheCurrentErrorWhenThereIsOne)
{
    GridDocument g ("a = b;\nc = d;");
    TextEditor editor (g.doc);
    const juce::KeyPress ctrlE ('E', juce::ModifierKeys::commandModifier, 0);
    EXPECT_TRUE (editor.keyPressed (ctrlE)) << "consumed without effect";
    EXPECT_TRUE (g.doc.getSelection (0).isSingular());

    // The marker's range runs backwards, from head (1, 5) to tail (1, 4), around the "d" of the
    // second line. The selection expected below has the same ends in order, head first.
    editor.currentError = std::make_unique<mcl::ErrorMarker> (g.doc, Selection (P (1, 5), P (1, 4)), "", false);
    EXPECT_TRUE (editor.keyPressed (ctrlE));
    EXPECT_EQ (g.doc.getSelections(), juce::Array<Selection> ({ Selection (P (1, 4), P (1, 5)) }));
}

TEST (CodeEditorKeyHandling, ZoomKeysStepTheScale)
{
    GridDocument g ("ab");
    TextEditor editor (g.doc);
    // These presses are built by hand because keyFrom splits at "+".
    editor.keyPressed (juce::KeyPress ('+', juce::ModifierKeys::commandModifier, 0));
    EXPECT_FLOAT_EQ (editor.getScaleFactor(), 1.1f);
    editor.keyPressed (juce::KeyPress ('-', juce::ModifierKeys::commandModifier, 0));
    // Zooming out doesn't undo zooming in exactly: 1.0 goes to 1.1 and then to 0.99, a tenth less
    // than 1.1, not back to 1.0. The tolerance allows for float rounding.
    EXPECT_NEAR (editor.getScaleFactor(), 0.99f, 1.0e-5f);
}

TEST (CodeEditorKeyHandling, TheBusyFlagOfATokenRebuildIsSetFromAnotherThread)
{
    GridDocument g ("ab");
    // Held by pointer so that the editor can be destroyed before the posted messages are run.
    auto editor = std::make_unique<TextEditor> (g.doc);
    std::thread rebuild ([&] { editor->rebuildStateChanged (true); });
    // Joining first makes sure the other thread's call has finished before the flag is read.
    rebuild.join();
    EXPECT_TRUE (editor->isTokenCollectionBusy());

    // The posted repaint finds the editor gone and does nothing.
    editor = nullptr;
    EXPECT_TRUE (pumpPosted());
}

} // namespace
} // namespace vezu::test
