/*
 * Shows one content component that can be zoomed, dragged, scrolled and swapped, with a popup
 * layer above it. The two scroll bars hold the scroll state: wheel, keys, draggers and edge
 * scrolling only move a bar's start, and the bar's callback then places the content. Zooming goes
 * the other way, since the changed transform recomputes the bar ranges around the point last under
 * the mouse, and the bars place the content again. One pair of inverse formulas links bar starts
 * and pixel positions, so both must change together. A content swap shrinks and fades a picture of
 * the old content, then fades the new one in.
 */
#include "ui/widgets/ZoomableViewport.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "scripting/drawing/StackBlur.h"

#include <cmath>

namespace vezu
{

namespace
{
// Below this a pinch would make the content's transform (nearly) singular.
constexpr float smallestZoom = 0.05f;

// Limits the ratio to -1 … 1, so -150 over 100 gives -1. A range of 0, from a view without size,
// gives 0 instead of a division by zero.
double clampedRatio (int delta, int range)
{
    return range > 0 ? juce::jlimit (-1.0, 1.0, (double) delta / (double) range) : 0.0;
}
} // namespace

// Where the pointer last was over the content: zooming keeps that content point in place.
struct ZoomableViewport::MouseWatcher : public juce::MouseListener
{
    explicit MouseWatcher (ZoomableViewport& v) : parent (v) { attach(); }
    ~MouseWatcher() override { detach(); }

    void attach()
    {
        // Detaches first, so a second call or a new content does not leave the watcher registered
        // twice.
        detach();
        watched = parent.content.get();

        if (watched != nullptr)
            watched->addMouseListener (this, true);
    }

    void detach()
    {
        // The pointer turns null by itself when the watched component is deleted, so this also
        // works after the content has gone.
        if (auto* w = watched.getComponent())
            w->removeMouseListener (this);

        watched = nullptr;
    }

    void mouseMove (const juce::MouseEvent& e) override
    {
        if (auto* c = parent.content.get())
        {
            // One event in two coordinate systems: the pointer in the view's pixels and the same
            // spot in the content's unscaled units. updateScrollRanges() needs both from the same
            // moment to see how far a zoom moved the spot.
            viewportPos = e.getEventRelativeTo (&parent).getPosition().toFloat();
            contentPos = e.getEventRelativeTo (c).getPosition().toFloat();
        }
    }

    juce::Point<float> viewportPos, contentPos;
    ZoomableViewport& parent;
    juce::Component::SafePointer<juce::Component> watched;
};

ZoomableViewport::ZoomableViewport (juce::Component* c) : content (c)
{
    xDragger.behaviour.setFriction (0.08);
    yDragger.behaviour.setFriction (0.08);

    // Exists before the component listener is registered, because updateScrollRanges() reads the
    // watcher without a null check.
    mouseWatcher = std::make_unique<MouseWatcher> (*this);
    fader.addScrollBarToAnimate (hBar);
    fader.addScrollBarToAnimate (vBar);
    setColour (backgroundColourId, juce::Colour (0xff1d1d1d));

    if (content != nullptr)
    {
        content->addComponentListener (this);
        addAndMakeVisible (*content);
    }

    hBar.setLookAndFeel (&scrollbarLaf);
    vBar.setLookAndFeel (&scrollbarLaf);
    vBar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x80));

    addAndMakeVisible (hBar);
    addAndMakeVisible (vBar);
    addChildComponent (dark);

    setOpaque (true);
    hBar.addListener (this);
    vBar.addListener (this);

    for (auto* b : { &hBar, &vBar })
    {
        // Provisional limits until the first range update. Nothing is notified, so the content is
        // not placed from them.
        b->setRangeLimits (0.0, 1.2, juce::dontSendNotification);
        b->setCurrentRange (b->getCurrentRange(), juce::dontSendNotification);
    }

    enableDragScrolling (true);
    xDragger.addListener (this);
    yDragger.addListener (this);
    setWantsKeyboardFocus (true);
}

ZoomableViewport::~ZoomableViewport()
{
    // Everything that could call back is stopped before the parts it uses are taken down: timers,
    // then dragger listeners, then the watcher while the content still exists.
    stopTimer();
    dragScrollTimer.stopTimer();
    wasdScroller.stopTimer();
    xDragger.removeListener (this);
    yDragger.removeListener (this);
    mouseWatcher = nullptr;

    if (content != nullptr)
        content->removeComponentListener (this);

    overlayPopup = nullptr;
    content = nullptr;
    // The bars must let go of their look-and-feel before the members are destroyed.
    hBar.setLookAndFeel (nullptr);
    vBar.setLookAndFeel (nullptr);
}

// Zoom ------------------------------------------------------------------------------------------

