// The script editor's keys over small documents ("|" marks the caret), its multi-selection,
// namespaces, bookmarks, completion insertion, hover text and the drop of JSON regions.

#include "DevToolsTestSupport.h"

#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "ui/codeeditor/JavascriptTokeniser.h"

namespace vezu::test
{
namespace
{

// Drives a live editor with keys, direct calls, mouse moves and drops, then checks the text,
// caret, popup and holder. Most tests use this fixture, which joins one editor to its document,
// tokeniser, holder and host: load() turns a marked string into text and caret, and marked() turns
// the state back into such a string. MultiSelection starts from the same fixture with two words
// already selected. Tests over a table of cases build a new fixture for each case, so no text,
// selection or popup carries over. Tests that need another holder, or none, construct the editor
// themselves.
struct EditorFixture
{
    juce::CodeDocument doc;
    JavascriptTokeniser tokeniser;
    DevToolsHolder holder;
    DevToolsHost host;
    // Last member, so it is destroyed first, while the document, tokeniser, holder and host it was
    // given still exist.
    std::unique_ptr<JavascriptCodeEditor> editor;

    EditorFixture()
    {
        // A line break of one character keeps the offsets in the tests simple: in "a\nb" the b is
        // at 2.
        doc.setNewLineCharacters ("\n");
        editor = std::make_unique<JavascriptCodeEditor> (doc, &tokeniser, &holder, "onInit");
        // With false, indentation is typed as tab characters and not as spaces; the expected texts
        // with "\t" depend on it.
        editor->setTabSize (4, false);
        host.setSize (800, 600);
        host.addAndMakeVisible (*editor);
        editor->setBounds (host.getLocalBounds());
    }

    /** Loads the text; "|" is the caret. */
    void load (const juce::String& marked)
    {
        // Removes every "|", so a loaded text cannot contain one of its own.
        doc.replaceAllContent (marked.removeCharacters ("|"));
        // "foo|\nbar" puts the caret at 3. A text without the mark gives -1, which is raised to 0,
        // the start of the document.
        editor->moveCaretTo ({ doc, juce::jmax (0, marked.indexOfChar ('|')) }, false);
    }

    // Shows the caret only. A selection does not appear in the result, so tests that expect one
    // have to read it separately.
    juce::String marked() const
    {
        const auto text = doc.getAllContent();
        const auto caret = editor->getCaretPos().getPosition();
        return text.substring (0, caret) + "|" + text.substring (caret);
    }

