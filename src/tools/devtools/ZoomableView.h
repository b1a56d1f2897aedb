// The horizontal zoom and scroll behaviour of a view over a one-dimensional quantity (the sample
// positions of a buffer): the visible stretch is a scroll bar's visible range inside 0 ... 1,
// dragged with momentum, zoomed by wheel, pinch, keys and an undoable, animated shift-drag
// selection. The view is a mix-in: the subclass is (or owns) the component and forwards its
// mouse events.
#pragma once

#include "runtime/gui/ScrollbarFader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>

namespace vezu
{

/** A tooltip client that may move the tooltip's bounds before the tooltip is shown. */
class TooltipClientWithCustomPosition : public juce::TooltipClient
{
public:
    ~TooltipClientWithCustomPosition() override = default;

    virtual void positionTooltip (juce::Point<int> origin, juce::Rectangle<int>& bounds) = 0;
};

class AbstractZoomableView
    : public juce::ScrollBar::Listener,
      public juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>::Listener,
      public TooltipClientWithCustomPosition
{
public:
    using Dragger = juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>;

    static constexpr double maxZoom = 80000000.0;

    /** The mouse buttons beyond the three JUCE names: back undoes a zoom, forward redoes it. */
    static constexpr int backButtonFlag = 128;
    static constexpr int forwardButtonFlag = 256;

    /** W/S zoom, A/D pan and Q/E (consumed, left to the subclass) ramp up and down smoothly
        while held. */
    class WASDKeyListener : public juce::KeyListener, public juce::Timer
    {
    public:
        enum class MovementType
        {
            Extra = 0,
            Pan,
            Zoom
        };

        static constexpr int numTypes = 3;
        static constexpr int tickMilliseconds = 15;
        static constexpr int rampSteps = 7;

        /** Makes the owner want keyboard focus and listens to its keys until destroyed. */
        explicit WASDKeyListener (juce::Component& owner);
        ~WASDKeyListener() override;

        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
        bool keyStateChanged (bool isKeyDown, juce::Component*) override;
        void timerCallback() override;

        /** Where the held keys and the shift key are read: the operating system by default. */
        void setKeyStateReader (std::function<bool (int keyCode)> f) { keyIsDown = std::move (f); }
        void setShiftStateReader (std::function<bool()> f) { shiftIsDown = std::move (f); }

        std::array<juce::SmoothedValue<double>, numTypes> smoothed;
        std::array<double, numTypes> shiftSpeed{ 3.0, 3.0, 3.0 };
        std::map<juce::juce_wchar, bool> keyStates;
        std::function<void (MovementType, double)> movementCallback;
        juce::Component::SafePointer<juce::Component> owner;

    private:
        std::function<bool (int)> keyIsDown;
        std::function<bool()> shiftIsDown;
    };

    using MovementType = WASDKeyListener::MovementType;

    enum class MouseEventType
    {
        Down = 0,
        Up,
        Drag,
        Move,
        DoubleClick
    };

    /** Eases an undoable zoom change in over 25 ticks of 15 ms. */
    struct ZoomAnimator : public juce::Timer
    {
        static constexpr int tickMilliseconds = 15;
        static constexpr double progressPerTick = 0.04;

        explicit ZoomAnimator (AbstractZoomableView& v) : view (&v) {}

        void start (juce::Range<double> targetRange, double targetZoom);
        void timerCallback() override;

        AbstractZoomableView* view;
        juce::Range<double> fromRange;
        double fromZoom = 1.0;
        double progress = 0.0;
        juce::Range<double> toRange;
        double toZoom = 1.0;
    };

    /** A selection zoom: perform and undo animate towards the new and the old stretch. */
    struct DragZoomAction : public juce::UndoableAction
    {
        DragZoomAction (AbstractZoomableView& v, juce::Range<double> oldR, juce::Range<double> newR, double oldZ,
                        double newZ)
            : view (&v), oldRange (oldR), newRange (newR), oldZoom (oldZ), newZoom (newZ)
        {
        }

        bool perform() override;
        bool undo() override;

        AbstractZoomableView* view;
        juce::Range<double> oldRange, newRange;
        double oldZoom, newZoom;
    };

    AbstractZoomableView();
    ~AbstractZoomableView() override;

    void scrollBarMoved (juce::ScrollBar*, double) override;

    /** The label text of a position in units. */
    virtual juce::String formatX (float x) const = 0;
    virtual double getTotalLength() const = 0;

    /** Pans or zooms for the key listener; false for movements the view does not handle. */
    virtual bool applyMovement (MovementType type, double amount);

    /** May be null: selection zooms are then performed without undo. */
    virtual juce::UndoManager* getUndoManager() = 0;

    void positionChanged (Dragger&, double newPosition) override;

    /** Called by the subclass once its component exists. */
    void init (juce::Component& ownerComponent);

    /** Zooms about an owner x coordinate, keeping the unit under it in place. */
    void setZoom (double newZoom, int anchorX);

    bool handleMouse (const juce::MouseEvent& e, MouseEventType type);
    void handleWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
    void handleMagnify (const juce::MouseEvent& e, float scale);

    /** An undoable, animated change of the visible range. */
    void zoomToRange (juce::Range<double> newRange);

    void updateMouseCursor (const juce::MouseEvent& e);

    void drawRuler (juce::Graphics& g, juce::Rectangle<int> area) const;
    void drawSelection (juce::Graphics& g, juce::Rectangle<int> area) const;

    /** The scroll bar along the bottom of the area, at most 14 pixels high. */
    void placeScrollBar (juce::Rectangle<int> area);

    /** New total length, a new layout and the whole length visible again. */
    void refreshAfterDataChange();

    juce::Range<double> getVisibleRange() const { return hBar.getCurrentRange(); }
    juce::Range<double> getVisibleRangeInUnits() const;

    double getZoomFactor() const noexcept { return zoomFactor; }
    bool isSelecting() const noexcept { return selecting; }
    juce::Range<int> getSelection() const noexcept { return { selectionStart, selectionEnd }; }
    const ZoomAnimator& getZoomAnimator() const noexcept { return zoomAnimator; }
    WASDKeyListener* getKeyListener() const noexcept { return keyListener.get(); }
    juce::ScrollBar& getScrollBar() noexcept { return hBar; }

    /** Pixels per unit when numUnits units span the width from the first unit's position to the
        last one's; a view of two units or less spreads one unit over the width, so that deep
        zooms never divide by zero. */
    static double getPixelsPerUnit (double width, double numUnits) noexcept;

protected:
    double totalLength = 0.0;
    Dragger dragger;
    double zoomFactor = 1.0;
    bool integerUnits = false;
    juce::Component* owner = nullptr;
    ZoomAnimator zoomAnimator{ *this };
    bool selecting = false;
    int selectionStart = 0, selectionEnd = 0;
    juce::ScrollBar hBar{ false };
    ScrollbarFader fader;
    std::unique_ptr<WASDKeyListener> keyListener;

private:
    /** The visible range anew, constrained into the limits; listeners told at once. */
    void setVisibleRange (juce::Range<double> r);

    JUCE_DECLARE_NON_COPYABLE (AbstractZoomableView)
};

} // namespace vezu
