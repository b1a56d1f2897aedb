// A row of vertical bar sliders, one per value, drawn by a look-and-feel that also paints the
// pack's background, the flash of a played step, the line a right-drag draws and the value text.
//
// Threads: message thread.
#pragma once

#include "ui/look/BiPolarSliderLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class SliderPack : public juce::Component
{
public:
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods();

        /** A vertical gradient of the pack's background colour, outlined in its text-box outline
            colour. */
        virtual void drawSliderPackBackground (juce::Graphics& g, SliderPack& pack);

        /** White over the slider's bar, as opaque as the intensity (0 … 1). */
        virtual void drawSliderPackFlashOverlay (juce::Graphics& g, SliderPack& pack, int sliderIndex,
                                                 juce::Rectangle<int> sliderBounds, float intensity);

        /** The line with a small square at each end. */
        virtual void drawSliderPackRightClickLine (juce::Graphics& g, SliderPack& pack, juce::Line<float> line);

        /** The text in a light box at the top right. */
        virtual void drawSliderPackTextPopup (juce::Graphics& g, SliderPack& pack, const juce::String& text);
    };

    /** The sliders' look: the bipolar bars, no track background and a small label font. */
    class SliderLookAndFeel : public BiPolarSliderLookAndFeel, public LookAndFeelMethods
    {
    public:
        juce::Font getLabelFont (juce::Label&) override;
        void drawLinearSliderBackground (juce::Graphics&, int, int, int, int, float, float, float,
                                         juce::Slider::SliderStyle, juce::Slider&) override
        {
        }
    };

    /** Sliders from 0 to 1 at 1.0, laid out in equal widths. */
    explicit SliderPack (int numSliders = 16);
    ~SliderPack() override;

    int getNumSliders() const noexcept { return sliders.size(); }
    juce::Slider* getSlider (int index) const { return sliders[index]; }

    /** Every slider gets the range; values outside it are limited. */
    void setRange (double minimum, double maximum, double stepSize);

    /** The look-and-feel's drawing when it has the slider-pack methods, else the pack's own. */
    LookAndFeelMethods& getDrawingMethods();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    SliderLookAndFeel ownLookAndFeel;
    juce::OwnedArray<juce::Slider> sliders;

    JUCE_DECLARE_NON_COPYABLE (SliderPack)
};

} // namespace vezu
