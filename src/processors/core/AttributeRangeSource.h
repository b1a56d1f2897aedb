// What a module may tell about the values its attributes take: a script module's attribute is
// a control whose range the module layer cannot see, and MIDI learn limits its ranges to it.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vezu
{

class AttributeRangeSource
{
public:
    virtual ~AttributeRangeSource() = default;

    /** The values the attribute may take; none where the module does not know them. Any thread
        but the audio one. */
    virtual std::optional<juce::Range<double>> getAttributeRange (int index) const = 0;
};

} // namespace vezu
