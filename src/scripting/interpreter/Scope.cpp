/*
 * Looks names up at run time, either outwards through the chain of scopes or directly in an object
 * stored in the root.
 */
#include "scripting/interpreter/Scope.h"

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

juce::var RootObject::Scope::findVariable (const juce::Identifier& name) const
{
    for (auto* s = this; s != nullptr; s = s->parent)
        if (s->scope != nullptr)
            if (auto* v = s->scope->getProperties().getVarPointer (name))
                return *v;

    // Reached only when no scope holds the name; a stored void value is returned as it is.
    return juce::var::undefined();
}

juce::var* RootObject::Scope::findRootMember (const juce::Identifier& objectName,
                                              const juce::Identifier& memberName) const
{
    if (root == nullptr)
        return nullptr;

    // The result points into the object's own property set.
    if (auto* object = root->getProperties().getVarPointer (objectName))
        if (auto* dynamicObject = object->getDynamicObject())
            return dynamicObject->getProperties().getVarPointer (memberName);

    return nullptr;
}

} // namespace vezu
