/*
 * Turns column descriptions and cell values into widget state. Cell values first pass through
 * unwrap(), which opens nested objects until a plain value or undefined is left, and are then set
 * without a change notification. getValueMode() yields the number that updateComboBoxValue()
 * switches on. Range names are chosen through toSet(), so hasRange() and updateSliderProperties()
 * agree on the names for every set number.
 */
#include "ui/scriptcomponents/ComponentUpdateHelpers.h"

#include "radedodade/core/ParameterRange.h"

namespace vezu::ComponentUpdateHelpers
{

namespace
{
// An object holding an object with "Value" 3 under its own "Value" ends as 3; an object without
// "Value" ends as undefined.
juce::var unwrap (juce::var v)
{
    // Bounded: an object that holds itself as "Value" must not loop.
    for (int depth = 0; depth < 32 && v.isObject(); ++depth)
        v = v.getProperty ("Value", juce::var::undefined());

    return v;
}

// A number outside the enum, such as -1, falls back to RadedodadeIds instead of being cast to a
// value the enum lacks.
radedodade::RangeIdSet toSet (int rangeIdSet)
{
    return juce::isPositiveAndBelow (rangeIdSet, (int) radedodade::RangeIdSet::numIdSets)
               ? (radedodade::RangeIdSet) rangeIdSet
               : radedodade::RangeIdSet::RadedodadeIds;
}
} // namespace

void ShiftSlider::mouseDown (const juce::MouseEvent& e)
{
    if (performModifierAction (e, false, true))
        return;

    juce::Slider::mouseDown (e);
}

int getValueMode (const juce::var& columnList, int columnIndex)
{
    // A bad index or a list that is no array leaves a void column, for which getProperty() returns
    // "ID" and the result is 0. The match is case-sensitive: "Index" gives 1, "index" gives -1.
    const auto column = columnList.isArray() && juce::isPositiveAndBelow (columnIndex, columnList.size())
                            ? columnList[columnIndex]
                            : juce::var();

    const auto mode = column.getProperty ("ValueMode", "ID").toString();
    return juce::StringArray{ "ID", "Index", "Text" }.indexOf (mode);
}

bool updateComboBoxItems (juce::ComboBox& box, const juce::var& object)
{
    if (!object.isObject())
        return false;

    const auto items = object.getProperty ("items", {});

    if (!items.isArray())
        return false;

    box.clear (juce::dontSendNotification);
    // Ids count from 1 because juce::ComboBox reserves 0 for no selection; updateComboBoxValue()
    // relies on this when it compares an id with getNumItems().
    int id = 1;

    for (const auto& item : *items.getArray())
        box.addItem (item.toString(), id++);

    return true;
}

void updateComboBoxValue (juce::ComboBox& box, int valueMode, const juce::var& cellValue)
{
    const auto v = unwrap (cellValue);

    if (v.isUndefined())
    {
        box.setSelectedId (0, juce::dontSendNotification);
        return;
    }

    switch (valueMode)
    {
    case ID:
        // With three items the ids 1 to 3 are accepted; another number leaves the selection as it
        // was.
        if (const auto id = (int) v; id > 0 && id <= box.getNumItems())
            box.setSelectedId (id, juce::dontSendNotification);
        break;
    case Index:
        if (const auto index = (int) v; index != -1 && index < box.getNumItems())
            box.setSelectedItemIndex (index, juce::dontSendNotification);
        break;
    case Text:
        box.setText (v.toString(), juce::dontSendNotification);
        break;
    default:
        break;
    }
}

void updateSliderValue (juce::Slider& slider, const juce::var& cellValue)
{
    const auto v = unwrap (cellValue);

    if (!v.isUndefined())
        slider.setValue ((double) v, juce::dontSendNotification);
}

bool hasRange (const juce::var& object, int rangeIdSet)
{
    if (auto* o = object.getDynamicObject())
        for (const auto& id : radedodade::getRangePropertyIds (false, toSet (rangeIdSet)))
            if (o->hasProperty (id))
                return true;

    return false;
}

bool updateSliderProperties (juce::Slider& slider, const juce::var& object, int rangeIdSet, bool callbackOnDrag)
{
    if (!object.isObject())
        return false;

    const auto r = radedodade::getRangeFromObject (object, toSet (rangeIdSet));

    // Set field by field: a range whose end is not above its start is kept empty at the start.
    juce::NormalisableRange<double> range;
    // A start of 5 with an end of 2 becomes 5 to 5. A negative interval becomes 0, which means no
    // snapping, and a skew of 0 or less becomes 1, which is linear.
    range.start = r.range.start;
    range.end = juce::jmax (r.range.end, r.range.start);
    range.interval = juce::jmax (0.0, r.range.interval);
    range.skew = r.range.skew > 0.0 ? r.range.skew : 1.0;
    range.symmetricSkew = false;
    slider.setNormalisableRange (range);

    if (const auto suffix = object.getProperty ("suffix", "").toString(); suffix != slider.getTextValueSuffix())
        slider.setTextValueSuffix (suffix);

    // An object without a default switches the reset off; the 0.0 below is then only a filler.
    const bool hasDefault = object.getDynamicObject()->hasProperty ("defaultValue");
    slider.setDoubleClickReturnValue (hasDefault, (double) object.getProperty ("defaultValue", 0.0),
                                      juce::ModifierKeys::altModifier);
    slider.setChangeNotificationOnlyOnRelease (!callbackOnDrag);

    if (auto* shift = dynamic_cast<SliderWithShiftTextBox*> (&slider))
        shift->enableShiftTextInput = (bool) object.getProperty ("showTextBox", true);

    // Another style text, or none, leaves the slider's present style.
    const auto style = object.getProperty ("style", "").toString();

    if (style == "Knob")
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    else if (style == "Horizontal")
        slider.setSliderStyle (juce::Slider::LinearBar);
    else if (style == "Vertical")
        slider.setSliderStyle (juce::Slider::LinearBarVertical);

    return true;
}

} // namespace vezu::ComponentUpdateHelpers
