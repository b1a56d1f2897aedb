// A small level meter: one or two bars filled to the last peak values set on it.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class VuMeter : public juce::Component
{
public:
    enum Style
    {
        MonoHorizontal = 0,
        MonoVertical = 1,
        StereoHorizontal = 2,
        StereoVertical = 3
    };

    enum ColourIds
    {
        backgroundColour = 0x1b60000,
        barColour = 0x1b60001
    };

    VuMeter();

    void setStyle (Style s);
    Style getStyle() const noexcept { return style; }

    /** Linear: a peak of 1 fills a bar. Otherwise -60 ... 0 dB fill it. */
    void setLinearScale (bool shouldBeLinear);

    /** Message thread; repaints when a value changed. */
    void setPeak (float left, float right);

    float getLeftPeak() const noexcept { return left; }
    float getRightPeak() const noexcept { return right; }

    void paint (juce::Graphics& g) override;

private:
    float toProportion (float peak) const noexcept;

    Style style = StereoHorizontal;
    bool linear = false;
    float left = 0.0f, right = 0.0f;
};

} // namespace vezu
