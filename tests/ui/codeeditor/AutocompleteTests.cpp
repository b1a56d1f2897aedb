// The completion popup: its rows and their order, keys, wheel and help popup; the editor's side:
// opening and closing it while typing, inserting the chosen code, and the placeholders that Tab
// steps through and undo steps back through. The popup over an editor typing Faust code is
// compared with a reference image kept in the project.
#include "CodeEditorTestSupport.h"
#include "scripting/completion/CodeSnippetProvider.h"
#include "scripting/completion/FaustLibraryTokenProvider.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "ui/codeeditor/TextEditor.h"
#include "ui/markdown/SimpleMarkdownDisplay.h"

namespace vezu::test
{
namespace
{

using mcl::Autocomplete;
using mcl::Selection;
using mcl::TextEditor;
using P = juce::Point<int>;

// Offers a fixed list of texts, so a test knows which rows can come from the collection and which
// must come from the document. Each token also gets a description, the text the help popup shows.
struct FixedCompletionProvider : public mcl::TokenCollection::Provider
{
    explicit FixedCompletionProvider (juce::StringArray t) : texts (std::move (t)) {}

    void addTokens (mcl::TokenCollection::List& tokens) override
    {
        for (const auto& text : texts)
        {
            auto* t = new mcl::TokenCollection::Token (text);
            t->description = "About `" + text + "`";
            tokens.add (t);
        }
    }

    juce::StringArray texts;
};

// Adds the provider first and rebuilds after it, so that the tokens are in the collection before a
// popup or an editor asks for them.
mcl::TokenCollection::Ptr completionCollection (const juce::StringArray& texts)
{
    mcl::TokenCollection::Ptr c = new mcl::TokenCollection ("Test", false);
    c->addProvider (std::make_unique<FixedCompletionProvider> (texts));
    c->rebuild();
    return c;
}

// Two padded digits make alphabetical and numerical order agree: item02 sorts before item10, while
// item2 would sort after it. This holds for counts up to 100.
juce::StringArray numberedTexts (const juce::String& stem, int count)
{
    juce::StringArray s;

    for (int i = 0; i < count; ++i)
        s.add (stem + juce::String (i).paddedLeft ('0', 2));

    return s;
}

// Reads the texts from the row components in their order, so a comparison with the result checks
// the sorting as well as the matching.
juce::StringArray rowTexts (const Autocomplete& a)
{
    juce::StringArray s;

    for (auto* item : a.items)
        s.add (item->token->text);

    return s;
}

// An editor with a brace language in a plain 800 x 600 parent. The parent is not on the desktop,
// so a test that needs keyboard focus has to put it there first.
struct AutocompleteRig
{
    explicit AutocompleteRig (const juce::String& text = {})
    {
        code.replaceAllContent (text);
        parent.setSize (800, 600);
        parent.addAndMakeVisible (editor);
        editor.setBounds (0, 0, 800, 600);
        editor.setLanguageManager (std::make_unique<EditorBraceLanguage>());
    }

