// The completion popup over a holder with fixed entries: the rows it gathers, filtering and
// rebuilding while typing, its keys, its size, the info box, and rows or holders that go away
// while it is open.

#include "DevToolsTestSupport.h"

namespace vezu::test
{
namespace
{

using Popup = JavascriptCodeEditor::AutoCompletePopup;

// The editor is built on the document and a pointer to the holder, and is a child of the host. It
// is declared last, so it is destroyed first, while all three still exist.
struct PopupFixture
{
    juce::CodeDocument doc;
    DevToolsHolder holder;
    DevToolsHost host;
    std::unique_ptr<JavascriptCodeEditor> editor;

    PopupFixture()
    {
        // A fixed line break lets tests compare the whole text, such as "vo\n" after return, on
        // each platform.
        doc.setNewLineCharacters ("\n");
        // Both names start with "vo", so that token keeps two rows and one more letter tells them
        // apart.
        holder.provider.addVariable ("volume", "0.5");
        holder.provider.addVariable ("voice", "3");
        editor = std::make_unique<JavascriptCodeEditor> (doc, nullptr, &holder, "onInit");
        editor->setFont (juce::Font (15.0f));
        host.setSize (800, 600);
        host.addAndMakeVisible (*editor);
        editor->setBounds (host.getLocalBounds());
    }

    // The caret goes behind the last character, so the whole text is the token to complete. The
    // returned reference holds only while this popup is open: keys such as return or a semicolon
    // close it, after which getCurrentPopup() has to be asked again.
    Popup& open (const juce::String& text)
    {
        doc.replaceAllContent (text);
        editor->moveCaretTo ({ doc, text.length() }, false);
        editor->showAutoCompletePopup();
        EXPECT_NE (editor->getCurrentPopup(), nullptr) << text;
        return *editor->getCurrentPopup();
    }

    /** Types through the editor, as a user does while the popup is open. */
    bool type (juce::juce_wchar c) { return editor->keyPressed (juce::KeyPress ((int) c, {}, c)); }
    bool press (int code) { return editor->keyPressed (juce::KeyPress (code)); }

