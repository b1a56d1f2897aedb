#include "ui/widgets/MidiFileDragAndDropper.h"

namespace vezu
{

void MidiFileDragAndDropper::LookAndFeelMethods::drawMidiDropper (juce::Graphics& g, juce::Rectangle<float> area,
                                                                  const juce::String& text, MidiFileDragAndDropper& d)
{
    g.fillAll (d.findColour (backgroundColour));

    if (d.isHover())
    {
        g.setColour (d.findColour (outlineColour));
        g.drawRect (area, 3.0f);
    }

    g.setColour (d.findColour (textColour));
    g.setFont (d.getFont());
    g.drawText (text, area, juce::Justification::centred);
}

MidiFileDragAndDropper::MidiFileDragAndDropper()
{
    setColour (backgroundColour, juce::Colours::transparentBlack);
    setColour (outlineColour, juce::Colours::white.withAlpha (0.5f));
    setColour (textColour, juce::Colours::white.withAlpha (0.7f));
}

void MidiFileDragAndDropper::setText (const juce::String& t)
{
    text = t;
    repaint();
}

void MidiFileDragAndDropper::setHover (bool isHovering)
{
    hover = isHovering;
    repaint();
}

void MidiFileDragAndDropper::paint (juce::Graphics& g)
{
    auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel());

    if (methods == nullptr)
        methods = &defaultMethods;

    methods->drawMidiDropper (g, getLocalBounds().toFloat(), text, *this);
}

} // namespace vezu