void ZoomableViewport::applyZoom (float newZoom, juce::Point<float> contentPoint)
{
    // An infinite or NaN zoom would get into the transform and each position derived from it.
    if (!std::isfinite (newZoom))
        return;

    // The lower limit here is only the one that keeps the transform usable. The stepping, fitting
    // and wheel callers apply minZoom themselves; a pinch does not and can go below it.
    zoomFactor = juce::jlimit (smallestZoom, maxZoom, newZoom);

    if (content != nullptr)
    {
        // The transform change reaches componentMovedOrResized, which updates the ranges.
        content->setTransform (juce::AffineTransform::scale (zoomFactor));
        // The content's bounds are divided by the zoom factor, so they have to be set again even
        // when the bars have not moved.
        placeContent();

        // The origin means that no point was given, and the zoom keeps the spot under the mouse
        // instead. Otherwise the point goes to the middle of the view: at width 800, zoom 2 and
        // point x = 300, the left edge belongs at 400 - 600 = -200.
        if (!contentPoint.isOrigin())
        {
            const auto w = getWidth(), h = getHeight();
            const auto x = (float) (w / 2) - contentPoint.x * zoomFactor;
            const auto y = (float) (h / 2) - contentPoint.y * zoomFactor;
            // Synchronous, so the content is already in place when the zoom listeners are called.
            setBarStart (hBar, getScrollStartForPosition (true, x), juce::sendNotificationSync);
            setBarStart (vBar, getScrollStartForPosition (false, y), juce::sendNotificationSync);
        }
    }

    sendZoomChange();
}

bool ZoomableViewport::stepZoom (bool zoomIn)
{
    // Each step is a factor of 1.1, so 1 goes to 1.1 and then 1.21. The result is false once a
    // limit leaves the factor unchanged.
    const auto z = juce::jlimit (minZoom, maxZoom, zoomIn ? zoomFactor * 1.1f : zoomFactor / 1.1f);

    if (z == zoomFactor)
        return false;

    applyZoom (z);
    return true;
}

void ZoomableViewport::fitToArea (juce::Rectangle<int> area)
{
    // An empty area would divide by zero below.
    if (area.isEmpty())
        return;

    // The tighter side decides: an area of 1600 x 600 in a view of 800 x 600 gives min (0.5, 1) =
    // 0.5. minZoom is applied last, so a very large area may still stick out.
    auto z = juce::jmin ((float) getWidth() / (float) area.getWidth(), (float) getHeight() / (float) area.getHeight(),
                         maxZoom);
    z = juce::jmax (z, minZoom);
    applyZoom (z, area.toFloat().getCentre());
}

void ZoomableViewport::centreContent()
{
    applyZoom (1.0f);

    if (content == nullptr)
        return;

    // Read after the zoom is back at 1, where drawn size and own size agree.
    const auto b = content->getBoundsInParent();
    content->setTopLeftPosition ((getWidth() - b.getWidth()) / 2, (getHeight() - b.getHeight()) / 2);

    // A start of 0.5 is the centre for any content size: at width 800 and content 400,
    // placeContent() gives -200 + 0.5 * 800 = 200, which is also (800 - 400) / 2. The bars can
    // therefore be set without notification.
    for (auto* bar : { &hBar, &vBar })
        bar->setCurrentRange ({ 0.5, 0.7 }, juce::dontSendNotification);

    // Until the mouse moves, the next zoom keeps the middle of the view in place.
    mouseWatcher->viewportPos = { (float) getWidth() * 0.5f, (float) getHeight() * 0.5f };
    mouseWatcher->contentPos = { (float) (content->getWidth() / 2), (float) (content->getHeight() / 2) };
}

void ZoomableViewport::setMaxZoomFactor (float newMax)
{
    // The maximum cannot drop below minZoom, which keeps the limits valid for each later clamp.
    maxZoom = juce::jmax (minZoom, newMax);

    if (zoomFactor > maxZoom)
        applyZoom (maxZoom);
}

void ZoomableViewport::addZoomListener (ZoomListener* l)
{
    // A listener registered twice would hear each change twice.
    for (auto& existing : zoomListeners)
        if (existing.get() == l)
            return;

    zoomListeners.add (l);
}

void ZoomableViewport::removeZoomListener (ZoomListener* l)
{
    zoomListeners.removeIf ([l] (const juce::WeakReference<ZoomListener>& r) { return r.get() == l; });
}

void ZoomableViewport::sendZoomChange()
{
    // Listeners are held weakly; entries whose object has been deleted are dropped here.
    zoomListeners.removeIf ([] (const juce::WeakReference<ZoomListener>& r) { return r.get() == nullptr; });

    // A copy: a listener may unregister itself.
    const auto listeners = zoomListeners;

    for (auto& l : listeners)
        if (auto* listener = l.get())
            listener->zoomFactorChanged (zoomFactor);
}

