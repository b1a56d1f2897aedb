/*
 * Keeps a window onto some data as a fraction of the whole, from 0 to 1, together with a zoom
 * factor that is normally one divided by the window's length. Mouse, wheel, magnify gesture, keys,
 * scroll bar and a timed animation all change this window, and changes made in code go through
 * setVisibleRange, so that the scroll bar's listener call repaints the owner. Zooming to a
 * shift-dragged selection is an undoable action that animates, while other zooms apply at once
 * through setZoom. init has to run first, since it sets the owner and connects the listeners. The
 * total length is cached and has to be refreshed when the data changes, because the ruler and
 * selection label convert fractions to units with it.
 */
#include "tools/devtools/ZoomableView.h"
#include "engine/fonts/EmbeddedTypefaces.h"

#include <cmath>

namespace vezu
{

using KeyListener = AbstractZoomableView::WASDKeyListener;

// Key listener ----------------------------------------------------------------------------------

KeyListener::WASDKeyListener (juce::Component& o)
    : owner (&o), keyIsDown ([] (int code) { return juce::KeyPress::isKeyCurrentlyDown (code); }),
      shiftIsDown ([] { return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown(); })
{
    for (auto& s : smoothed)
    {
        // A change of speed is spread over rampSteps timer ticks, so movement eases in when a key
        // goes down and eases out when it is released.
        s.reset (rampSteps);
        s.setCurrentAndTargetValue (0.0);
    }

    o.setWantsKeyboardFocus (true);
    o.addKeyListener (this);
}

KeyListener::~WASDKeyListener()
{
    stopTimer();

    // The owner can already be gone: ZoomableDataViewer lists the view before juce::Component as a
    // base, so its component part is destroyed first.
    if (auto* o = owner.getComponent())
        o->removeKeyListener (this);
}

bool KeyListener::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Claims these six keys in either case. The movement itself starts in keyStateChanged, which
    // also sees releases.
    const auto c = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    return juce::String ("wasdqe").containsChar (c);
}

bool KeyListener::keyStateChanged (bool, juce::Component*)
{
    // Every event reads all six keys afresh instead of tracking single presses. Keys are queried
    // by their upper-case code but stored in lower case, which is what the pairs below and the
    // switch in timerCallback look up.
    for (auto c : juce::String ("AQEDWS"))
        keyStates[juce::CharacterFunctions::toLowerCase (c)] = keyIsDown != nullptr && keyIsDown ((int) c);

    // Opposite keys held together cancel each other.
    const std::pair<char, char> opposites[] = { { 'a', 'd' }, { 'w', 's' }, { 'q', 'e' } };

    // Only the stored states are cleared. Letting go of one key of a pair brings another event,
    // which reads the key still held as down, and movement resumes that way.
    for (const auto& [a, b] : opposites)
        if (keyStates[a] && keyStates[b])
            keyStates[a] = keyStates[b] = false;

    bool anyDown = false;

    for (const auto& [key, down] : keyStates)
        anyDown = anyDown || down;

    // The timer is only started here. Stopping is left to timerCallback, so that the speed can
    // ramp down after the last key is released.
    if (anyDown && !isTimerRunning())
        startTimer (tickMilliseconds);

    return anyDown;
}

void KeyListener::timerCallback()
{
    // Types without a held key keep a target of 0, which is what makes their speed ramp back down.
    std::array<double, numTypes> targets{};
    const double speedUp = (shiftIsDown != nullptr && shiftIsDown()) ? 1.0 : 0.0;

    auto set = [&] (MovementType t, double v)
    {
        const auto i = (size_t) t;
        targets[i] = speedUp > 0.0 ? v * shiftSpeed[i] : v;
    };

    // Opposite keys have been cancelled by now, so at most one key sets each type and the order of
    // the map does not matter.
    for (const auto& [key, down] : keyStates)
    {
        if (!down)
            continue;

        switch (key)
        {
        case 'a':
            set (MovementType::Pan, -1.0);
            break;
        case 'd':
            set (MovementType::Pan, 1.0);
            break;
        case 'q':
            set (MovementType::Extra, 1.0);
            break;
        case 'e':
            set (MovementType::Extra, -1.0);
            break;
        case 'w':
            set (MovementType::Zoom, 1.0);
            break;
        case 's':
            set (MovementType::Zoom, -1.0);
            break;
        default:
            break;
        }
    }

    bool keep = false;

    for (size_t i = 0; i < targets.size(); ++i)
    {
        smoothed[i].setTargetValue (targets[i]);
        // A held key has a target of 1 or -1 before the shift factor, so 0.5 separates held from
        // released without comparing doubles for equality.
        keep = keep || std::abs (targets[i]) > 0.5;
    }

    for (auto t : { MovementType::Pan, MovementType::Extra, MovementType::Zoom })
    {
        const auto v = smoothed[(size_t) t].getNextValue();

        if (v != 0.0)
        {
            if (movementCallback)
                movementCallback (t, v);

            // With no key held, the timer runs on until the smoothed speeds have practically
            // reached zero.
            keep = keep || std::abs (v) > 0.0005;
        }
    }

    if (!keep)
        stopTimer();
}