    // The order of these members matters: the document refers to the code and the editor to the
    // document, so each must be built after the one it uses and destroyed before it.
    juce::CodeDocument code;
    mcl::TextDocument doc{ code };
    juce::Component parent;
    TextEditor editor{ doc };
};

TEST (Autocomplete, FiveMatchesShowFiveRowsWithoutAScrollBar)
{
    AutocompleteRig rig;
    // Five of the six texts contain "get". "other" does not and must get no row, and the empty
    // document adds no words of its own.
    auto collection = completionCollection ({ "getA", "getB", "getC", "getD", "getE", "other" });
    Autocomplete popup (collection, "get", {}, 0, &rig.editor);

    EXPECT_EQ (popup.getNumRows(), 5);
    EXPECT_EQ (popup.getNumDisplayedRows(), 5);
    EXPECT_FALSE (popup.scrollBar.isVisible());
    EXPECT_EQ (popup.getRowHeight(), 28);
    EXPECT_EQ (popup.getHeight(), 5 * 28);
    EXPECT_EQ (popup.getWidth(), 500);
}

TEST (Autocomplete, TheSelectionStaysVisibleAndTheWheelAndKeysMoveIt)
{
    AutocompleteRig rig;
    // Twenty rows are more than the seven the popup shows at once, so the scroll bar and the
    // displayed range come into play.
    auto collection = completionCollection (numberedTexts ("item", 20));
    Autocomplete popup (collection, "item", {}, 0, &rig.editor);
    ASSERT_EQ (popup.getNumRows(), 20);
    EXPECT_TRUE (popup.scrollBar.isVisible());

    // The row selected before the input changed keeps the selection, at the bottom of the list.
    popup.selectedIndex = 18;
    popup.setInput ("item", {}, 0);
    EXPECT_EQ (popup.selectedIndex, 18);
    // Ranges exclude their end: rows 13 to 19 are shown, seven of them. Row 18 is not the last one
    // shown because the range stops at the end of the list.
    EXPECT_EQ (popup.displayedRange, juce::Range<int> (13, 20));

    // Page Down moves by seven and leaves the key to the editor; Down is the popup's.
    popup.selectedIndex = 0;
    // Writing selectedIndex alone moves nothing else; this call makes the popup follow the new
    // index.
    popup.selectionChanged();
    EXPECT_FALSE (popup.keyPressed (juce::KeyPress (juce::KeyPress::pageDownKey), &rig.editor));
    EXPECT_EQ (popup.selectedIndex, 7);
    EXPECT_TRUE (popup.keyPressed (juce::KeyPress (juce::KeyPress::downKey), &rig.editor));
    EXPECT_EQ (popup.selectedIndex, 8);
    // Row 8 has to be the last of seven shown rows, so the range starts at 8 - 7 + 1 = 2.
    EXPECT_EQ (popup.displayedRange, juce::Range<int> (2, 9));
    // Set by the keys above; until a key has reached the popup, it shows no help.
    EXPECT_TRUE (popup.helpAllowed);

    auto ten = completionCollection (numberedTexts ("row", 10));
    Autocomplete tenRows (ten, "row", {}, 0, &rig.editor);
    tenRows.selectedIndex = 5;
    tenRows.selectionChanged();
    EXPECT_FALSE (tenRows.keyPressed (juce::KeyPress (juce::KeyPress::pageDownKey), &rig.editor));
    // 5 + 7 would be 12, so Page Down stops at the last row, 9.
    EXPECT_EQ (tenRows.selectedIndex, 9);

    auto eight = completionCollection (numberedTexts ("wheel", 8));
    Autocomplete eightRows (eight, "wheel", {}, 0, &rig.editor);
    juce::MouseWheelDetails wheel{};
    // A negative delta scrolls towards the end of the list. With eight rows and seven shown, the
    // range can move by one row at most, however large the delta is.
    wheel.deltaY = -1.0f;
    eightRows.mouseWheelMove ({ juce::Desktop::getInstance().getMainMouseSource(),
                                {},
                                {},
                                0.0f,
                                0.0f,
                                0.0f,
                                0.0f,
                                0.0f,
                                &eightRows,
                                &eightRows,
                                juce::Time(),
                                {},
                                juce::Time(),
                                1,
                                false },
                              wheel);
    EXPECT_EQ (eightRows.displayedRange, juce::Range<int> (1, 8)) << "the last row shows, and no further";
    // Rows are placed relative to the first one shown: row 7 in a range that starts at 1 sits at
    // (7 - 1) * 28 = 168.
    EXPECT_EQ (eightRows.items[7]->getY(), 6 * 28);
}

TEST (Autocomplete, DocumentWordsComeAfterTokensThatContainTheInput)
{
    // Builds a bare token with a chosen priority, so that compareForInput can be checked on pairs
    // without a popup or a collection.
    const auto token = [] (const char* text, int priority)
    {
        mcl::TokenCollection::Token::Ptr t = new mcl::TokenCollection::Token (text);
        t->priority = priority;
        return t;
    };

    // "Value" with its priority of -100 plays a word from the document; the others play tokens
    // from a collection. Each differs from the next in one point of the ordering: where the input
    // is found, whether its case matches, or the priority.
    const auto word = token ("Value", -100), contains = token ("getValue", 0), ignoringCase = token ("getvalue", 0),
               starts = token ("Valve", 0), high = token ("zValue", 9);

    // A negative result puts the first argument first. "Value" starts with the input and
    // "getValue" merely contains it, yet the document word loses: its low priority outweighs the
    // better match.
    EXPECT_LT (Autocomplete::compareForInput (contains.get(), word.get(), "Val"), 0);
    EXPECT_LT (Autocomplete::compareForInput (word.get(), ignoringCase.get(), "Val"), 0)
        << "containing the input only when case is ignored comes after a word that contains it";
    // "Valve" has priority 0 and "zValue" has 9, so the place of the match is looked at before the
    // priority.
    EXPECT_LT (Autocomplete::compareForInput (starts.get(), high.get(), "Val"), 0) << "starting with the input first";
    EXPECT_LT (Autocomplete::compareForInput (high.get(), contains.get(), "Val"), 0) << "then the higher priority";

    // "Value" is missing from the collection below, so its row can come only from this text. The
    // other word, "var", does not contain the input and gets no row.
    AutocompleteRig rig ("var Value = 1;");
    auto collection = completionCollection ({ "getValue", "getvalue" });
    Autocomplete popup (collection, "Val", {}, 0, &rig.editor);
    // The same order as in the pairs above: a token with the exact case, the document word, then
    // the token that matches when case is ignored.
    EXPECT_EQ (rowTexts (popup), juce::StringArray (juce::Array<juce::String> ({ "getValue", "Value", "getvalue" })));

    // The matched characters of the text in bold between the parts before and after them.
    const auto text = popup.items[0]->createDisplayText();
    // "getValue" splits into "get", "Val" and "ue", with the ranges 0 to 3, 3 to 6 and 6 to 8.
    ASSERT_EQ (text.getNumAttributes(), 3);
    EXPECT_EQ (text.getText(), "getValue");
    EXPECT_EQ (text.getAttribute (0).range, juce::Range<int> (0, 3));
    EXPECT_EQ (text.getAttribute (1).range, juce::Range<int> (3, 6));
    EXPECT_TRUE (text.getAttribute (1).font.isBold());
    EXPECT_FALSE (text.getAttribute (2).font.isBold());
}

TEST (Autocomplete, NoMatchOrOnlyTheExactTextClosesThePopup)
{
    AutocompleteRig rig;
    auto collection = completionCollection ({ "exact", "exactly" });
    Autocomplete popup (collection, "exa", {}, 0, &rig.editor);
    EXPECT_EQ (popup.getNumRows(), 2);

    popup.setInput ("exactl", {}, 0);
    // The one row left is longer than the input, so there is still something to complete and the
    // popup stays open.
    EXPECT_EQ (popup.getNumRows(), 1);
    EXPECT_GT (popup.getHeight(), 0);

    // Now the one row left equals the input and taking it would change nothing.
    popup.setInput ("exactly", {}, 0);
    EXPECT_TRUE (popup.isOnlyExactMatch());
    EXPECT_EQ (popup.getBounds().getWidth(), 0) << "dismissed";

    // The input can still be set after the popup was dismissed; with no match at all the height
    // goes to zero as well.
    popup.setInput ("nothing", {}, 0);
    EXPECT_EQ (popup.getNumRows(), 0);
    EXPECT_EQ (popup.getHeight(), 0);
}

TEST (Autocomplete, TheHelpPopupIsAtLeast300WideAndAtMost250High)
{
    AutocompleteRig rig;
    mcl::TokenCollection::Ptr collection = new mcl::TokenCollection ("Test", false);

    // One token with a very long description and one with none. Both contain "lon", so moving the
    // selection by one row goes from the first kind to the second.
    struct LongHelpProvider : public mcl::TokenCollection::Provider
    {
        void addTokens (mcl::TokenCollection::List& tokens) override
        {
            auto* longOne = new mcl::TokenCollection::Token ("longHelp");
            // Two spaces before a line break force a new line in Markdown. The 60 lines therefore
            // stay separate and need far more than the 250 pixels the help may take.
            longOne->description = juce::String::repeatedString ("A line of help.  \n", 60);
            tokens.add (longOne);
            tokens.add (new mcl::TokenCollection::Token ("longNone"));
        }
    };

    collection->addProvider (std::make_unique<LongHelpProvider>());
    collection->rebuild();

    Autocomplete popup (collection, "lon", {}, 0, &rig.editor);
    // The help popup becomes a child of the popup's parent, not of the popup, so the popup needs a
    // parent before it can show any.
    rig.parent.addAndMakeVisible (popup);
    popup.setTopLeftPosition (20, 40);
    EXPECT_EQ (popup.helpPopup, nullptr) << "help shows only after a key reached the popup";

    // The key itself does not matter here; it marks the popup as used. The selectionChanged call
    // after it is what brings up the help.
    popup.keyPressed (juce::KeyPress ('x'), &rig.editor);
    popup.selectionChanged();
    ASSERT_NE (popup.helpPopup, nullptr);
    EXPECT_EQ (popup.helpPopup->getParentComponent(), &rig.parent);
    EXPECT_TRUE (popup.helpPopup->isVisible());
    // Placed right below the popup, with its left edge and its width of 500. The text would need
    // more height, so the limit of 250 applies.
    EXPECT_EQ (popup.helpPopup->getBounds(), juce::Rectangle<int> (20, popup.getBottom(), 500, 250));

    popup.moveSelection (true, 1);
    EXPECT_FALSE (popup.helpPopup->isVisible()) << "a token without a description hides it";
}

TEST (AutocompleteEditor, ASnippetInsertsItsCodeAndSelectsItsFirstPlaceholder)
{
    AutocompleteRig rig;
    // The raw pointer is handed to the juce::var below, which shares ownership through the
    // object's reference count and frees it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("name", "sum");
    // The dollar signs mark placeholders and are not inserted: "$a$ + $b$" becomes "a + b", with
    // the ranges 0 to 1 and 4 to 5.
    object->setProperty ("code", "$a$ + $b$");
    mcl::CodeSnippetProvider::CodeSnippetToken snippet{ juce::var (object) };

    rig.editor.insertAutocompleteText (snippet.getCodeToInsert ({}), snippet.getRangesToSelect ({}));
    EXPECT_EQ (rig.code.getAllContent(), "a + b");
    ASSERT_EQ (rig.editor.getParameterSelections().size(), 2);
    EXPECT_EQ (rig.editor.getParameterSelections()[0]->getSelection(), Selection (0, 0, 0, 1));
    EXPECT_EQ (rig.editor.getParameterSelections()[1]->getSelection(), Selection (0, 4, 0, 5));
    // Both placeholders are kept by the editor, but just the first is selected in the document, so
    // typing replaces it and leaves the second alone.
    EXPECT_EQ (rig.doc.getSelections(), juce::Array<Selection> ({ Selection (0, 0, 0, 1) }));
}

TEST (AutocompleteEditor, TheLastTabLeavesTheCaretAfterTheCodeOnceAPlaceholderWasTypedOver)
{
    AutocompleteRig rig ("x = ");
    rig.doc.setSelections ({ Selection (P (0, 4)) }, false);
    rig.editor.updateAutocomplete (true);
    // The ranges count from the start of the code, the selections from the start of the line.
    // Inserted at column 4, "one" at 2 to 5 ends up at 6 to 9.
    rig.editor.insertAutocompleteText ("f(one, two)", mcl::TokenCollection::Token::findParameterRanges ("f(one, two)"));

    // The first letter replaces the selected "one" and the others follow it. "label" is two
    // characters longer, so everything behind it in the line moves right by two.
    for (auto c : juce::String ("label"))
        rig.editor.keyPressed (juce::KeyPress ((int) c, {}, c));

    ASSERT_EQ (rig.code.getAllContent(), "x = f(label, two)");
    const juce::KeyPress tab (juce::KeyPress::tabKey);
    EXPECT_TRUE (rig.editor.keyPressed (tab));
    // "two" was inserted at 11 to 14 and has moved by two. A placeholder that kept its first
    // position would select the wrong text here.
    EXPECT_EQ (rig.doc.getSelection (0), Selection (0, 13, 0, 16));
    EXPECT_TRUE (rig.editor.keyPressed (tab));
    // The inserted code ended at column 15 and now ends at 17, so the end position has to follow
    // the typing just as the placeholders do.
    EXPECT_EQ (rig.doc.getSelection (0), Selection (P (0, 17))) << "after the code, not two characters short";
}

TEST (AutocompleteEditor, TabVisitsThePlaceholdersThenLeavesTheCaretAfterTheCodeAndUndoStepsBack)
{
    AutocompleteRig rig ("x = ");
    rig.doc.setSelections ({ Selection (P (0, 4)) }, false);
    rig.editor.updateAutocomplete (true);

    // The identifier at the caret is empty: the code goes in at the caret.
    rig.editor.insertAutocompleteText ("f(one, two, three)",
                                       mcl::TokenCollection::Token::findParameterRanges ("f(one, two, three)"));
    EXPECT_EQ (rig.code.getAllContent(), "x = f(one, two, three)");

    // Columns in the line, 4 more than in the code: "three" at 12 to 17 becomes 16 to 21, and the
    // code, 18 characters long, ends at 22.
    const Selection one (0, 6, 0, 9), two (0, 11, 0, 14), three (0, 16, 0, 21), after (P (0, 22));
    // A function rather than a value, because the selection is read anew after each key and each
    // undo.
    const auto selection = [&rig] { return rig.doc.getSelection (0); };
    EXPECT_EQ (selection(), one);

    const juce::KeyPress tab (juce::KeyPress::tabKey);
    EXPECT_TRUE (rig.editor.keyPressed (tab));
    EXPECT_EQ (selection(), two);
    EXPECT_TRUE (rig.editor.keyPressed (tab));
    EXPECT_EQ (selection(), three);
    EXPECT_TRUE (rig.editor.keyPressed (tab));
    EXPECT_EQ (selection(), after);
    // Behind the last placeholder none is current any more.
    EXPECT_EQ (rig.editor.getCurrentParameter(), nullptr);
    EXPECT_EQ (rig.code.getAllContent(), "x = f(one, two, three)") << "Tab inserted nothing";

    // Each Tab is a step of its own in the code document's undo manager. Undo therefore goes back
    // one placeholder at a time, and the text stays as it is because these steps moved the
    // selection and nothing else.
    auto& undo = rig.code.getUndoManager();
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (selection(), three);
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (selection(), two);
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (selection(), one);
    EXPECT_EQ (rig.code.getAllContent(), "x = f(one, two, three)");

    // Redo walks forward again, and an action whose editor has gone does nothing.
    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (selection(), two);

    // Declared outside the inner scope so that it outlives its editor. The undo manager belongs to
    // the code document and can keep an action longer than the editor that made it, so perform and
    // undo have to notice that the editor is gone and return false.
    std::unique_ptr<TextEditor::Action> orphan;
    {
        TextEditor gone (rig.doc);
        orphan = std::make_unique<TextEditor::Action> (gone, mcl::Autocomplete::ParameterSelection::List(), nullptr);
    }
    EXPECT_FALSE (orphan->perform());
    EXPECT_FALSE (orphan->undo());
}

TEST (AutocompleteEditor, MultiLineCodeFollowsTheIndentationAndANameSpacePrefixGoes)
{
    // The caret goes to column 4 of the indented line inside the name space, so the code is
    // inserted where the prefix "Engine." is not needed.
    AutocompleteRig rig ("namespace Engine\n{\n    \n}\n");
    rig.editor.updateFoldRanges();
    rig.doc.setSelections ({ Selection (P (2, 4)) }, false);
    rig.editor.updateAutocomplete (true);

    // The code is passed in directly, not through a snippet token, so its dollar signs stay in the
    // text. The range 13 to 14 covers the first of them.
    rig.editor.insertAutocompleteText ("Engine.start($x$)", { juce::Range<int> (13, 14) });
    EXPECT_EQ (rig.code.getLine (2).trimEnd(), "    start($x$)") << "the name space's own prefix is dropped";
    ASSERT_EQ (rig.editor.getParameterSelections().size(), 1);
    // The start moves left by the 7 characters of "Engine." and right by the 4 columns of
    // indentation: 13 - 7 + 4 = 10.
    EXPECT_EQ (rig.editor.getParameterSelections()[0]->getSelection(), Selection (2, 10, 2, 11))
        << "its range moved left by the prefix";

    // Drops the placeholder of the first insertion, so that the check for none at the end speaks
    // for the second one alone.
    rig.editor.clearParameters();
    // getLine includes the line break, so the text is trimmed to find the column behind its last
    // visible character.
    const auto end = rig.code.getLine (2).trimEnd().length();
    rig.doc.setSelections ({ Selection (P (2, end)) }, false);
    rig.editor.updateAutocomplete (true);
    // The lines after the first take the 4 spaces of the line they are inserted in, on top of
    // their own: "b();" ends up 8 spaces in. The range is a valid one, the "a" in the brackets,
    // and still yields no placeholder.
    rig.editor.insertAutocompleteText (";\nif (a)\n    b();", { juce::Range<int> (6, 7) });
    EXPECT_EQ (rig.code.getLine (3).trimEnd(), "    if (a)");
    EXPECT_EQ (rig.code.getLine (4).trimEnd(), "        b();");
    EXPECT_TRUE (rig.editor.getParameterSelections().isEmpty()) << "indented code gets no placeholders";
}

TEST (AutocompleteEditor, AClickInTheEditorClosesThePopupOnTheNextMessage)
{
    AutocompleteRig rig ("getV");
    rig.editor.tokenCollection = completionCollection ({ "getValue" });
    // A component can take the keyboard focus only inside a window, so the parent goes on the
    // desktop before the editor asks for the focus.
    rig.parent.addToDesktop (0);
    rig.parent.setVisible (true);
    rig.editor.grabKeyboardFocus();

    // Whether a window gets the focus depends on the machine the tests run on, so a refusal skips
    // the test and does not fail it.
    if (!pumpUntil ([&] { return rig.editor.hasKeyboardFocus (true); }, 2000))
        GTEST_SKIP() << "this display gives no window the keyboard focus";

    rig.doc.setSelections ({ Selection (P (0, 4)) }, false);
    rig.editor.updateAutocomplete();
    ASSERT_NE (rig.editor.getAutocomplete(), nullptr);

    const juce::Point<float> at (300.0f, 300.0f);
    rig.editor.mouseDown (mouseEventWith (rig.editor, juce::ModifierKeys::leftButtonModifier, at, at, false, 1));
    // The press asks for the popup to be closed but does not delete it at once. Code that runs
    // after mouseDown may still find it, until the message loop has run.
    EXPECT_NE (rig.editor.getAutocomplete(), nullptr) << "not while the press is handled";
    EXPECT_TRUE (pumpUntil ([&] { return rig.editor.getAutocomplete() == nullptr; }));
    EXPECT_EQ (rig.code.getAllContent(), "getV") << "closing inserts nothing";
}

TEST (AutocompleteEditor, TheEditorsDocumentationIsThePageOfTheSelectedRow)
{
    struct LinkedProvider : public mcl::TokenCollection::Provider
    {
        // The inherited constructor takes the text, and the page follows from it: "getValue" links
        // to "/api/getValue", while "getPlain" has no page.
        struct Linked : public mcl::TokenCollection::Token
        {
            using Token::Token;
            juce::String getDocumentationLink() const override { return text == "getPlain" ? "" : "/api/" + text; }
        };

        void addTokens (mcl::TokenCollection::List& tokens) override
        {
            tokens.add (new Linked ("getValue"));
            tokens.add (new Linked ("getPlain"));
        }
    };

    AutocompleteRig rig ("getV");
    mcl::TokenCollection::Ptr collection = new mcl::TokenCollection ("Test", false);
    collection->addProvider (std::make_unique<LinkedProvider>());
    collection->rebuild();
    rig.editor.tokenCollection = collection;
    EXPECT_EQ (rig.editor.getLink(), vezu::MarkdownLink()) << "no popup";

    rig.parent.addToDesktop (0);
    rig.parent.setVisible (true);
    rig.editor.grabKeyboardFocus();

    if (!pumpUntil ([&] { return rig.editor.hasKeyboardFocus (true); }, 2000))
        GTEST_SKIP() << "this display gives no window the keyboard focus";

    // Asked through the base class, the way a caller that knows nothing about editors would ask
    // for the documentation.
    const vezu::ComponentWithDocumentation& documented = rig.editor;
    rig.doc.setSelections ({ Selection (P (0, 4)) }, false);
    rig.editor.updateAutocomplete();
    ASSERT_NE (rig.editor.getAutocomplete(), nullptr);
    ASSERT_EQ (rig.editor.getAutocomplete()->getSelectedToken()->text, "getValue");
    EXPECT_EQ (documented.getLink(), vezu::MarkdownLink::createWithoutRoot ("/api/getValue"));

    // The shorter input matches both tokens, so the popup now has rows with and without a page to
    // choose from.
    rig.code.replaceAllContent ("get");
    rig.doc.setSelections ({ Selection (P (0, 3)) }, false);
    rig.editor.updateAutocomplete();
    ASSERT_NE (rig.editor.getAutocomplete(), nullptr);

    for (int i = 0; i < rig.editor.getAutocomplete()->getNumRows(); ++i)
    {
        rig.editor.getAutocomplete()->selectedIndex = i;
        const auto* token = rig.editor.getAutocomplete()->getSelectedToken();
        // Compares by the text of the row and not by its index, so the check does not depend on
        // how the rows are sorted. A row for a word of the document would have no page either.
        EXPECT_EQ (documented.getLink(), token->text == "getValue"
                                             ? vezu::MarkdownLink::createWithoutRoot ("/api/getValue")
                                             : vezu::MarkdownLink())
            << token->text;
    }

    // The index is written without a check, so getLink has to treat one beyond the last row like
    // no selection.
    rig.editor.getAutocomplete()->selectedIndex = 99;
    EXPECT_EQ (documented.getLink(), vezu::MarkdownLink()) << "no selected row";
}

TEST (AutocompleteEditor, TheEditorOpensThePopupWhileTypingAndClosesItInComments)
{
    // One line per situation: an identifier to complete, a dot with nothing after it, a word
    // inside a comment, and two words for two carets.
    AutocompleteRig rig ("getV\nobj.\n// getV\nget get");
    auto collection = completionCollection ({ "getValue", "getVoid" });
    rig.editor.tokenCollection = collection;

    juce::Component::SafePointer<TextEditor> safe (&rig.editor);
    rig.parent.addToDesktop (0);
    rig.parent.setVisible (true);
    rig.editor.grabKeyboardFocus();

    if (!pumpUntil ([&] { return rig.editor.hasKeyboardFocus (true); }, 2000))
        GTEST_SKIP() << "this display gives no window the keyboard focus";

    rig.doc.setSelections ({ Selection (P (0, 4)) }, false);
    rig.editor.updateAutocomplete();
    ASSERT_NE (rig.editor.getAutocomplete(), nullptr);
    EXPECT_EQ (rig.editor.getAutocomplete()->getParentComponent(), &rig.editor) << "no window above the editor";
    // "getV", the word being typed, is in the document too and therefore gets a row of its own,
    // behind the two from the collection.
    EXPECT_EQ (rowTexts (*rig.editor.getAutocomplete()),
               juce::StringArray (juce::Array<juce::String> ({ "getValue", "getVoid", "getV" })))
        << "the document's words come last";

    // Return takes the selected row: the typed identifier becomes its text. The popup hears
    // keys before the editor, as its key listener.
    ASSERT_TRUE (rig.editor.getAutocomplete()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &rig.editor));
    // The popup may go during the key press or on a later message; both are accepted here, and a
    // pointer to it must not be kept across the call.
    EXPECT_TRUE (rig.editor.getAutocomplete() == nullptr ||
                 pumpUntil ([&] { return rig.editor.getAutocomplete() == nullptr; }));
    // Waits for the text as well, since it may arrive later than the popup goes. The result is not
    // needed, as the next line checks the text.
    pumpUntil ([&] { return rig.code.getLine (0).startsWith ("getValue"); });
    EXPECT_EQ (rig.code.getLine (0).trimEnd(), "getValue");

