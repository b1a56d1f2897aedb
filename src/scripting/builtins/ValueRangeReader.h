// Value ranges as Math.from0To1 and Math.to0To1 read them from script values, into the
// engine's one value range (radedodade::ParameterRange), whose conversions they then use.

#pragma once

#include "radedodade/core/ParameterRange.h"

#include <juce_core/juce_core.h>

namespace vezu::builtins
{

/** What a fixed-layout object shows of itself: the hash of its member list and its data.
    Fixed-layout objects implement it so that the range reader can take them. */
class FixedLayoutData
{
public:
    virtual ~FixedLayoutData() = default;

    virtual juce::uint32 getLayoutHash() const = 0;

    /** The object's data; the range reader takes 32-bit floats from its start. */
    virtual const void* getLayoutData() const = 0;
    virtual size_t getLayoutDataSize() const = 0;

    /** The one-line JSON text of the object, for the error of an unknown layout. */
    virtual juce::String toJSONText() const = 0;
};

/** Math's reading of a range argument. It is not the network's reader (getRangeFromObject):
    that one reads one id set, puts swapped ends back in order and limits interval and skew,
    while a script's range object is taken as written, picks its set by its key property,
    says "Inverted" in every set and names the "Start" set's step "StepSize". The ranges it
    gives have the identity flag cleared. */
struct ValueRangeReader
{
    /** Reads a range from a fixed-layout object or a dynamic object; anything else gives the
        default 0 to 1. Throws the juce::String "unknown type layout " + JSON for a fixed-layout
        object of an unknown shape. */
    static radedodade::ParameterRange fromVar (const juce::var& v);

    /** The range of one of the nine known layouts; throws as fromVar for any other hash. */
    static radedodade::ParameterRange fromFixedLayout (const FixedLayoutData& data);

    /** The skew factor that maps middle to 0.5. */
    static double skewForMiddle (double start, double end, double middle) noexcept;
};

} // namespace vezu::builtins
