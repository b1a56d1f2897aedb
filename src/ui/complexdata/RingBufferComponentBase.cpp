#include "ui/complexdata/RingBufferComponentBase.h"

namespace vezu
{

float RingBufferComponentBase::getDotAlpha (int index) noexcept
{
    static constexpr float alphas[] = { 1.0f, 0.5f, 0.3f, 0.2f, 0.1f, 0.05f };
    return alphas[juce::jlimit (0, 5, index)];
}

void RingBufferComponentBase::LookAndFeelMethods::drawOscilloscopeBackground (juce::Graphics& g,
                                                                              RingBufferComponentBase& rb,
                                                                              juce::Rectangle<float> area)
{
    g.setColour (rb.getColourForAnalyserBase (bgColour));
    g.fillRect (area);
}

void RingBufferComponentBase::LookAndFeelMethods::drawOscilloscopePath (juce::Graphics& g, RingBufferComponentBase& rb,
                                                                        const juce::Path& p)
{
    g.setColour (rb.getColourForAnalyserBase (fillColour));
    g.fillPath (p);
}

void RingBufferComponentBase::LookAndFeelMethods::drawGonioMeterDots (juce::Graphics& g, RingBufferComponentBase& rb,
                                                                      const juce::RectangleList<float>& dots, int index)
{
    g.setColour (rb.getColourForAnalyserBase (fillColour).withAlpha (getDotAlpha (index)));
    g.fillRectList (dots);
}

void RingBufferComponentBase::LookAndFeelMethods::drawAnalyserGrid (juce::Graphics& g, RingBufferComponentBase& rb,
                                                                    const juce::Path& grid)
{
    g.setColour (rb.getColourForAnalyserBase (lineColour));
    g.strokePath (grid, juce::PathStrokeType (1.0f));
}

} // namespace vezu