    // After a dot the popup opens although nothing matches yet.
    rig.doc.setSelections ({ Selection (P (1, 4)) }, false);
    // Makes sure that closing the first popup left the focus in the editor, which the next opening
    // relies on.
    ASSERT_TRUE (rig.editor.hasKeyboardFocus (true));
    rig.editor.updateAutocomplete();
    EXPECT_NE (rig.editor.getAutocomplete(), nullptr);
    rig.editor.closeAutocomplete (false, {}, {});

    rig.doc.setSelections ({ Selection (P (2, 7)) }, false);
    // The caret stands behind "getV", the same word that opened the popup in the first line. The
    // comment around it is what makes the difference.
    rig.editor.updateAutocomplete();
    EXPECT_EQ (rig.editor.getAutocomplete(), nullptr) << "never inside a line comment";

    rig.doc.setSelections ({ Selection (P (3, 3)) }, false);
    rig.editor.updateAutocomplete();
    ASSERT_NE (rig.editor.getAutocomplete(), nullptr);
    // Both carets stand behind a "get" that would match on its own, so the number of carets is the
    // reason for closing.
    rig.doc.setSelections ({ Selection (P (3, 3)), Selection (P (3, 7)) }, false);
    rig.editor.updateAutocomplete();
    EXPECT_TRUE (pumpUntil ([&] { return rig.editor.getAutocomplete() == nullptr; })) << "two carets close it";

