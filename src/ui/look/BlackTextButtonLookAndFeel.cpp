/*
 * Draws text buttons as translucent white gradients and toggle buttons as a cached tick image
 * beside a label. The constructor fetches both tick images, which are painted only when the cache
 * lacks them, and drawing then just picks one by toggle state. Text colour and font are public and
 * read at paint time, so a change shows at the next repaint.
 */
#include "ui/look/BlackTextButtonLookAndFeel.h"

#include "runtime/gui/PathFactory.h"

namespace vezu
{

// Holding both images as members keeps them in use, as the cache may drop an image that nobody
// else refers to.
BlackTextButtonLookAndFeel::BlackTextButtonLookAndFeel()
    : buttonFont (14.0f), tickOnImage (getTickImage (true)), tickOffImage (getTickImage (false))
{
}

juce::Image BlackTextButtonLookAndFeel::getTickImage (bool ticked)
{
    // Keys of the two images in the cache, chosen not to collide with file hash codes.
    const juce::int64 key = ticked ? 0x426c61636b546b31 : 0x426c61636b546b30;
    auto image = juce::ImageCache::getFromHashCode (key);

    if (image.isNull())
    {
        image = createTickImage (ticked);
        juce::ImageCache::addImageToCache (image, key);
    }

    return image;
}

juce::Image BlackTextButtonLookAndFeel::createTickImage (bool ticked)
{
    // The canvas is cleared to transparent and leaves room around the box: the tick ends at (16.5,
    // 1.5), and its 2 pixel stroke still fits into 18 pixels.
    juce::Image img (juce::Image::ARGB, 18, 18, true);
    juce::Graphics g (img);

    // A white square with a soft shadow; the tick reaches past its upper right corner.
    const juce::Rectangle<float> box (2.0f, 4.0f, 12.0f, 12.0f);
    juce::Path outline;
    outline.addRectangle (box);
    // The shadow comes first so that the white outline lies on top of it.
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 3, {}).drawForPath (g, outline);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.drawRect (box, 1.0f);

    if (ticked)
    {
        auto tick = PathFactory::polyline ({ { 4.5f, 9.5f }, { 8.0f, 13.0f }, { 16.5f, 1.5f } });
        g.setColour (juce::Colours::white);
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    return img;
}

void BlackTextButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&,
                                                       bool isHighlighted, bool isDown)
{
    const auto w = (float) b.getWidth(), h = (float) b.getHeight();

    if (b.getToggleState())
    {
        g.setColour (buttonTextColour);
        // The ring is drawn before the translucent fill, which therefore tints it. The limits keep
        // buttons smaller than two pixels from giving a negative size.
        g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 4.0f, 1.0f);
    }

    const bool disabled = !b.isEnabled() || (b.getParentComponent() != nullptr && !b.getParentComponent()->isEnabled());
    // A disabled button ignores hover and press. Otherwise they add up: pressed and highlighted
    // gives 0.4, so the gradient runs from 0.5 at the top to 0.4 at the bottom.
    const auto a = disabled ? 0.1f : (isDown ? 0.3f : 0.2f) + (isHighlighted ? 0.1f : 0.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (a + 0.1f), 0.0f, 0.0f,
                                             juce::Colours::white.withAlpha (a), 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
}

void BlackTextButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    g.setColour (b.isEnabled() ? buttonTextColour : buttonTextColour.withMultipliedAlpha (0.5f));
    g.setFont (buttonFont);
    g.drawText (b.getButtonText(), b.getLocalBounds(), juce::Justification::centred, true);
}

void BlackTextButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool, bool)
{
    const auto& tick = b.getToggleState() ? tickOnImage : tickOffImage;

    if (tick.isValid())
        g.drawImageAt (tick, 0, 3);

    g.setColour (buttonTextColour);
    g.setFont (buttonFont);
    // The text starts at 24 to clear the 18 pixel image, ends 2 pixels before the right edge and
    // may wrap to 10 lines.
    g.drawFittedText (b.getButtonText(), 24, 4, b.getWidth() - 26, b.getHeight() - 8, juce::Justification::centredLeft,
                      10);

    // The cast selects the 0 to 255 overload (0x33 is an alpha of 0.2); a plain int would be
    // ambiguous between that and the float one.
    g.setColour (buttonTextColour.withAlpha ((juce::uint8) 0x33));
    g.fillRect (0, b.getHeight() - 1, b.getWidth(), 1);
}

} // namespace vezu
