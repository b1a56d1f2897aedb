// The editor of a table: the curve as a filled path, one draggable handle per point, a ruler at
// the last read position and, while a point is dragged, a label with its value.
//
// The editor never owns the points: its handles hold them (normalised, centred on their pixel),
// every change is written back to the table as one sorted list, and a content change of the
// table rebuilds the handles on the message thread unless a point is held by the mouse.
//
// Threads: message thread; table events from other threads are moved onto it.
#pragma once

#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/containers/CopyPasteTarget.h"
#include "ui/floatingtiles/FloatingTile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace vezu
{

class TableEditor : public juce::Component,
                    public juce::SettableTooltipClient,
                    public CopyPasteTarget,
                    public Table::Listener,
                    public dummy::DummyProfiledComponent,
                    public ComplexDataUIBase::EditorBase
{
public:
    enum ColourIds
    {
        bgColour = 1024,
        lineColour,
        fillColour,
        rulerColour,
        overlayTextColour,
        overlayBgColour
    };

    /** What the table editor's dragging may do; the editor applies them after reading. */
    struct EditProperties
    {
        /** Keys the object holds replace their fields ("syncStartEnd", "allowSwap", "fixLeftEdge",
            "fixRightEdge", "snapWidth", "numSteps"); the others keep their values. Anything but an
            object changes nothing. */
        void setEditSettingsFromJSON (const juce::var& settings);

        float snapWidth = 10.0f;
        bool syncStartEnd = false;
        bool allowSwap = false;
        float fixLeftEdge = -1.0f;  // above -0.5: the first point's value, limited to 0 .. 1
        float fixRightEdge = -1.0f; // the same for the last point
        int numSteps = -1;          // not -1: snap values k / numSteps, then 1
    };

    /** Drawing of the editor's parts; script and style-sheet look-and-feels implement it. The
        defaults draw with the editor's colours when it uses custom colours, else the engine's
        own style. */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods();

        // The table's own description names it so; the data slots' summary calls it closesTablePath.
        virtual bool shouldClosePath();
        virtual void drawTableBackground (juce::Graphics& g, TableEditor& te, juce::Rectangle<float> area,
                                          double rulerPosition);
        virtual void drawTablePath (juce::Graphics& g, TableEditor& te, juce::Path& p, juce::Rectangle<float> area,
                                    float lineThickness);

        /** tablePoint is the handle's own bounds at (0, 0). */
        virtual void drawTablePoint (juce::Graphics& g, TableEditor& te, juce::Rectangle<float> tablePoint, bool isEdge,
                                     bool isHover, bool isDragged);
        virtual void drawTableRuler (juce::Graphics& g, TableEditor& te, juce::Rectangle<float> area,
                                     float lineThickness, double rulerPosition);

        /** Draws nothing unless the editor shows its value label. */
        virtual void drawTableValueLabel (juce::Graphics& g, TableEditor& te, juce::Font f, const juce::String& text,
                                          juce::Rectangle<int> textBox);
    };

    class VezuTableLookAndFeel : public juce::LookAndFeel_V3, public LookAndFeelMethods
    {
    };

    /** Told about the presses, drags and releases of points (a script wrapper shows its own
        value popup from them). */
    class EditListener
    {
    public:
        virtual ~EditListener();

        /** position is the handle's top-left corner in the editor. */
        virtual void pointDragStarted (juce::Point<int> position, float x, float y);
        virtual void pointDragEnded();
        virtual void pointDragged (juce::Point<int> position, float x, float y);

        /** Never called by the editor itself. */
        virtual void curveChanged (juce::Point<int> position, float curve);

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (EditListener)
    };

    /** The handle of one point. Its graph point is kept normalised; the pixel position follows
        from the table area. */
    class DragPoint : public juce::Component
    {
    public:
        DragPoint (bool isStartPoint, bool isEndPoint);

        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override {}

        void setTableArea (int width, int height);

        float getCurve() const noexcept { return curve; }

        /** Limited to 0 ... 1. */
        void setCurve (float newCurve);

        /** Adds delta × 0.1, limited to 0 ... 1. */
        void changeCurve (float delta);

        /** From a pixel position: the start and end point keep their x, a point with a constant
            value its y. */
        void setPosition (juce::Point<int> pixel);

        /** The same without the two exceptions. */
        void setPositionUnchecked (juce::Point<int> pixel);

        /** Normalised, exactly as given (the handle is centred on the nearest pixel). */
        void setGraphPosition (float newX, float newY);

        /** The pixel centre. */
        juce::Point<int> getPosition() const;

        /** A value other than -1 locks the point's height. */
        void setConstantValue (float value) noexcept { constantValue = value; }

        bool isStartOrEnd() const noexcept { return isStartPoint || isEndPoint; }
        bool isStart() const noexcept { return isStartPoint; }
        bool isEnd() const noexcept { return isEndPoint; }

        Table::CurvePoint getGraphPoint() const noexcept { return { x, y, curve }; }

        /** 14 px (20 for the start and end point), more on touch devices. */
        int getHandleSize() const noexcept;

    private:
        void updateBounds();

        juce::Rectangle<int> tableArea;
        bool over = false;
        float constantValue = -1.0f;
        const bool isStartPoint, isEndPoint;
        float x = -1.0f, y = -1.0f, curve = 0.5f;
    };

    /** The vertical line at the last read position; lets every click through. */
    class Ruler : public juce::Component
    {
    public:
        Ruler();

        /** Any thread: repaints on the message thread when the value changed. */
        void setValue (float newValue);
        float getValue() const noexcept { return value.load (std::memory_order_relaxed); }

        void paint (juce::Graphics& g) override;

    private:
        std::atomic<float> value{ 0.0f };
        juce::Component::SafePointer<Ruler> self; // made on the message thread, copied by others
    };

    /** One undoable edit of the editor, through the edited table's undo manager. The first
        perform runs the edit and keeps the points before and after it; undo and redo put those
        back exactly (pixels would round the table's own values, and a drag with swapping
        reorders the handles) and refresh the lookup, so the sound follows the curve. Once the
        editor has gone (or edits another table) they write the table directly, so closing an
        editor costs no undo history; false only when the table has gone too. */
    class TableAction : public juce::UndoableAction
    {
    public:
        enum Kind
        {
            Add,
            Drag,
            Curve
        };

        TableAction (TableEditor* editor, int kind, int index, int x, int y, float curve, int oldX, int oldY,
                     float oldCurve);

        bool perform() override;
        bool undo() override;

    private:
        bool apply (const juce::Array<Table::CurvePoint>& points);

        juce::Component::SafePointer<TableEditor> editor;
        juce::WeakReference<Table> table;
        int kind, index, x, y;
        float curve;
        juce::Array<Table::CurvePoint> before, after;
        bool performedOnce = false;
    };

    /** Edits the table when given, else an own table. An undo manager given here becomes the
        edited table's. */
    explicit TableEditor (juce::UndoManager* undoManager = nullptr, Table* table = nullptr);
    ~TableEditor() override;

    void setEditedTable (Table* newTable);
    Table* getEditedTable() const noexcept { return editedTable.get(); }

    /** Edits the object when it is a table; other kinds are ignored. */
    void setComplexDataUIBase (ComplexDataUIBase* newData) override;

    /** The keys the object holds replace the edit settings; a "numSteps" other than -1 then
        makes the snap values and applies the edge locks. */
    void setEditProperties (const juce::var& properties);
    const EditProperties& getEditProperties() const noexcept { return editProperties; }

    /** An array of normalised x positions; anything else changes nothing. */
    void setSnapValues (const juce::var& values);
    const juce::Array<float>& getSnapValues() const noexcept { return snapValues; }

    void setUseCustomColours (bool shouldUse);
    bool isUsingCustomColours() const noexcept { return useCustomColours; }

    void setLineThickness (float t) noexcept { lineThickness = t; }
    float getLineThickness() const noexcept { return lineThickness; }

    void setShowValueLabel (bool shouldShow) noexcept { showValueLabel = shouldShow; }
    bool isValueLabelShown() const noexcept { return showValueLabel; }

    /** A numbered display setting that the hosting editor chooses (the node editors take 3);
        kept for the owner, the editor's own drawing does not depend on it. */
    void setDisplaySetting (int newSetting) noexcept { displaySetting = newSetting; }
    int getDisplaySetting() const noexcept { return displaySetting; }

    void addEditListener (EditListener* l);
    void removeEditListener (EditListener* l);

    void setDisplayedIndex (float newIndex);

    /** The last read position, limited to 0 ... 1. */
    float getLastIndex() const noexcept;

    void tablePositionChanged (float position) override;
    void tablePointsChanged (int index) override;

    /** Pixel position; with undo and an undo manager the addition goes through a TableAction. */
    void addDragPoint (int x, int y, float curve, bool isStart = false, bool isEnd = false,
                       bool useUndoManager = false);

    /** Refused for the start and end point. */
    void removeDragPoint (DragPoint* dp);

    void changePointPosition (int index, int x, int y, bool useUndoManager);

    /** Bends the segment around pixel x by delta (negated for a falling segment). */
    void updateCurve (int x, int y, float delta, bool useUndoManager);

    /** Writes the handles, sorted by x, to the table. */
    void updateTable (bool refreshLookupTable);

    /** Handles from the table's points (an empty list as the default line). */
    void createDragPoints();

    /** The curve path from the table, scaled onto the editor. */
    void refreshGraph();

    /** The first snap value within the snap width, else x. */
    int snapXValueToGrid (int x) const;

    DragPoint* getPointUnder (int x, int y) const;
    DragPoint* getPrevPoint (int x) const;
    DragPoint* getNextPoint (int x) const;

    int getNumDragPoints() const noexcept { return dragPoints.size(); }
    DragPoint* getDragPoint (int index) const noexcept { return dragPoints[index]; }
    DragPoint* getCurrentlyDraggedPoint() const noexcept { return currentlyDraggedPoint.getComponent(); }

    /** The special look-and-feel, else the component's, when it has the table methods, else the
        editor's own. */
    LookAndFeelMethods& getTableLookAndFeel();

    /** "x text | y text" through the table's converters. */
    juce::String getPopupText (float x, float y) const;

    juce::UndoManager* getUndoManager (bool useUndo) const;

    juce::Rectangle<int> getTableArea() const { return getLocalBounds(); }
    juce::Rectangle<int> getHighlightedArea() const noexcept { return highlightedArea; }
    const juce::Path& getCurvePath() const noexcept { return path; }
    Ruler& getRuler() noexcept { return *ruler; }

    juce::String getObjectTypeName() override { return "Table Data"; }
    void copyAction() override;
    void pasteAction() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** The text of the value label; owners may replace it. */
    std::function<juce::String (float, float)> popupFunction;

private:
    bool ignoresMouse (const juce::MouseEvent& e) const;
    void createDragPointFromTablePoint (const Table::CurvePoint& p, bool isStart, bool isEnd);
    void insertSorted (DragPoint* dp);
    void applyEdgeLocks();
    void clearHighlight();
    void createDragPointsFrom (juce::Array<Table::CurvePoint> points);

    template <typename F> void callEditListeners (F&& f)
    {
        const juce::ScopedLock sl (listenerLock);
        const auto listeners = editListeners; // a listener may remove itself

        for (auto& l : listeners)
            if (auto* listener = l.get())
                f (*listener);
    }

    EditProperties editProperties;
    bool showValueLabel = true;
    int displaySetting = 0;
    VezuTableLookAndFeel ownLookAndFeel;
    juce::Rectangle<int> highlightedArea;
    std::atomic<float> displayIndex{ 0.0f };
    juce::Array<juce::WeakReference<EditListener>> editListeners;
    juce::CriticalSection listenerLock;
    juce::WeakReference<Table> editedTable;
    Table::Ptr ownTable;
    float lastCurveDragY = 0.0f;
    juce::Font font;
    juce::Path path;
    juce::OwnedArray<DragPoint> dragPoints;
    juce::Component::SafePointer<DragPoint> currentlyDraggedPoint;
    std::unique_ptr<Ruler> ruler;
    bool useCustomColours = false;
    float lineThickness = 2.0f;
    juce::Array<float> snapValues;

    // Made in the constructor: posts from other threads copy it, never create it.
    juce::Component::SafePointer<TableEditor> self;

    JUCE_DECLARE_NON_COPYABLE (TableEditor)
};

class Processor;

/** Shows the module's first table when it holds data objects; any other module changes nothing.
    Message thread. */
void connectTableEditorToModule (TableEditor& editor, Processor* module);

} // namespace vezu
