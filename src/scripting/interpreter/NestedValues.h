// Comparison and release of nested script values (arrays of arrays, chains of objects) in a
// loop instead of by recursion: a script can build a structure a million levels deep, or one
// that contains itself, and the framework's comparison and destruction recurse once per level.
#pragma once

#include "scripting/interpreter/ScriptNumber.h"

#include <juce_core/juce_core.h>

#include <typeinfo>

namespace vezu::NestedValues
{

/** a == b as the operators see it: arrays element by element (an array met again while it is
    being compared counts as equal to its partner), anything else as juce::var::equals. */
bool equal (const juce::var& a, const juce::var& b);

/** True when v holds an array or a plain object nothing else holds. Inline: every call's
    scope asks for each of its values. */
inline bool isSoleContainer (const juce::var& v) noexcept
{
    const auto& bytes = VarBytes::get();

    if (!bytes.isObjectOrArray (v))
        return false;

    if (auto* holder = bytes.arrayHolderOf (v))
        return holder->getReferenceCount() == 1;

    auto* o = bytes.objectOf (v);
    return o != nullptr && o->getReferenceCount() == 1 && typeid (*o) == typeid (juce::DynamicObject);
}

/** Makes v void. An array or plain object only v holds first gives up the containers only it
    holds, level by level, so the release never recurses. */
void release (juce::var& v);

/** target = newValue, the old value released as release does (newValue may lie inside it). */
void replace (juce::var& target, const juce::var& newValue);

/** replace for a value the caller gives up: moved in, without a copy's count up and down. */
void replace (juce::var& target, juce::var&& newValue);

/** set.set (name, newValue) without the framework's comparison of the old value with the new
    one, which recurses through nested arrays (and never ends for one that contains itself):
    an existing value is replaced as replace does. */
void setValue (juce::NamedValueSet& set, const juce::Identifier& name, const juce::var& newValue);

/** release for every value of the set (the names stay); values that are no container only
    they hold are passed over inline. */
inline void releaseValues (juce::NamedValueSet& values)
{
    for (auto& nv : values)
        if (auto& v = const_cast<juce::var&> (nv.value); isSoleContainer (v))
            release (v);
}

} // namespace vezu::NestedValues
