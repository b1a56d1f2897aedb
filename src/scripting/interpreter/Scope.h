// The evaluation scope: a small record on the stack of the evaluating thread.

#pragma once

#include "scripting/interpreter/ScopeObject.h"
#include "scripting/interpreter/ScriptNumber.h"
#include "scripting/interpreter/VezuJavascriptEngine.h"

#include <atomic>
#include <cstring>
#include <type_traits>
#include <typeinfo>

namespace vezu
{

/** NamedValueSet::size() without its out-of-line call. The set's one member is its array, so
    the two share an address: the array's own count is one load, where end() - begin() made
    GCC multiply the count by the element size and back at every read. */
inline int numProperties (const juce::NamedValueSet& properties) noexcept
{
    using Values = juce::Array<juce::NamedValueSet::NamedValue>;
    static_assert (std::is_standard_layout_v<juce::NamedValueSet> && sizeof (juce::NamedValueSet) == sizeof (Values));
    return reinterpret_cast<const Values&> (properties).size();
}

/** The value stored under the name in a property set, or null; inline, for the lookups that
    every name read and write makes. */
inline juce::var* findProperty (juce::NamedValueSet& properties, const juce::Identifier& name) noexcept
{
    for (auto& p : properties)
        if (p.name == name)
            return const_cast<juce::var*> (&p.value); // the set itself is not const

    return nullptr;
}

/** The value at the hinted position of a property set when the name is there, else null: the
    check findPropertyHinted makes first, for paths that make no call. */
forcedinline juce::var* propertyAtHint (juce::NamedValueSet& properties, const juce::Identifier& name,
                                        const std::atomic<int>& hint) noexcept
{
    const auto* first = properties.begin();
    const auto h = hint.load (std::memory_order_relaxed);

    // One unsigned comparison: a negative hint is past every set's end.
    if ((unsigned) h < (unsigned) numProperties (properties) && first[h].name == name)
        return const_cast<juce::var*> (&first[h].value);

    return nullptr;
}

/** findProperty, looking first at the position the name was found at last: the root and the
    built-in classes hold many names. Any thread may read and move the hint; a wrong one only
    costs the full search. */
inline juce::var* findPropertyHinted (juce::NamedValueSet& properties, const juce::Identifier& name,
                                      std::atomic<int>& hint) noexcept
{
    if (auto* v = propertyAtHint (properties, name, hint))
        return v;

    const auto* first = properties.begin();
    const auto size = numProperties (properties);

    for (int i = 0; i < size; ++i)
    {
        if (first[i].name == name)
        {
            hint.store (i, std::memory_order_relaxed);
            return const_cast<juce::var*> (&first[i].value);
        }
    }

    return nullptr;
}

/** var::getDynamicObject() without its cast for the common plain object: a cast costs a walk
    of the type's bases even when it succeeds. */
inline juce::DynamicObject* asDynamicObject (const juce::var& v)
{
    auto* o = v.getObject();

    if (o == nullptr)
        return nullptr;

    if (typeid (*o) == typeid (juce::DynamicObject))
        return static_cast<juce::DynamicObject*> (o);

    return dynamic_cast<juce::DynamicObject*> (o);
}

/** var::getArray() without its cast (a failing or succeeding dynamic_cast walks type info on
    every element access). Where the layout was learnt, the list is found from the var's bytes.
    Otherwise: a var's bytes name its type and its object, and an array object keeps its element
    list at a fixed place, so a var bytewise equal to the last one seen on this thread holds the
    same list, even when the old array died and a new one took its address. */
inline juce::Array<juce::var>* asArray (const juce::var& v)
{
    if (const auto& bytes = VarBytes::get(); bytes.knowsArrayLists())
        return bytes.arrayListOf (v);

    struct Last
    {
        unsigned char bytes[sizeof (juce::var)];
        juce::Array<juce::var>* array;
    };

    static thread_local Last last{};

    if (last.array != nullptr && std::memcmp (last.bytes, &v, sizeof (juce::var)) == 0)
        return last.array;

    auto* array = v.getArray();

    if (array != nullptr)
    {
        std::memcpy (last.bytes, &v, sizeof (juce::var));
        last.array = array;
    }

    return array;
}

struct VezuJavascriptEngine::RootObject::Scope
{
    /** A pointer taken from a raw or a reference-counted pointer. */
    template <typename Object> struct Pointer
    {
        Pointer (std::nullptr_t) noexcept {}
        Pointer (Object* o) noexcept : object (o) {}
        template <typename Derived>
        Pointer (const juce::ReferenceCountedObjectPtr<Derived>& o) noexcept : object (o.get())
        {
        }

        Object* object = nullptr;
    };

