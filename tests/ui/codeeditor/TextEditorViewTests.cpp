// The code editor's view: zoom limits that keep the caret line in place, scrolling limits,
// line-break mode and the inactive state of hidden editors of big shared documents.
#include "CodeEditorTestSupport.h"
#include "support/ReferenceImages.h"
#include "ui/codeeditor/TextEditor.h"

namespace vezu::test
{
namespace
{

using mcl::Selection;
using mcl::TextEditor;
using P = juce::Point<int>;

// Checks the editor's view over real text: a juce::CodeDocument is filled, a TextDocument is built
// over it and a TextEditor over that, declared in this order so that they are destroyed the other
// way round. Actions go in through the editor and its scroll bars or through the document's
// selections. Results are read back as screen positions, as the view's transform or as component
// bounds. Positions are points with the line in x and the column in y, both counted from 0.
juce::String numberedScriptLines (int n)
{
    juce::StringArray lines;

    for (int i = 0; i < n; ++i)
        lines.add ("line " + juce::String (i) + " = " + juce::String (i * 7) + ";");

    // There is no newline after the last line, because a code document would count an empty line
    // behind it. So n is the exact line count, which the gutter test needs at 9 and 10 lines.
    return lines.joinIntoString ("\n");
}

TEST (CodeEditorView, ZoomStopsAtItsLimitsAndKeepsTheCaretLineInPlace)
{
    juce::CodeDocument code;
    code.replaceAllContent (numberedScriptLines (200));
    mcl::TextDocument doc (code);
    TextEditor editor (doc);
    editor.setSize (500, 300);
    editor.scrollToLine (60);
    doc.setSelections ({ Selection (P (64, 2)) }, false);

    const auto y = editor.getLineScreenY (64);
    ASSERT_GT (y, 0.0f);
    ASSERT_LT (y, 300.0f);

    // Forty steps of 1.1 multiply to about 45, enough to run into maxScale. Checking the line in
    // each step also covers the one that is cut short at the limit, where the scale changes by
    // less than 1.1.
    for (int i = 0; i < 40; ++i)
    {
        editor.zoom (1.1f);
        EXPECT_NEAR (editor.getLineScreenY (64), y, 0.5f) << "zoom in step " << i;
    }

    EXPECT_FLOAT_EQ (editor.getScaleFactor(), TextEditor::maxScale);

    // Starts from maxScale; sixty steps of 0.9 multiply to about 0.0018, so minScale is reached
    // from there.
    for (int i = 0; i < 60; ++i)
    {
        editor.zoom (0.9f);
        EXPECT_NEAR (editor.getLineScreenY (64), y, 0.5f) << "zoom out step " << i;
    }

    EXPECT_FLOAT_EQ (editor.getScaleFactor(), TextEditor::minScale);
}

TEST (CodeEditorView, ASearchResultOffScreenScrollsToFourLinesAboveItAndClearsTheWordHighlights)
{
    juce::CodeDocument code;
    code.replaceAllContent (numberedScriptLines (200));
    mcl::TextDocument doc (code);
    TextEditor editor (doc);
    editor.setSize (500, 300);
    editor.scrollToLine (60);

    struct Case
    {
        int matchLine, firstLineAfter;
    };

    const Case cases[] = {
        { 62, 60 }, // on screen: the view stays
        { 120, 116 },
        { 2, 0 },
        { 0, 0 },
    };

    for (const auto& c : cases)
    {
        // The selection pulls the view to it; the view then moves away before the callback.
        doc.setSelections ({ Selection (P (c.matchLine, 0), P (c.matchLine, 4)) }, false);
        editor.scrollToLine (60);
        // Added anew in each round, so the check for an empty list has something to see removed,
        // also in the round where the view does not scroll.
        editor.wordHighlights.add (Selection (P (1, 0), P (1, 4)));
        editor.onSearchResultsChanged();
        EXPECT_EQ (editor.getFirstLineOnScreen(), c.firstLineAfter) << c.matchLine;
        EXPECT_TRUE (editor.wordHighlights.isEmpty());
    }
}

TEST (CodeEditorView, TheCombinedResetTurnsOffCompletionAndBreakpoints)
{
    GridDocument g ("a\nb");
    TextEditor editor (g.doc);
    ASSERT_TRUE (editor.autocompleteEnabled);
    // Set by hand so that the reset has something to turn off; completion is on from the start, as
    // asserted above.
    editor.getGutter().breakpointsActive = true;
    editor.disableAutocompleteAndBreakpoints();
    EXPECT_FALSE (editor.autocompleteEnabled);
    EXPECT_FALSE (editor.getGutter().breakpointsActive);
    EXPECT_EQ (editor.getAutocomplete(), nullptr);
}

TEST (CodeEditorView, ScrollingStopsAtBothEndsAndAShortDocumentNeverScrolls)
{
    juce::CodeDocument code;
    code.replaceAllContent (numberedScriptLines (100));
    mcl::TextDocument doc (code);
    TextEditor editor (doc);
    editor.setSize (400, 200);

    editor.translateView (0.0f, 500.0f);
    EXPECT_FLOAT_EQ (editor.getLineScreenY (0), 0.0f);

    editor.translateView (0.0f, -1.0e6f);
    const auto bottom = editor.getLineScreenY (0) + doc.getContentBounds().getHeight();
    ASSERT_FALSE (editor.getHorizontalScrollBar().isVisible()) << "every line fits";
    EXPECT_NEAR (bottom, 200.0f, 1.0f) << "the document ends at the bottom edge";

    // With lines wider than the view the horizontal bar shows, and the last line ends above it.
    code.replaceAllContent (
        numberedScriptLines (100).replace (";", "; // " + juce::String::repeatedString ("wide ", 30)));
    // Scrolls again because the new content has its own width and the bar takes room at the
    // bottom, which moves the lowest allowed position up by the bar's height.
    editor.translateView (0.0f, -1.0e6f);
    ASSERT_TRUE (editor.getHorizontalScrollBar().isVisible());
    EXPECT_EQ (editor.getHorizontalScrollBar().getBottom(), 200);
    EXPECT_NEAR (editor.getLineScreenY (0) + doc.getContentBounds().getHeight(),
                 (float) editor.getHorizontalScrollBar().getY(), 1.0f);

    juce::CodeDocument shortCode;
    shortCode.replaceAllContent ("a\nb");
    mcl::TextDocument shortDoc (shortCode);
    TextEditor shortEditor (shortDoc);
    shortEditor.setSize (400, 200);
    // Two lines are lower than the 200 pixels of the view, so top and bottom limit fall together
    // and the offset must stay 0.
    shortEditor.translateView (0.0f, -100.0f);
    EXPECT_FLOAT_EQ (shortEditor.getLineScreenY (0), 0.0f);
}

TEST (CodeEditorView, LineBreakModeHidesTheHorizontalBarAndShowsTheWrapMarkerStrip)
{
    juce::CodeDocument code;
    code.replaceAllContent (juce::String::repeatedString ("word ", 100));
    mcl::TextDocument doc (code);
    TextEditor editor (doc);
    editor.setSize (400, 200);

    EXPECT_TRUE (editor.getHorizontalScrollBar().isVisible());
    EXPECT_FALSE (editor.getWrapMarkers().isVisible());
    // One row although the line has 500 characters: without line breaks the width of the view
    // plays no part in the row count.
    EXPECT_EQ (doc.getRowCount (0), 1);

    editor.setLineBreakEnabled (true);
    EXPECT_FALSE (editor.getHorizontalScrollBar().isVisible());
    EXPECT_TRUE (editor.getWrapMarkers().isVisible());
    EXPECT_EQ (editor.getWrapMarkers().getWidth(), 15);
    // The strip ends where the vertical bar begins, so neither covers the other.
    EXPECT_EQ (editor.getWrapMarkers().getRight(), editor.getVerticalScrollBar().getX());
    EXPECT_GT (doc.getRowCount (0), 1) << "the long line wraps";

    editor.setLineBreakEnabled (false);
    // The row count belongs to the document, so turning the mode off has to reach it and not just
    // the view.
    EXPECT_EQ (doc.getRowCount (0), 1);
}

TEST (CodeEditorView, TheCaretPullsTheViewSidewaysAndBackToTheGutter)
{
    juce::CodeDocument code;
    code.replaceAllContent ("short\n" + juce::String::repeatedString ("long ", 60));
    mcl::TextDocument doc (code);
    TextEditor editor (doc);
    editor.setSize (300, 200);
    const auto gutter = editor.getGutterWidth();
    // Unscrolled, column 0 starts at the gutter's right edge, so the transform's x is the gutter
    // width minus the scroll offset.
    EXPECT_FLOAT_EQ (editor.getTransform().getTranslationX(), gutter);

    doc.setSelections ({ Selection (P (1, 300)) }, true);
    const auto caretX = doc.getCharacterBounds (P (1, 300), mcl::TextDocument::afterLastCharacter)
                            .transformedBy (editor.getTransform())
                            .getRight();
    EXPECT_LE (caretX, 300.0f);
    // The lower bound keeps the view from scrolling too far: the caret has to end in the right
    // third of the 300 pixels, not somewhere in the middle.
    EXPECT_GT (caretX, 200.0f);
    EXPECT_GT (editor.getHorizontalScrollBar().getCurrentRangeStart(), 0.0);

    // Back by as much as the caret stood left of the gutter: it stands at the gutter's edge.
    for (auto column : { 3, 0 })
    {
        // Column 3 first brings the view back until that column touches the gutter. Column 0 then
        // stands three characters left of it, so the view has to move once more.
        doc.setSelections ({ Selection (P (0, column)) }, true);
        const auto x = doc.getCharacterBounds (P (0, column), mcl::TextDocument::afterLastCharacter)
                           .transformedBy (editor.getTransform())
                           .getX();
        EXPECT_NEAR (x, gutter, 0.01f) << "column " << column;
    }

    // The scroll bar moves the same offset.
    editor.getHorizontalScrollBar().setCurrentRangeStart (50.0, juce::sendNotificationSync);
    // The notification was sent synchronously, so the editor has already followed when the
    // transform is read here.
    EXPECT_FLOAT_EQ (editor.getTransform().getTranslationX(), gutter - 50.0f);
    EXPECT_DOUBLE_EQ (editor.getHorizontalScrollBar().getCurrentRangeStart(), 50.0);
}

TEST (CodeEditorView, TheGutterGrowsByOneCharacterPerDigitOfTheLineCount)
{
    for (const auto& [lines, characters] :
         { std::pair (1, 4), std::pair (9, 4), std::pair (10, 5), std::pair (150, 6) })
    {
        juce::CodeDocument code;
        code.replaceAllContent (numberedScriptLines (lines));
        mcl::TextDocument doc (code);
        TextEditor editor (doc);
        // The width is the number of digits plus three characters: 9 lines give 1 + 3 = 4, 10
        // lines give 5 and 150 lines give 6. The editor has no size yet, so the width cannot
        // depend on it.
        EXPECT_FLOAT_EQ (editor.getGutterWidth(), (float) characters * doc.getCharacterWidth()) << lines << " lines";
    }
}

TEST (CodeEditorView, AHiddenEditorOfABigSharedDocumentIsInactiveAndPaintsOnlyANotice)
{
    juce::CodeDocument code;
    code.replaceAllContent (numberedScriptLines (2001));
    std::vector<std::unique_ptr<mcl::TextDocument>> docs;
    std::vector<std::unique_ptr<TextEditor>> editors;

    // Each editor has its own TextDocument, but they share one CodeDocument. Up to
    // inactiveListenerCount editors stay active; the one added after the loop is the first above
    // it.
    for (int i = 0; i < TextEditor::inactiveListenerCount; ++i)
    {
        docs.push_back (std::make_unique<mcl::TextDocument> (code));
        editors.push_back (std::make_unique<TextEditor> (*docs.back()));
        EXPECT_FALSE (editors.back()->isInactive()) << "with " << i + 1 << " editors";
    }

    docs.push_back (std::make_unique<mcl::TextDocument> (code));
    editors.push_back (std::make_unique<TextEditor> (*docs.back()));
    auto& editor = *editors.back();
    editor.setSize (400, 200);
    EXPECT_TRUE (editor.isInactive());

    // The notice alone, over the gutter, the carets and the scroll bars too.
    auto own = vezu::test::renderComponent (editor, std::nullopt, juce::Image::ARGB, false);

    // The expected picture is drawn here with the same calls and not loaded from a file, so text
    // rendering that differs between platforms affects both sides alike.
    juce::Image notice (juce::Image::ARGB, 400, 200, true);
    {
        juce::Graphics g (notice);
        g.fillAll (juce::Colour (0xff282829));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
        g.setFont (juce::Font (14.0f));
        g.drawText ("Editor is inactive. Click to activate", juce::Rectangle<int> (400, 200),
                    juce::Justification::centred);
    }

    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 400; x += 3)
            ASSERT_EQ (own.getPixelAt (x, y), notice.getPixelAt (x, y)) << x << ", " << y;

    // Edits pass it by; activating catches up with them.
    editor.setLanguageManager (std::make_unique<EditorBraceLanguage>());
    // A reference, so the later checks see the fold state as it is at that moment. The numbered
    // lines hold no braces, so ranges can only come from the block inserted below.
    auto& folds = docs.back()->getFoldState();
    ASSERT_TRUE (folds.allRanges.isEmpty());
    code.insertText (0, "if (a)\n{\n    b();\n}\n");
    EXPECT_TRUE (folds.allRanges.isEmpty());
    editor.activate();
    EXPECT_FALSE (folds.allRanges.isEmpty());

    // Fewer editors or a shorter document: active again.
    editors.erase (editors.begin());
    // The reference to the last editor is still valid, because erasing moves the unique_ptrs down
    // one place and not the editors they own.
    EXPECT_FALSE (editor.isInactive());
}

} // namespace
} // namespace vezu::test
