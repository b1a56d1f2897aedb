// Script objects that accept indexed (a[i] = x) or dotted (a.b = x) reading and writing by
// scripts; the interpreter's subscript and member nodes reach them through these.

#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

class AssignableObject
{
public:
    virtual ~AssignableObject();

    /** Stores the value at the index (a[i] = x). May throw a juce::String as a script error. */
    virtual void assignByIndex (int index, const juce::var& newValue) = 0;

    /** The value at the index (a[i]). */
    virtual juce::var getByIndex (int index) const = 0;

    /** The index the key stands for (a number, or a name the object knows); -1 when none. */
    virtual int getIndexForKey (const juce::var& key) const = 0;

    /** The value at one index, read anew at every call (the value function of a watch entry of
        an element); void once the object is gone. Holds the object weakly. */
    struct IndexedValue
    {
        IndexedValue (AssignableObject& o, int i) : object (&o), index (i) {}

        juce::var operator()() const
        {
            if (auto* o = object.get())
                return o->getByIndex (index);

            return {};
        }

        juce::WeakReference<AssignableObject> object;
        int index;
    };

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (AssignableObject)
};

class AssignableDotObject
{
public:
    virtual ~AssignableDotObject() = default;

    /** a.name = x; false when the object refuses the value (nothing changes then). */
    virtual bool assignDotProperty (const juce::Identifier& name, const juce::var& newValue) = 0;

    /** a.name. */
    virtual juce::var getDotProperty (const juce::Identifier& name) const = 0;
};

} // namespace vezu
