#include "ui/scriptcomponents/ImageComponentWithMouseCallback.h"

#include "ui/css/StyleSheetLookAndFeel.h"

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

    // A sheet with an "img" rule draws the picture its own way.
    if (auto* laf = dynamic_cast<simple_css::StyleSheetLookAndFeel*> (&getLookAndFeel()))
        if (laf->drawImageOnComponent (g, *this, image))
            return;

    g.setOpacity (juce::jlimit (0.0f, 1.0f, alpha));

    // The picture fills the component: a source of the image's full width and the component's
    // proportions, so a high-resolution picture shrinks to fit and the offset picks a frame of a
    // stacked strip, in image pixels. The scale only tells the script how the picture was drawn.
    const auto w = getWidth();
    const auto h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    const auto sourceWidth = image.getWidth();
    const auto sourceHeight = (int) ((juce::int64) sourceWidth * h / w);
    g.drawImage (image, 0, 0, w, h, 0, offset, sourceWidth, sourceHeight);
}

} // namespace vezu
