// Commands of the code editor bound to named shortcuts: they act only below a window that maps
// them to keys.
#include "CodeEditorTestSupport.h"
#include "runtime/gui/TopLevelWindowWithKeyMappings.h"
#include "ui/codeeditor/EditorCommands.h"
#include "ui/codeeditor/TextEditor.h"

namespace vezu::test
{
namespace
{

using mcl::Selection;
using mcl::TextEditor;
using P = juce::Point<int>;

// The two windows below and the tests share these constants. MappedWindow maps them itself, so a
// changed key changes on both sides. EditorCommandWindow takes its keys from
// EditorCommands::addShortcuts instead, so commentKey also has to equal the default key set there.
const juce::KeyPress commentKey ('/', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress tokenKey ('T', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress gotoKey (juce::KeyPress::F12Key);
const juce::KeyPress beautifyKey ('B', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress autocompleteKey (' ', juce::ModifierKeys::commandModifier, 0);

// Component and key mappings are one object here, so an editor added as a child finds the mappings
// among its parents.
struct MappedWindow : juce::Component, vezu::TopLevelWindowWithKeyMappings
{
    MappedWindow()
    {
        addShortcut ("comment_line", "Toggle comment", commentKey);
        addShortcut ("select_token", "Select token", tokenKey);
        addShortcut ("goto_definition", "Goto definition", gotoKey);
        addShortcut ("show_autocomplete", "Autocomplete", autocompleteKey);
        addShortcut ("beautify", "Format", beautifyKey);
        // Comes after the last addShortcut call, in the same order as in EditorCommandWindow.
        initialiseAllKeyPresses();
    }

    // An empty File names no settings on disk, so the tests run with the keys given in the
    // constructor and not with keys saved on the machine.
    juce::File getKeyPressSettingFile() const override { return {}; }
};

// An editor over its own document, placed in the mapping window only when inWindow is true. With
// false the window still exists, but the editor has no parent through which to reach it.
struct MappedEditor
{
    explicit MappedEditor (const juce::String& text, bool inWindow)
    {
        // The members are already built here, so the text arrives as an edit the editor sees.
        // replaceAllContent is also recorded for undo, which is why the undo checks below need
        // their own edit to lie in a later step.
        g.code.replaceAllContent (text);
        editor.setLanguageManager (std::make_unique<EditorBraceLanguage>());
        editor.setSize (400, 200);

        if (inWindow)
            window.addAndMakeVisible (editor);
    }

    // The declaration order matters on destruction: the editor goes first, while the window it is
    // a child of and the document it refers to still exist.
    GridDocument g{ "" };
    MappedWindow window;
    TextEditor editor{ g.doc };
};

TEST (CodeEditorMappedKeys, WithoutAMappingWindowNoNamedCommandTriggers)
{
    MappedEditor e ("abc def", false);
    // Points are (line, column). The caret stands between "d" and "e", so a token selection would
    // widen it to "def" and a comment toggle would change the line: either would show in the
    // checks.
    e.g.doc.setSelections ({ Selection (P (0, 5)) }, false);
    int gotoCalls = 0;
    e.editor.gotoFunction = [&] (const juce::CodeDocument::Position&, const juce::String&) { return ++gotoCalls; };

    // The return value is left out because it proves nothing here: the editor also swallows Ctrl
    // keys that have no mapping. Text, selection and the callback count tell whether a command
    // ran.
    for (const auto& k : { commentKey, tokenKey, gotoKey, autocompleteKey })
        e.editor.keyPressed (k);

    EXPECT_EQ (e.g.code.getAllContent(), "abc def");
    EXPECT_EQ (e.g.doc.getSelection (0), Selection (P (0, 5)));
    EXPECT_EQ (gotoCalls, 0);
}

TEST (CodeEditorMappedKeys, CommentToggleAddsAndRemovesAtEveryCaretAndLeavesMixedLinesAlone)
{
    MappedEditor e ("  a = 1;\nb = 2;\n// c", true);
    // Neither caret line is commented, so the first toggle adds. The third line holds no caret and
    // has to stay as it is.
    e.g.doc.setSelections ({ Selection (P (0, 3)), Selection (P (1, 1)) }, false);

    EXPECT_TRUE (e.editor.keyPressed (commentKey));
    // The slashes go in at the first character that is not blank, so the indentation of two stays
    // in front, and no space follows them.
    EXPECT_EQ (e.g.code.getAllContent(), "  //a = 1;\n//b = 2;\n// c");
    // Column 3 plus the two inserted characters gives column 5.
    EXPECT_EQ (e.g.doc.getSelection (0), Selection (P (0, 5))) << "the caret stays on its text";

    EXPECT_TRUE (e.editor.keyPressed (commentKey));
    EXPECT_EQ (e.g.code.getAllContent(), "  a = 1;\nb = 2;\n// c");

    e.g.doc.setSelections ({ Selection (P (1, 0)), Selection (P (2, 0)) }, false);
    EXPECT_FALSE (e.editor.keyPressed (commentKey)) << "one commented line and one not";
    EXPECT_EQ (e.g.code.getAllContent(), "  a = 1;\nb = 2;\n// c");

    // A comment toggle is one undo step.
    e.g.doc.setSelections ({ Selection (P (1, 0)) }, false);
    // The typed "x" gives the undo something older to stop at: the line goes from "xb = 2;" to
    // "//xb = 2;", and one undo takes back the slashes but keeps the "x".
    e.editor.keyPressed (juce::KeyPress ('x', {}, 'x'));
    e.editor.keyPressed (commentKey);
    e.editor.keyPressed (juce::KeyPress ('Z', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (e.g.code.getAllContent(), "  a = 1;\nxb = 2;\n// c");
}

TEST (CodeEditorMappedKeys, FormattingTakesTheBlockAroundTheCaretAndIsOneUndoStep)
{
    MappedEditor e ("var a;\nfunction f()\n{\nvar b=1;\n      var c=2;\n}\nvar d;", true);
    e.g.doc.setSelections ({ Selection (P (3, 2)) }, false);
    // Held in a named local so that it lives to the end of the test, around both the formatting
    // and the undo.
    const ConfiguredFormatter configured (ConfiguredFormatter::installedAstyle, ConfiguredFormatter::ourStyle);

    EXPECT_TRUE (e.editor.keyPressed (beautifyKey));
    const auto formatted = e.g.code.getAllContent();
    // The two lines start at columns 0 and 6 and both end at an indentation of four. Replacing the
    // line breaks keeps a failure message on one line.
    EXPECT_TRUE (formatted.contains ("\n    var b=1;\n    var c=2;\n")) << formatted.replace ("\n", "|");
    EXPECT_TRUE (formatted.startsWith ("var a;\nfunction f()\n{\n")) << "lines outside the block stay";
    EXPECT_TRUE (formatted.endsWith ("}\nvar d;")) << formatted;
    // The caret returns to the same line and column, not to the same character: column 2 was
    // inside "var" and now lies in the new indentation.
    EXPECT_EQ (e.g.doc.getSelection (0), Selection (P (3, 2))) << "the caret returns";

    // A single undo has to restore both reformatted lines, so the formatter's result must go in as
    // one step.
    e.editor.keyPressed (juce::KeyPress ('Z', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (e.g.code.getAllContent(), "var a;\nfunction f()\n{\nvar b=1;\n      var c=2;\n}\nvar d;");
}

TEST (CodeEditorMappedKeys, TokenSelectionGotoDefinitionAndCollapsingSelections)
{
    MappedEditor e ("value = other.member;", true);
    // Column 16 lies in "member", which spans columns 14 to 20. Token selection stops at the dot,
    // whereas the definition lookup further down takes the whole "other.member".
    e.g.doc.setSelections ({ Selection (P (0, 16)) }, false);
    EXPECT_TRUE (e.editor.keyPressed (tokenKey));
    EXPECT_EQ (e.g.doc.getSelectedText (e.g.doc.getSelection (0)), "member");

    // Autocomplete's key first collapses every selection to its head.
    EXPECT_TRUE (e.editor.keyPressed (autocompleteKey));
    // The token selection above left "member" selected, so there is a real range to collapse here.
    EXPECT_TRUE (e.g.doc.getSelection (0).isSingular());

    juce::String asked;
    // The result of this callback decides what the command reports: a nonzero value makes the key
    // press and gotoDefinition return true.
    e.editor.gotoFunction = [&] (const juce::CodeDocument::Position&, const juce::String& token)
    {
        asked = token;
        return 1;
    };
    e.g.doc.setSelections ({ Selection (P (0, 3)) }, false);
    EXPECT_TRUE (e.editor.keyPressed (gotoKey));
    EXPECT_EQ (asked, "value");

    // The same lookup for a given selection; one at the document start stands for the first.
    EXPECT_TRUE (e.editor.gotoDefinition (Selection (P (0, 17))));
    EXPECT_EQ (asked, "other.member");
    // The previous lookup left "other.member" in asked, so finding "value" proves that the
    // callback ran again. The caret set above at column 3 supplies the token.
    EXPECT_TRUE (e.editor.gotoDefinition (Selection()));
    EXPECT_EQ (asked, "value");
    // With no callback there is nobody to ask, and the lookup reports false instead of failing.
    e.editor.gotoFunction = nullptr;
    EXPECT_FALSE (e.editor.gotoDefinition (Selection (P (0, 17))));
}

} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{

// Unlike MappedWindow, this one registers the editor's complete command set with its default keys,
// so the test below covers the real registration.
struct EditorCommandWindow : juce::Component, vezu::TopLevelWindowWithKeyMappings
{
    EditorCommandWindow()
    {
        mcl::EditorCommands::addShortcuts (*this);
        initialiseAllKeyPresses();
    }

    juce::File getKeyPressSettingFile() const override { return {}; }
};

TEST (CodeEditorMappedKeys, TheEditorsWindowMapsAllFifteenCommandsAndTheKeysOfTheOnesTheEditorActsOn)
{
    EditorCommandWindow window;
    // The order is part of the check: ids are expected to count up from 1 in the order of
    // registration, so "show_fold_map" is 1 and "goto_undo" is 15. A command inserted in the
    // middle shifts the ids after it.
    const juce::StringArray names{ "show_fold_map",
                                   "show_autocomplete",
                                   "goto_definition",
                                   "goto_file",
                                   "show_search",
                                   "show_full_search",
                                   "beautify",
                                   "goto_redo",
                                   "breakpoint_resume",
                                   "show_search_replace",
                                   "add_autocomplete_template",
                                   "clear_autocomplete_templates",
                                   "select_token",
                                   "comment_line",
                                   "goto_undo" };

    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (window.getCommandId (juce::Identifier (names[i])), i + 1) << names[i];

    GridDocument g ("a = 1;");
    TextEditor editor (g.doc);
    editor.setLanguageManager (std::make_unique<EditorBraceLanguage>());
    editor.setSize (400, 200);
    // The window is declared before the editor and so outlives it, which lets the editor leave its
    // parent on destruction.
    window.addAndMakeVisible (editor);

    // The default keys reach the editor's own commands.
    g.doc.setSelections ({ Selection (P (0, 0)) }, false);
    EXPECT_TRUE (editor.keyPressed (commentKey));
    EXPECT_EQ (g.code.getAllContent(), "//a = 1;");

    // A command of the components around the editor keeps its key for them; an unmapped Ctrl
    // key is still swallowed.
    const juce::KeyPress foldMapKey ('M', juce::ModifierKeys::commandModifier, 0);
    // This key has no mapping at first. The same press is tried before and after one is added, so
    // the changed result can only come from the mapping.
    const juce::KeyPress replaceKey ('H', juce::ModifierKeys::commandModifier, 0);
    EXPECT_FALSE (editor.keyPressed (foldMapKey));
    EXPECT_TRUE (editor.keyPressed (replaceKey));

    window.getKeyMappings().addKeyPress (window.getCommandId ("show_search_replace"), replaceKey);
    // Now the key belongs to a command that the editor does not carry out itself, so it returns
    // false and leaves the press to the components around it.
    EXPECT_FALSE (editor.keyPressed (replaceKey));
    // The comment from the first press is still the only edit: neither the swallowed key nor the
    // two declined presses touched the text.
    EXPECT_EQ (g.code.getAllContent(), "//a = 1;");
}

} // namespace
} // namespace vezu::test