// Zoom animation --------------------------------------------------------------------------------

void AbstractZoomableView::ZoomAnimator::start (juce::Range<double> targetRange, double targetZoom)
{
    // The starting point is read from the view as it is now, so an undo in the middle of an
    // animation continues from the range on screen instead of jumping.
    fromRange = view->getVisibleRange();
    fromZoom = view->zoomFactor;
    toRange = targetRange;
    toZoom = targetZoom;
    progress = 0.0;
    startTimer (tickMilliseconds);
}

void AbstractZoomableView::ZoomAnimator::timerCallback()
{
    // Squaring the progress makes the motion start slowly: half way through the ticks, t is only
    // 0.25.
    const auto t = juce::jlimit (0.0, 1.0, progress * progress);
    const auto start = t * toRange.getStart() + (1.0 - t) * fromRange.getStart();
    const auto end = juce::jmax (t * toRange.getEnd() + (1.0 - t) * fromRange.getEnd(), start);

    // Keeps the zoom in step with the interpolated length. Going from 0..1 at zoom 1 to 0.25..0.5,
    // t = 0.25 gives 0.0625..0.875, a length of 0.8125 and a zoom of about 1.23.
    if (end > start)
        view->zoomFactor = fromRange.getLength() / (end - start) * fromZoom;

    view->setVisibleRange ({ start, end });
    progress += progressPerTick;

    // 25 steps of 0.04 add up to a hair below 1 in doubles.
    if (progress >= 1.0 - 1.0e-9)
    {
        // Ends on the exact target, so rounding in the interpolation does not build up over
        // repeated undo and redo.
        view->setVisibleRange (toRange);
        view->zoomFactor = toZoom;
        stopTimer();
    }
}

bool AbstractZoomableView::DragZoomAction::perform()
{
    // Only starts the animation. The view still shows the old range when this returns.
    view->zoomAnimator.start (newRange, newZoom);
    return true;
}

bool AbstractZoomableView::DragZoomAction::undo()
{
    view->zoomAnimator.start (oldRange, oldZoom);
    return true;
}

// View ------------------------------------------------------------------------------------------

AbstractZoomableView::AbstractZoomableView()
{
    fader.addScrollBarToAnimate (hBar);
}

AbstractZoomableView::~AbstractZoomableView()
{
    hBar.removeListener (this);
    hBar.setLookAndFeel (nullptr);
    dragger.removeListener (this);
    keyListener = nullptr;
    zoomAnimator.stopTimer();
    // Comes after removeListener, so this call does not lead back through positionChanged into the
    // view.
    dragger.setPosition (dragger.getPosition()); // stops the momentum timer
}

void AbstractZoomableView::init (juce::Component& o)
{
    owner = &o;
    keyListener = std::make_unique<WASDKeyListener> (o);
    o.addAndMakeVisible (hBar);
    fader.addScrollBarToAnimate (hBar);
    hBar.addListener (this);
    dragger.addListener (this);
    keyListener->movementCallback = [this] (MovementType t, double amount) { applyMovement (t, amount); };
    // The scroll bar works in fractions of the whole, not in data units, so its limits stay the
    // same whatever the data length.
    hBar.setRangeLimits (0.0, 1.0, juce::dontSendNotification);
    hBar.setCurrentRange (0.0, 1.0, juce::dontSendNotification);
    dragger.setLimits ({ 0.0, 1.0 });
}

void AbstractZoomableView::scrollBarMoved (juce::ScrollBar*, double)
{
    if (owner != nullptr)
        owner->repaint();
}

void AbstractZoomableView::positionChanged (Dragger&, double newPosition)
{
    // The dragger supplies only a start and the length is kept. A start too far right is pulled
    // back by the scroll bar's limits: 0.9 with a length of 0.5 shows 0.5..1.
    setVisibleRange (getVisibleRange().movedToStartAt (newPosition));
}

