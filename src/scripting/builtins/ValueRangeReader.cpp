/*
 * Reads a script's range argument into a radedodade::ParameterRange, which then does the
 * converting. Dynamic objects are read by property name in fromVar, while fixed-layout ones go
 * through fromFixedLayout, where a hash decides what each float means. An unrecognised or too
 * short layout is thrown as a juce::String, so callers have to catch that type. Other values that
 * are not objects quietly yield 0 to 1.
 */
#include "scripting/builtins/ValueRangeReader.h"
#include "runtime/math/RangeSkew.h"

namespace vezu::builtins
{

double ValueRangeReader::skewForMiddle (double start, double end, double middle) noexcept
{
    return RangeSkew::fromMiddle (start, end, middle);
}

radedodade::ParameterRange ValueRangeReader::fromFixedLayout (const FixedLayoutData& data)
{
    enum class Layout
    {
        skewIntervalInverted,
        middleIntervalInverted,
        skew,
        middle,
        interval
    };

    // Several hashes may share one layout, since the hash identifies the member list while the
    // layout only says how to read the floats. A new object shape needs its hash added here, and a
    // new layout also needs its float count and a switch case below.
    static const std::pair<juce::uint32, Layout> layouts[] = { { 0x47F98D7Fu, Layout::skewIntervalInverted },
                                                               { 0xD35F0993u, Layout::skewIntervalInverted },
                                                               { 0xAB6A7484u, Layout::middleIntervalInverted },
                                                               { 0x7F7B7A55u, Layout::skew },
                                                               { 0xDDB21FBBu, Layout::skew },
                                                               { 0x578D4868u, Layout::middle },
                                                               { 0x5FF76414u, Layout::interval },
                                                               { 0xA2903FC5u, Layout::interval },
                                                               { 0xBCDEF417u, Layout::interval } };

    const auto hash = data.getLayoutHash();
    const auto* match =
        std::find_if (std::begin (layouts), std::end (layouts), [hash] (const auto& l) { return l.first == hash; });
    const auto numFloats =
        match == std::end (layouts)                                                                          ? 0
        : (match->second == Layout::skewIntervalInverted || match->second == Layout::middleIntervalInverted) ? 5
                                                                                                             : 3;

    // Checked before any data is copied, so memcpy never reads past the object's reported size and
    // match is valid in the switch.
    if (numFloats == 0 || data.getLayoutDataSize() < sizeof (float) * (size_t) numFloats)
        throw juce::String ("unknown type layout ") + data.toJSONText();

    float f[5] = {};
    // Copying the bytes avoids relying on the alignment of the object's data.
    std::memcpy (f, data.getLayoutData(), sizeof (float) * (size_t) numFloats);

    radedodade::ParameterRange r (f[0], f[1]);
    // A reference into r, so the assignments below change the range that is returned.
    auto& range = r.range;

    switch (match->second)
    {
    case Layout::skewIntervalInverted:
        range.skew = f[2];
        range.interval = f[3];
        r.inverted = f[4] > 0.5f;
        break;
    // For example, the floats 0, 100, 25, 1, 1 mean start 0, end 100, a skew that puts 25 in the
    // middle, interval 1 and inverted.
    case Layout::middleIntervalInverted:
        range.skew = skewForMiddle (range.start, range.end, f[2]);
        range.interval = f[3];
        // The flag is stored as a float, so it is compared with 0.5, halfway between 0 and 1.
        r.inverted = f[4] > 0.5f;
        break;
    case Layout::skew:
        range.skew = f[2];
        break;
    case Layout::middle:
        range.skew = skewForMiddle (range.start, range.end, f[2]);
        break;
    case Layout::interval:
        range.interval = f[2];
        break;
    }

    return r;
}

radedodade::ParameterRange ValueRangeReader::fromVar (const juce::var& v)
{
    radedodade::ParameterRange r (0.0, 1.0);
    auto& range = r.range;
    auto* object = v.getDynamicObject();

    // Has to come before the test for a null object, because a fixed-layout object may not be a
    // DynamicObject.
    if (auto* fixed = dynamic_cast<const FixedLayoutData*> (v.getObject()))
        return fromFixedLayout (*fixed);

    if (object == nullptr)
        return r;

    // A missing property reads as void and takes the fallback, whereas a property that is present
    // is converted to double even if it is 0.
    const auto get = [object] (const char* name, double fallback)
    {
        const auto& value = object->getProperty (name);
        return value.isVoid() ? fallback : (double) value;
    };

    r.inverted = (bool) object->getProperty ("Inverted");

    // Only the upper-end names and "Start" select a set: an object with "min" but no "max" matches
    // none and keeps 0 to 1. One with "Start" = 20 alone gets 20 to 1, as the end falls back to 1
    // whatever the start is.
    if (object->hasProperty ("MaxValue"))
    {
        range.start = get ("MinValue", 0.0);
        range.end = get ("MaxValue", 1.0);
        range.interval = get ("StepSize", 0.0);
        range.skew = get ("SkewFactor", 1.0);
    }
    else if (object->hasProperty ("max"))
    {
        range.start = get ("min", 0.0);
        range.end = get ("max", 1.0);
        range.interval = get ("stepSize", 0.0);

        // This set has no skew property of its own; without "middlePosition" the skew stays as the
        // range was built.
        if (object->hasProperty ("middlePosition"))
            range.skew = skewForMiddle (range.start, range.end, get ("middlePosition", 0.0));
    }
    else if (object->hasProperty ("Start"))
    {
        range.start = get ("Start", 0.0);
        range.end = get ("End", 1.0);
        range.interval = get ("StepSize", 0.0);
        range.skew = get ("Skew", 1.0);
    }

    return r;
}

} // namespace vezu::builtins