// Scroll mapping --------------------------------------------------------------------------------

float ZoomableViewport::getExcess (bool horizontal) const
{
    // The drawn position of the content's left or top edge at bar start 1. There the far edge sits
    // a quarter into the view, so the content cannot be scrolled out of sight: at width 800 and
    // content 1000 this is 200 - 1000 = -800.
    const auto b = content != nullptr ? content->getBoundsInParent() : juce::Rectangle<int>();
    return horizontal ? 0.25f * (float) getWidth() - (float) b.getWidth()
                      : 0.25f * (float) getHeight() - (float) b.getHeight();
}

// The inverse of the formula in placeContent(). At width 800 and content 1000 the span is 600 +
// 800 = 1400, so an edge at 600 gives 0, one at -100 gives 0.5 and one at -800 gives 1. A larger
// start means content further left or up. The span is 0 only without any size, which gives the
// middle.
double ZoomableViewport::getScrollStartForPosition (bool horizontal, float position) const
{
    const auto size = (float) (horizontal ? getWidth() : getHeight());
    const auto e = getExcess (horizontal);
    const auto span = 0.75f * size - e;
    return span != 0.0f ? 1.0 - (double) ((position - e) / span) : 0.5;
}

void ZoomableViewport::setBarStart (juce::ScrollBar& bar, double start, juce::NotificationType n)
{
    // A start that is not finite is dropped, and the bar keeps its last good position.
    if (std::isfinite (start))
        bar.setCurrentRangeStart (start, n);
}

void ZoomableViewport::placeContent()
{
    if (content == nullptr)
        return;

    // Start 0 puts the edge three quarters into the view, start 1 puts it at the excess position.
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto ex = getExcess (true), ey = getExcess (false);
    const auto x = ex + (1.0f - (float) hBar.getCurrentRangeStart()) * (0.75f * w - ex);
    const auto y = ey + (1.0f - (float) vBar.getCurrentRangeStart()) * (0.75f * h - ey);

    // The bounds are in the content's own scale.
    content->setBounds (juce::roundToInt (x / zoomFactor), juce::roundToInt (y / zoomFactor), content->getWidth(),
                        content->getHeight());
}

void ZoomableViewport::updateScrollRanges()
{
    if (content == nullptr)
        return;

    // Where the content point last under the mouse is drawn now. After a zoom from 1 to 2 with the
    // content's edge at 0, a point at 100 is drawn at 200; the shift of 100 moves the edge to
    // -100, and the point is back under the pointer.
    const auto anchor = getLocalPoint (content.get(), mouseWatcher->contentPos);
    const auto b = content->getBoundsInParent();
    const auto w = (float) getWidth(), h = (float) getHeight();

    const auto update = [&] (juce::ScrollBar& bar, bool horizontal, Dragger& dragger)
    {
        const auto viewSize = horizontal ? w : h;
        const auto contentSize = (float) (horizontal ? b.getWidth() : b.getHeight());
        const auto drawnEdge = (float) (horizontal ? b.getX() : b.getY());
        const auto shift = horizontal ? anchor.x - mouseWatcher->viewportPos.x : anchor.y - mouseWatcher->viewportPos.y;
        // The thumb is the visible share, but at least 0.3 so that it can still be grabbed: 800 of
        // 1000 gives 0.8, 800 of 4000 gives 0.3 instead of 0.2.
        const auto size = contentSize > 0.0f ? juce::jmax ((double) (viewSize / contentSize), 0.3) : 1.0;
        const auto start = getScrollStartForPosition (horizontal, drawnEdge - shift);

        // The limits come before the range, or the new range would be cut to the old limits. Their
        // length of 1 + size lets the start travel the full way from 0 to 1.
        bar.setRangeLimits (0.0, 1.0 + size, juce::dontSendNotification);

        if (std::isfinite (start))
            bar.setCurrentRange ({ start, start + size }, juce::sendNotificationSync);

        dragger.setLimits (bar.getRangeLimit());
    };

    update (vBar, false, yDragger);
    update (hBar, true, xDragger);
}

void ZoomableViewport::scrollBarMoved (juce::ScrollBar*, double)
{
    placeContent();
}

void ZoomableViewport::componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized)
{
    // A changed transform arrives with both flags false and passes, as does a resize. Pure moves
    // are ignored: placeContent() causes them itself, and reacting to them would send bars and
    // content round in a circle.
    if (&c == content.get() && (wasResized || !wasMoved))
        updateScrollRanges();
}

// Mouse and keys --------------------------------------------------------------------------------

