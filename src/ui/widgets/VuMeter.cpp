#include "ui/widgets/VuMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

VuMeter::VuMeter()
{
    setColour (backgroundColour, juce::Colours::black);
    setColour (barColour, juce::Colours::lightgrey);
}

void VuMeter::setStyle (Style s)
{
    style = s;
    repaint();
}

void VuMeter::setLinearScale (bool shouldBeLinear)
{
    linear = shouldBeLinear;
    repaint();
}

void VuMeter::setPeak (float l, float r)
{
    if (l == left && r == right)
        return;

    left = l;
    right = r;
    repaint();
}

float VuMeter::toProportion (float peak) const noexcept
{
    if (!std::isfinite (peak) || peak <= 0.0f)
        return 0.0f;

    if (linear)
        return juce::jlimit (0.0f, 1.0f, peak);

    const float db = juce::Decibels::gainToDecibels (peak, -60.0f);
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
}

void VuMeter::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat();
    g.setColour (findColour (backgroundColour));
    g.fillRect (area);
    g.setColour (findColour (barColour));

    const bool stereo = style == StereoHorizontal || style == StereoVertical;
    const bool horizontal = style == MonoHorizontal || style == StereoHorizontal;
    const float values[2] = { toProportion (left), toProportion (right) };
    const int numBars = stereo ? 2 : 1;

    for (int i = 0; i < numBars; ++i)
    {
        auto bar = area;

        if (stereo)
        {
            if (horizontal)
                bar =
                    i == 0 ? area.withHeight (area.getHeight() * 0.5f) : area.withTrimmedTop (area.getHeight() * 0.5f);
            else
                bar = i == 0 ? area.withWidth (area.getWidth() * 0.5f) : area.withTrimmedLeft (area.getWidth() * 0.5f);
        }

        bar = bar.reduced (1.0f);

        if (horizontal)
            bar = bar.withWidth (bar.getWidth() * values[i]);
        else
            bar = bar.withTrimmedTop (bar.getHeight() * (1.0f - values[i]));

        g.fillRect (bar);
    }
}

} // namespace vezu
