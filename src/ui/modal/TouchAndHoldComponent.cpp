/*
 * Times a press with a one-second timer and, when it runs out, compares the last pointer position
 * with the press to decide whether the hold counts.
 */
#include "ui/modal/TouchAndHoldComponent.h"

namespace vezu
{

TouchAndHoldComponent::TouchAndHoldComponent() = default;

TouchAndHoldComponent::~TouchAndHoldComponent()
{
    timer.stopTimer();
}

void TouchAndHoldComponent::startTouch (juce::Point<int> downPosition)
{
    if (!isTouchEnabled())
        return;

    downPos = downPosition;
    lastPosition = downPosition;
    timer.startTimer (1000);
}

void TouchAndHoldComponent::abortTouch()
{
    timer.stopTimer();
}

void TouchAndHoldComponent::fireHold()
{
    // A juce::Timer repeats until stopped, so this keeps it to one hold per press.
    timer.stopTimer();

    if (downPos.getDistanceFrom (lastPosition) < 8)
        touchAndHold (downPos);
}

} // namespace vezu
