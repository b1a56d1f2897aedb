// The code editor drawn into images: the product's interface script with two carets, a selection
// and a matched bracket against a reference image kept in the project, and the bracket matching
// the boxes come from.
#include "CodeEditorTestSupport.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "ui/codeeditor/TextEditor.h"

namespace vezu::test
{
namespace
{

using mcl::Selection;
using mcl::TextEditor;
using P = juce::Point<int>;

// The reference images of the tests below are kept here, one for each name passed to
// expectMatchesReference.
const juce::File editorReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("codeeditor");

juce::Image renderEditor (juce::Component& c)
{
    return vezu::test::renderComponent (c);
}

TEST (CodeEditorPainting, TheInterfaceScriptWithTwoCaretsASelectionAndAMatchedBracket)
{
    const auto script = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("../../../product/Scripts/Interface.js");
    // Stops the test at once when the script is not found, since an empty document would only
    // produce a confusing image difference.
    ASSERT_TRUE (script.existsAsFile());

    juce::CodeDocument code;
    code.replaceAllContent (script.loadFileAsString());
    mcl::TextDocument doc (code);
    TextEditor editor (doc);
    editor.setSize (720, 480);

    // The positions below are tied to the text of the script. This check fails with a clear reason
    // when an edit to the script moves the line, before the image comparison does.
    ASSERT_TRUE (code.getLine (3).startsWith ("Content.makeFrontInterface(1000, 600)"));
    // The first caret stands behind the ")" in column 36 and decides the bracket match. The third
    // entry is a selection with its head behind its tail.
    doc.setSelections ({ Selection (P (3, 37)), Selection (P (6, 5)), Selection (P (14, 23), P (14, 10)) }, false);
    doc.notifySelectionListeners();

    ASSERT_TRUE (editor.isBracketHighlightActive());
    // The match is the position after the opening bracket: "(" is in column 26, so column 27 is
    // reported.
    EXPECT_EQ (editor.getMatchingBracket(), Selection (P (3, 27)));

    expectMatchesReference (renderEditor (editor), editorReferenceFolder, "interface-script", 0.002, 24, 1);
}

TEST (CodeEditorPainting, WordHighlightsDiagnosticsALineFlashAnUnmatchedBracketAndTheGutterShadow)
{
    juce::StringArray lines;

    for (int i = 0; i < 12; ++i)
        lines.add ("    level" + juce::String (i % 3) + " = gain * level" + juce::String (i % 3) + " + offset); // " +
                   juce::String::repeatedString ("x", 40));

    juce::CodeDocument code;
    code.replaceAllContent (lines.joinIntoString ("\n"));
    mcl::TextDocument doc (code);
    TextEditor editor (doc);
    editor.setSize (480, 260);

    // The caret after the unmatched ")" of line 2 draws one red box.
    doc.setSelections ({ Selection (P (2, 36)) }, false);
    doc.notifySelectionListeners();
    ASSERT_TRUE (editor.isBracketHighlightActive());
    // An empty match together with an active highlight means a closing bracket without a partner.
    ASSERT_EQ (editor.getMatchingBracket(), Selection());

    editor.wordHighlights = { Selection (P (0, 4), P (0, 10)), Selection (P (3, 4), P (3, 10)) };
    editor.currentError = std::make_unique<mcl::ErrorMarker> (doc, Selection (P (8, 17), P (8, 13)), "", false);
    editor.warnings.add (new mcl::ErrorMarker (doc, Selection (P (10, 23), P (10, 17)), "", true));
    editor.addLineFlash (5);

    // Scrolled sideways by 60 pixels: the text slides under a shadow right of the gutter.
    editor.getHorizontalScrollBar().setCurrentRangeStart (60.0, juce::sendNotificationSync);
    // Confirms that the text now starts left of the gutter's right edge; otherwise the image would
    // have no shadow to compare.
    EXPECT_LT (editor.getTransform().getTranslationX(), editor.getGutterWidth());

    expectMatchesReference (renderEditor (editor), editorReferenceFolder, "highlights-and-shadow", 0.002, 24, 1);
}

TEST (CodeEditorPainting, StickyLinesAreTheEnclosingRangeStartsOfWhichTwoAreDrawn)
{
    juce::StringArray lines{ "function outer()", "{", "    if (a)", "    {", "        for (;;)", "        {" };

    for (int i = 0; i < 60; ++i)
        lines.add ("            x" + juce::String (i) + "();");

    lines.addArray ({ "        }", "    }", "}" });

    juce::CodeDocument code;
    code.replaceAllContent (lines.joinIntoString ("\n"));
    mcl::TextDocument doc (code);
    TextEditor editor (doc);
    editor.setLanguageManager (std::make_unique<EditorBraceLanguage>());
    editor.showStickyLines = true;
    editor.setSize (400, 200);

    editor.scrollToLine (20);
    ASSERT_GT (editor.getFirstLineOnScreen(), 6);

    // Each block folds from the line before its brace, which is the sticky line.
    EXPECT_EQ (editor.getStickyLines(), juce::Array<int> ({ 0, 2, 4 }));
    EXPECT_EQ (editor.getStickyLinesToDraw(), juce::Array<int> ({ 0, 2 })) << "only the first two";
    doc.setSelections ({ Selection (P (25, 4)) }, false);
    expectMatchesReference (renderEditor (editor), editorReferenceFolder, "sticky-lines", 0.002, 24, 1);

    // At the top the line after the first one decides: it lies in the outer block only.
    editor.scrollToLine (0);
    EXPECT_EQ (editor.getStickyLines(), juce::Array<int> ({ 0 }));

    // A one-character line keeps its row but shows nothing.
    juce::CodeDocument braces;
    braces.replaceAllContent ("{\n" + juce::String::repeatedString ("    y();\n", 40) + "}");
    mcl::TextDocument braceDoc (braces);
    TextEditor braceEditor (braceDoc);
    braceEditor.setLanguageManager (std::make_unique<EditorBraceLanguage>());
    braceEditor.showStickyLines = true;
    braceEditor.setSize (400, 200);
    braceEditor.scrollToLine (10);
    ASSERT_EQ (braceEditor.getStickyLines(), juce::Array<int> ({ 0 }));
    // -1 stands for a row that is kept but drawn empty.
    EXPECT_EQ (braceEditor.getStickyLinesToDraw(), juce::Array<int> ({ -1 }));
}

TEST (CodeEditorPainting, ALineFlashFollowsItsLineAndFadesOut)
{
    GridDocument g ("a\nb\nc");
    TextEditor editor (g.doc);
    editor.addLineFlash (1);
    g.code.insertText (0, "new\n");
    ASSERT_EQ (editor.lineFlashes.size(), 1u);
    EXPECT_EQ (editor.lineFlashes[0].first.getLineNumber(), 2);

    auto previous = editor.lineFlashes[0].second;
    int ticks = 0;

    // The ticks are driven by hand so that the test does not wait for a timer. The limit of 1000
    // ends the loop should the flash never fade out.
    while (!editor.lineFlashes.empty() && ticks < 1000)
    {
        editor.fadeLineFlashes();
        ++ticks;

        if (!editor.lineFlashes.empty())
        {
            // The strength has to fall on every tick, not just reach zero in the end. The check is
            // skipped once the entry has been removed.
            EXPECT_LT (editor.lineFlashes[0].second, previous);
            previous = editor.lineFlashes[0].second;
        }
    }

    EXPECT_TRUE (editor.lineFlashes.empty());
    // At 30 ms a tick, 20 ticks are 0.6 seconds and 100 ticks are 3 seconds, so the flash has to
    // last between the two.
    EXPECT_GT (ticks, 20) << "visible for a while";
    EXPECT_LT (ticks, 100) << "gone within a few seconds at 30 ms a tick";
}

TEST (CodeEditorPainting, BracketMatchingFindsThePartnerOrMarksTheClosingBracketAlone)
{
    // One text with a caret behind the character to match. match is the position after the opening
    // partner: in "f(a(b)c)" the outer "(" is in column 1, so column 2 is expected. An empty match
    // can mean two things, which active tells apart: a bracket without partner, or no bracket at
    // all.
    struct Case
    {
        const char* text;
        P caret;
        bool active;
        Selection match;
    };

    const Case cases[] = {
        { "f(a(b)c)", { 0, 8 }, true, Selection (P (0, 2)) },    // skips the inner pair
        { "f(a)\n{ x }", { 1, 5 }, true, Selection (P (1, 1)) }, // on another line
        { "a)", { 0, 2 }, true, Selection() },                   // no partner: the box alone
        { "\"ab\"", { 0, 4 }, true, Selection (P (0, 1)) },      // the quote before
        { "a(b", { 0, 2 }, false, Selection() },                 // no closing character
    };

    for (const auto& c : cases)
    {
        GridDocument g (c.text);
        TextEditor editor (g.doc);
        g.doc.setSelections ({ Selection (c.caret) }, false);
        // The bracket state is brought up to date by the selection listeners, so they are called
        // before it is read.
        g.doc.notifySelectionListeners();
        EXPECT_EQ (editor.isBracketHighlightActive(), c.active) << c.text;
        EXPECT_EQ (editor.getMatchingBracket(), c.match) << c.text;
    }
}

TEST (CodeEditorPainting, ALanguageWithoutATokeniserIsColouredByTheDefaultRules)
{
    // Keeps the brace language as it is and only withholds the tokeniser, so the colours can come
    // from nothing but the editor's fallback.
    struct Untokenised : EditorBraceLanguage
    {
        std::unique_ptr<juce::CodeTokeniser> createCodeTokeniser() override { return {}; }
    };

    GridDocument g ("int x = 1; // note");
    TextEditor editor (g.doc);
    editor.setLanguageManager (std::make_unique<Untokenised>());
    ASSERT_EQ (editor.getTokeniser(), nullptr);
    editor.setSize (300, 60);

    const auto img = renderEditor (editor);
    // One pixel with clearly different channels is enough. Grey has nearly equal red, green and
    // blue, so a gap of more than 20 cannot come from the background or from smoothed grey edges.
    bool coloured = false;

    // The keyword and the comment have colours of their own: not every pixel is grey.
    for (int y = 0; y < 20; ++y)
        for (int x = (int) editor.getGutterWidth() + 8; x < 260; ++x)
        {
            // The scan begins 8 pixels right of the gutter, so that colours in the gutter cannot
            // make the test pass.
            const auto c = img.getPixelAt (x, y);
            coloured = coloured || std::abs ((int) c.getGreen() - (int) c.getBlue()) > 20 ||
                       std::abs ((int) c.getRed() - (int) c.getBlue()) > 20;
        }

    EXPECT_TRUE (coloured);
}

TEST (CodeEditorPainting, WhileTheTokenCollectionRebuildsAllTextIsOneColour)
{
    GridDocument g ("var x = \"text\"; // note");
    TextEditor editor (g.doc);
    editor.setSize (300, 60);
    // Set before the image is taken, because the state is what painting looks at when it chooses
    // the text colours.
    editor.rebuildStateChanged (true);

    const auto img = renderEditor (editor);
    // A set keeps each colour once, so a failure is reported per colour and not for every pixel.
    std::set<juce::uint32> colours;

    for (int y = 0; y < 20; ++y)
        for (int x = (int) editor.getGutterWidth() + 8; x < 260; ++x)
            colours.insert (img.getPixelAt (x, y).getARGB());

    // Background, the caret band and antialiased grey glyph edges only: every colour is grey.
    for (auto argb : colours)
    {
        const juce::Colour c (argb);
        // A small gap is allowed because greys used here need not be exactly neutral; a token
        // colour would exceed it by far.
        EXPECT_LE (std::abs ((int) c.getRed() - (int) c.getBlue()), 3) << c.toDisplayString (true).toStdString();
    }
}

} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{

TEST (CodeEditorPainting, BreakpointsAFoldedRangeAndTheOpenSearchBox)
{
    // Positions below count these lines from 0: the breakpoints go on 1 and 5, the inline function
    // covers 9 to 12, and the caret goes on 14.
    const juce::String script = "// Gain staging of the amp\n"
                                "const var gain = Content.getComponent(\"Gain\");\n"
                                "\n"
                                "function onGain(component, value)\n"
                                "{\n"
                                "    local db = Engine.getDecibelsForGainFactor(value);\n"
                                "    Console.print(db);\n"
                                "}\n"
                                "\n"
                                "inline function clampGain(value)\n"
                                "{\n"
                                "    return Math.range(value, 0.0, 1.0);\n"
                                "}\n"
                                "\n"
                                "gain.setControlCallback(onGain);\n"
                                "Console.print(clampGain(gain.getValue()));\n";

    juce::CodeDocument code;
    code.replaceAllContent (script);
    mcl::TextDocument doc (code);
    TextEditor editor (doc);
    editor.setLanguageManager (std::make_unique<EditorBraceLanguage>());
    editor.setSize (640, 360);

    // A plain breakpoint (circle) and a conditional one (diamond), set by clicks.
    auto& gutter = editor.getGutter();
    // The point is 4 pixels from the gutter's left edge and 6 below the top of the line. The
    // line's position is asked for on every click, so it holds for the current layout.
    auto clickLine = [&] (int line)
    {
        const juce::Point<float> p (4.0f, editor.getLineScreenY (line) + 6.0f);
        gutter.mouseDown (mouseEventAt (gutter, p, p, false));
    };

    clickLine (1);
    clickLine (5);
    ASSERT_EQ (gutter.getBreakpoints().size(), 2);
    // A click sets a plain breakpoint; the condition is added to it afterwards and is what turns
    // the circle into a diamond.
    gutter.breakpointAt (5)->condition = "value > 0.5";
    ASSERT_TRUE (gutter.breakpointAt (5)->hasCondition());

    // The inline function folded away.
    auto& folds = doc.getFoldState();
    folds.toggleFoldAt (9);
    ASSERT_TRUE (folds.isHidden (11));

    auto& box = editor.openSearchBox();
    // The text is set without a change message, so the search is started explicitly in the next
    // line.
    box.searchField.setText ("gain", false);
    box.search ("gain");
    ASSERT_EQ (box.getMatchLabelText(), "3 matches");
    doc.setSelections ({ Selection (P (14, 0)) }, false);
    doc.notifySelectionListeners();

    expectMatchesReference (renderEditor (editor), editorReferenceFolder, "breakpoints-fold-search", 0.002, 24, 1);
}

} // namespace
} // namespace vezu::test
