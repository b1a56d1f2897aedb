// Export and restore of an object as a value tree.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

class RestorableObject
{
public:
    virtual ~RestorableObject() = default;

    virtual juce::ValueTree exportAsValueTree() const = 0;
    virtual void restoreFromValueTree (const juce::ValueTree& v) = 0;
};

} // namespace vezu
