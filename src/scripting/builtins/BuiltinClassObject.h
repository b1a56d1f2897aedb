// The base of the built-in class objects ("Array", "String", "Object", "Integer"): a dynamic
// object of native methods that writes itself as JSON through the engine's own writer, so that
// a script that writes a class object out gets its method names rather than JUCE's assertion
// on method values.

#pragma once

#include "runtime/text/ObjectWithJSONConverter.h"

namespace vezu::builtins
{

class BuiltinClassObject : public juce::DynamicObject, public ObjectWithJSONConverter
{
public:
    using juce::DynamicObject::writeAsJSON;

    void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine,
                      int maximumDecimalPlaces) const override
    {
        // JUCE gives the property set only to a non-const object; writing reads it.
        const auto& properties = const_cast<BuiltinClassObject*> (this)->getProperties();
        writeProperties (out, properties, indentLevel, allOnOneLine, maximumDecimalPlaces);
    }
};

} // namespace vezu::builtins
