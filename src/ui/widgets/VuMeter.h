// A small level meter: one or two bars, fed with peaks from its owner's timer. The shown level
// falls by at most 3 dB per update, so the owner's timer rate sets the fall speed.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class VuMeter : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum Type
    {
        MonoHorizontal = 0,
        MonoVertical = 1,
        StereoHorizontal = 2,
        StereoVertical = 3
    };

    /** The indexes of setColour. */
    enum ColourIndex
    {
        outlineColour = 0,
        ledColour = 1,
        backgroundColour = 2,
        numColours
    };

    /** A look-and-feel that offers these restyles every meter it is set on. Values are the
        filled share of a bar (0 empty, 1 full). */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;
        virtual void drawMonoMeter (juce::Graphics& g, VuMeter& meter, int type, float value);
        virtual void drawStereoMeter (juce::Graphics& g, VuMeter& meter, int type, float left, float right);
    };

    /** Mono levels are 0 … 1; stereo levels are decibels (-100 is silence). */
    VuMeter (float left = 0.0f, float right = 0.0f, int type = MonoHorizontal);

    /** Message thread. Mono: stores max (left, 0), repainting only on a change. Stereo: gains
        (or, in linear mode, 0 … 1 mapped to -100 … 0) become levels that rise at once and fall
        by at most 3 dB per call; always repaints. */
    void setPeak (float left, float right);

    /** The stereo types start from silence. */
    void setType (int newType);
    int getType() const noexcept { return type; }

    /** Hides Component::setColour on purpose: the meter keeps three colours of its own. */
    void setColour (int index, juce::Colour c);
    juce::Colour getColour (int index) const noexcept;

    void setLinearMode() noexcept { linearMode = true; }
    bool isLinearMode() const noexcept { return linearMode; }

    /** A horizontal mono bar then grows from the right edge. */
    void setReversed (bool shouldBeReversed) noexcept { reversed = shouldBeReversed; }
    bool isReversed() const noexcept { return reversed; }

    /** The stored levels (see the constructor for their units). */
    float getLeftValue() const noexcept { return leftValue; }
    float getRightValue() const noexcept { return rightValue; }

    void paint (juce::Graphics& g) override;

private:
    bool linearMode = false;
    bool reversed = false;
    juce::Colour colours[numColours];
    float leftValue, rightValue;
    int type;

    LookAndFeelMethods defaultMethods;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuMeter)
};

} // namespace vezu
