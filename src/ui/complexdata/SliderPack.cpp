#include "ui/complexdata/SliderPack.h"

#include "engine/fonts/EmbeddedTypefaces.h"

namespace vezu
{

SliderPack::LookAndFeelMethods::~LookAndFeelMethods() = default;

void SliderPack::LookAndFeelMethods::drawSliderPackBackground (juce::Graphics& g, SliderPack& pack)
{
    const auto bg = pack.findColour (juce::Slider::backgroundColourId);
    g.setGradientFill (juce::ColourGradient (bg, 0.0f, 0.0f, bg.withMultipliedBrightness (0.8f), 0.0f,
                                             (float) pack.getHeight(), false));
    g.fillRect (pack.getLocalBounds());
    g.setColour (pack.findColour (juce::Slider::textBoxOutlineColourId));
    g.drawRect (pack.getLocalBounds(), 1);
}

void SliderPack::LookAndFeelMethods::drawSliderPackFlashOverlay (juce::Graphics& g, SliderPack&, int,
                                                                 juce::Rectangle<int> sliderBounds, float intensity)
{
    const auto alpha = intensity <= 0.0f ? 0 : (intensity >= 1.0f ? 255 : juce::roundToInt (intensity * 255.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) alpha));
    g.fillRect (sliderBounds);
}

void SliderPack::LookAndFeelMethods::drawSliderPackRightClickLine (juce::Graphics& g, SliderPack&,
                                                                   juce::Line<float> line)
{
    const auto square = [] (juce::Point<float> p) { return juce::Rectangle<float> (4.0f, 4.0f).withCentre (p); };

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    g.drawLine (line, 1.0f);
    g.drawRoundedRectangle (square (line.getStart()), 2.0f, 1.0f);
    g.drawRoundedRectangle (square (line.getEnd()), 2.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (square (line.getStart()), 2.0f);
    g.fillRoundedRectangle (square (line.getEnd()), 2.0f);
}

void SliderPack::LookAndFeelMethods::drawSliderPackTextPopup (juce::Graphics& g, SliderPack& pack,
                                                              const juce::String& text)
{
    const juce::Font f ("Consolas", 14.0f, juce::Font::plain);
    const auto w = (int) std::ceil (f.getStringWidthFloat (text));
    const juce::Rectangle<int> box (pack.getWidth() - w, 0, w, 18);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
    g.fillRect (box);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    g.drawRect (box, 1);
    g.setColour (juce::Colours::black);
    g.setFont (f);
    g.drawText (text, box, juce::Justification::centredRight, true);
}

juce::Font SliderPack::SliderLookAndFeel::getLabelFont (juce::Label&)
{
    juce::Font f (EmbeddedTypefaces::getUIRegular());
    f.setHeight (13.0f);
    return f;
}

//==============================================================================
SliderPack::SliderPack (int numSliders)
{
    for (int i = 0; i < juce::jmax (0, numSliders); ++i)
    {
        auto* s = sliders.add (new juce::Slider (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox));
        s->setComponentID (juce::String (i));
        s->setRange (0.0, 1.0, 0.01);
        s->setValue (1.0, juce::dontSendNotification);
        s->setLookAndFeel (&ownLookAndFeel);
        s->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (s);
    }
}

SliderPack::~SliderPack()
{
    for (auto* s : sliders)
        s->setLookAndFeel (nullptr);
}

void SliderPack::setRange (double minimum, double maximum, double stepSize)
{
    for (auto* s : sliders)
        s->setRange (minimum, maximum, stepSize);
}

SliderPack::LookAndFeelMethods& SliderPack::getDrawingMethods()
{
    if (auto* m = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        return *m;

    return ownLookAndFeel;
}

void SliderPack::paint (juce::Graphics& g)
{
    getDrawingMethods().drawSliderPackBackground (g, *this);
}

void SliderPack::resized()
{
    if (sliders.isEmpty())
        return;

    const auto w = (float) getWidth() / (float) sliders.size();

    for (int i = 0; i < sliders.size(); ++i)
    {
        const auto x = juce::roundToInt ((float) i * w);
        sliders[i]->setBounds (x, 0, juce::roundToInt ((float) (i + 1) * w) - x, getHeight());
    }
}

} // namespace vezu
