// The description a DSP object gives of one of its parameters: a plain, freely copied
// information block (index, a fixed 32-byte name, range, default, value-to-text mode), the
// callback that sets the parameter on the object, and the names of its discrete values; and
// its conversions to and from "Parameter" trees.

#pragma once

#include "radedodade/core/DynamicParameter.h"
#include "radedodade/core/ParameterRange.h"
#include "runtime/converters/ValueToTextConverter.h"

#include <cstdint>
#include <cstring>

namespace radedodade
{

struct ParameterInfo
{
    static constexpr int nameSize = 32;

    ParameterInfo() = default;

    /** Stores the name when its UTF-8 form fits with its terminating zero; otherwise the field
        becomes all zero and the result is false. */
    bool setId (const juce::String& newName);

    juce::String getId() const { return juce::String::fromUTF8 (name, (int) strnlen (name, nameSize)); }

    /** Puts the centre at half travel; the centre must lie strictly between start and end. */
    void setSkewForCentre (double centre);

    ParameterRange toRange() const;

    /** Start, end, interval and skew narrowed to floats, and the inversion; the default value
        and the name stay. */
    void setRange (const ParameterRange& range);

    // name, used and mode, as the parameter description's own description names them (the
    // network core owns it); the node set-up's summary says id, hasName and textConverter.
    int32_t index = -1;
    char name[nameSize] = {};
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    float skew = 1.0f;
    float interval = 0.0f;
    bool inverted = false;
    bool used = false;
    uint8_t mode = 0; // index into getValueToTextModeNames()
};

// The network core's own description names the parameter description ParameterData; the
// sampler's summary calls it networkParameterDescription.
struct ParameterData
{
    ParameterData() = default;
    explicit ParameterData (const juce::String& name);
    ParameterData (const juce::String& name, const ParameterRange& range);

    /** "Undefined", "Frequency" ... "Decibel" and "Undefined" again; the index is the mode. */
    static juce::StringArray getValueToTextModeNames();

    /** The value names when there are any; else the converter of modes 1 ("Frequency") to 6
        ("Decibel"); any other mode gives an inactive one, which shows the plain number. */
    vezu::ValueToTextConverter getValueToTextConverter() const;

    /** The text mode by its name (one of getValueToTextModeNames()); an unknown name gives
        "Undefined". */
    void setTextMode (const juce::String& modeName);

    /** Two or more names make the range 0 ... count - 1 with interval 1, skew 1, not inverted. */
    void setValueNames (const juce::StringArray& names);

    /** A "Parameter" tree: the range (set 0), "ID", "TextToValueConverter", "Value" and
        "DefaultValue" both the default. The callback and value names are not written. */
    juce::ValueTree createParameterTree() const;

    /** Index from the tree's position, name, range, the current "Value" as default, and the mode. */
    static ParameterData fromParameterTree (const juce::ValueTree& tree);

    ParameterInfo info;

    // The object and its function together, as the parameter descriptions' own description has
    // them; the nodes' summary splits off the object as callbackObject.
    parameter::callback callback;
    juce::StringArray valueNames;
};

using ParameterDataList = juce::Array<ParameterData>;

} // namespace radedodade