void ZoomableViewport::beginDraggers (const juce::MouseEvent& e)
{
    // The grab point is kept as a bar start, not in pixels, so that mouseDrag() can work with
    // differences.
    const auto p = e.getEventRelativeTo (this).position;
    dragStart = { getScrollStartForPosition (true, p.x), getScrollStartForPosition (false, p.y) };

    for (auto [dragger, bar] : { std::pair (&xDragger, &hBar), std::pair (&yDragger, &vBar) })
    {
        // Wheel, keys and zoom move the bars without the draggers, so each dragger first takes
        // over the bar's present position. Without this the content would jump when grabbed.
        dragger->setPosition (bar->getCurrentRangeStart());
        dragger->beginDrag();
        dragger->behaviour.setFriction (0.08);
        dragger->behaviour.setMinimumVelocity (0.12);
    }
}

void ZoomableViewport::mouseDown (const juce::MouseEvent& e)
{
    beginDraggers (e);
}

void ZoomableViewport::mouseDrag (const juce::MouseEvent& e)
{
    // The back and forward buttons (flags 128 and 256 where the platform reports them) browse.
    if ((e.mods.getRawFlags() & (128 | 256)) != 0)
        return;

    // With drag scrolling off, the middle button still pans.
    if (!dragScrollEnabled && !e.mods.isMiddleButtonDown())
        return;

    const auto p = e.getEventRelativeTo (this).position;
    // The content follows the pointer one to one: with a span of 1400, moving 140 px to the right
    // changes the start by -0.1, and that moves the content by 140 px.
    xDragger.drag (getScrollStartForPosition (true, p.x) - dragStart.x);
    yDragger.drag (getScrollStartForPosition (false, p.y) - dragStart.y);
}

void ZoomableViewport::mouseUp (const juce::MouseEvent& e)
{
    // Letting go hands over to the draggers' momentum, which goes on moving the bars through
    // positionChanged().
    if (dragScrollEnabled || e.mods.isMiddleButtonDown())
    {
        xDragger.endDrag();
        yDragger.endDrag();
    }
}

void ZoomableViewport::positionChanged (Dragger& p, double newPosition)
{
    setBarStart (&p == &xDragger ? hBar : vBar, newPosition, juce::sendNotificationAsync);
}

void ZoomableViewport::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isCommandDown())
    {
        // Shift makes the zoom steps finer. No centre point is passed, so the spot under the mouse
        // stays in place.
        const auto factor = e.mods.isShiftDown() ? 1.03f : 1.15f;
        const auto z = wheel.deltaY > 0.0f ? zoomFactor * factor : zoomFactor / factor;
        applyZoom (juce::jlimit (minZoom, maxZoom, z));
        return;
    }

    if (!wheelScrollEnabled)
        return;

    // Damps scrolling when zoomed in: at zoom 4 the divisor is 2, so a wheel delta of 0.5 moves
    // the start by 0.025 instead of 0.05.
    const auto k = std::sqrt ((double) zoomFactor);

    // Shift turns the vertical wheel into horizontal scrolling, for mice with a single wheel.
    if (e.mods.isShiftDown())
        setBarStart (hBar, hBar.getCurrentRangeStart() - (double) wheel.deltaY * 0.1 / k, juce::sendNotificationAsync);
    else
    {
        setBarStart (hBar, hBar.getCurrentRangeStart() - (double) wheel.deltaX * 0.1 / k, juce::sendNotificationAsync);
        setBarStart (vBar, vBar.getCurrentRangeStart() - (double) wheel.deltaY * 0.1 / k, juce::sendNotificationAsync);
    }
}

void ZoomableViewport::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    // Takes the draggers over at the present position, which also ends a glide still running from
    // an earlier drag.
    beginDraggers (e);
    applyZoom (zoomFactor * scaleFactor);
}

bool ZoomableViewport::keyPressed (const juce::KeyPress& key)
{
    const auto c = juce::CharacterFunctions::toUpperCase (key.getTextCharacter());
    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    const auto isWasd = [] (juce::juce_wchar ch) { return ch == 'W' || ch == 'A' || ch == 'S' || ch == 'D'; };
    // Only claims the key press; the scrolling comes from keyStateChanged(). With a modifier held
    // the press is not claimed here, although keyChanged() reads the keys itself and uses shift
    // for speed.
    return !key.getModifiers().isAnyModifierKeyDown() && (isWasd (c) || isWasd (code));
}

bool ZoomableViewport::keyStateChanged (bool)
{
    return wasdScroller.keyChanged();
}

