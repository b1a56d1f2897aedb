/*
 * Ties the analyser displays to their module: a 30 ms timer repaints them, a weak reference leads
 * to the module, and the colours come from an enclosing panel or from the component itself.
 */
#include "ui/complexdata/AudioAnalyserComponent.h"

#include "modules/effects/AnalyserEffect.h"
#include "ui/floatingtiles/AudioAnalyserPanel.h"

namespace vezu
{

AudioAnalyserComponent::AudioAnalyserComponent (Processor* p) : analyser (p)
{
    startTimer (30);
}

AudioAnalyserComponent::~AudioAnalyserComponent()
{
    stopTimer();
}

AnalyserEffect* AudioAnalyserComponent::getAnalyser() const
{
    // Null both when the module has been deleted and when it is another kind of processor, so
    // callers need one test.
    return dynamic_cast<AnalyserEffect*> (analyser.get());
}

juce::Colour AudioAnalyserComponent::getColourForAnalyserBase (int colourId)
{
    using RB = RingBufferComponentBase;

    if (auto* panel = findParentComponentOfClass<Panel>())
    {
        // Ids map to panel colours by offset: 13 - 12 = 1, the panel's second colour.
        if (colourId >= RB::bgColour && colourId <= RB::lineColour)
            return panel->getColourHolder().getColour (colourId - RB::bgColour);

        return juce::Colours::transparentBlack;
    }

    if (colourId == RB::bgColour)
        return findColour (colourId);

    return juce::Colour (0xff555555u);
}

void AudioAnalyserComponent::showBufferIn (RingBufferComponentBase& display)
{
    if (auto* fx = getAnalyser())
        display.setComplexDataUIBase (fx->getRingBuffer());
}

double FFTDisplay::getSamplerate() const
{
    auto* fx = getAnalyser();
    return fx != nullptr && fx->getSampleRate() > 0.0 ? fx->getSampleRate() : 44100.0;
}

} // namespace vezu