    void select (int start, int end) { editor->setHighlightedRegion ({ start, end }); }
};

// A plain character needs both the key code and the text character; shortcuts and special keys are
// built with key() instead.
juce::KeyPress typed (juce::juce_wchar c)
{
    return juce::KeyPress ((int) c, juce::ModifierKeys(), c);
}

// The text character stays 0 for keys that type nothing, such as F4 or Return; a shortcut passes
// both, as in 'X' with 'x'.
juce::KeyPress key (int code, int mods = 0, juce::juce_wchar c = 0)
{
    return juce::KeyPress (code, juce::ModifierKeys (mods), c);
}

// JUCE maps commandModifier to Ctrl on Windows and Linux and to Command on macOS, so the shortcuts
// follow the platform.
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

TEST (JavascriptCodeEditor, KeysLeaveTheirTextAndCaret)
{
    struct Case
    {
        const char* name;
        const char* before;
        std::vector<juce::KeyPress> keys;
        const char* after;
    };

    const auto backspace = key (juce::KeyPress::backspaceKey);
    const auto ret = key (juce::KeyPress::returnKey);

    // With an earlier "a(" still open, "(" at a line end gets two closing brackets, one for each
    // open one; before other text on the line it gets none. Cutting a whole line keeps the caret's
    // column where the next line is long enough: column 2 of "two" becomes column 2 of "three",
    // but column 4 of "three" becomes 2, the end of "ab". F4 puts its slashes behind the
    // indentation, and the caret stays beside the same character.
    const Case cases[] = {
        { "bracket on the last line", "foo|", { typed ('(') }, "foo(|)" },
        { "bracket before a line end", "foo|\nbar", { typed ('(') }, "foo(|)\nbar" },
        { "closing bracket steps over", "foo|", { typed ('('), typed (')') }, "foo()|" },
        { "one unmatched bracket before", "a(\nfoo|\n", { typed ('(') }, "a(\nfoo(|))\n" },
        { "inside a line, odd count", "a(|b", { typed ('(') }, "a((|b" },
        { "backspace in a pair", "x[|]y", { backspace }, "x|y" },
        { "quote pair", "x = \"a\" + |;", { typed ('"') }, "x = \"a\" + \"|\";" },
        { "return after if", "\tif (a)|", { ret }, "\tif (a)\n\t\t|" },
        { "return after an opening brace", "function f()\n{|", { ret }, "function f()\n{\n\t|\n}" },
        { "return inside a closed block", "{\n\tx;|\n}", { ret }, "{\n\tx;\n\t|\n}" },
        { "closing brace on a blank line", "{\n\tx;\n\t|", { typed ('}') }, "{\n\tx;\n}|" },
        { "F4 comments", "a\nb|c", { key (juce::KeyPress::F4Key) }, "a\n//b|c" },
        { "F4 uncomments", "a\n//b|c", { key (juce::KeyPress::F4Key) }, "a\nb|c" },
        { "F4 after indentation", "\tb|c", { key (juce::KeyPress::F4Key) }, "\t//b|c" },
        { "whole-line cut keeps the column", "one\ntw|o\nthree", { key ('X', ctrl, 'x') }, "one\nth|ree" },
        { "whole-line cut on a shorter line", "one\nthre|e\nab\ncd", { key ('X', ctrl, 'x') }, "one\nab|\ncd" },
        { "whole-line copy", "one\ntw|o", { key ('C', ctrl, 'c') }, "one\ntw|o" },
        { "shift return", "a = 1|", { key (juce::KeyPress::returnKey, shift) }, "a = 1;\n|" },
    };

    for (const auto& c : cases)
    {
        EditorFixture f;
        f.load (c.before);

        for (const auto& k : c.keys)
            f.editor->keyPressed (k);

        EXPECT_EQ (f.marked(), juce::String (c.after)) << c.name;
    }
}

TEST (JavascriptCodeEditor, WholeLineCopyPutsTheLineOnTheClipboard)
{
    EditorFixture f;
    f.load ("one\ntw|o\nthree");
    f.editor->keyPressed (key ('C', ctrl, 'c'));
    // The line break is copied with the line, though nothing was selected and the caret stood in
    // the middle of the word.
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "two\n");
}

TEST (JavascriptCodeEditor, LineCommentsOnASelection)
{
    // The end 7 in the first case lies behind the slashes of the second line, so a line that is
    // only partly selected is still changed whole. That case also loses all three slashes of
    // "///a". In the second case 3 is the end of "b", and "c" stays as it is.
    struct Case
    {
        const char* before;
        int selectionEnd;
        const char* after;
    } cases[] = {
        { "///a\n//b\nc", 7, "a\nb\nc" },
        { "a\nb\nc", 3, "//a\n//b\nc" },
    };

    for (const auto& c : cases)
    {
        EditorFixture f;
        f.load (c.before);
        f.select (0, c.selectionEnd);
        // The slash arrives as Shift+7 with '/' as its text character, as on keyboards where it
        // shares the key with 7.
        EXPECT_TRUE (f.editor->keyPressed (key ('7', shift, '/')));
        EXPECT_EQ (f.doc.getAllContent(), c.after);
        // The selection still spans both lines after the edit, so the same key can be pressed
        // again for the same lines.
        EXPECT_EQ (f.editor->getSelectionStart().getLineNumber(), 0);
        EXPECT_EQ (f.editor->getSelectionEnd().getLineNumber(), 1);
    }
}

// Starts with "word" selected from 0 to 4. Two presses of the shortcut end in two ranges, not
// three, so the selected word itself counts as the first.
struct MultiSelection : EditorFixture
{
    MultiSelection()
    {
        load ("word word");
        select (0, 4);
        editor->keyPressed (key ('D', ctrl, 'd'));
        editor->keyPressed (key ('D', ctrl, 'd'));
    }

