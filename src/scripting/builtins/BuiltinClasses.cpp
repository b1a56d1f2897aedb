/*
 * Creates one engine's class objects, places four of them on the root object and finds the method
 * for a call on a plain value. A lookup goes from the specific to the general: first the value's
 * own properties and prototypes, or its String or Array class, and last the Object class.
 */
#include "scripting/builtins/BuiltinClasses.h"

namespace vezu::builtins
{

BuiltinClasses::BuiltinClasses (StringClass::FailureReporter reporter)
    : objectClass (new ObjectClass()), arrayClass (new ArrayClass()),
      stringClass (new StringClass (std::move (reporter))), mathClass (new MathClass()),
      integerClass (new IntegerClass())
{
}

void BuiltinClasses::installInto (juce::DynamicObject& root) const
{
    root.setProperty (ObjectClass::getClassName(), objectClass.get());
    root.setProperty (ArrayClass::getClassName(), arrayClass.get());
    root.setProperty (StringClass::getClassName(), stringClass.get());
    root.setProperty ("Integer", integerClass.get());
}

juce::var BuiltinClasses::findMethod (const juce::var& object, const juce::Identifier& name) const
{
    if (auto* o = object.getDynamicObject())
    {
        // Must come before the walk below, which would find the native method as a property and
        // return it instead of void.
        if (o->hasMethod (name))
            return {};

        static const juce::Identifier prototype ("prototype");
        auto* current = o;

        // Bounded, so a prototype cycle cannot hang the call.
        for (int depth = 0; current != nullptr && depth < 64; ++depth)
        {
            // Tests presence, not the value, so a property that holds void still hides one further
            // up the chain.
            if (current->getProperties().contains (name))
                return current->getProperty (name);

            current = current->getProperty (prototype).getDynamicObject();
        }
    }
    else if (object.isString())
    {
        if (stringClass->getProperties().contains (name))
            return stringClass->getProperty (name);
    }
    else if (object.isArray())
    {
        if (arrayClass->getProperties().contains (name))
            return arrayClass->getProperty (name);
    }

    return objectClass->getProperty (name);
}

} // namespace vezu::builtins
