/*
 * Advances transitions by measured time rather than by tick count, so a late tick makes a larger
 * step instead of a slower animation. Each tick calls Item::update on the items in turn, and its
 * result decides whether the item stays.
 */
#include "ui/css/Animator.h"

namespace vezu::simple_css
{

Animator::Item::Item (Animator& parent, const StyleSheet::Ptr& s, const Transition& t)
    : target (parent.currentComponent), sheet (s), transition (t)
{
    if (transition.delay != 0.0 && transition.duration != 0.0)
        delayLeft = transition.delay / transition.duration;
}

bool Animator::Item::update (double elapsedMs)
{
    auto* c = target.component.getComponent();

    if (c == nullptr)
        return false;

    // One step is a share of the duration: 15 ms of a 0.2 s transition is 0.075, and delayLeft
    // counts down in the same unit.
    auto step = elapsedMs * 0.001;

    if (transition.duration > 0.0)
        step /= transition.duration;

    if (delayLeft > 0.0)
    {
        delayLeft -= step;

        if (delayLeft > 0.0)
            return true;
    }

    progress += (reverse ? -step : step) / stepDivisor;

    if (progress >= 0.0 && progress <= 1.0)
    {
        if (target.area.getWidth() >= 1 && target.area.getHeight() >= 1)
            c->repaint (target.area);
        else
            c->repaint();

        return true;
    }

    progress = juce::jlimit (0.0, 1.0, progress);
    c->repaint();
    return false;
}

Animator::Animator()
{
    startTimer (timerPeriodMs);
}

Animator::~Animator()
{
    stopTimer();
    items.clear();
}

void Animator::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    // The first tick starts the clock: an item made before it must not see the time since the
    // counter began as elapsed.
    const auto elapsed = lastTime > 0.0 ? now - lastTime : 0.0;

    // Removing shifts the next item into slot i, so i only moves on past an item that stays.
    for (int i = 0; i < items.size();)
    {
        if (items[i]->update (elapsed))
            ++i;
        else
            items.remove (i);
    }

    lastTime = now;
}

} // namespace vezu::simple_css
