// The built-in class objects of one engine and the method lookup on plain values that the
// evaluator performs for obj.name(...) when obj is no API object.

#pragma once

#include "scripting/builtins/ArrayClass.h"
#include "scripting/builtins/MathClass.h"
#include "scripting/builtins/ObjectClass.h"
#include "scripting/builtins/StringClass.h"

namespace vezu::builtins
{

struct BuiltinClasses
{
    /** reporter receives the failures of String encrypt and decrypt. */
    explicit BuiltinClasses (StringClass::FailureReporter reporter = {});

    /** Stores "Object", "Array", "String" and "Integer" as properties of the root object. The
        Math class is registered as an API class by the engine instead. */
    void installInto (juce::DynamicObject& root) const;

    /** The method for obj.name(...): a dynamic object's own property and then its prototype
        chain ("prototype" property); for a string the String class, for an array the Array
        class; then the Object class. Void when nothing has it, and void when the object itself
        has a native method of that name, which the caller then invokes on the object. */
    juce::var findMethod (const juce::var& object, const juce::Identifier& name) const;

    juce::ReferenceCountedObjectPtr<ObjectClass> objectClass;
    juce::ReferenceCountedObjectPtr<ArrayClass> arrayClass;
    juce::ReferenceCountedObjectPtr<StringClass> stringClass;
    juce::ReferenceCountedObjectPtr<MathClass> mathClass;
    juce::ReferenceCountedObjectPtr<IntegerClass> integerClass;
};

} // namespace vezu::builtins
