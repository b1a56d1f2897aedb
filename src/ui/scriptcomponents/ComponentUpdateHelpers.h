// Setting up the widgets of script table cells from a column description (a script object) and
// pushing cell values into them: combo box items and selection, slider range, options and value.
//
// Threads: message thread.
#pragma once

#include "ui/widgets/SliderModifiers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu::ComponentUpdateHelpers
{

/** A slider with the modifier actions (shift-click types a value, a double click resets ...). */
class ShiftSlider : public juce::Slider, public SliderWithShiftTextBox
{
public:
    explicit ShiftSlider (const juce::String& name = {}) : juce::Slider (name) {}

    /** The modifier actions first (as a single click), else the slider's own handling. */
    void mouseDown (const juce::MouseEvent& e) override;

protected:
    juce::Slider& getSlider() override { return *this; }
};

enum ValueMode
{
    ID = 0,
    Index,
    Text
};

/** "ValueMode" of the column at that index ("ID" when missing): 0 "ID", 1 "Index", 2 "Text",
    -1 any other text. */
int getValueMode (const juce::var& columnList, int columnIndex);

// The names are the cell widgets' own description's (update...); the table model's summary of
// them says setComboBoxItems, setComboBoxValue, setSliderValue and setSliderRange.

/** The texts of the object's "items" array as items 1, 2, 3 ...; false when it has none. */
bool updateComboBoxItems (juce::ComboBox& box, const juce::var& object);

/** Selects the value (an object gives its "Value", nested) by the mode, without notification. */
void updateComboBoxValue (juce::ComboBox& box, int valueMode, const juce::var& cellValue);

/** The value (unwrapped as above) without notification; undefined changes nothing. */
void updateSliderValue (juce::Slider& slider, const juce::var& cellValue);

/** Range, "suffix", "defaultValue", "showTextBox" and "style" from the object, the range by the
    names of the range id set (0 "MinValue" ..., 1 "min" ..., 2 "Start" ..., 3 "FullStart" ...).
    Without a drag callback the slider reports only on release. False when it is no object. */
bool updateSliderProperties (juce::Slider& slider, const juce::var& object, int rangeIdSet, bool callbackOnDrag);

/** Whether the object names any range property of the set. */
bool hasRange (const juce::var& object, int rangeIdSet);

} // namespace vezu::ComponentUpdateHelpers
