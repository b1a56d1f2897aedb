#include "ui/look/FilmstripLookAndFeel.h"

namespace vezu
{

FilmstripLookAndFeel::FilmstripLookAndFeel() = default;
FilmstripLookAndFeel::~FilmstripLookAndFeel() = default;

void FilmstripLookAndFeel::setFilmstripImage (const juce::Image& newImage, int newNumStrips, bool isVertical)
{
    image = newImage;
    numStrips = juce::jmax (0, newNumStrips);
    vertical = isVertical;
}

juce::Rectangle<int> FilmstripLookAndFeel::getFrameArea (int frameIndex) const
{
    if (!image.isValid() || numStrips <= 0)
        return {};

    frameIndex = juce::jlimit (0, numStrips - 1, frameIndex);

    if (vertical)
    {
        const auto h = image.getHeight() / numStrips;
        return { 0, frameIndex * h, image.getWidth(), h };
    }

    const auto w = image.getWidth() / numStrips;
    return { frameIndex * w, 0, w, image.getHeight() };
}

void FilmstripLookAndFeel::drawFrame (juce::Graphics& g, int frameIndex, juce::Rectangle<int> area)
{
    const auto frame = getFrameArea (frameIndex);

    if (frame.isEmpty())
        return;

    // A frame drawn at its own size divided by the scale (images made for 2x screens carry 2),
    // shrunk to fit the widget when that is smaller, centred.
    auto size = frame.toFloat() / juce::jmax (0.01f, scaleFactor);
    const auto bounds = area.toFloat();

    if (size.getWidth() > bounds.getWidth() || size.getHeight() > bounds.getHeight())
        size = juce::RectanglePlacement (juce::RectanglePlacement::centred).appliedTo (size, bounds);

    const auto dest = size.withCentre (bounds.getCentre());
    g.drawImage (image, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(), frame.getX(), frame.getY(),
                 frame.getWidth(), frame.getHeight());
}

void FilmstripLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& s)
{
    if (!image.isValid() || numStrips <= 0)
    {
        juce::LookAndFeel_V3::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, s);
        return;
    }

    drawFrame (g, juce::roundToInt (sliderPos * (float) (numStrips - 1)), { x, y, width, height });
}

void FilmstripLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                             juce::Slider& s)
{
    if (!image.isValid() || numStrips <= 0)
    {
        juce::LookAndFeel_V3::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                                s);
        return;
    }

    const auto proportion = (float) s.valueToProportionOfLength (s.getValue());
    drawFrame (g, juce::roundToInt (proportion * (float) (numStrips - 1)), { x, y, width, height });
}

void FilmstripLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool highlighted, bool down)
{
    if (!image.isValid() || numStrips <= 0)
    {
        juce::LookAndFeel_V3::drawToggleButton (g, b, highlighted, down);
        return;
    }

    // Two frames: off and on; six: off, off hovered, off pressed, on, on hovered, on pressed.
    int frame = b.getToggleState() ? 1 : 0;

    if (numStrips >= 6)
        frame = (b.getToggleState() ? 3 : 0) + (down ? 2 : (highlighted ? 1 : 0));

    drawFrame (g, frame, b.getLocalBounds());
}

} // namespace vezu