    std::vector<juce::String> rangeTexts() const
    {
        std::vector<juce::String> texts;

        // Cuts each range out of the current text, so a range that did not move with an edit shows
        // up as a wrong word. After typing x, only 0 to 5 and 6 to 11 give "xword" twice.
        for (const auto& r : editor->getMultiSelection())
            texts.push_back (doc.getAllContent().substring (r.getStart(), r.getEnd()));

        return texts;
    }
};

TEST (JavascriptCodeEditor, CtrlDAddsTheNextOccurrence)
{
    MultiSelection f;
    ASSERT_EQ (f.editor->getMultiSelection().size(), 2);
    EXPECT_EQ (f.rangeTexts(), (std::vector<juce::String>{ "word", "word" }));
    // The caret is at the start of the first range, which is why the edits in the mirroring tests
    // appear in front of each word.
    EXPECT_EQ (f.editor->getCaretPos().getPosition(), 0);

    // No third occurrence: the list stays.
    f.editor->keyPressed (key ('D', ctrl, 'd'));
    EXPECT_EQ (f.editor->getMultiSelection().size(), 2);
}

TEST (JavascriptCodeEditor, MultiSelectionMirrorsWhatWasInserted)
{
    struct Case
    {
        const char* name;
        // Runs on a fresh MultiSelection. The edits differ in how the text arrives: one key, a
        // direct insertion, a key that inserts two characters, and an insertion followed by a
        // deletion.
        std::function<void (JavascriptCodeEditor&)> edit;
        const char* text;
        std::vector<juce::String> ranges;
    };

    const Case cases[] = {
        { "one typed character",
          [] (JavascriptCodeEditor& e) { e.keyPressed (typed ('x')); },
          "xword xword",
          { "xword", "xword" } },
        { "a paste",
          [] (JavascriptCodeEditor& e) { e.insertTextAtCaret ("ab"); },
          "abword abword",
          { "abword", "abword" } },
        { "a bracket pair",
          [] (JavascriptCodeEditor& e) { e.keyPressed (typed ('(')); },
          "()word ()word",
          { "()word", "()word" } },
        { "typed then deleted",
          [] (JavascriptCodeEditor& e)
          {
              e.keyPressed (typed ('x'));
              e.keyPressed (key (juce::KeyPress::backspaceKey));
          },
          "word word",
          { "word", "word" } },
    };

    for (const auto& c : cases)
    {
        MultiSelection f;
        c.edit (*f.editor);
        EXPECT_EQ (f.doc.getAllContent(), c.text) << c.name;
        // Checked beside the text because the ranges have to grow over what was inserted, and
        // shrink again on deletion, for the next edit to be mirrored in the right place.
        EXPECT_EQ (f.rangeTexts(), c.ranges) << c.name;
    }
}

TEST (JavascriptCodeEditor, DroppedTextIsMirroredToo)
{
    MultiSelection f;
    // The description is a text and the name of a JSON region. The document has no region "none",
    // so the text goes in at the caret and not over a region.
    juce::DragAndDropTarget::SourceDetails details (juce::Array<juce::var>{ "xyz", "none" }, nullptr, {});
    f.editor->itemDragEnter (details);
    // Set after the drag has entered, so that the drop happens at 0, the start of the first range;
    // xyz then appears before both words.
    f.editor->moveCaretTo ({ f.doc, 0 }, false);
    f.editor->itemDropped (details);
    EXPECT_EQ (f.doc.getAllContent(), "xyzword xyzword");
}

TEST (JavascriptCodeEditor, EscapeClearsTheMultiSelectionThenOpensAndClosesThePopup)
{
    MultiSelection f;
    // Gives the popup a row to show. Without it a missing popup after the first Escape would prove
    // little.
    f.holder.provider.addVariable ("volume", "0.5");

    f.editor->keyPressed (key (juce::KeyPress::escapeKey));
    EXPECT_TRUE (f.editor->getMultiSelection().isEmpty());
    EXPECT_EQ (f.editor->getCurrentPopup(), nullptr);

    // An empty document still opens the popup: with no token to narrow the list, the entries are
    // offered as they are.
    f.load ("|");
    f.editor->keyPressed (key (juce::KeyPress::escapeKey));
    ASSERT_NE (f.editor->getCurrentPopup(), nullptr);
    EXPECT_EQ (f.editor->getCurrentPopup()->getParentComponent(), &f.host);

    f.editor->keyPressed (key (juce::KeyPress::escapeKey));
    EXPECT_EQ (f.editor->getCurrentPopup(), nullptr);
}

TEST (JavascriptCodeEditor, APopupWithoutRowsIsNotKept)
{
    EditorFixture f;
    // Matches no name from the provider or the API description, so the list comes out empty.
    f.load ("zzz|");
    f.editor->showAutoCompletePopup();
    EXPECT_EQ (f.editor->getCurrentPopup(), nullptr);
}

TEST (JavascriptCodeEditor, InsertedCompletionsSelectTheirArguments)
{
    struct Case
    {
        const char* before;
        const char* code;
        const char* after;
        const char* selected;
    } cases[] = {
        { "Con|", "Console.print(value)", "Console.print(value)", "value" },
        { "x = Con|;", "Console.clear()", "x = Console.clear()|;", "" },
        { "Pan|", "Panel1.setPaintRoutine(function(g)\n{\n\t\n});\n",
          "Panel1.setPaintRoutine(function(g)\n{\n\t|\n});\n", "" },
        { "x;\nnamespace Foo\n{\n\tFoo.ba|\n}", "Foo.bar", "x;\nnamespace Foo\n{\n\tbar|\n}", "" },
    };

    for (const auto& c : cases)
    {
        EditorFixture f;
        f.load (c.before);
        // Called without an open popup, so the insertion is tested apart from the choice of a row.
        f.editor->closeAutoCompletePopup (c.code);

        const auto selected = f.editor->getTextInRange (f.editor->getHighlightedRegion());
        EXPECT_EQ (selected, c.selected) << c.code;

        // With a selection the caret sits at one of its ends, so only the text is compared and the
        // expected string has no mark. Otherwise the caret position is checked as well.
        if (selected.isEmpty())
            EXPECT_EQ (f.marked(), c.after) << c.code;
        else
            EXPECT_EQ (f.doc.getAllContent(), c.after) << c.code;
    }
}

TEST (JavascriptCodeEditor, NamespaceAtAPosition)
{
    // A name is expected only between the braces: a caret behind the closing brace, or directly
    // before the opening one, gives an empty string.
    struct Case
    {
        const char* text;
        const char* expected;
    };

    // A namespace on the first line is never found: that line is not examined.
    const Case cases[] = {
        { "x;\nnamespace Foo\n{\n\ta|;\n}", "Foo" },
        { "namespace Foo\n{\n\ta|;\n}", "" },
        { "x;\nnamespace Foo\n{\n}\na|;", "" },
        { "x;\nnamespace Foo\n|{", "" },
        { "x;\n|a", "" },
    };

    for (const auto& c : cases)
    {
        EditorFixture f;
        f.load (c.text);
        EXPECT_EQ (f.editor->getNamespaceAt (f.editor->getCaretPos()), c.expected) << c.text;
    }
}

TEST (JavascriptCodeEditor, TokensAndVariableClasses)
{
    EditorFixture f;
    f.load ("x = Knob1.setV|alue(1);");
    EXPECT_EQ (f.editor->getTokenAtCaret(), "Knob1.setValue");
    // The token spans the dot: "x = " takes 4 characters and "Knob1.setValue" 14, hence 4 to 18,
    // although the caret is inside the second word.
    EXPECT_EQ (f.editor->getTokenRangeAtCaret(), juce::Range<int> (4, 18));

    f.editor->variableClasses.add ({ "Knob1", "ScriptSlider" });
    // The part before the dot is looked up. A token without a dot gives an empty string even when
    // the name is known, and the case has to match, so "knob1.x" finds nothing.
    EXPECT_EQ (f.editor->getClassForVariable ("Knob1.setValue"), "ScriptSlider");
    EXPECT_EQ (f.editor->getClassForVariable ("Knob1"), "");
    EXPECT_EQ (f.editor->getClassForVariable ("knob1.x"), "");

    // This shortcut drops the collected classes, which the editor otherwise keeps across calls.
    f.editor->keyPressed (key (juce::KeyPress::F8Key, ctrl));
    EXPECT_TRUE (f.editor->variableClasses.isEmpty());
}

TEST (JavascriptCodeEditor, F12AsksTheHolderToJump)
{
    EditorFixture f;
    // The "x;" keeps the namespace off the first line, where it would not be found and the jump
    // would carry an empty one.
    f.load ("x;\nnamespace Foo\n{\n\tbar|();\n}");
    f.editor->keyPressed (key (juce::KeyPress::F12Key));
    EXPECT_EQ (f.holder.jumps, 1);
    EXPECT_EQ (f.holder.lastJumpToken, "bar");
    EXPECT_EQ (f.holder.lastJumpNamespace, "Foo");
}

// The holder's jump to a definition on the last line of a long, wide script leaves that line
// above the horizontal scroll bar, as scrolling there does.
TEST (JavascriptCodeEditor, AJumpToTheLastLineShowsItAboveTheHorizontalScrollBar)
{
    EditorFixture f;
    juce::StringArray lines;

    // Each line gets 200 extra characters, which makes the text wider than the editor, and 200
    // lines make it taller, so it has to scroll both ways.
    for (int i = 0; i < 200; ++i)
        lines.add ("var v" + juce::String (i) + " = " + juce::String (i) + "; // " +
                   juce::String::repeatedString ("wide ", 40));

    f.load ("|" + lines.joinIntoString ("\n"));
    const auto last = f.doc.getNumLines() - 1;

    juce::ScrollBar* horizontal = nullptr;

    // The bar is found among the editor's children by type and direction; the null check below
    // fails the test if there is none.
    for (auto* c : f.editor->getChildren())
        if (auto* bar = dynamic_cast<juce::ScrollBar*> (c); bar != nullptr && !bar->isVertical())
            horizontal = bar;

    ASSERT_NE (horizontal, nullptr);

    for (const auto* how : { "caret", "scroll" })
    {
        SCOPED_TRACE (how);
        // Back to the top before each round, or the second would find the last line already in
        // view from the first.
        f.editor->scrollToLine (0);

        if (juce::String (how) == "caret")
            f.editor->moveCaretTo ({ f.doc, last, 3 }, false);
        else
            f.editor->scrollToLine (last);

        ASSERT_TRUE (horizontal->isVisible());
        const auto lineBox = f.editor->getCharacterBounds ({ f.doc, last, 0 });
        EXPECT_GE (lineBox.getY(), 0);
        // Both boxes are in the editor's coordinates, since the bar is its child. Comparing the
        // bottom with the bar's top requires the whole line to be clear, not just its first
        // pixels.
        EXPECT_LE (lineBox.getBottom(), horizontal->getY());
    }
}

TEST (JavascriptCodeEditor, ContextMenuListsBookmarks)
{
    auto headersAndItems = [] (juce::PopupMenu& m)
    {
        juce::StringArray texts;

        // Section headers are items of a JUCE menu too, so the header is text 0 and the bookmarks
        // follow from 1.
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            texts.add (it.getItem().text);

        return texts;
    };

    {
        EditorFixture f;
        f.load ("a;|");
        juce::PopupMenu m;
        f.editor->addPopupMenuItems (m, nullptr);
        EXPECT_EQ (headersAndItems (m)[0], "Code Bookmarks");
        EXPECT_TRUE (f.editor->getBookmarks().isEmpty());
    }

    EditorFixture f;
    f.load ("a;\n  //! Section-one ==\nb;\n//!_Two|");
    juce::PopupMenu m;
    // Fills the bookmark list as well as the menu, so getBookmarks() is read only after it.
    f.editor->addPopupMenuItems (m, nullptr);

    ASSERT_EQ (f.editor->getBookmarks().size(), 2);
    // Slashes, exclamation mark, dash and equals signs are gone but the spaces stay: two of
    // indentation and one behind the mark make the three in front. In the second bookmark the
    // underscore is dropped.
    EXPECT_EQ (f.editor->getBookmarks()[0].name, "   Sectionone ");
    EXPECT_EQ (f.editor->getBookmarks()[0].lineIndex, 1);
    EXPECT_EQ (f.editor->getBookmarks()[1].name, "Two");
    EXPECT_EQ (f.editor->getBookmarks()[1].lineIndex, 3);

    const auto texts = headersAndItems (m);
    EXPECT_EQ (texts[0], "Code Bookmarks");
    EXPECT_EQ (texts[1], "   Sectionone ");
    EXPECT_EQ (texts[2], "Two");
}

TEST (JavascriptCodeEditor, DragsOfJsonRegionsAndDropsThatHoldTooLittle)
{
    EditorFixture f;
    f.load ("a;\n// [JSON cfg]\n{}\n// [/JSON cfg]\nb;|");
    // The range covers both marker lines but not the line break behind the last one. A name that
    // is not found gives an empty range.
    const auto region = JavascriptCodeEditor::findJsonRegion (f.doc, "cfg");
    EXPECT_EQ (f.doc.getAllContent().substring (region.getStart(), region.getEnd()),
               "// [JSON cfg]\n{}\n// [/JSON cfg]");
    EXPECT_TRUE (JavascriptCodeEditor::findJsonRegion (f.doc, "other").isEmpty());

    // Descriptions of the wrong shape are refused and, dropped anyway, insert nothing.
    for (const auto& description : { juce::var(), juce::var ("text"), juce::var (juce::Array<juce::var>{ "one" }),
                                     juce::var (juce::Array<juce::var>{}) })
    {
        juce::DragAndDropTarget::SourceDetails details (description, nullptr, {});
        EXPECT_FALSE (f.editor->isInterestedInDragSource (details));
        // Enter and drop are called in spite of the refusal, to cover a host that does not ask
        // first.
        f.editor->itemDragEnter (details);
        f.editor->itemDropped (details);
    }

    EXPECT_EQ (f.doc.getAllContent(), "a;\n// [JSON cfg]\n{}\n// [/JSON cfg]\nb;");

    juce::DragAndDropTarget::SourceDetails details (
        juce::Array<juce::var>{ "// [JSON cfg]\n{\"x\": 1}\n// [/JSON cfg]", "cfg" }, nullptr, {});
    EXPECT_TRUE (f.editor->isInterestedInDragSource (details));
    f.editor->itemDragEnter (details);
    // Entering selects the region named by the second element, and the drop then replaces that
    // selection. The dropped text brings its own marker lines, so the region can be found again
    // under the same name.
    EXPECT_EQ (f.editor->getHighlightedRegion(), region);
    f.editor->itemDropped (details);
    EXPECT_EQ (f.doc.getAllContent(), "a;\n// [JSON cfg]\n{\"x\": 1}\n// [/JSON cfg]\nb;");
}

TEST (JavascriptCodeEditor, CopyAndPasteTarget)
{
    EditorFixture f;
    f.load ("abc def|");
    EXPECT_EQ (f.editor->getObjectTypeName(), "Script Editor");

    f.select (0, 3);
    f.editor->copyAction();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "abc");

