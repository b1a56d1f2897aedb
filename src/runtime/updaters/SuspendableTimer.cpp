/*
 * Keeps the interval asked for apart from the running juce::Timer, so that starts and stops made
 * while suspended are only recorded, and resuming acts on the last one.
 */
#include "runtime/updaters/SuspendableTimer.h"

namespace vezu
{

SuspendableTimer::SuspendableTimer() : internal (*this) {}

SuspendableTimer::~SuspendableTimer()
{
    internal.stopTimer();
}

void SuspendableTimer::startTimer (int intervalMs)
{
    lastInterval = intervalMs;

    if (!suspended)
        internal.startTimer (juce::jmax (1, intervalMs));
}

void SuspendableTimer::stopTimer()
{
    lastInterval = -1;

    if (!suspended)
        internal.stopTimer();
}

void SuspendableTimer::suspendTimer (bool shouldBeSuspended)
{
    if (suspended == shouldBeSuspended)
        return;

    suspended = shouldBeSuspended;

    // -1 alone means stopped: an interval of 0 is kept as 0 and resumes at 1 ms.
    if (suspended)
        internal.stopTimer();
    else if (lastInterval != -1)
        internal.startTimer (juce::jmax (1, lastInterval));
}

} // namespace vezu
