// The property store of a style sheet: what a getter asks for (PropertyKey), one stored value
// (PropertyValue) and one named property with its values per pseudo-class state.
#pragma once

#include "ui/css/Selector.h"
#include "ui/css/Transition.h"

#include <cstdint>
#include <vector>

namespace vezu::simple_css
{

enum class PropertyType
{
    Layout = 0,
    Positioning,
    Transform,
    Border,
    BorderRadius,
    Background,
    TransitionType,
    Shadow,
    Font,
    Variable,
    Other
};

/** The class of a property name ("margin-top" is Layout, "box-shadow" Shadow ...). */
PropertyType getPropertyType (const juce::String& name);

/** "" for a name that ends with "-color", else "-color". */
juce::String getColourSuffix (const juce::String& name);

/** A state and a pseudo-element travel together as one value: state low, element high. */
inline int64_t makeStateAndElement (int state, PseudoElementType element) noexcept
{
    return (int64_t) (uint32_t) state | ((int64_t) (uint32_t) element << 32);
}

struct PropertyKey
{
    PropertyKey() = default;
    PropertyKey (const juce::String& n, int s, PseudoElementType e = PseudoElementType::None)
        : name (n), state (s), element (e)
    {
    }

    /** From a combined state and element. */
    PropertyKey (const juce::String& n, int64_t stateAndElement)
        : name (n), state ((int) (uint32_t) stateAndElement),
          element ((PseudoElementType) (int) (uint32_t) (stateAndElement >> 32))
    {
    }

    int64_t getStateAndElement() const noexcept { return makeStateAndElement (state, element); }

    /** Appends "-" and the suffix unless the name already ends with it ("margin" -> "margin-left"). */
    void appendSuffix (const juce::String& suffix);
    PropertyKey withSuffix (const juce::String& suffix) const;

    /** True for "all", equal names, or when either name begins with the other ("border"
        covers "border-color"). */
    static bool matchesTransitionTarget (const juce::String& transitionTarget, const juce::String& propertyName);

    bool operator== (const PropertyKey& other) const noexcept
    {
        return name == other.name && state == other.state && element == other.element;
    }

    juce::String name;
    int state = 0;
    PseudoElementType element = PseudoElementType::None;
};

struct PropertyValue
{
    PropertyValue() = default;
    PropertyValue (PropertyType t, const juce::String& v, bool isImportant = false)
        : type (t), important (isImportant), valueAsString (v)
    {
    }

    /** Neither empty nor "default". */
    bool isSet() const noexcept { return valueAsString.isNotEmpty() && valueAsString != "default"; }

    /** The text with its var(--name) references resolved against the variables; a reference
        to a missing variable (or without variables) gives "". */
    juce::String getValue (const juce::DynamicObject::Ptr& variables) const;

    void appendToValue (const juce::String& s) { valueAsString << s; }

    /** The text (in single quotes when empty or holding white space) and its transition. */
    juce::String toString() const;

    PropertyType type = PropertyType::Layout;
    Transition transition;
    bool important = false;
    juce::String valueAsString;
};

struct Property
{
    struct Entry
    {
        int state = 0;
        PropertyValue value;
    };

    Property() = default;
    explicit Property (const juce::String& n) : name (n) {}

    /** The value that applies to the state; see the comment in the source. */
    PropertyValue getValueForState (int state) const;

    /** Stores the value for the state, replacing an earlier one of that state. */
    void setValue (int state, const PropertyValue& value);

    juce::String name;
    std::vector<Entry> values;
};

} // namespace vezu::simple_css
