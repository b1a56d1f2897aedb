// Module attributes stored as number properties of the module's tree, one table per module type
// serving both the export and the restore.
#pragma once

#include "processors/core/Processor.h"

namespace vezu
{

/** An attribute index and the property that stores it. */
struct StoredAttribute
{
    int index;
    const juce::Identifier& id;
};

/** Writes each attribute's value as a number property, in the table's order. */
template <typename Table> void writeAttributes (const Processor& p, juce::ValueTree& v, const Table& attributes)
{
    for (const StoredAttribute& a : attributes)
        v.setProperty (a.id, (double) p.getAttribute (a.index), nullptr);
}

inline void writeAttributes (const Processor& p, juce::ValueTree& v, std::initializer_list<StoredAttribute> attributes)
{
    writeAttributes<std::initializer_list<StoredAttribute>> (p, v, attributes);
}

/** Hands apply (index, value) each property's number, 0 where it is missing, in the table's order. */
template <typename Table, typename Apply>
void readAttributes (const juce::ValueTree& v, const Table& attributes, Apply&& apply)
{
    for (const StoredAttribute& a : attributes)
        apply (a.index, (float) (double) v.getProperty (a.id, 0.0));
}

} // namespace vezu
