// Objects whose properties are numbered: each index has an identifier and a default, and the
// object reads and writes itself as a JSON-like description (a var holding a DynamicObject).
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

class ObjectWithDefaultProperties
{
public:
    virtual ~ObjectWithDefaultProperties() = default;

    /** A new object holding the values that differ from their defaults (an undefined value as
        its default). */
    virtual juce::var toDynamicObject() const;

    /** Reads every value back; keys that are missing read as their defaults. */
    virtual void fromDynamicObject (const juce::var& object);

    // These three keep the names of this class's own description; the floating-tile panels'
    // descriptions call their overrides getDefaultPropertyValue, getDefaultPropertyCount and
    // getDefaultPropertyIdAt.

    /** The base answers from its defaults set: a void var outside the index range. */
    virtual juce::var getDefaultProperty (int index) const;
    virtual int getNumDefaultableProperties() const;

    /** An empty identifier outside the index range. */
    virtual juce::Identifier getDefaultablePropertyId (int index) const;

    /** The object's value for the index, or the index's default when the object has no such key
        or is no object. */
    juce::var getPropertyWithDefault (const juce::var& object, int index) const;

    /** Stores the value under the index's key; a void value stores the index's default, and a
        value equal to a non-void default stores nothing (so a void default always writes). */
    void storePropertyUnlessDefault (juce::var& object, int index, const juce::var& value,
                                     const juce::var& defaultValue = {}) const;

    /** Clears the object, then stores every index's default. Does nothing to a var that is no
        object. */
    void fillWithDefaults (juce::var& object) const;

    /** Stores the current value of each index's Value (void where there is none yet) unless it
        equals the index's default. */
    void writeValuesTo (juce::var& object) const;

    /** The Value kept for an index (made on first use). */
    juce::Value& getValueAt (int index);

protected:
    /** Property i is the i-th entry, in property-number order, beside the values. */
    juce::NamedValueSet defaults;

    /** Set by a subclass once its defaults and values are in place. */
    bool initialised = false;

private:
    juce::Array<juce::Value> values;
};

} // namespace vezu
