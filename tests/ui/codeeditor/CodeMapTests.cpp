// The code map: the window of lines it covers for the shown range, the bars of a document that
// it maps and of one that is too long, the per-character shades, the click animation and the
// hover preview.
#include "FullEditorTestSupport.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"

namespace vezu::test
{
namespace
{

using mcl::CodeMap;

// Checks the code map's arithmetic on documents whose line count is known, since the lines built
// here are joined without a trailing line feed. Window tests use a bare map on a grid document,
// while cell, painting and mouse tests take the map out of a full editor, so that scrolling can be
// read back from the document's visible lines. Those call rebuild() before they read cells or send
// events. Mouse handlers and the timer callback are called directly, so no test waits for real
// input or time.
juce::String codeMapLines (int n)
{
    juce::StringArray lines;

    for (int i = 0; i < n; ++i)
        lines.add ("x = " + juce::String (i) + ";");

    return lines.joinIntoString ("\n");
}

TEST (CodeMapGeometry, TheSurroundingRangeFollowsTheShownLinesWithinTheDocument)
{
    // The shown range is the input; the other two are the expected results.
    struct Case
    {
        int lines;
        juce::Range<int> shown, surrounding, displayed;
    };

    // A map 400 high shows at most 200 lines.
    const Case cases[] = {
        { 3, { 0, 3 }, { 0, 3 }, { 0, 3 } },
        { 1000, { 0, 40 }, { 0, 200 }, { 0, 40 } },
        { 1000, { 500, 540 }, { 420, 620 }, { 500, 540 } },
        { 1000, { 980, 1000 }, { 800, 1000 }, { 980, 1000 } },
        { 1000, { 990, 1010 }, { 800, 1000 }, { 980, 1000 } },
        { 100, { 10, 30 }, { 0, 100 }, { 10, 30 } },
    };

    for (const auto& c : cases)
    {
        GridDocument g (codeMapLines (c.lines));
        CodeMap map (g.doc);
        map.setSize (150, 400);
        map.setDisplayedRange (c.shown);

        const auto label = std::to_string (c.lines) + " lines, shown from " + std::to_string (c.shown.getStart());
        EXPECT_EQ (map.getSurroundingRange(), c.surrounding) << label;
        EXPECT_EQ (map.getDisplayedRange(), c.displayed) << label;
    }

    GridDocument g (codeMapLines (1000));
    CodeMap map (g.doc);
    map.setSize (150, 400);
    map.setDisplayedRange ({ 500, 540 });
    EXPECT_FLOAT_EQ (map.lineY (410), 0.0f);
    EXPECT_FLOAT_EQ (map.lineY (520), 200.0f);
    EXPECT_FLOAT_EQ (map.lineY (620), 400.0f);
}

TEST (CodeMapGeometry, EveryCharacterIsACellOnAGridOfTheMap)
{
    FullEditorRig rig ("var gain = 1;\nGain  gain\nx");
    rig.setSize (800, 432);
    rig.show();
    auto& map = rig.editor->codeMap;
    // The expected heights below are fractions of 400, so a change in the editor's layout must
    // stop the test here.
    ASSERT_EQ (map.getHeight(), 400);
    map.rebuild();

    const auto& cells = map.getCells();
    // Line feeds and spaces get cells too, which makes a cell's index the same as the character's
    // index in the document.
    ASSERT_EQ (cells.size(), rig.code.getAllContent().length());

    // 13 characters on the longest line share the width less 6; three lines share the height.
    const auto cw = (150.0f - 6.0f) / 13.0f;
    const auto& g1 = cells[4];  // "gain" on line 0
    const auto& g2 = cells[20]; // "gain" on line 1
    const auto& capital = cells[14];
    EXPECT_EQ (g2.line, 1);
    EXPECT_FLOAT_EQ (g2.height, 400.0f / 3.0f);
    EXPECT_FLOAT_EQ (g2.y, 400.0f / 3.0f);
    // Column 6 starts six cell widths in, after a left margin of 3, half of the 6 taken off the
    // width.
    EXPECT_FLOAT_EQ (g2.x, 6.0f * cw + 3.0f);
    EXPECT_EQ (g1.colour, g2.colour) << "a word is drawn alike wherever it stands";
    EXPECT_TRUE (capital.upperCase);
    EXPECT_FALSE (g1.upperCase);
    EXPECT_TRUE (cells[18].colour.isTransparent()) << "spaces draw nothing";
    EXPECT_TRUE (cells[13].colour.isTransparent()) << "nor line feeds";
    EXPECT_GE (g1.colour.getFloatAlpha(), 0.4f);
    EXPECT_EQ (map.getSurroundingRange(), juce::Range<int> (0, 3)) << "the whole document";
}

TEST (CodeMapGeometry, ADocumentOf10000LinesShowsAnEmptyMapAndOneOf9999LinesIsMapped)
{
    auto render = [] (juce::Component& c)
    {
        auto img = vezu::test::renderComponent (c, std::nullopt, juce::Image::ARGB, false);
        return img;
    };

    auto countPainted = [] (const juce::Image& img)
    {
        auto n = 0;

        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                n += img.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        return n;
    };

    // The two counts sit on either side of the limit, so moving it by one line in either direction
    // fails the test.
    for (const auto lines : { 9999, 10000 })
    {
        FullEditorRig rig (codeMapLines (lines));
        ASSERT_EQ (rig.code.getNumLines(), lines);
        rig.show();
        auto& map = rig.editor->codeMap;
        map.rebuild();

        if (lines == 10000)
        {
            EXPECT_TRUE (map.getCells().isEmpty());
            // Rebuilding a document that is too long leaves the map marked as dirty, besides
            // leaving it without cells.
            EXPECT_TRUE (map.isDirty());
            EXPECT_EQ (countPainted (render (map)), 0);
        }
        else
        {
            EXPECT_EQ (map.getCells().size(), rig.code.getAllContent().length());
            EXPECT_FALSE (map.isDirty());
            // A loose lower bound, so the check does not depend on exactly how the bars are drawn.
            EXPECT_GT (countPainted (render (map)), 1000);
        }
    }
}

TEST (CodeMapMouse, AClickScrollsInHalvingStepsAndReleasingJumpsThere)
{
    FullEditorRig rig (codeMapLines (400));
    rig.setSize (800, 432);
    rig.show();
    auto& map = rig.editor->codeMap;
    map.rebuild();
    ASSERT_EQ (map.getSurroundingRange(), juce::Range<int> (0, 200));

    // Read before the click, because the visible lines move as soon as the animation scrolls the
    // editor.
    const auto shown = rig.doc.getVisibleLines();
    map.mouseDown (mouseEventAt (map, { 20.0f, 380.0f }, { 20.0f, 380.0f }, false));
    EXPECT_FLOAT_EQ (map.getAnimationTarget(), 190.0f);
    EXPECT_FLOAT_EQ (map.getAnimationPosition(), (float) shown.getStart() + (float) shown.getLength() * 0.5f);

    auto distance = 190.0f - map.getAnimationPosition();

    for (int step = 0; step < 3; ++step)
    {
        // Each call advances one step and halves what is left: a distance of 160 would become 80,
        // 40, then 20.
        map.timerCallback();
        const auto now = 190.0f - map.getAnimationPosition();
        EXPECT_FLOAT_EQ (now, distance * 0.5f);
        distance = now;

        // Whole-number halves and the truncated position can each lose a fraction of a line, hence
        // the tolerance of 2.
        const auto centre = rig.doc.getVisibleLines().getStart() + rig.doc.getVisibleLines().getLength() / 2;
        EXPECT_NEAR (centre, (int) map.getAnimationPosition(), 2) << "the editor follows each step";
    }

    // After three steps an eighth of the distance is still left, so the release has to stop the
    // timer and cover the rest itself.
    map.mouseUp (mouseEventAt (map, { 20.0f, 380.0f }, { 20.0f, 380.0f }, false));
    EXPECT_FALSE (map.isTimerRunning());
    const auto centre = rig.doc.getVisibleLines().getStart() + rig.doc.getVisibleLines().getLength() / 2;
    EXPECT_NEAR (centre, 190, 2);
}

TEST (CodeMapMouse, DraggingCentresTheEditorOnTheLineUnderTheMouse)
{
    FullEditorRig rig (codeMapLines (400));
    rig.setSize (800, 432);
    rig.show();
    auto& map = rig.editor->codeMap;
    map.rebuild();

    // Over the whole document while dragging: half way down is line 200 of 400.
    map.mouseDown (mouseEventAt (map, { 20.0f, 100.0f }, { 20.0f, 100.0f }, false));
    map.mouseDrag (mouseEventAt (map, { 20.0f, 200.0f }, { 20.0f, 100.0f }, true));
    EXPECT_FALSE (map.isTimerRunning()) << "a drag stops the click's animation";
    auto shown = rig.doc.getVisibleLines();
    EXPECT_NEAR (shown.getStart() + shown.getLength() / 2, 200, 2);

    map.mouseDrag (mouseEventAt (map, { 20.0f, -50.0f }, { 20.0f, 100.0f }, true));
    EXPECT_EQ (rig.doc.getVisibleLines().getStart(), 0) << "above the map is the top";
    map.mouseUp (mouseEventAt (map, { 20.0f, -50.0f }, { 20.0f, 100.0f }, true));
    shown = rig.doc.getVisibleLines();
    EXPECT_EQ (shown.getStart(), 0) << "a release after a drag jumps nowhere";
}

TEST (CodeMapMouse, HoveringOpensAPreviewLeftOfTheMapThatGoesWithTheMouse)
{
    FullEditorRig rig (codeMapLines (400));
    rig.setSize (800, 432);
    rig.show();
    auto& map = rig.editor->codeMap;
    map.rebuild();

    map.mouseMove (mouseEventAt (map, { 20.0f, 200.0f }, { 20.0f, 200.0f }, false));
    EXPECT_EQ (map.getHoveredLine(), 100);
    auto* preview = map.getPreview();
    ASSERT_NE (preview, nullptr);
    EXPECT_EQ (preview->getParentComponent(), rig.editor.get());

    // A third of the editor wide, in its proportions, its right edge at the map.
    const auto w = 800 / 3;
    EXPECT_EQ (preview->getWidth(), w);
    // Whole-number arithmetic: 800 / 3 is 266, and 266 * 432 / 800 is 143. The multiplication must
    // come first, since 432 / 800 alone would be 0.
    EXPECT_EQ (preview->getHeight(), w * 432 / 800);
    EXPECT_EQ (preview->getRight(), map.getX());
    EXPECT_TRUE (preview->getLineRange().contains (100));

    map.mouseExit (mouseEventAt (map, { 200.0f, 200.0f }, { 20.0f, 200.0f }, false));
    EXPECT_EQ (map.getPreview(), nullptr);
    // -1 stands for no hovered line, as 0 is a valid one.
    EXPECT_EQ (map.getHoveredLine(), -1);

    // The earlier preview is already gone, and the same mouse position opened one before, so the
    // null below is due to this flag.
    map.hoverEnabled = false;
    map.mouseMove (mouseEventAt (map, { 20.0f, 200.0f }, { 20.0f, 200.0f }, false));
    EXPECT_EQ (map.getPreview(), nullptr);
}

} // namespace
} // namespace vezu::test
