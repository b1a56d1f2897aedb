// The engine's default look-and-feel: the vector knob with its value and modulation arcs, bar and
// range sliders, the toggle button, and the static painters other editors call directly (cables,
// data curves, text editors, default colours). Scripted look-and-feels fall back to it.
#pragma once

#include "ui/look/AlertWindowLookAndFeel.h"
#include "runtime/math/ModulationHelpers.h"

namespace vezu
{

class MainController;

class GlobalVezuLookAndFeel : public AlertWindowLookAndFeel
{
public:
    GlobalVezuLookAndFeel();

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    int getSliderThumbRadius (juce::Slider&) override { return 0; }
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown) override;

    /** Message thread: rescales the member paths, so one instance never paints on two threads.
        The look-and-feel's own description names it so; the graph editor's summary calls it
        drawVectorRotaryKnob. */
    void drawArcKnob (juce::Graphics& g, juce::Rectangle<float> area, bool bipolar, bool isOver, bool isDown,
                      bool isEnabled, const ModulationDisplayValue& display);

    /** A slider's position in its range after the skew, limited to 0 … 1; NaN (an empty range, a
        value outside the range under a fractional skew) counts as 0. */
    static double getSkewedProportion (const juce::Slider& s);

    /** Draws a cable from the upper pin to the lower one (the two areas are swapped when the start
        lies lower) and returns its midpoint when asked, else (0, 0). The look-and-feel's own
        description names it so; the graph editor's summary calls it paintCable. */
    static juce::Point<float> drawConnectionCable (juce::Graphics& g, juce::Rectangle<float>& start,
                                                   juce::Rectangle<float>& end, juce::Colour colour, float alpha,
                                                   juce::Colour pinColour, bool returnMidPoint, bool hanging,
                                                   juce::Point<float> offset);

    /** The data curve of the filter, table and envelope graphs; nothing for non-finite paths. The
        look-and-feel's own description names it fillDataPath; the editors' descriptions call it
        fillPathHiStyle and drawFilledPathStyle. */
    static void fillDataPath (juce::Graphics& g, const juce::Path& p);

    // The look-and-feel's own description names it so; the dialogs' summary calls it setTextEditorColours.
    static void applyTextEditorStyle (juce::TextEditor& editor);

    /** Sets the five custom colours of the engine's widgets to their defaults. */
    static void setDefaultColours (juce::Component& c);

    /** The same, and with recursive set for every child too, depth first. */
    static void setDefaultColours (juce::Component& c, bool recursive);

    /** Gives the component the instance's main look when it has another one (its children are
        told of the change), then the default colours. */
    static void applyMainLookAndFeel (MainController* mc, juce::Component& c);

    /** When the look in effect for the component (its own, a parent's, else the default) is a
        script look, a macro-controlled widget first takes the main look and the default colours,
        then the component keeps the script look as its own. Other looks change nothing. */
    static void applyScriptLookAndFeel (MainController* mc, juce::Component& c);

    /** The pointer ring of the knob (its wedge points at 0.75π) and the cable pin icon. */
    static juce::Path createKnobPointerPath();
    static juce::Path createCablePinPath();

private:
    juce::Path knobPointerPath, knobRingPath;
};

} // namespace vezu