void AbstractZoomableView::setVisibleRange (juce::Range<double> r)
{
    // The synchronous notification reaches scrollBarMoved, which repaints the owner, so callers
    // need no repaint of their own.
    hBar.setCurrentRange (r.getStart(), r.getLength(), juce::sendNotificationSync);
}

juce::Range<double> AbstractZoomableView::getVisibleRangeInUnits() const
{
    const auto r = getVisibleRange();
    const auto start = r.getStart() * totalLength;
    return { start, juce::jmax (r.getEnd() * totalLength, start) };
}

double AbstractZoomableView::getPixelsPerUnit (double width, double numUnits) noexcept
{
    // The first unit sits on the left edge and the last on the right, so 5 units in 400 pixels
    // have 4 gaps of 100. The lower bound of 1 avoids dividing by zero for one unit or none.
    return width / juce::jmax (1.0, numUnits - 1.0);
}

void AbstractZoomableView::setZoom (double newZoom, int anchorX)
{
    if (owner == nullptr || owner->getWidth() == 0)
        return;

    const double w = owner->getWidth();
    const auto old = zoomFactor;
    const auto start = getVisibleRange().getStart();

    zoomFactor = juce::jlimit (1.0, maxZoom, newZoom);

    // The requested zoom, not the clamped one, moves the start.
    auto newStart = (double) anchorX / w * (1.0 / old - 1.0 / newZoom) + start;

    // A requested zoom of 0 makes the division infinite, or NaN with the anchor at 0, and jlimit
    // would not repair a NaN.
    if (!std::isfinite (newStart))
        newStart = start;

    const auto size = 1.0 / zoomFactor;
    newStart = juce::jlimit (0.0, 1.0 - size, newStart);
    setVisibleRange ({ newStart, newStart + size });
}

void AbstractZoomableView::updateMouseCursor (const juce::MouseEvent& e)
{
    if (owner == nullptr)
        return;

    if (e.mods.isShiftDown())
        owner->setMouseCursor (juce::MouseCursor::CrosshairCursor);
    else if (getTooltip().isNotEmpty())
        owner->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else
        owner->setMouseCursor (juce::MouseCursor::NormalCursor);
}

bool AbstractZoomableView::handleMouse (const juce::MouseEvent& e, MouseEventType type)
{
    updateMouseCursor (e);

    const double w = owner != nullptr ? owner->getWidth() : 0.0;
    const auto flags = e.mods.getRawFlags();

    switch (type)
    {
    case MouseEventType::Down:
        // Tested before the modifiers. The press counts as handled even when there is no undo
        // manager.
        if ((flags & backButtonFlag) != 0 || (flags & forwardButtonFlag) != 0)
        {
            if (auto* um = getUndoManager())
            {
                if ((flags & backButtonFlag) != 0)
                    um->undo();
                else
                    um->redo();
            }

            return true;
        }

        if (e.mods.isShiftDown())
        {
            selecting = true;
            selectionStart = selectionEnd = e.x;
            return true;
        }

        if (!e.mods.isCtrlDown() && !e.mods.isAltDown())
        {
            // Wheel, keys and zoom move the range without telling the dragger, so it has to take
            // over the current start before a drag begins.
            dragger.setPosition (getVisibleRange().getStart());
            dragger.beginDrag();
            return true;
        }

        return handleMouse (e, MouseEventType::Up);

    case MouseEventType::Drag:
        if (selecting)
        {
            const auto pressX = e.getMouseDownX();
            selectionStart = juce::jmin (pressX, e.x);
            selectionEnd = juce::jmax (pressX, e.x);

            if (owner != nullptr)
                owner->repaint();
        }
        else if (w > 0.0)
        {
            // The offset is measured from the press, not from the last event. Dragging 100 of 1000
            // pixels to the right with half the data visible gives -0.05, so the content follows
            // the pointer.
            dragger.drag (-(double) e.getDistanceFromDragStartX() / w * getVisibleRange().getLength());
        }

        return true;

    case MouseEventType::DoubleClick:
        setZoom (1.0, 0);
        return true;

    case MouseEventType::Move:
        return false;

    case MouseEventType::Up:
        if (!selecting)
        {
            dragger.endDrag();
            return true;
        }

        // Shift has to be still down on release; otherwise the selection is dropped without
        // zooming.
        if (e.mods.isShiftDown() && selectionEnd > selectionStart && w > 0.0)
        {
            const auto r = getVisibleRange();
            // Pixels are mapped through the visible range: with 0.2..0.6 shown in 1000 pixels, a
            // selection from 250 to 500 becomes 0.3..0.4.
            const auto newStart = selectionStart / w * r.getLength() + r.getStart();
            const auto newEnd = newStart + (selectionEnd - selectionStart) / w * r.getLength();
            zoomToRange ({ newStart, newEnd });
        }

        selecting = false;

        if (owner != nullptr)
            owner->repaint();

        return false;
    }

    return false;
}

