// Draws knobs and buttons from a film strip: one image holding every frame side by side (or
// stacked), the frame chosen by the slider's position or the button's state.
//
// Threads: message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class FilmstripLookAndFeel : public juce::LookAndFeel_V3
{
public:
    FilmstripLookAndFeel();
    ~FilmstripLookAndFeel() override;

    /** Frames are stacked when vertical (height / numStrips each), else side by side. */
    void setFilmstripImage (const juce::Image& image, int numStrips, bool isVertical);
    void setScaleFactor (float f) noexcept { scaleFactor = f; }

    float getScaleFactor() const noexcept { return scaleFactor; }
    int getNumStrips() const noexcept { return numStrips; }
    bool isVertical() const noexcept { return vertical; }
    const juce::Image& getImage() const noexcept { return image; }

    /** The frame's area in the image; empty without an image. */
    juce::Rectangle<int> getFrameArea (int frameIndex) const;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& s) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& s) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool highlighted, bool down) override;

private:
    void drawFrame (juce::Graphics& g, int frameIndex, juce::Rectangle<int> area);

    juce::Image image;
    int numStrips = 0;
    bool vertical = true;
    float scaleFactor = 1.0f;
};

} // namespace vezu
