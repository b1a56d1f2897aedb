#include "ui/complexdata/AnalyserDisplays.h"

#include "ui/complexdata/ModPlotter.h"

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

namespace vezu
{

juce::Component* createRingBufferDisplay (SimpleRingBuffer& rb)
{
    const auto properties = rb.getPropertyObject();
    RingBufferComponentBase* display = nullptr;

    switch (properties != nullptr ? properties->getClassIndex() : 0)
    {
    case 3001:
        display = new radedodade::analyse::ui::simple_fft_display();
        break;
    case 3002:
        display = new radedodade::analyse::ui::simple_osc_display();
        break;
    case 3003:
        display = new radedodade::analyse::ui::simple_gon_display();
        break;
    default:
        display = new ModPlotter();
        break;
    }

    display->setComplexDataUIBase (&rb);
    return display->asComponent();
}

} // namespace vezu