void AbstractZoomableView::zoomToRange (juce::Range<double> newRange)
{
    const auto r = getVisibleRange();

    if (newRange.getLength() <= 0.0 || r.getLength() <= 0.0)
        return;

    // The zoom grows by the ratio of the lengths: at zoom 2.5, going from a length of 0.4 to 0.1
    // gives 10.
    auto newZoom = zoomFactor / (newRange.getLength() / r.getLength());

    // A stretch narrower than the deepest zoom shows the deepest zoom from its start.
    if (newZoom > maxZoom)
    {
        newZoom = maxZoom;
        const auto size = 1.0 / maxZoom;
        const auto start = juce::jlimit (0.0, 1.0 - size, newRange.getStart());
        newRange = { start, start + size };
    }

    auto action = std::make_unique<DragZoomAction> (*this, r, newRange, zoomFactor, newZoom);

    if (auto* um = getUndoManager())
    {
        // A new transaction makes each selection zoom its own undo step. The undo manager takes
        // ownership of the released action.
        um->beginNewTransaction();
        um->perform (action.release());
    }
    else
    {
        // The action is deleted on leaving this scope, but the animation goes on, because the
        // animator belongs to the view and has copied the range and zoom.
        action->perform();
    }
}

void AbstractZoomableView::handleWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown())
    {
        setZoom (zoomFactor * (wheel.deltaY > 0.0f ? 1.2 : 0.8), e.x);
        return;
    }

    if (wheel.deltaY == 0.0f)
        return;

    const auto r = getVisibleRange();
    // Scrolls by about a third of what is visible, so the step shrinks as the zoom deepens. Wheel
    // up moves towards the start, and the scroll bar's limits stop it at the ends.
    const auto delta = r.getLength() * 0.33 * (wheel.deltaY > 0.0f ? -1.0 : 1.0);
    setVisibleRange (r + delta);
}

void AbstractZoomableView::handleMagnify (const juce::MouseEvent& e, float scale)
{
    setZoom ((double) scale * zoomFactor, e.x);
}

bool AbstractZoomableView::applyMovement (MovementType type, double amount)
{
    if (owner == nullptr)
        return false;

    switch (type)
    {
    case MovementType::Pan:
    {
        const auto r = getVisibleRange();
        const auto size = r.getLength();
        // At full speed each tick moves 2% of the visible length, so panning looks equally fast at
        // any zoom.
        const auto start = juce::jlimit (0.0, 1.0 - size, r.getStart() + size * amount * 0.02);
        setVisibleRange ({ start, start + size });
        return true;
    }
    case MovementType::Zoom:
    {
        // Zooms around the pointer while it is over the owner or one of its children, otherwise
        // around the centre.
        const auto anchor = owner->isMouseOver (true) ? owner->getMouseXYRelative().x : owner->getWidth() / 2;
        setZoom ((amount * 0.1 + 1.0) * zoomFactor, anchor);
        return true;
    }
    case MovementType::Extra:
        break;
    }

    return false;
}

void AbstractZoomableView::placeScrollBar (juce::Rectangle<int> area)
{
    const auto h = juce::jmin (area.getHeight(), 14);
    hBar.setBounds (area.getX(), area.getBottom() - h, area.getWidth(), h);
    totalLength = getTotalLength();

    if (totalLength > 0.0 && owner != nullptr)
        owner->repaint();
}

void AbstractZoomableView::refreshAfterDataChange()
{
    // The length is updated before resized, so layout code already sees the new value, and the
    // zoom is reset last. While the owner has no width, setZoom leaves the range as it is.
    totalLength = getTotalLength();

    if (owner != nullptr)
        owner->resized();

    setZoom (1.0, 0);
}

// Drawing ---------------------------------------------------------------------------------------

