// Draws knobs and buttons from a film strip: one image holding every frame side by side (or
// stacked), the frame chosen by the slider's position or the button's state. Without an image,
// or with a frame count the button drawing does not know, it draws as the global look-and-feel.
//
// Threads: message thread only.
#pragma once

#include "ui/look/GlobalVezuLookAndFeel.h"

namespace vezu
{

class FilmstripLookAndFeel : public GlobalVezuLookAndFeel
{
public:
    FilmstripLookAndFeel();
    ~FilmstripLookAndFeel() override;

    /** Frames are stacked when vertical (height / numStrips each), else side by side. A count of
        0 keeps the previous frame size. */
    void setFilmstripImage (const juce::Image& image, int numStrips, bool isVertical);

    /** The drawn frame's size relative to the frame in the image. */
    void setScaleFactor (float f) noexcept { scaleFactor = f; }

    float getScaleFactor() const noexcept { return scaleFactor; }
    int getNumStrips() const noexcept { return numStrips; }
    bool isVertical() const noexcept { return vertical; }
    const juce::Image& getImage() const noexcept { return image; }

    /** The frame's area in the image; empty without an image. */
    juce::Rectangle<int> getFrameArea (int frameIndex) const;

    /** The frame a slider shows: its skewed position over the frames, limited to the strip (NaN,
        from an empty range, gives the first). */
    int getFrameIndexForSlider (const juce::Slider& s) const;

    /** The frame a button shows for two or six frames; -1 for other counts. */
    int getFrameIndexForButton (bool on, bool highlighted, bool down) const;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& s) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool highlighted, bool down) override;

private:
    void drawFrame (juce::Graphics& g, const juce::Component& c, int frameIndex);

    int frameHeight = 0, frameWidth = 0;
    float scaleFactor = 1.0f;
    bool vertical = true;
    juce::Image image;
    int numStrips = 0;
};

} // namespace vezu
