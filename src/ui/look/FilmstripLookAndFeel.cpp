/*
 * Shows sliders and toggle buttons as frames cut from one strip image. Setting the image fixes the
 * frame size; each paint then turns the control's state into a frame index, the index into an area
 * and the area into a scaled drawing. Without a usable image or frame count, painting goes to the
 * base class.
 */
#include "ui/look/FilmstripLookAndFeel.h"

#include <cmath>

namespace vezu
{

FilmstripLookAndFeel::FilmstripLookAndFeel() = default;
FilmstripLookAndFeel::~FilmstripLookAndFeel() = default;

void FilmstripLookAndFeel::setFilmstripImage (const juce::Image& newImage, int newNumStrips, bool isVertical)
{
    image = newImage;
    numStrips = juce::jmax (0, newNumStrips);
    vertical = isVertical;

    // Avoids a division by zero. The image and the count are already replaced here, so a count of
    // 0 also switches drawing to the base class.
    if (numStrips == 0)
        return;

    // Whole-number division: 100 pixels in 3 frames give 33 each, and the last pixel is not shown.
    frameHeight = vertical ? image.getHeight() / numStrips : image.getHeight();
    frameWidth = vertical ? image.getWidth() : image.getWidth() / numStrips;
}

// The index is not limited here; it has to lie within the strip already.
juce::Rectangle<int> FilmstripLookAndFeel::getFrameArea (int frameIndex) const
{
    if (!image.isValid() || numStrips <= 0)
        return {};

    if (vertical)
        return { 0, frameIndex * frameHeight, frameWidth, frameHeight };

    return { frameIndex * frameWidth, 0, frameWidth, frameHeight };
}

int FilmstripLookAndFeel::getFrameIndexForSlider (const juce::Slider& s) const
{
    if (numStrips <= 0)
        return 0;

    // A value outside the range or an empty range would pick a frame outside the image.
    const auto q = getSkewedProportion (s);
    // The fraction is cut off: with 64 frames, 0.5 gives 31.5 and so frame 31, and the last frame
    // needs the full position.
    return juce::jlimit (0, numStrips - 1, (int) (q * (double) (numStrips - 1)));
}

int FilmstripLookAndFeel::getFrameIndexForButton (bool on, bool highlighted, bool down) const
{
    if (numStrips == 2)
        return on ? 1 : 0;

    // Frames come in off/on pairs: normal 0 and 1, pressed 2 and 3, highlighted 4 and 5. Pressed
    // wins over highlighted.
    if (numStrips == 6)
        return (down ? 2 : highlighted ? 4 : 0) + (on ? 1 : 0);

    return -1;
}

void FilmstripLookAndFeel::drawFrame (juce::Graphics& g, const juce::Component& c, int frameIndex)
{
    const auto frame = getFrameArea (frameIndex);

    if (frame.isEmpty())
        return;

    const auto cut = image.getClippedImage (frame);
    // Only the alpha counts: it draws disabled components at half opacity.
    g.setColour (juce::Colours::black.withAlpha (c.isEnabled() ? 1.0f : 0.5f));
    g.drawImage (cut, 0, 0, (int) ((float) frameWidth * scaleFactor), (int) ((float) frameHeight * scaleFactor), 0, 0,
                 frameWidth, frameHeight);
}

void FilmstripLookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int width, int height, float, float, float,
                                             juce::Slider& s)
{
    if (!image.isValid() || numStrips <= 0)
    {
        // The base class gets -1 for the origin, position and angles; just the size and the slider
        // are passed on.
        GlobalVezuLookAndFeel::drawRotarySlider (g, -1, -1, width, height, -1.0f, -1.0f, -1.0f, s);
        return;
    }

    drawFrame (g, s, getFrameIndexForSlider (s));
}

void FilmstripLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool highlighted, bool down)
{
    const auto frame = image.isValid() ? getFrameIndexForButton (b.getToggleState(), highlighted, down) : -1;

    if (frame < 0)
    {
        GlobalVezuLookAndFeel::drawToggleButton (g, b, highlighted, down);
        return;
    }

    drawFrame (g, b, frame);
}

} // namespace vezu