    /** The visible rows' names, joined by " | ". */
    std::string names() const
    {
        // The list stays empty, and the result is "", both when no popup is open and when an open
        // one has no rows. An index inside the row count without a row behind it gives "<gone>".
        juce::StringArray s;

        if (auto* p = editor->getCurrentPopup())
            for (int i = 0; i < p->getNumRows(); ++i)
                s.add (p->getVisibleRow (i) != nullptr ? p->getVisibleRow (i)->name : "<gone>");

        return s.joinIntoString (" | ").toStdString();
    }
};

TEST (AutoCompletePopup, GathersEntriesObjectsClassesAndVariables)
{
    PopupFixture f;
    // The pair is a variable's name and its class. It comes out as row 0 with the class as its
    // value and "Template" as its category.
    f.editor->variableClasses.add ({ "Knob1", "ScriptSlider" });
    f.open ("");

    // The objects of all classes are looked up in their own class entry, so their functions are
    // listed undocumented; the class's documented methods follow.
    EXPECT_EQ (f.names(),
               "Knob1 | volume | voice | Console.print() | Console.clear() | Console.stop() | Console.Level | "
               "Console.print(value) | Console.clear() | Math.sin(x) | Math.cos(x) | "
               "Math.range(value, lower, upper)");

    auto& p = *f.editor->getCurrentPopup();
    // Rows count from 0 in the order of the list above: Knob1, the two variables and three Console
    // functions take 0 to 5, so Console.Level is row 6.
    const auto* level = p.getVisibleRow (6);
    EXPECT_EQ (level->typeName, "int");
    EXPECT_EQ (level->value, "3");
    EXPECT_EQ (level->category, "API");
    EXPECT_EQ (p.getVisibleRow (0)->category, "Template");
    EXPECT_EQ (p.getVisibleRow (0)->value, "ScriptSlider");
    EXPECT_EQ (p.getVisibleRow (3)->type, 41);
}

TEST (AutoCompletePopup, TypingFiltersAndTheFirstDotRebuilds)
{
    PopupFixture f;
    f.open ("vo");
    EXPECT_EQ (f.names(), "volume | voice");
    f.type ('l');
    EXPECT_EQ (f.names(), "volume");

    // Without a dot, class methods are gathered only when their names hold the token.
    f.open ("");

    // The letters go through the editor one by one, so the open popup handles each key and ends at
    // the token "Math", still without a dot.
    for (const auto c : juce::String ("Math"))
        f.type (c);

    EXPECT_EQ (f.names(), "Math.sin(x) | Math.cos(x) | Math.range(value, lower, upper)");

    // The first dot asks for the class's methods, then typing filters them by the method name.
    f.type ('.');
    EXPECT_EQ (f.names(), "Math.sin(x) | Math.cos(x) | Math.range(value, lower, upper)");
    // The token is now "Math.c". Of sin, cos and range only cos holds a "c", so one row stays; the
    // class name plays no part in the match.
    f.type ('c');
    EXPECT_EQ (f.names(), "Math.cos(x)");

    // Backspace predicts the shorter token.
    f.press (juce::KeyPress::backspaceKey);
    EXPECT_EQ (f.names(), "Math.sin(x) | Math.cos(x) | Math.range(value, lower, upper)");
    // The key does both jobs: the rows follow the shorter token "Math." and the character is
    // really gone from the document.
    EXPECT_EQ (f.doc.getAllContent(), "Math.");
}

TEST (AutoCompletePopup, AnObjectFoundByThePrefixGivesItsFunctionsAndConstants)
{
    PopupFixture f;
    f.open ("Console.");
    // With the object named in front of the dot, print is listed once and with its parameter,
    // whereas the empty token lists it both as print() and as print(value).
    EXPECT_EQ (f.names(), "Console.print(value) | Console.clear() | Console.stop() | Console.Level");
}

TEST (AutoCompletePopup, AConstantTheObjectDescribesTakesItsEntryAndTheOthersKeepTheirValues)
{
    PopupFixture f;
    // The flag is set before the popup opens, because opening it gathers the rows.
    f.holder.provider.console.describesMode = true;
    f.open ("Console.");
    EXPECT_EQ (f.names(), "Console.print(value) | Console.clear() | Console.stop() | Console.Mode | Console.Level");

    auto& p = *f.editor->getCurrentPopup();
    // The functions print, clear and stop take rows 0 to 2, so the described constant is row 3 and
    // Level moves to row 4.
    const auto* mode = p.getVisibleRow (3);
    EXPECT_EQ (mode->value, "Fast");
    EXPECT_EQ (mode->typeName, "Constant");
    EXPECT_EQ (mode->category, "Modes");
    EXPECT_EQ (mode->type, 2);
    EXPECT_EQ (p.getVisibleRow (4)->value, "3") << "the first constant without an entry takes child value 0";
}

TEST (AutoCompletePopup, AVariableOfAClassCompletesWithItsName)
{
    PopupFixture f;
    f.editor->variableClasses.add ({ "m", "Math" });
    f.open ("m.");
    // The class is found through the variable, but the rows carry the variable's own name,
    // m.sin(x) and not Math.sin(x).
    EXPECT_EQ (f.names(), "m.sin(x) | m.cos(x) | m.range(value, lower, upper)");
}

TEST (AutoCompletePopup, SizeFollowsTheVisibleRows)
{
    PopupFixture f;

    // The names row0 to row29 all hold the token "row", so all thirty pass the filter.
    for (int i = 0; i < 30; ++i)
        f.holder.provider.addVariable ("row" + juce::String (i), juce::String (i));

    auto& p = f.open ("row");
    ASSERT_EQ (p.getNumRows(), 30);

    EXPECT_EQ (p.getWidth(), 456);
    // One row measures 70 and two measure 70 + 19 in these tests, so thirty would need 70 + 29 *
    // 19 = 621. The 206 shows that the height has an upper limit.
    EXPECT_EQ (p.getHeight(), 206);

    // Only one name matches: row17 and row27 end in 7 but do not hold the text "row7".
    p.filterRows ("row7");
    EXPECT_EQ (p.getNumRows(), 1);
    EXPECT_EQ (p.getBounds().getWidth(), 456);
    EXPECT_EQ (p.getHeight(), 70);
}

TEST (AutoCompletePopup, CursorKeysStayInsideTheRows)
{
    PopupFixture f;
    auto& p = f.open ("vo");
    // An index of -1 means that no row is selected, which is the state after opening.
    EXPECT_EQ (p.getSelectedIndex(), -1);

    // Up from -1 goes to the first row and does not wrap round to the last.
    EXPECT_TRUE (f.press (juce::KeyPress::upKey));
    EXPECT_EQ (p.getSelectedIndex(), 0);
    EXPECT_TRUE (f.press (juce::KeyPress::downKey));
    EXPECT_TRUE (f.press (juce::KeyPress::downKey));
    // From row 0 the first down reaches row 1, the last of the two, and the second stays there.
    EXPECT_EQ (p.getSelectedIndex(), 1);
    EXPECT_EQ (p.getListBox().getSelectedRow(), 1);

    p.filterRows ("zzz");
    // Without rows the key still counts as handled, so it does not move the caret, and the index
    // falls back to -1.
    EXPECT_TRUE (f.press (juce::KeyPress::downKey));
    EXPECT_EQ (p.getSelectedIndex(), -1);
}

TEST (AutoCompletePopup, ReturnInsertsTheSelectedRow)
{
    PopupFixture f;
    f.open ("vo");
    // The first down moves the index from -1 to 0, volume, and the second to 1, voice.
    f.press (juce::KeyPress::downKey);
    f.press (juce::KeyPress::downKey);

    EXPECT_TRUE (f.press (juce::KeyPress::returnKey));
    EXPECT_EQ (f.editor->getCurrentPopup(), nullptr);
    // The row replaces the typed token: "vo" becomes "voice", not "vovoice".
    EXPECT_EQ (f.doc.getAllContent(), "voice");
}

TEST (AutoCompletePopup, ReturnBeforeAnySelectionClosesAndLetsTheEditorHandleIt)
{
    PopupFixture f;
    f.open ("vo");
    f.press (juce::KeyPress::returnKey);
    EXPECT_EQ (f.editor->getCurrentPopup(), nullptr);
    // The index was still -1, so there was no row to insert and the editor added its line break as
    // usual.
    EXPECT_EQ (f.doc.getAllContent(), "vo\n");
}

TEST (AutoCompletePopup, SemicolonAndBracketCloseThePopupAndAreTyped)
{
    for (const auto c : { ';', '(' })
    {
        // Each character closes its popup, so each gets a fixture of its own.
        PopupFixture f;
        f.open ("vo");
        f.type (c);
        EXPECT_EQ (f.editor->getCurrentPopup(), nullptr);
        // Only the start is compared, which leaves room for text the editor may put behind the
        // typed character.
        EXPECT_TRUE (f.doc.getAllContent().startsWith (juce::String ("vo") + c));
    }
}

TEST (AutoCompletePopup, RowsDeletedUnderTheListInsertNothing)
{
    // After the provider was cleared the list still shows its rows until the next filter.
    {
        PopupFixture f;
        auto& p = f.open ("vo");
        // A row has to be selected first; with the index at -1, return would take the other path
        // and add a line break.
        f.press (juce::KeyPress::downKey);
        p.providerWasCleared();
        EXPECT_EQ (p.getNumRows(), 0);
        // This is still the height for two rows: clearing drops the rows but leaves the popup's
        // size as it was.
        EXPECT_EQ (p.getHeight(), 70 + 19);

        // Index 0 no longer has a row. The key is handled and closes the popup, but neither a name
        // nor a line break reaches the text.
        EXPECT_TRUE (f.press (juce::KeyPress::returnKey));
        EXPECT_EQ (f.editor->getCurrentPopup(), nullptr);
        EXPECT_EQ (f.doc.getAllContent(), "vo");
    }

    // A double click on a row index the rows no longer hold.
    {
        PopupFixture f;
        auto& p = f.open ("vo");
        // The rebuild leaves no row at all, while the click below names row 1, which was voice
        // before.
        p.rebuildRows ("zzz");
        const juce::MouseEvent* none = nullptr;
        juce::ignoreUnused (none);
        p.listBoxItemDoubleClicked (1, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                                         0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &p, &p, juce::Time(), {},
                                                         juce::Time(), 1, false));
        EXPECT_EQ (f.editor->getCurrentPopup(), nullptr);
        EXPECT_EQ (f.doc.getAllContent(), "vo");
    }
}

TEST (AutoCompletePopup, InfoBoxShowsTheHelpTextOrTheTypeAndValue)
{
    PopupFixture f;
    auto& p = f.open ("");

    p.selectRowInfo (0);
    // A variable has no help text here, so the box falls back to its type and value.
    EXPECT_EQ (p.getInfoBox().getText().getText(), "Type: double Value: 0.5");

    // Without a class variable the list starts with volume and voice, followed by the four
    // undocumented Console rows 2 to 5. Row 6 is therefore the documented Console.print(value).
    p.selectRowInfo (6);
    EXPECT_EQ (p.getInfoBox().getText().getText(), "Calls print.");
    // The link is made from the row's name: the class in lower case, then the method behind "#"
    // without its parameters.
    EXPECT_TRUE (p.getLink() == MarkdownLink (juce::File(), "scripting/scripting-api/console#print/"));
    // The editor hands on the link of its open popup, so both must agree.
    EXPECT_TRUE (f.editor->getLink() == p.getLink());

    // An index outside the rows changes nothing else.
    p.selectRowInfo (99);
    EXPECT_EQ (p.getInfoBox().getText().getText(), "Calls print.");
}

TEST (AutoCompletePopup, TheDocumentationLinkOfARowIsCleanedLikeAnIconKey)
{
    PopupFixture f;
    f.holder.provider.addVariable ("list.[2]size", "1");
    auto& p = f.open ("list");
    ASSERT_EQ (p.getNumRows(), 1);
    p.selectRowInfo (0);
    // The brackets are dropped and the text before the dot does not appear, so "list.[2]size" ends
    // as "#2size/".
    EXPECT_TRUE (p.getLink() == MarkdownLink (juce::File(), "scripting/scripting-api/#2size/"))
        << p.getLink().toString (MarkdownLink::Everything);
}

TEST (AutoCompletePopup, FocusLeavingThePopupLandsInTheEditor)
{
    PopupFixture f;
    auto& p = f.open ("vo");
    auto traverser = p.createKeyboardFocusTraverser();
    // The traverser gives the editor for next, previous and default alike, so focus cannot get
    // stuck in the popup, which does not ask for focus itself.
    EXPECT_EQ (traverser->getNextComponent (&p), f.editor.get());
    EXPECT_EQ (traverser->getPreviousComponent (&p), f.editor.get());
    EXPECT_EQ (traverser->getDefaultComponent (&p), f.editor.get());
    EXPECT_FALSE (p.getWantsKeyboardFocus());
}

} // namespace
} // namespace vezu::test
