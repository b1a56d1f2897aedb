// A script image on screen: its picture with alpha, a frame offset and a scale, and the
// popup menu and callback level of the mouse-callback surface.
//
// Threads: message thread only.
#pragma once

#include "ui/scriptcomponents/MouseCallbackComponent.h"

namespace vezu
{

class ImageComponentWithMouseCallback : public MouseCallbackComponent
{
public:
    ImageComponentWithMouseCallback();

    /** Each setter repaints only when the value changes; the scale is at least 0.1. */
    void setImage (const juce::Image& newImage);
    void setAlpha (float newAlpha);
    void setOffset (int newOffset);
    void setScale (double newScale);

    const juce::Image& getImage() const noexcept { return image; }
    float getImageAlpha() const noexcept { return alpha; }
    int getOffset() const noexcept { return offset; }
    double getScale() const noexcept { return scale; }

    void paint (juce::Graphics& g) override;

private:
    juce::Image image;
    float alpha = 1.0f;
    int offset = 0;
    double scale = 1.0;
};

} // namespace vezu
