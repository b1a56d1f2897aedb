// Slim translucent scroll bars that fade out while nobody scrolls: a moved bar is fully opaque
// for half a second, then every registered bar fades in small steps down to a faint rest level.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class ScrollbarFader : public juce::Timer, public juce::ScrollBar::Listener
{
public:
    /** The look of every animated bar: a rounded white thumb on a transparent background. */
    struct Laf : public juce::LookAndFeel_V4
    {
        Laf() = default;

        void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                            bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                            bool isMouseDown) override;

        /** The rectangle the thumb is filled into (already shrunk away from the bar's edges). */
        static juce::Rectangle<float> getThumbArea (int x, int y, int width, int height, bool vertical, int thumbStart,
                                                    int thumbSize);

        juce::Colour bgColour{ 0x00000000 };
    };

    static constexpr int holdMilliseconds = 500;
    static constexpr int fadeIntervalMilliseconds = 30;
    static constexpr float fadeStep = 0.05f;
    static constexpr float restAlpha = 0.1f;

    ScrollbarFader() = default;
    ~ScrollbarFader() override;

    /** Listens to the bar (once) and gives it the fader's look; every call appends an entry. */
    void addScrollBarToAnimate (juce::ScrollBar& b);

    int getNumAnimatedBars() const noexcept { return scrollbars.size(); }

    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    void timerCallback() override;

    Laf laf;

private:
    bool fadeOut = false;
    juce::Array<juce::Component::SafePointer<juce::ScrollBar>> scrollbars;

    JUCE_DECLARE_NON_COPYABLE (ScrollbarFader)
};

} // namespace vezu