bool ZoomableViewport::WASDScroller::keyChanged()
{
    // Without a predicate, or when it refuses the focused component, the keys do nothing here.
    if (!focusPredicate || !focusPredicate (juce::Component::getCurrentlyFocusedComponent()))
        return false;

    const auto held = [] (int key) { return juce::KeyPress::isKeyCurrentlyDown (key) ? 1.0f : 0.0f; };
    // The keys are polled, as the callback does not say which one changed. A held key adds 0.005
    // per tick, or 0.015 with shift, and opposite keys cancel out.
    auto d = juce::Point<float> ((held ('A') - held ('D')) * 0.1f * 0.05f, (held ('W') - held ('S')) * 0.1f * 0.05f);

    if (juce::ModifierKeys::getCurrentModifiers().isShiftDown())
        d *= 3.0f;

    setDelta (d);
    return !delta.isOrigin();
}

void ZoomableViewport::WASDScroller::setDelta (juce::Point<float> d)
{
    delta = d;

    // The timer starts only from rest. If it is already running, the next tick picks up the new
    // delta.
    if (velocity.isOrigin() && !delta.isOrigin() && !isTimerRunning())
        startTimer (15);
}

void ZoomableViewport::WASDScroller::timerCallback()
{
    if (!delta.isOrigin())
    {
        // Speed builds up while a key is held: at 0.005 per 15 ms tick it takes 200 ticks, about 3
        // s, to reach the limit of 1.
        velocity += delta;
        velocity = { juce::jlimit (-1.0f, 1.0f, velocity.x), juce::jlimit (-1.0f, 1.0f, velocity.y) };
    }
    else
    {
        // After release the speed drops by a fifth per tick: from 0.1 it is under 0.01 after 11
        // ticks, and the timer stops.
        velocity *= 0.8f;

        if (std::hypot (velocity.x, velocity.y) < 0.01f)
        {
            velocity = {};
            stopTimer();
        }
    }

    parent.setBarStart (parent.hBar, parent.hBar.getCurrentRangeStart() - velocity.x * 0.1,
                        juce::sendNotificationAsync);
    parent.setBarStart (parent.vBar, parent.vBar.getCurrentRangeStart() - velocity.y * 0.1,
                        juce::sendNotificationAsync);
}

void ZoomableViewport::enableDragScrolling (bool shouldBeEnabled)
{
    // The cursor changes only on a real switch, so repeating the present state leaves another
    // cursor alone.
    if (shouldBeEnabled && !dragScrollEnabled)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (!shouldBeEnabled && dragScrollEnabled)
        setMouseCursor (juce::MouseCursor::NormalCursor);

    dragScrollEnabled = shouldBeEnabled;
}

// Scrolling while dragging ----------------------------------------------------------------------

bool ZoomableViewport::checkDragScroll (const juce::MouseEvent& e, bool isMouseUp)
{
    if (e.eventComponent == nullptr)
        return false;

    // Forwards to the nearest viewport above the event's component, so a drag that began deep
    // inside the content still scrolls it. The result is false in every case.
    if (auto* vp = e.eventComponent->findParentComponentOfClass<ZoomableViewport>())
        vp->dragScrollTimer.checkDragScroll (e, isMouseUp);

    return false;
}

void ZoomableViewport::DragScrollTimer::checkDragScroll (const juce::MouseEvent& e, bool isMouseUp)
{
    if (isMouseUp)
    {
        armed = false;
        velocity = {};

        // A scripted move (moveStep other than -1) shares this timer and must be allowed to
        // finish.
        if (moveStep == -1)
            stopTimer();

        return;
    }

    // A running move owns the bars, so edge scrolling waits until it is done.
    if (moveStep != -1)
        return;

    const auto p = e.getEventRelativeTo (&parent).getPosition();
    const auto w = parent.getWidth(), h = parent.getHeight();
    // The active border is a sixth of the smaller side. In a view of 800 x 600 it is 100 px: x =
    // 750 gives +50, x = 30 gives -70, and anything from 100 to 700 gives 0.
    const auto edge = juce::jmin (w, h) / 6;

    const auto deltaFor = [edge] (int pos, int size)
    {
        const auto limit = size - 2 * edge <= 0 ? edge : size - edge;

        if (pos > limit)
            return pos - limit;

        if (pos < edge)
            return pos - edge;

        return 0;
    };

    edgeDelta = { deltaFor (p.x, w), deltaFor (p.y, h) };

    // Scrolling starts only once the pointer was inside the inner area during this drag.
    if (edgeDelta.isOrigin())
        armed = true;

    // Stopping waits until the velocity has almost died down, so the scroll eases out instead of
    // breaking off.
    const auto scroll = armed && !edgeDelta.isOrigin();

    if (scroll && !isTimerRunning())
        startTimer (30);
    else if (!scroll && isTimerRunning() && std::abs (velocity.x) < 0.005 && std::abs (velocity.y) < 0.005)
        stopTimer();
}