    /** Holds no references: the caller keeps the root and the scope object alive while the
        scope is in use (a reference count per call would cost two atomic operations). */
    Scope (const Scope* parentScope, Pointer<RootObject> rootObject, Pointer<juce::DynamicObject> scopeObject) noexcept
        : parent (parentScope), root (rootObject.object), scope (scopeObject.object),
          outerUncounted (outerUncountedOf (parentScope))
    {
    }

    /** The scope of a call, whose object counts its names (see ScopeNameCounts). */
    Scope (const Scope* parentScope, Pointer<RootObject> rootObject, ScopeObject& scopeObject) noexcept
        : parent (parentScope), root (rootObject.object), scope (&scopeObject), countedObject (true),
          outerUncounted (outerUncountedOf (parentScope))
    {
    }

    /** Where the search for a name that no counted object holds starts: this scope, or the
        nearest outer one whose object does not count its names. */
    const Scope* firstUncounted() const noexcept { return countedObject ? outerUncounted : this; }

    /** A copy of the value under the name in the nearest scope that holds it, else undefined. */
    juce::var findVariable (const juce::Identifier& name) const;

    /** The function to call for thisValue.name(...): a dynamic object's property or its
        prototype chain's, then the root's "String", "Array" or "Object" class object member.
        Void when nothing has it (also when the object has a native method of that name). The
        scope's own description names it so; the interpreter's summary, findMethodOnValue. */
    juce::var findFunctionCall (const juce::var& thisValue, const juce::Identifier& name) const;

    /** The classes whose members the values of a kind share. */
    enum class BuiltinClass
    {
        string,
        array,
        object
    };

    static const juce::Identifier& builtinClassId (BuiltinClass c);

    /** Where a call site found its class and member last (see findPropertyHinted). */
    struct BuiltinMethodHints
    {
        BuiltinMethodHints() = default;
        ~BuiltinMethodHints();

        std::atomic<int> rootOfClass{ 0 }, inClass{ 0 }, rootOfObject{ 0 }, inObject{ 0 };

        /** The first class object whose member the site found, counted while the site lives:
            no other object can take its address, so a root var holding that address holds
            this class, without a type test. Set once; any other class takes the full path. */
        std::atomic<juce::DynamicObject*> knownClass{ nullptr };

        JUCE_DECLARE_NON_COPYABLE (BuiltinMethodHints)
    };

    /** What findFunctionCall finds for a text or array value, where it is stored: the member of
        the class c, else of "Object"; null when neither has one that is not void. */
    const juce::var* findBuiltinMethod (BuiltinClass c, const juce::Identifier& name, BuiltinMethodHints& hints) const;

    /** The value stored under memberName in the root's object objectName, or null. */
    juce::var* findRootMember (const juce::Identifier& objectName, const juce::Identifier& memberName) const;

    const Scope* parent;
    RootObject* root;
    juce::DynamicObject* scope;

    /** The innermost for-in loop running in this scope, null outside one. */
    mutable LoopStatement* currentLoopStatement = nullptr;

    const bool countedObject = false;
    const Scope* const outerUncounted; // nearest outer scope with an uncounted object, or null

private:
    static const Scope* outerUncountedOf (const Scope* parentScope) noexcept
    {
        if (parentScope == nullptr)
            return nullptr;

        return parentScope->countedObject || parentScope->scope == nullptr ? parentScope->outerUncounted : parentScope;
    }
};

} // namespace vezu
