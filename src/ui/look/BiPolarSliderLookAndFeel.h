// Bar sliders that grow from the centre for a range around zero, and the small slider painters
// a few editors use on their own: the text-box label, the bipolar pie knob and the two-image
// film-strip knob.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class BiPolarSliderLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minPos,
                           float maxPos, juce::Slider::SliderStyle style, juce::Slider& s) override;
};

/** A centred, not editable, black-text label named "Textbox"; the caller owns it. */
juce::Label* createDefaultTextBoxLabel();

/** A pie-segment knob with a hole; the rotary angles are not used. */
void drawBipolarKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStart,
                      float rotaryEnd, juce::Slider& s);

/** A knob drawn from square film-strip frames stacked vertically: "Volume" sliders use the first
    image, others the second; plain drawing uses the first image in the current colour. */
struct FilmstripKnobImages
{
    juce::Image first, second;
    int numFrames = 0;
    bool plainDrawing = false;
};

void drawFilmstripKnob (juce::Graphics& g, const FilmstripKnobImages& images, juce::Slider& s);

} // namespace vezu
