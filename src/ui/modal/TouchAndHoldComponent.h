// A press held still for a second on a touch device: the owner's touchAndHold() runs with the
// press position. Desktop builds never start the hold.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class TouchAndHoldComponent
{
public:
    TouchAndHoldComponent();
    virtual ~TouchAndHoldComponent();

    /** Called when a hold fired and the pointer moved less than 8 pixels. */
    virtual void touchAndHold (juce::Point<int> downPosition) = 0;

    void setTouchEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isTouchEnabled() const noexcept { return enabled; }

    /** This build runs as a desktop device: no hold ever starts. */
    static bool isTouchDevice() noexcept { return false; }

    void startTouch (juce::Point<int> downPosition);
    void updateTouch (juce::Point<int> position) noexcept { lastPosition = position; }
    void abortTouch();

    bool isHoldPending() const noexcept { return timer.isTimerRunning(); }

    /** Fires the pending hold at once (as the timer would). */
    void fireHold();

private:
    struct HoldTimer : public juce::Timer
    {
        explicit HoldTimer (TouchAndHoldComponent& o) : owner (o) {}
        void timerCallback() override { owner.fireHold(); }
        TouchAndHoldComponent& owner;
    };

    bool enabled = true;
    juce::Point<int> downPos;
    juce::Point<int> lastPosition;
    HoldTimer timer{ *this };
};

} // namespace vezu
