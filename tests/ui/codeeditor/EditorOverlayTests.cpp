// The overlays over the code editor's text: one staircase outline per selection, caret
// rectangles and their blinking, and markers on every wrapped row but a line's last.
#include "CodeEditorTestSupport.h"
#include "support/ReferenceImages.h"
#include "ui/codeeditor/EditorOverlays.h"

namespace vezu::test
{
namespace
{

using mcl::Selection;
using P = juce::Point<int>;

// Counts the separate outlines in a path, one for each point where a new sub-path starts. Three
// rectangles drawn line by line would give 3; one joined staircase gives 1.
int countSubPaths (const juce::Path& p)
{
    int n = 0;

    for (juce::Path::Iterator it (p); it.next();)
        n += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;

    return n;
}

TEST (CodeEditorOverlays, ASelectionOverThreeLinesIsOneClosedOutlineAndACaretNone)
{
    GridDocument g ("short\na much longer line\nmid");
    const auto outline = mcl::HighlightComponent::outlinePath (g.doc, Selection (P (0, 2), P (2, 2)).oriented());
    EXPECT_EQ (countSubPaths (outline), 1);

    // It covers the selected part of every line and nothing of the unselected start.
    const auto rowMiddle = [&] (int line) { return g.doc.getLineY (line, 0) + GridDocument::cellHeight * 0.5f; };
    // The text begins 6 pixels from the left, and n + 0.5 cells is the middle of column n. The
    // selection runs from column 2 of the first row to column 2 of the last, so column 3 above and
    // column 0 below are inside, while column 0 above and column 2 below are not.
    EXPECT_TRUE (outline.contains (6.0f + 3.5f * GridDocument::cellWidth, rowMiddle (0)));
    EXPECT_TRUE (outline.contains (6.0f + 15.5f * GridDocument::cellWidth, rowMiddle (1)));
    EXPECT_TRUE (outline.contains (6.0f + 0.5f * GridDocument::cellWidth, rowMiddle (2)));
    EXPECT_FALSE (outline.contains (6.0f + 0.5f * GridDocument::cellWidth, rowMiddle (0)));
    EXPECT_FALSE (outline.contains (6.0f + 2.5f * GridDocument::cellWidth, rowMiddle (2)));

    // Head and tail coincide, so there is no area to outline.
    EXPECT_TRUE (mcl::HighlightComponent::outlinePath (g.doc, Selection (P (1, 3))).isEmpty());
}

TEST (CodeEditorOverlays, CaretsShiftLeftExceptInColumnZeroAndBlinkOnlyWhileTheTimerRuns)
{
    GridDocument g ("abc\nabc");
    mcl::CaretDisplay carets (g.doc);
    g.doc.setSelections ({ Selection (P (0, 0)), Selection (P (1, 2)) }, false);

    const auto r = carets.caretRectangles();
    ASSERT_EQ (r.size(), 2);
    const auto cellX = [] (int column) { return 6.0f + (float) column * GridDocument::cellWidth; };
    EXPECT_NEAR (r[0].getX(), cellX (0), 0.01f);
    // Moved 0.75 pixels left of its cell; the caret in column 0 keeps the exact cell edge.
    EXPECT_NEAR (r[1].getX(), cellX (2) - 0.75f, 0.01f);
    EXPECT_NEAR (r[0].getHeight(), g.doc.getRowHeight() + 2.0f, 0.01f);

    EXPECT_FLOAT_EQ (carets.blinkOpacity(), 1.0f);
    // A running timer is what makes the opacity vary. The test does not wait for the interval but
    // calls timerCallback itself.
    carets.startTimer (1000);
    carets.resetPhase();
    EXPECT_NEAR (carets.blinkOpacity(), 0.5f, 1.0e-6f);

    bool sawHidden = false;

    for (int i = 0; i < 20; ++i)
    {
        carets.timerCallback();
        const auto o = carets.blinkOpacity();
        // Low opacities are cut to zero, so a caret is either clearly drawn or gone; twenty steps
        // are enough to reach the hidden part of the cycle.
        EXPECT_TRUE (o == 0.0f || o > 0.3f) << o;
        sawHidden = sawHidden || o == 0.0f;
    }

    EXPECT_TRUE (sawHidden);
    carets.stopTimer();
}

TEST (CodeEditorOverlays, AWrappedLineOfThreeRowsGetsTwoMarkers)
{
    // 10 cells per row: the first line takes three rows, the second one.
    GridDocument g ("aaaa bbbb cccc dddd eeee ffff\nshort", 80);
    // The pixel checks below rely on this layout: rows 0 to 2 belong to the first line and row 3
    // to the second.
    ASSERT_EQ (g.doc.getRowCount (0), 3);
    ASSERT_EQ (g.doc.getRowCount (1), 1);

    mcl::WrapMarkerDisplay markers (g.doc);
    markers.setBounds (0, 0, 15, 200);
    // With an identity transform, image pixels and document positions agree, so each row is a
    // strip 16 pixels high.
    markers.setTransform ({});
    auto img = vezu::test::renderComponent (markers, std::nullopt, juce::Image::ARGB, false);

    // Looks for a pixel that is not fully transparent; row 2, for example, covers y from 32 to 47.
    const auto rowHasInk = [&] (int row)
    {
        for (int y = row * 16; y < row * 16 + 16; ++y)
            for (int x = 0; x < 15; ++x)
                if (img.getPixelAt (x, y).getAlpha() > 0)
                    return true;

        return false;
    };

    EXPECT_TRUE (rowHasInk (0));
    EXPECT_TRUE (rowHasInk (1));
    EXPECT_FALSE (rowHasInk (2)) << "the line's last row";
    EXPECT_FALSE (rowHasInk (3)) << "an unwrapped line";
}

} // namespace
} // namespace vezu::test