    rig.parent.removeFromDesktop();
}

TEST (AutocompleteEditor, ThePopupClosesWhenTheEditorLosesFocusOrScrollsButNotForItsHelpText)
{
    // The blank lines give the scroll case some text to move through.
    AutocompleteRig rig ("getV\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nend");
    rig.editor.tokenCollection = completionCollection ({ "getValue" });
    // This is not the help popup of the completion but a separate display. Focus on a component
    // inside a SimpleMarkdownDisplay must keep the popup open, as when a link in the help is
    // clicked.
    vezu::SimpleMarkdownDisplay help;
    juce::Component helpLink;
    helpLink.setWantsKeyboardFocus (true);
    help.addAndMakeVisible (helpLink);
    helpLink.setBounds (0, 0, 20, 20);
    rig.parent.addAndMakeVisible (help);
    help.setBounds (0, 0, 100, 100);
    juce::Component other;
    other.setWantsKeyboardFocus (true);
    rig.parent.addAndMakeVisible (other);
    other.setBounds (100, 0, 20, 20);
    rig.parent.addToDesktop (0);
    rig.parent.setVisible (true);

    // Brings back the starting point for each case: focus in the editor, caret behind "getV",
    // popup open. The focus has to be fetched anew because two of the cases give it away.
    const auto openPopup = [&rig]
    {
        rig.editor.grabKeyboardFocus();

        if (!pumpUntil ([&] { return rig.editor.hasKeyboardFocus (true); }, 2000))
            return false;

        rig.doc.setSelections ({ Selection (P (0, 4)) }, false);
        rig.editor.updateAutocomplete();
        return rig.editor.getAutocomplete() != nullptr;
    };

    struct Case
    {
        const char* what;
        std::function<void()> act;
        bool closes;
    };

    // The last case separates a real movement of the view from a mere update: an edit updates the
    // view too, and the popup would vanish while typing if that closed it.
    const Case cases[] = {
        { "focus to another component", [&] { other.grabKeyboardFocus(); }, true },
        { "focus into the help text", [&] { helpLink.grabKeyboardFocus(); }, false },
        { "a scroll", [&] { rig.editor.translateView (0.0f, -32.0f); }, true },
        { "a zoom", [&] { rig.editor.zoom (1.1f); }, true },
        { "a view update that moves nothing, as an edit makes", [&] { rig.editor.updateViewTransform(); }, false },
    };

    for (const auto& c : cases)
    {
        // A case that leaves the popup open would otherwise hand it on to the next one.
        rig.editor.closeAutocomplete (false, {}, {});

        if (!openPopup())
            GTEST_SKIP() << "this display gives no window the keyboard focus";

        c.act();
        // Closing can be left to a posted message, so the messages run before the check. For the
        // cases that keep the popup this also gives a late closing the time to show.
        ASSERT_TRUE (pumpPosted());
        EXPECT_EQ (rig.editor.getAutocomplete() == nullptr, c.closes) << c.what;
    }

    rig.parent.removeFromDesktop();
}

TEST (AutocompleteEditor, OnlyAnEditedRangeThatIsNotTheWholeDocumentStartsTheCompletionDelay)
{
    // Four lines, and the ranges exclude their end: 0 to 4 is the whole document, 0 to 3 is an
    // edit although it starts at the top, and 2 to 2 is empty.
    AutocompleteRig rig ("a\nb\nc\nd");

    struct Case
    {
        juce::Range<int> lines;
        bool starts;
    };

    const Case cases[] = {
        { { 1, 2 }, true },
        { { 0, 3 }, true },
        { { 2, 2 }, false }, // catching up after activation
        { { 0, 4 }, false }, // a new text
    };

    for (const auto& c : cases)
    {
        // Without this, a timer started by an earlier case would still run and hide that the
        // current one starts none.
        rig.editor.stopAutocompleteTimer();
        rig.editor.updateAfterTextChange (c.lines);
        EXPECT_EQ (rig.editor.isAutocompleteTimerRunning(), c.starts) << c.lines.getStart() << "-" << c.lines.getEnd();
    }

    // Editing calls that end with no text to complete stop it again.
    const std::pair<const char*, std::function<void()>> stops[] = {
        { "deleting", [&] { rig.editor.insert ({}); } },
        { "pasting", [&] { rig.editor.paste(); } },
        { "moving a line",
          [&]
          {
              rig.editor.navigate (
                  juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier),
                  mcl::NavigationTarget::step, mcl::NavigationDirection::rowUp);
          } },
    };