void ZoomableViewport::DragScrollTimer::timerCallback()
{
    auto& h = parent.hBar;
    auto& v = parent.vBar;

    if (moveStep != -1)
    {
        // The sixth power starts very slowly and hurries at the end: step 15 of 30 has covered
        // only 1/64 of the way, and step 30 lands exactly on the target.
        const auto t = std::pow ((double) moveStep / 30.0, 6.0);
        ++moveStep;
        parent.setBarStart (h, (1.0 - t) * moveFrom.x + t * moveTo.x, juce::sendNotificationSync);
        parent.setBarStart (v, (1.0 - t) * moveFrom.y + t * moveTo.y, juce::sendNotificationSync);

        if (moveStep > 30)
        {
            moveStep = -1;
            stopTimer();
            moveFrom = {};
            moveTo = {};
        }
    }

    // Full speed is reached at a fifth of the view's side. At width 800, a distance of 50 gives 50
    // / 160 = 0.31, and the power of 1.2 lowers that to about 0.25.
    const auto rx = clampedRatio (edgeDelta.x, parent.getWidth() / 5);
    const auto ry = clampedRatio (edgeDelta.y, parent.getHeight() / 5);
    const auto shaped = [] (double r)
    { return (r > 0.0 ? 1.0 : (r < 0.0 ? -1.0 : 0.0)) * std::pow (std::abs (r), 1.2); };

    // Smoothing: each tick moves the velocity 26% of the way to its target, so it rises and falls
    // gradually.
    velocity.x = 0.26 * shaped (rx) + 0.74 * velocity.x;
    velocity.y = 0.26 * shaped (ry) + 0.74 * velocity.y;

    parent.setBarStart (h, juce::jlimit (0.0, 1.0, h.getCurrentRangeStart() + velocity.x * 0.03),
                        juce::sendNotificationAsync);
    parent.setBarStart (v, juce::jlimit (0.0, 1.0, v.getCurrentRangeStart() + velocity.y * 0.03),
                        juce::sendNotificationAsync);
}

// Content swap ----------------------------------------------------------------------------------

void ZoomableViewport::beginContentSwap (float shrinkPerTick)
{
    if (content == nullptr)
        return;

    // The picture and its place are taken while the content is still shown; from then on paint()
    // draws the picture in its stead. The zoom factor as scale matches the picture to the drawn
    // size.
    swapImage = content->createComponentSnapshot (content->getLocalBounds(), true, zoomFactor);
    swapBounds = content->getBoundsInParent().toFloat();
    swapScale = shrinkPerTick;
    swapAlpha = 1.0f;
    content->setVisible (false);
    repaint();
    startTimer (30);
}

void ZoomableViewport::endContentSwap()
{
    swapImage = {};

    if (content != nullptr)
    {
        content->setVisible (true);
        // The new content takes over the alpha at which the old picture left off, and
        // timerCallback() raises it from there.
        content->setAlpha (swapAlpha);
    }

    repaint();
}

void ZoomableViewport::timerCallback()
{
    // The scale applies again on each tick: at 0.99 a width of 400 goes to 396, then about 392,
    // around a fixed centre.
    swapBounds =
        swapBounds.withSizeKeepingCentre (swapBounds.getWidth() * swapScale, swapBounds.getHeight() * swapScale);

    if (content != nullptr && content->isVisible())
    {
        // Fading out multiplies by 0.9 and fading in by 1.2. After 10 ticks the alpha is about
        // 0.35, and 6 more bring it back to 1. Only this branch stops the timer, so the fade-out
        // runs until content is visible again.
        swapAlpha = juce::jmin (1.0f, swapAlpha * 1.2f);
        content->setAlpha (swapAlpha);

        if (swapAlpha >= 1.0f)
            stopTimer();
    }
    else
        swapAlpha *= 0.9f;

    repaint();
}

void ZoomableViewport::installPendingContent()
{
    if (pendingContent == nullptr)
        return;

    // The listener comes off before the assignment below replaces the old content.
    if (content != nullptr)
        content->removeComponentListener (this);

    content = std::move (pendingContent);
    addAndMakeVisible (*content);
    // addAndMakeVisible() puts the new child on top, where it would cover the scroll bars and the
    // popup layer.
    content->toBack();
    content->addComponentListener (this);

    if (contentChangedCallback)
        contentChangedCallback (content.get());

    endContentSwap();
    // Moves the watcher to the new content, which replaced the one it was registered with.
    mouseWatcher->attach();
    fitToArea (content->getLocalBounds());
}

void ZoomableViewport::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));

    if (content != nullptr && !content->isVisible() && swapImage.isValid())
    {
        // Only the alpha of this colour matters: it sets the opacity of the image.
        g.setColour (juce::Colours::black.withAlpha (swapAlpha));
        g.drawImage (swapImage, swapBounds, juce::RectanglePlacement::stretchToFit);
    }
}