    f.select (4, 7);
    // Starts a new undo step, so the undo below takes back the paste alone and not the loading of
    // the text before it.
    f.doc.newTransaction();
    f.editor->pasteAction();
    EXPECT_EQ (f.doc.getAllContent(), "abc abc");

    f.doc.undo();
    EXPECT_EQ (f.doc.getAllContent(), "abc def");
}

// The position is relative to the given component. It is also passed as the mouse-down position,
// with no modifiers and no dragging, so the event is a plain move.
juce::MouseEvent jsEditorMouseAt (juce::Component& c, juce::Point<int> p)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {}, 0.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, juce::Time::getCurrentTime(), p.toFloat(), juce::Time::getCurrentTime(), 1,
                             false);
}

TEST (JavascriptCodeEditor, HoverShowsTheProvidersTextForTheTokenUnderTheMouse)
{
    EditorFixture f;
    f.load ("x = volume * 2;|");
    // Offset 6 is the l of "volume", which runs from 4 to 10. The centre of its box avoids the
    // border between two characters.
    const auto over = f.editor->getCharacterBounds ({ f.doc, 6 }).getCentre();

    f.editor->mouseMove (jsEditorMouseAt (*f.editor, over));
    // The text may come only once messages are dispatched, so the loop is pumped until it is there
    // instead of being checked straight after the move.
    EXPECT_TRUE (pumpUntil ([&] { return f.editor->getHoverText().isNotEmpty(); }));
    EXPECT_EQ (f.editor->getHoverText(), "volume: 0.5");

    // Another token clears the bubble at once; one the provider knows nothing of shows none.
    f.editor->mouseMove (jsEditorMouseAt (*f.editor, f.editor->getCharacterBounds ({ f.doc, 0 }).getCentre()));
    EXPECT_TRUE (f.editor->getHoverText().isEmpty());
}