    // Replaces the system clipboard, so that pasting gives the same text on each machine and
    // leaves the user's clipboard alone.
    rig.editor.clipboard.read = [] { return juce::String ("x"); };

    for (const auto& [what, edit] : stops)
    {
        rig.doc.setSelections ({ Selection (P (2, 1), P (2, 0)) }, false);
        rig.editor.updateAfterTextChange ({ 1, 2 });
        // Each edit must meet a running timer; if none ran, the check after the edit would prove
        // nothing.
        ASSERT_TRUE (rig.editor.isAutocompleteTimerRunning());
        edit();
        EXPECT_FALSE (rig.editor.isAutocompleteTimerRunning()) << what;
    }
}

TEST (AutocompleteEditor, TheSelectionHighlightHidesWhileAPlaceholderIsCurrent)
{
    AutocompleteRig rig ("x = ");
    rig.doc.setSelections ({ Selection (P (0, 4)) }, false);
    rig.editor.updateAutocomplete (true);
    EXPECT_TRUE (rig.editor.getHighlight().isVisible());

    rig.editor.insertAutocompleteText ("f(one, two)", mcl::TokenCollection::Token::findParameterRanges ("f(one, two)"));
    ASSERT_NE (rig.editor.getCurrentParameter(), nullptr);
    EXPECT_FALSE (rig.editor.getHighlight().isVisible());

    // Called directly, without the Tab key: the first call moves to "two", the second goes past
    // the last placeholder and leaves none current.
    rig.editor.selectNextParameter();
    EXPECT_FALSE (rig.editor.getHighlight().isVisible()) << "the second placeholder";
    rig.editor.selectNextParameter();
    EXPECT_EQ (rig.editor.getCurrentParameter(), nullptr);
    EXPECT_TRUE (rig.editor.getHighlight().isVisible()) << "after the last one";
}

