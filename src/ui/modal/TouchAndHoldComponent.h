// A press held still for a second on a touch device: the owner's touchAndHold() runs with the
// press position. On the desktop device type the hold never starts.
#pragma once

#include "runtime/converters/DeviceSimulator.h"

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

    /** The flag is set and the process runs as a mobile device type. */
    bool isTouchEnabled() const noexcept { return enabled && isTouchDevice(); }

    /** Any device type but the desktop's. */
    static bool isTouchDevice() noexcept { return DeviceSimulator::getDeviceType() > DeviceSimulator::Desktop; }

    void startTouch (juce::Point<int> downPosition);

    /** The pointer's place while pressed: a hold fires only if it stayed near the press. */
    void updateTouch (juce::Point<int> position) noexcept { lastPosition = position; }
    void abortTouch();

    bool isHoldPending() const noexcept { return timer.isTimerRunning(); }

    /** Fires the pending hold at once (as the timer would). */
    void fireHold();

private:
    struct UpdateTimer : public juce::Timer
    {
        explicit UpdateTimer (TouchAndHoldComponent& o) : owner (o) {}
        void timerCallback() override { owner.fireHold(); }
        TouchAndHoldComponent& owner;
    };

    bool enabled = true;
    juce::Point<int> downPos;
    juce::Point<int> lastPosition;
    UpdateTimer timer{ *this };
};

} // namespace vezu
