// Errors and warnings read from located messages, the quick fix they offer, the tooltips of the
// editor, and the small operations beside them: deleting bracket pairs and the start lines of
// the fold ranges around a line.
#include "CodeEditorTestSupport.h"
#include "ui/codeeditor/TextEditor.h"

namespace vezu::test
{
namespace
{

using mcl::ErrorMarker;
using mcl::Selection;
using mcl::TextEditor;
using P = juce::Point<int>;

juce::String twelveLines()
{
    juce::StringArray lines;

    for (int i = 0; i < 11; ++i)
        lines.add ("var v" + juce::String (i) + " = 0;");

    lines.add ("    foo.bar = 2;");
    return lines.joinIntoString ("\n");
}

TEST (CodeEditorDiagnostics, MessagesMarkTheIdentifierOrTheWholeLineTheyName)
{
    GridDocument g (twelveLines());

    // Messages count lines from 1, while the expected selections are points of zero-based row and
    // column; columns count from 0 in both.
    struct Case
    {
        const char* message;
        Selection expected;
        bool wholeLine;
        const char* text;
    };

    // Line 12 is "    foo.bar = 2;": column 4 is the start of the dotted name. Line 1 is
    // "var v0 = 0;": column 7 is the "=", no identifier, so one character is marked.
    const Case cases[] = {
        { "Line 12, column 4: Unknown identifier foo", Selection (P (11, 4), P (11, 11)), false,
          "Unknown identifier foo" },
        { "Line 12 (40): Found ';' when expecting ')'", Selection (P (11, 4), P (11, 16)), true,
          "Found ';' when expecting ')'" },
        { "Line 12, column 9: bad", Selection (P (11, 4), P (11, 11)), false, "bad" },
        { "Line 12, column 40: past the text", Selection (P (11, 4), P (11, 16)), true, "past the text" },
        { "Line 1 (5): x", Selection (P (0, 4), P (0, 6)), false, "x" },
        { "Line 1, column 7: y", Selection (P (0, 7), P (0, 8)), false, "y" },
    };

    for (const auto& c : cases)
    {
        // The rows with columns 4 and 9 expect the same range: 9 falls inside "bar", and the whole
        // dotted name from 4 to 11 is marked. Column 40 is past the 16 characters of the line, so
        // the mark runs from the first character after the indent to the end.
        ErrorMarker m (g.doc, c.message, false);
        ASSERT_TRUE (m.isValid()) << c.message;
        EXPECT_EQ (m.getErrorSelection(), c.expected)
            << c.message << " -> " << describe (m.getErrorSelection().head) << describe (m.getErrorSelection().tail);
        EXPECT_EQ (m.wholeLine, c.wholeLine) << c.message;
        // The location prefix is cut off, and what follows the colon is the text shown to the
        // user.
        EXPECT_EQ (m.message, c.text);
        EXPECT_FALSE (m.underlines.isEmpty()) << c.message;
    }
}

TEST (CodeEditorDiagnostics, AMessageNamingNoLineOfTheDocumentMarksNothing)
{
    GridDocument g ("a = 1;\nb = 2;");
    TextEditor editor (g.doc);

    for (auto* message : { "Line 0, column 2: before the text", "Line 3, column 0: past the end",
                           "Line 99999999999999999999, column 1: huge",
                           "Line 18446744073709551617, column 1: wraps to line 1 in 64 bits",
                           "Line -4, column 1: negative", "no location at all", "Line , column 1: no number" })
    {
        ErrorMarker m (g.doc, message, false);
        EXPECT_FALSE (m.isValid()) << message;
        EXPECT_TRUE (m.underlines.isEmpty());

        // The marker alone is not enough to test: the editor must also drop an invalid one,
        // leaving no error set and adding nothing to its warnings.
        editor.setError (message);
        EXPECT_EQ (editor.currentError, nullptr) << message;
        editor.addWarning (message);
        EXPECT_TRUE (editor.warnings.isEmpty()) << message;
    }

    // The last line is still a line; a column far past it marks the whole line.
    editor.setError ("Line 2, column 2147483647: last");
    ASSERT_NE (editor.currentError, nullptr);
    // 2147483647 is the largest int, so the column has to be limited before anything is added to
    // it. The result is all six characters of "b = 2;".
    EXPECT_EQ (editor.currentError->getErrorSelection(), Selection (P (1, 0), P (1, 6)));

    editor.addWarning ("Line 1, column 0: unused");
    EXPECT_EQ (editor.warnings.size(), 1);
    EXPECT_TRUE (editor.warnings[0]->isWarning);

    // An empty message removes the current error. Warnings are kept in a list of their own, which
    // is checked after clearWarningsAndErrors.
    editor.setError ({});
    EXPECT_EQ (editor.currentError, nullptr);
    editor.clearWarningsAndErrors();
    EXPECT_TRUE (editor.warnings.isEmpty());
}

TEST (CodeEditorDiagnostics, AMarkerMovesWithItsTextAndGivesItsTooltipInsideItsArea)
{
    GridDocument g ("a = 1;\nb = foo;");
    TextEditor editor (g.doc);
    editor.setSize (400, 200);
    editor.setError ("Line 2, column 4: Unknown identifier foo");
    ASSERT_NE (editor.currentError, nullptr);

    // One line inserted at the top moves the marked text from row 1 to row 2 and leaves its
    // columns 4 to 7 alone, so the marker must track the document instead of the numbers it was
    // made from.
    g.code.insertText (0, "x = 0;\n");
    EXPECT_EQ (editor.currentError->getErrorSelection(), Selection (P (2, 4), P (2, 7)));

    // The selection area is in document coordinates and getTooltip takes a point in the editor, so
    // the editor's transform is applied first.
    const auto area =
        g.doc.getSelectionArea (Selection (P (2, 4), P (2, 7))).getBounds().transformedBy (editor.getTransform());
    const auto inside = editor.getTooltip (area.getCentre());
    EXPECT_EQ (inside.text, "Unknown identifier foo");
    EXPECT_FLOAT_EQ (inside.anchor.y, area.getBottom() + 5.0f);
    // No hover function is set at this point, so the marker is the only source of text, and 40
    // pixels above its centre is outside its area.
    EXPECT_TRUE (editor.getTooltip (area.getCentre().translated (0.0f, -40.0f)).isEmpty());

    // The hover text of an identifier, when there is one.
    editor.hoverTextFunction = [] (const juce::String& id, int line)
    { return id == "b" ? "b at line " + juce::String (line) : juce::String(); };
    const auto b = g.doc.getCharacterBounds ({ 2, 0 }, 0).transformedBy (editor.getTransform());
    EXPECT_EQ (editor.getTooltip (b.getCentre()).text, "b at line 2");
    EXPECT_EQ (editor.getTooltip (b.getCentre()).id, "b");

    // The tooltip manager shows it in the editor and hides it at the next key press.
    editor.getTooltipManager().show (editor.getTooltip (b.getCentre()));
    ASSERT_NE (editor.getTooltipManager().getCurrentTooltip(), nullptr);
    EXPECT_EQ (editor.getTooltipManager().getCurrentTooltip()->getParentComponent(), &editor);
    // The key goes through the editor's own keyPressed, the path on which the tooltip has to be
    // hidden.
    editor.keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (editor.getTooltipManager().getCurrentTooltip(), nullptr);
}

TEST (CodeEditorDiagnostics, TheQuickFixAddsAMissingSemicolonOrReplacesAMisspeltName)
{
    GridDocument g ("var x = 1\nvar y = 2;");
    TextEditor editor (g.doc);
    editor.setSize (400, 200);

    editor.setError ("Line 2, column 0: Found 'var' when expecting ';'");
    ASSERT_NE (editor.quickFixButton, nullptr);
    EXPECT_EQ (editor.quickFixButton->replacement, ";\n");
    EXPECT_FALSE (editor.quickFixButton->getBounds().isEmpty());
    editor.quickFixButton->applyFix();
    EXPECT_EQ (g.code.getAllContent(), "var x = 1;\n\nvar y = 2;") << "at the end of the text before the error";

    GridDocument m ("var volume = 1;\nConsole.print(volumn);");
    TextEditor misspelt (m.doc);
    // "Console.print(" is 14 characters long, so column 14 is the first letter of "volumn". The
    // candidate "volume" comes from the document's first line and differs only in its last letter.
    misspelt.setError ("Line 2, column 14: Unknown identifier volumn");
    ASSERT_NE (misspelt.quickFixButton, nullptr);
    EXPECT_EQ (misspelt.quickFixButton->replacement, "volume");
    EXPECT_EQ (misspelt.quickFixButton->description, "Replace `volumn` with `volume`");
    EXPECT_EQ (misspelt.quickFixButton->getTooltip(), "Replace `volumn` with `volume`");
    misspelt.quickFixButton->applyFix();
    EXPECT_EQ (m.code.getLine (1), "Console.print(volume);");

    // Nothing close enough: no button.
    GridDocument n ("var a = 1;\nConsole.print(qwertzuiop);");
    TextEditor none (n.doc);
    none.setError ("Line 2, column 14: Unknown identifier qwertzuiop");
    // The error is still shown; only the button depends on finding a replacement.
    EXPECT_NE (none.currentError, nullptr);
    EXPECT_EQ (none.quickFixButton, nullptr);
}

TEST (CodeEditorDiagnostics, TheEnclosingNamespaceComesFromTheFoldRangesAroundTheLine)
{
    GridDocument g ("namespace Audio\n{\n    function f()\n    {\n        x();\n    }\n}\ny();");
    TextEditor editor (g.doc);
    // The fold ranges searched below come from this language, so it must be set before the lookup.
    editor.setLanguageManager (std::make_unique<EditorBraceLanguage>());
    // Row 4 is "x();", inside both the function and the namespace. The function's range is passed
    // over and the name of the namespace is returned; row 7 lies after the closing brace and gives
    // an empty string.
    EXPECT_EQ (editor.findEnclosingNamespace (4), "Audio");
    EXPECT_EQ (editor.findEnclosingNamespace (7), "");
}

TEST (CodeEditorDiagnostics, BackspaceInsideAFreshBracketPairRemovesBothCharactersAndDeleteOnlyTheCloser)
{
    struct Case
    {
        const char* typed;
        int key;
        const char* expected;
    };

    const Case cases[] = {
        { "(", juce::KeyPress::backspaceKey, "" },
        { "(", juce::KeyPress::deleteKey, "(" },
        { "[", juce::KeyPress::backspaceKey, "" },
        { "{", juce::KeyPress::deleteKey, "{" },
    };

    for (const auto& c : cases)
    {
        GridDocument g ("");
        TextEditor editor (g.doc);
        // The key press carries the character as its text, as real typing does, so the editor adds
        // the closing bracket and leaves the caret between the two.
        editor.keyPressed (juce::KeyPress (c.typed[0], {}, (juce::juce_wchar) c.typed[0]));
        ASSERT_EQ (g.code.getAllContent().length(), 2) << c.typed;
        // With the caret between the pair, backspace takes the opener and its closer together,
        // whereas delete takes just the character to the right and leaves the opener.
        EXPECT_TRUE (editor.keyPressed (juce::KeyPress (c.key)));
        EXPECT_EQ (g.code.getAllContent(), c.expected) << c.typed;
    }

    // Single quotes are no pair; a selection goes alone.
    GridDocument q ("''");
    TextEditor quotes (q.doc);
    // The caret stands between the quotes, the same place as in a bracket pair, yet only the
    // character before it is removed.
    q.doc.setSelections ({ Selection (P (0, 1)) }, false);
    EXPECT_TRUE (quotes.deleteCharacter (mcl::TextEditor::Direction::previousColumn));
    EXPECT_EQ (q.code.getAllContent(), "'");

    GridDocument s ("abc(d)");
    TextEditor selected (s.doc);
    // Columns 1 to 4 cover "bc(". The opener is deleted as part of the selection, and the closer
    // stays because pair removal applies to a bare caret.
    s.doc.setSelections ({ Selection (P (0, 4), P (0, 1)) }, false);
    EXPECT_TRUE (selected.deleteCharacter (mcl::TextEditor::Direction::previousColumn));
    EXPECT_EQ (s.code.getAllContent(), "ad)");
}

TEST (CodeEditorDiagnostics, StartLinesOfTheRangesAroundALineOutermostFirst)
{
    GridDocument g ("a\n{\n  {\n    x\n  }\n  y\n}\nz");
    TextEditor editor (g.doc);
    editor.setLanguageManager (std::make_unique<EditorBraceLanguage>());
    const auto& roots = g.doc.getFoldState().rootRanges;
    ASSERT_EQ (roots.size(), 1);

    // Joins the collected lines with commas so that one comparison checks both which ranges were
    // found and their order; an empty string means none.
    auto collect = [&roots] (int line)
    {
        juce::Array<int> lines;
        roots[0]->collectStartLinesContaining (lines, line);
        juce::StringArray s;

        for (auto l : lines)
            s.add (juce::String (l));

        return s.joinIntoString (",");
    };

    // Read from the ranges themselves, so the expectations hold whichever line the language takes
    // as the start of a block.
    const auto outer = roots[0]->start.getLineNumber();
    const auto inner = roots[0]->children[0]->start.getLineNumber();
    const auto outerEnd = roots[0]->end.getLineNumber();

    // Row 3 is "x" inside both blocks. Row 5 is "y", after the inner block has closed at row 4, so
    // only the outer start is left.
    EXPECT_EQ (collect (3), juce::String (outer) + "," + juce::String (inner));
    EXPECT_EQ (collect (5), juce::String (outer));
    EXPECT_EQ (collect (outerEnd), juce::String (outer)) << "the end line is inside";
    // One line past the end and one line before the start are the nearest rows outside the outer
    // range.
    EXPECT_EQ (collect (outerEnd + 1), "");
    EXPECT_EQ (collect (outer - 1), "");
}

} // namespace
} // namespace vezu::test