TEST (AutocompleteEditor, PlaceholdersEndWithTypingOutsideThemOrReturnAndABracketTypesOverTheCurrentOne)
{
    // keepCurrent says whether the first placeholder is still current when the keys arrive. The
    // text is the expected content with its tabs removed, and placeholdersLeft tells whether the
    // editor still holds any afterwards.
    struct Case
    {
        const char* what;
        bool keepCurrent;
        const char* keys;
        const char* text;
        bool placeholdersLeft;
    };

    // Return replaces the selected "one" with a line break and ends the placeholders. An opening
    // bracket replaces it too, brings its closing one along and keeps them, just as a plain letter
    // does.
    const Case cases[] = {
        { "typing with none current", false, "z", "x = f(one, two)z", false },
        { "Return", true, "return", "x = f(\n, two)", false },
        { "a bracket over the current one", true, "(", "x = f((), two)", true },
        { "typing into the current one", true, "q", "x = f(q, two)", true },
    };

    for (const auto& c : cases)
    {
        AutocompleteRig rig ("x = ");
        rig.doc.setSelections ({ Selection (P (0, 4)) }, false);
        rig.editor.updateAutocomplete (true);
        rig.editor.insertAutocompleteText ("f(one, two)",
                                           mcl::TokenCollection::Token::findParameterRanges ("f(one, two)"));
        ASSERT_EQ (rig.editor.getParameterSelections().size(), 2);

        if (!c.keepCurrent)
        {
            // Passes the same placeholders back with none of them current, then puts the caret at
            // column 15, behind the inserted code. The "z" is then typed outside of them all.
            rig.editor.setParameters (rig.editor.getParameterSelections(), nullptr, false);
            rig.doc.setSelections ({ Selection (P (0, 15)) }, false);
        }

        // "return" stands for the key of that name; any other entry is sent as its first
        // character.
        for (const auto& k : juce::StringArray::fromTokens (c.keys, " ", ""))
            rig.editor.keyPressed (k == "return" ? juce::KeyPress (juce::KeyPress::returnKey, {}, '\r')
                                                 : juce::KeyPress ((int) k[0], {}, k[0]));

        // Return may indent the new line; with the tabs removed, the indentation is not part of
        // this check.
        EXPECT_EQ (rig.code.getAllContent().replace ("\t", ""), c.text) << c.what;
        EXPECT_EQ (!rig.editor.getParameterSelections().isEmpty(), c.placeholdersLeft) << c.what;
    }
}

