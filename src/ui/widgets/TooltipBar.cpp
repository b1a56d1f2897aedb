#include "ui/widgets/TooltipBar.h"

namespace vezu
{

TooltipBar::TooltipBar()
{
    setColour (backgroundColour, juce::Colour (0xff383838));
    setColour (iconColour, juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    setColour (textColour, juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    setInterceptsMouseClicks (false, false);
    startTimer (30);
}

TooltipBar::~TooltipBar()
{
    stopTimer();
}

void TooltipBar::setFont (const juce::Font& f)
{
    if (f == font)
        return;

    font = f;
    repaint();
}

void TooltipBar::updateText (const juce::String& text)
{
    if (text == currentText)
        return;

    currentText = text;
    repaint();
}

void TooltipBar::timerCallback()
{
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();

    if (auto* client = dynamic_cast<juce::TooltipClient*> (under))
        updateText (client->getTooltip());
    else if (under != nullptr)
        updateText ({});
}

void TooltipBar::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColour));

    auto area = getLocalBounds().reduced (3);
    const auto iconArea = area.removeFromLeft (area.getHeight()).toFloat().reduced (2.0f);

    g.setColour (findColour (iconColour));
    g.drawEllipse (iconArea.reduced (1.0f), 1.5f);
    g.fillRect (iconArea.withSizeKeepingCentre (2.0f, iconArea.getHeight() * 0.4f).translated (0.0f, 1.5f));
    g.fillRect (iconArea.withSizeKeepingCentre (2.0f, 2.0f).translated (0.0f, -iconArea.getHeight() * 0.22f));

    area.removeFromLeft (5);
    g.setColour (findColour (textColour));
    g.setFont (font);
    g.drawText (currentText, area, juce::Justification::centredLeft, true);
}

} // namespace vezu
