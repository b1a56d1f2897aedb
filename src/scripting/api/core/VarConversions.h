// Conversions between script values and the geometric and graphic values that components,
// graphics objects and look-and-feels use. None throws or reports: functions that take an error
// text store their message there (when it is not null) and return their documented fallback.
#pragma once

#include "runtime/scripting/RectangleDynamicObject.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

namespace VarConversions
{

struct DropShadow
{
    juce::uint32 colour = 0;
    int radius = 1;
    juce::Point<int> offset;
    int spread = 0;
    bool inner = false;
};

juce::Rectangle<int> toRectangleInt (const juce::var& value, juce::String* error = nullptr);
juce::Rectangle<float> toRectangleFloat (const juce::var& value, juce::String* error = nullptr);

/** A new rectangle object when asObject, else the array [x, y, width, height]. */
juce::var rectangleToVar (juce::Rectangle<float> area, bool asObject = false);

juce::Point<float> toPointFloat (const juce::var& value, juce::String* error = nullptr);

/** A new array [x, y] of two doubles. */
juce::var pointToVar (juce::Point<float> p);

/** The flags of a justification name; centred (36) when the name is none of the eleven. */
int toJustification (const juce::String& name, juce::String* error = nullptr);
const juce::StringArray& getJustificationNames();

/** ARGB bits: integers keep their low 32 bits, "0x" texts are hexadecimal, other texts decimal;
    anything else is transparent black. */
juce::uint32 toColour (const juce::var& value);

/** The standard mouse cursor names; a name's index is its cursor type number. */
const juce::StringArray& getCursorNames();

/** The value as component properties are exported ("color" as "#AARRGGBB"). */
juce::var toSerialisableValue (const juce::Identifier& id, const juce::var& value);

// The conversions' own description names it so; the graphics' summary calls it toShadowParameters.
DropShadow toDropShadow (const juce::var& value, juce::String* error = nullptr);
juce::KeyPress toKeyPress (const juce::var& value, juce::String* error = nullptr);

} // namespace VarConversions
} // namespace vezu
