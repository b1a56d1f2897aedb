// The engine's own base of objects that write themselves as JSON (JUCE 7 has no such hook on its
// dynamic objects): native objects that scripts hold as values, and dynamic objects whose
// properties JUCE's writer would assert on. JUCE's JSON writer only knows plain dynamic objects
// and asserts on every other object.

#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

class ObjectWithJSONConverter
{
public:
    virtual ~ObjectWithJSONConverter() = default;

    /** Writes this object; the arguments are those of juce::DynamicObject::writeAsJSON. */
    virtual void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine,
                              int maximumDecimalPlaces) const = 0;

    /** Writes any value as JSON, in the layout of juce::JSON. Convertible objects write themselves
        wherever they sit (inside arrays and dynamic objects too); other objects that are not
        dynamic objects write null. */
    static void writeJSON (juce::OutputStream& out, const juce::var& value, int indentLevel, bool allOnOneLine,
                           int maximumDecimalPlaces);

    static juce::String toJSONString (const juce::var& value, bool allOnOneLine = true, int maximumDecimalPlaces = 15);

    /** An object of these properties, each value written by writeJSON. */
    static void writeProperties (juce::OutputStream& out, const juce::NamedValueSet& properties, int indentLevel,
                                 bool allOnOneLine, int maximumDecimalPlaces);
};

} // namespace vezu