TEST (AutocompleteEditor, AnEditorOfTheLanguageTakesASharedCollectionAndFillsIt)
{
    struct FillingLanguage : EditorBraceLanguage
    {
        // Each call adds one provider, so the number of providers below tells how often an editor
        // has filled the collection.
        void addTokenProviders (mcl::TokenCollection& c) override
        {
            c.addProvider (std::make_unique<FixedCompletionProvider> (juce::StringArray ("filled")));
        }
    };

    AutocompleteRig rig;
    rig.editor.setLanguageManager (std::make_unique<FillingLanguage>());
    mcl::TokenCollection::Ptr shared = new mcl::TokenCollection ("Test", false);

    // The result is false here and in the accepted case below, so tokenCollection is what tells
    // whether the editor took the collection.
    EXPECT_FALSE (rig.editor.setTokenCollectionForLanguage ("Other", shared));
    EXPECT_EQ (rig.editor.tokenCollection, nullptr);
    EXPECT_FALSE (rig.editor.setTokenCollectionForLanguage ("Test", shared));
    EXPECT_EQ (rig.editor.tokenCollection, shared);
    // The collection came without providers, and the editor that took it had its language add one.
    EXPECT_EQ (shared->getNumTokenProviders(), 1);

    // A second editor of the same language shares the collection. Filling it again would add the
    // same provider, and with it the same tokens, twice.
    TextEditor second (rig.doc);
    second.setLanguageManager (std::make_unique<FillingLanguage>());
    second.setTokenCollectionForLanguage ("Test", shared);
    EXPECT_EQ (shared->getNumTokenProviders(), 1) << "a collection with providers is not filled again";
}

