// How the graph's parameter knobs look: the engine's vector knob at the parameter's position,
// and the text box below it, which shows the parameter id, the value while the mouse is over
// the knob, and edits the value as text. It also styles the knobs' menus.
//
// Message thread only.

#pragma once

#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/presetbrowser/PresetBrowserChildComponents.h"

namespace radedodade
{

class ParameterKnobLookAndFeel : public vezu::GlobalVezuLookAndFeel
{
public:
    class SliderLabel : public vezu::NiceLabel
    {
    public:
        explicit SliderLabel (juce::Slider& owner);

        /** The value while the mouse is over the knob, else the knob's name. */
        void updateText();

        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void resized() override;

        bool areUpdatesEnabled() const noexcept { return updatesEnabled; }

    protected:
        void editorShown (juce::TextEditor* editor) override;
        void editorAboutToBeHidden (juce::TextEditor* editor) override;
        void textEditorReturnKeyPressed (juce::TextEditor& editor) override;

    private:
        bool updatesEnabled = true;
        juce::Component::SafePointer<juce::Slider> slider;
    };

    /** ((value - start) / (end - start)) ^ skew within 0 ... 1; 0 where that is no normal number. */
    static double getKnobProportion (double value, double start, double end, double skew);

    /** The 48-pixel square the knob is drawn in, for a knob of that size. */
    static juce::Rectangle<int> getKnobArea (int width, int height);

    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
};

} // namespace radedodade
