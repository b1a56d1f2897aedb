#include "runtime/gui/ScrollbarFader.h"

namespace vezu
{

juce::Rectangle<float> ScrollbarFader::Laf::getThumbArea (int x, int y, int width, int height, bool vertical,
                                                          int thumbStart, int thumbSize)
{
    auto size = (float) juce::jmax (thumbSize, 0);

    auto area =
        vertical
            ? juce::Rectangle<float> ((float) x, (float) (y + juce::jmin (height, thumbStart)), (float) width, size)
            : juce::Rectangle<float> ((float) (x + juce::jmin (width, thumbStart)), (float) y, size, (float) height);

    // The inset follows the bar's thickness, not the thumb's width: a horizontal thumb's width is
    // its length, so on a bar 8 pixels high a long thumb would lose 4 pixels on each side and
    // vanish.
    auto thickness = vertical ? area.getWidth() : area.getHeight();
    auto inset = thickness > 10.0f ? 4.0f : 2.0f;
    return area.reduced (juce::jmin (inset, area.getWidth() * 0.5f), juce::jmin (inset, area.getHeight() * 0.5f));
}

void ScrollbarFader::Laf::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                         bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                         bool isMouseOver, bool isMouseDown)
{
    g.setColour (bgColour);
    g.fillRect (x, y, width, height);

    auto alpha = isMouseDown ? 0.5f : (isMouseOver ? 0.4f : 0.3f);
    g.setColour (juce::Colours::white.withAlpha (alpha));

    auto area = getThumbArea (x, y, width, height, isScrollbarVertical, thumbStartPosition, thumbSize);
    g.fillRoundedRectangle (area, juce::jmin (area.getWidth(), area.getHeight()) * 0.5f);
}

ScrollbarFader::~ScrollbarFader()
{
    for (auto& sb : scrollbars)
    {
        if (auto* b = sb.getComponent())
        {
            b->removeListener (this);

            // Whatever look the bar was given goes with the fader (a bar with none is unchanged).
            b->setLookAndFeel (nullptr);
        }
    }

    scrollbars.clear();
    stopTimer();
}

void ScrollbarFader::addScrollBarToAnimate (juce::ScrollBar& b)
{
    // ScrollBar::addListener ignores a listener it already has.
    b.addListener (this);

    if (&b.getLookAndFeel() != &laf)
    {
        b.setLookAndFeel (&laf);
        b.repaint();
    }

    // No duplicate check: a bar registered twice has two entries (and one listener), faded together.
    scrollbars.add (&b);
}

void ScrollbarFader::scrollBarMoved (juce::ScrollBar* bar, double)
{
    // The fader's own description leaves a move of a bar with nothing to scroll alone; the
    // summary its users are given lights every bar on any move.
    if (bar == nullptr || bar->getCurrentRange() == bar->getRangeLimit())
        return;

    bar->setAlpha (1.0f);

    for (auto& sb : scrollbars)
        if (auto* b = sb.getComponent())
            b->setAlpha (1.0f);

    fadeOut = false;
    startTimer (holdMilliseconds);
}

void ScrollbarFader::timerCallback()
{
    if (!fadeOut)
    {
        fadeOut = true;
        startTimer (fadeIntervalMilliseconds);
    }

    // Bars go away with their panels: once none is left there is nothing to fade, and a timer
    // that ticked on would wake the message thread every 30 ms for nothing.
    scrollbars.removeIf ([] (const juce::Component::SafePointer<juce::ScrollBar>& sb) { return sb == nullptr; });

    if (scrollbars.isEmpty())
    {
        fadeOut = false;
        stopTimer();
        return;
    }

    auto* first = scrollbars.getFirst().getComponent();
    auto a = juce::jmax (restAlpha, first->getAlpha() - fadeStep);

    for (auto& sb : scrollbars)
        sb->setAlpha (a);

    // Alpha is kept in 1/255 steps, so compare with a little slack.
    if (first->getAlpha() <= restAlpha + 0.5f / 255.0f)
    {
        fadeOut = false;
        stopTimer();
    }
}

} // namespace vezu
