/*
 * Shows a table's curve as a filled path with one draggable handle per curve point, and turns
 * mouse gestures into edits of that table. The handles are the working copy: an edit changes them,
 * updateTable sorts them and writes the whole list into the table, and refreshGraph then reads the
 * table back to build the path. Adding, moving and bending first wrap themselves in a TableAction
 * when the table has an undo manager; the action calls the same method again with undo switched
 * off. Changes from elsewhere arrive through tablePointsChanged, which rebuilds the handles on the
 * message thread unless one is held. The ruler is a separate child, so a new read position
 * repaints it and not the handle list.
 */
#include "ui/complexdata/TableEditor.h"

#include "processors/core/Processor.h"
#include "runtime/containers/ExternalDataHolder.h"

#include "runtime/converters/DeviceSimulator.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/look/PixelAlignedDrawer.h"

namespace vezu
{

namespace
{
// The line from bottom left to top right that createDragPointsFrom puts in place of an empty list.
// Built on the first call; callers get a reference and have to copy it before changing anything.
const juce::Array<Table::CurvePoint>& defaultLine()
{
    static const juce::Array<Table::CurvePoint> line{ Table::CurvePoint{ 0.0f, 0.0f, 0.5f },
                                                      Table::CurvePoint{ 1.0f, 1.0f, 0.5f } };
    return line;
}

// Reads the handles in array order without sorting them. It serves both as the list written to the
// table and as the before and after snapshots of an undo step.
juce::Array<Table::CurvePoint> handlePointsOf (const TableEditor& te)
{
    juce::Array<Table::CurvePoint> points;
    points.ensureStorageAllocated (te.getNumDragPoints());

    for (int i = 0; i < te.getNumDragPoints(); ++i)
        points.add (te.getDragPoint (i)->getGraphPoint());

    return points;
}

// Orders handles from left to right for the array's sort. Equal x gives 0, so a sort that retains
// order leaves two handles on the same x as they were.
struct ByX
{
    static int compareElements (const TableEditor::DragPoint* a, const TableEditor::DragPoint* b) noexcept
    {
        const auto ax = a->getGraphPoint().x, bx = b->getGraphPoint().x;
        return ax < bx ? -1 : (bx < ax ? 1 : 0);
    }
};
} // namespace

// Look-and-feel ---------------------------------------------------------------------------------

TableEditor::LookAndFeelMethods::~LookAndFeelMethods() = default;

// refreshGraph passes the answer on when it has the table build the path, so an override decides
// whether drawTablePath receives a closed shape.
bool TableEditor::LookAndFeelMethods::shouldClosePath()
{
    return true;
}

void TableEditor::LookAndFeelMethods::drawTableBackground (juce::Graphics& g, TableEditor& te,
                                                           juce::Rectangle<float> area, double)
{
    if (te.isUsingCustomColours())
    {
        g.setColour (te.findColour (bgColour));
        g.fillRect (area);
        return;
    }

    // The cast picks the alpha overload that counts from 0 to 255: 0x1a is 26 of 255, about 10 %
    // opaque.
    g.setColour (juce::Colour (0xffd3d3d3).withAlpha ((juce::uint8) 0x1a));
    PixelAlignedDrawer (g, &te).drawRect (area);
}

// The path arrives already scaled to the editor's pixels by refreshGraph, so it is drawn as it is
// and the area is not needed.
void TableEditor::LookAndFeelMethods::drawTablePath (juce::Graphics& g, TableEditor& te, juce::Path& p,
                                                     juce::Rectangle<float>, float lineThickness)
{
    if (te.isUsingCustomColours())
    {
        g.setColour (te.findColour (fillColour));
        g.fillPath (p);
        g.setColour (te.findColour (lineColour));
        g.strokePath (p,
                      juce::PathStrokeType (lineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        return;
    }

    GlobalVezuLookAndFeel::fillDataPath (g, p);
}

// Draws in the handle's own coordinates, not the editor's. Both branches leave 3 pixels free on
// every side, so the grab area is larger than the visible square.
void TableEditor::LookAndFeelMethods::drawTablePoint (juce::Graphics& g, TableEditor& te,
                                                      juce::Rectangle<float> tablePoint, bool, bool isHover, bool)
{
    // A fifth of the visible width: a 20 pixel handle shows a 14 pixel square with a corner of
    // 2.8.
    const auto corner = (tablePoint.getWidth() - 6.0f) * 0.2f;

    if (te.isUsingCustomColours())
    {
        g.setColour (te.findColour (lineColour));
        g.fillRoundedRectangle (tablePoint.reduced (3.0f), corner);
        return;
    }

    const juce::Rectangle<float> r (3.0f, 3.0f, tablePoint.getWidth() - 6.0f, tablePoint.getWidth() - 6.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
    g.drawRoundedRectangle (r, corner, isHover ? 2.0f : 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (r, corner);
}

void TableEditor::LookAndFeelMethods::drawTableRuler (juce::Graphics& g, TableEditor& te, juce::Rectangle<float> area,
                                                      float lineThickness, double rulerPosition)
{
    // The position is normalised: 0.25 on a ruler 400 pixels wide draws at x = 100.
    const auto x = (float) rulerPosition * area.getWidth();

    if (te.isUsingCustomColours())
    {
        g.setColour (te.findColour (rulerColour));
        g.drawLine (x, 0.0f, x, area.getHeight(), lineThickness);
        return;
    }

    g.setColour (juce::Colour (0xffd3d3d3).withAlpha ((juce::uint8) 0x0d));
    // A 10 pixel band centred on the line. At position 0 the left half would lie outside, so the
    // band starts at 0 and is 5 pixels wide.
    g.fillRect (juce::jmax (x - 5.0f, 0.0f), 0.0f, rulerPosition == 0.0 ? 5.0f : 10.0f, area.getHeight());
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    g.drawLine (x, 0.0f, x, area.getHeight(), 0.5f);
}

// Uses the overlay colours with or without custom colours; the editor's constructor gives them
// defaults. Frame and text share one colour.
void TableEditor::LookAndFeelMethods::drawTableValueLabel (juce::Graphics& g, TableEditor& te, juce::Font f,
                                                           const juce::String& text, juce::Rectangle<int> textBox)
{
    if (!te.isValueLabelShown())
        return;

    g.setFont (f);
    g.setColour (te.findColour (overlayBgColour));
    g.fillRect (textBox);
    g.setColour (te.findColour (overlayTextColour));
    PixelAlignedDrawer (g, &te).drawRect (textBox.toFloat());
    g.drawText (text, textBox, juce::Justification::centred, false);
}

// Edit listener ---------------------------------------------------------------------------------

TableEditor::EditListener::~EditListener() = default;
// Empty bodies, so a listener overrides just the events it wants.
void TableEditor::EditListener::pointDragStarted (juce::Point<int>, float, float) {}
void TableEditor::EditListener::pointDragEnded() {}
void TableEditor::EditListener::pointDragged (juce::Point<int>, float, float) {}
void TableEditor::EditListener::curveChanged (juce::Point<int>, float) {}

// Drag point ------------------------------------------------------------------------------------

TableEditor::DragPoint::DragPoint (bool isStart, bool isEnd) : isStartPoint (isStart), isEndPoint (isEnd)
{
    // The handle has no table area yet, so only its size is set; setTableArea and a position call
    // place it later.
    const auto size = getHandleSize();
    setSize (size, size);
}

// Side length of the square in pixels. It is also the hit area, since getPointUnder tests the
// bounds; hence the larger touch sizes.
int TableEditor::DragPoint::getHandleSize() const noexcept
{
    const bool touch = DeviceSimulator::getDeviceType() != DeviceSimulator::Desktop;

    if (isStartOrEnd())
        return touch ? 50 : 20;

    return touch ? 35 : 14;
}

void TableEditor::DragPoint::mouseEnter (const juce::MouseEvent&)
{
    // The pointer has left the bare curve for a handle, so the highlighted segment goes.
    if (auto* te = findParentComponentOfClass<TableEditor>())
        te->clearHighlight();

    over = true;
    repaint();
}

void TableEditor::DragPoint::mouseExit (const juce::MouseEvent&)
{
    over = false;
    repaint();
}

// The editor is looked up at paint time; a handle without one as parent draws nothing.
void TableEditor::DragPoint::paint (juce::Graphics& g)
{
    if (auto* te = findParentComponentOfClass<TableEditor>())
        te->getTableLookAndFeel().drawTablePoint (g, *te, getLocalBounds().toFloat(), isStartOrEnd(), over, false);
}

// Only the pixel size changes. The normalised x and y stay, so the handle is centred anew on the
// same curve point.
void TableEditor::DragPoint::setTableArea (int width, int height)
{
    tableArea = { 0, 0, width, height };
    updateBounds();
}

void TableEditor::DragPoint::setCurve (float newCurve)
{
    curve = juce::jlimit (0.0f, 1.0f, newCurve);
}

// A tenth of the delta is added: 0.5 with a delta of 1.0 becomes 0.6. setCurve keeps the result
// within 0 and 1, so dragging on past a limit has no further effect.
void TableEditor::DragPoint::changeCurve (float delta)
{
    setCurve (curve + delta * 0.1f);
}

// Moves the centre to a pixel as far as the handle may move. In a 200 by 100 area the pixel (50,
// 25) gives x = 0.25 and y = 0.75, as pixels count downwards and y upwards. A start or end handle
// keeps its x.
void TableEditor::DragPoint::setPosition (juce::Point<int> pixel)
{
    // An editor not laid out yet has no area; its pixels then count against one pixel.
    const auto w = (float) juce::jmax (1, tableArea.getWidth());
    const auto h = (float) juce::jmax (1, tableArea.getHeight());

    if (!isStartOrEnd())
        x = (float) pixel.x / w;

    // -1 stands for no lock. applyEdgeLocks limits its values to 0 to 1, so a lock it sets cannot
    // be taken for -1.
    if (constantValue == -1.0f)
        y = 1.0f - (float) pixel.y / h;

    updateBounds();
}

// Takes both coordinates whatever the handle's kind or lock, which addDragPoint needs to place a
// new one. The table area must be set before, because the pixels are divided by it.
void TableEditor::DragPoint::setPositionUnchecked (juce::Point<int> pixel)
{
    const auto w = (float) juce::jmax (1, tableArea.getWidth());
    const auto h = (float) juce::jmax (1, tableArea.getHeight());
    x = (float) pixel.x / w;
    y = 1.0f - (float) pixel.y / h;
    updateBounds();
}

// Stores normalised values directly, so a table point does not pass through whole pixels. With 200
// pixels, x = 0.333 stays 0.333; by way of pixel 67 it would become 0.335.
void TableEditor::DragPoint::setGraphPosition (float newX, float newY)
{
    x = newX;
    y = newY;
    updateBounds();
}

// The centre in table pixels. It hides the component's own getPosition, which gives the top left
// corner of the bounds.
juce::Point<int> TableEditor::DragPoint::getPosition() const
{
    // Rounded, not truncated: a point stored from a pixel reads back a hair below it, so a
    // truncated centre would creep one pixel up and left on every grab.
    return { juce::roundToInt ((float) tableArea.getWidth() * x),
             juce::roundToInt ((1.0f - y) * (float) tableArea.getHeight()) };
}

// Call after any change of x, y or the table area, or the handle stays where it was. Handles at
// the border reach beyond the editor: a 20 pixel start handle has its left edge at -10.
void TableEditor::DragPoint::updateBounds()
{
    const auto size = getHandleSize();
    setBounds (juce::Rectangle<int> (size, size).withCentre (getPosition()));
}

// Ruler -----------------------------------------------------------------------------------------

TableEditor::Ruler::Ruler()
{
    // The ruler covers the whole editor and lies on top; if it took clicks, neither the handles
    // nor the editor would get them.
    setInterceptsMouseClicks (false, false);
    // Made here so that setValue, which may run on another thread, just copies an existing
    // pointer.
    self = this;
}

void TableEditor::Ruler::setValue (float newValue)
{
    // Stores and compares in one atomic step, so an unchanged position costs no repaint. Relaxed
    // order is enough, as no other data is handed over with the value.
    if (value.exchange (newValue, std::memory_order_relaxed) == newValue)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        repaint();
        return;
    }

    // Only the repaint is posted, not the value: paint reads the newest one, so several waiting
    // messages all show the latest position. The pointer is checked in case the ruler went first.
    juce::MessageManager::callAsync (
        [safe = self]
        {
            if (auto* r = safe.getComponent())
                r->repaint();
        });
}

void TableEditor::Ruler::paint (juce::Graphics& g)
{
    // Without a table there is no read position to show.
    if (auto* te = findParentComponentOfClass<TableEditor>(); te != nullptr && te->getEditedTable() != nullptr)
        te->getTableLookAndFeel().drawTableRuler (g, *te, getLocalBounds().toFloat(), te->getLineThickness(),
                                                  (double) getValue());
}

// Table action ----------------------------------------------------------------------------------

// The old position and curve are not needed: undo restores the whole point list kept before.
// Working from that snapshot, undo and redo still reach the table after the editor is gone; a
// failed step there would make the undo manager clear its whole history, other edits included.
TableEditor::TableAction::TableAction (TableEditor* e, int k, int i, int newX, int newY, float c, int, int, float)
    : editor (e), kind (k), index (i), x (newX), y (newY), curve (c)
{
}

// Runs for the first execution and again for each redo. The first one makes the edit through the
// editor with undo switched off, or it would create another action; a redo just puts the stored
// result back.
bool TableEditor::TableAction::perform()
{
    if (performedOnce)
        return apply (after);

    auto* te = editor.getComponent();

    if (te == nullptr)
        return false;

    // Remembers which table was edited, so undo goes to that one even if the editor shows another
    // by then. The snapshot on the next line has to come before the edit.
    table = te->getEditedTable();
    before = handlePointsOf (*te);

    switch (kind)
    {
    // Without undo addDragPoint only makes the handle, so the table is written here. The other two
    // kinds write it themselves.
    case Add:
        te->addDragPoint (x, y, curve, false, false, false);
        te->updateTable (false);
        te->refreshGraph();
        te->repaint();
        break;

    // Moves the existing handle instead of rebuilding the list, which would let go of the handle
    // under the mouse in the middle of a drag.
    case Drag:
        te->changePointPosition (index, x, y, false);
        break;

    case Curve:
        te->updateCurve (x, y, curve, false);
        break;

    default:
        break;
    }

    // Taken from the handles and not from the arguments, so it holds what really came out, with
    // edge locks and curve limits applied.
    after = handlePointsOf (*te);
    performedOnce = true;
    return true;
}

bool TableEditor::TableAction::undo()
{
    return apply (before);
}

// Restores a whole point list. If the editor still shows this table, the handles are replaced and
// then written out; otherwise the list goes straight into the table.
bool TableEditor::TableAction::apply (const juce::Array<Table::CurvePoint>& points)
{
    auto* t = table.get();

    if (t == nullptr)
        return false;

    if (auto* te = editor.getComponent(); te != nullptr && te->getEditedTable() == t)
    {
        // The handles come first, because updateTable writes them into the table, and the graph
        // last, because it is built from the table.
        te->createDragPointsFrom (points);
        te->updateTable (true);
        te->refreshGraph();
        return true;
    }

    t->setPoints (points);
    return true;
}

// Editor ----------------------------------------------------------------------------------------

TableEditor::TableEditor (juce::UndoManager* undoManager, Table* table) : font (juce::Font (14.0f))
{
    self = this;
    // The default text for the label at a held handle; paint falls back to the same text if the
    // function is emptied.
    popupFunction = [this] (float x, float y) { return getPopupText (x, y); };

    setSpecialLookAndFeel (&ownLookAndFeel, false);

    setColour (bgColour, juce::Colour (0x00000000));
    setColour (lineColour, juce::Colour (0xffffffff));
    setColour (fillColour, juce::Colour (0x33ffffff));
    setColour (rulerColour, juce::Colour (0xffffffff));
    setColour (overlayTextColour, juce::Colour (0xdd000000));
    setColour (overlayBgColour, juce::Colour (0xbbffffff));

    // Has to exist before a table is set or the editor is resized, since resized and
    // setDisplayedIndex use the ruler without a check.
    ruler = std::make_unique<Ruler>();
    addAndMakeVisible (*ruler);
    ruler->setAlwaysOnTop (true);

    // Without a table the editor makes one and keeps it in ownTable, so there is always something
    // to edit after construction.
    if (table == nullptr)
    {
        ownTable = new SampleLookupTable();
        table = ownTable.get();
    }

    setEditedTable (table);

    // The manager is stored in the table, not here; getUndoManager asks the table for it on every
    // edit.
    if (undoManager != nullptr)
        table->setUndoManager (undoManager);
}

TableEditor::~TableEditor()
{
    // Stops listening while the members are still there, so no table event can reach a half
    // destroyed editor.
    setEditedTable (nullptr);
    ruler.reset();
    dragPoints.clear();

    // The own look-and-feel goes with the editor; nothing may point at it then.
    setLookAndFeel (nullptr);
}

// Leaves the old table's updater before joining the new one's, so setting the same table twice
// does not register the editor twice. Null empties the editor, and paint then shows a text
// instead.
void TableEditor::setEditedTable (Table* newTable)
{
    if (auto* old = editedTable.get())
        old->getUpdater().removeEventListener (this);

    editedTable = newTable;

    if (newTable == nullptr)
    {
        currentlyDraggedPoint = nullptr;
        dragPoints.clear();
        path.clear();
        repaint();
        return;
    }

    newTable->getUpdater().addEventListener (this);
    createDragPoints();
    refreshGraph();

    // Takes over the table's last read position, so the ruler is right before the next position
    // event.
    const auto position = newTable->getUpdater().getLastDisplayPosition();
    displayIndex.store (position);

    if (ruler != nullptr)
        ruler->setValue (position);
}

// Null disconnects the editor, while data of another kind leaves the current table in place.
void TableEditor::setComplexDataUIBase (ComplexDataUIBase* newData)
{
    if (newData == nullptr)
        setEditedTable (nullptr);
    else if (auto* t = dynamic_cast<Table*> (newData))
        setEditedTable (t);
}

void TableEditor::setEditProperties (const juce::var& properties)
{
    editProperties.setEditSettingsFromJSON (properties);

    // A step count of -1 means no grid: earlier snap values stay and no edge is locked.
    if (editProperties.numSteps == -1)
        return;

    snapValues.clearQuick();

    // 0 or another negative count gives no steps, only the right edge.
    for (int i = 0, n = editProperties.numSteps; i < n; ++i)
        snapValues.add ((float) i / (float) n);

    // Four steps give 0, 0.25, 0.5 and 0.75 from the loop; this adds the right edge as the last
    // snap position.
    snapValues.add (1.0f);

    applyEdgeLocks();
}

void TableEditor::applyEdgeLocks()
{
    // Kept over every rebuild of the handles: a rebuild follows each edit, so a lock the new
    // handles dropped would hold for the first drag only.
    if (editProperties.numSteps == -1 || dragPoints.isEmpty())
        return;

    // Testing against -0.5 tells the free value -1 from a lock without an exact comparison. 0.3
    // locks the edge at 0.3, and -0.2 counts as a lock at 0.
    if (editProperties.fixLeftEdge > -0.5f)
        dragPoints.getFirst()->setConstantValue (juce::jlimit (0.0f, 1.0f, editProperties.fixLeftEdge));

    if (editProperties.fixRightEdge > -0.5f)
        dragPoints.getLast()->setConstantValue (juce::jlimit (0.0f, 1.0f, editProperties.fixRightEdge));
}

// The values are normalised, as snapXValueToGrid multiplies them by the width. Anything but an
// array is ignored; an empty array turns snapping off.
void TableEditor::setSnapValues (const juce::var& values)
{
    if (auto* a = values.getArray())
    {
        snapValues.clearQuick();

        for (const auto& v : *a)
            snapValues.add ((float) v);
    }
}

void TableEditor::setUseCustomColours (bool shouldUse)
{
    useCustomColours = shouldUse;
    repaint();
}

void TableEditor::addEditListener (EditListener* l)
{
    const juce::ScopedLock sl (listenerLock);

    // A listener already in the list is not added again, so it gets each event once.
    for (auto& existing : editListeners)
        if (existing.get() == l)
            return;

    editListeners.add (l);
}

void TableEditor::removeEditListener (EditListener* l)
{
    const juce::ScopedLock sl (listenerLock);

    // Runs backwards because a removal shifts the later entries. Entries whose listener no longer
    // exists are dropped on the way.
    for (int i = editListeners.size(); --i >= 0;)
        if (editListeners.getReference (i).get() == l || editListeners.getReference (i).get() == nullptr)
            editListeners.remove (i);
}

void TableEditor::setDisplayedIndex (float newIndex)
{
    displayIndex.store (newIndex);
    ruler->setValue (newIndex);
}

// The stored index is as it was given; it is limited to 0 to 1 only on reading.
float TableEditor::getLastIndex() const noexcept
{
    return juce::jlimit (0.0f, 1.0f, displayIndex.load());
}

void TableEditor::tablePositionChanged (float position)
{
    setDisplayedIndex (position);
}

void TableEditor::tablePointsChanged (int)
{
    // Any thread may write the table; the handles are rebuilt on the message thread, and never
    // under the mouse's point (the editor's own write-backs would replace it).
    juce::MessageManager::callAsync (
        [safe = self]
        {
            if (auto* te = safe.getComponent())
            {
                // Tested when the message runs, not when it was posted, so a handle grabbed in
                // between is kept too.
                if (te->currentlyDraggedPoint.getComponent() == nullptr)
                {
                    te->createDragPoints();
                    te->refreshGraph();
                }
            }
        });
}

void TableEditor::addDragPoint (int x, int y, float curve, bool isStart, bool isEnd, bool useUndoManager)
{
    // With undo the action is performed at once and comes back here with undo off, to the code
    // below. The undo manager owns the action.
    if (auto* um = getUndoManager (useUndoManager))
    {
        um->perform (new TableAction (this, TableAction::Add, -1, x, y, curve, -1, -1, -1.0f));
        return;
    }

    auto* dp = new DragPoint (isStart, isEnd);
    dp->setCurve (curve);
    dp->setTableArea (getWidth(), getHeight());
    dp->setPositionUnchecked ({ x, y });
    addAndMakeVisible (dp);
    // Presses and drags on the handle also reach the editor's mouse methods, which do the actual
    // moving.
    dp->addMouseListener (this, false);
    insertSorted (dp);

    // A new inner point is not held, so the gesture that made it does not go on to drag it.
    if (!isStart && !isEnd)
        currentlyDraggedPoint = nullptr;
}

// Binary search for the place after the last handle with the same or a smaller x: 0.5 goes to
// index 2 of 0, 0.5, 1. The handles must already be in order, which the sort in updateTable sees
// to.
void TableEditor::insertSorted (DragPoint* dp)
{
    const auto px = dp->getGraphPoint().x;
    int lo = 0, hi = dragPoints.size();

    while (lo < hi)
    {
        const auto mid = (lo + hi) / 2;

        if (px < dragPoints.getUnchecked (mid)->getGraphPoint().x)
            hi = mid;
        else
            lo = mid + 1;
    }

    dragPoints.insert (lo, dp);
}

// Appends without searching for a place, so the points must come in table order. The caller says
// which of them are the edges.
void TableEditor::createDragPointFromTablePoint (const Table::CurvePoint& p, bool isStart, bool isEnd)
{
    auto* dp = new DragPoint (isStart, isEnd);
    dp->setCurve (p.curve);
    dp->setTableArea (getWidth(), getHeight());
    dp->setGraphPosition (p.x, p.y);
    addAndMakeVisible (dp);
    dp->addMouseListener (this, false);
    dragPoints.add (dp);
}

void TableEditor::removeDragPoint (DragPoint* dp)
{
    // Start and end handles cannot be removed, so the curve keeps both of its ends.
    if (dp == nullptr || dp->isStartOrEnd() || !dragPoints.contains (dp))
        return;

    // This also deletes the handle; dp must not be used afterwards.
    dragPoints.removeObject (dp);
    updateTable (true);
    refreshGraph();
    repaint();
}

// x and y are the new centre in pixels, and an index without a handle is ignored. The sort in
// updateTable can move the handle to another index, so look the index up again before the next
// call.
void TableEditor::changePointPosition (int index, int x, int y, bool useUndoManager)
{
    auto* dp = dragPoints[index];

    if (dp == nullptr)
        return;

    if (auto* um = getUndoManager (useUndoManager))
    {
        const auto old = dp->getPosition();
        um->perform (new TableAction (this, TableAction::Drag, index, x, y, 0.0f, old.x, old.y, 0.0f));
        return;
    }

    dp->setPosition ({ x, y });
    updateTable (false);
    refreshGraph();
    repaint();
}

// Bends the segment around x. A segment's curve is kept in its right handle, so that one changes;
// an x outside the segments does nothing.
void TableEditor::updateCurve (int x, int y, float delta, bool useUndoManager)
{
    auto* left = getPrevPoint (x);
    auto* right = getNextPoint (x);

    if (right == nullptr)
        return;

    if (auto* um = getUndoManager (useUndoManager))
    {
        um->perform (new TableAction (this, TableAction::Curve, -1, x, y, delta, x, y, -delta));
        return;
    }

    // A falling segment turns the sign: a delta of 0.4 changes the curve by -0.04 there and by
    // 0.04 on a rising one. This comes after the undo branch, so the action carries the plain
    // delta and the sign turns once.
    if (left != nullptr && left->getGraphPoint().y > right->getGraphPoint().y)
        delta = -delta;

    right->changeCurve (delta);
    updateTable (true);
    refreshGraph();
}

// Writes the handles into the table, the one direction in which edits travel. The steps of a drag
// pass false, and the release passes true for the lookup table.
void TableEditor::updateTable (bool refreshLookupTable)
{
    auto* t = editedTable.get();

    if (t == nullptr)
        return;

    if (dragPoints.size() > 1)
    {
        ByX sorter;
        // The second argument keeps handles with equal x in their present order, so they do not
        // change places from one write to the next.
        dragPoints.sort (sorter, true);
    }

    t->setPoints (handlePointsOf (*this), -1, refreshLookupTable);
}

void TableEditor::createDragPoints()
{
    auto* t = editedTable.get();
    createDragPointsFrom (t != nullptr ? t->getPointsCopy() : juce::Array<Table::CurvePoint>());
}

// Replaces all handles and thereby lets go of a held one. The list is taken by value because an
// empty one is exchanged for the default line.
void TableEditor::createDragPointsFrom (juce::Array<Table::CurvePoint> points)
{
    currentlyDraggedPoint = nullptr;
    dragPoints.clear();

    if (editedTable.get() != nullptr)
    {
        // An empty list reads as the default line, so it is edited as one.
        if (points.isEmpty())
            points = defaultLine();

        // A single point becomes both the start and the end handle, so there are two edges to lock
        // and to drag.
        if (points.size() == 1)
        {
            createDragPointFromTablePoint (points.getFirst(), true, false);
            createDragPointFromTablePoint (points.getFirst(), false, true);
        }
        else
        {
            for (int i = 0; i < points.size(); ++i)
                createDragPointFromTablePoint (points.getReference (i), i == 0, i == points.size() - 1);
        }

        applyEdgeLocks();
    }

    repaint();
}

void TableEditor::refreshGraph()
{
    path.clear();

    if (auto* t = editedTable.get())
    {
        t->buildCurvePath (path, getTableLookAndFeel().shouldClosePath(), true);

        // The path is moved to the origin first and then stretched to the editor's size; in the
        // other order the offset would be stretched too.
        const auto b = path.getBounds();
        const auto w = (float) getWidth(), h = (float) getHeight();

        // A side of zero length, in the path or in the editor, leaves the path unscaled; a flat
        // path would otherwise divide by zero.
        if (b.getWidth() > 0.0f && b.getHeight() > 0.0f && w > 0.0f && h > 0.0f)
            path.applyTransform (
                juce::AffineTransform::translation (-b.getX(), -b.getY()).scaled (w / b.getWidth(), h / b.getHeight()));
    }

    repaint();
}

// Returns the pixel of the first snap value near x, else x itself. The snap width is in pixels:
// with a width of 200, a snap width of 10 and a snap value of 0.25, x = 45 is 0.225, lies between
// 0.2 and 0.3 and becomes 50.
int TableEditor::snapXValueToGrid (int x) const
{
    const auto w = (float) getWidth();

    if (w <= 0.0f)
        return x;

    const auto n = (float) x / w;
    const auto e = editProperties.snapWidth / w;

    // Rounded: 0.9f × 200 lies just below 180.
    for (auto s : snapValues)
        if (s - e <= n && n < s + e)
            return juce::roundToInt (w * s);

    return x;
}

TableEditor::DragPoint* TableEditor::getPointUnder (int x, int y) const
{
    // Searches from the right, so where two handles overlap the later one is taken.
    for (int i = dragPoints.size(); --i >= 0;)
        if (auto* dp = dragPoints.getUnchecked (i); dp->getBounds().contains (x, y))
            return dp;

    return nullptr;
}

// The left handle of the segment around x, or null outside the segments. It compares the left
// edges of the bounds, not the centres; on a shared border the left segment wins.
TableEditor::DragPoint* TableEditor::getPrevPoint (int x) const
{
    for (int i = 0; i < dragPoints.size() - 1; ++i)
    {
        const auto a = dragPoints.getUnchecked (i)->getX();
        const auto b = dragPoints.getUnchecked (i + 1)->getX();

        // Sorted handles can have crossed left edges because their sizes differ: at a width of 200
        // an inner handle centred on 198 starts at 191, the end handle at 190.
        if (juce::jmin (a, b) <= x && x <= juce::jmax (a, b))
            return dragPoints.getUnchecked (i);
    }

    return nullptr;
}

// The same search as getPrevPoint, returning the other end. Both must use the same test, or the
// two handles would belong to different segments.
TableEditor::DragPoint* TableEditor::getNextPoint (int x) const
{
    for (int i = 0; i < dragPoints.size() - 1; ++i)
    {
        const auto a = dragPoints.getUnchecked (i)->getX();
        const auto b = dragPoints.getUnchecked (i + 1)->getX();

        if (juce::jmin (a, b) <= x && x <= juce::jmax (a, b))
            return dragPoints.getUnchecked (i + 1);
    }

    return nullptr;
}

// Falls back to the editor's own drawing methods, so callers always get a usable object.
TableEditor::LookAndFeelMethods& TableEditor::getTableLookAndFeel()
{
    if (auto* m = getSpecialLookAndFeel<LookAndFeelMethods> (this))
        return *m;

    return ownLookAndFeel;
}

juce::String TableEditor::getPopupText (float x, float y) const
{
    if (auto* t = editedTable.get())
        return t->getXValueText (x) + " | " + t->getYValueText (y);

    return juce::String (x, 2) + " | " + juce::String (y, 2);
}

// The edit methods read null as an order to do the work directly. The table must therefore give
// null for false, or a TableAction would keep starting new ones.
juce::UndoManager* TableEditor::getUndoManager (bool useUndo) const
{
    if (auto* t = editedTable.get())
        return t->getUndoManager (useUndo);

    return nullptr;
}

void TableEditor::copyAction()
{
    if (auto* t = editedTable.get())
        juce::SystemClipboard::copyTextToClipboard (t->toBase64String());
}

void TableEditor::pasteAction()
{
    if (auto* t = editedTable.get())
    {
        t->fromBase64String (juce::SystemClipboard::getTextFromClipboard());
        // The handles are rebuilt here at once, without waiting for the table's event.
        createDragPoints();
        refreshGraph();
    }
}

// Mouse -----------------------------------------------------------------------------------------

bool TableEditor::ignoresMouse (const juce::MouseEvent& e) const
{
    return !isEnabled() || e.mods.isAltDown();
}

void TableEditor::clearHighlight()
{
    highlightedArea = {};
    repaint();
}

void TableEditor::mouseMove (const juce::MouseEvent& e)
{
    // Moves over a handle arrive here as well, with positions relative to that handle, so they
    // leave the highlight alone.
    if (e.eventComponent == this)
    {
        const auto x = e.getPosition().x;
        auto* prev = getPrevPoint (x);
        auto* next = getNextPoint (x);

        if (prev != nullptr && next != nullptr)
        {
            const auto a = prev->getPosition().x, b = next->getPosition().x;
            highlightedArea = { juce::jmin (a, b), 0, std::abs (b - a), getHeight() };
        }
        else
            highlightedArea = {};
    }

    repaint();
}

void TableEditor::mouseExit (const juce::MouseEvent&)
{
    clearHighlight();
}

void TableEditor::mouseDown (const juce::MouseEvent& event)
{
    if (ignoresMouse (event))
        return;

    // The event may come from a handle; from here on its positions are the editor's.
    const auto e = event.getEventRelativeTo (this);

    grabCopyAndPasteFocus();
    repaint();

    // One gesture, one undo step.
    if (auto* um = getUndoManager (true))
        um->beginNewTransaction();

    const auto x0 = juce::roundToInt (e.position.x);
    const auto y0 = juce::roundToInt (e.position.y);
    // The hit test uses the snapped x, so a press close to a grid line finds the handle that sits
    // on it instead of adding a second one.
    const auto sx = snapXValueToGrid (x0);
    auto* hit = getPointUnder (sx, y0);

    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
    {
        if (hit != nullptr)
        {
            removeDragPoint (hit);

            if (auto* t = editedTable.get())
                t->getUpdater().sendContentChange (juce::sendNotificationAsync, -1);
        }

        // The starting height for bending: mouseDrag measures its first step from here.
        lastCurveDragY = e.position.y;
    }
    else if (hit != nullptr)
    {
        currentlyDraggedPoint = hit;
        const auto gp = hit->getGraphPoint();
        callEditListeners ([&] (EditListener& l) { l.pointDragStarted (hit->getBounds().getTopLeft(), gp.x, gp.y); });
    }
    else
    {
        highlightedArea = {};
        addDragPoint (snapXValueToGrid (sx), y0, 0.5f, false, false, true);
    }

    // Needed for a new point when there is no undo manager: addDragPoint has then made only the
    // handle, and this writes it into the table.
    updateTable (false);
    refreshGraph();
    repaint();
}

void TableEditor::mouseDrag (const juce::MouseEvent& event)
{
    if (ignoresMouse (event))
        return;

    const auto e = event.getEventRelativeTo (this);
    auto x = juce::roundToInt (e.position.x);
    auto y = juce::roundToInt (e.position.y);

    if (auto* dp = currentlyDraggedPoint.getComponent())
    {
        const auto w = getWidth(), h = getHeight();

        // Shift holds x at the place of the press, so the handle moves only up and down.
        if (e.mods.isShiftDown())
            x = juce::roundToInt (e.mouseDownPosition.x);

        const auto index = dragPoints.indexOf (dp);

        if (editProperties.allowSwap)
        {
            // Handles may pass each other here, but stay one pixel off both borders. The inner
            // jmax keeps the upper limit from falling below 1 in a very narrow editor.
            x = juce::jlimit (1, juce::jmax (1, w - 1), x);
        }
        else
        {
            // Without swapping, the neighbours' centres are the limits. A missing neighbour or an
            // edge handle opens the range to the border, 0 or the full width.
            auto* prev = dragPoints[index - 1];
            auto* next = dragPoints[index + 1];
            const auto lower = prev == nullptr || prev->isStart() ? 0 : prev->getPosition().x;
            const auto upper = next == nullptr || next->isEnd() ? w : next->getPosition().x;

            if (x < lower)
                x = lower;
            else
                x = juce::jmin (x, upper);
        }

        y = juce::jmax (0, juce::jmin (y, h));
        x = snapXValueToGrid (x);

        // x and y are requests: setPosition drops x for an edge handle and y for a locked one.
        // Each step joins the transaction begun at mouse down, so one undo takes back the whole
        // drag.
        changePointPosition (index, x, y, true);

        DragPoint* other = nullptr;

        if (dp->isStartOrEnd() && editProperties.syncStartEnd && dragPoints.size() > 1)
        {
            // The opposite edge follows in height and keeps its own x, so both ends of the curve
            // stay level.
            other = dp->isStart() ? dragPoints.getLast() : dragPoints.getFirst();

            if (other == dp)
                other = nullptr;
            else
                changePointPosition (dragPoints.indexOf (other), other->getPosition().x, y, true);
        }

        callEditListeners (
            [&] (EditListener& l)
            {
                // Listeners hear of the opposite edge first and of the dragged handle last.
                if (other != nullptr)
                {
                    const auto gp = other->getGraphPoint();
                    l.pointDragged (other->getBounds().getTopLeft(), gp.x, gp.y);
                }

                const auto gp = dp->getGraphPoint();
                l.pointDragged (dp->getBounds().getTopLeft(), gp.x, gp.y);
            });
    }
    else if (e.mods.isRightButtonDown())
    {
        const auto h = (float) juce::jmax (1, getHeight());
        // Upwards is positive: 25 pixels up in an editor 100 high give a delta of 1.0, which
        // changeCurve turns into 0.1. Each event counts from the one before, so the steps add up.
        const auto delta = ((float) y - lastCurveDragY) / h * -4.0f;
        lastCurveDragY = (float) y;
        updateCurve (x, y, delta, true);
    }
}

void TableEditor::mouseUp (const juce::MouseEvent& e)
{
    // A held point is always let go (Alt pressed during the drag would keep it held, and the
    // table's changes would never reach the handles again).
    if (ignoresMouse (e) && currentlyDraggedPoint.getComponent() == nullptr)
        return;

    currentlyDraggedPoint = nullptr;
    // The last write of the gesture, with the lookup table that the drag steps left out.
    updateTable (true);
    repaint();
    callEditListeners ([] (EditListener& l) { l.pointDragEnded(); });
}

void TableEditor::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;

    const auto e = event.getEventRelativeTo (this);
    // The place of the press, without snapping. Start and end handles are left alone.
    const auto down = e.mouseDownPosition.roundToInt();

    if (auto* dp = getPointUnder (down.x, down.y); dp != nullptr && !dp->isStartOrEnd())
    {
        if (currentlyDraggedPoint.getComponent() == dp)
            currentlyDraggedPoint = nullptr;

        dragPoints.removeObject (dp);
        updateTable (true);
    }

    updateTable (false);
    refreshGraph();
    repaint();
}

// Drawing ---------------------------------------------------------------------------------------

void TableEditor::paint (juce::Graphics& g)
{
    if (editedTable.get() == nullptr)
    {
        g.setFont (juce::Font (14.0f));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
        g.drawText ("No table", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    auto& laf = getTableLookAndFeel();
    const auto area = getTableArea().toFloat();
    laf.drawTableBackground (g, *this, area, (double) ruler->getValue());
    laf.drawTablePath (g, *this, path, area, lineThickness);

    if (auto* dp = currentlyDraggedPoint.getComponent())
    {
        const auto gp = dp->getGraphPoint();
        const auto text = popupFunction ? popupFunction (gp.x, gp.y) : getPopupText (gp.x, gp.y);
        const auto boxWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 10;
        const auto boxHeight = (int) font.getHeight() + 10;
        const auto w = getWidth(), h = getHeight();

        // The label is left out when the editor is not wider than its box.
        if (w > boxWidth)
        {
            // Centred on the handle, then pushed inside: a box of 60 at a handle on 190 in a width
            // of 200 moves from 160 to 140.
            auto boxX = dp->getPosition().x - boxWidth / 2;
            boxX = boxX < 0 ? 0 : juce::jmin (boxX, w - boxWidth);

            // The box's top lies 20 pixels above the point and is kept within the editor in the
            // same way.
            auto boxY = (int) ((float) h * (1.0f - gp.y)) - 20;
            boxY = boxY < 0 ? 0 : juce::jmin (boxY, h - boxHeight);

            laf.drawTableValueLabel (g, *this, font, text, { boxX, boxY, boxWidth, boxHeight });
        }
    }
}

void TableEditor::paintOverChildren (juce::Graphics& g)
{
    paintOutlineIfSelected (g);
}

void TableEditor::resized()
{
    ruler->setBounds (getLocalBounds());
    // Handles keep the table size they were made with, so a new size makes them anew from the
    // table's points. The ruler must already exist.
    createDragPoints();
    refreshGraph();
}

// Edits the module's first table. A null module, or one that holds no external data, leaves the
// editor as it is.
void connectTableEditorToModule (TableEditor& editor, Processor* module)
{
    if (auto* holder = dynamic_cast<diza::ExternalDataHolder*> (module))
        editor.setEditedTable (holder->getTable (0));
}

} // namespace vezu