void ZoomableViewport::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto t = juce::jmin (w, 14), th = juce::jmin (h, 14);

    dark.setBounds (getLocalBounds());
    vBar.setBounds (w - t, 0, t, h);
    // The horizontal bar ends where the vertical one begins, so they do not overlap in the corner.
    hBar.setBounds (0, h - th, w - t, th);

    // The first centring is posted to the message loop, so it uses the size in force once the
    // current layout has finished. The viewport may be deleted before then, hence the weak
    // pointer. Later resizes only update the ranges.
    if (!centredOnce)
    {
        centredOnce = true;
        juce::Component::SafePointer<ZoomableViewport> safe (this);
        juce::MessageManager::callAsync (
            [safe]
            {
                if (auto* v = safe.getComponent())
                    v->centreContent();
            });
    }
    else
        updateScrollRanges();
}

// Overlay popup ---------------------------------------------------------------------------------

void ZoomableViewport::showInOverlay (juce::Component* popupContent, juce::Rectangle<int> sourceArea)
{
    // Any earlier popup goes first. A null content means close: the layer is removed and the focus
    // returns to the content.
    overlayPopup = nullptr;
    juce::Rectangle<int> popupBounds;

    if (popupContent != nullptr)
    {
        addChildComponent (dark);
        overlayPopup = std::make_unique<Holder> (popupContent, sourceArea);
        addAndMakeVisible (*overlayPopup);

        const auto w = (float) getWidth(), h = (float) getHeight();
        const auto hw = (float) overlayPopup->getWidth(), hh = (float) overlayPopup->getHeight();
        // The popup grows more slowly than the zoom, must leave 50 px in the view and is not
        // shrunk below 1. At zoom 2, with a 500 x 400 holder in a view of 800 x 600, the
        // candidates are 1.62, 1.375 and 1.5, so it becomes 1.375.
        const auto s = juce::jmax (1.0f, juce::jmin (std::pow (zoomFactor, 0.7f), (h - 50.0f) / hh, (w - 50.0f) / hw));
        overlayPopup->setTransform (juce::AffineTransform::scale (s));
        // Comes after the transform, because the placement works with the drawn size.
        overlayPopup->placeNearSource();

        // Hidden for the snapshot, or the popup would appear in its own blurred background.
        overlayPopup->setVisible (false);
        auto snapshot =
            createComponentSnapshot (overlayPopup->getBoundsInParent().getIntersection (getLocalBounds()), true, 1.0f);
        overlayPopup->setVisible (true);
        overlayPopup->setBackground (snapshot);

        if (overlayPopup->isShowing())
            overlayPopup->grabKeyboardFocus();

        popupBounds = overlayPopup->getBoundsInParent();
    }
    else
    {
        removeChildComponent (&dark);

        if (content != nullptr && content->isShowing())
            content->grabKeyboardFocus();
    }

    dark.setAreas (sourceArea.toFloat(), popupBounds);
    dark.setVisible (overlayPopup != nullptr);
    // The order of the two calls matters: the dark layer rises above content and bars, then the
    // popup above the dark layer.
    dark.toFront (false);

    if (overlayPopup != nullptr)
        overlayPopup->toFront (false);
}

void ZoomableViewport::Dark::setAreas (juce::Rectangle<float> source, juce::Rectangle<int> popup)
{
    sourceArea = source;
    popupBounds = popup;
    repaint();
}

void ZoomableViewport::Dark::mouseDown (const juce::MouseEvent&)
{
    // A click beside the popup closes it. This layer is a member of the viewport, so it outlives
    // the call that removes it from the view.
    if (auto* vp = findParentComponentOfClass<ZoomableViewport>())
        vp->showInOverlay (nullptr, {});
}

void ZoomableViewport::Dark::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x801d1d1d));
    g.setColour (juce::Colour (0x1a90ffb1));
    g.fillRoundedRectangle (sourceArea, 2.0f);

    if (!popupBounds.isEmpty())
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x80), 40, {})
            .drawForRectangle (g, popupBounds);
}

ZoomableViewport::Holder::Holder (juce::Component* c, juce::Rectangle<int> source) : sourceArea (source), content (c)
{
    addAndMakeVisible (*content);
    content->addComponentListener (this);
    // The holder takes its size from the content, so the content must already have its size when
    // it is passed in.
    setSize (content->getWidth() + extraWidth, content->getHeight() + extraHeight);
}

ZoomableViewport::Holder::~Holder()
{
    content->removeComponentListener (this);
}

