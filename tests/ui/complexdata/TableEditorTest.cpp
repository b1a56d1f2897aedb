// The table editor: mouse gestures and the points they leave in the table, undo through the
// table's undo manager, snapping and edge locks, the rebuild of its handles when the table
// changes elsewhere, copy and paste, and its drawing against kept reference images.

#include "support/TestPaths.h"
#include "runtime/containers/ComplexDataEditorFactory.h"
#include "runtime/converters/DeviceSimulator.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "ui/complexdata/ComplexDataEditors.h"
#include "ui/complexdata/TableEditor.h"

#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vezu
{
namespace
{
using Point = Table::CurvePoint;
using Points = std::vector<Point>;
using LookupPtr = juce::ReferenceCountedObjectPtr<SampleLookupTable>;

// The folder of the kept images, found through the test data path that the build passes in as a
// macro.
const juce::File tableEditorReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("complexdata");

// The editor's size in most tests, from which the expected points are derived: x is the pixel
// divided by 200 and y is 1 minus the pixel divided by 100. A click at (100, 20) therefore stands
// for x 0.5 and y 0.8.
constexpr int width = 200, height = 100;

// Runs the message loop for a fixed time, so that asynchronous updates can arrive. It does not
// report whether anything was delivered; where there is a condition to wait for, the tests use
// test::pumpUntil.
void tableEditorPump (int ms = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

juce::Array<Point> toArray (const Points& p)
{
    juce::Array<Point> a;

    for (auto& x : p)
        a.add (x);

    return a;
}

// Puts all the points in one line for the failure messages, as a single wrong coordinate says
// little without its neighbours.
std::string describe (const juce::Array<Point>& points)
{
    juce::String s;

    for (auto& p : points)
        s << "(" << p.x << ", " << p.y << ", " << p.curve << ") ";

    return s.toStdString();
}

// The tolerances are just over one pixel of the 200 by 100 editor: 0.005 in x and 0.01 in y. The
// size is asserted first so that the loop cannot index past the end of the actual points. That
// assert leaves this function, not the test that called it.
void expectPoints (const juce::Array<Point>& actual, const Points& expected, const std::string& label)
{
    ASSERT_EQ ((size_t) actual.size(), expected.size()) << label << ": " << describe (actual);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& a = actual.getReference ((int) i);
        EXPECT_NEAR (a.x, expected[i].x, 0.006) << label << " point " << i << ": " << describe (actual);
        EXPECT_NEAR (a.y, expected[i].y, 0.011) << label << " point " << i << ": " << describe (actual);
        EXPECT_NEAR (a.curve, expected[i].curve, 0.001) << label << " point " << i << ": " << describe (actual);
    }
}

// Reads the points back from the handles, so that a test can compare what the editor shows with
// what the table holds.
juce::Array<Point> handlePoints (const TableEditor& te)
{
    juce::Array<Point> a;

    for (int i = 0; i < te.getNumDragPoints(); ++i)
        a.add (te.getDragPoint (i)->getGraphPoint());

    return a;
}

// Drives the editor as the mouse would: every event goes to the editor's handlers in its own
// coordinates, as the handles pass theirs on.
struct Mouse
{
    explicit Mouse (TableEditor& editor) : te (editor) {}

    TableEditor& te;
    // Applies to every event until a test changes it, so a gesture with another button or key sets
    // it before the press.
    juce::ModifierKeys mods{ juce::ModifierKeys::leftButtonModifier };
    juce::Point<float> downPos;

    // Takes the buttons from mods and the press position from downPos, so both must be up to date
    // before the call.
    juce::MouseEvent event (juce::Point<float> pos, bool dragged, int clicks = 1)
    {
        return test::mouseEventWith (te, mods, pos, downPos, dragged, clicks);
    }

    void down (float x, float y)
    {
        downPos = { x, y };
        te.mouseDown (event (downPos, false));
    }

    void dragTo (float x, float y)
    {
        // In steps, as a real drag arrives.
        const auto from = downPos;

        // Four equal steps, measured from the press and not from the last drag position. From (50,
        // 75) to (150, 10) the x values are 75, 100, 125 and 150, so the editor also sees
        // positions between a point and its neighbour.
        for (int i = 1; i <= 4; ++i)
        {
            const auto p = from + (juce::Point<float> (x, y) - from) * ((float) i / 4.0f);
            te.mouseDrag (event (p, true));
        }
    }

    void up (float x, float y) { te.mouseUp (event ({ x, y }, true)); }

    void click (float x, float y)
    {
        down (x, y);
        up (x, y);
    }

    void drag (float x0, float y0, float x1, float y1)
    {
        down (x0, y0);
        dragTo (x1, y1);
        up (x1, y1);
    }

    // A whole click comes before the double click event, so the editor's double click handler
    // meets whatever that click has already done to the points.
    void doubleClick (float x, float y)
    {
        click (x, y);
        downPos = { x, y };
        te.mouseDoubleClick (event (downPos, false, 2));
    }
};

// A point is x, y and curve. A curve of 0.5 is straight, and it belongs to the segment that ends
// at the point, so the curve of the first point bends nothing here.
const Points defaultLine{ { 0.0f, 0.0f, 0.5f }, { 1.0f, 1.0f, 0.5f } };
// All on the diagonal. In the 200 by 100 editor the two inner points are at the pixels (50, 75)
// and (100, 50), where the gestures press to grab them.
const Points fourPoints{ { 0.0f, 0.0f, 0.5f }, { 0.25f, 0.25f, 0.5f }, { 0.5f, 0.5f, 0.5f }, { 1.0f, 1.0f, 0.5f } };
const Points threePoints{ { 0.0f, 0.0f, 0.5f }, { 0.5f, 0.5f, 0.5f }, { 1.0f, 1.0f, 0.5f } };

// Holds the table, its undo manager and the editor for one test. Members are destroyed in reverse
// order, so gui stays first: JUCE must outlive everything else here.
struct Editing : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    PooledUIUpdater uiUpdater;
    LookupPtr table{ new SampleLookupTable() };
    juce::UndoManager undo;
    std::unique_ptr<TableEditor> editor;

    // Sets the points before the undo manager is attached, so on a new table the starting state
    // cannot become an undo step. The size must be set too, as the gestures are given in pixels of
    // it.
    void make (const Points& points, bool withUndo = true)
    {
        table->setPoints (toArray (points));

        if (withUndo)
            table->setUndoManager (&undo);

        editor = std::make_unique<TableEditor> (nullptr, table.get());
        editor->setSize (width, height);
    }

    // The editor goes before the table it edits. The short pump then lets messages that are still
    // queued run while JUCE is initialised.
    void TearDown() override
    {
        editor.reset();
        table = nullptr;
        tableEditorPump (5);
    }
};
} // namespace