void AbstractZoomableView::drawRuler (juce::Graphics& g, juce::Rectangle<int> area) const
{
    // fillAll covers the whole clip region, not just the area, so anything painted earlier within
    // the clip is hidden.
    g.fillAll (juce::Colour (0xff1d1d1d));

    const auto r = getVisibleRange();

    if (r.isEmpty() || area.getWidth() <= 0)
        return;

    const auto textColour = juce::Colours::white.withAlpha ((juce::uint8) 0x4c);
    const auto font = EmbeddedTypefaces::getUIFont (false, 13.0f);
    g.setFont (font);

    auto drawTick = [&] (float x, const juce::String& label)
    {
        g.setColour (textColour);
        g.drawText (label, juce::Rectangle<float> (x + 5.0f, (float) area.getY(), 100.0f, 18.0f),
                    juce::Justification::centredLeft, true);
        g.drawVerticalLine ((int) x, (float) area.getY(), (float) area.getBottom());
    };

    if (integerUnits)
    {
        const auto first = totalLength * r.getStart();
        const auto count = juce::jmax (0.0, totalLength * r.getEnd() - first);
        const auto m = getPixelsPerUnit (area.getWidth(), count);
        double step = 1.0;

        // Picks the smallest power of ten that puts ticks at least 50 pixels apart: at 1 pixel per
        // unit, 10 is too dense and 100 is used.
        if (m < 50.0)
            for (step = 10.0; m * step < 50.0;)
                step *= 10.0;

        // Moves the ticks onto multiples of the step. With first = 230 and step = 100 the offset
        // is 30, so the first tick is labelled 200 and lies 30 units left of the edge, where its
        // label can still reach into view.
        const auto offset = std::fmod (first, step);

        for (double w = 0.0; w < count + step; w += step)
        {
            const auto x = (float) (area.getX() + w * m - offset * m);
            drawTick (x, formatX ((float) (first + w - offset)));
        }

        return;
    }

    const auto start = r.getStart(), end = r.getEnd();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 5));
    g.fillRect (area);

    // The 0.1 makes the full range of length 1 use major ticks every 0.1; without it the spacing
    // would be 1 and only the tick at 0 would be drawn.
    const auto gl = std::log10 (end - start) - 0.1;
    const auto major = std::pow (10.0, std::floor (gl));
    const auto minor = major / 10.0;
    // Minor ticks grow stronger as the range narrows towards the next change of spacing: alpha is
    // 0.025 at length 1 and about 0.2 at length 0.2.
    const auto minorAlpha = (float) (0.25 * (1.0 - juce::jlimit (0.0, 1.0, gl - std::floor (gl))));

    auto xOf = [&] (double tick)
    { return (float) (area.getX() + juce::roundToInt (area.getWidth() * (tick - start) / (end - start))); };

    for (auto i = std::ceil (start / major); i * major < end; i += 1.0)
        drawTick (xOf (i * major), formatX ((float) (i * major * totalLength)));

    g.setColour (juce::Colours::white.withAlpha (minorAlpha));

    // The index holds whole numbers, so every tenth one is a major tick already drawn, and
    // multiplying it by the spacing avoids accumulated error.
    for (auto i = std::ceil (start / minor); i * minor < end; i += 1.0)
        if (std::fmod (i, 10.0) != 0.0)
            g.drawVerticalLine ((int) xOf (i * minor), (float) area.getY() + 16.0f, (float) area.getBottom());
}

void AbstractZoomableView::drawSelection (juce::Graphics& g, juce::Rectangle<int> area) const
{
    if (!selecting)
        return;

    const juce::Rectangle<int> s (selectionStart, area.getY(), selectionEnd - selectionStart, area.getHeight());
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.fillRect (s);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));

    if (area.getHeight() > 0)
    {
        g.fillRect (selectionStart, area.getY(), 1, area.getHeight());
        g.fillRect (selectionEnd, area.getY(), 1, area.getHeight());
    }

    const auto w = owner != nullptr ? owner->getWidth() : 0;

    if (w > 0)
    {
        g.setFont (EmbeddedTypefaces::getUIFont (false, 13.0f));
        // Selection positions are relative to the owner, so its width is used and not the area's.
        // With 48000 units at zoom 4, 250 of 1000 pixels are 3000 units.
        const auto units = (double) (selectionEnd - selectionStart) / w * totalLength / zoomFactor;
        g.drawText (formatX ((float) units), s, juce::Justification::centred, true);
    }
}

} // namespace vezu
