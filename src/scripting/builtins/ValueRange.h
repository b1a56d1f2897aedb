// Value ranges as Math.from0To1 and Math.to0To1 read them from script values: start, end,
// interval, skew and an inverted flag, with the conversions to and from 0..1.

#pragma once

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

struct ValueRange
{
    double start = 0.0, end = 1.0, interval = 0.0, skew = 1.0;
    bool inverted = false;

    /** Reads a range from a fixed-layout object or a dynamic object; anything else gives the
        default 0 to 1. Throws the juce::String "unknown type layout " + JSON for a fixed-layout
        object of an unknown shape. */
    static ValueRange fromVar (const juce::var& v);

    /** The range of one of the nine known layouts; throws as fromVar for any other hash. */
    static ValueRange fromFixedLayout (const FixedLayoutData& data);

    /** The skew factor that maps middle to 0.5. */
    static double skewForMiddle (double start, double end, double middle) noexcept;

    double convertFrom0to1 (double x) const noexcept;
    double convertTo0to1 (double x) const noexcept;
};

} // namespace vezu::builtins