void ZoomableViewport::Holder::setBackground (juce::Image img)
{
    // An image less than 2 px wide or high would be halved to nothing, so it is kept as it is.
    if (img.isValid() && img.getWidth() >= 2 && img.getHeight() >= 2)
    {
        // Halved first: the blur then touches a quarter of the pixels.
        img = img.rescaled (img.getWidth() / 2, img.getHeight() / 2);
        StackBlur::apply (img, 20);
    }

    background = img;
    repaint();
}

void ZoomableViewport::Holder::resized()
{
    // Takes 20 px off the width, and the title strip plus 20 px off the height. The extra sizes
    // added around the content must equal these sums, or each resize would change the content and
    // set off another.
    const auto t = juce::jmin (getHeight(), 32);
    content->setBounds (10, t + 10, juce::jmax (getWidth() - 20, 0), juce::jmax (getHeight() - t - 20, 0));
}

void ZoomableViewport::Holder::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
    {
        // The holder follows its content when that changes size, and is then placed again for the
        // new size.
        setSize (content->getWidth() + extraWidth, content->getHeight() + extraHeight);
        placeNearSource();
    }
}

void ZoomableViewport::Holder::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff262626));

    if (background.isValid())
        g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);

    // A translucent tint over the blurred picture keeps the title and content readable.
    g.fillAll (juce::Colour (0xaf2b2b2b));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    g.drawRect (getLocalBounds(), 1);

    const auto t = juce::jmin (getHeight(), 32);
    const juce::Rectangle<int> title (1, 1, getWidth() - 2, t - 2);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    g.fillRect (title);
    g.setColour (juce::Colours::white);
    g.setFont (EmbeddedTypefaces::getUIFont (true, 16.0f));
    g.drawText (content->getName(), title, juce::Justification::centred, true);
}

void ZoomableViewport::Holder::mouseDown (const juce::MouseEvent& e)
{
    dragger.startDraggingComponent (this, e);
}

void ZoomableViewport::Holder::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, nullptr);
    // The dark layer draws the popup's shadow, so it has to learn of each move.
    updateOverlay();
}

void ZoomableViewport::Holder::updateOverlay()
{
    if (auto* vp = findParentComponentOfClass<ZoomableViewport>())
        vp->getDarkLayer().setAreas (sourceArea.toFloat(), getBoundsInParent());
}

void ZoomableViewport::Holder::placeNearSource()
{
    auto* parent = getParentComponent();

    // Without a parent there is no view to place it in; showInOverlay() calls again after adding
    // the holder.
    if (parent == nullptr)
        return;

    const auto pw = parent->getWidth(), ph = parent->getHeight();
    const auto drawn = getBoundsInParent();

    // Centred while the view leaves a margin around it; in a cramped view beside its source.
    if (pw - 150 > drawn.getWidth() || ph - 150 > drawn.getHeight())
    {
        // The position is set before the transform applies, so the wanted place is converted back:
        // a drawn x of 125 at scale 1.375 needs a position of 91.
        const auto centre =
            juce::Point<float> ((float) (pw - drawn.getWidth()) * 0.5f, (float) (ph - drawn.getHeight()) * 0.5f)
                .transformedBy (getTransform().inverted());
        setTopLeftPosition (centre.roundToInt());
        placedOnce = true;
    }
    else
    {
        const auto w = getWidth(), h = getHeight();
        const auto cx = sourceArea.getX() + (sourceArea.getWidth() - w) / 2;
        const auto cy = sourceArea.getY() + (sourceArea.getHeight() - h) / 2;

        // A wide source gets the popup above or below it, a tall or square one to its left or
        // right, with a gap of 20 px.
        if (sourceArea.getWidth() > sourceArea.getHeight())
        {
            // For a source in the lower half the popup goes above: source y = 400 and holder
            // height 200 give 400 - 200 - 20 = 180. That depends on the holder's height, so it is
            // done once and a later resize does not make the popup jump.
            if ((float) sourceArea.getY() / (float) juce::jmax (1, ph) > 0.5f)
            {
                if (!placedOnce)
                {
                    placedOnce = true;
                    setTopLeftPosition (cx, cy - h / 2 - (sourceArea.getHeight() / 2 + 20));
                }
            }
            else
                setTopLeftPosition (cx, cy + h / 2 + sourceArea.getHeight() / 2 + 20);
        }
        else if ((float) sourceArea.getX() / (float) juce::jmax (1, pw) > 0.5f)
        {
            if (!placedOnce)
            {
                placedOnce = true;
                // The same on the left: source x = 500 and holder width 300 give 500 - 300 - 20 =
                // 180, with the tops aligned.
                setTopLeftPosition (cx - w / 2 - (sourceArea.getWidth() / 2 + 20), sourceArea.getY());
            }
        }
        else
            setTopLeftPosition (cx + w / 2 + sourceArea.getWidth() / 2 + 20, sourceArea.getY());
    }

    updateOverlay();
}

} // namespace vezu