TEST (AutocompleteEditor, ThePopupWithItsHelpOverAnEditorTypingFaustCode)
{
    juce::CodeDocument code;
    mcl::TextDocument doc (code);
    juce::Component parent;
    parent.setSize (760, 320);
    TextEditor editor (doc);
    parent.addAndMakeVisible (editor);
    editor.setBounds (parent.getLocalBounds());

    mcl::TokenCollection::Ptr collection = new mcl::TokenCollection ("Faust", false);
    collection->addProvider (std::make_unique<mcl::FaustLibraryTokenProvider>());
    collection->rebuild();
    // The exact number of library names. A library with more or fewer functions needs a new number
    // here.
    ASSERT_EQ (collection->copyTokens().size(), 784);
    // "cl" is looked up with "aa." joined in front, which is how the library names are written.
    EXPECT_TRUE (collection->hasMatch ("cl", "aa.", 1));

    // A Faust editor matches the library names with the expression before the input joined in.
    editor.tokenCollection = collection;
    editor.prependPreviousToken = true;

    parent.addToDesktop (0);
    parent.setVisible (true);
    editor.grabKeyboardFocus();

    if (!pumpUntil ([&] { return editor.hasKeyboardFocus (true); }, 2000))
        GTEST_SKIP() << "this display gives no window the keyboard focus";

    // The caret goes to column 15 of the second line, right behind "aa.cl", the last text in
    // "process = aa.cl".
    code.replaceAllContent ("import(\"stdfaust.lib\");\nprocess = aa.cl");
    doc.setSelections ({ Selection (P (1, 15)) }, false);
    doc.notifySelectionListeners();
    editor.updateAutocomplete();

    auto* popup = editor.getAutocomplete();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (rowTexts (*popup), juce::StringArray ("aa.clip"));
    EXPECT_EQ (popup->currentInput, "aa.cl");
    // The input includes "aa." for the matching, but the code to insert leaves it out: the text
    // already has it, and the full name would give "aa.aa.clip".
    EXPECT_EQ (popup->getSelectedCode(), "clip");

    // The help shows once a key has reached the popup.
    popup->keyPressed (juce::KeyPress ('l'), &editor);
    popup->selectionChanged();
    ASSERT_NE (popup->helpPopup, nullptr);
    EXPECT_TRUE (popup->helpPopup->isVisible());
    EXPECT_EQ (popup->helpPopup->getY(), popup->getBottom());

    // Rendered while the popup and its help are still showing; once the image exists, the window
    // is no longer needed for the comparison.
    auto img = vezu::test::renderComponent (parent);

    parent.removeFromDesktop();
    expectMatchesReference (img, juce::File (VEZU_TEST_DATA_DIR).getChildFile ("codeeditor"), "autocomplete-faust",
                            0.002, 24, 1);
}

} // namespace
} // namespace vezu::test