TEST (JavascriptCodeEditor, TheFontFollowsTheHoldersFontSizeWhenItIsTold)
{
    struct SizeHolder : DevToolsHolder
    {
        int size = 15;
        SafeChangeBroadcaster broadcaster;
        int getCodeFontSize() const override { return size; }
        SafeChangeBroadcaster* getCodeFontSizeBroadcaster() override { return &broadcaster; }
    };

    juce::CodeDocument doc;
    // Lives outside the inner block, so the editor is destroyed first and the broadcaster can
    // still send afterwards.
    SizeHolder holder;

    {
        JavascriptCodeEditor editor (doc, nullptr, &holder, "onInit");

        // Goes up, down and up again from the initial 15, so each step needs a real change of
        // font.
        for (int size : { 22, 14, 30 })
        {
            holder.size = size;
            holder.broadcaster.sendChangeMessage();
            // Gives a message that is delivered asynchronously time to arrive before the font is
            // read.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            EXPECT_EQ (editor.getFont().getHeight(), (float) size);
        }
    }

    // A message after the editor has gone reaches nobody.
    holder.broadcaster.sendChangeMessage();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

TEST (JavascriptCodeEditor, FontFocusAndTabsGoThroughTheHolder)
{
    struct FontHolder : DevToolsHolder
    {
        int changes = 0;
        int getCodeFontSize() const override { return 19; }
        void activeEditorChanged (juce::Component*, const juce::CodeDocument::Position&) override { ++changes; }
    };

    juce::CodeDocument doc;
    FontHolder holder;
    JavascriptCodeEditor editor (doc, nullptr, &holder, "onInit");
    // Called directly and without a sender, so the size has to come from the holder and not from
    // the source of the change.
    editor.changeListenerCallback (nullptr);
    EXPECT_EQ (editor.getFont().getHeight(), 19.0f);

    editor.focusGained (juce::Component::focusChangedDirectly);
    editor.focusLost (juce::Component::focusChangedDirectly);
    // Gaining and losing focus report once each. The total of 2 also means that constructing the
    // editor and changing its font reported nothing.
    EXPECT_EQ (holder.changes, 2);

    editor.setTabSize (4, false);
    doc.replaceAllContent ("a\nb");
    // Covers "a", the line break and "b". Tab then indents both lines instead of replacing them,
    // and the selection lasts for Shift+Tab to undo it.
    editor.setHighlightedRegion ({ 0, 3 });
    EXPECT_TRUE (editor.keyPressed (key (juce::KeyPress::tabKey)));
    EXPECT_EQ (doc.getAllContent(), "\ta\n\tb");
    EXPECT_TRUE (editor.keyPressed (key (juce::KeyPress::tabKey, shift)));
    EXPECT_EQ (doc.getAllContent(), "a\nb");
}

TEST (JavascriptCodeEditor, WithoutAHolderNothingIsAsked)
{
    juce::CodeDocument doc;
    JavascriptCodeEditor editor (doc, nullptr, nullptr, "onInit");
    // Gives both keys a token at hand, so it is the missing holder and not an empty text that
    // leaves them without effect.
    doc.replaceAllContent ("volume");
    editor.keyPressed (key (juce::KeyPress::F12Key));
    editor.keyPressed (key (juce::KeyPress::escapeKey));
    EXPECT_EQ (editor.getCurrentPopup(), nullptr);
    EXPECT_TRUE (editor.getLink() == MarkdownLink());
}

TEST (JavascriptCodeEditor, TheHolderGoingAwayLeavesTheEditorUsable)
{
    juce::CodeDocument doc;
    // Held by pointer so that the test can destroy it while the editor and its popup are still
    // there.
    auto holder = std::make_unique<DevToolsHolder>();
    holder->provider.addVariable ("volume", "0.5");
    DevToolsHost host;
    host.setSize (600, 400);
    JavascriptCodeEditor editor (doc, nullptr, holder.get(), "onInit");
    host.addAndMakeVisible (editor);
    editor.setBounds (host.getLocalBounds());
    doc.replaceAllContent ("vol");
    editor.moveCaretTo ({ doc, 3 }, false);

    editor.showAutoCompletePopup();
    ASSERT_NE (editor.getCurrentPopup(), nullptr);
    // "vol" matches the one added variable; this is the count that must fall to 0 once the holder
    // is gone.
    EXPECT_EQ (editor.getCurrentPopup()->getNumRows(), 1);

    holder = nullptr;

    // The next key rebuilds over nothing: no rows, and nothing is called through the gone holder.
    editor.keyPressed (typed ('.'));
    // An open popup stays when its rows run out, unlike one that finds no rows on opening and is
    // not kept.
    ASSERT_NE (editor.getCurrentPopup(), nullptr);
    EXPECT_EQ (editor.getCurrentPopup()->getNumRows(), 0);

    editor.keyPressed (key (juce::KeyPress::F12Key));
    editor.changeListenerCallback (nullptr);
    // The image is not looked at; the call makes the editor paint once without a holder.
    vezu::test::renderComponent (editor, std::nullopt, juce::Image::ARGB, false);
}

} // namespace
} // namespace vezu::test
