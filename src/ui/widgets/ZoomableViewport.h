// A view of one content component that the user zooms (a scale transform on the content) and
// pans in two dimensions: scroll bars, the wheel (with ctrl it zooms), trackpad pinch, dragging
// with momentum, W/A/S/D and scrolling at the edges while something inside is dragged. It can
// animate a change of content and show one component as a framed popup over a darkened view.
//
// The two scroll bars hold the pan state: a start value s puts the content's drawn left edge at
// e + (1 - s) * (0.75 W - e) with e = 0.25 W - (content width after its transform), so s = 0 shows
// its left edge at three quarters of the width, s = 1 its right edge at a quarter, and s = 0.5
// centres it at zoom 1. The same holds vertically.
//
// Message thread only (its timers included).
#pragma once

#include "runtime/gui/ScrollbarFader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vezu
{

class ZoomableViewport
    : public juce::Component,
      public juce::ScrollBar::Listener,
      public juce::ComponentListener,
      public juce::Timer,
      public juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>::Listener
{
public:
    enum ColourIds
    {
        backgroundColourId = 9000
    };

    /** Told of every zoom change; held weakly, so one deleted without unregistering is skipped. */
    struct ZoomListener
    {
        virtual ~ZoomListener() { masterReference.clear(); }
        virtual void zoomFactorChanged (float newZoomFactor) = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (ZoomListener)
    };

    /** The layer behind an overlay popup: darkens the view, highlights the area that opened the
        popup and closes it when clicked. */
    class Dark : public juce::Component
    {
    public:
        void setAreas (juce::Rectangle<float> source, juce::Rectangle<int> popup);
        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        juce::Rectangle<float> getSourceArea() const noexcept { return sourceArea; }
        juce::Rectangle<int> getPopupBounds() const noexcept { return popupBounds; }

    private:
        juce::Rectangle<float> sourceArea;
        juce::Rectangle<int> popupBounds;
    };

    class Holder;

    static constexpr float minZoom = 0.25f;
    static constexpr float defaultMaxZoom = 3.0f;

    /** Takes ownership of the content (may be null). */
    explicit ZoomableViewport (juce::Component* content);
    ~ZoomableViewport() override;

    juce::Component* getContentComponent() const noexcept { return content.get(); }

    /** Sets the zoom (limited to the maximum only, so a pinch may go below minZoom), places the
        content and, for a content point other than (0, 0), scrolls it into the middle. Then
        tells the listeners. */
    void applyZoom (float newZoom, juce::Point<float> contentPoint = {});

    /** Zooms in or out by 1.1, within minZoom ... maximum; false when the zoom did not change. */
    bool stepZoom (bool zoomIn);

    /** Zooms so that the area (content coordinates) fills the view, and centres it. The viewport's
        own description names it so; the graph editor's summary calls it zoomToRectangle. */
    void fitToArea (juce::Rectangle<int> area);

    /** Zoom 1 and the content in the middle. */
    void centreContent();

    /** Shows a component (owned from now) in a framed popup over the darkened view, near the
        source area (viewport coordinates); null closes the popup and gives the focus back to
        the content. The viewport's own description names it so; the graph editor's summary calls
        it setCurrentModalWindow. */
    void showInOverlay (juce::Component* popupContent, juce::Rectangle<int> sourceArea);
    Holder* getOverlayPopup() const noexcept { return overlayPopup.get(); }
    Dark& getDarkLayer() noexcept { return dark; }

    /** A content change in two halves: a snapshot of the content shrinks by the factor and fades
        every 30 ms until endContentSwap, after which the content fades back in. The viewport's own
        description names them so; the graph editor's summary calls the second endTransition. */
    void beginContentSwap (float shrinkPerTick);
    void endContentSwap();
    bool isSwappingContent() const noexcept { return swapImage.isValid(); }
    float getSwapAlpha() const noexcept { return swapAlpha; }
    juce::Rectangle<float> getSwapBounds() const noexcept { return swapBounds; }

    /** The content installPendingContent puts in place (owned). */
    void setPendingContent (juce::Component* c) { pendingContent.reset (c); }

    /** Replaces (and deletes) the content by the pending one, tells the content callback, ends a
        swap and fits the new content into the view. Nothing without pending content. */
    void installPendingContent();

    /** Called with the new content whenever one is installed. */
    void setContentChangedCallback (std::function<void (juce::Component*)> f)
    {
        contentChangedCallback = std::move (f);
    }

    void enableDragScrolling (bool shouldBeEnabled);
    void setWheelScrollEnabled (bool shouldBeEnabled) { wheelScrollEnabled = shouldBeEnabled; }

    /** W/A/S/D scroll only while this returns true for the focused component. */
    void setFocusPredicate (std::function<bool (juce::Component*)> f) { wasdScroller.focusPredicate = std::move (f); }

    void addZoomListener (ZoomListener* l);
    void removeZoomListener (ZoomListener* l);

    float getZoomFactor() const noexcept { return zoomFactor; }
    float getMaxZoomFactor() const noexcept { return maxZoom; }

    /** Lowers the current zoom when it lies above the new maximum. */
    void setMaxZoomFactor (float newMax);

    juce::ScrollBar& getHorizontalScrollBar() noexcept { return hBar; }
    juce::ScrollBar& getVerticalScrollBar() noexcept { return vBar; }

    /** Components call this from their mouseDrag (false) and mouseUp (true): near the edges of the
        enclosing viewport the view scrolls. Always false. */
    static bool checkDragScroll (const juce::MouseEvent& e, bool isMouseUp);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scaleFactor) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;

    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;
    void timerCallback() override;
    void positionChanged (juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>& p,
                          double newPosition) override;

    /** The scroll-bar start at which the content's near edge lies at a viewport position. */
    double getScrollStartForPosition (bool horizontal, float position) const;

private:
    using Dragger = juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>;

    struct MouseWatcher;

    class DragScrollTimer : public juce::Timer
    {
    public:
        explicit DragScrollTimer (ZoomableViewport& v) : parent (v) {}
        void checkDragScroll (const juce::MouseEvent& e, bool isMouseUp);
        void timerCallback() override;

        bool armed = false;
        juce::Point<int> edgeDelta;
        juce::Point<double> velocity, moveFrom, moveTo;
        int moveStep = -1;

    private:
        ZoomableViewport& parent;
    };

    class WASDScroller : public juce::Timer
    {
    public:
        explicit WASDScroller (ZoomableViewport& v) : parent (v) {}
        bool keyChanged();
        void setDelta (juce::Point<float> d);
        void timerCallback() override;

        std::function<bool (juce::Component*)> focusPredicate;
        juce::Point<float> velocity, delta;

    private:
        ZoomableViewport& parent;
    };

    float getExcess (bool horizontal) const;
    void placeContent();
    void updateScrollRanges();
    void setBarStart (juce::ScrollBar& bar, double start, juce::NotificationType n);
    void beginDraggers (const juce::MouseEvent& e);
    void sendZoomChange();

    DragScrollTimer dragScrollTimer{ *this };
    ScrollbarFader::Laf scrollbarLaf;
    Dark dark;
    float zoomFactor = 1.0f;
    juce::ScrollBar hBar{ false }, vBar{ true };
    juce::Rectangle<float> swapBounds;
    juce::Image swapImage;
    float swapScale = 1.0f;
    float swapAlpha = 1.0f;
    std::unique_ptr<Holder> overlayPopup;
    std::unique_ptr<juce::Component> pendingContent;
    bool centredOnce = false;
    std::function<void (juce::Component*)> contentChangedCallback;
    WASDScroller wasdScroller{ *this };
    float maxZoom = defaultMaxZoom;
    bool dragScrollEnabled = false;
    bool wheelScrollEnabled = true;
    juce::Point<double> dragStart;
    ScrollbarFader fader;
    Dragger xDragger, yDragger;
    juce::Array<juce::WeakReference<ZoomListener>> zoomListeners;
    std::unique_ptr<juce::Component> content;
    std::unique_ptr<MouseWatcher> mouseWatcher;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ZoomableViewport)
    JUCE_DECLARE_NON_COPYABLE (ZoomableViewport)
};

/** The framed popup of showInOverlay: a title strip with its component's name over a blurred
    snapshot of the view behind it; it can be dragged and grows with the viewport's zoom. */
class ZoomableViewport::Holder : public juce::Component, public juce::ComponentListener
{
public:
    static constexpr int extraWidth = 20, extraHeight = 52;

    Holder (juce::Component* content, juce::Rectangle<int> sourceArea);
    ~Holder() override;

    void setBackground (juce::Image img);
    void placeNearSource();
    void updateOverlay();

    juce::Component* getContent() const noexcept { return content.get(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;

private:
    juce::Image background;
    juce::Rectangle<int> sourceArea;
    std::unique_ptr<juce::Component> content;
    bool placedOnce = false;
    juce::ComponentDragger dragger;
};

} // namespace vezu
