/*
 * Gives the inline analyser displays one shared colour table, a usable sample rate and an outlined
 * spectrum; a goniometer can bypass the table with its own component colours.
 */
#include "ui/complexdata/AnalyserDisplays.h"

namespace radedodade::analyse::ui
{

juce::Colour getAnalyserDisplayColour (int colourId)
{
    switch (colourId)
    {
    case vezu::RingBufferComponentBase::bgColour:
        return juce::Colour (0xff333333u);
    case vezu::RingBufferComponentBase::fillColour:
        return juce::Colour (0xb2ffffffu);
    case vezu::RingBufferComponentBase::lineColour:
        return juce::Colours::white;
    default:
        return juce::Colours::transparentBlack;
    }
}

double simple_fft_display::getSamplerate() const
{
    // A buffer whose rate is still 0 also gets 44100, so the result is positive in every case.
    return rb != nullptr && rb->getSamplerate() > 0.0 ? rb->getSamplerate() : 44100.0;
}

void simple_fft_display::paint (juce::Graphics& g)
{
    drawSpectrum (g);
    g.setColour (juce::Colour (0xff717171u));
    g.drawRect (getLocalBounds(), 1);
}

juce::Colour simple_gon_display::getColourForAnalyserBase (int colourId)
{
    return useOwnColours ? findColour (colourId, false) : getAnalyserDisplayColour (colourId);
}

} // namespace radedodade::analyse::ui
