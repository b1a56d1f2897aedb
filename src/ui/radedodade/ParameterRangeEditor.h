// The range editor drawn over a parameter knob: the ends of its bar set the minimum and the
// maximum, the bar body dragged up and down the skew, the value area the value; shift-click
// types a value, the right button offers presets, reset, inversion, the text converter and the
// external modulation mode. A temporary editor (alt-hover) closes by itself; a sticky one (the
// range button) stays. Every change is written into the parameter's tree with undo.
//
// Message thread only; closing is posted so that the editor never goes inside its callbacks.

#pragma once

#include "radedodade/core/RangePresets.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace radedodade
{

class ParameterSlider::RangeComponent : public juce::Component, public juce::Timer, public juce::TextEditor::Listener
{
public:
    enum DragMode
    {
        ValueArea = 0,
        Skew,
        LeftEnd,
        RightEnd,
        None
    };

    RangeComponent (bool temporary, ParameterSlider& knob,
                    const juce::File& presetFile = RangePresets::getPresetFile());
    ~RangeComponent() override;

    /** The knob's range: its slider range, interval and skew, and the tree's inverted flag. */
    ParameterRange getCurrentRange() const;

    /** Writes the range into the parameter's tree with undo. */
    void applyRange (const ParameterRange& r, bool updateOldRange);

    /** The old range seen through the window, with the dragged skew. */
    void applyWindow (bool updateOldRange);

    void closeEditor (bool fade);

    /** The drag mode at a point (own coordinates). */
    int getHitMode (juce::Point<int> position) const;

    /** The bar for a window (clamped to 0 ... 1 when asked). */
    juce::Rectangle<float> getBarArea (bool clampWindow) const;
    juce::Rectangle<float> getOuterArea() const;
    juce::Rectangle<int> getTextArea() const;

    /** Opens the value entry for a mode (0 value, 1 middle, 2 minimum, 3 maximum); 4 closes it. */
    void showTextEditor (int mode);
    juce::TextEditor* getTextEditor() const noexcept { return textEditor.get(); }

    /** Applies a typed text the way Return does. False (and nothing written) for a middle value
        at or outside the range's ends, which no skew could put at half travel. */
    bool applyText (int mode, const juce::String& text);

    /** A context menu result, as the menu hands it over. */
    void performMenuItem (int result);
    juce::PopupMenu createMenu();

    /** Saves the current range as a preset of that name, in memory and in the presets file. */
    juce::Result saveRangePreset (const juce::String& name);

    /** Asks for a preset name; the alert window's entry by default. */
    std::function<juce::String()> namePrompt;

    bool isTemporary() const noexcept { return temporary; }
    bool isFadingOut() const noexcept { return fadingOut; }
    float getAlpha() const noexcept { return alpha; }
    juce::Range<double> getWindow() const { return { window.range.start, window.range.end }; }
    const RangePresets& getPresets() const noexcept { return presets; }

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    void textEditorReturnKeyPressed (juce::TextEditor& e) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& e) override;
    void textEditorFocusLost (juce::TextEditor& e) override;

private:
    float getPixel() const;
    juce::Path createCurve (bool valueOnly) const;
    void startClosingIfLeft();

    ParameterSlider& knob;
    RangePresets presets;
    juce::ValueTree sourceTree;
    bool fadingOut = false, fadingIn = true;
    float alpha = 0.0f;
    bool temporary;
    juce::uint32 closeTime = 0;
    double dragSkew = 1.0;
    int dragMode = None;
    ParameterRange dragStartWindow, window, oldRange, originalRange;
    int editMode = None;
    std::unique_ptr<juce::TextEditor> textEditor;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RangeComponent)
};

} // namespace radedodade
