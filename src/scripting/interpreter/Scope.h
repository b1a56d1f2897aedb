// The evaluation scope: a small record on the stack of the evaluating thread.

#pragma once

#include "scripting/interpreter/VezuJavascriptEngine.h"

namespace vezu
{

/** The value stored under the name in a property set, or null; inline, for the lookups that
    every name read and write makes. */
inline juce::var* findProperty (juce::NamedValueSet& properties, const juce::Identifier& name) noexcept
{
    for (auto& p : properties)
        if (p.name == name)
            return const_cast<juce::var*> (&p.value); // the set itself is not const

    return nullptr;
}

struct VezuJavascriptEngine::RootObject::Scope
{
    Scope (const Scope* parentScope, RootObject::Ptr rootObject, juce::DynamicObject::Ptr scopeObject) noexcept
        : parent (parentScope), root (std::move (rootObject)), scope (std::move (scopeObject))
    {
    }

    /** A copy of the value under the name in the nearest scope that holds it, else undefined. */
    juce::var findVariable (const juce::Identifier& name) const;

    /** The function to call for thisValue.name(...): a dynamic object's property or its
        prototype chain's, then the root's "String", "Array" or "Object" class object member.
        Void when nothing has it (also when the object has a native method of that name). */
    juce::var findFunctionCall (const juce::var& thisValue, const juce::Identifier& name) const;

    /** The value stored under memberName in the root's object objectName, or null. */
    juce::var* findRootMember (const juce::Identifier& objectName, const juce::Identifier& memberName) const;

    const Scope* parent;
    RootObject::Ptr root;
    juce::DynamicObject::Ptr scope;

    /** The innermost for-in loop running in this scope, null outside one. */
    mutable LoopStatement* currentLoopStatement = nullptr;
};

} // namespace vezu
