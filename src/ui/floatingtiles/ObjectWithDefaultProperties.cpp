/*
 * Maps numbered properties to and from a DynamicObject, with a default standing in for whatever is
 * absent. Reading runs from fromDynamicObject through getPropertyWithDefault into the Value of
 * each index; writing runs from toDynamicObject through writeValuesTo into
 * storePropertyUnlessDefault. Ids, defaults and count come from virtual methods, so a subclass
 * that numbers its properties itself must keep its overrides of the three in step.
 */
#include "ui/floatingtiles/ObjectWithDefaultProperties.h"

namespace vezu
{

juce::var ObjectWithDefaultProperties::toDynamicObject() const
{
    juce::var object (new juce::DynamicObject());
    writeValuesTo (object);
    return object;
}

void ObjectWithDefaultProperties::fromDynamicObject (const juce::var& object)
{
    for (int i = 0; i < getNumDefaultableProperties(); ++i)
        getValueAt (i).setValue (getPropertyWithDefault (object, i));
}

juce::var ObjectWithDefaultProperties::getDefaultProperty (int index) const
{
    return juce::isPositiveAndBelow (index, defaults.size()) ? defaults.getValueAt (index) : juce::var();
}

int ObjectWithDefaultProperties::getNumDefaultableProperties() const
{
    return defaults.size();
}

juce::Identifier ObjectWithDefaultProperties::getDefaultablePropertyId (int index) const
{
    return juce::isPositiveAndBelow (index, defaults.size()) ? defaults.getName (index) : juce::Identifier();
}

juce::var ObjectWithDefaultProperties::getPropertyWithDefault (const juce::var& object, int index) const
{
    if (auto* o = object.getDynamicObject())
    {
        const auto id = getDefaultablePropertyId (index);

        if (id.isValid() && o->hasProperty (id))
            return o->getProperty (id);
    }

    return getDefaultProperty (index);
}

void ObjectWithDefaultProperties::storePropertyUnlessDefault (juce::var& object, int index, const juce::var& value,
                                                              const juce::var& defaultValue) const
{
    auto* o = object.getDynamicObject();
    const auto id = getDefaultablePropertyId (index);

    if (o == nullptr || !id.isValid())
        return;

    // With an index default of 3 passed as defaultValue, 3 stores nothing, 5 stores 5 and a void
    // value stores 3. When the caller leaves defaultValue out, 3 is stored as well.
    if (value.isVoid() || value.isUndefined())
        o->setProperty (id, getDefaultProperty (index));
    else if (!(defaultValue.isVoid() || defaultValue.isUndefined()) && value == defaultValue)
        return;
    else
        o->setProperty (id, value);
}

void ObjectWithDefaultProperties::fillWithDefaults (juce::var& object) const
{
    auto* o = object.getDynamicObject();

    if (o == nullptr)
        return;

    o->clear();

    for (int i = 0; i < getNumDefaultableProperties(); ++i)
        o->setProperty (getDefaultablePropertyId (i), getDefaultProperty (i));
}

void ObjectWithDefaultProperties::writeValuesTo (juce::var& object) const
{
    for (int i = 0; i < getNumDefaultableProperties(); ++i)
    {
        const auto v = juce::isPositiveAndBelow (i, values.size()) ? values.getReference (i).getValue() : juce::var();
        storePropertyUnlessDefault (object, i, v, getDefaultProperty (i));
    }
}

juce::Value& ObjectWithDefaultProperties::getValueAt (int index)
{
    jassert (index >= 0);

    while (values.size() <= index)
        values.add (juce::Value());

    // The reference points into the array, so it must be used before a call with a higher index,
    // which can grow the array and move its elements.
    return values.getReference (index);
}

} // namespace vezu