// Runs a list of gestures, each on a new table and editor, once with and once without an undo
// manager. Both ways must leave the same points in the table and in the handles.
TEST_F (Editing, GesturesLeaveTheirPointsInTheTable)
{
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

    const struct
    {
        const char* name;
        Points initial;
        const char* settings;
        std::function<void (Mouse&)> gesture;
        // Where a neighbour stops a drag, only x is held back and the height still follows the
        // mouse. Dragging from (50, 75) to (150, 10) in fourPoints ends at x 0.5, where the next
        // point is, with y at 0.9. Two points may thus share an x.
        Points expected;
    } cases[] = {
        { "click on empty space adds a straight point",
          defaultLine,
          "{}",
          [] (Mouse& m) { m.click (100, 20); },
          { { 0, 0, 0.5f }, { 0.5f, 0.8f, 0.5f }, { 1, 1, 0.5f } } },
        { "a click starts no drag: the left drag after it does nothing",
          defaultLine,
          "{}",
          [] (Mouse& m)
          {
              // The press alone adds the point at 0.5, 0.8. If the drag moved it, it would end at
              // 0.75, 0.1.
              m.down (100, 20);
              m.dragTo (150, 90);
              m.up (150, 90);
          },
          { { 0, 0, 0.5f }, { 0.5f, 0.8f, 0.5f }, { 1, 1, 0.5f } } },
        { "a drag stops at the next point",
          fourPoints,
          "{}",
          [] (Mouse& m) { m.drag (50, 75, 150, 10); },
          { { 0, 0, 0.5f }, { 0.5f, 0.9f, 0.5f }, { 0.5f, 0.5f, 0.5f }, { 1, 1, 0.5f } } },
        { "a drag stops at the previous point",
          fourPoints,
          "{}",
          [] (Mouse& m) { m.drag (100, 50, 20, 50); },
          { { 0, 0, 0.5f }, { 0.25f, 0.25f, 0.5f }, { 0.25f, 0.5f, 0.5f }, { 1, 1, 0.5f } } },
        { "the value stays within the area",
          threePoints,
          "{}",
          [] (Mouse& m) { m.drag (100, 50, 120, -40); },
          { { 0, 0, 0.5f }, { 0.6f, 1.0f, 0.5f }, { 1, 1, 0.5f } } },
        { "with swapping a point passes its neighbour and the table stays sorted",
          fourPoints,
          "{\"allowSwap\": true}",
          [] (Mouse& m) { m.drag (50, 75, 150, 10); },
          { { 0, 0, 0.5f }, { 0.5f, 0.5f, 0.5f }, { 0.75f, 0.9f, 0.5f }, { 1, 1, 0.5f } } },
        { "the start point moves only up and down",
          defaultLine,
          "{}",
          [] (Mouse& m) { m.drag (0, 100, 60, 40); },
          { { 0, 0.6f, 0.5f }, { 1, 1, 0.5f } } },
        { "with sync the end point follows the start point",
          defaultLine,
          "{\"syncStartEnd\": true}",
          [] (Mouse& m) { m.drag (0, 100, 60, 40); },
          { { 0, 0.6f, 0.5f }, { 1, 0.6f, 0.5f } } },
        { "with sync the start point follows the end point",
          defaultLine,
          "{\"syncStartEnd\": true}",
          [] (Mouse& m) { m.drag (200, 0, 150, 70); },
          { { 0, 0.3f, 0.5f }, { 1, 0.3f, 0.5f } } },
        { "shift keeps x",
          threePoints,
          "{}",
          [shift] (Mouse& m)
          {
              // Without shift the point would follow the mouse to x 160 / 200 = 0.8. Its y still
              // goes to 0.8.
              m.mods = shift;
              m.drag (100, 50, 160, 20);
          },
          { { 0, 0, 0.5f }, { 0.5f, 0.8f, 0.5f }, { 1, 1, 0.5f } } },
        { "a right drag up bends a rising segment up",
          defaultLine,
          "{}",
          [right] (Mouse& m)
          {
              m.mods = right;
              m.drag (100, 80, 100, 30); // half the height: +0.2
          },
          { { 0, 0, 0.5f }, { 1, 1, 0.7f } } },
        { "a right drag up bends a falling segment down",
          { { 0, 1, 0.5f }, { 1, 0, 0.5f } },
          "{}",
          [right] (Mouse& m)
          {
              // The same 50 pixels as on the rising segment, but the slope turns the sign: 0.5 -
              // 0.2 = 0.3.
              m.mods = right;
              m.drag (100, 80, 100, 30);
          },
          { { 0, 1, 0.5f }, { 1, 0, 0.3f } } },
        { "the bend stops at 1",
          defaultLine,
          "{}",
          [right] (Mouse& m)
          {
              m.mods = right;
              // 300 pixels up would add 1.2 and give 1.7, well past the limit.
              m.drag (100, 100, 100, -200);
          },
          { { 0, 0, 0.5f }, { 1, 1, 1.0f } } },
        { "a right click deletes a point", threePoints, "{}",
          [right] (Mouse& m)
          {
              // The right button has two meanings: on a point it deletes, elsewhere it bends the
              // segment. (100, 50) is the middle point.
              m.mods = right;
              m.click (100, 50);
          },
          defaultLine },
        { "a ctrl click deletes a point", threePoints, "{}",
          [ctrl] (Mouse& m)
          {
              m.mods = ctrl;
              m.click (100, 50);
          },
          defaultLine },
        { "the start and end points are never deleted", defaultLine, "{}",
          [right] (Mouse& m)
          {
              // (0, 100) and (200, 0) are the pixels of the start and the end of the default line,
              // so these clicks do hit points.
              m.mods = right;
              m.click (0, 100);
              m.click (200, 0);
              // Back to the left button, since a double click with it is the third way to delete a
              // point.
              m.mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
              m.doubleClick (0, 100);
          },
          defaultLine },
        { "a double click deletes a point", threePoints, "{}", [] (Mouse& m) { m.doubleClick (100, 50); },
          defaultLine },
        { "alt: nothing happens", threePoints, "{}",
          [alt] (Mouse& m)
          {
              // Without alt the click would add a point and the drag would move the middle one.
              m.mods = alt;
              m.click (50, 20);
              m.drag (100, 50, 150, 10);
          },
          threePoints },
        { "a click near a snap value lands on it",
          defaultLine,
          "{\"numSteps\": 4}",
          [] (Mouse& m) { m.click (55, 40); },
          { { 0, 0, 0.5f }, { 0.25f, 0.6f, 0.5f }, { 1, 1, 0.5f } } },
        { "a click near a snap value finds the point there",
          { { 0, 0, 0.5f }, { 0.25f, 0.6f, 0.5f }, { 1, 1, 0.5f } },
          "{\"numSteps\": 4, \"snapWidth\": 20}",
          [] (Mouse& m) { m.drag (62, 40, 62, 10); },
          { { 0, 0, 0.5f }, { 0.25f, 0.9f, 0.5f }, { 1, 1, 0.5f } } },
    };

    for (const auto& c : cases)
    {
        for (bool withUndo : { true, false })
        {
            const std::string label = std::string (c.name) + (withUndo ? " (undo)" : "");
            make (c.initial, withUndo);
            // Keys that are missing keep their defaults, among them a snap width of 10. With four
            // steps there is a snap value at 0.25, which is pixel 50, so a click at 55 lands on
            // it. The last case presses 12 pixels away, at 62, and needs its width of 20 to reach
            // the point at 50.
            editor->setEditProperties (juce::JSON::parse (c.settings));

            Mouse m (*editor);
            c.gesture (m);
            tableEditorPump (5);

            expectPoints (table->getPointsCopy(), c.expected, label);
            expectPoints (handlePoints (*editor), c.expected, label + ", handles");

            // The lookup follows the points after the release.
            LookupPtr fresh (new SampleLookupTable());
            // A second table given the same points supplies the expected lookup values, so a
            // lookup that was left at an earlier stage of the gesture shows up.
            fresh->setPoints (table->getPointsCopy());

            for (int i : { 0, 100, 255, 400, 511 })
                EXPECT_FLOAT_EQ (table->getLookupReadPointer()[i], fresh->getLookupReadPointer()[i])
                    << label << " index " << i;

            // The next round needs a table that make has not yet given an undo manager, or the run
            // without undo would still have one. The undo manager belongs to the fixture and is
            // reused, so its history is emptied here.
            editor.reset();
            table = new SampleLookupTable();
            undo.clearUndoHistory();
        }
    }
}

