#include "ui/scriptcomponents/ImageComponentWithMouseCallback.h"

namespace vezu
{

ImageComponentWithMouseCallback::ImageComponentWithMouseCallback()
{
    setInterceptsMouseClicks (false, false);
}

void ImageComponentWithMouseCallback::setImage (const juce::Image& newImage)
{
    if (newImage == image)
        return;

    image = newImage;
    repaint();
}

void ImageComponentWithMouseCallback::setAlpha (float newAlpha)
{
    if (newAlpha == alpha)
        return;

    alpha = newAlpha;
    repaint();
}

void ImageComponentWithMouseCallback::setOffset (int newOffset)
{
    if (newOffset == offset)
        return;

    offset = newOffset;
    repaint();
}

void ImageComponentWithMouseCallback::setScale (double newScale)
{
    newScale = juce::jmax (0.1, newScale);

    if (newScale == scale)
        return;

    scale = newScale;
    repaint();
}

void ImageComponentWithMouseCallback::paint (juce::Graphics& g)
{
    if (!image.isValid())
        return;

    g.setOpacity (juce::jlimit (0.0f, 1.0f, alpha));
    // The offset picks a frame of a stacked strip, in image pixels.
    g.drawImageTransformed (image,
                            juce::AffineTransform::translation (0.0f, (float) -offset).scaled ((float) (1.0 / scale)));
}

} // namespace vezu