// Heights such as 0.123 and 0.811 fall between pixels on purpose. Points that came back by way of
// pixel positions would be slightly off, which is why the restored values are compared for
// equality and not with the tolerance of expectPoints.
TEST_F (Editing, UndoBringsBackTheOriginalPointsExactly)
{
    const Points original{ { 0.0f, 0.123f, 0.5f }, { 0.37f, 0.811f, 0.3f }, { 1.0f, 0.9f, 0.5f } };
    make (original);
    Mouse m (*editor);

    // Click on empty space: a new straight point.
    m.click (140, 70);
    // Pixel (140, 70) is x 140 / 200 = 0.7 and y 1 - 70 / 100 = 0.3, so the new point sorts in
    // between 0.37 and 1.
    tableEditorPump();
    expectPoints (table->getPointsCopy(), { original[0], original[1], { 0.7f, 0.3f, 0.5f }, original[2] },
                  "after the click");
    EXPECT_EQ (editor->getNumDragPoints(), 4);

    // Drag it.
    m.drag (140, 70, 150, 40);
    tableEditorPump();
    expectPoints (table->getPointsCopy(), { original[0], original[1], { 0.75f, 0.6f, 0.5f }, original[2] },
                  "after the drag");

    // Bend the first segment.
    m.mods = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    // x 30 is 0.15, inside the first segment, whose bend is stored in the point at its end, index
    // 1. The segment rises and the drag covers half the height, so the curve goes from 0.3 to 0.3
    // + 0.2 = 0.5.
    m.drag (30, 90, 30, 40);
    tableEditorPump();
    EXPECT_NEAR (table->getPointsCopy()[1].curve, 0.5f, 0.001f);

    // Undoes until the history is empty, so the test does not depend on how many steps the three
    // gestures were recorded as.
    while (undo.canUndo())
        ASSERT_TRUE (undo.undo());

    tableEditorPump();
    const auto restored = table->getPointsCopy();
    ASSERT_EQ (restored.size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (restored[i].x, original[(size_t) i].x) << i;
        EXPECT_EQ (restored[i].y, original[(size_t) i].y) << i;
        EXPECT_EQ (restored[i].curve, original[(size_t) i].curve) << i;
    }

    expectPoints (handlePoints (*editor), original, "handles after undo");

    // Kept for the rest of the test: the lookup is compared with it again after the undo that runs
    // without an editor.
    LookupPtr fresh (new SampleLookupTable());
    fresh->setPoints (toArray (original));

    for (int i = 0; i < SampleLookupTable::lookupSize; i += 73)
        EXPECT_FLOAT_EQ (table->getLookupReadPointer()[i], fresh->getLookupReadPointer()[i]) << i;

    // Redo follows the same way.
    while (undo.canRedo())
        ASSERT_TRUE (undo.redo());

    tableEditorPump();
    EXPECT_EQ (table->getPointsCopy().size(), 4);
    // Index 2 is the point added by the click, back at the height the drag gave it and not at the
    // 0.3 of the click.
    EXPECT_NEAR (table->getPointsCopy()[2].y, 0.6f, 0.011f);

    // Once the editor has gone, undo and redo write the table itself: closing the editor costs
    // no history.
    const auto edited = table->exportPoints();
    editor.reset();

    while (undo.canUndo())
        ASSERT_TRUE (undo.undo());

    // There is no pump before these checks: without an editor the undo must have written the table
    // by the time it returns.
    EXPECT_EQ (table->getPointsCopy().size(), 3);
    EXPECT_EQ (table->getPointsCopy()[1].y, original[1].y);
    EXPECT_FLOAT_EQ (table->getLookupReadPointer()[300], fresh->getLookupReadPointer()[300]);

    while (undo.canRedo())
        ASSERT_TRUE (undo.redo());

    // Comparing the exported text covers every point in one step, the bend of the first segment
    // included.
    EXPECT_EQ (table->exportPoints(), edited);

    // With the table gone as well, the actions fail and the undo manager drops them.
    table = nullptr;
    // One call is enough however many steps are left, because JUCE's UndoManager clears its whole
    // history when an action fails to undo.
    undo.undo();
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (Editing, EditPropertiesMakeSnapValuesAndEdgeLocks)
{
    make (defaultLine);

    editor->setEditProperties (juce::JSON::parse ("{\"numSteps\": 4}"));
    // Four steps make five values, i / 4 for i from 0 to 4, as both edges count.
    EXPECT_EQ (editor->getSnapValues(), juce::Array<float> ({ 0.0f, 0.25f, 0.5f, 0.75f, 1.0f }));

    // Without "numSteps" neither the snap values nor the locks change.
    editor->setEditProperties (juce::JSON::parse ("{\"snapWidth\": 4}"));
    EXPECT_EQ (editor->getSnapValues().size(), 5);
    EXPECT_FLOAT_EQ (editor->getEditProperties().snapWidth, 4.0f);

    editor->setSnapValues ("not a list");
    EXPECT_EQ (editor->getSnapValues().size(), 5);

    // A count of 0 or below gives no steps, but the right edge stays a snap value.
    for (const char* json : { "{\"numSteps\": 0}", "{\"numSteps\": -3}" })
    {
        editor->setEditProperties (juce::JSON::parse (json));
        EXPECT_EQ (editor->getSnapValues(), juce::Array<float> ({ 1.0f })) << json;
    }

    editor->setSnapValues (juce::JSON::parse ("[0.1, 0.9]"));
    EXPECT_EQ (editor->getSnapValues(), juce::Array<float> ({ 0.1f, 0.9f }));
    // Snapping works in pixels: 0.1 and 0.9 of 200 are 20 and 180. The snap width of 4 set earlier
    // still holds, since the settings applied after it did not name that key. 21 is 1 pixel away
    // and 178 is 2, so both move, while 25 is 5 away and stays.
    EXPECT_EQ (editor->snapXValueToGrid (21), 20);
    EXPECT_EQ (editor->snapXValueToGrid (25), 25); // beyond the snap width of 4
    EXPECT_EQ (editor->snapXValueToGrid (178), 180);

    // A locked edge keeps its height through the drags and the rebuilds that follow each edit.
    editor->setEditProperties (juce::JSON::parse ("{\"numSteps\": 2, \"fixLeftEdge\": 0.3}"));
    Mouse m (*editor);
    // A free start point would go up to 0.8. The locked one stays at the 0 it had; it does not
    // move to the 0.3 in the settings either.
    m.drag (0, 100, 0, 20);
    tableEditorPump();
    m.drag (0, 100, 0, 10);
    tableEditorPump();
    expectPoints (table->getPointsCopy(), defaultLine, "locked start point");

    // "fixRightEdge" was not given and keeps its default of -1, which leaves this edge free: pixel
    // 60 becomes 1 - 60 / 100 = 0.4.
    m.drag (200, 0, 200, 60);
    tableEditorPump();
    expectPoints (table->getPointsCopy(), { { 0, 0, 0.5f }, { 1, 0.4f, 0.5f } }, "free end point");
}

// A position is compared with the left edges of the handles and not with the centres, where the
// points are drawn. The positions are chosen so that the two readings give different neighbours.
TEST_F (Editing, TheNeighboursOfAPositionComeFromTheHandlesLeftEdges)
{
    make (threePoints);
    ASSERT_EQ (editor->getNumDragPoints(), 3);
    auto* middle = editor->getDragPoint (1);
    // The first case needs a pixel between the left edge and the centre, so the handle must be
    // wide enough. The middle one is 14 wide and centred on 100, so its left edge is at 93.
    ASSERT_GT (middle->getBounds().getCentreX(), middle->getX() + 1);

    struct Case
    {
        int x, prev, next; // indexes of the handles, -1 for none
    };

    const auto edge = middle->getX();
    // With the edge at 93 the first position is (93 + 100) / 2 = 96, where the middle handle
    // already counts as the previous one. 93 itself lies in two pairs and the earlier one wins.
    // The last position is past the left edge of the end handle, so no pair encloses it.
    const Case cases[] = {
        { (edge + middle->getBounds().getCentreX()) / 2, 1, 2 }, // past the left edge, short of the centre
        { edge - 1, 0, 1 },
        { edge, 0, 1 }, // the first pair that encloses it, inclusive
        { editor->getDragPoint (2)->getX() + 1, -1, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_EQ (editor->getPrevPoint (c.x), c.prev < 0 ? nullptr : editor->getDragPoint (c.prev));
        EXPECT_EQ (editor->getNextPoint (c.x), c.next < 0 ? nullptr : editor->getDragPoint (c.next));
    }
}

TEST_F (Editing, OtherWritersRebuildTheHandlesButNotThePointUnderTheMouse)
{
    make (defaultLine);

    // Writing to the table directly stands in for any other code that changes it while the editor
    // is open.
    table->setPoints (toArray (threePoints));
    EXPECT_EQ (editor->getNumDragPoints(), 2); // the rebuild waits for the message thread
    ASSERT_TRUE (test::pumpUntil ([&] { return editor->getNumDragPoints() == 3; }));

    // While a point is held, a change from elsewhere leaves the handles alone.
    Mouse m (*editor);
    m.down (100, 50);
    // Remembered as an address: a rebuild makes new handles, so finding the same object at index 1
    // later shows that the held one was left in place.
    auto* held = editor->getCurrentlyDraggedPoint();
    ASSERT_NE (held, nullptr);
    table->setPoints (toArray (fourPoints));
    // Nothing is expected to change, so there is no condition to wait for, just a fixed time in
    // which an unwanted rebuild would show.
    tableEditorPump (50);
    EXPECT_EQ (editor->getDragPoint (1), held);
    EXPECT_EQ (editor->getNumDragPoints(), 3);
    m.up (100, 50);
    tableEditorPump (50);
    EXPECT_EQ (editor->getNumDragPoints(), 3); // the release wrote the handles back

    // An empty point list is edited as the default line; one point gives a start and an end.
    table->setPoints ({});
    ASSERT_TRUE (test::pumpUntil ([&] { return editor->getNumDragPoints() == 2; }));
    expectPoints (handlePoints (*editor), defaultLine, "empty list");

    table->setPoints (toArray ({ { 0.5f, 0.5f, 0.5f } }));
    // There were two handles before this change as well, so their number cannot tell when the
    // rebuild is done; a fixed wait is used instead.
    tableEditorPump (50);
    ASSERT_EQ (editor->getNumDragPoints(), 2);
    EXPECT_TRUE (editor->getDragPoint (0)->isStart());
    EXPECT_TRUE (editor->getDragPoint (1)->isEnd());

    // A deleted editor's pending rebuild is skipped.
    table->setPoints (toArray (threePoints));
    // Deleted before the message loop runs again, so the rebuild is still queued. The pump then
    // delivers it with no editor left.
    editor.reset();
    tableEditorPump (50);

    // Read positions reach the ruler.
    make (defaultLine);
    // The position takes the asynchronous way, from the lookup read through the updater to the
    // ruler. 0.25 is exact as a float, so waiting for equality works.
    table->setGlobalUIUpdater (&uiUpdater);
    table->getInterpolatedValue (0.25, juce::sendNotificationAsync);
    ASSERT_TRUE (test::pumpUntil ([&] { return editor->getRuler().getValue() == 0.25f; }));
    EXPECT_FLOAT_EQ (editor->getLastIndex(), 0.25f);

    // A table that goes away leaves an editor that draws its note.
    editor->setEditedTable (nullptr);
    EXPECT_EQ (editor->getNumDragPoints(), 0);
    Mouse none (*editor);
    // There is no check after this click: it has to return without a table or handles to work on.
    none.click (100, 50);
}

TEST_F (Editing, DisabledEditorsIgnoreTheMouseAndHoverMarksTheSegment)
{
    make (threePoints);
    Mouse m (*editor);

    // Disabled through a parent: presses, drags and double clicks change nothing.
    juce::Component parent;
    parent.addAndMakeVisible (*editor);
    // The editor's own enabled flag is untouched, but JUCE counts a component as disabled when its
    // parent is. Mouse calls the handlers directly, so they have to make this check themselves.
    parent.setEnabled (false);
    m.click (50, 20);
    m.drag (100, 50, 150, 10);
    m.doubleClick (100, 50);
    expectPoints (table->getPointsCopy(), threePoints, "disabled");
    parent.setEnabled (true);

    // Hovering over the editor marks the segment under the mouse, full height.
    editor->mouseMove (m.event ({ 140, 30 }, false));
    // x 140 lies between the middle point at 100 and the end at 200, which gives a strip from 100
    // that is 100 wide.
    EXPECT_EQ (editor->getHighlightedArea(), juce::Rectangle<int> (100, 0, 100, height));
    editor->mouseExit (m.event ({ 140, 30 }, false));
    EXPECT_TRUE (editor->getHighlightedArea().isEmpty());
    // The parent is a local and goes away before the fixture's editor, so the two are separated
    // first.
    parent.removeChildComponent (editor.get());

    // Handles are larger on touch devices.
    EXPECT_EQ (editor->getDragPoint (0)->getWidth(), 20);
    EXPECT_EQ (editor->getDragPoint (1)->getWidth(), 14);
    // The device type is shared by the whole program. The handles are made again to take up the
    // new size, their widths are stored, and the desktop type is restored before the checks. Both
    // widths grow by 2.5: 20 to 50 and 14 to 35.
    DeviceSimulator::setDeviceType (DeviceSimulator::iPad);
    editor->createDragPoints();
    const auto start = editor->getDragPoint (0)->getWidth(), middle = editor->getDragPoint (1)->getWidth();
    DeviceSimulator::setDesktop();
    EXPECT_EQ (start, 50);
    EXPECT_EQ (middle, 35);
}

TEST_F (Editing, ValueTextAndLabelListeners)
{
    make (threePoints);
    table->setXTextConverter ([] (float x) { return "x" + juce::String (x, 1); });
    EXPECT_EQ (editor->getPopupText (0.5f, 0.25f), "x0.5 | 25%");

    // An empty converter is accepted and the value is then shown as a plain number. The x
    // converter set above is not affected.
    table->setYTextConverter ({});
    EXPECT_EQ (editor->getPopupText (0.5f, 0.25f), "x0.5 | 0.25");

    // Writes every call down as text, so that one comparison covers the order, the number and the
    // arguments of the calls.
    struct Recorder : TableEditor::EditListener
    {
        void pointDragStarted (juce::Point<int> p, float, float) override { events.add ("start " + p.toString()); }
        void pointDragged (juce::Point<int>, float x, float y) override
        {
            events.add ("drag " + juce::String (x, 2) + " " + juce::String (y, 2));
        }
        void pointDragEnded() override { events.add ("end"); }
        juce::StringArray events;
    } recorder;

    editor->addEditListener (&recorder);
    // Added twice on purpose: the expected text has each event once, so a listener that is already
    // registered must not be called twice.
    editor->addEditListener (&recorder);
    Mouse m (*editor);
    m.down (100, 50);
    // A single drag event instead of dragTo, which would send four and record four entries.
    m.te.mouseDrag (m.event ({ 100, 30 }, true));
    m.up (100, 30);
    editor->removeEditListener (&recorder);
    // After the removal this drag must add nothing to the record.
    m.drag (100, 30, 100, 50);

    // The start position is the top left corner of the handle: 14 pixels wide and centred on (100,
    // 50), it begins at (93, 43). The drag values are the point's own, so pixel 30 reads as 0.70.
    EXPECT_EQ (recorder.events.joinIntoString ("|"), "start 93, 43|drag 0.50 0.70|end");
}

TEST_F (Editing, TheDataObjectMakesTheEditorAndCopyAndPasteCarryTheText)
{
    // createEditor depends on a factory that is set for the whole program. It must be installed
    // before the call and is taken out again below, so that later tests do not inherit it.
    ComplexDataEditors::install();
    std::unique_ptr<juce::Component> c (ComplexDataUIBase::createEditor (table.get()));
    auto* te = dynamic_cast<TableEditor*> (c.get());
    ASSERT_NE (te, nullptr);
    EXPECT_EQ (te->getEditedTable(), table.get());
    EXPECT_EQ (te->getObjectTypeName(), "Table Data");
    ComplexDataEditorFactory::set (nullptr);

    // Another kind of data object is ignored; a table is taken.
    SliderPackData::Ptr pack (new SliderPackData());
    // A slider pack is also a ComplexDataUIBase, so the call compiles for it; the editor has to
    // look at the actual type and keep the table it has.
    te->setComplexDataUIBase (pack.get());
    EXPECT_EQ (te->getEditedTable(), table.get());

    LookupPtr other (new SampleLookupTable());
    other->setPoints (toArray (fourPoints));
    te->setComplexDataUIBase (other.get());
    EXPECT_EQ (te->getEditedTable(), other.get());
    // The handles are there without a pump: a new table builds them at once, while a change of
    // points inside the table waits for the message thread.
    EXPECT_EQ (te->getNumDragPoints(), 4);

    // An editor without a table edits its own.
    TableEditor own;
    ASSERT_NE (own.getEditedTable(), nullptr);
    EXPECT_EQ (own.getEditedTable()->exportPoints(), "");

    te->copyAction();

    // Reading the text back shows whether the copy arrived. Without a working clipboard the test
    // is reported as skipped and the paste is not checked.
    if (juce::SystemClipboard::getTextFromClipboard() != other->exportPoints())
        GTEST_SKIP() << "no clipboard on this display";

    own.pasteAction();
    EXPECT_EQ (own.getEditedTable()->exportPoints(), other->exportPoints());
    EXPECT_EQ (own.getNumDragPoints(), 4);
}

TEST (TableEditorDrawing, OutlinesAreOneDevicePixelAtAnyScale)
{
    juce::ScopedJuceInitialiser_GUI gui;
    LookupPtr table (new SampleLookupTable());
    TableEditor te (nullptr, table.get());
    te.setSize (20, 20);

    // Overrides nothing, so the test draws with the default methods of the interface.
    struct Defaults : TableEditor::LookAndFeelMethods
    {
    } laf;

    // Starts fully transparent, so any alpha above 0 means that something was drawn. At scale 2
    // its 40 pixels hold the 20 of the editor.
    juce::Image img (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (img);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        laf.drawTableBackground (g, te, { 0.0f, 0.0f, 20.0f, 20.0f }, 0.0);
    }

    // The top edge: one device row drawn, the next one left empty.
    EXPECT_GT (img.getPixelAt (20, 0).getAlpha(), 0);
    // A line one editor unit thick would cover two rows at this scale and fill this one as well.
    EXPECT_EQ (img.getPixelAt (20, 1).getAlpha(), 0);
    EXPECT_EQ (img.getPixelAt (20, 20).getAlpha(), 0) << "only the outline";
}

TEST (TableEditorDrawing, MatchesItsReference)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Image sheet (juce::Image::ARGB, 420, 250, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff202020));

    // Two points share x 0.55, which gives a vertical step, and the curves of 0.2 and 0.9 bend in
    // opposite directions.
    const auto points = toArray ({ { 0.0f, 0.1f, 0.5f },
                                   { 0.3f, 0.8f, 0.2f },
                                   { 0.55f, 0.4f, 0.9f },
                                   { 0.55f, 0.6f, 0.5f },
                                   { 1.0f, 0.2f, 0.5f } });

    // The ruler follows the table's read position (a content change tells it again).
    const auto tableAt = [&] (float position)
    {
        LookupPtr t (new SampleLookupTable());
        t->setPoints (points);
        t->sendDisplayPositionMessage (position, juce::sendNotificationSync);
        return t;
    };

    // The engine's style, with the ruler at 0.4 and a point under the mouse with its label.
    auto table = tableAt (0.4f);
    TableEditor plain (nullptr, table.get());
    plain.setSize (200, 110);
    Mouse m (plain);
    // The second point is at x 0.3 * 200 = 60 and y (1 - 0.8) * 110 = 22. The button is not
    // released, so the point is still held when the sheet is painted.
    m.down (60, 22);
    EXPECT_FLOAT_EQ (plain.getRuler().getValue(), 0.4f);

    // Custom colours, the ruler at the start.
    auto startTable = tableAt (0.0f);
    TableEditor custom (nullptr, startTable.get());
    custom.setSize (200, 110);
    custom.setUseCustomColours (true);
    custom.setColour (TableEditor::bgColour, juce::Colour (0xff303a48));
    custom.setColour (TableEditor::lineColour, juce::Colour (0xffe0a040));
    custom.setColour (TableEditor::fillColour, juce::Colour (0x40e0a040));
    custom.setColour (TableEditor::rulerColour, juce::Colour (0xff60c0ff));

    // Without a table.
    TableEditor empty;
    // A new editor comes with a table of its own, so it has to be taken away to reach this state.
    empty.setEditedTable (nullptr);
    empty.setSize (200, 110);

    const std::pair<TableEditor*, juce::Point<int>> placed[] = { { &plain, { 5, 5 } },
                                                                 { &custom, { 215, 5 } },
                                                                 { &empty, { 5, 130 } } };

    for (auto& [te, origin] : placed)
    {
        // setOrigin adds to the current origin, so without restoring the state the second editor
        // would be placed relative to the first. The clip is undone in the same way.
        juce::Graphics::ScopedSaveState s (g);
        g.setOrigin (origin);
        g.reduceClipRegion (te->getLocalBounds());
        // Paints the child components too, such as the handles, with no window on the screen.
        te->paintEntireComponent (g, true);
    }

    test::expectMatchesReference (sheet, tableEditorReferenceFolder, "table-editor", 0.01, 24, 1);

    // The label is left out when it is at least as wide as the editor.
    TableEditor narrow (nullptr, table.get());
    narrow.setSize (40, 60);
    narrow.popupFunction = [] (float, float) { return juce::String ("a rather long value text"); };
    Mouse n (narrow);
    // In 40 by 60 pixels the second point is at (0.3 * 40, 0.2 * 60) = (12, 12). The assert
    // matters: with no point held, neither image would have a reason to show a label and the
    // comparison would prove nothing.
    n.down (12, 12);
    ASSERT_NE (narrow.getCurrentlyDraggedPoint(), nullptr);

    juce::Image withLabel (juce::Image::ARGB, 40, 60, true), withoutLabel (juce::Image::ARGB, 40, 60, true);
    {
        juce::Graphics g1 (withLabel);
        narrow.paintEntireComponent (g1, true);
    }
    n.up (12, 12);
    {
        juce::Graphics g2 (withoutLabel);
        narrow.paintEntireComponent (g2, true);
    }
    // One image was painted with the point held and one after its release. With no tolerance at
    // all they must be equal, so holding a point may not change anything else in the drawing.
    test::expectMatchesImage (withLabel, withoutLabel, "narrow-label", 0.0, 0);
}

} // namespace vezu
